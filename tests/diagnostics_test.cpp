// SPDX-License-Identifier: MIT
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "champs_zab.h"
#include "console.h"
#include "fichier_wyr.h"
#include "lire_donnees_wyr.h"
#include "modele.h"

namespace wyrzab {
namespace {

TEST(EcartDArrondi, TheInputValueWhatIsWrittenAndHowFarOff) {
  struct Cas {
    double valeur;
    std::string champ;
    std::optional<std::string> avertissement;
  };
  const Cas cas[] = {
      {7.85E-5, "   0.00008", "7.85E-5 is written as 0.00008 (1.9 % off)"},
      {-1.49E-5, "    -0.00001", "-1.49E-5 is written as -0.00001 (33 % off)"},
      {1E-6, "     0.00000", "1E-6 is written as 0.00000 (100 % off)"},
      {0.16667, "   0.167", "0.16667 is written as 0.167 (0.20 % off)"},
      {0.0123456, "   0.012", "0.0123456 is written as 0.012 (2.8 % off)"},
      {1.23456789, "     1.23457", std::nullopt},  // 2.6e-6 off
      {0.3, "   0.300", std::nullopt},
      {0.0, "     0.00000", std::nullopt},
      {1.0E6, "********", std::nullopt},  // out of format, reported otherwise
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.champ);
    EXPECT_EQ(ecart_d_arrondi(c.valeur, c.champ), c.avertissement);
  }
}

// The cheap test may let a value pass only when its field, as the writer renders it, is within
// a relative 1e-4: checked on values around every threshold it uses.
TEST(EcartDArrondi, TheCheapTestNeverPassesAValueItsFieldMoves) {
  std::mt19937_64 alea(17);
  std::uniform_real_distribution<double> mantisse(1.0, 10.0);
  std::uniform_int_distribution<int> exposant(-9, 4);
  std::uniform_int_distribution<int> decimales(0, 6);
  int controles = 0;
  for (int essai = 0; essai < 200000; ++essai) {
    const int d = (essai % 2 == 0) ? 5 : 3;
    double valeur = mantisse(alea) * std::pow(10.0, exposant(alea));
    // Values of few decimals, which the test lets pass without their field.
    if (essai % 3 == 0) {
      const double puissance = std::pow(10.0, decimales(alea));
      valeur = std::round(valeur * puissance) / puissance;
    }
    if (essai % 5 == 0) valeur = -valeur;
    std::string champ;
    ajouter_f(champ, valeur, 20, d);
    if (!peut_s_ecarter(valeur, d)) {
      EXPECT_EQ(ecart_d_arrondi(valeur, champ), std::nullopt) << valeur << " F20." << d;
    } else {
      ++controles;
    }
  }
  EXPECT_GT(controles, 1000);  // the values read back were many too
}

TEST(Diagnostics, WarningsInLineOrderAtMostTwentyOfEachKind) {
  Diagnostics diagnostics;
  for (int k = 25; k >= 1; --k) {
    diagnostics.avertir(SorteAvertissement::arrondi, 100 + k, "arrondi " + std::to_string(k));
  }
  diagnostics.avertir(SorteAvertissement::noeud_absent, 3, "absent");
  diagnostics.avertir(SorteAvertissement::en_trop, 0, "sans ligne");
  EXPECT_EQ(diagnostics.nombre_avertissements(), 27);
  std::string attendu =
      "wyrzab: m.wyr:0: warning: sans ligne\n"
      "wyrzab: m.wyr:3: warning: absent\n";
  // The first twenty found are kept: those of lines 125 down to 106.
  for (int k = 6; k <= 25; ++k) {
    attendu += "wyrzab: m.wyr:" + std::to_string(100 + k) + ": warning: arrondi " +
               std::to_string(k) + "\n";
  }
  attendu += "wyrzab: m.wyr: warning: 5 more values rounded by their fields not shown\n";
  EXPECT_EQ(diagnostics.lignes_avertissements("m.wyr"), attendu);
  EXPECT_EQ(diagnostics.ligne_note("m.wyr"), "");
}

TEST(Diagnostics, NoteAtTheBlockThatRanShortFirst) {
  Diagnostics diagnostics;
  diagnostics.ouvrir_bloc(Bloc::noeuds, 2, 3);
  diagnostics.ouvrir_bloc(Bloc::geometrie, 9, 1);
  diagnostics.fin_de_fichier(1);
  diagnostics.ouvrir_bloc(Bloc::sections, 9, 1);
  diagnostics.fin_de_fichier(1);  // met in turn: not the block that ran short
  EXPECT_EQ(diagnostics.ligne_note("m.wyr"),
            "wyrzab: m.wyr:9: note: this element count expected 1 geometry record, 0 read before "
            "the end of the file\n");

  Diagnostics points;
  points.ouvrir_bloc(Bloc::contraintes, 40, 12);
  points.fin_de_fichier(8);
  EXPECT_EQ(points.ligne_note("m.wyr"),
            "wyrzab: m.wyr:40: note: this stress point header expected 12 stress groups, 7 read "
            "before the end of the file\n");
}

// The slot that met the end of the file passed over the rest of the file: records of the blocks
// after it say nothing, but the slip that started it does.
TEST(Diagnostics, RecordsPassedOverByTheSlotThatRanToTheEnd) {
  const auto apres = [](auto&& remplir) {
    Diagnostics diagnostics;
    diagnostics.ouvrir_bloc(Bloc::noeuds, 2, 3);
    remplir(diagnostics);
    diagnostics.fin_de_fichier(3);
    return diagnostics.lignes_avertissements("m");
  };
  // The slip in the last slot, the rest entries of other blocks.
  EXPECT_EQ(apres([](Diagnostics& d) {
              d.passer_outre(5, "glissement", 3, false);
              d.passer_outre(7, "appui", 3, true);
              d.passer_outre(8, "barre", 3, true);
            }),
            "wyrzab: m:5: warning: glissement\n");
  // The slip has the shape of another block's entry: it is still the first one.
  EXPECT_EQ(apres([](Diagnostics& d) {
              d.passer_outre(5, "cinq zones", 3, true);
              d.passer_outre(7, "appui", 3, true);
            }),
            "wyrzab: m:5: warning: cinq zones\n");
  // Beyond the warnings shown, what the last slot passed over is not counted either.
  EXPECT_EQ(apres([](Diagnostics& d) {
              d.passer_outre(5, "glissement", 3, false);
              for (int k = 6; k < 1000; ++k) d.passer_outre(k, "suite", 3, true);
            }),
            "wyrzab: m:5: warning: glissement\n");
  // The slip in an earlier slot: the last slot only ran over other blocks.
  EXPECT_EQ(apres([](Diagnostics& d) {
              d.passer_outre(4, "glissement", 2, false);
              d.passer_outre(7, "appui", 3, true);
              d.passer_outre(8, "autre", 3, false);
            }),
            "wyrzab: m:4: warning: glissement\nwyrzab: m:8: warning: autre\n");
}

TEST(Plages, NumbersAsRanges) {
  EXPECT_EQ(plages({7, 1, 2, 3, 5}), "1-3, 5, 7");
  EXPECT_EQ(plages({4, 4}), "4");
  EXPECT_EQ(plages({}), "");
  EXPECT_EQ(plages({10, 12, 11, 20, 21}), "10-12, 20-21");
}

TEST(SignalerNoeudsAbsents, EndNodesAndSupportNodesNotRead) {
  // Numbers 1 to 3 (a table of flags) and far apart (a search index).
  for (const std::string noeuds :
       {"1 0. 0. 0.\n2 1. 0. 0.\n3 2. 0. 0.\n", "1 0. 0. 0.\n2 1. 0. 0.\n3000000 2. 0. 0.\n"}) {
    SCOPED_TRACE(noeuds);
    const std::string texte = "T\nnoeuds 3\n" + noeuds +
                              "appuis 2\n1 1 Dx\n"
                              "7 4 1.E6 0. 0. 0. 0. 0.\n1. 0. 0. 0. 0.\n1. 0. 0. 0.\n1. 0. 0.\n"
                              "1. 0.\n1.\n"
                              "barres 3\n1 1 2 0. 0.\n2 4 4 0. 0.\n3 5 -1 0. 0.\n"
                              "1 1. 1. 1. 1. 1. 1.\n2 1. 1. 1. 1. 1. 1.\n3 1. 1. 1. 1. 1. 1.\n"
                              "MATERIAUX\n1 1. 1. 1. 1.\n2 1. 1. 1. 1.\n3 1. 1. 1. 1.\n";
    Diagnostics diagnostics;
    signaler_noeuds_absents(test::modele_lu(texte), diagnostics);
    EXPECT_EQ(diagnostics.lignes_avertissements("m"),
              "wyrzab: m:8: warning: node 4 of support 7 is not among the 3 nodes read\n"
              "wyrzab: m:16: warning: node 4 of element 2 is not among the 3 nodes read\n"
              "wyrzab: m:17: warning: node 5 of element 3 is not among the 3 nodes read\n"
              "wyrzab: m:17: warning: node -1 of element 3 is not among the 3 nodes read\n");
    // The picture marks each bar that names a node not read, once per warning.
    const auto marques = diagnostics.marques();
    EXPECT_EQ(marques.avertissements, 4);
    const std::vector<Marque> attendues{
        {Marque::Objet::barre, 2, "node 4 of element 2 is not among the 3 nodes read"},
        {Marque::Objet::barre, 3, "node 5 of element 3 is not among the 3 nodes read"},
        {Marque::Objet::barre, 3, "node -1 of element 3 is not among the 3 nodes read"}};
    EXPECT_EQ(std::vector<Marque>(marques.marques.begin(), marques.marques.end()), attendues);

    // A reading that stopped: nothing before the node block was read whole, then only the slots
    // read (support 7 and element 3 are past them).
    Diagnostics noeuds_courts;
    signaler_noeuds_absents(test::modele_lu(texte), noeuds_courts, {2, 2, 3, 3, 3});
    EXPECT_EQ(noeuds_courts.nombre_avertissements(), 0);
    Diagnostics en_partie;
    signaler_noeuds_absents(test::modele_lu(texte), en_partie, {3, 1, 2, 0, 0});
    EXPECT_EQ(en_partie.lignes_avertissements("m"),
              "wyrzab: m:16: warning: node 4 of element 2 is not among the 3 nodes read\n");
  }
}

// The slots of each block that hold their records after the reading, whole or stopped: the
// reader that stops leaves the slots before its own, a block short at the end of the file those
// read before it, a block never reached none.
TEST(Diagnostics, SlotsReadUpToAStop) {
  const std::string essai = test::fixture("essai.wyr");
  const auto remplace = [&](std::string_view ancien, std::string_view nouveau) {
    std::string texte = essai;
    return texte.replace(texte.find(ancien), ancien.size(), nouveau);
  };
  struct Cas {
    const char* nom;
    std::string texte;
    bool arret;
    SlotsLus lus;
  };
  const Cas cas[] = {
      {"read whole", essai, false, {3, 2, 2, 2, 2}},
      {"a node value that does not decode",
       remplace("2 5. 0. 0.", "2 5. 0. 1E999"),
       true,
       {1, 0, 0, 0, 0}},
      {"a section value that does not decode",
       remplace("2 0.01 0.008", "2 1E999 0.008"),
       true,
       {3, 2, 2, 1, 0}},
      {"the material block short",
       remplace("2 2.1E8 0.3 78.5 1.2E-5\n", ""),
       true,
       {3, 2, 2, 2, 1}},
      {"no material keyword", essai.substr(0, essai.find("MATERIAUX")), true, {3, 2, 2, 2, 0}},
      {"a stress header that stops", essai + "CONTRAINTE 0 :\n", true, {3, 2, 2, 2, 2}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    FichierWyr fichier(c.texte);
    std::ostringstream ecran;
    Console console(ecran);
    Modele modele;
    Diagnostics diagnostics;
    bool arret = false;
    try {
      lire_donnees_wyr(fichier, console, modele, {}, &diagnostics);
    } catch (const ArretProgramme&) {
      arret = true;
    }
    EXPECT_EQ(arret, c.arret);
    EXPECT_EQ(diagnostics.slots_lus(), c.lus);
    if (!c.arret) {
      EXPECT_EQ(SlotsLus::du_modele_entier(modele), c.lus);
    }
  }
}

}  // namespace
}  // namespace wyrzab
