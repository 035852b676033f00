// SPDX-License-Identifier: MIT
#include "diagnostics.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "console.h"
#include "modele.h"
#include "place.h"
#include "premiers.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

// The relative gap between a value and the number its field writes beyond which ecart_d_arrondi
// warns; a gap exactly equal to it passes without a word.
constexpr double ecart_admis = 1e-4;

// "7 node records", "1 node record".
std::string compte(std::int64_t n, std::string_view singulier) {
  // Only exactly 1 takes the singular: 0 gives "0 node records", and so does any negative count.
  std::string texte = en_chiffres(n) + ' ';
  texte += singulier;
  if (n != 1) texte += 's';
  return texte;
}

// Names the record that opened a block, for the note on a block that ran short; the geometry,
// section and material blocks all open with the element count. The empty string after the switch
// is reached only by a value outside the enum.
std::string_view ce_qui_ouvre(Bloc bloc) {
  switch (bloc) {
    case Bloc::noeuds:
      return "node count";
    case Bloc::appuis:
      return "support count";
    case Bloc::geometrie:
    case Bloc::sections:
    case Bloc::materiaux:
      return "element count";
    case Bloc::contraintes:
      return "stress point header";
  }
  return "";
}

// One entry of the block in the singular; notes() adds an "s" after it for the plural ("where the
// supports begin").
std::string_view entree_du_bloc(Bloc bloc) {
  switch (bloc) {
    case Bloc::noeuds:
      return "node record";
    case Bloc::appuis:
      return "support";
    case Bloc::geometrie:
      return "geometry record";
    case Bloc::sections:
      return "section record";
    case Bloc::materiaux:
      return "material record";
    case Bloc::contraintes:
      return "stress group";
  }
  return "";
}

// The shortest decimal that reads back as the value, with an upper-case E and no exponent zeros:
// 7.85e-05 -> "7.85E-5", as a model is usually written.
std::string valeur_lue(double valeur) {
  // The array has room for the longest shortest-round-trip form of any double, so the pointer
  // to_chars returns always marks the end of its digits.
  std::array<char, 32> texte{};
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), valeur).ptr;
  std::string_view chiffres(texte.data(), static_cast<std::size_t>(fin - texte.data()));
  const auto e = chiffres.find('e');
  if (e == std::string_view::npos) return std::string(chiffres);
  std::string resultat(chiffres.substr(0, e));
  resultat += 'E';
  std::string_view exposant = chiffres.substr(e + 1);
  // Only a minus sign is kept; a plus sign is dropped, so "1e+20" gives "1E20".
  if (exposant.front() == '-') resultat += '-';
  if (exposant.front() == '-' || exposant.front() == '+') exposant.remove_prefix(1);
  while (exposant.size() > 1 && exposant.front() == '0') exposant.remove_prefix(1);
  resultat += exposant;
  return resultat;
}

// A percentage to two significant digits, never with an exponent: 1.91 -> "1.9", 100 -> "100".
std::string pourcentage(double p) {
  // Two significant digits: 27.39 gets 0 decimals ("27"), 1.91 gets 1 ("1.9"), 0.15 gets 2.
  // ecart_d_arrondi passes only percentages above 0.01, so the 3-decimal case covers (0.01, 0.1),
  // with 0.0123 giving "0.012".
  const int decimales = p >= 10 ? 0 : (p >= 1 ? 1 : (p >= 0.1 ? 2 : 3));
  std::array<char, 64> texte{};
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), p,
                                 std::chars_format::fixed, decimales)
                       .ptr;
  return {texte.data(), fin};
}

// Trims spaces only, not tabs; a field of nothing but spaces gives an empty view.
std::string_view sans_blancs(std::string_view texte) {
  const auto debut = texte.find_first_not_of(' ');
  if (debut == std::string_view::npos) return {};
  // find_last_not_of cannot fail here, since a non-space was found at debut.
  return texte.substr(debut, texte.find_last_not_of(' ') - debut + 1);
}

}  // namespace

std::string texte_de_valeur(double valeur) {
  return valeur_lue(valeur);
}

