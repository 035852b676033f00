// SPDX-License-Identifier: MIT
// The real binary on bad input and failing files: each case gets its message and status, and no
// partial output is left where the run stopped before writing. Then the writing of the output:
// replaced whole or left as it was, in place where a rename cannot serve, and no temporary left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "aides_test.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::fixture;
using test::lire_fichier;

constexpr std::string_view usage_complet =
    " (usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT] "
    "[--html PAGE] [--] [MODEL [OUTPUT]])";
constexpr std::string_view invites = " nom du fichier wyr :\r\n nom du fichier zab :\r\n";
constexpr std::string_view comptes_essai =
    " nombre de noeuds :           3\r\n"
    " nombre d appuis :            2\r\n"
    " nombre d elements  :            2\r\n";
constexpr std::string_view incomplet = " fin de fichier : fichier de donnees vide ou incomplet\r\n";
// A stop at the end of the file names no line.
constexpr std::string_view incomplet_erreurs =
    "wyrzab: model.wyr: fin de fichier : fichier de donnees vide ou incomplet\n";

// The small model with `ajout` inserted after its title line.
std::string essai_avec(std::string_view ajout) {
  std::string texte = fixture("essai.wyr");
  texte.insert(texte.find('\n') + 1, ajout);
  return texte;
}

struct Cas {
  std::string nom;
  std::optional<std::string> entree;  // written as model.wyr when present
  std::string clavier = "model.wyr\nmodel.zab\n";
  int statut = 0;
  std::string console;                        // after the prompts
  std::string erreurs;                        // standard error
  std::optional<std::string> sortie;          // model.zab afterwards; nullopt: must not exist
  std::optional<std::string> sortie_avant{};  // model.zab before the run
  bool sans_privileges = false;
  std::string invites_ecrites = std::string(invites);
};

std::vector<Cas> cas_de_pannes() {
  const std::string essai_zab = fixture("essai.zab");
  const std::string ancien = "ancien contenu\r\n";
  return {
      {"NulBytesInAComment", essai_avec(std::string("titre\0\0 bis\n", 12)),
       "model.wyr\nmodel.zab\n", 0, std::string(comptes_essai), "", essai_zab},
      {"BytesBeyond127", essai_avec("\xc3\xa9l\xe9ments \xff\xfe\n"), "model.wyr\nmodel.zab\n", 0,
       std::string(comptes_essai), "", essai_zab},
      {"LineOfOneMegabyte", essai_avec(std::string(1 << 20, 'x') + "\n"), "model.wyr\nmodel.zab\n",
       0, std::string(comptes_essai), "", essai_zab},
      {"OnlyLineEnds", std::string(1000, '\n'), "model.wyr\nmodel.zab\n", 1, std::string(incomplet),
       std::string(incomplet_erreurs), std::nullopt},
      {"OnlyCRs", std::string(1000, '\r'), "model.wyr\nmodel.zab\n", 1, std::string(incomplet),
       std::string(incomplet_erreurs), ancien, ancien},
      {"InputIsAFolder", std::nullopt, "./\nmodel.zab\n", 2, "", "wyrzab: './' is a directory\n",
       std::nullopt},
      {"UnreadableInput", essai_avec(""), "model.wyr\nmodel.zab\n", 2, "",
       "wyrzab: Permission denied trying to open file 'model.wyr'\n", std::nullopt, std::nullopt,
       true},
      {"KeyboardClosedBeforeTheFirstAnswer", essai_avec(""), "", 2, "", "wyrzab: End of file\n",
       std::nullopt, std::nullopt, false, " nom du fichier wyr :\r\n"},
      {"KeyboardClosedBeforeTheSecondAnswer", essai_avec(""), "model.wyr\n", 2, "",
       "wyrzab: End of file\n", std::nullopt},
      {"OutputInAMissingFolder", essai_avec(""), "model.wyr\nabsent/model.zab\n", 2, "",
       "wyrzab: Cannot open file 'absent/model.zab': No such file or directory\n", std::nullopt},
      {"ReadOnlyOutput", essai_avec(""), "model.wyr\nmodel.zab\n", 2, "",
       "wyrzab: Permission denied trying to open file 'model.zab'\n", ancien, ancien, true},
      {"OutputOnAFullDisk", essai_avec(""), "model.wyr\n/dev/full\n", 2, std::string(comptes_essai),
       "wyrzab: Cannot write file '/dev/full': No space left on device\n", std::nullopt},
      // A name that ends with a slash can only be a folder: what is wrong with it is said.
      {"OutputNameOfAMissingFolder", essai_avec(""), "model.wyr\nabsent/\n", 2, "",
       "wyrzab: Cannot open file 'absent/': No such file or directory\n", std::nullopt},
      {"OutputNameOfAFileAsAFolder", essai_avec(""), "model.wyr\nmodel.wyr/\n", 2, "",
       "wyrzab: Cannot open file 'model.wyr/': Not a directory\n", std::nullopt},
      {"OutputNameOfAFolder", essai_avec(""), "model.wyr\n./\n", 2, "",
       "wyrzab: './' is a directory\n", std::nullopt},
      // Cut to 80 characters, two long names would write one file.
      {"AnswerLongerThanTheField", essai_avec(""), "model.wyr\n" + std::string(81, 'n') + "\n", 2,
       "", "wyrzab: Answer of 81 characters in item 1: a file name holds at most 80\n",
       std::nullopt},
      {"OutputIsTheModel", essai_avec(""), "model.wyr\n./model.wyr\n", 2, "",
       "wyrzab: File already opened in another unit: the output './model.wyr' is the model "
       "'model.wyr' (through another path)\n",
       std::nullopt},
  };
}

// ctest names a case by its name alone.
void PrintTo(const Cas& c, std::ostream* flux) {
  *flux << c.nom;
}

class Pannes : public testing::TestWithParam<Cas> {};

TEST_P(Pannes, MessageStatusAndFiles) {
  const Cas& c = GetParam();
  DossierTemporaire dossier;
  if (c.entree) ecrire_fichier(dossier / "model.wyr", *c.entree);
  if (c.sortie_avant) ecrire_fichier(dossier / "model.zab", *c.sortie_avant);
  if (c.sans_privileges) {
    // Run as nobody: an existing output becomes read-only, and without one the input unreadable.
    const auto lecture_seule = fs::perms::owner_read | fs::perms::others_read;
    fs::permissions(dossier.chemin(), fs::perms::all);
    if (c.sortie_avant) {
      fs::permissions(dossier / "model.zab", lecture_seule);
    } else {
      fs::permissions(dossier / "model.wyr", fs::perms::none);
    }
  }

  const auto resultat = test::lancer_wyrzab(c.clavier, dossier.chemin(), c.sans_privileges);

  EXPECT_EQ(resultat.statut, c.statut);
  EXPECT_EQ(resultat.sortie, c.invites_ecrites + c.console);
  EXPECT_EQ(resultat.erreurs, c.erreurs);
  if (c.sortie) {
    EXPECT_EQ(lire_fichier(dossier / "model.zab"), *c.sortie);
  } else {
    EXPECT_FALSE(fs::exists(dossier / "model.zab"));
  }
}

INSTANTIATE_TEST_SUITE_P(Binary, Pannes, testing::ValuesIn(cas_de_pannes()),
                         [](const auto& parametre) { return parametre.param.nom; });

// The real binary with names and options on its command line: nothing is asked, and a stop
// points at its line on standard error.
TEST(BinaryWithArguments, NamesOptionsAndPlaces) {
  struct CasArguments {
    const char* nom;
    std::vector<std::string> arguments;
    int statut;
    std::string sortie;   // standard output
    std::string erreurs;  // standard error
    std::string fichier;  // written when not empty, with the small model's output
  };
  const std::string usage = std::string(usage_complet) + "\n";
  const CasArguments cas[] = {
      {"SortieParDefaut", {"essai.wyr"}, 0, std::string(comptes_essai), "", "essai.zab"},
      {"NomQuiCommenceParUnTiret",
       {"--", "-essai.wyr"},
       0,
       std::string(comptes_essai),
       "",
       "-essai.zab"},
      {"Version",
       {"-V"},
       0,
       "wyrzab " WYRZAB_VERSION "\nCopyright (c) 2026 the wyrzab developers\nMIT License: "
       "free to use, copy, modify and distribute; no warranty.\n",
       "",
       ""},
      {"OptionInconnue", {"-q", "essai.wyr"}, 2, "", "wyrzab: unknown option '-q'" + usage, ""},
      {"TroisNoms",
       {"essai.wyr", "a.zab", "b.zab"},
       2,
       "",
       "wyrzab: unexpected third name 'b.zab'" + usage,
       ""},
      // CR LF, a lone CR and a line of 200 characters come before the faulty record, line 6.
      {"ArretALaLigneDeSonEnregistrement",
       {"fins.wyr"},
       1,
       " nombre de noeuds :           3\r\n lecture noeud            2  : valeur illisible\r\n",
       "wyrzab: fins.wyr:6: lecture noeud            2  : valeur illisible\n",
       ""},
      // A control character in a name is quoted as the shell writes it: the place keeps its form
      // and nothing reaches the terminal.
      {"NomAvecUnSautDeLigne",
       {"fins\n\x1b[2J.wyr"},
       1,
       " nombre de noeuds :           3\r\n lecture noeud            2  : valeur illisible\r\n",
       "wyrzab: 'fins'$'\\n'$'\\033''[2J.wyr':6: lecture noeud            2  : valeur illisible\n",
       ""},
      {"SortieAbsenteNomAvecEchappement",
       {"essai.wyr", "absent/\x1b.zab"},
       2,
       "",
       "wyrzab: Cannot open file 'absent/'$'\\033''.zab': No such file or directory\n",
       ""},
      // No file can be made beside a device or a process's descriptor.
      {"ModeleDeDev",
       {"/dev/stdin"},
       2,
       "",
       "wyrzab: no output beside a model under /dev or /proc: name one for '/dev/stdin'" + usage,
       ""},
      {"ModeleDeProc",
       {"//proc/self/fd/0"},
       2,
       "",
       "wyrzab: no output beside a model under /dev or /proc: name one for '//proc/self/fd/0'" +
           usage,
       ""},
      {"ValeurHorsFormat",
       {"hors_format.wyr", "sortie.zab"},
       1,
       std::string(comptes_essai) + " valeur hors format a la ligne           8\r\n",
       "wyrzab: sortie.zab:8: valeur hors format a la ligne           8\n",
       ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / "essai.wyr", fixture("essai.wyr"));
    ecrire_fichier(dossier / "-essai.wyr", fixture("essai.wyr"));
    ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
    ecrire_fichier(dossier / "fins.wyr", "STRUCTURE D ESSAI\r\nnoeuds 3\r" + std::string(200, '#') +
                                             "\n1 0. 0. 0.\r\n\r2 5. 0. 1.0E999\n3 5. 0. 4.\n");
    fs::copy_file(dossier / "fins.wyr", dossier / "fins\n\x1b[2J.wyr");
    // Standard input holds answers that must not be read.
    const auto resultat =
        test::lancer_wyrzab("autre.wyr\nautre.zab\n", dossier.chemin(), false, c.arguments);
    EXPECT_EQ(resultat.statut, c.statut);
    EXPECT_EQ(resultat.sortie, c.sortie);
    EXPECT_EQ(resultat.erreurs, c.erreurs);
    if (!c.fichier.empty()) {
      EXPECT_EQ(lire_fichier(dossier / c.fichier), fixture("essai.zab"));
    }
    EXPECT_FALSE(fs::exists(dossier / "autre.zab"));
  }
}

