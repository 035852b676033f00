// SPDX-License-Identifier: MIT
#include "rapport_json.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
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

// The document's text, which the library's writer puts in as it goes: it asks for room before
// each value (PutReserve), then puts the value's characters in without a check each (PutUnsafe).
// A full model's report is several megabytes of short values, so the cost per character counts:
// it is held as char8_t, which unlike char cannot stand for other objects, so that the compiler
// keeps the place written in a register rather than reading it again after each character. It is
// held in pieces of a megabyte, each given back as soon as it is copied into the string returned,
// so that the text is not held twice whole.
class Texte {
 public:
  using Ch = char;

  void reserver(std::size_t n) {
    if (static_cast<std::size_t>(fin_ - place_) < n) [[unlikely]]
      nouveau_morceau(n);
  }
  void mettre(char c) { *place_++ = static_cast<char8_t>(c); }

  // The writer's stream interface (rapidjson's Put and Flush).
  void Put(char c) {
    reserver(1);
    mettre(c);
  }
  void Flush() {}

  std::string liberer() {
    reserver(1);
    mettre('\n');
    fermer_morceau();
    std::string texte;
    texte.reserve(taille_);
    for (Morceau& morceau : morceaux_) {
      // char may read any object's bytes.
      texte.append(reinterpret_cast<const char*>(morceau.octets.get()), morceau.taille);
      morceau.octets.reset();
    }
    return texte;
  }

 private:
  static constexpr std::size_t taille_morceau = std::size_t{1} << 20;

  struct Morceau {
    std::unique_ptr<char8_t[]> octets;
    std::size_t taille = 0;  // written
  };

  void fermer_morceau() {
    if (morceaux_.empty()) return;
    Morceau& dernier = morceaux_.back();
    dernier.taille = static_cast<std::size_t>(place_ - dernier.octets.get());
    taille_ += dernier.taille;
  }
  void nouveau_morceau(std::size_t n) {
    fermer_morceau();
    const std::size_t taille = std::max(taille_morceau, n);
    morceaux_.push_back({std::make_unique_for_overwrite<char8_t[]>(taille), 0});
    place_ = morceaux_.back().octets.get();
    fin_ = place_ + taille;
  }

  std::vector<Morceau> morceaux_;
  char8_t* place_ = nullptr;  // in the last piece
  char8_t* fin_ = nullptr;
  std::size_t taille_ = 0;  // written in the pieces before the last
};

// Found by the writer through the argument's namespace, in place of its generic forms (which make
// no room and put through Put).
void PutReserve(Texte& texte, std::size_t n) {
  texte.reserver(n);
}
void PutUnsafe(Texte& texte, char c) {
  texte.mettre(c);
}

// No validation flag: the text given to the writer is made valid UTF-8 first (chaine below).
using Ecrivain = rapidjson::Writer<Texte, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                   rapidjson::CrtAllocator, rapidjson::kWriteNoFlags>;

void cle(Ecrivain& json, std::string_view nom) {
  json.Key(nom.data(), static_cast<rapidjson::SizeType>(nom.size()));
}

// Text from the model that is not UTF-8 (its name, a title) is written with one U+FFFD for each
// longest piece of a sequence that cannot be completed, or for each byte that starts none: the
// replacement the Unicode standard recommends, and that decoders (browsers among them) make.
std::string utf8_remplace(std::string_view texte) {
  constexpr std::string_view remplacement = "\xEF\xBF\xBD";
  std::string sortie;
  sortie.reserve(texte.size() + 8);
  std::size_t i = 0;
  while (i < texte.size()) {
    const auto octet = static_cast<unsigned char>(texte[i]);
    std::size_t longueur = 0;
    unsigned bas = 0x80;  // the range of the byte after the first
    unsigned haut = 0xBF;
    if (octet < 0x80) {
      longueur = 1;
    } else if (octet >= 0xC2 && octet <= 0xDF) {
      longueur = 2;
    } else if (octet >= 0xE0 && octet <= 0xEF) {
      longueur = 3;
      if (octet == 0xE0) bas = 0xA0;   // no overlong form
      if (octet == 0xED) haut = 0x9F;  // no surrogate
    } else if (octet >= 0xF0 && octet <= 0xF4) {
      longueur = 4;
      if (octet == 0xF0) bas = 0x90;   // no overlong form
      if (octet == 0xF4) haut = 0x8F;  // nothing beyond U+10FFFF
    }
    if (longueur == 0) {  // a byte that starts no sequence
      sortie += remplacement;
      ++i;
      continue;
    }
    std::size_t lus = 1;
    while (lus < longueur && i + lus < texte.size()) {
      const auto suite = static_cast<unsigned char>(texte[i + lus]);
      if (suite < bas || suite > haut) break;
      bas = 0x80;
      haut = 0xBF;
      ++lus;
    }
    if (lus == longueur) {
      sortie += texte.substr(i, lus);
    } else {
      sortie += remplacement;
    }
    i += lus;
  }
  return sortie;
}

