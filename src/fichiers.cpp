// SPDX-License-Identifier: MIT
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

// Every signal whose default action ends the process is held back while the temporary exists,
// so that it is removed before the process ends; the caller looks for one before the rename. Left
// out: those a fault raises (they cannot wait), those the run's own writes raise (a closed pipe, a
// file-size limit: the write fails and says so), and every signal the caller ignores, which stays
// ignored (nohup, a background job of sh).
class SignauxRetenus {
 public:
  SignauxRetenus() {
    ::sigemptyset(&retenus_);
    for (const int signal : arrets) retenir(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) retenir(signal);
    ::sigprocmask(SIG_BLOCK, &retenus_, &avant_);
  }
  ~SignauxRetenus() { retablir(); }
  SignauxRetenus(const SignauxRetenus&) = delete;
  SignauxRetenus& operator=(const SignauxRetenus&) = delete;

  [[nodiscard]] bool en_attente() const {
    sigset_t attente;
    ::sigemptyset(&attente);
    ::sigpending(&attente);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      if (::sigismember(&retenus_, signal) == 1 && ::sigismember(&attente, signal) == 1) {
        return true;
      }
    }
    return false;
  }

  // A signal that came meanwhile is delivered here and ends the process as it would have.
  void retablir() {
    if (actif_) ::sigprocmask(SIG_SETMASK, &avant_, nullptr);
    actif_ = false;
  }

 private:
  void retenir(int signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0) return;
    const bool ignore = (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
    if (!ignore) ::sigaddset(&retenus_, signal);
  }

  static constexpr std::array arrets{
      SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
      SIGPOLL,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  sigset_t retenus_{};
  sigset_t avant_{};
  bool actif_ = true;
};

