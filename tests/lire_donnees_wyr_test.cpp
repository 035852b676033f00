#include "lire_donnees_wyr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "fichier_wyr.h"
#include "modele.h"

namespace wyrzab {
namespace {

using Six = std::array<double, 6>;

struct Resultat {
  Modele modele;
  std::string console;
  bool arrete = false;
};

Resultat lire(std::string_view contenu) {
  Resultat resultat;
  FichierWyr fichier(contenu);
  std::ostringstream ecran;
  Console console(ecran);
  try {
    lire_donnees_wyr(fichier, console, resultat.modele);
  } catch (const ArretProgramme&) {
    resultat.arrete = true;
  }
  resultat.console = ecran.str();
  return resultat;
}

std::string console_attendue(std::initializer_list<std::string_view> lignes) {
  std::string texte;
  for (const auto ligne : lignes) (texte += ligne) += "\r\n";
  return texte;
}

// A complete model of one node, one support and one element.
const std::string modele_minimal =
    "noeuds 1\n1 0. 0. 0.\n"
    "appuis 1\n1 1 Dx\n"
    "barres 1\n1 1 1 0. 0.\n1 1. 1. 1. 1. 1. 1.\nMATERIAUX\n1 1. 1. 1. 1.\n";
constexpr std::string_view ligne_noeuds_1 = " nombre de noeuds :           1";
constexpr std::string_view ligne_appuis_1 = " nombre d appuis :            1";
constexpr std::string_view ligne_elements_1 = " nombre d elements  :            1";

TEST(LireDonneesWyr, SmallCompleteFileFillsTheWholeStore) {
  const auto [modele, console, arrete] = lire(test::fixture("essai.wyr"));
  EXPECT_FALSE(arrete);
  EXPECT_EQ(console,
            console_attendue({" nombre de noeuds :           3", " nombre d appuis :            2",
                              " nombre d elements  :            2"}));
  EXPECT_EQ(modele.nnoe, 3);
  EXPECT_EQ(modele.nuno, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(modele.coor, (std::vector<std::array<double, 3>>{{0, 0, 0}, {5, 0, 0}, {5, 0, 4}}));

  EXPECT_EQ(modele.napp, 2);
  EXPECT_EQ(modele.nuap, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(modele.nunoap, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(modele.parfait, (std::vector<std::int32_t>{1, 1}));
  const std::array<double, 21> tout_bloque{1, 1, 1, 1, 1, 1};
  const std::array<double, 21> deplacements_bloques{1, 1, 1};
  EXPECT_EQ(modele.carap, (std::vector<std::array<double, 21>>{tout_bloque, deplacements_bloques}));

  EXPECT_EQ(modele.nele, 2);
  EXPECT_EQ(modele.nuel, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(modele.nume, (std::vector<std::array<std::int32_t, 2>>{{1, 2}, {2, 3}}));
  EXPECT_EQ(modele.beta, (std::vector<double>{0.0, 90.0}));
  EXPECT_EQ(modele.exce, (std::vector<Six>{{}, {}}));
  EXPECT_EQ(modele.lignes_geometrie, (std::vector<std::int64_t>{11, 12}));
  const Six section{0.01, 0.008, 0.008, 2.0E-5, 1.0E-5, 1.0E-5};
  EXPECT_EQ(modele.nuelc, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(modele.carac, (std::vector<Six>{section, section}));
  const std::array<double, 4> materiau{2.1E8, 0.3, 78.5, 1.2E-5};
  EXPECT_EQ(modele.nuelm, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(modele.caram, (std::vector<std::array<double, 4>>{materiau, materiau}));

  EXPECT_EQ(modele.ncog, 0);
  EXPECT_TRUE(modele.points.empty());
}

struct CasArret {
  std::string contenu;
  std::string console;
};

// Each stop of the scan writes its one line (after the count line when there is one).
TEST(LireDonneesWyr, StopsOfTheScan) {
  const std::string fin = " fin de fichier : fichier de donnees vide ou incomplet";
  const std::string erreur = " erreur fichier : fichier de donnees vide ou incomplet";
  const std::vector<CasArret> cas = {
      {"", console_attendue({fin})},
      {"titre\nnoeuds 1\n1 0. 0. 0.\nappuis 1\n1 1 Dx\n",
       console_attendue({ligne_noeuds_1, ligne_appuis_1, fin})},
      {"Noeuds 0\nNOEUDS 0\n", console_attendue({fin})},  // section words are in lower case
      {"sousnoeudsx 0\n",
       console_attendue({" nombre de noeuds :           0", " nombre de noeuds incorrect (<0)"})},
      {"barres appuis noeuds 0\n",
       console_attendue({" nombre de noeuds :           0", " nombre de noeuds incorrect (<0)"})},
      {"noeuds\n", console_attendue({" erreur lecture nombre de noeuds"})},
      {"noeuds 3.\n", console_attendue({" erreur lecture nombre de noeuds"})},
      {"noeuds 10001\n", console_attendue({" nombre de noeuds :       10001",
                                           " le nombre de noeuds depasse       10000"})},
      {"appuis\n", console_attendue({" erreur lecture nombre d appuis"})},
      {"appuis 0\n",
       console_attendue({" nombre d appuis :            0", " nombre d appuis incorrect (<0)"})},
      {"appuis 10001\n", console_attendue({" nombre d appuis :        10001",
                                           " le nombre d appuis depasse       10000"})},
      {"barres 2147483648\n", console_attendue({" erreur lecture nombre d elements"})},
      {"barres -1\n", console_attendue({" nombre d elements  :           -1",
                                        " nombre d elements incorrect (<0)"})},
      {"barres 10001\n", console_attendue({" nombre d elements  :        10001",
                                           " le nombre d elements depasse       10000"})},
      {"CONTRAINTE\n", console_attendue({" erreur lecture contraintes generalisees"})},
      {"CONTRAINTE POINT x :\n", console_attendue({" erreur lecture contraintes generalisees"})},
      {"CONTRAINTE POINT 0 :\n", console_attendue({" point de contrainte   :            0",
                                                   " point de contrainte incorrect (<1)"})},
      // A node block shorter than its count: the scan's next read is past the end.
      {"noeuds 2\n1 0. 0. 0.\n",
       console_attendue({" nombre de noeuds :           2", " fin de fichier",
                         " lecture noeud            2  : erreur lecture", erreur})},
      // Too few geometry records: the readers run out and the keyword search stops the run.
      {"barres 2\n1 1 2 0. 0.\n",
       console_attendue({" nombre d elements  :            2", " fin de fichier",
                         " lecture geometrie element            2  : erreur lecture", " erreur i/o",
                         " lecture caracteristiques element            1  : erreur lecture",
                         " erreur i/o",
                         " lecture caracteristiques element            2  : erreur lecture",
                         " erreur i/o", " mot clef MATERIAUX non trouve"})},
      // The last stress block holds fewer groups than elements.
      {modele_minimal + "CONTRAINTE POINT 1 :\n",
       console_attendue({ligne_noeuds_1, ligne_appuis_1, ligne_elements_1,
                         " point de contrainte   :            1", " fin de fichier", erreur})},
  };
  for (const auto& [contenu, console] : cas) {
    const auto resultat = lire(contenu);
    EXPECT_TRUE(resultat.arrete) << contenu;
    EXPECT_EQ(resultat.console, console) << contenu;
  }
}

TEST(LireDonneesWyr, CountLimitsAreAccepted) {
  std::string contenu = "noeuds 10000\n";
  for (int i = 1; i <= 10000; ++i) contenu += std::to_string(i) + " 0. 0. 1.\n";
  contenu +=
      "appuis 1\n1 1 Dx\nbarres 1\n1 1 1 0. 0.\n1 1. 1. 1. 1. 1. 1.\nMATERIAUX\n1 1. 1. 1. 1.\n";
  const auto resultat = lire(contenu);
  EXPECT_FALSE(resultat.arrete);
  EXPECT_EQ(resultat.modele.nnoe, 10000);
  EXPECT_EQ(resultat.modele.nuno.back(), 10000);
  EXPECT_EQ(resultat.modele.coor.back()[2], 1.0);
}

// Two elements; the first block is ended by the next header, the second by its element count.
TEST(LireDonneesWyr, StressBlocksEndAtTheNextHeaderOrAfterEveryElement) {
  const std::string contenu =
      "noeuds 1\n1 0. 0. 0.\nappuis 1\n1 1 Dx\n"
      "barres 2\n1 1 1 0. 0.\n2 1 1 0. 0.\n"
      "1 1. 1. 1. 1. 1. 1.\n2 1. 1. 1. 1. 1. 1.\nMATERIAUX\n1 1. 1. 1. 1.\n2 1. 1. 1. 1.\n"
      "CONTRAINTE POINT 4 :\n1 1. 2. 3. 4. 5. 6.\n"
      "CONTRAINTE POINT 5 :\n2 Or 2. 2. 2. 2. 2. 2.\nEx 4. 4. 4. 4. 4. 4.\n1 7. 7. 7. 7. 7. 7.\n"
      "3 9. 9. 9. 9. 9. 9.\n";  // after the block: the scan passes over it
  const auto [modele, console, arrete] = lire(contenu);
  EXPECT_FALSE(arrete);
  EXPECT_EQ(console,
            console_attendue({ligne_noeuds_1, ligne_appuis_1, " nombre d elements  :            2",
                              " point de contrainte   :            4",
                              " point de contrainte   :            5"}));
  ASSERT_EQ(modele.ncog, 2);
  ASSERT_EQ(modele.points.size(), 2U);
  EXPECT_EQ(modele.points[0].nucg, 4);
  // The call that met the next header produced the second line: element 0, zero stresses.
  ASSERT_EQ(modele.points[0].lignes.size(), 2U);
  EXPECT_EQ(modele.points[0].lignes[0].nuelcg, 1);
  EXPECT_EQ(modele.points[0].lignes[0].caracg, (Six{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(modele.points[0].lignes[1].nuelcg, 0);
  EXPECT_EQ(modele.points[0].lignes[1].caracg, Six{});
  EXPECT_EQ(modele.points[1].nucg, 5);
  ASSERT_EQ(modele.points[1].lignes.size(), 2U);
  EXPECT_EQ(modele.points[1].lignes[0].nuelcg, 2);
  EXPECT_EQ(modele.points[1].lignes[0].caracg, (Six{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(modele.points[1].lignes[1].nuelcg, 1);
  EXPECT_EQ(modele.points[1].lignes[1].caracg, (Six{7, 7, 7, 7, 7, 7}));
}

TEST(LireDonneesWyr, HeaderBeforeTheElementCountReadsNoGroup) {
  const auto [modele, console, arrete] =
      lire("CONTRAINTE POINT 7 :\n1 1. 2. 3. 4. 5. 6.\n" + modele_minimal);
  EXPECT_FALSE(arrete);
  EXPECT_EQ(console, console_attendue({" point de contrainte   :            7", ligne_noeuds_1,
                                       ligne_appuis_1, ligne_elements_1}));
  ASSERT_EQ(modele.ncog, 1);
  ASSERT_EQ(modele.points.size(), 1U);
  EXPECT_EQ(modele.points[0].nucg, 7);
  EXPECT_TRUE(modele.points[0].lignes.empty());
}

TEST(LireDonneesWyr, HundredStressPointsAtMost) {
  std::string contenu = modele_minimal;
  for (int i = 1; i <= 100; ++i) {
    contenu += "CONTRAINTE POINT " + std::to_string(i) + " :\n1 1. 1. 1. 1. 1. 1.\n";
  }
  const auto cent = lire(contenu);
  EXPECT_FALSE(cent.arrete);
  EXPECT_EQ(cent.modele.ncog, 100);
  ASSERT_EQ(cent.modele.points.size(), 100U);
  EXPECT_EQ(cent.modele.points.back().nucg, 100);
  EXPECT_EQ(cent.modele.points.back().lignes.size(), 1U);

  const auto cent_un = lire(contenu + "CONTRAINTE POINT 101 :\n1 1. 1. 1. 1. 1. 1.\n");
  EXPECT_TRUE(cent_un.arrete);
  const std::string fin = console_attendue(
      {" point de contrainte   :          101", " le nombre de points depasse         100"});
  ASSERT_GE(cent_un.console.size(), fin.size());
  EXPECT_EQ(cent_un.console.substr(cent_un.console.size() - fin.size()), fin);
}

// A section met again replaces its count and refills its slots from slot 1; a perfect support
// that refills a slot once elastic keeps none of the stiffness terms.
TEST(LireDonneesWyr, SectionMetAgainRefillsFromSlotOne) {
  const auto [modele, console, arrete] = lire(
      "noeuds 2\n1 1. 1. 1.\n2 2. 2. 2.\n"
      "appuis 1\n1 1 1. 2. 3. 4. 5. 6.\n7. 8. 9. 10. 11.\n12. 13. 14. 15.\n16. 17. 18.\n19. 20.\n"
      "21.\n" +
      modele_minimal.substr(modele_minimal.find("barres")) +
      "noeuds 1\n5 5. 5. 5.\nappuis 1\n3 3 Dy\n");
  EXPECT_FALSE(arrete);
  EXPECT_EQ(console, console_attendue({" nombre de noeuds :           2", ligne_appuis_1,
                                       ligne_elements_1, ligne_noeuds_1, ligne_appuis_1}));
  EXPECT_EQ(modele.nnoe, 1);
  EXPECT_EQ(modele.nuno[0], 5);
  EXPECT_EQ(modele.coor[0], (std::array<double, 3>{5, 5, 5}));
  EXPECT_EQ(modele.napp, 1);
  EXPECT_EQ(modele.nuap[0], 3);
  EXPECT_EQ(modele.parfait[0], 1);
  EXPECT_EQ(modele.carap[0], (std::array<double, 21>{0, 1}));
}

}  // namespace
}  // namespace wyrzab
