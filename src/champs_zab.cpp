#include "champs_zab.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>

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

// "e+05", "e-308": the exponent that std::to_chars writes after the digits.
int lire_exposant(const char* e, const char* fin) {
  int exposant = 0;
  std::from_chars(e + 2, fin, exposant);
  return e[1] == '-' ? -exposant : exposant;
}

// Appends the w columns of a field of `longueur` characters, blank-filled on the left, and returns
// where its first character goes; a field wider than w becomes w asterisks and gives nullptr.
char* reserver_champ(std::string& sortie, std::int64_t longueur, int w) {
  const auto largeur = static_cast<std::size_t>(std::max(w, 0));
  if (longueur > w) {
    sortie.append(largeur, '*');
    return nullptr;
  }
  const auto debut = sortie.size();
  sortie.append(largeur, ' ');
  return sortie.data() + debut + (w - longueur);
}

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
  if (gardes < 0 || x.chiffres[gardes] < '5') {
    x.nombre = static_cast<int>(std::max<std::int64_t>(gardes, 0));
    return;
  }
  auto dernier = static_cast<int>(gardes) - 1;
  while (dernier >= 0 && x.chiffres[dernier] == '9') --dernier;
  if (dernier < 0) {  // 9.9996 -> 10.000: the carry opens a new first place
    x.chiffres[0] = '1';
    x.nombre = 1;
    ++x.exposant;
    return;
  }
  ++x.chiffres[dernier];
  x.nombre = dernier + 1;
}

char chiffre_a_la_place(const Decimal& x, int place) {
  const int rang = x.exposant - place;
  return rang >= 0 && rang < x.nombre ? x.chiffres[rang] : '0';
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

}  // namespace

void ajouter_i(std::string& sortie, std::int64_t valeur, int w, int m) {
  assert(m >= 0);
  const bool negatif = valeur < 0;
  // Unsigned, so that the magnitude of the most negative value exists.
  const auto brut = static_cast<std::uint64_t>(valeur);
  const std::uint64_t magnitude = negatif ? 0 - brut : brut;
  std::array<char, 20> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), magnitude).ptr;
  const auto nombre = static_cast<int>(fin - chiffres.data());
  const int zeros = std::max(m - nombre, 0);
  char* p = reserver_champ(sortie, std::int64_t{negatif} + zeros + nombre, w);
  if (p == nullptr) return;
  if (negatif) *p++ = '-';
  p = std::fill_n(p, zeros, '0');
  std::copy(chiffres.data(), fin, p);
}

void ajouter_f(std::string& sortie, double valeur, int w, int d) {
  assert(d >= 0);
  Decimal x = decimal_23_chiffres(std::fabs(valeur));
  arrondir_demi_haut(x, d);
  const bool negatif = std::signbit(valeur);
  // A magnitude below 1 still shows one 0 before the point.
  const int chiffres_entiers = std::max(x.exposant, 0) + 1;
  char* p = reserver_champ(sortie, std::int64_t{negatif} + chiffres_entiers + 1 + d, w);
  if (p == nullptr) return;
  if (negatif) *p++ = '-';
  for (int place = chiffres_entiers - 1; place >= 0; --place) *p++ = chiffre_a_la_place(x, place);
  *p++ = '.';
  for (int place = -1; place >= -d; --place) *p++ = chiffre_a_la_place(x, place);
}

void ajouter_e(std::string& sortie, double valeur, int w, int d) {
  assert(d >= 1);
  const bool negatif = std::signbit(valeur);
  // Sign, "0.", the digits and four characters of exponent: no 64-bit real has more.
  char* p = reserver_champ(sortie, std::int64_t{negatif} + 2 + d + 4, w);
  if (p == nullptr) return;
  if (negatif) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  int exposant = 0;
  if (valeur == 0) {
    std::fill_n(p, d, '0');
  } else {
    exposant = ecrire_chiffres_exposant(p, std::fabs(valeur), d);
  }
  ecrire_exposant(p + d, exposant);
}

SortieZab& SortieZab::texte(std::string_view texte) {
  poser_blancs();
  octets_ += texte;
  return *this;
}

SortieZab& SortieZab::blancs(int n) {
  blancs_en_attente_ += std::max(n, 0);
  return *this;
}

SortieZab& SortieZab::i(std::int64_t valeur, int w, int m) {
  poser_blancs();
  ajouter_i(octets_, valeur, w, m);
  return *this;
}

SortieZab& SortieZab::f(double valeur, int w, int d) {
  poser_blancs();
  ajouter_f(octets_, valeur, w, d);
  return *this;
}

SortieZab& SortieZab::e(double valeur, int w, int d) {
  poser_blancs();
  ajouter_e(octets_, valeur, w, d);
  return *this;
}

SortieZab& SortieZab::fin() {
  blancs_en_attente_ = 0;  // a run of blanks that nothing follows is not written
  octets_ += "\r\n";
  return *this;
}

void SortieZab::poser_blancs() {
  octets_.append(static_cast<std::size_t>(blancs_en_attente_), ' ');
  blancs_en_attente_ = 0;
}

}  // namespace wyrzab
