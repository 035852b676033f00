// SPDX-License-Identifier: MIT
#pragma once
// The accepted number forms, in one place, and the one reader of an integer and of an exponent.
//
// A number zone is an optional sign, digits, and for a real a point with digits and/or an
// exponent: an exponent letter, an optional sign and digits. The characters of each part are
// listed here; everything that reads numbers takes them from here: the classifier's state table
// (built from these lists), the quick scan of plain decimals, the record route, the value decoder,
// the classes the mask check and its vector kernels compare bytes against, and the warnings that
// name a likely slip. The shape of the forms (which part follows which) is the state table's and
// the mask rules'; the limits below are asserted where a rule is written for them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace wyrzab::formes {

inline constexpr char plus = '+';
inline constexpr char moins = '-';
inline constexpr std::array signes{plus, moins};
inline constexpr char point = '.';
// The exponent letters of a real (Terme::reel) and of a real with a D exponent (Terme::reel_d),
// as the classifier tells them apart.
inline constexpr std::array lettres_e{'E'};
inline constexpr std::array lettres_d{'D'};
// The exponent letters the value decoder reads: a zone it is handed was classified already, so
// it may read more than the classifier lets through.
inline constexpr std::array lettres_decodees{'E', 'D', 'e', 'd'};

// A real of more characters is refused; so is an exponent above exposant_max, and an integer
// above entier_max in absolute value.
inline constexpr std::size_t longueur_max_reel = 24;
inline constexpr int exposant_max = 286;
inline constexpr std::int32_t entier_max = 2147483647;

template <std::size_t N>
constexpr bool parmi(char c, const std::array<char, N>& liste) {
  return std::find(liste.begin(), liste.end(), c) != liste.end();
}

constexpr bool est_chiffre(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}
constexpr bool est_signe(char c) {
  return parmi(c, signes);
}
constexpr bool est_point(char c) {
  return c == point;
}
constexpr bool est_lettre_e(char c) {
  return parmi(c, lettres_e);
}
constexpr bool est_lettre_d(char c) {
  return parmi(c, lettres_d);
}
constexpr bool est_lettre_decodee(char c) {
  return parmi(c, lettres_decodees);
}
constexpr bool est_lettre(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The state table lets an exponent letter stand in a name like any other letter, and the decoder
// must read every real the classifier lets through.
static_assert(std::all_of(lettres_e.begin(), lettres_e.end(),
                          [](char c) { return est_lettre(c) && !est_lettre_d(c); }));
static_assert(std::all_of(lettres_d.begin(), lettres_d.end(), est_lettre));
static_assert(std::all_of(lettres_e.begin(), lettres_e.end(), est_lettre_decodee));
static_assert(std::all_of(lettres_d.begin(), lettres_d.end(), est_lettre_decodee));
static_assert(!est_signe(point) && !est_chiffre(point) && !est_lettre(point));
static_assert(std::none_of(signes.begin(), signes.end(),
                           [](char c) { return est_chiffre(c) || est_lettre(c); }));

}  // namespace wyrzab::formes

namespace wyrzab {

// What the integer reader took: the digits' value, whether there was a minus sign and any digit.
struct EntierLu {
  std::uint32_t magnitude = 0;
  bool negatif = false;
  bool chiffres = false;

  [[nodiscard]] std::int32_t valeur() const {
    const auto v = static_cast<std::int32_t>(magnitude);
    return negatif ? -v : v;
  }
};

// The one integer reader: an optional sign and digits from `p`, while their value stays within
// formes::entier_max. Returns where it stopped: the first character that is no digit, or the
// digit that would pass the limit, so that a zone read whole is an integer.
inline const char* lxs_lire_entier(const char* p, const char* fin, EntierLu& lu) {
  if (p != fin && formes::est_signe(*p)) {
    lu.negatif = *p == formes::moins;
    ++p;
  }
  const char* const chiffres = p;
  std::uint64_t valeur = 0;
  for (; p != fin; ++p) {
    const unsigned chiffre = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (chiffre > 9) break;
    const std::uint64_t suivante = valeur * 10 + chiffre;
    if (suivante > static_cast<std::uint64_t>(formes::entier_max)) break;
    valeur = suivante;
  }
  lu.magnitude = static_cast<std::uint32_t>(valeur);
  lu.chiffres = p != chiffres;
  return p;
}

// The one exponent reader: the part after the exponent letter, an optional sign and digits whose
// value stays within `maximum`, from `p`. Returns where the digits end, nullptr when there is no
// digit; it stops at the digit that would pass `maximum`. `exposant` is set only when it returns
// a position.
template <int maximum = formes::exposant_max>
inline const char* lxs_lire_exposant(const char* p, const char* fin, int& exposant) {
  bool negatif = false;
  if (p != fin && formes::est_signe(*p)) {
    negatif = *p == formes::moins;
    ++p;
  }
  const char* const chiffres = p;
  int valeur = 0;
  for (; p != fin; ++p) {
    const unsigned chiffre = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (chiffre > 9) break;
    const int suivante = valeur * 10 + static_cast<int>(chiffre);
    if (suivante > maximum) break;
    valeur = suivante;
  }
  if (p == chiffres) return nullptr;
  exposant = negatif ? -valeur : valeur;
  return p;
}

}  // namespace wyrzab
