// SPDX-License-Identifier: MIT
#include "lire_donnees_wyr.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "console.h"
#include "contraintes_anticipees.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "lire_lignes.h"
#include "lxs_lexica.h"
#include "modele.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

enum class Section { aucune, noeuds, appuis, barres, contrainte };

// A record holding several section words starts the first section of this order.
Section section_de(std::string_view texte) {
  if (texte.find("noeuds") != std::string_view::npos) return Section::noeuds;
  if (texte.find("appuis") != std::string_view::npos) return Section::appuis;
  if (texte.find("barres") != std::string_view::npos) return Section::barres;
  if (texte.find("RAINTE") != std::string_view::npos) return Section::contrainte;
  return Section::aucune;
}

// The console lines of a count record and its capacity.
struct Compte {
  std::string_view mot;
  std::string_view erreur_lecture;
  std::string_view libelle;
  std::string_view incorrect;
  std::string_view depasse;
  int capacite;
};

constexpr Compte compte_noeuds{"noeuds",
                               "erreur lecture nombre de noeuds",
                               "nombre de noeuds :",
                               "nombre de noeuds incorrect (<0)",
                               "le nombre de noeuds depasse",
                               capacite_noeuds};
constexpr Compte compte_appuis{"appuis",
                               "erreur lecture nombre d appuis",
                               "nombre d appuis : ",
                               "nombre d appuis incorrect (<0)",
                               "le nombre d appuis depasse",
                               capacite_appuis};
constexpr Compte compte_elements{"barres",
                                 "erreur lecture nombre d elements",
                                 "nombre d elements  : ",
                                 "nombre d elements incorrect (<0)",
                                 "le nombre d elements depasse",
                                 capacite_elements};

constexpr std::string_view erreur_point = "erreur lecture contraintes generalisees";

// The element numbers of the geometry records, so that a stress record that names none of them is
// told. When they are distinct and fill a range (elements numbered 1 to n), every stress line is
// checked by one unsigned comparison, in a loop the compiler makes wide, and no index is built;
// otherwise each is looked up.
class ElementsDuModele {
 public:
  void preparer(std::span<const std::int32_t> nuel) {
    index_.reset();
    plage_ = false;
    if (nuel.empty()) return;
    const auto [min, max] = std::minmax_element(nuel.begin(), nuel.end());
    premier_ = *min;
    etendue_ = static_cast<std::uint32_t>(std::int64_t{*max} - *min);
    plage_ = remplissent_la_plage(nuel);
    if (!plage_) index_.emplace(nuel);
  }

  [[nodiscard]] bool contient(std::int32_t numero) const {
    if (plage_) return numero >= premier_ && numero <= dernier();
    return index_ && index_->rang(numero) != 0;
  }

  // How many numbers of `numeros` are no element.
  [[nodiscard]] std::int64_t absents(std::span<const std::int32_t> numeros) const {
    if (!plage_) {
      return std::count_if(numeros.begin(), numeros.end(),
                           [this](std::int32_t n) { return !contient(n); });
    }
    // One unsigned comparison and a sum a number, which the compiler does four at a time (the
    // numbers of a run are one block's, far fewer than 2^32).
    const auto premier = static_cast<std::uint32_t>(premier_);
    std::uint32_t dehors = 0;
    for (const std::int32_t n : numeros) {
      dehors += static_cast<std::uint32_t>(n) - premier > etendue_ ? 1U : 0U;
    }
    return dehors;
  }

 private:
  // As many numbers as the range holds: they fill it when none is given twice.
  [[nodiscard]] bool remplissent_la_plage(std::span<const std::int32_t> nuel) const {
    if (std::uint64_t{etendue_} + 1 != nuel.size()) return false;
    std::vector<std::uint8_t> vus(nuel.size(), 0);
    for (const std::int32_t n : nuel) {
      auto& vu = vus[static_cast<std::size_t>(std::int64_t{n} - premier_)];
      if (vu != 0) return false;
      vu = 1;
    }
    return true;
  }

  [[nodiscard]] std::int32_t dernier() const {
    return premier_ + static_cast<std::int32_t>(etendue_);
  }

  bool plage_ = false;
  std::int32_t premier_ = 0;
  std::uint32_t etendue_ = 0;
  std::optional<IndexRangs> index_;
};

