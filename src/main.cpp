#include <iostream>
#include <string>
#include <vector>

#include "wyrzab.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return wyrzab::executer(arguments, std::cin, std::cout, std::cerr);
}