TEST(BinaryWithArguments, Help) {
  DossierTemporaire dossier;
  for (const char* option : {"-h", "--help"}) {
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), false, {option});
    EXPECT_EQ(resultat.statut, 0) << option;
    EXPECT_TRUE(resultat.sortie.starts_with(
        "usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT]\n"
        "              [--html PAGE] [--] [MODEL [OUTPUT]]\n"
        "       wyrzab --check [--strict] [--no-warnings] [--json REPORT] [--] MODEL\n"))
        << resultat.sortie;
    EXPECT_EQ(resultat.erreurs, "") << option;
  }
}

// The picture through the real binary: written with the output, also after out-of-format
// values, never after a stop, never over the input or the output; the output is written first.
TEST(BinaryWithPicture, OptionsAndFiles) {
  enum class Dessin { absent, nouveau, ancien };  // p.svg afterwards
  struct CasDessin {
    const char* nom;
    std::vector<std::string> arguments;
    int statut;
    std::string erreurs;
    Dessin dessin;
    bool converti;  // essai.zab holds the conversion; otherwise it is absent or empty
    bool dessin_avant = false;
    bool sans_privileges = false;
  };
  const std::string deja = "wyrzab: File already opened in another unit: ";
  const CasDessin cas[] = {
      {"DessinEtSortie", {"--svg", "p.svg", "essai.wyr"}, 0, "", Dessin::nouveau, true},
      {"DessinRemplace",
       {"--svg=p.svg", "--view=iso", "essai.wyr"},
       0,
       "",
       Dessin::nouveau,
       true,
       true},
      {"VueSansDessin",
       {"--view", "xy", "essai.wyr"},
       2,
       "wyrzab: option without --svg '--view'" + std::string(usage_complet) + "\n",
       Dessin::absent,
       false},
      {"DessinEstLEntree",
       {"--svg", "./essai.wyr", "essai.wyr", "autre.zab"},
       2,
       deja + "the picture './essai.wyr' is the model 'essai.wyr' (through another path)\n",
       Dessin::absent,
       false},
      {"DessinEstLaSortie",
       {"--svg", "essai.zab", "essai.wyr"},
       2,
       deja + "the picture 'essai.zab' is the output 'essai.zab' (the same name)\n",
       Dessin::absent,
       false},
      // A link to where the output will be: one file, refused before anything is written.
      {"DessinLienVersLaSortieAbsente",
       {"--svg", "lien.svg", "essai.wyr"},
       2,
       deja + "the picture 'lien.svg' is the output 'essai.zab' (through a symbolic link)\n",
       Dessin::absent,
       false},
      {"DessinLienVersLEntree",
       {"--svg", "entree.svg", "essai.wyr", "autre.zab"},
       2,
       deja + "the picture 'entree.svg' is the model 'essai.wyr' (through a symbolic link)\n",
       Dessin::absent,
       false},
      // A link to a missing file, and the run stops: nothing appears at its target.
      {"DessinLienPendantEtArret",
       {"--svg", "pendant.svg", "fins.wyr", "essai.zab"},
       1,
       "wyrzab: fins.wyr:4: lecture noeud            2  : valeur illisible\n",
       Dessin::absent,
       false},
      {"DossierAbsent",
       {"--svg", "absent/p.svg", "essai.wyr"},
       2,
       "wyrzab: Cannot open file 'absent/p.svg': No such file or directory\n",
       Dessin::absent,
       false},
      {"DossierEnLectureSeule",
       {"--svg", "ferme/p.svg", "essai.wyr"},
       2,
       "wyrzab: Permission denied trying to open file 'ferme/p.svg'\n",
       Dessin::absent,
       false,
       false,
       true},
      {"ArretSansDessin",
       {"--svg", "p.svg", "fins.wyr", "essai.zab"},
       1,
       "wyrzab: fins.wyr:4: lecture noeud            2  : valeur illisible\n",
       Dessin::absent,
       false},
      {"ArretGardeLAncien",
       {"--svg", "p.svg", "fins.wyr", "essai.zab"},
       1,
       "wyrzab: fins.wyr:4: lecture noeud            2  : valeur illisible\n",
       Dessin::ancien,
       false,
       true},
      {"HorsFormatAvecDessin",
       {"--svg", "p.svg", "hors_format.wyr", "sortie.zab"},
       1,
       "wyrzab: sortie.zab:8: valeur hors format a la ligne           8\n",
       Dessin::nouveau,
       false},
      // The output fails first: the picture this run created goes again.
      {"SortieSurDisquePlein",
       {"--svg", "p.svg", "essai.wyr", "/dev/full"},
       2,
       "wyrzab: Cannot write file '/dev/full': No space left on device\n",
       Dessin::absent,
       false},
      // The output is written, then the picture fails.
      {"DessinSurDisquePlein",
       {"--svg", "/dev/full", "essai.wyr"},
       2,
       "wyrzab: Cannot write file '/dev/full': No space left on device\n",
       Dessin::absent,
       true},
  };
  const std::string ancien = "<svg>ancien</svg>\n";
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    fs::permissions(dossier.chemin(), fs::perms::all);  // reachable by nobody
    ecrire_fichier(dossier / "essai.wyr", fixture("essai.wyr"));
    ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
    ecrire_fichier(dossier / "fins.wyr",
                   "ESSAI\nnoeuds 3\n1 0. 0. 0.\n2 5. 0. 1.0E999\n3 5. 0. 4.\n");
    fs::create_directory(dossier / "ferme");
    fs::permissions(dossier / "ferme", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    if (c.dessin_avant) ecrire_fichier(dossier / "p.svg", ancien);
    fs::create_symlink("essai.zab", dossier / "lien.svg");
    fs::create_symlink("essai.wyr", dossier / "entree.svg");
    fs::create_symlink("p.svg", dossier / "pendant.svg");

    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), c.sans_privileges, c.arguments);

    EXPECT_EQ(resultat.statut, c.statut);
    EXPECT_EQ(resultat.erreurs, c.erreurs);
    EXPECT_EQ(lire_fichier(dossier / "essai.wyr"), fixture("essai.wyr"));
    switch (c.dessin) {
      case Dessin::absent:
        EXPECT_FALSE(fs::exists(dossier / "p.svg"));
        break;
      case Dessin::nouveau: {
        const std::string svg = lire_fichier(dossier / "p.svg");
        EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
        EXPECT_TRUE(svg.ends_with("</svg>\n"));
        break;
      }
      case Dessin::ancien:
        EXPECT_EQ(lire_fichier(dossier / "p.svg"), ancien);
        break;
    }
    if (c.converti) {
      EXPECT_EQ(lire_fichier(dossier / "essai.zab"), fixture("essai.zab"));
    } else if (fs::exists(dossier / "essai.zab")) {
      EXPECT_EQ(fs::file_size(dossier / "essai.zab"), 0U);
    }
    EXPECT_FALSE(fs::exists(dossier / "ferme/p.svg"));
  }
}

// ---- Writing the output --------------------------------------------------------------------

// The old output: longer than the new one, so that a file written in place shows its cut.
const std::string ancienne_sortie = std::string(3000, 'a') + "\r\n";

// Every entry under the folder, links not followed: a temporary left behind shows here.
std::set<std::string> entrees(const fs::path& dossier) {
  std::set<std::string> noms;
  for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
    noms.insert(entree.path().lexically_relative(dossier).string());
  }
  return noms;
}

