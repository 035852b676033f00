#pragma once
// The section scan of the wyr file: finds the count records ("noeuds", "appuis", "barres") and the
// stress point headers ("RAINTE"), checks the counts and hands the records that follow to the
// record readers. Returns when the file has been read; every stop throws ArretProgramme after
// its console line.

#include <array>
#include <span>
#include <vector>

namespace wyrzab {

class Console;
class FichierWyr;
struct Modele;
struct EtatContrainte;

void lire_donnees_wyr(FichierWyr& fichier, Console& console, Modele& modele);

// The six values of each stress state, in order: held by the model, or read again from the file
// the model was read from, through the stress reader, from the position kept for its group. The
// file must give back the same groups: a group that no longer reads, or names another element,
// or a file changed since it was read, throws EchecSysteme; no console line is written.
[[nodiscard]] std::vector<std::array<double, 6>> lire_valeurs_etats(
    FichierWyr& fichier, const Modele& modele, std::span<const EtatContrainte> etats);

}  // namespace wyrzab
