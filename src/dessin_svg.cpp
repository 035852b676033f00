// SPDX-License-Identifier: MIT
#include "dessin_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "appuis.h"
#include "champs_zab.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

// The canvas: the title above, the drawing on the left, the legend and the axis cross on the
// right. The drawing keeps the model's proportions inside its frame.
constexpr int largeur_page = 1000;
constexpr int hauteur_page = 760;
struct Cadre {
  double gauche;
  double haut;
  double largeur;
  double hauteur;
};
constexpr Cadre cadre_dessin{40, 100, 680, 620};
constexpr double legende_x = 760;
constexpr double legende_haut = 110;
constexpr double pas_legende = 18;
constexpr std::array<double, 2> origine_axes{800, 690};
constexpr double longueur_axe = 40;

// Okabe and Ito's colours, which readers with a colour-vision deficiency tell apart, without
// black, kept for nodes, supports and text; yellow, the faintest on white, last.
constexpr std::array<std::string_view, types_en_couleur> palette{
    "#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#F0E442"};
constexpr std::string_view gris = "#999999";
constexpr std::string_view noir = "#000000";

std::size_t taille(int compte) {
  return static_cast<std::size_t>(std::max(compte, 0));
}

template <typename T>
std::span<const T> premiers(const std::vector<T>& tableau, int compte) {
  return std::span<const T>(tableau).first(std::min(taille(compte), tableau.size()));
}

// The document being written. Numbers go through std::to_chars: the same model, the same bytes.
class Svg {
 public:
  explicit Svg(std::size_t prevu) { octets_.reserve(prevu); }

  Svg& texte(std::string_view texte) {
    octets_ += texte;
    return *this;
  }
  Svg& xml(std::string_view texte) {
    octets_ += texte_xml(texte);
    return *this;
  }
  Svg& entier(std::int64_t valeur) {
    std::array<char, 24> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur).ptr;
    octets_.append(chiffres.data(), fin);
    return *this;
  }
  // A place on the canvas, to a tenth of a unit: written as an integer of tenths, which costs a
  // tenth of a fixed-precision conversion. Every place stays within a million.
  Svg& mesure(double valeur) {
    const std::int64_t dixiemes = std::llround(valeur * 10);
    const std::int64_t absolu = dixiemes < 0 ? -dixiemes : dixiemes;
    if (dixiemes < 0) octets_ += '-';
    entier(absolu / 10);
    octets_ += '.';
    octets_ += static_cast<char>('0' + absolu % 10);
    return *this;
  }
  // A value of the model, in the shortest form that reads back to it.
  Svg& valeur(double valeur) {
    std::array<char, 32> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur).ptr;
    octets_.append(chiffres.data(), fin);
    return *this;
  }
  // A type as the zab file names it: "SEC00003".
  Svg& type(std::string_view prefixe, std::int32_t numero) {
    octets_ += prefixe;
    ajouter_i(octets_, numero, 5, 5);
    return *this;
  }
  // " name="value"" for a place.
  Svg& attribut(std::string_view nom, double valeur) {
    return texte(" ").texte(nom).texte("=\"").mesure(valeur).texte("\"");
  }

  std::string liberer() { return std::move(octets_); }

 private:
  std::string octets_;
};

// "1 node", "2 nodes".
Svg& compte(Svg& svg, std::int64_t nombre, std::string_view singulier, std::string_view pluriel) {
  return svg.entier(nombre).texte(" ").texte(nombre == 1 ? singulier : pluriel);
}

struct Point {
  double x = 0;
  double y = 0;
};

// The model's coordinates on the plane of the view: x to the right, y up.
Point projeter(Vue vue, const std::array<double, 3>& c) {
  // Isometric, seen from (1, 1, 1): x toward the lower left, y toward the lower right, z up.
  constexpr double cos30 = 0.86602540378443864676;
  constexpr double sin30 = 0.5;
  switch (vue) {
    case Vue::xy:
      return {c[0], c[1]};
    case Vue::xz:
      return {c[0], c[2]};
    case Vue::yz:
      return {c[1], c[2]};
    case Vue::iso:
      break;
  }
  return {(c[1] - c[0]) * cos30, c[2] - (c[0] + c[1]) * sin30};
}

