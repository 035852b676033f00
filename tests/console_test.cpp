// SPDX-License-Identifier: MIT
#include "console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace wyrzab {
namespace {

// A line is the text after one leading blank, ended by CR LF; empty text still gives the blank and
// the line end.
TEST(LigneConsole, TextAlone) {
  EXPECT_EQ(ligne_console("fin de fichier"), " fin de fichier\r\n");
  EXPECT_EQ(ligne_console(""), " \r\n");
}

// The number follows the text after one blank, padded on the left to 11 columns: 3 gets ten blanks
// before it, 12345678901 none, and 123456789012 simply runs one column wider.
TEST(LigneConsole, NumberRightJustifiedInElevenColumns) {
  struct Cas {
    std::int64_t nombre;
    std::string ligne;
  };
  const std::vector<Cas> cas = {
      {3, " nombre de noeuds :           3\r\n"},
      {0, " nombre de noeuds :           0\r\n"},
      {-42, " nombre de noeuds :         -42\r\n"},
      {10000, " nombre de noeuds :       10000\r\n"},
      {12345678901, " nombre de noeuds : 12345678901\r\n"},  // exactly 11
      {-1234567890, " nombre de noeuds : -1234567890\r\n"},
      {123456789012, " nombre de noeuds : 123456789012\r\n"},  // wider when it needs
      {std::numeric_limits<std::int64_t>::min(), " nombre de noeuds : -9223372036854775808\r\n"},
  };
  // Streaming the number into the failure message names the case that failed.
  for (const auto& [nombre, ligne] : cas) {
    EXPECT_EQ(ligne_console("nombre de noeuds :", nombre), ligne) << nombre;
  }
}

// Text after the number is joined after one more blank, so " : erreur lecture" shows two blanks
// after the 2.
TEST(LigneConsole, TextAfterANumber) {
  EXPECT_EQ(ligne_console("lecture noeud ", 2, " : erreur lecture"),
            " lecture noeud            2  : erreur lecture\r\n");
  EXPECT_EQ(ligne_console("a", -7, "b"), " a          -7 b\r\n");
  EXPECT_EQ(ligne_console("a", 123456789012, "b"), " a 123456789012 b\r\n");
}

// Console::ligne writes to its stream exactly what ligne_console returns for the same pieces, one
// line after another.
TEST(Console, WritesTheSameLines) {
  std::ostringstream ecran;
  Console console(ecran);
  console.ligne("fin de fichier");
  console.ligne("nombre de noeuds :", 3);
  console.ligne("lecture noeud ", 2, " : erreur lecture");
  EXPECT_EQ(ecran.str(),
            " fin de fichier\r\n"
            " nombre de noeuds :           3\r\n"
            " lecture noeud            2  : erreur lecture\r\n");
}

// texte_de_ligne undoes ligne_console: it drops the one leading blank and the CR LF and keeps
// everything else.
TEST(TexteDeLigne, WithoutTheLeadingBlankAndTheLineEnd) {
  EXPECT_EQ(texte_de_ligne(ligne_console("fin de fichier")), "fin de fichier");
  EXPECT_EQ(texte_de_ligne(ligne_console("noeud ", 4, " : inconnu")),
            "noeud            4  : inconnu");
  EXPECT_EQ(texte_de_ligne(ligne_console("")), "");
  EXPECT_EQ(texte_de_ligne(ligne_console(" a ")), " a ");  // only the console's own blank goes
}

// The stop carries the text it wrote and the input line it is about, up to the entry.
TEST(Console, ArreterWritesItsLineThenStops) {
  // Each case pairs a call to arreter with the line it should write and the stop it should throw.
  struct Cas {
    std::function<void(Console&)> arreter;
    std::string ecrite;
    ArretProgramme arret;
  };
  // The third case checks that an input line number of 3000000000 comes back unchanged in the
  // stop.
  const std::vector<Cas> cas = {
      {[](Console& c) { c.arreter(std::nullopt, "trop de noeuds"); },
       " trop de noeuds\r\n",
       {"trop de noeuds", std::nullopt}},
      {[](Console& c) { c.arreter(12, "nombre de noeuds :", 10001); },
       " nombre de noeuds :       10001\r\n",
       {"nombre de noeuds :       10001", 12}},
      {[](Console& c) { c.arreter(3000000000, "noeud ", 4, "inconnu"); },
       " noeud            4 inconnu\r\n",
       {"noeud            4 inconnu", 3000000000}},
  };
  for (const auto& c : cas) {
    std::ostringstream ecran;
    Console console(ecran);
    try {
      c.arreter(console);
      // Reached only when arreter returns instead of throwing.
      ADD_FAILURE() << c.ecrite << " did not stop";
    } catch (const ArretProgramme& arret) {
      EXPECT_EQ(arret.texte, c.arret.texte);
      EXPECT_EQ(arret.ligne, c.arret.ligne) << c.ecrite;
    }
    // The line is written before the throw, so the stream holds it even though the call threw.
    EXPECT_EQ(ecran.str(), c.ecrite);
  }
}

}  // namespace
}  // namespace wyrzab
