#include "lire_donnees_wyr.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console.h"
#include "fichier_wyr.h"
#include "lire_lignes.h"
#include "lxs_lexica.h"
#include "modele.h"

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
  std::string_view erreur_lecture;
  std::string_view libelle;
  std::string_view incorrect;
  std::string_view depasse;
  int capacite;
};

constexpr Compte compte_noeuds{"erreur lecture nombre de noeuds",
                               "nombre de noeuds :", "nombre de noeuds incorrect (<0)",
                               "le nombre de noeuds depasse", capacite_noeuds};
constexpr Compte compte_appuis{"erreur lecture nombre d appuis",
                               "nombre d appuis : ", "nombre d appuis incorrect (<0)",
                               "le nombre d appuis depasse", capacite_appuis};
constexpr Compte compte_elements{"erreur lecture nombre d elements",
                                 "nombre d elements  : ", "nombre d elements incorrect (<0)",
                                 "le nombre d elements depasse", capacite_elements};

constexpr std::string_view erreur_point = "erreur lecture contraintes generalisees";

class LectureDonnees {
 public:
  LectureDonnees(FichierWyr& fichier, Console& console, Modele& modele)
      : fichier_(fichier), console_(console), modele_(modele), lecteur_(fichier, console) {}

  void lire() {
    modele_.nnoe = modele_.napp = modele_.nele = modele_.ncog = 0;
    modele_.points.clear();
    while (lire_enregistrement()) {
      switch (section_de(enregistrement_)) {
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
    }
  }

 private:
  // False at the end of a complete file. A read error comes after a record reader has met the
  // end of the file, so some section is incomplete.
  bool lire_enregistrement() {
    switch (fichier_.lire(enregistrement_)) {
      case Lecture::enregistrement:
        return true;
      case Lecture::fin_de_fichier:
        if (modele_.nele == 0 || modele_.napp == 0 || modele_.nnoe == 0) {
          console_.arreter(std::nullopt, "fin de fichier : fichier de donnees vide ou incomplet");
        }
        return false;
      case Lecture::erreur:
        break;
    }
    console_.arreter(std::nullopt, "erreur fichier : fichier de donnees vide ou incomplet");
  }

  // The count in the last zone of the count record, shown before it is checked. Its stops are
  // about the count record, the last record read.
  int lire_compte(const Compte& compte) {
    const auto ligne = fichier_.numero_ligne();
    lxs_comptage_zones(enregistrement_, zones_);
    std::int32_t n = 0;
    if (!lxs_decodage_entier(zones_.zone(enregistrement_, zones_.nzones - 1), n)) {
      console_.arreter(ligne, compte.erreur_lecture);
    }
    console_.ligne(compte.libelle, n);
    if (n < 1) console_.arreter(ligne, compte.incorrect);
    if (n > compte.capacite) console_.arreter(ligne, compte.depasse, compte.capacite);
    return n;
  }

  void lire_noeuds() {
    modele_.nnoe = lire_compte(compte_noeuds);
    modele_.dimensionner_noeuds(modele_.nnoe);
    for (int inoe = 1; inoe <= modele_.nnoe; ++inoe) {
      const auto i = static_cast<std::size_t>(inoe - 1);
      lecteur_.lire_ligne_noeud(inoe, modele_.nuno[i], modele_.coor[i]);
    }
  }

  void lire_appuis() {
    modele_.napp = lire_compte(compte_appuis);
    modele_.dimensionner_appuis(modele_.napp);
    for (int iapp = 1; iapp <= modele_.napp; ++iapp) {
      const auto i = static_cast<std::size_t>(iapp - 1);
      lecteur_.lire_ligne_appui(iapp, modele_.nuap[i], modele_.nunoap[i], modele_.carap[i],
                                modele_.parfait[i]);
    }
  }

  // Geometry, then sections, then materials, each for every element slot.
  void lire_barres() {
    modele_.nele = lire_compte(compte_elements);
    modele_.dimensionner_elements(modele_.nele);
    const auto nele = static_cast<std::size_t>(modele_.nele);
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_geo_elements(static_cast<int>(i + 1), modele_.nuel[i], modele_.nume[i],
                                       modele_.beta[i], modele_.exce[i],
                                       modele_.lignes_geometrie[i]);
    }
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_meca_elements(static_cast<int>(i + 1), modele_.nuelc[i],
                                        modele_.carac[i]);
    }
    for (std::size_t i = 0; i < nele; ++i) {
      lecteur_.lire_ligne_materiaux_elements(static_cast<int>(i + 1), modele_.nuelm[i],
                                             modele_.caram[i]);
    }
  }

  // The point number stands in the next-to-last zone of the header, the last record read; every
  // stop here is about the header.
  void lire_point_de_contrainte() {
    const auto ligne = fichier_.numero_ligne();
    lxs_comptage_zones(enregistrement_, zones_);
    std::int32_t ipt = 0;
    if (zones_.nzones < 2 ||
        !lxs_decodage_entier(zones_.zone(enregistrement_, zones_.nzones - 2), ipt)) {
      console_.arreter(ligne, erreur_point);
    }
    console_.ligne("point de contrainte   : ", ipt);
    ++modele_.ncog;
    if (ipt < 1) console_.arreter(ligne, "point de contrainte incorrect (<1)");
    if (modele_.ncog > capacite_points) {
      console_.arreter(ligne, "le nombre de points depasse", capacite_points);
    }
    auto& point = modele_.ajouter_point(ipt);
    // The block ends after `nele` groups, at the next header or at the end of the file. Its lines
    // gather in a buffer kept from point to point and are stored at their exact number.
    lignes_lues_.clear();
    lignes_lues_.reserve(static_cast<std::size_t>(std::max(modele_.nele, 0)));
    for (int iele = 1; iele <= modele_.nele; ++iele) {
      if (lecteur_.lire_ligne_contraintes_elements(iele, lignes_lues_.emplace_back())) break;
    }
    point.lignes.assign(lignes_lues_.begin(), lignes_lues_.end());
  }

  FichierWyr& fichier_;
  Console& console_;
  Modele& modele_;
  LecteurWyr lecteur_;
  std::string_view enregistrement_;  // the record being scanned
  TableZones zones_;
  std::vector<LigneContrainte> lignes_lues_;
};

}  // namespace

void lire_donnees_wyr(FichierWyr& fichier, Console& console, Modele& modele) {
  LectureDonnees(fichier, console, modele).lire();
}

}  // namespace wyrzab
