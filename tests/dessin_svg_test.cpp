// SPDX-License-Identifier: MIT
// The picture is checked as a picture: a real SVG renderer (rsvg-convert) turns it into PNG, a
// converter (pngtopnm) into plain pixels, and the colours are read where the bars, the supports and
// the legend must be. The models go through the whole conversion, so that the drawing gets the
// types the writer numbered.
#include "dessin_svg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "fichier_wyr.h"
#include "wyrzab.h"

namespace wyrzab {
namespace {

using Couleur = std::array<int, 3>;

Couleur couleur(std::string_view hex) {
  const auto canal = [&](std::size_t i) {
    return std::stoi(std::string(hex.substr(i, 2)), nullptr, 16);
  };
  return {canal(1), canal(3), canal(5)};
}

const Couleur blanc = couleur("#FFFFFF");
const Couleur noir = couleur("#000000");
const Couleur bleu = couleur("#0072B2");       // the most used section type
const Couleur vermillon = couleur("#D55E00");  // the next one

struct Image {
  int largeur = 0;
  int hauteur = 0;
  std::vector<Couleur> pixels;

  // The pixel that holds the point (x, y) of the canvas.
  [[nodiscard]] Couleur a(double x, double y) const {
    const auto colonne = static_cast<int>(std::floor(x));
    const auto ligne = static_cast<int>(std::floor(y));
    if (colonne < 0 || colonne >= largeur || ligne < 0 || ligne >= hauteur) {
      throw std::out_of_range("outside the picture");
    }
    return pixels[static_cast<std::size_t>(ligne * largeur + colonne)];
  }
};

void executer(const std::string& commande) {
  if (std::system(commande.c_str()) != 0) {
    throw std::runtime_error("failed: " + commande +
                             " (rsvg-convert comes from librsvg2-bin, pngtopnm from netpbm; "
                             "scripts/installer-dependances installs them)");
  }
}

// Rendered at its own size. The renderer refuses a document that is not well-formed.
Image rendre(const std::string& svg) {
  test::DossierTemporaire dossier;
  const auto nom = [&](std::string_view fichier) {
    return "'" + (dossier / fichier).string() + "'";
  };
  test::ecrire_fichier(dossier / "dessin.svg", svg);
  executer("rsvg-convert -o " + nom("dessin.png") + " " + nom("dessin.svg"));
  executer("pngtopnm " + nom("dessin.png") + " > " + nom("dessin.ppm"));
  // A binary PPM: "P6", the width, the height, the largest value, one blank, then the bytes.
  const std::string octets = test::lire_fichier(dossier / "dessin.ppm");
  std::istringstream entete(octets);
  std::string magique;
  int maximum = 0;
  Image image;
  entete >> magique >> image.largeur >> image.hauteur >> maximum;
  if (!entete || magique != "P6" || maximum != 255) throw std::runtime_error("not an 8-bit PPM");
  const auto debut = static_cast<std::size_t>(entete.tellg()) + 1;
  const auto nombre = static_cast<std::size_t>(image.largeur * image.hauteur);
  if (octets.size() != debut + 3 * nombre) throw std::runtime_error("PPM of the wrong size");
  image.pixels.resize(nombre);
  for (std::size_t i = 0; i < nombre; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      image.pixels[i][c] = static_cast<unsigned char>(octets[debut + 3 * i + c]);
    }
  }
  return image;
}

// Only that the renderer takes it.
void analyser(const std::string& svg) {
  test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "dessin.svg", svg);
  executer("rsvg-convert -o '" + (dossier / "dessin.png").string() + "' '" +
           (dossier / "dessin.svg").string() + "'");
}

struct Place {
  double x = 0;
  double y = 0;
};

// Where each node's dot is, by node number.
std::map<int, Place> places_des_noeuds(const std::string& svg) {
  static const std::regex cercle(
      R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="2"><title>node (-?[0-9]+):)re");
  std::map<int, Place> places;
  for (std::sregex_iterator it(svg.begin(), svg.end(), cercle), fin; it != fin; ++it) {
    places[std::stoi((*it)[3])] = {std::stod((*it)[1]), std::stod((*it)[2])};
  }
  return places;
}

