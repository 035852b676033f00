// SPDX-License-Identifier: MIT
#include "ecrire_donnees_zab.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "champs_zab.h"
#include "console.h"
#include "diagnostics.h"
#include "ligne_contrainte.h"
#include "modele.h"
#include "regroupements.h"
#include "tache_a_cote.h"
#include "uti_divers.h"

namespace wyrzab {

namespace {

std::size_t taille(int compte) {
  return static_cast<std::size_t>(std::max(compte, 0));
}

// The model's tables cut to their counts: a section met twice may leave longer tables behind.
template <typename T>
std::span<const T> premiers(const std::vector<T>& tableau, int compte) {
  return std::span<const T>(tableau).first(taille(compte));
}

using Six = ValeursContrainte;

// A stress state and its six values.
struct EtatValeurs {
  EtatContrainte etat;
  Six valeurs{};
};

// The stress states of each section type, in point order.
class EtatsParType {
 public:
  EtatsParType(const std::vector<EtatContrainte>& etats, std::span<const Six> valeurs,
               std::size_t nombre_types)
      : debuts_(nombre_types + 1, 0) {
    etats_.reserve(etats.size());
    for (std::size_t i = 0; i < etats.size(); ++i) {
      etats_.push_back({etats[i], valeurs[i]});
      ++debuts_[static_cast<std::size_t>(etats[i].type)];
    }
    std::partial_sum(debuts_.begin(), debuts_.end(), debuts_.begin());
    std::stable_sort(etats_.begin(), etats_.end(), [](const EtatValeurs& a, const EtatValeurs& b) {
      return a.etat.type < b.etat.type;
    });
  }

  [[nodiscard]] std::span<const EtatValeurs> du_type(std::int32_t type) const {
    const auto t = static_cast<std::size_t>(type);
    return std::span<const EtatValeurs>(etats_).subspan(debuts_[t - 1],
                                                        debuts_[t] - debuts_[t - 1]);
  }
  [[nodiscard]] std::size_t nombre() const { return etats_.size(); }

 private:
  std::vector<std::size_t> debuts_;  // index t-1: where the states of type t start
  std::vector<EtatValeurs> etats_;
};

struct Numerotations {
  Regroupement appuis;
  Regroupement sections;
  Regroupement materiaux;
  EtatsParType etats;
  std::size_t excentrements_origine = 0;
  std::size_t excentrements_extremite = 0;
};

bool excentre(std::span<const double, 3> excentrement) {
  return uti_norme_euclidienne_d(excentrement) != 0.0;
}

std::span<const double, 3> origine(const std::array<double, 6>& exce) {
  return std::span<const double, 6>(exce).first<3>();
}
std::span<const double, 3> extremite(const std::array<double, 6>& exce) {
  return std::span<const double, 6>(exce).last<3>();
}

Numerotations numeroter(TypesModele types_modele, TypesSections types,
                        std::span<const Six> valeurs) {
  const std::size_t nombre_types = types.sections.representants.size();
  EtatsParType etats(types.etats, valeurs, nombre_types);
  return {std::move(types_modele.appuis),     std::move(types.sections),
          std::move(types_modele.materiaux),  std::move(etats),
          types_modele.excentrements_origine, types_modele.excentrements_extremite};
}

// Every record has a fixed length, so the size of the elements with their eccentricities, and
// that of the file, are known before they are written (an elastic support type, the longer kind,
// is counted for every support type).
std::size_t taille_des_elements(const Modele& modele, const Numerotations& numeros) {
  return 124 + 76 * taille(modele.nele) + 224 +
         64 * (numeros.excentrements_origine + numeros.excentrements_extremite);
}

// The rows of a stress state: names before values, three to a row, each value in E15.8 after
// two blanks; then the names and the zeros of the values that no stress line gives.
constexpr std::size_t valeurs_par_rangee = 3;
constexpr std::array<std::size_t, valeurs_par_rangee> blancs_avant_nom{8, 14, 15};
constexpr std::string_view noms_etat_fixes = "$        sfx              smy               smz ";
constexpr std::string_view valeurs_etat_fixes = "         0                0                  0 ";

// CR LF, which ends every record; and the width of a type's number ("APP00001").
constexpr std::size_t crlf = 2;
constexpr int chiffres_type = 5;

// The bytes of one state as ecrire_etat_contrainte writes it, CR LF ending every row.
constexpr std::size_t octets_etat_contrainte() {
  std::size_t octets = noms_etat_fixes.size() + valeurs_etat_fixes.size() + 2 * crlf;
  for (std::size_t k = 0; k < noms_contrainte.size(); ++k) {
    const std::size_t colonne = k % valeurs_par_rangee;
    // "$" and " " around the names, and the ends of the rows of names and of values.
    if (colonne == 0) octets += 2 + 2 * crlf;
    octets += blancs_avant_nom[colonne] + noms_contrainte[k].size() + 2 + 15;
  }
  return octets;
}

// Values in E15.8, each after two blanks, then the end of the record.
void valeurs_en_ligne(SortieZab& sortie, std::span<const double> valeurs) {
  for (const double valeur : valeurs) sortie.blancs(2).e(valeur, 15, 8);
  sortie.fin();
}
void trois_valeurs(SortieZab& sortie, std::span<const double, 3> valeurs) {
  valeurs_en_ligne(sortie, valeurs);
}

// An Fw.d field that might write its value further off than a relative 1e-4 is read back from
// the output, and a warning names the value at its input line. (An E field of five or more digits
// is always within 5e-5, so only the fixed-point fields are looked at.)
struct ControleArrondi {
  Diagnostics* diagnostics = nullptr;

