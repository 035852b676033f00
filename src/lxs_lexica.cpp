// SPDX-License-Identifier: MIT
#include "lxs_lexica.h"

// The number grammar is written four times here, once per kind of record that needs speed; the
// randomized tests of tests/lxs_lexica_test.cpp prove each equal to the grammar.
//
// - The state table (`transitions`, through lxs_quel_terme, which scans plain decimals first):
//   every zone of a record the quick routes below leave, that is headers, names, groups, D
//   exponents and anything unusual. Proved by QuelTerme.AgreesWithTheGrammarOnRandomZones and
//   QuelTerme.AgreesWithTheGrammarOnLongRandomZones (against the grammar written by parts).
// - The zone decoder (lxs_decodage_reel, `analyser_reel`): the value of every zone the table
//   calls a real. Proved by DecodageReel.AcceptsExactlyItsGrammarOnRandomZones and
//   DecodageReel.BitIdenticalToFromCharsOnRandomZones.
// - The record route (`Curseur`, through lxs_lecture_decimale and lxs_lecture_reels): nodes,
//   supports, geometry, sections and materials, and the stress lines of an input read once.
//   Proved by LectureDecimale.AgreesWithTheZonesWheneverItTakesARecord and
//   LectureReels.AgreesWithTheDecoderWheneverItTakesARecord.
// - The mask check (`fautes_des_reels`, through lxs_verification_decimale for one record and
//   lxs_verification_lignes for runs of lines straight from the bytes): the stress lines of an
//   input read twice, whose values are read again later, in the scan and on the second thread;
//   the bytes are classified with 32-byte vectors where the processor has them, else 16-byte
//   ones (byte by byte, the scalar route, on request everywhere), and runs check four lines at a
//   time in the lanes of a 32-byte vector. Proved by
//   VerificationDecimale.AgreesWithTheZonesOnRandomRecords and
//   VerificationLignes.AgreesWithTheSingleRecordCheckOnRandomLines, which run all three.
//
// A record a quick route does not take goes on to the table, so a quick route that refuses too
// much only costs time; the tests check that whatever it takes, the table reads the same way.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "lxs_formes.h"
#include "puissances_de_dix.h"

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

using formes::est_chiffre;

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
  if (p != fin && formes::est_signe(*p)) {
    reel.negatif = *p == formes::moins;
    ++p;
  }
  std::uint64_t mantisse = 0;
  const char* suite = lire_chiffres(p, fin, mantisse);
  reel.nchifr = static_cast<int>(suite - p);
  if (suite != fin && formes::est_point(*suite)) {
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
constexpr std::size_t colonnes_enregistrement = 133;
// Up to 19 digits fit a uint64; a longer mantissa goes to the general conversion.
constexpr int chiffres_exacts = 19;
// Doubles hold every integer up to 2^53 exactly (and the powers of ten up to puissance_exacte_max).
constexpr std::uint64_t mantisse_exacte_max = std::uint64_t{1} << 53;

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
    EntierLu lu;
    const char* suite = lxs_lire_entier(prochaine_zone(), fin_, lu);
    if (!lu.chiffres || !fin_de_zone(suite)) return false;
    valeur = lu.valeur();
    suite_ = suite;
    return true;
  }

  bool reel(double& valeur) {
    const char* debut = prochaine_zone();
    Reel reel;
    const char* suite = lire_decimal(debut, fin_, reel);
    if (suite != fin_ && formes::est_lettre_e(*suite)) {
      reel.lettre = static_cast<std::size_t>(suite - debut);
      // On a fault, the letter itself, which ends no zone.
      const char* exposant = lxs_lire_exposant(suite + 1, fin_, reel.exposant);
      if (exposant != nullptr) suite = exposant;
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

// One bit per byte of 64 bytes: the classes the check reads, and the LFs that tell where a line
// stops.
struct Classes64 {
  std::uint64_t blancs = 0;
  std::uint64_t chiffres = 0;
  std::uint64_t points = 0;
  std::uint64_t signes = 0;
  std::uint64_t e = 0;
  std::uint64_t lf = 0;
};

// One bit per column, in two words: blanks, digits, points, signs, exponent letters.
struct Colonnes {
  std::array<std::uint64_t, 2> blancs{};
  std::array<std::uint64_t, 2> chiffres{};
  std::array<std::uint64_t, 2> points{};
  std::array<std::uint64_t, 2> signes{};
  std::array<std::uint64_t, 2> e{};
};

// The columns of two runs of 64 bytes, the second one's `haut` optional.
inline Colonnes colonnes_de(const Classes64& bas, const Classes64& haut) {
  return {{bas.blancs, haut.blancs},
          {bas.chiffres, haut.chiffres},
          {bas.points, haut.points},
          {bas.signes, haut.signes},
          {bas.e, haut.e}};
}

inline Classes64 classer_64_octet_par_octet(const char* p) {
  Classes64 c;
  for (std::size_t i = 0; i < 64; ++i) {
    const char car = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (car == ' ') c.blancs |= bit;
    if (est_chiffre(car)) c.chiffres |= bit;
    if (formes::est_point(car)) c.points |= bit;
    if (formes::est_signe(car)) c.signes |= bit;
    if (formes::est_lettre_e(car)) c.e |= bit;
    if (car == '\n') c.lf |= bit;
  }
  return c;
}

#if defined(__SSE2__)
// The bytes of `v` equal to one of `liste`.
template <std::size_t N>
inline __m128i egal_sse2(__m128i v, const std::array<char, N>& liste) {
  __m128i egal = _mm_setzero_si128();
  for (const char c : liste) egal = _mm_or_si128(egal, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
  return egal;
}

inline Classes64 classer_64_sse2(const char* p) {
  Classes64 c;
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i chiffre = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const auto bits = [k](__m128i egal) {
      return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(egal))} << (16 * k);
    };
    c.blancs |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    c.chiffres |= bits(_mm_cmpeq_epi8(_mm_min_epu8(chiffre, _mm_set1_epi8(9)), chiffre));
    c.points |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(formes::point)));
    c.signes |= bits(egal_sse2(v, formes::signes));
    c.e |= bits(egal_sse2(v, formes::lettres_e));
    c.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  }
  return c;
}
#endif

