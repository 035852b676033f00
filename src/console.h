// SPDX-License-Identifier: MIT
#pragma once
// The console writer every unit uses for its lines, and the two ways a run is cut short.
//
// A console line is one blank, the text and CR LF. A number follows its text after one blank,
// right-justified in 11 columns; a text after a number is preceded by one blank:
//   ligne("fin de fichier")                          -> " fin de fichier\r\n"
//   ligne("nombre de noeuds :", 3)                   -> " nombre de noeuds :           3\r\n"
//   ligne("lecture noeud ", 2, " : erreur lecture")  -> " lecture noeud            2  : erreur
//   lecture\r\n"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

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

class Console {
 public:
  explicit Console(std::ostream& sortie) : sortie_(sortie) {}

  void ligne(std::string_view texte);
  void ligne(std::string_view texte, std::int64_t nombre);
  void ligne(std::string_view texte, std::int64_t nombre, std::string_view suite);

  // Writes the line, then stops the run; `ligne` is the input line the stop is about.
  [[noreturn]] void arreter(LigneEntree ligne, std::string_view texte);
  [[noreturn]] void arreter(LigneEntree ligne, std::string_view texte, std::int64_t nombre);
  [[noreturn]] void arreter(LigneEntree ligne, std::string_view texte, std::int64_t nombre,
                            std::string_view suite);

 private:
  void ecrire(const std::string& ligne);
  [[noreturn]] void arreter_sur(LigneEntree ligne, const std::string& ligne_ecrite);
  std::ostream& sortie_;
};

// " texte" + " " + number right-justified in 11 columns (wider when it needs).
std::string ligne_console(std::string_view texte);
std::string ligne_console(std::string_view texte, std::int64_t nombre);
std::string ligne_console(std::string_view texte, std::int64_t nombre, std::string_view suite);

// The text of a console line: without its leading blank and its CR LF.
std::string_view texte_de_ligne(std::string_view ligne);

// A file name in a message, between apostrophes; a control character (a line end, an escape)
// stands outside them as the shell writes it, so that it neither breaks the message's line nor
// reaches the terminal:
//   citer("a.wyr")    -> "'a.wyr'"
//   citer("a\nb.wyr") -> "'a'$'\n''b.wyr'"
[[nodiscard]] std::string citer(std::string_view nom);

// The name as it is, or quoted as citer does when it holds a control character: where a message
// shows a name bare ("MODEL:LINE: ", a title).
[[nodiscard]] std::string nom_lisible(std::string_view nom);

}  // namespace wyrzab
