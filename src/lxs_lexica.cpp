#include "lxs_lexica.h"

// The number grammar is written four times here, once per kind of record that needs speed; the
// randomized tests of tests/lxs_lexica_test.cpp prove each equal to the state table.
//
// - The state table (`transitions`, through lxs_quel_terme, which scans plain decimals first):
//   every zone of a record the quick routes below leave, that is headers, names, groups, D
//   exponents and anything unusual. Proved by QuelTerme.AgreesWithTheStateTableOnLongRandomZones
//   (against a copy of the table) and QuelTerme.AgreesWithTheGrammarOnRandomZones.
// - The zone decoder (lxs_decodage_reel, `analyser_reel`): the value of every zone the table
//   calls a real. Proved by DecodageReel.AcceptsExactlyItsGrammarOnRandomZones and
//   DecodageReel.BitIdenticalToFromCharsOnRandomZones.
// - The record route (`Curseur`, through lxs_lecture_decimale and lxs_lecture_reels): nodes,
//   supports, geometry, sections and materials, and the stress lines of an input read once.
//   Proved by LectureDecimale.AgreesWithTheZonesWheneverItTakesARecord and
//   LectureReels.AgreesWithTheDecoderWheneverItTakesARecord.
// - The mask check (lxs_verification_decimale, `verifier_reels`): the stress lines of an input
//   read twice, whose values are read again later, in the scan and on the second thread; the
//   bytes are classified with 32-byte vectors where the processor has them, else 16-byte ones.
//   Proved by VerificationDecimale.AgreesWithTheZonesOnRandomRecords, which runs both.
//
// A record a quick route does not take goes on to the table, so a quick route that refuses too
// much only costs time; the tests check that whatever it takes, the table reads the same way.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// Plain decimals: a sign, digits, a point and digits, the zones most models are made of

