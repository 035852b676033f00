// SPDX-License-Identifier: MIT
#include "champs_zab.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "lxs_formes.h"
#include "memoire.h"
#include "puissances_de_dix.h"

namespace wyrzab {

namespace {

// Significant digits of a magnitude: chiffres[0] stands in the place 10^exposant, the next ones in
// the places below it; every place beyond the `nombre` digits holds a zero.
struct Decimal {
  std::array<char, 23> chiffres{};
  int nombre = 0;
  int exposant = 0;
};

// Fixed-point fields start from 23 significant digits, so that their rounding never sees more of
// the binary value than that.
constexpr int chiffres_fixes = 23;

// No 64-bit real has more significant decimal digits than this; beyond it every digit is zero.
constexpr int chiffres_exacts_max = 767;

// "e+05", "e-308": the exponent that std::to_chars writes after the digits, whose three digits
// at most the reader takes whole.
int lire_exposant(const char* e, const char* fin) {
  int exposant = 0;
  lxs_lire_exposant<999>(e + 1, fin, exposant);
  return exposant;
}

std::size_t colonnes_du_champ(int w) {
  return static_cast<std::size_t>(std::max(w, 0));
}

// A field is written over w columns that already hold blanks. Returns where a content of
// `longueur` characters starts, right-aligned; one wider than w makes the field w asterisks and
// gives nullptr.
char* placer(char* champ, std::int64_t longueur, int w) {
  if (longueur > w) {
    std::fill_n(champ, colonnes_du_champ(w), '*');
    return nullptr;
  }
  return champ + (w - longueur);
}

// The digits of `valeur` written without leading zeros; 0 has one.
int nombre_de_chiffres(std::uint64_t valeur) {
  int nombre = 1;
  while (nombre < static_cast<int>(puissances_entieres.size()) &&
         valeur >= puissances_entieres[static_cast<std::size_t>(nombre)]) {
    ++nombre;
  }
  return nombre;
}

// Exactly `nombre` digits of `valeur` (below 10^nombre), zero-filled on the left.
char* ecrire_chiffres(char* p, std::uint64_t valeur, int nombre) {
  std::array<char, 20> texte{};
  char* fin = std::to_chars(texte.data(), texte.data() + texte.size(), valeur).ptr;
  const auto longueur = static_cast<int>(fin - texte.data());
  p = std::fill_n(p, nombre - longueur, '0');
  return std::copy(texte.data(), fin, p);
}

// "E+05", "E-12", or "+101", "-323" once the exponent needs three digits.
char* ecrire_exposant(char* p, int exposant) {
  const bool trois_chiffres = exposant < -99 || exposant > 99;
  if (!trois_chiffres) *p++ = 'E';
  *p++ = exposant < 0 ? '-' : '+';
  const int magnitude = std::abs(exposant);
  if (trois_chiffres) *p++ = static_cast<char>('0' + magnitude / 100);
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
  return p;
}

// Sign, "0." and d digits, then four characters of exponent: no 64-bit real has more. Returns
// where the digits go, nullptr for asterisks.
char* debut_exposant(char* champ, bool negatif, int w, int d) {
  char* p = placer(champ, std::int64_t{negatif} + 2 + d + 4, w);
  if (p == nullptr) return nullptr;
  if (negatif) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  return p;
}

// ---- General route ---------------------------------------------------------------------------

Decimal decimal_23_chiffres(double magnitude) {
  // "d.ddddddddddddddddddddde+308": one digit, the point, 22 digits, the exponent.
  std::array<char, 32> texte{};
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), magnitude,
                                 std::chars_format::scientific, chiffres_fixes - 1)
                       .ptr;
  Decimal x;
  x.chiffres[0] = texte[0];
  std::copy_n(texte.data() + 2, chiffres_fixes - 1, x.chiffres.begin() + 1);
  x.nombre = chiffres_fixes;
  x.exposant = lire_exposant(texte.data() + chiffres_fixes + 1, fin);
  return x;
}

// Keeps the places down to 10^-d; a first dropped digit of 5 or more adds one unit in the last
// kept place, even when no significant digit is kept (5.0E-6 gives 1.0E-5 at d = 5).
void arrondir_demi_haut(Decimal& x, int d) {
  const std::int64_t gardes = std::int64_t{x.exposant} + d + 1;
  if (gardes >= x.nombre) return;
  if (gardes < 0 || x.chiffres[static_cast<std::size_t>(gardes)] < '5') {
    x.nombre = static_cast<int>(std::max<std::int64_t>(gardes, 0));
    return;
  }
  auto dernier = static_cast<int>(gardes) - 1;
  while (dernier >= 0 && x.chiffres[static_cast<std::size_t>(dernier)] == '9') --dernier;
  if (dernier < 0) {  // 9.9996 -> 10.000: the carry opens a new first place
    x.chiffres[0] = '1';
    x.nombre = 1;
    ++x.exposant;
    return;
  }
  ++x.chiffres[static_cast<std::size_t>(dernier)];
  x.nombre = dernier + 1;
}

