// SPDX-License-Identifier: MIT
// The picture is checked as a picture: a real SVG renderer (rsvg-convert) turns it into PNG, a
// converter (pngtopnm) into plain pixels, and the colours are read where the bars, the supports and
// the legend must be. The models go through the whole conversion, so that the drawing gets the
// types the writer numbered.
#include "dessin_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "marques.h"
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
      R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="[0-9.]+"><title>node (-?[0-9]+):)re");
  std::map<int, Place> places;
  for (std::sregex_iterator it(svg.begin(), svg.end(), cercle), fin; it != fin; ++it) {
    places[std::stoi((*it)[3])] = {std::stod((*it)[1]), std::stod((*it)[2])};
  }
  return places;
}

Place milieu(const Place& a, const Place& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Near the middle of the bar from a to b, the centre of the pixel that lies closest to its
// centreline: a pixel whose corner is on a sloping line is only partly covered.
Place sur_la_barre(const Place& a, const Place& b) {
  const Place m = milieu(a, b);
  const double longueur = std::hypot(b.x - a.x, b.y - a.y);
  Place meilleur = m;
  double plus_proche = 1e9;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const Place c{std::floor(m.x - 0.5) + 0.5 + i, std::floor(m.y - 0.5) + 0.5 + j};
      const double d = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / longueur;
      if (d < plus_proche) {
        plus_proche = d;
        meilleur = c;
      }
    }
  }
  return meilleur;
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
  attendre_couleur(image, sur_la_barre(noeuds[1], noeuds[2]), vermillon,
                   "bar 1, a type of one bar");
  attendre_couleur(image, sur_la_barre(noeuds[2], noeuds[3]), bleu, "bar 2, the most used type");
  attendre_couleur(image, milieu(noeuds[1], noeuds[3]), blanc, "inside the frame");
  // The clamp's heavy ground line under node 1, beside the node; the spring's ground line under
  // node 2.
  attendre_couleur(image, {noeuds[1].x + 8, noeuds[1].y + 1}, noir, "fixed support");
  EXPECT_LT(image.a(noeuds[2].x + 6, noeuds[2].y + 14)[0], 128) << "elastic support";
  attendre_couleur(image, {noeuds[2].x + 8, noeuds[2].y + 4}, blanc, "no block under node 2");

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
  EXPECT_NE(svg.find("<title>support 1: node 1, APP00001, fixed: Dx Dy Dz Rx Ry Rz</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>support 2: node 2, APP00002, elastic: K11 1, K22 1, K33 1, K44 1, "
                     "K55 1, K66 1</title>"),
            std::string::npos);
  // A bar's tooltip: its nodes, types, length, angle, section and material values.
  EXPECT_NE(svg.find("<title>element 1: nodes 1 to 2, section SEC00001, material MAT00001; "
                     "length 4, beta 0; ax 0.02 ay 0.01 az 0.01 ix 0.00002 iy 0.00001 iz 0.00001; "
                     "er 210000000 mu 0.3 poids 78.5 dila 0.000012</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">ax 0.01, iy 1e-05, iz 1e-05</text>"), std::string::npos);
}

// The planar frame face-on (x right, z up), the tripod in the dimetric view (x toward the lower
// right, y toward the upper right, z up) and, asked for, the isometric one (x toward the lower
// left, y toward the lower right); each bar shows in its colour at its middle.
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
  EXPECT_NE(espace.find("modele.wyr - dimetric, z up"), std::string::npos);
  const Image image = rendre(espace);
  auto t = places_des_noeuds(espace);
  EXPECT_DOUBLE_EQ(t[4].x, t[1].x);
  EXPECT_LT(t[4].y, t[1].y);
  EXPECT_GT(t[2].x, t[1].x);
  EXPECT_GT(t[2].y, t[1].y);
  EXPECT_GT(t[3].x, t[1].x);
  EXPECT_LT(t[3].y, t[1].y);
  for (const int n : {2, 3, 4})
    attendre_couleur(image, sur_la_barre(t[1], t[n]), bleu, "bar to " + std::to_string(n));

  const std::string iso = dessin_de(tripode(), Vue::iso);
  EXPECT_NE(iso.find("modele.wyr - isometric, z up"), std::string::npos);
  auto i = places_des_noeuds(iso);
  EXPECT_DOUBLE_EQ(i[4].x, i[1].x);
  EXPECT_LT(i[2].x, i[1].x);
  EXPECT_GT(i[2].y, i[1].y);
  EXPECT_GT(i[3].x, i[1].x);
  EXPECT_GT(i[3].y, i[1].y);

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
      {{{0, 0, 0}, {1, 1, 1}}, Vue::dimetrique},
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
  EXPECT_NE(svg.find("<title>element 15: nodes 15 to 16, section SEC00008"), std::string::npos);
  const Image image = rendre(svg);
  auto noeuds = places_des_noeuds(svg);
  attendre_couleur(image, sur_la_barre(noeuds[15], noeuds[16]), couleur("#737373"), "a grey type");
  attendre_couleur(image, sur_la_barre(noeuds[1], noeuds[2]), bleu, "the first type");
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

// Seven supports on the nodes of a zigzag in the plane y = 0, each of another kind: a clamp, a
// hinge, a roller free along x, a roller free along z (it stands on its side), a slider, a
// support blocking the rotation Ry alone, a spring.
std::string tous_les_appuis() {
  std::string texte = "APPUIS\nnoeuds 7\n";
  for (int n = 1; n <= 7; ++n) {
    texte +=
        std::to_string(n) + " " + std::to_string(3 * n) + ". 0. " + std::to_string(n % 2) + ".\n";
  }
  texte +=
      "appuis 7\n1 1 DxDyDzRxRyRz\n2 2 DxDyDzRxRz\n3 3 DyDzRxRz\n4 4 DxDyRxRz\n5 5 DyDzRxRyRz\n"
      "6 6 Ry\n7 7 1. 0. 0. 0. 0. 0.\n" +
      rigidite + "barres 6\n";
  for (int e = 1; e <= 6; ++e) {
    texte += std::to_string(e) + " " + std::to_string(e) + " " + std::to_string(e + 1) + " 0. 0.\n";
  }
  for (int e = 1; e <= 6; ++e) texte += std::to_string(e) + " 0.01 0.008 0.008 2E-5 1E-5 1E-5\n";
  return texte + materiaux(6);
}

bool encre(const Couleur& c) {
  return c[0] + c[1] + c[2] < 3 * 200;
}

// The pixels around a node, as ink or not, for comparing symbols.
std::vector<bool> vignette(const Image& image, const Place& p, int demi) {
  std::vector<bool> pixels;
  for (int dy = -demi; dy <= demi; ++dy) {
    for (int dx = -demi; dx <= demi; ++dx) pixels.push_back(encre(image.a(p.x + dx, p.y + dy)));
  }
  return pixels;
}

TEST(DessinSvg, EachSupportKindHasItsSymbol) {
  const std::string svg = dessin_de(tous_les_appuis());
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  ASSERT_EQ(n.size(), 7U);
  // The tooltips say what each blocks; the legend shows each kind with its count.
  for (const char* texte :
       {"support 1: node 1, APP00001, fixed: Dx Dy Dz Rx Ry Rz<",
        "support 2: node 2, APP00002, pinned: Dx Dy Dz Rx Rz<",
        "support 3: node 3, APP00003, roller: Dy Dz Rx Rz<",
        "support 4: node 4, APP00004, roller: Dx Dy Rx Rz<", "slider: Dy Dz Rx Ry Rz<",
        "partial: Ry<", ">fixed: 1<", ">pinned: 1<", ">roller: 2<", ">slider: 1<", ">partial: 1<",
        ">elastic: 1<", ">Ry</text>"}) {
    EXPECT_NE(svg.find(texte), std::string::npos) << texte;
  }
  // Seven symbols, no two alike (more than 12 pixels apart in a 33 by 33 square).
  std::vector<std::vector<bool>> vignettes;
  for (int k = 1; k <= 7; ++k) vignettes.push_back(vignette(image, n[k], 16));
  for (std::size_t a = 0; a < vignettes.size(); ++a) {
    for (std::size_t b = a + 1; b < vignettes.size(); ++b) {
      int differences = 0;
      for (std::size_t i = 0; i < vignettes[a].size(); ++i) {
        differences += vignettes[a][i] != vignettes[b][i] ? 1 : 0;
      }
      EXPECT_GT(differences, 12) << "supports " << a + 1 << " and " << b + 1;
    }
  }
  const double s = 14;
  // The clamp at the zigzag's left end, whose bar leaves it to the right, is a wall on its left:
  // a heavy line hatched on the far side, where ink and white alternate along the wall. (At a
  // column's foot it lies under the node, as in the portal frame.) The hinge is a hollow
  // triangle on a ground line.
  EXPECT_TRUE(encre(image.a(n[1].x - 1, n[1].y + 0.6 * s)));
  EXPECT_FALSE(encre(image.a(n[1].x + 3, n[1].y + 0.6 * s)));
  int traits = 0;
  bool avant = false;
  for (double y = n[1].y - 0.8 * s; y <= n[1].y + 0.8 * s; ++y) {
    const bool ici = encre(image.a(n[1].x - 0.33 * s, y));
    traits += ici && !avant ? 1 : 0;
    avant = ici;
  }
  EXPECT_GE(traits, 4);
  EXPECT_FALSE(encre(image.a(n[2].x + 0.6 * s, n[2].y + 0.25 * s)));
  EXPECT_FALSE(encre(image.a(n[2].x, n[2].y + 0.7 * s)));
  EXPECT_TRUE(encre(image.a(n[2].x + 0.7 * s, n[2].y + s)));
  // The upright roller runs on a ground line under the node; the one free along z stands to its
  // left against a wall, nothing under it.
  EXPECT_TRUE(encre(image.a(n[3].x + 0.5 * s, n[3].y + 0.92 * s)));
  EXPECT_FALSE(encre(image.a(n[3].x - 0.92 * s, n[3].y + 0.5 * s)));
  EXPECT_TRUE(encre(image.a(n[4].x - 0.92 * s, n[4].y + 0.5 * s)));
  EXPECT_FALSE(encre(image.a(n[4].x + 0.5 * s, n[4].y + 0.92 * s)));
  // Supports lie under the bars: the beam keeps its colour over the clamp block, 5 px from node 1.
  const double longueur = std::hypot(n[2].x - n[1].x, n[2].y - n[1].y);
  const Place plus_loin{n[1].x + 10 * (n[2].x - n[1].x) / longueur,
                        n[1].y + 10 * (n[2].y - n[1].y) / longueur};
  attendre_couleur(image, sur_la_barre(n[1], plus_loin), bleu, "beam over the clamp");
}

// A hinge stands on the ground under its node, as a bearing does (the truss), unless a bar goes
// down from the node: at the top of a hanger it hangs from a ceiling above the node.
TEST(DessinSvg, HingeUnderItsNodeOrOverAHanger) {
  const double s = 14;
  const std::string haut =
      dessin_de(test::lire_fichier(std::string(WYRZAB_FIXTURES) + "/essai.wyr"));
  const Image image = rendre(haut);
  auto n = places_des_noeuds(haut);
  EXPECT_TRUE(encre(image.a(n[3].x + 0.6 * s, n[3].y - s)));
  EXPECT_FALSE(encre(image.a(n[3].x + 0.6 * s, n[3].y + s)));
  const std::string bas =
      dessin_de(test::lire_fichier(std::string(WYRZAB_SOURCES) + "/examples/treillis.wyr"));
  const Image appui = rendre(bas);
  auto m = places_des_noeuds(bas);
  EXPECT_TRUE(encre(appui.a(m[1].x + 0.6 * s, m[1].y + s)));
  EXPECT_FALSE(encre(appui.a(m[1].x + 0.6 * s, m[1].y - s)));
}

// A square tower on four clamped legs: in the default view every leg stands apart and shows its
// colour at its middle, and every support sits at its leg's foot. In the isometric view two legs
// fall on one line.
TEST(DessinSvg, SquareTowerLegsApart) {
  std::string texte = "TOUR\nnoeuds 8\n";
  const std::array<std::array<int, 2>, 4> coins{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
  for (int n = 0; n < 8; ++n) {
    const auto& c = coins[static_cast<std::size_t>(n % 4)];
    texte += std::to_string(n + 1) + " " + std::to_string(c[0]) + ". " + std::to_string(c[1]) +
             ". " + (n < 4 ? "0." : "6.") + "\n";
  }
  texte += "appuis 4\n";
  for (int a = 1; a <= 4; ++a)
    texte += std::to_string(a) + " " + std::to_string(a) + " DxDyDzRxRyRz\n";
  texte += "barres 8\n";
  for (int e = 1; e <= 4; ++e) {
    texte += std::to_string(e) + " " + std::to_string(e) + " " + std::to_string(e + 4) + " 0. 0.\n";
  }
  for (int e = 5; e <= 8; ++e) {
    texte += std::to_string(e) + " " + std::to_string(e) + " " +
             std::to_string(e == 8 ? 5 : e + 1) + " 0. 0.\n";
  }
  for (int e = 1; e <= 8; ++e) {
    texte += std::to_string(e) + (e <= 4 ? " 0.02" : " 0.01") + " 0.008 0.008 2E-5 1E-5 1E-5\n";
  }
  texte += materiaux(8);

  const std::string svg = dessin_de(texte);
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  for (int a = 1; a <= 4; ++a) {
    for (int b = a + 1; b <= 4; ++b) {
      EXPECT_GT(std::abs(n[a].x - n[b].x), 20) << "legs " << a << " and " << b;
    }
    // The legs are the most used... no: four of each; the legs' type is the first met.
    attendre_couleur(image, sur_la_barre(n[a], n[a + 4]), bleu, "leg " + std::to_string(a));
    EXPECT_TRUE(encre(image.a(n[a].x + 0.6 * 14, n[a].y + 0.25 * 14))) << "support " << a;
  }
  auto iso = places_des_noeuds(dessin_de(texte, Vue::iso));
  EXPECT_DOUBLE_EQ(iso[1].x, iso[3].x);
}

struct Texte {
  double x = 0;
  double y = 0;
  std::string contenu;
};

// The numbers of the picture, from its group of numbers.
std::vector<Texte> numeros_du_dessin(const std::string& svg) {
  const auto debut = svg.find("<g id=\"numeros\"");
  if (debut == std::string::npos) return {};
  const std::string groupe = svg.substr(debut, svg.find("</g>", debut) - debut);
  static const std::regex texte(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
  std::vector<Texte> textes;
  for (std::sregex_iterator it(groupe.begin(), groupe.end(), texte), fin; it != fin; ++it) {
    textes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3].str()});
  }
  return textes;
}