void chaine(Ecrivain& json, std::string_view texte) {
  const bool ascii = std::all_of(texte.begin(), texte.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string remplacee = ascii ? std::string() : utf8_remplace(texte);
  const std::string_view valide = ascii ? texte : std::string_view(remplacee);
  json.String(valide.data(), static_cast<rapidjson::SizeType>(valide.size()));
}

void reel(Ecrivain& json, double valeur) {
  if (valeur == 0.0 && !std::signbit(valeur)) {  // most of a model's values (stiffness terms)
    constexpr std::string_view zero = "0.0";
    json.RawValue(zero.data(), zero.size(), rapidjson::kNumberType);
    return;
  }
  std::array<char, taille_reel_json> chiffres;  // written before it is read
  const char* fin = ecrire_reel_json(chiffres.data(), valeur);
  json.RawValue(chiffres.data(), static_cast<std::size_t>(fin - chiffres.data()),
                std::isfinite(valeur) ? rapidjson::kNumberType : rapidjson::kNullType);
}

void entier(Ecrivain& json, std::int64_t valeur) {
  json.Int64(valeur);
}

void entiers(Ecrivain& json, std::span<const std::int32_t> valeurs) {
  json.StartArray();
  for (const std::int32_t valeur : valeurs) json.Int(valeur);
  json.EndArray();
}

// A line number, or null for what received no record.
void ligne(Ecrivain& json, std::int64_t numero) {
  if (numero > 0) {
    json.Int64(numero);
  } else {
    json.Null();
  }
}

// A type number, or null for none.
void type_ou_nul(Ecrivain& json, std::int32_t type) {
  ligne(json, type);
}

constexpr std::array<std::string_view, 6> noms_degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
constexpr std::array<std::string_view, 6> noms_section{"ax", "ay", "az", "ix", "iy", "iz"};
constexpr std::array<std::string_view, 4> noms_materiau{"er", "mu", "poids", "dila"};

template <typename Nom, std::size_t N>
void valeurs_nommees(Ecrivain& json, const std::array<Nom, N>& noms,
                     std::span<const double> valeurs) {
  json.StartObject();
  for (std::size_t k = 0; k < N && k < valeurs.size(); ++k) {
    cle(json, noms[k]);
    reel(json, valeurs[k]);
  }
  json.EndObject();
}

std::int32_t type_du_rang(const Regroupement& regroupement, std::int32_t rang) {
  if (rang <= 0 || static_cast<std::size_t>(rang) > regroupement.types.size()) return 0;
  return regroupement.types[static_cast<std::size_t>(rang - 1)];
}

// What a support holds: the degrees it blocks, or its stiffness terms (upper triangle, row by
// row).
void tenue(Ecrivain& json, bool parfait, const std::array<double, 21>& carap) {
  if (parfait) {
    cle(json, "blocked");
    json.StartArray();
    for (std::size_t d = 0; d < noms_degres.size(); ++d) {
      if (carap[d] != 0.0) chaine(json, noms_degres[d]);
    }
    json.EndArray();
  } else {
    cle(json, "stiffness");
    json.StartArray();
    for (const double terme : carap) reel(json, terme);
    json.EndArray();
  }
}

// Lists of numbers per group, one after the other in one table: group g's are
// valeurs[debuts[g]] to valeurs[debuts[g + 1]]. Built by counting, then placing: two passes and
// two allocations, where a list per group would be one allocation each.
struct Listes {
  std::vector<std::size_t> debuts;
  std::vector<std::int32_t> valeurs;

  [[nodiscard]] std::span<const std::int32_t> de(std::size_t groupe) const {
    return std::span(valeurs).subspan(debuts[groupe], debuts[groupe + 1] - debuts[groupe]);
  }
};

// `parcourir(mettre)` calls mettre(g, v) for each value v of group g (0-based, below `groupes`),
// the same ones in the same order each time it is called; each group keeps that order.
template <typename Parcours>
Listes ranger(std::size_t groupes, const Parcours& parcourir) {
  Listes listes;
  listes.debuts.assign(groupes + 1, 0);
  parcourir([&](std::size_t g, std::int32_t) { ++listes.debuts[g + 1]; });
  for (std::size_t g = 1; g < listes.debuts.size(); ++g) listes.debuts[g] += listes.debuts[g - 1];
  listes.valeurs.resize(listes.debuts.back());
  std::vector<std::size_t> places(listes.debuts.begin(), listes.debuts.end() - 1);
  parcourir([&](std::size_t g, std::int32_t v) { listes.valeurs[places[g]++] = v; });
  return listes;
}

// The members of each type: the numbers of its rows, in row order.
Listes membres(const Regroupement& regroupement, std::span<const std::int32_t> numeros) {
  const std::size_t nombre = regroupement.representants.size();
  return ranger(nombre, [&](const auto& mettre) {
    for (std::size_t i = 0; i < numeros.size() && i < regroupement.types.size(); ++i) {
      const auto type = static_cast<std::size_t>(regroupement.types[i]);
      if (type > 0 && type <= nombre) mettre(type - 1, numeros[i]);
    }
  });
}

void noeuds(Ecrivain& json, const Modele& modele) {
  cle(json, "nodes");
  json.StartArray();
  const auto numeros = premiers(modele.nuno, modele.nnoe);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    json.StartObject();
    cle(json, "number");
    entier(json, numeros[i]);
    cle(json, "line");
    ligne(json, modele.lignes_noeuds[i]);
    constexpr std::array<std::string_view, 3> axes{"x", "y", "z"};
    for (std::size_t k = 0; k < axes.size(); ++k) {
      cle(json, axes[k]);
      reel(json, modele.coor[i][k]);
    }
    json.EndObject();
  }
  json.EndArray();
}