// The plural phrase of a kind, completed by lignes_avertissements into "N more <phrase> not
// shown".
std::string_view nom_de_sorte(SorteAvertissement sorte) {
  switch (sorte) {
    case SorteAvertissement::passe:
      return "records passed over";
    case SorteAvertissement::noeud_absent:
      return "references to nodes not read";
    case SorteAvertissement::arrondi:
      return "values rounded by their fields";
    case SorteAvertissement::en_trop:
      return "blocks with more entries than their count";
    case SorteAvertissement::tabulation:
      return "blocks with tabs between zones";
    case SorteAvertissement::doublon:
      return "numbers given twice";
    case SorteAvertissement::longueur_nulle:
      return "bars of zero length and nodes at one place";
    case SorteAvertissement::noeud_isole:
      return "nodes that nothing uses";
    case SorteAvertissement::valeur_impossible:
      return "values that cannot be physical";
    case SorteAvertissement::contrainte_ecartee:
      return "stress records dropped";
  }
  return "";
}

std::string en_chiffres(std::int64_t valeur) {
  // 24 characters hold every int64, the minimum with its sign included.
  std::array<char, 24> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur).ptr;
  return {chiffres.data(), fin};
}

// Every warning is counted in its kind's total. Only the first avertissements_montres of each kind
// are kept with their text; the rest are reported as one count line by lignes_avertissements.
// Callers can ask montre() before building a text that would be dropped.
void Diagnostics::avertir(SorteAvertissement sorte, std::int64_t ligne, std::string texte,
                          std::optional<Note> note) {
  auto& n = comptes_[static_cast<std::size_t>(sorte)];
  if (++n <= avertissements_montres) {
    montres_.push_back({sorte, ligne, std::move(texte), std::move(note)});
  }
}

void Diagnostics::passer_outre(std::int64_t ligne, std::string texte, int slot, bool autre_entree,
                               std::optional<Bloc> bloc_de_l_entree) {
  // derniers_passages_ follows one slot of one block opening. Passing to another slot or block
  // restarts it, so non_montres holds only the hidden passes of the current slot, which
  // oublier_la_fuite takes back out of the count.
  if (derniers_passages_.bloc != blocs_ouverts_ || derniers_passages_.slot != slot) {
    derniers_passages_ = {blocs_ouverts_, slot, 0};
  }
  auto& n = comptes_[static_cast<std::size_t>(SorteAvertissement::passe)];
  // Past the cap, the record is only counted, and it is charged to the current slot as hidden.
  if (++n > avertissements_montres) {
    ++derniers_passages_.non_montres;
    return;
  }
  // Kept with the opening number of its block, its slot and its shape, so that oublier_la_fuite
  // can tell the records of an overrun slot from the others.
  montres_.push_back({SorteAvertissement::passe, ligne, std::move(texte), std::nullopt,
                      blocs_ouverts_, slot, autre_entree, bloc_de_l_entree});
}

void Diagnostics::tabulation(std::int64_t ligne, std::string texte) {
  // One warning per block opening: later tab records of the same block only raise autres on the
  // warning already stored at index tabulation_.
  if (tabulation_ && bloc_tabulation_ == blocs_ouverts_) {
    ++montres_[*tabulation_].autres;
    return;
  }
  bloc_tabulation_ = blocs_ouverts_;
  // When the tab kind has reached its cap, avertir stores nothing and tabulation_ stays empty.
  // Each later tab record of this block then goes through avertir again and is only counted.
  tabulation_.reset();
  const auto avant = montres_.size();
  avertir(SorteAvertissement::tabulation, ligne, std::move(texte));
  // The size comparison tells whether avertir stored the warning or only counted it.
  if (montres_.size() > avant) {
    tabulation_ = avant;
    montres_.back().bloc = blocs_ouverts_;
  }
}

void Diagnostics::ouvrir_bloc(Bloc bloc, std::int64_t ligne, int attendues) {
  // blocs_ouverts_ numbers each opening from 1, so two blocks of the same kind stay apart. lues
  // starts at the declared count and is lowered only by a stop or by the end of the file.
  ouvert_ = BlocOuvert{bloc, ligne, attendues};
  ++blocs_ouverts_;
  lectures_[static_cast<std::size_t>(bloc)] = {attendues, attendues};
}

