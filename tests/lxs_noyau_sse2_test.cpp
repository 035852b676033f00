// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "lxs_masques.h"
#include "lxs_noyau_commun.h"

namespace wyrzab {
namespace {

#if defined(__SSE2__)

TEST(NoyauSSE2, ClassifiesEveryByteAsTheScalarClassification) {
  // No run-time check here: __SSE2__ means the build targets SSE2, so any processor running this
  // binary has these vectors.
  test::classer_comme_le_scalaire(lxs::classer_64_sse2);
}

#endif

}  // namespace
}  // namespace wyrzab
