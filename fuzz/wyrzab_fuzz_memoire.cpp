// SPDX-License-Identifier: MIT
// Runs the whole conversion, with its picture, on arbitrary bytes in memory only, and checks what
// every run must give (verifier_conversion.h). One run an input, no thread, pipe or file: many
// times the inputs a second of the four-way target, for the grammar and the writer's corners.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "verifier_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const std::string_view contenu(reinterpret_cast<const char*>(octets), taille);
  wyrzab_fuzz::verifier(wyrzab_fuzz::en_memoire(contenu), contenu);
  return 0;
}
