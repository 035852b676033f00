// SPDX-License-Identifier: MIT
// The output's replacement in the process itself: what the real binary's table cannot set up
// (another owner, a FIFO, a name as long as a folder takes, the signal mask afterwards, a name
// changed at a chosen moment, a file put at the picture's name meanwhile), and the standard
// descriptors held.
#include "fichiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "aides_test.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::lire_fichier;

const std::string nouveau = "MODELE\r\nFIN\r\n";
const std::string ancien = std::string(100, 'a');

EtatFichier etat_de(const fs::path& chemin) {
  EtatFichier etat{};
  EXPECT_EQ(::stat(chemin.c_str(), &etat), 0) << chemin;
  return etat;
}

std::set<std::string> noms(const fs::path& dossier) {
  std::set<std::string> resultat;
  for (const auto& entree : fs::directory_iterator(dossier)) {
    resultat.insert(entree.path().filename().string());
  }
  return resultat;
}

void remplacer(const fs::path& chemin, std::string_view octets) {
  const auto entree = ouvrir_entree(test::chemin_fixture("essai.wyr").string());
  remplacer_sortie(ouvrir_sortie(chemin.string(), entree), octets);
}

sigset_t masque_courant() {
  sigset_t masque;
  sigemptyset(&masque);
  sigprocmask(SIG_BLOCK, nullptr, &masque);
  return masque;
}

// Owner, group and every permission bit, set-group-ID included, go over to the new file.
TEST(RemplacerSortie, KeepsOwnerGroupAndPermissions) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may hand a file to another user";
  DossierTemporaire dossier;
  const auto sortie = dossier / "model.zab";
  ecrire_fichier(sortie, ancien);
  constexpr uid_t personne = 65534;
  ASSERT_EQ(::chown(sortie.c_str(), personne, personne), 0);
  ASSERT_EQ(::chmod(sortie.c_str(), 02640), 0);
  const auto avant = etat_de(sortie);

  remplacer(sortie, nouveau);

  const auto apres = etat_de(sortie);
  EXPECT_NE(apres.st_ino, avant.st_ino);
  EXPECT_EQ(apres.st_uid, personne);
  EXPECT_EQ(apres.st_gid, personne);
  EXPECT_EQ(apres.st_mode, avant.st_mode);
  EXPECT_EQ(lire_fichier(sortie), nouveau);
}

// A name as long as the folder takes leaves no room for a suffix: the temporary's is shortened.
TEST(RemplacerSortie, LongestName) {
  DossierTemporaire dossier;
  const auto sortie = dossier / std::string(255, 'n');
  ecrire_fichier(sortie, ancien);
  const auto avant = etat_de(sortie);

  remplacer(sortie, nouveau);

  EXPECT_NE(etat_de(sortie).st_ino, avant.st_ino);
  EXPECT_EQ(lire_fichier(sortie), nouveau);
  EXPECT_EQ(noms(dossier.chemin()), std::set<std::string>{std::string(255, 'n')});
}

// A FIFO is written as it is, and stays a FIFO.
TEST(RemplacerSortie, NamedPipeWrittenInPlace) {
  DossierTemporaire dossier;
  const auto tube = dossier / "tube.zab";
  ASSERT_EQ(::mkfifo(tube.c_str(), 0644), 0);
  // A reader first, so that the output opens without waiting.
  const Descripteur lecteur(::open(tube.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(lecteur.numero(), 0);

  remplacer(tube, nouveau);

  std::string lu(nouveau.size() + 1, '\0');
  const auto n = ::read(lecteur.numero(), lu.data(), lu.size());
  ASSERT_GE(n, 0);
  lu.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(lu, nouveau);
  EXPECT_TRUE(fs::is_fifo(tube));
  EXPECT_EQ(noms(dossier.chemin()), std::set<std::string>{"tube.zab"});
}

// The interrupt and termination signals are held back only while the temporary exists: the mask
// the process had comes back, whether the replacement succeeded or not.
TEST(RemplacerSortie, SignalMaskRestored) {
  DossierTemporaire dossier;
  const auto sortie = dossier / "model.zab";
  ecrire_fichier(sortie, ancien);
  const auto avant = masque_courant();
  ASSERT_EQ(sigismember(&avant, SIGINT), 0);

  remplacer(sortie, nouveau);
  EXPECT_EQ(lire_fichier(sortie), nouveau);
  const auto apres = masque_courant();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    EXPECT_EQ(sigismember(&apres, signal), 0) << signal;
  }
}

// A signal the caller holds back was never delivered: it interrupts nothing, the output is
// replaced, and the signal stays pending for the caller.
TEST(RemplacerSortie, SignalHeldByTheCallerIsNoInterruption) {
  DossierTemporaire dossier;
  const auto sortie = dossier / "model.zab";
  ecrire_fichier(sortie, ancien);
  sigset_t terminaison;
  sigemptyset(&terminaison);
  sigaddset(&terminaison, SIGTERM);
  sigset_t avant;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &terminaison, &avant), 0);
  ASSERT_EQ(raise(SIGTERM), 0);

  remplacer(sortie, nouveau);

  EXPECT_EQ(lire_fichier(sortie), nouveau);
  EXPECT_EQ(noms(dossier.chemin()), std::set<std::string>{"model.zab"});
  const auto pendant = masque_courant();
  EXPECT_EQ(sigismember(&pendant, SIGTERM), 1);
  int recu = 0;
  EXPECT_EQ(sigwait(&terminaison, &recu), 0);
  EXPECT_EQ(recu, SIGTERM);
  sigprocmask(SIG_SETMASK, &avant, nullptr);
}

