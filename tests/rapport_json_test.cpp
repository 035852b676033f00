// SPDX-License-Identifier: MIT
// The JSON report against the zab file that the same run wrote, for every example and fixture;
// its details on a model with stress points, an elastic support and a stop; its files.
#include "rapport_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "conversion.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<fs::path> modeles() {
  std::vector<fs::path> chemins;
  for (const char* dossier : {WYRZAB_SOURCES "/examples", WYRZAB_FIXTURES}) {
    for (const auto& entree : fs::directory_iterator(dossier)) {
      if (entree.path().extension() == ".wyr") chemins.push_back(entree.path());
    }
  }
  std::sort(chemins.begin(), chemins.end());
  return chemins;
}

std::vector<std::string> mots(const std::string& ligne) {
  std::istringstream flux(ligne);
  std::vector<std::string> liste;
  for (std::string mot; flux >> mot;) liste.push_back(mot);
  return liste;
}

std::string nom_type(std::string_view prefixe, const json& numero) {
  std::string chiffres = std::to_string(numero.get<int>());
  return std::string(prefixe) + std::string(5 - std::min<std::size_t>(5, chiffres.size()), '0') +
         chiffres;
}

// What the zab file says of the types and the elements, read back from its records.
struct LuDuZab {
  std::vector<std::string> appuis, sections, materiaux;  // type names, in file order
  int noeuds = 0;
  struct Element {
    int numero, origine, extremite;
    std::string materiau, section;
  };
  std::vector<Element> elements;
  std::vector<std::pair<std::string, int>> placements;  // support type, node
};

LuDuZab lire_zab(const std::string& octets) {
  LuDuZab lu;
  std::istringstream flux(octets);
  std::string bloc;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    const auto m = mots(ligne);
    if (m.empty() || m[0] == "$") continue;
    if (m[0] == "NOEUDS") lu.noeuds = std::stoi(m.back());
    if (ligne.starts_with("APPUI PARFAIT") || ligne.starts_with("APPUI RIGIDITE")) {
      lu.appuis.push_back(m[2]);
    }
    if (ligne.starts_with("SECTION TYPE")) lu.sections.push_back(m[2]);
    if (ligne.starts_with("MATERIAU ")) lu.materiaux.push_back(m[1]);
    // A block's keyword line: a word without digits first (a type's name has some).
    if (std::none_of(m[0].begin(), m[0].end(), [](char c) { return std::isdigit(c) != 0; })) {
      bloc = ligne.substr(ligne.find(m[0]));
      continue;
    }
    if (bloc.starts_with("ELEMENTS COURANTS") && m.size() == 6) {
      lu.elements.push_back({std::stoi(m[0]), std::stoi(m[1]), std::stoi(m[2]), m[4], m[5]});
    }
    if (bloc.starts_with("PLACER APPUIS") && m.size() >= 2) {
      lu.placements.emplace_back(m[0], std::stoi(m[1]));
    }
  }
  return lu;
}

// Every bar or support is among the members of the type it names, and every record is a member of
// one type. (With a number given twice, a later record's type may name no bar: the writer takes
// the first record of a number.)
void verifier_membres(const json& types, const json& objets, const char* cle) {
  std::map<int, std::vector<int>> membres;
  std::size_t total = 0;
  for (const auto& type : types) {
    membres[type["number"].get<int>()] = type["members"].get<std::vector<int>>();
    total += type["members"].size();
  }
  EXPECT_EQ(total, objets.size()) << cle;
  for (const auto& objet : objets) {
    if (objet[cle].is_null()) continue;
    const auto& liste = membres[objet[cle].get<int>()];
    EXPECT_NE(std::find(liste.begin(), liste.end(), objet["number"].get<int>()), liste.end())
        << cle << " of " << objet["number"];
  }
}

