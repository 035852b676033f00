// SPDX-License-Identifier: MIT
#pragma once
// What a warning names in the model: a node or a bar, by its number as read, with the warning's
// text. The picture marks them where they stand, so that a slip is seen in place as well as read
// on standard error.

#include <cstdint>
#include <span>
#include <string>

namespace wyrzab {

struct Marque {
  enum class Objet { noeud, barre };

  Objet objet = Objet::noeud;
  std::int32_t numero = 0;  // the node number or the element number, as read
  std::string texte;        // the warning's text, as it follows "warning: "

  bool operator==(const Marque&) const = default;
};

// The marks of a run and the number of its warnings, for the picture's title.
struct MarquesDessin {
  std::span<const Marque> marques;
  std::int64_t avertissements = 0;
};

}  // namespace wyrzab
