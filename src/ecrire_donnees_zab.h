// SPDX-License-Identifier: MIT
#pragma once
// The writer of the zab file: header, nodes, support types, section types with their stress
// states, materials, elements, eccentricities and the closing blocks.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ligne_contrainte.h"
#include "regroupements.h"
#include "types_zab.h"

namespace wyrzab {

class Console;
class Diagnostics;
struct Modele;

// Every element must have a section record and a material record: the first that has none stops
// the run ("pas de section pour l element" / "pas de materiau pour l element" and its number), at
// the line of its geometry record.
void verifier_references(const Modele& modele, Console& console);

// The section types and the stress states they carry, found from the element numbers alone:
// the values of the states are fetched afterwards, and only theirs.
struct TypesSections {
  Regroupement sections;
  std::vector<EtatContrainte> etats;  // in point order
};
[[nodiscard]] TypesSections chercher_types_sections(const Modele& modele);

// The support and material types and the counts of eccentric element ends: they need no stress
// line, so that they can be found while the stress states are being searched.
struct TypesModele {
  Regroupement appuis;
  Regroupement materiaux;
  std::size_t excentrements_origine = 0;
  std::size_t excentrements_extremite = 0;
};
[[nodiscard]] TypesModele chercher_types_modele(const Modele& modele);

struct DonneesZab {
  std::string octets;  // the whole output file, CR LF records
  TypesZab types;
};
// The output file of the model, its types found beforehand; `valeurs[i]` are the six values of
// `types.etats[i]`. With `diagnostics`, a value that its fixed-point field writes further off
// than a relative 1e-4 gets a warning at its input line. The elements and their eccentricities
// are written on a second thread while the blocks before them are, unless `fil_refuse` or the
// system gives none; the bytes are the same.
[[nodiscard]] DonneesZab ecrire_donnees_zab(const Modele& modele, TypesSections types,
                                            TypesModele types_modele,
                                            std::span<const ValeursContrainte> valeurs,
                                            Diagnostics* diagnostics = nullptr,
                                            bool fil_refuse = false);

inline constexpr std::string_view texte_hors_format = "valeur hors format a la ligne";

// The number (from 1) of every record that holds asterisks, in file order: each has its console
// line "valeur hors format a la ligne" and the number once the file is written.
[[nodiscard]] std::vector<std::int64_t> enregistrements_hors_format(std::string_view sortie);

}  // namespace wyrzab
