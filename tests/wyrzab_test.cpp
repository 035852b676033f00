// SPDX-License-Identifier: MIT
#include "wyrzab.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "ligne_de_commande.h"
#include "reglage_fils.h"

namespace wyrzab {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::fixture;
using test::lire_fichier;

// Both prompts begin with a blank and end with CR LF, as the program writes them; the failure
// tests compare the console's first bytes against them, so they must match the program's text byte
// for byte.
constexpr std::string_view invite_wyr = " nom du fichier wyr :\r\n";
constexpr std::string_view invite_zab = " nom du fichier zab :\r\n";

// Both prompts in the order they are asked; its size is used to cut the prompts off a console
// capture, as in DefaultOutput, or to set a console limit just after them.
std::string invites() {
  return std::string(invite_wyr) + std::string(invite_zab);
}

// The console lines of the small model: both prompts, then the three counts.
std::string console_essai() {
  // The counts are compared byte for byte, column spacing included, so this is the exact console
  // of a successful run of the small model through the dialogue.
  return invites() +
         " nombre de noeuds :           3\r\n"
         " nombre d appuis :            2\r\n"
         " nombre d elements  :            2\r\n";
}

// What one in-process run leaves behind: its status and the whole text of each of its two streams.
struct Execution {
  // Starts at -1, a value no test expects, until the run's result is stored.
  int statut = -1;
  std::string ecran;
  std::string erreurs;
};

// An empty argument list makes the program ask for both names, so `clavier` plays the typed
// answers, one per line; the console and error text are caught in string streams for whole-string
// comparison.
Execution executer_dialogue(const std::string& clavier) {
  std::istringstream entree(clavier);
  std::ostringstream ecran;
  std::ostringstream erreurs;
  Execution execution;
  execution.statut = executer({}, entree, ecran, erreurs);
  execution.ecran = ecran.str();
  execution.erreurs = erreurs.str();
  return execution;
}

// Every '@' stands for the scratch folder, so that the tables can name files in it.
std::string dans(const DossierTemporaire& dossier, std::string_view texte) {
  std::string resultat;
  // Each '@' is replaced wherever it stands, so a table string cannot hold a literal '@'; with the
  // folder /tmp/d, "'@/essai.wyr'" becomes "'/tmp/d/essai.wyr'".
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
  // The file an output could clobber is put in place, so the failure cases can check afterwards
  // that it kept its bytes.
  ecrire_fichier(d / "essai.wyr", fixture("essai.wyr"));
}

// The output of hors_format.wyr: the small model's, with node 3's z coordinate too wide.
std::string sortie_hors_format() {
  // Built from the expected output of the small model, so the two outputs differ only in node 3's
  // record.
  auto sortie = fixture("essai.zab");
  const std::string noeud_3 = "          3       5.00000       0.00000       4.00000\r\n";
  const auto position = sortie.find(noeud_3);
  // A fixture whose node 3 record changed would leave the text untouched and the comparison would
  // test nothing; throwing makes such a test fail at once.
  if (position == std::string::npos) throw std::runtime_error("node 3 not in essai.zab");
  // The too-wide value is printed as a field of asterisks of the same width, so the line keeps its
  // length.
  sortie.replace(position, noeud_3.size(),
                 "          3       5.00000       0.00000  ************\r\n");
  return sortie;
}

// A file's expected state afterwards; no content means it must not exist.
struct Apres {
  // Relative to the scratch folder.
  std::string fichier;
  std::optional<std::string> contenu;
};

// A file whose content differs fails without stopping the loop, but one that is missing or not a
// regular file ends the check of the remaining entries, since ASSERT returns from this helper.
void verifier_apres(const DossierTemporaire& dossier, const std::vector<Apres>& attendus) {
  for (const auto& [fichier, contenu] : attendus) {
    SCOPED_TRACE(fichier);
    const auto chemin = dossier / fichier;
    if (!contenu) {
      // symlink_status looks at the link itself, so a symbolic link left behind counts as existing
      // even when its target is gone.
      EXPECT_FALSE(fs::exists(fs::symlink_status(chemin)));
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(chemin));
    EXPECT_EQ(lire_fichier(chemin), *contenu);
  }
}

// One dialogue failure: how the folder is prepared (null leaves it empty), the typed answers and
// the expected reason, both with '@' for the folder, and the state of the files afterwards.
struct CasEchec {
  const char* nom;
  void (*preparer)(const fs::path&);
  std::string clavier;
  std::string raison;
  std::vector<Apres> apres;
  // False when the run fails at the first answer, before the second prompt is written.
  bool deux_invites = true;
};

// Content held by an output before a run, so a test can see that a failed run left it as it was.
const std::string ancien = "ancien contenu\r\n";

// Console and file failures: status 2, the reason on the error stream, and nothing opened that
// should not have been.
TEST(Executer, DialogueAndFileFailures) {
  // Read once so the preparers' file and the expected contents are the same bytes.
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
       "File already opened in another unit: the output '@/essai.wyr' is the model '@/essai.wyr' "
       "(the same name)",
       {{"essai.wyr", essai}}},
      {"MemeFichierAutreChemin",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_directory(d / "sous");
       },
       "'@/essai.wyr'\n'@/sous/.././essai.wyr'\n",
       "File already opened in another unit: the output '@/sous/.././essai.wyr' is the model "
       "'@/essai.wyr' (through another path)",
       {{"essai.wyr", essai}}},
      {"MemeFichierLienSymbolique",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_symlink(d / "essai.wyr", d / "lien.zab");
       },
       "'@/essai.wyr'\n'@/lien.zab'\n",
       "File already opened in another unit: the output '@/lien.zab' is the model '@/essai.wyr' "
       "(through a symbolic link)",
       {{"essai.wyr", essai}, {"lien.zab", essai}}},
      {"MemeFichierLienPhysique",
       [](const fs::path& d) {
         preparer_essai(d);
         fs::create_hard_link(d / "essai.wyr", d / "lien.zab");
       },
       "'@/essai.wyr'\n'@/lien.zab'\n",
       "File already opened in another unit: the output '@/lien.zab' is the model '@/essai.wyr' "
       "(hard links to one file)",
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
      // A read that fails after the open is a file failure too; an output that was not there
      // is not left behind.
      {"LectureEntreeEchoue",
       nullptr,
       "/proc/self/mem\n'@/sortie.zab'\n",
       "Cannot read file '/proc/self/mem': Input/output error",
       {{"sortie.zab", std::nullopt}}},
      {"DisquePlein",
       preparer_essai,
       "'@/essai.wyr'\n/dev/full\n",
       "Cannot write file '/dev/full': No space left on device",
       {{"essai.wyr", essai}}},
  };
  // Each case gets a fresh scratch folder, so no file from one case reaches the next.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    if (c.preparer) c.preparer(dossier.chemin());
    const auto execution = executer_dialogue(dans(dossier, c.clavier));
    // Status 2 marks a dialogue or file failure, as opposed to 1 for a stop or an out-of-format
    // value in the other tests.
    EXPECT_EQ(execution.statut, 2);
    EXPECT_EQ(execution.erreurs, "wyrzab: " + dans(dossier, c.raison) + "\n");
    // With one prompt expected, the prefix equals the first prompt only if nothing else was
    // written after it, since it is taken at the length of both prompts.
    EXPECT_EQ(execution.ecran.substr(0, invites().size()),
              c.deux_invites ? invites() : std::string(invite_wyr));
    verifier_apres(dossier, c.apres);
  }
}