  // `lignes[i]`: the input line of the value's record; `quoi()`: what the value is.
  void f(SortieZab& sortie, double valeur, int w, int d, const std::vector<std::int64_t>& lignes,
         std::size_t i, const auto& quoi) const {
    sortie.f(valeur, w, d);
    if (diagnostics != nullptr && peut_s_ecarter(valeur, d)) {
      lire_le_champ(sortie.octets(), valeur, w, lignes, i, quoi);
    }
  }

  // The field of `valeur` that ends `fin` bytes before the end of the output written so far.
  void lire_le_champ(std::string_view octets, double valeur, int w,
                     const std::vector<std::int64_t>& lignes, std::size_t i, const auto& quoi,
                     std::size_t fin = 0) const {
    const auto champ = octets.substr(octets.size() - fin - colonnes(w), colonnes(w));
    if (auto ecart = ecart_d_arrondi(valeur, champ)) {
      const std::int64_t ligne = i < lignes.size() ? lignes[i] : 0;
      diagnostics->avertir(SorteAvertissement::arrondi, ligne, quoi() + ": " + *ecart);
    }
  }

  static std::size_t colonnes(int w) { return static_cast<std::size_t>(std::max(w, 0)); }
};

void ecrire_entete(SortieZab& sortie) {
  sortie.texte("MODELE").fin();
  sortie.texte("TITRE ' ZAB - MODELE ............'").fin();
}

// The coordinates of the node record just written (before its CR LF), each a field of 12 after
// two blanks.
void controler_coordonnees(const SortieZab& sortie, const Modele& modele, std::size_t i,
                           const ControleArrondi& controle) {
  constexpr std::array<std::string_view, 3> axes{"x", "y", "z"};
  const auto& coor = modele.coor[i];
  for (std::size_t k = 0; k < 3; ++k) {
    if (!peut_s_ecarter(coor[k], 5)) continue;
    controle.lire_le_champ(
        sortie.octets(), coor[k], 12, modele.lignes_noeuds, i,
        [&] { return std::string(axes[k]) + " of node " + en_chiffres(modele.nuno[i]); },
        2 + 14 * (2 - k));
  }
}

// The nodes with a coordinate that might be written off, in one pass with one branch per node:
// nearly always none. The magnitudes of positive doubles order as their bits do, so a non-zero
// magnitude below the threshold is one unsigned comparison.
std::vector<std::size_t> noeuds_a_controler(const Modele& modele) {
  constexpr std::uint64_t sans_signe = ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t seuil = std::bit_cast<std::uint64_t>(6e-2);  // 6000 units of 1e-5
  const auto petite = [](double v) -> unsigned {
    return (std::bit_cast<std::uint64_t>(v) & sans_signe) - 1 < seuil - 1 ? 1 : 0;
  };
  std::vector<std::size_t> noeuds;
  for (std::size_t i = 0; i < taille(modele.nnoe); ++i) {
    const auto& c = modele.coor[i];
    if ((petite(c[0]) | petite(c[1]) | petite(c[2])) != 0) noeuds.push_back(i);
  }
  return noeuds;
}

void ecrire_noeuds(SortieZab& sortie, const Modele& modele, const ControleArrondi& controle) {
  const auto a_controler =
      controle.diagnostics != nullptr ? noeuds_a_controler(modele) : std::vector<std::size_t>{};
  auto suivant = a_controler.begin();
  sortie.fin().texte(" NOEUDS REPERE GLOBAL  ").i(modele.nnoe, 10).fin();
  sortie.texte("$    noeud         x              y             z").fin();
  for (std::size_t i = 0; i < taille(modele.nnoe); ++i) {
    sortie.blancs(1).i(modele.nuno[i], 10);
    for (const double c : modele.coor[i]) sortie.blancs(2).f(c, 12, 5);
    sortie.fin();
    if (suivant != a_controler.end() && *suivant == i) {
      controler_coordonnees(sortie, modele, i, controle);
      ++suivant;
    }
  }
}

// A blocking flag truncated toward zero; beyond the field's digits it only has to stay beyond.
std::int64_t tronquer(double valeur) {
  constexpr double limite = 1e9;
  const double tronquee = std::trunc(valeur);
  if (!(std::abs(tronquee) < limite)) return tronquee < 0 ? -1 : 10;
  return static_cast<std::int64_t>(tronquee);
}

void ecrire_appui_parfait(SortieZab& sortie, std::int32_t type,
                          const std::array<double, 21>& carap) {
  sortie.fin().texte("APPUI PARFAIT APP").i(type, chiffres_type, chiffres_type).fin();
  for (std::size_t c = 0; c < 6; ++c) sortie.blancs(2).i(tronquer(carap[c]), 1);
  sortie.fin();
}

// The upper triangle row by row in 13-column cells (a blank and E12.5): row r starts under its
// diagonal column.
constexpr std::string_view titre_appui_rigidite = "APPUI RIGIDITE APP";
constexpr int degres_appui = 6;
constexpr int cellule_rigidite = 13;

void ecrire_appui_rigidite(SortieZab& sortie, std::int32_t type,
                           const std::array<double, 21>& carap) {
  sortie.texte(titre_appui_rigidite).i(type, chiffres_type, chiffres_type).fin();
  std::size_t terme = 0;
  for (int ligne = 0; ligne < degres_appui; ++ligne) {
    sortie.blancs(cellule_rigidite * ligne);
    for (int colonne = ligne; colonne < degres_appui; ++colonne) {
      sortie.blancs(1).e(carap[terme++], cellule_rigidite - 1, 5);
    }
    sortie.fin();
  }
}

// The bytes of a support type as ecrire_appui_rigidite writes it: the longer kind, counted for
// every support type.
constexpr std::size_t octets_type_appui() {
  constexpr std::size_t cellules = degres_appui;
  // Every row is six cells wide: its blanks stand for the cells below the diagonal.
  return titre_appui_rigidite.size() + std::size_t{chiffres_type} + crlf +
         cellules * (cellules * std::size_t{cellule_rigidite} + crlf);
}

void ecrire_types_appuis(SortieZab& sortie, const Modele& modele, const Regroupement& appuis) {
  std::int32_t type = 0;
  for (const std::int32_t representant : appuis.representants) {
    const auto k = static_cast<std::size_t>(representant - 1);
    ++type;
    if (modele.parfait[k] != 0) {
      ecrire_appui_parfait(sortie, type, modele.carap[k]);
    } else {
      ecrire_appui_rigidite(sortie, type, modele.carap[k]);
    }
  }
}

// A row of up to three names over the values below them: "$        tfx              tfy ...".
void noms_en_ligne(SortieZab& sortie, std::span<const std::string_view> noms) {
  sortie.texte("$");
  for (std::size_t k = 0; k < noms.size(); ++k)
    sortie.blancs(static_cast<int>(blancs_avant_nom[k])).texte(noms[k]);
  sortie.texte(" ").fin();
}

// The stresses of a line in rows of three under their names, then the rows no line gives.
void ecrire_etat_contrainte(SortieZab& sortie, const Six& caracg) {
  static_assert(std::tuple_size_v<Six> == noms_contrainte.size());
  for (std::size_t k = 0; k < caracg.size(); k += valeurs_par_rangee) {
    const std::size_t n = std::min(valeurs_par_rangee, caracg.size() - k);
    noms_en_ligne(sortie, std::span(noms_contrainte).subspan(k, n));
    valeurs_en_ligne(sortie, std::span(caracg).subspan(k, n));
  }
  sortie.texte(noms_etat_fixes).fin();
  sortie.texte(valeurs_etat_fixes).fin();
}

// A section type: its title with its count of states, then three rows of names over three values
// each (areas, inertias, and the zeros of the eccentricities), then its states.
constexpr std::string_view titre_section = "SECTION TYPE SEC";
constexpr std::string_view apres_type_section = " 0 ";
constexpr int chiffres_etats = 2;
constexpr std::array<std::string_view, 3> noms_section{
    "$        ax              ay               az ",
    "$        ix              iy               iz ",
    "$        ey              ez               em "};

void ecrire_type_section(SortieZab& sortie, const Modele& modele, std::int32_t type,
                         std::size_t representant, std::span<const EtatValeurs> etats) {
  constexpr std::array<double, 3> ssup{0.0, 0.0, 0.0};
  const std::span<const double, 6> carac(modele.carac[representant]);
  sortie.fin().texte(titre_section).i(type, chiffres_type, chiffres_type).texte(apres_type_section);
  sortie.i(static_cast<std::int64_t>(etats.size()), chiffres_etats).fin();
  sortie.texte(noms_section[0]).fin();
  trois_valeurs(sortie, carac.first<3>());
  sortie.texte(noms_section[1]).fin();
  trois_valeurs(sortie, carac.last<3>());
  sortie.texte(noms_section[2]).fin();
  trois_valeurs(sortie, ssup);
  for (const auto& etat : etats) ecrire_etat_contrainte(sortie, etat.valeurs);
}

// The bytes of a section type as ecrire_type_section writes it, its states apart: each value in
// E15.8 after two blanks (valeurs_en_ligne).
constexpr std::size_t octets_type_section() {
  std::size_t octets = crlf + titre_section.size() + std::size_t{chiffres_type} +
                       apres_type_section.size() + std::size_t{chiffres_etats} + crlf;
  for (const std::string_view noms : noms_section) {
    octets += noms.size() + crlf + valeurs_par_rangee * (2 + 15) + crlf;
  }
  return octets;
}

void ecrire_types_sections(SortieZab& sortie, const Modele& modele, const Numerotations& numeros) {
  std::int32_t type = 0;
  for (const std::int32_t representant : numeros.sections.representants) {
    ++type;
    ecrire_type_section(sortie, modele, type, static_cast<std::size_t>(representant - 1),
                        numeros.etats.du_type(type));
  }
}

// A material: its title, the names of its columns, its values, its three coefficients.
constexpr std::string_view titre_materiau = "MATERIAU MAT";
constexpr std::string_view apres_type_materiau = " 3";
constexpr std::string_view colonnes_materiau =
    "$ fluage  module  retrait       er          mu    poids       dila     ... psup";
constexpr std::string_view debut_valeurs_materiau = "     0       0       0 ";
constexpr int blancs_coefficients = 40;

// A material's rounded value is shown at the material record its type was taken from.
void ecrire_materiaux(SortieZab& sortie, const Modele& modele, const Regroupement& materiaux,
                      const ControleArrondi& controle) {
  std::int32_t materiau = 0;
  for (const std::int32_t representant : materiaux.representants) {
    const auto k = static_cast<std::size_t>(representant - 1);
    const auto& caram = modele.caram[k];
    ++materiau;
    const auto quoi = [&](std::string_view valeur) {
      return [&modele, k, valeur] {
        return std::string(valeur) + " of the material of element " + en_chiffres(modele.nuelm[k]);
      };
    };
    sortie.fin().texte(titre_materiau).i(materiau, chiffres_type, chiffres_type);
    sortie.texte(apres_type_materiau).fin();
    sortie.texte(colonnes_materiau).fin();
    sortie.texte(debut_valeurs_materiau).e(caram[0], 15, 8);
    controle.f(sortie, caram[1], 8, 3, modele.lignes_materiaux, k, quoi("mu"));
    controle.f(sortie, caram[2], 10, 5, modele.lignes_materiaux, k, quoi("poids"));
    sortie.e(caram[3], 15, 8).fin();
    sortie.blancs(blancs_coefficients).f(1.0, 8, 3).f(1.0, 8, 3).f(1.0, 8, 3).fin();
  }
}

// The bytes of a material as ecrire_materiaux writes it: the fields of its values (E15.8, F8.3,
// F10.5, E15.8) and of its three coefficients (F8.3) as written above.
constexpr std::size_t octets_materiau() {
  return crlf + titre_materiau.size() + std::size_t{chiffres_type} + apres_type_materiau.size() +
         crlf + colonnes_materiau.size() + crlf + debut_valeurs_materiau.size() + 15 + 8 + 10 + 15 +
         crlf + std::size_t{blancs_coefficients} + 3 * std::size_t{8} + crlf;
}

// The number of the record at a 1-based slot; a slot of 0 (no record, which the reference check
// rules out) gives 0.
std::int32_t numero_du_rang(const Regroupement& regroupement, std::int32_t rang) {
  return rang == 0 ? 0 : regroupement.types[static_cast<std::size_t>(rang - 1)];
}

void ecrire_elements(SortieZab& sortie, const Modele& modele, const Numerotations& numeros) {
  const IndexRangs rangs_sections(premiers(modele.nuelc, modele.nele));
  const IndexRangs rangs_materiaux(premiers(modele.nuelm, modele.nele));
  sortie.fin().texte("ELEMENTS COURANTS INDIVIDUALISES ").i(modele.nele, 10).fin();
  sortie.texte("$   numero      noeud deb    noeud fin         Beta      materiau   section").fin();
  for (std::size_t i = 0; i < taille(modele.nele); ++i) {
    const std::int32_t element = modele.nuel[i];
    const std::int32_t irs = rangs_sections.rang(element);
    const std::int32_t irm = rangs_materiaux.rang(element);
    sortie.blancs(1).i(element, 10).blancs(1).i(modele.nume[i][0], 10);
    sortie.blancs(1).i(modele.nume[i][1], 10).blancs(8).e(modele.beta[i], 15, 8);
    sortie.blancs(1).texte("MAT").i(numero_du_rang(numeros.materiaux, irm), 5, 5);
    sortie.blancs(1).texte("SEC").i(numero_du_rang(numeros.sections, irs), 5, 5).fin();
  }
}

struct BlocExcentrements {
  std::string_view titre;
  std::string_view colonnes;
  std::span<const double, 3> (*valeurs)(const std::array<double, 6>&);
};

constexpr BlocExcentrements bloc_origine{"EXCENTREMENTS ORIGINE VARIABLES GLOBAL",
                                         "$    element          x                y               z",
                                         origine};
constexpr BlocExcentrements bloc_extremite{
    "EXCENTREMENTS EXTREMITE VARIABLES GLOBAL",
    "$        element      x                y               z", extremite};

void ecrire_excentrements(SortieZab& sortie, const Modele& modele, const BlocExcentrements& bloc,
                          std::size_t nombre) {
  if (nombre == 0) return;
  sortie.fin().texte(bloc.titre).i(static_cast<std::int64_t>(nombre), 10).fin();
  sortie.texte(bloc.colonnes).fin();
  for (std::size_t i = 0; i < taille(modele.nele); ++i) {
    const auto valeurs = bloc.valeurs(modele.exce[i]);
    if (!excentre(valeurs)) continue;
    sortie.blancs(1).i(modele.nuel[i], 10);
    trois_valeurs(sortie, valeurs);
  }
}

void ecrire_fin(SortieZab& sortie, const Modele& modele, const Regroupement& appuis) {
  sortie.texte("FIN").fin().texte("PHASES").fin();
  sortie.fin().texte("PLACER APPUIS ").i(modele.napp, 10).fin();
  for (std::size_t i = 0; i < taille(modele.napp); ++i) {
    sortie.blancs(2).texte("APP").i(appuis.types[i], 5, 5);
    sortie.blancs(2).i(modele.nunoap[i], 10).texte(" 0 0 0 0 0 0").fin();
  }
  sortie.fin().texte("ACTI ELEM POIDS ").fin();
  sortie.texte("FIN").fin();
}

std::size_t taille_du_fichier(const Modele& modele, const Numerotations& numeros) {
  return 44 + 88 + 55 * taille(modele.nnoe) +
         octets_type_appui() * numeros.appuis.representants.size() +
         octets_type_section() * numeros.sections.representants.size() +
         octets_etat_contrainte() * numeros.etats.nombre() +
         octets_materiau() * numeros.materiaux.representants.size() +
         taille_des_elements(modele, numeros) + 66 + 36 * taille(modele.napp);
}

}  // namespace

void verifier_references(const Modele& modele, Console& console) {
  const IndexRangs rangs_sections(premiers(modele.nuelc, modele.nele));
  const IndexRangs rangs_materiaux(premiers(modele.nuelm, modele.nele));
  const auto elements = premiers(modele.nuel, modele.nele);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // The stop points at the element's geometry record, when the reader noted it.
    const std::int64_t ligne = i < modele.lignes_geometrie.size() ? modele.lignes_geometrie[i] : 0;
    const LigneEntree place = ligne > 0 ? LigneEntree(ligne) : std::nullopt;
    if (rangs_sections.rang(elements[i]) == 0) {
      console.arreter(place, "pas de section pour l element", elements[i]);
    }
    if (rangs_materiaux.rang(elements[i]) == 0) {
      console.arreter(place, "pas de materiau pour l element", elements[i]);
    }
  }
}

