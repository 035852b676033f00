// SPDX-License-Identifier: MIT
#include "fichiers.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>

#include "place.h"

namespace wyrzab {

Descripteur::~Descripteur() {
  if (numero_ >= 0) ::close(numero_);
}

Descripteur& Descripteur::operator=(Descripteur&& autre) noexcept {
  if (this != &autre) {
    if (numero_ >= 0) ::close(numero_);
    numero_ = std::exchange(autre.numero_, -1);
  }
  return *this;
}

bool Descripteur::fermer() {
  return ::close(std::exchange(numero_, -1)) == 0;
}

EchecSysteme echec_fichier(std::string_view debut, std::string_view nom, int erreur) {
  std::string raison(debut);
  raison += ' ';
  raison += citer(nom);
  raison += ": ";
  raison += std::strerror(erreur);
  return EchecSysteme{std::move(raison)};
}

namespace {

// A call that a handled signal may interrupt (a stop and a continue, a debugger) is made again:
// an interruption is never a failure of the run.
template <typename Appel>
auto sans_interruption(Appel appel) {
  auto resultat = appel();
  while (resultat < 0 && errno == EINTR) resultat = appel();
  return resultat;
}

// The reasons both files share; a missing input has its own.
EchecSysteme echec_ouverture(std::string_view nom, int erreur) {
  if (erreur == EACCES) return EchecSysteme{"Permission denied trying to open file " + citer(nom)};
  if (erreur == EISDIR) return EchecSysteme{citer(nom) + " is a directory"};
  return echec_fichier("Cannot open file", nom, erreur);
}

EchecSysteme echec_ecriture(std::string_view nom, int erreur) {
  return echec_fichier("Cannot write file", nom, erreur);
}

// A failure after `ecrits` bytes of `total` went into the file itself.
EchecSysteme echec_en_place(std::string_view nom, int erreur, std::size_t ecrits,
                            std::size_t total) {
  auto echec = echec_ecriture(nom, erreur);
  std::array<char, 24> chiffres{};
  const auto nombre = [&](std::size_t n) {
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), n).ptr;
    return std::string(chiffres.data(), fin);
  };
  echec.raison +=
      " (the file holds the first " + nombre(ecrits) + " of " + nombre(total) + " bytes written)";
  return echec;
}

FichierOuvert ouvert(int numero, const std::string& nom) {
  FichierOuvert fichier{.descripteur = Descripteur(numero),
                        .etat = {},
                        .nom = nom,
                        .absente = false,
                        .par_descripteur = false,
                        .place = std::nullopt};
  if (::fstat(numero, &fichier.etat) != 0) throw echec_ouverture(nom, errno);
  return fichier;
}

bool meme_fichier(const EtatFichier& a, const EtatFichier& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool meme_place(const Place& a, const Place& b) {
  return meme_fichier(a.etat_dossier, b.etat_dossier) && a.base == b.base;
}

// ---- Where a name leads ----------------------------------------------------------------------

// /dev/stdout, /dev/fd/N, /proc/self/fd/N and the like: the process's own descriptor N.
std::optional<int> descripteur_nomme(std::string_view nom) {
  if (nom == "/dev/stdin") return 0;
  if (nom == "/dev/stdout") return 1;
  if (nom == "/dev/stderr") return 2;
  std::string propre = "/proc/";
  std::array<char, 24> chiffres{};
  const auto fin =
      std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), ::getpid()).ptr;
  propre.append(chiffres.data(), fin);
  propre += "/fd/";
  for (const std::string_view prefixe :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(propre)}) {
    if (!nom.starts_with(prefixe)) continue;
    const auto numero = nom.substr(prefixe.size());
    int n = -1;
    const auto [reste, erreur] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
    if (erreur == std::errc() && reste == numero.data() + numero.size() && n >= 0) return n;
  }
  return std::nullopt;
}

