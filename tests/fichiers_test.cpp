// The output's replacement in the process itself: what the real binary's table cannot set up
// (another owner, a FIFO, a name as long as a folder takes, the signal mask afterwards, a file put
// at the picture's name meanwhile).
#include "fichiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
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

// A termination signal that comes while the temporary exists: the temporary goes, the output
// stays. Here the signal was already held back by the caller, so the process lives on and the
// replacement fails; otherwise the signal ends it.
TEST(RemplacerSortie, PendingSignalAbandonsTheReplacement) {
  DossierTemporaire dossier;
  const auto sortie = dossier / "model.zab";
  ecrire_fichier(sortie, ancien);
  sigset_t terminaison;
  sigemptyset(&terminaison);
  sigaddset(&terminaison, SIGTERM);
  sigset_t avant;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &terminaison, &avant), 0);
  ASSERT_EQ(raise(SIGTERM), 0);

  try {
    remplacer(sortie, nouveau);
    ADD_FAILURE() << "replaced despite the signal";
  } catch (const EchecSysteme& echec) {
    EXPECT_EQ(echec.raison, "Cannot write file '" + sortie.string() + "': Interrupted system call");
  }
  EXPECT_EQ(lire_fichier(sortie), ancien);
  EXPECT_EQ(noms(dossier.chemin()), std::set<std::string>{"model.zab"});
  const auto pendant = masque_courant();
  EXPECT_EQ(sigismember(&pendant, SIGTERM), 1);

  // The signal is taken from the queue before the mask comes back.
  int recu = 0;
  EXPECT_EQ(sigwait(&terminaison, &recu), 0);
  EXPECT_EQ(recu, SIGTERM);
  sigprocmask(SIG_SETMASK, &avant, nullptr);
}

// The picture: removed again when this run created it and did not write it, and only then; a
// file someone put at its name meanwhile stays.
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

  EXPECT_THROW(SortieDessin((dossier / "model.zab").string(), entree, sortie), EchecSysteme);
  EXPECT_TRUE(fs::exists(dossier / "model.zab"));
}

}  // namespace
}  // namespace wyrzab