// What the stress blocks tell the diagnostics: the stress records that name no element.
class ControleContraintes {
 public:
  explicit ControleContraintes(Diagnostics* diagnostics) : diagnostics_(diagnostics) {}

  void preparer(std::span<const std::int32_t> nuel) {
    if (diagnostics_ != nullptr) elements_.preparer(nuel);
  }
  void point(std::int32_t numero) { point_ = numero; }

  // The element numbers of stress records that follow one another from line `premiere_ligne`.
  // Each is warned of at its line while warnings of the kind are shown; beyond, only counted.
  void verifier(std::span<const std::int32_t> numeros, std::int64_t premiere_ligne) {
    if (diagnostics_ == nullptr) return;
    const std::int64_t absents = elements_.absents(numeros);
    if (absents == 0) return;
    constexpr auto sorte = SorteAvertissement::contrainte_ecartee;
    if (!diagnostics_->montre(sorte)) {
      diagnostics_->compter(sorte, absents);
      return;
    }
    for (std::size_t j = 0; j < numeros.size(); ++j) {
      if (elements_.contient(numeros[j])) continue;
      if (!diagnostics_->montre(sorte)) {
        diagnostics_->compter(sorte, 1);
        continue;
      }
      diagnostics_->avertir(sorte, premiere_ligne + static_cast<std::int64_t>(j),
                            "the stress record of point " + en_chiffres(point_) +
                                " names element " + en_chiffres(numeros[j]) +
                                ", which no geometry record gives: it is dropped");
    }
  }

 private:
  Diagnostics* diagnostics_;
  ElementsDuModele elements_;
  std::int32_t point_ = 0;
};

// The stress blocks: each block's lines read one by one or taken from the second thread, their
// element numbers, and their values held or the places to read them again. The second thread is
// started and handed its lines here alone; it stops when this reading goes.
class LectureContraintes {
 public:
  LectureContraintes(FichierWyr& fichier, LecteurWyr& lecteur, ControleContraintes& controle)
      : fichier_(fichier), lecteur_(lecteur), controle_(controle) {}

  // The values of an input that can be read again are read again later, for the few lines that
  // need them; an input read once holds them.
  void commencer(const ReglageAnticipation& reglage) {
    valeurs_ = ValeursPoint(fichier_.relisible() ? ValeursPoint::Forme::relues
                                                 : ValeursPoint::Forme::tenues);
    if (valeurs_.relues()) anticiper(reglage);
  }

  // The block ends after `nele` groups, at the next header or at the end of the file. Its lines
  // gather in buffers kept from point to point and are stored at their exact number.
  void lire_bloc(PointContrainte& point, int nele) {
    nuelcg_.clear();
    valeurs_.vider();
    const bool relues = valeurs_.relues();
    LigneContrainte ligne;
    bool arret = false;
    for (int iele = 1; iele <= nele && !arret; ++iele) {
      if (relues) iele += prendre_lignes_verifiees(iele, nele);
      if (iele > nele) break;
      arret = lecteur_.lire_ligne_contraintes_elements(iele, ligne, !relues);
      if (!arret) controle_.verifier({&ligne.nuelcg, 1}, lecteur_.repere_groupe().ligne);
      nuelcg_.push_back(ligne.nuelcg);
      if (!relues) valeurs_.tenir(ligne.caracg);
      if (relues && !arret && ValeursPoint::a_reperer(static_cast<std::size_t>(iele - 1))) {
        valeurs_.reperer(lecteur_.repere_groupe());
      }
    }
    point.garder(nuelcg_, static_cast<std::int32_t>(nuelcg_.size()) - (arret ? 1 : 0), valeurs_);
  }

 private:
  // A large input that can be read again is checked from its end on the second thread, from the
  // start: the stress blocks are most of such a file, and come after the nodes, supports and
  // elements, which the scan reads meanwhile.
  void anticiper(const ReglageAnticipation& reglage) {
    const auto taille = fichier_.taille();
    if (!taille || *taille < reglage.taille_minimale) return;
    const auto lignes_blocs =
        static_cast<std::size_t>(capacite_points) * (std::size_t{capacite_elements} + 1);
    const std::uint64_t lignes_possibles =
        (*taille - std::min(reglage.plancher, *taille)) / ligne_contrainte_la_plus_courte + 1;
    const std::size_t lignes = std::min<std::uint64_t>(lignes_blocs, lignes_possibles);
    anticipees_ = LignesAnticipees(
        ContraintesAnticipees::lancer(fichier_, {.plancher = reglage.plancher,
                                                 .maximum = reglage.lignes_maximum.value_or(lignes),
                                                 .taille_tranche = reglage.taille_tranche,
                                                 .fil_refuse = reglage.fil_refuse,
                                                 .apres_fil = reglage.apres_fil}));
  }

