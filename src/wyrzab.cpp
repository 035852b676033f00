#include "wyrzab.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <utility>

#include "console.h"
#include "dialogue.h"
#include "ecrire_donnees_zab.h"
#include "fichier_wyr.h"
#include "ligne_de_commande.h"
#include "lire_donnees_wyr.h"
#include "modele.h"

namespace wyrzab {

namespace {

using EtatFichier = struct stat;

// An open file, closed when it goes out of scope.
class Descripteur {
 public:
  explicit Descripteur(int numero) : numero_(numero) {}
  Descripteur(Descripteur&& autre) noexcept : numero_(std::exchange(autre.numero_, -1)) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  Descripteur& operator=(Descripteur&&) = delete;
  ~Descripteur() {
    if (numero_ >= 0) ::close(numero_);
  }

  [[nodiscard]] int numero() const { return numero_; }

  // Closes now: a write the system deferred may only fail here.
  [[nodiscard]] bool fermer() { return ::close(std::exchange(numero_, -1)) == 0; }

 private:
  int numero_;
};

EchecSysteme echec(const std::string& debut, const std::string& nom, int erreur) {
  return EchecSysteme{debut + " '" + nom + "': " + std::strerror(erreur)};
}

// The reasons both files share; a missing input has its own.
EchecSysteme echec_ouverture(const std::string& nom, int erreur) {
  if (erreur == EACCES) return EchecSysteme{"Permission denied trying to open file '" + nom + "'"};
  if (erreur == EISDIR) return EchecSysteme{"'" + nom + "' is a directory"};
  return echec("Cannot open file", nom, erreur);
}

EtatFichier etat_ouvert(const Descripteur& fichier, const std::string& nom) {
  EtatFichier etat{};
  if (::fstat(fichier.numero(), &etat) != 0) throw echec_ouverture(nom, errno);
  return etat;
}

bool meme_fichier(const EtatFichier& a, const EtatFichier& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Descripteur ouvrir_entree(const std::string& nom, EtatFichier& etat) {
  const int numero = ::open(nom.c_str(), O_RDONLY | O_CLOEXEC);
  if (numero < 0 && errno == ENOENT) throw EchecSysteme{"File '" + nom + "' does not exist"};
  if (numero < 0) throw echec_ouverture(nom, errno);
  Descripteur entree(numero);
  etat = etat_ouvert(entree, nom);
  // A directory opens for reading; refused here rather than read as an empty model.
  if (S_ISDIR(etat.st_mode)) throw echec_ouverture(nom, EISDIR);
  return entree;
}

// Not emptied when opened: an existing output keeps its contents until the conversion has run.
Descripteur ouvrir_sortie(const std::string& nom, const EtatFichier& entree, EtatFichier& etat) {
  // The identities are compared before the open, so the input is never touched through another
  // path or a link; the second comparison catches a file swapped in between.
  EtatFichier existant{};
  if (::stat(nom.c_str(), &existant) == 0 && meme_fichier(existant, entree)) {
    throw EchecSysteme{"File already opened in another unit"};
  }
  const int numero = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (numero < 0) throw echec_ouverture(nom, errno);
  Descripteur sortie(numero);
  etat = etat_ouvert(sortie, nom);
  if (meme_fichier(etat, entree)) throw EchecSysteme{"File already opened in another unit"};
  return sortie;
}

void ecrire_tout(const Descripteur& sortie, std::string_view octets, const std::string& nom) {
  while (!octets.empty()) {
    const auto ecrits = ::write(sortie.numero(), octets.data(), octets.size());
    if (ecrits < 0 && errno == EINTR) continue;
    if (ecrits < 0) throw echec("Cannot write file", nom, errno);
    if (ecrits == 0) throw echec("Cannot write file", nom, EIO);
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
  }
}

// From the start of the file, then cut behind the last byte so that a longer old file leaves
// nothing behind. A device or a pipe has nothing to cut.
void ecrire_sortie(Descripteur sortie, const EtatFichier& etat, std::string_view octets,
                   const std::string& nom) {
  ecrire_tout(sortie, octets, nom);
  const auto taille = static_cast<off_t>(octets.size());
  if (S_ISREG(etat.st_mode)) {
    int resultat = 0;
    do {
      resultat = ::ftruncate(sortie.numero(), taille);
    } while (resultat != 0 && errno == EINTR);
    if (resultat != 0) throw echec("Cannot write file", nom, errno);
  }
  if (!sortie.fermer()) throw echec("Cannot write file", nom, errno);
}

Conversion convertir_fichier(const Descripteur& entree, const std::string& nom, Console& console) {
  auto source = std::make_unique<SourceDescripteur>(entree.numero(), nom);
  const auto& lecture = *source;
  FichierWyr fichier(std::move(source));
  auto conversion = convertir(fichier, console);
  if (lecture.erreur() != 0) throw echec("Cannot read file", nom, lecture.erreur());
  return conversion;
}

void verifier_console(std::ostream& ecran) {
  if (!ecran) throw EchecSysteme{"Cannot write to the console"};
}

// The prompt is on the screen before the program waits for its answer. Every name starts as NULs.
std::string demander(std::string_view question, Console& console, std::ostream& ecran,
                     std::istream& clavier) {
  console.ligne(question);
  console.vider();
  verifier_console(ecran);
  auto nom = nom_initial();
  lire_reponse(clavier, nom);
  return nom_de_fichier(nom);
}

// "wyrzab: NAME:LINE: text", or "wyrzab: NAME: text" without a line: the form editors and
// compilers use, so that a user can jump to the place.
void signaler_place(std::ostream& erreurs, const std::string& nom, LigneEntree ligne,
                    std::string_view texte) {
  std::string message = "wyrzab: " + nom;
  if (ligne) {
    std::array<char, 24> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), *ligne).ptr;
    (message += ':').append(chiffres.data(), fin);
  }
  ((message += ": ") += texte) += '\n';
  erreurs << message;
}

// A stop at its input line; each out-of-format record at its output record.
void signaler_places(const Conversion& conversion, const std::string& fichierwyr,
                     const std::string& fichierzab, std::ostream& erreurs) {
  if (conversion.arret) {
    signaler_place(erreurs, fichierwyr, conversion.arret->ligne, conversion.arret->texte);
  }
  for (const std::int64_t numero : conversion.hors_format) {
    signaler_place(erreurs, fichierzab, numero,
                   texte_de_ligne(ligne_console(texte_hors_format, numero)));
  }
  erreurs.flush();
}

// The help or the version: a failed write is a console failure.
int afficher(std::string_view texte, std::ostream& ecran) {
  ecran.write(texte.data(), static_cast<std::streamsize>(texte.size()));
  ecran.flush();
  verifier_console(ecran);
  return 0;
}

int executer_ou_lever(const Commande& commande, std::istream& clavier, std::ostream& ecran,
                      std::ostream& erreurs) {
  Console console(ecran);
  // Named on the command line, the files are taken as given and nothing is asked.
  const bool dialogue = commande.action == Commande::Action::dialogue;
  const auto fichierwyr =
      dialogue ? demander("nom du fichier wyr :", console, ecran, clavier) : commande.modele;
  const auto fichierzab =
      dialogue ? demander("nom du fichier zab :", console, ecran, clavier) : commande.sortie;
  EtatFichier etat_entree{};
  const auto entree = ouvrir_entree(fichierwyr, etat_entree);
  EtatFichier etat_sortie{};
  auto sortie = ouvrir_sortie(fichierzab, etat_entree, etat_sortie);
  const auto conversion = convertir_fichier(entree, fichierwyr, console);
  console.vider();
  verifier_console(ecran);
  if (conversion.sortie) {
    ecrire_sortie(std::move(sortie), etat_sortie, *conversion.sortie, fichierzab);
  }
  signaler_places(conversion, fichierwyr, fichierzab, erreurs);
  return conversion.statut;
}

}  // namespace