namespace {

bool est_chiffre(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// What one pass over a number zone found.
struct Reel {
  bool negatif = false;
  bool point = false;
  std::uint64_t mantisse = 0;  // the digits, point ignored; meaningful up to 19 digits
  int nchifr = 0;              // every digit of the mantissa
  int recul = 0;               // minus the number of fraction digits
  int exposant = 0;            // the signed exponent written after the letter
  std::size_t lettre = std::string_view::npos;  // position of the exponent letter
};

// Digits from `p` on, added to `mantisse`; returns the first other character.
inline const char* lire_chiffres(const char* p, const char* fin, std::uint64_t& mantisse) {
  std::uint64_t valeur = mantisse;
  for (; p != fin; ++p) {
    const unsigned chiffre = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (chiffre > 9) break;
    valeur = valeur * 10 + chiffre;
  }
  mantisse = valeur;
  return p;
}

// The sign, the digits and the point with its digits, from `p` on; returns the first character
// after them, the end of the zone for a plain decimal.
inline const char* lire_decimal(const char* p, const char* fin, Reel& reel) {
  if (p != fin && (*p == '-' || *p == '+')) {
    reel.negatif = *p == '-';
    ++p;
  }
  std::uint64_t mantisse = 0;
  const char* suite = lire_chiffres(p, fin, mantisse);
  reel.nchifr = static_cast<int>(suite - p);
  if (suite != fin && *suite == '.') {
    const char* fraction = suite + 1;
    suite = lire_chiffres(fraction, fin, mantisse);
    reel.point = true;
    reel.recul = -static_cast<int>(suite - fraction);
    reel.nchifr -= reel.recul;
  }
  reel.mantisse = mantisse;
  return suite;
}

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
constexpr std::size_t colonnes_enregistrement = 133;
constexpr int exposant_max = 286;
// Up to 19 digits fit a uint64; a longer mantissa goes to the general conversion.
constexpr int chiffres_exacts = 19;
// Doubles hold every integer up to 2^53 and every power of ten up to 1E22 exactly.
constexpr std::uint64_t mantisse_exacte_max = std::uint64_t{1} << 53;
constexpr int puissance_exacte_max = 22;

constexpr std::array<double, puissance_exacte_max + 1> puissances_de_dix = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
  const std::size_t i = lire_decimal(zone, reel);
  if (reel.nchifr == 0) return false;
  return i == zone.size() || lire_exposant(zone, i, reel);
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
bool valeur_generale(std::string_view zone, std::size_t lettre, double& valeur) {
  std::array<char, longueur_max_reel> texte{};
  const std::size_t debut = zone[0] == '+' ? 1 : 0;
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

}  // namespace

bool lxs_decodage_reel(std::string_view zone, double& valeur) {
  Reel reel;
  if (!analyser_reel(zone, reel)) return false;
  return valeur_exacte(reel, valeur) || valeur_generale(zone, reel.lettre, valeur);
}

// ---------------------------------------------------------------------------------------------
// Records of plain decimals

namespace {

// The zones of a record taken one after another from its start.
class Curseur {
 public:
  explicit Curseur(std::string_view ligne)
      : suite_(ligne.data()), fin_(ligne.data() + std::min<std::size_t>(ligne.size(), 133)) {}

  bool entier(std::int32_t& valeur) {
    const char* debut = prochaine_zone();
    Reel reel;
    const char* suite = lire_decimal(debut, fin_, reel);
    if (reel.point || reel.nchifr == 0 || !fin_de_zone(suite)) return false;
    // Nine digits stay below 2147483647; longer zones take the decoder's own test.
    std::int32_t lu = 0;
    if (reel.nchifr <= 9) {
      lu = static_cast<std::int32_t>(reel.mantisse);
      if (reel.negatif) lu = -lu;
    } else if (!lxs_decodage_entier({debut, static_cast<std::size_t>(suite - debut)}, lu)) {
      return false;
    }
    valeur = lu;
    suite_ = suite;
    return true;
  }

  bool reel(double& valeur) {
    const char* debut = prochaine_zone();
    Reel reel;
    const char* suite = lire_decimal(debut, fin_, reel);
    if (suite != fin_ && *suite == 'E') {
      reel.lettre = static_cast<std::size_t>(suite - debut);
      suite = lire_exposant(suite + 1, reel);
    }
    const auto longueur = static_cast<std::size_t>(suite - debut);
    if (!(reel.point || reel.lettre != std::string_view::npos) || reel.nchifr == 0 ||
        !fin_de_zone(suite) || longueur > longueur_max_reel) {
      return false;
    }
    if (!valeur_exacte(reel, valeur) && !valeur_generale({debut, longueur}, reel.lettre, valeur)) {
      return false;
    }
    suite_ = suite;
    return true;
  }

  [[nodiscard]] bool fini() const { return prochaine_zone() == fin_; }

 private:
  [[nodiscard]] const char* prochaine_zone() const {
    const char* p = suite_;
    while (p != fin_ && *p == ' ') ++p;
    return p;
  }

  // The exponent after its E: a sign and digits within 286. Returns where it ends; on a fault,
  // the E itself, which ends no zone.
  const char* lire_exposant(const char* p, Reel& reel) const {
    const char* lettre = p - 1;
    int signex = 1;
    if (p != fin_ && (*p == '-' || *p == '+')) {
      signex = *p == '-' ? -1 : 1;
      ++p;
    }
    const char* chiffres = p;
    int expos = 0;
    for (; p != fin_ && est_chiffre(*p); ++p) {
      const int chiffre = *p - '0';
      if ((exposant_max - chiffre) / 10 < expos) return lettre;
      expos = expos * 10 + chiffre;
    }
    if (p == chiffres) return lettre;
    reel.exposant = signex * expos;
    return p;
  }

  // A scan that stopped at `p` covered the whole zone.
  [[nodiscard]] bool fin_de_zone(const char* p) const { return p == fin_ || *p == ' '; }

  const char* suite_;  // where the last zone taken ends
  const char* fin_;
};

}  // namespace

bool lxs_lecture_decimale(std::string_view ligne, std::int32_t& entier, std::span<double> reels) {
  std::int32_t lu = 0;
  if (!lxs_lecture_decimale(ligne, std::span(&lu, 1), reels)) return false;
  entier = lu;
  return true;
}

bool lxs_lecture_decimale(std::string_view ligne, std::span<std::int32_t> entiers,
                          std::span<double> reels) {
  Curseur curseur(ligne);
  for (std::int32_t& entier : entiers) {
    if (!curseur.entier(entier)) return false;
  }
  for (double& reel : reels) {
    if (!curseur.reel(reel)) return false;
  }
  return curseur.fini();
}

bool lxs_lecture_reels(std::string_view ligne, std::span<double> reels) {
  Curseur curseur(ligne);
  for (double& reel : reels) {
    if (!curseur.reel(reel)) return false;
  }
  return curseur.fini();
}

// ---------------------------------------------------------------------------------------------
// Records of reals checked without converting them
//
// A record of an integer and reals written with a point and/or an E exponent is checked as a
// whole, one bit per column: masks of the blanks, digits, points, signs and E's, then a few
// operations on the masks for every rule of the grammar at once, with no branch that depends
// on the characters. Every zone of type 2 (Terme::reel) of at most 24 characters whose exponent
// is at most 286 decodes; the check accepts exactly such zones, and leaves the rare exponents
// of three digits or more to the decoders.

namespace {

__extension__ using Mot128 = unsigned __int128;  // a GCC and Clang extension

constexpr std::size_t colonnes_verifiees = 127;  // a zone always ends inside the masks

// One bit per column, in two words: blanks, digits, points, signs, upper-case E's.
struct Colonnes {
  std::array<std::uint64_t, 2> blancs{};
  std::array<std::uint64_t, 2> chiffres{};
  std::array<std::uint64_t, 2> points{};
  std::array<std::uint64_t, 2> signes{};
  std::array<std::uint64_t, 2> e{};
};

// Word `mot` of each mask, in the order blancs, chiffres, points, signes, e.
inline void ranger(const std::array<std::uint64_t, 5>& bits, std::size_t mot, Colonnes& c) {
  c.blancs[mot] = bits[0];
  c.chiffres[mot] = bits[1];
  c.points[mot] = bits[2];
  c.signes[mot] = bits[3];
  c.e[mot] = bits[4];
}

// The columns of 64 bytes from `p` into word `mot`.
inline void ajouter_64(const char* p, std::size_t mot, Colonnes& c) {
#if defined(__SSE2__)
  std::array<std::uint64_t, 5> bits{};
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i chiffre = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    auto ajouter = [&bits, k](std::size_t j, __m128i egal) {
      bits[j] |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(egal))} << (16 * k);
    };
    ajouter(0, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    ajouter(1, _mm_cmpeq_epi8(_mm_min_epu8(chiffre, _mm_set1_epi8(9)), chiffre));
    ajouter(2, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    ajouter(3, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')),
                            _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    ajouter(4, _mm_cmpeq_epi8(v, _mm_set1_epi8('E')));
  }
  ranger(bits, mot, c);
#else
  for (std::size_t i = 0; i < 64; ++i) {
    const char car = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (car == ' ') c.blancs[mot] |= bit;
    if (est_chiffre(car)) c.chiffres[mot] |= bit;
    if (car == '.') c.points[mot] |= bit;
    if (car == '+' || car == '-') c.signes[mot] |= bit;
    if (car == 'E') c.e[mot] |= bit;
  }
#endif
}

#if defined(__x86_64__)
// The same with 32-byte vectors, on a processor that has them: half the operations, on the
// stress lines that make most of a model.
__attribute__((target("avx2"))) void ajouter_64_avx2(const char* p, std::size_t mot, Colonnes& c) {
  std::array<std::uint64_t, 5> bits{};
  for (std::size_t k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i chiffre = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const std::array<int, 5> egaux{
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))),
        _mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_min_epu8(chiffre, _mm256_set1_epi8(9)), chiffre)),
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'))),
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('+')),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')))),
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('E')))};
    for (std::size_t j = 0; j < bits.size(); ++j) {
      bits[j] |= std::uint64_t{static_cast<std::uint32_t>(egaux[j])} << (32 * k);
    }
  }
  ranger(bits, mot, c);
}
#endif

