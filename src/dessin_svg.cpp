// SPDX-License-Identifier: MIT
#include "dessin_svg.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "appuis.h"
#include "champs_zab.h"
#include "console.h"
#include "etiquettes.h"
#include "place.h"
#include "premiers.h"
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
constexpr std::array<double, 2> origine_axes{800, 710};
constexpr double longueur_axe = 40;
// Numbers stay left of the legend and below the title's lines.
constexpr Boite zone_numeros{4, 84, legende_x - 12, hauteur_page - 4};
constexpr double taille_numeros = 10;
constexpr double taille_titre = 18;

constexpr std::string_view noir = "#000000";
constexpr std::string_view gris_texte = "#555555";

// Supports never cover more than this share of the drawing's frame, nodes more than this one.
constexpr double part_appuis = 0.08;
constexpr double part_noeuds = 0.02;
constexpr double taille_appui_max = 14;
constexpr double taille_appui_min = 1.5;
constexpr double taille_appui_legende = 12;

// Bars: 2 px wide, the nearest 3 px in an axonometric view (never under 2 px, which would blur
// the colour of a line on whole pixels); a white gap of this much on each
// side where a nearer bar crosses a farther one, up to this many bars (beyond, the gaps would
// erase more of the drawing than they clear).
constexpr double largeur_barre = 2;
constexpr double largeur_barre_pres = 3;
constexpr double marge_coupure = 1.5;
constexpr int coupures_jusqu_a = 2000;
constexpr double largeur_survol = 8;

std::size_t taille(int compte) {
  return static_cast<std::size_t>(std::max(compte, 0));
}

// A place on the canvas to a tenth of a unit, as the document writes it: "12.5", "-3.0". Written
// as an integer of tenths, which costs a tenth of a fixed-precision conversion. Every place stays
// within a million.
struct Mesure {
  std::array<char, 15> chiffres{};
  std::uint8_t longueur = 0;

  explicit Mesure(double valeur) {
    // Rounded half away from zero, as llround does, without a call to the library.
    const double dizaines = valeur * 10;
    auto dixiemes = static_cast<std::int64_t>(dizaines);
    const double reste = dizaines - static_cast<double>(dixiemes);
    if (reste >= 0.5) ++dixiemes;
    if (reste <= -0.5) --dixiemes;
    const std::int64_t absolu = dixiemes < 0 ? -dixiemes : dixiemes;
    char* p = chiffres.data();
    if (dixiemes < 0) *p++ = '-';
    p = std::to_chars(p, chiffres.data() + chiffres.size() - 2, absolu / 10).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + absolu % 10);
    longueur = static_cast<std::uint8_t>(p - chiffres.data());
  }
  [[nodiscard]] std::string_view texte() const { return {chiffres.data(), longueur}; }
};

struct Point {
  double x = 0;
  double y = 0;
};

// A point of the canvas, its two places written once for every element drawn at it.
struct PlaceEcrite {
  Mesure x{0};
  Mesure y{0};

  PlaceEcrite() = default;
  explicit PlaceEcrite(const Point& p) : x(p.x), y(p.y) {}
};

// The document being written. Numbers go through std::to_chars: the same model, the same bytes.
// The bytes go straight into the string sized ahead, which is the document returned (no second
// copy of a picture of megabytes): a picture of a full model is millions of short pieces, and
// each costs a few moves rather than a call.
class Svg {
 public:
  explicit Svg(std::size_t prevu)
      : octets_(std::max<std::size_t>(prevu, 64), '\0'),
        debut_(octets_.data()),
        taille_(octets_.size()) {}

  [[gnu::always_inline]] Svg& texte(std::string_view texte) {
    std::memcpy(ajout(texte.size()), texte.data(), texte.size());
    return *this;
  }
  Svg& xml(std::string_view texte) { return this->texte(texte_xml(texte)); }
  Svg& entier(std::int64_t valeur) {
    char* debut = place_libre(24);
    fin_ = static_cast<std::size_t>(std::to_chars(debut, debut + 24, valeur).ptr - debut_);
    return *this;
  }
  Svg& mesure(double valeur) { return texte(Mesure(valeur).texte()); }
  // A value of the model, in the shortest form that reads back to it.
  // A value that is an integer of at most 8 decimals, below 2^53 once scaled (most of a
  // model's values), is written from that integer: the fewest decimals that read back to it, at
  // a fraction of the cost of the general conversion. The check that it reads back makes a
  // rounding off by one harmless: the general conversion then writes it.
  Svg& valeur(double valeur) {
    double puissance = 1;
    for (int decimales = 0; decimales <= 8; ++decimales, puissance *= 10) {
      const double echelle = valeur * puissance;
      if (!(std::abs(echelle) < 9e15)) break;
      const auto n = static_cast<std::int64_t>(echelle + (echelle < 0 ? -0.5 : 0.5));
      if (static_cast<double>(n) / puissance != valeur) continue;
      if (std::signbit(valeur)) texte("-");
      const std::int64_t absolu = n < 0 ? -n : n;
      const auto p = static_cast<std::int64_t>(puissance);
      entier(absolu / p);
      if (decimales > 0) {
        char* point = ajout(1 + static_cast<std::size_t>(decimales));
        *point = '.';
        std::int64_t reste = absolu % p;
        for (char* c = point + decimales; c > point; reste /= 10) {
          *c-- = static_cast<char>('0' + reste % 10);
        }
      }
      return *this;
    }
    char* debut = place_libre(32);
    fin_ = static_cast<std::size_t>(std::to_chars(debut, debut + 32, valeur).ptr - debut_);
    return *this;
  }
  // A value to three significant digits, for a row of the legend: "7.96e-06".
  Svg& court(double valeur) {
    char* debut = place_libre(32);
    fin_ = static_cast<std::size_t>(
        std::to_chars(debut, debut + 32, valeur, std::chars_format::general, 3).ptr - debut_);
    return *this;
  }
  // A type as the zab file names it: "SEC00003".
  Svg& type(std::string_view prefixe, std::int32_t numero) {
    texte(prefixe);
    if (numero < 0 || numero > 99999) {
      std::string champ;
      ajouter_i(champ, numero, 5, 5);
      return texte(champ);
    }
    char* c = ajout(5) + 5;
    for (int k = 0; k < 5; ++k, numero /= 10) *--c = static_cast<char>('0' + numero % 10);
    return *this;
  }
  // " name="value"" for a place.
  Svg& attribut(std::string_view nom, double valeur) {
    return texte(" ").texte(nom).texte("=\"").mesure(valeur).texte("\"");
  }
  // " x="12.0" y="34.0"", with the names given.
  [[gnu::always_inline]] Svg& place(std::string_view nom_x, std::string_view nom_y,
                                    const PlaceEcrite& p) {
    texte(" ").texte(nom_x).texte("=\"").texte(p.x.texte()).texte("\" ");
    return texte(nom_y).texte("=\"").texte(p.y.texte()).texte("\"");
  }

  // Where the next byte goes; with `repeter`, a text written once is copied where it recurs.
  [[nodiscard]] std::size_t taille() const { return fin_; }
  Svg& repeter(std::size_t debut, std::size_t longueur) {
    char* copie = ajout(longueur);  // may move the bytes: the source is taken after it
    std::memcpy(copie, debut_ + debut, longueur);
    return *this;
  }

  std::string liberer() {
    octets_.resize(fin_);
    return std::move(octets_);
  }

 private:
  // Room for n more bytes, returned without counting them as written.
  [[gnu::always_inline]] char* place_libre(std::size_t n) {
    if (taille_ - fin_ < n) [[unlikely]]
      agrandir(n);
    return debut_ + fin_;
  }
  [[gnu::noinline]] void agrandir(std::size_t n) {
    octets_.resize(std::max(2 * taille_, fin_ + n));
    debut_ = octets_.data();
    taille_ = octets_.size();
  }
  // n more bytes, counted as written, to be filled by the caller.
  [[gnu::always_inline]] char* ajout(std::size_t n) {
    char* debut = place_libre(n);
    fin_ += n;
    return debut;
  }

