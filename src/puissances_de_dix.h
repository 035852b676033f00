// SPDX-License-Identifier: MIT
#pragma once
// The powers of ten that the decoders and the field writers scale by, in one place.

#include <array>
#include <cstddef>
#include <cstdint>

namespace wyrzab {

// Doubles hold every power of ten up to 1E22 exactly: a product or a quotient by one of them is
// a single correctly rounded operation.
inline constexpr int puissance_exacte_max = 22;
inline constexpr std::array<double, puissance_exacte_max + 1> puissances_de_dix = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^0 to 10^19, every power of ten an unsigned 64-bit integer holds.
inline constexpr std::array<std::uint64_t, 20> puissances_entieres = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = 10 * p[k - 1];
  return p;
}();

}  // namespace wyrzab
