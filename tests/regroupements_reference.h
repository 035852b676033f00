// SPDX-License-Identifier: MIT
#pragma once
// The plain pairwise grouping, kept as the reference that the fast grouping must match: the tests
// compare their numberings, the benchmark their times.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "regroupements.h"
#include "uti_divers.h"

namespace wyrzab {

inline bool egales(std::span<const double> a, std::span<const double> b) {
  return uti_distance_d(a, b) == 0.0;
}

// For i in order: a free row i opens a type, then every free row j >= i equal to it joins it.
template <std::size_t N>
Regroupement regrouper_par_paires(const std::vector<std::array<double, N>>& lignes) {
  Regroupement resultat;
  resultat.types.assign(lignes.size(), 0);
  std::vector<bool> pris(lignes.size(), false);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    if (pris[i]) continue;
    resultat.representants.push_back(static_cast<std::int32_t>(i + 1));
    const auto type = static_cast<std::int32_t>(resultat.representants.size());
    for (std::size_t j = i; j < lignes.size(); ++j) {
      if (!pris[j] && egales(lignes[i], lignes[j])) {
        resultat.types[j] = type;
        pris[j] = true;
      }
    }
  }
  return resultat;
}

}  // namespace wyrzab
