// SPDX-License-Identifier: MIT
#include "champs_zab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wyrzab {
namespace {

struct CasEntier {
  int w;
  int m;
  std::int64_t valeur;
  std::string_view attendu;
};

struct CasReel {
  char sorte;  // 'F' or 'E'
  int w;
  int d;
  double valeur;
  std::string_view attendu;
};

std::string rendre(const CasEntier& cas) {
  std::string champ;
  ajouter_i(champ, cas.valeur, cas.w, cas.m);
  return champ;
}

std::string rendre(const CasReel& cas) {
  std::string champ;
  if (cas.sorte == 'F') {
    ajouter_f(champ, cas.valeur, cas.w, cas.d);
  } else {
    ajouter_e(champ, cas.valeur, cas.w, cas.d);
  }
  return champ;
}

template <typename Cas, std::size_t n>
void verifier(const Cas (&table)[n]) {
  for (const auto& cas : table) {
    SCOPED_TRACE(testing::Message() << "valeur " << cas.valeur << ", largeur " << cas.w);
    EXPECT_EQ(rendre(cas), cas.attendu);
  }
}

constexpr double zero_negatif = -0.0;
constexpr double plus_petit_denormal = std::numeric_limits<double>::denorm_min();

TEST(ChampsZab, RendersTheReferenceTableExactly) {
  const CasEntier entiers[] = {
      {10, 1, 17, "        17"}, {10, 1, -1, "        -1"},
      {5, 5, 3, "00003"},        {5, 5, 100000, "*****"},
      {5, 5, -3, "*****"},       {2, 1, 7, " 7"},
      {2, 1, 100, "**"},         {1, 1, 1, "1"},
      {1, 1, -1, "*"},           {1, 1, 12, "*"},
  };
  verifier(entiers);

  const CasReel reels[] = {
      {'F', 12, 5, 1.5, "     1.50000"},
      {'F', 12, 5, 123.456, "   123.45600"},
      {'F', 12, 5, -2.25, "    -2.25000"},
      {'F', 12, 5, 0.0, "     0.00000"},
      {'F', 12, 5, zero_negatif, "    -0.00000"},
      {'F', 12, 5, -0.000001, "    -0.00000"},
      {'F', 12, 5, 0.000006, "     0.00001"},
      {'F', 12, 5, 0.0000049, "     0.00000"},
      {'F', 12, 5, 1000000.0, "************"},
      {'F', 12, 5, -99999.99999, "-99999.99999"},
      {'F', 12, 5, -100000.0, "************"},
      {'F', 8, 3, 0.0625, "   0.063"},
      {'F', 8, 3, 1.0, "   1.000"},
      {'F', 8, 3, 9999.999, "9999.999"},
      {'F', 8, 3, 10000.0, "********"},
      {'F', 10, 5, 7850.0, "7850.00000"},
      {'F', 10, 5, 0.25, "   0.25000"},
      {'E', 12, 5, 2.1E5, " 0.21000E+06"},
      {'E', 12, 5, -0.5, "-0.50000E+00"},
      {'E', 12, 5, 1.03125, " 0.10312E+01"},
      {'E', 12, 5, 33.5625, " 0.33562E+02"},
      {'E', 12, 5, 9.99996, " 0.10000E+02"},
      {'E', 12, 5, 0.0, " 0.00000E+00"},
      {'E', 12, 5, zero_negatif, "-0.00000E+00"},
      {'E', 12, 5, 1.0E100, " 0.10000+101"},
      {'E', 12, 5, 2.5E-300, " 0.25000-299"},
      {'E', 15, 8, 2.1E11, " 0.21000000E+12"},
      {'E', 15, 8, 1.00390625, " 0.10039062E+01"},
      {'E', 15, 8, -1.2E-5, "-0.12000000E-04"},
      {'E', 15, 8, 0.0, " 0.00000000E+00"},
  };
  verifier(reels);
}

// The expectations below follow from the exact binary values, rounded to 23 digits by hand:
//   9.9996        = 9.9995999999999991558752...     999.9995     = 999.99950000000001182343...
//   0.0005        = 0.00050000000000000001040834... 0.0045       = 0.0044999999999999996599942...
//   0.0015        = 0.0015000000000000000312250...  1.0005       = 1.0004999999999999449329...
//   2.675         = 2.6749999999999998223643...     99999.999995 = 99999.999995000005583279...
//   999999.999996 = 999999.99999599996954203...     0.1          = 0.10000000000000000555112
TEST(ChampsZab, FixedFieldRoundsHalfUpOnTwentyThreeDigits) {
  const CasReel cas[] = {
      // The first digit cut off decides alone, and a carry runs through every nine.
      {'F', 8, 3, 9.9996, "  10.000"},
      {'F', 8, 3, 999.9995, "1000.000"},
      {'F', 8, 3, -999.9995, "********"},
      {'F', 12, 5, 999999.999996, "************"},
      {'F', 12, 5, 999999.999994, "999999.99999"},
      {'F', 12, 5, 99999.999995, "100000.00000"},
      {'F', 12, 5, -99999.999995, "************"},
      // Decimal ties whose double lies above or below: the 23 digits show on which side.
      {'F', 8, 3, 0.0005, "   0.001"},
      {'F', 8, 3, 0.0045, "   0.004"},
      {'F', 8, 3, 0.0015, "   0.002"},
      {'F', 8, 3, 1.0005, "   1.000"},
      {'F', 8, 2, 2.675, "    2.67"},
      // Exact binary ties go up, unlike the exponent fields; the sign does not change that.
      {'F', 12, 5, 0.015625, "     0.01563"},
      {'F', 12, 5, -0.015625, "    -0.01563"},
      {'F', 8, 2, 0.125, "    0.13"},
      // Every significant digit behind the cut.
      {'F', 12, 5, 0.000005, "     0.00001"},
      {'F', 12, 5, -0.000006, "    -0.00001"},
      {'F', 12, 5, 1.0E-300, "     0.00000"},
      {'F', 12, 5, -plus_petit_denormal, "    -0.00000"},
      // Digits beyond the 23rd are zeros, never the rest of the exact expansion.
      {'F', 40, 30, 0.1, "        0.100000000000000005551120000000"},
      // Huge magnitudes only give asterisks.
      {'F', 12, 5, 1.0E306, "************"},
      {'F', 8, 3, -DBL_MAX, "********"},
      {'F', 10, 5, DBL_MAX, "**********"},
      {'F', 4, 0, 2.5, "  3."},
  };
  verifier(cas);
}

TEST(ChampsZab, ExponentFieldRoundsToEvenAndWritesExtremeExponents) {
  const CasReel cas[] = {
      // Exact ties go to the even digit, upwards too.
      {'E', 12, 5, 1.09375, " 0.10938E+01"},
      {'E', 12, 5, -1.03125, "-0.10312E+01"},
      // The two-digit and three-digit exponent forms meet at 99 and 100.
      {'E', 12, 5, 1.0E98, " 0.10000E+99"},
      {'E', 12, 5, 1.0E-99, " 0.10000E-98"},
      {'E', 12, 5, 1.0E-100, " 0.10000E-99"},
      {'E', 12, 5, 1.0E-101, " 0.10000-100"},
      // 1.0E99 is 9.99999999999999967...E98: the carry moves it to the three-digit form.
      {'E', 12, 5, 1.0E99, " 0.10000+100"},
      {'E', 12, 5, 9.99999E98, " 0.10000+100"},
      {'E', 12, 5, DBL_MAX, " 0.17977+309"},
      {'E', 15, 8, -DBL_MAX, "-0.17976931+309"},
      {'E', 12, 5, plus_petit_denormal, " 0.49407-323"},
      {'E', 15, 8, plus_petit_denormal, " 0.49406565-323"},
      {'E', 15, 8, DBL_MIN, " 0.22250739-307"},
      {'E', 15, 8, zero_negatif, "-0.00000000E+00"},
      // A field narrower than sign, "0.", digits and exponent.
      {'E', 11, 5, 0.5, "0.50000E+00"},
      {'E', 11, 5, -0.5, "***********"},
      {'E', 8, 5, 1.0, "********"},
      {'E', 6, 1, 0.96, "******"},
      // One digit: 0.96 carries to 0.1E+01.
      {'E', 7, 1, 0.96, "0.1E+01"},
      // Digits past the 17th are the exact expansion of the double.
      {'E', 40, 33, 0.1, " 0.100000000000000005551115123125783E+00"},
  };
  verifier(cas);
}

TEST(ChampsZab, ExponentFieldBeyondTheExactDigitsEndsInZeros) {
  // 0.1 has 55 exact significant digits; a field asking for 770 gets zeros after them.
  const std::string chiffres = "1000000000000000055511151231257827021181583404541015625";
  const std::string attendu = "  0." + chiffres + std::string(770 - chiffres.size(), '0') + "E+00";
  std::string champ;
  ajouter_e(champ, 0.1, 778, 770);
  EXPECT_EQ(champ, attendu);
}

TEST(ChampsZab, IntegerFieldAtItsLimits) {
  constexpr auto int32_min = std::numeric_limits<std::int32_t>::min();
  constexpr auto int32_max = std::numeric_limits<std::int32_t>::max();
  constexpr auto int64_min = std::numeric_limits<std::int64_t>::min();
  const CasEntier cas[] = {
      {10, 1, int32_max, "2147483647"},
      {10, 1, int32_min, "**********"},
      {11, 1, int32_min, "-2147483648"},
      {20, 1, int64_min, "-9223372036854775808"},
      {19, 1, int64_min, "*******************"},
      {5, 5, 99999, "99999"},
      {5, 5, 100000, "*****"},
      {5, 5, -1, "*****"},
      {5, 5, 0, "00000"},
      {6, 5, -1, "-00001"},
      {10, 5, -42, "    -00042"},
      {10, 1, 0, "         0"},
      {2, 1, -9, "-9"},
      {2, 1, -10, "**"},
  };
  verifier(cas);
}

// ---- The quick route against the general one ---------------------------------------------

struct Format {
  char sorte;
  int w;
  int d;
};

// The two formats of the file and others around the limits of the quick routes (17 digits, 15
// decimals), some narrow enough for asterisks.
constexpr Format formats[] = {
    {'E', 12, 5},  {'E', 15, 8},  {'E', 8, 1},   {'E', 9, 2},   {'E', 21, 14}, {'E', 22, 15},
    {'E', 23, 16}, {'E', 24, 17}, {'E', 30, 23}, {'E', 11, 5},  {'F', 12, 5},  {'F', 8, 3},
    {'F', 10, 5},  {'F', 6, 0},   {'F', 20, 10}, {'F', 32, 15}, {'F', 34, 16}, {'F', 5, 2},
};

bool rendre_rapide(std::string& champ, const Format& format, double valeur) {
  return format.sorte == 'F' ? ajouter_f_rapide(champ, valeur, format.w, format.d)
                             : ajouter_e_rapide(champ, valeur, format.w, format.d);
}

std::string rendre_general(const Format& format, double valeur) {
  std::string champ;
  if (format.sorte == 'F') {
    ajouter_f_general(champ, valeur, format.w, format.d);
  } else {
    ajouter_e_general(champ, valeur, format.w, format.d);
  }
  return champ;
}

double lire_decimal(std::uint64_t mantisse, int exposant) {
  std::array<char, 48> texte{};
  char* p = std::to_chars(texte.data(), texte.data() + 24, mantisse).ptr;
  *p++ = 'e';
  p = std::to_chars(p, texte.data() + texte.size(), exposant).ptr;
  double valeur = 0;
  std::from_chars(texte.data(), p, valeur);
  return valeur;
}

// Every value comes with its two neighbours a last bit away and with the opposite sign; the
// writer never sees an infinity.
class Valeurs {
 public:
  void ajouter(double v) {
    for (const double x : {v, std::nextafter(v, 2 * v + 1), std::nextafter(v, -2 * v - 1)}) {
      if (!std::isfinite(x)) continue;
      liste.push_back(x);
      liste.push_back(-x);
    }
  }
  std::vector<double> liste;
};

std::vector<double> valeurs_eprouvantes() {
  std::mt19937_64 alea(20240611);
  Valeurs valeurs;
  // Short decimals of 1 to 17 digits at many scales, as read from a model.
  std::uniform_int_distribution<int> nombre_de_chiffres(1, 17);
  std::uniform_int_distribution<int> echelle(-25, 12);
  for (int k = 0; k < 4000; ++k) {
    const auto plafond = static_cast<std::uint64_t>(std::pow(10.0, nombre_de_chiffres(alea)));
    const auto mantisse = std::uniform_int_distribution<std::uint64_t>(1, plafond - 1)(alea);
    valeurs.ajouter(lire_decimal(mantisse, echelle(alea)));
  }
  // Decimal midpoints, 9s that carry into a new digit, and powers of ten.
  for (int p = -30; p <= 30; ++p) {
    for (const std::uint64_t mantisse : {1ULL, 5ULL, 15ULL, 25ULL, 125ULL, 100005ULL, 1000005ULL,
                                         999995ULL, 99999995ULL, 9999999999999995ULL}) {
      valeurs.ajouter(lire_decimal(mantisse, p));
    }
  }
  // Exact binary values, ties for many digit counts among them (1.03125, 0.015625).
  std::uniform_int_distribution<std::int64_t> entier(1, std::int64_t{1} << 30);
  std::uniform_int_distribution<int> decalage(-40, 20);
  for (int k = 0; k < 2000; ++k) {
    valeurs.ajouter(std::ldexp(static_cast<double>(entier(alea)), decalage(alea)));
  }
  // Tiny and huge values, subnormals among them, and the bounds of 64-bit integers.
  for (const double v : {DBL_MIN, std::numeric_limits<double>::denorm_min(), 2.5e-310, 1e-300,
                         2.5e-300, 1e-162, 0x1p53, 0x1p63, 0x1p64, 1e22, 1e23, 1e300, DBL_MAX}) {
    valeurs.ajouter(v);
  }
  // Any bit pattern.
  for (int k = 0; k < 3000; ++k) valeurs.ajouter(std::bit_cast<double>(alea()));
  valeurs.ajouter(0.0);
  return valeurs.liste;
}

TEST(ChampsZab, FastRouteGivesTheFieldOfTheGeneralRoute) {
  const std::vector<double> valeurs = valeurs_eprouvantes();
  for (const Format& format : formats) {
    int pris = 0;
    int refuses = 0;
    for (const double valeur : valeurs) {
      std::string rapide;
      if (!rendre_rapide(rapide, format, valeur)) {
        ASSERT_TRUE(rapide.empty());
        ++refuses;
        continue;
      }
      ++pris;
      ASSERT_EQ(rapide, rendre_general(format, valeur))
          << format.sorte << format.w << "." << format.d << " "
          << std::bit_cast<std::uint64_t>(valeur);
    }
    // Both routes must be exercised, or the comparison proves nothing; beyond their limits the
    // quick routes take nothing.
    if (format.d <= (format.sorte == 'E' ? 17 : 15)) {
      EXPECT_GT(pris, 1000) << format.sorte << format.w << "." << format.d;
    }
    EXPECT_GT(refuses, 100) << format.sorte << format.w << "." << format.d;
  }
}

// Where the quick route takes a value and where it leaves it to the general one.
TEST(ChampsZab, FastRouteAtTheEdgesOfItsDomain) {
  struct Cas {
    Format format;
    double valeur;
    bool pris;
  };
  const Cas cas[] = {
      // Exponent fields: any normal value from about 10^(d-20) to 2^63, up to 17 digits.
      {{'E', 12, 5}, 1.03125, true},  // an exact tie, decided by the integers
      {{'E', 12, 5}, 9.99996, true},  // a carry into a new decade
      {{'E', 12, 5}, 1.0E-15, true},
      {{'E', 12, 5}, 1.0E-16, false},
      {{'E', 15, 8}, 9.2E18, true},
      {{'E', 15, 8}, 9.3E18, false},  // beyond 2^63
      {{'E', 24, 17}, 0.1, true},
      {{'E', 25, 18}, 0.1, false},
      {{'E', 12, 5}, 0.0, false},  // zero and subnormals go the general way
      {{'E', 12, 5}, plus_petit_denormal, false},
      // Fixed-point fields: values below 10^(15-d) that a decimal of d decimals gives back.
      {{'F', 12, 5}, 1.5, true},
      {{'F', 12, 5}, zero_negatif, true},
      {{'F', 12, 5}, 0.015625, false},   // digits beyond the cut
      {{'F', 12, 5}, 0.1 + 0.2, false},  // 0.30000000000000004
      {{'F', 12, 5}, 9.9999E9, true},    // asterisks, decided by the quick route
      {{'F', 12, 5}, 1.0E10, false},
      {{'F', 40, 30}, 0.1, false},  // the 23 digits show beyond the shortest ones
  };
  for (const auto& [format, valeur, pris] : cas) {
    std::string champ;
    EXPECT_EQ(rendre_rapide(champ, format, valeur), pris)
        << format.sorte << format.w << "." << format.d << " " << valeur;
  }
}

TEST(SortieZab, EndsEveryRecordWithCrLf) {
  SortieZab sortie;
  sortie.fin();
  EXPECT_EQ(sortie.octets(), "\r\n");

  sortie.texte("APPUI PARFAIT APP").i(1, 5, 5).fin();
  for (int c = 0; c < 6; ++c) sortie.blancs(2).i(1, 1);
  sortie.fin().fin().texte("ACTI ELEM POIDS ").fin().texte("FIN").fin();
  EXPECT_EQ(sortie.octets(),
            "\r\n"
            "APPUI PARFAIT APP00001\r\n"
            "  1  1  1  1  1  1\r\n"
            "\r\n"
            "ACTI ELEM POIDS \r\n"
            "FIN\r\n");
}

TEST(SortieZab, PlacesTheFieldsInTheRecord) {
  SortieZab sortie;
  sortie.blancs(1).i(2, 10);
  for (const double c : {5.0, 0.0, 4.0}) sortie.blancs(2).f(c, 12, 5);
  sortie.fin();
  sortie.texte("     0       0       0 ").e(2.1E8, 15, 8).f(0.3, 8, 3).f(78.5, 10, 5);
  sortie.e(1.2E-5, 15, 8).fin();
  sortie.blancs(8).e(90.0, 15, 8).blancs(1).texte("MAT").i(1, 5, 5).fin();
  EXPECT_EQ(sortie.liberer(),
            "          2       5.00000       0.00000       4.00000\r\n"
            "     0       0       0  0.21000000E+09   0.300  78.50000 0.12000000E-04\r\n"
            "         0.90000000E+02 MAT00001\r\n");
}

TEST(SortieZab, EndsNoRecordWithARunOfBlanks) {
  SortieZab sortie;
  sortie.blancs(3).fin();
  sortie.texte("A").blancs(2).fin();
  sortie.texte("B ").blancs(4).fin();
  sortie.blancs(2).blancs(1).texte("C").fin();
  EXPECT_EQ(sortie.octets(), "\r\nA\r\nB \r\n   C\r\n");
}

// Far beyond the room reserved and the blocks of blanks laid ahead: every record as the field
// functions build it one after the other, and no blank of a dropped run left behind.
TEST(SortieZab, LargeFileBeyondTheReservedSpace) {
  SortieZab sortie;
  sortie.reserver(1000);
  std::string attendu;
  for (int k = 0; k < 20000; ++k) {
    const double valeur = k * 0.37 - 1500.0;
    sortie.blancs(k % 3).i(k, 7).blancs(2).e(valeur, 15, 8).f(valeur, 12, 5).blancs(40).fin();
    attendu.append(static_cast<std::size_t>(k % 3), ' ');
    ajouter_i(attendu, k, 7);
    attendu += "  ";
    ajouter_e(attendu, valeur, 15, 8);
    ajouter_f(attendu, valeur, 12, 5);
    attendu += "\r\n";
  }
  ASSERT_GT(attendu.size(), 3u * 64 * 1024);
  const std::string_view obtenu = sortie.octets();
  ASSERT_EQ(obtenu.size(), attendu.size());
  const auto ecart = std::mismatch(obtenu.begin(), obtenu.end(), attendu.begin()).first;
  EXPECT_EQ(ecart, obtenu.end()) << "first difference at byte " << ecart - obtenu.begin();
  EXPECT_TRUE(sortie.liberer() == attendu);
  EXPECT_EQ(sortie.octets(), "");
}

}  // namespace
}  // namespace wyrzab
