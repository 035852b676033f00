// SPDX-License-Identifier: MIT
#include "lire_donnees_wyr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "modele.h"
#include "regroupements.h"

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

// The values of every line of every point, as the writer gets them, for a model read from memory
// (values read again) and for the same bytes given once by a pipe (values held): both the same.
std::vector<ValeursContrainte> valeurs_de_toutes_les_lignes(std::string_view contenu) {
  std::vector<ValeursContrainte> valeurs[2];
  for (const bool relues : {true, false}) {
    auto fichier = relues ? std::make_unique<FichierWyr>(contenu)
                          : std::make_unique<FichierWyr>(test::source_tuyau(std::string(contenu)));
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    lire_donnees_wyr(*fichier, console, modele);
    for (const auto& point : modele.points) EXPECT_EQ(point.valeurs.relues(), relues);
    std::vector<EtatContrainte> lignes;
    for (std::size_t p = 0; p < modele.points.size(); ++p) {
      for (std::size_t r = 1; r <= modele.points[p].nuelcg.size(); ++r) {
        lignes.push_back({static_cast<std::int32_t>(p + 1), 1, static_cast<std::int32_t>(r)});
      }
    }
    valeurs[relues ? 1 : 0] = lire_valeurs_etats(*fichier, modele, lignes);
  }
  EXPECT_EQ(valeurs[0], valeurs[1]);
  return valeurs[1];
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
  EXPECT_EQ(modele.points[0].nuelcg, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(modele.points[0].completes, 1);
  EXPECT_EQ(modele.points[1].nucg, 5);
  EXPECT_EQ(modele.points[1].nuelcg, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(modele.points[1].completes, 2);
  EXPECT_EQ(valeurs_de_toutes_les_lignes(contenu),
            (std::vector<ValeursContrainte>{
                {1, 2, 3, 4, 5, 6}, {}, {3, 3, 3, 3, 3, 3}, {7, 7, 7, 7, 7, 7}}));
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
  EXPECT_TRUE(modele.points[0].nuelcg.empty());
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
  EXPECT_EQ(cent.modele.points.back().nuelcg.size(), 1U);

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

namespace wyrzab {
namespace {

// Stress blocks of every group shape: one record, origin and end, origin, middle and end, values
// written plainly, with exponents, and with headings between the groups; more lines than one
// kept position covers.
std::string modele_a_contraintes(int nele) {
  std::string texte =
      "noeuds 1\n1 0. 0. 0.\nappuis 1\n1 1 Dx\nbarres " + std::to_string(nele) + "\n";
  for (int e = 1; e <= nele; ++e) texte += std::to_string(e) + " 1 1 0. 0.\n";
  for (int e = 1; e <= nele; ++e) texte += std::to_string(e) + " 1. 1. 1. 1. 1. 1.\n";
  texte += "MATERIAUX\n";
  for (int e = 1; e <= nele; ++e) texte += std::to_string(e) + " 1. 1. 1. 1.\n";
  for (int p = 1; p <= 3; ++p) {
    texte += "CONTRAINTES GENERALISEES POINT " + std::to_string(p) + " :\n";
    for (int e = 1; e <= nele; ++e) {
      const std::string v = std::to_string(e * 10 + p);
      switch ((e + p) % 5) {
        case 0:
          texte += std::to_string(e) + " -" + v + ".25 1.5E-3 " + v + ". .5 -0.0 7.\n";
          break;
        case 1:
          texte += "$ heading\n" + std::to_string(e) + " Or 1. 2. 3. 4. 5. " + v + ".\n";
          texte += "Ex 3. 4. 5. 6. 7. 8.\n";
          break;
        case 2:
          texte += std::to_string(e) + " Or 1. 2. 3. 4. 5. 6.\nMi -" + v + " 2 3 4 5 6\n";
          texte += "Ex 0. 0. 0. 0. 0. 0.\n";
          break;
        default:
          texte += std::to_string(e) + " " + v + ".125 -2.5E+02 0.1 0.2 0.3 1.0E-286\n";
      }
    }
  }
  return texte;
}

// Lines read again give the values read the first time, with the input cut in blocks of every
// size from a little more than one record, so that groups and records fall across two blocks.
TEST(LireValeursEtats, LinesReadAgainEqualTheLinesRead) {
  const std::string contenu = modele_a_contraintes(40);
  const std::vector<ValeursContrainte> tenues = valeurs_de_toutes_les_lignes(contenu);
  ASSERT_EQ(tenues.size(), 120U);
  EXPECT_EQ(tenues[0],
            (ValeursContrainte{-11, 2, 3, 4, 5, 6}));  // element 1, point 1: the middle record
  for (const std::size_t bloc : {134, 135, 150, 211, 1000}) {
    SCOPED_TRACE("blocks of " + std::to_string(bloc));
    FichierWyr fichier(std::make_unique<test::SourceMemoire>(contenu, true, 97), bloc);
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    lire_donnees_wyr(fichier, console, modele);
    ASSERT_FALSE(modele.points.empty());
    ASSERT_TRUE(modele.points[0].valeurs.relues());
    std::vector<EtatContrainte> lignes;
    for (std::int32_t p = 1; p <= 3; ++p) {
      for (std::int32_t r = 40; r >= 1; --r) lignes.push_back({p, 1, r});
    }
    const auto relues = lire_valeurs_etats(fichier, modele, lignes);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      const auto attendu =
          static_cast<std::size_t>(40 * (lignes[i].point - 1) + lignes[i].ligne - 1);
      ASSERT_EQ(relues[i], tenues[attendu])
          << "point " << lignes[i].point << " line " << lignes[i].ligne;
    }
  }
}

// A file whose bytes changed after they were read ends the run with status 2 and never gives
// other values: a group that names another element, no longer decodes, or is no longer there.
TEST(LireValeursEtats, AFileChangedUnderTheRunIsASystemFailure) {
  const std::string contenu = modele_a_contraintes(20);
  const auto debut_point_2 = contenu.find("POINT 2");
  struct Cas {
    const char* nom;
    std::string ancien;
    std::string nouveau;
  };
  const std::vector<Cas> changements = {
      {"another element", "\n7 ", "\n8 "},
      {"a value that no longer decodes", "1.0E-286", "1.0E-287"},
      {"a group cut short", "Ex 3.", "$$ 3."},
      {"a header in the way", "\n5 ", "\nCONTRAINTE 9 :\n"},
      {"the end of the file", "", ""},
  };
  for (const auto& [nom, ancien, nouveau] : changements) {
    SCOPED_TRACE(nom);
    auto source = std::make_unique<test::SourceMemoire>(contenu, true);
    auto& octets = source->octets();
    FichierWyr fichier(std::move(source), 300);
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    lire_donnees_wyr(fichier, console, modele);
    if (ancien.empty()) {
      octets.resize(debut_point_2);
    } else {
      const auto ou = octets.find(ancien, debut_point_2);
      ASSERT_NE(ou, std::string::npos);
      octets.replace(ou, ancien.size(), nouveau);
    }
    std::vector<EtatContrainte> lignes;
    for (std::int32_t r = 1; r <= 20; ++r) lignes.push_back({2, 1, r});
    try {
      (void)lire_valeurs_etats(fichier, modele, lignes);
      ADD_FAILURE() << "no failure";
    } catch (const EchecSysteme& echec) {
      EXPECT_EQ(echec.raison, "Cannot read file 'memoire': the file changed during the conversion");
    }
    EXPECT_EQ(ecran.str().find("fin de fichier"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// Stress lines checked ahead on a second thread

struct LectureComplete {
  Modele modele;
  std::string console;
  std::optional<ArretProgramme> arret;
};

LectureComplete lire_avec(FichierWyr& fichier, const ReglageAnticipation& reglage) {
  LectureComplete lu;
  std::ostringstream ecran;
  Console console(ecran);
  try {
    lire_donnees_wyr(fichier, console, lu.modele, reglage);
  } catch (const ArretProgramme& arret) {
    lu.arret = arret;
  }
  lu.console = ecran.str();
  return lu;
}

const ReglageAnticipation sans_anticipation{.taille_minimale = UINT64_MAX};

// Everything the reading leaves for what follows: counts, every stress line's element, the
// complete groups, the positions kept for reading again, the console and the stop.
void comparer(const LectureComplete& lu, const LectureComplete& attendu) {
  EXPECT_EQ(lu.console, attendu.console);
  ASSERT_EQ(lu.arret.has_value(), attendu.arret.has_value());
  if (attendu.arret) {
    EXPECT_EQ(lu.arret->texte, attendu.arret->texte);
    EXPECT_EQ(lu.arret->ligne, attendu.arret->ligne);
  }
  EXPECT_EQ(lu.modele.nele, attendu.modele.nele);
  EXPECT_EQ(lu.modele.ncog, attendu.modele.ncog);
  ASSERT_EQ(lu.modele.points.size(), attendu.modele.points.size());
  for (std::size_t p = 0; p < attendu.modele.points.size(); ++p) {
    const auto& a = lu.modele.points[p];
    const auto& b = attendu.modele.points[p];
    EXPECT_EQ(a.nucg, b.nucg);
    EXPECT_EQ(a.nuelcg, b.nuelcg) << "point " << p + 1;
    EXPECT_EQ(a.completes, b.completes);
    const auto ra = a.valeurs.reperes();
    const auto rb = b.valeurs.reperes();
    ASSERT_EQ(ra.size(), rb.size()) << "point " << p + 1;
    for (std::size_t r = 0; r < rb.size(); ++r) {
      EXPECT_EQ(ra[r].position, rb[r].position) << "point " << p + 1;
      EXPECT_EQ(ra[r].ligne, rb[r].ligne) << "point " << p + 1;
    }
  }
}

std::string remplacer_tout(std::string texte, std::string_view ancien, std::string_view nouveau) {
  for (auto i = texte.find(ancien); i != std::string::npos;
       i = texte.find(ancien, i + nouveau.size())) {
    texte.replace(i, ancien.size(), nouveau);
  }
  return texte;
}

// A model whose last block is made of plain lines only, more bytes than a block of the reading.
std::string modele_a_bloc_simple() {
  const std::string base = modele_a_contraintes(40);
  std::string contenu = base.substr(0, base.find("CONTRAINTES GENERALISEES POINT 3"));
  contenu += "CONTRAINTES GENERALISEES POINT 3 :\n";
  for (int e = 1; e <= 40; ++e) contenu += std::to_string(e) + " 1.5 -2. 3. 4. 5. 6.\n";
  return contenu;
}

// Models whose stress blocks hold every kind of line: plain lines, groups of several records,
// comments, CR LF and lone CR line ends, a long line cut to a plain record, a short last block,
// and a line that stops the run.
std::vector<std::pair<std::string, std::string>> modeles_anticipes() {
  const std::string base = modele_a_contraintes(40);
  const auto point_2 = base.find("POINT 2");
  const auto point_3 = base.find("POINT 3");
  std::string long_plat = base;
  long_plat.insert(base.find('\n', point_2 + 200) + 1,
                   "7 1. 2. 3. 4. 5. 6." + std::string(150, ' ') + "7.\n");
  std::string arret = base;
  const auto ligne = arret.find("\n33 ", point_3) + 1;
  arret.replace(ligne, arret.find('\n', ligne) - ligne, "33 1. 2. 3. 4. 5. 1.0E999");
  std::string cr_seuls = remplacer_tout(base.substr(point_2), "\n", "\r");
  return {
      {"plain LF", base},
      {"CR LF", remplacer_tout(base, "\n", "\r\n")},
      {"lone CR from point 2", base.substr(0, point_2) + cr_seuls},
      {"long line cut to a plain record", long_plat},
      {"short last block",
       base + "CONTRAINTES POINT 4 :\n1 1. 2. 3. 4. 5. 6.\n2 7. 8. 9. 1. 2. 3."},
      {"stop in point 3", arret},
      {"plain last block", modele_a_bloc_simple()},
  };
}

// The input of the scan, whose reads past `attente` wait until the second thread has handed over
// its last stretch, so that the lines it checked are there when the scan arrives. The bytes the
// scan reads are counted.
class SourceEnAttente final : public SourceOctets {
 public:
  struct Partage {
    std::string octets;
    std::atomic<bool> fil_fini{false};
  };

  // Each read gives at most `morceau` bytes; the scan's reads (not `second`) wait at `attente`
  // for the thread to end.
  SourceEnAttente(std::shared_ptr<Partage> partage, std::uint64_t attente, bool second,
                  std::size_t morceau = SIZE_MAX)
      : partage_(std::move(partage)), attente_(attente), second_(second), morceau_(morceau) {}

  long lire(char* tampon, std::size_t taille) override {
    const auto& octets = partage_->octets;
    if (!second_ && position_ >= attente_) {
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!partage_->fil_fini && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    const auto debut = static_cast<std::size_t>(std::min<std::uint64_t>(position_, octets.size()));
    std::size_t n = std::min({taille, morceau_, octets.size() - debut});
    // Nothing from the bytes at the floor on until the thread is done: a read that starts below
    // it ends there, so that the scan cannot get into the thread's lines first, however late
    // the system runs the thread.
    if (!second_ && position_ < attente_ && !partage_->fil_fini) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, attente_ - position_));
    }
    std::copy_n(octets.data() + debut, n, tampon);
    position_ += n;
    if (!second_) lus_ += n;
    return static_cast<long>(n);
  }
  [[nodiscard]] bool relisible() const override { return true; }
  void repositionner(std::uint64_t position) override { position_ = position; }
  [[nodiscard]] std::optional<std::uint64_t> taille() const override {
    return partage_->octets.size();
  }
  [[nodiscard]] std::unique_ptr<SourceOctets> independante(std::uint64_t position) const override {
    auto second = std::make_unique<SourceEnAttente>(partage_, 0, true, morceau_);
    second->position_ = position;
    return second;
  }
  [[nodiscard]] std::uint64_t lus() const { return lus_; }

 private:
  std::shared_ptr<Partage> partage_;
  std::uint64_t attente_;
  bool second_;
  std::size_t morceau_;
  std::uint64_t position_ = 0;
  std::uint64_t lus_ = 0;
};

// Whatever the floor of the second thread, the size of its stretches, however far it has got, and
// however few lines it may check, the reading gives what it gives on one thread. Read in blocks,
// the scan of the plain last block model waits at the floor for the thread to end: then, when the
// lines checked ahead hold that block, the scan must take them and pass over bytes it does not
// read.
TEST(LireDonneesWyr, StressLinesCheckedAheadGiveTheSameReading) {
  for (const auto& [nom, contenu] : modeles_anticipes()) {
    SCOPED_TRACE(nom);
    FichierWyr seul(contenu);
    const LectureComplete attendu = lire_avec(seul, sans_anticipation);
    const auto point_3 = contenu.find("POINT 3");
    // Every third record start, and the bytes on either side of one in ten.
    std::vector<std::uint64_t> planchers;
    for (std::size_t i = 0, n = 0; i < contenu.size(); ++i) {
      if (i > 0 && contenu[i - 1] != '\n' && contenu[i - 1] != '\r') continue;
      if (n % 10 == 0 && i > 0) planchers.push_back(i - 1);
      if (n % 3 == 0) planchers.push_back(i);
      if (n % 10 == 0) planchers.push_back(i + 1);
      ++n;
    }
    for (const std::size_t bloc : {0, 150}) {
      for (const std::optional<std::size_t> maximum : {std::optional<std::size_t>{}, {5}}) {
        if (bloc != 0 && maximum) continue;
        for (const std::uint64_t plancher : planchers) {
          SCOPED_TRACE("floor at " + std::to_string(plancher) + ", blocks of " +
                       std::to_string(bloc) + ", at most " +
                       (maximum ? std::to_string(*maximum) : "all") + " lines");
          // Many stretches in memory, a few read in blocks.
          ReglageAnticipation reglage{.taille_minimale = 0,
                                      .plancher = plancher,
                                      .lignes_maximum = maximum,
                                      .taille_tranche = bloc == 0 && !maximum ? 97U : 600U};
          if (bloc == 0) {
            FichierWyr fichier(contenu);
            comparer(lire_avec(fichier, reglage), attendu);
          } else {
            auto commun = std::make_shared<SourceEnAttente::Partage>();
            commun->octets = contenu;
            reglage.apres_fil = [commun] { commun->fil_fini = true; };
            const bool attendre = nom == "plain last block";
            auto source = std::make_unique<SourceEnAttente>(
                commun, attendre ? plancher : UINT64_MAX, false, 61);
            const auto& lecture = *source;
            FichierWyr fichier(std::move(source), bloc);
            comparer(lire_avec(fichier, reglage), attendu);
            // The lowest stretch starts at the first LF from the byte before the floor.
            const auto lf = contenu.find('\n', plancher == 0 ? 0 : plancher - 1);
            if (attendre && (plancher == 0 || lf < point_3)) {
              EXPECT_LT(lecture.lus(), contenu.size());
            }
          }
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A stress record that names no element is warned of at its line, the first twenty of the kind;
// the others are only counted. Elements numbered 1 to n are told by their range, others are
// looked up; lines taken from the second thread, checked here in runs, or read one by one from a
// pipe: the same warnings.
TEST(LireDonneesWyr, StressRecordsNamingNoElementAreWarnedThenCounted) {
  struct Cas {
    std::string nom;
    std::vector<int> elements;
  };
  std::vector<Cas> cas{{"numbered 1 to 40", {}}, {"numbered apart", {}}};
  for (int e = 1; e <= 40; ++e) {
    cas[0].elements.push_back(e);
    cas[1].elements.push_back(2 * e - 1);
  }
  for (const auto& [nom, elements] : cas) {
    SCOPED_TRACE(nom);
    std::string texte = "noeuds 1\n1 0. 0. 0.\nappuis 1\n1 1 Dx\nbarres 40\n";
    for (const int e : elements) texte += std::to_string(e) + " 1 1 0. 0.\n";
    for (const int e : elements) texte += std::to_string(e) + " 1. 1. 1. 1. 1. 1.\n";
    texte += "MATERIAUX\n";
    for (const int e : elements) texte += std::to_string(e) + " 1. 1. 1. 1.\n";
    std::int64_t ligne = 3 * 40 + 6;
    std::string attendu;
    int absents = 0;
    for (int p = 1; p <= 3; ++p) {
      texte += "CONTRAINTES GENERALISEES POINT " + std::to_string(p) + " :\n";
      ++ligne;
      for (int k = 1; k <= 40; ++k) {
        const int numero = k % 3 == 0 ? 1000 + k : k;
        texte += std::to_string(numero) + " 1. 2. 3. 4. 5. 6.\n";
        ++ligne;
        if (std::find(elements.begin(), elements.end(), numero) != elements.end()) continue;
        if (++absents > 20) continue;
        attendu += "wyrzab: m:" + std::to_string(ligne) + ": warning: the stress record of point " +
                   std::to_string(p) + " names element " + std::to_string(numero) +
                   ", which no geometry record gives: it is dropped\n";
      }
    }
    attendu += "wyrzab: m: warning: " + std::to_string(absents - 20) +
               " more stress records dropped not shown\n";
    for (const std::string_view lecture : {"second thread", "runs checked here", "pipe"}) {
      SCOPED_TRACE(lecture);
      auto fichier = lecture == "pipe" ? std::make_unique<FichierWyr>(test::source_tuyau(texte))
                                       : std::make_unique<FichierWyr>(texte);
      const ReglageAnticipation reglage = lecture == "second thread"
                                              ? ReglageAnticipation{.taille_minimale = 0}
                                              : sans_anticipation;
      std::ostringstream ecran;
      Console console(ecran);
      Modele modele;
      Diagnostics diagnostics;
      lire_donnees_wyr(*fichier, console, modele, reglage, &diagnostics);
      EXPECT_EQ(diagnostics.lignes_avertissements("m"), attendu);
    }
  }
}

// A second thread that the system refuses (a process limit) leaves the reading to the scan
// alone: the same model, console lines and stop as with the thread and without it.
TEST(LireDonneesWyr, ASecondThreadRefusedGivesTheSameReading) {
  for (const auto& [nom, contenu] : modeles_anticipes()) {
    SCOPED_TRACE(nom);
    FichierWyr seul(contenu);
    const LectureComplete attendu = lire_avec(seul, sans_anticipation);
    const auto plancher = contenu.find("POINT 2");
    for (const bool refuse : {false, true}) {
      SCOPED_TRACE(refuse ? "thread refused" : "thread started");
      FichierWyr fichier(std::make_unique<test::SourceMemoire>(contenu, true, 61), 150);
      comparer(
          lire_avec(fichier, {.taille_minimale = 0, .plancher = plancher, .fil_refuse = refuse}),
          attendu);
    }
  }
}

// With the second thread ahead, the scan takes its lines instead of reading them: of the blocks
// above the thread's floor, made of plain lines, it reads little more than the headers.
TEST(LireDonneesWyr, TheScanTakesTheLinesCheckedAhead) {
  const std::string base = modele_a_contraintes(200);
  std::string contenu = base.substr(0, base.find("CONTRAINTES GENERALISEES POINT 2"));
  for (int p = 2; p <= 3; ++p) {
    contenu += "CONTRAINTES GENERALISEES POINT " + std::to_string(p) + " :\n";
    for (int e = 1; e <= 200; ++e) {
      contenu += std::to_string(e) + " " + std::to_string(p) + ".5 -1.0E-3 2. 3. 4. 5.\n";
    }
  }
  const auto plancher = contenu.find("CONTRAINTES GENERALISEES POINT 2");
  auto commun = std::make_shared<SourceEnAttente::Partage>();
  commun->octets = contenu;
  auto source = std::make_unique<SourceEnAttente>(commun, plancher, false);
  const auto& lecture = *source;
  FichierWyr fichier(std::move(source), 512);
  const LectureComplete lu =
      lire_avec(fichier, {.taille_minimale = 0, .plancher = plancher, .apres_fil = [commun] {
                            commun->fil_fini = true;
                          }});
  ASSERT_TRUE(commun->fil_fini);
  FichierWyr seul(contenu);
  comparer(lu, lire_avec(seul, sans_anticipation));
  EXPECT_EQ(lu.modele.points.at(2).nuelcg.size(), 200U);
  EXPECT_LT(lecture.lus(), plancher + (contenu.size() - plancher) / 4);
}

}  // namespace
}  // namespace wyrzab

namespace wyrzab {
namespace {

// The small model with `ajout` inserted after the record of line `apres`.
std::string essai_avec_ligne(int apres, std::string_view ajout) {
  std::string texte = test::fixture("essai.wyr") +
                      "CONTRAINTE 1 :\n1 1. 2. 3. 4. 5. 6.\n"
                      "2 1. 2. 3. 4. 5. 6.\n";
  std::size_t position = 0;
  for (int k = 0; k < apres; ++k) position = texte.find('\n', position) + 1;
  texte.insert(position, ajout);
  return texte;
}

// An entry beyond its block's count, wherever it lands: in the section scan, in the next block's
// reader before its first entry, or in the search for the material keyword. Said once per block.
TEST(LireDonneesWyr, TheFirstEntryBeyondABlocksCountIsPointedAt) {
  struct Cas {
    int apres;
    std::string ajout;
    std::string avertissements;
  };
  const std::string noeuds = "more node records than the 3 of the count at line 2";
  const std::vector<Cas> cas = {
      {6, "4 9. 9. 9.\n", "wyrzab: m:7: warning: " + noeuds + ": passed over from here\n"},
      {6, "$ commentaire\n4 9. 9. 9.\n5 9. 9. 9.\n",
       "wyrzab: m:8: warning: " + noeuds + ": passed over from here\n"},
      {9, "3 3 Rz\n",
       "wyrzab: m:10: warning: more support records than the 2 of the count at line 7: passed "
       "over from here\n"},
      {12, "3 1 3 0. 0.\n",
       "wyrzab: m:13: warning: more geometry records than the 2 of the count at line 10: passed "
       "over from here\n"},
      {14, "3 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n",
       "wyrzab: m:15: warning: more section records than the 2 of the count at line 10: passed "
       "over from here\n"},
      {17, "3 2.1E8 0.3 78.5 1.2E-5\n",
       "wyrzab: m:18: warning: more material records than the 2 of the count at line 10: passed "
       "over from here\n"},
      {20, "3 1. 2. 3. 4. 5. 6.\n",
       "wyrzab: m:21: warning: more stress groups than the 2 elements after the stress point "
       "header at line 18: passed over from here\n"},
      // After the next count record, a node record is no longer one too many.
      {7, "4 9. 9. 9.\n", ""},
      {0, "", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.ajout);
    const std::string texte = essai_avec_ligne(c.apres, c.ajout);
    FichierWyr fichier(texte);
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    Diagnostics diagnostics;
    EXPECT_NO_THROW(lire_donnees_wyr(fichier, console, modele, {}, &diagnostics));
    if (c.apres == 7) {
      // Passed over by the support reader: a warning of its own kind.
      EXPECT_EQ(diagnostics.nombre(SorteAvertissement::en_trop), 0);
      EXPECT_EQ(diagnostics.nombre(SorteAvertissement::passe), 1);
      continue;
    }
    EXPECT_EQ(diagnostics.lignes_avertissements("m"), c.avertissements);
    EXPECT_EQ(diagnostics.ligne_note("m"), "");
  }
}

// A stop found at the end of the file: the note names the block that met it first.
TEST(LireDonneesWyr, TheBlockThatRanShortIsNoted) {
  struct Cas {
    std::string texte;
    std::string note;
  };
  const std::string essai = test::fixture("essai.wyr");
  const std::vector<Cas> cas = {
      {"T\nnoeuds 3\n1 0. 0. 0.\n",
       "wyrzab: m:2: note: this node count expected 3 node records, 1 read before the end of "
       "the file\n"},
      {essai.substr(0, essai.find("2 3 Dx")),
       "wyrzab: m:7: note: this support count expected 2 supports, 1 read before the end of "
       "the file\n"},
      {essai.substr(0, essai.find("2 0.01")),
       "wyrzab: m:10: note: this element count expected 2 section records, 1 read before the "
       "end of the file\n"},
      {essai + "CONTRAINTE 3 :\n1 1. 2. 3. 4. 5. 6.\n",
       "wyrzab: m:18: note: this stress point header expected 2 stress groups, 1 read before "
       "the end of the file\n"},
      // A section missing altogether: no block ran short; where its search began.
      {essai.substr(0, essai.find("barres")) + "$ no elements yet\n",
       "wyrzab: m:10: note: no record holds 'barres' and the element count: the element block "
       "was looked for from here (after the support block) to the end of the file\n"},
      // The support block ends the file, with or without its last line feed: the note stays on
      // a line of the file.
      {essai.substr(0, essai.find("barres")),
       "wyrzab: m:9: note: no record holds 'barres' and the element count: the element block "
       "was looked for after the support block, which ends the file\n"},
      {"T\nnoeuds 1\n1 0. 0. 0.\nappuis 1\n1 1 DxDyDzRxRyRz",
       "wyrzab: m:5: note: no record holds 'barres' and the element count: the element block "
       "was looked for after the support block, which ends the file\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    FichierWyr fichier(c.texte);
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    Diagnostics diagnostics;
    EXPECT_THROW(lire_donnees_wyr(fichier, console, modele, {}, &diagnostics), ArretProgramme);
    EXPECT_EQ(diagnostics.ligne_note("m"), c.note);
  }
}

}  // namespace
}  // namespace wyrzab
