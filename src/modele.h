// SPDX-License-Identifier: MIT
#pragma once
// The model store: what the reader fills and the writer reads. Slots are numbered 1..n in the
// order the records were read (index slot-1 here); the node, support or element number is a value
// held in the slot. The store grows with the model up to its capacities, and every slot that
// received no record reads 0 / 0.0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ligne_contrainte.h"

namespace wyrzab {

inline constexpr int capacite_noeuds = 10000;
inline constexpr int capacite_appuis = 10000;
inline constexpr int capacite_elements = 10000;
inline constexpr int capacite_points = 100;

// Where a record starts in the input: its byte position and its line number.
struct Repere {
  std::uint64_t position = 0;
  std::int64_t ligne = 0;
};

// One stress record group of a stress point: the element number and its six generalised stresses
// "tfx", "tfy", "tfz", "tmx", "tmy", "tmz".
struct LigneContrainte {
  std::int32_t nuelcg = 0;
  ValeursContrainte caracg{};
};

// One position in sixteen lines is kept: going forward from it through at most fifteen groups
// costs nothing beside the memory that a position per line would take.
inline constexpr int pas_reperes = 16;

// The values of a stress point's lines, in one of two forms. Held: the six values of every line
// read, for an input read once (a pipe, a device). Re-read: where the group of line
// 1 + k * pas_reperes (k = 0, 1, ...) starts in the input, from which the values of the few lines
// the writer needs are read again; the search for stress states needs only the element numbers.
class ValeursPoint {
 public:
  enum class Forme : std::uint8_t { tenues, relues };

  ValeursPoint() = default;
  explicit ValeursPoint(Forme forme) : forme_(forme) {}

  [[nodiscard]] Forme forme() const { return forme_; }
  [[nodiscard]] bool relues() const { return forme_ == Forme::relues; }

  // Held: the values of the next line.
  void tenir(const ValeursContrainte& valeurs) { tenues_.push_back(valeurs); }
  // The held values of line r (1-based); a line beyond them reads as zero stresses.
  [[nodiscard]] ValeursContrainte tenue(int r) const {
    const auto i = static_cast<std::size_t>(r - 1);
    return i < tenues_.size() ? tenues_[i] : ValeursContrainte{};
  }

  // Re-read: whether line i (0-based) keeps where its group starts, and that place.
  [[nodiscard]] static constexpr bool a_reperer(std::size_t i) { return i % pas_reperes == 0; }
  void reperer(const Repere& repere) { reperes_.push_back(repere); }
  // The place kept for the line r (1-based) or the nearest before it, and the line (0-based) it
  // starts; none when the lines ended before.
  [[nodiscard]] const Repere* repere_avant(int r, std::size_t& premiere) const {
    const std::size_t k = static_cast<std::size_t>(r - 1) / pas_reperes;
    premiere = k * pas_reperes;
    return k < reperes_.size() ? &reperes_[k] : nullptr;
  }
  [[nodiscard]] std::span<const Repere> reperes() const { return reperes_; }

  // Nothing held nor kept, the room kept (a buffer that serves point after point).
  void vider() {
    tenues_.clear();
    reperes_.clear();
  }
  // The values of `tampon`, in room of their exact size.
  void copier(const ValeursPoint& tampon) {
    forme_ = tampon.forme_;
    tenues_.assign(tampon.tenues_.begin(), tampon.tenues_.end());
    reperes_.assign(tampon.reperes_.begin(), tampon.reperes_.end());
  }
  // Everything given back.
  void oublier() {
    std::vector<ValeursContrainte>().swap(tenues_);
    std::vector<Repere>().swap(reperes_);
  }
  [[nodiscard]] bool vide() const { return tenues_.empty() && reperes_.empty(); }

 private:
  Forme forme_ = Forme::tenues;
  std::vector<ValeursContrainte> tenues_;
  std::vector<Repere> reperes_;
};

// A stress point and the lines read for it. Each point gives at most one stress state, whose
// values its ValeursPoint holds or reads again.
struct PointContrainte {
  PointContrainte() = default;
  // A point put together by hand holds its values.
  PointContrainte(std::int32_t numero, const std::vector<LigneContrainte>& lues);