  std::string octets_;  // its first fin_ bytes written
  char* debut_;         // octets_'s bytes and size, kept beside it for the writes inlined
  std::size_t taille_;
  std::size_t fin_ = 0;
};

// Texts that recur, each written once into the document and copied from there where it recurs:
// a model of thousands of bars has a few types.
class Echos {
 public:
  explicit Echos(std::size_t nombre) : ecrits_(nombre) {}

  // The text of `cle` (below `nombre`), written by `ecrire` the first time.
  template <typename Ecrire>
  void ecrire(Svg& svg, std::size_t cle, const Ecrire& ecrire) {
    Ecrit& ecrit = ecrits_[cle];
    if (ecrit.longueur > 0) {
      svg.repeter(ecrit.debut, ecrit.longueur);
      return;
    }
    const std::size_t debut = svg.taille();
    ecrire();
    ecrit = {debut, svg.taille() - debut};
  }

 private:
  struct Ecrit {
    std::size_t debut = 0;
    std::size_t longueur = 0;  // 0: not written yet
  };
  std::vector<Ecrit> ecrits_;
};

// The same bits give the same text (a -0 or a NaN payload is not the representative's).
template <std::size_t N>
bool memes_bits(const std::array<double, N>& a, const std::array<double, N>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  });
}

// "1 node", "2 nodes".
Svg& compte(Svg& svg, std::int64_t nombre, std::string_view singulier, std::string_view pluriel) {
  return svg.entier(nombre).texte(" ").texte(nombre == 1 ? singulier : pluriel);
}

// The projected model fitted into the drawing's frame, proportions kept, centred. Places are
// snapped to whole pixels, so that a 2 px line lies on two whole rows or columns of pixels and
// equal members render with equal weight wherever they fall.
class Cadrage {
 public:
  explicit Cadrage(std::span<const Projete> points) {
    if (points.empty()) return;
    auto [gauche, droite] = std::minmax_element(
        points.begin(), points.end(), [](const Projete& a, const Projete& b) { return a.x < b.x; });
    auto [bas, haut] = std::minmax_element(
        points.begin(), points.end(), [](const Projete& a, const Projete& b) { return a.y < b.y; });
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

  // On the canvas, y down, on a whole pixel.
  [[nodiscard]] Point ecran(const Projete& p) const {
    return {borner(cadre_dessin.gauche + decalage_x_ + (p.x - min_x_) * echelle_),
            borner(cadre_dessin.haut + decalage_y_ + (max_y_ - p.y) * echelle_)};
  }

 private:
  // Coordinates near the limits of a double could overflow on the way; such a place stays on
  // the canvas rather than becoming a number no reader takes.
  static double borner(double v) {
    if (!std::isfinite(v)) return 0;
    return std::round(std::clamp(v, -1e6, 1e6));
  }

  double min_x_ = 0;
  double max_y_ = 0;
  double echelle_ = 1;
  double decalage_x_ = 0;
  double decalage_y_ = 0;
};

// What the drawing needs of each bar: its types, the slots of its records and where it lies.
struct Barre {
  std::int32_t numero = 0;
  std::size_t indice = 0;  // its slot, 0-based
  std::array<std::int32_t, 2> noeuds{};
  std::int32_t section = 0;  // the type numbers of the zab file
  std::int32_t materiau = 0;
  std::int32_t rang_section = 0;  // 1-based slots of its section and material records, 0: none
  std::int32_t rang_materiau = 0;
  std::array<std::size_t, 2> rangs{};  // 0-based slots of its nodes
  bool dessinee = false;               // both nodes are among the nodes
  std::array<Point, 2> bouts{};        // its ends on the canvas, eccentricities included
  std::array<PlaceEcrite, 2> bouts_ecrits;
  std::array<bool, 2> excentre{};
  double profondeur = 0;  // of its middle, larger toward the eye
  double longueur = 0;    // in the model, between its ends
};

std::int32_t type_du_rang(const Regroupement& regroupement, std::int32_t rang) {
  if (rang <= 0 || static_cast<std::size_t>(rang) > regroupement.types.size()) return 0;
  return regroupement.types[static_cast<std::size_t>(rang - 1)];
}

// A bar's end in the model: its node moved by the end's eccentricity.
std::array<double, 3> bout_du_modele(const Modele& modele, const Barre& barre, std::size_t cote) {
  std::array<double, 3> c = modele.coor[barre.rangs[cote]];
  if (barre.indice < modele.exce.size()) {
    for (std::size_t k = 0; k < 3; ++k) c[k] += modele.exce[barre.indice][3 * cote + k];
  }
  return c;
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
    barre.indice = i;
    barre.noeuds = modele.nume[i];
    barre.rang_section = rangs_sections.rang(elements[i]);
    barre.rang_materiau = rangs_materiaux.rang(elements[i]);
    barre.section = type_du_rang(types.sections, barre.rang_section);
    barre.materiau = type_du_rang(types.materiaux, barre.rang_materiau);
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

// Places every drawn bar's ends and depth, and returns the projected points the frame must hold:
// the nodes and the eccentric ends.
std::vector<Projete> projeter_modele(const Modele& modele, Vue vue, std::vector<Barre>& barres,
                                     std::vector<Projete>& noeuds,
                                     std::vector<std::array<Projete, 2>>& bouts) {
  const auto coor = premiers(modele.coor, modele.nnoe);
  noeuds.resize(coor.size());
  std::transform(coor.begin(), coor.end(), noeuds.begin(),
                 [vue](const std::array<double, 3>& c) { return projeter(vue, c); });
  std::vector<Projete> tous = noeuds;
  bouts.assign(barres.size(), {});
  for (Barre& barre : barres) {
    if (!barre.dessinee) continue;
    std::array<std::array<double, 3>, 2> c{};
    for (std::size_t cote = 0; cote < 2; ++cote) {
      c[cote] = bout_du_modele(modele, barre, cote);
      barre.excentre[cote] = c[cote] != modele.coor[barre.rangs[cote]];
      bouts[barre.indice][cote] =
          barre.excentre[cote] ? projeter(vue, c[cote]) : noeuds[barre.rangs[cote]];
      if (barre.excentre[cote]) tous.push_back(bouts[barre.indice][cote]);
    }
    barre.longueur = std::hypot(c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]);
    barre.profondeur = (bouts[barre.indice][0].profondeur + bouts[barre.indice][1].profondeur) / 2;
  }
  return tous;
}

// The types of the colouring by number of bars, most used first (the lower number first among
// equals); the first ones have a colour of their own, every other type is grey.
struct Legende {
  struct Ligne {
    std::int32_t type = 0;
    std::int64_t barres = 0;
  };
  Coloration coloration = Coloration::section;
  std::vector<Ligne> en_couleur;
  std::int64_t autres_types = 0;
  std::int64_t autres_barres = 0;
  std::vector<std::string_view> couleurs;  // index t: the colour of type t (0: no type)