  // The plain stress lines from the next record on, for slots iele to nele, taken as if read one
  // by one: their elements, their places, their lines counted. They come from the second thread
  // where it has checked them, else are checked here straight from the bytes, in runs. Returns
  // how many were taken.
  int prendre_lignes_verifiees(int iele, int nele) {
    int prises = 0;
    while (iele + prises <= nele) {
      const auto debut = fichier_.debut_suivant();
      if (!debut) break;
      const int reste = nele - (iele + prises) + 1;
      const auto restantes = static_cast<std::size_t>(reste);
      ContraintesAnticipees::Suite suite = anticipees_.suite_simple(*debut, restantes);
      const bool anticipee = suite.nombre > 0;
      if (!anticipee) suite = verifier_ici(restantes);
      if (suite.nombre == 0) break;
      nuelcg_.insert(nuelcg_.end(), suite.elements, suite.elements + suite.nombre);
      std::uint64_t position = *debut;
      std::int64_t ligne = fichier_.numero_ligne() + 1;
      controle_.verifier({suite.elements, suite.nombre}, ligne);
      for (std::size_t j = 0; j < suite.nombre; ++j) {
        if (ValeursPoint::a_reperer(static_cast<std::size_t>(iele + prises - 1))) {
          valeurs_.reperer({position, ligne});
        }
        position += suite.longueurs[j];
        ++ligne;
        ++prises;
      }
      if (anticipee) anticipees_.prendre(suite.nombre, position - *debut);
      fichier_.passer(position - *debut, static_cast<std::int64_t>(suite.nombre));
    }
    return prises;
  }

  // At most `maximum` plain lines from the next record on, checked here.
  ContraintesAnticipees::Suite verifier_ici(std::size_t maximum) {
    const auto octets = fichier_.octets_suivants();
    if (!octets) return {};
    const auto lues = lxs_verification_lignes(*octets, reels_par_contrainte,
                                              std::min(maximum, elements_lot_.size()),
                                              elements_lot_.data(), longueurs_lot_.data());
    return {elements_lot_.data(), longueurs_lot_.data(), lues.lignes};
  }

  FichierWyr& fichier_;
  LecteurWyr& lecteur_;
  ControleContraintes& controle_;
  std::vector<std::int32_t> nuelcg_;
  ValeursPoint valeurs_;
  std::array<std::int32_t, 256> elements_lot_{};  // a run of lines checked here
  std::array<std::uint8_t, 256> longueurs_lot_{};
  LignesAnticipees anticipees_;
};

class LectureDonnees {
 public:
  LectureDonnees(FichierWyr& fichier, Console& console, Modele& modele,
                 const ReglageAnticipation& reglage, Diagnostics* diagnostics)
      : fichier_(fichier),
        console_(console),
        modele_(modele),
        reglage_(reglage),
        diagnostics_(diagnostics),
        lecteur_(fichier, console, diagnostics),
        controle_(diagnostics),
        contraintes_(fichier, lecteur_, controle_) {}

  void lire() {
    modele_.nnoe = modele_.napp = modele_.nele = modele_.ncog = 0;
    modele_.points.clear();
    contraintes_.commencer(reglage_);
    while (enregistrement_suivant()) {
      const Section section = section_de(enregistrement_);
      // Entries beyond a block's count reach the scan, up to the next section.
      if (section == Section::aucune) {
        lecteur_.passe_par_la_section(enregistrement_);
        continue;
      }
      lecteur_.bloc_suivant();
      switch (section) {
        case Section::noeuds:
          lire_noeuds();
          break;
        case Section::appuis:
          lire_appuis();
          break;
        case Section::barres:
          lire_barres();
          break;
        case Section::contrainte:
          lire_point_de_contrainte();
          break;
        case Section::aucune:
          break;
      }
      const auto suite = fichier_.numero_ligne() + 1;
      if (section == Section::noeuds) fin_noeuds_ = suite;
      if (section == Section::appuis) fin_appuis_ = suite;
    }
  }

