#include "fichiers.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

namespace wyrzab {

Descripteur::~Descripteur() {
  if (numero_ >= 0) ::close(numero_);
}

bool Descripteur::fermer() {
  return ::close(std::exchange(numero_, -1)) == 0;
}

EchecSysteme echec_fichier(std::string_view debut, const std::string& nom, int erreur) {
  std::string raison(debut);
  raison += " '" + nom + "': " + std::strerror(erreur);
  return EchecSysteme{std::move(raison)};
}

namespace {

// The reasons both files share; a missing input has its own.
EchecSysteme echec_ouverture(const std::string& nom, int erreur) {
  if (erreur == EACCES) return EchecSysteme{"Permission denied trying to open file '" + nom + "'"};
  if (erreur == EISDIR) return EchecSysteme{"'" + nom + "' is a directory"};
  return echec_fichier("Cannot open file", nom, erreur);
}

EchecSysteme echec_ecriture(const std::string& nom, int erreur) {
  return echec_fichier("Cannot write file", nom, erreur);
}

FichierOuvert ouvert(int numero, const std::string& nom) {
  FichierOuvert fichier{.descripteur = Descripteur(numero), .etat = {}, .nom = nom};
  if (::fstat(numero, &fichier.etat) != 0) throw echec_ouverture(nom, errno);
  return fichier;
}

bool meme_fichier(const EtatFichier& a, const EtatFichier& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void ecrire_tout(int numero, std::string_view octets, const std::string& nom) {
  while (!octets.empty()) {
    const auto ecrits = ::write(numero, octets.data(), octets.size());
    if (ecrits < 0 && errno == EINTR) continue;
    if (ecrits < 0) throw echec_ecriture(nom, errno);
    if (ecrits == 0) throw echec_ecriture(nom, EIO);
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
  }
}

// From the start of the file, then cut behind the last byte so that a longer old file leaves
// nothing behind. A device or a pipe has nothing to cut.
void ecrire_en_place(FichierOuvert sortie, std::string_view octets) {
  ecrire_tout(sortie.descripteur.numero(), octets, sortie.nom);
  if (S_ISREG(sortie.etat.st_mode)) {
    int resultat = 0;
    do {
      resultat = ::ftruncate(sortie.descripteur.numero(), static_cast<off_t>(octets.size()));
    } while (resultat != 0 && errno == EINTR);
    if (resultat != 0) throw echec_ecriture(sortie.nom, errno);
  }
  if (!sortie.descripteur.fermer()) throw echec_ecriture(sortie.nom, errno);
}

// The signals that ask a run to stop are held back while the temporary exists, so that it is
// removed before the process ends; the caller looks for one before the rename.
class SignauxRetenus {
 public:
  SignauxRetenus() {
    ::sigemptyset(&retenus_);
    for (const int signal : arrets) ::sigaddset(&retenus_, signal);
    ::sigprocmask(SIG_BLOCK, &retenus_, &avant_);
  }
  ~SignauxRetenus() { retablir(); }
  SignauxRetenus(const SignauxRetenus&) = delete;
  SignauxRetenus& operator=(const SignauxRetenus&) = delete;

  [[nodiscard]] bool en_attente() const {
    sigset_t attente;
    ::sigemptyset(&attente);
    ::sigpending(&attente);
    for (const int signal : arrets) {
      if (::sigismember(&attente, signal) == 1) return true;
    }
    return false;
  }

  // A signal that came meanwhile is delivered here and ends the process as it would have.
  void retablir() {
    if (actif_) ::sigprocmask(SIG_SETMASK, &avant_, nullptr);
    actif_ = false;
  }

 private:
  static constexpr std::array arrets{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t retenus_{};
  sigset_t avant_{};
  bool actif_ = true;
};

// "<name>.XXXXXX" beside the output, removed unless it was renamed over the output.
class Temporaire {
 public:
  // Nothing when the folder takes no new file.
  static std::optional<Temporaire> creer(const Descripteur& dossier, const std::string& base,
                                         const std::string& nom_sortie) {
    // A name too long for the folder would refuse every attempt: the prefix is shortened.
    constexpr std::size_t longueur_max = 255;
    constexpr std::size_t suffixe = 7;
    const std::string prefixe = base.substr(0, longueur_max - suffixe) + ".";
    constexpr std::string_view lettres =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::mt19937 alea(source());
    std::uniform_int_distribution<std::size_t> tirage(0, lettres.size() - 1);
    for (int essai = 0; essai < 100; ++essai) {
      std::string nom = prefixe;
      for (std::size_t i = 1; i < suffixe; ++i) nom += lettres[tirage(alea)];
      const int numero = ::openat(dossier.numero(), nom.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (numero >= 0) return Temporaire(dossier, std::move(nom), numero);
      if (errno == EEXIST || errno == EINTR) continue;
      if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG) {
        return std::nullopt;
      }
      throw echec_ecriture(nom_sortie, errno);
    }
    throw echec_ecriture(nom_sortie, EEXIST);
  }

  Temporaire(Temporaire&& autre) noexcept
      : dossier_(autre.dossier_),
        nom_(std::move(autre.nom_)),
        fichier_(std::move(autre.fichier_)),
        present_(std::exchange(autre.present_, false)) {}
  Temporaire(const Temporaire&) = delete;
  Temporaire& operator=(const Temporaire&) = delete;
  Temporaire& operator=(Temporaire&&) = delete;
  ~Temporaire() { supprimer(); }

  [[nodiscard]] int numero() const { return fichier_.numero(); }
  [[nodiscard]] bool fermer() { return fichier_.fermer(); }

  void supprimer() {
    if (present_) ::unlinkat(dossier_.numero(), nom_.c_str(), 0);
    present_ = false;
  }

  [[nodiscard]] bool renommer(const std::string& base) {
    if (::renameat(dossier_.numero(), nom_.c_str(), dossier_.numero(), base.c_str()) != 0) {
      return false;
    }
    present_ = false;
    return true;
  }

 private:
  Temporaire(const Descripteur& dossier, std::string nom, int numero)
      : dossier_(dossier), nom_(std::move(nom)), fichier_(numero) {}

  const Descripteur& dossier_;
  std::string nom_;
  Descripteur fichier_;
  bool present_ = true;
};

// The folder of the file, open so that the temporary and the rename stay in it. Search rights
// without read rights suffice for both; only the final flush of the folder needs more.
std::optional<Descripteur> ouvrir_dossier(const std::filesystem::path& dossier) {
  int numero = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (numero < 0) numero = ::open(dossier.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (numero < 0) return std::nullopt;
  return Descripteur(numero);
}

// A file handed to another user keeps that owner, and its group, or is not replaced.
bool garder_proprietaire(const Temporaire& temporaire, const EtatFichier& sortie) {
  EtatFichier etat{};
  if (::fstat(temporaire.numero(), &etat) != 0) return false;
  if (etat.st_uid == sortie.st_uid && etat.st_gid == sortie.st_gid) return true;
  return ::fchown(temporaire.numero(), sortie.st_uid, sortie.st_gid) == 0;
}

// False when the rename cannot serve and nothing has been touched.
bool remplacer_par_renommage(const FichierOuvert& sortie, std::string_view octets) {
  // Every link resolved: the final target is replaced, and the links stay.
  std::error_code erreur;
  const auto cible = std::filesystem::canonical(sortie.nom, erreur);
  EtatFichier etat_cible{};
  if (erreur || ::stat(cible.c_str(), &etat_cible) != 0 || !meme_fichier(etat_cible, sortie.etat)) {
    return false;
  }
  const auto dossier = ouvrir_dossier(cible.parent_path());
  if (!dossier) return false;
  const std::string base = cible.filename();

  SignauxRetenus signaux;
  auto temporaire = Temporaire::creer(*dossier, base, sortie.nom);
  if (!temporaire || !garder_proprietaire(*temporaire, sortie.etat)) return false;
  ecrire_tout(temporaire->numero(), octets, sortie.nom);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits. A file
  // system that keeps fixed permissions refuses the change: the output is then written in place.
  if (::fchmod(temporaire->numero(), sortie.etat.st_mode & 07777) != 0) {
    if (errno == EPERM) return false;
    throw echec_ecriture(sortie.nom, errno);
  }
  if (::fsync(temporaire->numero()) != 0 || !temporaire->fermer()) {
    throw echec_ecriture(sortie.nom, errno);
  }
  if (signaux.en_attente()) {
    temporaire->supprimer();
    signaux.retablir();
    // Still here: the signal was held back before the run started, or is handled.
    throw echec_ecriture(sortie.nom, EINTR);
  }
  if (!temporaire->renommer(base)) throw echec_ecriture(sortie.nom, errno);
  // The new name lasts once the folder is on disk; a folder that cannot be flushed keeps the
  // replacement all the same.
  ::fsync(dossier->numero());
  return true;
}

}  // namespace

FichierOuvert ouvrir_entree(const std::string& nom) {
  const int numero = ::open(nom.c_str(), O_RDONLY | O_CLOEXEC);
  if (numero < 0 && errno == ENOENT) throw EchecSysteme{"File '" + nom + "' does not exist"};
  if (numero < 0) throw echec_ouverture(nom, errno);
  auto entree = ouvert(numero, nom);
  // A directory opens for reading; refused here rather than read as an empty model.
  if (S_ISDIR(entree.etat.st_mode)) throw echec_ouverture(nom, EISDIR);
  return entree;
}

FichierOuvert ouvrir_sortie(const std::string& nom, const FichierOuvert& entree) {
  // The identities are compared before the open, so the input is never touched through another
  // path or a link; the second comparison catches a file swapped in between.
  EtatFichier existant{};
  if (::stat(nom.c_str(), &existant) == 0 && meme_fichier(existant, entree.etat)) {
    throw EchecSysteme{"File already opened in another unit"};
  }
  const int numero = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (numero < 0) throw echec_ouverture(nom, errno);
  auto sortie = ouvert(numero, nom);
  if (meme_fichier(sortie.etat, entree.etat)) {
    throw EchecSysteme{"File already opened in another unit"};
  }
  return sortie;
}

void remplacer_sortie(FichierOuvert sortie, std::string_view octets) {
  // Several names share the file: a rename would part them, so all of them see the new bytes.
  const bool renommable = S_ISREG(sortie.etat.st_mode) && sortie.etat.st_nlink == 1;
  if (renommable && remplacer_par_renommage(sortie, octets)) return;
  ecrire_en_place(std::move(sortie), octets);
}

namespace {

bool absent(const std::string& nom) {
  EtatFichier etat{};
  return ::lstat(nom.c_str(), &etat) != 0 && errno == ENOENT;
}

}  // namespace

SortieDessin::SortieDessin(const std::string& nom, const FichierOuvert& entree,
                           const FichierOuvert& sortie)
    : nom_(nom), cree_(absent(nom)), fichier_(ouvrir_sortie(nom, entree)) {
  if (meme_fichier(fichier_.etat, sortie.etat)) {
    cree_ = false;  // it is the output, which stays
    throw EchecSysteme{"File already opened in another unit"};
  }
}

SortieDessin::~SortieDessin() {
  if (!cree_ || ecrit_) return;
  // Only the file this run created: one put at the name meanwhile stays.
  EtatFichier present{};
  if (::lstat(nom_.c_str(), &present) == 0 && meme_fichier(present, fichier_.etat)) {
    ::unlink(nom_.c_str());
  }
}

void SortieDessin::remplacer(std::string_view octets) {
  remplacer_sortie(std::move(fichier_), octets);
  ecrit_ = true;
}

}  // namespace wyrzab
