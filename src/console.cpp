#include "console.h"

#include <array>
#include <charconv>

namespace wyrzab {

namespace {

constexpr std::string_view fin_de_ligne = "\r\n";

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

void Console::arreter(std::string_view texte) {
  ligne(texte);
  throw ArretProgramme{};
}

void Console::arreter(std::string_view texte, std::int64_t nombre) {
  ligne(texte, nombre);
  throw ArretProgramme{};
}

void Console::arreter(std::string_view texte, std::int64_t nombre, std::string_view suite) {
  ligne(texte, nombre, suite);
  throw ArretProgramme{};
}

void Console::vider() {
  sortie_.flush();
}

}  // namespace wyrzab