  [[nodiscard]] std::string_view couleur(std::int32_t type) const {
    const auto t = static_cast<std::size_t>(type);
    return t < couleurs.size() ? couleurs[t] : gris_autres_types;
  }
  [[nodiscard]] std::int32_t type_de(const Barre& barre) const {
    return coloration == Coloration::section ? barre.section : barre.materiau;
  }
  [[nodiscard]] std::string_view couleur_de(const Barre& barre) const {
    return couleur(type_de(barre));
  }
};

Legende legende_des_types(const std::vector<Barre>& barres, std::size_t nombre_types,
                          Coloration coloration) {
  Legende legende;
  legende.coloration = coloration;
  std::vector<std::int64_t> par_type(nombre_types + 1, 0);
  for (const Barre& barre : barres) {
    const auto t = static_cast<std::size_t>(legende.type_de(barre));
    if (t < par_type.size()) ++par_type[t];
  }
  std::vector<std::int32_t> ordre(nombre_types);
  std::iota(ordre.begin(), ordre.end(), 1);
  std::stable_sort(ordre.begin(), ordre.end(), [&](std::int32_t a, std::int32_t b) {
    return par_type[static_cast<std::size_t>(a)] > par_type[static_cast<std::size_t>(b)];
  });
  legende.couleurs.assign(nombre_types + 1, gris_autres_types);
  for (const std::int32_t type : ordre) {
    const std::int64_t nombre = par_type[static_cast<std::size_t>(type)];
    if (nombre > 0 && legende.en_couleur.size() < palette_types.size()) {
      legende.couleurs[static_cast<std::size_t>(type)] = palette_types[legende.en_couleur.size()];
      legende.en_couleur.push_back({type, nombre});
    } else {
      ++legende.autres_types;
      legende.autres_barres += nombre;
    }
  }
  // Bars without a type (a record holding a value that equals nothing) are grey too.
  legende.autres_barres += par_type[0];
  return legende;
}

std::string_view dernier_composant(std::string_view nom) {
  const auto barre = nom.rfind('/');
  return barre == std::string_view::npos ? nom : nom.substr(barre + 1);
}

// Where a support's symbol lies from its node: under it as a rule; a roller or slider whose free
// direction is up the picture on its left side; a clamp or a partial support, and a hinge or a
// spring that a bar leaves downward, on the side away from its bars (a wall at the end of a
// beam, a ceiling over a hanger).
enum class Cote { dessous, gauche, droite, dessus };
constexpr std::array cotes{Cote::dessous, Cote::gauche, Cote::droite, Cote::dessus};

// What the picture draws of each support.
struct Appui {
  std::size_t indice = 0;  // its slot, 0-based
  SorteAppui sorte = SorteAppui::encastrement;
  Point place;
  PlaceEcrite ecrite;
  Cote cote = Cote::dessous;
};

constexpr std::array sortes{SorteAppui::encastrement, SorteAppui::articulation,
                            SorteAppui::rouleau,      SorteAppui::glissiere,
                            SorteAppui::partiel,      SorteAppui::elastique};

struct Comptes {
  std::int64_t barres_absentes = 0;
  std::int64_t appuis_absents = 0;
  std::array<std::int64_t, sortes.size()> par_sorte{};
  std::int64_t noeuds_marques = 0;
  std::int64_t barres_marquees = 0;
};

// In a face-on view, the model's axes along the picture's width and height.
std::optional<std::array<int, 2>> axes_de_vue(Vue vue) {
  switch (vue) {
    case Vue::xy:
      return std::array{0, 1};
    case Vue::xz:
      return std::array{0, 2};
    case Vue::yz:
      return std::array{1, 2};
    default:
      return std::nullopt;
  }
}

// The bars that leave a node, seen from it on the canvas (y down).
struct BarresAuNoeud {
  Point somme;           // the sum of their directions
  double plus_bas = -1;  // the largest downward part of one of their directions
};

// The side of a symbol away from the bars: the one of the four that looks most away from the sum
// of their directions, under the node first among equals and when the bars pull no way.
Cote cote_loin_des_barres(const BarresAuNoeud& barres) {
  if (std::hypot(barres.somme.x, barres.somme.y) < 0.3) return Cote::dessous;
  const Point loin{-barres.somme.x, -barres.somme.y};
  const std::array<double, 4> accord{loin.y, -loin.x, loin.x, -loin.y};
  Cote meilleur = Cote::dessous;
  for (const Cote cote : cotes) {
    if (accord[static_cast<std::size_t>(cote)] >
        accord[static_cast<std::size_t>(meilleur)] + 1e-9) {
      meilleur = cote;
    }
  }
  return meilleur;
}

std::vector<Appui> appuis_du_modele(const Modele& modele, Vue vue, const IndexRangs& rangs_noeuds,
                                    const std::vector<Point>& places,
                                    const std::vector<PlaceEcrite>& ecrites,
                                    const std::vector<BarresAuNoeud>& autour, Comptes& comptes) {
  const std::optional<int> normale = normale_du_plan(modele);
  const auto axes = axes_de_vue(vue);
  std::vector<Appui> appuis;
  for (std::size_t i = 0; i < taille(modele.napp); ++i) {
    Appui appui;
    appui.indice = i;
    appui.sorte = sorte_appui(modele.parfait[i] != 0, modele.carap[i], normale);
    ++comptes.par_sorte[static_cast<std::size_t>(appui.sorte)];
    const std::int32_t rang = rangs_noeuds.rang(modele.nunoap[i]);
    if (rang == 0) {
      ++comptes.appuis_absents;
      continue;
    }
    appui.place = places[static_cast<std::size_t>(rang - 1)];
    appui.ecrite = ecrites[static_cast<std::size_t>(rang - 1)];
    // A roller or slider that holds the picture's width and leaves its height free stands on its
    // side, so that the free direction shows.
    if (axes && (appui.sorte == SorteAppui::rouleau || appui.sorte == SorteAppui::glissiere)) {
      const auto& carap = modele.carap[i];
      if (carap[static_cast<std::size_t>((*axes)[0])] != 0.0 &&
          carap[static_cast<std::size_t>((*axes)[1])] == 0.0) {
        appui.cote = Cote::gauche;
      }
    }
    // A clamp, or a circle that blocks some of the degrees, shows no direction: it lies where it
    // hides no bar. A hinge or a spring stands on the ground under its node, as a bearing does,
    // unless a bar goes down from the node (a hanger's top): then it too lies away from the bars.
    const BarresAuNoeud& barres = autour[static_cast<std::size_t>(rang - 1)];
    if (appui.sorte == SorteAppui::encastrement || appui.sorte == SorteAppui::partiel ||
        ((appui.sorte == SorteAppui::articulation || appui.sorte == SorteAppui::elastique) &&
         barres.plus_bas > 0.7)) {
      appui.cote = cote_loin_des_barres(barres);
    }
    appuis.push_back(appui);
  }
  return appuis;
}

// For each node, the bars that leave it, on the canvas.
std::vector<BarresAuNoeud> barres_autour(const std::vector<Barre>& barres,
                                         const std::vector<Point>& places) {
  std::vector<BarresAuNoeud> autour(places.size());
  const auto ajouter = [&](std::size_t rang, const Point& u) {
    autour[rang].somme.x += u.x;
    autour[rang].somme.y += u.y;
    autour[rang].plus_bas = std::max(autour[rang].plus_bas, u.y);
  };
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    const Point& a = places[barre.rangs[0]];
    const Point& b = places[barre.rangs[1]];
    const double longueur = std::hypot(b.x - a.x, b.y - a.y);
    if (longueur == 0) continue;
    const Point u{(b.x - a.x) / longueur, (b.y - a.y) / longueur};
    ajouter(barre.rangs[0], u);
    ajouter(barre.rangs[1], {-u.x, -u.y});
  }
  return autour;
}

// The size of the support symbols: as large as reads well, but the supports' boxes (about 1.6 by
// 1 symbol size each) never cover more than their share of the frame, so that thousands of
// supports do not bury the bars.
double taille_des_appuis(std::size_t nombre) {
  if (nombre == 0) return taille_appui_max;
  const double aire = cadre_dessin.largeur * cadre_dessin.hauteur * part_appuis;
  return std::clamp(std::sqrt(aire / (1.6 * static_cast<double>(nombre))), taille_appui_min,
                    taille_appui_max);
}

double rayon_des_noeuds(std::size_t nombre) {
  if (nombre == 0) return 2;
  const double aire = cadre_dessin.largeur * cadre_dessin.hauteur * part_noeuds;
  return std::clamp(std::sqrt(aire / (3.14159 * static_cast<double>(nombre))), 0.8, 2.0);
}

// A point of a symbol of size s at `noeud`, given in the symbol's own frame: `a` away from the
// node, `b` across.
Point place_du_symbole(const Point& noeud, double s, Cote cote, double a, double b) {
  switch (cote) {
    case Cote::gauche:
      return {noeud.x - a * s, noeud.y + b * s};
    case Cote::droite:
      return {noeud.x + a * s, noeud.y - b * s};
    case Cote::dessus:
      return {noeud.x - b * s, noeud.y - a * s};
    case Cote::dessous:
      break;
  }
  return {noeud.x + b * s, noeud.y + a * s};
}