// Named as a descriptor of the process, the output is written through it at its position: what
// was there before stays, nothing is cut, and no file appears beside it.
TEST(RemplacerSortie, DescriptorWrittenAtItsPosition) {
  DossierTemporaire dossier;
  const auto journal = dossier / "journal.txt";
  const Descripteur fichier(::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_GE(fichier.numero(), 0);
  ASSERT_EQ(::write(fichier.numero(), "avant\n", 6), 6);
  const std::string nom = "/dev/fd/" + std::to_string(fichier.numero());
  const auto entree = ouvrir_entree(test::chemin_fixture("essai.wyr").string());

  remplacer_sortie(ouvrir_sortie(nom, entree), nouveau);

  ASSERT_EQ(::write(fichier.numero(), "apres\n", 6), 6);
  EXPECT_EQ(lire_fichier(journal), "avant\n" + nouveau + "apres\n");
  EXPECT_EQ(noms(dossier.chemin()), std::set<std::string>{"journal.txt"});
  // A descriptor not open, or open only for reading, is no output.
  EXPECT_THROW(static_cast<void>(ouvrir_sortie("/proc/self/fd/987", entree)), EchecSysteme);
  const Descripteur lecture(::open(journal.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_THROW(
      static_cast<void>(ouvrir_sortie("/dev/fd/" + std::to_string(lecture.numero()), entree)),
      EchecSysteme);
}

// What happens at the output's name between its opening and its replacement: the new bytes end
// at the name, or the run fails and says why; never in a file that no name shows.
TEST(RemplacerSortie, LeNomChangePendantLaConversion) {
  struct Cas {
    const char* nom;
    void (*changer)(const fs::path& sortie);
    std::optional<std::string> raison;  // nullopt: the new bytes are at the name
  };
  const Cas cas[] = {
      {"removed", [](const fs::path& sortie) { fs::remove(sortie); }, std::nullopt},
      {"another file renamed over it",
       [](const fs::path& sortie) {
         ecrire_fichier(sortie.string() + ".autre", "autre");
         fs::rename(sortie.string() + ".autre", sortie);
       },
       std::nullopt},
      // Not followed: the link itself is replaced, and the model it leads to stays whole.
      {"a link to the model put there",
       [](const fs::path& sortie) {
         fs::remove(sortie);
         fs::create_symlink(sortie.parent_path().parent_path() / "modele.wyr", sortie);
       },
       std::nullopt},
      {"the folder removed", [](const fs::path& sortie) { fs::remove_all(sortie.parent_path()); },
       "No such file or directory"},
      {"a FIFO put there",
       [](const fs::path& sortie) {
         fs::remove(sortie);
         ASSERT_EQ(::mkfifo(sortie.c_str(), 0644), 0);
       },
       "the file was replaced during the conversion"},
  };
  const std::string essai = test::fixture("essai.wyr");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    const auto sortie = dossier / "sous" / "model.zab";
    fs::create_directory(dossier / "sous");
    ecrire_fichier(sortie, ancien);
    ASSERT_EQ(::chmod(sortie.c_str(), 0640), 0);
    ecrire_fichier(dossier / "modele.wyr", essai);
    const auto entree = ouvrir_entree((dossier / "modele.wyr").string());
    auto ouverte = ouvrir_sortie(sortie.string(), entree);
    c.changer(sortie);
    try {
      remplacer_sortie(std::move(ouverte), nouveau);
      EXPECT_FALSE(c.raison) << "replaced";
      EXPECT_EQ(lire_fichier(sortie), nouveau);
      EXPECT_EQ(etat_de(sortie).st_mode, S_IFREG | 0640);
      EXPECT_FALSE(fs::is_symlink(sortie));
      EXPECT_EQ(lire_fichier(dossier / "modele.wyr"), essai);
      EXPECT_EQ(noms(dossier / "sous"), std::set<std::string>{"model.zab"});
    } catch (const EchecSysteme& echec) {
      ASSERT_TRUE(c.raison) << echec.raison;
      EXPECT_EQ(echec.raison, "Cannot write file '" + sortie.string() + "': " + *c.raison);
    }
  }
}

// An absent output is created to learn that it can be, then removed at once: nothing is at its
// name until it is written, and then it has the bits a new file gets.
TEST(OuvrirSortie, UneSortieAbsenteNApparaitQuEcrite) {
  DossierTemporaire dossier;
  const auto sortie = dossier / "nouveau.zab";
  const auto entree = ouvrir_entree(test::chemin_fixture("essai.wyr").string());
  auto ouverte = ouvrir_sortie(sortie.string(), entree);
  EXPECT_FALSE(fs::exists(fs::symlink_status(sortie)));
  remplacer_sortie(std::move(ouverte), nouveau);
  EXPECT_EQ(lire_fichier(sortie), nouveau);
  const mode_t masque = ::umask(0);
  ::umask(masque);
  EXPECT_EQ(etat_de(sortie).st_mode, S_IFREG | (0666 & ~masque));
}

// A standard descriptor left closed is held by something harmless: the next file opened does
// not take its number, and what is written there fails. Open ones are left as they are.
TEST(TenirDescripteursStandard, LesDescripteursFermesSontTenus) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // In a child, whose descriptors the test may close; each failed check has its own status.
    const int ouvert = ::dup(0);
    ::close(1);
    ::close(2);
    if (!tenir_descripteurs_standard()) _exit(10);
    if (::fcntl(0, F_GETFD) < 0 || ::fcntl(1, F_GETFD) < 0 || ::fcntl(2, F_GETFD) < 0) _exit(11);
    if (::write(1, "x", 1) >= 0 || ::write(2, "x", 1) >= 0) _exit(12);
    const int fichier = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fichier <= 2) _exit(13);
    struct stat avant {};
    struct stat apres {};
    if (::fstat(ouvert, &avant) != 0 || ::fstat(0, &apres) != 0 || avant.st_ino != apres.st_ino) {
      _exit(14);
    }
    _exit(0);
  }
  int etat = 0;
  ASSERT_EQ(::waitpid(pid, &etat, 0), pid);
  ASSERT_TRUE(WIFEXITED(etat));
  EXPECT_EQ(WEXITSTATUS(etat), 0);
}

