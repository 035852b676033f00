// SPDX-License-Identifier: MIT
#include "lire_lignes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "console.h"
#include "modele.h"

namespace wyrzab {

namespace {

constexpr std::string_view erreur_lecture = " : erreur lecture";
constexpr std::string_view valeur_illisible = " : valeur illisible";
constexpr std::string_view groupe_incomplet = " : groupe incomplet";

using enum Terme;

// The type of each zone of a record form.
constexpr std::array forme_noeud{entier, reel, reel, reel};
constexpr std::array forme_appui_parfait{entier, entier};
constexpr std::array forme_appui_elastique{entier, entier, reel, reel, reel, reel, reel, reel};
constexpr std::array forme_geometrie{entier, entier, entier, reel, reel, reel,
                                     reel,   reel,   reel,   reel, reel};
constexpr std::array forme_constante{entier, reel, reel, reel, reel, reel, reel};     // one record
constexpr std::array forme_origine{entier, nom, reel, reel, reel, reel, reel, reel};  // of a group
// Stress groups take the forms and the group reader of sections, whose values are six too.
static_assert(reels_par_contrainte == 6 && zones_contrainte == forme_constante.size() &&
              zones_origine_contrainte == forme_origine.size());
constexpr std::array forme_materiau{entier, reel, reel, reel, reel};
constexpr std::array forme_materiau_long{entier, entier, reel, reel, reel, reel};

// Degrees of freedom, in the order of the blocking flags.
constexpr std::array<std::string_view, 6> degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
constexpr std::array<std::string_view, 2> rotations_effacees{"Ry", "Rz"};
constexpr std::array<std::string_view, 3> mots_de_position{"Or", "Mi", "Ex"};

bool contient(std::string_view texte, std::string_view mot) {
  return texte.find(mot) != std::string_view::npos;
}

// The record with every occurrence of `mots` blanked from character `premier` of the word on.
// Only a record that holds one of the words is copied.
std::string_view effacer_mots(std::string_view texte, std::span<const std::string_view> mots,
                              std::size_t premier, std::span<char> copie) {
  bool copie_faite = false;
  for (const auto mot : mots) {
    for (auto pos = texte.find(mot); pos != std::string_view::npos;
         pos = texte.find(mot, pos + 1)) {
      if (!copie_faite) {
        std::copy(texte.begin(), texte.end(), copie.begin());
        copie_faite = true;
      }
      for (auto c = pos + premier; c < pos + mot.size(); ++c) copie[c] = ' ';
    }
  }
  return copie_faite ? std::string_view(copie.data(), texte.size()) : texte;
}

// Most records of a model have the one-record form as they stand, with plain decimal values; such
// a record is read in one pass. Its zones hold only digits, signs, points and exponents: no header
// and no position word, whose blanking would change nothing. Any other record is left to the
// zones: the slot receives the values only when the whole record is read.
template <std::size_t N>
bool lire_simple(std::string_view texte, std::int32_t& numero, std::array<double, N>& valeurs) {
  std::int32_t lu = 0;
  std::array<double, N> lues{};
  if (!lxs_lecture_decimale(texte, lu, lues)) return false;
  numero = lu;
  valeurs = lues;
  return true;
}

std::array<double, 6> moyenne(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  std::array<double, 6> m{};
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = (a[k] + b[k]) / 2.0;
  return m;
}

}  // namespace

struct LecteurWyr::Emplacement {
  Console& console;
  const FichierWyr& fichier;
  Diagnostics* diagnostics;
  std::string_view lecture;  // "lecture noeud ", ...
  int slot;
  bool signale_la_fin =
      true;  // the stress reader leaves the end of the file to lire_enregistrement

  // Every stop of a reader is about the record it has just read.
  [[noreturn]] void arreter(std::string_view raison) const {
    if (diagnostics != nullptr) diagnostics->arret_dans_le_bloc(slot);
    console.arreter(fichier.numero_ligne(), lecture, slot, raison);
  }
};

// A record cut into zones. The view lasts until the reader cuts another record.
class LecteurWyr::Zones {
 public:
  Zones(std::string_view texte, TableZones& table) : texte_(texte), table_(&table) {
    lxs_comptage_zones(texte, table);
  }

  [[nodiscard]] int nombre() const { return table_->nzones; }
  [[nodiscard]] std::string_view zone(int k) const { return table_->zone(texte_, k); }

