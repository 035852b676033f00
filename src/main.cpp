#include <csignal>
#include <iostream>

#include "wyrzab.h"

int main() {
  // A console pipe whose reader has gone, or a file-size limit, becomes a failed write that the
  // run reports (status 2) instead of a signal that ends the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return wyrzab::executer(std::cin, std::cout, std::cerr);
}
