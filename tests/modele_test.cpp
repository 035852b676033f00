#include "modele.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace wyrzab {
namespace {

LigneContrainte ligne_numero(std::int32_t n) {
  const auto v = static_cast<double>(n);
  return {n, {v, v + 0.5, -v, v * 2, v / 4, 1.0 / (v + 1)}};
}

std::vector<LigneContrainte> lignes_a_partir_de(std::int32_t premier, std::size_t nombre) {
  std::vector<LigneContrainte> lignes;
  for (std::size_t i = 0; i < nombre; ++i) {
    lignes.push_back(ligne_numero(premier + static_cast<std::int32_t>(i)));
  }
  return lignes;
}

void verifier_point(const PointContrainte& point, std::int32_t premier, std::size_t nombre) {
  ASSERT_EQ(point.lignes.size(), nombre);
  for (std::size_t i = 0; i < nombre; ++i) {
    const auto attendue = ligne_numero(premier + static_cast<std::int32_t>(i));
    ASSERT_EQ(point.lignes[i].nuelcg, attendue.nuelcg) << "line " << i;
    ASSERT_EQ(point.lignes[i].caracg, attendue.caracg) << "line " << i;
  }
}

// Points of every size, from none to more lines than the first blocks hold, one after another
// in the store: each keeps its own lines, also once the model has moved.
TEST(Modele, StressPointsKeepTheirLinesInTheStore) {
  const std::vector<std::size_t> tailles = {0, 1, 3, 10000, 4681, 4682, 1, 250000, 7, 10000};
  Modele modele;
  std::int32_t premier = 1;
  for (const std::size_t taille : tailles) {
    const auto lignes = lignes_a_partir_de(premier, taille);
    PointContrainte& point = modele.ajouter_point(premier);
    point.lignes.assign(lignes.begin(), lignes.end());
    premier += static_cast<std::int32_t>(taille) + 1;
  }
  const Modele deplace = std::move(modele);
  ASSERT_EQ(deplace.points.size(), tailles.size());
  premier = 1;
  for (std::size_t p = 0; p < tailles.size(); ++p) {
    EXPECT_EQ(deplace.points[p].nucg, premier);
    verifier_point(deplace.points[p], premier, tailles[p]);
    premier += static_cast<std::int32_t>(tailles[p]) + 1;
  }
}

// A line beyond those read reads as element 0 with zero stresses.
TEST(Modele, LinesBeyondThoseReadAreEmpty) {
  Modele modele;
  const auto lignes = lignes_a_partir_de(5, 2);
  modele.ajouter_point(9).lignes.assign(lignes.begin(), lignes.end());
  const PointContrainte& point = modele.points.front();
  EXPECT_EQ(point.ligne(2).nuelcg, 6);
  EXPECT_EQ(point.ligne(3).nuelcg, 0);
  EXPECT_EQ(point.ligne(3).caracg, (std::array<double, 6>{}));
}

// A copy of a point owns its lines: it outlives the model it came from.
TEST(Modele, CopiedAndHandMadePointsOwnTheirLines) {
  const PointContrainte fait_main(4, lignes_a_partir_de(1, 3));
  verifier_point(fait_main, 1, 3);
  PointContrainte copie;
  {
    Modele modele;
    const auto lignes = lignes_a_partir_de(20, 1000);
    modele.ajouter_point(2).lignes.assign(lignes.begin(), lignes.end());
    copie = modele.points.front();
  }
  EXPECT_EQ(copie.nucg, 2);
  verifier_point(copie, 20, 1000);
}

}  // namespace
}  // namespace wyrzab