 private:
  // False at the end of a complete file. A read error comes after a record reader has met the
  // end of the file, so some section is incomplete.
  bool enregistrement_suivant() {
    switch (fichier_.lire(enregistrement_)) {
      case Lecture::enregistrement:
        return true;
      case Lecture::fin_de_fichier:
        if (modele_.nele == 0 || modele_.napp == 0 || modele_.nnoe == 0) {
          noter_blocs_absents();
          console_.arreter(std::nullopt, "fin de fichier : fichier de donnees vide ou incomplet");
        }
        return false;
      case Lecture::erreur:
        break;
    }
    console_.arreter(std::nullopt, "erreur fichier : fichier de donnees vide ou incomplet");
  }

  // A count missing at the end of the file: where the search for its block began (the first
  // line, or after the block that comes before it in the usual order), and the records that look
  // like its keyword.
  void noter_blocs_absents() {
    if (diagnostics_ == nullptr) return;
    struct Absent {
      int n;
      std::string_view mot;
      std::string_view quoi;
      std::int64_t debut;
      std::string_view apres;
    };
    const std::array<Absent, 3> comptes{
        {{modele_.nnoe, "noeuds", "node", 1, ""},
         {modele_.napp, "appuis", "support", fin_noeuds_, " (after the node block)"},
         {modele_.nele, "barres", "element", fin_appuis_, " (after the support block)"}}};
    // A file with no count at all is no model, or not one at all: no block to point at.
    const bool aucun = modele_.nnoe == 0 && modele_.napp == 0 && modele_.nele == 0;
    // The block before may end the file: the search then began past its last line.
    const std::int64_t derniere = std::max<std::int64_t>(fichier_.numero_ligne(), 1);
    for (const auto& absent : comptes) {
      if (absent.n != 0 || aucun) continue;
      std::string texte = "no record holds '" + std::string(absent.mot) + "' and the " +
                          std::string(absent.quoi) + " count: the " + std::string(absent.quoi) +
                          " block was looked for ";
      const std::int64_t debut = std::max<std::int64_t>(absent.debut, 1);
      if (debut > derniere && !absent.apres.empty()) {
        texte += "after" + std::string(absent.apres.substr(7, absent.apres.size() - 8)) +
                 ", which ends the file";
        diagnostics_->noter_arret(derniere, std::move(texte));
        continue;
      }
      texte += "from here";
      texte += debut > 1 ? absent.apres : std::string_view();
      texte += " to the end of the file";
      diagnostics_->noter_arret(debut, std::move(texte));
    }
    lecteur_.noter_mots_proches({modele_.nnoe == 0, modele_.napp == 0, modele_.nele == 0, false});
  }

  // A count record whose last zone is no count: the word alone, a count that is no integer, or
  // a title or comment that holds a section word.
  void noter_compte_illisible(std::string_view mot) {
    if (diagnostics_ == nullptr) return;
    const auto ligne = fichier_.numero_ligne();
    std::string texte;
    if (zones_.nzones <= 1) {
      texte = "the count goes after '" + std::string(mot) + "' on this record";
    } else {
      texte = "the last zone of a count record is the count: '" +
              std::string(zones_.zone(enregistrement_, zones_.nzones - 1)) +
              "' is not an integer; a title or a comment that holds '" + std::string(mot) +
              "' is read as a count record too (write Noeuds, Appuis, Barres there)";
    }
    diagnostics_->noter_arret(ligne, std::move(texte));
  }

  // The count in the last zone of the count record, shown before it is checked. Its stops are
  // about the count record, the last record read.
  int lire_compte(const Compte& compte) {
    const auto ligne = fichier_.numero_ligne();
    lxs_comptage_zones(enregistrement_, zones_);
    std::int32_t n = 0;
    if (!lxs_decodage_entier(zones_.zone(enregistrement_, zones_.nzones - 1), n)) {
      noter_compte_illisible(compte.mot);
      console_.arreter(ligne, compte.erreur_lecture);
    }
    console_.ligne(compte.libelle, n);
    if (n < 1) console_.arreter(ligne, compte.incorrect);
    if (n > compte.capacite) console_.arreter(ligne, compte.depasse, compte.capacite);
    return n;
  }

