// SPDX-License-Identifier: MIT
#pragma once
// What the reading and the writing find worth a word without stopping the run, in the form
// compilers use on standard error:
//   wyrzab: MODEL:LINE: warning: <text>   a record passed over that looks like an entry, a node
//                                          that was not read, a value its field rounds, an entry
//                                          beyond its block's count
//   wyrzab: MODEL:LINE: note: <text>       after a warning: the related place (the first of a
//                                          number given twice); after a stop: why the file ended
//                                          too soon, at the record that explains it
// The readers, the model's checks and the writer feed one Diagnostics per run; nothing here reads
// the model's file or stops the run, and warnings change the exit status only under --strict.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "marques.h"

namespace wyrzab {

struct Modele;

// The blocks of entries the readers fill, each opened by a count record or a stress header.
enum class Bloc { noeuds, appuis, geometrie, sections, materiaux, contraintes };

enum class SorteAvertissement {
  passe,               // a record passed over that looks like an entry
  noeud_absent,        // a node named that was not read
  arrondi,             // a value its field writes off
  en_trop,             // entries beyond a block's count
  tabulation,          // tabs where zones are separated
  doublon,             // a number given twice, two supports on one node
  longueur_nulle,      // a bar of zero length, distinct nodes at one place
  noeud_isole,         // a node that no bar and no support uses
  valeur_impossible,   // a section or material value that cannot be physical
  contrainte_ecartee,  // a stress record that reaches no stress state for a reason of its own
};
inline constexpr std::size_t sortes_avertissements = 10;

// What a kind's warnings are, in the plural: "records passed over".
[[nodiscard]] std::string_view nom_de_sorte(SorteAvertissement sorte);

// A place related to a warning, shown after it.
struct Note {
  std::int64_t ligne;
  std::string texte;
};

// How many entries a block's count or header declared, and how many its readers took.
struct LectureBloc {
  int declarees = 0;
  int lues = 0;
};

// How many slots of each block hold a record of their own: every slot of a model read whole; for
// a reading that stopped, those filled before the stop.
struct SlotsLus {
  int noeuds = 0;
  int appuis = 0;
  int geometrie = 0;
  int sections = 0;
  int materiaux = 0;

  [[nodiscard]] static SlotsLus du_modele_entier(const Modele& modele);
  friend bool operator==(const SlotsLus&, const SlotsLus&) = default;
};

// An integer as the texts of warnings, notes and the summary write it: its digits, a minus sign
// before them.
[[nodiscard]] std::string en_chiffres(std::int64_t valeur);

// A value as a warning quotes it: the shortest decimal that reads back as the value, with an
// upper-case E and no exponent zeros (7.85e-05 -> "7.85E-5").
[[nodiscard]] std::string texte_de_valeur(double valeur);

// Warnings shown of each kind; the rest are counted on one line.
inline constexpr std::int64_t avertissements_montres = 20;

class Diagnostics {
 public:
  void avertir(SorteAvertissement sorte, std::int64_t ligne, std::string texte,
               std::optional<Note> note = std::nullopt);
  // `n` more warnings of this kind, beyond those shown: counted, not made.
  void compter(SorteAvertissement sorte, std::int64_t n) {
    comptes_[static_cast<std::size_t>(sorte)] += n;
  }
  // A record passed over by the reader of slot `slot` (from 1) of the open block. `autre_entree`:
  // it has the shape of another block's entries.
  // `bloc_de_l_entree`: which block's, when known.
  void passer_outre(std::int64_t ligne, std::string texte, int slot, bool autre_entree,
                    std::optional<Bloc> bloc_de_l_entree = std::nullopt);
  // A record of the open block whose zones are separated by tabs: said at the first such record
  // of each block, the others counted in the same warning.
  void tabulation(std::int64_t ligne, std::string texte);
  // A note shown after the stop line (a stop at a record that explains itself, or at the end of
  // the file).
  void noter_arret(std::int64_t ligne, std::string texte) {
    notes_arret_.push_back({ligne, std::move(texte)});
  }
  // Whether a warning of this kind would still be shown (its text is then worth making).
  [[nodiscard]] bool montre(SorteAvertissement sorte) const {
    return nombre(sorte) < avertissements_montres;
  }

  // The readers now fill `attendues` entries of `bloc`, opened by the record at `ligne`.
  void ouvrir_bloc(Bloc bloc, std::int64_t ligne, int attendues);
  // A reader met the end of the file while it filled slot `slot` (from 1) of the open block. The
  // first block that met it is the one that ran short: every later one meets it in turn.
  void fin_de_fichier(int slot);
  // The reader of slot `slot` (from 1) of the open block stopped the run at its record: the block
  // holds the records before it.
  void arret_dans_le_bloc(int slot);

  [[nodiscard]] std::int64_t nombre(SorteAvertissement sorte) const {
    return comptes_[static_cast<std::size_t>(sorte)];
  }
  [[nodiscard]] std::int64_t nombre_avertissements() const;
  // The last block of each kind opened: declared and read (a section met again starts afresh;
  // stress points are counted from the model).
  [[nodiscard]] LectureBloc lecture(Bloc bloc) const {
    return lectures_[static_cast<std::size_t>(bloc)];
  }
  // The slots of the last block of each kind opened that received their records: a block that ran
  // short or whose reader stopped the run holds those before the slot that met the end or the stop.
  [[nodiscard]] SlotsLus slots_lus() const;