struct Rectangle {
  double gauche, haut, droite, bas;
};

// A 10-unit number as the renderer's sans-serif face sets it: digits 0.636 em, the comma 0.318 em
// (taken as wide as a digit), from 0.76 em above the baseline to 0.24 em below.
Rectangle boite_rendue(const Texte& t) {
  return {t.x, t.y - 7.6, t.x + 6.36 * static_cast<double>(t.contenu.size()), t.y + 2.4};
}

double distance_au_segment(double px, double py, const Place& a, const Place& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0) : 0;
  return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

// Points that fall on one place, bars that slope down to the right, a crowd of short bars near
// the legend: no two numbers overlap, none runs under the legend or touches its own bar, and
// the numbers of points on one place are joined.
TEST(DessinSvg, LabelsNeverOverprint) {
  std::string texte = "NUMEROS\nnoeuds 30\n";
  for (int k = 1; k <= 28; ++k) {
    texte += std::to_string(k) + " " + std::to_string(k % 7) + ". 0. " +
             std::to_string(k / 7 * 2 + (k % 2)) + ".\n";
  }
  texte += "29 20. 0. 0.\n30 1. 0. 2.\n";  // 30 on 7's place... k=7: 0, 0, 3? kept as is
  texte += "appuis 1\n1 1 DxDyDzRxRyRz\nbarres 29\n";
  for (int e = 1; e <= 29; ++e) {
    texte +=
        std::to_string(e) + " " + std::to_string(e) + " " + std::to_string(e % 30 + 1) + " 0. 0.\n";
  }
  for (int e = 1; e <= 29; ++e) texte += std::to_string(e) + " 0.01 0.008 0.008 2E-5 1E-5 1E-5\n";
  texte += materiaux(29);

  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(texte));
  DemandeDessin demande{"numeros.wyr", std::nullopt, Etiquettes::toutes};
  const Conversion conversion = convertir(fichier, console, demande);
  ASSERT_TRUE(conversion.dessin) << ecran.str();
  const std::string& svg = *conversion.dessin;
  const auto numeros = numeros_du_dessin(svg);
  ASSERT_GT(numeros.size(), 30U);
  for (std::size_t a = 0; a < numeros.size(); ++a) {
    const Rectangle r = boite_rendue(numeros[a]);
    EXPECT_LT(r.droite, 760) << numeros[a].contenu << " under the legend";
    for (std::size_t b = a + 1; b < numeros.size(); ++b) {
      const Rectangle q = boite_rendue(numeros[b]);
      const bool chevauche =
          r.gauche < q.droite && q.gauche < r.droite && r.haut < q.bas && q.haut < r.bas;
      EXPECT_FALSE(chevauche) << numeros[a].contenu << " and " << numeros[b].contenu;
    }
  }
  // Nodes 30 and 8 share a place (1, 0, 2): one number "8,30".
  EXPECT_TRUE(std::any_of(numeros.begin(), numeros.end(),
                          [](const Texte& t) { return t.contenu == "8,30"; }));
  // A bar's number is clear of its own bar: each corner and the middle of its box stay more than
  // one pixel from it.
  auto n = places_des_noeuds(svg);
  static const std::regex italique(
      R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" fill="#555555" font-style="italic">([0-9]+)</text>)re");
  int verifies = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), italique), fin; it != fin; ++it) {
    const int e = std::stoi((*it)[3]);
    const Rectangle r = boite_rendue({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3].str()});
    const Place a = n[e];
    const Place b = n[e % 30 + 1];
    for (const auto& [x, y] : {std::pair{r.gauche, r.haut},
                               {r.droite, r.haut},
                               {r.gauche, r.bas},
                               {r.droite, r.bas},
                               {(r.gauche + r.droite) / 2, (r.haut + r.bas) / 2}}) {
      EXPECT_GT(distance_au_segment(x, y, a, b), 1) << "bar " << e;
    }
    ++verifies;
  }
  EXPECT_GT(verifies, 10);
}

