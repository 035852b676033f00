// SPDX-License-Identifier: MIT
// The kernel of the mask check on 16-byte vectors: every processor of an x86-64 target has them.
// Elsewhere the unit is empty and the scalar classification serves. Proved against the scalar
// classification by tests/lxs_noyau_sse2_test.cpp, and through the check by
// tests/lxs_verification_test.cpp.

#include "lxs_masques.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace wyrzab::lxs {

namespace {

// The bytes of `v` equal to one of `liste`.
template <std::size_t N>
inline __m128i egal_sse2(__m128i v, const std::array<char, N>& liste) {
  __m128i egal = _mm_setzero_si128();
  for (const char c : liste) egal = _mm_or_si128(egal, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
  return egal;
}

inline Classes64 classer_sse2(const char* p) {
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

}  // namespace

Classes64 classer_64_sse2(const char* p) {
  return classer_sse2(p);
}

LignesVerifiees verifier_lignes_sse2(TexteLisible octets, std::size_t nreels, std::size_t maximum,
                                     std::int32_t* elements, std::uint8_t* longueurs) {
  return verifier_lignes<classer_sse2, verifier_groupe>(octets, nreels, maximum, elements,
                                                        longueurs);
}

}  // namespace wyrzab::lxs

#endif
