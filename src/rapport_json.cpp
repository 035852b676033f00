// SPDX-License-Identifier: MIT
#include "rapport_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "appuis.h"
#include "conversion.h"
#include "diagnostics.h"
#include "ligne_contrainte.h"
#include "premiers.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

// Keys in the order they were added, so that the document reads in the order it is described.
using Json = nlohmann::ordered_json;

// The document as it is written. A full model's nodes, supports and bars are tens of thousands of
// objects: held whole as one tree, they cost more than the conversion itself (their allocations,
// then their destruction), so each is made and serialised by the library one at a time, and only
// the brackets, colons and commas between them are written here.
class Ecrivain {
 public:
  explicit Ecrivain(std::size_t prevu) { texte_.reserve(prevu); }

  void debut_objet() { ouvrir('{'); }
  void fin_objet() { fermer('}'); }
  void debut_liste(std::string_view cle) {
    this->cle(cle);
    ouvrir('[');
  }
  void fin_liste() { fermer(']'); }
  // One member of the open object, or one element of the open list (then `cle` is empty).
  void valeur(std::string_view cle, const Json& valeur) {
    this->cle(cle);
    separer();
    texte_ += serialiser(valeur);
  }
  void element(const Json& valeur) { this->valeur({}, valeur); }

  std::string liberer() {
    texte_ += '\n';
    return std::move(texte_);
  }

