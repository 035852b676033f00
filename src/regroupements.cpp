// SPDX-License-Identifier: MIT
#include "regroupements.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <numeric>
#include <utility>

#include "uti_divers.h"

namespace wyrzab {

// Why the fast grouping gives the pairwise result.
//
// 1. The pairwise loop takes the rows i in order; a free row i opens a type and every free row
//    j >= i equal to it joins that type. A row j therefore stays free until the first
//    representative r <= j equal to it comes up, and then joins it; representatives come up in
//    order. Equality is symmetric ((a - b)^2 == (b - a)^2 exactly), so row j joins the earliest
//    representative r < j equal to j, and with none it opens a type. Row j takes the number of
//    its own type only by comparing with itself, which fails for a NaN or an infinity: such a
//    representative keeps type 0, as in the pairwise loop.
// 2. The distance is zero exactly when every squared difference is zero: a running sum of
//    non-negative terms stays zero only while every term rounds to zero.
// 3. Call a value safe when it is 0 or |v| >= 2^-400. Two different safe values are never equal:
//    both are multiples of 2^-452, so their difference, rounded or not, is at least 2^-452 and
//    its square at least 2^-904, far above the smallest double. A safe non-zero value never equals
//    an unsafe one (0 < |v| < 2^-400): their difference is at least 2^-453.
// 4. So a representative made only of safe values can equal row j only when it holds j's safe
//    values and 0 wherever j is unsafe (-0.0 read as 0.0): it is the one safe representative keyed
//    by j's values with the unsafe ones set to 0. Two safe representatives share a key only when
//    they hold an infinity and so equal nothing (otherwise the later would have joined the
//    earlier); only the first of them is kept in the table, and uti_distance_d decides whether the
//    one found is equal. Representatives holding an unsafe value are tried one by one, in order,
//    up to that one. The earliest equal candidate is the earliest equal representative.

namespace {

constexpr double plus_petite_valeur_sure = 0x1p-400;

bool est_sure(double valeur) {
  return valeur == 0.0 || std::abs(valeur) >= plus_petite_valeur_sure;
}

// One value of a row's key: -0.0 and every unsafe value read as 0.0.
std::uint64_t mot_de_cle(double valeur) {
  return valeur == 0.0 || !est_sure(valeur) ? 0 : std::bit_cast<std::uint64_t>(valeur);
}

std::uint64_t melanger(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

template <std::size_t N>
std::uint32_t hacher_cle(const std::array<double, N>& ligne) {
  std::uint64_t h = N;
  for (const double valeur : ligne) h = (h ^ mot_de_cle(valeur)) * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::uint32_t>(melanger(h));
}

template <std::size_t N>
bool memes_cles(const std::array<double, N>& a, const std::array<double, N>& b) {
  for (std::size_t c = 0; c < N; ++c) {
    if (mot_de_cle(a[c]) != mot_de_cle(b[c])) return false;
  }
  return true;
}

template <std::size_t N>
bool est_ligne_sure(const std::array<double, N>& ligne) {
  return std::all_of(ligne.begin(), ligne.end(), est_sure);
}

template <std::size_t N>
bool egales(const std::array<double, N>& a, const std::array<double, N>& b) {
  return uti_distance_d(a, b) == 0.0;
}

template <std::size_t N>
class Groupeur {
 public:
  explicit Groupeur(std::span<const std::array<double, N>> lignes) : lignes_(lignes), cases_(16) {
    resultat_.types.assign(lignes.size(), 0);
  }

  Regroupement regrouper() && {
    for (std::size_t j = 0; j < lignes_.size(); ++j) {
      const auto& ligne = lignes_[j];
      const std::uint32_t hachage = hacher_cle(ligne);
      const std::int32_t meme_cle = type_de_meme_cle(ligne, hachage);
      const std::int32_t type = type_egal(ligne, meme_cle);
      if (type != 0) {
        resultat_.types[j] = type;
      } else {
        ouvrir_type(j, hachage, est_ligne_sure(ligne), meme_cle != 0);
      }
    }
    return std::move(resultat_);
  }

 private:
  // A cell of the table of safe representatives, with the low half of the key's hash, which
  // places it and sorts out most other keys; type 0 marks an empty cell.
  struct Case {
    std::uint32_t hachage = 0;
    std::int32_t type = 0;
  };

  const std::array<double, N>& representant(std::int32_t type) const {
    return lignes_[static_cast<std::size_t>(resultat_.representants[type - 1] - 1)];
  }

  // The safe representative keyed like the row, 0 when there is none.
  std::int32_t type_de_meme_cle(const std::array<double, N>& ligne, std::uint32_t hachage) const {
    const std::size_t masque = cases_.size() - 1;
    for (std::size_t k = hachage & masque; cases_[k].type != 0; k = (k + 1) & masque) {
      if (cases_[k].hachage == hachage && memes_cles(representant(cases_[k].type), ligne)) {
        return cases_[k].type;
      }
    }
    return 0;
  }

  // The earliest type whose representative equals the row, 0 when none does.
  std::int32_t type_egal(const std::array<double, N>& ligne, std::int32_t meme_cle) const {
    const std::int32_t candidat_sur =
        meme_cle != 0 && egales(representant(meme_cle), ligne) ? meme_cle : 0;
    for (const std::int32_t type : non_surs_) {
      if (candidat_sur != 0 && type > candidat_sur) break;
      if (egales(representant(type), ligne)) return type;
    }
    return candidat_sur;
  }

  // `cle_prise`: an earlier safe representative holds the same key; it stays the one found.
  void ouvrir_type(std::size_t j, std::uint32_t hachage, bool sure, bool cle_prise) {
    resultat_.representants.push_back(static_cast<std::int32_t>(j + 1));
    const auto type = static_cast<std::int32_t>(resultat_.representants.size());
    if (egales(lignes_[j], lignes_[j])) resultat_.types[j] = type;
    if (!sure) {
      non_surs_.push_back(type);
    } else if (!cle_prise) {
      inserer({hachage, type});
    }
  }

  // The table is kept at most half full, so that probe runs stay short.
  void inserer(Case nouvelle) {
    if (2 * (occupees_ + 1) > cases_.size()) {
      const auto anciennes = std::exchange(cases_, std::vector<Case>(2 * cases_.size()));
      for (const Case& c : anciennes) {
        if (c.type != 0) placer(c);
      }
    }
    placer(nouvelle);
    ++occupees_;
  }

  void placer(Case nouvelle) {
    const std::size_t masque = cases_.size() - 1;
    std::size_t k = nouvelle.hachage & masque;
    while (cases_[k].type != 0) k = (k + 1) & masque;
    cases_[k] = nouvelle;
  }

  std::span<const std::array<double, N>> lignes_;
  Regroupement resultat_;
  std::vector<Case> cases_;  // safe representatives by the hash of their key
  std::size_t occupees_ = 0;
  std::vector<std::int32_t> non_surs_;  // types whose representative holds an unsafe value
};

}  // namespace

template <std::size_t N>
Regroupement regrouper(std::span<const std::array<double, N>> lignes) {
  return Groupeur<N>(lignes).regrouper();
}

template Regroupement regrouper<4>(std::span<const std::array<double, 4>>);
template Regroupement regrouper<6>(std::span<const std::array<double, 6>>);
template Regroupement regrouper<21>(std::span<const std::array<double, 21>>);

// A table at most half full keeps the probe runs short.
IndexRangs::IndexRangs(std::span<const std::int32_t> valeurs) {
  if (!valeurs.empty()) {
    const auto [plus_petite, plus_grande] = std::minmax_element(valeurs.begin(), valeurs.end());
    const std::int64_t etendue = std::int64_t{*plus_grande} - *plus_petite + 1;
    if (etendue <= 4 * static_cast<std::int64_t>(valeurs.size()) + 64) {
      premiere_valeur_ = *plus_petite;
      rangs_directs_.assign(static_cast<std::size_t>(etendue), 0);
      for (std::size_t i = valeurs.size(); i-- > 0;) {
        rangs_directs_[static_cast<std::size_t>(valeurs[i] - premiere_valeur_)] =
            static_cast<std::int32_t>(i + 1);
      }
      return;
    }
  }
  const std::size_t nombre_cases = std::bit_ceil(std::max<std::size_t>(16, 2 * valeurs.size()));
  decalage_ = 64 - std::countr_zero(nombre_cases);
  cases_.assign(nombre_cases, Case{});
  for (std::size_t i = 0; i < valeurs.size(); ++i) {
    Case& place = cases_[case_de(valeurs[i])];
    if (place.rang == 0) place = {valeurs[i], static_cast<std::int32_t>(i + 1)};
  }
}

std::size_t IndexRangs::case_de(std::int32_t valeur) const {
  const auto masque = cases_.size() - 1;
  const auto cle = static_cast<std::uint64_t>(static_cast<std::uint32_t>(valeur));
  auto place = static_cast<std::size_t>((cle * 0x9E3779B97F4A7C15ULL) >> decalage_);
  while (cases_[place].rang != 0 && cases_[place].valeur != valeur) place = (place + 1) & masque;
  return place;
}

namespace {

// Section records (0-based slots) in (type, slot) order; a record of type 0 belongs to no type
// and is never looked at.
std::vector<std::size_t> ordonner_par_type(const Regroupement& sections) {
  std::vector<std::size_t> fin_de_type(sections.representants.size() + 1, 0);
  for (const std::int32_t type : sections.types) {
    if (type > 0) ++fin_de_type[static_cast<std::size_t>(type)];
  }
  std::partial_sum(fin_de_type.begin(), fin_de_type.end(), fin_de_type.begin());
  std::vector<std::size_t> ordre(fin_de_type.back());
  for (std::size_t k = 0; k < sections.types.size(); ++k) {
    const std::int32_t type = sections.types[k];
    if (type > 0) ordre[fin_de_type[static_cast<std::size_t>(type - 1)]++] = k;
  }
  return ordre;
}

struct Rencontre {
  std::int32_t position = 0;  // 1-based, in (type, slot) order; 0 when none
  std::int32_t ligne = 0;
};

// The earliest section record named by one of the point's lines 1..nele, and the first line
// naming it. `premiere_position` gives for an element number its first position in that order.
Rencontre premiere_rencontre(const PointContrainte& point, const IndexRangs& premiere_position,
                             int nele) {
  Rencontre meilleure;
  auto retenir = [&meilleure](std::int32_t position, std::size_t ligne) {
    if (position != 0 && (meilleure.position == 0 || position < meilleure.position)) {
      meilleure = {position, static_cast<std::int32_t>(ligne)};
    }
  };
  const auto nombre_lignes = static_cast<std::size_t>(std::max(nele, 0));
  const std::size_t lues = std::min(point.nuelcg.size(), nombre_lignes);
  // One unsigned comparison a line: position 0 (no record) wraps to the largest.
  std::uint32_t avant = UINT32_MAX;  // the smallest position met, less one
  std::size_t ligne = 0;
  for (std::size_t r = 0; r < lues; ++r) {
    const auto p = static_cast<std::uint32_t>(premiere_position.rang(point.nuelcg[r])) - 1U;
    if (p < avant) {
      avant = p;
      ligne = r;
      if (p == 0) break;
    }
  }
  if (avant != UINT32_MAX) retenir(static_cast<std::int32_t>(avant + 1), ligne + 1);
  // The lines beyond those read all hold element 0; the first of them stands for them all.
  if (lues < nombre_lignes) retenir(premiere_position.rang(0), lues + 1);
  return meilleure;
}

}  // namespace

std::vector<EtatContrainte> chercher_etats_contrainte(std::span<const std::int32_t> nuelc,
                                                      const Regroupement& sections,
                                                      std::span<const PointContrainte> points,
                                                      int nele) {
  const std::vector<std::size_t> ordre = ordonner_par_type(sections);
  std::vector<std::int32_t> elements_dans_l_ordre(ordre.size());
  for (std::size_t q = 0; q < ordre.size(); ++q) elements_dans_l_ordre[q] = nuelc[ordre[q]];
  const IndexRangs premiere_position(elements_dans_l_ordre);

  std::vector<EtatContrainte> etats;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const Rencontre rencontre = premiere_rencontre(points[p], premiere_position, nele);
    if (rencontre.position == 0) continue;
    const std::size_t k = ordre[static_cast<std::size_t>(rencontre.position - 1)];
    etats.push_back({static_cast<std::int32_t>(p + 1), sections.types[k], rencontre.ligne});
  }
  return etats;
}

std::vector<std::vector<std::int32_t>> membres_des_types(const Regroupement& regroupement,
                                                         std::span<const std::int32_t> numeros) {
  std::vector<std::vector<std::int32_t>> par_type(regroupement.representants.size());
  for (std::size_t i = 0; i < numeros.size() && i < regroupement.types.size(); ++i) {
    const std::int32_t type = regroupement.types[i];
    if (type > 0) par_type[static_cast<std::size_t>(type - 1)].push_back(numeros[i]);
  }
  return par_type;
}

std::string nom_de_type(std::string_view prefixe, std::int64_t type) {
  std::array<char, 24> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), type).ptr;
  const auto taille = static_cast<std::size_t>(fin - chiffres.data());
  std::string nom(prefixe);
  if (taille < 5) nom.append(5 - taille, '0');
  return nom.append(chiffres.data(), taille);
}

}  // namespace wyrzab
