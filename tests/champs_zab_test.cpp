#include "champs_zab.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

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

TEST(ChampsZab, RendJusteLaTableDeReference) {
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
TEST(ChampsZab, ChampFixeArronditDemiHautSurVingtTroisChiffres) {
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

TEST(ChampsZab, ChampExposantArronditAuPairEtEcritLesExposantsExtremes) {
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

TEST(ChampsZab, ChampExposantAuDelaDesChiffresExactsCompleteParDesZeros) {
  // 0.1 has 55 exact significant digits; a field asking for 770 gets zeros after them.
  const std::string chiffres = "1000000000000000055511151231257827021181583404541015625";
  const std::string attendu = "  0." + chiffres + std::string(770 - chiffres.size(), '0') + "E+00";
  std::string champ;
  ajouter_e(champ, 0.1, 778, 770);
  EXPECT_EQ(champ, attendu);
}

TEST(ChampsZab, ChampEntierAuxLimites) {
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

TEST(SortieZab, TermineChaqueEnregistrementParCrLf) {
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

TEST(SortieZab, PlaceLesChampsDansLEnregistrement) {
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

TEST(SortieZab, NeTerminePasUnEnregistrementParUnBlancDeSerie) {
  SortieZab sortie;
  sortie.blancs(3).fin();
  sortie.texte("A").blancs(2).fin();
  sortie.texte("B ").blancs(4).fin();
  sortie.blancs(2).blancs(1).texte("C").fin();
  EXPECT_EQ(sortie.octets(), "\r\nA\r\nB \r\n   C\r\n");
}

}  // namespace
}  // namespace wyrzab
