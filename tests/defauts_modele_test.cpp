// SPDX-License-Identifier: MIT
#include "defauts_modele.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aides_test.h"
#include "diagnostics.h"
#include "modele.h"

namespace wyrzab {
namespace {

// Every fault of the kind the conversion lets through, at its record, a note at the first of a
// number given twice.
TEST(SignalerDefautsModele, EachFaultAtItsRecord) {
  Diagnostics diagnostics;
  signaler_defauts_modele(test::modele_lu(test::fixture("defauts_modele.wyr")), diagnostics);
  EXPECT_EQ(
      diagnostics.lignes_avertissements("m"),
      "wyrzab: m:6: warning: node 3 is given twice: the zab file will hold two nodes 3\n"
      "wyrzab: m:5: note: node 3 first given here\n"
      "wyrzab: m:7: warning: node 6 stands at the place of node 3 (5 0 4) and no bar joins them\n"
      "wyrzab: m:5: note: node 3 is here\n"
      "wyrzab: m:7: warning: node 6 is used by no bar and no support\n"
      "wyrzab: m:8: warning: node 7 is used by no bar and no support\n"
      "wyrzab: m:11: warning: support 1 is given twice\n"
      "wyrzab: m:10: note: support 1 first given here\n"
      "wyrzab: m:12: warning: node 1 has a second support (support 3): the zab file places both "
      "on it\n"
      "wyrzab: m:10: note: the first support of node 1 (support 1)\n"
      "wyrzab: m:16: warning: element 2 is given twice: the zab file will hold two elements 2\n"
      "wyrzab: m:15: note: element 2 first given here\n"
      "wyrzab: m:16: warning: element 2 goes from node 3 to itself: a bar of zero length\n"
      "wyrzab: m:17: warning: section of element 1: the area ax is 0, it must be positive\n"
      "wyrzab: m:17: warning: section of element 1: the shear area az is -0.008, it cannot be "
      "negative\n"
      "wyrzab: m:19: warning: element 2 has a second section record: only the first is used\n"
      "wyrzab: m:18: note: the first section record of element 2\n"
      "wyrzab: m:19: warning: section of element 2: the inertia iz is -1E-5, it must be positive\n"
      "wyrzab: m:22: warning: material of element 2: the elastic modulus er is 0, it must be "
      "positive\n"
      "wyrzab: m:23: warning: element 1 has a second material record: only the first is used\n"
      "wyrzab: m:21: note: the first material record of element 1\n"
      "wyrzab: m:23: warning: material of element 1: Poisson's ratio mu is 0.6, outside (-1, "
      "0.5]\n");
  using enum SorteAvertissement;
  EXPECT_EQ(diagnostics.nombre(doublon), 6);
  EXPECT_EQ(diagnostics.nombre(longueur_nulle), 2);
  EXPECT_EQ(diagnostics.nombre(noeud_isole), 2);
  EXPECT_EQ(diagnostics.nombre(valeur_impossible), 5);
}

// A reading that stopped: only the slots read are checked (element 2's second record, its bar of
// zero length and the third section and material records are past them), and neither an unused
// node nor nodes at one place are said while the element block is short.
TEST(SignalerDefautsModele, AStoppedReadingUpToWhereItWent) {
  const Modele modele = test::modele_lu(test::fixture("defauts_modele.wyr"));
  Diagnostics diagnostics;
  signaler_defauts_modele(modele, diagnostics, {6, 3, 2, 2, 1});
  EXPECT_EQ(diagnostics.lignes_avertissements("m"),
            "wyrzab: m:6: warning: node 3 is given twice: the zab file will hold two nodes 3\n"
            "wyrzab: m:5: note: node 3 first given here\n"
            "wyrzab: m:11: warning: support 1 is given twice\n"
            "wyrzab: m:10: note: support 1 first given here\n"
            "wyrzab: m:12: warning: node 1 has a second support (support 3): the zab file places "
            "both on it\n"
            "wyrzab: m:10: note: the first support of node 1 (support 1)\n"
            "wyrzab: m:17: warning: section of element 1: the area ax is 0, it must be positive\n"
            "wyrzab: m:17: warning: section of element 1: the shear area az is -0.008, it cannot "
            "be negative\n");
  // The element block whole but the supports short: nodes at one place are said, an unused node
  // is not (a support yet to come might use it).
  Diagnostics appuis_courts;
  signaler_defauts_modele(modele, appuis_courts, {6, 1, 3, 0, 0});
  const std::string lignes = appuis_courts.lignes_avertissements("m");
  EXPECT_NE(lignes.find("m:7: warning: node 6 stands at the place of node 3"), std::string::npos)
      << lignes;
  EXPECT_EQ(lignes.find("used by no bar"), std::string::npos) << lignes;
}

// What the picture marks: the node or bar each warning names, with the warning's text; nodes at
// one place are both marked.
TEST(SignalerDefautsModele, MarksTheNodeOrBarEachWarningNames) {
  Diagnostics diagnostics;
  signaler_defauts_modele(test::modele_lu(test::fixture("doublon_barre_nulle.wyr")), diagnostics);
  const auto marques = diagnostics.marques();
  using enum Marque::Objet;
  const std::vector<Marque> attendues{
      {noeud, 2, "node 2 is given twice: the zab file will hold two nodes 2"},
      {barre, 3, "element 3 goes from node 4 to itself: a bar of zero length"}};
  EXPECT_EQ(std::vector<Marque>(marques.marques.begin(), marques.marques.end()), attendues);
  EXPECT_EQ(marques.avertissements, 2);

  Diagnostics confondus;
  signaler_defauts_modele(test::modele_lu("noeuds 3\n1 0. 0. 0.\n2 1. 0. 0.\n3 -0. 0. 0.\n"
                                          "appuis 1\n1 1 Dx\nbarres 1\n1 1 2 0. 0.\n"
                                          "1 1. 1. 1. 1. 1. 1.\nMATERIAUX\n1 1. 0.5 1. 1.\n"),
                          confondus);
  const auto deux = confondus.marques();
  ASSERT_EQ(deux.marques.size(), 3U);  // both nodes at one place, then node 3 unused
  EXPECT_EQ(deux.marques[0].numero, 1);
  EXPECT_EQ(deux.marques[1].numero, 3);
  EXPECT_EQ(deux.marques[1].texte,
            "node 3 stands at the place of node 1 (0 0 0) and no bar joins them");
}

// Clean models, and the edges of what is allowed: shear areas of 0, mu of 0.5 or just above -1,
// nodes at one place that a bar joins (warned as a bar of zero length, not twice).
TEST(SignalerDefautsModele, NothingForACleanModel) {
  for (const std::string& texte :
       {test::fixture("essai.wyr"),
        std::string("noeuds 2\n1 0. 0. 0.\n2 1. 0. 0.\nappuis 1\n1 1 Dx\nbarres 1\n1 1 2 0. 0.\n"
                    "1 1. 0. 0. 1. 1. 1.\nMATERIAUX\n1 1. 0.5 1. 1.\n"),
        std::string("noeuds 2\n1 0. 0. 0.\n2 1. 0. 0.\nappuis 1\n1 1 Dx\nbarres 1\n1 1 2 0. 0.\n"
                    "1 1. 1. 1. 1. 1. 1. 1. 1. 1. 1. 1.\nMATERIAUX\n1 1. -0.99 1. 1.\n")}) {
    Diagnostics diagnostics;
    signaler_defauts_modele(test::modele_lu(texte), diagnostics);
    EXPECT_EQ(diagnostics.lignes_avertissements("m"), "") << texte;
  }
  Diagnostics joints;
  signaler_defauts_modele(test::modele_lu("noeuds 2\n1 0. 0. 0.\n2 0. 0. 0.\nappuis 1\n1 1 Dx\n"
                                          "barres 1\n1 2 1 0. 0.\n1 1. 1. 1. 1. 1. 1.\nMATERIAUX\n"
                                          "1 1. 0.3 1. 1.\n"),
                          joints);
  EXPECT_EQ(
      joints.lignes_avertissements("m"),
      "wyrzab: m:7: warning: element 1 joins nodes 2 and 1, which stand at one place (0 0 0): "
      "a bar of zero length\n");
}

}  // namespace
}  // namespace wyrzab
