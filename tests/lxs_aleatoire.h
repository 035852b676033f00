// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the lexical units' tests: random zones and records, and records read the plain way,
// zone by zone, that the quick routes are held to.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "lxs_lexica.h"

namespace wyrzab::test {

inline std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

inline std::string zone_au_hasard(std::mt19937& alea, std::string_view alphabet,
                                  std::size_t longueur_max) {
  std::uniform_int_distribution<std::size_t> longueur(0, longueur_max);
  std::uniform_int_distribution<std::size_t> lettre(0, alphabet.size() - 1);
  std::string zone(longueur(alea), ' ');
  for (auto& c : zone) c = alphabet[lettre(alea)];
  return zone;
}
// An element number and six reals, as the readers' most common form.
struct FormeLue {
  std::int32_t numero = 0;
  std::array<double, 6> valeurs{};
};

// The plain way: cut the zones, check the class of each, decode each.
inline std::optional<FormeLue> par_la_table_des_zones(std::string_view ligne) {
  TableZones zones;
  lxs_comptage_zones(ligne, zones);
  if (zones.nzones != 7 || lxs_quel_terme(zones.zone(ligne, 0)) != Terme::entier) {
    return std::nullopt;
  }
  FormeLue lue;
  if (!lxs_decodage_entier(zones.zone(ligne, 0), lue.numero)) return std::nullopt;
  for (int k = 1; k < 7; ++k) {
    const auto zone = zones.zone(ligne, k);
    if (lxs_quel_terme(zone) != Terme::reel ||
        !lxs_decodage_reel(zone, lue.valeurs[static_cast<std::size_t>(k - 1)])) {
      return std::nullopt;
    }
  }
  return lue;
}

// A zone of one of the kinds a record may hold, plain decimals most often; a number first.
inline std::string zone_de_record(std::mt19937& alea, bool premiere) {
  std::uniform_int_distribution<int> tirage(0, 99);
  const auto chiffres = [&alea](std::size_t max) {
    return zone_au_hasard(alea, "0123456789", max);
  };
  const auto signe = [&] {
    return std::string(tirage(alea) < 60 ? "" : tirage(alea) < 50 ? "-" : "+");
  };
  const int sorte = tirage(alea);
  if (premiere && sorte < 80) return signe() + chiffres(11);
  if (sorte < 85) return signe() + chiffres(6) + "." + chiffres(6);
  if (sorte < 88) return signe() + chiffres(14) + "." + chiffres(14);  // around 24 characters
  if (sorte < 91) return signe() + chiffres(3);
  if (sorte < 94) {
    std::string zone = "1";
    zone += chiffres(3);
    zone += '.';
    zone += chiffres(2);
    zone += tirage(alea) < 50 ? 'E' : 'D';
    zone += signe();
    zone += chiffres(3);
    return zone;
  }
  if (sorte < 96)
    return signe() + chiffres(3) + (tirage(alea) < 50 ? "." : "") + "E" + signe() + chiffres(2);
  return zone_au_hasard(alea, "0123456789+-.Ex\t", 6);
}
}  // namespace wyrzab::test