// A symbol drawn in its own frame: `a` away from the node, toward the side it lies on (down as a
// rule), `b` across.
class Trace {
 public:
  Trace(Svg& svg, Point noeud, double s, Cote cote)
      : svg_(svg), noeud_(noeud), s_(s), cote_(cote) {}

  Trace& m(double a, double b) { return point("M", a, b); }
  Trace& l(double a, double b) { return point("L", a, b); }
  Trace& z() {
    svg_.texte("Z");
    return *this;
  }
  // A circle of radius r (in symbol sizes) centred on (a, b), as two arcs from its top.
  Trace& cercle(double a, double b, double r) {
    const Point centre = place(a, b);
    svg_.texte("M").mesure(centre.x).texte(" ").mesure(centre.y - r * s_);
    svg_.texte("a").mesure(r * s_).texte(" ").mesure(r * s_).texte(" 0 1 0 0 ");
    svg_.mesure(2 * r * s_).texte("a").mesure(r * s_).texte(" ").mesure(r * s_);
    svg_.texte(" 0 1 0 0 ").mesure(-2 * r * s_);
    return *this;
  }
  [[nodiscard]] double taille() const { return s_; }
  [[nodiscard]] Point place(double a, double b) const {
    return place_du_symbole(noeud_, s_, cote_, a, b);
  }

 private:
  Trace& point(std::string_view commande, double a, double b) {
    const Point p = place(a, b);
    svg_.texte(commande).mesure(p.x).texte(" ").mesure(p.y);
    return *this;
  }

  Svg& svg_;
  Point noeud_;
  double s_;
  Cote cote_;
};

// A clamp is hatched where the hatches stand apart; smaller, it is a solid block.
bool hachures(double s) {
  return s >= 6;
}

// The outline of each kind, as engineers draw them: a hatched clamp; a hinge triangle on the
// ground; a smaller triangle on two rollers; a sleeve between two rails; a circle, labelled with
// what it blocks; a spring to the ground.
void contour(Trace& t, SorteAppui sorte) {
  switch (sorte) {
    case SorteAppui::encastrement:
      if (!hachures(t.taille())) {
        t.m(0, -0.8).l(0.4, -0.8).l(0.4, 0.8).l(0, 0.8).z();
        return;
      }
      // The ground the member is built into: a heavy line, hatched on the ground's side.
      t.m(0, -0.8).l(0.15, -0.8).l(0.15, 0.8).l(0, 0.8).z();
      for (double b = -0.45; b < 0.85; b += 0.3125) t.m(0.15, b).l(0.5, b - 0.35);
      return;
    case SorteAppui::articulation:
      t.m(0, 0).l(1, -0.5).l(1, 0.5).z().m(1, -0.8).l(1, 0.8);
      return;
    case SorteAppui::rouleau:
      t.m(0, 0).l(0.6, -0.4).l(0.6, 0.4).z().cercle(0.73, -0.22, 0.13).cercle(0.73, 0.22, 0.13);
      t.m(0.92, -0.8).l(0.92, 0.8);
      return;
    case SorteAppui::glissiere:
      t.m(-0.3, -0.3).l(0.3, -0.3).l(0.3, 0.3).l(-0.3, 0.3).z();
      t.m(-0.45, -0.8).l(-0.45, 0.8).m(0.45, -0.8).l(0.45, 0.8);
      return;
    case SorteAppui::partiel:
      t.cercle(0.55, 0, 0.3);
      return;
    case SorteAppui::elastique:
      t.m(0, 0).l(0.15, 0).l(0.3, -0.3).l(0.45, 0.3).l(0.6, -0.3).l(0.75, 0.3).l(0.85, 0);
      t.l(1, 0).m(1, -0.6).l(1, 0.6);
      return;
  }
}

std::string_view style_sorte(SorteAppui sorte, double s) {
  switch (sorte) {
    case SorteAppui::encastrement:
      return hachures(s) ? " fill=\"#000000\"" : " fill=\"#000000\" stroke=\"none\"";
    case SorteAppui::elastique:
      return " fill=\"none\"";
    default:
      return " fill=\"#FFFFFF\"";
  }
}

// The blocked degrees of freedom, run together for a label: "DzRx".
std::string sans_blancs(std::string texte) {
  std::erase(texte, ' ');
  return texte;
}

// The tooltip's end: what a perfect support blocks, or an elastic one's non-zero stiffness terms
// (K11 to K66, the upper triangle row by row).
void ecrire_ce_qui_tient(Svg& svg, const Modele& modele, const Appui& appui) {
  const auto& carap = modele.carap[appui.indice];
  svg.texte(nom_sorte_appui(appui.sorte)).texte(": ");
  if (appui.sorte != SorteAppui::elastique) {
    const std::string bloques = degres_bloques(carap);
    svg.texte(bloques.empty() ? "nothing blocked" : bloques);
    return;
  }
  constexpr std::array<std::string_view, 21> termes{
      "K11 ", "K12 ", "K13 ", "K14 ", "K15 ", "K16 ", "K22 ", "K23 ", "K24 ", "K25 ", "K26 ",
      "K33 ", "K34 ", "K35 ", "K36 ", "K44 ", "K45 ", "K46 ", "K55 ", "K56 ", "K66 "};
  bool premier = true;
  for (std::size_t k = 0; k < termes.size(); ++k) {
    if (carap[k] == 0.0) continue;
    svg.texte(premier ? "" : ", ").texte(termes[k]).valeur(carap[k]);
    premier = false;
  }
  if (premier) svg.texte("no stiffness");
}

// Two supports that hold the same flag and the same values, bit for bit, are written alike.
bool meme_appui(const Modele& modele, std::size_t a, std::size_t b) {
  return a < modele.carap.size() && b < modele.carap.size() &&
         (modele.parfait[a] != 0) == (modele.parfait[b] != 0) &&
         memes_bits(modele.carap[a], modele.carap[b]);
}

// The id of a kind's symbol, drawn once in the picture's definitions: "appui-roller",
// "appui-roller-gauche" on the left of its node.
void id_symbole(Svg& svg, SorteAppui sorte, Cote cote) {
  constexpr std::array<std::string_view, 4> suffixes{"", "-gauche", "-droite", "-dessus"};
  svg.texte("appui-").texte(nom_sorte_appui(sorte)).texte(suffixes[static_cast<std::size_t>(cote)]);
}

