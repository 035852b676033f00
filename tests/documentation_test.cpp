// SPDX-License-Identifier: MIT
// The examples and the records that the guide and the format's manual page show: each example
// converts through the real binary into its committed zab file, and every record shown is one of
// an example's, so that the converter accepts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::lire_fichier;

const fs::path sources = WYRZAB_SOURCES;

std::vector<std::string> lignes_de(const std::string& texte) {
  std::vector<std::string> lignes;
  std::istringstream flux(texte);
  for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
  return lignes;
}

// Every examples/x.wyr with its lines.
std::map<std::string, std::vector<std::string>> exemples() {
  std::map<std::string, std::vector<std::string>> modeles;
  for (const auto& entree : fs::directory_iterator(sources / "examples")) {
    if (entree.path().extension() == ".wyr") {
      modeles[entree.path().filename().string()] = lignes_de(lire_fichier(entree.path()));
    }
  }
  return modeles;
}

// True when `bloc` is found in `modele` in its order, lines in between left out.
bool extrait_de(const std::vector<std::string>& bloc, const std::vector<std::string>& modele) {
  auto suivante = modele.begin();
  for (const auto& ligne : bloc) {
    suivante = std::find(suivante, modele.end(), ligne);
    if (suivante == modele.end()) return false;
    ++suivante;
  }
  return true;
}

void attendre_extraits(const std::vector<std::vector<std::string>>& blocs, std::string_view ou) {
  const auto modeles = exemples();
  ASSERT_FALSE(blocs.empty()) << ou << ": no block of records found";
  for (const auto& bloc : blocs) {
    const bool trouve = std::any_of(modeles.begin(), modeles.end(), [&](const auto& modele) {
      return extrait_de(bloc, modele.second);
    });
    EXPECT_TRUE(trouve) << ou << ": a block that starts with '" << bloc.front()
                        << "' is not taken from an example";
  }
}

TEST(Exemples, ConvertisEnLeurFichierZab) {
  const auto modeles = exemples();
  ASSERT_FALSE(modeles.empty());
  for (const auto& [nom, lignes] : modeles) {
    const test::DossierTemporaire dossier;
    const std::string base = fs::path(nom).stem().string();
    fs::copy_file(sources / "examples" / nom, dossier / nom);
    const auto resultat = test::lancer_wyrzab("", dossier.chemin(), false, {nom});
    EXPECT_EQ(resultat.statut, 0) << nom;
    EXPECT_EQ(resultat.erreurs, "") << nom;
    EXPECT_TRUE(resultat.sortie.starts_with(" nombre de noeuds :")) << nom;
    EXPECT_EQ(lire_fichier(dossier / (base + ".zab")),
              lire_fichier(sources / "examples" / (base + ".zab")))
        << nom;
  }
}

// The guide's ```wyr blocks; blocks of records that are passed over are marked ```text.
TEST(Documentation, LesEnregistrementsDuGuideSontCeuxDesExemples) {
  const auto lignes = lignes_de(lire_fichier(sources / "doc" / "writing-a-model.md"));
  std::vector<std::vector<std::string>> blocs;
  bool dedans = false;
  for (const auto& ligne : lignes) {
    if (dedans && ligne == "```") {
      dedans = false;
    } else if (dedans) {
      blocs.back().push_back(ligne);
    } else if (ligne == "```wyr") {
      dedans = true;
      blocs.emplace_back();
    }
  }
  attendre_extraits(blocs, "writing-a-model.md");
}

// A line of an .EX block of a manual page as it reads: "\-" is a dash, "\(aq" a quote.
std::string sans_echappements(std::string ligne) {
  for (const auto& [echappe, caractere] : {std::pair<std::string, std::string>{"\\-", "-"},
                                           {"\\(aq", "'"},
                                           {"\\e", "\\"},
                                           {"\\&", ""}}) {
    for (auto pos = ligne.find(echappe); pos != std::string::npos;
         pos = ligne.find(echappe, pos + caractere.size())) {
      ligne.replace(pos, echappe.size(), caractere);
    }
  }
  return ligne;
}

// The format's page: every example block is taken from an example, and the EXAMPLE section holds
// the whole portal frame.
TEST(Documentation, LaPageDuFormatMontreLesExemples) {
  const auto lignes = lignes_de(lire_fichier(sources / "doc" / "wyr.5"));
  std::vector<std::vector<std::string>> blocs;
  std::vector<std::string> exemple_complet;
  bool dedans = false;
  bool section_exemple = false;
  for (const auto& ligne : lignes) {
    if (ligne.starts_with(".SH ")) section_exemple = ligne == ".SH EXAMPLE";
    if (ligne == ".EX") {
      dedans = true;
      blocs.emplace_back();
    } else if (ligne == ".EE") {
      dedans = false;
      if (section_exemple) exemple_complet = blocs.back();
    } else if (dedans) {
      blocs.back().push_back(sans_echappements(ligne));
    }
  }
  attendre_extraits(blocs, "wyr.5");
  EXPECT_EQ(exemple_complet, lignes_de(lire_fichier(sources / "examples" / "portique.wyr")));
}

}  // namespace
}  // namespace wyrzab
