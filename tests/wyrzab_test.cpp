#include "wyrzab.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "aides_test.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::fixture;
using test::lire_fichier;

constexpr std::string_view invite_wyr = " nom du fichier wyr :\r\n";
constexpr std::string_view invite_zab = " nom du fichier zab :\r\n";

std::string invites() {
  return std::string(invite_wyr) + std::string(invite_zab);
}

// The console lines of the small model: both prompts, then the three counts.
std::string console_essai() {
  return invites() +
         " nombre de noeuds :           3\r\n"
         " nombre d appuis :            2\r\n"
         " nombre d elements  :            2\r\n";
}

struct Execution {
  int statut = -1;
  std::string ecran;
  std::string erreurs;
};

Execution executer_dialogue(const std::string& clavier) {
  std::istringstream entree(clavier);
  std::ostringstream ecran;
  std::ostringstream erreurs;
  Execution execution;
  execution.statut = executer(entree, ecran, erreurs);
  execution.ecran = ecran.str();
  execution.erreurs = erreurs.str();
  return execution;
}

// Every '@' stands for the scratch folder, so that the tables can name files in it.
std::string dans(const DossierTemporaire& dossier, std::string_view texte) {
  std::string resultat;
  for (const char c : texte) {
    if (c == '@') {
      resultat += dossier.chemin().string();
    } else {
      resultat += c;
    }
  }
  return resultat;
}

void preparer_essai(const fs::path& d) {
  ecrire_fichier(d / "essai.wyr", fixture("essai.wyr"));
}

// The output of hors_format.wyr: the small model's, with node 3's z coordinate too wide.
std::string sortie_hors_format() {
  auto sortie = fixture("essai.zab");
  const std::string noeud_3 = "          3       5.00000       0.00000       4.00000\r\n";
  const auto position = sortie.find(noeud_3);
  if (position == std::string::npos) throw std::runtime_error("node 3 not in essai.zab");
  sortie.replace(position, noeud_3.size(),
                 "          3       5.00000       0.00000  ************\r\n");
  return sortie;
}

// A file's expected state afterwards; no content means it must not exist.
struct Apres {
  std::string fichier;
  std::optional<std::string> contenu;
};

void verifier_apres(const DossierTemporaire& dossier, const std::vector<Apres>& attendus) {
  for (const auto& [fichier, contenu] : attendus) {
    SCOPED_TRACE(fichier);
    const auto chemin = dossier / fichier;
    if (!contenu) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(chemin)));
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(chemin));
    EXPECT_EQ(lire_fichier(chemin), *contenu);
  }
}

struct CasEchec {
  const char* nom;
  void (*preparer)(const fs::path&);
  std::string clavier;
  std::string raison;
  std::vector<Apres> apres;
  bool deux_invites = true;
};

const std::string ancien = "ancien contenu\r\n";