// The widest classification without a processor check: 16-byte vectors where every processor of
// the target has them.
inline Classes64 classer_64(const char* p) {
#if defined(__SSE2__)
  return classer_64_sse2(p);
#else
  return classer_64_octet_par_octet(p);
#endif
}

#if defined(__x86_64__)
template <std::size_t N>
__attribute__((target("avx2"))) inline __m256i egal_avx2(__m256i v,
                                                         const std::array<char, N>& liste) {
  __m256i egal = _mm256_setzero_si256();
  for (const char c : liste) {
    egal = _mm256_or_si256(egal, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)));
  }
  return egal;
}

// The same with 32-byte vectors, on a processor that has them: half the operations, on the
// stress lines that make most of a model.
__attribute__((target("avx2"))) inline Classes64 classer_64_avx2(const char* p) {
  Classes64 c;
  for (std::size_t k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const __m256i chiffre = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const auto bits = [k](int masque) {
      return std::uint64_t{static_cast<std::uint32_t>(masque)} << (32 * k);
    };
    c.blancs |= bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))));
    c.chiffres |= bits(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_min_epu8(chiffre, _mm256_set1_epi8(9)), chiffre)));
    c.points |= bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(formes::point))));
    c.signes |= bits(_mm256_movemask_epi8(egal_avx2(v, formes::signes)));
    c.e |= bits(_mm256_movemask_epi8(egal_avx2(v, formes::lettres_e)));
    c.lf |= bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))));
  }
  return c;
}