// One slip a model, each run three ways through the real binary: with warnings, without them, and
// checked. Standard output, the output file and the status are the same with and without
// warnings; without them only the stop line and its note stay; a check writes no file and ends as
// the conversion would, its standard output the conversion's followed by the summary.
TEST(BinaireAvertissements, LesGlissementsEtLeursLignes) {
  struct CasGlissement {
    const char* modele;
    int statut;
    std::vector<std::string> avertissements;  // without "wyrzab: MODEL:", in order
    std::vector<std::string> arret;           // the stop line and its note, likewise
  };
  const CasGlissement cas[] = {
      {"essai.wyr", 0, {}, {}},
      {"angle_entier.wyr",
       1,
       {"12: warning: geometry record expected (integer, integer, integer, real, real): zone 5 "
        "'90' is an integer"},
       {" mot clef MATERIAUX non trouve",
        "10: note: this element count expected 2 geometry records, 1 read before the end of the "
        "file"}},
      {"exposant_minuscule.wyr",
       1,
       {"17: warning: material record expected (integer, real, real, real, real): zone 2 '2.1e8' "
        "is not a number: an exponent takes an upper-case E"},
       {" erreur fichier : fichier de donnees vide ou incomplet",
        "10: note: this element count expected 2 material records, 1 read before the end of the "
        "file"}},
      {"virgule_decimale.wyr",
       1,
       {"6: warning: node record expected (integer, real, real, real): zone 2 '5,0' is not a "
        "number: a decimal takes a point, not a comma"},
       {" erreur fichier : fichier de donnees vide ou incomplet",
        "2: note: this node count expected 3 node records, 2 read before the end of the file"}},
      {"zero_entier.wyr",
       1,
       {"20: warning: stress record expected (integer, real, real, real, real, real, real): zone "
        "4 '0' is an integer"},
       {" erreur fichier : fichier de donnees vide ou incomplet",
        "18: note: this stress point header expected 2 stress groups, 1 read before the end of "
        "the file"}},
      {"noeud_absent.wyr",
       0,
       {"6: warning: more node records than the 3 of the count at line 2: passed over from here",
        "9: warning: node 4 of support 2 is not among the 3 nodes read",
        "13: warning: node 4 of element 3 is not among the 3 nodes read"},
       {}},
      {"poids_arrondi.wyr",
       0,
       {"17: warning: poids of the material of element 2: 7.85E-5 is written as 0.00008 (1.9 % "
        "off)"},
       {}},
      // A coordinate between a hundredth and a tenth: small enough to lose more than 1e-4 of
      // itself in five decimals, too large for a check of the smallest values only.
      {"noeud_arrondi.wyr",
       0,
       {"5: warning: y of node 2: 0.012345 is written as 0.01235 (0.041 % off)"},
       {}},
      {"entrees_en_trop.wyr",
       0,
       {"18: warning: more material records than the 2 of the count at line 10: passed over from "
        "here",
        "22: warning: more stress groups than the 2 elements after the stress point header at "
        "line 19: passed over from here"},
       {}},
      {"hors_format.wyr", 1, {}, {}},
      // A fault of the model read before the stop is said with it, not only once the stop is
      // mended.
      {"arret_doublon.wyr",
       1,
       {"7: warning: node 3 is given twice: the zab file will hold two nodes 3",
        "6: note: node 3 first given here"},
       {" erreur fichier : fichier de donnees vide ou incomplet",
        "11: note: this element count expected 2 material records, 1 read before the end of the "
        "file"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.modele);
    const auto lignes = [&](const std::vector<std::string>& fins) {
      std::string texte;
      for (const auto& fin : fins) {
        texte += std::string("wyrzab: ") + c.modele + ":" + fin + "\n";
      }
      return texte;
    };
    const std::string arret = lignes(c.arret);
    const std::string avertissements = lignes(c.avertissements);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / c.modele, fixture(c.modele));
    const auto avec = test::lancer_wyrzab("", dossier.chemin(), false, {c.modele, "avec.zab"});
    const auto sans =
        test::lancer_wyrzab("", dossier.chemin(), false, {"--no-warnings", c.modele, "sans.zab"});
    // The one model that converts with status 1 has a value out of format in output record 8.
    const auto hors_format = [&](std::string_view sortie) {
      if (c.statut == 0 || !c.arret.empty()) return std::string();
      return "wyrzab: " + std::string(sortie) + ":8: valeur hors format a la ligne           8\n";
    };
    EXPECT_EQ(avec.statut, c.statut);
    EXPECT_EQ(avec.erreurs, avertissements + arret + hors_format("avec.zab"));
    EXPECT_EQ(sans.statut, c.statut);
    EXPECT_EQ(sans.sortie, avec.sortie);
    EXPECT_EQ(sans.erreurs, arret + hors_format("sans.zab"));
    // A run that stops leaves no output.
    const bool ecrit = c.arret.empty();
    EXPECT_EQ(fs::exists(dossier / "avec.zab"), ecrit);
    EXPECT_EQ(fs::exists(dossier / "sans.zab"), ecrit);
    if (ecrit) {
      EXPECT_EQ(lire_fichier(dossier / "avec.zab"), lire_fichier(dossier / "sans.zab"));
    }

    const auto avant = entrees(dossier.chemin());
    const auto verifie = test::lancer_wyrzab("", dossier.chemin(), false, {"--check", c.modele});
    EXPECT_EQ(entrees(dossier.chemin()), avant);
    EXPECT_EQ(verifie.statut, c.statut);
    EXPECT_TRUE(verifie.sortie.starts_with(avec.sortie)) << verifie.sortie;
    const std::string resume =
        verifie.sortie.substr(std::min(avec.sortie.size(), verifie.sortie.size()));
    const auto nombre = std::count_if(
        c.avertissements.begin(), c.avertissements.end(),
        [](const std::string& l) { return l.find(": warning: ") != std::string::npos; });
    EXPECT_NE(resume.find("\nwarnings: " + std::to_string(nombre) + "\n"), std::string::npos)
        << resume;
    EXPECT_TRUE(resume.ends_with("\nstatus: " + std::to_string(c.statut) + "\n")) << resume;
    EXPECT_EQ(resume.starts_with("model: read whole\n"), ecrit) << resume;
    // No output file to name: out-of-format records are only counted in the summary.
    EXPECT_EQ(verifie.erreurs, avertissements + arret);
  }
}

// The small model with its lines `remplacees` (from 1) replaced; a text of several lines, or an
// empty one, adds or removes lines.
std::string essai_modifie(const std::map<int, std::string>& remplacees) {
  std::istringstream essai(fixture("essai.wyr"));
  std::string texte;
  int n = 0;
  for (std::string ligne; std::getline(essai, ligne);) {
    const auto remplacee = remplacees.find(++n);
    if (remplacee == remplacees.end()) {
      texte += ligne + '\n';
    } else if (!remplacee->second.empty()) {
      texte += remplacee->second + '\n';
    }
  }
  return texte;
}

