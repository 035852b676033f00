// SPDX-License-Identifier: MIT
#include "lxs_lexica.h"

// The mask check of stress lines, whose values are read again later: one record
// (lxs_verification_decimale) or runs of lines straight from the bytes (lxs_verification_lignes),
// in the scan and on the second thread. The rules are in lxs_masques.h; the bytes are classified
// by the widest kernel the processor has (lxs_noyau_avx2.cpp, else lxs_noyau_sse2.cpp) or, on
// request and where the target has no vectors, byte by byte. Proved against the zones by
// tests/lxs_verification_test.cpp, with every classification.

#include <algorithm>
#include <array>
#include <cstring>

#include "lxs_formes.h"
#include "lxs_masques.h"

namespace wyrzab {

std::size_t lxs::lire_entier_par_caracteres(std::string_view ligne, std::int32_t& entier) {
  const char* const debut = ligne.data();
  const char* const fin = debut + ligne.size();
  const char* p = debut;
  while (p != fin && *p == ' ') ++p;
  EntierLu lu;
  p = lxs_lire_entier(p, fin, lu);
  if (!lu.chiffres || (p != fin && *p != ' ')) return 0;
  entier = lu.valeur();
  return static_cast<std::size_t>(p - debut);
}

namespace {

using namespace lxs;

// The widest classification the processor has.
bool vecteurs_larges(VecteursVerification vecteurs) {
#if defined(__x86_64__)
  return vecteurs == VecteursVerification::plus_larges && avx2_disponible();
#else
  static_cast<void>(vecteurs);
  return false;
#endif
}

// Two runs of 64 bytes classified by `classer`, the second one only for a record that reaches it.
template <Classes64 (*classer)(const char*)>
Colonnes colonnes_par(const char* debut, bool deux_mots) {
  return colonnes_de(classer(debut), deux_mots ? classer(debut + 64) : Classes64{});
}

// The columns of a record of at most colonnes_verifiees characters. The bytes that follow it are
// read too when `lisibles` allows; otherwise the record is first copied among blanks.
Colonnes colonnes(std::string_view ligne, std::size_t lisibles, VecteursVerification vecteurs) {
  const char* debut = ligne.data();
  std::array<char, 128> copie;  // the two words of columns
  if (lisibles < copie.size()) {
    copie.fill(' ');
    std::memcpy(copie.data(), ligne.data(), ligne.size());
    debut = copie.data();
  }
  const bool deux_mots = ligne.size() >= 64;
  if (vecteurs_larges(vecteurs)) {
#if defined(__x86_64__)
    return colonnes_par<classer_64_avx2>(debut, deux_mots);
#endif
  }
  if (vecteurs == VecteursVerification::octet_par_octet) {
    return colonnes_par<classer_64_octet_par_octet>(debut, deux_mots);
  }
#if defined(__SSE2__)
  return colonnes_par<classer_64_sse2>(debut, deux_mots);
#else
  return colonnes_par<classer_64_octet_par_octet>(debut, deux_mots);
#endif
}

}  // namespace

bool lxs_verification_decimale(TexteLisible lisible, std::int32_t& entier, std::size_t nreels,
                               VecteursVerification vecteurs) {
  const std::string_view ligne = lisible.texte.substr(0, colonnes_enregistrement);
  const std::size_t lisibles = lisible.lisibles;
  std::int32_t lu = 0;
  const std::size_t fin_entier = lire_entier_en_tete(ligne, lisibles, lu);
  if (fin_entier == 0) return false;
  // The reals, from the blank after the integer; more columns than the masks hold are left to
  // the decoders.
  const std::string_view reels = ligne.substr(fin_entier);
  if (reels.size() > colonnes_verifiees) return false;
  const Colonnes c = colonnes(reels, lisibles - fin_entier, vecteurs);
  const bool ok = reels.size() < 64
                      ? verifier_reels(masques<std::uint64_t>(c, reels.size()), nreels)
                      : verifier_reels(masques<Mot128>(c, reels.size()), nreels);
  if (ok) entier = lu;
  return ok;
}

LignesVerifiees lxs_verification_lignes(TexteLisible octets, std::size_t nreels,
                                        std::size_t maximum, std::int32_t* elements,
                                        std::uint8_t* longueurs, VecteursVerification vecteurs) {
  if (vecteurs_larges(vecteurs)) {
#if defined(__x86_64__)
    return lxs::verifier_lignes_avx2(octets, nreels, maximum, elements, longueurs);
#endif
  }
#if defined(__SSE2__)
  if (vecteurs != VecteursVerification::octet_par_octet) {
    return lxs::verifier_lignes_sse2(octets, nreels, maximum, elements, longueurs);
  }
#endif
  return lxs::verifier_lignes<lxs::classer_64_octet_par_octet, lxs::verifier_groupe>(
      octets, nreels, maximum, elements, longueurs);
}

}  // namespace wyrzab
