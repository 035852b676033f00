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
  EXPECT_EQ(point.valeurs_tenues(1), (ValeursContrainte{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(point.valeurs_tenues(3), (ValeursContrainte{-1, -2, -3, 0, 0, 1}));
  EXPECT_EQ(point.valeurs_tenues(4), ValeursContrainte{});
  EXPECT_TRUE(point.reperes.empty());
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
