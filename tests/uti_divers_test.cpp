// SPDX-License-Identifier: MIT
#include "uti_divers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace wyrzab {
namespace {

TEST(NormeEuclidienne, Values) {
  EXPECT_EQ(uti_norme_euclidienne_d({}), 0.0);
  EXPECT_EQ(uti_norme_euclidienne_d(std::vector{3.0, -4.0}), 5.0);
  EXPECT_EQ(uti_norme_euclidienne_d(std::vector{0.0, 0.0, -2.0}), 2.0);

  const double zero = uti_norme_euclidienne_d(std::vector{-0.0, -0.0, -0.0});
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero));
}

// Squares below half the smallest subnormal round to zero: about 1.57E-162 is the border.
TEST(NormeEuclidienne, SquaresThatUnderflowCountAsZero) {
  EXPECT_EQ(uti_norme_euclidienne_d(std::vector{1.5E-162, -1.5E-162, 1.0E-170}), 0.0);
  EXPECT_GT(uti_norme_euclidienne_d(std::vector{0.0, 1.6E-162}), 0.0);
}

// The sum runs in order, rounded after every term: 1 + 1E-16 is 1 again each time, while any
// other order would gather the small terms first and end above 1.
TEST(NormeEuclidienne, SumsInOrder) {
  std::vector<double> v(17, 1.0E-8);
  v[0] = 1.0;
  EXPECT_EQ(uti_norme_euclidienne_d(v), 1.0);
}

TEST(Distance, Values) {
  const std::vector<double> a = {1.0E300, -2.5, 7.0, 0.1};
  EXPECT_EQ(uti_distance_d(a, a), 0.0);
  EXPECT_EQ(uti_distance_d({}, {}), 0.0);
  EXPECT_EQ(uti_distance_d(std::vector{1.0, 2.0}, std::vector{4.0, 6.0}), 5.0);
  EXPECT_EQ(uti_distance_d(std::vector{4.0, 6.0}, std::vector{1.0, 2.0}), 5.0);
  EXPECT_EQ(uti_distance_d(std::vector{-0.0, 0.0}, std::vector{0.0, -0.0}), 0.0);
  // Only the common length counts.
  EXPECT_EQ(uti_distance_d(std::vector{1.0, 2.0, 99.0}, std::vector{1.0, 2.0}), 0.0);
}

TEST(Distance, DifferencesWhoseSquaresUnderflowCountAsEqual) {
  EXPECT_EQ(uti_distance_d(std::vector{1.0E-162, 3.0}, std::vector{2.5E-162, 3.0}), 0.0);
  EXPECT_GT(uti_distance_d(std::vector{0.0, 3.0}, std::vector{1.6E-162, 3.0}), 0.0);
  // Close values above that size are not equal.
  EXPECT_GT(uti_distance_d(std::vector{0.1}, std::vector{std::nextafter(0.1, 1.0)}), 0.0);
}

TEST(Distance, SumsInOrder) {
  std::vector<double> origine(17, 0.0);
  std::vector<double> point(17, 1.0E-8);
  point[0] = 1.0;
  EXPECT_EQ(uti_distance_d(origine, point), 1.0);
}

TEST(RangValeur, FirstOccurrenceOrZero) {
  const std::vector<std::int32_t> v = {5, 7, 5, -3, std::numeric_limits<std::int32_t>::min(), 9};
  EXPECT_EQ(uti_rang_valeur_v_e(5, v), 1);
  EXPECT_EQ(uti_rang_valeur_v_e(7, v), 2);
  EXPECT_EQ(uti_rang_valeur_v_e(-3, v), 4);
  EXPECT_EQ(uti_rang_valeur_v_e(std::numeric_limits<std::int32_t>::min(), v), 5);
  EXPECT_EQ(uti_rang_valeur_v_e(9, v), 6);
  EXPECT_EQ(uti_rang_valeur_v_e(6, v), 0);
  EXPECT_EQ(uti_rang_valeur_v_e(0, v), 0);
  EXPECT_EQ(uti_rang_valeur_v_e(5, {}), 0);
}

}  // namespace
}  // namespace wyrzab