Place milieu(const Place& a, const Place& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

std::string dessin_de(const std::string& modele, std::optional<Vue> vue = std::nullopt,
                      const std::string& nom = "modele.wyr") {
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(modele));
  const Conversion conversion = convertir(fichier, console, DemandeDessin{nom, vue});
  if (!conversion.dessin) throw std::runtime_error("no picture: " + ecran.str());
  return *conversion.dessin;
}

// Six rows of an elastic support's upper triangle after its first record.
const std::string rigidite = "1. 0. 0. 0. 0.\n1. 0. 0. 0.\n1. 0. 0.\n1. 0.\n1.\n";

std::string materiaux(int elements) {
  std::string texte = "MATERIAUX\n";
  for (int e = 1; e <= elements; ++e) texte += std::to_string(e) + " 2.1E8 0.3 78.5 1.2E-5\n";
  return texte;
}

// A frame in the plane y = 0: the bottom bar has a section of its own, the three others share
// one; a fifth bar names node 9, which does not exist. A perfect support on node 1, an elastic one
// on node 2.
std::string portique() {
  return "PORTIQUE\nnoeuds 4\n1 0. 0. 0.\n2 4. 0. 0.\n3 4. 0. 3.\n4 0. 0. 3.\n"
         "appuis 2\n1 1 DxDyDzRxRyRz\n2 2 1. 0. 0. 0. 0. 0.\n" +
         rigidite +
         "barres 5\n1 1 2 0. 0.\n2 2 3 0. 0.\n3 3 4 0. 0.\n4 4 1 0. 0.\n5 1 9 0. 0.\n"
         "1 0.02 0.01 0.01 2.0E-5 1.0E-5 1.0E-5\n" +
         [] {
           std::string sections;
           for (int e = 2; e <= 5; ++e) {
             sections += std::to_string(e) + " 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\n";
           }
           return sections;
         }() +
         materiaux(5);
}

// Three bars from the origin along x, y and z.
std::string tripode() {
  std::string texte =
      "TRIPODE\nnoeuds 4\n1 0. 0. 0.\n2 3. 0. 0.\n3 0. 3. 0.\n4 0. 0. 3.\n"
      "appuis 1\n1 1 DxDyDzRxRyRz\nbarres 3\n1 1 2 0. 0.\n2 1 3 0. 0.\n3 1 4 0. 0.\n";
  for (int e = 1; e <= 3; ++e) texte += std::to_string(e) + " 0.01 0.008 0.008 2E-5 1E-5 1E-5\n";
  return texte + materiaux(3);
}

// `noeuds` nodes along x and `barres` bars between neighbours, each section type used by
// `par_type` bars in turn.
std::string chaine(int noeuds, int barres, int par_type = 1) {
  std::string texte = "CHAINE\nnoeuds " + std::to_string(noeuds) + "\n";
  for (int n = 1; n <= noeuds; ++n)
    texte += std::to_string(n) + " " + std::to_string(n) + ". 0. 0.\n";
  texte += "appuis 1\n1 1 DxDyDzRxRyRz\nbarres " + std::to_string(barres) + "\n";
  for (int e = 1; e <= barres; ++e) {
    const int origine = (e - 1) % (noeuds - 1) + 1;
    texte += std::to_string(e) + " " + std::to_string(origine) + " " + std::to_string(origine + 1) +
             " 0. 0.\n";
  }
  for (int e = 1; e <= barres; ++e) {
    texte +=
        std::to_string(e) + " " + std::to_string(1 + (e - 1) / par_type) + ". 1. 1. 1. 1. 1.\n";
  }
  return texte + materiaux(barres);
}

void attendre_couleur(const Image& image, const Place& p, const Couleur& attendue,
                      std::string_view quoi) {
  const Couleur vue = image.a(p.x, p.y);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(vue[c], attendue[c], 8) << quoi << " at " << p.x << ", " << p.y;
  }
}