 private:
  // Text from the model that is not UTF-8 (a title, a name) is written with U+FFFD rather than
  // refused.
  static std::string serialiser(const Json& valeur) {
    return valeur.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  void cle(std::string_view cle) {
    if (cle.empty()) return;
    separer();
    texte_ += serialiser(Json(cle));
    texte_ += ':';
    apres_cle_ = true;
  }
  // A comma before every member or element but the first of its object or list.
  void separer() {
    if (apres_cle_) {
      apres_cle_ = false;
      return;
    }
    if (!premiers_.empty() && !premiers_.back()) texte_ += ',';
    if (!premiers_.empty()) premiers_.back() = false;
  }
  void ouvrir(char c) {
    separer();
    texte_ += c;
    premiers_.push_back(true);
  }
  void fermer(char c) {
    texte_ += c;
    premiers_.pop_back();
  }

  std::string texte_;
  std::vector<bool> premiers_;  // for each open object or list: nothing written in it yet
  bool apres_cle_ = false;
};

constexpr std::array<const char*, 6> noms_degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
constexpr std::array<const char*, 6> noms_section{"ax", "ay", "az", "ix", "iy", "iz"};
constexpr std::array<const char*, 4> noms_materiau{"er", "mu", "poids", "dila"};

template <typename Nom, std::size_t N>
Json valeurs_nommees(const std::array<Nom, N>& noms, std::span<const double> valeurs) {
  Json objet = Json::object();
  for (std::size_t k = 0; k < N && k < valeurs.size(); ++k) {
    objet[std::string(noms[k])] = valeurs[k];
  }
  return objet;
}

// A line number, or null for what received no record.
Json ligne(std::int64_t numero) {
  return numero > 0 ? Json(numero) : Json(nullptr);
}

std::int32_t type_du_rang(const Regroupement& regroupement, std::int32_t rang) {
  if (rang <= 0 || static_cast<std::size_t>(rang) > regroupement.types.size()) return 0;
  return regroupement.types[static_cast<std::size_t>(rang - 1)];
}

Json type_ou_nul(std::int32_t type) {
  return type > 0 ? Json(type) : Json(nullptr);
}

Json degres_de(const std::array<double, 21>& carap) {
  Json degres = Json::array();
  for (std::size_t d = 0; d < noms_degres.size(); ++d) {
    if (carap[d] != 0.0) degres.push_back(noms_degres[d]);
  }
  return degres;
}

// What a support holds: the degrees it blocks, or its stiffness terms (upper triangle, row by
// row).
void ajouter_tenue(Json& objet, bool parfait, const std::array<double, 21>& carap) {
  if (parfait) {
    objet["blocked"] = degres_de(carap);
  } else {
    objet["stiffness"] = Json(std::vector<double>(carap.begin(), carap.end()));
  }
}

// The nodes, supports and bars are written through one object of each shape whose values are
// replaced in place from one to the next: no allocation for most of them.
void noeuds(Ecrivain& sortie, const Modele& modele) {
  sortie.debut_liste("nodes");
  Json noeud{{"number", 0}, {"line", nullptr}, {"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
  Json& numero = noeud["number"];
  Json& ligne_lue = noeud["line"];
  std::array<Json*, 3> xyz{&noeud["x"], &noeud["y"], &noeud["z"]};
  const auto numeros = premiers(modele.nuno, modele.nnoe);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    numero = numeros[i];
    ligne_lue = ligne(modele.lignes_noeuds[i]);
    for (std::size_t k = 0; k < 3; ++k) *xyz[k] = modele.coor[i][k];
    sortie.element(noeud);
  }
  sortie.fin_liste();
}

void appuis(Ecrivain& sortie, const Modele& modele, const TypesZab* types) {
  sortie.debut_liste("supports");
  const auto normale = normale_du_plan(modele);
  std::array<Json, 2> formes;  // elastic, perfect
  for (const bool parfait : {false, true}) {
    Json& appui = formes[parfait ? 1 : 0];
    appui = Json{{"number", 0}, {"line", nullptr}, {"node", 0}, {"kind", ""}, {"perfect", parfait}};
    ajouter_tenue(appui, parfait, {});
    appui["type"] = nullptr;
  }
  const auto numeros = premiers(modele.nuap, modele.napp);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    const bool parfait = modele.parfait[i] != 0;
    Json& appui = formes[parfait ? 1 : 0];
    appui["number"] = numeros[i];
    appui["line"] = ligne(modele.lignes_appuis[i]);
    appui["node"] = modele.nunoap[i];
    appui["kind"] = nom_sorte_appui(sorte_appui(parfait, modele.carap[i], normale));
    if (parfait) {
      appui["blocked"] = degres_de(modele.carap[i]);
    } else {
      Json& raideur = appui["stiffness"];
      for (std::size_t k = 0; k < modele.carap[i].size(); ++k) raideur[k] = modele.carap[i][k];
    }
    const std::int32_t type =
        types != nullptr ? type_du_rang(types->appuis, static_cast<std::int32_t>(i + 1)) : 0;
    appui["type"] = type_ou_nul(type);
    sortie.element(appui);
  }
  sortie.fin_liste();
}

// For each element slot, the stress points (by number) that have a line naming it, in order.
std::vector<std::vector<std::int32_t>> points_des_barres(const Modele& modele,
                                                         const IndexRangs& rangs_elements) {
  std::vector<std::vector<std::int32_t>> par_barre(premiers(modele.nuel, modele.nele).size());
  for (const PointContrainte& point : premiers(modele.points, modele.ncog)) {
    const auto lignes =
        std::span(point.nuelcg)
            .first(std::min(point.nuelcg.size(),
                            static_cast<std::size_t>(std::max(point.completes, 0))));
    for (const std::int32_t element : lignes) {
      const std::int32_t rang = rangs_elements.rang(element);
      if (rang == 0) continue;
      auto& points = par_barre[static_cast<std::size_t>(rang - 1)];
      if (points.empty() || points.back() != point.nucg) points.push_back(point.nucg);
    }
  }
  return par_barre;
}

void barres(Ecrivain& sortie, const Modele& modele, const TypesZab* types) {
  const auto elements = premiers(modele.nuel, modele.nele);
  const IndexRangs rangs_noeuds(premiers(modele.nuno, modele.nnoe));
  const IndexRangs rangs_elements(elements);
  const IndexRangs rangs_sections(premiers(modele.nuelc, modele.nele));
  const IndexRangs rangs_materiaux(premiers(modele.nuelm, modele.nele));
  const auto points = points_des_barres(modele, rangs_elements);
  sortie.debut_liste("bars");
  Json barre{{"number", 0},
             {"line", nullptr},
             {"nodes", {0, 0}},
             {"beta", 0.0},
             {"eccentricities", {{"origin", {0.0, 0.0, 0.0}}, {"end", {0.0, 0.0, 0.0}}}},
             {"length", nullptr},
             {"section_type", nullptr},
             {"material", nullptr},
             {"stress_points", Json::array()}};
  Json& numero = barre["number"];
  Json& ligne_lue = barre["line"];
  Json& bouts = barre["nodes"];
  Json& beta = barre["beta"];
  std::array<Json*, 2> excentrements{&barre["eccentricities"]["origin"],
                                     &barre["eccentricities"]["end"]};
  Json& longueur = barre["length"];
  Json& section = barre["section_type"];
  Json& materiau = barre["material"];
  Json& points_barre = barre["stress_points"];
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto [origine, extremite] = modele.nume[i];
    numero = elements[i];
    ligne_lue = ligne(modele.lignes_geometrie[i]);
    bouts[0] = origine;
    bouts[1] = extremite;
    beta = modele.beta[i];
    for (std::size_t k = 0; k < 6; ++k) (*excentrements[k / 3])[k % 3] = modele.exce[i][k];
    const std::int32_t a = rangs_noeuds.rang(origine);
    const std::int32_t b = rangs_noeuds.rang(extremite);
    if (a > 0 && b > 0) {
      const auto& p = modele.coor[static_cast<std::size_t>(a - 1)];
      const auto& q = modele.coor[static_cast<std::size_t>(b - 1)];
      longueur = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                           (q[2] - p[2]) * (q[2] - p[2]));
    } else {
      longueur = nullptr;
    }
    section = types != nullptr
                  ? type_ou_nul(type_du_rang(types->sections, rangs_sections.rang(elements[i])))
                  : Json(nullptr);
    materiau = types != nullptr
                   ? type_ou_nul(type_du_rang(types->materiaux, rangs_materiaux.rang(elements[i])))
                   : Json(nullptr);
    if (points[i].empty()) {
      if (!points_barre.empty()) points_barre = Json::array();
    } else {
      points_barre = points[i];
    }
    sortie.element(barre);
  }
  sortie.fin_liste();
}

