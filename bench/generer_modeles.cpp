// Writes the three benchmark models into a folder:
//   petit.wyr       a small model
//   typique.wyr     full capacity, many supports, sections and materials alike, 100 stress points
//   adversaire.wyr  full capacity, no two supports, sections or materials alike, and no stress
//                   line naming an element that has a section record
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generer_modeles FOLDER\n";
    return 2;
  }
  const std::string dossier = argv[1];
  modele(dossier + "/petit.wyr", {20, 6, 20, 2}, false);
  modele(dossier + "/typique.wyr", {10000, 10000, 10000, 100}, false);
  modele(dossier + "/adversaire.wyr", {10000, 10000, 10000, 100}, true);
  return 0;
}