TEST(DessinSvg, LabelChoicesAndLongTitles) {
  struct Cas {
    int noeuds;
    Etiquettes etiquettes;
    bool numeros;
  };
  for (const Cas c : {Cas{101, Etiquettes::toutes, true}, Cas{5, Etiquettes::aucune, false},
                      Cas{5, Etiquettes::automatique, true}}) {
    std::ostringstream ecran;
    Console console(ecran);
    FichierWyr fichier(test::source_tuyau(chaine(c.noeuds, c.noeuds - 1)));
    const auto conversion =
        convertir(fichier, console, DemandeDessin{"m.wyr", std::nullopt, c.etiquettes});
    ASSERT_TRUE(conversion.dessin);
    EXPECT_EQ(conversion.dessin->find("id=\"numeros\"") != std::string::npos, c.numeros)
        << c.noeuds << " nodes, " << nom_d_etiquettes(c.etiquettes);
  }
  // A long name is cut with an ellipsis, the view kept, and the title stays on the canvas.
  const std::string svg =
      dessin_de(tripode(), std::nullopt, "dir/" + std::string(200, 'W') + ".wyr");
  static const std::regex titre(R"re(<text x="20" y="30" font-size="18">([^<]*)</text>)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, titre));
  const std::string ligne = m[1].str();
  EXPECT_TRUE(ligne.ends_with("W\xE2\x80\xA6 - dimetric, z up")) << ligne;
  // At most 0.99 em a character, as wide as "W" is set: still within the canvas.
  EXPECT_LT(20 + 18 * 0.99 * static_cast<double>(ligne.size() - 2), 1000 + 18 * 0.99 * 40);
  EXPECT_NO_THROW(analyser(svg));
  EXPECT_NE(svg.find("width=\"100%\" viewBox=\"0 0 1000 760\""), std::string::npos);
}

// An eccentric end is drawn as a short offset from its node; the bar starts there.
TEST(DessinSvg, EccentricEndsAndColourByMaterial) {
  std::string texte =
      "EXCENTRE\nnoeuds 3\n1 0. 0. 0.\n2 4. 0. 0.\n3 8. 0. 0.\nappuis 1\n1 1 DxDyDzRxRyRz\n"
      "barres 2\n1 1 2 0. 30. 0. 0.5 0. 0. 0.5 0.\n2 2 3 0. 0.\n"
      "1 0.01 0.008 0.008 2E-5 1E-5 1E-5\n2 0.01 0.008 0.008 2E-5 1E-5 1E-5\n"
      "MATERIAUX\n1 2.1E8 0.3 78.5 1.2E-5\n2 7.0E7 0.33 27. 2.3E-5\n";
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(texte));
  const auto conversion = convertir(
      fichier, console,
      DemandeDessin{"m.wyr", std::nullopt, Etiquettes::automatique, Coloration::materiau});
  ASSERT_TRUE(conversion.dessin) << ecran.str();
  const std::string& svg = *conversion.dessin;
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  // y = 0.5 is above the nodes in the plan: the first bar runs above them, joined by thin
  // offsets. Both material types have one bar: the first is blue, the second vermilion.
  const double haut = (n[2].x - n[1].x) * 0.5 / 4;
  attendre_couleur(image, {(n[1].x + n[2].x) / 2, n[1].y - haut}, bleu, "eccentric bar");
  attendre_couleur(image, {n[1].x, n[1].y - haut / 2}, noir, "offset at the origin");
  attendre_couleur(image, {(n[2].x + n[3].x) / 2, n[2].y}, vermillon, "plain bar");
  EXPECT_NE(svg.find("font-weight=\"bold\">Material types<"), std::string::npos);
  EXPECT_NE(svg.find(">MAT00002: 1 bar<"), std::string::npos);
  EXPECT_NE(svg.find(">er 7e+07, mu 0.33<"), std::string::npos);
  EXPECT_NE(svg.find("length 4, beta 30;"), std::string::npos);
}

