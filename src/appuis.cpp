// SPDX-License-Identifier: MIT
#include "appuis.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "modele.h"

namespace wyrzab {

namespace {

// Indexed by degree of freedom as carap holds it: 0 to 2 the translations, 3 to 5 the rotations.
constexpr std::array<std::string_view, 6> noms_degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};

// Any non-zero value blocks, a negative one or a NaN included.
bool bloque(const std::array<double, 21>& carap, int degre) {
  return carap[static_cast<std::size_t>(degre)] != 0.0;
}

// Exact equality with the first node; callers never pass an empty span.
bool meme_coordonnee(std::span<const std::array<double, 3>> coor, std::size_t axe) {
  return std::all_of(coor.begin(), coor.end(),
                     [&](const std::array<double, 3>& c) { return c[axe] == coor.front()[axe]; });
}

}  // namespace

std::string_view nom_sorte_appui(SorteAppui sorte) {
  switch (sorte) {
    case SorteAppui::encastrement:
      return "fixed";
    case SorteAppui::articulation:
      return "pinned";
    case SorteAppui::rouleau:
      return "roller";
    case SorteAppui::glissiere:
      return "slider";
    case SorteAppui::partiel:
      return "partial";
    case SorteAppui::elastique:
      return "elastic";
  }
  return "";
}

std::optional<int> normale_du_plan(const Modele& modele) {
  // A negative node count reads no node, and a count beyond the coordinates stops at their end.
  const auto n = static_cast<std::size_t>(std::max(modele.nnoe, 0));
  const std::span<const std::array<double, 3>> coor(modele.coor.data(),
                                                    std::min(n, modele.coor.size()));
  if (coor.empty()) return std::nullopt;
  // A single node, or nodes on one point, share every coordinate and so give z.
  for (const int axe : {2, 1, 0}) {
    if (meme_coordonnee(coor, static_cast<std::size_t>(axe))) return axe;
  }
  return std::nullopt;
}

SorteAppui sorte_appui(bool parfait, const std::array<double, 21>& carap,
                       std::optional<int> normale) {
  // A stiffness matrix decides alone; its flags are not read.
  if (!parfait) return SorteAppui::elastique;
  // The translations along the plane's two axes and the rotation about its normal; all six in
  // space.
  int translations = 0;
  int translations_bloquees = 0;
  int rotations = 0;
  int rotations_bloquees = 0;
  // In the xz plane (normale 1): translations Dx and Dz, rotation Ry. "Dy Dz Rx" blocks one
  // translation of two and no Ry, so it is a roller.
  for (int axe = 0; axe < 3; ++axe) {
    if (!normale || axe != *normale) {
      ++translations;
      translations_bloquees += bloque(carap, axe) ? 1 : 0;
    }
    if (!normale || axe == *normale) {
      ++rotations;
      rotations_bloquees += bloque(carap, 3 + axe) ? 1 : 0;
    }
  }
  if (translations_bloquees == translations && rotations_bloquees == rotations) {
    return SorteAppui::encastrement;
  }
  // Blocked rotations without any blocked translation stay partial.
  if (translations_bloquees == 0) return SorteAppui::partiel;
  if (rotations_bloquees == 0) {
    return translations_bloquees == translations ? SorteAppui::articulation : SorteAppui::rouleau;
  }
  // Reached with some translation free, since all blocked with all rotations returned fixed.
  if (rotations_bloquees == rotations) return SorteAppui::glissiere;
  return SorteAppui::partiel;
}

std::string degres_bloques(const std::array<double, 21>& carap) {
  std::string texte;
  // Names joined by single spaces, in the order Dx to Rz.
  for (int d = 0; d < 6; ++d) {
    if (!bloque(carap, d)) continue;
    if (!texte.empty()) texte += ' ';
    texte += noms_degres[static_cast<std::size_t>(d)];
  }
  return texte;
}

}  // namespace wyrzab
