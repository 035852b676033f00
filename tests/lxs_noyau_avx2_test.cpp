// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "lxs_masques.h"
#include "lxs_noyau_commun.h"

namespace wyrzab {
namespace {

#if defined(__x86_64__)

TEST(NoyauAVX2, ClassifiesEveryByteAsTheScalarClassification) {
  // Every x86-64 build compiles this test, yet AVX2 instructions fault on a processor that lacks
  // them, hence the run-time check.
  if (!lxs::avx2_disponible()) GTEST_SKIP() << "no such vectors on this processor";
  test::classer_comme_le_scalaire(lxs::classer_64_avx2);
}

#endif

}  // namespace
}  // namespace wyrzab