// Tooltips lie on invisible strokes 8 px wide: the pointer finds them, the eye does not.
// Equal members render with equal weight: ten beams of one section at heights that fall at
// many fractions of a pixel each cover the same rows across their width, inked alike. A place
// left between two pixels spreads a stroke over one row more, partly inked at its edges.
TEST(DessinSvg, EqualMembersRenderWithEqualWeight) {
  constexpr int poutres = 10;
  std::string texte = "ECHELLE\nnoeuds " + std::to_string(2 * poutres) + "\n";
  for (int k = 0; k < poutres; ++k) {
    const std::string z = std::to_string(0.37 * k);
    texte += std::to_string(2 * k + 1) + " 0. 0. " + z + "\n";
    texte += std::to_string(2 * k + 2) + " 10. 0. " + z + "\n";
  }
  texte += "appuis 1\n1 1 DxDyDzRxRyRz\nbarres " + std::to_string(poutres) + "\n";
  for (int k = 0; k < poutres; ++k) {
    texte += std::to_string(k + 1) + " " + std::to_string(2 * k + 1) + " " +
             std::to_string(2 * k + 2) + " 0. 0.\n";
  }
  for (int k = 0; k < poutres; ++k) {
    texte += std::to_string(k + 1) + " 0.01 0.008 0.008 2E-5 1E-5 1E-5\n";
  }
  texte += materiaux(poutres);
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(texte));
  const auto conversion =
      convertir(fichier, console, DemandeDessin{"m.wyr", std::nullopt, Etiquettes::aucune});
  ASSERT_TRUE(conversion.dessin) << ecran.str();
  const Image image = rendre(*conversion.dessin);
  auto n = places_des_noeuds(*conversion.dessin);
  ASSERT_EQ(n.size(), static_cast<std::size_t>(2 * poutres));

  // Each beam's ink, row by row across it, in three columns along it: the same rows, inked
  // alike, for every beam.
  const auto profil = [&](double x, double y) {
    std::vector<double> encre;
    for (int dy = -5; dy <= 5; ++dy) {
      const Couleur c = image.a(x, y + dy);
      encre.push_back(1 - (c[0] + c[1] + c[2]) / (3 * 255.0));
    }
    return encre;
  };
  std::set<double> fractions;
  const std::vector<double> premier = profil(milieu(n[1], n[2]).x + 0.5, n[1].y);
  for (int k = 0; k < poutres; ++k) {
    const Place& a = n[2 * k + 1];
    const Place& b = n[2 * k + 2];
    // Where the beam would lie from the first one, unsnapped: 0.37 m a beam, at the scale of 10 m.
    const double decalage = 0.37 * k * (b.x - a.x) / 10;
    fractions.insert(std::round(10 * (decalage - std::floor(decalage))));
    for (const double t : {0.3, 0.5, 0.7}) {
      const std::vector<double> vu = profil(a.x + t * (b.x - a.x) + 0.5, a.y);
      for (std::size_t r = 0; r < vu.size(); ++r) {
        EXPECT_NEAR(vu[r], premier[r], 0.04) << "beam " << k + 1 << " at " << t << ", row " << r;
      }
    }
  }
  // The heights fall at many fractions of a pixel, which unsnapped places would show.
  EXPECT_GE(fractions.size(), 5U);
}