// The projected model fitted into the drawing's frame, proportions kept, centred.
class Cadrage {
 public:
  explicit Cadrage(std::span<const Point> points) {
    if (points.empty()) return;
    auto [gauche, droite] = std::minmax_element(
        points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    auto [bas, haut] = std::minmax_element(
        points.begin(), points.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
    min_x_ = gauche->x;
    max_y_ = haut->y;
    const double etendue_x = droite->x - gauche->x;
    const double etendue_y = haut->y - bas->y;
    double echelle = std::numeric_limits<double>::infinity();
    if (etendue_x > 0) echelle = std::min(echelle, cadre_dessin.largeur / etendue_x);
    if (etendue_y > 0) echelle = std::min(echelle, cadre_dessin.hauteur / etendue_y);
    // A single point, or every node on one spot: the middle of the frame.
    if (!(echelle > 0) || !std::isfinite(echelle)) echelle = 1;
    echelle_ = echelle;
    decalage_x_ = (cadre_dessin.largeur - etendue_x * echelle) / 2;
    decalage_y_ = (cadre_dessin.hauteur - etendue_y * echelle) / 2;
  }

  // On the canvas, y down.
  [[nodiscard]] Point ecran(const Point& p) const {
    return {borner(cadre_dessin.gauche + decalage_x_ + (p.x - min_x_) * echelle_),
            borner(cadre_dessin.haut + decalage_y_ + (max_y_ - p.y) * echelle_)};
  }

 private:
  // Coordinates near the limits of a double could overflow on the way; such a place stays on
  // the canvas rather than becoming a number no reader takes.
  static double borner(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -1e6, 1e6);
  }

  double min_x_ = 0;
  double max_y_ = 0;
  double echelle_ = 1;
  double decalage_x_ = 0;
  double decalage_y_ = 0;
};

// What the drawing needs of each bar: its section and material types and where it lies.
struct Barre {
  std::int32_t numero = 0;
  std::array<std::int32_t, 2> noeuds{};
  std::int32_t section = 0;  // the type numbers of the zab file
  std::int32_t materiau = 0;
  std::array<std::size_t, 2> rangs{};  // 0-based slots of its nodes
  bool dessinee = false;               // both nodes are among the nodes
};

std::int32_t type_du_rang(const Regroupement& regroupement, std::int32_t rang) {
  if (rang <= 0 || static_cast<std::size_t>(rang) > regroupement.types.size()) return 0;
  return regroupement.types[static_cast<std::size_t>(rang - 1)];
}

std::vector<Barre> barres_du_modele(const Modele& modele, const TypesZab& types,
                                    const IndexRangs& rangs_noeuds) {
  const IndexRangs rangs_sections(premiers(modele.nuelc, modele.nele));
  const IndexRangs rangs_materiaux(premiers(modele.nuelm, modele.nele));
  const auto elements = premiers(modele.nuel, modele.nele);
  std::vector<Barre> barres(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    Barre& barre = barres[i];
    barre.numero = elements[i];
    barre.noeuds = modele.nume[i];
    barre.section = type_du_rang(types.sections, rangs_sections.rang(elements[i]));
    barre.materiau = type_du_rang(types.materiaux, rangs_materiaux.rang(elements[i]));
    const std::int32_t origine = rangs_noeuds.rang(barre.noeuds[0]);
    const std::int32_t extremite = rangs_noeuds.rang(barre.noeuds[1]);
    barre.dessinee = origine > 0 && extremite > 0;
    if (barre.dessinee) {
      barre.rangs = {static_cast<std::size_t>(origine - 1),
                     static_cast<std::size_t>(extremite - 1)};
    }
  }
  return barres;
}

// The section types by number of bars, most used first (the lower number first among equals);
// the first ones have a colour of their own, every other type is grey.
struct Legende {
  struct Ligne {
    std::int32_t type = 0;
    std::int64_t barres = 0;
  };
  std::vector<Ligne> en_couleur;
  std::int64_t autres_types = 0;
  std::int64_t autres_barres = 0;
  std::vector<std::string_view> couleurs;  // index t: the colour of type t (0: no type)