TEST(DessinSvg, ColoursOfBarsSupportsAndLegend) {
  const std::string svg = dessin_de(portique());
  const Image image = rendre(svg);
  auto noeuds = places_des_noeuds(svg);
  ASSERT_EQ(noeuds.size(), 4U);
  attendre_couleur(image, milieu(noeuds[1], noeuds[2]), vermillon, "bar 1, a type of one bar");
  attendre_couleur(image, milieu(noeuds[2], noeuds[3]), bleu, "bar 2, the most used type");
  attendre_couleur(image, milieu(noeuds[1], noeuds[3]), blanc, "inside the frame");
  // The triangle under node 1; the left side of the square around node 2.
  attendre_couleur(image, {noeuds[1].x, noeuds[1].y + 8}, noir, "perfect support");
  attendre_couleur(image, {noeuds[2].x - 6, noeuds[2].y - 3}, noir, "elastic support");
  attendre_couleur(image, {noeuds[2].x, noeuds[2].y + 8}, blanc, "no triangle under node 2");

  // The swatches, most used type first.
  static const std::regex echantillon(
      R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="24" height="10" fill="(#[0-9A-F]{6})"/>\s*<text[^>]*>([^<]*)<)re");
  std::vector<std::string> lignes;
  for (std::sregex_iterator it(svg.begin(), svg.end(), echantillon), fin; it != fin; ++it) {
    const Place centre{std::stod((*it)[1]) + 12, std::stod((*it)[2]) + 5};
    attendre_couleur(image, centre, couleur((*it)[3].str()), (*it)[4].str());
    lignes.push_back((*it)[3].str() + " " + (*it)[4].str());
  }
  EXPECT_EQ(lignes,
            (std::vector<std::string>{"#0072B2 SEC00002: 4 bars", "#D55E00 SEC00001: 1 bar"}));
  EXPECT_NE(svg.find("Not drawn, a node missing: 1 bar, 0 supports"), std::string::npos);
  EXPECT_NE(svg.find("4 nodes, 2 supports, 5 bars; 2 section types, 1 material type, 2 support "
                     "types; 0 stress points"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>support 2: node 2, APP00002 (elastic)</title></rect>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>element 1: nodes 1 to 2, section SEC00001, material MAT00001"),
            std::string::npos);
}

// The planar frame face-on (x right, z up), the tripod in the isometric view (x toward the lower
// left, y toward the lower right, z up); each bar shows in its colour at its middle.
TEST(DessinSvg, EachModelInItsView) {
  const std::string plan = dessin_de(portique());
  EXPECT_NE(plan.find("modele.wyr - elevation xz"), std::string::npos);
  auto p = places_des_noeuds(plan);
  EXPECT_DOUBLE_EQ(p[3].x, p[2].x);
  EXPECT_LT(p[3].y, p[2].y);
  EXPECT_DOUBLE_EQ(p[2].y, p[1].y);
  EXPECT_GT(p[2].x, p[1].x);
  // Proportions kept: 4 wide, 3 high.
  EXPECT_NEAR((p[2].x - p[1].x) / (p[2].y - p[3].y), 4.0 / 3.0, 0.01);

  const std::string espace = dessin_de(tripode());
  EXPECT_NE(espace.find("modele.wyr - isometric, z up"), std::string::npos);
  const Image image = rendre(espace);
  auto t = places_des_noeuds(espace);
  EXPECT_DOUBLE_EQ(t[4].x, t[1].x);
  EXPECT_LT(t[4].y, t[1].y);
  EXPECT_LT(t[2].x, t[1].x);
  EXPECT_GT(t[2].y, t[1].y);
  EXPECT_GT(t[3].x, t[1].x);
  EXPECT_GT(t[3].y, t[1].y);
  for (const int n : {2, 3, 4})
    attendre_couleur(image, milieu(t[1], t[n]), bleu, "bar to " + std::to_string(n));

  // Asked for, a view replaces the default one.
  const std::string force = dessin_de(tripode(), Vue::xy);
  EXPECT_NE(force.find("plan xy"), std::string::npos);
  auto f = places_des_noeuds(force);
  EXPECT_DOUBLE_EQ(f[4].x, f[1].x);  // seen from above, node 4 is on node 1
  EXPECT_DOUBLE_EQ(f[4].y, f[1].y);
  EXPECT_LT(f[3].y, f[1].y);  // y up
}

TEST(DessinSvg, DefaultView) {
  struct Cas {
    std::vector<std::array<double, 3>> noeuds;
    Vue vue;
  };
  const Cas cas[] = {
      {{{0, 0, 1}, {2, 3, 1}}, Vue::xy},
      {{{0, 5, 1}, {2, 5, 4}}, Vue::xz},
      {{{7, 0, 1}, {7, 3, 4}}, Vue::yz},
      {{{0, 0, 0}, {1, 1, 1}}, Vue::iso},
      {{{1, 2, 3}}, Vue::xy},                  // one node shares everything
      {{{0, 0, 0}, {0, 0, 1e-300}}, Vue::xz},  // exactly equal, not nearly
  };
  for (const auto& c : cas) {
    Modele modele;
    modele.nnoe = static_cast<int>(c.noeuds.size());
    modele.dimensionner_noeuds(modele.nnoe);
    for (std::size_t i = 0; i < c.noeuds.size(); ++i) modele.coor[i] = c.noeuds[i];
    EXPECT_EQ(vue_par_defaut(modele), c.vue) << c.noeuds.size() << " nodes";
  }
}

// Seven types in colour, the most used first; the others grey and counted in one row.
TEST(DessinSvg, LegendOfManyTypes) {
  const std::string svg = dessin_de(chaine(20, 19, 2));  // 10 types, the last of one bar
  for (const char* ligne :
       {">SEC00001: 2 bars<", ">SEC00007: 2 bars<", ">and 3 more types: 5 bars<"}) {
    EXPECT_NE(svg.find(ligne), std::string::npos) << ligne;
  }
  EXPECT_EQ(svg.find(">SEC00008"), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#999999\"><title>element 15: nodes 15 to 16, section SEC00008"),
            std::string::npos);
  EXPECT_NO_THROW(analyser(svg));
}

TEST(DessinSvg, NumbersUpToAHundredNodesAndAHundredBars) {
  struct Cas {
    int noeuds;
    int barres;
    bool numeros;
  };
  for (const Cas c : {Cas{100, 100, true}, Cas{101, 100, false}, Cas{3, 101, false}}) {
    const std::string svg = dessin_de(chaine(c.noeuds, c.barres));
    EXPECT_EQ(svg.find("id=\"numeros\"") != std::string::npos, c.numeros)
        << c.noeuds << " nodes, " << c.barres << " bars";
  }
}

// A name with XML's special characters or bytes that are not UTF-8 still gives a file that parses.
TEST(DessinSvg, AnyNames) {
  for (const std::string nom : {"dossier/a&b<c>\"'.wyr", "mod\xff\xc3(\xe9).wyr", "\x01\x1f.wyr"}) {
    const std::string svg = dessin_de(tripode(), std::nullopt, nom);
    EXPECT_NO_THROW(analyser(svg)) << nom;
    EXPECT_EQ(svg.find("dossier"), std::string::npos);  // the last path component only
  }
  EXPECT_NE(dessin_de(tripode(), std::nullopt, "d/a&b<c>.wyr")
                .find("<title>a&amp;b&lt;c&gt;.wyr</title>"),
            std::string::npos);
}

TEST(TexteXml, EntitiesAndBytesReplaced) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cas[] = {
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a\xff"
       "b",
       "a" + fffd + "b"},
      {"fin\xc3", "fin" + fffd},                        // cut short
      {"\xc0\xaf", fffd + fffd},                        // overlong
      {"\xed\xa0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xef\xbf\xbf", fffd},                           // U+FFFF
      {std::string("\x00\x01\t\n\r", 5), fffd + fffd + "\t\n\r"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(texte_xml(texte), attendu) << texte;
}

}  // namespace
}  // namespace wyrzab
