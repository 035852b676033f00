#include "wyrzab.h"

#include <unistd.h>

#include <cerrno>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <utility>

#include "console.h"
#include "dialogue.h"
#include "ecrire_donnees_zab.h"
#include "fichier_wyr.h"
#include "fichiers.h"
#include "lire_donnees_wyr.h"
#include "modele.h"

namespace wyrzab {

namespace {

// The input read in blocks; a failed read is kept so that the run can report it as a file failure.
class SourceDescripteur final : public SourceOctets {
 public:
  explicit SourceDescripteur(int numero) : numero_(numero) {}

  long lire(char* tampon, std::size_t taille) override {
    while (true) {
      const auto lus = ::read(numero_, tampon, taille);
      if (lus >= 0) return static_cast<long>(lus);
      if (errno != EINTR) {
        erreur_ = errno;
        return -1;
      }
    }
  }

  [[nodiscard]] int erreur() const { return erreur_; }

 private:
  int numero_;
  int erreur_ = 0;
};

Conversion convertir_fichier(const FichierOuvert& entree, Console& console) {
  auto source = std::make_unique<SourceDescripteur>(entree.descripteur.numero());
  const auto& lecture = *source;
  FichierWyr fichier(std::move(source));
  auto conversion = convertir(fichier, console);
  if (lecture.erreur() != 0) throw echec_fichier("Cannot read file", entree.nom, lecture.erreur());
  return conversion;
}

// Every line written so far has reached the console, or the run fails.
void verifier_console(Console& console, std::ostream& ecran) {
  console.vider();
  if (!ecran) throw EchecSysteme{"Cannot write to the console"};
}

// The prompt is on the screen before the program waits for its answer. Every name starts as NULs.
std::string demander(std::string_view question, Console& console, std::ostream& ecran,
                     std::istream& clavier) {
  console.ligne(question);
  verifier_console(console, ecran);
  auto nom = nom_initial();
  lire_reponse(clavier, nom);
  return nom_de_fichier(nom);
}

int executer_ou_lever(std::istream& clavier, std::ostream& ecran) {
  Console console(ecran);
  const auto fichierwyr = demander("nom du fichier wyr :", console, ecran, clavier);
  const auto fichierzab = demander("nom du fichier zab :", console, ecran, clavier);
  const auto entree = ouvrir_entree(fichierwyr);
  auto sortie = ouvrir_sortie(fichierzab, entree);
  const auto conversion = convertir_fichier(entree, console);
  // Checked before the output is replaced: a console that fails leaves the output as it was.
  verifier_console(console, ecran);
  if (conversion.sortie) remplacer_sortie(std::move(sortie), *conversion.sortie);
  // Only now: these lines describe a file that has been written.
  for (const auto numero : conversion.hors_format) {
    console.ligne("valeur hors format a la ligne", numero);
  }
  verifier_console(console, ecran);
  return conversion.statut;
}

}  // namespace

Conversion convertir(FichierWyr& entree, Console& console) {
  try {
    Modele modele;
    lire_donnees_wyr(entree, console, modele);
    verifier_references(modele, console);
    Conversion conversion;
    conversion.sortie = ecrire_donnees_zab(modele);
    // Fields shown as asterisks: the file is still written, but the run does not count as complete.
    conversion.hors_format = enregistrements_hors_format(*conversion.sortie);
    if (!conversion.hors_format.empty()) conversion.statut = 1;
    return conversion;
  } catch (const ArretProgramme&) {
    return Conversion{.statut = 1, .sortie = std::nullopt, .hors_format = {}};
  }
}

int executer(std::istream& clavier, std::ostream& ecran, std::ostream& erreurs) {
  try {
    return executer_ou_lever(clavier, ecran);
  } catch (const EchecSysteme& echec_systeme) {
    erreurs << "wyrzab: " << echec_systeme.raison << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    erreurs << "wyrzab: Out of memory\n" << std::flush;
  }
  return 2;
}

}  // namespace wyrzab
