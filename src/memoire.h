// SPDX-License-Identifier: MIT
#pragma once
// Page and heap advice, in one place. A large model writes tens of megabytes of fresh memory, and
// a fresh 4 KiB page costs several microseconds on some virtual machines; in 2 MiB pages it costs
// hundreds of times less. Everything here is only advice to the allocator and the system: nothing
// changes where it fails. The entry starts it (preparer_memoire) once the input's size is known.

#include <cstddef>
#include <cstdint>

namespace wyrzab {

// For an input of at least `taille_grandes_pages` bytes the heap is grown once, by enough for the
// whole model, marked for large pages, and the allocations of the run are taken from it: the
// model's tables and the lines checked ahead get their large pages without asking. A small input
// keeps 4 KiB pages, so that its peak memory stays small.
inline constexpr std::uint64_t taille_grandes_pages = std::uint64_t{8} << 20;
void preparer_memoire(std::uint64_t taille_entree);

// Memory about to be written whole: its page tables are filled in one call, which costs about half
// of the faults its first touches would take.
void preparer_pages(void* debut, std::size_t octets);

// No limit on the address space or on the data (a batch scheduler's `ulimit -v`) bounds the run.
bool memoire_sans_limite();

// Every thread of the run allocates from the one heap that `preparer_memoire` prepares: a heap of
// a thread's own would grow 4 KiB at a time, a page fault for each.
void un_seul_tas();

// The whole pages of the heap's free blocks go back to the system, its free top excepted: memory
// given back in the middle of the run no longer counts in its peak.
void rendre_pages_liberees();

// Memory outside the heap (a large block, which the allocator maps apart, above all for a small
// input that kept its settings) asks for large pages: the whole 2 MiB pages that lie within it.
void conseiller_grandes_pages(void* debut, std::size_t octets);

}  // namespace wyrzab
