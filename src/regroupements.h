// SPDX-License-Identifier: MIT
#pragma once
// The writer's groupings and look-ups, in about linear time. Each gives exactly what the plain
// searches give: the pairwise grouping into types (a row joins the first earlier representative
// at distance exactly zero), the first slot holding an element number, and the first section
// record, in (section type, slot) order, whose element stands among a stress point's lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modele.h"

namespace wyrzab {

// Rows 1..n grouped into types numbered 1, 2, ... in order of first appearance.
struct Regroupement {
  std::vector<std::int32_t> types;          // index i-1: type of row i (0 only for a row holding
                                            // a NaN or an infinity, which equals nothing)
  std::vector<std::int32_t> representants;  // index t-1: row of the first member of type t
};

// Two rows are equal when `uti_distance_d` between them is exactly 0.
template <std::size_t N>
[[nodiscard]] Regroupement regrouper(std::span<const std::array<double, N>> lignes);

extern template Regroupement regrouper<4>(std::span<const std::array<double, 4>>);
extern template Regroupement regrouper<6>(std::span<const std::array<double, 6>>);
extern template Regroupement regrouper<21>(std::span<const std::array<double, 21>>);

// The members of each type (index t-1): the numbers of its rows, in row order; `numeros` holds the
// number of row i at index i-1. Rows of type 0 belong to none.
[[nodiscard]] std::vector<std::vector<std::int32_t>> membres_des_types(
    const Regroupement& regroupement, std::span<const std::int32_t> numeros);

// A type as the zab file names it: ("APP", 1) -> "APP00001", ("SEC", 123456) -> "SEC123456".
[[nodiscard]] std::string nom_de_type(std::string_view prefixe, std::int64_t type);

// The position search of `uti_rang_valeur_v_e` over one list, answered from an index built once.
class IndexRangs {
 public:
  explicit IndexRangs(std::span<const std::int32_t> valeurs);

  // 1-based position of the first occurrence of `valeur`, 0 when absent.
  [[nodiscard]] std::int32_t rang(std::int32_t valeur) const {
    if (!rangs_directs_.empty()) {
      const auto i = static_cast<std::uint64_t>(valeur - premiere_valeur_);
      return i < rangs_directs_.size() ? rangs_directs_[i] : 0;
    }
    return cases_[case_de(valeur)].rang;
  }

 private:
  struct Case {
    std::int32_t valeur = 0;
    std::int32_t rang = 0;  // 0 marks an empty cell
  };

  [[nodiscard]] std::size_t case_de(std::int32_t valeur) const;

  // Values that span a range of at most a few times their count (element numbers 1 to n, say)
  // are looked up in a table over that range, one load a value; others in the hash table.
  std::int64_t premiere_valeur_ = 0;
  std::vector<std::int32_t> rangs_directs_;
  int decalage_ = 0;
  std::vector<Case> cases_;  // open addressing, linear probing
};

// A stress state: point `point` (1-based) gives section type `type` the values of its line `ligne`.
struct EtatContrainte {
  std::int32_t point = 0;
  std::int32_t type = 0;
  std::int32_t ligne = 0;

  friend bool operator==(const EtatContrainte&, const EtatContrainte&) = default;
};

// For each point, in order, the first section record in (type, slot) order whose element number
// stands among the point's lines 1..nele; the state takes the first such line. Lines beyond those
// read hold element 0. A point that names no element of a section record gives no state.
[[nodiscard]] std::vector<EtatContrainte> chercher_etats_contrainte(
    std::span<const std::int32_t> nuelc, const Regroupement& sections,
    std::span<const PointContrainte> points, int nele);

}  // namespace wyrzab
