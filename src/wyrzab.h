// SPDX-License-Identifier: MIT
#pragma once
// The program entry: the command line or the dialogue, the files, the conversion and the exit
// status.
//   0  complete run (or the help, or the version)
//   1  the program's own stop on bad input: one console line, nothing written, and on standard
//      error "wyrzab: MODEL:LINE: " and the same text; or values written out of format, each
//      output record as a console line once the file is written, and as "wyrzab: OUTPUT:N: " and
//      that line's text
//   2  console or file failure, a failed allocation ("Out of memory"), or a wrong command line
//      ("wyrzab: " and the reason on standard error); the output is then as it was before the
//      run (still absent when it was absent), except where it had to be written in place
// An output that was absent appears only once it is written: a stop, a failure or an interrupt
// leaves no file that was not there. The entry (main) holds the closed standard descriptors
// before anything else, so that the output never takes the console's place.
// Warnings and notes go to standard error too ("wyrzab: MODEL:LINE: warning: ..."); they change
// the status only of a check run with --strict, which ends with 1 when any warning was given.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "conversion.h"
#include "dessin_svg.h"

namespace wyrzab {

class Diagnostics;
class FichierWyr;

// The conversion alone: read the model, check it, write it, and draw it when `dessin` asks.
// Console lines go to `console`; warnings and the block that ran short to `diagnostics`, when
// given. Without `modele_entier`, the lines of the stress points are given back before the file
// is written, which lowers the peak of a large model: the model returned keeps its counts and its
// points' numbers, not their lines.
[[nodiscard]] Conversion convertir(FichierWyr& entree, Console& console,
                                   const std::optional<DemandeDessin>& dessin = std::nullopt,
                                   Diagnostics* diagnostics = nullptr, bool modele_entier = true);

// The whole run. `arguments` are those after the program's name; without any, the two prompts
// are answered on `clavier`. -SIGPIPE: the console is a pipe whose reader has gone, and nothing
// was said; the entry then ends the process as that signal would, as the standard tools end
// under `| head`.
[[nodiscard]] int executer(std::span<const std::string> arguments, std::istream& clavier,
                           std::ostream& ecran, std::ostream& erreurs);

}  // namespace wyrzab