// A console that cannot be written makes the run fail with status 2 and leaves no output file
// behind.
TEST(Executer, FailingConsole) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  std::istringstream clavier(dans(dossier, "'@/essai.wyr'\n'@/sortie.zab'\n"));
  std::ostream ecran(nullptr);  // every write fails
  std::ostringstream erreurs;
  EXPECT_EQ(executer({}, clavier, ecran, erreurs), 2);
  // The error stream still works, so the reason reaches it even though no prompt could be shown.
  EXPECT_EQ(erreurs.str(), "wyrzab: Cannot write to the console\n");
  EXPECT_FALSE(fs::exists(dossier / "sortie.zab"));
}

// A console that takes `place` bytes, then fails every write.
class EcranLimite : public std::streambuf {
 public:
  // The limit counts characters, not lines: with a place of 3, writing "abcd" keeps "abc" and the
  // write of 'd' fails.
  explicit EcranLimite(std::size_t place) : place_(place) {}
  // Everything the program managed to write, up to the limit.
  std::string recu;

 protected:
  // No put area is ever set, so every character written reaches this method one at a time.
  int_type overflow(int_type c) override {
    // An end-of-file value is not a character: answering with not_eof reports success without
    // storing anything.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // Returning eof makes the ostream set badbit, so this write fails and the stream stays failed
    // for every later one.
    if (recu.size() >= place_) return traits_type::eof();
    recu += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t place_;
};

// The console is checked before the output is replaced, then after the out-of-format lines,
// which follow the write: the output is as it was, or written whole.
TEST(Executer, ConsoleThatFailsMidway) {
  // The console text the hors_format model writes before its out-of-format line; the limits below
  // are measured against it.
  const auto lignes_essai = console_essai();
  struct Cas {
    const char* nom;
    std::size_t place;
    std::optional<std::string> sortie;  // nullopt: as it was
  };
  // The first limit fails the first count line and the second the last byte of the counts, both
  // before the output is touched; the third lets the counts through and fails five bytes into the
  // out-of-format line, after the output was written whole.
  const Cas cas[] = {
      {"ApresLesInvites", invites().size(), std::nullopt},
      {"PendantLesComptes", lignes_essai.size() - 1, std::nullopt},
      {"PendantLesLignesHorsFormat", lignes_essai.size() + 5, sortie_hors_format()},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
    // An existing output, so a run that fails before the replacement can be seen to leave it
    // unchanged.
    ecrire_fichier(dossier / "sortie.zab", ancien);
    std::istringstream clavier(dans(dossier, "'@/hors_format.wyr'\n'@/sortie.zab'\n"));
    EcranLimite tampon(c.place);
    std::ostream ecran(&tampon);
    std::ostringstream erreurs;
    EXPECT_EQ(executer({}, clavier, ecran, erreurs), 2);
    EXPECT_EQ(erreurs.str(), "wyrzab: Cannot write to the console\n");
    // Either the old content or the complete new output, never a mix of the two.
    EXPECT_EQ(lire_fichier(dossier / "sortie.zab"), c.sortie.value_or(ancien));
  }
}

// Runs `clavier` as an ordinary user: root may write where the permissions forbid it.
std::optional<Execution> executer_sans_privileges(const std::string& clavier) {
  // Not root: the permissions already apply, so the run stays in this process.
  if (geteuid() != 0) return executer_dialogue(clavier);
  // The child sends its error text back through this pipe; its console text is not sent, so
  // `ecran` stays empty in the result.
  int tube[2];
  if (pipe(tube) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(tube[0]);
    constexpr uid_t personne = 65534;
    // Groups and group go before the user id, since once the user id is dropped they may no longer
    // be changed; any failure exits 99, which the parent turns into no result.
    if (setgroups(0, nullptr) != 0 || setgid(personne) != 0 || setuid(personne) != 0) _exit(99);
    const auto execution = executer_dialogue(clavier);
    const auto ecrits = write(tube[1], execution.erreurs.data(), execution.erreurs.size());
    // _exit leaves without running exit handlers or static destructors in this copy of the test
    // process; a short write exits 98, otherwise the run's status becomes the exit code.
    _exit(ecrits == static_cast<ssize_t>(execution.erreurs.size()) ? execution.statut : 98);
  }
  // The parent closes its write end so that read returns 0 once the child has exited and its end
  // is closed too.
  close(tube[1]);
  Execution execution;
  char tampon[512];
  // Reads until end of file, so the whole error text is gathered however many chunks it arrives
  // in.
  for (ssize_t lus; (lus = read(tube[0], tampon, sizeof tampon)) > 0;) {
    execution.erreurs.append(tampon, static_cast<std::size_t>(lus));
  }
  close(tube[0]);
  int etat = 0;
  waitpid(pid, &etat, 0);
  // 98 and 99 are the child's own failures, not a status of the program, so they and an abnormal
  // end give no result and the test is skipped.
  if (!WIFEXITED(etat) || WEXITSTATUS(etat) >= 98) return std::nullopt;
  execution.statut = WEXITSTATUS(etat);
  return execution;
}

// Every denied open reports status 2 with one reason line, whether the test runs as root through a
// child or as an ordinary user.
TEST(Executer, PermissionDenied) {
  const std::string essai = fixture("essai.wyr");
  DossierTemporaire dossier;
  const auto& d = dossier.chemin();
  using fs::perms;
  // The folder can be entered and listed by others but not written by them, so the unprivileged
  // child cannot create files directly in it.
  fs::permissions(d, perms::owner_all | perms::others_read | perms::others_exec);
  ecrire_fichier(d / "essai.wyr", essai);
  // Readable by everyone and writable by no one: it serves as a readable model.
  fs::permissions(d / "essai.wyr", perms::owner_read | perms::others_read);
  ecrire_fichier(d / "secret.wyr", essai);
  // Write-only for the owner and nothing for others, so neither the owner nor the child can read
  // it.
  fs::permissions(d / "secret.wyr", perms::owner_write);
  ecrire_fichier(d / "lecture.zab", ancien);
  // Read-only, so opening it as an output is refused.
  fs::permissions(d / "lecture.zab", perms::owner_read | perms::others_read);
  fs::create_directory(d / "ferme");
  // No write bit for anyone, so no new file can be made inside it.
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
    // GTEST_SKIP returns from the test body, so the remaining cases and the final check are not
    // run.
    if (!execution) GTEST_SKIP() << "cannot run as an ordinary user to test the permissions";
    EXPECT_EQ(execution->statut, 2);
    EXPECT_EQ(execution->erreurs, "wyrzab: " + dans(dossier, c.raison) + "\n");
  }
  // The refused output kept its old content, and nothing was created in the closed folder.
  verifier_apres(dossier, {{"lecture.zab", ancien}, {"ferme/sortie.zab", std::nullopt}});
}