// Every slip of a first model and every fault the conversion lets through, through the real
// binary: the warning or note at its line with the words that name it, and a strict check that
// fails. The models of examples/ and doc/ give none.
TEST(BinaireAvertissements, ChaqueGlissementEtChaqueDefautASaLigne) {
  struct CasDefaut {
    const char* nom;
    std::string modele;
    std::vector<std::string> lignes;  // each found on standard error after "wyrzab: model.wyr:"
  };
  const std::string contraintes = "CONTRAINTE 1 :\n1 1. 2. 3. 4. 5. 6.\n";
  const CasDefaut cas[] = {
      {"Tabulations",
       essai_modifie({{4, "1\t0.\t0.\t0."}, {5, "2\t5.\t0.\t0."}, {6, "3\t5.\t0.\t4."}}),
       {"4: warning: a tab separates the zones of this node record; wyr zones are separated by "
        "blanks: replace the tabs with blanks (and 2 more records of this block)",
        "2: note: this node count expected 3 node records, 0 read before the end of the file"}},
      {"MotClefEnMajuscules",
       essai_modifie({{2, "NOEUDS 3"}}),
       {"2: note: 'NOEUDS' is not the keyword 'noeuds' (exact case): did you mean 'noeuds'?"}},
      {"MotClefAUneLettrePres",
       essai_modifie({{2, "noeud 3"}}),
       {"2: note: 'noeud' is not the keyword 'noeuds' (exact case): did you mean 'noeuds'?"}},
      {"MotClefDansLeTitre",
       essai_modifie({{1, "Calcul des noeuds du portique"}}),
       {"1: note: the last zone of a count record is the count: 'portique' is not an integer"}},
      {"BlocDesAppuisAbsent",
       essai_modifie({{7, ""}, {8, ""}, {9, ""}}),
       {"7: note: no record holds 'appuis' and the support count: the support block was looked "
        "for from here (after the node block) to the end of the file"}},
      {"CompteTropGrand",
       essai_modifie({{10, "barres 3"}}),
       {"10: note: this element count expected 3 geometry records, 2 read before the end of the "
        "file; the next was looked for from line 13, where the section records begin"}},
      {"NoeudDonneDeuxFois",
       essai_modifie({{6, "2 5. 0. 4."}}),
       {"6: warning: node 2 is given twice", "5: note: node 2 first given here",
        "12: warning: node 3 of element 2 is not among the 3 nodes read"}},
      {"ElementDonneDeuxFois",
       essai_modifie({{12, "1 2 3 0. 90."}}),
       {"12: warning: element 1 is given twice", "11: note: element 1 first given here"}},
      {"AppuiDonneDeuxFois",
       essai_modifie({{9, "1 3 Dx Dy Dz"}}),
       {"9: warning: support 1 is given twice", "8: note: support 1 first given here"}},
      {"DeuxAppuisSurUnNoeud",
       essai_modifie({{9, "2 1 Dx Dy Dz"}}),
       {"9: warning: node 1 has a second support (support 2): the zab file places both on it",
        "8: note: the first support of node 1 (support 1)"}},
      {"BarreDUnNoeudASoiMeme",
       essai_modifie({{12, "2 3 3 0. 90."}}),
       {"12: warning: element 2 goes from node 3 to itself: a bar of zero length"}},
      {"BarreEntreDeuxNoeudsEnUnLieu",
       essai_modifie({{6, "3 5. 0. 0."}}),
       {"12: warning: element 2 joins nodes 2 and 3, which stand at one place (5 0 0): a bar of "
        "zero length"}},
      {"NoeudsEnUnLieuSansBarre",
       essai_modifie({{2, "noeuds 4"}, {6, "3 5. 0. 4.\n4 0. 0. 0."}}),
       {"7: warning: node 4 stands at the place of node 1 (0 0 0) and no bar joins them",
        "4: note: node 1 is here", "7: warning: node 4 is used by no bar and no support"}},
      {"AireNegative",
       essai_modifie({{13, "1 -0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5"}}),
       {"13: warning: section of element 1: the area ax is -0.01, it must be positive"}},
      {"InertieNulle",
       essai_modifie({{14, "2 0.01 0.008 0.008 2.0E-5 0. 1.0E-5"}}),
       {"14: warning: section of element 2: the inertia iy is 0, it must be positive"}},
      {"ModuleNegatif",
       essai_modifie({{17, "2 -2.1E8 0.3 78.5 1.2E-5"}}),
       {"17: warning: material of element 2: the elastic modulus er is -2.1E8, it must be "
        "positive"}},
      {"CoefficientDePoissonHorsDomaine",
       essai_modifie({{16, "1 2.1E8 0.7 78.5 1.2E-5"}}),
       {"16: warning: material of element 1: Poisson's ratio mu is 0.7, outside (-1, 0.5]"}},
      {"ContrainteDUnElementAbsent",
       fixture("essai.wyr") + contraintes + "9 1. 2. 3. 4. 5. 6.\n",
       {"20: warning: the stress record of point 1 names element 9, which no geometry record "
        "gives: it is dropped"}},
      {"PointAvantLesBarres",
       essai_modifie({{9, "2 3 Dx Dy Dz\nCONTRAINTE 1 :"}}),
       {"10: warning: stress point header before the element count: no stress record is read "
        "for it"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / "model.wyr", c.modele);
    const auto conversion =
        test::lancer_wyrzab("", dossier.chemin(), false, {"model.wyr", "model.zab"});
    for (const auto& ligne : c.lignes) {
      EXPECT_NE(conversion.erreurs.find("wyrzab: model.wyr:" + ligne), std::string::npos)
          << ligne << "\n"
          << conversion.erreurs;
    }
    const auto strict =
        test::lancer_wyrzab("", dossier.chemin(), false, {"--check", "--strict", "model.wyr"});
    EXPECT_EQ(strict.statut, 1);
    EXPECT_TRUE(strict.sortie.starts_with(conversion.sortie)) << strict.sortie;
  }
  std::vector<fs::path> propres{fs::path(WYRZAB_SOURCES) / "doc" / "tour.wyr"};
  for (const auto& entree : fs::directory_iterator(fs::path(WYRZAB_SOURCES) / "examples")) {
    if (entree.path().extension() == ".wyr") propres.push_back(entree.path());
  }
  for (const auto& modele : propres) {
    SCOPED_TRACE(modele);
    DossierTemporaire dossier;
    fs::copy_file(modele, dossier / "model.wyr");
    const auto strict =
        test::lancer_wyrzab("", dossier.chemin(), false, {"--check", "--strict", "model.wyr"});
    EXPECT_EQ(strict.statut, 0);
    EXPECT_EQ(strict.erreurs, "");
    EXPECT_NE(strict.sortie.find("\nwarnings: 0\nstatus: 0\n"), std::string::npos);
  }
}

TEST(BinaireAvertissements, VerificationDuPetitModele) {
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "essai.wyr", fixture("essai.wyr"));
  const auto verifie = test::lancer_wyrzab("", dossier.chemin(), false,
                                           {"--no-warnings", "--check", "--", "essai.wyr"});
  EXPECT_EQ(verifie.statut, 0);
  EXPECT_EQ(verifie.sortie, std::string(comptes_essai) +
                                "model: read whole\n"
                                "nodes: 3 declared, 3 read\n"
                                "supports: 2 declared, 2 read\n"
                                "elements: 2 declared, 2 geometry, 2 section and 2 material "
                                "records read\n"
                                "stress records: 0 read, 0 written (one state a point at most)\n"
                                "support types: 2\n"
                                "  APP00001 perfect Dx Dy Dz Rx Ry Rz: supports 1\n"
                                "  APP00002 perfect Dx Dy Dz: supports 2\n"
                                "section types: 1\n"
                                "  SEC00001: elements 1-2\n"
                                "materials: 1\n"
                                "  MAT00001: elements 1-2\n"
                                "stress points: 0\n"
                                "warnings: 0\n"
                                "status: 0\n");
  EXPECT_EQ(verifie.erreurs, "");
  EXPECT_EQ(entrees(dossier.chemin()), std::set<std::string>{"essai.wyr"});
  const auto absent = test::lancer_wyrzab("", dossier.chemin(), false, {"--check", "autre.wyr"});
  EXPECT_EQ(absent.statut, 2);
  EXPECT_EQ(absent.erreurs, "wyrzab: File 'autre.wyr' does not exist\n");
  EXPECT_EQ(absent.sortie, "");
}

struct stat etat_de(const fs::path& chemin) {
  struct stat etat {};
  if (::stat(chemin.c_str(), &etat) != 0)
    throw std::runtime_error("cannot stat " + chemin.string());
  return etat;
}

// The small model with `noeuds` nodes: an output of about 54 bytes a node.
std::string modele_de(int noeuds) {
  std::string texte = fixture("essai.wyr");
  const std::string fin_des_noeuds = "3 5. 0. 4.\n";
  std::string ajout;
  for (int n = 4; n <= noeuds; ++n) ajout += std::to_string(n) + " 1. 2. 3.\n";
  texte.insert(texte.find(fin_des_noeuds) + fin_des_noeuds.size(), ajout);
  texte.replace(texte.find("noeuds 3"), 8, "noeuds " + std::to_string(noeuds));
  return texte;
}

// The small model with lines of no section after its title, `taille` bytes in all: a large
// input whose output is the small model's.
std::string essai_de_taille(std::size_t taille) {
  std::string texte = fixture("essai.wyr");
  std::string remplissage;
  std::size_t reste = taille - texte.size();
  while (reste > 0) {
    const std::size_t ligne = std::min<std::size_t>(reste, 100);
    remplissage += std::string(ligne - 1, 'x') + "\n";
    reste -= ligne;
  }
  texte.insert(texte.find('\n') + 1, remplissage);
  return texte;
}