void appuis(Ecrivain& json, const Modele& modele, const TypesZab* types) {
  cle(json, "supports");
  json.StartArray();
  const auto normale = normale_du_plan(modele);
  const auto numeros = premiers(modele.nuap, modele.napp);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    const bool parfait = modele.parfait[i] != 0;
    json.StartObject();
    cle(json, "number");
    entier(json, numeros[i]);
    cle(json, "line");
    ligne(json, modele.lignes_appuis[i]);
    cle(json, "node");
    entier(json, modele.nunoap[i]);
    cle(json, "kind");
    chaine(json, nom_sorte_appui(sorte_appui(parfait, modele.carap[i], normale)));
    cle(json, "perfect");
    json.Bool(parfait);
    tenue(json, parfait, modele.carap[i]);
    cle(json, "type");
    type_ou_nul(
        json, types != nullptr ? type_du_rang(types->appuis, static_cast<std::int32_t>(i + 1)) : 0);
    json.EndObject();
  }
  json.EndArray();
}

// For each element slot, the stress points (by number) that have a line naming it, in order, a
// number not repeated right after itself. The lines are read once (a full model has a million),
// and only what is listed is kept for placing.
Listes points_des_barres(const Modele& modele, const IndexRangs& rangs_elements,
                         std::size_t barres) {
  struct Lien {
    std::int32_t barre;
    std::int32_t point;
  };
  std::vector<Lien> liens;
  // At most one link a bar for each point: room for them all, so that the list is never moved
  // as it grows (the pages not needed are never touched).
  const auto points = premiers(modele.points, modele.ncog);
  std::size_t plus = 0;
  for (const PointContrainte& point : points) {
    plus += std::min(barres, std::min(point.nuelcg.size(),
                                      static_cast<std::size_t>(std::max(point.completes, 0))));
  }
  liens.reserve(plus);
  constexpr std::int64_t aucun = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> derniers(barres, aucun);  // for each slot, the last number listed
  // The slots a point adds, gathered apart from `liens` so that the loop over its lines calls
  // nothing and keeps the look-up table in registers.
  std::vector<std::int32_t> nouvelles(barres);
  for (const PointContrainte& point : points) {
    const auto lignes =
        std::span(point.nuelcg)
            .first(std::min(point.nuelcg.size(),
                            static_cast<std::size_t>(std::max(point.completes, 0))));
    const std::int64_t numero = point.nucg;
    std::size_t n = 0;
    for (const std::int32_t element : lignes) {
      const std::int32_t rang = rangs_elements.rang(element);
      if (rang == 0) continue;
      const auto b = static_cast<std::size_t>(rang - 1);
      if (derniers[b] == numero) continue;
      derniers[b] = numero;
      nouvelles[n++] = rang - 1;  // each slot at most once per point
    }
    for (std::size_t k = 0; k < n; ++k) {
      liens.push_back({nouvelles[k], point.nucg});
    }
  }
  return ranger(barres, [&](const auto& mettre) {
    for (const Lien& lien : liens) mettre(static_cast<std::size_t>(lien.barre), lien.point);
  });
}