// Console and file failures: status 2, the reason on the error stream, and nothing opened that
// should not have been.
TEST(Executer, EchecsDuDialogueEtDesFichiers) {
  const std::string essai = fixture("essai.wyr");
  const CasEchec cas[] = {
      {"SansReponse", preparer_essai, "", "End of file", {{"essai.wyr", essai}}, false},
      {"LignesVides", preparer_essai, "\n  \r\n\t\n", "End of file", {}, false},
      // The second name is asked for before the first file is opened.
      {"SansSecondeReponse", nullptr, "'@/absent.wyr'\n", "End of file", {}},
      {"GuillemetPuisLettre",
       preparer_essai,
       "'@/essai.wyr'x\n'@/sortie.zab'\n",
       "Invalid string input in item 1",
       {{"sortie.zab", std::nullopt}},
       false},
      {"RepetitionNulle",
       preparer_essai,
       "'@/essai.wyr'\n0*'@/sortie.zab'\n",
       "Zero repeat count in item 1 of list input",
       {{"sortie.zab", std::nullopt}}},
      {"EntreeAbsente",
       nullptr,
       "'@/absent.wyr'\n'@/sortie.zab'\n",
       "File '@/absent.wyr' does not exist",
       {{"sortie.zab", std::nullopt}}},
      {"EntreeAbsenteSortieGardee",
       [](const fs::path& d) { ecrire_fichier(d / "sortie.zab", ancien); },
       "'@/absent.wyr'\n'@/sortie.zab'\n",
       "File '@/absent.wyr' does not exist",
       {{"sortie.zab", ancien}}},
      {"NomEntreeNul",
       nullptr,
       ",\n'@/sortie.zab'\n",
       "File '' does not exist",
       {{"sortie.zab", std::nullopt}}},
      {"EntreeDossier",
       [](const fs::path& d) { fs::create_directory(d / "dossier.wyr"); },
       "'@/dossier.wyr'\n'@/sortie.zab'\n",
       "'@/dossier.wyr' is a directory",
       {{"sortie.zab", std::nullopt}}},
      {"MemeFichierMemeNom",
       preparer_essai,
       "'@/essai.wyr'\n'@/essai.wyr'\n",
       "File already opened in another unit",
       {{"essai.wyr", essai}}},
      {"MemeFichierAutreChemin",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_directory(d / "sous");
       },
       "'@/essai.wyr'\n'@/sous/.././essai.wyr'\n",
       "File already opened in another unit",
       {{"essai.wyr", essai}}},
      {"MemeFichierLienSymbolique",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_symlink(d / "essai.wyr", d / "lien.zab");
       },
       "'@/essai.wyr'\n'@/lien.zab'\n",
       "File already opened in another unit",
       {{"essai.wyr", essai}, {"lien.zab", essai}}},
      {"MemeFichierLienPhysique",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_hard_link(d / "essai.wyr", d / "lien.zab");
       },
       "'@/essai.wyr'\n'@/lien.zab'\n",
       "File already opened in another unit",
       {{"essai.wyr", essai}, {"lien.zab", essai}}},
      {"SortieDansDossierAbsent",
       preparer_essai,
       "'@/essai.wyr'\n'@/absent/sortie.zab'\n",
       "Cannot open file '@/absent/sortie.zab': No such file or directory",
       {{"absent", std::nullopt}}},
      {"SortieDossier",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_directory(d / "sortie.zab");
       },
       "'@/essai.wyr'\n'@/sortie.zab'\n",
       "'@/sortie.zab' is a directory",
       {}},
      // A read that fails after the open is a file failure too; the output stays as opened.
      {"LectureEntreeEchoue",
       nullptr,
       "/proc/self/mem\n'@/sortie.zab'\n",
       "Cannot read file '/proc/self/mem': Input/output error",
       {{"sortie.zab", ""}}},
      {"DisquePlein",
       preparer_essai,
       "'@/essai.wyr'\n/dev/full\n",
       "Cannot write file '/dev/full': No space left on device",
       {{"essai.wyr", essai}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    if (c.preparer) c.preparer(dossier.chemin());
    const auto execution = executer_dialogue(dans(dossier, c.clavier));
    EXPECT_EQ(execution.statut, 2);
    EXPECT_EQ(execution.erreurs, "wyrzab: " + dans(dossier, c.raison) + "\n");
    EXPECT_EQ(execution.ecran.substr(0, invites().size()),
              c.deux_invites ? invites() : std::string(invite_wyr));
    verifier_apres(dossier, c.apres);
  }
}

TEST(Executer, ConsoleEnEchec) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  std::istringstream clavier(dans(dossier, "'@/essai.wyr'\n'@/sortie.zab'\n"));
  std::ostream ecran(nullptr);  // every write fails
  std::ostringstream erreurs;
  EXPECT_EQ(executer(clavier, ecran, erreurs), 2);
  EXPECT_EQ(erreurs.str(), "wyrzab: Cannot write to the console\n");
  EXPECT_FALSE(fs::exists(dossier / "sortie.zab"));
}

// A console that takes `place` bytes, then fails every write.
class EcranLimite : public std::streambuf {
 public:
  explicit EcranLimite(std::size_t place) : place_(place) {}
  std::string recu;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (recu.size() >= place_) return traits_type::eof();
    recu += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t place_;
};

