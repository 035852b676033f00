// SPDX-License-Identifier: MIT
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "fichiers.h"
#include "wyrzab.h"

int main(int argc, char* argv[]) {
  // First of all: a file opened on a closed standard descriptor would receive the console lines.
  if (!wyrzab::tenir_descripteurs_standard()) return 2;
  // A console pipe whose reader has gone, or a file-size limit, becomes a failed write that the
  // run reports (status 2) instead of a signal that ends the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return wyrzab::executer(arguments, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "wyrzab: Out of memory\n" << std::flush;
    return 2;
  }
}
