// SPDX-License-Identifier: MIT
#include "lire_lignes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "modele.h"

namespace wyrzab {
namespace {

using Six = std::array<double, 6>;
using Appel = std::function<void(LecteurWyr&)>;

// A reader over a file held in a string, its console lines kept.
struct Banc {
  explicit Banc(std::string texte)
      : contenu(std::move(texte)), fichier(contenu), console(ecran), lecteur(fichier, console) {}
  std::string contenu;
  FichierWyr fichier;
  std::ostringstream ecran;
  Console console;
  LecteurWyr lecteur;

  [[nodiscard]] std::string lignes() const { return ecran.str(); }
};

// Expected console output, one line per entry.
std::string console_attendue(std::initializer_list<std::string_view> lignes) {
  std::string texte;
  for (const auto ligne : lignes) (texte += ligne) += "\r\n";
  return texte;
}

// What a stop leaves on the console; fails the test when the call does not stop.
std::string lignes_de_l_arret(const std::string& contenu, const Appel& lecture) {
  Banc banc(contenu);
  EXPECT_THROW(lecture(banc.lecteur), ArretProgramme) << contenu;
  return banc.lignes();
}

// ---------------------------------------------------------------------------------------------
// Nodes

struct CasNoeud {
  std::string enregistrement;
  std::int32_t nuno;
  std::array<double, 3> coor;
};

// Every record is followed by the node 99: a skipped record lets the reader take it.
TEST(LireLigneNoeud, TakesOneIntegerAndThreeRealsAndSkipsTheRest) {
  const std::array<double, 3> suivant{9.0, 9.0, 9.0};
  const std::vector<CasNoeud> cas = {
      {"12 0.0 1.5 -2.E3", 12, {0.0, 1.5, -2000.0}},
      {"   +12    1.   .5E1  3.  ", 12, {1.0, 5.0, 3.0}},
      {"-12 1. 2. 3.", -12, {1.0, 2.0, 3.0}},
      {"12 0 0 0", 99, suivant},         // whole numbers are not reals
      {"12 1.5e3 0. 0.", 99, suivant},   // a lower-case exponent is not a term
      {"12 1.5D3 0. 0.", 99, suivant},   // a D exponent is not a plain real
      {"12 1. 2. 3. fin", 99, suivant},  // a fifth zone
      {"12. 1. 2. 3.", 99, suivant},     // a node number with a point
      {"$ num x y z", 99, suivant},
      {"", 99, suivant},
  };
  for (const auto& [enregistrement, nuno, coor] : cas) {
    Banc banc(enregistrement + "\n99 9. 9. 9.\n");
    std::int32_t lu = -1;
    std::array<double, 3> coor_lues{7.0, 7.0, 7.0};
    banc.lecteur.lire_ligne_noeud(1, lu, coor_lues);
    EXPECT_EQ(lu, nuno) << enregistrement;
    EXPECT_EQ(coor_lues, coor) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

// ---------------------------------------------------------------------------------------------
// Supports

struct CasAppui {
  std::string enregistrement;
  std::int32_t nuap;
  std::int32_t nunoap;
  Six blocages;
};

// Every record is followed by the perfect support 99 on node 98 with Rz blocked.
TEST(LireLigneAppui, PerfectSupportsAndTheRecordsSkipped) {
  const Six suivant{0, 0, 0, 0, 0, 1};
  const std::vector<CasAppui> cas = {
      {"12 45 Dx Dy Dz", 12, 45, {1, 1, 1, 0, 0, 0}},
      {"1 1 DxDyDzRxRyRz", 1, 1, {1, 1, 1, 1, 1, 1}},
      {"7 8 Rz bloque, puis Dx", 7, 8, {1, 0, 0, 0, 0, 1}},
      {"7 8 RyRy", 7, 8, {0, 0, 0, 0, 1, 0}},
      {"-7 +8 Rx", -7, 8, {0, 0, 0, 1, 0, 0}},
      // A heading naming the degrees of freedom is not a support.
      {"$ num noeud Dx Dy Dz Rx Ry Rz", 99, 98, suivant},
      {"Dx 12 45", 99, 98, suivant},
      {"12 Dx 45", 99, 98, suivant},
      {"12. 45 Dx", 99, 98, suivant},
      {"Dx", 99, 98, suivant},
      {"12 45 dx dy", 99, 98, suivant},  // lower case is no degree of freedom
      {"12 45", 99, 98, suivant},
  };
  for (const auto& [enregistrement, nuap, nunoap, blocages] : cas) {
    Banc banc(enregistrement + "\n99 98 Rz\n");
    std::int32_t lu_nuap = -1;
    std::int32_t lu_nunoap = -1;
    std::int32_t parfait = -1;
    std::array<double, 21> carap{};
    carap.fill(5.0);  // an elastic support read into this slot before
    banc.lecteur.lire_ligne_appui(1, lu_nuap, lu_nunoap, carap, parfait);
    std::array<double, 21> attendu{};
    std::copy(blocages.begin(), blocages.end(), attendu.begin());
    EXPECT_EQ(lu_nuap, nuap) << enregistrement;
    EXPECT_EQ(lu_nunoap, nunoap) << enregistrement;
    EXPECT_EQ(parfait, 1) << enregistrement;
    EXPECT_EQ(carap, attendu) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

TEST(LireLigneAppui, ElasticSupportFillsTheUpperTriangleRowByRow) {
  Banc banc(
      "titre\n"
      "12 45 1.0E6 1. 2. 3. 4. 5.\n"
      "1.0E6 0. 0. 0. 6.\n"
      "1.0E6 0. 0 7\n"  // continuation records take whole numbers too
      "1.0E9 0. 0.\n"
      "1.0E9 8.\n"
      "1.0E9\n"
      "13 46 Dx\n");
  std::int32_t nuap = 0;
  std::int32_t nunoap = 0;
  std::int32_t parfait = -1;
  std::array<double, 21> carap{};
  banc.lecteur.lire_ligne_appui(1, nuap, nunoap, carap, parfait);
  EXPECT_EQ(nuap, 12);
  EXPECT_EQ(nunoap, 45);
  EXPECT_EQ(parfait, 0);
  const std::array<double, 21> attendu{1.0E6, 1, 2, 3, 4,     5, 1.0E6, 0,     0, 0,    6,
                                       1.0E6, 0, 0, 7, 1.0E9, 0, 0,     1.0E9, 8, 1.0E9};
  EXPECT_EQ(carap, attendu);
  banc.lecteur.lire_ligne_appui(2, nuap, nunoap, carap, parfait);
  EXPECT_EQ(nuap, 13);
  EXPECT_EQ(parfait, 1);
  EXPECT_EQ(banc.lignes(), "");
}

// Stiffness terms written as whole numbers do not make a first record: the record and the five
// meant to follow it are skipped, and the slot takes the next support.
TEST(LireLigneAppui, FirstRecordOfWholeNumbersIsSkippedWithItsGroup) {
  Banc banc("12 45 1000000 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0\n0 0 0\n0 0\n0\n13 46 Dy\n");
  std::int32_t nuap = 0;
  std::int32_t nunoap = 0;
  std::int32_t parfait = 0;
  std::array<double, 21> carap{};
  banc.lecteur.lire_ligne_appui(1, nuap, nunoap, carap, parfait);
  EXPECT_EQ(nuap, 13);
  EXPECT_EQ(nunoap, 46);
  EXPECT_EQ(carap[1], 1.0);
}

TEST(LireLigneAppui, ContinuationRecordOfTheWrongLengthStops) {
  const std::string premier = "12 45 1.0E6 0. 0. 0. 0. 0.\n";
  const Appel appui = [](LecteurWyr& lecteur) {
    std::int32_t nuap = 0;
    std::int32_t nunoap = 0;
    std::int32_t parfait = 0;
    std::array<double, 21> carap{};
    lecteur.lire_ligne_appui(3, nuap, nunoap, carap, parfait);
  };
  const std::string arret = console_attendue({" lecture appui            3  : groupe incomplet"});
  for (const std::string suite : {"1. 0. 0. 0. 0.\n1. 0. 0. 0. 0.\n",  // record 3 with 5 terms
                                  "\n",                                // an empty record 2
                                  "1. 0. 0. 0. 0.\n1. 0. 0. 0.\n1. 0. 0.\n1. 0.\n1. 0.\n"}) {
    EXPECT_EQ(lignes_de_l_arret(premier + suite, appui), arret) << suite;
  }
}

TEST(LireLigneAppui, EndOfFileInsideAGroupKeepsTheTermsRead) {
  Banc banc("12 45 1. 2. 3. 4. 5. 6.\n7. 8. 9. 10. 11.\n");
  std::int32_t nuap = 0;
  std::int32_t nunoap = 0;
  std::int32_t parfait = -1;
  std::array<double, 21> carap{};
  banc.lecteur.lire_ligne_appui(1, nuap, nunoap, carap, parfait);
  EXPECT_EQ(nuap, 12);
  EXPECT_EQ(nunoap, 45);
  EXPECT_EQ(parfait, 0);
  const std::array<double, 21> attendu{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(carap, attendu);
  EXPECT_EQ(banc.lignes(),
            console_attendue({" fin de fichier", " lecture appui            1  : erreur lecture"}));
}

// ---------------------------------------------------------------------------------------------
// Element geometry

struct CasGeometrie {
  std::string enregistrement;
  std::int32_t nuel;
  std::array<std::int32_t, 2> nume;
  double beta;
  Six exce;
};

// Every record is followed by the element 99 from node 1 to node 2.
TEST(LireLigneGeoElements, FiveAndElevenZoneFormsAndTheRecordsSkipped) {
  const CasGeometrie suivant{"", 99, {1, 2}, 0.0, {}};
  const auto saute = [&](std::string enregistrement) {
    auto cas = suivant;
    cas.enregistrement = std::move(enregistrement);
    return cas;
  };
  const std::vector<CasGeometrie> cas = {
      {"7 1 2 0. 0.", 7, {1, 2}, 0.0, {}},
      {"7 1 2 0. 90. 0. 0. 0.5 0. 0. 0.5", 7, {1, 2}, 90.0, {0, 0, 0.5, 0, 0, 0.5}},
      {"-7 +1 2 0. 0. Ry Rz", -7, {1, 2}, 0.0, {}},
      {"7 1 2 0.Ry 45.Rz", 7, {1, 2}, 45.0, {}},
      {"7 1 2 1.0E999 30.", 7, {1, 2}, 30.0, {}},  // zone 4 is not kept, so never decoded
      saute("7 1 2 0. 90"),
      saute("7 1 2 0. 0. Rx"),
      saute("7 1 2 0. 0. ry"),
      saute("7 1 2 0. 0. 0."),
      saute("7 1 2 0 0."),
      saute("7. 1 2 0. 0."),
      saute("7 1 2 0. 0. 0. 0. 0. 0. 0. 0. 0."),
  };
  for (const auto& [enregistrement, nuel, nume, beta, exce] : cas) {
    Banc banc(enregistrement + "\n99 1 2 0. 0.\n");
    std::int32_t lu_nuel = -1;
    std::array<std::int32_t, 2> lu_nume{-1, -1};
    double lu_beta = -1.0;
    Six lu_exce{};
    lu_exce.fill(-1.0);
    std::int64_t lu_ligne = -1;
    banc.lecteur.lire_ligne_geo_elements(1, lu_nuel, lu_nume, lu_beta, lu_exce, lu_ligne);
    EXPECT_EQ(lu_nuel, nuel) << enregistrement;
    // The line of the record taken: the first, or the second when the first is skipped.
    EXPECT_EQ(lu_ligne, nuel == 99 ? 2 : 1) << enregistrement;
    EXPECT_EQ(lu_nume, nume) << enregistrement;
    EXPECT_EQ(lu_beta, beta) << enregistrement;
    EXPECT_EQ(lu_exce, exce) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

// ---------------------------------------------------------------------------------------------
// Element sections

struct CasSection {
  std::string enregistrement;
  std::int32_t nuelc;
  Six carac;
};

// Every record is followed by the section of element 99.
TEST(LireLigneMecaElements, SevenAndTwelveZoneFormsAndTheRecordsSkipped) {
  const Six suivant{1, 1, 1, 1, 1, 1};
  const std::vector<CasSection> cas = {
      {"12 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5",
       12,
       {0.01, 0.008, 0.008, 2.0E-5, 1.0E-5, 1.0E-5}},
      // The long form keeps ax, ix, iy, iz; its zones 6 to 12 are not kept, so never decoded.
      {"12 0.01 2.0E-5 1.0E-5 3.0E-5 a 1.0E999 0 x y z 5",
       12,
       {0.01, 0, 0, 2.0E-5, 1.0E-5, 3.0E-5}},
      {"12 0 0.008 0.008 2.0E-5 1.0E-5 1.0E-5", 99, suivant},
      {"12 0.01 2.0E-5 1 3.0E-5 a b c d e f g", 99, suivant},
      {"Ex 1. 1. 1. 1. 1. 1.", 99, suivant},  // a stray end record
      {"Mi 1. 1. 1. 1. 1. 1.", 99, suivant},
      {"12 1. 1. 1. 1. 1. 1. 1.", 99, suivant},
  };
  for (const auto& [enregistrement, nuelc, carac] : cas) {
    Banc banc(enregistrement + "\n99 1. 1. 1. 1. 1. 1.\n");
    std::int32_t lu = -1;
    Six lues{};
    lues.fill(-1.0);
    banc.lecteur.lire_ligne_meca_elements(1, lu, lues);
    EXPECT_EQ(lu, nuelc) << enregistrement;
    EXPECT_EQ(lues, carac) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

// ---------------------------------------------------------------------------------------------
// Varying groups, the same for sections and stresses

std::int32_t lire_section(LecteurWyr& lecteur, int iele, Six& valeurs) {
  std::int32_t nuelc = -1;
  lecteur.lire_ligne_meca_elements(iele, nuelc, valeurs);
  return nuelc;
}

// The values of a stress line, compared as a section's six: the cases below serve both readers.
std::int32_t lire_contrainte(LecteurWyr& lecteur, int iele, Six& valeurs) {
  LigneContrainte ligne;
  EXPECT_FALSE(lecteur.lire_ligne_contraintes_elements(iele, ligne));
  std::copy_n(ligne.caracg.begin(), std::min(valeurs.size(), ligne.caracg.size()), valeurs.begin());
  return ligne.nuelcg;
}

using LectureGroupe = std::int32_t (*)(LecteurWyr&, int, Six&);
constexpr std::array<LectureGroupe, 2> lectures_de_groupe{lire_section, lire_contrainte};

struct CasGroupe {
  std::string enregistrements;
  Six valeurs;
};

// Every group is followed by the single record of element 99, which the next call must take.
TEST(VaryingGroups, MiddleValuesOrTheMeanOfOriginAndEnd) {
  const std::vector<CasGroupe> cas = {
      {"12 Or 2. 2. 2. 2. 2. 2.\nEx 4. 4. 4. 4. 4. 6.\n", {3, 3, 3, 3, 3, 4}},
      {"12 Or 2. 2. 2. 2. 2. 2.\nMi 5. 5. 5. 5. 5. 5.\nEx 4. 4. 4. 4. 4. 4.\n", {5, 5, 5, 5, 5, 5}},
      {"12 Or-2. 2. 2. 2. 2. 2.\nEx-4. 4. 4. 4. 4. 4.\n", {-3, 3, 3, 3, 3, 3}},  // glued words
      {"12 P 2. 2. 2. 2. 2. 2.\nEx 0 0 0 0 0 0\n", {1, 1, 1, 1, 1, 1}},  // any name, whole numbers
      {"12 Or 2. 2. 2. 2. 2. 2.\nm 4. 4. 4. 4. 4. 4.\n", {3, 3, 3, 3, 3, 3}},  // only M is middle
      // The end record after a middle one is not kept, so never decoded.
      {"12 Or 2. 2. 2. 2. 2. 2.\nMi 5. 5. 5. 5. 5. 5.\nEx 1.0E999 a b c d e\n", {5, 5, 5, 5, 5, 5}},
  };
  for (const auto lecture : lectures_de_groupe) {
    for (const auto& [enregistrements, valeurs] : cas) {
      Banc banc(enregistrements + "99 1. 1. 1. 1. 1. 1.\n");
      Six lues{};
      EXPECT_EQ(lecture(banc.lecteur, 1, lues), 12) << enregistrements;
      EXPECT_EQ(lues, valeurs) << enregistrements;
      EXPECT_EQ(lecture(banc.lecteur, 2, lues), 99) << enregistrements;
      EXPECT_EQ(banc.lignes(), "") << enregistrements;
    }
  }
}

TEST(VaryingGroups, EachGroupHasItsOwnValues) {
  for (const auto lecture : lectures_de_groupe) {
    Banc banc(
        "1 Or 2. 2. 2. 2. 2. 2.\nMi 8. 8. 8. 8. 8. 8.\nEx 4. 4. 4. 4. 4. 4.\n"
        "2 Or 0. 0. 0. 0. 0. 0.\nEx 2. 2. 2. 2. 2. 2.\n");
    Six lues{};
    EXPECT_EQ(lecture(banc.lecteur, 1, lues), 1);
    EXPECT_EQ(lues, (Six{8, 8, 8, 8, 8, 8}));
    EXPECT_EQ(lecture(banc.lecteur, 2, lues), 2);
    EXPECT_EQ(lues, (Six{1, 1, 1, 1, 1, 1}));
  }
}

// A record of another shape after an origin or a middle record is never swallowed as part of
// the group.
TEST(VaryingGroups, RecordOfTheWrongShapeInAGroupStops) {
  const std::string origine = "12 Or 2. 2. 2. 2. 2. 2.\n";
  const std::string milieu = "Mi 5. 5. 5. 5. 5. 5.\n";
  const std::vector<std::string> suites = {
      "Ex 4. 4. 4. 4. 4.\n",        // six zones
      "Ex 4. 4. 4. 4. 4. 4. 4.\n",  // eight zones
      "\n",
      "13 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n",  // the next element's record
      milieu + "13 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n",
      milieu + "Ex 4. 4. 4. 4. 4.\n",
  };
  const Appel section = [](LecteurWyr& lecteur) {
    Six valeurs{};
    lire_section(lecteur, 2, valeurs);
  };
  const Appel contrainte = [](LecteurWyr& lecteur) {
    LigneContrainte ligne;
    lecteur.lire_ligne_contraintes_elements(2, ligne);
  };
  for (const auto& suite : suites) {
    EXPECT_EQ(
        lignes_de_l_arret(origine + suite, section),
        console_attendue({" lecture caracteristiques element            2  : groupe incomplet"}));
    EXPECT_EQ(lignes_de_l_arret(origine + suite, contrainte),
              console_attendue({" lecture contraintes element            2  : groupe incomplet"}));
  }
}

// A header never ends a group, even when it has the shape of a second or end record.
TEST(LireLigneContraintesElements, HeaderInsideAGroupStops) {
  const std::string entete = "CONTRAINTE GENERALISEE AU POINT NUMERO 2 :\n";
  const Appel contrainte = [](LecteurWyr& lecteur) {
    LigneContrainte ligne;
    lecteur.lire_ligne_contraintes_elements(4, ligne);
  };
  const std::string arret =
      console_attendue({" lecture contraintes element            4  : groupe incomplet"});
  EXPECT_EQ(lignes_de_l_arret("12 Or 2. 2. 2. 2. 2. 2.\n" + entete, contrainte), arret);
  EXPECT_EQ(
      lignes_de_l_arret("12 Or 2. 2. 2. 2. 2. 2.\nMi 5. 5. 5. 5. 5. 5.\n" + entete, contrainte),
      arret);
}

struct CasFinDeGroupe {
  std::string enregistrements;
  std::int32_t numero;  // the element number the slot keeps
};

// The end of the file inside a group: the slot keeps the element number and zero values.
TEST(VaryingGroups, EndOfFileInsideAGroup) {
  const std::vector<CasFinDeGroupe> cas = {
      {"12 Or 2. 2. 2. 2. 2. 2.\n", 12},
      {"13 Or 2. 2. 2. 2. 2. 2.\nMi 5. 5. 5. 5. 5. 5.\n", 13},
  };
  for (const auto& [enregistrements, numero] : cas) {
    Banc section(enregistrements);
    Six valeurs{};
    valeurs.fill(-1.0);
    EXPECT_EQ(lire_section(section.lecteur, 1, valeurs), numero);
    EXPECT_EQ(valeurs, Six{});
    EXPECT_EQ(
        section.lignes(),
        console_attendue({" fin de fichier",
                          " lecture caracteristiques element            1  : erreur lecture"}));

    Banc contraintes(enregistrements);
    LigneContrainte ligne;
    EXPECT_TRUE(contraintes.lecteur.lire_ligne_contraintes_elements(1, ligne));
    EXPECT_EQ(ligne.nuelcg, numero);
    EXPECT_EQ(ligne.caracg, ValeursContrainte{});
    EXPECT_EQ(contraintes.lignes(), console_attendue({" fin de fichier"}));
  }
}

// ---------------------------------------------------------------------------------------------
// Stresses

struct CasContrainte {
  std::string enregistrement;
  std::int32_t nuelcg;
  ValeursContrainte caracg;
};

// Every record is followed by the group of element 99.
TEST(LireLigneContraintesElements, SingleRecordGroupsAndTheRecordsSkipped) {
  const ValeursContrainte suivant{1, 1, 1, 1, 1, 1};
  const std::vector<CasContrainte> cas = {
      {"5 1. 2. 3. 4. 5. 6.", 5, {1, 2, 3, 4, 5, 6}},
      {"5 0 2. 3. 4. 5. 6.", 99, suivant},      // a bare 0 is no real
      {"5 3. 2. 2. 2. 2. 2. 2.", 99, suivant},  // an origin record needs a name in zone 2
      {"Ex 1. 1. 1. 1. 1. 1.", 99, suivant},    // a stray end record
      {"POINT DE RAINTE 1 :", 99, suivant},     // RAINTE alone heads no block here
      {"  +5 -0.5 .25 7. +1.5 0.0 -2.", 5, {-0.5, 0.25, 7, 1.5, 0, -2}},
      {"0000000005 1. 2. 3. 4. 5. 6.5E0", 5, {1, 2, 3, 4, 5, 6.5}},
      {"5 1. 2. 3. 4. 5. 6.\t", 99, suivant},  // a tab belongs to the zone
  };
  for (const auto& [enregistrement, nuelcg, caracg] : cas) {
    Banc banc(enregistrement + "\n99 1. 1. 1. 1. 1. 1.\n");
    LigneContrainte ligne{-1, {}};
    EXPECT_FALSE(banc.lecteur.lire_ligne_contraintes_elements(1, ligne)) << enregistrement;
    EXPECT_EQ(ligne.nuelcg, nuelcg) << enregistrement;
    EXPECT_EQ(ligne.caracg, caracg) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

// A value zone near the one-record form: plain decimals most often, and the kinds that leave a
// record to the zones (exponents, whole numbers, too long, not a number).
std::string zone_au_hasard(std::mt19937& alea) {
  std::uniform_int_distribution<int> tirage(0, 99);
  const auto chiffres = [&](int max) {
    std::string texte(static_cast<std::size_t>(tirage(alea) % (max + 1)), '0');
    for (auto& c : texte) c = static_cast<char>('0' + tirage(alea) % 10);
    return texte;
  };
  const std::string signe = tirage(alea) < 70 ? "" : tirage(alea) < 50 ? "-" : "+";
  const int sorte = tirage(alea);
  if (sorte < 70) return signe + chiffres(5) + "." + chiffres(5);
  if (sorte < 73) return signe + chiffres(12) + "." + chiffres(12);
  if (sorte < 76) return signe + "1." + std::string(21 + static_cast<std::size_t>(sorte % 3), '0');
  if (sorte < 82) return signe + "1." + chiffres(2) + "E-" + chiffres(3);
  if (sorte < 88) return signe + chiffres(11);
  const std::string_view autres[] = {"x", "1.2.3", ".", "-", "1,5", "1.5\t", "1.0D2", "Mi"};
  return std::string(autres[tirage(alea) % 8]);
}

// The stress reader takes most records in one pass; the section reader always cuts them into
// zones. On records near the one-record form both take the same element and values, or both skip
// the record, or both stop.
TEST(LireLigneContraintesElements, AgreesWithTheSectionReaderOnRandomRecords) {
  std::mt19937 alea(2024);
  std::uniform_int_distribution<int> nombre_de_valeurs(5, 7);
  for (int essai = 0; essai < 3000; ++essai) {
    std::string enregistrement = essai % 10 == 0 ? "2147483648" : std::to_string(essai % 500);
    for (int k = nombre_de_valeurs(alea); k > 0; --k) {
      enregistrement += ' ';
      enregistrement += zone_au_hasard(alea);
    }
    const std::string contenu = enregistrement + "\n99 1. 1. 1. 1. 1. 1.\n";
    Banc section(contenu);
    Six attendues{};
    std::int32_t attendu = -1;
    bool arret_section = false;
    try {
      attendu = lire_section(section.lecteur, 1, attendues);
    } catch (const ArretProgramme&) {
      arret_section = true;
    }
    Banc contraintes(contenu);
    LigneContrainte ligne;
    bool arret_contraintes = false;
    try {
      contraintes.lecteur.lire_ligne_contraintes_elements(1, ligne);
    } catch (const ArretProgramme&) {
      arret_contraintes = true;
    }
    ASSERT_EQ(arret_contraintes, arret_section) << enregistrement;
    if (arret_section) continue;
    EXPECT_EQ(ligne.nuelcg, attendu) << enregistrement;
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ligne.caracg[k]),
                std::bit_cast<std::uint64_t>(attendues[k]))
          << enregistrement;
    }
  }
}

// A stress line whose values are only checked (they are read again later) gives the element
// number, the stops, the console lines and the records consumed of a line decoded in full.
TEST(LireLigneContraintesElements, CheckingTheValuesAgreesWithDecodingThem) {
  std::mt19937 alea(911);
  std::uniform_int_distribution<int> nombre_de_valeurs(5, 7);
  std::uniform_int_distribution<int> blancs(1, 2);
  int verifiees = 0;
  for (int essai = 0; essai < 6000; ++essai) {
    std::string enregistrement = essai % 10 == 0 ? "2147483648" : std::to_string(essai % 500);
    for (int k = nombre_de_valeurs(alea); k > 0; --k) {
      enregistrement += std::string(static_cast<std::size_t>(blancs(alea)), ' ');
      enregistrement += zone_au_hasard(alea);
    }
    const std::string contenu = enregistrement + "\n99 1. 1. 1. 1. 1. 1.\n";
    struct Lu {
      bool arret = false;
      bool stop = false;
      std::int32_t nuelcg = -1;
      std::string console;
      std::int64_t ligne = 0;
    };
    auto lire_une = [&contenu](bool valeurs) {
      Banc banc(contenu);
      Lu lu;
      LigneContrainte ligne;
      try {
        lu.arret = banc.lecteur.lire_ligne_contraintes_elements(1, ligne, valeurs);
        lu.nuelcg = ligne.nuelcg;
      } catch (const ArretProgramme&) {
        lu.stop = true;
      }
      lu.console = banc.lignes();
      lu.ligne = banc.fichier.numero_ligne();
      return lu;
    };
    const Lu decodee = lire_une(true);
    const Lu verifiee = lire_une(false);
    ASSERT_EQ(verifiee.stop, decodee.stop) << enregistrement;
    EXPECT_EQ(verifiee.arret, decodee.arret) << enregistrement;
    EXPECT_EQ(verifiee.nuelcg, decodee.nuelcg) << enregistrement;
    EXPECT_EQ(verifiee.console, decodee.console) << enregistrement;
    EXPECT_EQ(verifiee.ligne, decodee.ligne) << enregistrement;
    std::int32_t numero = 0;
    if (lxs_verification_decimale(enregistrement, numero, reels_par_contrainte)) ++verifiees;
  }
  EXPECT_GT(verifiees, 300);  // the masks settle many of the records
}

TEST(LireLigneContraintesElements, NextHeaderEndsTheBlockAndIsGivenBack) {
  Banc banc("commentaire\nCONTRAINTE POINT 2 :\n");
  LigneContrainte ligne{7, {1, 1, 1, 1, 1, 1}};
  EXPECT_TRUE(banc.lecteur.lire_ligne_contraintes_elements(1, ligne));
  EXPECT_EQ(ligne.nuelcg, 0);
  EXPECT_EQ(ligne.caracg, ValeursContrainte{});
  Enregistrement suivant;
  ASSERT_EQ(banc.fichier.lire(suivant), Lecture::enregistrement);
  EXPECT_EQ(test::utile(suivant), "CONTRAINTE POINT 2 :");
  EXPECT_EQ(banc.lignes(), "");
}

// ---------------------------------------------------------------------------------------------
// Materials

void lire_materiau(LecteurWyr& lecteur, int iele, std::int32_t& nuelm,
                   std::array<double, 4>& caram) {
  lecteur.lire_ligne_materiaux_elements(iele, nuelm, caram);
}

TEST(LireLigneMateriauxElements, FirstCallLooksForTheKeyword) {
  // Records before the keyword are not material records, whatever their shape.
  Banc banc("1 1. 1. 1. 1.\nmateriaux\n  voir MATERIAUX ci-dessous\n2 2.1E8 0.3 78.5 1.2E-5\n");
  std::int32_t nuelm = -1;
  std::array<double, 4> caram{};
  lire_materiau(banc.lecteur, 1, nuelm, caram);
  EXPECT_EQ(nuelm, 2);
  EXPECT_EQ(caram, (std::array<double, 4>{2.1E8, 0.3, 78.5, 1.2E-5}));

  const Appel premier = [](LecteurWyr& lecteur) {
    std::int32_t n = 0;
    std::array<double, 4> valeurs{};
    lire_materiau(lecteur, 1, n, valeurs);
  };
  EXPECT_EQ(lignes_de_l_arret("1 1. 1. 1. 1.\nmateriaux\n", premier),
            console_attendue({" fin de fichier", " mot clef MATERIAUX non trouve"}));
}

struct CasMateriau {
  std::string enregistrement;
  std::int32_t nuelm;
  std::array<double, 4> caram;
};

// Calls after the first do not look for the keyword. Every record is followed by element 99.
TEST(LireLigneMateriauxElements, FiveAndSixZoneFormsAndTheRecordsSkipped) {
  const std::array<double, 4> acier{2.1E5, 0.3, 78.5, 1.2E-5};
  const std::array<double, 4> suivant{1, 1, 1, 1};
  const std::vector<CasMateriau> cas = {
      {"12 2.1E5 0.3 78.5 1.2E-5", 12, acier},
      {"+12 3 2.1E5 0.3 78.5 1.2E-5", 12, acier},
      {"-12 99999999999 2.1E5 0.3 78.5 1.2E-5", -12, acier},  // zone 2 is not kept
      {"12 210. 0.3 78.5 1.2E-5", 12, {210, 0.3, 78.5, 1.2E-5}},
      {"12 210 0.3 78.5 1.2E-5", 99, suivant},
      {"12 2.1e5 0.3 78.5 1.2E-5", 99, suivant},
      {"12 2.1D5 0.3 78.5 1.2E-5", 99, suivant},
      {"12. 2.1E5 0.3 78.5 1.2E-5", 99, suivant},
      {"12 3. 2.1E5 0.3 78.5 1.2E-5", 99, suivant},
      {"12 3 4 2.1E5 0.3 78.5 1.2E-5", 99, suivant},
      {"MATERIAUX", 99, suivant},
  };
  for (const auto& [enregistrement, nuelm, caram] : cas) {
    Banc banc(enregistrement + "\n99 1. 1. 1. 1.\n");
    std::int32_t lu = -1;
    std::array<double, 4> lues{-1, -1, -1, -1};
    lire_materiau(banc.lecteur, 2, lu, lues);
    EXPECT_EQ(lu, nuelm) << enregistrement;
    EXPECT_EQ(lues, caram) << enregistrement;
    EXPECT_EQ(banc.lignes(), "") << enregistrement;
  }
}

// ---------------------------------------------------------------------------------------------
// Every reader

struct CasLecteur {
  std::string nom;
  Appel lire;  // one call for the slot `iele`, stored nowhere
};

std::vector<CasLecteur> lecteurs(int slot) {
  return {
      {"noeud",
       [slot](LecteurWyr& l) {
         std::int32_t n = 0;
         std::array<double, 3> v{};
         l.lire_ligne_noeud(slot, n, v);
       }},
      {"appui",
       [slot](LecteurWyr& l) {
         std::int32_t a = 0, b = 0, p = 0;
         std::array<double, 21> v{};
         l.lire_ligne_appui(slot, a, b, v, p);
       }},
      {"geometrie",
       [slot](LecteurWyr& l) {
         std::int32_t n = 0;
         std::array<std::int32_t, 2> nume{};
         double beta = 0;
         Six exce{};
         std::int64_t ligne = 0;
         l.lire_ligne_geo_elements(slot, n, nume, beta, exce, ligne);
       }},
      {"section",
       [slot](LecteurWyr& l) {
         Six v{};
         lire_section(l, slot, v);
       }},
      {"materiau",
       [slot](LecteurWyr& l) {
         std::int32_t n = 0;
         std::array<double, 4> v{};
         lire_materiau(l, slot, n, v);
       }},
  };
}

// The end of the file while looking for a record, then a read error for the next slot.
TEST(EveryReader, EndOfTheFileLeavesEmptySlotsWithOneLineEach) {
  const std::vector<std::string> prefixes = {
      "lecture noeud ", "lecture appui ", "lecture geometrie element ",
      "lecture caracteristiques element ", "lecture materiaux element "};
  const auto avant = lecteurs(2);
  const auto apres = lecteurs(3);
  for (std::size_t i = 0; i < avant.size(); ++i) {
    Banc banc("titre\n");
    avant[i].lire(banc.lecteur);
    apres[i].lire(banc.lecteur);
    EXPECT_EQ(
        banc.lignes(),
        console_attendue({" fin de fichier", " " + prefixes[i] + "           2  : erreur lecture",
                          " erreur i/o", " " + prefixes[i] + "           3  : erreur lecture"}))
        << avant[i].nom;
  }
  Banc banc("titre\n");
  LigneContrainte ligne{5, {1, 1, 1, 1, 1, 1}};
  EXPECT_TRUE(banc.lecteur.lire_ligne_contraintes_elements(2, ligne));
  EXPECT_EQ(ligne.nuelcg, 0);
  EXPECT_EQ(ligne.caracg, ValeursContrainte{});
  EXPECT_TRUE(banc.lecteur.lire_ligne_contraintes_elements(3, ligne));
  EXPECT_EQ(banc.lignes(), console_attendue({" fin de fichier", " erreur i/o"}));
}

TEST(EveryReader, SlotsAreClearedEvenWhenNothingIsRead) {
  Banc banc("");
  std::int32_t nombre = 5;
  std::int32_t autre = 5;
  std::int32_t parfait = 5;
  std::array<double, 3> coor{5, 5, 5};
  banc.lecteur.lire_ligne_noeud(1, nombre, coor);
  EXPECT_EQ(nombre, 0);
  EXPECT_EQ(coor, (std::array<double, 3>{}));

  nombre = 5;
  std::array<double, 21> carap{};
  carap.fill(5);
  banc.lecteur.lire_ligne_appui(1, nombre, autre, carap, parfait);
  EXPECT_EQ(nombre, 0);
  EXPECT_EQ(autre, 0);
  EXPECT_EQ(parfait, 0);
  EXPECT_EQ(carap, (std::array<double, 21>{}));

  nombre = 5;
  std::array<std::int32_t, 2> nume{5, 5};
  double beta = 5;
  Six six{};
  six.fill(5);
  std::int64_t ligne = 5;
  banc.lecteur.lire_ligne_geo_elements(1, nombre, nume, beta, six, ligne);
  EXPECT_EQ(nombre, 0);
  EXPECT_EQ(ligne, 0);
  EXPECT_EQ(nume, (std::array<std::int32_t, 2>{}));
  EXPECT_EQ(beta, 0.0);
  EXPECT_EQ(six, Six{});

  nombre = 5;
  six.fill(5);
  banc.lecteur.lire_ligne_meca_elements(1, nombre, six);
  EXPECT_EQ(nombre, 0);
  EXPECT_EQ(six, Six{});

  nombre = 5;
  std::array<double, 4> caram{5, 5, 5, 5};
  banc.lecteur.lire_ligne_materiaux_elements(2, nombre, caram);
  EXPECT_EQ(nombre, 0);
  EXPECT_EQ(caram, (std::array<double, 4>{}));
}

struct CasIllisible {
  std::size_t lecteur;  // position in lecteurs()
  std::string contenu;
  std::string ligne;
};

// A stored value that does not decode stops the run; nothing is stored in its place.
TEST(EveryReader, ValueThatDoesNotDecodeStops) {
  const std::string trop_long = "1.00000000000000000000001";  // 25 characters
  const std::string reels = " 1. 1. 1. 1. 1. 1.";
  const std::vector<CasIllisible> cas = {
      {0, "2147483648 0. 0. 0.", "lecture noeud "},
      {0, "1 1.0E287 0. 0.", "lecture noeud "},
      {0, "1 0. " + trop_long + " 0.", "lecture noeud "},
      {1, "1 99999999999 Dx", "lecture appui "},
      {1, "1 1 1. 1. 1. 1. 1. 1.0E287", "lecture appui "},
      {1, "1 1 1. 1. 1. 1. 1. 1.\n1. 1. 1. x 1.", "lecture appui "},
      {1, "1 1 1. 1. 1. 1. 1. 1.\n1. 1. 1. 1. 1.\n1. 1. 1. 1.\n1. 1. 1.\n1. 1.\n1.0E287",
       "lecture appui "},
      {2, "1 2 3 0. 1.0E287", "lecture geometrie element "},
      {2, "-2147483648 2 3 0. 0.", "lecture geometrie element "},
      {2, "1 2 3 0. 0. 0. 0. 0. 0. 0. " + trop_long, "lecture geometrie element "},
      {3, "1" + reels.substr(0, 15) + " 1.0E287", "lecture caracteristiques element "},
      {3, "1 1. 1. 1. 1.0E287 a b c d e f g", "lecture caracteristiques element "},
      // The origin values are checked even when a middle record follows.
      {3, "1 Or 1.0E287 1. 1. 1. 1. 1.\nMi" + reels + "\nEx" + reels,
       "lecture caracteristiques element "},
      {3, "1 Or" + reels + "\nEx 1. 1. 1. 1. 1. x", "lecture caracteristiques element "},
      {4, "1 1. 1. 1. 1.0E287", "lecture materiaux element "},
      {4, "2147483648 3 1. 1. 1. 1.", "lecture materiaux element "},
  };
  const auto lire = lecteurs(2);
  for (const auto& [lecteur, contenu, ligne] : cas) {
    EXPECT_EQ(lignes_de_l_arret(contenu + "\n", lire[lecteur].lire),
              console_attendue({" " + ligne + "           2  : valeur illisible"}))
        << contenu;
  }
  const Appel contrainte = [](LecteurWyr& lecteur) {
    LigneContrainte ligne;
    lecteur.lire_ligne_contraintes_elements(7, ligne);
  };
  const std::string arret =
      console_attendue({" lecture contraintes element            7  : valeur illisible"});
  for (const std::string& contenu : std::vector<std::string>{
           "1 1. 1. 1. 1. 1. 1.0E287\n", "1 1. 1. 1. 1. 1. " + trop_long + "\n",
           "2147483648 1. 1. 1. 1. 1. 1.\n", "1 Or 1.0E287 1. 1. 1. 1. 1.\nEx 1. 1. 1. 1. 1. 1.\n",
           "1 Or 1. 1. 1. 1. 1. 1.\nMi 1. 1. 1. 1. 1. 1.E\nEx 1. 1. 1. 1. 1. 1.\n"}) {
    EXPECT_EQ(lignes_de_l_arret(contenu, contrainte), arret) << contenu;
  }
}

// ---------------------------------------------------------------------------------------------
// Warnings on the records passed over

// Each record passed over before an entry of its block: one that starts with an integer gets a
// warning naming the form expected and the zone that does not fit; headings and comments none.
TEST(TousLesLecteurs, RecordsPassedOverThatLookLikeEntriesAreExplained) {
  struct Cas {
    std::string enregistrement;
    Appel lecture;
    std::string entree;  // an entry of the block, taken after the record
    std::string avertissement;
  };
  std::int32_t n = 0;
  std::int32_t m = 0;
  std::array<double, 3> coor{};
  std::array<std::int32_t, 2> nume{};
  std::array<double, 21> carap{};
  Six six{};
  std::array<double, 4> quatre{};
  double beta = 0;
  std::int64_t ligne = 0;
  LigneContrainte contrainte;
  const Appel noeud = [&](LecteurWyr& l) { l.lire_ligne_noeud(1, n, coor); };
  const Appel appui = [&](LecteurWyr& l) { l.lire_ligne_appui(1, n, m, carap, n); };
  const Appel geometrie = [&](LecteurWyr& l) {
    l.lire_ligne_geo_elements(1, n, nume, beta, six, ligne);
  };
  const Appel section = [&](LecteurWyr& l) { l.lire_ligne_meca_elements(1, n, six); };
  // Slot 2: only the first call looks for the keyword.
  const Appel materiau = [&](LecteurWyr& l) { l.lire_ligne_materiaux_elements(2, n, quatre); };
  const Appel contraintes = [&](LecteurWyr& l) {
    l.lire_ligne_contraintes_elements(1, contrainte);
  };
  const std::string noeud_attendu = "node record expected (integer, real, real, real): ";
  const std::vector<Cas> cas = {
      {"4 6,0 0. 0.", noeud, "1 0. 0. 0.",
       noeud_attendu + "zone 2 '6,0' is not a number: a decimal takes a point, not a comma"},
      {"4 6. 0. 0 ", noeud, "1 0. 0. 0.", noeud_attendu + "zone 4 '0' is an integer"},
      {"4 6. 0. 1.D0", noeud, "1 0. 0. 0.",
       noeud_attendu + "zone 4 '1.D0' is a real with a D exponent"},
      {"4 6. 0.", noeud, "1 0. 0. 0.", noeud_attendu + "3 zones instead of 4"},
      {"4", noeud, "1 0. 0. 0.", noeud_attendu + "1 zone instead of 4"},
      {"4 a. 0. 0.", noeud, "1 0. 0. 0.",
       noeud_attendu + "zone 2 'a.' is neither a number nor a name"},
      {"$ 1 2 3", noeud, "1 0. 0. 0.", ""},
      {"numero x y z", noeud, "1 0. 0. 0.", ""},
      {"-4 x 0. 0.", noeud, "1 0. 0. 0.", noeud_attendu + "zone 2 'x' is a name"},
      {"1 1 dx dy", appui, "1 1 Dx",
       "elastic support record expected (integer, integer, real, real, real, real, real, real): "
       "4 zones instead of 8, and no degree of freedom word Dx Dy Dz Rx Ry Rz"},
      {"12 45 1000000 0 0 0 0 0", appui, "1 1 Dx",
       "elastic support record expected (integer, integer, real, real, real, real, real, real): "
       "zone 3 '1000000' is an integer"},
      {"1 Dx", appui, "1 1 Dx",
       "perfect support record expected (integer, integer, degrees of freedom Dx Dy Dz Rx Ry "
       "Rz): zone 2 'Dx' is a name"},
      {"2 2 3 0. 90", geometrie, "1 1 2 0. 0.",
       "geometry record expected (integer, integer, integer, real, real): zone 5 '90' is an "
       "integer"},
      {"2 2 3 0. 90. Rx", geometrie, "1 1 2 0. 0.",
       "geometry record expected (integer, integer, integer, real, real): 6 zones instead of 5 "
       "or 11"},
      {"2 2 3 0. 0. 0. 0. 0.5 0. 0. 0,5", geometrie, "1 1 2 0. 0.",
       "geometry record expected (integer, integer, integer, real, real, real, real, real, real, "
       "real, real): zone 11 '0,5' is not a number: a decimal takes a point, not a comma"},
      {"1 0.01 0.008 0.008 2.0E-5 1.0E-5 1", section, "1 1. 1. 1. 1. 1. 1.",
       "section record expected (integer, real, real, real, real, real, real): zone 7 '1' is an "
       "integer"},
      {"1 Or 0.01 0.008 0.008 2.0E-5 1.0E-5 1", section, "1 1. 1. 1. 1. 1. 1.",
       "origin record of a varying section expected (integer, position word, real, real, real, "
       "real, real, real): zone 8 '1' is an integer"},
      {"1 0.01 0.008", section, "1 1. 1. 1. 1. 1. 1.",
       "section record expected (integer, real, real, real, real, real, real): 3 zones instead "
       "of 7, 8 or 12"},
      {"2 2.1e8 0.3 78.5 1.2E-5", materiau, "2 2.1E8 0.3 78.5 1.2E-5",
       "material record expected (integer, real, real, real, real): zone 2 '2.1e8' is not a "
       "number: an exponent takes an upper-case E"},
      {"2 1 2 2.1E8 0.3 78.5 1.2E-5", materiau, "2 2.1E8 0.3 78.5 1.2E-5",
       "material record expected (integer, integer, real, real, real, real): 7 zones instead of 5 "
       "or 6"},
      {"1 10. 0. 0 0. 0. 0.", contraintes, "1 1. 1. 1. 1. 1. 1.",
       "stress record expected (integer, real, real, real, real, real, real): zone 4 '0' is an "
       "integer"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.enregistrement);
    const std::string contenu = "titre\n" + c.enregistrement + "\n" + c.entree + "\n";
    FichierWyr fichier(contenu);
    std::ostringstream ecran;
    Console console(ecran);
    Diagnostics diagnostics;
    LecteurWyr lecteur(fichier, console, &diagnostics);
    EXPECT_NO_THROW(c.lecture(lecteur));
    const std::string attendu =
        c.avertissement.empty() ? "" : "wyrzab: m:2: warning: " + c.avertissement + "\n";
    EXPECT_EQ(diagnostics.lignes_avertissements("m"), attendu);
  }
}

}  // namespace
}  // namespace wyrzab
