#include "lxs_lexica.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace wyrzab {

// ---------------------------------------------------------------------------------------------
// Zones

void lxs_comptage_zones(std::string_view ligne, TableZones& zones) {
  // The table holds the zones of one record; nothing beyond its 133 characters is looked at.
  ligne = ligne.substr(0, zones.dzones.size());
  int nzones = 0;
  bool trouve = false;
  for (std::size_t i = 0; i < ligne.size(); ++i) {
    if (ligne[i] == ' ') {
      trouve = false;
    } else if (!trouve) {
      const auto k = static_cast<std::size_t>(nzones++);
      zones.dzones[k] = static_cast<int>(i);
      zones.lzones[k] = 1;
      trouve = true;
    } else {
      ++zones.lzones[static_cast<std::size_t>(nzones - 1)];
    }
  }
  zones.nzones = nzones;
}

// ---------------------------------------------------------------------------------------------
// Classification

namespace {

// Character classes of the classifier; the end of the zone is a class of its own.
enum Classe : unsigned char {
  lettre = 0,
  e_majuscule,
  d_majuscule,
  souligne,
  chiffre,
  signe,
  point,
  fin_de_zone,
  autre,
};

constexpr std::array<Classe, 256> classes = [] {
  std::array<Classe, 256> table{};
  table.fill(autre);
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = lettre;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = lettre;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = chiffre;
  table['E'] = e_majuscule;
  table['D'] = d_majuscule;
  table['_'] = souligne;
  table['+'] = signe;
  table['-'] = signe;
  table['.'] = point;
  return table;
}();

// One entry per state and class: a positive value is the next state, a negative value ends the
// classification with that type, and `no` ends it with the zone not being a term.
constexpr int no = 0;
constexpr int t1 = -1;
constexpr int t2 = -2;
constexpr int t3 = -3;
constexpr int t4 = -4;

// clang-format off
constexpr std::array<std::array<int, 9>, 14> transitions = {{
  //  let  E    D    _    dig  sign pt   end  other
    { 2,   2,   2,   no,  3,   4,   5,   no,  no },  //  1 start
    { 2,   2,   2,   6,   2,   no,  no,  t4,  no },  //  2 inside a name
    { no,  9,   10,  no,  3,   no,  7,   t1,  no },  //  3 integer digits
    { no,  no,  no,  no,  3,   no,  5,   no,  no },  //  4 after a leading sign
    { no,  no,  no,  no,  8,   no,  no,  no,  no },  //  5 a point with no digit before it
    { 2,   2,   2,   no,  2,   no,  no,  no,  no },  //  6 just after an underscore
    { no,  9,   10,  no,  8,   no,  no,  t2,  no },  //  7 a point after digits
    { no,  9,   10,  no,  8,   no,  no,  t2,  no },  //  8 fraction digits
    { no,  no,  no,  no,  11,  12,  no,  no,  no },  //  9 just after E
    { no,  no,  no,  no,  14,  13,  no,  no,  no },  // 10 just after D
    { no,  no,  no,  no,  11,  no,  no,  t2,  no },  // 11 exponent digits after E
    { no,  no,  no,  no,  11,  no,  no,  no,  no },  // 12 sign after E
    { no,  no,  no,  no,  14,  no,  no,  no,  no },  // 13 sign after D
    { no,  no,  no,  no,  14,  no,  no,  t3,  no },  // 14 exponent digits after D
}};
// clang-format on

constexpr Classe classe(char c) {
  return classes[static_cast<unsigned char>(c)];
}

}  // namespace

std::optional<Terme> lxs_quel_terme(std::string_view zone) {
  int etat = 1;
  for (std::size_t numcar = 0; numcar <= zone.size(); ++numcar) {
    const Classe clacar = numcar < zone.size() ? classe(zone[numcar]) : fin_de_zone;
    const int action = transitions[static_cast<std::size_t>(etat - 1)][clacar];
    if (action == no) return std::nullopt;
    if (action < 0) return static_cast<Terme>(-action);
    etat = action;
  }
  return std::nullopt;  // not reached: every state ends on the end of the zone
}

// ---------------------------------------------------------------------------------------------
// Integers

