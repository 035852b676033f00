// SPDX-License-Identifier: MIT
// Writes the four benchmark models into a folder:
//   petit.wyr       a small model
//   typique.wyr     full capacity, many supports, sections and materials alike, 100 stress points
//   courant.wyr     full capacity with everyday values: coordinates with four decimals, stresses
//                   of 7 to 12 characters with signs and some exponents, catalogue sections
//   adversaire.wyr  full capacity, no two supports, sections or materials alike, and no stress
//                   line naming an element that has a section record
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Ecrivain {
 public:
  explicit Ecrivain(const std::string& chemin) : flux_(chemin, std::ios::binary) {}
  Ecrivain& mot(std::string_view texte) {
    separer();
    ligne_ += texte;
    return *this;
  }
  Ecrivain& entier(long valeur) {
    separer();
    char tampon[24];
    ligne_.append(tampon, std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr);
    return *this;
  }
  // A real always written with a decimal point or an exponent, as the wyr readers require.
  Ecrivain& reel(double valeur, int decimales = 3) {
    separer();
    char tampon[64];
    ligne_.append(tampon, std::to_chars(tampon, tampon + sizeof tampon, valeur,
                                        std::chars_format::fixed, decimales)
                              .ptr);
    return *this;
  }
  Ecrivain& exposant(double valeur, int chiffres = 6) {
    separer();
    char tampon[64];
    auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific,
                             chiffres)
                   .ptr;
    for (char* c = tampon; c != fin; ++c) *c = (*c == 'e') ? 'E' : *c;
    ligne_.append(tampon, fin);
    return *this;
  }
  void fin() {
    ligne_ += '\n';
    flux_ << ligne_;
    ligne_.clear();
  }

 private:
  void separer() {
    if (!ligne_.empty()) ligne_ += ' ';
  }
  std::ofstream flux_;
  std::string ligne_;
};

struct Taille {
  int noeuds, appuis, elements, points;
};

void noeuds(Ecrivain& w, int n) {
  w.mot("noeuds").entier(n).fin();
  w.mot("$ numero x y z").fin();
  for (int i = 1; i <= n; ++i) {
    w.entier(i).reel((i % 100) * 2.5).reel((i / 100) * 3.0).reel(((i * 7) % 13) * 0.5).fin();
  }
}

void appui_elastique(Ecrivain& w, int numero, int noeud, const double diagonale[6]) {
  w.entier(numero).entier(noeud);
  for (int c = 0; c < 6; ++c) w.exposant(c == 0 ? diagonale[0] : 0.0);
  w.fin();
  for (int r = 1; r < 6; ++r) {
    for (int c = r; c < 6; ++c) w.exposant(c == r ? diagonale[r] : 0.0);
    w.fin();
  }
}

void appuis(Ecrivain& w, int n, bool tous_differents) {
  static constexpr std::string_view blocages[] = {"DxDyDzRxRyRz", "Dx Dy Dz", "Dz", "DxDy Rz"};
  w.mot("appuis").entier(n).fin();
  for (int i = 1; i <= n; ++i) {
    if (!tous_differents && i % 2 == 1) {
      w.entier(i).entier(i).mot(blocages[(i / 2) % 4]).fin();
      continue;
    }
    const double k = tous_differents ? 1.0E6 + i : 1.0E6 * (1 + (i / 2) % 5);
    const double diagonale[6] = {k, k, 2 * k, 1.0E3 * k, 1.0E3 * k, 1.0E3 * k};
    appui_elastique(w, i, i, diagonale);
  }
}

void profil(int p, double valeurs[6]) {
  const double a = 0.01 * (1 + p * 0.05);
  const double valeurs_profil[6] = {
      a, 0.8 * a, 0.8 * a, 2.0E-5 * (1 + p), 1.0E-5 * (1 + p), 1.5E-5 * (1 + p)};
  for (int k = 0; k < 6; ++k) valeurs[k] = valeurs_profil[k];
}

