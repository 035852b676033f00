// SPDX-License-Identifier: MIT
#include "console.h"

#include <array>
#include <charconv>

namespace wyrzab {

namespace {

constexpr std::string_view fin_de_ligne = "\r\n";

// Appends one blank, then the number right-justified in 11 columns: 3 gives 10 blanks and "3", and
// -42 gives 8 blanks and "-42". A number of 11 characters or more, such as -12345678901, gets no
// padding and takes its own width. 24 bytes hold any int64 with its sign (20 characters at most),
// so to_chars always has room.
void ajouter_nombre(std::string& ligne, std::int64_t nombre) {
  std::array<char, 24> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), nombre).ptr;
  const auto longueur = static_cast<std::size_t>(fin - chiffres.data());
  ligne += ' ';
  if (longueur < 11) ligne.append(11 - longueur, ' ');
  ligne.append(chiffres.data(), longueur);
}

}  // namespace

std::string ligne_console(std::string_view texte) {
  std::string ligne = " ";
  ligne += texte;
  ligne += fin_de_ligne;
  return ligne;
}

std::string ligne_console(std::string_view texte, std::int64_t nombre) {
  std::string ligne = " ";
  ligne += texte;
  ajouter_nombre(ligne, nombre);
  ligne += fin_de_ligne;
  return ligne;
}

std::string ligne_console(std::string_view texte, std::int64_t nombre, std::string_view suite) {
  std::string ligne = " ";
  ligne += texte;
  ajouter_nombre(ligne, nombre);
  ligne += ' ';
  ligne += suite;
  ligne += fin_de_ligne;
  return ligne;
}

// Strips the leading blank and the CR LF each only when present. Only one blank goes, so a text
// that itself starts with a blank keeps that blank.
std::string_view texte_de_ligne(std::string_view ligne) {
  if (ligne.starts_with(' ')) ligne.remove_prefix(1);
  if (ligne.ends_with(fin_de_ligne)) ligne.remove_suffix(fin_de_ligne.size());
  return ligne;
}

void Console::ecrire(const std::string& ligne) {
  sortie_.write(ligne.data(), static_cast<std::streamsize>(ligne.size()));
}

void Console::ligne(std::string_view texte) {
  ecrire(ligne_console(texte));
}

void Console::ligne(std::string_view texte, std::int64_t nombre) {
  ecrire(ligne_console(texte, nombre));
}

void Console::ligne(std::string_view texte, std::int64_t nombre, std::string_view suite) {
  ecrire(ligne_console(texte, nombre, suite));
}

void Console::arreter(LigneEntree ligne, std::string_view texte) {
  arreter_sur(ligne, ligne_console(texte));
}

void Console::arreter(LigneEntree ligne, std::string_view texte, std::int64_t nombre) {
  arreter_sur(ligne, ligne_console(texte, nombre));
}

void Console::arreter(LigneEntree ligne, std::string_view texte, std::int64_t nombre,
                      std::string_view suite) {
  arreter_sur(ligne, ligne_console(texte, nombre, suite));
}

// The line goes to the console before the throw, so it is written whoever catches the stop. The
// exception carries the same text, without its blank and CR LF.
void Console::arreter_sur(LigneEntree ligne, const std::string& ligne_ecrite) {
  ecrire(ligne_ecrite);
  throw ArretProgramme{.texte = std::string(texte_de_ligne(ligne_ecrite)), .ligne = ligne};
}

}  // namespace wyrzab