// The folder, open so that every later step stays in it. Search rights without read rights
// suffice for all of them; only the final flush of the folder needs more.
Descripteur ouvrir_dossier(int depart, const std::string& chemin, std::string_view nom) {
  int numero = sans_interruption(
      [&] { return ::openat(depart, chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (numero < 0 && errno == EACCES) {
    numero = ::openat(depart, chemin.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (numero < 0) throw echec_ouverture(nom, errno);
  return Descripteur(numero);
}

// A name that can only be a folder ("out/", "/", ""): what is wrong with it.
[[noreturn]] void refuser_dossier(int depart, const std::string& chemin, std::string_view nom) {
  EtatFichier etat{};
  if (::fstatat(depart, chemin.c_str(), &etat, 0) != 0) throw echec_ouverture(nom, errno);
  throw echec_ouverture(nom, S_ISDIR(etat.st_mode) ? EISDIR : ENOTDIR);
}

// The target of `base` when it is a symbolic link.
std::optional<std::string> lire_lien(const Descripteur& dossier, const std::string& base,
                                     std::string_view nom) {
  std::string cible(256, '\0');
  while (true) {
    const auto lus = ::readlinkat(dossier.numero(), base.c_str(), cible.data(), cible.size());
    if (lus < 0) {
      if (errno == EINVAL || errno == ENOENT) return std::nullopt;
      throw echec_ouverture(nom, errno);
    }
    if (static_cast<std::size_t>(lus) < cible.size()) {
      cible.resize(static_cast<std::size_t>(lus));
      return cible;
    }
    cible.resize(cible.size() * 2);
  }
}

// Follows the folders and every symbolic link of `nom` to the final name, relative to open
// folders only: no absolute path is ever built, so the depth of the current folder does not
// matter.
Place resoudre(const std::string& nom) {
  std::optional<Descripteur>
      depart;  // what a relative target is read from; none: the current folder
  std::string chemin = nom;
  bool par_lien = false;
  constexpr int sauts_max = 40;  // as the system itself follows at most
  for (int sauts = 0; sauts <= sauts_max; ++sauts) {
    const int a = depart ? depart->numero() : AT_FDCWD;
    if (chemin.empty() || chemin.ends_with('/')) refuser_dossier(a, chemin, nom);
    const auto barre = chemin.rfind('/');
    const std::string dossier_nom = barre == std::string::npos ? "."
                                    : barre == 0               ? "/"
                                                               : chemin.substr(0, barre);
    std::string base = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    if (base == "." || base == "..") throw echec_ouverture(nom, EISDIR);
    Descripteur dossier = ouvrir_dossier(a, dossier_nom, nom);
    auto cible = lire_lien(dossier, base, nom);
    if (!cible) {
      Place place{.dossier = std::move(dossier),
                  .base = std::move(base),
                  .etat_dossier = {},
                  .par_lien = par_lien};
      if (::fstat(place.dossier.numero(), &place.etat_dossier) != 0) {
        throw echec_ouverture(nom, errno);
      }
      return place;
    }
    par_lien = true;
    chemin = std::move(*cible);
    depart = std::move(dossier);
  }
  throw echec_ouverture(nom, ELOOP);
}

// ---- Refusing one file under two roles ---------------------------------------------------------

struct Role {
  std::string_view quoi;  // "the output", "the picture"
  const std::string& nom;
};

// How two names meet at one file.
std::string relation(const std::string& nom_a, const Place* place_a, const std::string& nom_b,
                     const Place* place_b) {
  if (nom_a == nom_b) return "the same name";
  if (place_a == nullptr || place_b == nullptr) return "through a descriptor";
  if (place_a->par_lien || place_b->par_lien) return "through a symbolic link";
  if (meme_place(*place_a, *place_b)) return "through another path";
  return "hard links to one file";
}

// The place of an input, only to tell how an output meets it.
std::optional<Place> place_de(const std::string& nom) {
  if (descripteur_nomme(nom)) return std::nullopt;
  try {
    return resoudre(nom);
  } catch (const EchecSysteme&) {
    return std::nullopt;
  }
}

EchecSysteme deja_ouvert(Role a, const Place* place_a, Role b, const Place* place_b) {
  return EchecSysteme{"File already opened in another unit: " + std::string(a.quoi) + " " +
                      citer(a.nom) + " is " + std::string(b.quoi) + " " + citer(b.nom) + " (" +
                      relation(a.nom, place_a, b.nom, place_b) + ")"};
}

void refuser_si_entree(const EtatFichier& etat, const Place* place, Role role,
                       const FichierOuvert& entree) {
  if (meme_fichier(etat, entree.etat)) {
    const auto place_entree = place_de(entree.nom);
    throw deja_ouvert(role, place, Role{"the model", entree.nom},
                      place_entree ? &*place_entree : nullptr);
  }
}

// ---- Opening an output ---------------------------------------------------------------------

FichierOuvert ouvrir_descripteur(int numero, const std::string& nom, Role role,
                                 const FichierOuvert& entree) {
  const int drapeaux = ::fcntl(numero, F_GETFL);
  if (drapeaux < 0) throw echec_ouverture(nom, errno);
  if ((drapeaux & O_ACCMODE) == O_RDONLY || (drapeaux & O_PATH) != 0) {
    throw echec_ouverture(nom, EBADF);
  }
  const int copie = ::fcntl(numero, F_DUPFD_CLOEXEC, 3);
  if (copie < 0) throw echec_ouverture(nom, errno);
  auto sortie = ouvert(copie, nom);
  sortie.par_descripteur = true;
  refuser_si_entree(sortie.etat, nullptr, role, entree);
  return sortie;
}

// The output as `role`; see ouvrir_sortie.
FichierOuvert ouvrir_comme(const std::string& nom, Role role, const FichierOuvert& entree) {
  if (const auto numero = descripteur_nomme(nom)) {
    return ouvrir_descripteur(*numero, nom, role, entree);
  }
  Place place = resoudre(nom);
  EtatFichier existant{};
  if (::fstatat(place.dossier.numero(), place.base.c_str(), &existant, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throw echec_ouverture(nom, errno);
    // Checked, not created: nothing appears before the output is written.
    if (::faccessat(place.dossier.numero(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
      throw echec_ouverture(nom, errno);
    }
    return FichierOuvert{.descripteur = Descripteur(-1),
                         .etat = {},
                         .nom = nom,
                         .absente = true,
                         .place = std::move(place)};
  }
  // Compared before the open, so the input is never opened for writing through another path or
  // a link; again after, for a file swapped in between.
  refuser_si_entree(existant, &place, role, entree);
  const int numero = sans_interruption([&] {
    return ::openat(place.dossier.numero(), place.base.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  });
  if (numero < 0) throw echec_ouverture(nom, errno);
  auto sortie = ouvert(numero, nom);
  refuser_si_entree(sortie.etat, &place, role, entree);
  sortie.place = std::move(place);
  return sortie;
}

// ---- Writing -------------------------------------------------------------------------------

// Writes everything at the descriptor's position: 0, or why it stopped; the bytes that went are
// counted in `ecrits`.
int ecrire_tout(int numero, std::string_view octets, std::size_t& ecrits) {
  ecrits = 0;
  while (ecrits < octets.size()) {
    const auto n = sans_interruption(
        [&] { return ::write(numero, octets.data() + ecrits, octets.size() - ecrits); });
    if (n < 0) return errno;
    if (n == 0) return EIO;
    ecrits += static_cast<std::size_t>(n);
  }
  return 0;
}

void ecrire_tout(int numero, std::string_view octets, std::string_view nom) {
  std::size_t ecrits = 0;
  if (const int erreur = ecrire_tout(numero, octets, ecrits); erreur != 0) {
    throw echec_ecriture(nom, erreur);
  }
}

// A regular file about to receive `taille` bytes from `debut`: the size limit and the room on
// the disk (or the quota) are checked before anything is touched, so that the usual failures
// leave it as it was. Room is reserved beyond the end without changing the size; a file system
// without reservations is written as it comes.
void verifier_place(int numero, off_t debut, std::size_t taille, std::string_view nom) {
  if (taille == 0) return;
  rlimit limite{};
  if (::getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY &&
      limite.rlim_cur < static_cast<rlim_t>(debut) + taille) {
    throw echec_ecriture(nom, EFBIG);
  }
  const int resultat = sans_interruption(
      [&] { return ::fallocate(numero, FALLOC_FL_KEEP_SIZE, debut, static_cast<off_t>(taille)); });
  if (resultat != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    throw echec_ecriture(nom, errno);
  }
}

// The file itself: once the checks pass, cut and written from its start, so that a failure
// leaves what was written and nothing of the old bytes. A device or a pipe is only written.
void ecrire_en_place(const Descripteur& fichier, const EtatFichier& etat, std::string_view octets,
                     std::string_view nom) {
  const int numero = fichier.numero();
  const bool regulier = S_ISREG(etat.st_mode);
  if (regulier) {
    verifier_place(numero, 0, octets.size(), nom);
    if (sans_interruption([&] { return ::ftruncate(numero, 0); }) != 0) {
      throw echec_ecriture(nom, errno);
    }
    if (::lseek(numero, 0, SEEK_SET) != 0) throw echec_ecriture(nom, errno);
  }
  std::size_t ecrits = 0;
  if (const int erreur = ecrire_tout(numero, octets, ecrits); erreur != 0) {
    if (regulier || ecrits > 0) throw echec_en_place(nom, erreur, ecrits, octets.size());
    throw echec_ecriture(nom, erreur);
  }
  if (regulier && sans_interruption([&] { return ::fsync(numero); }) != 0) {
    throw echec_ecriture(nom, errno);
  }
}

// Through the descriptor, at its position, as a shell's redirection writes: nothing is cut.
void ecrire_au_descripteur(FichierOuvert& sortie, std::string_view octets) {
  const int numero = sortie.descripteur.numero();
  if (S_ISREG(sortie.etat.st_mode)) {
    const bool ajout = (::fcntl(numero, F_GETFL) & O_APPEND) != 0;
    const off_t position = ajout ? ::lseek(numero, 0, SEEK_END) : ::lseek(numero, 0, SEEK_CUR);
    if (position >= 0) verifier_place(numero, position, octets.size(), sortie.nom);
  }
  std::size_t ecrits = 0;
  if (const int erreur = ecrire_tout(numero, octets, ecrits); erreur != 0) {
    if (ecrits > 0) throw echec_en_place(sortie.nom, erreur, ecrits, octets.size());
    throw echec_ecriture(sortie.nom, erreur);
  }
  if (!sortie.descripteur.fermer()) throw echec_ecriture(sortie.nom, errno);
}

// ---- Signals held while the temporary exists -----------------------------------------------

// Every signal whose default action ends the process is held back while the temporary exists,
// so that it is removed before the process ends: those sent from outside with a fault's number
// too (a watchdog's ABRT); a real fault ends the process at once whatever the mask says. Left
// out: those the run's own writes raise (a closed pipe, a file-size limit: the write fails and
// says so), every signal the caller ignores, which stays ignored (nohup, a background job of
// sh), and every signal the caller holds back: it was never delivered, so it interrupts nothing.
class SignauxRetenus {
 public:
  SignauxRetenus() {
    ::sigemptyset(&retenus_);
    ::sigprocmask(SIG_BLOCK, nullptr, &avant_);
    for (const int signal : arrets) retenir(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) retenir(signal);
    ::sigprocmask(SIG_BLOCK, &retenus_, nullptr);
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
    if (!ignore && ::sigismember(&avant_, signal) != 1) ::sigaddset(&retenus_, signal);
  }

  static constexpr std::array arrets{
      SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
      SIGXCPU,   SIGABRT, SIGSEGV, SIGBUS,  SIGSYS,  SIGTRAP, SIGFPE,  SIGILL,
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

// ---- The temporary -------------------------------------------------------------------------

// Random bits for a temporary's name, from the system; where it has none to give, the clock and
// the process mixed (the exclusive creation catches a name already taken). No generator object:
// the run's stack may be a few KiB.
std::uint64_t tirage() {
  std::uint64_t alea = 0;
  if (::getrandom(&alea, sizeof alea, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof alea)) {
    return alea;
  }
  timespec maintenant{};
  ::clock_gettime(CLOCK_MONOTONIC, &maintenant);
  alea = static_cast<std::uint64_t>(maintenant.tv_nsec) ^
         (static_cast<std::uint64_t>(maintenant.tv_sec) << 30) ^
         (static_cast<std::uint64_t>(::getpid()) << 48);
  // splitmix64's finaliser: nearby inputs give unrelated names.
  alea = (alea ^ (alea >> 30)) * 0xbf58476d1ce4e5b9ULL;
  alea = (alea ^ (alea >> 27)) * 0x94d049bb133111ebULL;
  return alea ^ (alea >> 31);
}

// ".<name>.wyrzab-XXXXXX" beside the output: hidden as editors' saves are, and named after the
// program so that a person who finds one knows whose it is. Removed unless renamed over the
// output.
class Temporaire {
 public:
  static constexpr std::string_view marque = ".wyrzab-";
  static constexpr int essais = 100;  // names drawn before the folder is taken to be full

  // A name for a temporary beside `base`, drawn anew at each call.
  static std::string nom_au_hasard(const std::string& base) {
    // A name too long for the folder would refuse every attempt: the output's part is shortened.
    constexpr std::size_t longueur_max = 255;
    constexpr std::size_t suffixe = 6;
    const std::size_t place = longueur_max - 1 - marque.size() - suffixe;
    std::string nom = ".";
    nom.append(base, 0, place);
    nom += marque;
    constexpr std::string_view lettres =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t alea = tirage();
    for (std::size_t i = 0; i < suffixe; ++i, alea /= lettres.size()) {
      nom += lettres[alea % lettres.size()];
    }
    return nom;
  }

  // Nothing when the folder takes no new file; `raison` then says why.
  static std::optional<Temporaire> creer(const Descripteur& dossier, const std::string& base,
                                         mode_t mode, std::string_view nom_sortie, int& raison) {
    for (int essai = 0; essai < essais; ++essai) {
      std::string nom = nom_au_hasard(base);
      const int numero = ::openat(dossier.numero(), nom.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
      if (numero >= 0) return Temporaire(dossier, std::move(nom), numero);
      if (errno == EEXIST || errno == EINTR) continue;
      if (errno == EACCES || errno == EPERM || errno == EROFS) {
        raison = errno;
        return std::nullopt;
      }
      throw echec_ecriture(nom_sortie, errno);
    }
    throw echec_ecriture(nom_sortie, EEXIST);
  }

  // The file written ahead, given a temporary name beside `base` through /proc. Nothing when
  // that cannot be (no /proc, a folder that refuses the link, no free name): the ordinary
  // temporary is made instead.
  static std::optional<Temporaire> lier(const Descripteur& dossier, const std::string& base,
                                        Descripteur& fichier) {
    std::array<char, 24> chiffres{};
    const auto fin =
        std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), fichier.numero()).ptr;
    const std::string chemin = "/proc/self/fd/" + std::string(chiffres.data(), fin);
    for (int essai = 0; essai < essais; ++essai) {
      std::string nom = nom_au_hasard(base);
      if (::linkat(AT_FDCWD, chemin.c_str(), dossier.numero(), nom.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        return Temporaire(dossier, std::move(nom), std::move(fichier));
      }
      if (errno != EEXIST && errno != EINTR) return std::nullopt;
    }
    return std::nullopt;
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

  // 0, or why the rename failed.
  [[nodiscard]] int renommer(const std::string& base) {
    if (::renameat(dossier_.numero(), nom_.c_str(), dossier_.numero(), base.c_str()) != 0) {
      return errno;
    }
    present_ = false;
    return 0;
  }

 private:
  Temporaire(const Descripteur& dossier, std::string nom, int numero)
      : dossier_(dossier), nom_(std::move(nom)), fichier_(numero) {}
  Temporaire(const Descripteur& dossier, std::string nom, Descripteur fichier)
      : dossier_(dossier), nom_(std::move(nom)), fichier_(std::move(fichier)) {}

  const Descripteur& dossier_;
  std::string nom_;
  Descripteur fichier_;
  bool present_ = true;
};

// ---- What the replaced file carries ------------------------------------------------------------

std::string en_octal(mode_t mode) {
  std::array<char, 8> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(),
                                 static_cast<unsigned>(mode & 07777), 8)
                       .ptr;
  std::string texte(chiffres.data(), fin);
  return std::string(texte.size() < 4 ? 4 - texte.size() : 0, '0') + texte;
}

// A file handed to another user keeps that owner, and its group, or is not replaced (false).
// A file system without owners (one that refuses the call) keeps what it has, and says so.
bool garder_proprietaire(int numero, const EtatFichier& source, std::vector<std::string>& pertes) {
  EtatFichier etat{};
  if (::fstat(numero, &etat) != 0) return false;
  if (etat.st_uid == source.st_uid && etat.st_gid == source.st_gid) return true;
  if (::fchown(numero, source.st_uid, source.st_gid) == 0) return true;
  if (errno == EPERM) return false;
  pertes.push_back(std::string("owner and group not kept: ") + std::strerror(errno));
  return true;
}

// After the owner: a change of owner clears the set-user-ID and set-group-ID bits. False when
// the file system refuses the bits (the run then writes in place); one that does not implement
// the call keeps the bits it gives, said when they differ.
bool garder_mode(int numero, const EtatFichier& source, std::vector<std::string>& pertes) {
  if (::fchmod(numero, source.st_mode & 07777) == 0) return true;
  if (errno == EPERM) return false;
  const int erreur = errno;
  EtatFichier etat{};
  if (::fstat(numero, &etat) == 0 && (etat.st_mode & 07777) != (source.st_mode & 07777)) {
    pertes.push_back("permission bits " + en_octal(source.st_mode) + " not kept (the file has " +
                     en_octal(etat.st_mode) + "): " + std::strerror(erreur));
  }
  return true;
}

// The names of the extended attributes of a file, or nothing when it cannot tell.
std::optional<std::vector<std::string>> noms_attributs(int numero) {
  std::string liste;
  while (true) {
    const auto taille = ::flistxattr(numero, nullptr, 0);
    if (taille < 0) return std::nullopt;
    liste.resize(static_cast<std::size_t>(taille));
    const auto lus = ::flistxattr(numero, liste.data(), liste.size());
    if (lus >= 0) {
      liste.resize(static_cast<std::size_t>(lus));
      break;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  std::vector<std::string> noms;
  for (std::size_t debut = 0; debut < liste.size();) {
    const auto fin = liste.find('\0', debut);
    noms.push_back(liste.substr(debut, fin - debut));
    debut = fin == std::string::npos ? liste.size() : fin + 1;
  }
  return noms;
}

// The security labels belong to the system's policy, which gives the new file its own.
bool attribut_du_systeme(std::string_view nom) {
  return nom.starts_with("security.");
}

std::optional<std::string> valeur_attribut(int numero, const std::string& nom) {
  std::string valeur;
  while (true) {
    const auto taille = ::fgetxattr(numero, nom.c_str(), nullptr, 0);
    if (taille < 0) return std::nullopt;
    valeur.resize(static_cast<std::size_t>(taille));
    const auto lus = ::fgetxattr(numero, nom.c_str(), valeur.data(), valeur.size());
    if (lus >= 0) {
      valeur.resize(static_cast<std::size_t>(lus));
      return valeur;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// The extended attributes of the old file, the POSIX ACLs among them, go over to the new one,
// and those it took from its folder (a default ACL) and the old one did not have go away.
void copier_attributs(int source, int copie, std::vector<std::string>& pertes) {
  const auto noms = noms_attributs(source);
  if (!noms) {
    // A file system without attributes has none to keep.
    if (errno != ENOTSUP && errno != ENOSYS) {
      pertes.push_back(std::string("extended attributes not kept: ") + std::strerror(errno));
    }
    return;
  }
  std::string manques;
  int raison = 0;
  for (const auto& nom : *noms) {
    if (attribut_du_systeme(nom)) continue;
    const auto valeur = valeur_attribut(source, nom);
    if (valeur && ::fsetxattr(copie, nom.c_str(), valeur->data(), valeur->size(), 0) == 0) continue;
    raison = errno;
    manques += (manques.empty() ? "" : ", ") + nom;
  }
  if (const auto herites = noms_attributs(copie)) {
    for (const auto& nom : *herites) {
      if (!attribut_du_systeme(nom) && std::find(noms->begin(), noms->end(), nom) == noms->end()) {
        ::fremovexattr(copie, nom.c_str());
      }
    }
  }
  if (!manques.empty()) {
    pertes.push_back("extended attributes not kept (" + manques + "): " + std::strerror(raison));
  }
}

// ---- Replacing -------------------------------------------------------------------------------

// A folder where entries can be created but not removed or renamed (append-only, immutable): a
// temporary there could neither take the output's place nor go away.
bool dossier_sans_retrait(const Descripteur& dossier) {
  int drapeaux = 0;
  if (::ioctl(dossier.numero(), FS_IOC_GETFLAGS, &drapeaux) != 0) return false;
  return (drapeaux & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// What the new file takes from the old one: nothing for a new output, which gets what any new
// file gets there (the creation mask, the folder's default ACL).
struct Origine {
  const Descripteur* fichier = nullptr;
  const EtatFichier* etat = nullptr;
};

// What the new file takes from the output opened at the start: nothing for a new output.
Origine origine_de(const FichierOuvert& sortie) {
  return sortie.absente ? Origine{} : Origine{&sortie.descripteur, &sortie.etat};
}

// The bytes already in a file without a name, written ahead and flushed, with what it could not
// keep of the replaced file: the rename takes it rather than a new temporary. Empty when none.
struct DejaEcrit {
  std::optional<Descripteur> fichier;
  std::vector<std::string> pertes;
};

// A new temporary beside the output, holding the bytes and what `modele` carries, flushed.
// Nothing when the rename cannot serve; `raison` then says why.
std::optional<Temporaire> temporaire_rempli(const Place& place, const Origine& modele,
                                            std::string_view nom, std::string_view octets,
                                            std::vector<std::string>& gardes, int& raison) {
  auto temporaire =
      Temporaire::creer(place.dossier, place.base, modele.etat ? 0600 : 0666, nom, raison);
  if (!temporaire) return std::nullopt;
  if (modele.etat && !garder_proprietaire(temporaire->numero(), *modele.etat, gardes)) {
    raison = EPERM;
    return std::nullopt;
  }
  ecrire_tout(temporaire->numero(), octets, nom);
  if (modele.etat) {
    if (!garder_mode(temporaire->numero(), *modele.etat, gardes)) {
      raison = EPERM;
      return std::nullopt;
    }
    copier_attributs(modele.fichier->numero(), temporaire->numero(), gardes);
  }
  if (sans_interruption([&] { return ::fsync(temporaire->numero()); }) != 0) {
    throw echec_ecriture(nom, errno);
  }
  return temporaire;
}

// The bytes go to `place` through a temporary beside it, which takes what `modele` carries and
// is renamed over it: the file written ahead when there is one, else a new one. 0 when done;
// otherwise, when the rename cannot serve and nothing has been touched, why: a folder that takes
// no new file or lets none go, an owner or permission bits a new file cannot take.
int remplacer_par_renommage(const Place& place, const Origine& modele, std::string_view nom,
                            std::string_view octets, DejaEcrit& deja,
                            std::vector<std::string>& pertes) {
  if (dossier_sans_retrait(place.dossier)) return EPERM;
  SignauxRetenus signaux;
  int raison = 0;
  std::vector<std::string> gardes;
  auto temporaire = [&]() -> std::optional<Temporaire> {
    if (deja.fichier) {
      if (auto lie = Temporaire::lier(place.dossier, place.base, *deja.fichier)) {
        gardes = std::move(deja.pertes);
        return lie;
      }
    }
    return temporaire_rempli(place, modele, nom, octets, gardes, raison);
  }();
  if (!temporaire) return raison;
  if (!temporaire->fermer()) throw echec_ecriture(nom, errno);
  if (signaux.en_attente()) {
    temporaire->supprimer();
    signaux.retablir();
    // Still here: the signal is handled.
    throw echec_ecriture(nom, EINTR);
  }
  raison = temporaire->renommer(place.base);
  // A sticky folder lets only the owner replace a file: written in place instead.
  if (raison == EPERM || raison == EACCES) return raison;
  if (raison != 0) throw echec_ecriture(nom, raison);
  // The new name lasts once the folder is on disk; a folder that cannot be flushed keeps the
  // replacement all the same.
  ::fsync(place.dossier.numero());
  pertes.insert(pertes.end(), gardes.begin(), gardes.end());
  return 0;
}

// The output's place still holds the file opened at the start: replaced by a rename where it can
// be, otherwise written in place. Several names sharing the file would be parted by a rename:
// all of them see the new bytes.
std::vector<std::string> remplacer_fichier_ouvert(const FichierOuvert& sortie,
                                                  const EtatFichier& actuel,
                                                  std::string_view octets, DejaEcrit& deja) {
  std::vector<std::string> pertes;
  if (S_ISREG(actuel.st_mode) && actuel.st_nlink == 1 &&
      remplacer_par_renommage(*sortie.place, origine_de(sortie), sortie.nom, octets, deja,
                              pertes) == 0) {
    return pertes;
  }
  ecrire_en_place(sortie.descripteur, actuel, octets, sortie.nom);
  return {};
}

// An output absent at the start, in a folder that lets no temporary go: created and written
// directly, after the same checks as in place.
void creer_directement(const Place& place, std::string_view octets, std::string_view nom) {
  const int numero = sans_interruption([&] {
    return ::openat(place.dossier.numero(), place.base.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  });
  if (numero < 0) throw echec_ecriture(nom, errno);
  const Descripteur fichier(numero);
  EtatFichier etat{};
  if (::fstat(numero, &etat) != 0) throw echec_ecriture(nom, errno);
  ecrire_en_place(fichier, etat, octets, nom);
}

// The place no longer holds the file opened at the start (removed, renamed over, replaced by
// another run), or the output did not exist: the bytes still end there, through a temporary and
// a rename, or the run fails. The place itself is replaced: a symbolic link put there is not
// followed, so that no other file (the input among them) can be reached that way. Something
// there that is neither a regular file nor a link is left alone.
std::vector<std::string> remplacer_a_la_place(const FichierOuvert& sortie, bool present,
                                              const EtatFichier& actuel, std::string_view octets,
                                              DejaEcrit& deja) {
  if (present && !S_ISREG(actuel.st_mode) && !S_ISLNK(actuel.st_mode)) {
    if (S_ISDIR(actuel.st_mode)) throw echec_ecriture(sortie.nom, EISDIR);
    throw EchecSysteme{"Cannot write file " + citer(sortie.nom) +
                       ": the file was replaced during the conversion"};
  }
  std::vector<std::string> pertes;
  const int raison =
      remplacer_par_renommage(*sortie.place, origine_de(sortie), sortie.nom, octets, deja, pertes);
  if (raison == 0) return pertes;
  if (!present && dossier_sans_retrait(sortie.place->dossier)) {
    creer_directement(*sortie.place, octets, sortie.nom);
    return {};
  }
  throw echec_ecriture(sortie.nom, raison);
}

// ---- Written ahead -----------------------------------------------------------------------------

// Descriptors are given lowest first: a file written ahead leaves the run a few above its own
// (the output's temporary, another file written ahead), or it is not written ahead.
bool descripteurs_de_reste(int numero) {
  constexpr rlim_t reserve = 4;
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return false;
  return limite.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(numero) + reserve < limite.rlim_cur;
}

// The bytes in a file of the output's folder that has no name yet (it goes with the process if
// the process ends first), with what the replaced file carries, flushed to disk. Nothing where
// that cannot be done as the replacement would do it: remplacer_sortie then writes as always.
std::optional<Descripteur> ecrire_sans_nom(const FichierOuvert& sortie, std::string_view octets,
                                           std::vector<std::string>& pertes) {
  if (sortie.par_descripteur || !sortie.place) return std::nullopt;
  // A device, a pipe, a file of several names: written in place, never renamed over.
  if (!sortie.absente && (!S_ISREG(sortie.etat.st_mode) || sortie.etat.st_nlink != 1)) {
    return std::nullopt;
  }
  const Place& place = *sortie.place;
  if (dossier_sans_retrait(place.dossier)) return std::nullopt;
  const Origine modele = origine_de(sortie);
  const int numero = sans_interruption([&] {
    return ::openat(place.dossier.numero(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    modele.etat ? 0600 : 0666);
  });
  if (numero < 0) return std::nullopt;
  Descripteur fichier(numero);
  if (!descripteurs_de_reste(numero)) return std::nullopt;
  std::vector<std::string> gardes;
  if (modele.etat && !garder_proprietaire(numero, *modele.etat, gardes)) return std::nullopt;
  std::size_t ecrits = 0;
  if (ecrire_tout(numero, octets, ecrits) != 0) return std::nullopt;
  if (modele.etat) {
    if (!garder_mode(numero, *modele.etat, gardes)) return std::nullopt;
    copier_attributs(modele.fichier->numero(), numero, gardes);
  }
  if (sans_interruption([&] { return ::fsync(numero); }) != 0) return std::nullopt;
  pertes = std::move(gardes);
  return fichier;
}

// The route remplacer_sortie takes, with the bytes written ahead if there are some.
std::vector<std::string> remplacer_avec(FichierOuvert sortie, std::string_view octets,
                                        DejaEcrit& deja) {
  if (sortie.par_descripteur) {
    ecrire_au_descripteur(sortie, octets);
    return {};
  }
  const Place& place = *sortie.place;
  EtatFichier actuel{};
  const bool present =
      ::fstatat(place.dossier.numero(), place.base.c_str(), &actuel, AT_SYMLINK_NOFOLLOW) == 0;
  if (!present && errno != ENOENT) throw echec_ecriture(sortie.nom, errno);
  if (present && !sortie.absente && meme_fichier(actuel, sortie.etat)) {
    return remplacer_fichier_ouvert(sortie, actuel, octets, deja);
  }
  return remplacer_a_la_place(sortie, present, actuel, octets, deja);
}

}  // namespace

FichierOuvert ouvrir_entree(const std::string& nom) {
  const int numero = sans_interruption([&] { return ::open(nom.c_str(), O_RDONLY | O_CLOEXEC); });
  if (numero < 0 && errno == ENOENT) throw EchecSysteme{"File " + citer(nom) + " does not exist"};
  if (numero < 0) throw echec_ouverture(nom, errno);
  auto entree = ouvert(numero, nom);
  // A directory opens for reading; refused here rather than read as an empty model.
  if (S_ISDIR(entree.etat.st_mode)) throw echec_ouverture(nom, EISDIR);
  return entree;
}

bool tenir_descripteurs_standard() {
  for (int numero = 0; numero <= 2; ++numero) {
    if (::fcntl(numero, F_GETFD) != -1 || errno != EBADF) continue;
    // The other way round from the descriptor's use: reading 0 or writing 1 and 2 fails as on a
    // closed descriptor.
    int tenu = ::open("/dev/null", (numero == 0 ? O_WRONLY : O_RDONLY));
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
  return ouvrir_comme(nom, Role{"the output", nom}, entree);
}

std::vector<std::string> remplacer_sortie(FichierOuvert sortie, std::string_view octets) {
  DejaEcrit rien;
  return remplacer_avec(std::move(sortie), octets, rien);
}

namespace {
constexpr std::size_t taille_tampon_clavier = 4096;
}  // namespace

TamponClavier::TamponClavier(int numero) : numero_(numero) {}

TamponClavier::int_type TamponClavier::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Only a run that asks reads: the others never need the memory.
  if (!tampon_) tampon_ = std::make_unique<char[]>(taille_tampon_clavier);
  const auto lus =
      sans_interruption([&] { return ::read(numero_, tampon_.get(), taille_tampon_clavier); });
  if (lus < 0) {
    throw EchecSysteme{std::string("Cannot read standard input: ") + std::strerror(errno)};
  }
  if (lus == 0) return traits_type::eof();
  setg(tampon_.get(), tampon_.get(), tampon_.get() + lus);
  return traits_type::to_int_type(*gptr());
}

bool sortie_standard_rompue() {
  EtatFichier etat{};
  if (::fstat(1, &etat) != 0 || !(S_ISFIFO(etat.st_mode) || S_ISSOCK(etat.st_mode))) return false;
  pollfd attente{.fd = 1, .events = POLLOUT, .revents = 0};
  return ::poll(&attente, 1, 0) == 1 && (attente.revents & (POLLERR | POLLHUP)) != 0;
}

namespace {

// Two files opened as outputs are one: the same file, or two absent ones at one place.
bool meme_sortie(const FichierOuvert& a, const FichierOuvert& b) {
  if (a.absente || b.absente) {
    return a.absente && b.absente && meme_place(*a.place, *b.place);
  }
  return meme_fichier(a.etat, b.etat);
}

}  // namespace

SortieDessin::SortieDessin(const std::string& nom, const FichierOuvert& entree,
                           const FichierOuvert& sortie)
    : fichier_(ouvrir_comme(nom, Role{"the picture", nom}, entree)) {
  if (meme_sortie(fichier_, sortie)) {
    throw deja_ouvert(Role{"the picture", nom}, fichier_.place ? &*fichier_.place : nullptr,
                      Role{"the output", sortie.nom}, sortie.place ? &*sortie.place : nullptr);
  }
}

EcritureAvancee ecrire_d_avance(const FichierOuvert& sortie, std::string_view octets) {
  EcritureAvancee avance;
  try {
    avance.fichier_ = ecrire_sans_nom(sortie, octets, avance.pertes_);
    avance.taille_ = octets.size();
  } catch (const std::bad_alloc&) {
    // Written when replaced, as if nothing had been tried.
    avance.fichier_.reset();
  }
  return avance;
}

std::vector<std::string> remplacer_sortie(FichierOuvert sortie, std::string_view octets,
                                          EcritureAvancee avance) {
  DejaEcrit deja;
  if (avance.fichier_ && avance.taille_ == octets.size()) {
    deja = {std::move(avance.fichier_), std::move(avance.pertes_)};
  }
  return remplacer_avec(std::move(sortie), octets, deja);
}

void SortieDessin::ecrire_d_avance(std::string_view octets) {
  avance_ = wyrzab::ecrire_d_avance(fichier_, octets);
}

std::vector<std::string> SortieDessin::remplacer(std::string_view octets) {
  return remplacer_sortie(std::move(fichier_), octets, std::exchange(avance_, {}));
}

}  // namespace wyrzab