// The columns of a record of at most colonnes_verifiees characters. The bytes that follow it are
// read too when `lisibles` allows; otherwise the record is first copied among blanks.
Colonnes colonnes(std::string_view ligne, std::size_t lisibles, VecteursVerification vecteurs) {
  Colonnes c;
  const char* debut = ligne.data();
  std::array<char, 128> copie;  // the two words of columns
  if (lisibles < copie.size()) {
    copie.fill(' ');
    std::memcpy(copie.data(), ligne.data(), ligne.size());
    debut = copie.data();
  }
#if defined(__x86_64__)
  if (vecteurs == VecteursVerification::plus_larges && __builtin_cpu_supports("avx2") != 0) {
    ajouter_64_avx2(debut, 0, c);
    if (ligne.size() >= 64) ajouter_64_avx2(debut + 64, 1, c);
    return c;
  }
#else
  static_cast<void>(vecteurs);
#endif
  ajouter_64(debut, 0, c);
  if (ligne.size() >= 64) ajouter_64(debut + 64, 1, c);
  return c;
}

template <typename Mot>
struct Masques {
  Mot zones;  // every column of the record that is not a blank
  Mot chiffres;
  Mot points;
  Mot signes;
  Mot e;
};

template <typename Mot>
Mot assembler(const std::array<std::uint64_t, 2>& mots) {
  if constexpr (sizeof(Mot) == sizeof(std::uint64_t)) {
    return mots[0];
  } else {
    return static_cast<Mot>(mots[0]) | (static_cast<Mot>(mots[1]) << 64);
  }
}

