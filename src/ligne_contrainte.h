// SPDX-License-Identifier: MIT
#pragma once
// The shape of a stress line, in one place: an element number, then its generalised stresses as
// reals, blank-separated. The model holds the values in this type; the record readers, the check
// of plain lines in the scan and on the second thread, the size of the second thread's slots and
// the read-back of the values all take their count from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wyrzab {

// The generalised stresses of a line, in its order, by the names the output's state blocks and
// the report give them; the count of reals on a line is the count of names.
inline constexpr auto noms_contrainte =
    std::to_array<std::string_view>({"tfx", "tfy", "tfz", "tmx", "tmy", "tmz"});
inline constexpr std::size_t reels_par_contrainte = noms_contrainte.size();
using ValeursContrainte = std::array<double, reels_par_contrainte>;

// Zones of the one-record form (the element and its values) and of the origin record of a group
// (the element, a position word and the values at the origin).
inline constexpr int zones_contrainte = 1 + static_cast<int>(reels_par_contrainte);
inline constexpr int zones_origine_contrainte = zones_contrainte + 1;

// The shortest plain stress line: an element and one-character values, each after a blank, and
// its LF. It bounds the count of lines an input of a given size may hold.
inline constexpr std::uint64_t ligne_contrainte_la_plus_courte = 1 + 2 * reels_par_contrainte + 1;

}  // namespace wyrzab