// "<name>.XXXXXX" beside the output, removed unless it was renamed over the output.
class Temporaire {
 public:
  // Nothing when the folder takes no new file; `raison` then says why.
  static std::optional<Temporaire> creer(const Descripteur& dossier, const std::string& base,
                                         const std::string& nom_sortie, int& raison) {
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
        raison = errno;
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

// The bytes go to `cible`, a name in its folder, through a temporary beside it that takes the
// permission bits, owner and group of `sortie` and is renamed over it. 0 when done; otherwise, when
// the rename cannot serve and nothing has been touched, why: a folder that takes no new file, an
// owner or permission bits a new file cannot take.
int remplacer_par_renommage(const FichierOuvert& sortie, const std::filesystem::path& cible,
                            std::string_view octets) {
  const auto dossier = ouvrir_dossier(cible.parent_path());
  if (!dossier) return errno;
  const std::string base = cible.filename();

  SignauxRetenus signaux;
  int raison = 0;
  auto temporaire = Temporaire::creer(*dossier, base, sortie.nom, raison);
  if (!temporaire) return raison;
  if (!garder_proprietaire(*temporaire, sortie.etat)) return EPERM;
  ecrire_tout(temporaire->numero(), octets, sortie.nom);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits. A file
  // system that keeps fixed permissions refuses the change.
  if (::fchmod(temporaire->numero(), sortie.etat.st_mode & 07777) != 0) {
    if (errno == EPERM) return EPERM;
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
  return 0;
}

// The output's name still leads to the file opened at the start: replaced by a rename where it
// can be, otherwise written in place. Several names sharing the file would be parted by a
// rename: all of them see the new bytes.
void remplacer_fichier_ouvert(FichierOuvert sortie, const EtatFichier& actuel,
                              std::string_view octets) {
  if (S_ISREG(actuel.st_mode) && actuel.st_nlink == 1) {
    // Every link resolved: the final target is replaced, and the links stay.
    std::error_code erreur;
    const auto cible = std::filesystem::canonical(sortie.nom, erreur);
    EtatFichier etat_cible{};
    if (!erreur && ::stat(cible.c_str(), &etat_cible) == 0 && meme_fichier(etat_cible, actuel) &&
        remplacer_par_renommage(sortie, cible, octets) == 0) {
      return;
    }
  }
  ecrire_en_place(std::move(sortie), octets);
}

// The name no longer leads to the file opened at the start (removed, renamed over, replaced by
// another run), or the output did not exist: the bytes still end at the name, through a temporary
// and a rename, or the run fails. The name itself is replaced: a symbolic link put there is not
// followed, so that no other file (the input among them) can be reached that way. Something
// there that is neither a regular file nor a link is left alone.
void remplacer_au_nom(const FichierOuvert& sortie, std::string_view octets) {
  EtatFichier au_nom{};
  if (::lstat(sortie.nom.c_str(), &au_nom) == 0 && !S_ISREG(au_nom.st_mode) &&
      !S_ISLNK(au_nom.st_mode)) {
    if (S_ISDIR(au_nom.st_mode)) throw echec_ecriture(sortie.nom, EISDIR);
    throw EchecSysteme{"Cannot write file '" + sortie.nom +
                       "': the file was replaced during the conversion"};
  }
  std::error_code erreur;
  const auto chemin = std::filesystem::absolute(sortie.nom, erreur);
  const auto dossier =
      erreur ? std::filesystem::path() : std::filesystem::canonical(chemin.parent_path(), erreur);
  if (erreur) throw echec_ecriture(sortie.nom, erreur.value());
  const int raison = remplacer_par_renommage(sortie, dossier / chemin.filename(), octets);
  if (raison != 0) throw echec_ecriture(sortie.nom, raison);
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

bool tenir_descripteurs_standard() {
  for (int numero = 0; numero <= 2; ++numero) {
    if (::fcntl(numero, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only: a console line written there fails as on a closed descriptor.
    int tenu = ::open("/dev/null", O_RDONLY);
    if (tenu < 0) tenu = ::open("/", O_PATH | O_DIRECTORY);
    if (tenu < 0) return false;
    if (tenu != numero) {
      const bool place = ::dup2(tenu, numero) == numero;
      ::close(tenu);
      if (!place) return false;
    }
  }
  return true;
}

FichierOuvert ouvrir_sortie(const std::string& nom, const FichierOuvert& entree) {
  // The identities are compared before the open, so the input is never touched through another
  // path or a link; the second comparison catches a file swapped in between.
  EtatFichier existant{};
  if (::stat(nom.c_str(), &existant) == 0 && meme_fichier(existant, entree.etat)) {
    throw EchecSysteme{"File already opened in another unit"};
  }
  int numero = ::open(nom.c_str(), O_WRONLY | O_CLOEXEC);
  bool creee = false;
  if (numero < 0 && errno == ENOENT) {
    numero = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    creee = numero >= 0;
    // A link to a missing file: its target is created, as before, and then kept.
    if (numero < 0 && errno == EEXIST)
      numero = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (numero < 0) throw echec_ouverture(nom, errno);
  auto sortie = ouvert(numero, nom);
  if (meme_fichier(sortie.etat, entree.etat)) {
    throw EchecSysteme{"File already opened in another unit"};
  }
  if (creee) {
    // Created only to learn that it can be, with the errors of the open: removed at once, unless
    // another file took the name meanwhile, so that a run that ends without writing leaves no
    // file behind. Its permission bits, owner and group are those the written output will get.
    // The descriptor stays open: its inode number is not given to another file of the run.
    EtatFichier au_nom{};
    if (::stat(nom.c_str(), &au_nom) == 0 && meme_fichier(au_nom, sortie.etat)) {
      ::unlink(nom.c_str());
    }
    sortie.absente = true;
  }
  return sortie;
}

void remplacer_sortie(FichierOuvert sortie, std::string_view octets) {
  EtatFichier actuel{};
  const bool present = ::stat(sortie.nom.c_str(), &actuel) == 0;
  if (!present && errno != ENOENT) throw echec_ecriture(sortie.nom, errno);
  if (present && !sortie.absente && meme_fichier(actuel, sortie.etat)) {
    remplacer_fichier_ouvert(std::move(sortie), actuel, octets);
  } else {
    remplacer_au_nom(sortie, octets);
  }
}

namespace {

// Where an absent file's name leads: its folders resolved.
std::filesystem::path chemin_resolu(const std::string& nom) {
  std::error_code erreur;
  const auto chemin = std::filesystem::absolute(nom, erreur);
  return erreur ? std::filesystem::path(nom) : std::filesystem::weakly_canonical(chemin, erreur);
}

// Two files opened as outputs are one: the same file, or two absent ones at one place.
bool meme_sortie(const FichierOuvert& a, const FichierOuvert& b) {
  if (a.absente || b.absente) {
    return a.absente && b.absente && chemin_resolu(a.nom) == chemin_resolu(b.nom);
  }
  return meme_fichier(a.etat, b.etat);
}

}  // namespace

SortieDessin::SortieDessin(const std::string& nom, const FichierOuvert& entree,
                           const FichierOuvert& sortie)
    : fichier_(ouvrir_sortie(nom, entree)) {
  if (meme_sortie(fichier_, sortie)) throw EchecSysteme{"File already opened in another unit"};
}

void SortieDessin::remplacer(std::string_view octets) {
  remplacer_sortie(std::move(fichier_), octets);
}

}  // namespace wyrzab
