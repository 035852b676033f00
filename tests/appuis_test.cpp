// SPDX-License-Identifier: MIT
#include "appuis.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "modele.h"

namespace wyrzab {
namespace {

// Flags from the degrees named: "Dx Dz Ry" blocks those three.
std::array<double, 21> flags(std::string_view degres) {
  constexpr std::array<std::string_view, 6> noms{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
  std::array<double, 21> carap{};
  for (std::size_t d = 0; d < noms.size(); ++d) {
    if (degres.find(noms[d]) != std::string_view::npos) carap[d] = 1.0;
  }
  return carap;
}

TEST(SorteAppui, PerfectSupportsInSpaceAndInAPlane) {
  constexpr std::optional<int> espace;
  constexpr std::optional<int> plan_xz = 1;
  constexpr std::optional<int> plan_xy = 2;
  struct Cas {
    std::string_view degres;
    std::optional<int> normale;
    std::string_view sorte;
  };
  for (const Cas& cas : {
           Cas{"Dx Dy Dz Rx Ry Rz", espace, "fixed"},
           Cas{"Dx Dy Dz", espace, "pinned"},
           Cas{"Dz", espace, "roller"},
           Cas{"Dx Dz", espace, "roller"},
           Cas{"Dz Rx Ry Rz", espace, "slider"},
           Cas{"Dx Dy Dz Rx", espace, "partial"},
           Cas{"Rx Ry Rz", espace, "partial"},
           Cas{"", espace, "partial"},
           // A frame in the xz plane: Dx, Dz and Ry decide.
           Cas{"Dx Dy Dz Rx Ry Rz", plan_xz, "fixed"},
           Cas{"Dx Dz Ry", plan_xz, "fixed"},
           Cas{"Dx Dy Dz Rx Rz", plan_xz, "pinned"},
           Cas{"Dy Dz Rx", plan_xz, "roller"},
           Cas{"Dz", plan_xz, "roller"},
           Cas{"Dx Ry", plan_xz, "slider"},
           Cas{"Dy Rx Rz", plan_xz, "partial"},
           Cas{"Ry", plan_xz, "partial"},
           // A grid in the xy plane: Dx, Dy and Rz decide.
           Cas{"Dx Dy", plan_xy, "pinned"},
           Cas{"Dy Rz", plan_xy, "slider"},
           Cas{"Dz Rx Ry", plan_xy, "partial"},
       }) {
    SCOPED_TRACE(std::string(cas.degres) + " normal " + std::to_string(cas.normale.value_or(-1)));
    EXPECT_EQ(nom_sorte_appui(sorte_appui(true, flags(cas.degres), cas.normale)), cas.sorte);
  }
  // A stiffness matrix is elastic whatever its values.
  EXPECT_EQ(sorte_appui(false, flags("Dx Dy Dz Rx Ry Rz"), espace), SorteAppui::elastique);
  EXPECT_EQ(sorte_appui(false, {}, plan_xz), SorteAppui::elastique);
}

TEST(DegresBloques, TheBlockedDegreesInOrder) {
  EXPECT_EQ(degres_bloques(flags("Rz Dx Ry")), "Dx Ry Rz");
  EXPECT_EQ(degres_bloques(flags("Dx Dy Dz Rx Ry Rz")), "Dx Dy Dz Rx Ry Rz");
  EXPECT_EQ(degres_bloques({}), "");
  // Any non-zero value blocks, as the writer reads it.
  std::array<double, 21> carap{};
  carap[2] = -3.0;
  EXPECT_EQ(degres_bloques(carap), "Dz");
}

TEST(NormaleDuPlan, TheSharedCoordinateZThenYThenX) {
  const auto modele = [](std::vector<std::array<double, 3>> coor, int nnoe) {
    Modele m;
    m.coor = std::move(coor);
    m.nnoe = nnoe;
    return m;
  };
  EXPECT_EQ(normale_du_plan(modele({{0, 0, 0}, {1, 0, 4}, {6, 0, 4}}, 3)), 1);
  EXPECT_EQ(normale_du_plan(modele({{0, 0, 2}, {1, 5, 2}}, 2)), 2);
  EXPECT_EQ(normale_du_plan(modele({{3, 0, 0}, {3, 1, 4}}, 2)), 0);
  // A single node lies in every plane: z first.
  EXPECT_EQ(normale_du_plan(modele({{1, 2, 3}}, 1)), 2);
  EXPECT_EQ(normale_du_plan(modele({{0, 0, 0}, {1, 1, 1}}, 2)), std::nullopt);
  EXPECT_EQ(normale_du_plan(modele({}, 0)), std::nullopt);
  // Only the slots read count: the slot beyond nnoe is not a node.
  EXPECT_EQ(normale_du_plan(modele({{0, 0, 0}, {1, 0, 1}, {5, 5, 5}}, 2)), 1);
}

}  // namespace
}  // namespace wyrzab
