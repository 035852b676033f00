// SPDX-License-Identifier: MIT
#include "lxs_lexica.h"

// Zones, the classifier and the decoders: every zone of a record the quick routes leave, that is
// headers, names, groups, D exponents and anything unusual.
//
// The accepted number forms are listed once, in lxs_formes.h; four routes read them, each for the
// kind of record that needs its speed, and the randomized tests prove each equal to the grammar:
// - the state table (`transitions`, built from the lists, through lxs_quel_terme, which scans
//   plain decimals first), here; tests/lxs_lexica_test.cpp, against the grammar written by parts;
// - the zone decoder (lxs_decodage_reel, `analyser_reel`): the value of every zone the table
//   calls a real, here; tests/lxs_lexica_test.cpp, against from_chars;
// - the record route (lxs_lecture_decimale.cpp): records of plain decimals read in one pass;
// - the mask check (lxs_verification.cpp, with a vector kernel per instruction set in
//   lxs_noyau_sse2.cpp and lxs_noyau_avx2.cpp): stress lines checked without converting them.
// A record a quick route does not take goes on to the table, so a quick route that refuses too
// much only costs time; the tests check that whatever it takes, the table reads the same way.

#include <charconv>
#include <cstddef>
#include <system_error>

#include "lxs_decimal.h"
#include "lxs_formes.h"

namespace wyrzab {

// ---------------------------------------------------------------------------------------------
// Zones

void lxs_comptage_zones(std::string_view ligne, TableZones& zones) {
  // The table holds the zones of one record; nothing beyond its 133 characters is looked at.
  ligne = ligne.substr(0, zones.dzones.size());
  const std::size_t n = ligne.size();
  int nzones = 0;
  std::size_t i = 0;
  while (true) {
    while (i < n && ligne[i] == ' ') ++i;
    if (i == n) break;
    const std::size_t debut = i;
    while (i < n && ligne[i] != ' ') ++i;
    const auto k = static_cast<std::size_t>(nzones++);
    zones.dzones[k] = static_cast<int>(debut);
    zones.lzones[k] = static_cast<int>(i - debut);
  }
  zones.nzones = nzones;
}

// ---------------------------------------------------------------------------------------------
// Plain decimals

namespace {

using lxs::lire_decimal;
using lxs::Reel;

// The same over a zone; returns a position in it.
std::size_t lire_decimal(std::string_view zone, Reel& reel) {
  const char* debut = zone.data();
  return static_cast<std::size_t>(lire_decimal(debut, debut + zone.size(), reel) - debut);
}

// The whole zone is a plain decimal with at least one digit.
bool lire_tout_decimal(std::string_view zone, Reel& reel) {
  return lire_decimal(zone, reel) == zone.size() && reel.nchifr > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Classification

namespace {

// Character classes of the classifier; the end of the zone is a class of its own.
enum Classe : unsigned char {
  lettre = 0,
  lettre_e,
  lettre_d,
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
  for (const char c : formes::lettres_e) table[static_cast<unsigned char>(c)] = lettre_e;
  for (const char c : formes::lettres_d) table[static_cast<unsigned char>(c)] = lettre_d;
  table['_'] = souligne;
  for (const char c : formes::signes) table[static_cast<unsigned char>(c)] = signe;
  table[static_cast<unsigned char>(formes::point)] = point;
  return table;
}();

// The columns E and D stand for the exponent letters of formes::lettres_e and formes::lettres_d.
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

// The state table, character by character.
std::optional<Terme> terme_par_la_table(std::string_view zone) {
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

}  // namespace

// A plain decimal goes through states 1, 4, 3, 7, 8 or 5, 8 of the table: one quick scan tells
// where it ends.
std::optional<Terme> lxs_quel_terme(std::string_view zone) {
  Reel reel;
  if (lire_tout_decimal(zone, reel)) return reel.point ? Terme::reel : Terme::entier;
  return terme_par_la_table(zone);
}

// ---------------------------------------------------------------------------------------------
// Integers

bool lxs_decodage_entier(std::string_view zone, std::int32_t& valeur) {
  const char* const fin = zone.data() + zone.size();
  EntierLu lu;
  const char* const suite = lxs_lire_entier(zone.data(), fin, lu);
  if (suite == fin && lu.chiffres) {
    valeur = lu.valeur();
    return true;
  }
  // Anything after the sign: the digits read before the fault.
  if (suite != fin || lu.chiffres) valeur = static_cast<std::int32_t>(lu.magnitude);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reals

namespace {

using formes::longueur_max_reel;

// The exponent from its letter at `i` to the end of the zone.
bool lire_exposant(std::string_view zone, std::size_t i, Reel& reel) {
  if (!formes::est_lettre_decodee(zone[i])) return false;
  reel.lettre = i;
  const char* const fin = zone.data() + zone.size();
  return lxs_lire_exposant(zone.data() + i + 1, fin, reel.exposant) == fin;
}

// The grammar of a real zone, checked in one pass.
bool analyser_reel(std::string_view zone, Reel& reel) {
  if (zone.empty() || zone.size() > longueur_max_reel) return false;
  const std::size_t i = lire_decimal(zone, reel);
  if (reel.nchifr == 0) return false;
  return i == zone.size() || lire_exposant(zone, i, reel);
}

}  // namespace

// The general conversion: from_chars reads neither a leading plus sign nor a D exponent.
bool lxs::valeur_generale(std::string_view zone, std::size_t lettre, double& valeur) {
  std::array<char, formes::longueur_max_reel> texte{};
  const std::size_t debut = zone[0] == formes::plus ? 1 : 0;
  const std::size_t longueur = zone.size() - debut;
  zone.copy(texte.data(), longueur, debut);
  if (lettre != std::string_view::npos) texte[lettre - debut] = 'E';
  double v = 0.0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + longueur, v);
  // An accepted zone always lies well inside the range of a double.
  if (erreur != std::errc{} || fin != texte.data() + longueur) return false;
  valeur = v;
  return true;
}

bool lxs_decodage_reel(std::string_view zone, double& valeur) {
  Reel reel;
  if (!analyser_reel(zone, reel)) return false;
  return lxs::valeur_exacte(reel, valeur) || lxs::valeur_generale(zone, reel.lettre, valeur);
}

}  // namespace wyrzab