  // The block the readers fill from now on, for the note of a block that runs short.
  void ouvrir(Bloc bloc, std::int64_t ligne, int attendues) {
    if (diagnostics_ != nullptr) diagnostics_->ouvrir_bloc(bloc, ligne, attendues);
  }

  // A node or a material takes one record, the last one read.
  void lire_noeuds() {
    const auto ligne = fichier_.numero_ligne();
    modele_.nnoe = lire_compte(compte_noeuds);
    modele_.dimensionner_noeuds(modele_.nnoe);
    ouvrir(Bloc::noeuds, ligne, modele_.nnoe);
    for (int inoe = 1; inoe <= modele_.nnoe; ++inoe) {
      const auto i = static_cast<std::size_t>(inoe - 1);
      lecteur_.lire_ligne_noeud(inoe, modele_.nuno[i], modele_.coor[i]);
      modele_.lignes_noeuds[i] = fichier_.numero_ligne();
    }
    lecteur_.bloc_complet(Bloc::noeuds, modele_.nnoe, ligne);
  }

  // An elastic support takes six records, one a line: its first is five lines up.
  void lire_appuis() {
    const auto ligne = fichier_.numero_ligne();
    modele_.napp = lire_compte(compte_appuis);
    modele_.dimensionner_appuis(modele_.napp);
    ouvrir(Bloc::appuis, ligne, modele_.napp);
    for (int iapp = 1; iapp <= modele_.napp; ++iapp) {
      const auto i = static_cast<std::size_t>(iapp - 1);
      lecteur_.lire_ligne_appui(iapp, modele_.nuap[i], modele_.nunoap[i], modele_.carap[i],
                                modele_.parfait[i]);
      modele_.lignes_appuis[i] = fichier_.numero_ligne() - (modele_.parfait[i] != 0 ? 0 : 5);
    }
    lecteur_.bloc_complet(Bloc::appuis, modele_.napp, ligne);
  }

  // Geometry, then sections, then materials, each for every element slot. Records of a complete
  // block met before the next block's first entry are entries too many.
  void lire_barres() {
    const auto ligne = fichier_.numero_ligne();
    modele_.nele = lire_compte(compte_elements);
    modele_.dimensionner_elements(modele_.nele);
    const auto nele = static_cast<std::size_t>(modele_.nele);
    ouvrir(Bloc::geometrie, ligne, modele_.nele);
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_geo_elements(static_cast<int>(i + 1), modele_.nuel[i], modele_.nume[i],
                                       modele_.beta[i], modele_.exce[i],
                                       modele_.lignes_geometrie[i]);
    }
    lecteur_.bloc_complet(Bloc::geometrie, modele_.nele, ligne);
    ouvrir(Bloc::sections, ligne, modele_.nele);
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_meca_elements(static_cast<int>(i + 1), modele_.nuelc[i],
                                        modele_.carac[i]);
      modele_.lignes_sections[i] = lecteur_.ligne_section();
      if (i == 0) lecteur_.bloc_suivant();
    }
    lecteur_.bloc_complet(Bloc::sections, modele_.nele, ligne);
    ouvrir(Bloc::materiaux, ligne, modele_.nele);
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_materiaux_elements(static_cast<int>(i + 1), modele_.nuelm[i],
                                             modele_.caram[i]);
      modele_.lignes_materiaux[i] = fichier_.numero_ligne();
      if (i == 0) lecteur_.bloc_suivant();
    }
    lecteur_.bloc_complet(Bloc::materiaux, modele_.nele, ligne);
    controle_.preparer(std::span(modele_.nuel).first(nele));
  }

  // The point number stands in the next-to-last zone of the header, the last record read; every
  // stop here is about the header.
  void lire_point_de_contrainte() {
    const auto ligne = fichier_.numero_ligne();
    lxs_comptage_zones(enregistrement_, zones_);
    std::int32_t ipt = 0;
    if (zones_.nzones < 2 ||
        !lxs_decodage_entier(zones_.zone(enregistrement_, zones_.nzones - 2), ipt)) {
      if (diagnostics_ != nullptr) {
        std::string texte =
            zones_.nzones < 2
                ? std::string(
                      "the point number goes before the last zone of a stress point "
                      "header (CONTRAINTES POINT 2 :)")
                : "the next-to-last zone of a stress point header is its point number: '" +
                      std::string(zones_.zone(enregistrement_, zones_.nzones - 2)) +
                      "' is not an integer; a title or a comment that holds 'RAINTE' is read as "
                      "a header too";
        diagnostics_->noter_arret(ligne, std::move(texte));
      }
      console_.arreter(ligne, erreur_point);
    }
    console_.ligne("point de contrainte   : ", ipt);
    ++modele_.ncog;
    if (ipt < 1) console_.arreter(ligne, "point de contrainte incorrect (<1)");
    if (modele_.ncog > capacite_points) {
      console_.arreter(ligne, "le nombre de points depasse", capacite_points);
    }
    auto& point = modele_.points.emplace_back();
    point.nucg = ipt;
    // Before the element count, a header has no group: the records after it reach the scan.
    if (modele_.nele == 0 && diagnostics_ != nullptr) {
      diagnostics_->avertir(SorteAvertissement::contrainte_ecartee, ligne,
                            "stress point header before the element count: no stress record is "
                            "read for it; put the stress points after the material records");
    }
    controle_.point(ipt);
    ouvrir(Bloc::contraintes, ligne, modele_.nele);
    contraintes_.lire_bloc(point, modele_.nele);
    if (point.completes == modele_.nele) {
      lecteur_.bloc_complet(Bloc::contraintes, modele_.nele, ligne);
    }
  }

  FichierWyr& fichier_;
  Console& console_;
  Modele& modele_;
  const ReglageAnticipation& reglage_;
  Diagnostics* diagnostics_;
  LecteurWyr lecteur_;
  std::string_view enregistrement_;  // the record being scanned
  TableZones zones_;
  ControleContraintes controle_;
  // Where the scan took over after the last node block and the last support block (0: none).
  std::int64_t fin_noeuds_ = 0;
  std::int64_t fin_appuis_ = 0;
  LectureContraintes contraintes_;  // its second thread stops when the file has been read
};

