// SPDX-License-Identifier: MIT
#include "vue.h"

namespace wyrzab {

namespace {

constexpr std::array toutes{Vue::xy, Vue::xz, Vue::yz, Vue::iso, Vue::dimetrique};

constexpr double cos30 = 0.86602540378443864676;
constexpr double sin30 = 0.5;

}  // namespace

std::optional<Vue> vue_nommee(std::string_view nom) {
  for (const Vue vue : toutes) {
    if (nom == nom_de_vue(vue)) return vue;
  }
  return std::nullopt;
}

std::string_view nom_de_vue(Vue vue) {
  switch (vue) {
    case Vue::xy:
      return "xy";
    case Vue::xz:
      return "xz";
    case Vue::yz:
      return "yz";
    case Vue::iso:
      return "iso";
    case Vue::dimetrique:
      break;
  }
  return "dimetric";
}

std::string_view description_de_vue(Vue vue) {
  switch (vue) {
    case Vue::xy:
      return "plan xy";
    case Vue::xz:
      return "elevation xz";
    case Vue::yz:
      return "elevation yz";
    case Vue::iso:
      return "isometric, z up";
    case Vue::dimetrique:
      break;
  }
  return "dimetric, z up";
}

bool axonometrique(Vue vue) {
  return vue == Vue::iso || vue == Vue::dimetrique;
}

Projete projeter(Vue vue, const std::array<double, 3>& c) {
  switch (vue) {
    case Vue::xy:  // seen from above
      return {c[0], c[1], c[2]};
    case Vue::xz:  // seen from -y
      return {c[0], c[2], -c[1]};
    case Vue::yz:  // seen from +x
      return {c[1], c[2], c[0]};
    case Vue::iso:
      // Seen from (1, 1, 1): x toward the lower left, y toward the lower right, z up.
      return {(c[1] - c[0]) * cos30, c[2] - (c[0] + c[1]) * sin30, c[0] + c[1] + c[2]};
    case Vue::dimetrique:
      break;
  }
  // The eye at azimuth a = -60 degrees from x about z and elevation e = 30 degrees: right is
  // (-sin a, cos a, 0), up (-sin e cos a, -sin e sin a, cos e), toward the eye
  // (cos e cos a, cos e sin a, sin e).
  constexpr double cos_a = 0.5;
  constexpr double sin_a = -cos30;
  return {-sin_a * c[0] + cos_a * c[1], -sin30 * cos_a * c[0] - sin30 * sin_a * c[1] + cos30 * c[2],
          cos30 * cos_a * c[0] + cos30 * sin_a * c[1] + sin30 * c[2]};
}

std::optional<Etiquettes> etiquettes_nommees(std::string_view nom) {
  for (const Etiquettes e : {Etiquettes::automatique, Etiquettes::toutes, Etiquettes::aucune}) {
    if (nom == nom_d_etiquettes(e)) return e;
  }
  return std::nullopt;
}

std::string_view nom_d_etiquettes(Etiquettes etiquettes) {
  switch (etiquettes) {
    case Etiquettes::automatique:
      return "auto";
    case Etiquettes::toutes:
      return "all";
    case Etiquettes::aucune:
      break;
  }
  return "none";
}

std::optional<Coloration> coloration_nommee(std::string_view nom) {
  for (const Coloration c : {Coloration::section, Coloration::materiau}) {
    if (nom == nom_de_coloration(c)) return c;
  }
  return std::nullopt;
}

std::string_view nom_de_coloration(Coloration coloration) {
  return coloration == Coloration::section ? "section" : "material";
}

}  // namespace wyrzab
