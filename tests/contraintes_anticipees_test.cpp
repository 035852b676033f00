#include "contraintes_anticipees.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fichier_wyr.h"

namespace wyrzab {
namespace {

struct Prises {
  std::vector<std::int32_t> elements;
  std::vector<unsigned> longueurs;
  friend bool operator==(const Prises&, const Prises&) = default;
};

// The run at `position` once the thread has checked at least `n` lines of it (it never waits
// more than a generous while, so that a fault fails instead of hanging).
Prises attendre(ContraintesAnticipees& anticipees, std::uint64_t position, std::size_t n) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  ContraintesAnticipees::Suite suite;
  while ((suite = anticipees.suite_simple(position, 1000)).nombre < n &&
         std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {{suite.elements, suite.elements + suite.nombre},
          {suite.longueurs, suite.longueurs + suite.nombre}};
}

const std::string ligne_longue = "4 1. 2. 3. 4. 5. 6." + std::string(300, ' ') + "\n";
const std::string contenu =
    "1 1. 2. 3. 4. 5. 6.\n"         // 0, 20 bytes
    "2 -1.5E-3 2. 3. 4. 5. 6.\r\n"  // 20, 26 bytes
    "$ comment\n"                   // 46, 10 bytes
    "3 1. 2. 3. 4. 5. 6.\n"         // 56, 20 bytes
    + ligne_longue +                // 76, not taken: too long to keep
    "5 1. 2. 3. 4. 5. 6.\n"         // 396
    "6 1. 2. 3. 4. 5. 6.\n";        // 416, the last line: left to the scan

// Plain lines come in runs with their lengths; a line that is not plain (a comment, a line whose
// length does not fit) breaks the run and is passed over when a later position is asked.
TEST(ContraintesAnticipees, PlainLinesInRunsWithTheirLengths) {
  FichierWyr fichier(contenu);
  auto anticipees = ContraintesAnticipees::lancer(fichier, 0, 100);
  ASSERT_NE(anticipees, nullptr);
  EXPECT_EQ(attendre(*anticipees, 0, 2), (Prises{{1, 2}, {20, 26}}));
  anticipees->prendre(1, 20);
  EXPECT_EQ(attendre(*anticipees, 20, 1), (Prises{{2}, {26}}));
  anticipees->prendre(1, 26);
  EXPECT_EQ(attendre(*anticipees, 56, 1), (Prises{{3}, {20}}));
  anticipees->prendre(1, 20);
  EXPECT_EQ(attendre(*anticipees, 396, 1), (Prises{{5}, {20}}));
  // A position already passed gives nothing.
  EXPECT_EQ(anticipees->suite_simple(56, 10).nombre, 0U);
}

// The thread starts after the first LF at or after the byte before the one asked; a position
// that is no line start it met gives nothing.
TEST(ContraintesAnticipees, StartsAtTheFirstLineStartFromTheByteAsked) {
  FichierWyr fichier(contenu);
  for (const std::uint64_t depart : {1, 5, 19, 20}) {
    SCOPED_TRACE(depart);
    auto anticipees = ContraintesAnticipees::lancer(fichier, depart, 100);
    ASSERT_NE(anticipees, nullptr);
    EXPECT_EQ(attendre(*anticipees, 20, 1), (Prises{{2}, {26}}));
    EXPECT_EQ(anticipees->suite_simple(30, 10).nombre, 0U);
  }
  EXPECT_EQ(ContraintesAnticipees::lancer(fichier, 21, 100)->suite_simple(20, 10).nombre, 0U);
}

// A thread the system refuses, or lines it has no memory for, mean no lines checked ahead rather
// than a failure.
TEST(ContraintesAnticipees, NothingWhenNoThreadOrNoMemoryCanBeHad) {
  FichierWyr fichier(contenu);
  EXPECT_EQ(ContraintesAnticipees::lancer(fichier, 0, 100, true), nullptr);
  EXPECT_EQ(ContraintesAnticipees::lancer(fichier, 0, std::size_t{1} << 45), nullptr);
}

}  // namespace
}  // namespace wyrzab