void barres(Ecrivain& json, const Modele& modele, const TypesZab* types) {
  const auto elements = premiers(modele.nuel, modele.nele);
  const IndexRangs rangs_noeuds(premiers(modele.nuno, modele.nnoe));
  const IndexRangs rangs_elements(elements);
  const IndexRangs rangs_sections(premiers(modele.nuelc, modele.nele));
  const IndexRangs rangs_materiaux(premiers(modele.nuelm, modele.nele));
  const Listes points = points_des_barres(modele, rangs_elements, elements.size());
  cle(json, "bars");
  json.StartArray();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto [origine, extremite] = modele.nume[i];
    json.StartObject();
    cle(json, "number");
    entier(json, elements[i]);
    cle(json, "line");
    ligne(json, modele.lignes_geometrie[i]);
    cle(json, "nodes");
    entiers(json, std::array{origine, extremite});
    cle(json, "beta");
    reel(json, modele.beta[i]);
    cle(json, "eccentricities");
    json.StartObject();
    for (const std::size_t bout : {0U, 1U}) {
      cle(json, bout == 0 ? "origin" : "end");
      json.StartArray();
      for (std::size_t k = 0; k < 3; ++k) reel(json, modele.exce[i][3 * bout + k]);
      json.EndArray();
    }
    json.EndObject();
    cle(json, "length");
    const std::int32_t a = rangs_noeuds.rang(origine);
    const std::int32_t b = rangs_noeuds.rang(extremite);
    if (a > 0 && b > 0) {
      const auto& p = modele.coor[static_cast<std::size_t>(a - 1)];
      const auto& q = modele.coor[static_cast<std::size_t>(b - 1)];
      reel(json, std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                           (q[2] - p[2]) * (q[2] - p[2])));
    } else {
      json.Null();
    }
    cle(json, "section_type");
    type_ou_nul(json, types != nullptr
                          ? type_du_rang(types->sections, rangs_sections.rang(elements[i]))
                          : 0);
    cle(json, "material");
    type_ou_nul(json, types != nullptr
                          ? type_du_rang(types->materiaux, rangs_materiaux.rang(elements[i]))
                          : 0);
    cle(json, "stress_points");
    entiers(json, points.de(i));
    json.EndObject();
  }
  json.EndArray();
}

// The beginning of a type's object: its number and its name as the zab file writes it.
void debut_type(Ecrivain& json, std::string_view prefixe, std::size_t t) {
  json.StartObject();
  cle(json, "number");
  entier(json, static_cast<std::int64_t>(t + 1));
  cle(json, "name");
  chaine(json, nom_de_type(prefixe, static_cast<std::int64_t>(t + 1)));
}

void types_appuis(Ecrivain& json, const Modele& modele, const Regroupement& regroupement) {
  const Listes par_type = membres(regroupement, premiers(modele.nuap, modele.napp));
  json.StartArray();
  for (std::size_t t = 0; t < regroupement.representants.size(); ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    const bool parfait = modele.parfait[k] != 0;
    debut_type(json, "APP", t);
    cle(json, "perfect");
    json.Bool(parfait);
    tenue(json, parfait, modele.carap[k]);
    cle(json, "members");
    entiers(json, par_type.de(t));
    json.EndObject();
  }
  json.EndArray();
}