bool avx2_disponible() {
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

// The columns of a record of at most colonnes_verifiees characters. The bytes that follow it are
// read too when `lisibles` allows; otherwise the record is first copied among blanks.
Colonnes colonnes(std::string_view ligne, std::size_t lisibles, VecteursVerification vecteurs) {
  const char* debut = ligne.data();
  std::array<char, 128> copie;  // the two words of columns
  if (lisibles < copie.size()) {
    copie.fill(' ');
    std::memcpy(copie.data(), ligne.data(), ligne.size());
    debut = copie.data();
  }
  const bool deux_mots = ligne.size() >= 64;
#if defined(__x86_64__)
  if (vecteurs == VecteursVerification::plus_larges && avx2_disponible()) {
    return colonnes_de(classer_64_avx2(debut),
                       deux_mots ? classer_64_avx2(debut + 64) : Classes64{});
  }
#endif
  if (vecteurs == VecteursVerification::octet_par_octet) {
    return colonnes_de(classer_64_octet_par_octet(debut),
                       deux_mots ? classer_64_octet_par_octet(debut + 64) : Classes64{});
  }
  return colonnes_de(classer_64(debut), deux_mots ? classer_64(debut + 64) : Classes64{});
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

// Four words of columns, one per 64-bit lane of a vector: the rules below, written once, check
// four records at a time where the processor has 32-byte vectors.
using Mots4 = std::uint64_t __attribute__((vector_size(32)));  // a GCC and Clang extension

template <typename Mot>
constexpr int bits_par_mot = sizeof(Mot) * 8;
template <>
constexpr int bits_par_mot<Mots4> = 64;

// The columns at fault in a run of real zones, as masks, by every rule at once, into `fautes`;
// zone k is a run of set bits in `zones`, whose first columns go to `debuts`. Zones that reach
// the last bit of the word are left to the decoders.
//
// The rules follow the forms of lxs_formes.h: the classes are its lists, the lengths its limits.
static_assert(formes::longueur_max_reel == 24, "the rule of the longest zone counts 25 columns");
static_assert(formes::exposant_max >= 99, "exponents of two digits are taken whole");
template <typename Mot>
[[gnu::always_inline]] inline void fautes_des_reels(const Masques<Mot>& m, Mot& debuts,
                                                    Mot& fautes) {
  const Mot z = m.zones;
  const Mot q = m.points | m.e;
  debuts = z & ~(z << 1);
  const Mot fins = z & ~(z >> 1);
  // Only digits, points, signs and E's.
  fautes = z & ~(m.chiffres | q | m.signes);
  fautes |= z >> (bits_par_mot<Mot> - 1);
  // A sign stands first in its zone or right after an E; an E neither first nor last in its
  // zone, after a digit or a point, before a digit or a sign; a sign after an E before a digit.
  const Mot apres_e = m.e << 1;
  fautes |= m.signes & ~(debuts | apres_e);
  fautes |= m.e & (debuts | fins);
  fautes |= (m.e >> 1) & ~(m.chiffres | m.points);
  fautes |= apres_e & ~(m.chiffres | m.signes);
  fautes |= ((m.signes & apres_e) << 1) & ~m.chiffres;
  // Behind an E, up to the end of its zone: no point and no other E (the carry of the sum runs
  // from each seed to the end of its zone). Behind a point: no other point.
  const Mot exposants = z & ~(z + apres_e);
  fautes |= exposants & q;
  fautes |= (z & ~(z + (m.points << 1))) & m.points;
  // A digit in every mantissa: a zone starts with a digit, a sign or a point before a digit, or a
  // sign and a point before a digit.
  const Mot bons_debuts = (debuts & m.chiffres) |
                          (debuts & (m.signes | m.points) & (m.chiffres >> 1)) |
                          (debuts & m.signes & (m.points >> 1) & (m.chiffres >> 2));
  fautes |= debuts & ~bons_debuts;
  // A point or an E in every zone: from the start of a zone without one, the carry of the sum
  // would run through the zone and out of it.
  const Mot sans_q = z & ~q;
  fautes |= (sans_q + (debuts & sans_q)) & ~z;
  // At most 24 columns in a zone: no run of 25 set bits.
  const Mot deux = z & (z >> 1);
  const Mot quatre = deux & (deux >> 2);
  const Mot huit = quatre & (quatre >> 4);
  const Mot seize = huit & (huit >> 8);
  fautes |= seize & (huit >> 16) & (z >> 24);
  // Exponents of at most two digits are within 286; longer ones go to the decoders.
  const Mot chiffres_exposant = exposants & m.chiffres;
  fautes |= chiffres_exposant & (chiffres_exposant >> 1) & (chiffres_exposant >> 2);
}

// A run of `nreels` real zones that no rule faults, as many zones as values.
template <typename Mot>
bool verifier_reels(const Masques<Mot>& m, std::size_t nreels) {
  Mot debuts{};
  Mot fautes{};
  fautes_des_reels(m, debuts, fautes);
  return fautes == 0 && compter(debuts) == static_cast<int>(nreels);
}

// The leading integer of most stress lines, in one word: one to seven digits from the first
// column, then a blank within the record; 8 bytes readable from the record's start. Returns where
// it ends, 0 for any other form.
[[gnu::always_inline]] inline std::size_t lire_entier_court(std::string_view ligne,
                                                            std::int32_t& entier) {
  constexpr std::uint64_t uns = 0x0101010101010101;
  std::uint64_t x = 0;
  std::memcpy(&x, ligne.data(), sizeof x);
  // Bytes of the form 0x3_ that stay so plus 6 are digits. A carry out of a byte (one of 0xFA or
  // more, no digit) only reaches the bytes after it, so the first byte that is no digit is found.
  const std::uint64_t t =
      ((x & (0xF0 * uns)) ^ (0x30 * uns)) | (((x + 0x06 * uns) & (0xF0 * uns)) ^ (0x30 * uns));
  const std::uint64_t autres = (((t & (0x7F * uns)) + 0x7F * uns) | t) & (0x80 * uns);
  const auto n = static_cast<std::size_t>(std::countr_zero(autres)) / 8;
  if (n == 0 || n >= 8 || n >= ligne.size() || ligne[n] != ' ') return 0;
  // The digits moved to the end of the word behind zeros, then summed by pairs, by fours and by
  // eights (little-endian: the first character is the highest digit).
  std::uint64_t v = (x - 0x30 * uns) << (8 * (8 - n));
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32)))) >>
      32;
  entier = static_cast<std::int32_t>(v);
  return n;
}