Conversion convertir(FichierWyr& entree, Console& console) {
  try {
    Modele modele;
    lire_donnees_wyr(entree, console, modele);
    verifier_references(modele, console);
    TypesSections types = chercher_types_sections(modele);
    const auto valeurs = lire_valeurs_etats(entree, modele, types.etats);
    Conversion conversion;
    conversion.sortie = ecrire_donnees_zab(modele, std::move(types), valeurs);
    // Fields shown as asterisks: the file is still written, but the run does not count as complete.
    conversion.hors_format = signaler_hors_format(*conversion.sortie, console);
    if (!conversion.hors_format.empty()) conversion.statut = 1;
    return conversion;
  } catch (ArretProgramme& arret) {
    return Conversion{
        .statut = 1, .sortie = std::nullopt, .hors_format = {}, .arret = std::move(arret)};
  }
}

int executer(std::span<const std::string> arguments, std::istream& clavier, std::ostream& ecran,
             std::ostream& erreurs) {
  try {
    const Commande commande = analyser_ligne_de_commande(arguments);
    switch (commande.action) {
      case Commande::Action::aide:
        return afficher(texte_aide(), ecran);
      case Commande::Action::version:
        return afficher(texte_version(), ecran);
      case Commande::Action::erreur:
        erreurs << commande.erreur << '\n' << std::flush;
        return 2;
      case Commande::Action::dialogue:
      case Commande::Action::fichiers:
        break;
    }
    return executer_ou_lever(commande, clavier, ecran, erreurs);
  } catch (const EchecSysteme& echec_systeme) {
    erreurs << "wyrzab: " << echec_systeme.raison << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    erreurs << "wyrzab: Out of memory\n" << std::flush;
  }
  return 2;
}

}  // namespace wyrzab