void Diagnostics::arret_dans_le_bloc(int slot) {
  if (!ouvert_) return;
  auto& lecture = lectures_[static_cast<std::size_t>(ouvert_->bloc)];
  // A stop at slot 3 leaves 2 records read; the min keeps an earlier, lower value. With no block
  // open, nothing changes.
  lecture.lues = std::min(lecture.lues, slot - 1);
}

void Diagnostics::fin_de_fichier(int slot) {
  if (!ouvert_) return;
  auto& lecture = lectures_[static_cast<std::size_t>(ouvert_->bloc)];
  lecture.lues = std::min(lecture.lues, slot - 1);
  // Only the first block that meets the end of the file is recorded as short. Later ones still
  // lower their own lues above.
  if (court_) return;
  court_ = BlocCourt{*ouvert_, slot - 1};
  oublier_la_fuite(slot);
}

// The reader of the slot that met the end of the file passed over every record left in it, most
// of them entries of the blocks that follow: those say nothing and are left out, and so are those
// it passed over beyond the warnings shown. When nothing else then points into the block, the
// first record that slot passed over stays: the likely slip.
void Diagnostics::oublier_la_fuite(int slot) {
  if (derniers_passages_.bloc == blocs_ouverts_ && derniers_passages_.slot == slot) {
    // The hidden passes of the slot that overran were the next blocks' records: they are removed
    // from the total, not just from view.
    comptes_[static_cast<std::size_t>(SorteAvertissement::passe)] -= derniers_passages_.non_montres;
    derniers_passages_.non_montres = 0;
  }
  const auto du_bloc = [this](const Avertissement& a) {
    return a.sorte == SorteAvertissement::passe && a.bloc == blocs_ouverts_;
  };
  const auto de_la_fuite = [&](const Avertissement& a) { return du_bloc(a) && a.slot == slot; };
  const auto premier = std::find_if(montres_.begin(), montres_.end(), de_la_fuite);
  if (premier == montres_.end()) return;
  // The first record the slot passed over is the next block's first entry: the count is larger
  // than the records (a slip before it would be the likely cause instead).
  if (premier->bloc_de_l_entree) {
    court_->ligne_suivant = premier->ligne;
    court_->bloc_suivant = premier->bloc_de_l_entree;
  }
  // Tabs in the block explain it as well.
  const bool autre_place = std::any_of(montres_.begin(), montres_.end(), [&](const auto& a) {
    return (du_bloc(a) && (a.slot != slot || !a.autre_entree)) ||
           (a.sorte == SorteAvertissement::tabulation && a.bloc == blocs_ouverts_);
  });
  // The first pass of the slot is kept only when nothing else explains the block; otherwise every
  // pass of the slot that looks like another entry is dropped.
  const auto garde = autre_place ? montres_.end() : premier;
  std::vector<Avertissement> restants;
  for (auto a = montres_.begin(); a != montres_.end(); ++a) {
    if (a != garde && de_la_fuite(*a) && a->autre_entree) {
      // Each dropped warning also leaves the total, so nombre_avertissements matches what is
      // shown.
      --comptes_[static_cast<std::size_t>(SorteAvertissement::passe)];
      continue;
    }
    restants.push_back(std::move(*a));
  }
  montres_ = std::move(restants);
  tabulation_.reset();
  // Removing warnings shifts the indexes, so tabulation_ is found again from bloc_tabulation_; an
  // index kept from before would point at the wrong warning.
  for (std::size_t i = 0; i < montres_.size(); ++i) {
    if (montres_[i].sorte == SorteAvertissement::tabulation &&
        montres_[i].bloc == bloc_tabulation_) {
      tabulation_ = i;
    }
  }
}

SlotsLus SlotsLus::du_modele_entier(const Modele& modele) {
  // The section and material slots are counted per element, as the geometry slots are, hence nele
  // three times.
  return {modele.nnoe, modele.napp, modele.nele, modele.nele, modele.nele};
}

