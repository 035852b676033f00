// SPDX-License-Identifier: MIT
#pragma once
// The two files of a run.
//
// The standard descriptors that the caller left closed are held first, so that no file of the
// run is ever opened as 0, 1 or 2. The input is opened for reading. The output is opened when the
// names are known and refused when it is the input under any path or link; an existing one is
// untouched, an absent one is created to learn that it can be, with the errors of the open, and
// removed again at once, so that a run that ends without writing (a stop, a failure, an
// interrupt) leaves no file that was not there. Once the conversion has run, the output is
// replaced whole or not at all: the bytes go to a temporary file beside it ("<name>.XXXXXX",
// created exclusively), flushed to disk, given the output's permission bits, owner and group,
// then renamed over it. A symbolic link stays a link: its final target is what gets replaced.
// Where a rename cannot serve, the bytes are written in place, from the start and cut behind the
// last byte: an output that is not a regular file (/dev/null, a FIFO, a terminal), one with
// several hard links, one whose owner, group or permission bits the temporary cannot take, a
// folder where no file can be created. When the name no longer leads to the file opened (removed,
// renamed over, replaced by another run), the bytes still go to the name by the rename, or the
// run fails: never into a file that no name shows. While the temporary exists, every signal whose
// default action ends the process and that the caller does not ignore is held back.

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
  // An output that did not exist: nothing is at its name until it is written; `descripteur`
  // holds the removed file, and `etat` what a new file gets there.
  bool absente = false;
};

// Opens a harmless file (/dev/null, read-only) on each of the descriptors 0, 1 and 2 that is
// closed: a console line written there fails as before, and no file of the run can take its
// number. Called before any file is opened; false when nothing could be opened.
[[nodiscard]] bool tenir_descripteurs_standard();

// "<debut> '<nom>': <system reason>", the file failure of a run (exit status 2).
[[nodiscard]] EchecSysteme echec_fichier(std::string_view debut, const std::string& nom,
                                         int erreur);

// A missing file, a directory, a file that cannot be read: a file failure.
[[nodiscard]] FichierOuvert ouvrir_entree(const std::string& nom);

// An existing output is left as it is; an absent one is created and removed again (its errors
// are those of the open). The output may not be the input.
[[nodiscard]] FichierOuvert ouvrir_sortie(const std::string& nom, const FichierOuvert& entree);

// Afterwards the output's name leads to exactly `octets`. On a failure (a full disk, a quota, a
// size limit, an I/O error, a signal held back meanwhile, a name that now leads to something that
// is no regular file) the temporary is removed and the output is as it was, except where it had
// to be written in place.
void remplacer_sortie(FichierOuvert sortie, std::string_view octets);

// The picture drawn beside the output: opened as the output is, before the conversion, and
// neither the input nor the output under any path or link. It is replaced whole or not at all
// by the output's rules; like the output, one that did not exist before the run appears only
// when it is written, so that a stop leaves no empty picture behind.
class SortieDessin {
 public:
  SortieDessin(const std::string& nom, const FichierOuvert& entree, const FichierOuvert& sortie);

  void remplacer(std::string_view octets);

 private:
  FichierOuvert fichier_;
};

}  // namespace wyrzab
