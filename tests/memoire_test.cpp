// SPDX-License-Identifier: MIT
#include "memoire.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wyrzab {
namespace {

// Advice on any range, aligned or not, of no page, one page or many, leaves every byte as it was
// and the memory writable: a wrong call (one that dropped or remapped the pages) would lose the
// bytes written before it.
TEST(Memoire, AdviceLeavesTheBytesAsTheyWere) {
  constexpr std::size_t taille = std::size_t{5} << 20;
  const auto bloc = std::make_unique<unsigned char[]>(taille);
  for (std::size_t i = 0; i < taille; ++i) bloc[i] = static_cast<unsigned char>(i * 7 + 3);
  struct Plage {
    std::size_t debut;
    std::size_t octets;
  };
  const std::vector<Plage> plages = {{0, 0},          {1, 10},     {4095, 4097},   {100, 4096},
                                     {3, taille - 3}, {0, taille}, {8191, 3 << 20}};
  for (const auto [debut, octets] : plages) {
    preparer_pages(bloc.get() + debut, octets);
    conseiller_grandes_pages(bloc.get() + debut, octets);
  }
  for (std::size_t i = 0; i < taille; ++i) {
    ASSERT_EQ(bloc[i], static_cast<unsigned char>(i * 7 + 3)) << "byte " << i;
  }
  bloc[taille - 1] = 0;
  EXPECT_EQ(bloc[taille - 1], 0);
}

}  // namespace
}  // namespace wyrzab
