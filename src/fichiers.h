#pragma once
// The two files of a run.
//
// The input is opened for reading. The output is opened when the names are known: created empty
// when absent, an existing one untouched, refused when it is the input under any path or link.
// Once the conversion has run, the output is replaced whole or not at all: the bytes go to a
// temporary file beside it ("<name>.XXXXXX", created exclusively), flushed to disk, given the
// output's permission bits, owner and group, then renamed over it. A symbolic link stays a link:
// its final target is what gets replaced. Where a rename cannot serve, the bytes are written in
// place, from the start and cut behind the last byte: an output that is not a regular file
// (/dev/null, a FIFO, a terminal), one with several hard links, one whose owner, group or
// permission bits the temporary cannot take, a folder where no file can be created.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

#include "console.h"

namespace wyrzab {

using EtatFichier = struct stat;

// An open file, closed when it goes out of scope.
class Descripteur {
 public:
  explicit Descripteur(int numero) : numero_(numero) {}
  Descripteur(Descripteur&& autre) noexcept : numero_(std::exchange(autre.numero_, -1)) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  Descripteur& operator=(Descripteur&&) = delete;
  ~Descripteur();

  [[nodiscard]] int numero() const { return numero_; }

  // Closes now: a write the system deferred may only fail here.
  [[nodiscard]] bool fermer();

 private:
  int numero_;
};

struct FichierOuvert {
  Descripteur descripteur;
  EtatFichier etat;  // as it was opened
  std::string nom;   // as typed: the messages name it so
};

// "<debut> '<nom>': <system reason>", the file failure of a run (exit status 2).
[[nodiscard]] EchecSysteme echec_fichier(std::string_view debut, const std::string& nom,
                                         int erreur);

// A missing file, a directory, a file that cannot be read: a file failure.
[[nodiscard]] FichierOuvert ouvrir_entree(const std::string& nom);

// Created empty when absent and otherwise left as it is. The output may not be the input.
[[nodiscard]] FichierOuvert ouvrir_sortie(const std::string& nom, const FichierOuvert& entree);

// Afterwards the output holds exactly `octets`. On a failure (a full disk, a quota, a size limit,
// an I/O error, an interrupt or termination signal that arrived meanwhile) the temporary is
// removed and the output is as it was, except where it had to be written in place.
void remplacer_sortie(FichierOuvert sortie, std::string_view octets);

// The picture drawn beside the output: opened as the output is, before the conversion, and
// neither the input nor the output under any path or link. It is replaced whole or not at all
// by the output's rules; one that did not exist before the run is removed again when the run
// ends without writing it, so that a stop leaves no empty picture behind.
class SortieDessin {
 public:
  SortieDessin(const std::string& nom, const FichierOuvert& entree, const FichierOuvert& sortie);
  SortieDessin(const SortieDessin&) = delete;
  SortieDessin& operator=(const SortieDessin&) = delete;
  SortieDessin(SortieDessin&&) = delete;
  SortieDessin& operator=(SortieDessin&&) = delete;
  ~SortieDessin();

  void remplacer(std::string_view octets);

 private:
  std::string nom_;
  bool cree_;  // absent before the run
  FichierOuvert fichier_;
  bool ecrit_ = false;
};

}  // namespace wyrzab