TEST(DessinSvg, WideInvisibleHoverStrokes) {
  const std::string svg = dessin_de(portique());
  const auto debut = svg.find(
      "<g id=\"survol\" stroke=\"#000000\" stroke-opacity=\"0\" "
      "stroke-width=\"8.0\"");
  ASSERT_NE(debut, std::string::npos);
  const std::string groupe = svg.substr(debut, svg.find("</g>", debut) - debut);
  static const std::regex ligne("<line[^>]*><title>element ");
  EXPECT_EQ(std::distance(std::sregex_iterator(groupe.begin(), groupe.end(), ligne),
                          std::sregex_iterator()),
            4);  // the four bars drawn
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  attendre_couleur(image, {(n[1].x + n[2].x) / 2, n[1].y - 3.5}, blanc, "3.5 px off a bar");
}

// A truss whose diagonals leave each node up and to the right, where a number goes first; a
// hanger whose top node lies just under a beam that passes by (the beam would strike the number
// above the node): every number stands clear of every bar.
TEST(DessinSvg, NumbersClearOfTheBars) {
  std::string suspente =
      "SUSPENTE\nnoeuds 4\n1 0. 0. 0.\n2 10. 0. 0.\n3 5. 0. -0.15\n4 5. 0. -5.\n"
      "appuis 1\n1 1 DxDyDzRxRyRz\nbarres 2\n1 1 2 0. 0.\n2 3 4 0. 0.\n";
  for (int e = 1; e <= 2; ++e) suspente += std::to_string(e) + " 0.01 0.008 0.008 2E-5 1E-5 1E-5\n";
  suspente += materiaux(2);
  for (const std::string& modele :
       {test::lire_fichier(std::string(WYRZAB_SOURCES) + "/examples/treillis.wyr"), suspente}) {
    const std::string svg = dessin_de(modele);
    static const std::regex barre(
        R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"><title>element)re");
    std::vector<std::array<Place, 2>> barres;
    for (std::sregex_iterator it(svg.begin(), svg.end(), barre), fin; it != fin; ++it) {
      barres.push_back({Place{std::stod((*it)[1]), std::stod((*it)[2])},
                        Place{std::stod((*it)[3]), std::stod((*it)[4])}});
    }
    ASSERT_GE(barres.size(), 2U);
    const auto numeros = numeros_du_dessin(svg);
    // Every node's number and every bar's.
    EXPECT_EQ(numeros.size(), places_des_noeuds(svg).size() + barres.size());
    for (const Texte& t : numeros) {
      const Rectangle r = boite_rendue(t);
      for (const auto& [a, b] : barres) {
        // Along the bar, no point of its stroke inside the number's box.
        for (int k = 0; k <= 400; ++k) {
          const double x = a.x + (b.x - a.x) * k / 400;
          const double y = a.y + (b.y - a.y) * k / 400;
          EXPECT_FALSE(x > r.gauche - 1 && x < r.droite + 1 && y > r.haut - 1 && y < r.bas + 1)
              << "number " << t.contenu << " struck through at " << x << ", " << y;
        }
      }
    }
  }
}