// The run, once one of its descriptors leads to `fichier` (it never waits more than a generous
// while, so that a fault fails instead of hanging).
bool attendre_ouverture(pid_t pid, const fs::path& fichier) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto cherche = fs::weakly_canonical(fichier);
  while (std::chrono::steady_clock::now() < limite) {
    std::error_code erreur;
    for (const auto& entree :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", erreur)) {
      if (fs::read_symlink(entree.path(), erreur) == cherche) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// model.wyr is a FIFO: the run has opened both files and waits for the model. `pendant` runs
// then, and the small model follows.
void pendant_la_conversion(pid_t pid, const fs::path& d, void (*pendant)(const fs::path&)) {
  int tube = -1;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((tube = ::open((d / "model.wyr").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         errno == ENXIO && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(tube, 0) << "the run did not open its model";
  EXPECT_TRUE(attendre_ouverture(pid, d / "model.zab")) << "the run did not open its output";
  pendant(d);
  const std::string modele = fixture("essai.wyr");
  EXPECT_EQ(::write(tube, modele.data(), modele.size()), static_cast<ssize_t>(modele.size()));
  ::close(tube);
}

void modele_en_tube(const fs::path& d) {
  fs::remove(d / "model.wyr");
  ASSERT_EQ(::mkfifo((d / "model.wyr").c_str(), 0644), 0);
}

mode_t masque_de_creation() {
  const mode_t masque = ::umask(0);
  ::umask(masque);
  return masque;
}

// An address-space limit cannot hold a binary under the address sanitizer, which reserves
// terabytes of it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sous_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sous_sanitizer = true;
#else
constexpr bool sous_sanitizer = false;
#endif
#else
constexpr bool sous_sanitizer = false;
#endif

// A small RAM-backed file system mounted on `point` in a mount namespace of the test process
// alone, so that no other process sees it and it ends with the process at the latest.
class DisqueRam {
 public:
  DisqueRam(const fs::path& point, std::string_view taille) : point_(point) {
    fs::create_directory(point);
    if (geteuid() != 0) {
      raison_ = "mounting a file system needs root";
    } else if (unshare(CLONE_NEWNS) != 0) {
      raison_ = std::string("no mount namespace: ") + std::strerror(errno);
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      raison_ = std::string("mounts cannot be made private: ") + std::strerror(errno);
    } else if (mount("wyrzab-test", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     ("size=" + std::string(taille)).c_str()) != 0) {
      raison_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    } else {
      monte_ = true;
    }
  }
  ~DisqueRam() {
    if (monte_) umount2(point_.c_str(), MNT_DETACH);
  }
  DisqueRam(const DisqueRam&) = delete;
  DisqueRam& operator=(const DisqueRam&) = delete;

  [[nodiscard]] const std::string& raison() const { return raison_; }

 private:
  fs::path point_;
  std::string raison_;
  bool monte_ = false;
};

enum class Apres {
  remplacee,  // new bytes in a new file; the old one was never touched
  en_place,   // new bytes in the same file
  intacte,    // the old bytes in the same file
  absente,    // nothing at the name, as before the run
  coupee,     // the same file, holding the beginning of the new bytes
};

struct CasEcriture {
  std::string nom;
  // Why the case cannot be set up here (a tool, a file system, root), or nothing.
  std::optional<std::string> (*manque)() = nullptr;
  void (*preparer)(const fs::path&) = nullptr;  // besides model.wyr (the small model)
  std::string clavier = "model.wyr\nmodel.zab\n";
  test::Lancement lancement{};
  int statut = 0;
  std::string erreurs;
  std::optional<std::string> console = std::string(invites) + std::string(comptes_essai);
  std::string sortie = "model.zab";  // read through its links; it exists before the run
  Apres apres = Apres::remplacee;
  bool disque_ram = false;                      // a full tmpfs on ram/ (root only)
  bool racine = false;                          // needs root to hand a file to another user
  void (*verifier)(const fs::path&) = nullptr;  // what else holds afterwards
  int signal = 0;                               // the signal that ends the run
  bool mode_garde = true;                       // the output keeps its permission bits
};

// A model that stops the run: the file ends before the counts.
void modele_qui_arrete(const fs::path& d) {
  ecrire_fichier(d / "arret.wyr", "");
}
constexpr std::string_view console_arret =
    " fin de fichier : fichier de donnees vide ou incomplet\r\n";
constexpr std::string_view erreurs_arret =
    "wyrzab: arret.wyr: fin de fichier : fichier de donnees vide ou incomplet\n";

void PrintTo(const CasEcriture& c, std::ostream* flux) {
  *flux << c.nom;
}

void sortie_ancienne(const fs::path& d) {
  ecrire_fichier(d / "model.zab", ancienne_sortie);
}

// An access ACL as the system stores it: the owner rw, the user nobody rw, the group r, the
// mask rw, the others r (`setfacl -m u:nobody:rw`).
std::string acl_avec_personne() {
  struct Entree {
    std::uint16_t etiquette;
    std::uint16_t droits;
    std::uint32_t id;
  };
  constexpr std::uint32_t sans_id = 0xffffffff;
  const Entree entrees_acl[] = {{0x01, 6, sans_id},
                                {0x02, 6, 65534},
                                {0x04, 4, sans_id},
                                {0x10, 6, sans_id},
                                {0x20, 4, sans_id}};
  std::string octets(4, '\0');
  octets[0] = 2;  // version
  for (const auto& entree : entrees_acl) {
    octets.append(reinterpret_cast<const char*>(&entree.etiquette), 2);
    octets.append(reinterpret_cast<const char*>(&entree.droits), 2);
    octets.append(reinterpret_cast<const char*>(&entree.id), 4);
  }
  return octets;
}

constexpr const char* nom_acl = "system.posix_acl_access";

std::string attribut(const fs::path& chemin, const char* nom) {
  std::string valeur(4096, '\0');
  const auto n = ::getxattr(chemin.c_str(), nom, valeur.data(), valeur.size());
  if (n < 0) return "(absent)";
  valeur.resize(static_cast<std::size_t>(n));
  return valeur;
}

void sortie_avec_acl_et_attribut(const fs::path& d) {
  sortie_ancienne(d);
  const auto sortie = d / "model.zab";
  const std::string acl = acl_avec_personne();
  ASSERT_EQ(::setxattr(sortie.c_str(), "user.wyrzab.origine", "essai", 5, 0), 0);
  ASSERT_EQ(::setxattr(sortie.c_str(), nom_acl, acl.data(), acl.size(), 0), 0);
}

std::optional<std::string> attributs_refuses() {
  const DossierTemporaire essai;
  const auto fichier = essai / "f";
  ecrire_fichier(fichier, "");
  const std::string acl = acl_avec_personne();
  if (::setxattr(fichier.c_str(), "user.x", "1", 1, 0) != 0 ||
      ::setxattr(fichier.c_str(), nom_acl, acl.data(), acl.size(), 0) != 0) {
    return std::string("the temporary folder's file system keeps no ACL or user attribute: ") +
           std::strerror(errno);
  }
  return std::nullopt;
}

// A folder where files can be created but none removed or renamed (`chattr +a`).
bool marquer_ajout_seul(const fs::path& dossier, bool ajout) {
  const int numero = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (numero < 0) return false;
  int drapeaux = 0;
  bool fait = ::ioctl(numero, FS_IOC_GETFLAGS, &drapeaux) == 0;
  drapeaux = ajout ? (drapeaux | FS_APPEND_FL) : (drapeaux & ~FS_APPEND_FL);
  fait = fait && ::ioctl(numero, FS_IOC_SETFLAGS, &drapeaux) == 0;
  ::close(numero);
  return fait;
}

std::optional<std::string> ajout_seul_refuse() {
  const DossierTemporaire essai;
  fs::create_directory(essai / "a");
  if (!marquer_ajout_seul(essai / "a", true)) {
    return std::string(
               "no append-only folder here (root and a file system that keeps the flag): ") +
           std::strerror(errno);
  }
  marquer_ajout_seul(essai / "a", false);
  return std::nullopt;
}

void dossier_en_ajout_seul(const fs::path& d) {
  fs::create_directory(d / "ajout");
  ecrire_fichier(d / "ajout/model.zab", ancienne_sortie);
  ASSERT_TRUE(marquer_ajout_seul(d / "ajout", true));
}

// Each case names only what differs from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<CasEcriture> cas_d_ecriture() {
  const std::string console_essai = std::string(invites) + std::string(comptes_essai);
  const auto console_fermee = "wyrzab: Cannot write to the console\n";
  return {
      // What the old file carries goes over to the new one: an ACL that gives another user write
      // access (without it the group would seem to have it) and a user attribute.
      {.nom = "AclAndExtendedAttributesKept",
       .manque = attributs_refuses,
       .preparer = sortie_avec_acl_et_attribut,
       .verifier =
           [](const fs::path& d) {
             EXPECT_EQ(attribut(d / "model.zab", nom_acl), acl_avec_personne());
             EXPECT_EQ(attribut(d / "model.zab", "user.wyrzab.origine"), "essai");
           }},
      // A file system that does not implement chmod: the run completes and says what it could not
      // keep (the temporary's own bits stay).
      {.nom = "ChmodNotSupported",
       .manque = test::strace_absent,
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::permissions(d / "model.zab", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read);
           },
       .lancement = {.strace = {"-e", "trace=fchmod", "-e", "inject=fchmod:error=EOPNOTSUPP"}},
       .erreurs = "wyrzab: model.zab: warning: permission bits 0640 not kept (the file has 0600): "
                  "Operation not supported\n",
       .verifier =
           [](const fs::path& d) { EXPECT_EQ(etat_de(d / "model.zab").st_mode, S_IFREG | 0600); },
       .mode_garde = false},
      {.nom = "ChmodNotImplemented",
       .manque = test::strace_absent,
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::permissions(d / "model.zab", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
           },
       .lancement = {.strace = {"-e", "trace=fchmod", "-e", "inject=fchmod:error=ENOSYS"}},
       .erreurs = "wyrzab: model.zab: warning: permission bits 0644 not kept (the file has 0600): "
                  "Function not implemented\n",
       .mode_garde = false},
      // Named as the standard output: written through the descriptor at its position, after what
      // the caller wrote there and the console lines.
      {.nom = "DevStdoutAtItsPosition",
       .clavier = "model.wyr\n/dev/stdout\n",
       .lancement = {.ecran_avant = "avant\n"},
       .console = "avant\n" + console_essai + fixture("essai.zab"),
       .apres = Apres::absente},
      {.nom = "DevFd1AtItsPosition",
       .lancement = {.arguments = {"model.wyr", "/dev/fd/1"}, .ecran_avant = "avant\n"},
       .console = "avant\n" + std::string(comptes_essai) + fixture("essai.zab"),
       .apres = Apres::absente},
      {.nom = "ProcSelfFd1AtItsPosition",
       .lancement = {.arguments = {"model.wyr", "/proc/self/fd/1"}, .ecran_avant = "avant\n"},
       .console = "avant\n" + std::string(comptes_essai) + fixture("essai.zab"),
       .apres = Apres::absente},
      // Written in place (several links), but a size limit is found before the file is touched.
      {.nom = "HardLinkSizeLimit",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::create_hard_link(d / "model.zab", d / "autre.zab");
           },
       .lancement = {.limite_taille = 1024},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'model.zab': File too large\n",
       .apres = Apres::intacte,
       .verifier =
           [](const fs::path& d) { EXPECT_EQ(lire_fichier(d / "autre.zab"), ancienne_sortie); }},
      // A disk that fills during the copy in place (no room could be reserved first): the file
      // holds what was written, a plain beginning, and the message says how much.
      {.nom = "HardLinkDiskFullDuringTheCopy",
       .manque = test::strace_absent,
       .preparer =
           [](const fs::path& d) {
             ecrire_fichier(d / "model.wyr", modele_de(300));
             ecrire_fichier(d / "ram/model.zab", ancienne_sortie);
             fs::create_hard_link(d / "ram/model.zab", d / "ram/autre.zab");
           },
       .clavier = "model.wyr\nram/model.zab\n",
       .lancement = {.strace = {"-e", "trace=fallocate", "-e",
                                "inject=fallocate:error=EOPNOTSUPP"}},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'ram/model.zab': No space left on device (the file "
                  "holds the first 8192 of 17711 bytes written)\n",
       .console = std::string(invites) + " nombre de noeuds :         300\r\n"
                                         " nombre d appuis :            2\r\n"
                                         " nombre d elements  :            2\r\n",
       .sortie = "ram/model.zab",
       .apres = Apres::coupee,
       .disque_ram = true,
       .verifier =
           [](const fs::path& d) {
             fs::create_directory(d / "complet");
             const auto complet =
                 test::lancer_wyrzab("", d / "complet", false, {"../model.wyr", "model.zab"});
             ASSERT_EQ(complet.statut, 0);
             const std::string attendu = lire_fichier(d / "complet/model.zab");
             const std::string coupe = lire_fichier(d / "ram/model.zab");
             EXPECT_EQ(coupe, attendu.substr(0, 8192));
             EXPECT_EQ(lire_fichier(d / "ram/autre.zab"), coupe);
           }},
      // The output's folder cannot be opened (too many open files): the run fails and says so,
      // before anything is written; it never falls back to writing in place.
      {.nom = "FolderCannotBeOpened",
       .preparer = sortie_ancienne,
       .lancement = {.limite_descripteurs = 5},
       .statut = 2,
       .erreurs = "wyrzab: Cannot open file 'model.zab': Too many open files\n",
       .console = std::string(invites),
       .apres = Apres::intacte},
      {.nom = "TemporaryCannotBeOpened",
       .preparer = sortie_ancienne,
       .lancement = {.limite_descripteurs = 6},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'model.zab': Too many open files\n",
       .apres = Apres::intacte},
      // A link to a missing file: the run that stops leaves nothing at its target; the one that
      // writes creates the target, and the link stays.
      {.nom = "DanglingLinkThenStop",
       .preparer =
           [](const fs::path& d) {
             modele_qui_arrete(d);
             fs::create_symlink("cible.zab", d / "model.zab");
           },
       .lancement = {.arguments = {"arret.wyr", "model.zab"}},
       .statut = 1,
       .erreurs = std::string(erreurs_arret),
       .console = std::string(console_arret),
       .sortie = "cible.zab",
       .apres = Apres::absente,
       .verifier = [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "model.zab")); }},
      {.nom = "DanglingLinkWritten",
       .preparer = [](const fs::path& d) { fs::create_symlink("cible.zab", d / "model.zab"); },
       .sortie = "cible.zab",
       .verifier = [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "model.zab")); }},
      // A folder where files can be created but none removed or renamed: written as cp writes,
      // in place, and nothing new is left.
      {.nom = "AppendOnlyFolder",
       .manque = ajout_seul_refuse,
       .preparer = dossier_en_ajout_seul,
       .clavier = "model.wyr\najout/model.zab\n",
       .sortie = "ajout/model.zab",
       .apres = Apres::en_place,
       .verifier = [](const fs::path& d) { marquer_ajout_seul(d / "ajout", false); }},
      {.nom = "AppendOnlyFolderNewOutput",
       .manque = ajout_seul_refuse,
       .preparer = dossier_en_ajout_seul,
       .clavier = "model.wyr\najout/nouveau.zab\n",
       .sortie = "ajout/nouveau.zab",
       .verifier = [](const fs::path& d) { marquer_ajout_seul(d / "ajout", false); }},
      // Standard input that cannot be read: the dialogue names the reason.
      {.nom = "KeyboardIsAFolder",
       .preparer = sortie_ancienne,
       .lancement = {.clavier_dossier = true},
       .statut = 2,
       .erreurs = "wyrzab: Cannot read standard input: Is a directory\n",
       .console = " nom du fichier wyr :\r\n",
       .apres = Apres::intacte},
      {.nom = "KeyboardClosed",
       .preparer = sortie_ancienne,
       .lancement = {.clavier_ferme = true},
       .statut = 2,
       .erreurs = "wyrzab: Cannot read standard input: Bad file descriptor\n",
       .console = " nom du fichier wyr :\r\n",
       .apres = Apres::intacte},
      // Very little stack: nothing large lives there.
      {.nom = "StackOf20KiB", .preparer = sortie_ancienne, .lancement = {.limite_pile = 20 << 10}},
      {.nom = "ReplacedWithItsPermissions",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::permissions(d / "model.zab", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::others_read);
           }},
      {.nom = "SizeLimitWhileWriting",
       .preparer = sortie_ancienne,
       .lancement = {.limite_taille = 1024},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'model.zab': File too large\n",
       .apres = Apres::intacte},
      // The out-of-format lines describe a written file: none when the write failed.
      {.nom = "OutOfFormatThenSizeLimit",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             ecrire_fichier(d / "hors.wyr", fixture("hors_format.wyr"));
           },
       .clavier = "hors.wyr\nmodel.zab\n",
       .lancement = {.limite_taille = 1024},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'model.zab': File too large\n",
       .apres = Apres::intacte},
      {.nom = "FullRamDisk",
       .preparer =
           [](const fs::path& d) {
             ecrire_fichier(d / "model.wyr", modele_de(300));
             ecrire_fichier(d / "ram/model.zab", ancienne_sortie);
           },
       .clavier = "model.wyr\nram/model.zab\n",
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'ram/model.zab': No space left on device\n",
       .console = std::string(invites) + " nombre de noeuds :         300\r\n"
                                         " nombre d appuis :            2\r\n"
                                         " nombre d elements  :            2\r\n",
       .sortie = "ram/model.zab",
       .apres = Apres::intacte,
       .disque_ram = true},
      // A signal the caller holds back was never delivered: it interrupts nothing.
      {.nom = "InterruptHeldByTheCaller",
       .preparer = sortie_ancienne,
       .lancement = {.signaux_en_attente = {SIGINT}}},
      // Two levels of links, relative to their folders: the links stay, the final target is new.
      {.nom = "SymbolicLink",
       .preparer =
           [](const fs::path& d) {
             fs::create_directory(d / "liens");
             fs::create_directory(d / "cibles");
             ecrire_fichier(d / "cibles/vrai.zab", ancienne_sortie);
             fs::create_symlink("../cibles/vrai.zab", d / "liens/relai");
             fs::create_symlink("liens/relai", d / "model.zab");
           },
       .verifier =
           [](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "model.zab"));
             EXPECT_TRUE(fs::is_symlink(d / "liens/relai"));
           }},
      // Both names show the new bytes.
      {.nom = "HardLink",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::create_hard_link(d / "model.zab", d / "autre.zab");
           },
       .apres = Apres::en_place,
       .verifier =
           [](const fs::path& d) {
             EXPECT_EQ(lire_fichier(d / "autre.zab"), fixture("essai.zab"));
           }},
      {.nom = "DevNull", .clavier = "model.wyr\n/dev/null\n", .sortie = "/dev/null"},
      // The user may write the file but create nothing beside it.
      {.nom = "ReadOnlyFolder",
       .preparer =
           [](const fs::path& d) {
             fs::create_directory(d / "ferme");
             ecrire_fichier(d / "ferme/model.zab", ancienne_sortie);
             fs::permissions(d / "ferme/model.zab", fs::perms::all & ~fs::perms::owner_exec &
                                                        ~fs::perms::group_exec &
                                                        ~fs::perms::others_exec);
             fs::permissions(d / "ferme", fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
           },
       .clavier = "model.wyr\nferme/model.zab\n",
       .lancement = {.sans_privileges = true},
       .sortie = "ferme/model.zab",
       .apres = Apres::en_place},
      // Root's file, which nobody may write: a new file of his would not keep root as owner.
      {.nom = "OutputOfAnotherUser",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::permissions(d / "model.zab", fs::perms::all & ~fs::perms::owner_exec &
                                                  ~fs::perms::group_exec & ~fs::perms::others_exec);
           },
       .lancement = {.sans_privileges = true},
       .apres = Apres::en_place,
       .racine = true,
       .verifier = [](const fs::path& d) { EXPECT_EQ(etat_de(d / "model.zab").st_uid, 0U); }},
      // The console fails before the output would be replaced: it stays as it was.
      // The console's reader has gone (`| head`): the run ends by the signal, without a word, as
      // the standard tools do; the output stays as it was.
      {.nom = "ConsolePipeClosed",
       .preparer = sortie_ancienne,
       .lancement = {.ecran = test::Ecran::tube_ferme},
       .statut = -1,
       .console = std::nullopt,
       .apres = Apres::intacte,
       .signal = SIGPIPE},
      {.nom = "ConsolePipeClosedCheck",
       .preparer = sortie_ancienne,
       .lancement = {.arguments = {"--check", "model.wyr"}, .ecran = test::Ecran::tube_ferme},
       .statut = -1,
       .console = std::nullopt,
       .apres = Apres::intacte,
       .signal = SIGPIPE},
      // A caller that ignores the signal gets a failure, still without a word.
      {.nom = "ConsolePipeClosedSignalIgnored",
       .preparer = sortie_ancienne,
       .lancement = {.ecran = test::Ecran::tube_ferme, .signaux_ignores = {SIGPIPE}},
       .statut = 2,
       .console = std::nullopt,
       .apres = Apres::intacte},
      {.nom = "ConsoleOnDevFull",
       .preparer = sortie_ancienne,
       .lancement = {.ecran = test::Ecran::plein},
       .statut = 2,
       .erreurs = console_fermee,
       .console = std::nullopt,
       .apres = Apres::intacte},
      {.nom = "ConsoleClosed",
       .preparer = sortie_ancienne,
       .lancement = {.ecran = test::Ecran::ferme},
       .statut = 2,
       .erreurs = console_fermee,
       .console = std::nullopt,
       .apres = Apres::intacte},
      // Closed standard descriptors: no file of the run takes their numbers, so the console
      // lines never land in the output.
      {.nom = "ArretClavierEtEcranFermes",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             modele_qui_arrete(d);
           },
       .lancement = {.arguments = {"arret.wyr", "model.zab"},
                     .ecran = test::Ecran::ferme,
                     .clavier_ferme = true},
       .statut = 2,
       .erreurs = console_fermee,
       .console = std::nullopt,
       .apres = Apres::intacte},
      {.nom = "ArretClavierEtErreursFermes",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             modele_qui_arrete(d);
           },
       .lancement = {.arguments = {"arret.wyr", "model.zab"},
                     .clavier_ferme = true,
                     .erreurs_fermees = true},
       .statut = 1,
       .console = std::string(console_arret),
       .apres = Apres::intacte},
      {.nom = "LienPhysiqueClavierEtEcranFermes",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             fs::create_hard_link(d / "model.zab", d / "autre.zab");
           },
       .lancement = {.arguments = {"model.wyr", "model.zab"},
                     .ecran = test::Ecran::ferme,
                     .clavier_ferme = true},
       .statut = 2,
       .erreurs = console_fermee,
       .console = std::nullopt,
       .apres = Apres::intacte,
       .verifier =
           [](const fs::path& d) { EXPECT_EQ(lire_fichier(d / "autre.zab"), ancienne_sortie); }},
      // No second thread to be had, or little memory: one thread, the same result. Large inputs
      // (the second thread from 1 MiB, the large-page heap from 8 MiB) whose output is the small
      // model's.
      {.nom = "LimiteDeProcessus",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             // The run's own file, whoever runs it.
             constexpr uid_t personne = 65534;
             if (geteuid() == 0) {
               ASSERT_EQ(::chown((d / "model.zab").c_str(), personne, personne), 0);
             }
             ecrire_fichier(d / "model.wyr", essai_de_taille(std::size_t{3} << 20));
           },
       .lancement = {.sans_privileges = true, .limite_processus = 1}},
      {.nom = "LimiteDeMemoireGrandeEntree",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             ecrire_fichier(d / "model.wyr", essai_de_taille(9'500'000));
           },
       .lancement = {.limite_memoire = rlim_t{65536} << 10}},
      {.nom = "LimiteDeMemoireUnMegaOctet",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             ecrire_fichier(d / "model.wyr", essai_de_taille(std::size_t{1} << 20));
           },
       .lancement = {.limite_memoire = rlim_t{9000} << 10}},
      // Signals the caller ignores stay ignored, even when they come while the output is
      // replaced (here they are pending from the start).
      {.nom = "SignauxIgnores",
       .preparer = sortie_ancienne,
       .lancement = {.signaux_en_attente = {SIGHUP, SIGINT, SIGTERM, SIGQUIT},
                     .signaux_ignores = {SIGHUP, SIGINT, SIGTERM, SIGQUIT}}},
      // The name no longer leads to the file opened at the start: the bytes still go there.
      {.nom = "SortieRetireePendantLaConversion",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             modele_en_tube(d);
           },
       .lancement = {.pendant =
                         [](pid_t pid, const fs::path& d) {
                           pendant_la_conversion(pid, d, [](const fs::path& dossier) {
                             fs::remove(dossier / "model.zab");
                           });
                         }}},
      {.nom = "AutreFichierRenommeSurLaSortie",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             modele_en_tube(d);
           },
       .lancement = {.pendant =
                         [](pid_t pid, const fs::path& d) {
                           pendant_la_conversion(pid, d, [](const fs::path& dossier) {
                             ecrire_fichier(dossier / "autre", "autre\r\n");
                             fs::rename(dossier / "autre", dossier / "model.zab");
                           });
                         }}},
      // Another run replaces the output first: each leaves one complete result, the last one.
      {.nom = "DeuxConversionsVersUneSortie",
       .preparer =
           [](const fs::path& d) {
             sortie_ancienne(d);
             ecrire_fichier(d / "autre.wyr", modele_de(5));
             EXPECT_EQ(test::lancer_wyrzab("autre.wyr\nautre.zab\n", d).statut, 0);
             fs::create_directory(d / "voisin");  // where the other run keeps its console
             modele_en_tube(d);
           },
       .lancement = {.pendant =
                         [](pid_t pid, const fs::path& d) {
                           pendant_la_conversion(pid, d, [](const fs::path& dossier) {
                             // Its nodes 4 and 5, used by nothing, would be warned of.
                             const auto autre = test::lancer_wyrzab(
                                 "", dossier / "voisin", false,
                                 {"--no-warnings", "../autre.wyr", "../model.zab"});
                             EXPECT_EQ(autre.statut, 0);
                             EXPECT_EQ(autre.erreurs, "");
                             EXPECT_EQ(lire_fichier(dossier / "model.zab"),
                                       lire_fichier(dossier / "autre.zab"));
                           });
                         }}},
      // An output that was not there is not left behind by a run that does not write it.
      {.nom = "NouvelleSortie", .clavier = "model.wyr\nnouveau.zab\n", .sortie = "nouveau.zab"},
      {.nom = "NouvelleSortieArret",
       .preparer = modele_qui_arrete,
       .lancement = {.arguments = {"arret.wyr", "nouveau.zab"}},
       .statut = 1,
       .erreurs = std::string(erreurs_arret),
       .console = std::string(console_arret),
       .sortie = "nouveau.zab",
       .apres = Apres::absente},
      {.nom = "NouvelleSortieLimiteDeTaille",
       .clavier = "model.wyr\nnouveau.zab\n",
       .lancement = {.limite_taille = 1024},
       .statut = 2,
       .erreurs = "wyrzab: Cannot write file 'nouveau.zab': File too large\n",
       .sortie = "nouveau.zab",
       .apres = Apres::absente},
      {.nom = "NouvelleSortieInterruptionRetenue",
       .clavier = "model.wyr\nnouveau.zab\n",
       .lancement = {.signaux_en_attente = {SIGINT}},
       .sortie = "nouveau.zab"},
      // With a picture, the output is written ahead without a name while the picture is drawn,
      // then named and renamed over the old one: a signal at either step leaves the old output
      // and nothing beside it, and ends the run.
      {.nom = "SIGTERMWhileTheOutputIsWrittenAhead",
       .manque = test::strace_absent,
       .preparer = sortie_ancienne,
       .lancement = {.arguments = {"--svg", "p.svg", "model.wyr", "model.zab"},
                     .strace = {"-e", "trace=fsync", "-e", "inject=fsync:signal=SIGTERM:when=1"}},
       .statut = -1,
       .console = std::nullopt,
       .apres = Apres::intacte,
       .signal = SIGTERM},
      {.nom = "SIGTERMWhileTheOutputWrittenAheadIsNamed",
       .manque = test::strace_absent,
       .preparer = sortie_ancienne,
       .lancement = {.arguments = {"--svg", "p.svg", "model.wyr", "model.zab"},
                     .strace = {"-e", "trace=linkat", "-e", "inject=linkat:signal=SIGTERM:when=1"}},
       .statut = -1,
       .console = std::nullopt,
       .apres = Apres::intacte,
       .signal = SIGTERM},
  };
}