  // A node or bar that a warning names, for the picture: every one is kept, shown or not.
  void marquer(Marque::Objet objet, std::int32_t numero, std::string texte);
  [[nodiscard]] MarquesDessin marques() const { return {marques_, nombre_avertissements()}; }

  // The warnings shown, in the order of their input lines, for whoever lists them otherwise.
  struct AvertissementMontre {
    SorteAvertissement sorte;
    std::int64_t ligne;
    std::string_view texte;  // as it follows "warning: "
    std::int64_t autres;     // for a tab: the block's other records with tabs
    const Note* note;        // the related place, if any
  };
  [[nodiscard]] std::vector<AvertissementMontre> liste_avertissements() const;
  // The notes shown after a stop (at the end of the file, or at a record that explains itself):
  // each with its line and its text after "note: ".
  [[nodiscard]] std::vector<Note> notes() const;

  // The warning lines of the model named `nom`, in the order of their input lines, then for each
  // kind that had more than avertissements_montres a line with the count of those not shown.
  [[nodiscard]] std::string lignes_avertissements(std::string_view nom) const;
  // The notes of a stop: the block that ran short at the end of the file, and those the readers
  // left (noter_arret); empty when there are none.
  [[nodiscard]] std::string ligne_note(std::string_view nom) const;

 private:
  struct Avertissement {
    SorteAvertissement sorte;
    std::int64_t ligne;
    std::string texte;
    std::optional<Note> note;
    // For a record passed over: the block opened (counted from 1), the slot, and whether it has
    // the shape of another block's entries.
    std::int64_t bloc = 0;
    int slot = 0;
    bool autre_entree = false;
    std::optional<Bloc> bloc_de_l_entree{};
    std::int64_t autres = 0;  // for a tab: the block's other records with tabs
  };
  struct BlocOuvert {
    Bloc bloc;
    std::int64_t ligne;
    int attendues;
  };
  struct BlocCourt {
    BlocOuvert bloc;
    int lues;
    // The first record the slot that ran short passed over that is another block's entry.
    std::optional<std::int64_t> ligne_suivant{};
    std::optional<Bloc> bloc_suivant{};
  };

  std::vector<Avertissement> montres_;
  std::vector<Marque> marques_;
  std::array<std::int64_t, sortes_avertissements> comptes_{};
  std::array<LectureBloc, 6> lectures_{};
  void oublier_la_fuite(int slot);

  std::optional<BlocOuvert> ouvert_;
  std::int64_t blocs_ouverts_ = 0;
  // The records passed over but not shown by the slot that passed over the last one.
  struct Passages {
    std::int64_t bloc = 0;
    int slot = 0;
    std::int64_t non_montres = 0;
  } derniers_passages_;
  std::optional<BlocCourt> court_;
  std::int64_t bloc_tabulation_ = 0;  // the block whose tab warning stands last in montres_
  std::optional<std::size_t> tabulation_;
  std::vector<Note> notes_arret_;
};

// The word of `texte` that looks like `mot` without being it: the same letters in another case,
// or one or two letters off (for words of five letters or more); nullopt when none does.
[[nodiscard]] std::optional<std::string> mot_proche(std::string_view texte, std::string_view mot);

// The warning text of a value that its field writes further off than a relative 1e-4, or nullopt.
// `champ` is the field as written (blanks around the number allowed); a field of asterisks is out
// of format, which is reported otherwise.
[[nodiscard]] std::optional<std::string> ecart_d_arrondi(double valeur, std::string_view champ);

// Whether a value written in an Fw.d field might move by more than a relative 1e-4: a cheap exact
// test that lets every value written to within that pass without looking at its field. A field is
// off by at most half a unit of its last decimal (and a trace of the 23 digits it is rounded
// from), so a magnitude of at least 6000 such units is written closely enough; so are zero and a
// value of at most d decimals, which is written exactly as its decimal.
[[nodiscard]] bool a_peu_de_decimales(double magnitude, int d);
[[nodiscard]] inline bool peut_s_ecarter(double valeur, int d) {
  constexpr std::array<double, 12> seuils{6e3,  6e2,  6e1,  6e0,  6e-1, 6e-2,
                                          6e-3, 6e-4, 6e-5, 6e-6, 6e-7, 6e-8};
  if (d < 0 || d >= static_cast<int>(seuils.size())) return true;
  const double magnitude = valeur < 0 ? -valeur : valeur;
  if (magnitude >= seuils[static_cast<std::size_t>(d)] || magnitude == 0.0) return false;
  return !a_peu_de_decimales(magnitude, d);
}

// Element end nodes and support nodes that are not among the nodes read, at their records: of
// the slots `lus` gives, once the node block was read whole.
void signaler_noeuds_absents(const Modele& modele, Diagnostics& diagnostics, const SlotsLus& lus);
inline void signaler_noeuds_absents(const Modele& modele, Diagnostics& diagnostics) {
  signaler_noeuds_absents(modele, diagnostics, SlotsLus::du_modele_entier(modele));
}

// Numbers as ranges: {7, 1, 2, 3, 5} -> "1-3, 5, 7".
[[nodiscard]] std::string plages(std::vector<std::int32_t> numeros);

}  // namespace wyrzab