bool lxs_decodage_entier(std::string_view zone, std::int32_t& valeur) {
  if (zone.empty()) return false;
  const bool negatif = zone.front() == '-';
  const std::size_t debut = (negatif || zone.front() == '+') ? 1 : 0;
  if (zone.size() <= debut) return false;
  const std::size_t lutile = zone.size() - debut;
  valeur = 0;
  for (std::size_t i = debut; i < zone.size(); ++i) {
    const int chifre = zone[i] - '0';
    if (chifre < 0 || chifre > 9) return false;
    // Only ten or more digits can pass 2147483647, so shorter zones skip the test.
    if (lutile > 9 && valeur > (2147483647 - chifre) / 10) return false;
    valeur = valeur * 10 + chifre;
  }
  if (negatif) valeur = -valeur;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reals

namespace {

constexpr std::size_t longueur_max_reel = 24;
constexpr int exposant_max = 286;
// Up to 19 digits fit a uint64; a longer mantissa goes to the general conversion.
constexpr int chiffres_exacts = 19;
// Doubles hold every integer up to 2^53 and every power of ten up to 1E22 exactly.
constexpr std::uint64_t mantisse_exacte_max = std::uint64_t{1} << 53;
constexpr int puissance_exacte_max = 22;

constexpr std::array<double, puissance_exacte_max + 1> puissances_de_dix = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// What one pass over an accepted real zone found.
struct Reel {
  bool negatif = false;
  std::uint64_t mantisse = 0;                   // the first `chiffres_exacts` digits, point ignored
  int nchifr = 0;                               // every digit of the mantissa
  int recul = 0;                                // minus the number of fraction digits
  int exposant = 0;                             // the signed exponent written after the letter
  std::size_t lettre = std::string_view::npos;  // position of the exponent letter
};

bool est_chiffre(char c) {
  return c >= '0' && c <= '9';
}

// Digits of the mantissa from `i` on; returns the position of the first other character.
std::size_t lire_mantisse(std::string_view zone, std::size_t i, bool fraction, Reel& reel) {
  for (; i < zone.size() && est_chiffre(zone[i]); ++i) {
    if (reel.nchifr++ < chiffres_exacts) {
      reel.mantisse = reel.mantisse * 10 + static_cast<unsigned>(zone[i] - '0');
    }
    if (fraction) --reel.recul;
  }
  return i;
}

// The exponent from its letter at `i` to the end of the zone.
bool lire_exposant(std::string_view zone, std::size_t i, Reel& reel) {
  const char lettre = zone[i];
  if (lettre != 'E' && lettre != 'D' && lettre != 'e' && lettre != 'd') return false;
  reel.lettre = i++;
  if (i == zone.size()) return false;
  int signex = 1;
  if (zone[i] == '-' || zone[i] == '+') {
    signex = zone[i] == '-' ? -1 : 1;
    if (++i == zone.size()) return false;
  }
  int expos = 0;
  for (; i < zone.size(); ++i) {
    if (!est_chiffre(zone[i])) return false;
    const int chiffre_exposant = zone[i] - '0';
    if ((exposant_max - chiffre_exposant) / 10 < expos) return false;
    expos = expos * 10 + chiffre_exposant;
  }
  reel.exposant = signex * expos;
  return true;
}

// The grammar of a real zone, checked in one pass.
bool analyser_reel(std::string_view zone, Reel& reel) {
  if (zone.empty() || zone.size() > longueur_max_reel) return false;
  std::size_t i = 0;
  if (zone[0] == '-' || zone[0] == '+') {
    reel.negatif = zone[0] == '-';
    i = 1;
  }
  if (i == zone.size()) return false;
  i = lire_mantisse(zone, i, false, reel);
  if (i == zone.size()) return true;  // a whole number
  if (zone[i] == '.') {
    if (++i == zone.size()) return reel.nchifr > 0;
    i = lire_mantisse(zone, i, true, reel);
    if (i == zone.size()) return true;
  }
  if (reel.nchifr == 0) return false;
  return lire_exposant(zone, i, reel);
}

// The mantissa and the power of ten are both exact doubles, so one IEEE operation gives the
// correctly rounded value.
bool valeur_exacte(const Reel& reel, double& valeur) {
  const int puissance = reel.exposant + reel.recul;
  if (reel.nchifr > chiffres_exacts || reel.mantisse > mantisse_exacte_max ||
      puissance < -puissance_exacte_max || puissance > puissance_exacte_max) {
    return false;
  }
  double v = static_cast<double>(reel.mantisse);
  if (puissance >= 0) {
    v *= puissances_de_dix[static_cast<std::size_t>(puissance)];
  } else {
    v /= puissances_de_dix[static_cast<std::size_t>(-puissance)];
  }
  valeur = reel.negatif ? -v : v;
  return true;
}

// The general conversion: from_chars reads neither a leading plus sign nor a D exponent.
bool valeur_generale(std::string_view zone, const Reel& reel, double& valeur) {
  std::array<char, longueur_max_reel> texte{};
  const std::size_t debut = zone[0] == '+' ? 1 : 0;
  const std::size_t longueur = zone.size() - debut;
  zone.copy(texte.data(), longueur, debut);
  if (reel.lettre != std::string_view::npos) texte[reel.lettre - debut] = 'E';
  double v = 0.0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + longueur, v);
  // An accepted zone always lies well inside the range of a double.
  if (erreur != std::errc{} || fin != texte.data() + longueur) return false;
  valeur = v;
  return true;
}

}  // namespace

bool lxs_decodage_reel_d(std::string_view zone, double& valeur) {
  Reel reel;
  if (!analyser_reel(zone, reel)) return false;
  return valeur_exacte(reel, valeur) || valeur_generale(zone, reel, valeur);
}

}  // namespace wyrzab