// Every signal whose default action ends the process, sent while the temporary exists (strace
// sends it as the temporary is flushed): the temporary is removed, the output stays as it was,
// and the run ends by that signal. The faults' numbers too, as a watchdog sends them. And the
// same signals held back by the caller from the start: never delivered, they interrupt nothing.
std::vector<CasEcriture> cas_de_signaux() {
  const std::pair<const char*, int> signaux[] = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},     {"SIGTERM", SIGTERM}, {"SIGQUIT", SIGQUIT},
      {"SIGXCPU", SIGXCPU},     {"SIGALRM", SIGALRM},   {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},   {"SIGPWR", SIGPWR},   {"SIGPOLL", SIGPOLL},
      {"SIGRTMIN", SIGRTMIN},   {"SIGRTMAX", SIGRTMAX}, {"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV},
      {"SIGBUS", SIGBUS},       {"SIGSYS", SIGSYS},     {"SIGTRAP", SIGTRAP}, {"SIGFPE", SIGFPE},
      {"SIGILL", SIGILL}};
  std::vector<CasEcriture> cas;
  for (const auto& [nom, signal] : signaux) {
    CasEcriture recu;
    recu.nom = std::string(nom) + "WhileTheTemporaryExists";
    recu.manque = test::strace_absent;
    recu.preparer = sortie_ancienne;
    recu.lancement.strace = {"-e", "trace=fsync", "-e",
                             "inject=fsync:signal=" + std::to_string(signal) + ":when=1"};
    // The sanitizer's own handlers would turn a fault's number into a report.
    recu.lancement.options_sanitizer =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:"
        "handle_sigtrap=0";
    recu.statut = -1;
    recu.signal = signal;
    recu.apres = Apres::intacte;
    cas.push_back(std::move(recu));

    CasEcriture retenu;
    retenu.nom = std::string(nom) + "HeldByTheCaller";
    retenu.preparer = sortie_ancienne;
    retenu.lancement.signaux_en_attente = {signal};
    cas.push_back(std::move(retenu));
  }
  return cas;
}
#pragma GCC diagnostic pop

