// SPDX-License-Identifier: MIT
#pragma once
// The record readers of the wyr file. Each call fills one slot: it takes the next record (or
// group of records) that fits one of its forms and passes silently over every other record.
// At the end of the file a reader leaves its slot empty and writes its " : erreur lecture" line,
// except the stress reader, for which the end of the file ends the block as the next header does;
// a value it cannot decode, or a group of the wrong shape, stops the run.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "fichier_wyr.h"
#include "lxs_lexica.h"

namespace wyrzab {

class Console;
struct LigneContrainte;

class LecteurWyr {
 public:
  // With `diagnostics`, a record passed over that looks like an entry gets a warning, and so does
  // the first entry beyond a block's count; the end of the file met by a reader is noted.
  LecteurWyr(FichierWyr& fichier, Console& console, Diagnostics* diagnostics = nullptr)
      : fichier_(fichier), console_(console), diagnostics_(diagnostics) {}

  void lire_ligne_noeud(int inoe, std::int32_t& nuno, std::array<double, 3>& coor);
  void lire_ligne_appui(int iapp, std::int32_t& nuap, std::int32_t& nunoap,
                        std::array<double, 21>& carap, std::int32_t& parfait);
  // `ligne`: the input line of the record taken, 0 when none was.
  void lire_ligne_geo_elements(int iele, std::int32_t& nuel, std::array<std::int32_t, 2>& nume,
                               double& beta, std::array<double, 6>& exce, std::int64_t& ligne);
  void lire_ligne_meca_elements(int iele, std::int32_t& nuelc, std::array<double, 6>& carac);
  void lire_ligne_materiaux_elements(int iele, std::int32_t& nuelm, std::array<double, 4>& caram);
  // Returns `arretcg`: true when the stress point's block has ended (next header or end of file).
  // With `valeurs` false the six stresses of a plain one-record group are only checked, as
  // strictly as decoding them would (they are read again later) and `ligne.caracg` may stay
  // zero; every other group is decoded.
  bool lire_ligne_contraintes_elements(int iele, LigneContrainte& ligne, bool valeurs = true);
  // Where the first record of the last group read starts in the input.
  [[nodiscard]] Repere repere_groupe() const { return repere_groupe_; }
  // The input line of the first record of the last section entry taken (of a varying group, its
  // origin record).
  [[nodiscard]] std::int64_t ligne_section() const { return ligne_section_; }

  // The `compte` entries of `bloc`, counted by the record at line `ligne`, have been read: until
  // bloc_suivant(), a record passed over that has the shape of one of them is one too many.
  void bloc_complet(Bloc bloc, int compte, std::int64_t ligne) {
    complet_ = BlocComplet{bloc, compte, ligne};
  }
  void bloc_suivant() { complet_.reset(); }
  // A record that the section scan passes over.
  void passe_par_la_section(std::string_view texte) {
    if (diagnostics_ == nullptr) return;
    if (complet_) chercher_en_trop(texte);
    chercher_mots_proches(texte);
  }
  // The keywords whose search failed ("noeuds", "appuis", "barres", "MATERIAUX", in this
  // order): a note at each record that looks like one of them, for the stop.
  void noter_mots_proches(const std::array<bool, 4>& absents);

 private:
  struct Emplacement;  // a reader's message prefix and slot
  class Zones;         // the record being analysed, cut into zones
  enum class Groupe { section, contraintes };
  template <std::size_t N>
  using Reels = std::array<double, N>;
  struct BlocComplet {
    Bloc bloc;
    int compte;
    std::int64_t ligne;
    bool signale = false;
  };

  // Where a reader passes over the record it has just read: the slow path, so the explaining
  // is done only there.
  void passer(Bloc bloc, int slot) {
    if (diagnostics_ != nullptr) signaler_passage(bloc, slot);
  }
  void signaler_passage(Bloc bloc, int slot);
  // True when the record is one too many for the complete block (said once per block).
  bool chercher_en_trop(std::string_view texte);
  std::string_view comme_le_lecteur(Bloc bloc, std::string_view texte);
  bool est_entree(Bloc bloc, std::string_view texte);
  bool ressemble_a_une_entree(Bloc bloc, std::string_view texte);
  std::optional<Bloc> entree_d_un_autre_bloc(Bloc bloc, std::string_view texte);
  void chercher_mots_proches(std::string_view texte);
  bool signaler_tabulation(Bloc bloc);
  std::string expliquer(Bloc bloc, std::string_view texte);

  bool lire(const Emplacement& ou);
  std::string_view sans_rotations();
  std::string_view sans_mots_de_position();
  void lire_suite_elastique(const Emplacement& ou, std::array<double, 21>& carap);
  template <std::size_t N>
  bool lire_fin_de_groupe(const Emplacement& ou, Groupe groupe, const Reels<N>& origine,
                          Reels<N>& valeurs);
  void chercher_mot_clef_materiaux();

  FichierWyr& fichier_;
  Console& console_;
  Diagnostics* diagnostics_;
  std::optional<BlocComplet> complet_;
  // The record being read, as the file holds it until its next read, with the bytes readable
  // behind it.
  TexteLisible lu_;
  TableZones zones_;
  std::array<char, longueur_enregistrement> copie_{};  // the record with some words blanked
  Repere repere_groupe_;
  // For each keyword, the first record that looks like it, and the first such that ends with an
  // integer as a count record does.
  struct Proche {
    std::optional<Note> premier;
    std::optional<Note> compte;
  };
  std::array<Proche, 4> proches_{};
  std::int64_t ligne_section_ = 0;
};

}  // namespace wyrzab
