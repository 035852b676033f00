#pragma once
// The section scan of the wyr file: finds the count records ("noeuds", "appuis", "barres") and the
// stress point headers ("RAINTE"), checks the counts and hands the records that follow to the
// record readers. Returns when the file has been read; every stop throws ArretProgramme after
// its console line.

namespace wyrzab {

class Console;
class FichierWyr;
struct Modele;

void lire_donnees_wyr(FichierWyr& fichier, Console& console, Modele& modele);

}  // namespace wyrzab