SlotsLus Diagnostics::slots_lus() const {
  // A block never opened reads 0 from its zeroed entry; the max keeps a negative declared count
  // from giving negative slots.
  const auto lus = [this](Bloc bloc) { return std::max(lecture(bloc).lues, 0); };
  return {lus(Bloc::noeuds), lus(Bloc::appuis), lus(Bloc::geometrie), lus(Bloc::sections),
          lus(Bloc::materiaux)};
}

std::int64_t Diagnostics::nombre_avertissements() const {
  std::int64_t total = 0;
  // The total includes the hidden warnings and those added through compter.
  for (const auto n : comptes_) total += n;
  return total;
}

void Diagnostics::marquer(Marque::Objet objet, std::int32_t numero, std::string texte) {
  // Marks have no cap: the picture halos every node or bar a warning names, shown or not.
  marques_.push_back({objet, numero, std::move(texte)});
}

std::vector<Diagnostics::AvertissementMontre> Diagnostics::liste_avertissements() const {
  std::vector<AvertissementMontre> liste;
  liste.reserve(montres_.size());
  for (const auto& a : montres_) {
    // The texts and note pointers refer to the stored warnings, so the list is valid only while
    // this Diagnostics is left unchanged.
    liste.push_back({a.sorte, a.ligne, a.texte, a.autres, a.note ? &*a.note : nullptr});
  }
  // Found in reading order, then writing order: shown in the order of the input's lines.
  std::stable_sort(liste.begin(), liste.end(),
                   [](const auto& a, const auto& b) { return a.ligne < b.ligne; });
  return liste;
}

// With 25 numbers given twice, 20 lines are shown and then one line reads "5 more numbers given
// twice not shown". A tab warning gains "(and 3 more records of this block)" when autres is 3.
std::string Diagnostics::lignes_avertissements(std::string_view nom) const {
  std::string lignes;
  for (const auto& a : liste_avertissements()) {
    std::string texte = "warning: " + std::string(a.texte);
    if (a.autres > 0) {
      texte += " (and " + compte(a.autres, "more record") + " of this block)";
    }
    lignes += ligne_de_place(nom, a.ligne, texte);
    if (a.note) lignes += ligne_de_place(nom, a.note->ligne, "note: " + a.note->texte);
  }
  for (std::size_t s = 0; s < sortes_avertissements; ++s) {
    const std::int64_t caches = comptes_[s] - avertissements_montres;
    if (caches <= 0) continue;
    std::string texte = "warning: " + en_chiffres(caches) + " more ";
    texte += nom_de_sorte(static_cast<SorteAvertissement>(s));
    texte += " not shown";
    lignes += ligne_de_place(nom, std::nullopt, texte);
  }
  return lignes;
}

std::vector<Note> Diagnostics::notes() const {
  std::vector<Note> notes;
  if (court_) {
    // bloc is the BlocOuvert that ran short: its kind, the line of its count record and its
    // declared count.
    const auto& [bloc, lues, ligne_suivant, bloc_suivant] = *court_;
    std::string texte = "this ";
    texte += ce_qui_ouvre(bloc.bloc);
    texte += " expected " + compte(bloc.attendues, entree_du_bloc(bloc.bloc)) + ", " +
             en_chiffres(lues) + " read before the end of the file";
    // A count larger than its records: the reader took the next block for its own.
    const bool tabulations = std::any_of(montres_.begin(), montres_.end(), [](const auto& a) {
      return a.sorte == SorteAvertissement::tabulation;
    });
    if (ligne_suivant && bloc_suivant && !tabulations) {
      texte +=
          "; the next was looked for from line " + en_chiffres(*ligne_suivant) + ", where the ";
      texte += entree_du_bloc(*bloc_suivant);
      texte += "s begin: is the count right?";
    }
    notes.push_back({bloc.ligne, std::move(texte)});
  }
  notes.insert(notes.end(), notes_arret_.begin(), notes_arret_.end());
  return notes;
}

