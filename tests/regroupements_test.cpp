// SPDX-License-Identifier: MIT
#include "regroupements.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "regroupements_reference.h"
#include "uti_divers.h"

namespace wyrzab {
namespace {

// ---- The plain stress-state search, kept as the reference ---------------------------------

// For each point: types in order, records of a type in slot order, each looked for among the
// point's lines 1..nele by the linear position search; the first match gives the state.
std::vector<EtatContrainte> chercher_etats_a_la_lettre(const std::vector<std::int32_t>& nuelc,
                                                       const Regroupement& sections,
                                                       const std::vector<PointContrainte>& points,
                                                       int nele) {
  std::vector<EtatContrainte> etats;
  const auto nset = static_cast<std::int32_t>(sections.representants.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    std::vector<std::int32_t> nuelcg;
    for (int r = 1; r <= nele; ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      nuelcg.push_back(i < points[p].nuelcg.size() ? points[p].nuelcg[i] : 0);
    }
    bool trouve = false;
    for (std::int32_t s = 1; s <= nset && !trouve; ++s) {
      for (std::size_t k = 0; k < nuelc.size() && !trouve; ++k) {
        if (sections.types[k] != s) continue;
        const std::int32_t irg = uti_rang_valeur_v_e(nuelc[k], nuelcg);
        if (irg != 0) {
          etats.push_back({static_cast<std::int32_t>(p + 1), s, irg});
          trouve = true;
        }
      }
    }
  }
  return etats;
}

// ---- Hand cases ----------------------------------------------------------------------------

struct CasRegroupement {
  const char* nom;
  std::vector<std::array<double, 4>> lignes;
  std::vector<std::int32_t> types;
  std::vector<std::int32_t> representants;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infini = std::numeric_limits<double>::infinity();

// 1E-162 squares below the smallest double, 2E-162 (the gap between 1E-162 and -1E-162) and
// 1.6E-162 do not.
TEST(Regrouper, ReferenceCases) {
  const std::vector<CasRegroupement> cas = {
      {"vide", {}, {}, {}},
      {"zero negatif egal a zero", {{0, 1, 2, 3}, {-0.0, 1, 2, 3}}, {1, 1}, {1}},
      {"un bit d ecart", {{1, 0, 0, 0}, {std::nextafter(1.0, 2.0), 0, 0, 0}}, {1, 2}, {1, 2}},
      {"premier apparu",
       {{5, 0, 0, 0}, {6, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}},
       {1, 2, 1, 2},
       {1, 2}},
      {"minuscules egales entre elles", {{1e-170, 0, 0, 0}, {1e-200, 0, 0, 0}}, {1, 1}, {1}},
      // 0 equals both, the two do not equal each other: the first representative decides.
      {"non transitif, zero en tete",
       {{0, 0, 0, 0}, {1e-162, 0, 0, 0}, {-1e-162, 0, 0, 0}},
       {1, 1, 1},
       {1}},
      {"non transitif, minuscule en tete",
       {{1e-162, 0, 0, 0}, {0, 0, 0, 0}, {-1e-162, 0, 0, 0}},
       {1, 1, 2},
       {1, 3}},
      // Row 3 equals types 1 and 2; the earlier one wins, found among the unsafe representatives.
      {"plus ancien representant",
       {{1e-162, 0, 0, 0}, {-1e-162, 0, 0, 0}, {0, 0, 0, 0}},
       {1, 2, 1},
       {1, 2}},
      {"carre qui ne s annule pas", {{1.6e-162, 0, 0, 0}, {0, 0, 0, 0}}, {1, 2}, {1, 2}},
      {"autour de 2^-400",
       {{0x1p-400, 0, 0, 0}, {std::nextafter(0x1p-400, 0.0), 0, 0, 0}, {0x1p-400, -0.0, 0, 0}},
       {1, 2, 1},
       {1, 2}},
      {"plusieurs minuscules dans une ligne sure",
       {{2, 0, 0, 3}, {2, 1e-170, -1e-165, 3}, {2, 1e-170, 1e-150, 3}},
       {1, 1, 2},
       {1, 3}},
      // Only the comparison with itself gives a row its type: NaN and infinity never equal.
      {"nan et infini",
       {{nan, 0, 0, 0}, {nan, 0, 0, 0}, {infini, 0, 0, 0}, {infini, 0, 0, 0}},
       {0, 0, 0, 0},
       {1, 2, 3, 4}},
  };
  for (const auto& [nom, lignes, types, representants] : cas) {
    const Regroupement resultat = regrouper(std::span<const std::array<double, 4>>(lignes));
    EXPECT_EQ(resultat.types, types) << nom;
    EXPECT_EQ(resultat.representants, representants) << nom;
  }
}

// ---- Randomized comparison with the pairwise grouping ----------------------------------------

const std::vector<double>& reserve_de_valeurs() {
  static const std::vector<double> valeurs = {0.0,
                                              -0.0,
                                              1.0,
                                              std::nextafter(1.0, 2.0),
                                              std::nextafter(1.0, 0.0),
                                              -1.0,
                                              2.5e8,
                                              1e-162,
                                              -1e-162,
                                              1.5e-162,
                                              -1.5e-162,
                                              1.6e-162,
                                              1e-170,
                                              -1e-170,
                                              1e-200,
                                              5e-324,
                                              0x1p-400,
                                              std::nextafter(0x1p-400, 0.0),
                                              -0x1p-400,
                                              1e-300,
                                              1e-150};
  return valeurs;
}

// Rows derived from a few base rows by changing up to three values, so that equal rows, rows
// equal only through underflow and rows a last bit apart all occur.
template <std::size_t N>
std::vector<std::array<double, N>> lignes_au_hasard(std::mt19937_64& alea) {
  const auto& reserve = reserve_de_valeurs();
  std::uniform_int_distribution<std::size_t> valeur(0, reserve.size() - 1);
  std::uniform_int_distribution<std::size_t> colonne(0, N - 1);
  std::vector<std::array<double, N>> bases(std::uniform_int_distribution<std::size_t>(1, 4)(alea));
  for (auto& base : bases) {
    for (auto& v : base) v = reserve[valeur(alea)];
  }
  std::vector<std::array<double, N>> lignes(
      std::uniform_int_distribution<std::size_t>(0, 40)(alea));
  for (auto& ligne : lignes) {
    ligne = bases[std::uniform_int_distribution<std::size_t>(0, bases.size() - 1)(alea)];
    const auto changements = std::uniform_int_distribution<int>(0, 3)(alea);
    for (int c = 0; c < changements; ++c) ligne[colonne(alea)] = reserve[valeur(alea)];
  }
  return lignes;
}

bool identiques(std::span<const double> a, std::span<const double> b) {
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (!(a[c] == b[c])) return false;
  }
  return true;
}

template <std::size_t N>
void comparer_au_hasard(std::uint64_t premiere_graine) {
  int fusions_sans_identite = 0;  // rows merged with a representative that is not the same
  int plusieurs_candidats = 0;    // rows equal to more than one representative
  for (std::uint64_t graine = premiere_graine; graine < premiere_graine + 400; ++graine) {
    std::mt19937_64 alea(graine);
    const auto lignes = lignes_au_hasard<N>(alea);
    const Regroupement attendu = regrouper_par_paires(lignes);
    const Regroupement obtenu = regrouper(std::span<const std::array<double, N>>(lignes));
    ASSERT_EQ(obtenu.types, attendu.types) << "graine " << graine;
    ASSERT_EQ(obtenu.representants, attendu.representants) << "graine " << graine;

    for (std::size_t j = 0; j < lignes.size(); ++j) {
      const auto& representant =
          lignes[static_cast<std::size_t>(attendu.representants[attendu.types[j] - 1] - 1)];
      if (!identiques(representant, lignes[j])) ++fusions_sans_identite;
      int egaux = 0;
      for (const std::int32_t r : attendu.representants) {
        egaux += egales(lignes[static_cast<std::size_t>(r - 1)], lignes[j]) ? 1 : 0;
      }
      if (egaux > 1) ++plusieurs_candidats;
    }
  }
  // The draws must reach the cases where hashing alone would go wrong.
  EXPECT_GT(fusions_sans_identite, 0);
  EXPECT_GT(plusieurs_candidats, 0);
}

TEST(Regrouper, GivesThePairwiseGroupingOnRandomLines) {
  comparer_au_hasard<4>(1000);
  comparer_au_hasard<6>(2000);
  comparer_au_hasard<21>(3000);
}

// ---- Members and names of types -----------------------------------------------------------

// A row of type 0 (a NaN) belongs to no type; numbers beyond the grouped rows are left out.
TEST(MembresDesTypes, NumbersOfEachTypesRowsInRowOrder) {
  const Regroupement regroupement{{1, 2, 0, 1, 2}, {1, 2}};
  const std::vector<std::int32_t> numeros = {40, 7, 9, 3, 12, 99};
  EXPECT_EQ(membres_des_types(regroupement, numeros),
            (std::vector<std::vector<std::int32_t>>{{40, 3}, {7, 12}}));
  EXPECT_EQ(membres_des_types(regroupement, std::span(numeros).first(2)),
            (std::vector<std::vector<std::int32_t>>{{40}, {7}}));
  EXPECT_EQ(membres_des_types(Regroupement{}, numeros), (std::vector<std::vector<std::int32_t>>{}));
}

TEST(NomDeType, FiveDigitsAtLeast) {
  EXPECT_EQ(nom_de_type("APP", 1), "APP00001");
  EXPECT_EQ(nom_de_type("SEC", 12345), "SEC12345");
  EXPECT_EQ(nom_de_type("MAT", 123456), "MAT123456");
}

// ---- Position index ------------------------------------------------------------------------

TEST(IndexRangs, GivesTheFirstRankAsTheLinearSearch) {
  constexpr std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
  for (std::uint64_t graine = 0; graine < 200; ++graine) {
    std::mt19937_64 alea(graine);
    std::vector<std::int32_t> valeurs(std::uniform_int_distribution<std::size_t>(0, 60)(alea));
    std::uniform_int_distribution<int> tirage(-6, 7);
    for (auto& v : valeurs) {
      const int t = tirage(alea);
      v = t == 7 ? extremes[graine % 2] : t;
    }
    const IndexRangs index(valeurs);
    for (std::int32_t v = -8; v <= 8; ++v) {
      ASSERT_EQ(index.rang(v), uti_rang_valeur_v_e(v, valeurs)) << "graine " << graine;
    }
    for (const std::int32_t v : extremes) {
      ASSERT_EQ(index.rang(v), uti_rang_valeur_v_e(v, valeurs)) << "graine " << graine;
    }
  }
}

// Numbers that share their low bits all land near each other unless the hash spreads them.
TEST(IndexRangs, ListFullOfCloseNumbers) {
  std::vector<std::int32_t> valeurs;
  for (std::int32_t i = 0; i < 10000; ++i) valeurs.push_back((i % 5000) << 16);
  const IndexRangs index(valeurs);
  for (std::int32_t i = 0; i < 5000; ++i) EXPECT_EQ(index.rang(i << 16), i + 1);
  EXPECT_EQ(index.rang(1), 0);
  EXPECT_EQ(index.rang(5000 << 16), 0);
}

// ---- Stress-state search -------------------------------------------------------------------

PointContrainte point_de(std::vector<std::int32_t> elements) {
  PointContrainte point;
  point.nuelcg = std::move(elements);
  return point;
}

// Records 1 and 3 form type 1 and come before record 2 (type 2): element 9 of record 3 wins
// over element 8 of record 2 although 8 comes first among the lines.
TEST(ChercherEtatsContrainte, OrderOfTypesThenOfRecords) {
  const std::vector<std::int32_t> nuelc = {7, 8, 9};
  const Regroupement sections{{1, 2, 1}, {1, 2}};
  const std::vector<PointContrainte> points = {point_de({8, 9, 9}), point_de({8, 8}),
                                               point_de({5, 6, 4}), point_de({})};
  const std::vector<EtatContrainte> attendu = {{1, 1, 2}, {2, 2, 1}};
  EXPECT_EQ(chercher_etats_contrainte(nuelc, sections, points, 3), attendu);
}

// A point with fewer lines than elements: the lines not read hold element 0, which a section
// record of element 0 finds; lines beyond nele are not looked at.
TEST(ChercherEtatsContrainte, LinesNotReadAndLinesTooMany) {
  const std::vector<std::int32_t> nuelc = {0, 4};
  const Regroupement sections{{1, 2}, {1, 2}};
  const std::vector<PointContrainte> points = {point_de({4}), point_de({4, 3, 0})};
  const std::vector<EtatContrainte> attendu = {{1, 1, 2}, {2, 2, 1}};
  EXPECT_EQ(chercher_etats_contrainte(nuelc, sections, points, 2), attendu);
}

TEST(ChercherEtatsContrainte, GivesTheLinearSearchOnRandomModels) {
  int etats_trouves = 0;
  int points_sans_etat = 0;
  int etats_sur_ligne_non_lue = 0;
  for (std::uint64_t graine = 0; graine < 500; ++graine) {
    std::mt19937_64 alea(graine);
    const int nele = std::uniform_int_distribution<int>(0, 30)(alea);
    std::uniform_int_distribution<std::int32_t> element(-2, 8);
    std::vector<std::int32_t> nuelc(static_cast<std::size_t>(nele));
    std::vector<std::array<double, 6>> carac(nuelc.size());
    for (std::size_t k = 0; k < nuelc.size(); ++k) {
      nuelc[k] = element(alea);
      // Few distinct rows, so that types interleave in slot order; a NaN row has no type.
      const int modele_de_ligne = std::uniform_int_distribution<int>(0, 4)(alea);
      carac[k].fill(modele_de_ligne == 4 ? nan : modele_de_ligne);
    }
    const Regroupement sections = regrouper_par_paires(carac);

    std::vector<PointContrainte> points(std::uniform_int_distribution<std::size_t>(0, 6)(alea));
    for (auto& point : points) {
      const auto n = std::uniform_int_distribution<std::size_t>(0, nuelc.size() + 2)(alea);
      for (std::size_t r = 0; r < n; ++r) point.nuelcg.push_back(element(alea));
    }

    const auto attendu = chercher_etats_a_la_lettre(nuelc, sections, points, nele);
    ASSERT_EQ(chercher_etats_contrainte(nuelc, sections, points, nele), attendu)
        << "graine " << graine;
    etats_trouves += static_cast<int>(attendu.size());
    points_sans_etat += static_cast<int>(points.size() - attendu.size());
    for (const auto& etat : attendu) {
      const auto& lignes = points[static_cast<std::size_t>(etat.point - 1)].nuelcg;
      if (static_cast<std::size_t>(etat.ligne) > lignes.size()) ++etats_sur_ligne_non_lue;
    }
  }
  EXPECT_GT(etats_trouves, 0);
  EXPECT_GT(points_sans_etat, 0);
  EXPECT_GT(etats_sur_ligne_non_lue, 0);
}

}  // namespace
}  // namespace wyrzab
