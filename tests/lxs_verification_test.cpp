// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lxs_aleatoire.h"
#include "lxs_lexica.h"

namespace wyrzab {
namespace {

using test::par_la_table_des_zones;
using test::zone_de_record;

// ---------------------------------------------------------------------------------------------
// Records checked without converting them

// The three classifications of the bytes give the same answer: the 16-byte one and the scalar
// one, which a processor with wider vectors does not otherwise run, are checked beside the widest.
constexpr std::array classifications{VecteursVerification::plus_larges,
                                     VecteursVerification::de_16_octets,
                                     VecteursVerification::octet_par_octet};

std::optional<std::int32_t> verification(std::string_view ligne) {
  std::array<std::optional<std::int32_t>, classifications.size()> reponses;
  for (const auto vecteurs : classifications) {
    std::int32_t numero = -99;
    if (lxs_verification_decimale(TexteLisible{ligne, ligne.size()}, numero, 6, vecteurs)) {
      reponses[static_cast<std::size_t>(vecteurs)] = numero;
    }
  }
  EXPECT_EQ(reponses[0], reponses[1]) << '"' << ligne << '"';
  EXPECT_EQ(reponses[0], reponses[2]) << '"' << ligne << '"';
  return reponses[0];
}

// An exponent of three digits or more, which the check leaves to the decoders.
bool long_exposant(std::string_view ligne) {
  for (std::size_t i = ligne.find('E'); i != std::string_view::npos; i = ligne.find('E', i + 1)) {
    std::size_t j = i + 1;
    if (j < ligne.size() && (ligne[j] == '+' || ligne[j] == '-')) ++j;
    std::size_t chiffres = 0;
    while (j < ligne.size() && ligne[j] >= '0' && ligne[j] <= '9') ++chiffres, ++j;
    if (chiffres >= 3) return true;
  }
  return false;
}

TEST(VerificationDecimale, TakesRecordsOfRealsThatDecode) {
  struct Cas {
    std::string ligne;
    std::optional<std::int32_t> numero;  // nullopt: left to the zones
  };
  const std::string debut = "  7 1. 1. 1. 1. 1. ";
  const std::vector<Cas> cas = {
      {"9981 -7778.544 6903.581 8.4269 -1.7929E+03 15873.013 -7.8115", 9981},
      {"-12 1E5 .5E-3 -.5 +1.E+22 0.0 -0.", -12},
      {"2147483647 1. 1. 1. 1. 1. 1.", 2147483647},
      {debut + "1." + std::string(22, '0'), 7},             // 24 characters
      {debut + "1.5E99", 7},                                // two exponent digits
      {debut + "1." + std::string(23, '0'), std::nullopt},  // 25 characters
      {debut + "1.5E286", std::nullopt},                    // left to the decoders
      {"2147483648 1. 1. 1. 1. 1. 1.", std::nullopt},       // does not decode
      {debut + "1", std::nullopt},                          // an integer
      {debut + "1e5", std::nullopt},
      {debut + "1.5D3", std::nullopt},
      {debut + ".E5", std::nullopt},
      {debut + "-.E5", std::nullopt},
      {debut + "1.E", std::nullopt},
      {debut + "1.E+", std::nullopt},
      {debut + "1.E5.", std::nullopt},
      {debut + "1E5E5", std::nullopt},
      {debut + "1..", std::nullopt},
      {debut + "+-1.", std::nullopt},
      {debut + "1.-", std::nullopt},
      {debut + "1. 1.", std::nullopt},
      {"  1. 1. 1. 1. 1. 1. 1.", std::nullopt},
      {"  +7 1. 1. 1. 1. 1.", std::nullopt},
      {"CONTRAINTE POINT 12 :", std::nullopt},
      {"7 Or 1. 1. 1. 1. 1. 1.", std::nullopt},
      {"7\t1. 1. 1. 1. 1. 1.", std::nullopt},
      {"7:1. 1. 1. 1. 1. 1.", std::nullopt},
      {"7\xff 1. 1. 1. 1. 1. 1.", std::nullopt},
  };
  for (const auto& [ligne, numero] : cas) {
    EXPECT_EQ(verification(ligne), numero) << '"' << ligne << '"';
  }
  // A record that ends inside digits: those readable after it are not its own.
  const std::string suite = "12345 1. 1. 1. 1. 1. 1." + std::string(128, ' ');
  for (const std::size_t longueur : {1, 3, 4}) {
    std::int32_t numero = -99;
    EXPECT_FALSE(lxs_verification_decimale(
        TexteLisible{std::string_view(suite).substr(0, longueur), suite.size()}, numero, 6));
    EXPECT_EQ(numero, -99);
  }
}

// What the check takes, the zones take with the same number: every zone of the right type, and
// every value decodes. What it leaves, the zones refuse, or hold a long exponent or a record
// longer than its masks.
TEST(VerificationDecimale, AgreesWithTheZonesOnRandomRecords) {
  std::mt19937 alea(9);
  std::uniform_int_distribution<int> nombre_de_zones(6, 8);
  std::uniform_int_distribution<std::size_t> blancs(1, 3);
  int prises = 0;
  int laissees = 0;
  for (int essai = 0; essai < 60000; ++essai) {
    std::string ligne(blancs(alea) - 1, ' ');
    for (int k = nombre_de_zones(alea); k > 0; --k) {
      ligne += zone_de_record(alea, ligne.find_first_not_of(' ') == std::string::npos) +
               std::string(blancs(alea), ' ');
    }
    const auto verifiee = verification(ligne);
    const auto attendue = par_la_table_des_zones(ligne);
    if (verifiee) {
      ++prises;
      ASSERT_TRUE(attendue) << '"' << ligne << '"';
      EXPECT_EQ(*verifiee, attendue->numero) << '"' << ligne << '"';
    } else if (attendue) {
      ++laissees;
      EXPECT_TRUE(long_exposant(ligne) || ligne.size() > 127) << '"' << ligne << '"';
    }
  }
  EXPECT_GT(prises, 300);
  EXPECT_GT(laissees, 0);
}

// ---------------------------------------------------------------------------------------------
// Runs of stress lines checked straight from the bytes

struct Lignes {
  std::vector<std::int32_t> elements;
  std::vector<int> longueurs;
  std::size_t octets = 0;
  friend bool operator==(const Lignes&, const Lignes&) = default;
  friend void PrintTo(const Lignes& l, std::ostream* os) {
    *os << l.elements.size() << " lines, " << l.octets << " bytes, elements";
    for (const auto e : l.elements) *os << ' ' << e;
  }
};

// Line by line: a line ended by a LF within 128 bytes, its record (without its LF or CR LF)
// holding no other CR and taken by the single record check.
Lignes lignes_une_a_une(std::string_view texte, std::size_t lisibles, std::size_t maximum) {
  Lignes lignes;
  std::size_t position = 0;
  while (lignes.elements.size() < maximum && position < texte.size() &&
         lisibles - position >= 128) {
    const std::size_t lf = texte.find('\n', position);
    if (lf == std::string_view::npos || lf - position >= 128) break;
    std::string_view record = texte.substr(position, lf - position);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    std::int32_t element = 0;
    if (record.find('\r') != std::string_view::npos ||
        !lxs_verification_decimale(record, element, 6)) {
      break;
    }
    lignes.elements.push_back(element);
    lignes.longueurs.push_back(static_cast<int>(lf + 1 - position));
    position = lf + 1;
  }
  lignes.octets = position;
  return lignes;
}

// The run checked from the bytes, by the three classifications.
Lignes lignes_verifiees(std::string_view texte, std::size_t lisibles, std::size_t maximum) {
  std::array<Lignes, classifications.size()> reponses;
  for (const auto vecteurs : classifications) {
    std::vector<std::int32_t> elements(maximum, -99);
    std::vector<std::uint8_t> longueurs(maximum, 0);
    const auto lues = lxs_verification_lignes(TexteLisible{texte, lisibles}, 6, maximum,
                                              elements.data(), longueurs.data(), vecteurs);
    auto& reponse = reponses[static_cast<std::size_t>(vecteurs)];
    reponse.elements.assign(elements.begin(), elements.begin() + static_cast<long>(lues.lignes));
    reponse.longueurs.assign(longueurs.begin(), longueurs.begin() + static_cast<long>(lues.lignes));
    reponse.octets = lues.octets;
  }
  EXPECT_EQ(reponses[0], reponses[1]);
  EXPECT_EQ(reponses[0], reponses[2]);
  return reponses[0];
}

TEST(VerificationLignes, TakesPlainLinesUpToTheFirstOther) {
  const std::string ligne = "12 1. -2.5 3.E+05 .5 +7.25 1E-3\n";
  const std::string blancs(70, ' ');
  std::string longue = "4";  // 127 characters: six reals of 20
  for (int k = 0; k < 6; ++k) longue += " " + std::string(19, '1') + ".";
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<std::int32_t> elements;  // the lines taken
  };
  const std::vector<Cas> cas = {
      {"LF and CR LF", ligne + "13 1. 1. 1. 1. 1. 1.\r\n" + ligne, {12, 13, 12}},
      {"a lone CR is left", ligne + "13 1. 1. 1. 1. 1. 1.\r14 1. 1. 1. 1. 1. 1.\n", {12}},
      {"a CR before the last blank", ligne + "13 1. 1. 1. 1. 1. 1.\r \n", {12}},
      {"a header stops the run", ligne + "CONTRAINTES POINT 2 :\n" + ligne, {12}},
      {"five reals", ligne + "13 1. 1. 1. 1. 1.\n", {12}},
      {"a record of 127 characters", longue + "\n" + ligne, {4, 12}},
      {"a line of 129 bytes", longue + " \n" + ligne, {}},
      {"an integer past column 64", blancs + "-8 1. 1. 1. 1. 1. 1.\n" + ligne, {-8, 12}},
      {"ten and eleven digits",
       "0000000009 1. 1. 1. 1. 1. 1.\n00000000010 1. 1. 1. 1. 1. 1.\n",
       {9, 10}},
      {"past 2147483647", "2147483648 1. 1. 1. 1. 1. 1.\n", {}},
      {"a line without its LF", ligne + "13 1. 1. 1. 1. 1. 1.", {12}},
      {"an empty line", "\n" + ligne, {}},
  };
  for (const auto& [nom, texte, elements] : cas) {
    SCOPED_TRACE(nom);
    // With a margin behind the bytes, and in memory, read to its end and no further.
    std::string marge = texte + std::string(128, '\n');
    const std::string_view vue(marge.data(), texte.size());
    const auto lues = lignes_verifiees(vue, marge.size(), 100);
    EXPECT_EQ(lues.elements, elements);
    EXPECT_EQ(lues, lignes_une_a_une(vue, marge.size(), 100));
    EXPECT_EQ(lignes_verifiees(texte, texte.size(), 100),
              lignes_une_a_une(texte, texte.size(), 100));
  }
  const std::string cinq = ligne + ligne + ligne + ligne + ligne;
  EXPECT_EQ(lignes_verifiees(cinq, cinq.size() + 128, 2).elements.size(), 2U);  // the maximum
  // Each line needs 128 readable bytes from its start: of 165, the first two.
  EXPECT_EQ(lignes_verifiees(cinq, cinq.size(), 5).elements.size(), 2U);
}

// Runs of random lines, mostly plain, with every line end and faults now and then: from the start
// of each run, the same lines as line by line.
TEST(VerificationLignes, AgreesWithTheSingleRecordCheckOnRandomLines) {
  std::mt19937 alea(19);
  std::uniform_int_distribution<int> tirage(0, 99);
  std::uniform_int_distribution<std::size_t> blancs(1, 3);
  std::uniform_int_distribution<std::size_t> maximum(1, 300);
  std::size_t prises = 0;
  for (int essai = 0; essai < 300; ++essai) {
    std::string texte;
    for (int l = 0; l < 200; ++l) {
      std::string ligne(tirage(alea) < 5 ? blancs(alea) * 30 : blancs(alea) - 1, ' ');
      const int zones = tirage(alea) < 90 ? 7 : 6 + tirage(alea) % 3;
      for (int k = 0; k < zones; ++k) {
        ligne += (k == 0 ? std::to_string(tirage(alea) * 137) : zone_de_record(alea, false)) +
                 std::string(k + 1 < zones || tirage(alea) < 5 ? blancs(alea) : 0, ' ');
      }
      const int fin = tirage(alea);
      texte += ligne + (fin < 85 ? "\n" : fin < 95 ? "\r\n" : fin < 98 ? "\r" : "");
    }
    std::string marge = texte + std::string(128, ' ');
    for (std::size_t position = 0; position < texte.size();) {
      const std::string_view vue =
          std::string_view(marge).substr(position, texte.size() - position);
      const std::size_t lisibles = marge.size() - position;
      const std::size_t n = maximum(alea);
      const auto lues = lignes_verifiees(vue, lisibles, n);
      ASSERT_EQ(lues, lignes_une_a_une(vue, lisibles, n)) << "from byte " << position;
      prises += lues.elements.size();
      // On after the line that stopped the run.
      const std::size_t lf = texte.find('\n', position + lues.octets);
      position = lf == std::string::npos ? texte.size() : lf + 1;
    }
  }
  EXPECT_GT(prises, 10000U);
}

}  // namespace
}  // namespace wyrzab
