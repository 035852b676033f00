// SPDX-License-Identifier: MIT
// The picture of a model drawn again and again from the model read once: the drawing's own cost,
// its memory already the process's, against which a conversion's drawing (pages new to it)
// can be read.
//   dessin_bench [MODEL.wyr] [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "console.h"
#include "conversion.h"
#include "dessin_svg.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "wyrzab.h"

namespace {

void dessin(benchmark::State& etat, const std::string& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  const std::string contenu((std::istreambuf_iterator<char>(flux)),
                            std::istreambuf_iterator<char>());
  std::ostringstream ecran;
  wyrzab::Console console(ecran);
  wyrzab::FichierWyr fichier(contenu);
  wyrzab::Diagnostics diagnostics;
  const wyrzab::Conversion conversion =
      wyrzab::convertir(fichier, console, std::nullopt, &diagnostics, true);
  if (!conversion.types) {
    etat.SkipWithError(("no conversion of " + chemin).c_str());
    return;
  }
  const wyrzab::DemandeDessin demande{"modele.wyr", std::nullopt};
  const wyrzab::MarquesDessin marques = diagnostics.marques();
  for (auto _ : etat) {
    benchmark::DoNotOptimize(
        wyrzab::esquisser_svg(conversion.modele, *conversion.types, demande, marques));
  }
  etat.SetItemsProcessed(etat.iterations() * conversion.modele.nele);
}

}  // namespace

int main(int argc, char** argv) {
  std::string chemin = "build/bench/modeles/typique.wyr";
  if (argc > 1 && argv[1][0] != '-') {
    chemin = argv[1];
    --argc;
    ++argv;
  }
  benchmark::RegisterBenchmark("dessin", dessin, chemin)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
