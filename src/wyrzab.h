#pragma once
// The program entry: the dialogue, the files, the conversion and the exit status.
//   0  complete run
//   1  the program's own stop on bad input (one console line, nothing written), or an output
//      written with values too wide for their fields ("valeur hors format a la ligne" lines,
//      written once the file is)
//   2  console or file failure ("wyrzab: " and the reason on standard error); the output is
//      then as it was before the run (created empty when it was absent)

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace wyrzab {

class Console;
class FichierWyr;

struct Conversion {
  int statut = 0;
  std::optional<std::string> sortie;      // the output bytes, when the writer ran
  std::vector<std::int64_t> hors_format;  // numbers of the output records holding asterisks
};

// The conversion alone: read the model, check it, write it. Console lines go to `console`.
[[nodiscard]] Conversion convertir(FichierWyr& entree, Console& console);

// The whole run, with the two prompts answered on `clavier`.
[[nodiscard]] int executer(std::istream& clavier, std::ostream& ecran, std::ostream& erreurs);

}  // namespace wyrzab
