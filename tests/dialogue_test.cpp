// SPDX-License-Identifier: MIT
#include "dialogue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "console.h"

namespace wyrzab {
namespace {

// A name as stored: the value, blank-padded to 80 characters.
std::string rempli(const std::string& valeur) {
  // Copying then resizing gives exactly longueur_nom characters: a shorter value is padded with
  // blanks, and a longer one would be truncated.
  auto nom = valeur;
  nom.resize(longueur_nom, ' ');
  return nom;
}

// Everything still unread in the stream from its current position to the end, used to check how
// far lire_reponse consumed the input.
std::string reste(std::istringstream& flux) {
  return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// One keyboard input, the name it must produce before padding, and the input it must leave unread.
struct CasValeur {
  std::string clavier;
  std::string valeur;  // before the padding
  std::string reste;   // what the next answer would read
};

TEST(LireReponse, ValueReadAndRestOfTheLineIgnored) {
  // Exactly 80 characters, the most a name holds, so the quoted and repeated forms below still
  // fit.
  const std::string longue(80, 'x');
  const CasValeur cas[] = {
      // Unquoted values and what ends them.
      {"frame.wyr\n", "frame.wyr", ""},
      {"frame.wyr", "frame.wyr", ""},
      {"  \t frame.wyr  \nsuite\n", "frame.wyr", "suite\n"},
      {"frame.wyr other words, here\nsuite\n", "frame.wyr", "suite\n"},
      {"frame.wyr,other\nsuite", "frame.wyr", "suite"},
      {"frame.wyr;other\nsuite", "frame.wyr", "suite"},
      {"frame.wyr\tother\nsuite", "frame.wyr", "suite"},
      {"it's\"odd!\n", "it's\"odd!", ""},
      {"!frame\n", "!frame", ""},
      // The slash separates directories, it does not end a value.
      {"models/frame.wyr\n", "models/frame.wyr", ""},
      {"/home/me/frame.wyr\n", "/home/me/frame.wyr", ""},
      {"../frame.wyr/\n", "../frame.wyr/", ""},
      // Empty lines and blank lines are skipped; CR, LF and CR LF each end one line.
      {"\n\n   \n\tframe.wyr\nsuite", "frame.wyr", "suite"},
      {"\r\n\r  \r\nframe.wyr\r\nsuite", "frame.wyr", "suite"},
      {"frame.wyr\rsuite", "frame.wyr", "suite"},
      {"frame.wyr rest\r\nsuite", "frame.wyr", "suite"},
      {"frame.wyr\r\r\nsuite", "frame.wyr", "\r\nsuite"},
      // Quoted values: separators are ordinary, a doubled mark is one mark, line ends are dropped.
      {"'my model.wyr'\n", "my model.wyr", ""},
      {"\"my model.wyr\"\n", "my model.wyr", ""},
      {"'a,b;c/d e\tf!'\n", "a,b;c/d e\tf!", ""},
      {"'it''s'\n", "it's", ""},
      {"\"say \"\"hi\"\"\"\n", "say \"hi\"", ""},
      {"'it\"s'\n", "it\"s", ""},
      {"\"it's\"\n", "it's", ""},
      {"'two\nlines'\nsuite", "twolines", "suite"},
      {"'two\r\nlines\r'\r\nsuite", "twolines", "suite"},
      {"'trailing   '\n", "trailing   ", ""},
      {"''\n", "", ""},
      {"''''\n", "'", ""},
      // What may follow the closing mark.
      {"'a' rest\nsuite", "a", "suite"},
      {"'a'\trest\nsuite", "a", "suite"},
      {"'a',rest\nsuite", "a", "suite"},
      {"'a'/rest\nsuite", "a", "suite"},
      {"'a';rest\nsuite", "a", "suite"},
      {"'a'!rest\nsuite", "a", "suite"},
      {"'a'\r\nsuite", "a", "suite"},
      {"'a'", "a", ""},
      // Repeat counts: the digits and the asterisk are not part of the name.
      {"3*frame.wyr\n", "frame.wyr", ""},
      {"12*frame.wyr rest\nsuite", "frame.wyr", "suite"},
      {"2*'my model.wyr'\n", "my model.wyr", ""},
      {"3*/home/me/frame.wyr\n", "/home/me/frame.wyr", ""},
      {"3*3*x\n", "3*x", ""},
      {"007*x\n", "x", ""},
      {"123\n", "123", ""},
      {"12ab*x\n", "12ab*x", ""},
      {"*x\n", "*x", ""},
      // 80 characters fill the name; quotes and a repeat count are not part of it.
      {std::string(80, 'b') + "\n", std::string(80, 'b'), ""},
      {"'" + longue + "' rest\nsuite", longue, "suite"},
      {"5*" + longue + "\nsuite", longue, "suite"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    std::istringstream clavier(c.clavier);
    // Starting from "ancien" rather than blanks makes a partial overwrite visible: the '' case
    // expects 80 blanks, so lire_reponse must pad the whole name and not just write the value's
    // prefix.
    auto nom = rempli("ancien");
    lire_reponse(clavier, nom);
    EXPECT_EQ(nom, rempli(c.valeur));
    // The rest of the answer's line and its line end must be consumed, but nothing after it; in
    // "frame.wyr\r\r\nsuite" the first CR alone ends the line, so "\r\nsuite" is left.
    EXPECT_EQ(reste(clavier), c.reste);
  }
}

// An input that gives a null answer, and the input it must leave unread.
struct CasNul {
  std::string clavier;
  std::string reste;
};

// A null answer keeps the previous content, the initial NULs included.
TEST(LireReponse, NullAnswerKeepsThePreviousName) {
  // A comma, a semicolon, or a repeat count followed by a blank, a separator, a line end or the
  // end of input each count as a null answer.
  const CasNul cas[] = {
      {",\nsuite", "suite"},
      {";\nsuite", "suite"},
      {"  ,frame.wyr\nsuite", "suite"},
      {"\n\r\n\t;frame.wyr\r\nsuite", "suite"},
      {",", ""},
      {"3*\nsuite", "suite"},
      {"3* frame.wyr\nsuite", "suite"},
      {"3*,frame.wyr\nsuite", "suite"},
      {"3*;frame.wyr\nsuite", "suite"},
      {"3*\tframe.wyr\r\nsuite", "suite"},
      {"3*", ""},
  };
  // Each case runs from the all-NUL initial name and from a blank-padded earlier answer, so the
  // previous content is kept in both forms.
  for (const auto& precedent : {nom_initial(), rempli("ancien.wyr")}) {
    for (const auto& c : cas) {
      SCOPED_TRACE(c.clavier);
      std::istringstream clavier(c.clavier);
      auto nom = precedent;
      lire_reponse(clavier, nom);
      EXPECT_EQ(nom, precedent);
      EXPECT_EQ(reste(clavier), c.reste);
    }
  }
}

// The initial name is NULs, not blanks; nom_de_fichier turns it into an empty file name.
TEST(LireReponse, InitialNameIsMadeOfNuls) {
  EXPECT_EQ(nom_initial(), std::string(80, '\0'));
}

struct CasErreur {
  std::string clavier;
  std::string raison;
};

TEST(LireReponse, InputFailures) {
  // The reasons are compared exactly; lengths are counted after unquoting, so 99 q's, a doubled
  // mark read as one quote, and x make 101.
  const CasErreur cas[] = {
      {"", "End of file"},
      {"\n \n\t\r\n\r", "End of file"},
      {"'unterminated\n", "End of file"},
      {"'a''", "End of file"},
      {"3*'open", "End of file"},
      {"'a'b\n", "Invalid string input in item 1"},
      {"\"a\"'\n", "Invalid string input in item 1"},
      {"'a'x", "Invalid string input in item 1"},
      {"2*'a'.wyr\n", "Invalid string input in item 1"},
      {"0*x\n", "Zero repeat count in item 1 of list input"},
      {"000*x\n", "Zero repeat count in item 1 of list input"},
      {"0*\n", "Zero repeat count in item 1 of list input"},
      {"0*'x'\n", "Zero repeat count in item 1 of list input"},
      // Cut, two long names would lead to one file: refused, the whole value counted.
      {std::string(81, 'a') + "\nsuite",
       "Answer of 81 characters in item 1: a file name holds at most 80"},
      {"'" + std::string(99, 'q') + "''x'\n",
       "Answer of 101 characters in item 1: a file name holds at most 80"},
      {"5*" + std::string(200, 'r') + "\n",
       "Answer of 200 characters in item 1: a file name holds at most 80"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    std::istringstream clavier(c.clavier);
    // Starting from the initial name lets the check after the call show that a failing answer
    // writes no part of its value into the name.
    auto nom = nom_initial();
    try {
      lire_reponse(clavier, nom);
      // Reached only when lire_reponse returns normally, so an input that parses is reported as a
      // failure.
      ADD_FAILURE() << "no failure";
    } catch (const EchecSysteme& echec) {
      EXPECT_EQ(echec.raison, c.raison);
    }
    EXPECT_EQ(nom, nom_initial());
  }
}

TEST(LireReponse, TwoAnswersInARow) {
  // The first call must consume its whole line, "ignored" and CR LF included, so the second skips
  // the empty line and reads "models/out.zab", which ends at the blank before the comma.
  std::istringstream clavier("\r\n2*'my model.wyr' ignored\r\n\r\n  models/out.zab , ignored\r\n");
  auto wyr = nom_initial();
  auto zab = nom_initial();
  lire_reponse(clavier, wyr);
  lire_reponse(clavier, zab);
  EXPECT_EQ(nom_de_fichier(wyr), "my model.wyr");
  EXPECT_EQ(nom_de_fichier(zab), "models/out.zab");
}

// The expected results require cutting at the first NUL before dropping trailing blanks: "ab
// \0zz" becomes "ab  " and then "ab"; leading blanks and a trailing tab are kept.
TEST(NomDeFichier, TrailingBlanksAndNulsRemoved) {
  struct Cas {
    std::string nom;
    std::string fichier;
  };
  const Cas cas[] = {
      {rempli("frame.wyr"), "frame.wyr"},
      {rempli("my model.wyr   "), "my model.wyr"},
      {rempli("  lead.wyr"), "  lead.wyr"},
      {rempli("tab\t"), "tab\t"},
      {rempli(""), ""},
      {nom_initial(), ""},
      {rempli(std::string("ab  \0zz", 7)), "ab"},
      {rempli(std::string("a\0b", 3)), "a"},
      {std::string(80, 'x'), std::string(80, 'x')},
  };
  // The last case has no blank or NUL at all, so the full 80 characters come back unchanged.
  for (const auto& c : cas) EXPECT_EQ(nom_de_fichier(c.nom), c.fichier);
}

}  // namespace
}  // namespace wyrzab