  std::int32_t nucg = 0;             // the point number of the header
  std::vector<std::int32_t> nuelcg;  // the element number of each line read, in order
  // Lines 1..completes come from whole groups; a line after them (the call that met the next
  // header) holds element 0 and zero stresses.
  std::int32_t completes = 0;
  ValeursPoint valeurs;  // the six values of each line, held or to be read again

  // The lines read for the point, taken from the reader's buffers into room of their exact size;
  // the first `completes_lues` come from whole groups.
  void garder(std::span<const std::int32_t> elements, std::int32_t completes_lues,
              const ValeursPoint& lues);
};

// The arrays keep the names of the format's own description, short French words put together:
// `n` + a thing is a count, `nu` + a thing the numbers (identifiers) of the records of that thing,
// `cara` + a thing their value columns. The things: `no` nodes (noeuds), `ap` supports (appuis),
// `el` elements, `c` sections, `m` materials (materiaux), `cg` generalised stresses (contraintes
// generalisees).
//
//   nnoe, napp, nele  counts of nodes, supports and elements (the slots filled)
//   ncog              count of stress points (headers met)
//   nuno              node numbers                        coor    node coordinates x, y, z
//   nuap              support numbers                     nunoap  the node of each support
//   parfait           1 for a perfect support             carap   its blocks or its stiffness
//   nuel              element numbers                     nume    each element's two end nodes
//   beta              each element's angle                exce    its eccentricities
//   nuelc             element number of a section record carac   its six section values
//   nuelm             element number of a material record caram   its four material values
//   nucg              a stress point's number             nuelcg  element number of a stress line
//   caracg            the six generalised stresses of a stress line
//   lignes_*          the input line of each slot's record, for the warnings and stops
struct Modele {
  int nnoe = 0;
  int napp = 0;
  int nele = 0;
  int ncog = 0;

  // Nodes.
  std::vector<std::int32_t> nuno;
  std::vector<std::array<double, 3>> coor;
  // The input line of each slot's record (for a support, its first record), so that a warning
  // can point at it; 0 for a slot that received no record. Also for the elements' material records.
  std::vector<std::int64_t> lignes_noeuds;

  // Supports: `parfait` is 1 for a perfect support; `carap` holds its six blocking flags (1.0
  // blocked) or, for an elastic support, the upper triangle of its stiffness matrix row by row.
  std::vector<std::int32_t> nuap;
  std::vector<std::int32_t> nunoap;
  std::vector<std::int32_t> parfait;
  std::vector<std::array<double, 21>> carap;
  std::vector<std::int64_t> lignes_appuis;

  // Element geometry: number, origin and end nodes, angle, eccentricities
  // (origin x y z, end x y z).
  std::vector<std::int32_t> nuel;
  std::vector<std::array<std::int32_t, 2>> nume;
  std::vector<double> beta;
  std::vector<std::array<double, 6>> exce;
  // The input line of each geometry record, so that a stop about an element can point at it; 0
  // for a slot that received no record.
  std::vector<std::int64_t> lignes_geometrie;

  // Section records: element number and "ax", "ay", "az", "ix", "iy", "iz"; the input line of
  // each record (of a varying group, its first), for the warnings.
  std::vector<std::int32_t> nuelc;
  std::vector<std::array<double, 6>> carac;
  std::vector<std::int64_t> lignes_sections;

  // Material records: element number and "er", "mu", "poids", "dila".
  std::vector<std::int32_t> nuelm;
  std::vector<std::array<double, 4>> caram;
  std::vector<std::int64_t> lignes_materiaux;

  // Stress points, in header order (`ncog` of them).
  std::vector<PointContrainte> points;

  // Once the stress states are found and their values fetched, the lines of the stress points
  // (their elements, held values and kept positions) serve nothing more: they are given back
  // (the entry then returns the freed pages to the system), and each point keeps its number and
  // its count of whole groups.
  void oublier_lignes_contraintes();

  // A count record sizes its arrays; a section met again refills them from slot 1.
  void dimensionner_noeuds(int n);
  void dimensionner_appuis(int n);
  void dimensionner_elements(int n);
};

}  // namespace wyrzab
