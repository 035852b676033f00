// SPDX-License-Identifier: MIT
#pragma once
// Room on the picture for its texts: the boxes that numbers and titles take, a grid of the places
// already taken so that no label is written over another, and names shortened to a width.
// Widths are estimated from the number of characters, on the safe side for a sans-serif face.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wyrzab {

struct Boite {
  double gauche = 0;
  double haut = 0;
  double droite = 0;
  double bas = 0;
};

// Boxes that only touch along an edge do not overlap.
[[nodiscard]] bool se_chevauchent(const Boite& a, const Boite& b);

// Whether the segment from (x1, y1) to (x2, y2) passes through the box grown by `marge` on each
// side: a line of width 2 marge crosses the box. An end inside counts; touching an edge does not.
[[nodiscard]] bool segment_traverse(const Boite& boite, double x1, double y1, double x2, double y2,
                                    double marge = 0);

// The advance of a text of `taille` units: at most 0.64 em a character (digits are 0.636 em in
// the widest common sans-serif face), characters counted as UTF-8 sequences.
[[nodiscard]] double largeur_texte(std::string_view texte, double taille);

// The box of a text whose baseline starts at (x, y), ascent and descent included.
[[nodiscard]] Boite boite_texte(double x, double y, std::string_view texte, double taille);

// The places taken on a canvas, looked up through a grid of square cells: taking and testing a box
// costs the cells it covers, whatever the number of boxes.
class Occupation {
 public:
  Occupation(double largeur, double hauteur, double cote = 24);

  // Inside the canvas and over no box taken.
  [[nodiscard]] bool libre(const Boite& boite) const;
  void prendre(const Boite& boite);

 private:
  struct Plage {
    std::size_t premiere_colonne, derniere_colonne, premiere_ligne, derniere_ligne;
  };
  [[nodiscard]] Plage plage(const Boite& boite) const;

  double largeur_;
  double hauteur_;
  double cote_;
  std::size_t colonnes_;
  std::size_t lignes_;
  std::vector<Boite> boites_;
  std::vector<std::vector<std::size_t>> cellules_;  // index: line * colonnes_ + column
};

// The lines drawn on a canvas, looked up through a grid of square cells like Occupation's, so that
// a label can be kept off every bar and not only off its own.
class Traits {
 public:
  Traits(double largeur, double hauteur, double cote = 24);

  void ajouter(double x1, double y1, double x2, double y2);
  // Whether a line added passes through the box grown by `marge` (segment_traverse).
  [[nodiscard]] bool traversee(const Boite& boite, double marge) const;

 private:
  struct Segment {
    double x1, y1, x2, y2;
  };
  [[nodiscard]] std::size_t indice(double v, std::size_t nombre) const;

  double cote_;
  std::size_t colonnes_;
  std::size_t lignes_;
  std::vector<Segment> segments_;
  std::vector<std::vector<std::size_t>> cellules_;  // index: line * colonnes_ + column
};

// `texte` when its width at `taille` is at most `largeur`; otherwise as many of its first
// characters as fit with an ellipsis after them (never a UTF-8 sequence cut).
[[nodiscard]] std::string ellipser(std::string_view texte, double largeur, double taille);

}  // namespace wyrzab