  // Zones 1 to forme.size() have the types of `forme`; further zones are not looked at.
  [[nodiscard]] bool a_la_forme(std::span<const Terme> forme) const {
    for (std::size_t k = 0; k < forme.size(); ++k) {
      if (lxs_quel_terme(zone(static_cast<int>(k))) != forme[k]) return false;
    }
    return true;
  }

  // The one-record form: an element number and six reals.
  [[nodiscard]] bool lire_constante(const Emplacement& ou, std::int32_t& numero,
                                    Six& valeurs) const {
    if (nombre() != 7 || !a_la_forme(forme_constante)) return false;
    numero = entier(0, ou);
    valeurs = six_reels(1, ou);
    return true;
  }

  // A record that goes on with a varying group: a position word and six values.
  [[nodiscard]] bool suit_un_groupe() const {
    return nombre() == 7 && lxs_quel_terme(zone(0)) == Terme::nom;
  }

  // A value that is stored must decode: a wrong one is never replaced by a guess.
  [[nodiscard]] std::int32_t entier(int k, const Emplacement& ou) const {
    std::int32_t valeur = 0;
    if (!lxs_decodage_entier(zone(k), valeur)) ou.arreter(valeur_illisible);
    return valeur;
  }
  [[nodiscard]] double reel(int k, const Emplacement& ou) const {
    double valeur = 0.0;
    if (!lxs_decodage_reel(zone(k), valeur)) ou.arreter(valeur_illisible);
    return valeur;
  }
  [[nodiscard]] Six six_reels(int premier, const Emplacement& ou) const {
    Six valeurs{};
    for (int k = 0; k < 6; ++k) valeurs[static_cast<std::size_t>(k)] = reel(premier + k, ou);
    return valeurs;
  }