// The console is checked before the output is replaced, then after the out-of-format lines,
// which follow the write: the output is as it was, or written whole.
TEST(Executer, ConsoleQuiEchoueEnCours) {
  const auto lignes_essai = console_essai();
  struct Cas {
    const char* nom;
    std::size_t place;
    std::optional<std::string> sortie;  // nullopt: as it was
  };
  const Cas cas[] = {
      {"ApresLesInvites", invites().size(), std::nullopt},
      {"PendantLesComptes", lignes_essai.size() - 1, std::nullopt},
      {"PendantLesLignesHorsFormat", lignes_essai.size() + 5, sortie_hors_format()},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
    ecrire_fichier(dossier / "sortie.zab", ancien);
    std::istringstream clavier(dans(dossier, "'@/hors_format.wyr'\n'@/sortie.zab'\n"));
    EcranLimite tampon(c.place);
    std::ostream ecran(&tampon);
    std::ostringstream erreurs;
    EXPECT_EQ(executer(clavier, ecran, erreurs), 2);
    EXPECT_EQ(erreurs.str(), "wyrzab: Cannot write to the console\n");
    EXPECT_EQ(lire_fichier(dossier / "sortie.zab"), c.sortie.value_or(ancien));
  }
}

// Runs `clavier` as an ordinary user: root may write where the permissions forbid it.
std::optional<Execution> executer_sans_privileges(const std::string& clavier) {
  if (geteuid() != 0) return executer_dialogue(clavier);
  int tube[2];
  if (pipe(tube) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(tube[0]);
    constexpr uid_t personne = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(personne) != 0 || setuid(personne) != 0) _exit(99);
    const auto execution = executer_dialogue(clavier);
    const auto ecrits = write(tube[1], execution.erreurs.data(), execution.erreurs.size());
    _exit(ecrits == static_cast<ssize_t>(execution.erreurs.size()) ? execution.statut : 98);
  }
  close(tube[1]);
  Execution execution;
  char tampon[512];
  for (ssize_t lus; (lus = read(tube[0], tampon, sizeof tampon)) > 0;) {
    execution.erreurs.append(tampon, static_cast<std::size_t>(lus));
  }
  close(tube[0]);
  int etat = 0;
  waitpid(pid, &etat, 0);
  if (!WIFEXITED(etat) || WEXITSTATUS(etat) >= 98) return std::nullopt;
  execution.statut = WEXITSTATUS(etat);
  return execution;
}

TEST(Executer, PermissionRefusee) {
  const std::string essai = fixture("essai.wyr");
  DossierTemporaire dossier;
  const auto& d = dossier.chemin();
  using fs::perms;
  fs::permissions(d, perms::owner_all | perms::others_read | perms::others_exec);
  ecrire_fichier(d / "essai.wyr", essai);
  fs::permissions(d / "essai.wyr", perms::owner_read | perms::others_read);
  ecrire_fichier(d / "secret.wyr", essai);
  fs::permissions(d / "secret.wyr", perms::owner_write);
  ecrire_fichier(d / "lecture.zab", ancien);
  fs::permissions(d / "lecture.zab", perms::owner_read | perms::others_read);
  fs::create_directory(d / "ferme");
  fs::permissions(d / "ferme",
                  perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);

  struct Cas {
    std::string clavier;
    std::string raison;
  };
  const Cas cas[] = {
      {"'@/secret.wyr'\n'@/sortie.zab'\n", "Permission denied trying to open file '@/secret.wyr'"},
      {"'@/essai.wyr'\n'@/lecture.zab'\n", "Permission denied trying to open file '@/lecture.zab'"},
      // A new output in a folder that is not writable.
      {"'@/essai.wyr'\n'@/ferme/sortie.zab'\n",
       "Permission denied trying to open file '@/ferme/sortie.zab'"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    const auto execution = executer_sans_privileges(dans(dossier, c.clavier));
    if (!execution) GTEST_SKIP() << "cannot run as an ordinary user to test the permissions";
    EXPECT_EQ(execution->statut, 2);
    EXPECT_EQ(execution->erreurs, "wyrzab: " + dans(dossier, c.raison) + "\n");
  }
  verifier_apres(dossier, {{"lecture.zab", ancien}, {"ferme/sortie.zab", std::nullopt}});
}

TEST(Executer, ConversionComplete) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  const auto execution = executer_dialogue(dans(dossier, "'@/essai.wyr'\n'@/essai.zab'\n"));
  EXPECT_EQ(execution.statut, 0);
  EXPECT_EQ(execution.ecran, console_essai());
  EXPECT_EQ(execution.erreurs, "");
  EXPECT_EQ(lire_fichier(dossier / "essai.zab"), fixture("essai.zab"));
}

