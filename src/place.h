// SPDX-License-Identifier: MIT
#pragma once
// Names and places in the messages on standard error, in the form editors and compilers read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wyrzab {

// A file name in a message, between apostrophes; a control character (a line end, an escape)
// stands outside them as the shell writes it, so that it neither breaks the message's line nor
// reaches the terminal:
//   citer("a.wyr")    -> "'a.wyr'"
//   citer("a\nb.wyr") -> "'a'$'\n''b.wyr'"
[[nodiscard]] std::string citer(std::string_view nom);

// The name as it is, or quoted as citer does when it holds a control character: where a message
// shows a name bare ("MODEL:LINE: ", a title).
[[nodiscard]] std::string nom_lisible(std::string_view nom);

// "wyrzab: NAME:LINE: text", or "wyrzab: NAME: text" without a line, and a line feed.
[[nodiscard]] std::string ligne_de_place(std::string_view nom, std::optional<std::int64_t> ligne,
                                         std::string_view texte);

}  // namespace wyrzab