void elements(Ecrivain& w, int n, int noeuds_max, bool tous_differents) {
  w.mot("barres").entier(n).fin();
  for (int i = 1; i <= n; ++i) {
    w.entier(i).entier(i % noeuds_max + 1).entier((i + 1) % noeuds_max + 1).reel(0.0);
    w.reel(i % 2 ? 0.0 : 90.0);
    if (i % 10 == 0)
      w.reel(0.0).reel(0.15).reel(-0.05).reel(0.0).reel(0.0).reel(i % 20 ? 0.0 : 0.1);
    w.fin();
  }
  w.mot("$ sections").fin();
  for (int i = 1; i <= n; ++i) {
    double v[6];
    profil(tous_differents ? i : i % 40, v);
    if (tous_differents) v[3] += i * 1.0E-9;
    if (!tous_differents && i % 20 == 0) {
      // A varying section whose mean is one of the profiles.
      w.entier(i).mot("Or");
      for (double x : v) w.exposant(x * 0.5);
      w.fin();
      w.mot("Ex");
      for (double x : v) w.exposant(x * 1.5);
      w.fin();
      continue;
    }
    w.entier(i);
    for (double x : v) w.exposant(x);
    w.fin();
  }
  w.mot("MATERIAUX").fin();
  for (int i = 1; i <= n; ++i) {
    const double e = tous_differents ? 2.1E8 + i : 2.1E8 / (1 + i % 3);
    w.entier(i).exposant(e).reel(0.3).reel(78.5).exposant(1.2E-5).fin();
  }
}

void contraintes(Ecrivain& w, int points, int n, bool hors_sections) {
  for (int p = 1; p <= points; ++p) {
    w.mot("CONTRAINTES GENERALISEES POINT").entier(p).mot(":").fin();
    for (int i = 1; i <= n; ++i) {
      // Each point names the elements of one section profile, so that its stress state goes to
      // that profile's section type rather than always to the first type.
      const int element =
          hors_sections ? 2 * n + i : 40 * ((i - 1) % std::max(1, n / 40)) + p % 40 + 1;
      w.entier(element);
      for (int k = 0; k < 6; ++k) w.reel(((i * 31 + p * 17 + k * 7) % 20011) * 0.25 - 2500.0);
      w.fin();
    }
  }
}

void modele(const std::string& chemin, Taille t, bool adversaire) {
  Ecrivain w(chemin);
  w.mot("MODELE DE MESURE").fin();
  noeuds(w, t.noeuds);
  appuis(w, t.appuis, adversaire);
  elements(w, t.elements, t.noeuds, adversaire);
  contraintes(w, t.points, t.elements, adversaire);
}

