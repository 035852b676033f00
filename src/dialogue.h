// SPDX-License-Identifier: MIT
#pragma once
// The answers to the two file-name prompts: one free-form value per answer, 80 characters,
// blank-padded; quotes, repeat counts and a leading comma or semicolon as a terminal user of
// such programs expects. The slash is an ordinary character in an unquoted answer, since it
// separates directories. A failure throws EchecSysteme ("End of file", "Invalid string input in
// item 1", "Zero repeat count in item 1 of list input", "Answer of 93 characters in item 1: a file
// name holds at most 80").

#include <istream>
#include <string>

namespace wyrzab {

inline constexpr std::size_t longueur_nom = 80;

// A name before any answer: 80 NUL characters.
[[nodiscard]] std::string nom_initial();

// Reads one answer into `nom` (exactly 80 characters); a null answer leaves `nom` as it was.
void lire_reponse(std::istream& clavier, std::string& nom);

// The name as it is opened: trailing blanks removed, and nothing from the first NUL on.
[[nodiscard]] std::string nom_de_fichier(const std::string& nom);

}  // namespace wyrzab
