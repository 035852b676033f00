// SPDX-License-Identifier: MIT
#include "defauts_modele.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagnostics.h"
#include "modele.h"
#include "premiers.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

std::string nombre(std::int64_t n) {
  return en_chiffres(n);
}

// "(5 0 4)"; -0 is 0, as the places are compared.
std::string place(const std::array<double, 3>& xyz) {
  // Adding 0.0 turns -0.0 into +0.0 under the default rounding. Any other value, NaN included,
  // goes through unchanged.
  return '(' + texte_de_valeur(xyz[0] + 0.0) + ' ' + texte_de_valeur(xyz[1] + 0.0) + ' ' +
         texte_de_valeur(xyz[2] + 0.0) + ')';
}

// A warning, with the mark of what it names.
void avertir(Diagnostics& diagnostics, SorteAvertissement sorte, std::int64_t ligne,
             std::string texte, std::optional<Note> note, Marque::Objet objet,
             std::int32_t numero) {
  // The text is handed to marquer before it is moved into avertir. In the other order, marquer
  // would get a moved-from string.
  diagnostics.marquer(objet, numero, texte);
  diagnostics.avertir(sorte, ligne, std::move(texte), std::move(note));
}

// Each number given a second time in `numeros`, at its record, with a note at the first.
// `quoi(numero)` says what is given twice; `premier(numero)` the note's text.
template <typename Quoi, typename Premier>
void signaler_doublons(std::span<const std::int32_t> numeros, std::span<const std::int64_t> lignes,
                       Diagnostics& diagnostics, Marque::Objet objet, Quoi quoi, Premier premier) {
  // The index gives, for a number, the 1-based slot it keeps for it, or 0 for none. A slot whose
  // rang is not its own is a repeat, and its note goes to slot rang - 1. With numbers {5, 7, 5},
  // slot 0 has rang 1 and is skipped. Slot 2 has rang 1, not 3, so it is warned with a note at
  // slot 0. A third 5 would also be warned against slot 0.
  const IndexRangs index(numeros);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    const auto rang = static_cast<std::size_t>(index.rang(numeros[i]));
    if (rang == i + 1 || rang == 0) continue;
    avertir(diagnostics, SorteAvertissement::doublon, lignes[i], quoi(numeros[i]),
            Note{lignes[rang - 1], premier(numeros[i])}, objet, numeros[i]);
  }
}

void signaler_numeros_en_double(const Modele& m, Diagnostics& d, const SlotsLus& lus) {
  using enum Marque::Objet;
  // Numbers and record lines are both cut by premiers with the same count, so slot i of one
  // matches slot i of the other.
  signaler_doublons(
      premiers(m.nuno, lus.noeuds), premiers(m.lignes_noeuds, lus.noeuds), d, noeud,
      [](std::int32_t n) {
        return "node " + nombre(n) + " is given twice: the zab file will hold two nodes " +
               nombre(n);
      },
      [](std::int32_t n) { return "node " + nombre(n) + " first given here"; });
  signaler_doublons(
      premiers(m.nuel, lus.geometrie), premiers(m.lignes_geometrie, lus.geometrie), d, barre,
      [](std::int32_t n) {
        return "element " + nombre(n) + " is given twice: the zab file will hold two elements " +
               nombre(n);
      },
      [](std::int32_t n) { return "element " + nombre(n) + " first given here"; });
  signaler_doublons(
      premiers(m.nuelc, lus.sections), premiers(m.lignes_sections, lus.sections), d, barre,
      [](std::int32_t n) {
        return "element " + nombre(n) + " has a second section record: only the first is used";
      },
      [](std::int32_t n) { return "the first section record of element " + nombre(n); });
  signaler_doublons(
      premiers(m.nuelm, lus.materiaux), premiers(m.lignes_materiaux, lus.materiaux), d, barre,
      [](std::int32_t n) {
        return "element " + nombre(n) + " has a second material record: only the first is used";
      },
      [](std::int32_t n) { return "the first material record of element " + nombre(n); });
  // A support number given twice, then a node given two supports: the zab file places both.
  signaler_doublons(
      premiers(m.nuap, lus.appuis), premiers(m.lignes_appuis, lus.appuis), d, noeud,
      [](std::int32_t n) { return "support " + nombre(n) + " is given twice"; },
      [](std::int32_t n) { return "support " + nombre(n) + " first given here"; });
  // This check is done by hand rather than through signaler_doublons: its texts name the support
  // numbers of both slots, and the quoi and premier callbacks only receive the node number.
  const auto noeuds_appuis = premiers(m.nunoap, lus.appuis);
  const IndexRangs appuis(noeuds_appuis);
  for (std::size_t i = 0; i < noeuds_appuis.size(); ++i) {
    const auto rang = static_cast<std::size_t>(appuis.rang(noeuds_appuis[i]));
    if (rang == i + 1 || rang == 0) continue;
    const std::string noeud_texte = "node " + nombre(noeuds_appuis[i]);
    avertir(d, SorteAvertissement::doublon, m.lignes_appuis[i],
            noeud_texte + " has a second support (support " + nombre(m.nuap[i]) +
                "): the zab file places both on it",
            Note{m.lignes_appuis[rang - 1], "the first support of " + noeud_texte + " (support " +
                                                nombre(m.nuap[rang - 1]) + ")"},
            Marque::Objet::noeud, noeuds_appuis[i]);
  }
}