void types_sections(Ecrivain& json, const Modele& modele, const Regroupement& regroupement,
                    std::span<const EtatContrainte> etats) {
  const std::size_t nombre = regroupement.representants.size();
  const Listes par_type = membres(regroupement, premiers(modele.nuelc, modele.nele));
  const Listes points = ranger(nombre, [&](const auto& mettre) {
    for (const EtatContrainte& etat : etats) {
      const auto type = static_cast<std::size_t>(etat.type);
      if (type > 0 && type <= nombre) {
        mettre(type - 1, modele.points[static_cast<std::size_t>(etat.point - 1)].nucg);
      }
    }
  });
  json.StartArray();
  for (std::size_t t = 0; t < nombre; ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    debut_type(json, "SEC", t);
    cle(json, "values");
    valeurs_nommees(json, noms_section, modele.carac[k]);
    cle(json, "members");
    entiers(json, par_type.de(t));
    cle(json, "states");
    entiers(json, points.de(t));
    json.EndObject();
  }
  json.EndArray();
}

void materiaux(Ecrivain& json, const Modele& modele, const Regroupement& regroupement) {
  const Listes par_type = membres(regroupement, premiers(modele.nuelm, modele.nele));
  json.StartArray();
  for (std::size_t t = 0; t < regroupement.representants.size(); ++t) {
    const auto k = static_cast<std::size_t>(regroupement.representants[t] - 1);
    debut_type(json, "MAT", t);
    cle(json, "values");
    valeurs_nommees(json, noms_materiau, modele.caram[k]);
    cle(json, "members");
    entiers(json, par_type.de(t));
    json.EndObject();
  }
  json.EndArray();
}

