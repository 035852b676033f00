// SPDX-License-Identifier: MIT
#pragma once
// Plain decimals, a sign, digits, a point and digits, the zones most models are made of: the one
// pass over them and their exact value, shared by the value decoder (lxs_lexica.cpp) and the
// record route (lxs_lecture_decimale.cpp). Internal to the lexical units.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lxs_formes.h"
#include "puissances_de_dix.h"

namespace wyrzab::lxs {

// What one pass over a number zone found.
struct Reel {
  bool negatif = false;
  bool point = false;
  std::uint64_t mantisse = 0;  // the digits, point ignored; meaningful up to 19 digits
  int nchifr = 0;              // every digit of the mantissa
  int recul = 0;               // minus the number of fraction digits
  int exposant = 0;            // the signed exponent written after the letter
  std::size_t lettre = std::string_view::npos;  // position of the exponent letter
};

// Digits from `p` on, added to `mantisse`; returns the first other character.
inline const char* lire_chiffres(const char* p, const char* fin, std::uint64_t& mantisse) {
  std::uint64_t valeur = mantisse;
  for (; p != fin; ++p) {
    const unsigned chiffre = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (chiffre > 9) break;
    valeur = valeur * 10 + chiffre;
  }
  mantisse = valeur;
  return p;
}

// The sign, the digits and the point with its digits, from `p` on; returns the first character
// after them, the end of the zone for a plain decimal.
inline const char* lire_decimal(const char* p, const char* fin, Reel& reel) {
  if (p != fin && formes::est_signe(*p)) {
    reel.negatif = *p == formes::moins;
    ++p;
  }
  std::uint64_t mantisse = 0;
  const char* suite = lire_chiffres(p, fin, mantisse);
  reel.nchifr = static_cast<int>(suite - p);
  if (suite != fin && formes::est_point(*suite)) {
    const char* fraction = suite + 1;
    suite = lire_chiffres(fraction, fin, mantisse);
    reel.point = true;
    reel.recul = -static_cast<int>(suite - fraction);
    reel.nchifr -= reel.recul;
  }
  reel.mantisse = mantisse;
  return suite;
}

// Up to 19 digits fit a uint64; a longer mantissa goes to the general conversion.
inline constexpr int chiffres_exacts = 19;
// Doubles hold every integer up to 2^53 exactly (and the powers of ten up to puissance_exacte_max).
inline constexpr std::uint64_t mantisse_exacte_max = std::uint64_t{1} << 53;

// The mantissa and the power of ten are both exact doubles, so one IEEE operation gives the
// correctly rounded value.
inline bool valeur_exacte(const Reel& reel, double& valeur) {
  const int puissance = reel.exposant + reel.recul;
  if (reel.nchifr > chiffres_exacts || reel.mantisse > mantisse_exacte_max ||
      puissance < -puissance_exacte_max || puissance > puissance_exacte_max) {
    return false;
  }
  double v = static_cast<double>(reel.mantisse);
  if (puissance >= 0) {
    v *= puissances_de_dix[static_cast<std::size_t>(puissance)];
  } else {
    v /= puissances_de_dix[static_cast<std::size_t>(-puissance)];
  }
  valeur = reel.negatif ? -v : v;
  return true;
}

// The general conversion of a real zone of at most formes::longueur_max_reel characters that
// passed the grammar, its exponent letter at `lettre` (npos without one): false only for a zone
// from_chars does not read whole.
bool valeur_generale(std::string_view zone, std::size_t lettre, double& valeur);

}  // namespace wyrzab::lxs
