// SPDX-License-Identifier: MIT
#pragma once
// Records of the zab file and their fixed-width fields, built on std::to_chars.
//
//   I10   17          -> "        17"     I5.5  3      -> "00003"     I2 100 -> "**"
//   F12.5 1.5         -> "     1.50000"   F12.5 -0.0   -> "    -0.00000"
//   F8.3  0.0625      -> "   0.063"       (a tie at the cut goes up)
//   E12.5 2.1E5       -> " 0.21000E+06"   E12.5 1.0E100 -> " 0.10000+101"
//   E12.5 1.03125     -> " 0.10312E+01"   (a tie in the digits goes to even)
// A value too wide for its field is w asterisks. A negative sign bit always shows a minus sign,
// negative zero included.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wyrzab {

// Iw.m: at least m digits, zero-filled; a minus sign before the digits and the added zeros.
void ajouter_i(std::string& sortie, std::int64_t valeur, int w, int m = 1);
// Fw.d (d >= 0): the magnitude rounded to 23 significant digits, ties to even, then cut at d
// decimals rounding half up; a single 0 before the point when the integer part is zero.
void ajouter_f(std::string& sortie, double valeur, int w, int d);
// Ew.d (d >= 1): 0.ddddE+xx, d significant digits correctly rounded, ties to even; the exponent is
// a sign and three digits, without the E, beyond -99..99 (0.10000+101).
void ajouter_e(std::string& sortie, double valeur, int w, int d);

// The two routes behind ajouter_f and ajouter_e, open so that each can be checked against the
// other. The general route rounds the digits that to_chars computes to the precision asked. The
// quick route costs less and takes only the values it provably renders as the general route does,
// elsewhere returning false and appending nothing: for Fw.d, values below 10^(15-d) that a decimal
// of d decimals gives back; for Ew.d, normal values from about 10^(d-20) to 2^63, d <= 17, whose
// digits it computes exactly with integers.
void ajouter_f_general(std::string& sortie, double valeur, int w, int d);
void ajouter_e_general(std::string& sortie, double valeur, int w, int d);
bool ajouter_f_rapide(std::string& sortie, double valeur, int w, int d);
bool ajouter_e_rapide(std::string& sortie, double valeur, int w, int d);

// The output file being built, record after record; every record ends with CR LF.
// A run of blanks is written only once something follows it in the record, so no record ends
// with blanks of a run; blanks inside a literal text are kept.
class SortieZab {
 public:
  SortieZab& texte(std::string_view texte);
  SortieZab& blancs(int n);
  SortieZab& i(std::int64_t valeur, int w, int m = 1);
  SortieZab& f(double valeur, int w, int d);
  SortieZab& e(double valeur, int w, int d);
  SortieZab& fin();  // ends the current record; fin() alone gives an empty record

  [[nodiscard]] std::string_view octets() const { return {octets_.data(), longueur_}; }
  [[nodiscard]] std::string liberer();
  // Room for a file of about this size, taken at once.
  void reserver(std::size_t octets);

 private:
  char* colonnes(std::size_t n);
  void agrandir(std::size_t n);

  // The file so far is [0, longueur_); every byte beyond it is a blank, so that blanks, run or
  // padding, are never written one by one.
  std::string octets_;
  std::size_t longueur_ = 0;
  std::size_t blancs_en_attente_ = 0;
};

}  // namespace wyrzab