class Ecriture : public testing::TestWithParam<CasEcriture> {};

TEST_P(Ecriture, StatusMessageAndOutput) {
  const CasEcriture& c = GetParam();
  DossierTemporaire dossier;
  fs::permissions(dossier.chemin(), fs::perms::all);  // reachable by nobody
  if (c.racine && geteuid() != 0) GTEST_SKIP() << "only root has files that nobody may not own";
  if (c.manque) {
    if (const auto raison = c.manque()) GTEST_SKIP() << *raison;
  }
  if (c.lancement.limite_descripteurs && sous_sanitizer) {
    GTEST_SKIP() << "the sanitizer needs descriptors of its own during the conversion";
  }
  if (c.lancement.limite_pile && sous_sanitizer) {
    GTEST_SKIP() << "a stack of a few KiB cannot hold a binary under the address sanitizer";
  }
  std::optional<DisqueRam> ram;
  if (c.disque_ram) {
    // 8 KiB: the old output takes one page, and the new one fills the other part-way through.
    ram.emplace(dossier / "ram", "8k");
    if (!ram->raison().empty()) GTEST_SKIP() << ram->raison();
  }
  if (c.lancement.limite_memoire && sous_sanitizer) {
    GTEST_SKIP() << "an address-space limit cannot hold a binary under the address sanitizer";
  }
  ecrire_fichier(dossier / "model.wyr", fixture("essai.wyr"));
  if (c.preparer) c.preparer(dossier.chemin());
  const fs::path sortie = c.sortie.starts_with('/') ? fs::path(c.sortie) : dossier / c.sortie;
  std::optional<struct stat> avant;
  if (fs::exists(fs::symlink_status(sortie))) avant = etat_de(sortie);
  auto noms_attendus = entrees(dossier.chemin());
  if (!avant && c.apres != Apres::absente) noms_attendus.insert(c.sortie);

  const auto resultat = test::lancer_wyrzab(c.clavier, dossier.chemin(), c.lancement);

  EXPECT_EQ(resultat.statut, c.statut);
  EXPECT_EQ(resultat.signal, c.signal);
  EXPECT_EQ(resultat.erreurs, c.erreurs);
  if (c.console) {
    EXPECT_EQ(resultat.sortie, *c.console);
  }
  EXPECT_EQ(entrees(dossier.chemin()), noms_attendus) << "a file appeared or went";
  if (c.apres == Apres::absente) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(sortie)));
  } else {
    const auto apres = etat_de(sortie);
    // The permission bits are kept; a new file has those the creation mask leaves.
    if (c.mode_garde) {
      EXPECT_EQ(apres.st_mode, avant ? avant->st_mode : S_IFREG | (0666 & ~masque_de_creation()));
    }
    if (avant) {
      EXPECT_EQ(apres.st_nlink, avant->st_nlink);
    }
    if (!avant || S_ISREG(avant->st_mode)) {
      if (avant) {
        EXPECT_EQ(apres.st_ino == avant->st_ino, c.apres != Apres::remplacee);
      }
      if (c.apres != Apres::coupee) {
        EXPECT_EQ(lire_fichier(sortie),
                  c.apres == Apres::intacte ? ancienne_sortie : fixture("essai.zab"));
      }
    }
  }
  if (c.verifier) c.verifier(dossier.chemin());
}

