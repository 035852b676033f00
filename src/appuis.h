// SPDX-License-Identifier: MIT
#pragma once
// What a support blocks, named as engineers draw it, for the picture, the page and the report.
// A perfect support holds six blocking flags (Dx Dy Dz Rx Ry Rz, non-zero when blocked); an
// elastic one a stiffness matrix. In a planar model only the degrees of freedom of that plane
// decide the kind (two translations and the rotation about the plane's normal): a support of a
// frame in the xz plane that blocks "Dx Dy Dz Rx Rz" is a pin, one that blocks "Dy Dz Rx" a roller.
//   all deciding degrees blocked                                    fixed
//   all deciding translations blocked, no deciding rotation         pinned
//   some deciding translations blocked, no deciding rotation        roller (the others are free)
//   some deciding translations blocked, every deciding rotation     slider
//   any other combination                                           partial
//   a stiffness matrix                                              elastic

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace wyrzab {

struct Modele;

enum class SorteAppui { encastrement, articulation, rouleau, glissiere, partiel, elastique };

// "fixed", "pinned", "roller", "slider", "partial", "elastic".
[[nodiscard]] std::string_view nom_sorte_appui(SorteAppui sorte);

// The axis (0 x, 1 y, 2 z) normal to the plane every node of the model lies in, when they share
// one coordinate exactly (z tried first, then y, then x); nothing for a model in space or with
// no node.
[[nodiscard]] std::optional<int> normale_du_plan(const Modele& modele);

// `parfait`: the support's flag from the model; `carap`: its 21 values. `normale`: the model's
// plane, from normale_du_plan.
[[nodiscard]] SorteAppui sorte_appui(bool parfait, const std::array<double, 21>& carap,
                                     std::optional<int> normale);

// The blocked degrees of freedom of a perfect support: "Dx Dy Dz Rx", empty when none is.
[[nodiscard]] std::string degres_bloques(const std::array<double, 21>& carap);

}  // namespace wyrzab