// The report of a conversion and of a check are one document; both say what the zab file holds.
TEST(RapportJson, EveryExampleAndFixtureAgreesWithItsZabFile) {
  for (const auto& modele : modeles()) {
    SCOPED_TRACE(modele.filename().string());
    test::DossierTemporaire dossier;
    fs::copy_file(modele, dossier / "m.wyr");
    const auto conversion =
        test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "r.json", "m.wyr", "m.zab"});
    const auto verification =
        test::lancer_wyrzab("", dossier.chemin(), false, {"--check", "--json=v.json", "m.wyr"});
    const std::string octets = test::lire_fichier(dossier / "r.json");
    EXPECT_EQ(octets, test::lire_fichier(dossier / "v.json"));
    EXPECT_EQ(conversion.statut, verification.statut);
    const json rapport = json::parse(octets);
    EXPECT_EQ(rapport["format"], "wyrzab-report");
    EXPECT_EQ(rapport["version"], version_rapport);
    EXPECT_EQ(rapport["status"], conversion.statut);
    EXPECT_EQ(rapport["converted"], fs::exists(dossier / "m.zab"));
    const auto& comptes = rapport["counts"];
    EXPECT_EQ(comptes["nodes"], rapport["nodes"].size());
    EXPECT_EQ(comptes["supports"], rapport["supports"].size());
    EXPECT_EQ(comptes["bars"], rapport["bars"].size());
    EXPECT_EQ(comptes["stress_points"], rapport["stress_points"].size());
    if (!fs::exists(dossier / "m.zab")) {
      EXPECT_FALSE(rapport["stop"].is_null());
      EXPECT_TRUE(rapport["section_types"].empty());
      continue;
    }
    const LuDuZab zab = lire_zab(test::lire_fichier(dossier / "m.zab"));
    EXPECT_EQ(comptes["nodes"], zab.noeuds);
    const auto noms = [](const json& types) {
      std::vector<std::string> liste;
      for (const auto& type : types) liste.push_back(type["name"]);
      return liste;
    };
    EXPECT_EQ(noms(rapport["support_types"]), zab.appuis);
    EXPECT_EQ(noms(rapport["section_types"]), zab.sections);
    EXPECT_EQ(noms(rapport["materials"]), zab.materiaux);
    EXPECT_EQ(comptes["support_types"], zab.appuis.size());
    EXPECT_EQ(comptes["section_types"], zab.sections.size());
    EXPECT_EQ(comptes["materials"], zab.materiaux.size());
    const auto& barres = rapport["bars"];
    ASSERT_EQ(barres.size(), zab.elements.size());
    for (std::size_t i = 0; i < barres.size(); ++i) {
      const auto& e = zab.elements[i];
      EXPECT_EQ(barres[i]["number"], e.numero);
      EXPECT_EQ(barres[i]["nodes"], json({e.origine, e.extremite}));
      EXPECT_EQ(nom_type("SEC", barres[i]["section_type"]), e.section);
      EXPECT_EQ(nom_type("MAT", barres[i]["material"]), e.materiau);
    }
    const auto& appuis = rapport["supports"];
    ASSERT_EQ(appuis.size(), zab.placements.size());
    for (std::size_t i = 0; i < appuis.size(); ++i) {
      EXPECT_EQ(nom_type("APP", appuis[i]["type"]), zab.placements[i].first);
      EXPECT_EQ(appuis[i]["node"], zab.placements[i].second);
    }
    verifier_membres(rapport["section_types"], barres, "section_type");
    verifier_membres(rapport["materials"], barres, "material");
    verifier_membres(rapport["support_types"], appuis, "type");
  }
}

constexpr std::string_view modele_detaille =
    "DETAILS\n"
    "noeuds 3\n"
    "1 0. 0. 0.\n"
    "2 3. 4. 0.\n"
    "3 3. 4. 12.\n"
    "appuis 2\n"
    "1 1 Dx Dy Dz\n"
    "2 3 1. 0. 0. 0. 0. 0.\n"
    "2. 0. 0. 0. 0.\n"
    "3. 0. 0. 0.\n"
    "4. 0. 0.\n"
    "5. 0.\n"
    "6.\n"
    "barres 2\n"
    "1 1 2 0. 30. 0.1 0. 0. 0. 0. -0.2\n"
    "2 2 3 0. 0.\n"
    "1 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n"
    "2 0.02 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n"
    "MATERIAUX\n"
    "1 2.1E8 0.3 78.5 1.2E-5\n"
    "2 2.1E8 0.3 78.5 1.2E-5\n"
    "POINT DE CONTRAINTE 7 :\n"
    "2 1. 2. 3. 4. 5. 6.\n"
    "1 -1. -2. -3. -4. -5. -6.\n";