INSTANTIATE_TEST_SUITE_P(Binary, Ecriture, testing::ValuesIn(cas_d_ecriture()),
                         [](const auto& parametre) { return parametre.param.nom; });
INSTANTIATE_TEST_SUITE_P(Signaux, Ecriture, testing::ValuesIn(cas_de_signaux()),
                         [](const auto& parametre) { return parametre.param.nom; });

// A signal at any moment, here at each file status the run asks for in turn (strace sends it
// there): the run ends by it, and nothing is left at the name of an output that was absent, nor
// at a dangling link's target, nor beside them; only what was written whole.
TEST(BinarySignalAtStartUp, NoFileLeftAtAnyMoment) {
  if (const auto raison = test::strace_absent()) GTEST_SKIP() << *raison;
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "model.wyr", fixture("essai.wyr"));
  fs::create_symlink("cible.svg", dossier / "lien.svg");
  const auto avant = entrees(dossier.chemin());
  bool complete = false;
  for (int appel = 1; appel <= 200 && !complete; ++appel) {
    SCOPED_TRACE(appel);
    test::Lancement lancement;
    lancement.arguments = {"--svg", "lien.svg", "model.wyr", "nouveau.zab"};
    lancement.strace = {
        "-e", "trace=newfstatat,fstat,statx", "-e",
        "inject=newfstatat,fstat,statx:signal=SIGTERM:when=" + std::to_string(appel)};
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), lancement);
    complete = resultat.signal == 0;
    if (complete) {
      // Past the last status asked for: the run went through.
      EXPECT_EQ(resultat.statut, 0);
      EXPECT_EQ(lire_fichier(dossier / "nouveau.zab"), fixture("essai.zab"));
      EXPECT_TRUE(fs::is_regular_file(dossier / "cible.svg"));
    } else {
      // Ended before the output was written: nothing new. Ended between the output and the
      // picture: the output is whole, and the picture absent.
      EXPECT_EQ(resultat.signal, SIGTERM);
      auto attendues = avant;
      if (fs::exists(dossier / "nouveau.zab")) {
        EXPECT_EQ(lire_fichier(dossier / "nouveau.zab"), fixture("essai.zab"));
        attendues.insert("nouveau.zab");
      }
      EXPECT_EQ(entrees(dossier.chemin()), attendues);
    }
    fs::remove(dossier / "nouveau.zab");
  }
  EXPECT_TRUE(complete) << "the run never went through";
}

// Relative names under a current folder whose path is longer than the system takes in one piece:
// every step is relative to an open folder, so a new output, an existing one and the picture are
// written as anywhere else.
TEST(BinaryDeepFolder, RelativeNamesUnderAPathOfMoreThan4096Bytes) {
  DossierTemporaire dossier;
  const std::string niveau(200, 'p');
  constexpr int niveaux = 25;  // 5000 bytes and more
  std::vector<std::string> chemin(niveaux, niveau);
  int courant = ::open(dossier.chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(courant, 0);
  for (const auto& nom : chemin) {
    ASSERT_EQ(::mkdirat(courant, nom.c_str(), 0755), 0);
    const int suivant = ::openat(courant, nom.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(courant);
    ASSERT_GE(suivant, 0);
    courant = suivant;
  }
  const auto ecrire_au_fond = [&](const char* nom, std::string_view octets) {
    const int fichier = ::openat(courant, nom, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fichier, 0);
    ASSERT_EQ(::write(fichier, octets.data(), octets.size()), static_cast<ssize_t>(octets.size()));
    ::close(fichier);
  };
  const auto lire_au_fond = [&](const char* nom) {
    std::string octets(1 << 16, '\0');
    const int fichier = ::openat(courant, nom, O_RDONLY | O_CLOEXEC);
    if (fichier < 0) return std::string("(absent)");
    const auto n = ::read(fichier, octets.data(), octets.size());
    ::close(fichier);
    octets.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return octets;
  };
  ecrire_au_fond("model.wyr", fixture("essai.wyr"));
  ecrire_au_fond("ancien.zab", ancienne_sortie);
  for (const char* sortie : {"nouveau.zab", "ancien.zab"}) {
    SCOPED_TRACE(sortie);
    test::Lancement lancement;
    lancement.arguments = {"--svg", "p.svg", "model.wyr", sortie};
    lancement.dossiers = chemin;
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), lancement);
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_EQ(resultat.erreurs, "");
    EXPECT_EQ(lire_au_fond(sortie), fixture("essai.zab"));
    EXPECT_TRUE(lire_au_fond("p.svg").ends_with("</svg>\n"));
  }
  // Taken apart from the bottom: a path this long is beyond the scratch folder's own removal.
  for (int n = niveaux; n > 0; --n) {
    for (const char* nom : {"model.wyr", "ancien.zab", "nouveau.zab", "p.svg"}) {
      ::unlinkat(courant, nom, 0);
    }
    const int parent = ::openat(courant, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(courant);
    courant = parent;
    ::unlinkat(courant, niveau.c_str(), AT_REMOVEDIR);
  }
  ::close(courant);
}

// Extreme limits: a stack of a few KiB (see the row StackOf20KiB) and an address space around
// 6 MB, where the libraries barely fit, every 100 KiB from where the system cannot even load the
// program to where it converts. The run never crashes: it works, or ends with status 2 and "Out
// of memory" (or the loader refuses it), the output as it was.
TEST(BinaryExtremeLimits, AddressSpaceAround6MB) {
  if (sous_sanitizer) {
    GTEST_SKIP() << "an address-space limit cannot hold a binary under the address sanitizer";
  }
  const std::vector<std::vector<std::string>> commandes = {{"--version"}, {"model.wyr"}};
  for (rlim_t kio = 5400; kio <= 7200; kio += 100) {
    for (const auto& arguments : commandes) {
      SCOPED_TRACE(std::to_string(kio) + " KiB, " + arguments.front());
      DossierTemporaire dossier;
      ecrire_fichier(dossier / "model.wyr", fixture("essai.wyr"));
      ecrire_fichier(dossier / "model.zab", ancienne_sortie);
      test::Lancement lancement;
      lancement.arguments = arguments;
      lancement.limite_memoire = kio << 10;
      const auto resultat = test::lancer_wyrzab("", dossier.chemin(), lancement);
      EXPECT_EQ(resultat.signal, 0);
      const auto contenu = lire_fichier(dossier / "model.zab");
      if (resultat.statut == 0) {
        EXPECT_EQ(resultat.erreurs, "");
        EXPECT_TRUE(contenu == ancienne_sortie || contenu == fixture("essai.zab"));
      } else if (resultat.statut == 127) {
        EXPECT_TRUE(resultat.erreurs.find("error while loading shared libraries") !=
                    std::string::npos)
            << resultat.erreurs;
      } else {
        EXPECT_EQ(resultat.statut, 2);
        EXPECT_EQ(resultat.erreurs, "wyrzab: Out of memory\n");
        EXPECT_EQ(contenu, ancienne_sortie);
      }
      EXPECT_EQ(entrees(dossier.chemin()), (std::set<std::string>{"model.wyr", "model.zab"}));
    }
  }
}

// A model large enough for the second threads (the lines checked ahead, the writer's, the
// picture's, the report's) under a stack of 20 KiB: a thread started through a symbol bound at
// its first use, or given the stack limit as its own stack, crashed some runs of many. Where the
// stack lies varies from run to run: thirty of them.
TEST(BinaryExtremeLimits, StackOf20KiBWithSecondThreads) {
  if (sous_sanitizer) {
    GTEST_SKIP() << "a stack of a few KiB cannot hold a binary under the address sanitizer";
  }
  const std::string modele = test::modele_en_chaine(400, 80);
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "model.wyr", modele);
  test::Lancement lancement;
  lancement.arguments = {"--svg",  "model.svg",  "--json",    "model.json",
                         "--html", "model.html", "model.wyr", "model.zab"};
  lancement.limite_pile = 20 << 10;
  for (int essai = 0; essai < 30; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), lancement);
    ASSERT_EQ(resultat.signal, 0);
    ASSERT_EQ(resultat.statut, 0) << resultat.erreurs;
  }
}

}  // namespace
}  // namespace wyrzab
