// SPDX-License-Identifier: MIT
#include "place.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace wyrzab {
namespace {

// A name with control characters never breaks a message's line: each one stands outside the
// apostrophes as the shell writes it; a plain name stays bare where messages show it bare.
TEST(Place, NamesQuotedAndPlaced) {
  struct Cas {
    std::string_view nom;
    std::string_view cite;
    std::string_view lisible;
  };
  const Cas cas[] = {
      {"a.wyr", "'a.wyr'", "a.wyr"},
      {"", "''", ""},
      {"a\nb.wyr", "'a'$'\\n''b.wyr'", "'a'$'\\n''b.wyr'"},
      // A leading control character still opens and closes the apostrophes before it.
      {"\tx\r", "''$'\\t''x'$'\\r'", "''$'\\t''x'$'\\r'"},
      {std::string_view("a\x1b\x7f", 3), "'a'$'\\033'$'\\177'", "'a'$'\\033'$'\\177'"},
      {"l'x \xc3\xa9", "'l'x \xc3\xa9'", "l'x \xc3\xa9"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(citer(c.nom), c.cite) << c.nom;
    EXPECT_EQ(nom_lisible(c.nom), c.lisible) << c.nom;
  }
}

TEST(Place, TheLineAfterTheNameWhenThereIsOne) {
  EXPECT_EQ(ligne_de_place("m.wyr", 12, "warning: x"), "wyrzab: m.wyr:12: warning: x\n");
  EXPECT_EQ(ligne_de_place("m.wyr", std::nullopt, "note: y"), "wyrzab: m.wyr: note: y\n");
  EXPECT_EQ(ligne_de_place("m\n.wyr", 9007199254740993, "z"),
            "wyrzab: 'm'$'\\n''.wyr':9007199254740993: z\n");
}

}  // namespace
}  // namespace wyrzab
