// SPDX-License-Identifier: MIT
#pragma once
// The views a picture of the model can be drawn in, and their names on the command line. Kept
// apart from the drawing so that reading the command line does not pull the drawing in.

#include <optional>
#include <string_view>

namespace wyrzab {

// Face-on in a coordinate plane, its second axis up, or axonometric with z up.
enum class Vue { xy, xz, yz, iso };

// "xy", "xz", "yz" or "iso"; nothing for any other name.
[[nodiscard]] std::optional<Vue> vue_nommee(std::string_view nom);
[[nodiscard]] std::string_view nom_de_vue(Vue vue);

}  // namespace wyrzab