// Each kind's symbol is drawn once, around the origin, and every support is a use of it at its
// node: the path is written once rather than for each of thousands of supports.
void ecrire_appuis(Svg& svg, const Modele& modele, const TypesZab& types,
                   const std::vector<Appui>& appuis, double s) {
  svg.texte("<g id=\"appuis\" stroke=\"#000000\" stroke-width=\"")
      .mesure(std::clamp(s / 10, 0.6, 1.4))
      .texte("\" stroke-linejoin=\"round\" font-size=\"")
      .mesure(std::max(7.0, 0.7 * s))
      .texte("\">\n<defs>\n");
  for (const SorteAppui sorte : sortes) {
    for (const Cote cote : cotes) {
      const bool utilise = std::any_of(appuis.begin(), appuis.end(), [&](const Appui& a) {
        return a.sorte == sorte && a.cote == cote;
      });
      if (!utilise) continue;
      svg.texte("<path id=\"");
      id_symbole(svg, sorte, cote);
      svg.texte("\" d=\"");
      Trace trace(svg, {0, 0}, s, cote);
      contour(trace, sorte);
      svg.texte("\"/>\n");
    }
  }
  svg.texte("</defs>\n");
  Echos echos(types.appuis.representants.size());
  for (const SorteAppui sorte : sortes) {
    bool ouvert = false;
    for (const Appui& appui : appuis) {
      if (appui.sorte != sorte) continue;
      if (!ouvert) {
        svg.texte("<g class=\"").texte(nom_sorte_appui(sorte)).texte("\"");
        svg.texte(style_sorte(sorte, s)).texte(">\n");
        ouvert = true;
      }
      svg.texte("<use xlink:href=\"#");
      id_symbole(svg, sorte, appui.cote);
      svg.texte("\"").place("x", "y", appui.ecrite);
      svg.texte("><title>support ").entier(modele.nuap[appui.indice]).texte(": node ");
      svg.entier(modele.nunoap[appui.indice]).texte(", ");
      const std::int32_t type =
          type_du_rang(types.appuis, 1 + static_cast<std::int32_t>(appui.indice));
      svg.type("APP", type).texte(", ");
      // The supports of a type block the same: its text is written once.
      const auto t = static_cast<std::size_t>(type - 1);
      if (type > 0 && t < types.appuis.representants.size() &&
          meme_appui(modele, appui.indice,
                     static_cast<std::size_t>(types.appuis.representants[t] - 1))) {
        echos.ecrire(svg, t, [&] { ecrire_ce_qui_tient(svg, modele, appui); });
      } else {
        ecrire_ce_qui_tient(svg, modele, appui);
      }
      svg.texte("</title></use>\n");
      // A partial support's circle says what it blocks, when there is room to read it.
      if (sorte == SorteAppui::partiel && s >= 8) {
        // Right of the circle, on whatever side of the node the circle lies.
        const Point p = place_du_symbole(appui.place, s, appui.cote, 0.55, 0);
        svg.texte("<text stroke=\"none\" fill=\"#000000\"").attribut("x", p.x + 0.4 * s);
        svg.attribut("y", p.y + 0.3 * s).texte(">");
        svg.texte(sans_blancs(degres_bloques(modele.carap[appui.indice]))).texte("</text>\n");
      }
    }
    if (ouvert) svg.texte("</g>\n");
  }
  svg.texte("</g>\n");
}

// The text of each mark, by node number and by element number; several warnings on one object
// are joined.
struct Marques {
  std::map<std::int32_t, std::string> noeuds;
  std::map<std::int32_t, std::string> barres;

  [[nodiscard]] const std::string* de(Marque::Objet objet, std::int32_t numero) const {
    const auto& table = objet == Marque::Objet::noeud ? noeuds : barres;
    const auto trouve = table.find(numero);
    return trouve == table.end() ? nullptr : &trouve->second;
  }
};

Marques marques_par_objet(const MarquesDessin& dessin) {
  Marques marques;
  for (const Marque& marque : dessin.marques) {
    std::string& texte =
        (marque.objet == Marque::Objet::noeud ? marques.noeuds : marques.barres)[marque.numero];
    if (!texte.empty()) texte += "; ";
    texte += marque.texte;
  }
  return marques;
}

// "; 2 warnings" at the end of the title's counts, nothing without a warning.
std::string texte_avertissements(std::int64_t avertissements) {
  if (avertissements <= 0) return {};
  std::array<char, 24> chiffres{};
  const auto fin =
      std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), avertissements).ptr;
  std::string texte = "; ";
  texte.append(chiffres.data(), fin);
  texte += avertissements == 1 ? " warning" : " warnings";
  return texte;
}

// Where the count of warnings stands in the document: the title's last count.
struct PlaceAvertissements {
  std::size_t debut = 0;
  std::size_t longueur = 0;
};

PlaceAvertissements ecrire_entete(Svg& svg, const Modele& modele, const TypesZab& types,
                                  const DemandeDessin& demande, Vue vue, const Comptes& comptes,
                                  std::int64_t avertissements) {
  // A control character in the name is shown as the messages quote it.
  const std::string nom = nom_lisible(dernier_composant(demande.nom_modele));
  svg.texte("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.texte(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
  svg.texte(" version=\"1.1\" width=\"100%\"");
  svg.texte(" viewBox=\"0 0 ")
      .entier(largeur_page)
      .texte(" ")
      .entier(hauteur_page)
      .texte("\" font-family=\"sans-serif\">\n");
  svg.texte("<title>").xml(nom).texte("</title>\n");
  svg.texte("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n");
  // A long name is shortened so that the title stays on the canvas with its view.
  std::string suite = " - ";
  suite += description_de_vue(vue);
  const double place = largeur_page - 40 - largeur_texte(suite, taille_titre);
  svg.texte("<g id=\"titre\" fill=\"").texte(noir).texte("\">\n<text x=\"20\" y=\"30\" ");
  svg.texte("font-size=\"18\">").xml(ellipser(nom, place, taille_titre)).texte(suite);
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
  compte(svg, modele.ncog, "stress point", "stress points");
  PlaceAvertissements place_avertissements{svg.taille(), 0};
  svg.texte(texte_avertissements(avertissements));
  place_avertissements.longueur = svg.taille() - place_avertissements.debut;
  svg.texte("</text>\n");
  if (comptes.barres_absentes > 0 || comptes.appuis_absents > 0) {
    svg.texte("<text x=\"20\" y=\"76\" font-size=\"13\">Not drawn, a node missing: ");
    compte(svg, comptes.barres_absentes, "bar", "bars").texte(", ");
    compte(svg, comptes.appuis_absents, "support", "supports").texte("</text>\n");
  }
  svg.texte("</g>\n");
  return place_avertissements;
}

// The halos of the marked nodes and bars, under everything they mark.
void ecrire_halos(Svg& svg, const std::vector<Barre>& barres, const std::vector<Point>& places,
                  const Modele& modele, const Marques& marques, Comptes& comptes) {
  if (marques.noeuds.empty() && marques.barres.empty()) return;
  svg.texte("<g id=\"marques\" fill=\"none\" stroke=\"").texte(couleur_marque);
  svg.texte("\" stroke-width=\"5\" stroke-linecap=\"round\">\n");
  const auto anneau = [&](const Point& p) {
    svg.texte("<circle").attribut("cx", p.x).attribut("cy", p.y).texte(" r=\"8\"/>\n");
  };
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (marques.de(Marque::Objet::noeud, modele.nuno[i]) == nullptr) continue;
    anneau(places[i]);
    ++comptes.noeuds_marques;
  }
  for (const Barre& barre : barres) {
    if (!barre.dessinee || marques.de(Marque::Objet::barre, barre.numero) == nullptr) continue;
    ++comptes.barres_marquees;
    const auto& [a, b] = barre.bouts;
    // A bar of no length on the picture would be a dot under its node: a ring shows it.
    if (std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1) {
      anneau(a);
      continue;
    }
    svg.texte("<line").attribut("x1", a.x).attribut("y1", a.y).attribut("x2", b.x);
    svg.attribut("y2", b.y).texte(" stroke-width=\"10\"/>\n");
  }
  svg.texte("</g>\n");
}

// Depth 0 for the farthest bar, 1 for the nearest; all 1 when they lie at one depth.
std::vector<std::size_t> ordre_de_loin(const std::vector<Barre>& barres) {
  std::vector<std::size_t> ordre;
  for (const Barre& barre : barres) {
    if (barre.dessinee) ordre.push_back(barre.indice);
  }
  std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
    return barres[a].profondeur < barres[b].profondeur;
  });
  return ordre;
}

// A stretch of a bar kept clear of its ends, for the white gap under it: at a joint, the gap
// would cut the bars that meet there.
bool milieu_de_barre(const Barre& barre, std::array<Point, 2>& bouts) {
  const auto& [a, b] = barre.bouts;
  const double longueur = std::hypot(b.x - a.x, b.y - a.y);
  constexpr double garde = 7;
  if (longueur <= 2 * garde) return false;
  const double ux = (b.x - a.x) / longueur;
  const double uy = (b.y - a.y) / longueur;
  bouts = {Point{a.x + ux * garde, a.y + uy * garde}, Point{b.x - ux * garde, b.y - uy * garde}};
  return true;
}