TEST(RapportJson, SupportsBarsTypesAndStressPoints) {
  test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "d.wyr", modele_detaille);
  const auto resultat =
      test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "d.json", "d.wyr"});
  ASSERT_EQ(resultat.statut, 0) << resultat.erreurs;
  const json r = json::parse(test::lire_fichier(dossier / "d.json"));
  EXPECT_EQ(r["plane"], nullptr);
  EXPECT_EQ(r["supports"][0]["kind"], "pinned");
  EXPECT_EQ(r["supports"][0]["blocked"], json({"Dx", "Dy", "Dz"}));
  EXPECT_FALSE(r["supports"][0].contains("stiffness"));
  EXPECT_EQ(r["supports"][1]["kind"], "elastic");
  EXPECT_EQ(r["supports"][1]["stiffness"][0], 1.0);
  EXPECT_EQ(r["supports"][1]["stiffness"][6], 2.0);
  EXPECT_EQ(r["supports"][1]["stiffness"][20], 6.0);
  EXPECT_EQ(r["support_types"].size(), 2U);
  const auto& b1 = r["bars"][0];
  EXPECT_EQ(b1["beta"], 30.0);
  EXPECT_EQ(b1["length"], 5.0);
  EXPECT_EQ(b1["eccentricities"]["origin"], json({0.1, 0.0, 0.0}));
  EXPECT_EQ(b1["eccentricities"]["end"], json({0.0, 0.0, -0.2}));
  EXPECT_EQ(b1["stress_points"], json({7}));
  EXPECT_EQ(r["bars"][1]["length"], 12.0);
  EXPECT_EQ(r["bars"][1]["stress_points"], json({7}));
  EXPECT_EQ(r["section_types"].size(), 2U);
  EXPECT_EQ(r["materials"].size(), 1U);
  EXPECT_EQ(r["materials"][0]["members"], json({1, 2}));
  EXPECT_EQ(r["materials"][0]["values"]["poids"], 78.5);
  EXPECT_EQ(r["section_types"][1]["values"]["ax"], 0.02);
  // The point names element 2 first: the state goes to SEC00001 (element 1) by section order,
  // from the point's line that names element 1.
  const auto& point = r["stress_points"][0];
  EXPECT_EQ(point["number"], 7);
  EXPECT_EQ(point["lines"], 2);
  EXPECT_EQ(point["state"]["section_type"], 1);
  EXPECT_EQ(point["state"]["line"], 2);
  EXPECT_EQ(point["state"]["element"], 1);
  EXPECT_EQ(point["state"]["values"]["tmz"], -6.0);
  EXPECT_EQ(r["section_types"][0]["states"], json({7}));
  EXPECT_EQ(r["section_types"][1]["states"], json::array());
}

TEST(RapportJson, StopWarningsAndNote) {
  test::DossierTemporaire dossier;
  // Three nodes announced, two read, then the file ends: a stop with a note at the count.
  test::ecrire_fichier(dossier / "c.wyr", "COURT\nnoeuds 3\n1 0. 0. 0.\n2 1. 0. 0.\n");
  const auto court =
      test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "c.json", "c.wyr"});
  EXPECT_EQ(court.statut, 1);
  EXPECT_FALSE(fs::exists(dossier / "c.zab"));
  const json r = json::parse(test::lire_fichier(dossier / "c.json"));
  EXPECT_EQ(r["status"], 1);
  EXPECT_EQ(r["converted"], false);
  EXPECT_EQ(r["stop"]["line"], nullptr);
  EXPECT_FALSE(r["stop"]["text"].get<std::string>().empty());
  EXPECT_EQ(r["counts"]["section_types"], nullptr);
  ASSERT_EQ(r["notes"].size(), 1U);
  EXPECT_EQ(r["notes"][0]["line"], 2);
  // The store as it stood: the count read, the slot that got no record without a line.
  ASSERT_EQ(r["nodes"].size(), 3U);
  EXPECT_EQ(r["nodes"][1]["line"], 4);
  EXPECT_EQ(r["nodes"][2]["number"], 0);
  // A stop later on: the faults of what was read before it are among the warnings.
  fs::copy_file(test::chemin_fixture("arret_doublon.wyr"), dossier / "d.wyr");
  const auto doublon =
      test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "d.json", "d.wyr"});
  EXPECT_EQ(doublon.statut, 1);
  const json d = json::parse(test::lire_fichier(dossier / "d.json"));
  EXPECT_FALSE(d["stop"].is_null());
  EXPECT_EQ(d["counts"]["warnings"], 1);
  ASSERT_EQ(d["warnings"].size(), 1U);
  EXPECT_EQ(d["warnings"][0]["kind"], "duplicate");
  EXPECT_EQ(d["warnings"][0]["line"], 7);
  EXPECT_EQ(d["warnings"][0]["nodes"], json({3}));
  EXPECT_EQ(d["warnings"][0]["note"]["line"], 6);
  EXPECT_EQ(d["notes"].size(), 1U);

  fs::copy_file(test::chemin_fixture("noeud_absent.wyr"), dossier / "n.wyr");
  const auto absent =
      test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "n.json", "n.wyr"});
  const json n = json::parse(test::lire_fichier(dossier / "n.json"));
  EXPECT_EQ(n["counts"]["warnings"], n["warnings"].size());
  bool barre_nommee = false;
  for (const auto& w : n["warnings"]) {
    EXPECT_NE(absent.erreurs.find(":" + std::to_string(w["line"].get<int>()) +
                                  ": warning: " + w["text"].get<std::string>()),
              std::string::npos);
    if (w["kind"] == "node-not-read" && !w["bars"].empty()) barre_nommee = true;
  }
  EXPECT_TRUE(barre_nommee);
  // A strict check ends with 1 on a warning, and its report says so.
  const auto strict = test::lancer_wyrzab("", dossier.chemin(), false,
                                          {"--check", "--strict", "--json", "s.json", "n.wyr"});
  EXPECT_EQ(strict.statut, 1);
  EXPECT_EQ(json::parse(test::lire_fichier(dossier / "s.json"))["status"], 1);
}

