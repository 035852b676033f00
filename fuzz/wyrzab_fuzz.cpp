// SPDX-License-Identifier: MIT
// Runs the whole conversion, with its picture, on arbitrary bytes, read four ways: in memory; from
// a source read in small blocks and short reads, which refills the buffer under every record;
// through a pipe, which gives its bytes once so that the stress values are held; and from a file
// with the stress lines checked ahead on a second thread from a split the input chooses. All four
// must give the same console lines, stop, stop line, output and picture.
//
// The run in memory is then checked for what every run must give (verifier_conversion.h). Four
// runs take their time: the in-memory target (wyrzab_fuzz_memoire.cpp) goes through many more
// inputs a second with the same checks of one run.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fichier_wyr.h"
#include "lire_donnees_wyr.h"
#include "verifier_conversion.h"
#include "wyrzab.h"

namespace {

using wyrzab_fuzz::convertir;
using wyrzab_fuzz::exiger;
using wyrzab_fuzz::Resultat;

// The bytes in memory, read again from any position like a regular file, but handed out at most
// `morceau` bytes at a time.
class SourceParMorceaux final : public wyrzab::SourceOctets {
 public:
  SourceParMorceaux(std::string_view octets, std::size_t morceau, std::uint64_t position = 0)
      : octets_(octets), morceau_(morceau), position_(position) {}

  long lire(char* tampon, std::size_t taille) override {
    const auto debut = std::min<std::uint64_t>(position_, octets_.size());
    const std::size_t n = std::min({taille, morceau_, octets_.size() - debut});
    std::memcpy(tampon, octets_.data() + debut, n);
    position_ = debut + n;
    return static_cast<long>(n);
  }
  [[nodiscard]] bool relisible() const override { return true; }
  void repositionner(std::uint64_t position) override { position_ = position; }
  [[nodiscard]] std::optional<std::uint64_t> taille() const override { return octets_.size(); }
  [[nodiscard]] std::unique_ptr<wyrzab::SourceOctets> independante(
      std::uint64_t position) const override {
    return std::make_unique<SourceParMorceaux>(octets_, morceau_, position);
  }

 private:
  std::string_view octets_;
  std::size_t morceau_;
  std::uint64_t position_;
};

// A descriptor closed when it goes.
class Descripteur {
 public:
  explicit Descripteur(int numero) : numero_(numero) {}
  ~Descripteur() {
    if (numero_ >= 0) ::close(numero_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  [[nodiscard]] int numero() const { return numero_; }

 private:
  int numero_;
};

bool ecrire_tout(int numero, std::string_view octets) {
  while (!octets.empty()) {
    const auto ecrits = ::write(numero, octets.data(), octets.size());
    if (ecrits <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
  }
  return true;
}

Resultat par_morceaux(std::string_view contenu, std::size_t morceau, std::size_t bloc) {
  wyrzab::FichierWyr entree(std::make_unique<SourceParMorceaux>(contenu, morceau), bloc);
  return convertir(entree);
}

// The input written whole into a pipe before the run, which reads it once: the inputs of the
// fuzzer fit a pipe's buffer.
Resultat par_un_tuyau(std::string_view contenu) {
  int bouts[2];
  exiger(::pipe(bouts) == 0, "a pipe");
  const Descripteur lecture(bouts[0]);
  {
    // A write that does not fit fails rather than waiting for a reader.
    const Descripteur ecriture(bouts[1]);
    exiger(::fcntl(ecriture.numero(), F_SETFL, O_NONBLOCK) == 0, "a pipe that does not wait");
    exiger(ecrire_tout(ecriture.numero(), contenu), "the input fits the pipe");
  }
  auto source = std::make_unique<wyrzab::SourceDescripteur>(lecture.numero(), "tuyau");
  const auto& lue = *source;
  wyrzab::FichierWyr entree(std::move(source));
  Resultat resultat = convertir(entree);
  exiger(lue.erreur() == 0, "the pipe reads");
  return resultat;
}

// A file in memory, read in blocks of `bloc` bytes, with the second thread forced on down to
// `plancher`, in stretches of `tranche` bytes.
Resultat par_un_fichier_a_deux_fils(std::string_view contenu, std::size_t bloc,
                                    std::uint64_t plancher, std::uint64_t tranche) {
  const Descripteur fichier(::memfd_create("wyr", MFD_CLOEXEC));
  exiger(fichier.numero() >= 0, "a file in memory");
  exiger(ecrire_tout(fichier.numero(), contenu), "the file is written");
  exiger(::lseek(fichier.numero(), 0, SEEK_SET) == 0, "the file is read from its start");
  auto source = std::make_unique<wyrzab::SourceDescripteur>(fichier.numero(), "fichier");
  const auto& lue = *source;
  exiger(lue.relisible(), "the file can be read twice");
  wyrzab::FichierWyr entree(std::move(source), bloc);
  Resultat resultat =
      convertir(entree, {.taille_minimale = 0, .plancher = plancher, .taille_tranche = tranche});
  exiger(lue.erreur() == 0, "the file reads");
  return resultat;
}

void exiger_egaux(const Resultat& a, const Resultat& b, const char* quoi) {
  const auto& x = a.conversion;
  const auto& y = b.conversion;
  const bool egaux =
      a.console == b.console && x.statut == y.statut && x.sortie == y.sortie &&
      x.dessin == y.dessin && x.hors_format == y.hors_format &&
      x.arret.has_value() == y.arret.has_value() &&
      (!x.arret || (x.arret->texte == y.arret->texte && x.arret->ligne == y.arret->ligne));
  exiger(egaux, quoi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const std::string_view contenu(reinterpret_cast<const char*>(octets), taille);
  const Resultat memoire = wyrzab_fuzz::en_memoire(contenu);
  wyrzab_fuzz::verifier(memoire, contenu);

  // The input chooses the blocks, the short reads, and the floor and stretches of the second
  // thread.
  const unsigned premier = taille > 0 ? octets[0] : 0;
  const unsigned dernier = taille > 0 ? octets[taille - 1] : 0;
  const std::size_t morceau = 1 + dernier % 61;
  const std::size_t bloc = 134 + premier % 97;
  const std::uint64_t plancher = taille > 1 ? (premier << 8 | octets[1]) % (taille + 1) : 0;
  const std::uint64_t tranche = 1 + (dernier << 8 | premier) % 4096;

  exiger_egaux(par_morceaux(contenu, morceau, bloc), memoire, "small blocks read as memory");
  exiger_egaux(par_un_tuyau(contenu), memoire, "a pipe reads as memory");
  exiger_egaux(par_un_fichier_a_deux_fils(contenu, bloc, plancher, tranche), memoire,
               "a file on two threads reads as memory");
  return 0;
}
