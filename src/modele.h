#pragma once
// The model store: what the reader fills and the writer reads. Slots are numbered 1..n in the
// order the records were read (index slot-1 here); the node, support or element number is a value
// held in the slot. The store grows with the model up to its capacities, and every slot that
// received no record reads 0 / 0.0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

namespace wyrzab {

inline constexpr int capacite_noeuds = 10000;
inline constexpr int capacite_appuis = 10000;
inline constexpr int capacite_elements = 10000;
inline constexpr int capacite_points = 100;

// One stress record group of a stress point: the element number and its six generalised stresses
// "tfx", "tfy", "tfz", "tmx", "tmy", "tmz".
struct LigneContrainte {
  std::int32_t nuelcg = 0;
  std::array<double, 6> caracg{};
};

// Where a model keeps the stress lines it reads: a run of large blocks handed out in order and
// given back only with the model. A full-capacity model holds a million lines; in a few blocks
// the system maps them with large pages instead of taking a fault for every 4 KiB page.
class ReserveLignes final : public std::pmr::memory_resource {
 public:
  ReserveLignes() = default;
  ReserveLignes(const ReserveLignes&) = delete;
  ReserveLignes& operator=(const ReserveLignes&) = delete;
  ~ReserveLignes() override;

 private:
  struct Bloc {
    std::byte* debut;
    std::size_t taille;
  };

  void* do_allocate(std::size_t octets, std::size_t alignement) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& autre) const noexcept override {
    return this == &autre;
  }
  void ajouter_bloc(std::size_t au_moins);

  std::vector<Bloc> blocs_;
  std::size_t libre_ = 0;  // first free byte of the last block
};

struct PointContrainte {
  PointContrainte() = default;
  PointContrainte(std::int32_t numero, std::pmr::vector<LigneContrainte> lues)
      : nucg(numero), lignes(std::move(lues)) {}
  // A point put together by hand keeps its lines on the heap.
  PointContrainte(std::int32_t numero, const std::vector<LigneContrainte>& lues)
      : nucg(numero), lignes(lues.begin(), lues.end()) {}

  std::int32_t nucg = 0;                     // the point number of the header
  std::pmr::vector<LigneContrainte> lignes;  // the lines read for it, in order

  // Line r (1-based): a line beyond those read reads as element 0 with zero stresses.
  [[nodiscard]] LigneContrainte ligne(int r) const {
    const auto i = static_cast<std::size_t>(r - 1);
    return i < lignes.size() ? lignes[i] : LigneContrainte{};
  }
};

struct Modele {
  int nnoe = 0;
  int napp = 0;
  int nele = 0;
  int ncog = 0;

  // Nodes.
  std::vector<std::int32_t> nuno;
  std::vector<std::array<double, 3>> coor;

  // Supports: `parfait` is 1 for a perfect support; `carap` holds its six blocking flags (1.0
  // blocked) or, for an elastic support, the upper triangle of its stiffness matrix row by row.
  std::vector<std::int32_t> nuap;
  std::vector<std::int32_t> nunoap;
  std::vector<std::int32_t> parfait;
  std::vector<std::array<double, 21>> carap;

  // Element geometry: number, origin and end nodes, angle, eccentricities
  // (origin x y z, end x y z).
  std::vector<std::int32_t> nuel;
  std::vector<std::array<std::int32_t, 2>> nume;
  std::vector<double> beta;
  std::vector<std::array<double, 6>> exce;
  // The input line of each geometry record, so that a stop about an element can point at it; 0
  // for a slot that received no record.
  std::vector<std::int64_t> lignes_geometrie;

  // Section records: element number and "ax", "ay", "az", "ix", "iy", "iz".
  std::vector<std::int32_t> nuelc;
  std::vector<std::array<double, 6>> carac;

  // Material records: element number and "er", "mu", "poids", "dila".
  std::vector<std::int32_t> nuelm;
  std::vector<std::array<double, 4>> caram;

  // Stress points, in header order (`ncog` of them). The store of their lines is declared first,
  // so that it outlives them.
  std::unique_ptr<ReserveLignes> reserve_lignes;
  std::vector<PointContrainte> points;

  // A count record sizes its arrays; a section met again refills them from slot 1.
  void dimensionner_noeuds(int n);
  void dimensionner_appuis(int n);
  void dimensionner_elements(int n);

  // A new stress point, with no line yet; the lines given to it go to the model's line store.
  PointContrainte& ajouter_point(std::int32_t nucg);
};

}  // namespace wyrzab
