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
#include <ostream>
#include <string>
#include <string_view>

#include "erreurs.h"

namespace wyrzab {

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

}  // namespace wyrzab
