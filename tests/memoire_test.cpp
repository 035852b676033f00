// SPDX-License-Identifier: MIT
#include "memoire.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wyrzab {
namespace {

// Advice on any range, aligned or not, of no page, one page or many, leaves every byte as it was:
// a wrong call (one that dropped or remapped the pages) would lose the bytes written before it.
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
}

#ifdef MADV_POPULATE_WRITE
// Fresh pages made ready for writing are in memory at once, exactly the whole pages within the
// range: a page half in it is left to its first touch, as the pages around it are.
TEST(Memoire, PagesPreparedAreTheWholePagesOfTheRange) {
  constexpr std::size_t page = 4096;
  constexpr std::size_t pages = 16;
  void* zone =
      ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(zone, MAP_FAILED);
  auto* octets = static_cast<unsigned char*>(zone);
  if (::madvise(octets + (pages - 1) * page, page, MADV_POPULATE_WRITE) != 0) {
    ::munmap(zone, pages * page);
    GTEST_SKIP() << "this system fills no page tables on advice";
  }
  // From the middle of page 1 to the middle of page 6: pages 2 to 5.
  preparer_pages(octets + page + 100, 5 * page);
  std::array<unsigned char, pages> presentes{};
  ASSERT_EQ(::mincore(zone, pages * page, presentes.data()), 0);
  std::string vues;
  for (std::size_t p = 0; p + 1 < pages; ++p) vues += (presentes[p] & 1) != 0 ? 'x' : '.';
  EXPECT_EQ(vues, "..xxxx.........");
  ::munmap(zone, pages * page);
}
#endif

}  // namespace
}  // namespace wyrzab
