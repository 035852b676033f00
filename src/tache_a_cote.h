// SPDX-License-Identifier: MIT
#pragma once
// Work handed to a second thread while the caller goes on with its own, for the last steps of a
// conversion, which take two cores where the system gives them. A system that gives no thread (a
// process limit, or a memory limit that its stack would pass) changes nothing but the time: the
// work is then done in the caller's thread when its result is asked for.

#include <pthread.h>
#include <signal.h>

#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace wyrzab {

template <typename Travail>
class TacheACote {
 public:
  using Resultat = std::invoke_result_t<Travail&>;

  // `fil_refuse` starts no thread, as if the system had refused one.
  explicit TacheACote(Travail travail, bool fil_refuse = false) : travail_(std::move(travail)) {
    if (!fil_refuse) lancer();
  }
  TacheACote(const TacheACote&) = delete;
  TacheACote& operator=(const TacheACote&) = delete;
  // Waits for the work when its result was never asked for (the caller stopped on the way).
  ~TacheACote() = default;

  // The result of the work, done by now; an exception it threw is thrown here. Asked once.
  [[nodiscard]] Resultat resultat() {
    if (fil_.joinable()) {
      fil_.join();
    } else {
      executer();
    }
    if (erreur_) std::rethrow_exception(erreur_);
    return std::move(*resultat_);
  }

 private:
  // In a frame of its own, which holds the signal masks only while the thread is started: inlined
  // into each caller, the masks of every task it starts would stay in that caller's frame, under
  // the deepest calls that follow (a stack of 20 KiB, `ulimit -s 20`).
  [[gnu::noinline]] void lancer() {
    // The thread is born holding back every signal, so that one sent to the process is taken by
    // the caller's thread, which holds back those that would end the process while it has a
    // temporary file to remove.
    sigset_t tous;
    sigset_t avant;
    ::sigfillset(&tous);
    ::pthread_sigmask(SIG_BLOCK, &tous, &avant);
    try {
      fil_ = std::jthread([this] { executer(); });
    } catch (const std::system_error&) {
      // No thread: the work waits for `resultat`.
    } catch (const std::bad_alloc&) {
      // No memory for the thread's own state: the same.
    }
    ::pthread_sigmask(SIG_SETMASK, &avant, nullptr);
  }

  void executer() {
    try {
      resultat_.emplace(travail_());
    } catch (...) {
      erreur_ = std::current_exception();
    }
  }

  Travail travail_;
  std::optional<Resultat> resultat_;
  std::exception_ptr erreur_;
  std::jthread fil_;  // last: joined before the rest goes
};

}  // namespace wyrzab