void points_contrainte(Ecrivain& json, const Conversion& conversion) {
  const Modele& modele = conversion.modele;
  const auto& etats = conversion.etats;
  std::size_t suivant = 0;
  const auto points = premiers(modele.points, modele.ncog);
  json.StartArray();
  for (std::size_t p = 0; p < points.size(); ++p) {
    const PointContrainte& point = points[p];
    json.StartObject();
    cle(json, "number");
    entier(json, point.nucg);
    cle(json, "lines");
    entier(json, point.completes);
    cle(json, "state");
    if (suivant < etats.size() && static_cast<std::size_t>(etats[suivant].point) == p + 1) {
      const EtatContrainte& trouve = etats[suivant];
      const auto l = static_cast<std::size_t>(trouve.ligne - 1);
      json.StartObject();
      cle(json, "section_type");
      entier(json, trouve.type);
      cle(json, "line");
      entier(json, trouve.ligne);
      cle(json, "element");
      if (l < point.nuelcg.size()) {
        entier(json, point.nuelcg[l]);
      } else {
        json.Null();
      }
      if (suivant < conversion.valeurs_etats.size()) {
        cle(json, "values");
        valeurs_nommees(json, noms_contrainte, conversion.valeurs_etats[suivant]);
      }
      json.EndObject();
      ++suivant;
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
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

// A line and a text: a stop, a note.
void place(Ecrivain& json, std::optional<std::int64_t> numero, std::string_view texte) {
  json.StartObject();
  cle(json, "line");
  if (numero) {
    entier(json, *numero);
  } else {
    json.Null();
  }
  cle(json, "text");
  chaine(json, texte);
  json.EndObject();
}

// Each warning with the nodes and bars it names (the marks that carry its text).
void avertissements(Ecrivain& json, const Diagnostics& diagnostics) {
  std::multimap<std::string_view, const Marque*> par_texte;
  const MarquesDessin marques = diagnostics.marques();
  for (const Marque& marque : marques.marques) par_texte.emplace(marque.texte, &marque);
  std::vector<std::int32_t> noeuds_nommes;
  std::vector<std::int32_t> barres_nommees;
  json.StartArray();
  for (const auto& a : diagnostics.liste_avertissements()) {
    noeuds_nommes.clear();
    barres_nommees.clear();
    const auto [debut, fin] = par_texte.equal_range(a.texte);
    for (auto m = debut; m != fin; ++m) {
      (m->second->objet == Marque::Objet::noeud ? noeuds_nommes : barres_nommees)
          .push_back(m->second->numero);
    }
    json.StartObject();
    cle(json, "line");
    entier(json, a.ligne);
    cle(json, "kind");
    chaine(json, nom_sorte(a.sorte));
    cle(json, "text");
    chaine(json, a.texte);
    cle(json, "nodes");
    entiers(json, noeuds_nommes);
    cle(json, "bars");
    entiers(json, barres_nommees);
    cle(json, "note");
    if (a.note != nullptr) {
      place(json, a.note->ligne, a.note->texte);
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
}

void non_montres(Ecrivain& json, const Diagnostics& diagnostics) {
  json.StartObject();
  for (std::size_t s = 0; s < sortes_avertissements; ++s) {
    const auto sorte = static_cast<SorteAvertissement>(s);
    cle(json, nom_sorte(sorte));
    entier(json, std::max<std::int64_t>(0, diagnostics.nombre(sorte) - avertissements_montres));
  }
  json.EndObject();
}

void plan(Ecrivain& json, const Modele& modele) {
  constexpr std::array<std::string_view, 3> plans{"yz", "xz", "xy"};  // by normal axis
  const auto normale = normale_du_plan(modele);
  if (normale && *normale >= 0 && *normale < 3) {
    chaine(json, plans[static_cast<std::size_t>(*normale)]);
  } else {
    json.Null();
  }
}

void comptes(Ecrivain& json, const Conversion& conversion, const Diagnostics* diagnostics) {
  const Modele& modele = conversion.modele;
  const TypesZab* types = conversion.types ? &*conversion.types : nullptr;
  const auto nombre_types = [&](const Regroupement TypesZab::*membre) {
    if (types == nullptr) return json.Null();
    return json.Uint64((types->*membre).representants.size());
  };
  json.StartObject();
  cle(json, "nodes");
  entier(json, modele.nnoe);
  cle(json, "supports");
  entier(json, modele.napp);
  cle(json, "bars");
  entier(json, modele.nele);
  cle(json, "stress_points");
  entier(json, modele.ncog);
  cle(json, "support_types");
  nombre_types(&TypesZab::appuis);
  cle(json, "section_types");
  nombre_types(&TypesZab::sections);
  cle(json, "materials");
  nombre_types(&TypesZab::materiaux);
  cle(json, "warnings");
  entier(json, diagnostics != nullptr ? diagnostics->nombre_avertissements() : 0);
  cle(json, "out_of_format_records");
  json.Uint64(conversion.hors_format.size());
  json.EndObject();
}

char* ecrire(char* p, std::string_view texte) {
  return std::copy(texte.begin(), texte.end(), p);
}

// The shortest form of most of a model's values, found directly: std::to_chars's general search
// costs hundreds of instructions a value, and a full model has hundreds of thousands. For
// 0 <= valeur < 1e15 written with at most 15 digits from 0.0001 on, whole or with d decimals:
// the fewest d for which m = round(valeur * 10^d) gives back valeur as m / 10^d (a division of
// two exact doubles, rounded as reading "m e-d" rounds). That m is the shortest form's: decimals
// of 15 digits lie further apart than the doubles that read back as one value, and valeur * 10^d
// is within 0.25 of it. Nothing (nullptr) for the others.
char* peu_de_chiffres(char* p, double valeur) {
  if (valeur == 0.0) {
    return ecrire(p, "0.0");
  }
  constexpr double limite = 1e15;  // 15 digits before the point
  if (valeur < limite && static_cast<double>(static_cast<std::int64_t>(valeur)) == valeur) {
    p = std::to_chars(p, p + 16, static_cast<std::int64_t>(valeur)).ptr;
    return ecrire(p, ".0");
  }
  constexpr double plus_petit = 1e-4;  // below, the exponent form
  if (!(valeur >= plus_petit && valeur < limite)) return nullptr;
  static constexpr std::array<double, 20> puissances{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                     1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                     1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  for (std::size_t d = 1; d < puissances.size(); ++d) {
    const double produit = valeur * puissances[d];
    if (produit >= limite) return nullptr;
    // Rounded half up: below 1e15, adding 0.5 is exact, and the test below settles any doubt.
    const auto m =
        static_cast<std::int64_t>(produit + 0.5);  // NOLINT(bugprone-incorrect-roundings)
    if (static_cast<double>(m) / puissances[d] != valeur) continue;
    std::array<char, 16> chiffres{};
    const char* fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), m).ptr;
    const auto n = static_cast<std::size_t>(fin - chiffres.data());
    if (n > d) {  // dig.its
      std::memcpy(p, chiffres.data(), n - d);
      p += n - d;
      *p++ = '.';
      std::memcpy(p, fin - d, d);
      return p + d;
    }
    *p++ = '0';  // 0.[000]digits
    *p++ = '.';
    std::memset(p, '0', d - n);
    p += d - n;
    std::memcpy(p, chiffres.data(), n);
    return p + n;
  }
  return nullptr;
}

}  // namespace

char* ecrire_reel_json(char* debut, double valeur) {
  char* p = debut;
  if (!std::isfinite(valeur)) {
    return ecrire(p, "null");
  }
  if (std::signbit(valeur)) {
    *p++ = '-';
    valeur = -valeur;
  }
  if (char* fin = peu_de_chiffres(p, valeur)) return fin;
  // The shortest digits that read back as `valeur`, d.ddde±x, taken apart into digits and the
  // place of the decimal point, then laid out as below.
  std::array<char, 32> forme{};
  const char* fin_forme = std::to_chars(forme.data(), forme.data() + forme.size(), valeur,
                                        std::chars_format::scientific)
                              .ptr;
  std::array<char, 17> chiffres{};
  int k = 0;
  const char* e = forme.data();
  for (; *e != 'e'; ++e) {
    if (*e != '.') chiffres[static_cast<std::size_t>(k++)] = *e;
  }
  int exposant = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), fin_forme, exposant);
  const int n = exposant + 1;  // digits before the decimal point
  const auto copier = [&](int de, int a) {
    std::memcpy(p, chiffres.data() + de, static_cast<std::size_t>(a - de));
    p += a - de;
  };
  // Up to 15 digits before the point, written out (an integer keeps ".0", so that it reads as a
  // real); from 1e-4 on, as 0.000ddd; otherwise d.ddde+xx or d.ddde-xx, with two exponent digits
  // at least.
  if (k <= n && n <= 15) {
    copier(0, k);
    std::memset(p, '0', static_cast<std::size_t>(n - k));
    p += n - k;
    return ecrire(p, ".0");
  }
  if (0 < n && n <= 15) {
    copier(0, n);
    *p++ = '.';
    copier(n, k);
    return p;
  }
  if (-4 < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-n));
    p += -n;
    copier(0, k);
    return p;
  }
  copier(0, 1);
  if (k > 1) {
    *p++ = '.';
    copier(1, k);
  }
  *p++ = 'e';
  *p++ = exposant < 0 ? '-' : '+';
  const int x = std::abs(exposant);
  if (x < 10) *p++ = '0';
  return std::to_chars(p, p + 3, x).ptr;
}

