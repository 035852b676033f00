#include "modele.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace wyrzab {

namespace {

// Slots beyond an earlier, larger count are kept: nothing reads them, and keeping them costs
// nothing; new slots start at zero.
template <typename... Tableaux>
void agrandir(int n, Tableaux&... tableaux) {
  const auto taille = static_cast<std::size_t>(std::max(n, 0));
  ((tableaux.size() < taille ? tableaux.resize(taille) : void()), ...);
}

// Blocks start small, so that a small model stays small, and double up to a size that holds
// dozens of stress points. From the large-page size on, a block is made of whole large pages.
constexpr std::size_t grande_page = std::size_t{2} << 20;
constexpr std::size_t premier_bloc = std::size_t{256} << 10;
constexpr std::size_t plus_grand_bloc = std::size_t{32} << 20;
constexpr std::align_val_t alignement_blocs{grande_page};

std::size_t arrondir(std::size_t n, std::size_t pas) {
  return (n + pas - 1) / pas * pas;
}

}  // namespace

void Modele::dimensionner_noeuds(int n) {
  agrandir(n, nuno, coor);
}

void Modele::dimensionner_appuis(int n) {
  agrandir(n, nuap, nunoap, parfait, carap);
}

void Modele::dimensionner_elements(int n) {
  agrandir(n, nuel, nume, beta, exce, lignes_geometrie, nuelc, carac, nuelm, caram);
}

PointContrainte& Modele::ajouter_point(std::int32_t nucg) {
  if (!reserve_lignes) reserve_lignes = std::make_unique<ReserveLignes>();
  return points.emplace_back(nucg, std::pmr::vector<LigneContrainte>(reserve_lignes.get()));
}

ReserveLignes::~ReserveLignes() {
  for (const Bloc& bloc : blocs_) ::operator delete(bloc.debut, alignement_blocs);
}

void* ReserveLignes::do_allocate(std::size_t octets, std::size_t alignement) {
  if (!blocs_.empty()) {
    const std::size_t debut = arrondir(libre_, alignement);
    if (debut <= blocs_.back().taille && octets <= blocs_.back().taille - debut) {
      libre_ = debut + octets;
      return blocs_.back().debut + debut;
    }
  }
  // The rest of the last block is left unused: pages never touched cost no memory.
  ajouter_bloc(octets);
  libre_ = octets;
  return blocs_.back().debut;
}

void ReserveLignes::ajouter_bloc(std::size_t au_moins) {
  const std::size_t suivant =
      blocs_.empty() ? premier_bloc : std::min(2 * blocs_.back().taille, plus_grand_bloc);
  std::size_t taille = std::max(suivant, au_moins);
  if (taille >= grande_page) taille = arrondir(taille, grande_page);
  blocs_.reserve(blocs_.size() + 1);  // so that the block, once taken, is always recorded
  auto* debut = static_cast<std::byte*>(::operator new(taille, alignement_blocs));
  blocs_.push_back({debut, taille});
  // Only a hint: without large pages the block works the same, only slower to fill.
  if (taille >= grande_page) ::madvise(debut, taille, MADV_HUGEPAGE);
}

}  // namespace wyrzab