// The significant digits of a number's text and the power of ten of its first one: "0.0125" and
// "1.25e-02" both give ("125", -2).
std::pair<std::string, int> chiffres_significatifs(std::string_view texte) {
  std::string chiffres;
  int point = 0;  // digits before the decimal point, counted from the first significant one
  bool avant_point = true;
  std::size_t i = texte.starts_with('-') ? 1 : 0;
  for (; i < texte.size() && texte[i] != 'e'; ++i) {
    if (texte[i] == '.') {
      avant_point = false;
    } else if (texte[i] != '0' || !chiffres.empty()) {
      chiffres += texte[i];
      if (avant_point) ++point;
    } else if (!avant_point) {
      --point;
    }
  }
  int exposant = 0;
  if (i < texte.size()) {
    std::from_chars(texte.data() + i + 1 + (texte[i + 1] == '+' ? 1 : 0),
                    texte.data() + texte.size(), exposant);
  }
  while (!chiffres.empty() && chiffres.back() == '0') chiffres.pop_back();
  return {chiffres, point - 1 + exposant};
}

// A real reads back as the same double (its sign too); its digits are the shortest that do, and
// the nearest of those (std::to_chars's); it is laid out as the library that first wrote the
// report laid it out, wherever that library found the same digits (it does not always find the
// shortest ones).
TEST(RapportJson, RealsShortestAndLaidOutAsBefore) {
  const auto verifier = [](double valeur) {
    std::array<char, taille_reel_json> tampon{};
    const std::string texte(tampon.data(), ecrire_reel_json(tampon.data(), valeur));
    SCOPED_TRACE(texte);
    const std::string avant = json(valeur).dump();
    if (!std::isfinite(valeur)) {
      EXPECT_EQ(texte, "null");
      return;
    }
    const double relu = std::strtod(texte.c_str(), nullptr);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(relu), std::bit_cast<std::uint64_t>(valeur));
    EXPECT_TRUE(texte.find('.') != std::string::npos || texte.find('e') != std::string::npos);
    std::array<char, 64> reference{};
    const char* fin = std::to_chars(reference.data(), reference.data() + reference.size(), valeur,
                                    std::chars_format::scientific)
                          .ptr;
    const auto chiffres = chiffres_significatifs(texte);
    if (valeur != 0.0) {
      EXPECT_EQ(chiffres, chiffres_significatifs(std::string_view(reference.data(), fin)));
    }
    if (chiffres == chiffres_significatifs(avant)) {
      EXPECT_EQ(texte, avant);
    }
  };
  for (const double valeur : {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.5,
                              2.5,
                              30.0,
                              78.5,
                              0.3,
                              0.1,
                              0.2,
                              1.2e-5,
                              2.1e8,
                              0.0001,
                              0.00012,
                              9.9999e-5,
                              1e-5,
                              123456789012345.0,
                              999999999999999.0,
                              1e15,
                              1e16,
                              1234567890123456.0,
                              0.010665,
                              0.012070000000000001,
                              4.301162633521313,
                              6.0292315546842294,
                              1e21,
                              1e22,
                              1e100,
                              -1e-100,
                              5e-324,
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
    verifier(valeur);
  }
  // Values as a model gives them (a few decimals), lengths of bars (all 17 digits), any double.
  std::mt19937_64 hasard(20261218);
  std::uniform_real_distribution<double> plage(-1e5, 1e5);
  for (int i = 0; i < 20000; ++i) {
    const double x = plage(hasard);
    const double y = plage(hasard);
    verifier(std::round(x * 1e4) / 1e4);
    verifier(std::round(x) / 1e3);
    verifier(x * 1e-7);
    verifier(std::sqrt(x * x + y * y));
    verifier(std::bit_cast<double>(hasard()));
  }
}

