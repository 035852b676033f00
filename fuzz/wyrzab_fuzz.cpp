// SPDX-License-Identifier: MIT
// Runs the whole conversion, with its picture, on arbitrary bytes, read four ways: in memory; from
// a source read in small blocks and short reads, which refills the buffer under every record;
// through a pipe, which gives its bytes once so that the stress values are held; and from a file
// with the stress lines checked ahead on a second thread from a split the input chooses. All four
// must give the same console lines, stop, stop line, output and picture.
//
// The run in memory is then checked for what every run must give: a whole picture with finite
// numbers exactly when the writer ran; status 0 with a complete output; or status 1 with either
// no output (a stop, which wrote its console line and carries its text and a line of the input,
// when it has one) or a complete output with the numbers of the records that hold asterisks,
// whose console lines the entry writes once the file is written. Every console line ends with
// CR LF. The warnings and notes change nothing of that, and each names a line of the input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "console.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "lire_donnees_wyr.h"
#include "wyrzab.h"

namespace {

void exiger(bool condition, const char* quoi) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", quoi);
    std::abort();
  }
}

// Every line ends with CR LF, and no CR or LF stands anywhere else.
bool lignes_crlf(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '\r' && (i + 1 == texte.size() || texte[i + 1] != '\n')) return false;
    if (texte[i] == '\n' && (i == 0 || texte[i - 1] != '\r')) return false;
  }
  return texte.empty() || texte.ends_with("\r\n");
}

// The records of the input, as many as its lines.
std::int64_t nombre_de_lignes(std::string_view contenu) {
  wyrzab::FichierWyr fichier(contenu);
  std::string_view ligne;
  std::int64_t lignes = 0;
  while (fichier.lire(ligne) == wyrzab::Lecture::enregistrement) ++lignes;
  return lignes;
}

// Record `numero` (from 1) of the output, empty when there is none.
std::string_view enregistrement(std::string_view sortie, std::int64_t numero) {
  for (; numero > 1 && !sortie.empty(); --numero) {
    const auto fin = sortie.find('\n');
    sortie.remove_prefix(fin == std::string_view::npos ? sortie.size() : fin + 1);
  }
  return sortie.substr(0, sortie.find('\n'));
}

// Each line "wyrzab: m:N: warning: ..." or "... note: ..." with N a line of the input, or the
// count of warnings not shown.
bool places_valides(std::string_view lignes, std::int64_t nombre) {
  while (!lignes.empty()) {
    const auto fin = lignes.find('\n');
    if (fin == std::string_view::npos) return false;
    std::string_view ligne = lignes.substr(0, fin);
    lignes.remove_prefix(fin + 1);
    if (ligne.starts_with("wyrzab: m: warning: ") && ligne.ends_with(" not shown")) continue;
    if (!ligne.starts_with("wyrzab: m:")) return false;
    ligne.remove_prefix(10);
    const std::int64_t numero = std::strtoll(std::string(ligne).c_str(), nullptr, 10);
    if (numero < 1 || numero > nombre) return false;
    const auto texte = ligne.substr(ligne.find(':') + 1);
    if (!texte.starts_with(" warning: ") && !texte.starts_with(" note: ")) return false;
  }
  return true;
}

bool sortie_complete(std::string_view sortie) {
  return sortie.starts_with("MODELE\r\n") && sortie.ends_with("\r\nACTI ELEM POIDS \r\nFIN\r\n") &&
         lignes_crlf(sortie);
}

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

struct Resultat {
  wyrzab::Conversion conversion;
  std::string console;
};

Resultat convertir(wyrzab::FichierWyr& entree, const wyrzab::ReglageAnticipation& reglage = {}) {
  std::ostringstream ecran;
  wyrzab::Console console(ecran);
  Resultat resultat{
      wyrzab::convertir(entree, console, wyrzab::DemandeDessin{"fuzz.wyr", std::nullopt}, nullptr,
                        reglage),
      {}};
  resultat.console = ecran.str();
  return resultat;
}

Resultat en_memoire(std::string_view contenu) {
  wyrzab::FichierWyr entree(contenu);
  return convertir(entree);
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

void verifier(const Resultat& resultat, std::string_view contenu) {
  const auto& conversion = resultat.conversion;
  const std::string& lignes = resultat.console;
  exiger(conversion.dessin.has_value() == conversion.sortie.has_value(),
         "a picture exactly when the writer ran");
  if (conversion.dessin) {
    const std::string& svg = *conversion.dessin;
    exiger(svg.starts_with("<?xml") && svg.ends_with("</svg>\n"), "a whole picture");
    exiger(svg.find("nan") == std::string::npos && svg.find("inf") == std::string::npos,
           "every number of the picture is finite");
  }

  std::ostringstream ecran_diagnostics;
  wyrzab::Console console_diagnostics(ecran_diagnostics);
  wyrzab::FichierWyr entree_diagnostics(contenu);
  wyrzab::Diagnostics diagnostics;
  const wyrzab::Conversion avec =
      wyrzab::convertir(entree_diagnostics, console_diagnostics, std::nullopt, &diagnostics);
  exiger(ecran_diagnostics.str() == lignes && avec.statut == conversion.statut &&
             avec.sortie == conversion.sortie && avec.hors_format == conversion.hors_format,
         "warnings change nothing of the run");
  const std::string note = diagnostics.ligne_note("m");
  exiger(note.empty() || (conversion.arret && !conversion.arret->ligne),
         "a note only after a stop at the end of the file");
  exiger(places_valides(diagnostics.lignes_avertissements("m") + note, nombre_de_lignes(contenu)),
         "warnings and notes name lines of the input");

  exiger(lignes_crlf(lignes), "console lines end with CR LF");
  const bool hors_format = !conversion.hors_format.empty();
  switch (conversion.statut) {
    case 0:
      exiger(conversion.sortie && sortie_complete(*conversion.sortie), "complete output");
      exiger(!hors_format, "no out-of-format report after a complete run");
      exiger(!conversion.arret, "no stop after a complete run");
      break;
    case 1:
      if (conversion.sortie) {
        exiger(sortie_complete(*conversion.sortie), "complete output before the report");
        exiger(hors_format, "an output with status 1 is reported out of format");
        exiger(!conversion.arret, "no stop after the writer");
        for (const std::int64_t numero : conversion.hors_format) {
          exiger(enregistrement(*conversion.sortie, numero).find('*') != std::string_view::npos,
                 "every record reported out of format holds asterisks");
        }
        exiger(lignes.find("valeur hors format") == std::string::npos,
               "the out-of-format lines are left to the entry");
      } else {
        exiger(!lignes.empty(), "a stop writes its line");
        exiger(!hors_format, "nothing reported without an output");
        exiger(conversion.arret.has_value(), "a stop is carried to the entry");
        exiger(lignes.ends_with(" " + conversion.arret->texte + "\r\n"),
               "the stop carries the text of its console line");
        const auto ligne = conversion.arret->ligne;
        exiger(!ligne || (*ligne >= 1 && *ligne <= nombre_de_lignes(contenu)),
               "a stop's line is a line of the input");
      }
      break;
    default:
      exiger(false, "status 0 or 1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const std::string_view contenu(reinterpret_cast<const char*>(octets), taille);
  const Resultat memoire = en_memoire(contenu);
  verifier(memoire, contenu);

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