 private:
  std::string_view texte_;
  const TableZones* table_;
};

bool LecteurWyr::lire(const Emplacement& ou) {
  if (lire_enregistrement(fichier_, console_, lu_)) return true;
  if (diagnostics_ != nullptr) diagnostics_->fin_de_fichier(ou.slot);
  if (ou.signale_la_fin) console_.ligne(ou.lecture, ou.slot, erreur_lecture);
  return false;
}

std::string_view LecteurWyr::sans_rotations() {
  return effacer_mots(lu_.texte, rotations_effacees, 0, copie_);
}

// "Or", "Mi" and "Ex" lose their second letter, so that a position word glued to a value still
// stands as a zone of its own.
std::string_view LecteurWyr::sans_mots_de_position() {
  return effacer_mots(lu_.texte, mots_de_position, 1, copie_);
}

void LecteurWyr::lire_ligne_noeud(int inoe, std::int32_t& nuno, std::array<double, 3>& coor) {
  nuno = 0;
  coor = {};
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture noeud ", inoe};
  while (lire(ou)) {
    if (lire_simple(lu_.texte, nuno, coor)) return;
    const Zones zones(lu_.texte, zones_);
    if (zones.nombre() != 4 || !zones.a_la_forme(forme_noeud)) {
      passer(Bloc::noeuds, ou.slot);
      continue;
    }
    nuno = zones.entier(0, ou);
    for (int k = 0; k < 3; ++k) coor[static_cast<std::size_t>(k)] = zones.reel(k + 1, ou);
    return;
  }
}

void LecteurWyr::lire_ligne_appui(int iapp, std::int32_t& nuap, std::int32_t& nunoap,
                                  std::array<double, 21>& carap, std::int32_t& parfait) {
  nuap = 0;
  nunoap = 0;
  carap = {};
  parfait = 0;
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture appui ", iapp};
  while (lire(ou)) {
    const auto texte = lu_.texte;
    // The first record of an elastic support, two integers and six reals, in one pass; it holds
    // no degree of freedom.
    std::array<std::int32_t, 2> numeros{};
    std::array<double, 6> diagonale{};
    if (lxs_lecture_decimale(texte, numeros, diagonale)) {
      nuap = numeros[0];
      nunoap = numeros[1];
      std::copy(diagonale.begin(), diagonale.end(), carap.begin());
      lire_suite_elastique(ou, carap);
      return;
    }
    const Zones zones(texte, zones_);
    const bool bloque = std::any_of(degres.begin(), degres.end(),
                                    [texte](std::string_view mot) { return contient(texte, mot); });
    if (bloque) {
      // A heading that names the degrees of freedom is not a support: two numbers lead the record.
      if (zones.nombre() < 2 || !zones.a_la_forme(forme_appui_parfait)) {
        passer(Bloc::appuis, ou.slot);
        continue;
      }
      nuap = zones.entier(0, ou);
      nunoap = zones.entier(1, ou);
      for (std::size_t k = 0; k < degres.size(); ++k)
        carap[k] = contient(texte, degres[k]) ? 1.0 : 0.0;
      parfait = 1;
      return;
    }
    if (zones.nombre() == 8 && zones.a_la_forme(forme_appui_elastique)) {
      nuap = zones.entier(0, ou);
      nunoap = zones.entier(1, ou);
      for (int k = 0; k < 6; ++k) carap[static_cast<std::size_t>(k)] = zones.reel(k + 2, ou);
      lire_suite_elastique(ou, carap);
      return;
    }
    passer(Bloc::appuis, ou.slot);
  }
}

// Rows 2 to 6 of the stiffness matrix, from the diagonal on: record k holds 7 - k terms. A record
// of another length would shift the terms into the wrong rows.
void LecteurWyr::lire_suite_elastique(const Emplacement& ou, std::array<double, 21>& carap) {
  std::size_t icar = 6;
  for (int iligne = 2; iligne <= 6; ++iligne) {
    if (!lire(ou)) return;
    // Most rows are reals written with a point or an exponent, read in one pass; any other row
    // is cut into zones, which write every term again or stop the run.
    const auto termes = static_cast<std::size_t>(7 - iligne);
    if (lxs_lecture_reels(lu_.texte, std::span(carap).subspan(icar, termes))) {
      icar += termes;
      continue;
    }
    const Zones zones(lu_.texte, zones_);
    if (zones.nombre() != 7 - iligne) ou.arreter(groupe_incomplet);
    for (int k = 0; k < zones.nombre(); ++k) carap[icar++] = zones.reel(k, ou);
  }
}

void LecteurWyr::lire_ligne_geo_elements(int iele, std::int32_t& nuel,
                                         std::array<std::int32_t, 2>& nume, double& beta,
                                         std::array<double, 6>& exce, std::int64_t& ligne) {
  nuel = 0;
  nume = {};
  beta = 0.0;
  exce = {};
  ligne = 0;
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture geometrie element ", iele};
  while (lire(ou)) {
    // Three integers and two or eight reals in one pass: no rotation word to blank there.
    std::array<std::int32_t, 3> entiers{};
    std::array<double, 8> reels{};
    if (lxs_lecture_decimale(lu_.texte, entiers, std::span(reels).first(2)) ||
        lxs_lecture_decimale(lu_.texte, entiers, reels)) {
      nuel = entiers[0];
      nume = {entiers[1], entiers[2]};
      beta = reels[1];  // the first real is not kept
      std::copy(reels.begin() + 2, reels.end(), exce.begin());
      ligne = fichier_.numero_ligne();
      return;
    }
    const Zones zones(sans_rotations(), zones_);
    const int nzones = zones.nombre();
    if ((nzones != 5 && nzones != 11) ||
        !zones.a_la_forme(std::span(forme_geometrie).first(static_cast<std::size_t>(nzones)))) {
      passer(Bloc::geometrie, ou.slot);
      continue;
    }
    nuel = zones.entier(0, ou);
    nume = {zones.entier(1, ou), zones.entier(2, ou)};
    beta = zones.reel(4, ou);  // zone 4 holds a real that is not kept
    for (int k = 5; k < nzones; ++k) exce[static_cast<std::size_t>(k - 5)] = zones.reel(k, ou);
    ligne = fichier_.numero_ligne();
    return;
  }
}

void LecteurWyr::lire_ligne_meca_elements(int iele, std::int32_t& nuelc,
                                          std::array<double, 6>& carac) {
  nuelc = 0;
  carac = {};
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture caracteristiques element ", iele};
  while (lire(ou)) {
    ligne_section_ = fichier_.numero_ligne();
    if (lire_simple(lu_.texte, nuelc, carac)) return;
    const Zones zones(sans_mots_de_position(), zones_);
    if (zones.lire_constante(ou, nuelc, carac)) return;
    // Zones 6 to 12 of the long form are not kept.
    if (zones.nombre() == 12 && zones.a_la_forme(std::span(forme_constante).first(5))) {
      nuelc = zones.entier(0, ou);
      carac[0] = zones.reel(1, ou);
      for (int k = 3; k < 6; ++k) carac[static_cast<std::size_t>(k)] = zones.reel(k - 1, ou);
      return;
    }
    if (zones.nombre() == 8 && zones.a_la_forme(forme_origine)) {
      nuelc = zones.entier(0, ou);
      const Six origine = zones.six_reels(2, ou);
      lire_fin_de_groupe(ou, Groupe::section, origine, carac);
      return;
    }
    passer(Bloc::sections, ou.slot);
  }
}

// After the origin record of a varying group: a middle record gives the values (the end record
// after it is only checked for its shape), an end record gives the mean of origin and end.
// False when the file ends inside the group; `valeurs` then stay zero.
bool LecteurWyr::lire_fin_de_groupe(const Emplacement& ou, Groupe groupe, const Six& origine,
                                    Six& valeurs) {
  auto lire_suite = [&]() -> std::optional<Zones> {
    if (!lire(ou)) return std::nullopt;
    // A stress header never belongs to the group before it.
    if (groupe == Groupe::contraintes && contient(lu_.texte, "CONTRAINTE")) {
      ou.arreter(groupe_incomplet);
    }
    Zones zones(sans_mots_de_position(), zones_);
    if (!zones.suit_un_groupe()) ou.arreter(groupe_incomplet);
    return zones;
  };
  const auto second = lire_suite();
  if (!second) return false;
  const Six lues = second->six_reels(1, ou);
  if (second->zone(0).front() != 'M') {
    valeurs = moyenne(origine, lues);
    return true;
  }
  if (!lire_suite()) return false;
  valeurs = lues;
  return true;
}

void LecteurWyr::chercher_mot_clef_materiaux() {
  while (lire_enregistrement(fichier_, console_, lu_)) {
    if (contient(lu_.texte, "MATERIAUX")) return;
    passe_par_la_section(lu_.texte);
  }
  noter_mots_proches({false, false, false, true});
  if (diagnostics_ != nullptr) diagnostics_->arret_dans_le_bloc(1);
  console_.arreter(std::nullopt, "mot clef MATERIAUX non trouve");
}

void LecteurWyr::lire_ligne_materiaux_elements(int iele, std::int32_t& nuelm,
                                               std::array<double, 4>& caram) {
  nuelm = 0;
  caram = {};
  if (iele == 1) chercher_mot_clef_materiaux();
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture materiaux element ", iele};
  while (lire(ou)) {
    if (lire_simple(lu_.texte, nuelm, caram)) return;
    const Zones zones(lu_.texte, zones_);
    const int nzones = zones.nombre();
    const bool materiau = (nzones == 5 && zones.a_la_forme(forme_materiau)) ||
                          (nzones == 6 && zones.a_la_forme(forme_materiau_long));
    if (!materiau) {
      passer(Bloc::materiaux, ou.slot);
      continue;
    }
    // The values are the last four zones; zone 2 of the long form is not kept.
    nuelm = zones.entier(0, ou);
    for (int k = 0; k < 4; ++k) caram[static_cast<std::size_t>(k)] = zones.reel(nzones - 4 + k, ou);
    return;
  }
}

bool LecteurWyr::lire_ligne_contraintes_elements(int iele, LigneContrainte& ligne, bool valeurs) {
  ligne = {};
  const Emplacement ou{console_, fichier_, diagnostics_, "lecture contraintes element ",
                       iele,     false};
  while (lire(ou)) {
    repere_groupe_ = fichier_.repere_enregistrement();
    if (valeurs ? lire_simple(lu_.texte, ligne.nuelcg, ligne.caracg)
                : lxs_verification_decimale(lu_, ligne.nuelcg, ligne.caracg.size())) {
      return false;
    }
    if (contient(lu_.texte, "CONTRAINTE")) {
      fichier_.reculer();  // the next header is given back, so that the section scan reads it
      return true;
    }
    const Zones zones(sans_mots_de_position(), zones_);
    if (zones.lire_constante(ou, ligne.nuelcg, ligne.caracg)) return false;
    if (zones.nombre() == 8 && zones.a_la_forme(forme_origine)) {
      ligne.nuelcg = zones.entier(0, ou);
      const Six origine = zones.six_reels(2, ou);
      return !lire_fin_de_groupe(ou, Groupe::contraintes, origine, ligne.caracg);
    }
    passer(Bloc::contraintes, ou.slot);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// What a warning says about a record passed over: only records that did not pass get here.

namespace {

// A record form as a warning names it: the zone count it takes (or, with `au_moins`, the least)
// and the types of its first zones.
struct Forme {
  std::string_view nom;
  std::string_view description;
  std::span<const Terme> types;
  int zones;
  bool au_moins = false;
};

constexpr std::array formes_noeud{
    Forme{"node record", "(integer, real, real, real)", forme_noeud, 4}};
constexpr std::array formes_appui_parfait{
    Forme{"perfect support record", "(integer, integer, degrees of freedom Dx Dy Dz Rx Ry Rz)",
          forme_appui_parfait, 2, true}};
constexpr std::array formes_appui_elastique{
    Forme{"elastic support record", "(integer, integer, real, real, real, real, real, real)",
          forme_appui_elastique, 8}};
constexpr std::array formes_geometrie{
    Forme{"geometry record", "(integer, integer, integer, real, real)",
          std::span(forme_geometrie).first<5>(), 5},
    Forme{"geometry record",
          "(integer, integer, integer, real, real, real, real, real, real, real, real)",
          forme_geometrie, 11}};
constexpr std::array formes_section{
    Forme{"section record", "(integer, real, real, real, real, real, real)", forme_constante, 7},
    Forme{"origin record of a varying section",
          "(integer, position word, real, real, real, real, real, real)", forme_origine, 8},
    Forme{"long section record", "(integer, real, real, real, real, then 7 zones)",
          std::span(forme_constante).first<5>(), 12}};
constexpr std::array formes_materiau{
    Forme{"material record", "(integer, real, real, real, real)", forme_materiau, 5},
    Forme{"material record", "(integer, integer, real, real, real, real)", forme_materiau_long, 6}};
constexpr std::array formes_contraintes{
    Forme{"stress record", "(integer, real, real, real, real, real, real)", forme_constante, 7},
    Forme{"origin record of a varying stress group",
          "(integer, position word, real, real, real, real, real, real)", forme_origine, 8}};

// What a zone is, for a warning; for a zone that is no term, the likely slip.
std::string_view type_de_zone(std::string_view zone, std::optional<Terme> terme) {
  if (!terme) {
    const bool chiffre = zone.find_first_of("0123456789") != std::string_view::npos;
    if (chiffre && zone.find(',') != std::string_view::npos) {
      return "is not a number: a decimal takes a point, not a comma";
    }
    if (chiffre && zone.find('e') != std::string_view::npos) {
      return "is not a number: an exponent takes an upper-case E";
    }
    return "is neither a number nor a name";
  }
  switch (*terme) {
    case entier:
      return "is an integer";
    case reel:
      return "is a real";
    case reel_d:
      return "is a real with a D exponent";
    case nom:
      return "is a name";
  }
  return "";
}

bool convient(const Forme& forme, int zones) {
  return forme.au_moins ? zones >= forme.zones : zones == forme.zones;
}

// The forms of the entries of `bloc` that the reader tries on this record.
std::span<const Forme> formes_du_bloc(Bloc bloc, std::string_view texte) {
  switch (bloc) {
    case Bloc::noeuds:
      return formes_noeud;
    case Bloc::appuis: {
      const bool bloque = std::any_of(degres.begin(), degres.end(), [texte](std::string_view mot) {
        return contient(texte, mot);
      });
      if (bloque) return formes_appui_parfait;
      return formes_appui_elastique;
    }
    case Bloc::geometrie:
      return formes_geometrie;
    case Bloc::sections:
      return formes_section;
    case Bloc::materiaux:
      return formes_materiau;
    case Bloc::contraintes:
      return formes_contraintes;
  }
  return {};
}

// "5 or 11", "7, 8 or 12", "at least 2".
std::string zones_admises(std::span<const Forme> formes) {
  std::vector<int> nombres;
  for (const Forme& forme : formes) {
    if (std::find(nombres.begin(), nombres.end(), forme.zones) == nombres.end()) {
      nombres.push_back(forme.zones);
    }
  }
  std::string texte = formes.front().au_moins ? "at least " : "";
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i > 0) texte += i + 1 == nombres.size() ? " or " : ", ";
    texte += en_chiffres(nombres[i]);
  }
  return texte;
}

std::string_view entrees_du_bloc(Bloc bloc) {
  switch (bloc) {
    case Bloc::noeuds:
      return "node records";
    case Bloc::appuis:
      return "support records";
    case Bloc::geometrie:
      return "geometry records";
    case Bloc::sections:
      return "section records";
    case Bloc::materiaux:
      return "material records";
    case Bloc::contraintes:
      return "stress groups";
  }
  return "";
}

}  // namespace

// The record as the reader of `bloc` cuts it: some words blanked.
std::string_view LecteurWyr::comme_le_lecteur(Bloc bloc, std::string_view texte) {
  switch (bloc) {
    case Bloc::geometrie:
      return effacer_mots(texte, rotations_effacees, 0, copie_);
    case Bloc::sections:
    case Bloc::contraintes:
      return effacer_mots(texte, mots_de_position, 1, copie_);
    case Bloc::noeuds:
    case Bloc::appuis:
    case Bloc::materiaux:
      break;
  }
  return texte;
}

bool LecteurWyr::est_entree(Bloc bloc, std::string_view texte) {
  if (bloc == Bloc::contraintes && contient(texte, "CONTRAINTE")) return false;
  const auto formes = formes_du_bloc(bloc, texte);
  // On the heap: a zone table takes a kilobyte, and the run's stack may be a few (`ulimit -s`).
  const auto table = std::make_unique<TableZones>();
  const Zones zones(comme_le_lecteur(bloc, texte), *table);
  return std::any_of(formes.begin(), formes.end(), [&zones](const Forme& forme) {
    return convient(forme, zones.nombre()) && zones.a_la_forme(forme.types);
  });
}

// Entries start with their number; headings and comments do not.
bool LecteurWyr::ressemble_a_une_entree(Bloc bloc, std::string_view texte) {
  // On the heap: a zone table takes a kilobyte, and the run's stack may be a few (`ulimit -s`).
  const auto table = std::make_unique<TableZones>();
  const Zones zones(comme_le_lecteur(bloc, texte), *table);
  return zones.nombre() > 0 && lxs_quel_terme(zones.zone(0)) == entier;
}

std::optional<Bloc> LecteurWyr::entree_d_un_autre_bloc(Bloc bloc, std::string_view texte) {
  constexpr std::array blocs{Bloc::noeuds,   Bloc::appuis,    Bloc::geometrie,
                             Bloc::sections, Bloc::materiaux, Bloc::contraintes};
  for (const Bloc autre : blocs) {
    if (autre != bloc && est_entree(autre, texte)) return autre;
  }
  return std::nullopt;
}

// A record whose zones are separated by tabs, which are no blanks: it has the shape of an entry
// once they are.
bool LecteurWyr::signaler_tabulation(Bloc bloc) {
  if (!contient(lu_.texte, "\t")) return false;
  std::string sans_tabulations(lu_.texte);
  std::replace(sans_tabulations.begin(), sans_tabulations.end(), '\t', ' ');
  if (!est_entree(bloc, sans_tabulations)) return false;
  std::string texte = "a tab separates the zones of this ";
  texte += entrees_du_bloc(bloc);
  texte.pop_back();  // one record
  texte += "; wyr zones are separated by blanks: replace the tabs with blanks";
  diagnostics_->tabulation(fichier_.numero_ligne(), std::move(texte));
  return true;
}

namespace {

constexpr std::array<std::string_view, 4> mots_cles{"noeuds", "appuis", "barres", "MATERIAUX"};

}  // namespace

void LecteurWyr::chercher_mots_proches(std::string_view texte) {
  for (std::size_t k = 0; k < mots_cles.size(); ++k) {
    auto& proche = proches_[k];
    if (proche.compte) continue;
    const auto mot = mot_proche(texte, mots_cles[k]);
    if (!mot) continue;
    const Note note{fichier_.numero_ligne(),
                    "'" + *mot + "' is not the keyword '" + std::string(mots_cles[k]) +
                        "' (exact case): did you mean '" + std::string(mots_cles[k]) + "'?"};
    if (!proche.premier) proche.premier = note;
    TableZones table;
    const Zones zones(texte, table);
    if (lxs_quel_terme(zones.zone(zones.nombre() - 1)) == entier) proche.compte = note;
  }
}

void LecteurWyr::noter_mots_proches(const std::array<bool, 4>& absents) {
  if (diagnostics_ == nullptr) return;
  for (std::size_t k = 0; k < mots_cles.size(); ++k) {
    const auto& proche = proches_[k];
    const auto& note = k < 3 && proche.compte ? proche.compte : proche.premier;
    if (absents[k] && note) diagnostics_->noter_arret(note->ligne, note->texte);
  }
}

// Why a record that looks like an entry does not fit the forms of the block: the zone count, or
// the first zone of the wrong type. Empty when it fits.
std::string LecteurWyr::expliquer(Bloc bloc, std::string_view texte) {
  const auto formes = formes_du_bloc(bloc, texte);
  // On the heap: a zone table takes a kilobyte, and the run's stack may be a few (`ulimit -s`).
  const auto table = std::make_unique<TableZones>();
  const Zones zones(comme_le_lecteur(bloc, texte), *table);
  const int n = zones.nombre();
  const auto attendu = [](const Forme& forme) {
    return std::string(forme.nom) + " expected " + std::string(forme.description) + ": ";
  };
  const auto meme_nombre = std::find_if(formes.begin(), formes.end(),
                                        [n](const Forme& forme) { return convient(forme, n); });
  if (meme_nombre != formes.end()) {
    for (std::size_t k = 0; k < meme_nombre->types.size(); ++k) {
      const auto zone = zones.zone(static_cast<int>(k));
      const auto terme = lxs_quel_terme(zone);
      if (terme == meme_nombre->types[k]) continue;
      return attendu(*meme_nombre) + "zone " + en_chiffres(static_cast<std::int64_t>(k + 1)) +
             " '" + std::string(zone) + "' " + std::string(type_de_zone(zone, terme));
    }
    return {};
  }
  const auto proche =
      std::min_element(formes.begin(), formes.end(), [n](const Forme& a, const Forme& b) {
        return std::abs(a.zones - n) < std::abs(b.zones - n);
      });
  std::string explication = attendu(*proche) + en_chiffres(n) + (n == 1 ? " zone" : " zones") +
                            " instead of " + zones_admises(formes);
  if (bloc == Bloc::appuis && !proche->au_moins) {
    explication += ", and no degree of freedom word Dx Dy Dz Rx Ry Rz";
  }
  return explication;
}

// Past the warnings shown, a record passed over is only counted, by its first zone as it stands:
// a slip early in a large model makes its reader pass over the rest of the file.
void LecteurWyr::signaler_passage(Bloc bloc, int slot) {
  if (complet_ && chercher_en_trop(lu_.texte)) return;
  if (signaler_tabulation(bloc)) return;
  const auto ligne = fichier_.numero_ligne();
  if (!diagnostics_->montre(SorteAvertissement::passe)) {
    const auto debut = lu_.texte.find_first_not_of(' ');
    if (debut == std::string_view::npos) return;
    const auto premiere = lu_.texte.substr(debut, lu_.texte.find(' ', debut) - debut);
    if (lxs_quel_terme(premiere) == entier) diagnostics_->passer_outre(ligne, {}, slot, false);
    return;
  }
  if (!ressemble_a_une_entree(bloc, lu_.texte)) return;
  auto explication = expliquer(bloc, lu_.texte);
  if (explication.empty()) return;
  const auto autre = entree_d_un_autre_bloc(bloc, lu_.texte);
  diagnostics_->passer_outre(ligne, std::move(explication), slot, autre.has_value(), autre);
}

bool LecteurWyr::chercher_en_trop(std::string_view texte) {
  if (!est_entree(complet_->bloc, texte)) return false;
  if (complet_->signale) return true;
  complet_->signale = true;
  std::string message = "more ";
  message += entrees_du_bloc(complet_->bloc);
  message += " than the " + en_chiffres(complet_->compte);
  message += complet_->bloc == Bloc::contraintes ? " elements after the stress point header"
                                                 : " of the count";
  message += " at line " + en_chiffres(complet_->ligne) + ": passed over from here";
  diagnostics_->avertir(SorteAvertissement::en_trop, fichier_.numero_ligne(), std::move(message));
  return true;
}

}  // namespace wyrzab