std::string Diagnostics::ligne_note(std::string_view nom) const {
  std::string lignes;
  // Empty when no block ran short and the readers left no notes.
  for (const Note& note : notes()) lignes += ligne_de_place(nom, note.ligne, "note: " + note.texte);
  return lignes;
}

namespace {

// Letters to add, remove or change to go from one word to the other, in any case.
std::size_t distance(std::string_view a, std::string_view b) {
  // Case-insensitive edit distance computed with one row. Before it is overwritten, ligne[j] holds
  // the previous row's value, and diagonale carries that row's j-1 entry. For example, "Noeuds"
  // against "noeud" gives 1.
  const auto bas = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  std::vector<std::size_t> ligne(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) ligne[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonale = ligne[0];
    ligne[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t haut = ligne[j];
      ligne[j] = std::min(
          {ligne[j] + 1, ligne[j - 1] + 1, diagonale + (bas(a[i - 1]) == bas(b[j - 1]) ? 0 : 1)});
      diagonale = haut;
    }
  }
  return ligne[b.size()];
}

}  // namespace

std::optional<std::string> mot_proche(std::string_view texte, std::string_view mot) {
  std::size_t debut = 0;
  while ((debut = texte.find_first_not_of(" \t", debut)) != std::string_view::npos) {
    const auto fin = std::min(texte.find_first_of(" \t", debut), texte.size());
    const auto zone = texte.substr(debut, fin - debut);
    debut = fin;
    // An exact match is not a near word. A distance of 0 then means the same letters in another
    // case, which counts at any length.
    if (zone == mot) continue;
    const std::size_t d = distance(zone, mot);
    const bool casse = d == 0;
    // For mot "NODES", the word "NODS" matches (5 and 4 letters, distance 1). The first such word
    // in the text is returned.
    if (casse || (mot.size() >= 5 && zone.size() >= 4 && d <= 2)) return std::string(zone);
  }
  return std::nullopt;
}

bool a_peu_de_decimales(double magnitude, int d) {
  constexpr std::array<double, 16> puissances{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Only 0 to 15 decimals are tested; otherwise false, so peut_s_ecarter goes on to look at the
  // field.
  if (d < 0 || d >= static_cast<int>(puissances.size())) return false;
  const double puissance = puissances[static_cast<std::size_t>(d)];
  // Exact below 10^(15-d): the nearest decimal of d decimals, divided back, is the value itself.
  if (!(magnitude * puissance < 1e15)) return false;
  // With 0.25 and d = 2: 25 rounds to 25 and 25/100 == 0.25, so true. With 0.125: 12.5 rounds to
  // 13 and 0.13 differs, so false.
  return std::round(magnitude * puissance) / puissance == magnitude;
}

std::optional<std::string> ecart_d_arrondi(double valeur, std::string_view champ) {
  const std::string_view texte = sans_blancs(champ);
  double ecrite = 0.0;
  // from_chars accepts no leading blanks, hence the trimming. A field such as "+1.5" fails to
  // parse and gives no warning.
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), ecrite);
  // Asterisks, or anything that is not one number: not a rounding.
  if (texte.empty() || erreur != std::errc{} || fin != texte.data() + texte.size()) {
    return std::nullopt;
  }
  // A zero value has no relative gap, so it is never reported.
  if (valeur == 0.0) return std::nullopt;
  const double ecart = std::fabs(ecrite - valeur) / std::fabs(valeur);
  // The negated test also lets a NaN gap pass without a warning.
  if (!(ecart > ecart_admis)) return std::nullopt;
  // For 7.85E-5 written as "0.0001", the gap is 2.15E-5 / 7.85E-5 ≈ 0.274, which gives "7.85E-5 is
  // written as 0.0001 (27 % off)".
  std::string message = valeur_lue(valeur) + " is written as ";
  message += texte;
  message += " (" + pourcentage(ecart * 100) + " % off)";
  return message;
}