// A coordinate as a key: -0.0 is 0.0; NaN stands nowhere.
std::uint64_t cle(double x) {
  // Equal doubles other than signed zeros have equal bit patterns, so key equality matches == once
  // -0.0 is folded into 0.0.
  return std::bit_cast<std::uint64_t>(x + 0.0);
}

// Each node that stands at the place of an earlier one, with the first node at that place:
// (first slot, slot) pairs in slot order. One probe a node in a table of places: no sort.
std::vector<std::pair<std::size_t, std::size_t>> noeuds_confondus(
    std::span<const std::array<double, 3>> coor) {
  std::vector<std::pair<std::size_t, std::size_t>> paires;
  // The table is the smallest power of two holding twice the nodes, with at least 16 cells: 100
  // nodes give 256. It is never more than half full, so each probe meets an empty cell, and taille
  // - 1 works as a mask.
  int bits = 4;
  while ((std::size_t{1} << bits) < 2 * coor.size()) ++bits;
  const std::size_t taille = std::size_t{1} << bits;
  std::vector<std::uint32_t> cases(taille, 0);  // slot + 1; 0 for an empty cell
  for (std::size_t i = 0; i < coor.size(); ++i) {
    const auto& xyz = coor[i];
    if (std::isnan(xyz[0]) || std::isnan(xyz[1]) || std::isnan(xyz[2])) continue;
    const std::array<std::uint64_t, 3> cles{cle(xyz[0]), cle(xyz[1]), cle(xyz[2])};
    // Coordinates of few digits leave the low bits of their patterns zero: the cell is taken
    // from the high bits of a product.
    const std::uint64_t melange =
        (cles[0] ^ std::rotl(cles[1], 21) ^ std::rotl(cles[2], 42)) * 0x9E3779B97F4A7C15U;
    // Shifting by 64 - bits keeps exactly the top bits bits, which gives an index in [0, taille).
    const std::size_t h = (melange ^ (melange >> 31)) * 0xC2B2AE3D27D4EB4FU >> (64 - bits);
    // Linear probing wraps with the mask. Only the first node of a place is stored. A later node
    // at that place follows the same probe path, so it meets that first node before any empty
    // cell. A third node at the same place is paired with the first as well.
    for (std::size_t c = h;; c = (c + 1) & (taille - 1)) {
      if (cases[c] == 0) {
        cases[c] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const std::size_t premier = cases[c] - 1;
      const auto& autre = coor[premier];
      // Several places can share a cell, so the three keys are compared in full.
      if (cle(autre[0]) == cles[0] && cle(autre[1]) == cles[1] && cle(autre[2]) == cles[2]) {
        paires.emplace_back(premier, i);
        break;
      }
    }
  }
  return paires;
}

// Builds an order-free key for two node numbers, with the smaller in the high half: paire(7, 3)
// and paire(3, 7) both give 3 << 32 | 7. The cast to uint32 keeps a negative number from spreading
// its sign into the high half.
std::uint64_t paire(std::int32_t a, std::int32_t b) {
  const auto [petit, grand] = std::minmax(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(petit)) << 32) |
         static_cast<std::uint32_t>(grand);
}

