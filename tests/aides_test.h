// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the tests: files, a scratch folder, and the real binary run with a dialogue.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fichier_wyr.h"
#include "modele.h"

namespace wyrzab::test {

// Bytes in memory handed out at most `morceau` at a time, so that records fall across refills.
// `relisible`: read again from any position, like a regular file; otherwise given once, like a
// pipe. `octets()` may be changed between the readings, as a file changed under the run.
class SourceMemoire final : public SourceOctets {
 public:
  SourceMemoire(std::string octets, bool relisible, std::size_t morceau = 1 << 20)
      : octets_(std::move(octets)), relisible_(relisible), morceau_(morceau) {}

  long lire(char* tampon, std::size_t taille) override;
  [[nodiscard]] bool relisible() const override { return relisible_; }
  void repositionner(std::uint64_t position) override { position_ = position; }
  [[nodiscard]] std::string nom() const override { return "memoire"; }
  [[nodiscard]] std::optional<std::uint64_t> taille() const override {
    if (!relisible_) return std::nullopt;
    return octets_.size();
  }
  // A copy of the bytes from `position`, in the same chunks.
  [[nodiscard]] std::unique_ptr<SourceOctets> independante(std::uint64_t position) const override;

  std::string& octets() { return octets_; }

 private:
  std::string octets_;
  bool relisible_;
  std::size_t morceau_;
  std::uint64_t position_ = 0;
};

// The bytes given once, as by a pipe.
std::unique_ptr<SourceOctets> source_tuyau(std::string octets);

// A record without its blank padding: the characters taken from the file.
inline std::string_view utile(const Enregistrement& enregistrement) {
  return enregistrement.texte().substr(0, static_cast<std::size_t>(enregistrement.utile));
}

std::string lire_fichier(const std::filesystem::path& chemin);
void ecrire_fichier(const std::filesystem::path& chemin, std::string_view octets);
std::string fixture(std::string_view nom);  // bytes of tests/fixtures/<nom>
std::filesystem::path chemin_fixture(std::string_view nom);

// The model read from `texte` as the converter reads it, its console lines set aside.
Modele modele_lu(std::string_view texte);

// A chain of `elements` bars along x, fixed at its first node, three sections, and `points`
// stress points of a line a bar: with 400 bars and 80 points, more than a megabyte, which a
// conversion reads with its second threads.
std::string modele_en_chaine(int elements, int points);

// A fresh folder, removed with its content at the end of the test.
class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view nom) const {
    return chemin_ / nom;
  }

 private:
  std::filesystem::path chemin_;
};

struct Processus {
  int statut = -1;      // -1 when a signal ended it
  int signal = 0;       // the signal that ended it
  std::string sortie;   // standard output
  std::string erreurs;  // standard error
};

// The binary's standard output: a file (read back into Processus::sortie), a pipe whose reader
// has gone, a full device, or closed.
enum class Ecran { fichier, tube_ferme, plein, ferme };

struct Lancement {
  std::vector<std::string> arguments;  // after the program's name
  // As root, the binary runs as the user nobody, so that file permissions hold; an ordinary user
  // runs it as himself.
  bool sans_privileges = false;
  std::optional<rlim_t> limite_taille;  // bytes any file may hold, as `ulimit -f` sets it
  Ecran ecran = Ecran::fichier;
  std::vector<int> signaux_en_attente;        // held back by the caller and pending from the start
  std::vector<int> signaux_ignores;           // ignored by the caller, as nohup and `trap ''` do
  bool clavier_ferme = false;                 // standard input closed, as `<&-` does
  bool erreurs_fermees = false;               // standard error closed, as `2>&-` does
  std::optional<rlim_t> limite_memoire;       // bytes of address space, as `ulimit -v` sets it
  std::optional<rlim_t> limite_processus;     // processes of the user, as `ulimit -u` sets it
  std::optional<rlim_t> limite_descripteurs;  // open files, as `ulimit -n` sets it
  std::optional<rlim_t> limite_pile;          // bytes of stack, as `ulimit -s` sets it
  bool clavier_dossier = false;               // standard input is the run's folder
  std::string ecran_avant;  // already in the standard output's file, which is not opened to append
  // Run under strace with these options (`-e inject=...`): a failure or a signal at a chosen
  // system call. See strace_absent.
  std::vector<std::string> strace;
  std::string options_sanitizer;  // added to ASAN_OPTIONS
  // Folders entered one after the other below the run's folder, so that a path too long to be
  // given at once can be the current folder.
  std::vector<std::string> dossiers;
  // Run while the binary runs, before it is waited for: what happens to its files meanwhile.
  std::function<void(pid_t, const std::filesystem::path& dossier)> pendant;
};

// Why strace cannot serve here (absent, or tracing refused), or nothing.
std::optional<std::string> strace_absent();

// Runs the real wyrzab binary in `dossier`, `clavier` on its standard input (closed afterwards).
Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        const Lancement& lancement);
// The same with `arguments` and, with `sans_privileges`, as the user nobody.
Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        bool sans_privileges = false,
                        const std::vector<std::string>& arguments = {});

}  // namespace wyrzab::test
