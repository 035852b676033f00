// SPDX-License-Identifier: MIT
#include "ligne_de_commande.h"

#include <cstddef>
#include <utility>

#ifndef WYRZAB_VERSION
#error "WYRZAB_VERSION is set by the build from the project version"
#endif

namespace wyrzab {

namespace {

// Turns the program's arguments into a Commande. analyser_ligne_de_commande reads them from left
// to right, answers help and version at once, collects the two names and the file and picture
// options, and at the first conflict returns an erreur command built by erreur_d_usage. After the
// loop it checks the rules that tie options together: picture choices need --svg, --strict needs
// --check, and a check takes no picture or page but needs a model. When only the model is named,
// sortie_par_defaut derives the output. texte_aide and texte_version give the -h and -V texts from
// the constants here.
constexpr std::string_view usage =
    "wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT] "
    "[--html PAGE] [--] [MODEL [OUTPUT]]";
// The form quoted in errors about --check, in place of the general usage above.
constexpr std::string_view usage_verification =
    "wyrzab --check [--strict] [--no-warnings] [--json REPORT] [--] MODEL";

// texte_aide returns this view as it stands; it views a string literal, so it stays valid for the
// whole run.
constexpr std::string_view aide =
    "usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT]\n"
    "              [--html PAGE] [--] [MODEL [OUTPUT]]\n"
    "       wyrzab --check [--strict] [--no-warnings] [--json REPORT] [--] MODEL\n"
    "\n"
    "Converts the wyr model MODEL into the zab model OUTPUT (by default MODEL with its\n"
    "extension replaced by .zab). Without a name, asks for both names on the console.\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --no-warnings    write no warnings on standard error (stop lines and notes stay)\n"
    "  --svg PICTURE    also draw the model into the SVG file PICTURE (--svg=PICTURE),\n"
    "                   written when OUTPUT is; node and bar numbers when the model has at\n"
    "                   most 100 nodes and at most 100 bars\n"
    "  --view VIEW      the picture's view (--view=VIEW; only with --svg): xy, xz or yz\n"
    "                   face-on, iso (isometric) or dimetric (azimuth -60, elevation 30)\n"
    "                   with z up; by default face-on in the plane when all nodes share one\n"
    "                   coordinate, else dimetric\n"
    "  --labels WHICH   the picture's numbers (only with --svg): auto (the rule above), all\n"
    "                   or none; a number with no free room beside its node or bar is left out\n"
    "  --color-by WHAT\n"
    "                   the bars' colours (only with --svg): their section type (the\n"
    "                   default) or material type\n"
    "  --json REPORT    also write the model and what the conversion made of it into the\n"
    "                   JSON file REPORT (--json=REPORT; schema in wyrzab(1)); with --check,\n"
    "                   the only file written\n"
    "  --html PAGE      also write PAGE, one self-contained HTML page that shows the model\n"
    "                   in 3D to turn, search and inspect (--html=PAGE)\n"
    "  --check          read and check MODEL and write no file but REPORT: the console\n"
    "                   lines of a conversion, a summary (counts declared and read, types,\n"
    "                   stress states, warnings by kind), and the status the conversion\n"
    "                   would have\n"
    "  --strict         with --check: status 1 when any warning was given\n"
    "  --               end of the options: the names after it may start with '-'\n"
    "\n"
    "Warnings, on standard error as MODEL:LINE: warning: TEXT, at most 20 of each kind:\n"
    "a record passed over that starts with an integer but does not have the shape of\n"
    "its block's entries; tabs between zones; a node of an element or a support that is\n"
    "not among the nodes read; a value its fixed-point field writes more than a relative\n"
    "1e-4 off; an entry beyond its block's count; a node, element or support number given\n"
    "twice, two supports on a node; a bar of zero length, nodes at one place that no bar\n"
    "joins; a node that nothing uses; an area, inertia or modulus that is not positive, a\n"
    "Poisson's ratio outside (-1, 0.5]; a stress record that names no element. Notes\n"
    "(MODEL:LINE: note: TEXT) point at the first of a number given twice and, after a\n"
    "stop, at what explains it: the block that ran short, where a missing block was\n"
    "looked for, a record that looks like a keyword. Warnings change the exit status\n"
    "only under --check --strict; wyrzab(1) says how to mend each.\n"
    "\n"
    "Exit status: 0 converted; 1 stopped on bad input (the console line says why, standard\n"
    "error says where); 2 console or file failure.\n";

// The licence the sources and the package carry (LICENSE, doc/copyright).
constexpr std::string_view licence =
    "Copyright (c) 2026 the wyrzab developers\n"
    "MIT License: free to use, copy, modify and distribute; no warranty.\n";

// Only the action is set; every other field keeps Commande's defaults.
Commande seule(Commande::Action action) {
  Commande commande;
  commande.action = action;
  return commande;
}

// An absolute name in the system's folders of devices and processes (doubled slashes count as
// one).
bool sous_dev_ou_proc(std::string_view nom) {
  // Each run of slashes is collapsed to one, so "//dev///stdin" becomes "/dev/stdin". A relative
  // name such as "dev/x" never matches, because both prefixes start with '/'.
  std::string propre;
  for (const char c : nom) {
    if (c != '/' || !propre.ends_with('/')) propre += c;
  }
  return propre.starts_with("/dev/") || propre.starts_with("/proc/");
}

// Builds "wyrzab: QUOI 'ARGUMENT' (usage: FORME)", for example "wyrzab: unknown option '--x'
// (usage: ...)". Errors about a check pass usage_verification as the form.
Commande erreur_d_usage(std::string_view quoi, std::string_view argument,
                        std::string_view forme = usage) {
  Commande commande = seule(Commande::Action::erreur);
  commande.erreur = "wyrzab: ";
  commande.erreur += quoi;
  commande.erreur += " '";
  commande.erreur += argument;
  commande.erreur += "' (usage: ";
  commande.erreur += forme;
  commande.erreur += ')';
  return commande;
}

constexpr std::string_view sortie_verifiee = "unexpected output name with --check";

// A dash and at least one more character, before "--": an option. A lone "-" is a name.
bool est_option(std::string_view argument) {
  // "-" has size 1 and is a name, "-x" is an option. "--" also passes this test, so the caller
  // tests for it first.
  return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

Commande analyser_ligne_de_commande(std::span<const std::string> arguments) {
  Commande commande;
  // The count of names taken: 1 after the model, 2 after the output.
  int noms = 0;
  bool options_finies = false;
  bool verification = false;
  std::string vue_demandee;    // the last argument that made a picture's choice, for its error
  std::string dessin_demande;  // the argument that asked for a picture, likewise
  std::string page_demandee;   // and for a page
  bool strict_demande = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_finies && est_option(argument)) {
      if (argument == "--") {
        options_finies = true;
        continue;
      }
      // Help and version return at once and ignore every later argument, even an unknown one. An
      // error met earlier has already returned.
      if (argument == "-h" || argument == "--help") return seule(Commande::Action::aide);
      if (argument == "-V" || argument == "--version") {
        return seule(Commande::Action::version);
      }
      if (argument == "--no-warnings") {
        commande.avertissements = false;
        continue;
      }
      if (argument == "--strict") {
        commande.strict = true;
        strict_demande = true;
        continue;
      }
      if (argument == "--check") {
        verification = true;
        // A check writes no file: an output named before it is refused here.
        if (noms == 2) return erreur_d_usage(sortie_verifiee, commande.sortie, usage_verification);
        continue;
      }
      // The option is the part before the first '=': "--svg=a=b" gives "--svg" with the value
      // "a=b". Without '=', egal is npos and the whole argument is the option.
      const auto egal = argument.find('=');
      const std::string_view option = std::string_view(argument).substr(0, egal);
      if (option != "--svg" && option != "--view" && option != "--labels" &&
          option != "--color-by" && option != "--json" && option != "--html") {
        return erreur_d_usage("unknown option", argument);
      }
      std::string valeur;
      // The '=' form may give an empty value ("--svg=" gives ""). Otherwise the next argument is
      // taken whatever it is, even "--" or "-h", and i moves past it so the loop does not read it
      // again.
      if (egal != std::string::npos) {
        valeur = argument.substr(egal + 1);
      } else if (i + 1 < arguments.size()) {
        valeur = arguments[++i];
      } else {
        return erreur_d_usage("missing value after", argument);
      }
      if (option == "--svg" || option == "--json" || option == "--html") {
        auto& fichier = option == "--svg"    ? commande.dessin
                        : option == "--json" ? commande.rapport
                                             : commande.page;
        // The field is already set, so this option was given before.
        if (fichier) return erreur_d_usage("repeated option", argument);
        // Two of them under one name would each replace the other.
        for (const auto* autre : {&commande.dessin, &commande.rapport, &commande.page}) {
          // Names are compared as strings, so "a.svg" and "./a.svg" are not caught. The field
          // being filled is still empty at this point, so it never matches itself.
          if (*autre && **autre == valeur) return erreur_d_usage("file named twice", valeur);
        }
        fichier = std::move(valeur);
        if (option == "--svg") dessin_demande = argument;
        if (option == "--html") page_demandee = argument;
        continue;
      }
      // The picture's choices: each once, each only with --svg.
      vue_demandee = argument;
      if (option == "--labels") {
        if (commande.etiquettes) return erreur_d_usage("repeated option", argument);
        // The result is stored before the test, so an unknown value leaves the field empty and the
        // error follows.
        commande.etiquettes = etiquettes_nommees(valeur);
        if (!commande.etiquettes) return erreur_d_usage("unknown labels", valeur);
        continue;
      }
      if (option == "--color-by") {
        if (commande.coloration) return erreur_d_usage("repeated option", argument);
        commande.coloration = coloration_nommee(valeur);
        if (!commande.coloration) return erreur_d_usage("unknown colouring", valeur);
        continue;
      }
      // Only --view reaches here; the other five options were handled above.
      if (commande.vue) return erreur_d_usage("repeated option", argument);
      commande.vue = vue_nommee(valeur);
      if (!commande.vue) return erreur_d_usage("unknown view", valeur);
      continue;
    }
    // A third name is refused whatever comes before it.
    if (noms == 2) return erreur_d_usage("unexpected third name", argument);
    // When --check comes before the output, the second name is refused here. When --check comes
    // after both names, it is refused where --check is read.
    if (noms == 1 && verification) {
      return erreur_d_usage(sortie_verifiee, argument, usage_verification);
    }
    (noms == 0 ? commande.modele : commande.sortie) = argument;
    ++noms;
  }
  // vue_demandee holds the last of these three arguments, so "--labels all --view iso" without
  // --svg reports "--view".
  if ((commande.vue || commande.etiquettes || commande.coloration) && !commande.dessin) {
    return erreur_d_usage("option without --svg", vue_demandee);
  }
  // An error only when --strict was given. commande.strict stays false otherwise, so a command
  // without --strict passes.
  if (strict_demande && !verification) {
    return erreur_d_usage("option without --check", "--strict", usage_verification);
  }
  if (verification) {
    // A check draws nothing either.
    if (commande.dessin) {
      return erreur_d_usage("option not with --check", dessin_demande, usage_verification);
    }
    if (commande.page) {
      return erreur_d_usage("option not with --check", page_demandee, usage_verification);
    }
    if (noms == 0) return erreur_d_usage("no model name after", "--check", usage_verification);
    commande.action = Commande::Action::verification;
    return commande;
  }
  // Without names the action stays dialogue, but options such as --svg or --json are kept in the
  // command.
  if (noms == 0) return commande;  // the dialogue asks for both names
  commande.action = Commande::Action::fichiers;
  if (noms == 1) {
    // /dev/stdin.zab, /proc/self/fd/0.zab: no place for a file.
    if (sous_dev_ou_proc(commande.modele)) {
      return erreur_d_usage("no output beside a model under /dev or /proc: name one for",
                            commande.modele);
    }
    // The model name as given, so a relative model gives a relative output.
    commande.sortie = sortie_par_defaut(commande.modele);
  }
  return commande;
}

std::string sortie_par_defaut(std::string_view modele) {
  // For example, "dir.v2/frame.wyr": barre is 6 and debut is 7, so dernier is "frame.wyr". The dot
  // in the folder name is never seen.
  const auto barre = modele.rfind('/');
  const std::size_t debut = barre == std::string_view::npos ? 0 : barre + 1;
  const std::string_view dernier = modele.substr(debut);
  // A leading dot starts a hidden name, not an extension; "." and ".." have none either.
  const auto point = dernier.rfind('.');
  // ".profile" has its dot at 0, so the result is ".profile.zab". ".." keeps its name and gives
  // "...zab". "a." has its dot at 1, so it gives "a.zab".
  const bool extension = point != std::string_view::npos && point > 0 && dernier != "..";
  std::string sortie(extension ? modele.substr(0, debut + point) : modele);
  sortie += ".zab";
  return sortie;
}

std::string_view texte_aide() {
  return aide;
}

std::string texte_version() {
  // WYRZAB_VERSION is joined as text, so the first line reads "wyrzab " followed by the version;
  // the two licence lines follow, each with its line feed.
  return std::string("wyrzab ") + WYRZAB_VERSION + "\n" + std::string(licence);
}

}  // namespace wyrzab
