// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lxs_aleatoire.h"
#include "lxs_lexica.h"

namespace wyrzab {
namespace {

using test::bits;
using test::FormeLue;
using test::par_la_table_des_zones;
using test::zone_de_record;

// ---------------------------------------------------------------------------------------------
// Records of plain decimals

std::optional<FormeLue> lecture_decimale(std::string_view ligne) {
  FormeLue lue;
  if (!lxs_lecture_decimale(ligne, lue.numero, lue.valeurs)) return std::nullopt;
  return lue;
}

TEST(LectureDecimale, TakesPlainDecimalsAndLeavesEverythingElse) {
  struct Cas {
    std::string ligne;
    std::optional<std::int32_t> numero;  // nullopt: left to the zones
  };
  const std::vector<Cas> cas = {
      {"2 -2488.000 -2486.250 -2484.500 -2482.750 -2481.000 -2479.250", 2},
      {"  +7 1. .5 -.5 +0.25 0.0 -0.   ", 7},
      {"-000000012 1. 1. 1. 1. 1. 1.", -12},
      {"2147483647 1. 1. 1. 1. 1. 1.", 2147483647},
      {"1234567 1. 1. 1. 1. 1. 1.", 1234567},  // the most digits read in one word
      {"12345678 1. 1. 1. 1. 1. 1.", 12345678},
      {"0000042 1. 1. 1. 1. 1. 1.", 42},
      {"0 1. 1. 1. 1. 1. 1.", 0},
      {"1 1. 1. 1. 1. 1. 1." + std::string(22, '0'), 1},             // 24 characters
      {"1 1. 1. 1. 1. 1. 12345678901234567890.5", 1},                // the general conversion
      {"2147483648 1. 1. 1. 1. 1. 1.", std::nullopt},                // does not decode
      {"1 1. 1. 1. 1. 1. 1." + std::string(23, '0'), std::nullopt},  // 25 characters
      {"1 1. 1. 1. 1. 1. 1.5E3", 1},                                 // an exponent
      {"1 1E5 -.5E-3 +1.E+22 1.0E0286 1. 1.", 1},
      {"1 1. 1. 1. 1. 1. 1.0E287", std::nullopt},  // does not decode
      {"1 1. 1. 1. 1. 1. 1.5e3", std::nullopt},    // not a real
      {"1 1. 1. 1. 1. 1. 1.5D3", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1.5E", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1.5E-", std::nullopt},
      {"1 1. 1. 1. 1. 1. .E5", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1.5E3.", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1", std::nullopt},  // an integer
      {"1. 1. 1. 1. 1. 1. 1.", std::nullopt},
      {"1 1. 1. 1. 1. 1.", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1. 1.", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1.\t", std::nullopt},
      {"1 1. 1. 1. 1. 1. .", std::nullopt},
      {"1 1. 1. 1. 1. 1. 1.2.", std::nullopt},
      {"- 1. 1. 1. 1. 1. 1.", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [ligne, numero] : cas) {
    const auto lue = lecture_decimale(ligne);
    ASSERT_EQ(lue.has_value(), numero.has_value()) << '"' << ligne << '"';
    if (lue) {
      EXPECT_EQ(lue->numero, *numero) << '"' << ligne << '"';
    }
  }
  // Any number of reals; the values are those of the decoder.
  std::int32_t numero = 0;
  std::array<double, 3> trois{};
  EXPECT_TRUE(lxs_lecture_decimale(" 12 0.1 -2.5 3.", numero, trois));
  EXPECT_EQ(numero, 12);
  EXPECT_EQ(trois, (std::array<double, 3>{0.1, -2.5, 3.0}));
  EXPECT_FALSE(lxs_lecture_decimale(" 12 0.1 -2.5", numero, trois));
  // Several integers first, as a geometry or a support record.
  std::array<std::int32_t, 3> entiers{};
  std::array<double, 2> reels{};
  EXPECT_TRUE(lxs_lecture_decimale("7 -1 +2 0. 9.0E1", entiers, reels));
  EXPECT_EQ(entiers, (std::array<std::int32_t, 3>{7, -1, 2}));
  EXPECT_EQ(reels, (std::array<double, 2>{0.0, 90.0}));
  EXPECT_FALSE(lxs_lecture_decimale("7 1 2. 0. 90.", entiers, reels));
  EXPECT_FALSE(lxs_lecture_decimale("7 1 2 0. 90. 1.", entiers, reels));
  EXPECT_FALSE(lxs_lecture_decimale("7 1 2147483648 0. 90.", entiers, reels));
  // Only a record's 133 characters are read: a 134th is no zone.
  const std::string debut = "1 1. 1. 1. 1. 1. 1.";
  EXPECT_TRUE(lecture_decimale(debut + std::string(114, ' ') + "5"));
  EXPECT_FALSE(lecture_decimale(debut + std::string(113, ' ') + "5"));
}

TEST(LectureDecimale, AgreesWithTheZonesWheneverItTakesARecord) {
  std::mt19937 alea(6);
  std::uniform_int_distribution<int> nombre_de_zones(6, 8);
  std::uniform_int_distribution<std::size_t> blancs(1, 3);
  int prises = 0;
  for (int essai = 0; essai < 40000; ++essai) {
    std::string ligne(blancs(alea) - 1, ' ');
    for (int k = nombre_de_zones(alea); k > 0; --k) {
      ligne += zone_de_record(alea, ligne.find_first_not_of(' ') == std::string::npos) +
               std::string(blancs(alea), ' ');
    }
    const auto simple = lecture_decimale(ligne);
    const auto attendue = par_la_table_des_zones(ligne);
    if (!simple) continue;  // left to the zones, which read it their own way
    ++prises;
    ASSERT_TRUE(attendue) << '"' << ligne << '"';
    EXPECT_EQ(simple->numero, attendue->numero) << '"' << ligne << '"';
    for (std::size_t k = 0; k < 6; ++k) {
      ASSERT_EQ(bits(simple->valeurs[k]), bits(attendue->valeurs[k])) << '"' << ligne << '"';
    }
  }
  EXPECT_GT(prises, 300);  // the generator often makes records of the form
}

// A record of reals alone: what the one pass takes, the real decoder gives zone by zone, bit for
// bit, with as many zones as values.
TEST(LectureReels, AgreesWithTheDecoderWheneverItTakesARecord) {
  std::mt19937 alea(21);
  std::uniform_int_distribution<int> nombre_de_zones(3, 5);
  std::uniform_int_distribution<std::size_t> blancs(1, 3);
  int prises = 0;
  for (int essai = 0; essai < 20000; ++essai) {
    std::string ligne(blancs(alea) - 1, ' ');
    for (int k = nombre_de_zones(alea); k > 0; --k) {
      ligne += zone_de_record(alea, false) + std::string(blancs(alea), ' ');
    }
    std::array<double, 4> lues{};
    if (!lxs_lecture_reels(ligne, lues)) continue;
    ++prises;
    TableZones zones;
    lxs_comptage_zones(ligne, zones);
    ASSERT_EQ(zones.nzones, 4) << '"' << ligne << '"';
    for (int k = 0; k < 4; ++k) {
      double attendue = 0.0;
      ASSERT_TRUE(lxs_decodage_reel(zones.zone(ligne, k), attendue)) << '"' << ligne << '"';
      EXPECT_EQ(bits(lues[static_cast<std::size_t>(k)]), bits(attendue)) << '"' << ligne << '"';
    }
  }
  EXPECT_GT(prises, 300);
  std::array<double, 2> deux{};
  EXPECT_TRUE(lxs_lecture_reels(" 1.5E+06  -2.", deux));
  EXPECT_EQ(deux, (std::array<double, 2>{1.5E6, -2.0}));
  EXPECT_FALSE(lxs_lecture_reels("1.5E+06 2", deux));  // a bare integer: left to the decoder
  EXPECT_FALSE(lxs_lecture_reels("1.5E+06", deux));
  EXPECT_FALSE(lxs_lecture_reels("1. 2. 3.", deux));
}

}  // namespace
}  // namespace wyrzab
