// SPDX-License-Identifier: MIT
#include "lxs_lexica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lxs_aleatoire.h"

namespace wyrzab {
namespace {

using test::bits;
using test::zone_au_hasard;

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Zones

struct CasZones {
  std::string ligne;
  std::vector<std::pair<int, int>> zones;  // first column (0-based), length
};

// Only the space character separates zones: a tab, a comma, a semicolon and bytes above 127 stay
// inside the zone they touch, and a record of 133 non-blanks is one zone of length 133.
TEST(ComptageZones, CutsAtBlanksOnly) {
  const std::string x133(133, 'x');
  const std::vector<CasZones> cas = {
      {"", {}},
      {std::string(133, ' '), {}},
      {"a", {{0, 1}}},
      {"  12   3.5 nom ", {{2, 2}, {7, 3}, {11, 3}}},
      {"1\t2", {{0, 3}}},             // a tab belongs to the zone
      {"1,5 2;3", {{0, 3}, {4, 3}}},  // so do commas and semicolons
      {"\xe9t\xe9 x", {{0, 3}, {4, 1}}},
      {x133, {{0, 133}}},
      {"a b c d", {{0, 1}, {2, 1}, {4, 1}, {6, 1}}},
  };
  // The count is asserted first, so a wrong count stops the case before dzones and lzones are read
  // at indices the table did not fill.
  for (const auto& [ligne, attendues] : cas) {
    TableZones zones;
    lxs_comptage_zones(ligne, zones);
    ASSERT_EQ(zones.nzones, static_cast<int>(attendues.size())) << '"' << ligne << '"';
    for (std::size_t k = 0; k < attendues.size(); ++k) {
      EXPECT_EQ(zones.dzones[k], attendues[k].first) << '"' << ligne << "\" zone " << k;
      EXPECT_EQ(zones.lzones[k], attendues[k].second) << '"' << ligne << "\" zone " << k;
    }
  }
}

TEST(ComptageZones, MostZonesOfAFullRecordAndReuseOfTheTable) {
  std::string alterne;
  // Non-blanks fall on the even columns 0, 2, …, 132 of a 133-column record, which gives 67
  // one-character zones, the last starting at column 132.
  for (int i = 0; i < 133; ++i) alterne += i % 2 == 0 ? 'z' : ' ';
  TableZones zones;
  lxs_comptage_zones(alterne, zones);
  ASSERT_EQ(zones.nzones, 67);
  EXPECT_EQ(zones.dzones[66], 132);
  EXPECT_EQ(zones.zone(alterne, 66), "z");

  // Only a record's 133 characters are cut, however long the text handed over.
  lxs_comptage_zones(std::string(300, 'y') + " z", zones);
  // The first 133 characters are all 'y', so only one zone of length 133 is cut, and the " z"
  // beyond column 133 is never seen.
  ASSERT_EQ(zones.nzones, 1);
  EXPECT_EQ(zones.lzones[0], 133);
  // Three copies of the alternating record still give 67 zones, because only the first copy lies
  // within 133 columns.
  lxs_comptage_zones(alterne + alterne + alterne, zones);
  EXPECT_EQ(zones.nzones, 67);

  // A second record starts from zero, whatever the first one left.
  const std::string ligne = "   noeuds   12";
  // The same table, just filled with 67 zones, must now report exactly two, so the count is reset
  // rather than added to.
  lxs_comptage_zones(ligne, zones);
  ASSERT_EQ(zones.nzones, 2);
  EXPECT_EQ(zones.zone(ligne, 0), "noeuds");
  EXPECT_EQ(zones.zone(ligne, 1), "12");
}

// The zones cut character by character, the plain way.
std::vector<std::pair<int, int>> zones_une_a_une(std::string_view ligne) {
  // Reference cut: a space closes the current zone, and any other byte either lengthens the last
  // zone or opens a new one of length 1 at its column.
  std::vector<std::pair<int, int>> zones;
  bool dans_une_zone = false;
  // The bound of 133 mirrors the record width, so texts up to 160 characters are compared over the
  // same columns the counter reads.
  for (std::size_t i = 0; i < std::min<std::size_t>(ligne.size(), 133); ++i) {
    if (ligne[i] == ' ') {
      dans_une_zone = false;
    } else if (dans_une_zone) {
      ++zones.back().second;
    } else {
      zones.emplace_back(static_cast<int>(i), 1);
      dans_une_zone = true;
    }
  }
  return zones;
}

TEST(ComptageZones, AgreesWithACharacterByCharacterCutOnRandomRecords) {
  std::mt19937 alea(133);
  // Lengths reach 160, past the 133-column limit, so the cut-off is exercised too.
  std::uniform_int_distribution<std::size_t> longueur(0, 160);
  std::uniform_int_distribution<int> octet(0, 5);
  for (int essai = 0; essai < 5000; ++essai) {
    std::string ligne(longueur(alea), ' ');
    // Index 5 reaches the literal's terminating null character, so null bytes appear among the
    // non-blanks, and two of the six draws give a space.
    for (auto& c : ligne) c = " \t x1"[octet(alea)];
    TableZones zones;
    lxs_comptage_zones(ligne, zones);
    std::vector<std::pair<int, int>> obtenues;
    // The table's nzones pairs are copied into a vector so the whole cut is compared in one
    // assertion.
    for (std::size_t k = 0; k < static_cast<std::size_t>(zones.nzones); ++k) {
      obtenues.emplace_back(zones.dzones[k], zones.lzones[k]);
    }
    ASSERT_EQ(obtenues, zones_une_a_une(ligne)) << '"' << ligne << '"';
  }
}

// ---------------------------------------------------------------------------------------------
// Classification

TEST(QuelTerme, TableOfZones) {
  // Classification follows the grammar alone: "2147483648" is an integer and "1.0E287" a real,
  // although neither decodes, and the lowercase exponent letters "e" and "d" fit no class.
  const auto non = std::optional<Terme>();
  const auto entier = std::optional(Terme::entier);
  const auto reel = std::optional(Terme::reel);
  const auto reel_d = std::optional(Terme::reel_d);
  const auto nom = std::optional(Terme::nom);
  // clang-format off
  const std::vector<std::pair<std::string, std::optional<Terme>>> cas = {
      {"0", entier}, {"+7", entier}, {"-0007", entier}, {"2147483648", entier},
      {"-2147483648", entier},
      {"1.", reel}, {".5", reel}, {"-.5", reel}, {"+.5", reel}, {"1.5E+3", reel}, {"1E5", reel},
      {"2.E-2", reel}, {"1.0E287", reel}, {".5E5", reel}, {"-1E-05", reel},
      {"1.0000000000000000000000000", reel},
      {"1D0", reel_d}, {"1.5D-3", reel_d}, {".5D+2", reel_d}, {"1.D1", reel_d},
      {"E", nom}, {"D", nom}, {"Or", nom}, {"x_1", nom}, {"a1b2", nom}, {"E5", nom}, {"D_1", nom},
      {"a_b_c", nom}, {"noeuds", nom},
      {"", non}, {"+", non}, {".", non}, {"+.", non}, {"-.", non}, {"1.2.3", non}, {"1.5E", non},
      {"1E+", non}, {"1D", non}, {"1D-", non}, {"_a", non}, {"a_", non}, {"a__b", non},
      {"-a", non}, {"1,5", non}, {"12a", non}, {"1e5", non}, {"1d5", non}, {"1.5e3", non},
      {"1E5.0", non}, {"1E+-5", non}, {"--1", non}, {"1-", non}, {"1_", non}, {"x-1", non},
      {".E5", non}, {"a.b", non}, {"1E5D5", non}, {"1\t2", non}, {"1 2", non},
      {"\xe9t\xe9", non}, {"a\xe9", non}, {"1\0"s, non},
  };
  // clang-format on
  for (const auto& [zone, attendu] : cas) {
    EXPECT_EQ(lxs_quel_terme(zone), attendu) << '"' << zone << '"';
  }
}

// The grammars written a second way, by cutting a zone into its parts, for the random checks.
bool prendre(std::string_view& reste, std::string_view parmi) {
  // One character is consumed only when it is one of parmi; on an empty rest or no match, reste is
  // left as it was and false is returned.
  if (reste.empty() || parmi.find(reste.front()) == std::string_view::npos) return false;
  reste.remove_prefix(1);
  return true;
}

std::size_t prendre_chiffres(std::string_view& reste) {
  // find_first_not_of gives npos when the rest is all digits, so the min clamps the count to the
  // rest's size; "123E" gives 3 and leaves "E".
  const auto n = std::min(reste.find_first_not_of("0123456789"), reste.size());
  reste.remove_prefix(n);
  return n;
}

// A name starts with a letter, holds only letters, digits and underscores, does not end with '_'
// and has no "__": "a_b" is one, "_a", "a_" and "a__b" are not.
bool est_nom(std::string_view zone) {
  constexpr std::string_view lettres = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return !zone.empty() && lettres.find(zone.front()) != std::string_view::npos &&
         zone.find_first_not_of("0123456789_" + std::string(lettres)) == std::string_view::npos &&
         zone.back() != '_' && zone.find("__") == std::string_view::npos;
}

struct Nombre {
  bool point = false;
  int chiffres = 0;
  // The letter is stored before it is checked, but a zone whose letter is not one of lettres
  // returns nullopt, so on success it is always an accepted letter.
  char lettre = 0;                 // the exponent letter, 0 without an exponent
  std::string_view exposant = {};  // its digits
};

// Sign, mantissa and exponent of a number zone whose exponent letter is one of `lettres`.
std::optional<Nombre> nombre(std::string_view reste, std::string_view lettres) {
  // The grammar here is: an optional sign, digits, an optional point with digits, and at least one
  // mantissa digit in all; then an optional letter from lettres, an optional sign and one or more
  // digits ending the zone. For "-.5E+3" that gives one digit, a point, the letter 'E' and the
  // exponent "3".
  Nombre n;
  prendre(reste, "+-");
  n.chiffres = static_cast<int>(prendre_chiffres(reste));
  n.point = prendre(reste, ".");
  if (n.point) n.chiffres += static_cast<int>(prendre_chiffres(reste));
  if (n.chiffres == 0) return std::nullopt;
  if (reste.empty()) return n;
  n.lettre = reste.front();
  if (!prendre(reste, lettres)) return std::nullopt;
  prendre(reste, "+-");
  // The exponent view is taken after its sign, and anything after its digits rejects the zone, so
  // on success it holds exactly the exponent digits.
  n.exposant = reste;
  if (prendre_chiffres(reste) == 0 || !reste.empty()) return std::nullopt;
  return n;
}

std::optional<Terme> terme_attendu(std::string_view zone) {
  // Names are tried first, so "E5" and "D_1" are names, not numbers with a missing mantissa.
  if (est_nom(zone)) return Terme::nom;
  const auto n = nombre(zone, "ED");
  if (!n) return std::nullopt;
  if (n->lettre == 'D') return Terme::reel_d;
  // With no exponent letter, a point makes a real ("1." is one), and otherwise the zone is an
  // integer.
  return n->point || n->lettre == 'E' ? Terme::reel : Terme::entier;
}

TEST(QuelTerme, AgreesWithTheGrammarOnRandomZones) {
  std::mt19937 alea(20240611);
  for (int essai = 0; essai < 20000; ++essai) {
    // The alphabet holds the lowercase letters, the comma, 'x' and '_', so each rejected form the
    // grammar knows turns up, in zones of 0 to 7 characters.
    const auto zone = zone_au_hasard(alea, "0123456789+-.EDedx_,", 7);
    ASSERT_EQ(lxs_quel_terme(zone), terme_attendu(zone)) << '"' << zone << '"';
  }
}

// Long zones of digits, points and signs take the quick scan of plain decimals, which must agree
// with the grammar as the classifier's table does; a few letters and underscores take them back to
// the table part way.
TEST(QuelTerme, AgreesWithTheGrammarOnLongRandomZones) {
  std::mt19937 alea(1302);
  for (int essai = 0; essai < 30000; ++essai) {
    // Even trials use digits, points and minus signs only, and every third trial allows up to 30
    // characters instead of 10.
    const auto zone = zone_au_hasard(alea, essai % 2 == 0 ? "0123456789.-" : "0123456789+-.EDx_",
                                     essai % 3 == 0 ? 30 : 10);
    ASSERT_EQ(lxs_quel_terme(zone), terme_attendu(zone)) << '"' << zone << '"';
  }
}

// ---------------------------------------------------------------------------------------------
// Integers

constexpr std::int32_t temoin_entier = 4242;

TEST(DecodageEntier, AcceptedZones) {
  const std::vector<std::pair<std::string, std::int32_t>> cas = {
      {"0", 0},
      {"+7", 7},
      {"-0007", -7},
      {"-0", 0},
      {"123456789", 123456789},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"+2147483647", 2147483647},
      {"0000000000002147483647", 2147483647},  // leading zeros keep the value small
      {"2147483640", 2147483640},
  };
  for (const auto& [zone, attendu] : cas) {
    // The witness is set before each call, so a success that writes nothing would show as 4242
    // instead of the expected value.
    std::int32_t valeur = temoin_entier;
    EXPECT_TRUE(lxs_decodage_entier(zone, valeur)) << zone;
    EXPECT_EQ(valeur, attendu) << zone;
  }
}

// Per these cases, a rejected zone leaves the unsigned magnitude read before the failing
// character: "2147483648" stops at 214748364, and "-12a4" gives 12. A zone with nothing after its
// sign keeps the witness, while "-x" gives 0.
TEST(DecodageEntier, RejectedZonesLeaveTheDigitsReadSoFar) {
  const std::vector<std::pair<std::string, std::int32_t>> cas = {
      {"", temoin_entier},   // nothing read: unchanged
      {"+", temoin_entier},  // a sign alone: unchanged
      {"-", temoin_entier},
      {"2147483648", 214748364},   // overflow on the last digit
      {"-2147483648", 214748364},  // the most negative value is out of reach too
      {"99999999999", 999999999},
      {"12a4", 12},
      {"-12a4", 12},  // the sign is not applied to a partial value
      {"1.0", 1},
      {"1E5", 1},
      {"-x", 0},
      {" 1", 0},
      {"+-1", 0},
  };
  for (const auto& [zone, attendu] : cas) {
    std::int32_t valeur = temoin_entier;
    EXPECT_FALSE(lxs_decodage_entier(zone, valeur)) << zone;
    EXPECT_EQ(valeur, attendu) << zone;
  }
}

// ---------------------------------------------------------------------------------------------
// Reals

constexpr double temoin_reel = 42.5;

struct CasReel {
  std::string zone;
  double valeur;
};

// The expected values are C++ double literals, so they are correctly rounded, and comparing bits
// also tells zeros of opposite sign apart.
TEST(DecodageReel, AcceptedZonesGiveTheCorrectlyRoundedValue) {
  const std::vector<CasReel> cas = {
      {"0", 0.0},
      {"12", 12.0},  // a whole number
      {"-0007", -7.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+.5", 0.5},
      {"1.5E+3", 1500.0},
      {"1E5", 100000.0},
      {"1e5", 100000.0},
      {"2.E-2", 0.02},
      {"1D0", 1.0},
      {"1.5D-3", 0.0015},
      {"1.5d-3", 0.0015},
      {"-1.5E+000", -1.5},
      {"0.3", 0.3},  // plain arithmetic gives 0.30000000000000004 here
      {"0.30", 0.3},
      {"3E-1", 0.3},
      {"30000000000000000000E-20", 0.3},
      {"1.0E286", 1.0E286},
      {"1.0E0286", 1.0E286},
      {"1E-286", 1E-286},
      {"-1.0e-0286", -1E-286},
      {"1E22", 1E22},
      {"1E23", 1E23},
      {"4.35", 4.35},
      {"123456.789E-3", 123.456789},
      {"9007199254740992", 9007199254740992.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      {"9007199254740995", 9007199254740996.0},
      {"123456789012345678901234", 123456789012345678901234.0},
      {"1.0000000000000000000000", 1.0},                       // 24 characters
      {".000000000000000001E-286", 1E-304},                    // 24 characters
      {"99999999999999999999E286", 99999999999999999999E286},  // 24 characters
      {"0.1D-22", 1E-23},
      {"7.2057594037927933E16", 72057594037927936.0},
  };
  for (const auto& [zone, attendu] : cas) {
    double valeur = temoin_reel;
    EXPECT_TRUE(lxs_decodage_reel(zone, valeur)) << zone;
    EXPECT_EQ(bits(valeur), bits(attendu)) << zone << " gave " << valeur;
  }
}

TEST(DecodageReel, NegativeZeroKeepsItsSign) {
  for (const std::string zone :
       {"-0", "-0.0", "-.0", "-0E5", "-0.000D-286", "-0.00000000000000000000"}) {
    double valeur = temoin_reel;
    EXPECT_TRUE(lxs_decodage_reel(zone, valeur)) << zone;
    // -0.0 compares equal to 0.0 as a double, so only the bit patterns show that the sign was
    // kept.
    EXPECT_EQ(bits(valeur), bits(-0.0)) << zone;
  }
  double valeur = temoin_reel;
  EXPECT_TRUE(lxs_decodage_reel("+0.0", valeur));
  EXPECT_EQ(bits(valeur), bits(0.0));
}

TEST(DecodageReel, RejectedZonesLeaveTheTargetUnchanged) {
  const std::vector<std::pair<std::string, const char*>> cas = {
      {"", "empty"},
      {"+", "a sign alone"},
      {"-", "a sign alone"},
      {".", "a point alone"},
      {"+.", "no digit"},
      {"-.", "no digit"},
      {"E5", "no digit before the exponent"},
      {".E5", "no digit before the exponent"},
      {"-E5", "no digit before the exponent"},
      {"1.5E", "exponent letter last"},
      {"1E+", "exponent sign last"},
      {"1d-", "exponent sign last"},
      {"1E++5", "two exponent signs"},
      {"1.5Ex", "exponent not a digit"},
      {"1E5.0", "point in the exponent"},
      {"1F5", "not an exponent letter"},
      {"1.2.3", "two points"},
      {"1,5", "comma"},
      {"12a", "letter"},
      {"1 2", "blank"},
      {"1e5 ", "trailing blank"},
      {"--1", "two signs"},
      {"+-1", "two signs"},
      {"1-", "sign after digits"},
      {"inf", "letters"},
      {"nan", "letters"},
      {"0x10", "letters"},
      {"1.0E287", "exponent above 286"},
      {"1.0E-287", "exponent above 286"},
      {"1.0E0287", "exponent above 286"},
      {"1E290", "exponent above 286"},
      {"1E2860", "exponent above 286"},
      {"1E1000", "exponent above 286"},
      {"1.00000000000000000000000", "25 characters"},
      {"1234567890123456789012345", "25 characters"},
      {"-.000000000000000001E-286", "25 characters"},
  };
  for (const auto& [zone, raison] : cas) {
    double valeur = temoin_reel;
    EXPECT_FALSE(lxs_decodage_reel(zone, valeur)) << zone << ": " << raison;
    // A rejected zone must leave 42.5 exactly, whatever it had read before failing.
    EXPECT_EQ(bits(valeur), bits(temoin_reel)) << zone << ": " << raison;
  }
}

// The decoder takes at most 24 characters and an exponent of at most 286, whatever its leading
// zeros.
bool reel_attendu(std::string_view zone) {
  // Lowercase letters are allowed here, unlike in terme_attendu, because the decoder accepts "1e5"
  // and "1.5d-3".
  const auto n = nombre(zone, "EDed");
  if (zone.size() > 24 || !n) return false;
  auto exposant = n->exposant;
  // Leading zeros of the exponent are dropped, and the min keeps an all-zero exponent like "000"
  // as an empty view that passes. So "0286" becomes "286" and passes, "0287" fails, and "2860"
  // fails on its four digits; three digits compare as strings in the same order as numbers.
  exposant.remove_prefix(std::min(exposant.find_first_not_of('0'), exposant.size()));
  // A zone with no exponent has an empty exponent view, so only its 24-character bound applies.
  return exposant.size() < 3 || (exposant.size() == 3 && exposant <= "286");
}

TEST(DecodageReel, AcceptsExactlyItsGrammarOnRandomZones) {
  std::mt19937 alea(19700101);
  for (int essai = 0; essai < 30000; ++essai) {
    auto zone = zone_au_hasard(alea, "0123456789+-.EDedx", 9);
    // The prefix "1E" turns the random tail into an exponent, so long and zero-led exponents meet
    // the 286 limit.
    if (essai % 3 == 0) zone.insert(0, "1E");          // long exponents and the 286 limit
    // Sixteen zeros push zones of up to 9 characters to 16–25, around the 24-character bound.
    if (essai % 7 == 0) zone += std::string(16, '0');  // around the 24-character limit
    double valeur = temoin_reel;
    ASSERT_EQ(lxs_decodage_reel(zone, valeur), reel_attendu(zone)) << '"' << zone << '"';
  }
}

class ReelsAuHasard {
 public:
  explicit ReelsAuHasard(std::uint64_t graine) : alea_(graine) {}

  // A zone of the real grammar, with mantissas often near 2^53 or behind leading zeros, and
  // powers of ten often near the +-22 border of exact arithmetic.
  std::string zone() {
    const auto chiffres = mantisse();
    std::string zone = parmi({"", "+", "-"});
    // A draw of size+1 means no point, and a draw equal to the size gives a trailing point, as in
    // "123.".
    const auto point = static_cast<std::size_t>(tirage(0, static_cast<int>(chiffres.size()) + 1));
    if (point > chiffres.size()) {
      zone += chiffres;
    } else {
      zone += chiffres.substr(0, point) + '.' + chiffres.substr(point);
    }
    // One zone in four has no exponent.
    if (tirage(0, 3) == 0) return zone;
    // recul counts the digits after the point, so adding it to a draw in −30..30 makes the integer
    // mantissa's power of ten fall near ±22. For "1.2345" with a draw of 10 the exponent is 14, so
    // the value is 12345E10.
    const int recul = point > chiffres.size() ? 0 : static_cast<int>(chiffres.size() - point);
    const int exposant = tirage(0, 1) == 0 ? tirage(-30, 30) + recul : tirage(-286, 286);
    zone += parmi({"E", "D", "e", "d"});
    zone += exposant < 0 ? "-" : parmi({"", "+"});
    // An optional "0" before the exponent's digits checks that a leading zero does not count
    // against the limit, and the exponent never exceeds 286 in size.
    return zone + parmi({"", "0"}) + std::to_string(std::abs(exposant));
  }

 private:
  int tirage(int bas, int haut) { return std::uniform_int_distribution<int>(bas, haut)(alea_); }
  std::string parmi(const std::vector<std::string>& choix) {
    return choix[static_cast<std::size_t>(tirage(0, static_cast<int>(choix.size()) - 1))];
  }

  std::string mantisse() {
    // Half the mantissas get 0 to 6 leading zeros, which add characters but no value.
    std::string chiffres(static_cast<std::size_t>(tirage(0, 1) * tirage(0, 6)), '0');
    switch (tirage(0, 3)) {
      case 0:
        // Integers within 2000 of 2^53, where doubles stop holding every integer and rounding ties
        // appear.
        chiffres += std::to_string((std::uint64_t{1} << 53) +
                                   static_cast<std::uint64_t>(tirage(-2000, 2000)));
        break;
      case 1:
        chiffres += std::to_string(std::uniform_int_distribution<std::uint64_t>()(alea_));
        break;
      default:
        for (int n = tirage(1, 20); n > 0; --n) chiffres += static_cast<char>('0' + tirage(0, 9));
    }
    // A prefix of 1 to all of the digits is kept, so the mantissa is never empty but may be only
    // zeros.
    return chiffres.substr(0,
                           static_cast<std::size_t>(tirage(1, static_cast<int>(chiffres.size()))));
  }

  std::mt19937_64 alea_;
};

// The value is by definition from_chars on the zone with a leading plus dropped and the
// exponent letter written E; the decoder's quicker road must give the very same bits.
TEST(DecodageReel, BitIdenticalToFromCharsOnRandomZones) {
  ReelsAuHasard reels(4181);
  int decodes = 0;
  for (int essai = 0; essai < 200000; ++essai) {
    const auto zone = reels.zone();
    // Zones over 24 characters are skipped because the decoder rejects them by rule, whatever
    // their value.
    if (zone.size() > 24) continue;
    // from_chars takes neither a leading plus nor a D exponent letter, so the reference text is
    // brought to the form it reads.
    std::string texte = zone[0] == '+' ? zone.substr(1) : zone;
    for (auto& c : texte) {
      if (c == 'D' || c == 'd' || c == 'e') c = 'E';
    }
    double reference = 0.0;
    const auto [fin, erreur] =
        std::from_chars(texte.data(), texte.data() + texte.size(), reference);
    // Every generated zone is in the grammar, so from_chars must read the whole text without
    // error.
    ASSERT_TRUE(erreur == std::errc{} && fin == texte.data() + texte.size()) << zone;
    double valeur = temoin_reel;
    ASSERT_TRUE(lxs_decodage_reel(zone, valeur)) << zone;
    ASSERT_EQ(bits(valeur), bits(reference))
        << zone << ": " << valeur << " instead of " << reference;
    ++decodes;
  }
  // More than half of the 200000 zones must fit in 24 characters, so the check is not passed
  // vacuously.
  EXPECT_GT(decodes, 100000);  // the generator mostly stays within 24 characters
}

}  // namespace
}  // namespace wyrzab
