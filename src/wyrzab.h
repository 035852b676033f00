#pragma once
// The program entry: the dialogue, the files, the conversion and the exit status.
//   0  complete run
//   1  the program's own stop on bad input (one console line, nothing written)
//   2  console or file failure ("wyrzab: " and the reason on standard error)

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace wyrzab {

class Console;
class FichierWyr;

struct Conversion {
  int statut = 0;
  std::optional<std::string> sortie;  // the output bytes, when the writer ran
};

// The conversion alone: read the model, check it, write it. Console lines go to `console`.
[[nodiscard]] Conversion convertir(FichierWyr& entree, Console& console);

// The whole run, with the two prompts answered on `clavier`.
[[nodiscard]] int executer(std::istream& clavier, std::ostream& ecran, std::ostream& erreurs);

}  // namespace wyrzab
