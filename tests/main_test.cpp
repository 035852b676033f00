// The real binary on bad input and failing files: each case gets its message and status, and no
// partial output is left where the run stopped before writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "aides_test.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::fixture;
using test::lire_fichier;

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
      {"OctetsNulsDansUnCommentaire", essai_avec(std::string("titre\0\0 bis\n", 12)),
       "model.wyr\nmodel.zab\n", 0, std::string(comptes_essai), "", essai_zab},
      {"OctetsAuDela127", essai_avec("\xc3\xa9l\xe9ments \xff\xfe\n"), "model.wyr\nmodel.zab\n", 0,
       std::string(comptes_essai), "", essai_zab},
      {"LigneDUnMegaOctet", essai_avec(std::string(1 << 20, 'x') + "\n"), "model.wyr\nmodel.zab\n",
       0, std::string(comptes_essai), "", essai_zab},
      {"SeulementDesFinsDeLigne", std::string(1000, '\n'), "model.wyr\nmodel.zab\n", 1,
       std::string(incomplet), std::string(incomplet_erreurs), ""},
      {"SeulementDesCR", std::string(1000, '\r'), "model.wyr\nmodel.zab\n", 1,
       std::string(incomplet), std::string(incomplet_erreurs), ancien, ancien},
      {"EntreeEstUnDossier", std::nullopt, "./\nmodel.zab\n", 2, "",
       "wyrzab: './' is a directory\n", std::nullopt},
      {"EntreeIllisible", essai_avec(""), "model.wyr\nmodel.zab\n", 2, "",
       "wyrzab: Permission denied trying to open file 'model.wyr'\n", std::nullopt, std::nullopt,
       true},
      {"ClavierFermeAvantLaPremiereReponse", essai_avec(""), "", 2, "", "wyrzab: End of file\n",
       std::nullopt, std::nullopt, false, " nom du fichier wyr :\r\n"},
      {"ClavierFermeAvantLaSecondeReponse", essai_avec(""), "model.wyr\n", 2, "",
       "wyrzab: End of file\n", std::nullopt},
      {"SortieDansUnDossierAbsent", essai_avec(""), "model.wyr\nabsent/model.zab\n", 2, "",
       "wyrzab: Cannot open file 'absent/model.zab': No such file or directory\n", std::nullopt},
      {"SortieEnLectureSeule", essai_avec(""), "model.wyr\nmodel.zab\n", 2, "",
       "wyrzab: Permission denied trying to open file 'model.zab'\n", ancien, ancien, true},
      {"SortieSurUnDisquePlein", essai_avec(""), "model.wyr\n/dev/full\n", 2,
       std::string(comptes_essai),
       "wyrzab: Cannot write file '/dev/full': No space left on device\n", std::nullopt},
  };
}

class Pannes : public testing::TestWithParam<Cas> {};

TEST_P(Pannes, MessageStatutEtFichiers) {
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

INSTANTIATE_TEST_SUITE_P(Binaire, Pannes, testing::ValuesIn(cas_de_pannes()),
                         [](const auto& parametre) { return parametre.param.nom; });

// The real binary with names and options on its command line: nothing is asked, and a stop
// points at its line on standard error.
TEST(BinaireAvecArguments, NomsOptionsEtPlaces) {
  struct CasArguments {
    const char* nom;
    std::vector<std::string> arguments;
    int statut;
    std::string sortie;   // standard output
    std::string erreurs;  // standard error
    std::string fichier;  // written when not empty, with the small model's output
  };
  const std::string usage = " (usage: wyrzab [-h] [-V] [--] [MODEL [OUTPUT]])\n";
  const CasArguments cas[] = {
      {"SortieParDefaut", {"essai.wyr"}, 0, std::string(comptes_essai), "", "essai.zab"},
      {"NomQuiCommenceParUnTiret",
       {"--", "-essai.wyr"},
       0,
       std::string(comptes_essai),
       "",
       "-essai.zab"},
      {"Version", {"-V"}, 0, "wyrzab " WYRZAB_VERSION "\n", "", ""},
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

TEST(BinaireAvecArguments, Aide) {
  DossierTemporaire dossier;
  for (const char* option : {"-h", "--help"}) {
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), false, {option});
    EXPECT_EQ(resultat.statut, 0) << option;
    EXPECT_TRUE(resultat.sortie.starts_with("usage: wyrzab [-h] [-V] [--] [MODEL [OUTPUT]]\n"))
        << resultat.sortie;
    EXPECT_EQ(resultat.erreurs, "") << option;
  }
}

}  // namespace
}  // namespace wyrzab