// Line `ligne` (1-based) of `point`, read again: from the nearest position kept before it, the
// groups are read one after the other as the first time, each naming the same element.
ValeursContrainte relire_ligne(FichierWyr& fichier, const PointContrainte& point, int ligne) {
  const auto r = static_cast<std::size_t>(ligne - 1);
  std::size_t premiere = 0;
  const Repere* repere = point.valeurs.repere_avant(ligne, premiere);
  if (repere == nullptr) fichier.signaler_changement();
  fichier.repositionner(*repere);
  // The reader's console lines, which a file read again whole never gives, are not shown.
  std::ostringstream muet;
  Console console(muet);
  // On the heap, as the scan's own reader: the run's stack may be a few KiB.
  const auto lecteur_tas = std::make_unique<LecteurWyr>(fichier, console);
  LecteurWyr& lecteur = *lecteur_tas;
  LigneContrainte lue;
  try {
    for (std::size_t i = premiere; i <= r; ++i) {
      const bool arret =
          lecteur.lire_ligne_contraintes_elements(static_cast<int>(i + 1), lue, i == r);
      if (arret || lue.nuelcg != point.nuelcg[i]) fichier.signaler_changement();
    }
  } catch (const ArretProgramme&) {
    fichier.signaler_changement();
  }
  return lue.caracg;
}

}  // namespace

void lire_donnees_wyr(FichierWyr& fichier, Console& console, Modele& modele,
                      const ReglageAnticipation& reglage, Diagnostics* diagnostics) {
  // On the heap: its batch tables would take a fifth of a 20 KiB stack (`ulimit -s 20`).
  std::make_unique<LectureDonnees>(fichier, console, modele, reglage, diagnostics)->lire();
}

std::vector<ValeursContrainte> lire_valeurs_etats(FichierWyr& fichier, const Modele& modele,
                                                  std::span<const EtatContrainte> etats) {
  std::vector<ValeursContrainte> valeurs;
  valeurs.reserve(etats.size());
  for (const EtatContrainte& etat : etats) {
    const auto& point = modele.points[static_cast<std::size_t>(etat.point - 1)];
    if (!point.valeurs.relues()) {
      valeurs.push_back(point.valeurs.tenue(etat.ligne));
    } else if (etat.ligne > point.completes) {
      valeurs.push_back({});  // element 0 of a line that no group filled
    } else {
      valeurs.push_back(relire_ligne(fichier, point, etat.ligne));
    }
  }
  return valeurs;
}

}  // namespace wyrzab