  [[nodiscard]] std::string_view couleur(std::int32_t type) const {
    const auto t = static_cast<std::size_t>(type);
    return t < couleurs.size() ? couleurs[t] : gris;
  }
};

Legende legende_des_sections(const std::vector<Barre>& barres, std::size_t nombre_types) {
  std::vector<std::int64_t> par_type(nombre_types + 1, 0);
  for (const Barre& barre : barres) {
    const auto t = static_cast<std::size_t>(barre.section);
    if (t < par_type.size()) ++par_type[t];
  }
  std::vector<std::int32_t> ordre(nombre_types);
  std::iota(ordre.begin(), ordre.end(), 1);
  std::stable_sort(ordre.begin(), ordre.end(), [&](std::int32_t a, std::int32_t b) {
    return par_type[static_cast<std::size_t>(a)] > par_type[static_cast<std::size_t>(b)];
  });
  Legende legende;
  legende.couleurs.assign(nombre_types + 1, gris);
  for (const std::int32_t type : ordre) {
    const std::int64_t nombre = par_type[static_cast<std::size_t>(type)];
    if (nombre > 0 && legende.en_couleur.size() < palette.size()) {
      legende.couleurs[static_cast<std::size_t>(type)] = palette[legende.en_couleur.size()];
      legende.en_couleur.push_back({type, nombre});
    } else {
      ++legende.autres_types;
      legende.autres_barres += nombre;
    }
  }
  // Bars without a type (a section holding a value that equals nothing) are grey too.
  legende.autres_barres += par_type[0];
  return legende;
}

std::string_view dernier_composant(std::string_view nom) {
  const auto barre = nom.rfind('/');
  return barre == std::string_view::npos ? nom : nom.substr(barre + 1);
}

std::string_view description_vue(Vue vue) {
  switch (vue) {
    case Vue::xy:
      return "plan xy";
    case Vue::xz:
      return "elevation xz";
    case Vue::yz:
      return "elevation yz";
    case Vue::iso:
      break;
  }
  return "isometric, z up";
}

struct Comptes {
  std::int64_t barres_absentes = 0;
  std::int64_t appuis_absents = 0;
  std::int64_t parfaits = 0;
  std::int64_t elastiques = 0;
};

void ecrire_entete(Svg& svg, const Modele& modele, const TypesZab& types,
                   const DemandeDessin& demande, Vue vue, const Comptes& comptes) {
  const std::string_view nom = dernier_composant(demande.nom_modele);
  svg.texte("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.texte("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"")
      .entier(largeur_page)
      .texte("\" height=\"")
      .entier(hauteur_page)
      .texte("\" viewBox=\"0 0 ")
      .entier(largeur_page)
      .texte(" ")
      .entier(hauteur_page)
      .texte("\" font-family=\"sans-serif\">\n");
  svg.texte("<title>").xml(nom).texte("</title>\n");
  svg.texte("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n");
  svg.texte("<g id=\"titre\" fill=\"").texte(noir).texte("\">\n<text x=\"20\" y=\"30\" ");
  svg.texte("font-size=\"18\">").xml(nom).texte(" - ").texte(description_vue(vue));
  svg.texte("</text>\n<text x=\"20\" y=\"54\" font-size=\"13\">");
  compte(svg, modele.nnoe, "node", "nodes").texte(", ");
  compte(svg, modele.napp, "support", "supports").texte(", ");
  compte(svg, modele.nele, "bar", "bars").texte("; ");
  compte(svg, static_cast<std::int64_t>(types.sections.representants.size()), "section type",
         "section types")
      .texte(", ");
  compte(svg, static_cast<std::int64_t>(types.materiaux.representants.size()), "material type",
         "material types")
      .texte(", ");
  compte(svg, static_cast<std::int64_t>(types.appuis.representants.size()), "support type",
         "support types")
      .texte("; ");
  compte(svg, modele.ncog, "stress point", "stress points").texte("</text>\n");
  if (comptes.barres_absentes > 0 || comptes.appuis_absents > 0) {
    svg.texte("<text x=\"20\" y=\"76\" font-size=\"13\">Not drawn, a node missing: ");
    compte(svg, comptes.barres_absentes, "bar", "bars").texte(", ");
    compte(svg, comptes.appuis_absents, "support", "supports").texte("</text>\n");
  }
  svg.texte("</g>\n");
}

void ecrire_barres(Svg& svg, const std::vector<Barre>& barres, const std::vector<Point>& places,
                   const Legende& legende) {
  svg.texte("<g id=\"barres\" stroke-width=\"2\" stroke-linecap=\"round\">\n");
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    const Point& a = places[barre.rangs[0]];
    const Point& b = places[barre.rangs[1]];
    svg.texte("<line").attribut("x1", a.x).attribut("y1", a.y).attribut("x2", b.x);
    svg.attribut("y2", b.y).texte(" stroke=\"").texte(legende.couleur(barre.section));
    svg.texte("\"><title>element ").entier(barre.numero).texte(": nodes ");
    svg.entier(barre.noeuds[0]).texte(" to ").entier(barre.noeuds[1]);
    svg.texte(", section ").type("SEC", barre.section).texte(", material ");
    svg.type("MAT", barre.materiau).texte("</title></line>\n");
  }
  svg.texte("</g>\n");
}

