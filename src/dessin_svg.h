// SPDX-License-Identifier: MIT
#pragma once
// A picture of the model beside its conversion: an SVG 1.1 drawing made from the model and the
// types the writer numbered, so that a wrong coordinate, a bar joined to the wrong node or a
// support on the wrong node shows at a glance. It writes nothing of the zab file.
//
// Every bar is a line between its two nodes, in the colour of its section type; every node a dot;
// every support a symbol on its node (a filled triangle when perfect, an open square when
// elastic). Bars and supports carry their description as a tooltip (`<title>`). The same model
// gives the same bytes: no date, no order that depends on anything but the model.

#include <optional>
#include <string>
#include <string_view>

#include "ecrire_donnees_zab.h"
#include "marques.h"
#include "modele.h"
#include "vue.h"

namespace wyrzab {

// Face-on in the plane all nodes share (equal z, then equal y, then equal x; exact equality),
// otherwise axonometric.
[[nodiscard]] Vue vue_par_defaut(const Modele& modele);

// Node and bar numbers are written beside them for a model of at most this many nodes and at
// most this many bars; beyond, they would only cover the drawing.
inline constexpr int numeros_jusqu_a = 100;

// The section types of the legend that have a colour of their own; the other types share grey.
inline constexpr int types_en_couleur = 7;

struct DemandeDessin {
  std::string nom_modele;  // as given; the title shows its last path component
  std::optional<Vue> vue;  // nothing: vue_par_defaut
};

// `marques`: the nodes and bars the run's warnings name.
[[nodiscard]] std::string dessiner_svg(const Modele& modele, const TypesZab& types,
                                       const DemandeDessin& demande,
                                       const MarquesDessin& marques = {});

// Text for an XML document: the five special characters as entities, and every byte that is not
// part of valid UTF-8, or a control character XML does not allow, as U+FFFD.
[[nodiscard]] std::string texte_xml(std::string_view texte);

}  // namespace wyrzab
