// SPDX-License-Identifier: MIT
#include "vue.h"

#include <gtest/gtest.h>

namespace wyrzab {
namespace {

// Every view reads back from its name; names are exact and lower case.
TEST(Vue, NamesReadBack) {
  for (const Vue vue : {Vue::xy, Vue::xz, Vue::yz, Vue::iso}) {
    EXPECT_EQ(vue_nommee(nom_de_vue(vue)), vue);
  }
  for (const char* nom : {"XY", "zx", "", "iso ", "isometric"}) {
    EXPECT_EQ(vue_nommee(nom), std::nullopt) << nom;
  }
}

}  // namespace
}  // namespace wyrzab