void ecrire_noeuds(Svg& svg, const Modele& modele, const std::vector<Point>& places) {
  svg.texte("<g id=\"noeuds\" fill=\"").texte(noir).texte("\">\n");
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto& c = modele.coor[i];
    svg.texte("<circle").attribut("cx", places[i].x).attribut("cy", places[i].y);
    svg.texte(" r=\"2\"><title>node ").entier(modele.nuno[i]).texte(": ");
    svg.valeur(c[0]).texte(", ").valeur(c[1]).texte(", ").valeur(c[2]);
    svg.texte("</title></circle>\n");
  }
  svg.texte("</g>\n");
}

// A perfect support: a filled triangle under its node, the apex on it. An elastic support: an
// open square around its node. Their colours are given once for each kind.
constexpr std::string_view style_parfait = " fill=\"#000000\"";
constexpr std::string_view style_elastique = " fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"";

void triangle(Svg& svg, const Point& p) {
  svg.texte("<path d=\"M").mesure(p.x).texte(" ").mesure(p.y).texte(" l-7 12 h14 z\"");
}

void carre(Svg& svg, const Point& p) {
  svg.texte("<rect").attribut("x", p.x - 6).attribut("y", p.y - 6);
  svg.texte(" width=\"12\" height=\"12\"");
}

// The supports of one kind, in the model's order.
void ecrire_appuis(Svg& svg, const Modele& modele, const TypesZab& types,
                   const IndexRangs& rangs_noeuds, const std::vector<Point>& places,
                   bool parfaits) {
  svg.texte(parfaits ? "<g id=\"appuis-parfaits\"" : "<g id=\"appuis-elastiques\"");
  svg.texte(parfaits ? style_parfait : style_elastique).texte(">\n");
  for (std::size_t i = 0; i < taille(modele.napp); ++i) {
    if ((modele.parfait[i] != 0) != parfaits) continue;
    const std::int32_t rang = rangs_noeuds.rang(modele.nunoap[i]);
    if (rang == 0) continue;
    const Point& p = places[static_cast<std::size_t>(rang - 1)];
    if (parfaits) {
      triangle(svg, p);
    } else {
      carre(svg, p);
    }
    svg.texte("><title>support ").entier(modele.nuap[i]).texte(": node ");
    svg.entier(modele.nunoap[i]).texte(", ");
    svg.type("APP", type_du_rang(types.appuis, 1 + static_cast<std::int32_t>(i)));
    svg.texte(parfaits ? " (perfect)</title></path>\n" : " (elastic)</title></rect>\n");
  }
  svg.texte("</g>\n");
}

void ecrire_numeros(Svg& svg, const Modele& modele, const std::vector<Barre>& barres,
                    const std::vector<Point>& places) {
  svg.texte("<g id=\"numeros\" font-size=\"10\">\n");
  // A node's number up and to the right, clear of the support symbols.
  for (std::size_t i = 0; i < places.size(); ++i) {
    svg.texte("<text").attribut("x", places[i].x + 8).attribut("y", places[i].y - 8);
    svg.texte(">").entier(modele.nuno[i]).texte("</text>\n");
  }
  // A bar's number beside its middle, not on it, in grey italics.
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    const Point& a = places[barre.rangs[0]];
    const Point& b = places[barre.rangs[1]];
    svg.texte("<text").attribut("x", (a.x + b.x) / 2 + 4).attribut("y", (a.y + b.y) / 2 + 12);
    svg.texte(" fill=\"#555555\" font-style=\"italic\">").entier(barre.numero).texte("</text>\n");
  }
  svg.texte("</g>\n");
}

