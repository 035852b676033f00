// SPDX-License-Identifier: MIT
#pragma once
// The second threads of a conversion, one switch each, set here alone. A run asks for every one
// of them (the defaults); the system may still refuse any, which changes nothing but the time.
// Only the tests and the fuzz targets turn one off, to take the path of such a refusal, or tune
// when the stress lines are checked ahead: this header is no part of the program's entry.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "lire_donnees_wyr.h"
#include "wyrzab.h"

namespace wyrzab {

struct ReglageFils {
  // The stress lines checked ahead while the file is read (its own switch: `fil_refuse`).
  ReglageAnticipation anticipation{};
  // The support and material types found while the stress states are searched.
  bool types_modele_refuse = false;
  // The writer's elements and eccentricities written while the blocks before them are.
  bool elements_refuse = false;
  // The picture drawn while the stress values are read again and the file is written.
  bool dessin_refuse = false;
  // The report and the page made while the output is written and the check's summary or the
  // lines about the output said.
  bool rapport_refuse = false;
  // The picture written ahead while the output is written.
  bool ecriture_dessin_refusee = false;
};

// `executer` with its threads set by `reglage`.
[[nodiscard]] int executer_reglee(std::span<const std::string> arguments, std::istream& clavier,
                                  std::ostream& ecran, std::ostream& erreurs,
                                  const ReglageFils& reglage);

// `convertir` with its threads set by `reglage`.
[[nodiscard]] Conversion convertir_reglee(FichierWyr& entree, Console& console,
                                          const std::optional<DemandeDessin>& dessin,
                                          Diagnostics* diagnostics, const ReglageFils& reglage,
                                          bool modele_entier = true);

}  // namespace wyrzab
