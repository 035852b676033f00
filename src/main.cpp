// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fichiers.h"
#include "wyrzab.h"

namespace {

// The end of a run that cannot even throw: an exception that finds no memory (or, a fault of
// the program, one that nothing catches). Nothing here allocates.
[[noreturn]] void terminer() {
  constexpr std::string_view message = "wyrzab: Out of memory\n";
  bool memoire = std::current_exception() == nullptr;
  try {
    if (!memoire) std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    memoire = true;
  } catch (...) {
  }
  if (memoire) static_cast<void>(::write(2, message.data(), message.size()));
  ::_exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::set_terminate(terminer);
  // The unwinder binds its own symbols at the first exception, saving the whole vector state on
  // the stack meanwhile: done here, where the stack is shallow, and not under a stop in the
  // reader when the stack is a few KiB (`ulimit -s 20`).
  try {
    throw 0;
  } catch (int) {
  }
  // First of all: a file opened on a closed standard descriptor would receive the console lines.
  if (!wyrzab::tenir_descripteurs_standard()) return 2;
  // A console pipe whose reader has gone, or a file-size limit, becomes a failed write that the
  // run handles (no temporary is left behind by a signal) instead of a signal at any moment.
  const auto tube = std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  int statut = 2;
  try {
    wyrzab::TamponClavier tampon(0);
    std::istream clavier(&tampon);
    // A failure to read standard input comes out with its reason.
    clavier.exceptions(std::ios::badbit);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    statut = wyrzab::executer(arguments, clavier, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "wyrzab: Out of memory\n" << std::flush;
    return 2;
  }
  if (statut >= 0) return statut;
  // The console's reader has gone: the run ends as the standard tools do under `| head`, by the
  // signal, unless the caller ignores it.
  if (tube != SIG_IGN) {
    std::signal(-statut, SIG_DFL);
    std::raise(-statut);
  }
  return 2;
}