// Marked nodes and bars: a halo that shows in grey scale too, the warning in the tooltip, the
// warnings counted in the title.
TEST(DessinSvg, MarksHaloAndTooltip) {
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(portique()));
  const Conversion conversion = convertir(fichier, console);
  const std::vector<Marque> liste{{Marque::Objet::noeud, 3, "node 3 is defined twice"},
                                  {Marque::Objet::barre, 1, "element 1 has zero length"},
                                  {Marque::Objet::noeud, 77, "not among the nodes"}};
  const std::string svg = dessiner_svg(
      conversion.modele, TypesZab{}, DemandeDessin{"m.wyr", std::nullopt}, MarquesDessin{liste, 3});
  EXPECT_NE(svg.find("; 3 warnings</text>"), std::string::npos);
  EXPECT_NE(svg.find("; warning: node 3 is defined twice</title></circle>"), std::string::npos);
  EXPECT_NE(svg.find("; warning: element 1 has zero length</title></line>"), std::string::npos);
  EXPECT_NE(svg.find(">warning: 1 node, 1 bar</text>"), std::string::npos);
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  const auto gris = [](const Couleur& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
  // The ring around node 3 and the band beside bar 1, in grey scale, are neither the white
  // around them nor the grey of the bar itself.
  const Couleur anneau = image.a(n[3].x + 8, n[3].y + 0.5);
  const Couleur bande = image.a((n[1].x + n[2].x) / 2, n[1].y + 3.5);
  const Couleur barre = image.a((n[1].x + n[2].x) / 2, n[1].y);
  for (const Couleur& halo : {anneau, bande}) {
    EXPECT_LT(gris(halo), 255 - 40);
    EXPECT_GT(std::abs(gris(halo) - gris(barre)), 40);
  }
  // Not marked: the same place beside bar 3.
  attendre_couleur(image, {(n[3].x + n[4].x) / 2, n[3].y + 3.5}, blanc, "no halo on bar 3");
}

