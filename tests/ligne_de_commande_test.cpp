// SPDX-License-Identifier: MIT
#include "ligne_de_commande.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"

namespace wyrzab {
namespace {

using Action = Commande::Action;

// General usage text that erreur appends to each error message by default. It starts with a space
// and an opening parenthesis because it is joined directly after the message, for example "wyrzab:
// unknown option '-x' (usage: wyrzab ...)".
constexpr std::string_view usage =
    " (usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT] "
    "[--html PAGE] [--] [MODEL [OUTPUT]])";
// Usage text for the check form. Cases about --check, --strict, or options refused with a check
// pass it to erreur in place of the general usage.
constexpr std::string_view usage_verification =
    " (usage: wyrzab --check [--strict] [--no-warnings] [--json REPORT] [--] MODEL)";

// Builds the expected result of a conversion with only the action and both names set. Every other
// field keeps Commande's default, and EXPECT_EQ compares those fields as well, so a stray option
// set by the parser makes the case fail.
Commande fichiers(std::string modele, std::string sortie) {
  Commande commande;
  commande.action = Action::fichiers;
  commande.modele = std::move(modele);
  commande.sortie = std::move(sortie);
  return commande;
}

// Takes the command by value and returns the changed copy, so the helpers nest, as in
// avec_rapport(avec_dessin(fichiers("m", "m.zab"), "p"), "r"). The view defaults to nullopt, which
// is what a command given --svg without --view should hold.
Commande avec_dessin(Commande commande, std::string dessin, std::optional<Vue> vue = std::nullopt) {
  commande.dessin = std::move(dessin);
  commande.vue = vue;
  return commande;
}

Commande avec_rapport(Commande commande, std::string rapport) {
  commande.rapport = std::move(rapport);
  return commande;
}

Commande avec_page(Commande commande, std::string page) {
  commande.page = std::move(page);
  return commande;
}

// Both choices are always written; nullopt stands for an option that was not given, as in the
// "--labels=none" case, which leaves the colouring unset.
Commande avec_choix(Commande commande, std::optional<Etiquettes> etiquettes,
                    std::optional<Coloration> coloration) {
  commande.etiquettes = etiquettes;
  commande.coloration = coloration;
  return commande;
}

// A command with only its action set. It is used for no arguments (dialogue), for -h (aide) and
// for -V (version), none of which carries a name.
Commande seule(Action action) {
  Commande commande;
  commande.action = action;
  return commande;
}

// The expected error text is the message start followed by a usage line. For example,
// erreur("wyrzab: no model name after '--check'", usage_verification) expects that message joined
// to the check usage.
Commande erreur(std::string_view debut, std::string_view forme = usage) {
  Commande commande;
  commande.action = Action::erreur;
  commande.erreur = std::string(debut) + std::string(forme);
  return commande;
}

// Clears only the warnings flag, so it wraps a dialogue, a conversion or any other command built
// by these helpers.
Commande sans_avertissements(Commande commande) {
  commande.avertissements = false;
  return commande;
}

// avertissements defaults to true, the value expected when --no-warnings is absent. Passing false
// gives the expected result of "--check" combined with "--no-warnings".
Commande verification(std::string modele, bool avertissements = true) {
  Commande commande;
  commande.action = Action::verification;
  commande.modele = std::move(modele);
  commande.avertissements = avertissements;
  return commande;
}

// Marks the check as strict. The table only pairs it with verification, because the parser refuses
// --strict without --check.
Commande strict(Commande commande) {
  commande.strict = true;
  return commande;
}

// Table-driven test: each argument vector is parsed, and the whole resulting Commande must equal
// the expected one.
TEST(AnalyserLigneDeCommande, ArgumentsToACommand) {
  struct Cas {
    std::vector<std::string> arguments;
    Commande commande;
  };
  // A 300-character name shows that names are kept whole at any length, with ".zab" appended for
  // the default output.
  const std::string long_nom(300, 'n');
  const std::vector<Cas> cas = {
      {{}, seule(Action::dialogue)},
      {{"frame.wyr"}, fichiers("frame.wyr", "frame.zab")},
      {{"frame.wyr", "out/x.zab"}, fichiers("frame.wyr", "out/x.zab")},
      // Names exactly as given: no cut at 80, no quote, blank, comma or repeat-count rules.
      {{long_nom}, fichiers(long_nom, long_nom + ".zab")},
      {{"'my model'.wyr", " a, b ;c"}, fichiers("'my model'.wyr", " a, b ;c")},
      {{"2*x", ""}, fichiers("2*x", "")},
      {{"-"}, fichiers("-", "-.zab")},  // a lone dash is a name
      {{"-", "-"}, fichiers("-", "-")},
      {{"-h"}, seule(Action::aide)},
      {{"--help"}, seule(Action::aide)},
      {{"-V"}, seule(Action::version)},
      {{"--version"}, seule(Action::version)},
      // From left to right, the first option decides; names before it do not matter.
      {{"frame.wyr", "-V"}, seule(Action::version)},
      {{"-h", "-x"}, seule(Action::aide)},
      {{"-V", "-h"}, seule(Action::version)},
      {{"a", "b", "-h"}, seule(Action::aide)},
      {{"-x"}, erreur("wyrzab: unknown option '-x'")},
      {{"-x", "-h"}, erreur("wyrzab: unknown option '-x'")},
      {{"--", "-h"}, fichiers("-h", "-h.zab")},
      {{"--", "--", "-V"}, fichiers("--", "-V")},
      {{"a", "--", "-b"}, fichiers("a", "-b")},
      {{"--"}, seule(Action::dialogue)},
      {{"-hV"}, erreur("wyrzab: unknown option '-hV'")},
      {{"--he"}, erreur("wyrzab: unknown option '--he'")},
      {{"--help=1"}, erreur("wyrzab: unknown option '--help=1'")},
      {{"-H"}, erreur("wyrzab: unknown option '-H'")},
      {{"a", "b", "c"}, erreur("wyrzab: unexpected third name 'c'")},
      {{"a", "b", "c", "-x"}, erreur("wyrzab: unexpected third name 'c'")},
      {{"a", "-x", "b", "c"}, erreur("wyrzab: unknown option '-x'")},
      {{"--", "a", "b", "-c"}, erreur("wyrzab: unexpected third name '-c'")},
      // Warnings off and the check: flags anywhere before "--"; a check names no output.
      {{"--no-warnings"}, sans_avertissements(seule(Action::dialogue))},
      {{"a", "--no-warnings", "b"}, sans_avertissements(fichiers("a", "b"))},
      {{"--no-warnings", "--no-warnings", "a"}, sans_avertissements(fichiers("a", "a.zab"))},
      {{"--", "--no-warnings"}, fichiers("--no-warnings", "--no-warnings.zab")},
      {{"--check", "a.wyr"}, verification("a.wyr")},
      {{"a.wyr", "--check", "--no-warnings"}, verification("a.wyr", false)},
      {{"--check", "--", "-a.wyr"}, verification("-a.wyr")},
      {{"--check", "a.wyr", "-V"}, seule(Action::version)},
      {{"--check"}, erreur("wyrzab: no model name after '--check'", usage_verification)},
      {{"--check", "--no-warnings"},
       erreur("wyrzab: no model name after '--check'", usage_verification)},
      {{"--check", "a.wyr", "b.zab"},
       erreur("wyrzab: unexpected output name with --check 'b.zab'", usage_verification)},
      {{"a.wyr", "b.zab", "--check"},
       erreur("wyrzab: unexpected output name with --check 'b.zab'", usage_verification)},
      {{"--check", "a", "b", "c"},
       erreur("wyrzab: unexpected output name with --check 'b'", usage_verification)},
      {{"--check=a"}, erreur("wyrzab: unknown option '--check=a'")},
      // Strict: only with a check, on either side of it.
      {{"--check", "--strict", "a.wyr"}, strict(verification("a.wyr"))},
      {{"--strict", "a.wyr", "--no-warnings", "--check"}, strict(verification("a.wyr", false))},
      {{"--strict", "a.wyr"},
       erreur("wyrzab: option without --check '--strict'", usage_verification)},
      {{"--", "--strict"}, fichiers("--strict", "--strict.zab")},
      {{"--no-warning"}, erreur("wyrzab: unknown option '--no-warning'")},
      // The picture: the word after --svg or --view is its value, whatever it looks like.
      {{"--svg", "p.svg", "m.wyr"}, avec_dessin(fichiers("m.wyr", "m.zab"), "p.svg")},
      {{"m.wyr", "--svg=p.svg", "o.zab"}, avec_dessin(fichiers("m.wyr", "o.zab"), "p.svg")},
      {{"--svg", "-h", "m.wyr"}, avec_dessin(fichiers("m.wyr", "m.zab"), "-h")},
      {{"--svg=", "m.wyr"}, avec_dessin(fichiers("m.wyr", "m.zab"), "")},
      {{"--svg=a=b.svg", "m.wyr"}, avec_dessin(fichiers("m.wyr", "m.zab"), "a=b.svg")},
      {{"--svg", "p.svg"}, avec_dessin(seule(Action::dialogue), "p.svg")},
      {{"--view", "xz", "--svg", "p", "m"}, avec_dessin(fichiers("m", "m.zab"), "p", Vue::xz)},
      {{"--svg", "p", "--view=iso", "m"}, avec_dessin(fichiers("m", "m.zab"), "p", Vue::iso)},
      {{"--svg", "p", "--view=yz", "m", "-V"}, seule(Action::version)},
      {{"--", "--svg", "p"}, fichiers("--svg", "p")},
      {{"m.wyr", "--svg"}, erreur("wyrzab: missing value after '--svg'")},
      {{"--svg", "p", "--view"}, erreur("wyrzab: missing value after '--view'")},
      {{"--svg", "p", "--view", "XY"}, erreur("wyrzab: unknown view 'XY'")},
      {{"--svg", "p", "--view=", "m"}, erreur("wyrzab: unknown view ''")},
      {{"--svg=p", "--view", "top", "-h"}, erreur("wyrzab: unknown view 'top'")},
      {{"--view", "xy", "m.wyr"}, erreur("wyrzab: option without --svg '--view'")},
      {{"--view=xy", "m.wyr"}, erreur("wyrzab: option without --svg '--view=xy'")},
      {{"--svg", "a", "--svg=b", "m"}, erreur("wyrzab: repeated option '--svg=b'")},
      {{"--svg", "a", "--view", "xy", "--view", "xy"}, erreur("wyrzab: repeated option '--view'")},
      {{"--sv", "p", "m"}, erreur("wyrzab: unknown option '--sv'")},
      {{"--svg-p", "m"}, erreur("wyrzab: unknown option '--svg-p'")},
      {{"--check", "--svg", "p.svg", "m.wyr"},
       erreur("wyrzab: option not with --check '--svg'", usage_verification)},
      {{"--svg=p.svg", "m.wyr", "--check"},
       erreur("wyrzab: option not with --check '--svg=p.svg'", usage_verification)},
      {{"--check", "--view", "xy", "m.wyr"}, erreur("wyrzab: option without --svg '--view'")},
      // The report: beside a conversion or a check; never under the picture's name.
      {{"--json", "r.json", "m.wyr"}, avec_rapport(fichiers("m.wyr", "m.zab"), "r.json")},
      {{"m.wyr", "--json=-", "o"}, avec_rapport(fichiers("m.wyr", "o"), "-")},
      {{"--check", "--json", "r.json", "m.wyr"}, avec_rapport(verification("m.wyr"), "r.json")},
      {{"--svg", "p", "--json", "r", "m"},
       avec_rapport(avec_dessin(fichiers("m", "m.zab"), "p"), "r")},
      {{"--svg", "p", "--json", "p", "m"}, erreur("wyrzab: file named twice 'p'")},
      {{"--json", "r", "--json=s", "m"}, erreur("wyrzab: repeated option '--json=s'")},
      {{"m", "--json"}, erreur("wyrzab: missing value after '--json'")},
      // The page: beside a conversion, not a check; never under another file's name.
      {{"--html", "p.html", "m.wyr"}, avec_page(fichiers("m.wyr", "m.zab"), "p.html")},
      {{"--html=p.html", "--json", "r", "m"},
       avec_page(avec_rapport(fichiers("m", "m.zab"), "r"), "p.html")},
      {{"--json", "r", "--html=r", "m"}, erreur("wyrzab: file named twice 'r'")},
      {{"--check", "--html", "p", "m"},
       erreur("wyrzab: option not with --check '--html'", usage_verification)},
      {{"--svg", "p", "--view=dimetric", "m"},
       avec_dessin(fichiers("m", "m.zab"), "p", Vue::dimetrique)},
      // The numbers and the colouring: each once, each with --svg only.
      {{"--svg", "p", "--labels", "all", "--color-by=material", "m"},
       avec_choix(avec_dessin(fichiers("m", "m.zab"), "p"), Etiquettes::toutes,
                  Coloration::materiau)},
      {{"--labels=none", "--svg=p", "m"},
       avec_choix(avec_dessin(fichiers("m", "m.zab"), "p"), Etiquettes::aucune, std::nullopt)},
      {{"--svg", "p", "--color-by", "section", "--labels=auto", "m"},
       avec_choix(avec_dessin(fichiers("m", "m.zab"), "p"), Etiquettes::automatique,
                  Coloration::section)},
      {{"--svg", "p", "--labels", "some", "m"}, erreur("wyrzab: unknown labels 'some'")},
      {{"--svg", "p", "--color-by", "Material"}, erreur("wyrzab: unknown colouring 'Material'")},
      {{"--svg", "p", "--color-by"}, erreur("wyrzab: missing value after '--color-by'")},
      {{"--labels", "all", "m"}, erreur("wyrzab: option without --svg '--labels'")},
      {{"--color-by=section", "m"}, erreur("wyrzab: option without --svg '--color-by=section'")},
      {{"--svg", "p", "--labels=all", "--labels=all"},
       erreur("wyrzab: repeated option '--labels=all'")},
      {{"--svg", "p", "--color-by=section", "--color-by", "material"},
       erreur("wyrzab: repeated option '--color-by'")},
  };
  // The cases run in table order and each one fails on its own, so a single failure does not hide
  // the cases after it.
  for (const auto& c : cas) {
    std::string texte;
    // Each argument is shown in brackets so that empty or blank arguments are visible in a failure
    // message; {"2*x", ""} prints as "[2*x][]".
    for (const auto& argument : c.arguments) texte += "[" + argument + "]";
    EXPECT_EQ(analyser_ligne_de_commande(c.arguments), c.commande) << texte;
  }
}

// The default output name replaces only the last extension of the last path component with ".zab".
// A dot inside a directory or at the start of a name does not count as an extension:
// "frame.tar.wyr" gives "frame.tar.zab", ".wyr" gives ".wyr.zab", and "a.b/" gives "a.b/.zab".
TEST(SortieParDefaut, TheLastExtensionOfTheLastComponent) {
  struct Cas {
    std::string modele;
    std::string sortie;
  };
  const std::vector<Cas> cas = {
      {"frame.wyr", "frame.zab"},
      {"frame", "frame.zab"},
      {"v2.1/frame", "v2.1/frame.zab"},
      {"v2.1/frame.wyr", "v2.1/frame.zab"},
      {"frame.tar.wyr", "frame.tar.zab"},
      {"frame.", "frame.zab"},
      {"frame.zab", "frame.zab"},  // the output is then the input, refused when opened
      {"FRAME.WYR", "FRAME.zab"},
      {".wyr", ".wyr.zab"},  // a hidden name, not an extension
      {"dir/.hidden", "dir/.hidden.zab"},
      {"dir/.hidden.wyr", "dir/.hidden.zab"},
      {"/abs/path/m.wyr", "/abs/path/m.zab"},
      {"./m", "./m.zab"},
      {"a.b/", "a.b/.zab"},
      {"..", "...zab"},
      {"", ".zab"},
      {"my model.wyr", "my model.zab"},
  };
  // The model name goes into the failure message, so a failure shows which input gave the wrong
  // output.
  for (const auto& [modele, sortie] : cas) {
    EXPECT_EQ(sortie_par_defaut(modele), sortie) << modele;
  }
}

// Checks that the help opens with the three usage lines exactly as shown, the second one indented
// under the first. It also checks that the help ends with a line feed, contains no carriage
// return, and has an entry line for each option.
TEST(TextesAideEtVersion, UsageAndVersionOfTheProject) {
  const std::string aide(texte_aide());
  EXPECT_TRUE(aide.starts_with(
      "usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view "
      "VIEW] [--json REPORT]\n"
      "              [--html PAGE] [--] [MODEL [OUTPUT]]\n"
      "       wyrzab --check [--strict] [--no-warnings] [--json REPORT] [--] MODEL\n"))
      << aide;
  EXPECT_TRUE(aide.ends_with("\n"));
  EXPECT_EQ(aide.find('\r'), std::string::npos);
  // Each string is searched for anywhere in the help. The leading "\n  " ties an option to the
  // start of an entry line, rather than to a mention inside another entry's description.
  for (const char* option :
       {"\n  -h, --help ", "\n  -V, --version ", "\n  --svg PICTURE ", "\n  --view VIEW ",
        "\n  --labels WHICH ", "\n  --color-by WHAT\n", "most 100 nodes and at most 100 bars",
        "\n  --no-warnings ", "\n  --check ", "\n  --strict ", "\n  -- "}) {
    EXPECT_NE(aide.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(texte_version(), std::string("wyrzab ") + WYRZAB_VERSION +
                                 "\nCopyright (c) 2026 the wyrzab developers\n"
                                 "MIT License: free to use, copy, modify and distribute; no "
                                 "warranty.\n");
}

// The version names the licence of the LICENSE file, and its holder.
TEST(TextesAideEtVersion, LaVersionNommeLaLicenceDuFichierLicense) {
  // Reads the LICENSE file from the directory given by the WYRZAB_SOURCES macro.
  const std::string licence = test::lire_fichier(std::string(WYRZAB_SOURCES) + "/LICENSE");
  const std::string version = texte_version();
  const auto copyright = version.find("\nCopyright ");
  ASSERT_NE(copyright, std::string::npos) << version;
  const auto fin = version.find('\n', copyright + 1);
  EXPECT_TRUE(licence.starts_with("MIT License\n\n")) << licence.substr(0, 40);
  EXPECT_NE(licence.find(version.substr(copyright, fin - copyright + 1)), std::string::npos)
      << version;
  EXPECT_NE(version.find("\nMIT License: "), std::string::npos) << version;
}

// The options the help names: its lines that start with two blanks and a dash, each name before
// the description ("  -h, --help     show ...", "  --svg PICTURE, --svg=PICTURE  ...").
std::set<std::string> options_de_l_aide(std::string_view aide) {
  std::set<std::string> options;
  std::istringstream lignes{std::string(aide)};
  for (std::string ligne; std::getline(lignes, ligne);) {
    // Usage lines, their indented continuations and description-only lines do not start with two
    // blanks and a dash, so they are skipped.
    if (!ligne.starts_with("  -")) continue;
    // The option names run from column 2 up to the first double blank. When a line has no double
    // blank, find returns npos, npos - 2 is still larger than the line, and substr takes the rest
    // of the line.
    const auto noms = ligne.substr(2, ligne.find("  ", 2) - 2);
    std::istringstream liste(noms);
    // "-h, --help" splits at the comma into "-h" and " --help". The leading blank is stripped
    // next.
    for (std::string nom; std::getline(liste, nom, ',');) {
      nom.erase(0, nom.find_first_not_of(' '));
      // Cutting at the first blank or '=' turns both "--svg PICTURE" and "--svg=PICTURE" into
      // "--svg". Being a set, repeated names collapse into one entry.
      options.insert(nom.substr(0, nom.find_first_of(" =")));
    }
  }
  return options;
}

// The options the manual page names: the tag lines (after .TP) of its OPTIONS section, with its
// escapes read ("\\-" a dash, "\\fB" a font change).
std::set<std::string> options_de_la_page(const std::string& page) {
  // The OPTIONS section runs from its header to the next .SH header. If it is the last section,
  // fin is npos and substr takes the rest of the page.
  const auto debut = page.find("\n.SH OPTIONS\n");
  const auto fin = page.find("\n.SH ", debut + 1);
  std::istringstream lignes(page.substr(debut, fin - debut));
  // Group 2 is one dash or two followed by a letter and then letters or dashes, or a bare "--". It
  // must be preceded by the line start, a blank or a quote, and followed by a blank, quote, comma,
  // '=' or the line end. This way, dashes inside words or arguments are not taken as options.
  const std::regex option(R"re((^|[\s"])(--?[A-Za-z][A-Za-z-]*|--)(?=[\s",=]|$))re");
  std::set<std::string> options;
  bool etiquette = false;
  for (std::string ligne; std::getline(lignes, ligne);) {
    if (etiquette) {
      // In the troff source a dash is written "\-", so "\-\-svg" becomes "--svg" before matching.
      ligne = std::regex_replace(ligne, std::regex(R"(\\-)"), "-");
      // Removing font changes such as "\fB" and "\fR" keeps a font change from standing between
      // the preceding blank and the dash that the pattern needs.
      ligne = std::regex_replace(ligne, std::regex(R"(\\f[A-Z])"), "");  // font changes
      // Each match on a tag line adds one name, so a tag listing both "-h" and "--help" gives two
      // entries.
      for (std::sregex_iterator i(ligne.begin(), ligne.end(), option), f; i != f; ++i) {
        options.insert((*i)[2].str());
      }
    }
    // The flag is set after the line is handled, so only the single line that follows ".TP" is
    // read as a tag; description lines are ignored.
    etiquette = ligne == ".TP";
  }
  return options;
}

// Whoever adds an option documents it in both places.
TEST(TextesAideEtVersion, LaPageDeManuelNommeLesOptionsDeLAide) {
  // The manual page is read from doc/wyrzab.1 under the source directory.
  const std::string page = test::lire_fichier(std::string(WYRZAB_SOURCES) + "/doc/wyrzab.1");
  const auto aide = options_de_l_aide(texte_aide());
  // Guards the comparison below: if neither parser found any line, two empty sets would compare
  // equal and the test would pass.
  EXPECT_TRUE(aide.contains("--help")) << "the help's option lines were not found";
  // Set equality fails both on an option the page lacks and on one the help lacks.
  EXPECT_EQ(options_de_la_page(page), aide);
}

}  // namespace
}  // namespace wyrzab
