// SPDX-License-Identifier: MIT
#pragma once
// The mask check of records of reals, shared by lxs_verification.cpp and the vector kernels, one
// unit per instruction set, which inline it around their own classification. Internal to the
// lexical units.
//
// A record of an integer and reals written with a point and/or an exponent is checked as a
// whole, one bit per column: masks of the blanks, digits, points, signs and exponent letters (the
// lists of lxs_formes.h), then a few operations on the masks for every rule of the forms at once,
// with no branch that depends on the characters. Every zone of type 2 (Terme::reel) of at most
// formes::longueur_max_reel characters whose exponent is at most formes::exposant_max decodes; the
// check accepts exactly such zones, and leaves the rare exponents of three digits or more to the
// decoders.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lxs_formes.h"
#include "lxs_lexica.h"

namespace wyrzab::lxs {

__extension__ using Mot128 = unsigned __int128;  // a GCC and Clang extension

inline constexpr std::size_t colonnes_enregistrement = 133;
inline constexpr std::size_t colonnes_verifiees = 127;  // a zone always ends inside the masks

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
    if (formes::est_chiffre(car)) c.chiffres |= bit;
    if (formes::est_point(car)) c.points |= bit;
    if (formes::est_signe(car)) c.signes |= bit;
    if (formes::est_lettre_e(car)) c.e |= bit;
    if (car == '\n') c.lf |= bit;
  }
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
inline Mot assembler(const std::array<std::uint64_t, 2>& mots) {
  if constexpr (sizeof(Mot) == sizeof(std::uint64_t)) {
    return mots[0];
  } else {
    return static_cast<Mot>(mots[0]) | (static_cast<Mot>(mots[1]) << 64);
  }
}

// The masks of the record's `n` columns; the bytes beyond it are no columns.
template <typename Mot>
inline Masques<Mot> masques(const Colonnes& c, std::size_t n) {
  const Mot colonnes_du_record = (Mot{1} << n) - 1;
  return {~assembler<Mot>(c.blancs) & colonnes_du_record,
          assembler<Mot>(c.chiffres) & colonnes_du_record,
          assembler<Mot>(c.points) & colonnes_du_record,
          assembler<Mot>(c.signes) & colonnes_du_record, assembler<Mot>(c.e) & colonnes_du_record};
}

inline int compter(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

template <typename Mot>
inline int compter(Mot x) {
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
inline constexpr int bits_par_mot = sizeof(Mot) * 8;
template <>
inline constexpr int bits_par_mot<Mots4> = 64;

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
inline bool verifier_reels(const Masques<Mot>& m, std::size_t nreels) {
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

// The integer that leads the record, from its first character on (after blanks): lxs_lire_entier
// up to a blank or the end. Returns where it ends, 0 when it is not such an integer.
std::size_t lire_entier_par_caracteres(std::string_view ligne, std::int32_t& entier);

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

// ---------------------------------------------------------------------------------------------
// Runs of stress lines checked straight from the bytes
//
// Each line is classified once, from its start, in 64 bytes (128 when it goes on): the same bits
// give where it ends and what its reals are. The record is the line without its LF or CR LF;
// its reals are checked on the columns behind its integer, as the single record is.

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

// ---------------------------------------------------------------------------------------------
// The kernels, one unit per instruction set: the classification of 64 bytes, and the runs of
// lines checked with it inlined. The scalar classification above is compiled on every machine.

#if defined(__SSE2__)
// lxs_noyau_sse2.cpp: 16-byte vectors, which every processor of the target has.
Classes64 classer_64_sse2(const char* p);
LignesVerifiees verifier_lignes_sse2(TexteLisible octets, std::size_t nreels, std::size_t maximum,
                                     std::int32_t* elements, std::uint8_t* longueurs);
#endif

#if defined(__x86_64__)
// lxs_noyau_avx2.cpp: 32-byte vectors, on a processor that has them (avx2_disponible), runs
// checking four lines at a time in the lanes of one vector.
bool avx2_disponible();
Classes64 classer_64_avx2(const char* p);
LignesVerifiees verifier_lignes_avx2(TexteLisible octets, std::size_t nreels, std::size_t maximum,
                                     std::int32_t* elements, std::uint8_t* longueurs);
#endif

}  // namespace wyrzab::lxs