// The model's values in tooltips read back to the very same doubles, whether written from an
// integer of decimals or by the general conversion.
TEST(DessinSvg, ValuesReadBackExactly) {
  const std::vector<double> valeurs{
      0.1, 0.30000000000000004, -0.0, 1e-300,  123456789.5, 1e20,   -2.5e-7,   4.301,
      1e9, 999999999.99999988,  -7.0, 0.00001, 1e-9,        5e-324, 0.12345678};
  Modele modele;
  modele.nnoe = static_cast<int>(valeurs.size());
  modele.dimensionner_noeuds(modele.nnoe);
  for (std::size_t i = 0; i < valeurs.size(); ++i) {
    modele.nuno[i] = static_cast<std::int32_t>(i + 1);
    modele.coor[i] = {valeurs[i], 0, 0};
  }
  const std::string svg = dessiner_svg(modele, TypesZab{}, DemandeDessin{"m.wyr", std::nullopt});
  static const std::regex titre(R"re(<title>node ([0-9]+): ([^,]+), 0, 0</title>)re");
  std::size_t lus = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), titre), fin; it != fin; ++it, ++lus) {
    const double attendu = valeurs[std::stoul((*it)[1]) - 1];
    const double lu = std::strtod((*it)[2].str().c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&lu, &attendu, sizeof lu), 0) << (*it)[2] << " for " << attendu;
  }
  EXPECT_EQ(lus, valeurs.size());
  EXPECT_NE(svg.find("<title>node 1: 0.1, 0, 0</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>node 3: -0, 0, 0</title>"), std::string::npos);
}

