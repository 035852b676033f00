// SPDX-License-Identifier: MIT
#pragma once
// The model's tables cut to their counts: a block met twice may leave longer tables behind, and a
// count is never trusted beyond what a table holds.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace wyrzab {

template <typename T>
[[nodiscard]] std::span<const T> premiers(const std::vector<T>& tableau, int compte) {
  return std::span<const T>(tableau).first(
      std::min(static_cast<std::size_t>(std::max(compte, 0)), tableau.size()));
}

}  // namespace wyrzab