TEST(Executer, SortieExistantePlusLongueRemplaceeExactement) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  ecrire_fichier(dossier / "essai.zab", fixture("essai.zab") + std::string(5000, 'X'));
  const auto execution = executer_dialogue(dans(dossier, "'@/essai.wyr'\n'@/essai.zab'\n"));
  EXPECT_EQ(execution.statut, 0);
  EXPECT_EQ(lire_fichier(dossier / "essai.zab"), fixture("essai.zab"));
}

// A field too wide for its format: the file is written all the same, but the run reports 1.
TEST(Executer, ValeurHorsFormatEcriteAvecStatut1) {
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
  const auto attendu = sortie_hors_format();

  const auto execution =
      executer_dialogue(dans(dossier, "'@/hors_format.wyr'\n'@/hors_format.zab'\n"));
  EXPECT_EQ(execution.statut, 1);
  EXPECT_EQ(execution.ecran, console_essai() + " valeur hors format a la ligne           8\r\n");
  EXPECT_EQ(execution.erreurs, "");
  EXPECT_EQ(lire_fichier(dossier / "hors_format.zab"), attendu);
}

// A stop of the reader leaves the output as the open left it.
TEST(Executer, ArretLaisseLaSortieIntacte) {
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "vide.wyr", "");
  ecrire_fichier(dossier / "ancien.zab", ancien);
  for (const char* sortie : {"ancien.zab", "nouveau.zab"}) {
    SCOPED_TRACE(sortie);
    const auto execution =
        executer_dialogue(dans(dossier, "'@/vide.wyr'\n'@/" + std::string(sortie) + "'\n"));
    EXPECT_EQ(execution.statut, 1);
    EXPECT_EQ(execution.ecran,
              invites() + " fin de fichier : fichier de donnees vide ou incomplet\r\n");
    EXPECT_EQ(execution.erreurs, "");
  }
  verifier_apres(dossier, {{"ancien.zab", ancien}, {"nouveau.zab", ""}});
}

// The real binary with its dialogue on standard input.
TEST(Binaire, ConversionDuPetitModele) {
  struct Cas {
    std::string clavier;
    std::string sortie;
  };
  const Cas cas[] = {
      {"essai.wyr\nessai.zab\n", "essai.zab"},
      {"\r\n2*'essai.wyr' ignored\r\n\r\n  modeles/essai.zab , ignored\r\n", "modeles/essai.zab"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    DossierTemporaire dossier;
    preparer_essai(dossier.chemin());
    fs::create_directory(dossier / "modeles");
    const auto processus = test::lancer_wyrzab(c.clavier, dossier.chemin());
    EXPECT_EQ(processus.statut, 0);
    EXPECT_EQ(processus.sortie, console_essai());
    EXPECT_EQ(processus.erreurs, "");
    EXPECT_EQ(lire_fichier(dossier / c.sortie), fixture("essai.zab"));
  }
}

TEST(Binaire, EchecsDuDialogue) {
  struct Cas {
    std::string clavier;
    std::string ecran;
    std::string erreurs;
  };
  const Cas cas[] = {
      {"", std::string(invite_wyr), "wyrzab: End of file\n"},
      {"essai.wyr\n", invites(), "wyrzab: End of file\n"},
      {"essai.wyr", invites(), "wyrzab: End of file\n"},
      {"'essai.wyr'x\nsortie.zab\n", std::string(invite_wyr),
       "wyrzab: Invalid string input in item 1\n"},
      {"essai.wyr\n0*sortie.zab\n", invites(),
       "wyrzab: Zero repeat count in item 1 of list input\n"},
      {"'absent model.wyr'\r\nsortie.zab\r\n", invites(),
       "wyrzab: File 'absent model.wyr' does not exist\n"},
      {"absent model.wyr\nsortie.zab\n", invites(), "wyrzab: File 'absent' does not exist\n"},
      {"essai.wyr\n./essai.wyr\n", invites(), "wyrzab: File already opened in another unit\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    DossierTemporaire dossier;
    preparer_essai(dossier.chemin());
    const auto processus = test::lancer_wyrzab(c.clavier, dossier.chemin());
    EXPECT_EQ(processus.statut, 2);
    EXPECT_EQ(processus.sortie, c.ecran);
    EXPECT_EQ(processus.erreurs, c.erreurs);
    EXPECT_EQ(lire_fichier(dossier / "essai.wyr"), fixture("essai.wyr"));
    EXPECT_FALSE(fs::exists(dossier / "sortie.zab"));
  }
}

}  // namespace
}  // namespace wyrzab