std::string rapport_json(const Conversion& conversion, const Diagnostics* diagnostics,
                         std::string_view nom_modele, int statut) {
  const Modele& modele = conversion.modele;
  const TypesZab* types = conversion.types ? &*conversion.types : nullptr;
  Texte texte;
  Ecrivain json(texte);
  json.StartObject();
  cle(json, "format");
  chaine(json, "wyrzab-report");
  cle(json, "version");
  entier(json, version_rapport);
  cle(json, "model");
  chaine(json, nom_modele);
  cle(json, "status");
  entier(json, statut);
  cle(json, "converted");
  json.Bool(conversion.sortie.has_value());
  cle(json, "stop");
  if (conversion.arret) {
    place(json, conversion.arret->ligne, conversion.arret->texte);
  } else {
    json.Null();
  }
  cle(json, "counts");
  comptes(json, conversion, diagnostics);
  cle(json, "plane");
  plan(json, modele);
  noeuds(json, modele);
  appuis(json, modele, types);
  barres(json, modele, types);
  cle(json, "support_types");
  if (types != nullptr) {
    types_appuis(json, modele, types->appuis);
  } else {
    entiers(json, {});
  }
  cle(json, "section_types");
  if (types != nullptr) {
    types_sections(json, modele, types->sections, conversion.etats);
  } else {
    entiers(json, {});
  }
  cle(json, "materials");
  if (types != nullptr) {
    materiaux(json, modele, types->materiaux);
  } else {
    entiers(json, {});
  }
  cle(json, "stress_points");
  points_contrainte(json, conversion);
  cle(json, "warnings");
  if (diagnostics != nullptr) {
    avertissements(json, *diagnostics);
  } else {
    entiers(json, {});
  }
  cle(json, "warnings_not_shown");
  non_montres(json, diagnostics != nullptr ? *diagnostics : Diagnostics{});
  cle(json, "notes");
  json.StartArray();
  if (diagnostics != nullptr && conversion.arret) {
    for (const Note& note : diagnostics->notes()) place(json, note.ligne, note.texte);
  }
  json.EndArray();
  cle(json, "out_of_format_records");
  json.StartArray();
  for (const std::int64_t enregistrement : conversion.hors_format) entier(json, enregistrement);
  json.EndArray();
  json.EndObject();
  return texte.liberer();
}

}  // namespace wyrzab