Json types_appuis(const Modele& modele, const Regroupement& regroupement) {
  const auto par_type = membres_des_types(regroupement, premiers(modele.nuap, modele.napp));
  Json liste = Json::array();
  for (std::size_t t = 0; t < par_type.size(); ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    const bool parfait = modele.parfait[k] != 0;
    Json type{{"number", t + 1},
              {"name", nom_de_type("APP", static_cast<std::int64_t>(t + 1))},
              {"perfect", parfait}};
    ajouter_tenue(type, parfait, modele.carap[k]);
    type["members"] = par_type[t];
    liste.push_back(std::move(type));
  }
  return liste;
}

Json types_sections(const Modele& modele, const Regroupement& regroupement,
                    std::span<const EtatContrainte> etats) {
  const auto par_type = membres_des_types(regroupement, premiers(modele.nuelc, modele.nele));
  Json liste = Json::array();
  for (std::size_t t = 0; t < par_type.size(); ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    std::vector<std::int32_t> points;
    for (const EtatContrainte& etat : etats) {
      if (static_cast<std::size_t>(etat.type) != t + 1) continue;
      points.push_back(modele.points[static_cast<std::size_t>(etat.point - 1)].nucg);
    }
    liste.push_back(Json{{"number", t + 1},
                         {"name", nom_de_type("SEC", static_cast<std::int64_t>(t + 1))},
                         {"values", valeurs_nommees(noms_section, modele.carac[k])},
                         {"members", par_type[t]},
                         {"states", std::move(points)}});
  }
  return liste;
}

Json materiaux(const Modele& modele, const Regroupement& regroupement) {
  const auto par_type = membres_des_types(regroupement, premiers(modele.nuelm, modele.nele));
  Json liste = Json::array();
  for (std::size_t t = 0; t < par_type.size(); ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    liste.push_back(Json{{"number", t + 1},
                         {"name", nom_de_type("MAT", static_cast<std::int64_t>(t + 1))},
                         {"values", valeurs_nommees(noms_materiau, modele.caram[k])},
                         {"members", par_type[t]}});
  }
  return liste;
}

Json points_contrainte(const Conversion& conversion) {
  const Modele& modele = conversion.modele;
  Json liste = Json::array();
  std::size_t suivant = 0;
  const auto points = premiers(modele.points, modele.ncog);
  for (std::size_t p = 0; p < points.size(); ++p) {
    const PointContrainte& point = points[p];
    Json etat = nullptr;
    const auto& etats = conversion.etats;
    if (suivant < etats.size() && static_cast<std::size_t>(etats[suivant].point) == p + 1) {
      const EtatContrainte& trouve = etats[suivant];
      const auto l = static_cast<std::size_t>(trouve.ligne - 1);
      etat = Json{{"section_type", trouve.type},
                  {"line", trouve.ligne},
                  {"element", l < point.nuelcg.size() ? Json(point.nuelcg[l]) : Json(nullptr)}};
      if (suivant < conversion.valeurs_etats.size()) {
        etat["values"] = valeurs_nommees(noms_contrainte, conversion.valeurs_etats[suivant]);
      }
      ++suivant;
    }
    liste.push_back(Json{{"number", point.nucg}, {"lines", point.completes}, {"state", etat}});
  }
  return liste;
}

std::string_view nom_sorte(SorteAvertissement sorte) {
  switch (sorte) {
    case SorteAvertissement::passe:
      return "passed-over";
    case SorteAvertissement::noeud_absent:
      return "node-not-read";
    case SorteAvertissement::arrondi:
      return "rounded";
    case SorteAvertissement::en_trop:
      return "beyond-count";
    case SorteAvertissement::tabulation:
      return "tab";
    case SorteAvertissement::doublon:
      return "duplicate";
    case SorteAvertissement::longueur_nulle:
      return "zero-length";
    case SorteAvertissement::noeud_isole:
      return "isolated-node";
    case SorteAvertissement::valeur_impossible:
      return "impossible-value";
    case SorteAvertissement::contrainte_ecartee:
      return "stress-set-aside";
  }
  return "";
}

