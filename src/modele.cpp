// SPDX-License-Identifier: MIT
#include "modele.h"

#include <algorithm>
#include <cstdint>

namespace wyrzab {

namespace {

// Slots beyond an earlier, larger count are kept: nothing reads them, and keeping them costs
// nothing; new slots start at zero.
template <typename Tableau>
void agrandir_un(std::size_t taille, Tableau& tableau) {
  // An array already holding at least `taille` slots is left as it is, so a smaller count never
  // shrinks it.
  if (tableau.size() >= taille) return;
  // Reserving first makes the room exactly `taille` slots, not the extra that growing through
  // resize alone may add.
  tableau.reserve(taille);
  tableau.resize(taille);
}

template <typename... Tableaux>
void agrandir(int n, Tableaux&... tableaux) {
  // A negative count is taken as zero, so nothing grows; n = -3 gives a size of 0.
  const auto taille = static_cast<std::size_t>(std::max(n, 0));
  (agrandir_un(taille, tableaux), ...);
}

}  // namespace

void Modele::dimensionner_noeuds(int n) {
  agrandir(n, nuno, coor, lignes_noeuds);
}

void Modele::dimensionner_appuis(int n) {
  agrandir(n, nuap, nunoap, parfait, carap, lignes_appuis);
}

void Modele::dimensionner_elements(int n) {
  // The eleven arrays of element geometry, sections and materials grow together to one count.
  agrandir(n, nuel, nume, beta, exce, lignes_geometrie, nuelc, carac, lignes_sections, nuelm, caram,
           lignes_materiaux);
}

PointContrainte::PointContrainte(std::int32_t numero, const std::vector<LigneContrainte>& lues)
    : nucg(numero), completes(static_cast<std::int32_t>(lues.size())) {
  // `completes` equals the number of lines, so each line given by hand counts as coming from a
  // whole group.
  for (const auto& ligne : lues) {
    nuelcg.push_back(ligne.nuelcg);
    valeurs.tenir(ligne.caracg);
  }
}

void PointContrainte::garder(std::span<const std::int32_t> elements, std::int32_t completes_lues,
                             const ValeursPoint& lues) {
  nuelcg.assign(elements.begin(), elements.end());
  completes = completes_lues;
  valeurs.copier(lues);
}

void Modele::oublier_lignes_contraintes() {
  for (PointContrainte& point : points) {
    // Swapping with an empty vector gives back its room, which clear() would keep.
    std::vector<std::int32_t>().swap(point.nuelcg);
    point.valeurs.oublier();
  }
}

}  // namespace wyrzab