// Bars of zero length, nodes at one place that no bar joins, nodes that nothing uses. What no bar
// or no support does is known only once their blocks were read whole.
void signaler_geometrie(const Modele& m, Diagnostics& d, const SlotsLus& lus) {
  const auto nuno = premiers(m.nuno, lus.noeuds);
  const auto nume = premiers(m.nume, lus.geometrie);
  // The place check and the unused-node check need every bar read, and the latter every support
  // too. With a count of zero, both flags are false and these checks are left off.
  const bool barres_entieres = m.nele > 0 && lus.geometrie == m.nele;
  const bool appuis_entiers = m.napp > 0 && lus.appuis == m.napp;
  const IndexRangs noeuds(nuno);
  std::vector<std::uint8_t> utilise(nuno.size(), 0);
  const auto slot_de = [&](std::int32_t numero) -> std::optional<std::size_t> {
    const auto rang = noeuds.rang(numero);
    if (rang == 0) return std::nullopt;
    return static_cast<std::size_t>(rang - 1);
  };
  for (std::size_t i = 0; i < nume.size(); ++i) {
    const auto [origine, extremite] = nume[i];
    const auto a = slot_de(origine);
    const auto b = slot_de(extremite);
    if (a) utilise[*a] = 1;
    if (b) utilise[*b] = 1;
    const auto barre = [&] { return "element " + nombre(m.nuel[i]); };
    // A bar from a node to itself is caught by number, before its places are compared. The else
    // keeps each bar to one zero-length warning.
    if (origine == extremite) {
      avertir(d, SorteAvertissement::longueur_nulle, m.lignes_geometrie[i],
              barre() + " goes from node " + nombre(origine) + " to itself: a bar of zero length",
              std::nullopt, Marque::Objet::barre, m.nuel[i]);
    } else if (a && b && m.coor[*a] == m.coor[*b]) {
      avertir(d, SorteAvertissement::longueur_nulle, m.lignes_geometrie[i],
              barre() + " joins nodes " + nombre(origine) + " and " + nombre(extremite) +
                  ", which stand at one place " + place(m.coor[*a]) + ": a bar of zero length",
              std::nullopt, Marque::Objet::barre, m.nuel[i]);
    }
  }
  for (const std::int32_t noeud : premiers(m.nunoap, lus.appuis)) {
    if (const auto a = slot_de(noeud)) utilise[*a] = 1;
  }
  const auto confondus = barres_entieres ? noeuds_confondus(premiers(m.coor, lus.noeuds))
                                         : std::vector<std::pair<std::size_t, std::size_t>>{};
  if (!confondus.empty()) {
    std::unordered_set<std::uint64_t> jointes;
    for (const auto& [origine, extremite] : nume) jointes.insert(paire(origine, extremite));
    for (const auto& [premier, i] : confondus) {
      // Two cases are skipped. A number given twice was already warned as a duplicate. Two nodes
      // joined by a bar had that bar already warned as being of zero length.
      if (nuno[i] == nuno[premier] || jointes.contains(paire(nuno[i], nuno[premier]))) continue;
      const std::string texte = "node " + nombre(nuno[i]) + " stands at the place of node " +
                                nombre(nuno[premier]) + ' ' + place(m.coor[i]) +
                                " and no bar joins them";
      // Both nodes get marked: the first one here, the later one through avertir.
      d.marquer(Marque::Objet::noeud, nuno[premier], texte);
      avertir(d, SorteAvertissement::longueur_nulle, m.lignes_noeuds[i], texte,
              Note{m.lignes_noeuds[premier], "node " + nombre(nuno[premier]) + " is here"},
              Marque::Objet::noeud, nuno[i]);
    }
  }
  // If either block is not whole, the loop never starts, since both flags are in its condition.
  for (std::size_t i = 0; barres_entieres && appuis_entiers && i < nuno.size(); ++i) {
    // A node number given twice counts once: its second record is the number's first slot's.
    if (utilise[i] != 0 || noeuds.rang(nuno[i]) != static_cast<std::int32_t>(i + 1)) continue;
    avertir(d, SorteAvertissement::noeud_isole, m.lignes_noeuds[i],
            "node " + nombre(nuno[i]) + " is used by no bar and no support", std::nullopt,
            Marque::Objet::noeud, nuno[i]);
  }
}

