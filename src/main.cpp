#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "wyrzab.h"

int main(int argc, char* argv[]) {
  // A console pipe whose reader has gone, or a file-size limit, becomes a failed write that the
  // run reports (status 2) instead of a signal that ends the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return wyrzab::executer(arguments, std::cin, std::cout, std::cerr);
}
