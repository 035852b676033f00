// SPDX-License-Identifier: MIT
// The real fields of the writer, as it writes them (quick route, general route where it steps
// aside) against the general route alone, on the kinds of values the benchmark models hold.
//   champs_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "champs_zab.h"

namespace {

using Ajouter = void (*)(std::string&, double, int, int);

// Stiffnesses and moduli: whole numbers of 7 to 10 digits.
std::vector<double> entiers() {
  std::vector<double> valeurs;
  for (int i = 1; i <= 1000; ++i) {
    const double k = 1.0E6 + i;
    valeurs.insert(valeurs.end(), {k, 2 * k, 1.0E3 * k});
  }
  return valeurs;
}

// Section properties: 15 to 17 significant digits.
std::vector<double> longues() {
  std::vector<double> valeurs;
  for (int i = 1; i <= 1000; ++i) {
    const double a = 0.01 * (1 + i * 0.05);
    valeurs.insert(valeurs.end(), {a, 0.8 * a, 2.0E-5 * (1 + i) + i * 1.0E-9});
  }
  return valeurs;
}

// Coordinates and angles: short decimals.
std::vector<double> courtes() {
  std::vector<double> valeurs;
  for (int i = 1; i <= 1000; ++i) {
    valeurs.insert(valeurs.end(), {(i % 100) * 2.5, (i / 100) * 3.0, ((i * 7) % 13) * 0.5});
  }
  return valeurs;
}

void champs(benchmark::State& etat, Ajouter ajouter, std::vector<double> (*valeurs)(), int w,
            int d) {
  const std::vector<double> liste = valeurs();
  std::string sortie;
  sortie.reserve(liste.size() * static_cast<std::size_t>(w));
  for (auto _ : etat) {
    sortie.clear();
    for (const double valeur : liste) ajouter(sortie, valeur, w, d);
    benchmark::DoNotOptimize(sortie.data());
  }
  etat.SetItemsProcessed(etat.iterations() * static_cast<std::int64_t>(liste.size()));
}

BENCHMARK_CAPTURE(champs, e12_5_entiers, wyrzab::ajouter_e, entiers, 12, 5);
BENCHMARK_CAPTURE(champs, e12_5_entiers_general, wyrzab::ajouter_e_general, entiers, 12, 5);
BENCHMARK_CAPTURE(champs, e15_8_longues, wyrzab::ajouter_e, longues, 15, 8);
BENCHMARK_CAPTURE(champs, e15_8_longues_general, wyrzab::ajouter_e_general, longues, 15, 8);
BENCHMARK_CAPTURE(champs, e15_8_courtes, wyrzab::ajouter_e, courtes, 15, 8);
BENCHMARK_CAPTURE(champs, e15_8_courtes_general, wyrzab::ajouter_e_general, courtes, 15, 8);
BENCHMARK_CAPTURE(champs, f12_5_courtes, wyrzab::ajouter_f, courtes, 12, 5);
BENCHMARK_CAPTURE(champs, f12_5_courtes_general, wyrzab::ajouter_f_general, courtes, 12, 5);

}  // namespace
