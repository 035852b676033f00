// SPDX-License-Identifier: MIT
#include "lxs_lexica.h"

// The record route: records of plain decimals (a sign, digits and, for the reals, a point and
// digits and/or an exponent of formes::lettres_e) read in one pass over their characters, the
// zones cut, classified and decoded together. Nodes, supports, geometry, sections and materials,
// and the stress lines of an input read once, go this way; a record it does not take goes on to
// the zones, which read it the same way (tests/lxs_lecture_decimale_test.cpp).

#include <algorithm>
#include <cstddef>

#include "lxs_decimal.h"
#include "lxs_formes.h"

namespace wyrzab {

namespace {

using lxs::lire_decimal;
using lxs::Reel;

// The zones of a record taken one after another from its start.
class Curseur {
 public:
  explicit Curseur(std::string_view ligne)
      : suite_(ligne.data()), fin_(ligne.data() + std::min<std::size_t>(ligne.size(), 133)) {}

  bool entier(std::int32_t& valeur) {
    EntierLu lu;
    const char* suite = lxs_lire_entier(prochaine_zone(), fin_, lu);
    if (!lu.chiffres || !fin_de_zone(suite)) return false;
    valeur = lu.valeur();
    suite_ = suite;
    return true;
  }

  bool reel(double& valeur) {
    const char* debut = prochaine_zone();
    Reel reel;
    const char* suite = lire_decimal(debut, fin_, reel);
    if (suite != fin_ && formes::est_lettre_e(*suite)) {
      reel.lettre = static_cast<std::size_t>(suite - debut);
      // On a fault, the letter itself, which ends no zone.
      const char* exposant = lxs_lire_exposant(suite + 1, fin_, reel.exposant);
      if (exposant != nullptr) suite = exposant;
    }
    const auto longueur = static_cast<std::size_t>(suite - debut);
    if (!(reel.point || reel.lettre != std::string_view::npos) || reel.nchifr == 0 ||
        !fin_de_zone(suite) || longueur > formes::longueur_max_reel) {
      return false;
    }
    if (!lxs::valeur_exacte(reel, valeur) &&
        !lxs::valeur_generale({debut, longueur}, reel.lettre, valeur)) {
      return false;
    }
    suite_ = suite;
    return true;
  }

  [[nodiscard]] bool fini() const { return prochaine_zone() == fin_; }

 private:
  [[nodiscard]] const char* prochaine_zone() const {
    const char* p = suite_;
    while (p != fin_ && *p == ' ') ++p;
    return p;
  }

  // A scan that stopped at `p` covered the whole zone.
  [[nodiscard]] bool fin_de_zone(const char* p) const { return p == fin_ || *p == ' '; }

  const char* suite_;  // where the last zone taken ends
  const char* fin_;
};

}  // namespace

bool lxs_lecture_decimale(std::string_view ligne, std::int32_t& entier, std::span<double> reels) {
  std::int32_t lu = 0;
  if (!lxs_lecture_decimale(ligne, std::span(&lu, 1), reels)) return false;
  entier = lu;
  return true;
}

bool lxs_lecture_decimale(std::string_view ligne, std::span<std::int32_t> entiers,
                          std::span<double> reels) {
  Curseur curseur(ligne);
  for (std::int32_t& entier : entiers) {
    if (!curseur.entier(entier)) return false;
  }
  for (double& reel : reels) {
    if (!curseur.reel(reel)) return false;
  }
  return curseur.fini();
}

bool lxs_lecture_reels(std::string_view ligne, std::span<double> reels) {
  Curseur curseur(ligne);
  for (double& reel : reels) {
    if (!curseur.reel(reel)) return false;
  }
  return curseur.fini();
}

}  // namespace wyrzab
