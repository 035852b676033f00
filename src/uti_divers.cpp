// SPDX-License-Identifier: MIT
#include "uti_divers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace wyrzab {

// The sums run in order and are rounded after every addition: the writer's "identical" test
// is exact equality with zero, so the result must not depend on a reordering.

double uti_norme_euclidienne_d(std::span<const double> v) {
  double somme = 0.0;
  for (const double x : v) somme += x * x;
  return std::sqrt(somme);
}

double uti_distance_d(std::span<const double> po1, std::span<const double> po2) {
  const std::size_t n = std::min(po1.size(), po2.size());
  double somme = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double ecart = po2[i] - po1[i];
    somme += ecart * ecart;
  }
  return std::sqrt(somme);
}

std::int32_t uti_rang_valeur_v_e(std::int32_t valeur, std::span<const std::int32_t> v) {
  const auto trouve = std::find(v.begin(), v.end(), valeur);
  return trouve == v.end() ? 0 : static_cast<std::int32_t>(trouve - v.begin() + 1);
}

}  // namespace wyrzab
