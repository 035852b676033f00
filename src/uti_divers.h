// SPDX-License-Identifier: MIT
#pragma once
// The utility unit: the vector and list helpers the writer uses.

#include <cstdint>
#include <span>

namespace wyrzab {

// Square root of the running 64-bit sum v(1)^2 + ... + v(n)^2; 0 for an empty run.
[[nodiscard]] double uti_norme_euclidienne_d(std::span<const double> v);

// Square root of the running 64-bit sum of (po2(i) - po1(i))^2 over the common length.
// Exactly zero when every squared difference underflows, so values closer than about
// 1.5E-162 count as equal, and negative zero equals zero.
[[nodiscard]] double uti_distance_d(std::span<const double> po1, std::span<const double> po2);

// 1-based position of the first occurrence of `valeur` in `v`, 0 when absent.
[[nodiscard]] std::int32_t uti_rang_valeur_v_e(std::int32_t valeur,
                                               std::span<const std::int32_t> v);

}  // namespace wyrzab