// The everyday-values model. Its values come from a fixed-seed generator of our own, so that the
// file is the same with every compiler and standard library.
class Hasard {
 public:
  explicit Hasard(std::uint64_t graine) : etat_(graine) {}
  // splitmix64
  std::uint64_t suivant() {
    std::uint64_t z = (etat_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  // An integer from 0 to n - 1.
  long sous(long n) { return static_cast<long>(suivant() % static_cast<std::uint64_t>(n)); }
  // An integer from a to b, both included.
  long entre(long a, long b) { return a + sous(b - a + 1); }

 private:
  std::uint64_t etat_;
};

// 10 to the power e, for e from -9 to 9, built from exact powers so that every platform gives the
// same double.
double puissance_dix(int e) {
  double p = 1.0;
  for (int k = 0; k < (e < 0 ? -e : e); ++k) p *= 10.0;
  return e < 0 ? 1.0 / p : p;
}

// A value with four significant digits, such as 5.380E-03, as sections are given in catalogues.
double valeur_catalogue(Hasard& h, int exposant_min, int exposant_max) {
  return static_cast<double>(h.entre(1000, 9999)) / 1000.0 *
         puissance_dix(static_cast<int>(h.entre(exposant_min, exposant_max)));
}

constexpr int profils_courants = 50;

struct Catalogue {
  double valeurs[profils_courants][6];
};

Catalogue catalogue(Hasard& h) {
  Catalogue c{};
  for (auto& profil_c : c.valeurs) {
    profil_c[0] = valeur_catalogue(h, -3, -2);  // area
    profil_c[1] = profil_c[0] * 0.5;            // shear areas, exact halves of the area
    profil_c[2] = profil_c[0] * 0.25;
    for (int k = 3; k < 6; ++k) profil_c[k] = valeur_catalogue(h, -7, -4);
  }
  return c;
}

// A coordinate with four decimals, around a grid line spaced 6 m apart.
double coordonnee(Hasard& h, long ligne_grille, long decalage) {
  return static_cast<double>((ligne_grille - decalage) * 60000 + h.entre(-1500, 1500)) / 10000.0;
}

void noeuds_courants(Ecrivain& w, Hasard& h, int n) {
  w.mot("noeuds").entier(n).fin();
  w.mot("$ numero x y z").fin();
  for (int i = 1; i <= n; ++i) {
    w.entier(i)
        .reel(coordonnee(h, i % 25, 4), 4)
        .reel(coordonnee(h, (i / 25) % 20, 2), 4)
        .reel(coordonnee(h, i / 500, 0), 4)
        .fin();
  }
}

// Fixed supports, pins and rollers with a few blocking patterns; one support in a hundred is
// elastic, with one of three stiffness sets.
void appuis_courants(Ecrivain& w, Hasard& h, int n) {
  static constexpr std::string_view blocages[] = {"DxDyDzRxRyRz", "Dx Dy Dz", "Dz", "Dy Dz",
                                                  "DxDyDz Rz"};
  w.mot("appuis").entier(n).fin();
  for (int i = 1; i <= n; ++i) {
    if (i % 100 != 0) {
      w.entier(i).entier(i).mot(blocages[h.sous(5)]).fin();
      continue;
    }
    const double k = 2.5E5 * static_cast<double>(1 + h.sous(3));
    const double diagonale[6] = {k, k, 4 * k, 10 * k, 10 * k, 2 * k};
    appui_elastique(w, i, i, diagonale);
  }
}

void section(Ecrivain& w, const double valeurs[6]) {
  for (int k = 0; k < 6; ++k) w.exposant(valeurs[k]);
  w.fin();
}

// Elements 1 to 50 take the catalogue profiles in order, the others a profile drawn at random;
// one element in fifty is a haunched beam, whose group gives its catalogue profile as the middle
// record. Returns the profile of each element, index 0 unused.
std::vector<int> elements_courants(Ecrivain& w, Hasard& h, int n, int noeuds_max) {
  const Catalogue c = catalogue(h);
  std::vector<int> profil_element(static_cast<std::size_t>(n) + 1, 0);
  w.mot("barres").entier(n).fin();
  for (int i = 1; i <= n; ++i) {
    w.entier(i).entier((i - 1) % noeuds_max + 1).entier(i % noeuds_max + 1).reel(0.0);
    w.reel(h.sous(4) == 0 ? 90.0 : 0.0);
    if (h.sous(20) == 0) {
      for (int k = 0; k < 6; ++k) w.reel(static_cast<double>(h.entre(-2000, 2000)) / 10000.0, 4);
    }
    w.fin();
  }
  w.mot("$ sections").fin();
  for (int i = 1; i <= n; ++i) {
    const int p = i <= profils_courants ? i - 1 : static_cast<int>(h.sous(profils_courants));
    profil_element[static_cast<std::size_t>(i)] = p;
    const double* v = c.valeurs[p];
    if (i > profils_courants && h.sous(50) == 0) {
      double bout[6];
      for (int k = 0; k < 6; ++k) bout[k] = v[k] * 1.5;
      w.entier(i).mot("Or");
      section(w, bout);
      w.mot("Mi");
      section(w, v);
      w.mot("Ex");
      section(w, bout);
      continue;
    }
    w.entier(i);
    section(w, v);
  }
  static constexpr std::string_view materiaux[] = {
      "2.100000E+08 0.3 78.5 1.2E-5", "3.200000E+07 0.2 25.0 1.0E-5",
      "3.500000E+07 0.2 25.0 1.0E-5", "1.100000E+07 0.3 5.0 5.0E-6"};
  w.mot("MATERIAUX").fin();
  for (int i = 1; i <= n; ++i) {
    const long tirage = h.sous(10);
    w.entier(i).mot(materiaux[tirage < 6 ? 0 : tirage < 8 ? 1 : tirage < 9 ? 2 : 3]).fin();
  }
  return profil_element;
}

// A stress as results are printed: three decimals and 2 to 5 digits before the point, or one time
// in twenty an exponent; 7 to 12 characters with its sign.
void contrainte_courante(Ecrivain& w, Hasard& h) {
  const bool negative = h.sous(2) == 0;
  const double signe = negative ? -1.0 : 1.0;
  const long tirage = h.sous(20);
  if (tirage == 0) {
    const int chiffres = negative ? 5 : 6;  // so that the zone stays within 12 characters
    const double mantisse = static_cast<double>(h.entre(1000000, 9999999)) / 1.0E6;
    w.exposant(signe * mantisse * puissance_dix(static_cast<int>(h.entre(-3, 5))), chiffres);
    return;
  }
  const int avant = tirage < 9 ? 3 : tirage < 17 ? 4 : tirage < 19 ? (negative ? 2 : 3) : 5;
  const long plus_petit = static_cast<long>(puissance_dix(avant + 2));
  w.reel(signe * static_cast<double>(h.entre(plus_petit, 10 * plus_petit - 1)) / 1000.0, 3);
}

// Point p gives the stresses of the elements whose profile is the ((p - 1) mod 50)-th of the
// catalogue or a later one, in element order and repeated up to one line per element. Its stress
// state thus goes to that profile's section type, and every type gets two states.
void contraintes_courantes(Ecrivain& w, Hasard& h, int points, int n,
                           const std::vector<int>& profil_element) {
  for (int p = 1; p <= points; ++p) {
    const int premier = (p - 1) % profils_courants;
    std::vector<int> nommes;
    for (int e = 1; e <= n; ++e) {
      if (profil_element[static_cast<std::size_t>(e)] >= premier) nommes.push_back(e);
    }
    w.mot("CONTRAINTES GENERALISEES POINT").entier(p).mot(":").fin();
    for (int i = 0; i < n; ++i) {
      w.entier(nommes[static_cast<std::size_t>(i) % nommes.size()]);
      for (int k = 0; k < 6; ++k) contrainte_courante(w, h);
      w.fin();
    }
  }
}

void modele_courant(const std::string& chemin, Taille t) {
  Ecrivain w(chemin);
  Hasard h(20261217);
  w.mot("MODELE DE MESURE VALEURS COURANTES").fin();
  noeuds_courants(w, h, t.noeuds);
  appuis_courants(w, h, t.appuis);
  const std::vector<int> profil_element = elements_courants(w, h, t.elements, t.noeuds);
  contraintes_courantes(w, h, t.points, t.elements, profil_element);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generer_modeles FOLDER\n";
    return 2;
  }
  const std::string dossier = argv[1];
  modele(dossier + "/petit.wyr", {20, 6, 20, 2}, false);
  modele(dossier + "/typique.wyr", {10000, 10000, 10000, 100}, false);
  modele_courant(dossier + "/courant.wyr", {10000, 10000, 10000, 100});
  modele(dossier + "/adversaire.wyr", {10000, 10000, 10000, 100}, true);
  return 0;
}