void ligne(Svg& svg, const Point& a, const Point& b) {
  svg.texte("<line").attribut("x1", a.x).attribut("y1", a.y).attribut("x2", b.x);
  svg.attribut("y2", b.y);
}

void ligne(Svg& svg, const PlaceEcrite& a, const PlaceEcrite& b) {
  svg.texte("<line").place("x1", "y1", a).place("x2", "y2", b);
}

// Far to near; in an axonometric view the nearer bars are thicker, and (for a model small enough)
// a nearer bar cuts a white gap through the bars behind it, so that depth reads.
void ecrire_barres(Svg& svg, const std::vector<Barre>& barres,
                   const std::vector<std::size_t>& ordre, const Legende& legende, bool profondeur,
                   bool coupures) {
  double loin = 0;
  double pres = 0;
  if (!ordre.empty()) {
    loin = barres[ordre.front()].profondeur;
    pres = barres[ordre.back()].profondeur;
  }
  svg.texte("<g id=\"barres\" stroke-linecap=\"round\">\n");
  double largeur_ouverte = -1;
  for (const std::size_t i : ordre) {
    const Barre& barre = barres[i];
    double largeur = largeur_barre;
    if (profondeur && pres > loin) {
      const double t = (barre.profondeur - loin) / (pres - loin);
      largeur = std::round((largeur_barre + t * (largeur_barre_pres - largeur_barre)) * 5) / 5;
    }
    if (largeur != largeur_ouverte) {
      if (largeur_ouverte >= 0) svg.texte("</g>\n");
      svg.texte("<g stroke-width=\"").mesure(largeur).texte("\">\n");
      largeur_ouverte = largeur;
    }
    std::array<Point, 2> milieu{};
    if (coupures && milieu_de_barre(barre, milieu)) {
      ligne(svg, milieu[0], milieu[1]);
      svg.texte(" stroke=\"#FFFFFF\" stroke-width=\"").mesure(largeur + 2 * marge_coupure);
      svg.texte("\"/>\n");
    }
    ligne(svg, barre.bouts_ecrits[0], barre.bouts_ecrits[1]);
    svg.texte(" stroke=\"").texte(legende.couleur_de(barre)).texte("\"/>\n");
  }
  if (largeur_ouverte >= 0) svg.texte("</g>\n");
  svg.texte("</g>\n");
}

// An eccentric end: a short thin offset from the node to where the bar starts.
void ecrire_excentrements(Svg& svg, const std::vector<Barre>& barres,
                          const std::vector<PlaceEcrite>& ecrites) {
  const bool aucun = std::none_of(barres.begin(), barres.end(), [](const Barre& b) {
    return b.dessinee && (b.excentre[0] || b.excentre[1]);
  });
  if (aucun) return;
  svg.texte("<g id=\"excentrements\" stroke=\"#000000\" stroke-width=\"2\">\n");
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    for (std::size_t cote = 0; cote < 2; ++cote) {
      if (!barre.excentre[cote]) continue;
      ligne(svg, ecrites[barre.rangs[cote]], barre.bouts_ecrits[cote]);
      svg.texte("/>\n");
    }
  }
  svg.texte("</g>\n");
}

constexpr std::array<std::string_view, 6> noms_section{"ax", "ay", "az", "ix", "iy", "iz"};
constexpr std::array<std::string_view, 4> noms_materiau{"er", "mu", "poids", "dila"};

template <std::size_t N>
void valeurs(Svg& svg, const std::array<std::string_view, N>& noms,
             const std::array<double, N>& v) {
  for (std::size_t k = 0; k < N; ++k)
    svg.texte(k == 0 ? "" : " ").texte(noms[k]).texte(" ").valeur(v[k]);
}

// The values of the records of one kind, written once for each type: the bars of a type hold
// the same values as its first member (bit for bit, checked).
template <std::size_t N>
class TextesDesTypes {
 public:
  TextesDesTypes(const Regroupement& regroupement, const std::vector<std::array<double, N>>& lignes,
                 const std::array<std::string_view, N>& noms)
      : regroupement_(regroupement),
        lignes_(lignes),
        noms_(noms),
        echos_(regroupement.representants.size()) {}

  // The values of record `rang` (1-based), of type `type`.
  void ecrire(Svg& svg, std::int32_t type, std::int32_t rang) {
    const auto& ligne = lignes_[static_cast<std::size_t>(rang - 1)];
    const auto t = static_cast<std::size_t>(type - 1);
    if (type <= 0 || t >= regroupement_.representants.size() ||
        !memes_bits(ligne, lignes_[static_cast<std::size_t>(regroupement_.representants[t] - 1)])) {
      valeurs(svg, noms_, ligne);
      return;
    }
    echos_.ecrire(svg, t, [&] { valeurs(svg, noms_, ligne); });
  }

 private:
  const Regroupement& regroupement_;
  const std::vector<std::array<double, N>>& lignes_;
  std::array<std::string_view, N> noms_;
  Echos echos_;
};

// The tooltips of the bars, on invisible strokes 8 px wide over them: the pointer need not find
// a 2 px line.
void ecrire_survols(Svg& svg, const Modele& modele, const TypesZab& types,
                    const std::vector<Barre>& barres, const Marques& marques) {
  TextesDesTypes<6> sections(types.sections, modele.carac, noms_section);
  TextesDesTypes<4> materiaux(types.materiaux, modele.caram, noms_materiau);
  svg.texte("<g id=\"survol\" stroke=\"#000000\" stroke-opacity=\"0\" stroke-width=\"");
  svg.mesure(largeur_survol).texte("\" stroke-linecap=\"round\">\n");
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    ligne(svg, barre.bouts_ecrits[0], barre.bouts_ecrits[1]);
    svg.texte("><title>element ").entier(barre.numero).texte(": nodes ");
    svg.entier(barre.noeuds[0]).texte(" to ").entier(barre.noeuds[1]);
    svg.texte(", section ").type("SEC", barre.section).texte(", material ");
    // The length to the millimetre (in metres), as an engineer reads it.
    svg.type("MAT", barre.materiau)
        .texte("; length ")
        .valeur(std::round(barre.longueur * 1000) / 1000);
    svg.texte(", beta ").valeur(barre.indice < modele.beta.size() ? modele.beta[barre.indice] : 0);
    if (barre.rang_section > 0) {
      svg.texte("; ");
      sections.ecrire(svg, barre.section, barre.rang_section);
    }
    if (barre.rang_materiau > 0) {
      svg.texte("; ");
      materiaux.ecrire(svg, barre.materiau, barre.rang_materiau);
    }
    if (const std::string* marque = marques.de(Marque::Objet::barre, barre.numero)) {
      svg.texte("; warning: ").xml(*marque);
    }
    svg.texte("</title></line>\n");
  }
  svg.texte("</g>\n");
}

void ecrire_noeuds(Svg& svg, const Modele& modele, const std::vector<PlaceEcrite>& ecrites,
                   double rayon, const Marques& marques) {
  svg.texte("<g id=\"noeuds\" fill=\"").texte(noir).texte("\">\n");
  const Mesure r(rayon);
  for (std::size_t i = 0; i < ecrites.size(); ++i) {
    const auto& c = modele.coor[i];
    svg.texte("<circle").place("cx", "cy", ecrites[i]).texte(" r=\"").texte(r.texte()).texte("\"");
    svg.texte("><title>node ").entier(modele.nuno[i]).texte(": ");
    svg.valeur(c[0]).texte(", ").valeur(c[1]).texte(", ").valeur(c[2]);
    if (const std::string* marque = marques.de(Marque::Objet::noeud, modele.nuno[i])) {
      svg.texte("; warning: ").xml(*marque);
    }
    svg.texte("</title></circle>\n");
  }
  svg.texte("</g>\n");
}

// A number to write and where: its baseline's start.
struct Numero {
  std::string texte;
  Point place;
};

