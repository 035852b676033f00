// SPDX-License-Identifier: MIT
#pragma once
// The two ways a run is cut short, as every unit throws them and the entry tells them apart.

#include <cstdint>
#include <optional>
#include <string>

namespace wyrzab {

// The input line a stop is about, counted from 1 as the records are; none for a stop found at
// the end of the file.
using LigneEntree = std::optional<std::int64_t>;

// The program's own stop on bad input: its one console line is already written; exit status 1.
// It carries that line's text and place up to the entry, which repeats them on standard error.
struct ArretProgramme {
  std::string texte;  // the console line without its leading blank and CR LF
  LigneEntree ligne;
};

// A console or file failure: exit status 2, the reason goes to standard error after "wyrzab: ".
struct EchecSysteme {
  std::string raison;
};

}  // namespace wyrzab