// Text from the model goes into the report escaped, and what is not UTF-8 comes out as U+FFFD, one
// for each longest piece of a sequence that cannot be completed or each byte that starts none.
TEST(RapportJson, TextEscapedAndMadeValidUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"a\"b\\c/d", "a\"b\\c/d"},
      {std::string("t\x01\x1f\x7f\n\t\0z", 9), std::string("t\x01\x1f\x7f\n\t\0z", 9)},
      {"</script><!--", "</script><!--"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xE2\x82", fffd},
      {"\xE2\x82z", fffd + "z"},
      {"\xF0\x9F\x98", fffd},
      {"\xC0\xAF", fffd + fffd},
      {"\xE0\x80\x80", fffd + fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\x80\xBF", fffd + fffd},
      {"\xC3\xC3\xA9", fffd + "\xC3\xA9"},
      // Longer than the piece of text the report is first written into.
      {std::string(200000, '\x01'), std::string(200000, '\x01')},
  };
  for (const auto& [nom, attendu] : cas) {
    SCOPED_TRACE(testing::PrintToString(nom));
    const std::string rapport = rapport_json(Conversion{}, nullptr, nom, 0);
    ASSERT_TRUE(json::accept(rapport));
    EXPECT_EQ(json::parse(rapport)["model"], attendu);
  }
  // Any bytes: the same text as the first library's replacement gave.
  std::mt19937 hasard(7);
  const std::string octets_choisis = "a\"\\\x01\x7f\x80\xBF\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF";
  for (int i = 0; i < 2000; ++i) {
    std::string nom;
    for (int k = 0; k < 12; ++k) {
      nom += (hasard() % 2 == 0) ? octets_choisis[hasard() % octets_choisis.size()]
                                 : static_cast<char>(hasard() % 256);
    }
    SCOPED_TRACE(testing::PrintToString(nom));
    const std::string rapport = rapport_json(Conversion{}, nullptr, nom, 0);
    ASSERT_TRUE(json::accept(rapport));
    EXPECT_EQ(json::parse(rapport)["model"],
              json::parse(json(nom).dump(-1, ' ', false, json::error_handler_t::replace)));
  }
}

// The report is opened with the output and replaced as it is: refused when it is the input or
// the output, and never left behind half written or by a run that could not write it.
TEST(RapportJson, Files) {
  test::DossierTemporaire dossier;
  fs::copy_file(test::chemin_fixture("essai.wyr"), dossier / "essai.wyr");
  const auto entree = test::lancer_wyrzab("", dossier.chemin(), false,
                                          {"--json", "./essai.wyr", "essai.wyr", "o.zab"});
  EXPECT_EQ(entree.statut, 2);
  EXPECT_FALSE(fs::exists(dossier / "o.zab"));
  const auto sortie =
      test::lancer_wyrzab("", dossier.chemin(), false, {"--json", "o.zab", "essai.wyr", "o.zab"});
  EXPECT_EQ(sortie.statut, 2);
  EXPECT_FALSE(fs::exists(dossier / "o.zab"));
  const auto absent = test::lancer_wyrzab("", dossier.chemin(), false,
                                          {"--check", "--json", "non/r.json", "essai.wyr"});
  EXPECT_EQ(absent.statut, 2);
  EXPECT_NE(absent.erreurs.find("non/r.json"), std::string::npos);
  EXPECT_EQ(absent.sortie, "");
  // An existing report is replaced whole.
  test::ecrire_fichier(dossier / "r.json", std::string(100000, 'x'));
  const auto remplace = test::lancer_wyrzab("", dossier.chemin(), false,
                                            {"--check", "--json", "r.json", "essai.wyr"});
  EXPECT_EQ(remplace.statut, 0);
  EXPECT_TRUE(json::accept(test::lire_fichier(dossier / "r.json")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier.chemin()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace wyrzab