char chiffre_a_la_place(const Decimal& x, int place) {
  const int rang = x.exposant - place;
  return rang >= 0 && rang < x.nombre ? x.chiffres[static_cast<std::size_t>(rang)] : '0';
}

void champ_f_general(char* champ, double valeur, int w, int d) {
  assert(d >= 0);
  Decimal x = decimal_23_chiffres(std::fabs(valeur));
  arrondir_demi_haut(x, d);
  const bool negatif = std::signbit(valeur);
  // A magnitude below 1 still shows one 0 before the point.
  const int chiffres_entiers = std::max(x.exposant, 0) + 1;
  char* p = placer(champ, std::int64_t{negatif} + chiffres_entiers + 1 + d, w);
  if (p == nullptr) return;
  if (negatif) *p++ = '-';
  for (int place = chiffres_entiers - 1; place >= 0; --place) *p++ = chiffre_a_la_place(x, place);
  *p++ = '.';
  for (int place = -1; place >= -d; --place) *p++ = chiffre_a_la_place(x, place);
}

// The d significant digits of a non-zero magnitude, correctly rounded, ties to even, written at p;
// returns the exponent of the 0.ddd form.
int ecrire_chiffres_exposant(char* p, double magnitude, int d) {
  // "d.ddde+308" with up to every exact digit of the value; left uninitialised, to_chars fills it.
  std::array<char, chiffres_exacts_max + 8> texte;
  const int calcules = std::min(d, chiffres_exacts_max);
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), magnitude,
                                 std::chars_format::scientific, calcules - 1)
                       .ptr;
  *p++ = texte[0];
  const char* suite = calcules > 1 ? texte.data() + 2 : texte.data() + 1;
  p = std::copy_n(suite, calcules - 1, p);
  std::fill_n(p, d - calcules, '0');
  return lire_exposant(suite + (calcules - 1), fin) + 1;
}

void champ_e_general(char* champ, double valeur, int w, int d) {
  assert(d >= 1);
  char* p = debut_exposant(champ, std::signbit(valeur), w, d);
  if (p == nullptr) return;
  int exposant = 0;
  if (valeur == 0) {
    std::fill_n(p, d, '0');
  } else {
    exposant = ecrire_chiffres_exposant(p, std::fabs(valeur), d);
  }
  ecrire_exposant(p + d, exposant);
}

// ---- Quick route of the fixed-point fields ---------------------------------------------------
//
// Take a magnitude v < 10^(15-d), and N the integer nearest to v 10^d. N and 10^d are exact
// doubles and their quotient is correctly rounded, as from_chars rounds: when it gives v back, the
// decimal G = N 10^-d reads back as v, so |G - v| <= ulp/2 < 2^-53 10^(15-d) < 0.12 10^-d. As v
// lies in a decade 10^e with e <= 14 - d, the 23-digit string R of the general route is within
// 10^(e-22)/2 <= 10^(-8-d)/2 of v. So |R - G| < 10^-d / 2, and cutting R at d decimals half up
// gives G exactly: the integer part of N / 10^d, the point and the d digits of its remainder.

constexpr int decimales_rapides_max = 15;

bool champ_f_rapide(char* champ, double valeur, int w, int d) {
  if (d < 0 || d > decimales_rapides_max) return false;
  const auto rang = static_cast<std::size_t>(d);
  const double magnitude = std::fabs(valeur);
  // Also turns away an infinity and a NaN.
  if (!(magnitude < puissances_de_dix[decimales_rapides_max - rang])) return false;
  const double n = std::round(magnitude * puissances_de_dix[rang]);
  if (n / puissances_de_dix[rang] != magnitude) return false;  // a digit beyond the d-th decimal
  const auto entier = static_cast<std::uint64_t>(n);
  const std::uint64_t partie_entiere = entier / puissances_entieres[rang];
  const int chiffres_entiers = nombre_de_chiffres(partie_entiere);
  const bool negatif = std::signbit(valeur);
  char* p = placer(champ, std::int64_t{negatif} + chiffres_entiers + 1 + d, w);
  if (p == nullptr) return true;
  if (negatif) *p++ = '-';
  p = ecrire_chiffres(p, partie_entiere, chiffres_entiers);
  *p++ = '.';
  ecrire_chiffres(p, entier % puissances_entieres[rang], d);
  return true;
}

