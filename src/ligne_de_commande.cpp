#include "ligne_de_commande.h"

#include <cstddef>

#ifndef WYRZAB_VERSION
#error "WYRZAB_VERSION is set by the build from the project version"
#endif

namespace wyrzab {

namespace {

constexpr std::string_view usage = "wyrzab [-h] [-V] [--] [MODEL [OUTPUT]]";

constexpr std::string_view aide =
    "usage: wyrzab [-h] [-V] [--] [MODEL [OUTPUT]]\n"
    "\n"
    "Converts the wyr model MODEL into the zab model OUTPUT (by default MODEL with its\n"
    "extension replaced by .zab). Without a name, asks for both names on the console.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: the names after it may start with '-'\n"
    "\n"
    "Exit status: 0 converted; 1 stopped on bad input (the console line says why, standard\n"
    "error says where); 2 console or file failure.\n";

Commande seule(Commande::Action action) {
  Commande commande;
  commande.action = action;
  return commande;
}

Commande erreur_d_usage(std::string_view quoi, std::string_view argument) {
  Commande commande = seule(Commande::Action::erreur);
  commande.erreur = "wyrzab: ";
  commande.erreur += quoi;
  commande.erreur += " '";
  commande.erreur += argument;
  commande.erreur += "' (usage: ";
  commande.erreur += usage;
  commande.erreur += ')';
  return commande;
}

// A dash and at least one more character, before "--": an option. A lone "-" is a name.
bool est_option(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

Commande analyser_ligne_de_commande(std::span<const std::string> arguments) {
  Commande commande;
  int noms = 0;
  bool options_finies = false;
  for (const std::string& argument : arguments) {
    if (!options_finies && est_option(argument)) {
      if (argument == "--") {
        options_finies = true;
        continue;
      }
      if (argument == "-h" || argument == "--help") return seule(Commande::Action::aide);
      if (argument == "-V" || argument == "--version") {
        return seule(Commande::Action::version);
      }
      return erreur_d_usage("unknown option", argument);
    }
    if (noms == 2) return erreur_d_usage("unexpected third name", argument);
    (noms == 0 ? commande.modele : commande.sortie) = argument;
    ++noms;
  }
  if (noms == 0) return Commande{};
  commande.action = Commande::Action::fichiers;
  if (noms == 1) commande.sortie = sortie_par_defaut(commande.modele);
  return commande;
}

std::string sortie_par_defaut(std::string_view modele) {
  const auto barre = modele.rfind('/');
  const std::size_t debut = barre == std::string_view::npos ? 0 : barre + 1;
  const std::string_view dernier = modele.substr(debut);
  // A leading dot starts a hidden name, not an extension; "." and ".." have none either.
  const auto point = dernier.rfind('.');
  const bool extension = point != std::string_view::npos && point > 0 && dernier != "..";
  std::string sortie(extension ? modele.substr(0, debut + point) : modele);
  sortie += ".zab";
  return sortie;
}

std::string_view texte_aide() {
  return aide;
}

std::string texte_version() {
  return std::string("wyrzab ") + WYRZAB_VERSION + "\n";
}

}  // namespace wyrzab
