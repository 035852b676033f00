// SPDX-License-Identifier: MIT
#include "memoire.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace wyrzab {

namespace {

// The advice for the whole pages of `taille` that lie in [debut, debut + octets): the kernel
// takes only aligned ranges.
[[maybe_unused]] void conseiller_pages_entieres(void* debut, std::size_t octets,
                                                std::uintptr_t taille, int conseil) {
  const auto adresse = reinterpret_cast<std::uintptr_t>(debut);
  const std::uintptr_t avance = (taille - adresse % taille) % taille;
  if (octets >= avance + taille) {
    ::madvise(static_cast<char*>(debut) + avance, (octets - avance) / taille * taille, conseil);
  }
}

}  // namespace

void preparer_pages(void* debut, std::size_t octets) {
#ifdef MADV_POPULATE_WRITE
  conseiller_pages_entieres(debut, octets, 4096, MADV_POPULATE_WRITE);
#else
  static_cast<void>(debut);
  static_cast<void>(octets);
#endif
}

namespace {

// Neither the address-space limit nor the data limit (which counts the heap) is below `octets`.
bool limites_laissent(std::uint64_t octets) {
  for (const int ressource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limite{};
    if (::getrlimit(ressource, &limite) != 0) return false;
    if (limite.rlim_cur != RLIM_INFINITY && limite.rlim_cur < octets) return false;
  }
  return true;
}

}  // namespace

bool memoire_sans_limite() {
  return limites_laissent(RLIM_INFINITY);
}

void un_seul_tas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void preparer_memoire(std::uint64_t taille_entree) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (taille_entree < taille_grandes_pages) return;
  constexpr std::size_t mio = std::size_t{1} << 20;
  constexpr std::uintptr_t grande_page = 2 * mio;
  constexpr std::size_t reserve = 64 * mio;  // three times a full-capacity model
  // Every growth of the heap would ask for the reservation on top: under a memory limit (a batch
  // scheduler's `ulimit -v`) that leaves less than four times as much, the heap is left as the
  // allocator grows it, so that the reservation never costs a conversion.
  if (!limites_laissent(4 * std::uint64_t{reserve})) return;
  // Large tables from the heap too, which keeps what it was given; its next growth is large.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(32 * mio)) == 0 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(512 * mio)) == 0 ||
      mallopt(M_TOP_PAD, static_cast<int>(reserve)) == 0) {
    return;
  }
  // A block larger than the free top of the heap makes it grow now.
  void* bloc = std::malloc(mio);
  if (bloc == nullptr) return;
  const auto debut = reinterpret_cast<std::uintptr_t>(bloc);
  std::free(bloc);
  char* const haut = static_cast<char*>(::sbrk(0));
  const auto fin = reinterpret_cast<std::uintptr_t>(haut);
  // Only when the block came from the program break (not under a replaced allocator).
  const std::uintptr_t premiere = (debut + grande_page - 1) / grande_page * grande_page;
  const std::uintptr_t derniere = fin / grande_page * grande_page;
  if (debut < fin && fin - debut <= 2 * reserve && premiere < derniere) {
    ::madvise(haut - (fin - premiere), derniere - premiere, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(taille_entree);
#endif
}

void rendre_pages_liberees() {
#if defined(__GLIBC__)
  // The top is kept: the heap grown for the model goes on serving, in its large pages.
  malloc_trim(std::size_t{64} << 20);
#endif
}

void conseiller_grandes_pages(void* debut, std::size_t octets) {
#ifdef MADV_HUGEPAGE
  conseiller_pages_entieres(debut, octets, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
  static_cast<void>(debut);
  static_cast<void>(octets);
#endif
}

}  // namespace wyrzab