// ---- Quick route of the exponent fields ------------------------------------------------------
//
// A normal v is m 2^q with m < 2^53. In its decade e (10^e <= v < 10^(e+1)) its d digits are the
// integer nearest to v / 10^t, t = e + 1 - d, ties to even. The quotient, and where the remainder
// stands against half the divisor, are computed exactly with integers wherever they fit:
//   q >= 0, t >= 0: v is an integer below 2^63, divided by 10^t;
//   q < 0, t >= 0: m divided by 10^t 2^-q, a divisor that stays below 2^57;
//   q < 0, t < 0: m 10^-t, below 2^117, shifted right by -q.
// That covers about 10^(d-20) <= v < 2^63 for d <= 17; elsewhere the general route is taken.

__extension__ using Entier128 = unsigned __int128;  // a GCC and Clang extension

constexpr int chiffres_rapides_max = 17;

struct Quotient {
  std::uint64_t entier = 0;
  int reste = 0;  // the remainder below (-1), at (0) or above (1) half the divisor
};

int comparer_au_demi(std::uint64_t reste, std::uint64_t diviseur) {
  const std::uint64_t complement = diviseur - reste;  // no overflow, unlike 2 * reste
  return reste < complement ? -1 : (reste == complement ? 0 : 1);
}

// floor(m 2^q / 10^t) and its remainder, when the integers hold them.
std::optional<Quotient> diviser(std::uint64_t m, int q, int t) {
  if (t >= 0) {
    if (t >= static_cast<int>(puissances_entieres.size())) return std::nullopt;
    const std::uint64_t puissance = puissances_entieres[static_cast<std::size_t>(t)];
    if (q >= 0) {
      if (q > 10) return std::nullopt;  // v >= 2^63
      const std::uint64_t n = m << q;
      return Quotient{n / puissance, comparer_au_demi(n % puissance, puissance)};
    }
    const int s = -q;
    if (s >= 64 || puissance > (~std::uint64_t{0} >> s)) return std::nullopt;
    const std::uint64_t diviseur = puissance << s;
    return Quotient{m / diviseur, comparer_au_demi(m % diviseur, diviseur)};
  }
  const auto u = static_cast<std::size_t>(-t);
  if (q >= 0 || u >= puissances_entieres.size() || -q >= 128) return std::nullopt;
  const int s = -q;
  const Entier128 produit = Entier128{m} * puissances_entieres[u];
  const Entier128 entier = produit >> s;
  const Entier128 reste = produit - (entier << s);
  const Entier128 demi = Entier128{1} << (s - 1);
  if (entier > ~std::uint64_t{0}) return std::nullopt;
  return Quotient{static_cast<std::uint64_t>(entier), reste < demi ? -1 : (reste == demi ? 0 : 1)};
}

// floor(e log10 2) for |e| <= 2620.
int decade_de_puissance_de_deux(int e) {
  return (e * 315653) >> 20;
}

bool champ_e_rapide(char* champ, double valeur, int w, int d) {
  if (d < 1 || d > chiffres_rapides_max || !std::isnormal(valeur)) return false;
  const auto rang = static_cast<std::size_t>(d);
  const auto bits = std::bit_cast<std::uint64_t>(valeur);
  const int q = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // v lies in [2^(q+52), 2^(q+53)): its decade is this one or the next, which the quotient tells.
  int decade = decade_de_puissance_de_deux(q + 52);
  auto quotient = diviser(m, q, decade + 1 - d);
  if (!quotient || quotient->entier >= puissances_entieres[rang]) {
    ++decade;
    quotient = diviser(m, q, decade + 1 - d);
    if (!quotient || quotient->entier < puissances_entieres[rang - 1]) return false;
  }
  std::uint64_t chiffres = quotient->entier;
  if (quotient->reste > 0 || (quotient->reste == 0 && chiffres % 2 == 1)) ++chiffres;
  if (chiffres == puissances_entieres[rang]) {  // 9.99996 -> 10.000
    chiffres = puissances_entieres[rang - 1];
    ++decade;
  }
  char* p = debut_exposant(champ, std::signbit(valeur), w, d);
  if (p == nullptr) return true;
  ecrire_exposant(ecrire_chiffres(p, chiffres, d), decade + 1);
  return true;
}

// ---- Fields ----------------------------------------------------------------------------------

void champ_i(char* champ, std::int64_t valeur, int w, int m) {
  assert(m >= 0);
  const bool negatif = valeur < 0;
  // Unsigned, so that the magnitude of the most negative value exists.
  const auto brut = static_cast<std::uint64_t>(valeur);
  const std::uint64_t magnitude = negatif ? 0 - brut : brut;
  std::array<char, 20> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), magnitude).ptr;
  const auto nombre = static_cast<int>(fin - chiffres.data());
  const int zeros = std::max(m - nombre, 0);
  char* p = placer(champ, std::int64_t{negatif} + zeros + nombre, w);
  if (p == nullptr) return;
  if (negatif) *p++ = '-';
  p = std::fill_n(p, zeros, '0');
  std::copy(chiffres.data(), fin, p);
}

