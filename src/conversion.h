// SPDX-License-Identifier: MIT
#pragma once
// What a conversion made, apart from how it runs: the entry makes it, the report reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "erreurs.h"
#include "ligne_contrainte.h"
#include "modele.h"
#include "regroupements.h"
#include "types_zab.h"

namespace wyrzab {

struct Conversion {
  int statut = 0;
  std::optional<std::string> sortie;      // the output bytes, when the writer ran
  std::vector<std::int64_t> hors_format;  // the output records that hold asterisks
  std::optional<ArretProgramme> arret;    // the stop, when the run stopped on bad input
  std::optional<std::string> dessin;      // the picture, when asked for and the writer ran
  Modele modele;                          // as read, up to the stop if there was one
  std::optional<TypesZab> types;          // the types the output numbers, when the writer ran
  std::vector<EtatContrainte> etats;      // the stress states it wrote, in point order
  std::vector<ValeursContrainte> valeurs_etats;  // their values, in the same order
};

}  // namespace wyrzab
