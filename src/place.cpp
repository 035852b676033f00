// SPDX-License-Identifier: MIT
#include "place.h"

#include <array>
#include <charconv>

namespace wyrzab {

namespace {

// Only C0 controls and DEL count, so bytes of 0x80 and above pass and UTF-8 names stay as they
// are.
bool est_controle(char c) {
  const auto octet = static_cast<unsigned char>(c);
  return octet < 0x20 || octet == 0x7f;
}

// $'\n' for the usual ones, $'\ooo' for the others.
void ajouter_controle(std::string& texte, char c) {
  texte += "$'\\";
  switch (c) {
    case '\n':
      texte += 'n';
      break;
    case '\t':
      texte += 't';
      break;
    case '\r':
      texte += 'r';
      break;
    // Three octal digits from the byte's top two, middle three and low three bits: for 0x1b (27)
    // they are 0, 3 and 3, giving $'\033'.
    default: {
      const auto octet = static_cast<unsigned char>(c);
      texte += static_cast<char>('0' + (octet >> 6));
      texte += static_cast<char>('0' + ((octet >> 3) & 7));
      texte += static_cast<char>('0' + (octet & 7));
    }
  }
  texte += '\'';
}

}  // namespace

std::string citer(std::string_view nom) {
  std::string texte = "'";
  // Whether an apostrophe quote is open; it starts open, so a name that begins with a control gets
  // an empty pair first: citer("\n") gives ''$'\n'.
  bool ouvert = true;
  for (const char c : nom) {
    if (est_controle(c)) {
      if (ouvert) texte += '\'';
      ouvert = false;
      ajouter_controle(texte, c);
    } else {
      if (!ouvert) texte += '\'';
      ouvert = true;
      texte += c;
    }
  }
  if (ouvert) texte += '\'';
  return texte;
}

std::string nom_lisible(std::string_view nom) {
  for (const char c : nom) {
    if (est_controle(c)) return citer(nom);
  }
  return std::string(nom);
}

std::string ligne_de_place(std::string_view nom, std::optional<std::int64_t> ligne,
                           std::string_view texte) {
  std::string message = "wyrzab: ";
  message += nom_lisible(nom);
  if (ligne) {
    // Any int64 takes at most 20 characters, so to_chars always fits here.
    std::array<char, 24> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), *ligne).ptr;
    (message += ':').append(chiffres.data(), fin);
  }
  ((message += ": ") += texte) += '\n';
  return message;
}

}  // namespace wyrzab
