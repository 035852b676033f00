// SPDX-License-Identifier: MIT
#pragma once
// The views a picture of the model can be drawn in, their names on the command line and how they
// project the model; the picture's other choices and their names. Kept apart from the drawing so
// that reading the command line does not pull the drawing in.

#include <array>
#include <optional>
#include <string_view>

namespace wyrzab {

// Face-on in a coordinate plane, its second axis up; the true isometric with z up; or the
// dimetric view from azimuth -60 degrees and elevation 30 degrees, z up, in which no two members
// of a regular frame fall on one line (in the isometric view the back leg of a square tower
// falls on its front leg).
enum class Vue { xy, xz, yz, iso, dimetrique };

// "xy", "xz", "yz", "iso" or "dimetric"; nothing for any other name.
[[nodiscard]] std::optional<Vue> vue_nommee(std::string_view nom);
[[nodiscard]] std::string_view nom_de_vue(Vue vue);

// As the picture's title names it: "elevation xz", "isometric, z up".
[[nodiscard]] std::string_view description_de_vue(Vue vue);

// Seen along a slanting direction rather than face-on in a plane.
[[nodiscard]] bool axonometrique(Vue vue);

// A point of the model on the plane of the view: x to the right, y up, and its depth, larger
// toward the viewer.
struct Projete {
  double x = 0;
  double y = 0;
  double profondeur = 0;
};

[[nodiscard]] Projete projeter(Vue vue, const std::array<double, 3>& c);

// Which numbers the picture writes: those of a small model (at most 100 nodes and 100 bars),
// all, or none. "auto", "all", "none".
enum class Etiquettes { automatique, toutes, aucune };
[[nodiscard]] std::optional<Etiquettes> etiquettes_nommees(std::string_view nom);
[[nodiscard]] std::string_view nom_d_etiquettes(Etiquettes etiquettes);

// What a bar's colour tells: its section type or its material type. "section", "material".
enum class Coloration { section, materiau };
[[nodiscard]] std::optional<Coloration> coloration_nommee(std::string_view nom);
[[nodiscard]] std::string_view nom_de_coloration(Coloration coloration);

}  // namespace wyrzab
