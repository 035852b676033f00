// SPDX-License-Identifier: MIT
#include "etiquettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wyrzab {
namespace {

TEST(Etiquettes, BoxesOverlapOnlyInside) {
  const Boite a{0, 0, 10, 10};
  struct Cas {
    Boite b;
    bool chevauche;
  };
  for (const Cas c :
       {Cas{{5, 5, 15, 15}, true}, Cas{{10, 0, 20, 10}, false}, Cas{{0, 10, 10, 20}, false},
        Cas{{2, 2, 3, 3}, true}, Cas{{-5, 4, 20, 6}, true}, Cas{{11, 11, 12, 12}, false}}) {
    EXPECT_EQ(se_chevauchent(a, c.b), c.chevauche) << c.b.gauche << " " << c.b.haut;
    EXPECT_EQ(se_chevauchent(c.b, a), c.chevauche);
  }
}

// A segment through the box, ending inside it, passing beside it, along an edge, through a corner
// only, or crossing it only once the box is grown by the line's half width.
TEST(Etiquettes, SegmentsThroughABox) {
  const Boite b{0, 0, 10, 10};
  struct Cas {
    double x1, y1, x2, y2, marge;
    bool traverse;
  };
  for (const Cas c :
       {Cas{-5, 5, 15, 5, 0, true}, Cas{5, 5, 30, 30, 0, true}, Cas{4, 4, 6, 6, 0, true},
        Cas{-5, -1, 15, -1, 0, false}, Cas{-5, 0, 15, 0, 0, false}, Cas{-5, 5, 5, -5, 0, false},
        Cas{-5, -1, 15, -1, 1.5, true}, Cas{12, -5, 12, 15, 1.5, false},
        Cas{20, 5, 30, 5, 0, false}, Cas{5, 5, 5, 5, 0, true}}) {
    EXPECT_EQ(segment_traverse(b, c.x1, c.y1, c.x2, c.y2, c.marge), c.traverse)
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " grown by " << c.marge;
    EXPECT_EQ(segment_traverse(b, c.x2, c.y2, c.x1, c.y1, c.marge), c.traverse);
  }
}

// Lines short and long, steep and flat, partly off the canvas: the grid answers as a plain search
// of every line would, for boxes all over the canvas.
TEST(Etiquettes, TraitsAnswerAsAPlainSearch) {
  struct Trait {
    double x1, y1, x2, y2;
  };
  const std::vector<Trait> lignes{{10, 10, 190, 95}, {50, 5, 52, 6},     {100, -40, 130, 300},
                                  {0, 50, 200, 50},  {-30, 90, 250, 70}, {170, 20, 170, 20}};
  Traits traits(200, 100, 24);
  for (const Trait& t : lignes) traits.ajouter(t.x1, t.y1, t.x2, t.y2);
  int traversees = 0;
  for (double x = -5; x < 200; x += 7) {
    for (double y = -5; y < 100; y += 6) {
      const Boite b{x, y, x + 9, y + 4};
      const bool attendu = std::any_of(lignes.begin(), lignes.end(), [&](const Trait& t) {
        return segment_traverse(b, t.x1, t.y1, t.x2, t.y2, 1.5);
      });
      EXPECT_EQ(traits.traversee(b, 1.5), attendu) << x << ", " << y;
      traversees += attendu ? 1 : 0;
    }
  }
  EXPECT_GT(traversees, 50);
  EXPECT_LT(traversees, 400);
}

// Boxes far apart, in one cell or spanning many: the grid answers as a plain search would.
TEST(Etiquettes, OccupationAnswersAsAPlainSearch) {
  Occupation occupation(200, 100, 24);
  std::vector<Boite> prises;
  for (const Boite b : {Boite{1, 1, 5, 5}, Boite{30, 40, 190, 45}, Boite{100, 90, 110, 99}}) {
    occupation.prendre(b);
    prises.push_back(b);
  }
  for (double x = -10; x < 210; x += 7) {
    for (double y = -10; y < 110; y += 7) {
      const Boite b{x, y, x + 12, y + 9};
      bool attendu = b.gauche >= 0 && b.haut >= 0 && b.droite <= 200 && b.bas <= 100;
      for (const Boite& p : prises) attendu = attendu && !se_chevauchent(p, b);
      EXPECT_EQ(occupation.libre(b), attendu) << x << ", " << y;
    }
  }
}

TEST(Etiquettes, LongTextsEllipsised) {
  EXPECT_EQ(ellipser("portique.wyr", 1000, 10), "portique.wyr");
  const std::string court = ellipser("a_very_long_model_name.wyr", 64, 10);  // 10 characters
  EXPECT_EQ(court, "a_very_lo\xE2\x80\xA6");
  EXPECT_LE(largeur_texte(court, 10), 64);
  // Never a UTF-8 sequence cut: each accented letter stays whole.
  EXPECT_EQ(ellipser("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3 * 6.4, 10),
            "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
  EXPECT_DOUBLE_EQ(largeur_texte("\xC3\xA9t\xC3\xA9", 10), 3 * 6.4);
  const Boite b = boite_texte(10, 20, "12", 10);
  EXPECT_DOUBLE_EQ(b.droite - b.gauche, 12.8);
  EXPECT_LT(b.haut, 20);
  EXPECT_GT(b.bas, 20);
}

}  // namespace
}  // namespace wyrzab