// Numbers of points that fall on one place are joined: "2,5".
template <typename Cle>
std::vector<std::pair<Cle, std::string>> joindre(
    const std::vector<std::pair<Cle, std::int32_t>>& numeros) {
  std::map<Cle, std::size_t> groupes;
  std::vector<std::pair<Cle, std::string>> joints;
  for (const auto& [cle, numero] : numeros) {
    const auto [it, nouveau] = groupes.try_emplace(cle, joints.size());
    if (nouveau) {
      joints.emplace_back(cle, std::string());
    } else {
      joints[it->second].second += ',';
    }
    std::array<char, 12> chiffres{};
    joints[it->second].second.append(
        chiffres.data(), std::to_chars(chiffres.data(), chiffres.data() + 12, numero).ptr);
  }
  return joints;
}

using Cle2 = std::array<double, 2>;
using Cle4 = std::array<double, 4>;

// The box of a text of height h and width w centred on c.
Boite boite_centree(Point c, double w, double h) {
  return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

Point debut_du_texte(const Boite& b) {
  return {b.gauche, b.bas - 0.25 * taille_numeros};
}

// Places the numbers of nodes, then of bars, each at the first of its candidate places that
// overlaps nothing placed (numbers, the title, the legend, nodes, supports); a number with no
// room is left out rather than written over another.
std::pair<std::vector<Numero>, std::vector<Numero>> placer_numeros(
    const Modele& modele, const std::vector<Barre>& barres, const std::vector<Point>& places,
    double rayon, const std::vector<Appui>& appuis, double s) {
  Occupation occupation(zone_numeros.droite, zone_numeros.bas);
  occupation.prendre({0, 0, zone_numeros.droite, zone_numeros.haut});
  for (const Point& p : places) {
    occupation.prendre({p.x - rayon - 1, p.y - rayon - 1, p.x + rayon + 1, p.y + rayon + 1});
  }
  for (const Appui& appui : appuis) {
    // A slider's rails lie on both sides of its node; every other symbol on one side.
    const double avant = appui.sorte == SorteAppui::glissiere ? 0.5 : 0;
    const Point a = place_du_symbole(appui.place, s, appui.cote, -avant, -0.8);
    const Point b = place_du_symbole(appui.place, s, appui.cote, 1, 0.8);
    occupation.prendre(
        {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  const double h = 1.05 * taille_numeros;
  std::vector<Numero> noeuds;
  std::vector<std::pair<Cle2, std::int32_t>> par_place;
  for (std::size_t i = 0; i < places.size(); ++i) {
    par_place.push_back({{places[i].x, places[i].y}, modele.nuno[i]});
  }
  // The bars, so that no number is struck through by one while there is a place clear of them.
  Traits traits(zone_numeros.droite, zone_numeros.bas);
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    traits.ajouter(barre.bouts[0].x, barre.bouts[0].y, barre.bouts[1].x, barre.bouts[1].y);
  }
  const auto degagee = [&](const Boite& b) { return !traits.traversee(b, largeur_barre_pres / 2); };
  for (const auto& [cle, texte] : joindre(par_place)) {
    const double w = largeur_texte(texte, taille_numeros);
    const Point p{cle[0], cle[1]};
    // Up and to the right first, clear of the supports under the nodes; then a support's size
    // farther out, past a symbol that covers the node. A place clear of the bars first; when the
    // bars leave none, a place over one of them rather than no number.
    bool place = false;
    for (const bool hors_des_barres : {true, false}) {
      for (const double d : {rayon + 2, rayon + 2 + s}) {
        for (const auto& [dx, dy] : std::array<std::pair<double, double>, 8>{
                 {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}}}) {
          const Point c{p.x + dx * (d + w / 2), p.y + dy * (d + h / 2)};
          const Boite b = boite_centree(c, w, h);
          if (!occupation.libre(b) || (hors_des_barres && !degagee(b))) continue;
          occupation.prendre(b);
          noeuds.push_back({texte, debut_du_texte(b)});
          place = true;
          break;
        }
        if (place) break;
      }
      if (place) break;
    }
  }
  std::vector<Numero> numeros_barres;
  std::vector<std::pair<Cle4, std::int32_t>> par_segment;
  std::vector<std::size_t> premiere;  // a bar of each segment, in order
  for (const Barre& barre : barres) {
    if (!barre.dessinee) continue;
    auto [a, b] = barre.bouts;
    if (std::pair{b.x, b.y} < std::pair{a.x, a.y}) std::swap(a, b);
    par_segment.push_back({{a.x, a.y, b.x, b.y}, barre.numero});
  }
  for (const auto& [cle, texte] : joindre(par_segment)) {
    const double w = largeur_texte(texte, taille_numeros);
    const Point a{cle[0], cle[1]};
    const Point b{cle[2], cle[3]};
    const double longueur = std::hypot(b.x - a.x, b.y - a.y);
    // The side above the bar first (to the right of an upright one).
    Point n{0, -1};
    if (longueur > 0) {
      n = {(b.y - a.y) / longueur, -(b.x - a.x) / longueur};
      if (n.y > 0 || (n.y == 0 && n.x < 0)) n = {-n.x, -n.y};
    }
    // Just far enough along the normal that the box clears the line and its width.
    const double d = std::abs(n.x) * w / 2 + std::abs(n.y) * h / 2 + largeur_barre_pres / 2 + 2;
    // A place that no other bar crosses first, as for the nodes.
    bool place = false;
    for (const bool hors_des_barres : {true, false}) {
      for (const double t : {0.5, 0.3, 0.7}) {
        for (const double cote : {1.0, -1.0}) {
          const Point c{a.x + t * (b.x - a.x) + cote * n.x * d,
                        a.y + t * (b.y - a.y) + cote * n.y * d};
          const Boite boite = boite_centree(c, w, h);
          if (!occupation.libre(boite) || (hors_des_barres && !degagee(boite))) continue;
          occupation.prendre(boite);
          numeros_barres.push_back({texte, debut_du_texte(boite)});
          place = true;
          break;
        }
        if (place) break;
      }
      if (place) break;
    }
  }
  return {noeuds, numeros_barres};
}

void ecrire_numeros(Svg& svg, const std::vector<Numero>& noeuds,
                    const std::vector<Numero>& barres) {
  svg.texte("<g id=\"numeros\" font-size=\"10\">\n");
  for (const Numero& n : noeuds) {
    svg.texte("<text").attribut("x", n.place.x).attribut("y", n.place.y);
    svg.texte(">").texte(n.texte).texte("</text>\n");
  }
  // A bar's number in grey italics, beside its bar.
  for (const Numero& n : barres) {
    svg.texte("<text").attribut("x", n.place.x).attribut("y", n.place.y);
    svg.texte(" fill=\"").texte(gris_texte).texte("\" font-style=\"italic\">").texte(n.texte);
    svg.texte("</text>\n");
  }
  svg.texte("</g>\n");
}

bool numeros_voulus(const Modele& modele, Etiquettes etiquettes) {
  switch (etiquettes) {
    case Etiquettes::toutes:
      return true;
    case Etiquettes::aucune:
      return false;
    case Etiquettes::automatique:
      break;
  }
  return modele.nnoe <= numeros_jusqu_a && modele.nele <= numeros_jusqu_a;
}

// The values that set a type apart, under its row of the legend, to three significant digits so
// that the row stays on the canvas (the tooltips give them whole).
void valeurs_du_type(Svg& svg, const Modele& modele, const TypesZab& types, const Legende& legende,
                     std::int32_t type) {
  const Regroupement& regroupement =
      legende.coloration == Coloration::section ? types.sections : types.materiaux;
  const auto t = static_cast<std::size_t>(type - 1);
  if (t >= regroupement.representants.size()) return;
  const auto rang = static_cast<std::size_t>(regroupement.representants[t] - 1);
  if (legende.coloration == Coloration::section) {
    if (rang >= modele.carac.size()) return;
    const auto& v = modele.carac[rang];
    svg.texte("ax ").court(v[0]).texte(", iy ").court(v[4]).texte(", iz ").court(v[5]);
  } else {
    if (rang >= modele.caram.size()) return;
    const auto& v = modele.caram[rang];
    svg.texte("er ").court(v[0]).texte(", mu ").court(v[1]);
  }
}

void ecrire_legende(Svg& svg, const Modele& modele, const TypesZab& types, const Legende& legende,
                    const Comptes& comptes) {
  const bool sections = legende.coloration == Coloration::section;
  svg.texte("<g id=\"legende\" font-size=\"12\" fill=\"").texte(noir).texte("\">\n");
  double y = legende_haut;
  svg.texte("<text").attribut("x", legende_x).attribut("y", y);
  svg.texte(sections ? " font-weight=\"bold\">Section types</text>\n"
                     : " font-weight=\"bold\">Material types</text>\n");
  const auto echantillon = [&](std::string_view couleur) {
    y += pas_legende;
    svg.texte("<rect").attribut("x", legende_x).attribut("y", y - 10);
    svg.texte(" width=\"24\" height=\"10\" fill=\"").texte(couleur).texte("\"/>\n");
    svg.texte("<text").attribut("x", legende_x + 32).attribut("y", y).texte(">");
  };
  for (const auto& ligne_type : legende.en_couleur) {
    echantillon(legende.couleur(ligne_type.type));
    svg.type(sections ? "SEC" : "MAT", ligne_type.type).texte(": ");
    compte(svg, ligne_type.barres, "bar", "bars").texte("</text>\n");
    y += 13;
    svg.texte("<text").attribut("x", legende_x + 8).attribut("y", y);
    svg.texte(" font-size=\"10\" fill=\"").texte(gris_texte).texte("\">");
    valeurs_du_type(svg, modele, types, legende, ligne_type.type);
    svg.texte("</text>\n");
  }
  if (legende.autres_types > 0 || legende.autres_barres > 0) {
    echantillon(gris_autres_types);
    svg.texte("and ");
    compte(svg, legende.autres_types, "more type", "more types").texte(": ");
    compte(svg, legende.autres_barres, "bar", "bars").texte("</text>\n");
  }
  y += 2 * pas_legende;
  svg.texte("<text").attribut("x", legende_x).attribut("y", y);
  svg.texte(" font-weight=\"bold\">Supports</text>\n");
  for (const SorteAppui sorte : sortes) {
    const std::int64_t nombre = comptes.par_sorte[static_cast<std::size_t>(sorte)];
    if (nombre == 0) continue;
    y += 22;
    svg.texte("<path").texte(style_sorte(sorte, taille_appui_legende));
    if (sorte != SorteAppui::encastrement || hachures(taille_appui_legende)) {
      svg.texte(" stroke=\"#000000\" stroke-width=\"1.2\"");
    }
    svg.texte(" d=\"");
    Trace trace(svg, {legende_x + 12, sorte == SorteAppui::glissiere ? y - 6 : y - 12},
                taille_appui_legende, Cote::dessous);
    contour(trace, sorte);
    svg.texte("\"/>\n<text").attribut("x", legende_x + 32).attribut("y", y).texte(">");
    svg.texte(nom_sorte_appui(sorte)).texte(": ").entier(nombre).texte("</text>\n");
  }
  if (comptes.noeuds_marques > 0 || comptes.barres_marquees > 0) {
    y += 2 * pas_legende;
    svg.texte("<circle").attribut("cx", legende_x + 12).attribut("cy", y - 4);
    svg.texte(" r=\"6\" fill=\"none\" stroke=\"").texte(couleur_marque);
    svg.texte("\" stroke-width=\"4\"/>\n<text").attribut("x", legende_x + 32).attribut("y", y);
    svg.texte(">warning: ");
    compte(svg, comptes.noeuds_marques, "node", "nodes").texte(", ");
    compte(svg, comptes.barres_marquees, "bar", "bars").texte("</text>\n");
  }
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
    const Projete d = projeter(vue, unite);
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
      return Vue::dimetrique;
  }
}

DessinSvg esquisser_svg(const Modele& modele, const TypesZab& types, const DemandeDessin& demande,
                        const MarquesDessin& marques_dessin) {
  const Vue vue = demande.vue.value_or(vue_par_defaut(modele));
  const IndexRangs rangs_noeuds(premiers(modele.nuno, modele.nnoe));
  std::vector<Barre> barres = barres_du_modele(modele, types, rangs_noeuds);
  std::vector<Projete> noeuds;
  std::vector<std::array<Projete, 2>> bouts;
  const Cadrage cadrage(projeter_modele(modele, vue, barres, noeuds, bouts));
  std::vector<Point> places(noeuds.size());
  std::transform(noeuds.begin(), noeuds.end(), places.begin(),
                 [&](const Projete& p) { return cadrage.ecran(p); });
  std::vector<PlaceEcrite> ecrites(places.size());
  std::transform(places.begin(), places.end(), ecrites.begin(),
                 [](const Point& p) { return PlaceEcrite(p); });
  for (Barre& barre : barres) {
    if (!barre.dessinee) continue;
    for (std::size_t cote = 0; cote < 2; ++cote) {
      const std::size_t rang = barre.rangs[cote];
      if (!barre.excentre[cote]) {
        barre.bouts[cote] = places[rang];
        barre.bouts_ecrits[cote] = ecrites[rang];
        continue;
      }
      barre.bouts[cote] = cadrage.ecran(bouts[barre.indice][cote]);
      barre.bouts_ecrits[cote] = PlaceEcrite(barre.bouts[cote]);
    }
  }

  const Regroupement& colores =
      demande.coloration == Coloration::section ? types.sections : types.materiaux;
  const Legende legende =
      legende_des_types(barres, colores.representants.size(), demande.coloration);
  Comptes comptes;
  comptes.barres_absentes =
      std::count_if(barres.begin(), barres.end(), [](const Barre& b) { return !b.dessinee; });
  const std::vector<Appui> appuis = appuis_du_modele(modele, vue, rangs_noeuds, places, ecrites,
                                                     barres_autour(barres, places), comptes);
  const double s = taille_des_appuis(appuis.size());
  const double rayon = rayon_des_noeuds(places.size());
  const Marques marques = marques_par_objet(marques_dessin);
  const std::vector<std::size_t> ordre = ordre_de_loin(barres);

  Svg svg(4096 + 420 * barres.size() + 200 * appuis.size() + 110 * places.size());
  const PlaceAvertissements place_avertissements =
      ecrire_entete(svg, modele, types, demande, vue, comptes, marques_dessin.avertissements);
  ecrire_appuis(svg, modele, types, appuis, s);
  ecrire_halos(svg, barres, places, modele, marques, comptes);
  ecrire_barres(svg, barres, ordre, legende, axonometrique(vue),
                axonometrique(vue) && modele.nele <= coupures_jusqu_a);
  ecrire_excentrements(svg, barres, ecrites);
  ecrire_survols(svg, modele, types, barres, marques);
  ecrire_noeuds(svg, modele, ecrites, rayon, marques);
  if (numeros_voulus(modele, demande.etiquettes)) {
    const auto [de_noeuds, de_barres] = placer_numeros(modele, barres, places, rayon, appuis, s);
    ecrire_numeros(svg, de_noeuds, de_barres);
  }
  ecrire_legende(svg, modele, types, legende, comptes);
  ecrire_axes(svg, vue);
  svg.texte("</svg>\n");
  return {svg.liberer(), place_avertissements.debut, place_avertissements.longueur,
          marques_dessin.avertissements};
}

void compter_avertissements(DessinSvg& dessin, std::int64_t avertissements) {
  if (avertissements == dessin.avertissements) return;
  const std::string texte = texte_avertissements(avertissements);
  dessin.octets.replace(dessin.debut_avertissements, dessin.longueur_avertissements, texte);
  dessin.longueur_avertissements = texte.size();
  dessin.avertissements = avertissements;
}

std::string dessiner_svg(const Modele& modele, const TypesZab& types, const DemandeDessin& demande,
                         const MarquesDessin& marques) {
  return esquisser_svg(modele, types, demande, marques).octets;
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