// "section of element 7: the area ax is 0, it must be positive".
void signaler_valeur(Diagnostics& d, std::int64_t ligne, std::int32_t element, std::string_view de,
                     std::string_view valeur_nommee, double valeur, std::string_view doit) {
  std::string texte(de);
  texte += " of element " + nombre(element) + ": ";
  texte += valeur_nommee;
  texte += " is " + texte_de_valeur(valeur) + ", ";
  texte += doit;
  avertir(d, SorteAvertissement::valeur_impossible, ligne, std::move(texte), std::nullopt,
          Marque::Objet::barre, element);
}

void signaler_valeurs(const Modele& m, Diagnostics& d, const SlotsLus& lus) {
  constexpr std::array<std::string_view, 6> noms_sections{
      "the area ax",    "the shear area ay", "the shear area az", "the torsion constant ix",
      "the inertia iy", "the inertia iz"};
  const auto carac = premiers(m.carac, lus.sections);
  for (std::size_t i = 0; i < carac.size(); ++i) {
    for (std::size_t k = 0; k < 6; ++k) {
      const double v = carac[i][k];
      // Shear areas of 0 leave out shear deformation (the 12-zone form gives them so).
      const bool cisaillement = k == 1 || k == 2;
      // Shear areas pass at 0 or more; the others pass only above 0. Written as !(v < 0.0) and v >
      // 0.0, a NaN fails either test and is reported. So ay = 0 passes, while ax = 0 is reported.
      if (cisaillement ? !(v < 0.0) : v > 0.0) continue;
      signaler_valeur(d, m.lignes_sections[i], m.nuelc[i], "section", noms_sections[k], v,
                      cisaillement ? "it cannot be negative" : "it must be positive");
    }
  }
  const auto caram = premiers(m.caram, lus.materiaux);
  for (std::size_t i = 0; i < caram.size(); ++i) {
    const double er = caram[i][0];
    const double mu = caram[i][1];
    // Both material tests are written negated, so a NaN modulus or ratio is reported too.
    if (!(er > 0.0)) {
      signaler_valeur(d, m.lignes_materiaux[i], m.nuelm[i], "material", "the elastic modulus er",
                      er, "it must be positive");
    }
    // mu = 0.5 passes, while mu = -1 is reported, since the range is open at -1.
    if (!(mu > -1.0 && mu <= 0.5)) {
      signaler_valeur(d, m.lignes_materiaux[i], m.nuelm[i], "material", "Poisson's ratio mu", mu,
                      "outside (-1, 0.5]");
    }
  }
}

}  // namespace

// The warnings come in this order: repeated numbers, then places and use, then values.
void signaler_defauts_modele(const Modele& modele, Diagnostics& diagnostics, const SlotsLus& lus) {
  signaler_numeros_en_double(modele, diagnostics, lus);
  signaler_geometrie(modele, diagnostics, lus);
  signaler_valeurs(modele, diagnostics, lus);
}

}  // namespace wyrzab
