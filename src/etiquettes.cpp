// SPDX-License-Identifier: MIT
#include "etiquettes.h"

#include <algorithm>
#include <cmath>

namespace wyrzab {

namespace {

constexpr double em_par_caractere = 0.64;
constexpr std::string_view points_de_suspension = "\xE2\x80\xA6";  // U+2026

// A byte of the form 10xxxxxx continues a UTF-8 sequence; every other byte starts one.
bool suite_utf8(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts only the bytes that start a sequence: "é1" is three bytes but two characters.
std::size_t caracteres(std::string_view texte) {
  return static_cast<std::size_t>(
      std::count_if(texte.begin(), texte.end(), [](char c) { return !suite_utf8(c); }));
}

}  // namespace

// Strict comparisons: a box whose right side equals the other's left side gives false.
bool se_chevauchent(const Boite& a, const Boite& b) {
  return a.gauche < b.droite && b.gauche < a.droite && a.haut < b.bas && b.haut < a.bas;
}

bool segment_traverse(const Boite& boite, double x1, double y1, double x2, double y2,
                      double marge) {
  // The part of the segment, from t0 to t1 along it, that each side of the box keeps.
  double t0 = 0;
  double t1 = 1;
  // The segment is clipped against each side in turn: p is the segment's movement toward the
  // outside of that side, and q is the start's distance inside it. Where p < 0 the segment enters
  // there, so t0 rises; where p > 0 it leaves, so t1 falls.
  const auto garder = [&](double p, double q) {
    // With q only strictly positive, a segment running exactly along an edge is outside.
    if (p == 0) return q > 0;  // parallel to that side: inside it or not at all
    const double t = q / p;
    if (p < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    return true;
  };
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Example: a box from 0 to 10 each way, no margin, and a segment from (-5, 5) to (5, 5). The
  // left side gives t0 = 0.5 and the right side leaves t1 = 1, so 0.5 < 1 and it crosses.
  // Requiring t0 < t1 strictly drops a segment that only touches a corner or an edge.
  return garder(-dx, x1 - (boite.gauche - marge)) && garder(dx, boite.droite + marge - x1) &&
         garder(-dy, y1 - (boite.haut - marge)) && garder(dy, boite.bas + marge - y1) && t0 < t1;
}

double largeur_texte(std::string_view texte, double taille) {
  return static_cast<double>(caracteres(texte)) * em_par_caractere * taille;
}

// Ascent 0.8 and descent 0.25 of the size: "12" at (0, 100) in size 10 gives the box 0, 92, 12.8,
// 102.5.
Boite boite_texte(double x, double y, std::string_view texte, double taille) {
  return {x, y - 0.8 * taille, x + largeur_texte(texte, taille), y + 0.25 * taille};
}

// The extra column and line keep a coordinate equal to the canvas width or height in the grid: a
// width of 96 with cote 24 gives 5 columns, and 96 / 24 = 4 is a valid index.
Occupation::Occupation(double largeur, double hauteur, double cote)
    : largeur_(largeur),
      hauteur_(hauteur),
      cote_(cote),
      colonnes_(static_cast<std::size_t>(std::ceil(largeur / cote)) + 1),
      lignes_(static_cast<std::size_t>(std::ceil(hauteur / cote)) + 1),
      cellules_(colonnes_ * lignes_) {}

Occupation::Plage Occupation::plage(const Boite& boite) const {
  const auto indice = [&](double v, std::size_t nombre) {
    const double i = std::floor(v / cote_);
    // Clamping sends coordinates off the canvas to the border cells, so no index leaves cellules_.
    return static_cast<std::size_t>(std::clamp(i, 0.0, static_cast<double>(nombre - 1)));
  };
  return {indice(boite.gauche, colonnes_), indice(boite.droite, colonnes_),
          indice(boite.haut, lignes_), indice(boite.bas, lignes_)};
}

bool Occupation::libre(const Boite& boite) const {
  // Written as a negation so that a NaN coordinate also makes the box not free.
  if (!(boite.gauche >= 0 && boite.haut >= 0 && boite.droite <= largeur_ &&
        boite.bas <= hauteur_)) {
    return false;
  }
  const Plage p = plage(boite);
  for (std::size_t l = p.premiere_ligne; l <= p.derniere_ligne; ++l) {
    for (std::size_t c = p.premiere_colonne; c <= p.derniere_colonne; ++c) {
      // A box is listed in every cell it covers, so it may be tested more than once; the answer is
      // the same.
      for (const std::size_t i : cellules_[l * colonnes_ + c]) {
        if (se_chevauchent(boites_[i], boite)) return false;
      }
    }
  }
  return true;
}

void Occupation::prendre(const Boite& boite) {
  const Plage p = plage(boite);
  for (std::size_t l = p.premiere_ligne; l <= p.derniere_ligne; ++l) {
    for (std::size_t c = p.premiere_colonne; c <= p.derniere_colonne; ++c) {
      // The box's index is its place in boxes_ once pushed below.
      cellules_[l * colonnes_ + c].push_back(boites_.size());
    }
  }
  boites_.push_back(boite);
}

Traits::Traits(double largeur, double hauteur, double cote)
    : cote_(cote),
      colonnes_(static_cast<std::size_t>(std::ceil(largeur / cote)) + 1),
      lignes_(static_cast<std::size_t>(std::ceil(hauteur / cote)) + 1),
      cellules_(colonnes_ * lignes_) {}

std::size_t Traits::indice(double v, std::size_t nombre) const {
  const double i = std::floor(v / cote_);
  if (!(i >= 0)) return 0;  // NaN too
  return static_cast<std::size_t>(std::min(i, static_cast<double>(nombre - 1)));
}

void Traits::ajouter(double x1, double y1, double x2, double y2) {
  const std::size_t numero = segments_.size();
  segments_.push_back({x1, y1, x2, y2});
  // In pieces no longer than a cell: each piece's box covers at most two cells each way, and
  // every point of the line lies in the cells of its piece.
  const double longueur = std::hypot(x2 - x1, y2 - y1);
  // At most 1e5 pieces, and one piece for an infinite length. A length of 100 with cote 24 gives
  // ceil(4.17) = 5 pieces of 20.
  const double morceaux = std::isfinite(longueur) ? std::min(std::ceil(longueur / cote_), 1e5) : 1;
  const auto n = static_cast<std::size_t>(std::max(1.0, morceaux));
  for (std::size_t k = 0; k < n; ++k) {
    const double t0 = static_cast<double>(k) / static_cast<double>(n);
    const double t1 = static_cast<double>(k + 1) / static_cast<double>(n);
    const double ax = x1 + t0 * (x2 - x1);
    const double ay = y1 + t0 * (y2 - y1);
    const double bx = x1 + t1 * (x2 - x1);
    const double by = y1 + t1 * (y2 - y1);
    for (std::size_t l = indice(std::min(ay, by), lignes_); l <= indice(std::max(ay, by), lignes_);
         ++l) {
      for (std::size_t c = indice(std::min(ax, bx), colonnes_);
           c <= indice(std::max(ax, bx), colonnes_); ++c) {
        auto& cellule = cellules_[l * colonnes_ + c];
        // Consecutive pieces often share a cell: this check keeps the segment from being listed
        // twice there.
        if (cellule.empty() || cellule.back() != numero) cellule.push_back(numero);
      }
    }
  }
}

bool Traits::traversee(const Boite& boite, double marge) const {
  // The cells searched are grown by marge, as segment_traverse grows the box.
  for (std::size_t l = indice(boite.haut - marge, lignes_); l <= indice(boite.bas + marge, lignes_);
       ++l) {
    for (std::size_t c = indice(boite.gauche - marge, colonnes_);
         c <= indice(boite.droite + marge, colonnes_); ++c) {
      for (const std::size_t i : cellules_[l * colonnes_ + c]) {
        const Segment& s = segments_[i];
        if (segment_traverse(boite, s.x1, s.y1, s.x2, s.y2, marge)) return true;
      }
    }
  }
  return false;
}

std::string ellipser(std::string_view texte, double largeur, double taille) {
  if (largeur_texte(texte, taille) <= largeur) return std::string(texte);
  // Size 10 and width 40 give place = floor(40 / 6.4) = 6, so five characters are kept and the
  // ellipsis is added.
  const auto place =
      static_cast<std::size_t>(std::max(0.0, std::floor(largeur / (em_par_caractere * taille))));
  // The ellipsis takes one character's room.
  std::size_t gardes = place > 0 ? place - 1 : 0;
  std::size_t fin = 0;
  // Each step passes one lead byte and then its continuation bytes, so a sequence is never cut.
  while (fin < texte.size() && gardes > 0) {
    ++fin;
    while (fin < texte.size() && suite_utf8(texte[fin])) ++fin;
    --gardes;
  }
  // When place is 0 or 1, the result is the ellipsis alone.
  return std::string(texte.substr(0, fin)) + std::string(points_de_suspension);
}

}  // namespace wyrzab
