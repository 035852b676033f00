// SPDX-License-Identifier: MIT
#pragma once
// A picture of the model beside its conversion: an SVG 1.1 drawing made from the model and the
// types the writer numbered, so that a wrong coordinate, a bar joined to the wrong node or a
// support on the wrong node shows at a glance. It writes nothing of the zab file.
//
// Every bar is a line between its two ends (a node, or a short offset from it when eccentric), in
// the colour of its section or material type, drawn far to near; every node a dot; every support
// a symbol under the bars that tells what it blocks (fixed, pinned, roller, slider, a labelled
// circle for any other combination, a spring when elastic), sized so that supports never take
// more than a set share of the drawing. Nodes and bars the run's warnings name are marked with a
// halo. Bars, nodes and supports carry their description as a tooltip (`<title>`); a bar's lies
// on an invisible stroke 8 px wide. Numbers never overprint one another. The same model gives
// the same bytes: no date, no order that depends on anything but the model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "marques.h"
#include "modele.h"
#include "types_zab.h"
#include "vue.h"

namespace wyrzab {

// Face-on in the plane all nodes share (equal z, then equal y, then equal x; exact equality),
// otherwise dimetric.
[[nodiscard]] Vue vue_par_defaut(const Modele& modele);

// Node and bar numbers are written beside them, with Etiquettes::automatique, for a model of at
// most this many nodes and at most this many bars; beyond, they would only cover the drawing.
inline constexpr int numeros_jusqu_a = 100;

// The section (or material) types of the legend that have a colour of their own; the other types
// share grey.
inline constexpr int types_en_couleur = 7;

// The colours of the types, most used first, then the grey of the others: each has at least 3:1
// contrast on white, and they stay apart for readers with a red, green or blue colour-vision
// deficiency.
inline constexpr std::array<std::string_view, types_en_couleur> palette_types{
    "#0072B2", "#D55E00", "#00A756", "#652BF0", "#941104", "#C45CFF", "#5A0E50"};
inline constexpr std::string_view gris_autres_types = "#737373";
// The halo of a marked node or bar: light enough to stand apart from every bar colour and from
// black in grey scale, dark enough to show on white.
inline constexpr std::string_view couleur_marque = "#FFB000";

struct DemandeDessin {
  std::string nom_modele;  // as given; the title shows its last path component
  std::optional<Vue> vue;  // nothing: vue_par_defaut
  Etiquettes etiquettes = Etiquettes::automatique;
  Coloration coloration = Coloration::section;
};

// `marques`: the nodes and bars the run's warnings name.
[[nodiscard]] std::string dessiner_svg(const Modele& modele, const TypesZab& types,
                                       const DemandeDessin& demande,
                                       const MarquesDessin& marques = {});

// The picture drawn while the writer still runs, which may warn of a value it rounds: every
// byte is final but the count of warnings in the title, given afterwards.
struct DessinSvg {
  std::string octets;
  std::size_t debut_avertissements = 0;  // where the count stands, "; 2 warnings" or nothing
  std::size_t longueur_avertissements = 0;
  std::int64_t avertissements = 0;  // the count written there
};
[[nodiscard]] DessinSvg esquisser_svg(const Modele& modele, const TypesZab& types,
                                      const DemandeDessin& demande,
                                      const MarquesDessin& marques = {});
// The run's final count of warnings: the bytes are then those dessiner_svg gives with it.
void compter_avertissements(DessinSvg& dessin, std::int64_t avertissements);

// Text for an XML document: the five special characters as entities, and every byte that is not
// part of valid UTF-8, or a control character XML does not allow, as U+FFFD.
[[nodiscard]] std::string texte_xml(std::string_view texte);

}  // namespace wyrzab
