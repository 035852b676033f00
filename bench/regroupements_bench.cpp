// SPDX-License-Identifier: MIT
// The support grouping of the writer against the plain pairwise grouping it must match, on rows
// all different (the adversarial model) and on rows of a few kinds (the typical model).
//   regroupements_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <vector>

#include "regroupements.h"
#include "regroupements_reference.h"

namespace {

using Ligne = std::array<double, 21>;

// Upper triangles of diagonal stiffness matrices, as the benchmark models write them.
std::vector<Ligne> appuis(std::size_t nombre, bool tous_differents) {
  std::vector<Ligne> lignes(nombre);
  for (std::size_t i = 0; i < nombre; ++i) {
    const double k =
        tous_differents ? 1.0E6 + static_cast<double>(i) : 1.0E6 * static_cast<double>(1 + i % 5);
    Ligne& ligne = lignes[i];
    ligne.fill(0.0);
    const std::array<double, 6> diagonale = {k, k, 2 * k, 1.0E3 * k, 1.0E3 * k, 1.0E3 * k};
    // Row r of the triangle starts with its diagonal term, at 6 + 5 + ... terms from the start.
    std::size_t terme = 0;
    for (std::size_t r = 0; r < 6; ++r) {
      ligne[terme] = diagonale[r];
      terme += 6 - r;
    }
  }
  return lignes;
}

void regroupement_rapide(benchmark::State& etat, bool tous_differents) {
  const auto lignes = appuis(static_cast<std::size_t>(etat.range(0)), tous_differents);
  for (auto _ : etat) {
    benchmark::DoNotOptimize(wyrzab::regrouper(std::span<const Ligne>(lignes)));
  }
  etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}

void regroupement_par_paires(benchmark::State& etat, bool tous_differents) {
  const auto lignes = appuis(static_cast<std::size_t>(etat.range(0)), tous_differents);
  for (auto _ : etat) benchmark::DoNotOptimize(wyrzab::regrouper_par_paires(lignes));
  etat.SetItemsProcessed(etat.iterations() * etat.range(0));
}

BENCHMARK_CAPTURE(regroupement_rapide, tous_differents, true)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(regroupement_par_paires, tous_differents, true)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(regroupement_rapide, cinq_sortes, false)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(regroupement_par_paires, cinq_sortes, false)->Arg(1000)->Arg(10000);

}  // namespace