void ecrire_legende(Svg& svg, const Legende& legende, const Comptes& comptes) {
  svg.texte("<g id=\"legende\" font-size=\"12\" fill=\"").texte(noir).texte("\">\n");
  double y = legende_haut;
  svg.texte("<text").attribut("x", legende_x).attribut("y", y);
  svg.texte(" font-weight=\"bold\">Section types</text>\n");
  const auto echantillon = [&](std::string_view couleur) {
    y += pas_legende;
    svg.texte("<rect").attribut("x", legende_x).attribut("y", y - 10);
    svg.texte(" width=\"24\" height=\"10\" fill=\"").texte(couleur).texte("\"/>\n");
    svg.texte("<text").attribut("x", legende_x + 32).attribut("y", y).texte(">");
  };
  for (const auto& ligne : legende.en_couleur) {
    echantillon(legende.couleur(ligne.type));
    svg.type("SEC", ligne.type).texte(": ");
    compte(svg, ligne.barres, "bar", "bars").texte("</text>\n");
  }
  if (legende.autres_types > 0 || legende.autres_barres > 0) {
    echantillon(gris);
    svg.texte("and ");
    compte(svg, legende.autres_types, "more type", "more types").texte(": ");
    compte(svg, legende.autres_barres, "bar", "bars").texte("</text>\n");
  }
  y += 2 * pas_legende;
  svg.texte("<text").attribut("x", legende_x).attribut("y", y);
  svg.texte(" font-weight=\"bold\">Supports</text>\n");
  y += pas_legende;
  triangle(svg, {legende_x + 12, y - 12});
  svg.texte(style_parfait)
      .texte("/>\n<text")
      .attribut("x", legende_x + 32)
      .attribut("y", y)
      .texte(">perfect: ");
  svg.entier(comptes.parfaits).texte("</text>\n");
  y += pas_legende;
  carre(svg, {legende_x + 12, y - 5});
  svg.texte(style_elastique)
      .texte("/>\n<text")
      .attribut("x", legende_x + 32)
      .attribut("y", y)
      .texte(">elastic: ");
  svg.entier(comptes.elastiques).texte("</text>\n");
  svg.texte("</g>\n");
}

// A short arrow for each axis of the model that the view shows, from one corner.
void ecrire_axes(Svg& svg, Vue vue) {
  constexpr std::array<std::string_view, 3> noms{"x", "y", "z"};
  const auto [ox, oy] = origine_axes;
  svg.texte("<g id=\"axes\" stroke=\"").texte(noir).texte("\" font-size=\"12\">\n");
  for (std::size_t axe = 0; axe < 3; ++axe) {
    std::array<double, 3> unite{};
    unite[axe] = 1;
    const Point d = projeter(vue, unite);
    const double longueur = std::hypot(d.x, d.y);
    if (longueur < 1e-9) continue;  // seen end-on
    const double ex = ox + d.x / longueur * longueur_axe;
    const double ey = oy - d.y / longueur * longueur_axe;
    svg.texte("<line").attribut("x1", ox).attribut("y1", oy).attribut("x2", ex).attribut("y2", ey);
    svg.texte(" stroke-width=\"1.5\"/>\n<text stroke=\"none\" fill=\"").texte(noir).texte("\"");
    svg.attribut("x", ex + d.x / longueur * 10 - 4).attribut("y", ey - d.y / longueur * 10 + 4);
    svg.texte(">").texte(noms[axe]).texte("</text>\n");
  }
  svg.texte("</g>\n");
}

}  // namespace

Vue vue_par_defaut(const Modele& modele) {
  switch (normale_du_plan(modele).value_or(-1)) {
    case 2:
      return Vue::xy;
    case 1:
      return Vue::xz;
    case 0:
      return Vue::yz;
    default:
      return Vue::iso;
  }
}