// The whole path: two answers, the model read, the counts shown, the output byte-equal to the
// expected file and nothing on the error stream.
TEST(Executer, CompleteConversion) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  const auto execution = executer_dialogue(dans(dossier, "'@/essai.wyr'\n'@/essai.zab'\n"));
  EXPECT_EQ(execution.statut, 0);
  EXPECT_EQ(execution.ecran, console_essai());
  EXPECT_EQ(execution.erreurs, "");
  EXPECT_EQ(lire_fichier(dossier / "essai.zab"), fixture("essai.zab"));
}

TEST(Executer, LongerExistingOutputReplacedExactly) {
  DossierTemporaire dossier;
  preparer_essai(dossier.chemin());
  // The old output is 5000 bytes longer than the new one, so the check shows the file is cut to
  // the new length with no tail of old bytes left.
  ecrire_fichier(dossier / "essai.zab", fixture("essai.zab") + std::string(5000, 'X'));
  const auto execution = executer_dialogue(dans(dossier, "'@/essai.wyr'\n'@/essai.zab'\n"));
  EXPECT_EQ(execution.statut, 0);
  EXPECT_EQ(lire_fichier(dossier / "essai.zab"), fixture("essai.zab"));
}

// A field too wide for its format: the file is written all the same, but the run reports 1.
TEST(Executer, OutOfFormatValueWrittenWithStatus1) {
  DossierTemporaire dossier;
  ecrire_fichier(dossier / "hors_format.wyr", fixture("hors_format.wyr"));
  // Computed before the run; it throws if the expected output lacks node 3's line.
  const auto attendu = sortie_hors_format();

  const auto execution =
      executer_dialogue(dans(dossier, "'@/hors_format.wyr'\n'@/hors_format.zab'\n"));
  EXPECT_EQ(execution.statut, 1);
  // The console line gives the output line number in the program's fixed-width integer field.
  EXPECT_EQ(execution.ecran, console_essai() + " valeur hors format a la ligne           8\r\n");
  EXPECT_EQ(
      execution.erreurs,
      dans(dossier, "wyrzab: @/hors_format.zab:8: valeur hors format a la ligne           8\n"));
  EXPECT_EQ(lire_fichier(dossier / "hors_format.zab"), attendu);
}

// A stop of the reader leaves the output as the open left it.
TEST(Executer, StopLeavesTheOutputUntouched) {
  DossierTemporaire dossier;
  // An empty model makes the reader stop at once with its end-of-file message.
  ecrire_fichier(dossier / "vide.wyr", "");
  ecrire_fichier(dossier / "ancien.zab", ancien);
  // Once with an output that exists and once with one that does not; both runs share the folder,
  // so the check after the loop covers both.
  for (const char* sortie : {"ancien.zab", "nouveau.zab"}) {
    SCOPED_TRACE(sortie);
    const auto execution =
        executer_dialogue(dans(dossier, "'@/vide.wyr'\n'@/" + std::string(sortie) + "'\n"));
    EXPECT_EQ(execution.statut, 1);
    EXPECT_EQ(execution.ecran,
              invites() + " fin de fichier : fichier de donnees vide ou incomplet\r\n");
    // The stop names the model, not the output, and has no line number since the file has no line
    // at all.
    EXPECT_EQ(execution.erreurs,
              dans(dossier,
                   "wyrzab: @/vide.wyr: fin de fichier : fichier de donnees vide ou "
                   "incomplet\n"));
  }
  // The existing output kept its bytes and the new name was never created.
  verifier_apres(dossier, {{"ancien.zab", ancien}, {"nouveau.zab", std::nullopt}});
}