// The integer that leads the record, from its first character on: a sign and at most ten digits
// up to a blank or the end, decoded as lxs_decodage_entier does. Returns where it ends, 0 when
// it is not such an integer.
std::size_t lire_entier_par_caracteres(std::string_view ligne, std::int32_t& entier) {
  const char* const debut = ligne.data();
  const char* const fin = debut + ligne.size();
  const char* p = debut;
  while (p != fin && *p == ' ') ++p;
  EntierLu lu;
  p = lxs_lire_entier(p, fin, lu);
  if (!lu.chiffres || (p != fin && *p != ' ')) return 0;
  entier = lu.valeur();
  return static_cast<std::size_t>(p - debut);
}

// The same, the common form read in one word where the record's first 8 bytes are readable
// (`lisibles`): inlined in the runs of stress lines, where it is a quarter of the work.
[[gnu::always_inline]] inline std::size_t lire_entier_en_tete(std::string_view ligne,
                                                              std::size_t lisibles,
                                                              std::int32_t& entier) {
  if (lisibles >= sizeof(std::uint64_t)) {
    if (const std::size_t fin = lire_entier_court(ligne, entier)) return fin;
  }
  return lire_entier_par_caracteres(ligne, entier);
}

}  // namespace

bool lxs_verification_decimale(TexteLisible lisible, std::int32_t& entier, std::size_t nreels,
                               VecteursVerification vecteurs) {
  const std::string_view ligne = lisible.texte.substr(0, colonnes_enregistrement);
  const std::size_t lisibles = lisible.lisibles;
  std::int32_t lu = 0;
  const std::size_t fin_entier = lire_entier_en_tete(ligne, lisibles, lu);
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

// ---------------------------------------------------------------------------------------------
// Runs of stress lines checked straight from the bytes
//
// Each line is classified once, from its start, in 64 bytes (128 when it goes on): the same bits
// give where it ends and what its reals are. The record is the line without its LF or CR LF;
// its reals are checked on the columns behind its integer, as the single record is.

namespace {

// The columns `debut` to `fin` (excluded) of a word, fin < 64.
inline std::uint64_t colonnes_de_a(std::size_t debut, std::size_t fin) {
  return ((std::uint64_t{1} << fin) - 1) & ~((std::uint64_t{1} << debut) - 1);
}

// Up to four lines gathered before their reals are checked together: the classes of each line's
// word and the columns of its reals in it, or the answer already known for a line that the word
// does not hold. The reals of a record in columns `debut` to `fin` of its word, with the columns
// around them cleared, answer the rules as the reals alone from their first column do: no rule
// shifts a bit out of the word or carries one out of it.
struct Groupe {
  static constexpr std::size_t taille = 4;
  std::array<std::uint64_t, taille> blancs;
  std::array<std::uint64_t, taille> chiffres;
  std::array<std::uint64_t, taille> points;
  std::array<std::uint64_t, taille> signes;
  std::array<std::uint64_t, taille> e;
  std::array<std::uint64_t, taille> reels;  // the columns of the reals
  std::array<std::size_t, taille> fins;     // where each line ends, from the start of the run
  unsigned connues = 0;                     // one bit per line answered already
  unsigned bonnes = 0;                      // of those, one bit per line that passed
  std::size_t nombre = 0;

  void ajouter(const Classes64& c, std::uint64_t colonnes, std::size_t fin) {
    blancs[nombre] = c.blancs;
    chiffres[nombre] = c.chiffres;
    points[nombre] = c.points;
    signes[nombre] = c.signes;
    e[nombre] = c.e;
    reels[nombre] = colonnes;
    fins[nombre++] = fin;
  }
  void ajouter(bool ok, std::size_t fin) {
    connues |= 1U << nombre;
    bonnes |= static_cast<unsigned>(ok) << nombre;
    ajouter(Classes64{}, 0, fin);
  }
  // The lanes no line took are cleared, so that every lane checked holds a value.
  void completer() {
    for (std::size_t i = nombre; i < taille; ++i) {
      blancs[i] = chiffres[i] = points[i] = signes[i] = e[i] = reels[i] = 0;
    }
  }
  [[nodiscard]] Masques<std::uint64_t> masques(std::size_t i) const {
    return {~blancs[i] & reels[i], chiffres[i] & reels[i], points[i] & reels[i],
            signes[i] & reels[i], e[i] & reels[i]};
  }
  // One bit per line that passed, from the bits of the lines checked by their masks.
  [[nodiscard]] unsigned reponses(unsigned verifiees) const {
    return ((verifiees & ~connues) | bonnes) & ((1U << nombre) - 1);
  }
};

// The lines of the group one after the other.
inline unsigned verifier_groupe(const Groupe& g, std::size_t nreels) {
  unsigned verifiees = 0;
  for (std::size_t i = 0; i < g.nombre; ++i) {
    verifiees |= static_cast<unsigned>(verifier_reels<std::uint64_t>(g.masques(i), nreels)) << i;
  }
  return g.reponses(verifiees);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline Mots4 charger(
    const std::array<std::uint64_t, Groupe::taille>& mots) {
  Mots4 m;
  std::memcpy(&m, mots.data(), sizeof m);
  return m;
}

// The four lines at once, one in each 64-bit lane; the zone starts are counted per lane by
// nibbles.
__attribute__((target("avx2"))) inline unsigned verifier_groupe_avx2(const Groupe& g,
                                                                     std::size_t nreels) {
  const Mots4 reels = charger(g.reels);
  const Masques<Mots4> m{~charger(g.blancs) & reels, charger(g.chiffres) & reels,
                         charger(g.points) & reels, charger(g.signes) & reels,
                         charger(g.e) & reels};
  Mots4 debuts{};
  Mots4 fautes{};
  fautes_des_reels(m, debuts, fautes);
  const __m256i d = reinterpret_cast<const __m256i&>(debuts);
  const __m256i nibbles = _mm256_set1_epi8(0x0f);
  const __m256i bits_du_nibble = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i par_octet = _mm256_add_epi8(
      _mm256_shuffle_epi8(bits_du_nibble, _mm256_and_si256(d, nibbles)),
      _mm256_shuffle_epi8(bits_du_nibble, _mm256_and_si256(_mm256_srli_epi64(d, 4), nibbles)));
  const __m256i zones = _mm256_sad_epu8(par_octet, _mm256_setzero_si256());
  const __m256i bonnes = _mm256_and_si256(
      _mm256_cmpeq_epi64(reinterpret_cast<const __m256i&>(fautes), _mm256_setzero_si256()),
      _mm256_cmpeq_epi64(zones, _mm256_set1_epi64x(static_cast<long long>(nreels))));
  return g.reponses(static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(bonnes))));
}
#endif

// The line from `p`, `position` bytes into the run, gathered into `groupe` with its integer into
// `entier` and its length with its line end into `longueur`: false when it does not end within
// the bytes at hand or its integer does not lead it, so that it cannot be taken.
template <Classes64 (*classer)(const char*)>
[[gnu::always_inline]] inline bool rassembler(const char* p, std::size_t position,
                                              std::size_t disponibles, std::size_t lisibles,
                                              std::size_t nreels, Groupe& groupe,
                                              std::int32_t& entier, std::uint8_t& longueur_ligne) {
  const Classes64 c = classer(p);
  const std::uint64_t lf_haut = c.lf != 0 ? 0 : classer(p + 64).lf;
  if (c.lf == 0 && lf_haut == 0) return false;
  const std::size_t lf = c.lf != 0 ? static_cast<std::size_t>(std::countr_zero(c.lf))
                                   : 64 + static_cast<std::size_t>(std::countr_zero(lf_haut));
  if (lf >= disponibles) return false;  // the line ends beyond the bytes at hand
  // A CR right before the LF ends the record; any other CR stands in the record, which then
  // fails the check, and is left to the record file.
  const std::size_t longueur = lf > 0 && p[lf - 1] == '\r' ? lf - 1 : lf;
  const std::size_t fin = position + lf + 1;
  longueur_ligne = static_cast<std::uint8_t>(lf + 1);
  // The integer as the single record check reads it; one that ends beyond the word is left to
  // that check whole.
  std::size_t fin_entier = lire_entier_en_tete({p, longueur}, lisibles, entier);
  if (fin_entier >= 64) fin_entier = 0;
  if (fin_entier != 0 && longueur < 64) {
    groupe.ajouter(c, colonnes_de_a(fin_entier, longueur), fin);
  } else if (fin_entier != 0 && longueur - fin_entier < 64) {
    // A longer record: its reals classified again from the blank after the integer.
    groupe.ajouter(classer(p + fin_entier), colonnes_de_a(0, longueur - fin_entier), fin);
  } else {
    // An integer beyond the first 64 columns, or reals beyond 64 more: the single record check.
    const bool ok =
        lxs_verification_decimale(TexteLisible{{p, longueur}, lisibles}, entier, nreels);
    if (!ok) return false;
    groupe.ajouter(true, fin);
  }
  return true;
}

// The lines are gathered four by four, their elements and lengths written in place as they are
// read; only those up to the first line that fails count.
template <Classes64 (*classer)(const char*), unsigned (*verifier)(const Groupe&, std::size_t)>
[[gnu::always_inline]] inline LignesVerifiees verifier_lignes(TexteLisible octets,
                                                              std::size_t nreels,
                                                              std::size_t maximum,
                                                              std::int32_t* elements,
                                                              std::uint8_t* longueurs) {
  constexpr std::size_t lus_par_ligne = 128;
  const char* const debut = octets.texte.data();
  const std::size_t taille = octets.texte.size();
  // Lines start where 128 bytes can be read and the bytes at hand go on.
  const std::size_t fin_des_debuts =
      std::min(taille, octets.lisibles >= lus_par_ligne ? octets.lisibles - lus_par_ligne + 1 : 0);
  std::size_t position = 0;
  std::size_t k = 0;
  while (true) {
    Groupe groupe;
    std::size_t fin = position;
    while (groupe.nombre < Groupe::taille && k + groupe.nombre < maximum && fin < fin_des_debuts) {
      const std::size_t i = k + groupe.nombre;
      if (!rassembler<classer>(debut + fin, fin, taille - fin, octets.lisibles - fin, nreels,
                               groupe, elements[i], longueurs[i])) {
        break;
      }
      fin = groupe.fins[groupe.nombre - 1];
    }
    if (groupe.nombre == 0) break;
    const std::size_t nombre = groupe.nombre;
    groupe.completer();
    // The lines that passed, up to the first that did not; the group ends the run when it is
    // short or one of its lines failed.
    const auto prises = static_cast<std::size_t>(std::countr_one(verifier(groupe, nreels)));
    if (prises > 0) position = groupe.fins[prises - 1];
    k += prises;
    if (prises < Groupe::taille || nombre < Groupe::taille) break;
  }
  return {k, position};
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) LignesVerifiees verifier_lignes_avx2(TexteLisible octets,
                                                                     std::size_t nreels,
                                                                     std::size_t maximum,
                                                                     std::int32_t* elements,
                                                                     std::uint8_t* longueurs) {
  return verifier_lignes<classer_64_avx2, verifier_groupe_avx2>(octets, nreels, maximum, elements,
                                                                longueurs);
}
#endif

}  // namespace

LignesVerifiees lxs_verification_lignes(TexteLisible octets, std::size_t nreels,
                                        std::size_t maximum, std::int32_t* elements,
                                        std::uint8_t* longueurs, VecteursVerification vecteurs) {
#if defined(__x86_64__)
  if (vecteurs == VecteursVerification::plus_larges && avx2_disponible()) {
    return verifier_lignes_avx2(octets, nreels, maximum, elements, longueurs);
  }
#endif
  if (vecteurs == VecteursVerification::octet_par_octet) {
    return verifier_lignes<classer_64_octet_par_octet, verifier_groupe>(octets, nreels, maximum,
                                                                        elements, longueurs);
  }
  return verifier_lignes<classer_64, verifier_groupe>(octets, nreels, maximum, elements, longueurs);
}

}  // namespace wyrzab
