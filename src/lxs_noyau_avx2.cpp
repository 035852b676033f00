// SPDX-License-Identifier: MIT
// The kernel of the mask check on 32-byte vectors, for x86-64 processors that have them (chosen
// at run time by avx2_disponible): half the classification's operations, and runs of lines
// checked four at a time in the lanes of one vector, on the stress lines that make most of a
// model. Only the functions marked for the instruction set use it, so the unit builds and runs
// on any x86-64 processor. Proved against the scalar classification by
// tests/lxs_noyau_avx2_test.cpp, and through the check by tests/lxs_verification_test.cpp.

#include "lxs_masques.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace wyrzab::lxs {

namespace {

template <std::size_t N>
__attribute__((target("avx2"))) inline __m256i egal_avx2(__m256i v,
                                                         const std::array<char, N>& liste) {
  __m256i egal = _mm256_setzero_si256();
  for (const char c : liste) {
    egal = _mm256_or_si256(egal, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)));
  }
  return egal;
}

// The classes of 64 bytes in two 32-byte vectors: half the operations of the 16-byte kernel, on
// stress lines that make most of a model.
__attribute__((target("avx2"))) inline Classes64 classer_avx2(const char* p) {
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

}  // namespace

bool avx2_disponible() {
  return __builtin_cpu_supports("avx2") != 0;
}

__attribute__((target("avx2"))) Classes64 classer_64_avx2(const char* p) {
  return classer_avx2(p);
}

__attribute__((target("avx2"))) LignesVerifiees verifier_lignes_avx2(TexteLisible octets,
                                                                     std::size_t nreels,
                                                                     std::size_t maximum,
                                                                     std::int32_t* elements,
                                                                     std::uint8_t* longueurs) {
  return verifier_lignes<classer_avx2, verifier_groupe_avx2>(octets, nreels, maximum, elements,
                                                             longueurs);
}

}  // namespace wyrzab::lxs

#endif