// The real binary with its dialogue on standard input.
TEST(Binary, ConversionOfTheSmallModel) {
  struct Cas {
    std::string clavier;
    std::string sortie;
  };
  // The second dialogue shows how answers are read: blank lines are skipped, each answer takes the
  // first item of its line and drops the rest (the second copy of the repeated name, the words
  // after the comma), and CR LF ends a line like LF.
  const Cas cas[] = {
      {"essai.wyr\nessai.zab\n", "essai.zab"},
      {"\r\n2*'essai.wyr' ignored\r\n\r\n  modeles/essai.zab , ignored\r\n", "modeles/essai.zab"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    DossierTemporaire dossier;
    preparer_essai(dossier.chemin());
    fs::create_directory(dossier / "modeles");
    // The names are relative and the expected files are looked for in the scratch folder, so they
    // resolve there.
    const auto processus = test::lancer_wyrzab(c.clavier, dossier.chemin());
    EXPECT_EQ(processus.statut, 0);
    EXPECT_EQ(processus.sortie, console_essai());
    EXPECT_EQ(processus.erreurs, "");
    // The output lands where the second answer names it, inside the folder created beforehand.
    EXPECT_EQ(lire_fichier(dossier / c.sortie), fixture("essai.zab"));
  }
}

TEST(Binary, DialogueFailures) {
  struct Cas {
    std::string clavier;
    std::string ecran;
    std::string erreurs;
  };
  // An answer without a final newline is still read, so the third case fails at the second prompt
  // like the second; an unquoted name ends at its first blank, which is why absent model.wyr
  // unquoted looks for 'absent'.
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
      {"essai.wyr\n./essai.wyr\n", invites(),
       "wyrzab: File already opened in another unit: the output './essai.wyr' is the model "
       "'essai.wyr' (through another path)\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clavier);
    DossierTemporaire dossier;
    preparer_essai(dossier.chemin());
    const auto processus = test::lancer_wyrzab(c.clavier, dossier.chemin());
    EXPECT_EQ(processus.statut, 2);
    EXPECT_EQ(processus.sortie, c.ecran);
    EXPECT_EQ(processus.erreurs, c.erreurs);
    // Whatever the failure, the model keeps its bytes and no output is created.
    EXPECT_EQ(lire_fichier(dossier / "essai.wyr"), fixture("essai.wyr"));
    EXPECT_FALSE(fs::exists(dossier / "sortie.zab"));
  }
}

// ---- Command line ---------------------------------------------------------------------------

Execution executer_avec(const std::vector<std::string>& arguments, std::istream& clavier) {
  // Like executer_dialogue but with a command line, and with the keyboard stream given by the
  // caller so it can be inspected afterwards.
  std::ostringstream ecran;
  std::ostringstream erreurs;
  Execution execution;
  execution.statut = executer(arguments, clavier, ecran, erreurs);
  execution.ecran = ecran.str();
  execution.erreurs = erreurs.str();
  return execution;
}

// With names given nothing is read: what waits on the keyboard stays there.
Execution executer_avec(const DossierTemporaire& dossier, const std::vector<std::string>& noms) {
  std::vector<std::string> arguments;
  for (const auto& nom : noms) arguments.push_back(dans(dossier, nom));
  // Answers that a fallback to the dialogue would read; they name files that do not exist in the
  // folder.
  std::istringstream clavier("autre.wyr\nautre.zab\n");
  auto execution = executer_avec(arguments, clavier);
  // tellg stays 0 only while nothing was extracted; any read would move it, or set a failure that
  // makes it return -1.
  EXPECT_EQ(clavier.tellg(), 0) << "the keyboard was read";
  return execution;
}

// The same run as the dialogue, less its two prompt lines: console, status, error lines, file.
TEST(ExecuterWithNames, LikeTheDialogueWithoutThePrompts) {
  // One model that converts cleanly and one that ends with status 1, so both the ordinary path and
  // the out-of-format warning are compared.
  for (const char* modele : {"essai", "hors_format"}) {
    SCOPED_TRACE(modele);
    DossierTemporaire dossier;
    const std::string wyr = "@/" + std::string(modele) + ".wyr";
    const std::string zab = "@/" + std::string(modele) + ".zab";
    ecrire_fichier(dans(dossier, wyr), fixture(std::string(modele) + ".wyr"));
    const auto dialogue = executer_dialogue(dans(dossier, "'" + wyr + "'\n'" + zab + "'\n"));
    const auto ecrit_par_le_dialogue = lire_fichier(dans(dossier, zab));
    // Removed so the run with names creates the output afresh rather than finding the dialogue's
    // copy.
    fs::remove(dans(dossier, zab));

    const auto avec_noms = executer_avec(dossier, {wyr, zab});
    // The dialogue's console is the same text with the two prompts in front.
    EXPECT_EQ(invites() + avec_noms.ecran, dialogue.ecran);
    EXPECT_EQ(avec_noms.statut, dialogue.statut);
    EXPECT_EQ(avec_noms.erreurs, dialogue.erreurs);
    EXPECT_EQ(lire_fichier(dans(dossier, zab)), ecrit_par_le_dialogue);
  }
}

TEST(ExecuterWithNames, DefaultOutput) {
  struct Cas {
    std::string modele;
    std::string sortie;
  };
  // The default output replaces the model's last extension with .zab, or adds it when there is
  // none: in "v2.1/essai" the dot belongs to the folder, so the output is "v2.1/essai.zab".
  const Cas cas[] = {
      {"essai.wyr", "essai.zab"},
      {"v2.1/essai", "v2.1/essai.zab"},
      // No cut at 80 characters, no blank or comma rule.
      {std::string(100, 'm') + ".wyr", std::string(100, 'm') + ".zab"},
      {"mon modele, v2.wyr", "mon modele, v2.zab"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.modele);
    DossierTemporaire dossier;
    // The folder with a dot in its name is made for every case, though only the second uses it.
    fs::create_directory(dossier / "v2.1");
    ecrire_fichier(dossier / c.modele, fixture("essai.wyr"));
    // Only the model is named, so the output name is derived from it.
    const auto execution = executer_avec(dossier, {"@/" + c.modele});
    EXPECT_EQ(execution.statut, 0);
    // The dialogue's console without its prompts, since nothing is asked.
    EXPECT_EQ(execution.ecran, console_essai().substr(invites().size()));
    EXPECT_EQ(execution.erreurs, "");
    EXPECT_EQ(lire_fichier(dossier / c.sortie), fixture("essai.zab"));
  }
}

// The file rules of the dialogue hold for names given on the command line.
TEST(ExecuterWithNames, FileFailures) {
  const std::string essai = fixture("essai.wyr");
  struct Cas {
    const char* nom;
    std::vector<std::string> noms;
    std::string raison;
    std::vector<Apres> apres;
  };
  const Cas cas[] = {
      {"EntreeAbsente",
       {"@/absent.wyr"},
       "File '@/absent.wyr' does not exist",
       {{"absent.zab", std::nullopt}}},
      {"NomVide", {"", "@/sortie.zab"}, "File '' does not exist", {{"sortie.zab", std::nullopt}}},
      {"SortieEstLEntree",
       {"@/essai.wyr", "@/./essai.wyr"},
       "File already opened in another unit: the output '@/./essai.wyr' is the model "
       "'@/essai.wyr' (through another path)",
       {{"essai.wyr", essai}}},
      // The default output of a model already named .zab is the model itself.
      {"SortieParDefautEstLEntree",
       {"@/essai.zab"},
       "File already opened in another unit: the output '@/essai.zab' is the model '@/essai.zab' "
       "(the same name)",
       {{"essai.zab", essai}}},
      {"SortieDansDossierAbsent",
       {"@/essai.wyr", "@/absent/sortie.zab"},
       "Cannot open file '@/absent/sortie.zab': No such file or directory",
       {{"absent", std::nullopt}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    // Both files are in the folder for every case; essai.zab holds the model's text, so it can
    // serve as a model named with the output extension.
    ecrire_fichier(dossier / "essai.wyr", essai);
    ecrire_fichier(dossier / "essai.zab", essai);
    const auto execution = executer_avec(dossier, c.noms);
    EXPECT_EQ(execution.statut, 2);
    // Each failure comes before any count line, and no prompt is written when names are given.
    EXPECT_EQ(execution.ecran, "");
    EXPECT_EQ(execution.erreurs, "wyrzab: " + dans(dossier, c.raison) + "\n");
    verifier_apres(dossier, c.apres);
  }
}

// Help and version on standard output, a wrong command line as one line on standard error;
// nothing is asked and no file is opened.
TEST(ExecuterWithOptions, HelpVersionAndUsageErrors) {
  // Appended to every usage error, on the same line as its reason.
  const std::string usage =
      " (usage: wyrzab [-h] [-V] [--no-warnings] [--svg PICTURE] [--view VIEW] [--json REPORT] "
      "[--html PAGE] [--] [MODEL [OUTPUT]])\n";
  struct Cas {
    std::vector<std::string> arguments;
    int statut;
    std::string ecran;
    std::string erreurs;
  };
  // Help and version win over any other argument, so no model is converted even when one is named;
  // an unknown option or a third name fails with status 2 before anything is read.
  const Cas cas[] = {
      {{"-h"}, 0, std::string(texte_aide()), ""},
      {{"--help"}, 0, std::string(texte_aide()), ""},
      {{"-V"}, 0, texte_version(), ""},
      {{"--version", "@/essai.wyr"}, 0, texte_version(), ""},
      {{"-x", "@/essai.wyr"}, 2, "", "wyrzab: unknown option '-x'" + usage},
      {{"@/essai.wyr", "@/a.zab", "@/b.zab"},
       2,
       "",
       "wyrzab: unexpected third name '@/b.zab'" + usage},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments.front());
    DossierTemporaire dossier;
    preparer_essai(dossier.chemin());
    const auto execution = executer_avec(dossier, c.arguments);
    EXPECT_EQ(execution.statut, c.statut);
    EXPECT_EQ(execution.ecran, c.ecran);
    EXPECT_EQ(execution.erreurs, dans(dossier, c.erreurs));
    // Neither the model's default output nor the output named in the third-name case was created.
    verifier_apres(dossier, {{"essai.zab", std::nullopt}, {"a.zab", std::nullopt}});
  }
}

TEST(ExecuterWithOptions, HelpOnAFailingConsole) {
  std::istringstream clavier;
  std::ostream ecran(nullptr);  // every write fails
  std::ostringstream erreurs;
  // Help that cannot be written is a console failure with status 2, not the 0 of a printed help.
  EXPECT_EQ(executer(std::vector<std::string>{"-h"}, clavier, ecran, erreurs), 2);
  EXPECT_EQ(erreurs.str(), "wyrzab: Cannot write to the console\n");
}

// ---- Where a stop points ----------------------------------------------------------------------

// The small model with its record `numero` (from 1) replaced by `par`.
std::string remplacer(int numero, std::string_view par) {
  // Records are counted from 1 by line; `par` may hold several lines, which shifts the numbers of
  // later records: AppuiElastiqueIllisible puts four lines at record 9, so its unreadable row is
  // record 12.
  std::istringstream essai(fixture("essai.wyr"));
  std::string texte;
  int n = 0;
  for (std::string ligne; std::getline(essai, ligne);) {
    texte += ++n == numero ? std::string(par) : ligne;
    texte += '\n';
  }
  return texte;
}

std::string ajouter(std::string_view suite) {
  // Appended lines follow the model's last record, record 17, so the first appended line is record
  // 18: in ContrainteIllisible the header is 18 and the faulty record 20.
  return fixture("essai.wyr") + std::string(suite);
}

// The small model up to its record `dernier`.
std::string jusqua(int dernier) {
  std::istringstream essai(fixture("essai.wyr"));
  std::string texte;
  std::string ligne;
  // Stops at `dernier` or at the end of the model, whichever comes first; jusqua(0) is empty.
  for (int n = 1; n <= dernier && std::getline(essai, ligne); ++n) texte += ligne + '\n';
  return texte;
}

// An elastic support for slot 2, whose fourth row is unreadable.
const std::string elastique_debut = "2 3 1. 0. 0. 0. 0. 0.\n1. 0. 0. 0. 0.\n1. 0. 0. 0.\n";

std::string points(int nombre) {
  std::string texte;
  // Each point takes three lines, its header and two stress records; after the model's 17 records,
  // point p's header is record 18 + 3(p - 1), so the 101st is record 318.
  for (int p = 1; p <= nombre; ++p) {
    texte += "POINT DE CONTRAINTE " + std::to_string(p) + " :\n";
    texte += "1 1. 2. 3. 4. 5. 6.\n2 1. 2. 3. 4. 5. 6.\n";
  }
  return texte;
}

// CR LF, a lone CR (also an empty line of its own) and a line longer than a record each count
// as one line before the faulty record, line 6.
const std::string fins_de_ligne_melees = "STRUCTURE D ESSAI\r\nnoeuds 3\r" + std::string(200, '#') +
                                         "\n1 0. 0. 0.\r\n\r2 5. 0. 1.0E999\n3 5. 0. 4.\n";

struct CasArret {
  const char* nom;
  std::string modele;
  // The record where the stop is placed, counted from 1; none for stops found at the end of the
  // file, whose error line then names the model alone.
  LigneEntree ligne;
  std::string texte;   // of the console line
  std::string note{};  // after the stop: why the file ended too soon, or what the record is
};

// Every kind of stop: its console line, and on standard error the same text at its place.
TEST(ExecuterWithNames, StopsWithTheirLine) {
  // One point more than the 100 the stop's message names.
  const std::string cent_un_points = points(101);
  // Each model is cut, replaced or extended so the reader stops at one known place; a note, when
  // given, is a second line on standard error, prefixed by the model path.
  const CasArret cas[] = {
      {"CompteNonEntier", remplacer(2, "noeuds x"), 2, "erreur lecture nombre de noeuds",
       ":2: note: the last zone of a count record is the count: 'x' is not an integer; a title "
       "or a comment that holds 'noeuds' is read as a count record too (write Noeuds, Appuis, "
       "Barres there)"},
      {"CompteSansNombre", remplacer(10, "barres"), 10, "erreur lecture nombre d elements",
       ":10: note: the count goes after 'barres' on this record"},
      {"CompteNul", remplacer(7, "appuis 0"), 7, "nombre d appuis incorrect (<0)"},
      {"CompteTropGrand", remplacer(10, "barres 10001"), 10,
       "le nombre d elements depasse       10000"},
      {"NoeudIllisible", remplacer(5, "2 5. 0. 1.0E999"), 5,
       "lecture noeud            2  : valeur illisible"},
      {"AppuiParfaitIllisible", remplacer(9, "99999999999 3 Dx Dy Dz"), 9,
       "lecture appui            2  : valeur illisible"},
      {"AppuiElastiqueIllisible", remplacer(9, elastique_debut + "1. x 0.\n"), 12,
       "lecture appui            2  : valeur illisible"},
      {"AppuiElastiqueGroupeIncomplet",
       remplacer(9, "2 3 1. 0. 0. 0. 0. 0.\n1. 0. 0. 0. 0.\n1. 0. 0."), 11,
       "lecture appui            2  : groupe incomplet"},
      {"GeometrieIllisible", remplacer(12, "2 2 3 0. 1.0E999"), 12,
       "lecture geometrie element            2  : valeur illisible"},
      {"SectionIllisible", remplacer(14, "2 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E999"), 14,
       "lecture caracteristiques element            2  : valeur illisible"},
      {"SectionVariableIllisible",
       remplacer(14,
                 "2 Or 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5\nEx 0.01 0.008 1.0E999 2.0E-5 1.0E-5 "
                 "1.0E-5"),
       15, "lecture caracteristiques element            2  : valeur illisible"},
      {"SectionGroupeIncomplet", remplacer(13, "1 Or 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5"), 14,
       "lecture caracteristiques element            1  : groupe incomplet"},
      {"MateriauIllisible", remplacer(17, "2 2.1E8 0.3 78.5 1.0E999"), 17,
       "lecture materiaux element            2  : valeur illisible"},
      {"ContrainteIllisible",
       ajouter("POINT DE CONTRAINTE 1 :\n1 1. 2. 3. 4. 5. 6.\n2 1. 2. 3. 4. 5. 1.0E999\n"), 20,
       "lecture contraintes element            2  : valeur illisible"},
      {"ContrainteGroupeCoupeParUnEnTete",
       ajouter("POINT DE CONTRAINTE 1 :\n1 Or 1. 2. 3. 4. 5. 6.\nPOINT DE CONTRAINTE 2 :\n"), 20,
       "lecture contraintes element            1  : groupe incomplet"},
      {"EnTeteNonEntier", ajouter("POINT DE CONTRAINTE x :\n"), 18,
       "erreur lecture contraintes generalisees",
       ":18: note: the next-to-last zone of a stress point header is its point number: 'x' is not "
       "an integer; a title or a comment that holds 'RAINTE' is read as a header too"},
      {"EnTeteSeul", ajouter("\nCONTRAINTE\n"), 19, "erreur lecture contraintes generalisees",
       ":19: note: the point number goes before the last zone of a stress point header "
       "(CONTRAINTES POINT 2 :)"},
      {"PointNul", ajouter("POINT DE CONTRAINTE 0 :\n"), 18, "point de contrainte incorrect (<1)"},
      {"CentUniemePoint", ajouter(cent_un_points), 318, "le nombre de points depasse         100"},
      {"ElementSansSection", remplacer(14, "5 0.01 0.008 0.008 2.0E-5 1.0E-5 1.0E-5"), 12,
       "pas de section pour l element           2"},
      {"ElementSansMateriau", remplacer(16, "9 2.1E8 0.3 78.5 1.2E-5"), 11,
       "pas de materiau pour l element           1"},
      {"FichierVide", std::string(), std::nullopt,
       "fin de fichier : fichier de donnees vide ou incomplet"},
      {"SansElements", jusqua(9), std::nullopt,
       "fin de fichier : fichier de donnees vide ou incomplet",
       ":9: note: no record holds 'barres' and the element count: the element block was looked "
       "for after the support block, which ends the file"},
      {"BlocIncomplet", jusqua(16), std::nullopt,
       "erreur fichier : fichier de donnees vide ou incomplet",
       ":10: note: this element count expected 2 material records, 1 read before the end of the "
       "file"},
      {"SansMotClefMateriaux", remplacer(15, "materiaux"), std::nullopt,
       "mot clef MATERIAUX non trouve",
       ":15: note: 'materiaux' is not the keyword 'MATERIAUX' (exact case): did you mean "
       "'MATERIAUX'?"},
      {"FinsDeLigneMeleesAvantLaFaute", fins_de_ligne_melees, 6,
       "lecture noeud            2  : valeur illisible"},
  };
  // Each case is written as m.wyr in a fresh folder and converted with both names given, so no
  // prompt precedes the console lines.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire dossier;
    ecrire_fichier(dossier / "m.wyr", c.modele);
    const auto execution = executer_avec(dossier, {"@/m.wyr", "@/m.zab"});
    EXPECT_EQ(execution.statut, 1);
    // The stop text is the last console line, after the count lines or alone when the reader
    // stopped before any count was shown.
    EXPECT_TRUE(execution.ecran.ends_with("\r\n " + c.texte + "\r\n") ||
                execution.ecran == " " + c.texte + "\r\n")
        << execution.ecran;
    // The place is the model path with its line when the case has one, the path alone otherwise.
    const std::string place =
        c.ligne ? dans(dossier, "@/m.wyr:") + std::to_string(*c.ligne) : dans(dossier, "@/m.wyr");
    const std::string note =
        c.note.empty() ? "" : "wyrzab: " + dans(dossier, "@/m.wyr") + c.note + "\n";
    EXPECT_EQ(execution.erreurs, "wyrzab: " + place + ": " + c.texte + "\n" + note);
    // A stop never creates the output.
    verifier_apres(dossier, {{"m.zab", std::nullopt}});
  }
}

// A model of more than a megabyte read from a regular file (its stress lines checked ahead on a
// second thread, its values read again) converts to the same bytes and console lines as the same
// model given once through a pipe, read on one thread with its values held.
TEST(Convertir, ALargeFileConvertsAsThroughAPipe) {
  // 400 elements and 80 stress points, enough to pass one megabyte, which the assert below
  // requires.
  constexpr int nele = 400;
  const std::string modele = test::modele_en_chaine(nele, 80);
  ASSERT_GT(modele.size(), std::size_t{1} << 20);
  const test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "grand.wyr", modele);
  // The descriptor is opened once and handed to each reader in turn; O_CLOEXEC keeps it out of any
  // process the run might start.
  const int numero = ::open((dossier / "grand.wyr").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(numero, 0);
  std::ostringstream ecran_fichier;
  Console console_fichier(ecran_fichier);
  FichierWyr fichier(std::make_unique<SourceDescripteur>(numero, "grand.wyr"));
  // The reference run, with every second thread allowed; its output and console lines are what
  // each later run must match.
  const Conversion depuis_fichier = convertir(fichier, console_fichier);

  // Each second thread refused alone, then all of them, as a system may: the same file, the same
  // console lines.
  const std::array<ReglageFils, 4> refus{{{.anticipation = {.fil_refuse = true}},
                                          {.types_modele_refuse = true},
                                          {.elements_refuse = true},
                                          {.anticipation = {.fil_refuse = true},
                                           .types_modele_refuse = true,
                                           .elements_refuse = true}}};
  // Each setting refuses some second threads; the output and the console must still equal the
  // reference byte for byte.
  for (std::size_t r = 0; r < refus.size(); ++r) {
    // Reading moved the shared descriptor's offset, so it is brought back to the start before each
    // reread.
    ASSERT_EQ(::lseek(numero, 0, SEEK_SET), 0);
    std::ostringstream ecran_refus;
    Console console_refus(ecran_refus);
    FichierWyr relu(std::make_unique<SourceDescripteur>(numero, "grand.wyr"));
    const Conversion seule = convertir_reglee(relu, console_refus, std::nullopt, nullptr, refus[r]);
    // ASSERT ends the test if either run produced no output, since the comparison below
    // dereferences both.
    ASSERT_TRUE(seule.sortie && depuis_fichier.sortie) << "refus " << r;
    EXPECT_TRUE(*seule.sortie == *depuis_fichier.sortie) << "refus " << r;
    EXPECT_EQ(ecran_refus.str(), ecran_fichier.str()) << "refus " << r;
  }
  ::close(numero);
  // The same text once more, from a pipe source instead of the descriptor.
  std::ostringstream ecran_tuyau;
  Console console_tuyau(ecran_tuyau);
  FichierWyr tuyau(test::source_tuyau(modele));
  const Conversion depuis_tuyau = convertir(tuyau, console_tuyau);
  // The reference run must succeed outright, and the pipe run must end with the same status.
  EXPECT_EQ(depuis_fichier.statut, 0);
  EXPECT_EQ(depuis_fichier.statut, depuis_tuyau.statut);
  ASSERT_TRUE(depuis_fichier.sortie && depuis_tuyau.sortie);
  EXPECT_TRUE(*depuis_fichier.sortie == *depuis_tuyau.sortie);
  EXPECT_EQ(ecran_fichier.str(), ecran_tuyau.str());

  // The lines of the stress points given back before the writing change nothing written; the
  // points keep their numbers and counts.
  std::ostringstream ecran_leger;
  Console console_leger(ecran_leger);
  FichierWyr tuyau_leger(test::source_tuyau(modele));
  // The final false asks for the lighter run; it is compared with the pipe run, both reading a
  // pipe.
  const Conversion legere = convertir(tuyau_leger, console_leger, std::nullopt, nullptr, false);
  ASSERT_TRUE(legere.sortie);
  EXPECT_TRUE(*legere.sortie == *depuis_tuyau.sortie);
  EXPECT_EQ(ecran_leger.str(), ecran_tuyau.str());
  // One entry per stress point of the generated model, 80 in all.
  ASSERT_EQ(legere.modele.points.size(), 80U);
  for (std::size_t p = 0; p < legere.modele.points.size(); ++p) {
    const PointContrainte& point = legere.modele.points[p];
    // Points keep their numbers, from 1 in file order.
    EXPECT_EQ(point.nucg, static_cast<int>(p + 1));
    // Each point still counts one complete record per element, 400 here, though its lines are
    // gone.
    EXPECT_EQ(point.completes, nele);
    EXPECT_TRUE(point.nuelcg.empty() && point.valeurs.vide());
    // The ordinary run keeps one element number per element for the same point, so the emptiness
    // above is the lighter run's doing.
    EXPECT_EQ(depuis_tuyau.modele.points[p].nuelcg.size(), static_cast<std::size_t>(nele));
  }
}

// The report and the page are made and written ahead on a second thread while the output is
// written, or in the run's own thread when none is to be had; the picture is drawn beside the
// writer or after it, and written ahead beside the output or at its turn: the same files, console
// lines, lines on standard error and status, a stop (the report written, neither the picture nor
// the page) and a check included.
TEST(ExecuterWithOptions, ReportPageAndPictureBesideTheOutput) {
  // Four runs: a model with a warning and every extra file asked for, a model that stops at node 2
  // with the same options, an out-of-format model with only a page, and a check that writes only a
  // report.
  const std::vector<std::vector<std::string>> commandes = {
      {"--svg", "@/p.svg", "--json", "@/r.json", "--html", "@/p.html", "@/m.wyr", "@/m.zab"},
      {"--svg", "@/p.svg", "--json", "@/r.json", "--html", "@/p.html", "@/arret.wyr", "@/m.zab"},
      {"--html", "@/p.html", "@/hors.wyr", "@/m.zab"},
      {"--check", "--strict", "--json", "@/r.json", "@/m.wyr"}};
  // contenus follows this order, so index 0 is the output, 2 the report and 3 the page.
  const std::vector<std::string> fichiers = {"m.zab", "p.svg", "r.json", "p.html"};
  for (const auto& commande : commandes) {
    // The next-to-last argument: the model in the first three commands, the report's path in the
    // check command.
    SCOPED_TRACE(commande[commande.size() - 2]);
    const DossierTemporaire dossier;
    ecrire_fichier(dossier / "m.wyr", fixture("noeud_arrondi.wyr"));
    ecrire_fichier(dossier / "hors.wyr", fixture("hors_format.wyr"));
    // Node 2's value is unreadable, so the reader stops there.
    ecrire_fichier(dossier / "arret.wyr",
                   "ESSAI\nnoeuds 3\n1 0. 0. 0.\n2 5. 0. 1.0E999\n3 5. 0. 4.\n");
    std::vector<std::string> arguments;
    for (const auto& argument : commande) arguments.push_back(dans(dossier, argument));
    std::array<Execution, 2> executions;
    std::array<std::vector<std::optional<std::string>>, 2> contenus;
    // Run 0 allows every second thread; run 1 refuses the drawing, the report and the picture's
    // writing.
    for (std::size_t refus = 0; refus < 2; ++refus) {
      // Files from run 0 are removed first, so a file it left cannot pass for one run 1 wrote.
      for (const auto& nom : fichiers) fs::remove(dossier / nom);
      std::istringstream clavier;
      std::ostringstream ecran;
      std::ostringstream erreurs;
      // Only these three refusals change between the runs; the other settings keep their defaults.
      const ReglageFils reglage{.dessin_refuse = refus == 1,
                                .rapport_refuse = refus == 1,
                                .ecriture_dessin_refusee = refus == 1};
      executions[refus].statut = executer_reglee(arguments, clavier, ecran, erreurs, reglage);
      executions[refus].ecran = ecran.str();
      executions[refus].erreurs = erreurs.str();
      for (const auto& nom : fichiers) {
        // A missing file is kept as nullopt, so presence is compared as well as content.
        contenus[refus].push_back(fs::exists(dossier / nom)
                                      ? std::optional<std::string>(lire_fichier(dossier / nom))
                                      : std::nullopt);
      }
    }
    EXPECT_EQ(executions[0].statut, executions[1].statut);
    EXPECT_EQ(executions[0].ecran, executions[1].ecran);
    EXPECT_EQ(executions[0].erreurs, executions[1].erreurs);
    // Each command writes something on standard error, so the comparison above covers real lines,
    // not two empty strings.
    EXPECT_NE(executions[0].erreurs, "");  // a warning, a stop or a value out of format
    for (std::size_t f = 0; f < fichiers.size(); ++f) {
      SCOPED_TRACE(fichiers[f]);
      EXPECT_TRUE(contenus[0][f] == contenus[1][f]);
    }
    // What each run leaves: the report always; the output, the picture and the page only from
    // a conversion that wrote its output.
    const bool verification = commande.front() == "--check";
    // Only the second command's next-to-last argument ends with arret.wyr.
    const bool arret = commande[commande.size() - 2].ends_with("arret.wyr");
    EXPECT_EQ(contenus[0][0].has_value(), !verification && !arret);
    EXPECT_EQ(contenus[0][3].has_value(), !verification && !arret);
    const bool rapport_demande =
        std::find(commande.begin(), commande.end(), "--json") != commande.end();
    // The report exists exactly when --json was given, the stop and the check included.
    EXPECT_EQ(contenus[0][2].has_value(), rapport_demande);
  }
}

// The picture is drawn on a second thread while the file is written, or in the run's own thread
// when none is to be had: the same bytes as a picture drawn once the run is over, the count of
// warnings in its title included when the writer adds one (a node coordinate it rounds), and the
// marks of the warnings found before it.
TEST(Convertir, PictureDrawnBesideTheWriter) {
  // One fixture and the text its picture title must hold.
  struct CasDessin {
    const char* fixture;
    const char* avertissements;  // in the title
  };
  // noeud_arrondi.wyr gives one warning, doublon_barre_nulle.wyr two, and essai.wyr none, where
  // the title ends with its stress points.
  const CasDessin cas[] = {{"noeud_arrondi.wyr", "; 1 warning</text>"},
                           {"doublon_barre_nulle.wyr", "; 2 warnings</text>"},
                           {"essai.wyr", " stress points</text>"}};
  for (const auto& c : cas) {
    for (const bool refuse : {false, true}) {
      SCOPED_TRACE(std::string(c.fixture) + (refuse ? ", no thread" : ", a second thread"));
      std::ostringstream ecran;
      Console console(ecran);
      // Each run reads the fixture through a pipe source.
      FichierWyr fichier(test::source_tuyau(fixture(c.fixture)));
      Diagnostics diagnostics;
      // The fixture's name goes into the request, with the second field left empty.
      const DemandeDessin demande{c.fixture, std::nullopt};
      const Conversion conversion =
          convertir_reglee(fichier, console, demande, &diagnostics, {.dessin_refuse = refuse});
      // Without a picture or the types there is nothing to compare; the console text is shown on
      // failure.
      ASSERT_TRUE(conversion.dessin && conversion.types) << ecran.str();
      // The reference is drawn after the run from the same model, types and request, with the
      // marks the diagnostics gathered, so a drawing made beside the writer must give the same
      // bytes.
      EXPECT_TRUE(*conversion.dessin == dessiner_svg(conversion.modele, *conversion.types, demande,
                                                     diagnostics.marques()));
      // The title must carry the expected ending, the warning count included.
      EXPECT_NE(conversion.dessin->find(c.avertissements), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace wyrzab