// Each warning with the nodes and bars it names (the marks that carry its text).
Json avertissements(const Diagnostics& diagnostics) {
  std::multimap<std::string_view, const Marque*> par_texte;
  const MarquesDessin marques = diagnostics.marques();
  for (const Marque& marque : marques.marques) par_texte.emplace(marque.texte, &marque);
  Json liste = Json::array();
  for (const auto& a : diagnostics.liste_avertissements()) {
    std::vector<std::int32_t> noeuds_nommes;
    std::vector<std::int32_t> barres_nommees;
    const auto [debut, fin] = par_texte.equal_range(a.texte);
    for (auto m = debut; m != fin; ++m) {
      (m->second->objet == Marque::Objet::noeud ? noeuds_nommes : barres_nommees)
          .push_back(m->second->numero);
    }
    liste.push_back(
        Json{{"line", a.ligne},
             {"kind", nom_sorte(a.sorte)},
             {"text", a.texte},
             {"nodes", std::move(noeuds_nommes)},
             {"bars", std::move(barres_nommees)},
             {"note", a.note != nullptr ? Json{{"line", a.note->ligne}, {"text", a.note->texte}}
                                        : Json(nullptr)}});
  }
  return liste;
}

Json non_montres(const Diagnostics& diagnostics) {
  Json objet = Json::object();
  for (std::size_t s = 0; s < sortes_avertissements; ++s) {
    const auto sorte = static_cast<SorteAvertissement>(s);
    objet[nom_sorte(sorte)] =
        std::max<std::int64_t>(0, diagnostics.nombre(sorte) - avertissements_montres);
  }
  return objet;
}

Json plan(const Modele& modele) {
  switch (normale_du_plan(modele).value_or(-1)) {
    case 2:
      return "xy";
    case 1:
      return "xz";
    case 0:
      return "yz";
    default:
      return nullptr;
  }
}

}  // namespace

std::string rapport_json(const Conversion& conversion, const Diagnostics* diagnostics,
                         std::string_view nom_modele, int statut) {
  const Modele& modele = conversion.modele;
  const TypesZab* types = conversion.types ? &*conversion.types : nullptr;
  const auto nombre_types = [&](const Regroupement TypesZab::*membre) -> Json {
    if (types == nullptr) return nullptr;
    return (types->*membre).representants.size();
  };
  Ecrivain sortie(4096 + 110 * static_cast<std::size_t>(std::max(modele.nnoe, 0)) +
                  140 * static_cast<std::size_t>(std::max(modele.napp, 0)) +
                  250 * static_cast<std::size_t>(std::max(modele.nele, 0)));
  sortie.debut_objet();
  sortie.valeur("format", "wyrzab-report");
  sortie.valeur("version", version_rapport);
  sortie.valeur("model", nom_modele);
  sortie.valeur("status", statut);
  sortie.valeur("converted", conversion.sortie.has_value());
  sortie.valeur("stop", conversion.arret
                            ? Json{{"line", conversion.arret->ligne ? Json(*conversion.arret->ligne)
                                                                    : Json(nullptr)},
                                   {"text", conversion.arret->texte}}
                            : Json(nullptr));
  sortie.valeur("counts",
                Json{{"nodes", modele.nnoe},
                     {"supports", modele.napp},
                     {"bars", modele.nele},
                     {"stress_points", modele.ncog},
                     {"support_types", nombre_types(&TypesZab::appuis)},
                     {"section_types", nombre_types(&TypesZab::sections)},
                     {"materials", nombre_types(&TypesZab::materiaux)},
                     {"warnings", diagnostics != nullptr ? diagnostics->nombre_avertissements()
                                                         : std::int64_t{0}},
                     {"out_of_format_records", conversion.hors_format.size()}});
  sortie.valeur("plane", plan(modele));
  noeuds(sortie, modele);
  appuis(sortie, modele, types);
  barres(sortie, modele, types);
  sortie.valeur("support_types", types ? types_appuis(modele, types->appuis) : Json::array());
  sortie.valeur("section_types",
                types ? types_sections(modele, types->sections, conversion.etats) : Json::array());
  sortie.valeur("materials", types ? materiaux(modele, types->materiaux) : Json::array());
  sortie.valeur("stress_points", points_contrainte(conversion));
  sortie.valeur("warnings", diagnostics != nullptr ? avertissements(*diagnostics) : Json::array());
  sortie.valeur("warnings_not_shown",
                diagnostics != nullptr ? non_montres(*diagnostics) : non_montres(Diagnostics{}));
  Json notes = Json::array();
  if (diagnostics != nullptr && conversion.arret) {
    for (const Note& note : diagnostics->notes()) {
      notes.push_back(Json{{"line", note.ligne}, {"text", note.texte}});
    }
  }
  sortie.valeur("notes", notes);
  sortie.valeur("out_of_format_records", conversion.hors_format);
  sortie.fin_objet();
  return sortie.liberer();
}

}  // namespace wyrzab