void champ_f(char* champ, double valeur, int w, int d) {
  if (!champ_f_rapide(champ, valeur, w, d)) champ_f_general(champ, valeur, w, d);
}

void champ_e(char* champ, double valeur, int w, int d) {
  if (!champ_e_rapide(champ, valeur, w, d)) champ_e_general(champ, valeur, w, d);
}

// w blank columns appended to `sortie`, for a field to be written over.
char* colonnes_ajoutees(std::string& sortie, int w) {
  const std::size_t debut = sortie.size();
  sortie.append(colonnes_du_champ(w), ' ');
  return sortie.data() + debut;
}

template <typename Champ>
bool ajouter_si(std::string& sortie, int w, Champ champ) {
  const std::size_t debut = sortie.size();
  if (champ(colonnes_ajoutees(sortie, w))) return true;
  sortie.resize(debut);
  return false;
}

}  // namespace

void ajouter_i(std::string& sortie, std::int64_t valeur, int w, int m) {
  champ_i(colonnes_ajoutees(sortie, w), valeur, w, m);
}

void ajouter_f(std::string& sortie, double valeur, int w, int d) {
  champ_f(colonnes_ajoutees(sortie, w), valeur, w, d);
}

void ajouter_e(std::string& sortie, double valeur, int w, int d) {
  champ_e(colonnes_ajoutees(sortie, w), valeur, w, d);
}

void ajouter_f_general(std::string& sortie, double valeur, int w, int d) {
  champ_f_general(colonnes_ajoutees(sortie, w), valeur, w, d);
}

void ajouter_e_general(std::string& sortie, double valeur, int w, int d) {
  champ_e_general(colonnes_ajoutees(sortie, w), valeur, w, d);
}

bool ajouter_f_rapide(std::string& sortie, double valeur, int w, int d) {
  return ajouter_si(sortie, w, [&](char* champ) { return champ_f_rapide(champ, valeur, w, d); });
}

bool ajouter_e_rapide(std::string& sortie, double valeur, int w, int d) {
  return ajouter_si(sortie, w, [&](char* champ) { return champ_e_rapide(champ, valeur, w, d); });
}

SortieZab& SortieZab::texte(std::string_view texte) {
  std::copy(texte.begin(), texte.end(), colonnes(texte.size()));
  return *this;
}

SortieZab& SortieZab::blancs(int n) {
  blancs_en_attente_ += static_cast<std::size_t>(std::max(n, 0));
  return *this;
}

SortieZab& SortieZab::i(std::int64_t valeur, int w, int m) {
  champ_i(colonnes(colonnes_du_champ(w)), valeur, w, m);
  return *this;
}

SortieZab& SortieZab::f(double valeur, int w, int d) {
  champ_f(colonnes(colonnes_du_champ(w)), valeur, w, d);
  return *this;
}

SortieZab& SortieZab::e(double valeur, int w, int d) {
  champ_e(colonnes(colonnes_du_champ(w)), valeur, w, d);
  return *this;
}

SortieZab& SortieZab::fin() {
  blancs_en_attente_ = 0;  // a run of blanks that nothing follows is not written
  char* p = colonnes(2);
  p[0] = '\r';
  p[1] = '\n';
  return *this;
}

std::string SortieZab::liberer() {
  octets_.resize(longueur_);
  std::string fichier = std::move(octets_);
  octets_.clear();
  longueur_ = 0;
  blancs_en_attente_ = 0;
  return fichier;
}

void SortieZab::reserver(std::size_t octets) {
  if (octets <= octets_.capacity()) return;
  octets_.reserve(octets);
  // The room of a large file is touched page after page as it is written, and each first touch
  // of a page costs a fault: large pages spare most of them, and filling the page tables in one
  // call costs about half of the faults it replaces.
  conseiller_grandes_pages(octets_.data(), octets_.capacity());
  preparer_pages(octets_.data(), octets_.capacity());
}

// The pending blanks and n more columns; returns the first of the n.
char* SortieZab::colonnes(std::size_t n) {
  const std::size_t debut = longueur_ + blancs_en_attente_;
  if (octets_.size() < debut + n) agrandir(debut + n);
  blancs_en_attente_ = 0;
  longueur_ = debut + n;
  return octets_.data() + debut;
}

// Blanks are laid a block at a time ahead of the writing, within the room reserved while it
// suffices.
void SortieZab::agrandir(std::size_t n) {
  constexpr std::size_t bloc = std::size_t{64} << 10;
  std::size_t taille = std::max(n, octets_.size() + bloc);
  if (n <= octets_.capacity()) taille = std::min(taille, octets_.capacity());
  octets_.resize(taille, ' ');
}

}  // namespace wyrzab