// Written ahead (into a file without a name, from any thread; not a file of several names,
// which is written in place) and then replaced, or replaced alone: the same bytes, permission bits
// and links, nothing seen beside the file meanwhile and nothing left after; also when the place
// changes in between, and when the file goes unwritten.
TEST(SortieDessin, EcriteDAvanceCommeSansAvance) {
  struct Cas {
    const char* nom;
    void (*preparer)(const fs::path& dessin);
    void (*pendant)(const fs::path& dessin);  // between the writing ahead and the replacement
    bool remplacee;
    bool d_avance = true;  // written ahead indeed; a file of several names is written in place
  };
  const Cas cas[] = {
      {"absente", [](const fs::path&) {}, [](const fs::path&) {}, true},
      {"existante",
       [](const fs::path& d) {
         ecrire_fichier(d, ancien);
         fs::permissions(d, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
       },
       [](const fs::path&) {}, true},
      {"deux liens",
       [](const fs::path& d) {
         ecrire_fichier(d, ancien);
         fs::create_hard_link(d, fs::path(d).replace_filename("autre.svg"));
       },
       [](const fs::path&) {}, true, false},
      {"retiree entre-temps", [](const fs::path& d) { ecrire_fichier(d, ancien); },
       [](const fs::path& d) { fs::remove(d); }, true},
      {"autre fichier entre-temps", [](const fs::path& d) { ecrire_fichier(d, ancien); },
       [](const fs::path& d) {
         const auto autre = fs::path(d).replace_filename("autre");
         ecrire_fichier(autre, "autre");
         fs::rename(autre, d);
       },
       true},
      {"non remplacee", [](const fs::path& d) { ecrire_fichier(d, ancien); },
       [](const fs::path&) {}, false},
  };
  const auto entree = ouvrir_entree(test::chemin_fixture("essai.wyr").string());
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::array<std::set<std::string>, 2> entrees;
    std::array<std::string, 2> contenus;
    std::array<fs::perms, 2> permissions{};
    for (const bool d_avance : {false, true}) {
      DossierTemporaire dossier;
      const auto sortie = ouvrir_sortie((dossier / "model.zab").string(), entree);
      const auto dessin = dossier / "p.svg";
      c.preparer(dessin);
      const auto avant = noms(dossier.chemin());
      {
        SortieDessin fichier(dessin.string(), entree, sortie);
        if (d_avance) {
          fichier.ecrire_d_avance(nouveau);
          EXPECT_EQ(noms(dossier.chemin()), avant);
          // Held open without a name in the folder (where the file system has such files).
          bool sans_nom = false;
          for (const auto& lien : fs::directory_iterator("/proc/self/fd")) {
            std::error_code erreur;
            const auto cible = fs::read_symlink(lien.path(), erreur).string();
            sans_nom = sans_nom || (cible.starts_with(dossier.chemin().string() + "/#") &&
                                    cible.ends_with(" (deleted)"));
          }
          EXPECT_EQ(sans_nom, c.d_avance);
        }
        c.pendant(dessin);
        if (c.remplacee) fichier.remplacer(nouveau);
      }
      entrees[d_avance ? 1 : 0] = noms(dossier.chemin());
      contenus[d_avance ? 1 : 0] = fs::exists(dessin) ? lire_fichier(dessin) : "(absent)";
      if (fs::exists(dessin)) permissions[d_avance ? 1 : 0] = fs::status(dessin).permissions();
      if (fs::exists(dossier / "autre.svg")) {
        EXPECT_EQ(lire_fichier(dossier / "autre.svg"), contenus[d_avance ? 1 : 0]);
      }
    }
    EXPECT_EQ(entrees[1], entrees[0]);
    EXPECT_EQ(contenus[1], contenus[0]);
    EXPECT_EQ(contenus[1], c.remplacee ? nouveau : ancien);
    EXPECT_EQ(permissions[1], permissions[0]);
  }
}