std::string dessiner_svg(const Modele& modele, const TypesZab& types, const DemandeDessin& demande,
                         const MarquesDessin& /*marques*/) {
  const Vue vue = demande.vue.value_or(vue_par_defaut(modele));
  const auto coor = premiers(modele.coor, modele.nnoe);
  std::vector<Point> places(coor.size());
  std::transform(coor.begin(), coor.end(), places.begin(),
                 [vue](const std::array<double, 3>& c) { return projeter(vue, c); });
  const Cadrage cadrage(places);
  for (Point& p : places) p = cadrage.ecran(p);

  const IndexRangs rangs_noeuds(premiers(modele.nuno, modele.nnoe));
  const std::vector<Barre> barres = barres_du_modele(modele, types, rangs_noeuds);
  const Legende legende = legende_des_sections(barres, types.sections.representants.size());
  Comptes comptes;
  comptes.barres_absentes =
      std::count_if(barres.begin(), barres.end(), [](const Barre& b) { return !b.dessinee; });
  for (std::size_t i = 0; i < taille(modele.napp); ++i) {
    if (rangs_noeuds.rang(modele.nunoap[i]) == 0) ++comptes.appuis_absents;
    ++(modele.parfait[i] != 0 ? comptes.parfaits : comptes.elastiques);
  }

  Svg svg(4096 + 200 * (barres.size() + taille(modele.napp)) + 90 * places.size());
  ecrire_entete(svg, modele, types, demande, vue, comptes);
  ecrire_barres(svg, barres, places, legende);
  ecrire_noeuds(svg, modele, places);
  ecrire_appuis(svg, modele, types, rangs_noeuds, places, true);
  ecrire_appuis(svg, modele, types, rangs_noeuds, places, false);
  if (modele.nnoe <= numeros_jusqu_a && modele.nele <= numeros_jusqu_a) {
    ecrire_numeros(svg, modele, barres, places);
  }
  ecrire_legende(svg, legende, comptes);
  ecrire_axes(svg, vue);
  svg.texte("</svg>\n");
  return svg.liberer();
}

namespace {

constexpr std::string_view remplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence that starts `texte`, 0 when there is none. Overlong
// forms, surrogates and values beyond U+10FFFF are not valid.
std::size_t sequence_utf8(std::string_view texte) {
  const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(texte[i]); };
  const auto suite = [&](std::size_t i, unsigned char bas, unsigned char haut) {
    return i < texte.size() && octet(i) >= bas && octet(i) <= haut;
  };
  const unsigned char premier = octet(0);
  if (premier < 0x80) return 1;
  if (premier >= 0xC2 && premier <= 0xDF) return suite(1, 0x80, 0xBF) ? 2 : 0;
  if (premier >= 0xE0 && premier <= 0xEF) {
    const unsigned char bas = premier == 0xE0 ? 0xA0 : 0x80;
    const unsigned char haut = premier == 0xED ? 0x9F : 0xBF;
    return suite(1, bas, haut) && suite(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (premier >= 0xF0 && premier <= 0xF4) {
    const unsigned char bas = premier == 0xF0 ? 0x90 : 0x80;
    const unsigned char haut = premier == 0xF4 ? 0x8F : 0xBF;
    return suite(1, bas, haut) && suite(2, 0x80, 0xBF) && suite(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// U+FFFE and U+FFFF are not characters XML allows.
bool non_caractere(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

std::string texte_xml(std::string_view texte) {
  std::string xml;
  xml.reserve(texte.size());
  while (!texte.empty()) {
    const std::size_t longueur = sequence_utf8(texte);
    const char c = texte.front();
    if (longueur == 0) {  // one replacement per stray byte
      xml += remplacement;
      texte.remove_prefix(1);
      continue;
    }
    if (non_caractere(texte.substr(0, longueur)) ||
        (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      xml += remplacement;
      texte.remove_prefix(longueur);
      continue;
    }
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      case '"':
        xml += "&quot;";
        break;
      case '\'':
        xml += "&apos;";
        break;
      default:
        xml.append(texte.substr(0, longueur));
    }
    texte.remove_prefix(longueur);
  }
  return xml;
}

}  // namespace wyrzab
