// SPDX-License-Identifier: MIT
#pragma once
// The model and what the conversion made of it, as one JSON document for scripts (and for the
// page, which carries the same document): nodes, supports with their kind and zab type, bars with
// their types, length and stress points, the section types, materials and support types with
// their values and members, the stress points and their states, the warnings and the note, the
// counts and the status. Its schema is doc/rapport-json.schema.json, described in
// doc/rapport-json.md; `version_rapport` moves whenever a key is added, changes meaning or goes
// away. The same run gives the same bytes: keys in a fixed order, numbers in their shortest form
// that reads back, no date.

#include <cstddef>
#include <string>
#include <string_view>

namespace wyrzab {

class Diagnostics;
struct Conversion;

inline constexpr int version_rapport = 1;

// `nom_modele`: the model's name as given; `statut`: the run's exit status (a strict check may
// end with 1 where the conversion would not). Without `diagnostics` the warnings are empty. A
// stopped run reports what was read up to the stop, without types.
// A real as the report writes it, into `debut` (room for taille_reel_json characters); returns its
// end. The shortest digits that read back as `valeur` (std::to_chars), laid out as 123.0 or
// 0.25 up to 15 digits before the point and from 0.0001 on, otherwise as 1.5e+16 or 1.2e-05;
// -0.0 keeps its sign; a NaN or an infinity is null.
inline constexpr std::size_t taille_reel_json = 32;
char* ecrire_reel_json(char* debut, double valeur);

[[nodiscard]] std::string rapport_json(const Conversion& conversion, const Diagnostics* diagnostics,
                                       std::string_view nom_modele, int statut);

}  // namespace wyrzab
