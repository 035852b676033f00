// SPDX-License-Identifier: MIT
#include "contraintes_anticipees.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aides_test.h"
#include "fichier_wyr.h"

namespace wyrzab {
namespace {

struct Prises {
  std::vector<std::int32_t> elements;
  std::vector<unsigned> longueurs;
  friend bool operator==(const Prises&, const Prises&) = default;
  friend void PrintTo(const Prises& p, std::ostream* os) {
    *os << "elements {" << testing::PrintToString(p.elements) << "}, lengths {"
        << testing::PrintToString(p.longueurs) << "}";
  }
};

Prises prises(const ContraintesAnticipees::Suite& suite) {
  return {{suite.elements, suite.elements + suite.nombre},
          {suite.longueurs, suite.longueurs + suite.nombre}};
}

// The lines checked ahead once the thread has handed over its last stretch (it never waits more
// than a generous while, so that a fault fails instead of hanging).
std::unique_ptr<ContraintesAnticipees> lancer_et_attendre(const FichierWyr& fichier,
                                                          ContraintesAnticipees::Reglage reglage) {
  auto fini = std::make_shared<std::atomic<bool>>(false);
  reglage.apres_fil = [fini] { *fini = true; };
  auto anticipees = ContraintesAnticipees::lancer(fichier, std::move(reglage));
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (anticipees != nullptr && !*fini && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return anticipees;
}

const std::string ligne_longue = "4 1. 2. 3. 4. 5. 6." + std::string(300, ' ') + "\n";
const std::string contenu =
    "1 1. 2. 3. 4. 5. 6.\n"         // 0, 20 bytes
    "2 -1.5E-3 2. 3. 4. 5. 6.\r\n"  // 20, 26 bytes
    "$ comment\n"                   // 46, 10 bytes
    "3 1. 2. 3. 4. 5. 6.\n"         // 56, 20 bytes
    + ligne_longue +                // 76, not taken: too long to keep
    "\n"                            // 396, an empty line
    "5 1. 2. 3. 4. 5. 6.\n"         // 397
    "6 1. 2. 3. 4. 5. 6.";          // 417, the last line: left to the scan

// Plain lines come in runs with their lengths; a line that is not plain (a comment, a line whose
// length does not fit) breaks the run and is passed over when a later position is asked.
TEST(ContraintesAnticipees, PlainLinesInRunsWithTheirLengths) {
  FichierWyr fichier(contenu);
  auto anticipees = lancer_et_attendre(fichier, {.maximum = 100});
  ASSERT_NE(anticipees, nullptr);
  EXPECT_EQ(prises(anticipees->suite_simple(0, 100)), (Prises{{1, 2}, {20, 26}}));
  anticipees->prendre(1, 20);
  EXPECT_EQ(prises(anticipees->suite_simple(20, 100)), (Prises{{2}, {26}}));
  anticipees->prendre(1, 26);
  EXPECT_EQ(prises(anticipees->suite_simple(56, 100)), (Prises{{3}, {20}}));
  anticipees->prendre(1, 20);
  EXPECT_EQ(prises(anticipees->suite_simple(397, 100)), (Prises{{5}, {20}}));
  anticipees->prendre(1, 20);
  EXPECT_EQ(anticipees->suite_simple(417, 100).nombre, 0U);
  // A position already passed gives nothing.
  EXPECT_EQ(anticipees->suite_simple(56, 10).nombre, 0U);
}

// A scan from the start that takes every run it is given and reads any other line itself.
Prises parcourir(ContraintesAnticipees& anticipees) {
  Prises toutes;
  std::uint64_t position = 0;
  while (position < contenu.size()) {
    const auto suite = anticipees.suite_simple(position, 3);
    if (suite.nombre == 0) {
      const auto lf = contenu.find('\n', position);
      if (lf == std::string::npos) break;
      position = lf + 1;
      continue;
    }
    const Prises p = prises(suite);
    std::uint64_t octets = 0;
    for (const unsigned l : p.longueurs) octets += l;
    toutes.elements.insert(toutes.elements.end(), p.elements.begin(), p.elements.end());
    toutes.longueurs.insert(toutes.longueurs.end(), p.longueurs.begin(), p.longueurs.end());
    anticipees.prendre(suite.nombre, octets);
    position += octets;
  }
  return toutes;
}

// Whatever the size of the stretches, and from whichever floor, the lines handed over are those of
// one stretch, from the first line start at or after the floor (after the first LF from the byte
// before it); in memory and read in blocks.
TEST(ContraintesAnticipees, StretchesOfAnySizeFromAnyFloor) {
  const Prises toutes{{1, 2, 3, 5}, {20, 26, 20, 20}};
  const Prises depuis_20{{2, 3, 5}, {26, 20, 20}};
  const Prises depuis_56{{3, 5}, {20, 20}};
  const std::vector<std::pair<std::uint64_t, Prises>> planchers{
      {0, toutes}, {1, depuis_20}, {19, depuis_20}, {20, depuis_20}, {21, depuis_56}};
  for (const std::size_t bloc : {0, 134}) {
    for (const std::uint64_t tranche : {1, 5, 16, 30, 100, 1 << 20}) {
      for (const auto& [plancher, attendues] : planchers) {
        SCOPED_TRACE("blocks of " + std::to_string(bloc) + ", stretches of " +
                     std::to_string(tranche) + ", floor " + std::to_string(plancher));
        const auto fichier =
            bloc == 0 ? std::make_unique<FichierWyr>(contenu)
                      : std::make_unique<FichierWyr>(
                            std::make_unique<test::SourceMemoire>(contenu, true, 7), bloc);
        auto anticipees = lancer_et_attendre(
            *fichier, {.plancher = plancher, .maximum = 100, .taille_tranche = tranche});
        ASSERT_NE(anticipees, nullptr);
        EXPECT_EQ(parcourir(*anticipees), attendues);
      }
    }
  }
}

// Fewer slots than lines: the stretches that fit, from the end, and nothing below them. (The
// stretch above the long line holds the empty line and line 5; the next one, the long line.)
TEST(ContraintesAnticipees, AtMostTheLinesAskedFor) {
  FichierWyr fichier(contenu);
  for (const auto& [maximum, attendues] :
       std::vector<std::pair<std::size_t, Prises>>{{1, {}}, {2, {{5}, {20}}}, {3, {{5}, {20}}}}) {
    SCOPED_TRACE(maximum);
    auto anticipees = lancer_et_attendre(fichier, {.maximum = maximum, .taille_tranche = 30});
    ASSERT_NE(anticipees, nullptr);
    EXPECT_EQ(parcourir(*anticipees), attendues);
  }
}

// A thread the system refuses, or lines it has no memory for, mean no lines checked ahead rather
// than a failure.
TEST(ContraintesAnticipees, NothingWhenNoThreadOrNoMemoryCanBeHad) {
  FichierWyr fichier(contenu);
  EXPECT_EQ(ContraintesAnticipees::lancer(fichier, {.maximum = 100, .fil_refuse = true}), nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's operator new ends the program where the system's throws";
#endif
  EXPECT_EQ(ContraintesAnticipees::lancer(fichier, {.maximum = std::size_t{1} << 45}), nullptr);
}

}  // namespace
}  // namespace wyrzab
