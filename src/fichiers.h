// SPDX-License-Identifier: MIT
#pragma once
// The files of a run.
//
// The standard descriptors that the caller left closed are held first, so that no file of the
// run is ever opened as 0, 1 or 2. The input is opened for reading. An output is looked at when
// the names are known, without creating anything: its folder is opened (every later step works
// relative to that descriptor, so a current folder of any depth serves), symbolic links are
// followed to their final target, and it is refused when it is the input (or, for the picture,
// the output) under any path or link; an existing one is opened for writing and left untouched,
// an absent one only has its folder checked for the right to create it. Nothing is created
// before the conversion has run, so a run that ends without writing (a stop, a failure, a
// signal at any moment) leaves no file that was not there.
//
// Then the output is replaced whole or not at all: the bytes go to a temporary file beside it
// (".<name>.wyrzab-XXXXXX", created exclusively), which takes the output's owner, group,
// permission bits and extended attributes (the ACLs among them), is flushed to disk and renamed
// over it. What a file system refuses to carry over (a chmod it does not implement, an attribute
// it does not keep) is reported, not fatal. Where a rename cannot serve (a device, a FIFO, several
// hard links, an owner the run cannot give, a folder where no file can be created or none
// removed), the file is written in place, but only after a size limit, the room on the disk and
// the quota have been checked: it is then cut and written from its start, and a failure leaves
// it holding what was written, and says so. An output named as a descriptor of the process
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that descriptor at its position.
// While the temporary exists, every signal that would end the process, other than those the
// caller ignores or holds back, is held back; one that came meanwhile removes the temporary and
// then ends the process as it would have.

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  Descripteur& operator=(Descripteur&& autre) noexcept;
  ~Descripteur();

  [[nodiscard]] int numero() const { return numero_; }

  // Closes now: a write the system deferred may only fail here.
  [[nodiscard]] bool fermer();

 private:
  int numero_;
};

// A name in an open folder: where an output leads once its links are followed.
struct Place {
  Descripteur dossier;
  std::string base;  // one entry of the folder
  EtatFichier etat_dossier;
  bool par_lien = false;  // a symbolic link was followed to get there
};

struct FichierOuvert {
  Descripteur descripteur;
  EtatFichier etat;  // as it was opened; for an absent output, nothing
  std::string nom;   // as typed: the messages name it so
  // An output that did not exist: nothing is at its place until it is written.
  bool absente = false;
  // An output named as a descriptor of the process: written through it, at its position.
  bool par_descripteur = false;
  std::optional<Place> place;  // every output but those named as descriptors
};

// Opens a harmless file on each of the descriptors 0, 1 and 2 that is closed: /dev/null for
// writing on 0, so that reading the dialogue fails as on a closed descriptor, and for reading on
// 1 and 2, so that a console line written there fails likewise; no file of the run can take
// their numbers. Called before any file is opened; false when nothing could be opened.
[[nodiscard]] bool tenir_descripteurs_standard();

// "<debut> '<nom>': <system reason>", the file failure of a run (exit status 2).
[[nodiscard]] EchecSysteme echec_fichier(std::string_view debut, std::string_view nom, int erreur);

// A missing file, a directory, a file that cannot be read: a file failure.
[[nodiscard]] FichierOuvert ouvrir_entree(const std::string& nom);

// An existing output is opened and left as it is; for an absent one, the right to create it is
// checked. The output may not be the input; the failure names both and how they meet.
[[nodiscard]] FichierOuvert ouvrir_sortie(const std::string& nom, const FichierOuvert& entree);

// Afterwards the output's name leads to exactly `octets`. On a failure (a full disk, a quota, a
// size limit, an I/O error, a name that now leads to something that is no regular file) the
// temporary is removed and the output is as it was, or, written in place, holds what was written
// and the message says how much. Returned: what the replacement could not keep (the permission
// bits, the owner, extended attributes), one sentence each, for warnings. Every file a run
// writes whole goes through here.
std::vector<std::string> remplacer_sortie(FichierOuvert sortie, std::string_view octets);

// An output's bytes written ahead of its replacement: see SortieDessin::ecrire_d_avance.
class EcritureAvancee {
 private:
  friend EcritureAvancee ecrire_d_avance(const FichierOuvert& sortie, std::string_view octets);
  friend std::vector<std::string> remplacer_sortie(FichierOuvert sortie, std::string_view octets,
                                                   EcritureAvancee avance);

  std::optional<Descripteur> fichier_;  // without a name, flushed
  std::size_t taille_ = 0;
  std::vector<std::string> pertes_;
};

// Any thread; nothing (an empty EcritureAvancee) where the file cannot be written ahead.
[[nodiscard]] EcritureAvancee ecrire_d_avance(const FichierOuvert& sortie, std::string_view octets);

// As remplacer_sortie, the bytes already written ahead (the same bytes) given a name.
std::vector<std::string> remplacer_sortie(FichierOuvert sortie, std::string_view octets,
                                          EcritureAvancee avance);

// Standard input as the dialogue reads it, through read(2): a failure to read (a directory, a
// closed descriptor) throws EchecSysteme with its reason ("Cannot read standard input: Is a
// directory") out of the stream whose exceptions include badbit, instead of looking like its end.
class TamponClavier : public std::streambuf {
 public:
  explicit TamponClavier(int numero);

 protected:
  int_type underflow() override;

 private:
  int numero_;
  std::unique_ptr<char[]> tampon_;  // on the heap: the run's stack may be very small
};

// The standard output is a pipe or a socket whose reader has gone.
[[nodiscard]] bool sortie_standard_rompue();

// The picture drawn beside the output (or the report, or the page): opened as the output is,
// before the conversion, and neither the input nor the output under any path or link. It is
// replaced whole or not at all by the output's rules.
class SortieDessin {
 public:
  SortieDessin(const std::string& nom, const FichierOuvert& entree, const FichierOuvert& sortie);

  // Before `remplacer` and from any thread, while the output is written: the same bytes go to a
  // file of the folder that has no name yet, with what the replaced file carries, flushed to
  // disk; `remplacer` then only names it and renames it over the file, in its turn. A process
  // that ends meanwhile leaves nothing of it. Where that cannot be done (a file system without
  // unnamed files, few descriptors left, a full disk, a place that changes meanwhile), nothing is
  // kept and `remplacer` writes as always: the result and the messages are the same.
  void ecrire_d_avance(std::string_view octets);

  std::vector<std::string> remplacer(std::string_view octets);

 private:
  FichierOuvert fichier_;
  EcritureAvancee avance_;
};

}  // namespace wyrzab