// The warnings of a run mark what they name: both slots of a node given twice and a bar that goes
// from a node to itself carry a halo in the rendered picture and the warning in their tooltip.
TEST(DessinSvg, WarningsOfARunMarked) {
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier(test::source_tuyau(
      test::lire_fichier(std::string(WYRZAB_FIXTURES) + "/doublon_barre_nulle.wyr")));
  Diagnostics diagnostics;
  const Conversion conversion =
      convertir(fichier, console, DemandeDessin{"doublon.wyr", std::nullopt}, &diagnostics);
  ASSERT_TRUE(conversion.dessin) << ecran.str();
  const std::string& svg = *conversion.dessin;
  EXPECT_NE(svg.find("; 2 warnings</text>"), std::string::npos);
  EXPECT_NE(svg.find("; warning: element 3 goes from node 4 to itself"), std::string::npos);
  static const std::regex double_noeud(
      R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="[0-9.]+"><title>node 2: [^<]*; warning: node 2 is given twice)re");
  std::vector<Place> doubles;
  for (std::sregex_iterator it(svg.begin(), svg.end(), double_noeud), fin; it != fin; ++it) {
    doubles.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  ASSERT_EQ(doubles.size(), 2U);
  const Image image = rendre(svg);
  auto n = places_des_noeuds(svg);
  const Couleur ambre = couleur(couleur_marque);
  // On the ring 8 px from each marked point, where no bar or number lies: above the node given
  // twice, left of the bar of no length (its number stands above it).
  for (const Place& p : doubles) attendre_couleur(image, {p.x + 0.5, p.y - 8}, ambre, "node 2");
  attendre_couleur(image, {n[4].x - 8, n[4].y + 0.5}, ambre, "element 3");
  attendre_couleur(image, {n[1].x + 5.7, n[1].y + 5.7}, blanc, "node 1, not marked");
}

// Linear-light channel of an sRGB value.
double lineaire(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(const Couleur& c) {
  return 0.2126 * lineaire(c[0]) + 0.7152 * lineaire(c[1]) + 0.0722 * lineaire(c[2]);
}

// CIELAB of an sRGB colour, D65.
std::array<double, 3> lab(const std::array<double, 3>& l) {
  const double x = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047;
  const double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
  const double z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Every type colour stands out on white (3:1, the least that graphics need), and any two of them
// with the grey of the other types and the black of nodes stay apart for normal vision and as
// readers with protanopia, deuteranopia or tritanopia see them (Machado, Oliveira and Fernandes'
// simulation at full severity): at least 15 apart in CIELAB.
TEST(DessinSvg, PaletteContrastAndColourVisionDeficiencies) {
  std::vector<Couleur> couleurs;
  for (const auto hex : palette_types) couleurs.push_back(couleur(hex));
  couleurs.push_back(couleur(gris_autres_types));
  for (const Couleur& c : couleurs) EXPECT_GE(1.05 / (luminance(c) + 0.05), 3.0) << c[0];
  couleurs.push_back(noir);
  using Matrice = std::array<std::array<double, 3>, 3>;
  const std::map<std::string, Matrice> simulations{{"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
                                                   {"protanopia",
                                                    {{{0.152286, 1.052583, -0.204868},
                                                      {0.114503, 0.786281, 0.099216},
                                                      {-0.003882, -0.048116, 1.051998}}}},
                                                   {"deuteranopia",
                                                    {{{0.367322, 0.860646, -0.227968},
                                                      {0.280085, 0.672501, 0.047413},
                                                      {-0.011820, 0.042940, 0.968881}}}},
                                                   {"tritanopia",
                                                    {{{1.255528, -0.076749, -0.178779},
                                                      {-0.078411, 0.930809, 0.147602},
                                                      {0.004733, 0.691367, 0.303900}}}}};
  for (const auto& [nom, m] : simulations) {
    std::vector<std::array<double, 3>> vues;
    for (const Couleur& c : couleurs) {
      const std::array<double, 3> l{lineaire(c[0]), lineaire(c[1]), lineaire(c[2])};
      std::array<double, 3> s{};
      for (std::size_t i = 0; i < 3; ++i) {
        s[i] = std::clamp(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2], 0.0, 1.0);
      }
      vues.push_back(lab(s));
    }
    for (std::size_t a = 0; a < vues.size(); ++a) {
      for (std::size_t b = a + 1; b < vues.size(); ++b) {
        const double ecart =
            std::hypot(vues[a][0] - vues[b][0], vues[a][1] - vues[b][1], vues[a][2] - vues[b][2]);
        EXPECT_GE(ecart, 15) << nom << ": colours " << a << " and " << b;
      }
    }
  }
  // The mark's halo, in grey scale, is neither white nor as dark as any bar.
  EXPECT_LT(luminance(couleur(couleur_marque)), 0.7);
  for (const auto hex : palette_types) {
    EXPECT_GT(luminance(couleur(couleur_marque)) - luminance(couleur(hex)), 0.2) << hex;
  }
}

// A full-capacity model: 10,000 nodes in a block, 10,000 bars, a support on every node. More
// than half of the pixels the bars cover alone still show their colour once the nodes and
// supports are drawn.
TEST(DessinSvg, FullCapacityBarsStillShow) {
  std::string texte = "PLEIN\nnoeuds 10000\n";
  for (int n = 0; n < 10000; ++n) {
    texte += std::to_string(n + 1) + " " + std::to_string(n % 25) + ". " +
             std::to_string(n / 25 % 20) + ". " + std::to_string(n / 500) + ".\n";
  }
  texte += "appuis 10000\n";
  for (int n = 1; n <= 10000; ++n) {
    texte += std::to_string(n) + " " + std::to_string(n) +
             (n % 3 == 0 ? " DxDyDz\n" : " DxDyDzRxRyRz\n");
  }
  texte += "barres 10000\n";
  for (int e = 0; e < 10000; ++e) {
    // Along x where there is a next node in the row, else up.
    const int origine = e + 1;
    const int extremite = (e % 25 != 24) ? origine + 1 : std::min(origine + 500, 10000);
    texte += std::to_string(e + 1) + " " + std::to_string(origine) + " " +
             std::to_string(extremite) + " 0. 0.\n";
  }
  for (int e = 1; e <= 10000; ++e) {
    texte += std::to_string(e) + " " + std::to_string(1 + e % 9) + ". 1. 1. 1. 1. 1.\n";
  }
  texte += materiaux(10000);
  const std::string svg = dessin_de(texte);
  // The bars alone: the same picture without the supports and the nodes.
  std::string barres_seules = svg;
  for (const std::string groupe : {"<g id=\"appuis\"", "<g id=\"noeuds\""}) {
    const auto debut = barres_seules.find(groupe);
    ASSERT_NE(debut, std::string::npos);
    // The supports' group holds groups of kinds: its end is the first "</g>\n</g>" after it.
    const std::string fin = groupe == "<g id=\"appuis\"" ? "</g>\n</g>\n" : "</g>\n";
    barres_seules.erase(debut, barres_seules.find(fin, debut) + fin.size() - debut);
  }
  const Image tout = rendre(svg);
  const Image seules = rendre(barres_seules);
  long couvertes = 0;
  long visibles = 0;
  for (double y = 100; y < 720; ++y) {
    for (double x = 40; x < 720; ++x) {
      const Couleur c = seules.a(x, y);
      if (c[0] + c[1] + c[2] > 3 * 230) continue;  // no bar there
      ++couvertes;
      const Couleur d = tout.a(x, y);
      visibles += std::abs(c[0] - d[0]) + std::abs(c[1] - d[1]) + std::abs(c[2] - d[2]) < 60;
    }
  }
  ASSERT_GT(couvertes, 10000);
  EXPECT_GT(2 * visibles, couvertes) << visibles << " of " << couvertes;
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
