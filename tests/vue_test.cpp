// SPDX-License-Identifier: MIT
#include "vue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace wyrzab {
namespace {

constexpr std::array vues{Vue::xy, Vue::xz, Vue::yz, Vue::iso, Vue::dimetrique};

// Every view reads back from its name; names are exact and lower case.
TEST(Vue, NamesReadBack) {
  for (const Vue vue : vues) EXPECT_EQ(vue_nommee(nom_de_vue(vue)), vue);
  for (const char* nom : {"XY", "zx", "", "iso ", "isometric", "dim"}) {
    EXPECT_EQ(vue_nommee(nom), std::nullopt) << nom;
  }
  for (const Etiquettes e : {Etiquettes::automatique, Etiquettes::toutes, Etiquettes::aucune}) {
    EXPECT_EQ(etiquettes_nommees(nom_d_etiquettes(e)), e);
  }
  EXPECT_EQ(nom_d_etiquettes(Etiquettes::automatique), "auto");
  EXPECT_EQ(etiquettes_nommees("All"), std::nullopt);
  EXPECT_EQ(coloration_nommee("section"), Coloration::section);
  EXPECT_EQ(coloration_nommee("material"), Coloration::materiau);
  EXPECT_EQ(coloration_nommee("materials"), std::nullopt);
  EXPECT_TRUE(axonometrique(Vue::iso));
  EXPECT_TRUE(axonometrique(Vue::dimetrique));
  EXPECT_FALSE(axonometrique(Vue::xz));
}

// Each view keeps z up where it shows z, and the depth grows toward the eye: a point moved
// toward the viewer of a face-on view does not move on the picture.
TEST(Vue, FaceOnViewsAndDepth) {
  struct Cas {
    Vue vue;
    std::array<double, 3> vers_l_oeil;
  };
  for (const Cas c : {Cas{Vue::xy, {0, 0, 1}}, Cas{Vue::xz, {0, -1, 0}}, Cas{Vue::yz, {1, 0, 0}},
                      Cas{Vue::iso, {1, 1, 1}}, Cas{Vue::dimetrique, {0.5, -0.8660254, 0}}}) {
    const Projete o = projeter(c.vue, {0, 0, 0});
    const Projete p = projeter(c.vue, c.vers_l_oeil);
    EXPECT_GT(p.profondeur, o.profondeur) << nom_de_vue(c.vue);
    if (!axonometrique(c.vue)) {
      EXPECT_EQ(p.x, o.x);
      EXPECT_EQ(p.y, o.y);
    }
  }
  // z straight up in every view that shows it.
  for (const Vue vue : {Vue::xz, Vue::yz, Vue::iso, Vue::dimetrique}) {
    const Projete haut = projeter(vue, {0, 0, 1});
    EXPECT_NEAR(haut.x, 0, 1e-12) << nom_de_vue(vue);
    EXPECT_GT(haut.y, 0) << nom_de_vue(vue);
  }
}

// The four legs of a square tower: in the isometric view two of them fall on one vertical line,
// in the dimetric view all four stand apart.
TEST(Vue, DimetricSeparatesTheLegsOfASquareTower) {
  const auto colonnes = [](Vue vue) {
    std::set<long> x;
    for (const auto& [a, b] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
      x.insert(std::lround(projeter(vue, {a, b, 0}).x * 1000));
    }
    return x.size();
  };
  EXPECT_EQ(colonnes(Vue::iso), 3U);
  EXPECT_EQ(colonnes(Vue::dimetrique), 4U);
}

}  // namespace
}  // namespace wyrzab