namespace {

// The node numbers read: a table of flags over their range when it is not much wider than their
// count (nodes are mostly numbered 1 to n), else a search index.
class NoeudsLus {
 public:
  explicit NoeudsLus(std::span<const std::int32_t> numeros) {
    if (numeros.empty()) return;
    const auto [min, max] = std::minmax_element(numeros.begin(), numeros.end());
    // The range is taken in 64 bits, so the extremes of int32 cannot overflow.
    const std::int64_t etendue = std::int64_t{*max} - *min + 1;
    // For 100 nodes numbered 1 to 100, the range of 100 is under 16·100+1024 = 2624, so the flag
    // table is used; 100 numbers spread up to 1,000,000 use the index. A repeated number only sets
    // its flag twice. An empty list leaves the table empty, so contient is always false.
    if (etendue > 16 * static_cast<std::int64_t>(numeros.size()) + 1024) {
      index_.emplace(numeros);
      return;
    }
    premier_ = *min;
    presents_.assign(static_cast<std::size_t>(etendue), 0);
    for (const std::int32_t n : numeros) presents_[static_cast<std::size_t>(n - premier_)] = 1;
  }

  [[nodiscard]] bool contient(std::int32_t numero) const {
    if (index_) [[unlikely]]
      return index_->rang(numero) != 0;
    // One unsigned comparison: a number below the first wraps beyond the table.
    const auto k = static_cast<std::uint64_t>(std::int64_t{numero} - premier_);
    return k < presents_.size() && presents_[k] != 0;
  }

 private:
  std::int32_t premier_ = 0;
  std::vector<std::uint8_t> presents_;
  std::optional<IndexRangs> index_;
};

}  // namespace

void signaler_noeuds_absents(const Modele& modele, Diagnostics& diagnostics, const SlotsLus& lus) {
  // Nodes that a stop left unread are no fault of the bars and supports that name them.
  if (modele.nnoe <= 0 || lus.noeuds != modele.nnoe) return;
  const NoeudsLus noeuds(premiers(modele.nuno, modele.nnoe));
  const auto texte = [&](std::int32_t noeud, std::string_view de, std::int32_t numero) {
    return "node " + en_chiffres(noeud) + " of " + std::string(de) + ' ' + en_chiffres(numero) +
           " is not among the " + compte(modele.nnoe, "node") + " read";
  };
  // Only the geometry and support slots read are checked, each with its own record's line.
  const auto elements = premiers(modele.nume, lus.geometrie);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto [origine, extremite] = elements[i];
    const std::int64_t ligne = modele.lignes_geometrie[i];
    // A bar from a node to itself names it once.
    const std::array<std::int32_t, 2> bouts{origine, extremite};
    for (std::size_t b = 0; b < (origine == extremite ? 1U : 2U); ++b) {
      const std::int32_t noeud = bouts[b];
      if (noeuds.contient(noeud)) continue;
      auto avertissement = texte(noeud, "element", modele.nuel[i]);
      // A bar with an absent end is marked for the picture as well as warned; an absent support
      // node is warned only.
      diagnostics.marquer(Marque::Objet::barre, modele.nuel[i], avertissement);
      diagnostics.avertir(SorteAvertissement::noeud_absent, ligne, std::move(avertissement));
    }
  }
  const auto appuis = premiers(modele.nunoap, lus.appuis);
  for (std::size_t i = 0; i < appuis.size(); ++i) {
    if (noeuds.contient(appuis[i])) continue;
    diagnostics.avertir(SorteAvertissement::noeud_absent, modele.lignes_appuis[i],
                        texte(appuis[i], "support", modele.nuap[i]));
  }
}

std::string plages(std::vector<std::int32_t> numeros) {
  // The copy is sorted and duplicates are removed before runs are joined, so {5, 5, 4} gives
  // "4-5".
  std::sort(numeros.begin(), numeros.end());
  numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
  std::string texte;
  for (std::size_t i = 0; i < numeros.size();) {
    std::size_t j = i;
    while (j + 1 < numeros.size() && numeros[j + 1] == numeros[j] + 1) ++j;
    if (!texte.empty()) texte += ", ";
    texte += en_chiffres(numeros[i]);
    if (j > i) texte += '-' + en_chiffres(numeros[j]);
    i = j + 1;
  }
  return texte;
}

}  // namespace wyrzab