// The picture: one that did not exist appears only when written, and a file someone put at its
// name meanwhile stays.
TEST(SortieDessin, RetireeSeulementSiCreeeEtNonEcrite) {
  DossierTemporaire dossier;
  const auto entree = ouvrir_entree(test::chemin_fixture("essai.wyr").string());
  const auto sortie = ouvrir_sortie((dossier / "model.zab").string(), entree);
  const auto dessin = dossier / "p.svg";
  { const SortieDessin cree(dessin.string(), entree, sortie); }
  EXPECT_FALSE(fs::exists(dessin));

  ecrire_fichier(dessin, ancien);
  { const SortieDessin existant(dessin.string(), entree, sortie); }
  EXPECT_EQ(lire_fichier(dessin), ancien);

  fs::remove(dessin);
  {
    SortieDessin ecrit(dessin.string(), entree, sortie);
    ecrit.remplacer(nouveau);
  }
  EXPECT_EQ(lire_fichier(dessin), nouveau);

  fs::remove(dessin);
  {
    const SortieDessin remplace(dessin.string(), entree, sortie);
    fs::remove(dessin);
    ecrire_fichier(dessin, ancien);  // another program's file, at the same name
  }
  EXPECT_EQ(lire_fichier(dessin), ancien);

  // The picture may not be the output, absent as here, or existing.
  EXPECT_THROW(SortieDessin((dossier / "model.zab").string(), entree, sortie), EchecSysteme);
  EXPECT_THROW(SortieDessin((dossier / "." / "model.zab").string(), entree, sortie), EchecSysteme);
  EXPECT_FALSE(fs::exists(dossier / "model.zab"));
  ecrire_fichier(dossier / "model.zab", ancien);
  const auto existante = ouvrir_sortie((dossier / "model.zab").string(), entree);
  EXPECT_THROW(SortieDessin((dossier / "model.zab").string(), entree, existante), EchecSysteme);
  EXPECT_EQ(lire_fichier(dossier / "model.zab"), ancien);
}

}  // namespace
}  // namespace wyrzab
