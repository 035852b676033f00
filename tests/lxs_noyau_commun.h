// SPDX-License-Identifier: MIT
#pragma once
// The cases that hold a vector kernel of the stress-line check to the scalar classification,
// shared by the test of each kernel.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "lxs_masques.h"

namespace wyrzab::test {

inline void attendre_les_memes(const lxs::Classes64& noyau, const lxs::Classes64& scalaire,
                               const std::string& octets) {
  EXPECT_EQ(noyau.blancs, scalaire.blancs) << octets;
  EXPECT_EQ(noyau.chiffres, scalaire.chiffres) << octets;
  EXPECT_EQ(noyau.points, scalaire.points) << octets;
  EXPECT_EQ(noyau.signes, scalaire.signes) << octets;
  EXPECT_EQ(noyau.e, scalaire.e) << octets;
  EXPECT_EQ(noyau.lf, scalaire.lf) << octets;
}

// Every byte value at positions that fall in every lane of a 16- or 32-byte vector, and random
// runs of the bytes numbers are made of: `noyau` classifies 64 bytes as the scalar
// classification does.
inline void classer_comme_le_scalaire(lxs::Classes64 (*noyau)(const char*)) {
  for (int octet = 0; octet < 256; ++octet) {
    for (std::size_t position = 0; position < 64; position += 7) {
      std::string octets(64, '0');
      octets[position] = static_cast<char>(octet);
      attendre_les_memes(noyau(octets.data()), lxs::classer_64_octet_par_octet(octets.data()),
                         octets);
    }
  }
  std::mt19937 alea(64);
  constexpr std::string_view alphabet = "0123456789 +-.EDed\n\r\t,x_";
  std::uniform_int_distribution<std::size_t> tirage(0, alphabet.size() - 1);
  for (int essai = 0; essai < 2000; ++essai) {
    std::string octets(64, ' ');
    for (auto& c : octets) c = alphabet[tirage(alea)];
    attendre_les_memes(noyau(octets.data()), lxs::classer_64_octet_par_octet(octets.data()),
                       octets);
  }
}

}  // namespace wyrzab::test
