// SPDX-License-Identifier: MIT
#include "tache_a_cote.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

namespace wyrzab {
namespace {

// Done on another thread, or in the caller's when no thread is to be had: the same result, and
// the same exception.
TEST(TacheACote, ResultOrExceptionFromEitherThread) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "no thread" : "a second thread");
    TacheACote fil([] { return std::this_thread::get_id(); }, refuse);
    const auto fait_par = fil.resultat();
    if (refuse) {
      EXPECT_EQ(fait_par, std::this_thread::get_id());
    } else {
      EXPECT_NE(fait_par, std::this_thread::get_id());
    }

    TacheACote echec([]() -> int { throw std::runtime_error("echec"); }, refuse);
    EXPECT_THROW(static_cast<void>(echec.resultat()), std::runtime_error);
  }
}

// A caller that stops on the way never asks for the result: a work already started is waited
// for before what it uses goes; one that waits for its result is not done.
TEST(TacheACote, AResultNeverAskedFor) {
  for (const bool refuse : {false, true}) {
    bool fait = false;
    {
      TacheACote fil([&fait] { return fait = true; }, refuse);
    }
    EXPECT_EQ(fait, !refuse);
  }
}

// A signal sent to the process is never taken by a second thread, which is born holding every
// one back; the caller's own mask is left as it was.
TEST(TacheACote, SignalsHeldBackOnTheSecondThread) {
  const auto retenu = [](int signal) {
    sigset_t masque;
    ::sigemptyset(&masque);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &masque);
    return ::sigismember(&masque, signal) == 1;
  };
  ASSERT_FALSE(retenu(SIGTERM));
  TacheACote fil([&retenu] {
    return retenu(SIGTERM) && retenu(SIGINT) && retenu(SIGHUP) && retenu(SIGRTMIN);
  });
  EXPECT_TRUE(fil.resultat());
  EXPECT_FALSE(retenu(SIGTERM));
}

}  // namespace
}  // namespace wyrzab
