// SPDX-License-Identifier: MIT
#include "dialogue.h"

#include <optional>
#include <utility>

#include "console.h"

namespace wyrzab {

namespace {

constexpr int fin_entree = -1;
constexpr int fin_ligne = '\n';

[[noreturn]] void echouer(const char* raison) {
  throw EchecSysteme{raison};
}

// The keyboard seen one character at a time, with CR, LF and CR LF all read as one line end.
class Clavier {
 public:
  explicit Clavier(std::istream& flux) : flux_(flux) {}

  [[nodiscard]] int regarder() {
    const auto c = flux_.peek();
    if (c == std::istream::traits_type::eof()) return fin_entree;
    return c == '\r' ? fin_ligne : static_cast<unsigned char>(c);
  }

  int prendre() {
    const int c = regarder();
    if (c == fin_entree) return c;
    const bool retour_chariot = flux_.get() == '\r';
    if (retour_chariot && flux_.peek() == '\n') flux_.get();
    return c;
  }

 private:
  std::istream& flux_;
};

bool est_blanc(int c) {
  return c == ' ' || c == '\t';
}

bool est_chiffre(int c) {
  return c >= '0' && c <= '9';
}

bool est_guillemet(int c) {
  return c == '\'' || c == '"';
}

// What ends an unquoted value. The slash is not among them: it separates directories here.
bool termine_valeur(int c) {
  return est_blanc(c) || c == ',' || c == ';' || c == fin_ligne || c == fin_entree;
}

// What may follow a closing quote.
bool peut_suivre_guillemet(int c) {
  return termine_valeur(c) || c == '/' || c == '!';
}

// The whole value is kept; one longer than a name holds is refused once it is read.
void ajouter(std::string& valeur, int c) {
  valeur += static_cast<char>(c);
}

// Blanks, tabs and empty lines before the value; the program waits until a line holds one.
int premier_caractere(Clavier& clavier) {
  while (est_blanc(clavier.regarder()) || clavier.regarder() == fin_ligne) clavier.prendre();
  const int c = clavier.regarder();
  if (c == fin_entree) echouer("End of file");
  return c;
}

// From the opening mark to the closing one; a doubled mark stands for one, line ends are dropped.
std::string lire_entre_guillemets(Clavier& clavier) {
  const int marque = clavier.prendre();
  std::string valeur;
  while (true) {
    const int c = clavier.prendre();
    if (c == fin_entree) echouer("End of file");
    if (c == fin_ligne) continue;
    if (c == marque) {
      if (clavier.regarder() != marque) break;
      clavier.prendre();
    }
    ajouter(valeur, c);
  }
  if (!peut_suivre_guillemet(clavier.regarder())) echouer("Invalid string input in item 1");
  return valeur;
}

std::string lire_sans_guillemets(Clavier& clavier, std::string valeur) {
  while (!termine_valeur(clavier.regarder())) ajouter(valeur, clavier.prendre());
  return valeur;
}

// "3*name", "3*'a name'" or "3*" alone (a null value). The count itself is never used.
std::optional<std::string> lire_apres_repetition(Clavier& clavier) {
  const int c = clavier.regarder();
  if (termine_valeur(c)) return std::nullopt;
  if (est_guillemet(c)) return lire_entre_guillemets(clavier);
  return lire_sans_guillemets(clavier, {});
}

// Digits followed by an asterisk are a repeat count; otherwise they begin the value.
std::optional<std::string> lire_sans_guillemets_ou_repetition(Clavier& clavier) {
  std::string debut;
  bool compte_nul = true;
  while (est_chiffre(clavier.regarder())) {
    const int chiffre = clavier.prendre();
    compte_nul = compte_nul && chiffre == '0';
    ajouter(debut, chiffre);
  }
  if (debut.empty() || clavier.regarder() != '*') {
    return lire_sans_guillemets(clavier, std::move(debut));
  }
  if (compte_nul) echouer("Zero repeat count in item 1 of list input");
  clavier.prendre();
  return lire_apres_repetition(clavier);
}

// The value of the answer, or nothing for a null answer (a leading comma or semicolon).
std::optional<std::string> lire_valeur(Clavier& clavier) {
  const int c = premier_caractere(clavier);
  if (c == ',' || c == ';') return std::nullopt;
  if (est_guillemet(c)) return lire_entre_guillemets(clavier);
  return lire_sans_guillemets_ou_repetition(clavier);
}

void ignorer_reste_de_ligne(Clavier& clavier) {
  while (true) {
    const int c = clavier.prendre();
    if (c == fin_ligne || c == fin_entree) return;
  }
}

}  // namespace

std::string nom_initial() {
  return std::string(longueur_nom, '\0');
}

void lire_reponse(std::istream& clavier, std::string& nom) {
  Clavier lecteur(clavier);
  auto valeur = lire_valeur(lecteur);
  ignorer_reste_de_ligne(lecteur);
  if (!valeur) return;
  // Cut, two different long names would lead to one file.
  if (valeur->size() > longueur_nom) {
    throw EchecSysteme{"Answer of " + std::to_string(valeur->size()) +
                       " characters in item 1: a file name holds at most 80"};
  }
  valeur->resize(longueur_nom, ' ');
  nom = std::move(*valeur);
}

std::string nom_de_fichier(const std::string& nom) {
  auto fichier = nom.substr(0, nom.find('\0'));
  const auto dernier = fichier.find_last_not_of(' ');
  fichier.erase(dernier == std::string::npos ? 0 : dernier + 1);
  return fichier;
}

}  // namespace wyrzab
