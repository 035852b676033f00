#include <iostream>

#include "wyrzab.h"

int main() {
  return wyrzab::executer(std::cin, std::cout, std::cerr);
}
