// SPDX-License-Identifier: MIT
#include "modele.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace wyrzab {
namespace {

using Six = std::array<double, 6>;

// A point put together by hand holds every line it is given; a line beyond them reads as zero
// stresses.
TEST(Modele, HandMadePointsHoldTheirValues) {
  const PointContrainte point(4, {{7, {1, 2, 3, 4, 5, 6}}, {0, {}}, {9, {-1, -2, -3, 0, 0, 1}}});
  EXPECT_EQ(point.nucg, 4);
  EXPECT_EQ(point.nuelcg, (std::vector<std::int32_t>{7, 0, 9}));
  EXPECT_EQ(point.completes, 3);
  EXPECT_FALSE(point.valeurs.relues());
  EXPECT_EQ(point.valeurs.tenue(1), (ValeursContrainte{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(point.valeurs.tenue(3), (ValeursContrainte{-1, -2, -3, 0, 0, 1}));
  EXPECT_EQ(point.valeurs.tenue(4), ValeursContrainte{});
  EXPECT_TRUE(point.valeurs.reperes().empty());
}

// Read again, a line starts from the place kept for it or for the nearest line before it that
// has one (one in pas_reperes); past the places kept there is none. A copy takes the form too.
TEST(Modele, ValuesReadAgainStartFromTheNearestPlaceKept) {
  ValeursPoint lues(ValeursPoint::Forme::relues);
  for (std::size_t i = 0; i < 40; ++i) {
    if (ValeursPoint::a_reperer(i)) lues.reperer({100 * i, static_cast<std::int64_t>(i + 7)});
  }
  ASSERT_EQ(lues.reperes().size(), 3U);
  struct Cas {
    int ligne;
    std::uint64_t position;
    std::size_t premiere;
  };
  for (const Cas c : {Cas{1, 0, 0}, Cas{16, 0, 0}, Cas{17, 1600, 16}, Cas{40, 3200, 32}}) {
    std::size_t premiere = 99;
    const Repere* repere = lues.repere_avant(c.ligne, premiere);
    ASSERT_NE(repere, nullptr) << c.ligne;
    EXPECT_EQ(repere->position, c.position) << c.ligne;
    EXPECT_EQ(premiere, c.premiere) << c.ligne;
  }
  std::size_t premiere = 0;
  EXPECT_EQ(lues.repere_avant(49, premiere), nullptr);

  PointContrainte point;
  point.garder(std::vector<std::int32_t>{3, 4}, 1, lues);
  EXPECT_TRUE(point.valeurs.relues());
  EXPECT_EQ(point.valeurs.reperes().size(), 3U);
  EXPECT_EQ(point.nuelcg, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(point.completes, 1);
  lues.vider();
  EXPECT_TRUE(lues.vide() && lues.relues());
  point.valeurs.oublier();
  EXPECT_TRUE(point.valeurs.vide());
}

// A count met again keeps the longer tables and clears none of the slots it refills; new slots
// start at zero.
TEST(Modele, TablesGrowToTheLargestCount) {
  Modele modele;
  modele.dimensionner_noeuds(3);
  modele.nuno[2] = 8;
  modele.dimensionner_noeuds(2);
  EXPECT_EQ(modele.nuno.size(), 3U);
  EXPECT_EQ(modele.nuno[2], 8);
  modele.dimensionner_elements(4);
  EXPECT_EQ(modele.carac.size(), 4U);
  EXPECT_EQ(modele.carac[3], Six{});
}

}  // namespace
}  // namespace wyrzab