// The masks of the record's `n` columns; the bytes beyond it are no columns.
template <typename Mot>
Masques<Mot> masques(const Colonnes& c, std::size_t n) {
  const Mot colonnes_du_record = (Mot{1} << n) - 1;
  return {~assembler<Mot>(c.blancs) & colonnes_du_record,
          assembler<Mot>(c.chiffres) & colonnes_du_record,
          assembler<Mot>(c.points) & colonnes_du_record,
          assembler<Mot>(c.signes) & colonnes_du_record, assembler<Mot>(c.e) & colonnes_du_record};
}

int compter(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

template <typename Mot>
int compter(Mot x) {
  if constexpr (sizeof(Mot) == sizeof(std::uint64_t)) {
    return compter(static_cast<std::uint64_t>(x));
  } else {
    return compter(static_cast<std::uint64_t>(x)) + compter(static_cast<std::uint64_t>(x >> 64));
  }
}

// The rules of a run of `nreels` real zones, as masks; zone k is a run of set bits in `zones`.
// Zones that reach the last bit of the word are left to the decoders.
template <typename Mot>
bool verifier_reels(const Masques<Mot>& m, std::size_t nreels) {
  const Mot z = m.zones;
  const Mot q = m.points | m.e;
  const Mot debuts = z & ~(z << 1);
  const Mot fins = z & ~(z >> 1);
  // Only digits, points, signs and E's; as many zones as values.
  bool ok = (z & ~(m.chiffres | q | m.signes)) == 0;
  ok &= compter(debuts) == static_cast<int>(nreels);
  ok &= (z >> (sizeof(Mot) * 8 - 1)) == 0;
  // A sign stands first in its zone or right after an E; an E neither first nor last in its
  // zone, after a digit or a point, before a digit or a sign; a sign after an E before a digit.
  const Mot apres_e = m.e << 1;
  ok &= (m.signes & ~(debuts | apres_e)) == 0;
  ok &= (m.e & (debuts | fins)) == 0;
  ok &= ((m.e >> 1) & ~(m.chiffres | m.points)) == 0;
  ok &= (apres_e & ~(m.chiffres | m.signes)) == 0;
  ok &= (((m.signes & apres_e) << 1) & ~m.chiffres) == 0;
  // Behind an E, up to the end of its zone: no point and no other E (the carry of the sum runs
  // from each seed to the end of its zone). Behind a point: no other point.
  const Mot exposants = z & ~(z + apres_e);
  ok &= (exposants & q) == 0;
  ok &= ((z & ~(z + (m.points << 1))) & m.points) == 0;
  // A digit in every mantissa: a zone starts with a digit, a sign or a point before a digit, or a
  // sign and a point before a digit.
  const Mot bons_debuts = (debuts & m.chiffres) |
                          (debuts & (m.signes | m.points) & (m.chiffres >> 1)) |
                          (debuts & m.signes & (m.points >> 1) & (m.chiffres >> 2));
  ok &= bons_debuts == debuts;
  // A point or an E in every zone: from the start of a zone without one, the carry of the sum
  // would run through the zone and out of it.
  const Mot sans_q = z & ~q;
  ok &= ((sans_q + (debuts & sans_q)) & ~z) == 0;
  // At most 24 columns in a zone: no run of 25 set bits.
  const Mot deux = z & (z >> 1);
  const Mot quatre = deux & (deux >> 2);
  const Mot huit = quatre & (quatre >> 4);
  const Mot seize = huit & (huit >> 8);
  ok &= (seize & (huit >> 16) & (z >> 24)) == 0;
  // Exponents of at most two digits are within 286; longer ones go to the decoders.
  const Mot chiffres_exposant = exposants & m.chiffres;
  ok &= (chiffres_exposant & (chiffres_exposant >> 1) & (chiffres_exposant >> 2)) == 0;
  return ok;
}

// The integer that leads the record, from its first character on: a sign and at most ten digits
// up to a blank or the end, decoded as lxs_decodage_entier does. Returns where it ends, 0 when
// it is not such an integer.
std::size_t lire_entier_en_tete(std::string_view ligne, std::int32_t& entier) {
  std::size_t i = 0;
  while (i < ligne.size() && ligne[i] == ' ') ++i;
  const std::size_t debut = i;
  if (i < ligne.size() && (ligne[i] == '-' || ligne[i] == '+')) ++i;
  const std::size_t chiffres = i;
  std::uint64_t valeur = 0;
  for (; i < ligne.size() && i - chiffres < 11; ++i) {
    const unsigned chiffre = static_cast<unsigned char>(ligne[i]) - unsigned{'0'};
    if (chiffre > 9) break;
    valeur = valeur * 10 + chiffre;
  }
  if (i == chiffres || (i < ligne.size() && ligne[i] != ' ')) return 0;
  if (valeur > 2147483647) return 0;
  const auto v = static_cast<std::int32_t>(valeur);
  entier = ligne[debut] == '-' ? -v : v;
  return i;
}

}  // namespace

bool lxs_verification_decimale(TexteLisible lisible, std::int32_t& entier, std::size_t nreels,
                               VecteursVerification vecteurs) {
  const std::string_view ligne = lisible.texte.substr(0, colonnes_enregistrement);
  const std::size_t lisibles = lisible.lisibles;
  std::int32_t lu = 0;
  const std::size_t fin_entier = lire_entier_en_tete(ligne, lu);
  if (fin_entier == 0) return false;
  // The reals, from the blank after the integer; more columns than the masks hold are left to
  // the decoders.
  const std::string_view reels = ligne.substr(fin_entier);
  if (reels.size() > colonnes_verifiees) return false;
  const Colonnes c = colonnes(reels, lisibles - fin_entier, vecteurs);
  const bool ok = reels.size() < 64
                      ? verifier_reels(masques<std::uint64_t>(c, reels.size()), nreels)
                      : verifier_reels(masques<Mot128>(c, reels.size()), nreels);
  if (ok) entier = lu;
  return ok;
}

}  // namespace wyrzab