TypesSections chercher_types_sections(const Modele& modele) {
  TypesSections types{regrouper(premiers(modele.carac, modele.nele)), {}};
  types.etats = chercher_etats_contrainte(premiers(modele.nuelc, modele.nele), types.sections,
                                          premiers(modele.points, modele.ncog), modele.nele);
  return types;
}

TypesModele chercher_types_modele(const Modele& modele) {
  TypesModele types{regrouper(premiers(modele.carap, modele.napp)),
                    regrouper(premiers(modele.caram, modele.nele))};
  for (const auto& exce : premiers(modele.exce, modele.nele)) {
    types.excentrements_origine += excentre(origine(exce)) ? 1 : 0;
    types.excentrements_extremite += excentre(extremite(exce)) ? 1 : 0;
  }
  return types;
}

// The elements and their eccentricities give no warning: they are written apart, on a second thread
// where there is one, and joined to the rest, whose last record has ended.
DonneesZab ecrire_donnees_zab(const Modele& modele, TypesSections types, TypesModele types_modele,
                              std::span<const Six> valeurs, Diagnostics* diagnostics,
                              bool fil_refuse) {
  Numerotations numeros = numeroter(std::move(types_modele), std::move(types), valeurs);
  TacheACote elements(
      [&modele, &numeros] {
        SortieZab sortie;
        sortie.reserver(taille_des_elements(modele, numeros));
        ecrire_elements(sortie, modele, numeros);
        ecrire_excentrements(sortie, modele, bloc_origine, numeros.excentrements_origine);
        ecrire_excentrements(sortie, modele, bloc_extremite, numeros.excentrements_extremite);
        return sortie.liberer();
      },
      fil_refuse);
  const ControleArrondi controle{diagnostics};
  SortieZab sortie;
  sortie.reserver(taille_du_fichier(modele, numeros));
  ecrire_entete(sortie);
  ecrire_noeuds(sortie, modele, controle);
  ecrire_types_appuis(sortie, modele, numeros.appuis);
  ecrire_types_sections(sortie, modele, numeros);
  ecrire_materiaux(sortie, modele, numeros.materiaux, controle);
  sortie.texte(elements.resultat());
  ecrire_fin(sortie, modele, numeros.appuis);
  return {sortie.liberer(),
          {std::move(numeros.appuis), std::move(numeros.sections), std::move(numeros.materiaux)}};
}

std::vector<std::int64_t> enregistrements_hors_format(std::string_view sortie) {
  std::vector<std::int64_t> numeros;
  std::int64_t numero = 1;  // of the record that starts at `debut`, or holds it
  std::size_t debut = 0;
  for (auto etoile = sortie.find('*'); etoile != std::string_view::npos;
       etoile = sortie.find('*', debut)) {
    numero += std::count(sortie.begin() + static_cast<std::ptrdiff_t>(debut),
                         sortie.begin() + static_cast<std::ptrdiff_t>(etoile), '\n');
    numeros.push_back(numero);
    const auto fin_de_record = sortie.find('\n', etoile);
    if (fin_de_record == std::string_view::npos) break;
    debut = fin_de_record + 1;
    ++numero;
  }
  return numeros;
}

}  // namespace wyrzab
