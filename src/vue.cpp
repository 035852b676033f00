// SPDX-License-Identifier: MIT
#include "vue.h"

namespace wyrzab {

std::optional<Vue> vue_nommee(std::string_view nom) {
  for (const Vue vue : {Vue::xy, Vue::xz, Vue::yz, Vue::iso}) {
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
      break;
  }
  return "iso";
}

}  // namespace wyrzab
