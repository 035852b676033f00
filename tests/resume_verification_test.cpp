// SPDX-License-Identifier: MIT
#include "resume_verification.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "aides_test.h"
#include "console.h"
#include "fichier_wyr.h"
#include "wyrzab.h"

namespace wyrzab {
namespace {

// The conversion of `texte` in memory, its warnings and blocks in `diagnostics`.
Conversion convertir_texte(const std::string& texte, Diagnostics& diagnostics) {
  FichierWyr fichier(texte);
  std::ostringstream ecran;
  Console console(ecran);
  return convertir(fichier, console, std::nullopt, &diagnostics);
}

std::string resume(const Conversion& conversion, const Diagnostics& diagnostics, int statut) {
  const BilanVerification bilan{.types = conversion.types ? &*conversion.types : nullptr,
                                .etats = conversion.etats,
                                .hors_format = conversion.hors_format.size(),
                                .statut = statut};
  return resume_verification(conversion.modele, diagnostics, bilan);
}

TEST(ResumeVerification, CountsTypesMembersStatesWarningsAndStatus) {
  // Point 5 names elements that are not in the model: no state, and two warnings.
  const std::string texte = test::fixture("essai.wyr") +
                            "CONTRAINTE 1 :\n1 1. 2. 3. 4. 5. 6.\n2 1. 2. 3. 4. 5. 6.\n"
                            "CONTRAINTE 5 :\n9 1. 2. 3. 4. 5. 6.\n8 1. 2. 3. 4. 5. 6.\n";
  Diagnostics diagnostics;
  const auto conversion = convertir_texte(texte, diagnostics);
  ASSERT_TRUE(conversion.types);
  EXPECT_EQ(resume(conversion, diagnostics, 0),
            "model: read whole\n"
            "nodes: 3 declared, 3 read\n"
            "supports: 2 declared, 2 read\n"
            "elements: 2 declared, 2 geometry, 2 section and 2 material records read\n"
            "stress records: 4 read, 1 written (one state a point at most)\n"
            "support types: 2\n"
            "  APP00001 perfect Dx Dy Dz Rx Ry Rz: supports 1\n"
            "  APP00002 perfect Dx Dy Dz: supports 2\n"
            "section types: 1\n"
            "  SEC00001: elements 1-2\n"
            "materials: 1\n"
            "  MAT00001: elements 1-2\n"
            "stress points: 2\n"
            "  point 1: state 1 of SEC00001, from element 1\n"
            "  point 5: no state\n"
            "warnings: 2\n"
            "  stress records dropped: 2\n"
            "status: 0\n");
}

// Node records whose zones are separated by tabs: none is read, which the counts say.
TEST(ResumeVerification, AStopShowsWhatWasDeclaredAndWhatWasRead) {
  std::string texte = test::fixture("essai.wyr");
  for (std::size_t p = texte.find("1 0. 0. 0."); p < texte.find("appuis"); ++p) {
    if (texte[p] == ' ') texte[p] = '\t';
  }
  Diagnostics diagnostics;
  const auto conversion = convertir_texte(texte, diagnostics);
  ASSERT_TRUE(conversion.arret);
  const std::string lu = resume(conversion, diagnostics, 1);
  EXPECT_TRUE(
      lu.starts_with("model: read up to the stop\n"
                     "nodes: 3 declared, 0 read\n"
                     "supports: 0 declared, 0 read\n"
                     "elements: 0 declared, 0 geometry, 0 section and 0 material records "
                     "read\n"
                     "stress records: 0 read, 0 written (one state a point at most)\n"
                     "stress points: 0\n"))
      << lu;
  EXPECT_TRUE(lu.ends_with("status: 1\n")) << lu;
}

// A reader that stops the run at a record counts the records before it only.
TEST(ResumeVerification, AReaderThatStopsCountsTheRecordsBeforeIt) {
  struct Cas {
    std::string avant, apres, lignes_comptees;
  };
  const Cas cas[] = {
      // A value out of range stops the run at node 3.
      {"3 5. 0. 4.", "3 5. 0. 4.E999", "nodes: 3 declared, 2 read\nsupports: 0 declared, 0 read\n"},
      // The material block's keyword missing: the run stops where it was looked for.
      {"MATERIAUX\n", "",
       "elements: 2 declared, 2 geometry, 2 section and 0 material records read\n"},
  };
  for (const auto& [avant, apres, lignes_comptees] : cas) {
    std::string texte = test::fixture("essai.wyr");
    texte.replace(texte.find(avant), avant.size(), apres);
    Diagnostics diagnostics;
    const auto conversion = convertir_texte(texte, diagnostics);
    ASSERT_TRUE(conversion.arret) << apres;
    const std::string lu = resume(conversion, diagnostics, 1);
    EXPECT_NE(lu.find(lignes_comptees), std::string::npos) << lu;
  }
}

}  // namespace
}  // namespace wyrzab
