// SPDX-License-Identifier: MIT
#pragma once
// The section scan of the wyr file: finds the count records ("noeuds", "appuis", "barres") and the
// stress point headers ("RAINTE"), checks the counts and hands the records that follow to the
// record readers. Returns when the file has been read; every stop throws ArretProgramme after
// its console line.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ligne_contrainte.h"

namespace wyrzab {

class Console;
class Diagnostics;
class FichierWyr;
struct Modele;
struct EtatContrainte;

// The stress lines of an input that can be read twice and holds at least `taille_minimale` bytes
// are checked ahead on a second thread from the start of the reading, from the end of the input
// backwards in stretches of `taille_tranche` bytes, down to where the scan has got or to byte
// `plancher`. It checks at most `lignes_maximum` lines (by default as many as the input can hold
// above the floor, and never more than the stress blocks of a full model, so that its memory grows
// neither with lines that are no stress lines nor beyond what the input needs). The model, the
// console lines and the stops are the same as without it, and as when the system gives no second
// thread; `fil_refuse` asks for one that the system refuses. `apres_fil` is called on the thread
// once it has handed over its last stretch.
struct ReglageAnticipation {
  std::uint64_t taille_minimale = std::uint64_t{1} << 20;
  std::uint64_t plancher = 0;
  std::optional<std::size_t> lignes_maximum{};
  std::uint64_t taille_tranche = std::uint64_t{1} << 20;
  bool fil_refuse = false;
  std::function<void()> apres_fil{};
};

// With `diagnostics`, the readers' warnings and the block that ran short go there.
void lire_donnees_wyr(FichierWyr& fichier, Console& console, Modele& modele,
                      const ReglageAnticipation& reglage = {}, Diagnostics* diagnostics = nullptr);

// The six values of each stress state, in order: held by the model, or read again from the file
// the model was read from, through the stress reader, from the position kept for its group. The
// file must give back the same groups: a group that no longer reads, or names another element,
// or a file changed since it was read, throws EchecSysteme; no console line is written.
[[nodiscard]] std::vector<ValeursContrainte> lire_valeurs_etats(
    FichierWyr& fichier, const Modele& modele, std::span<const EtatContrainte> etats);

}  // namespace wyrzab
