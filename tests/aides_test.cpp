// SPDX-License-Identifier: MIT
#include "aides_test.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "console.h"
#include "lire_donnees_wyr.h"

namespace wyrzab::test {

// Reads the whole file in binary mode, so CR LF pairs come back as written. It throws only when
// the file cannot be opened, and an empty file gives an empty string.
std::string lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  if (!flux) throw std::runtime_error("cannot read " + chemin.string());
  return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// The file is truncated first. When the open fails, the stream is already in a failed state, so
// the write does nothing and the check after it throws.
void ecrire_fichier(const std::filesystem::path& chemin, std::string_view octets) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  if (!flux) throw std::runtime_error("cannot write " + chemin.string());
}

// A copy needs a source that can be read again; a pipe-like source gives null. The copy takes the
// bytes as they are now, so later changes made through octets() do not reach it. It keeps the same
// chunk size.
std::unique_ptr<SourceOctets> SourceMemoire::independante(std::uint64_t position) const {
  if (!relisible_) return nullptr;
  auto copie = std::make_unique<SourceMemoire>(octets_, true, morceau_);
  copie->position_ = position;
  return copie;
}

// Each call gives at most morceau_ bytes. With "abcdef", morceau_ 3 and a buffer of 8, the first
// call returns 3 ("abc") and the next returns 3 ("def"). Any call at or past the end returns 0,
// even after a repositionner beyond the size.
long SourceMemoire::lire(char* tampon, std::size_t taille) {
  if (position_ >= octets_.size()) return 0;
  const auto debut = static_cast<std::size_t>(position_);
  const std::size_t n = std::min({morceau_, taille, octets_.size() - debut});
  std::copy_n(octets_.data() + debut, n, tampon);
  position_ += n;
  return static_cast<long>(n);
}

// The source is not readable again, so taille() is empty and independante gives null. Chunks stay
// at the default 1 << 20 bytes.
std::unique_ptr<SourceOctets> source_tuyau(std::string octets) {
  return std::make_unique<SourceMemoire>(std::move(octets), false);
}

std::filesystem::path chemin_fixture(std::string_view nom) {
  return std::filesystem::path(WYRZAB_FIXTURES) / nom;
}

std::string fixture(std::string_view nom) {
  return lire_fichier(chemin_fixture(nom));
}

// Node n sits at x = n. With 2 elements and 1 point, the model gets nodes 1 to 3, bar 1 from 1 to
// 2, and bar 2 from 2 to 3.
std::string modele_en_chaine(int elements, int points) {
  std::string modele = "noeuds " + std::to_string(elements + 1) + "\n";
  for (int n = 1; n <= elements + 1; ++n)
    modele += std::to_string(n) + " " + std::to_string(n) + ". 0. 0.\n";
  modele += "appuis 1\n1 1 Dx Dy Dz Rx Ry Rz\nbarres " + std::to_string(elements) + "\n";
  for (int e = 1; e <= elements; ++e) {
    modele +=
        std::to_string(e) + " " + std::to_string(e) + " " + std::to_string(e + 1) + " 0. 0.\n";
  }
  for (int e = 1; e <= elements; ++e) {
    // The section number 1 + e % 3 cycles 2, 3, 1 over the bars, so three sections are used
    // whenever there are at least three bars.
    modele += std::to_string(e) + " " + std::to_string(1 + e % 3) + ". 1. 1. 1. 1. 1.\n";
  }
  modele += "MATERIAUX\n";
  for (int e = 1; e <= elements; ++e) modele += std::to_string(e) + " 2.1E8 0.3 78.5 1.2E-5\n";
  for (int p = 1; p <= points; ++p) {
    modele += "CONTRAINTES GENERALISEES POINT " + std::to_string(p) + " :\n";
    for (int e = 1; e <= elements; ++e) {
      // The value stays below 1000 and changes with both bar and point. For e = 1 and p = 1 it is
      // 20, which gives the line "1 -20.5 20.25 1.5E-3 0.1 -2. 20.".
      const std::string v = std::to_string((e * 7 + p * 13) % 1000);
      modele += std::to_string(e) + " -" + v + ".5 " + v + ".25 1.5E-3 0.1 -2. " + v + ".\n";
    }
  }
  return modele;
}

// The console writes into a local stream that is dropped, so a reading error shows only through
// what lire_donnees_wyr itself does.
Modele modele_lu(std::string_view texte) {
  FichierWyr fichier(texte);
  std::ostringstream ecran;
  Console console(ecran);
  Modele modele;
  lire_donnees_wyr(fichier, console, modele);
  return modele;
}

// Up to 100 random names are tried. create_directory returns false for a name that already exists,
// so a taken name is skipped rather than reused.
DossierTemporaire::DossierTemporaire() {
  std::random_device alea;
  const auto base = std::filesystem::temp_directory_path();
  for (int essai = 0; essai < 100; ++essai) {
    auto candidat = base / ("wyrzab-test-" + std::to_string(alea()));
    if (std::filesystem::create_directory(candidat)) {
      chemin_ = candidat;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

// Every call here takes an error_code, so the destructor never throws, even when entries are
// already gone.
DossierTemporaire::~DossierTemporaire() {
  std::error_code ignore;
  // A test may have made entries read-only; give the owner the rights back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(chemin_, ignore);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignore)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignore);
  }
  std::filesystem::remove_all(chemin_, ignore);
}

namespace {

// The child's side of a launch, before the binary replaces it; 126 and 127 report a setup that
// failed.
[[noreturn]] void executer_enfant(const std::filesystem::path& dossier,
                                  const std::filesystem::path& binaire, char* const* argv,
                                  char* const* environnement, const Lancement& lancement,
                                  const std::filesystem::path& entree,
                                  const std::filesystem::path& sortie,
                                  const std::filesystem::path& erreurs) {
  // Subfolders are entered one by one, each relative to the last, so no single path given to chdir
  // is longer than one name.
  if (chdir(dossier.c_str()) != 0) _exit(127);
  for (const auto& sous_dossier : lancement.dossiers) {
    if (chdir(sous_dossier.c_str()) != 0) _exit(127);
  }
  // Whatever the test's own caller ignores (a background job ignores INT and QUIT), the binary
  // starts with every signal at its default, and then with what the case asks.
  for (int signal = 1; signal < NSIG; ++signal) {
    // SIGKILL and SIGSTOP cannot have their handling changed, so they are skipped.
    if (signal != SIGKILL && signal != SIGSTOP) std::signal(signal, SIG_DFL);
  }
  for (const int signal : lancement.signaux_ignores) {
    if (std::signal(signal, SIG_IGN) == SIG_ERR) _exit(126);
  }
  // Every descriptor opened here is close-on-exec. dup2 gives the copy on 0, 1 or 2 without that
  // flag, so only the standard descriptors reach the binary.
  const int in = lancement.clavier_dossier ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                           : open(entree.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int out = -1;
  switch (lancement.ecran) {
    case Ecran::fichier:
      out = open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // ecran_avant is written through the same descriptor, which dup2 shares with the binary. The
      // binary's output therefore starts right after those bytes instead of overwriting them.
      if (out >= 0 && !lancement.ecran_avant.empty() &&
          write(out, lancement.ecran_avant.data(), lancement.ecran_avant.size()) !=
              static_cast<ssize_t>(lancement.ecran_avant.size())) {
        _exit(127);
      }
      break;
    // With the read end closed at once, any write to standard output meets a pipe that has no
    // reader.
    case Ecran::tube_ferme: {
      int tube[2];
      if (pipe2(tube, O_CLOEXEC) != 0) _exit(127);
      close(tube[0]);
      out = tube[1];
      break;
    }
    case Ecran::plein:
      // Writes to /dev/full fail because the device reports no space left.
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case Ecran::ferme:
      break;
  }
  // For Ecran::ferme, out stays -1 on purpose, and descriptor 1 is closed below.
  if (in < 0 || err < 0 || (out < 0 && lancement.ecran != Ecran::ferme)) _exit(127);
  if (dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(127);
  if (out >= 0 ? dup2(out, 1) < 0 : close(1) != 0) _exit(127);
  // These closes come after the dup2 calls, so slots 0 and 2 are left empty at exec, not merely
  // pointed elsewhere.
  if ((lancement.clavier_ferme && close(0) != 0) || (lancement.erreurs_fermees && close(2) != 0)) {
    _exit(127);
  }
  // Supplementary groups and the group are dropped before the user. Once setuid leaves root, the
  // process could no longer change them.
  constexpr uid_t personne = 65534;
  if (lancement.sans_privileges && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(personne) != 0 || setuid(personne) != 0)) {
    _exit(126);
  }
  // After the change of user: a process limit met there would refuse the exec.
  // No core file of a signal that ends the run lands among the files compared.
  const std::pair<int, std::optional<rlim_t>> limites[] = {
      {RLIMIT_FSIZE, lancement.limite_taille},    {RLIMIT_AS, lancement.limite_memoire},
      {RLIMIT_NPROC, lancement.limite_processus}, {RLIMIT_NOFILE, lancement.limite_descripteurs},
      {RLIMIT_STACK, lancement.limite_pile},      {RLIMIT_CORE, rlim_t{0}}};
  // A descriptor limit counts from the three standard ones, whatever the test runner left open.
  if (lancement.limite_descripteurs) close_range(3, ~0U, 0);
  // Only the limits that were given are set, soft and hard alike, so the binary cannot raise them
  // again. The core limit is always set to 0.
  for (const auto& [ressource, valeur] : limites) {
    const rlimit limite{valeur.value_or(0), valeur.value_or(0)};
    if (valeur && setrlimit(ressource, &limite) != 0) _exit(126);
  }
  // Each signal is blocked and then raised, so it is pending when exec runs.
  for (const int signal : lancement.signaux_en_attente) {
    sigset_t retenu;
    sigemptyset(&retenu);
    sigaddset(&retenu, signal);
    // Held back, a signal stays pending through exec, even one that is ignored.
    if (sigprocmask(SIG_BLOCK, &retenu, nullptr) != 0 || raise(signal) != 0) _exit(126);
  }
  // execve returns only when it fails; 127 then reports the failed setup.
  execve(binaire.c_str(), argv, environnement);
  _exit(127);
}

// The environment of the binary: the test's own. Under a process limit, the sanitizer's leak
// check at the end, which runs beside the process, could not start and would fail the run.
std::vector<std::string> environnement_de(const Lancement& lancement) {
  // The last ASAN_OPTIONS entry found is kept and extended. For example, "ASAN_OPTIONS=a=1" under
  // a process limit becomes "ASAN_OPTIONS=a=1:detect_leaks=0". When nothing is found or added, the
  // variable is left out.
  std::vector<std::string> variables;
  std::string options = "ASAN_OPTIONS=";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view texte(*variable);
    if (texte.starts_with(options)) {
      options = texte;
    } else {
      variables.emplace_back(texte);
    }
  }
  // Nor under strace, whose tracing the leak check cannot share.
  if (lancement.limite_processus || !lancement.strace.empty()) options += ":detect_leaks=0";
  if (!lancement.options_sanitizer.empty()) options += ":" + lancement.options_sanitizer;
  if (options != "ASAN_OPTIONS=") variables.push_back(options);
  return variables;
}

}  // namespace

Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        const Lancement& lancement) {
  // Built before the fork: the child only calls what is safe there.
  std::vector<char*> argv;
  // The strace strings are built even when unused. argv keeps raw pointers into them and into
  // lancement.arguments, so all of them must outlive the fork.
  std::string programme_strace = "strace";
  std::vector<std::string> options_strace = {"-f", "-qq", "-o", "/dev/null"};
  options_strace.insert(options_strace.end(), lancement.strace.begin(), lancement.strace.end());
  options_strace.emplace_back("--");
  if (!lancement.strace.empty()) {
    argv.push_back(programme_strace.data());
    for (auto& option : options_strace) argv.push_back(option.data());
  }
  std::string binaire_lance;
  argv.push_back(const_cast<char*>("wyrzab"));
  for (const auto& argument : lancement.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  auto variables = environnement_de(lancement);
  std::vector<char*> environnement;
  for (auto& variable : variables) environnement.push_back(variable.data());
  environnement.push_back(nullptr);
  // These three fixed names in `dossier` are overwritten and then removed by each run.
  const auto entree = dossier / ".clavier";
  const auto sortie = dossier / ".ecran";
  const auto erreurs = dossier / ".erreurs";
  ecrire_fichier(entree, clavier);
  // The user nobody cannot reach a build under a folder closed to others (root's home): he runs a
  // copy in a fresh folder that everyone may enter.
  std::optional<DossierTemporaire> copie;
  std::filesystem::path binaire = WYRZAB_BINAIRE;
  // The copy lives in an optional local, so its folder is removed when this function returns,
  // after the run.
  if (lancement.sans_privileges && geteuid() == 0) {
    copie.emplace();
    const auto lecture_et_passage =
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
        std::filesystem::perms::others_exec;
    std::filesystem::permissions(copie->chemin(), lecture_et_passage);
    binaire = *copie / "wyrzab";
    std::filesystem::copy_file(WYRZAB_BINAIRE, binaire);
    std::filesystem::permissions(binaire, lecture_et_passage);
  }
  // Under strace, the binary is named by its path in the arguments, and strace is what starts.
  std::filesystem::path programme = binaire;
  if (!lancement.strace.empty()) {
    binaire_lance = binaire.string();
    // argv[0] is "strace" and the next options_strace.size() slots hold its options and "--". For
    // example, two strace options give 7 option slots, so argv[8] holds the "wyrzab" placeholder,
    // replaced here by the binary's path.
    argv[options_strace.size() + 1] = binaire_lance.data();
    programme = "/usr/bin/strace";
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0)
    executer_enfant(dossier, programme, argv.data(), environnement.data(), lancement, entree,
                    sortie, erreurs);
  // pendant runs in the parent while the child runs; nothing is waited for until it returns.
  if (lancement.pendant) lancement.pendant(pid, dossier);
  int etat = 0;
  waitpid(pid, &etat, 0);
  Processus resultat;
  // A run ended by a signal keeps statut at -1 and records the signal; a normal exit leaves signal
  // at 0.
  resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  resultat.signal = WIFSIGNALED(etat) ? WTERMSIG(etat) : 0;
  // Output is read back only for Ecran::fichier; otherwise sortie stays empty.
  if (lancement.ecran == Ecran::fichier) resultat.sortie = lire_fichier(sortie);
  resultat.erreurs = lire_fichier(erreurs);
  std::filesystem::remove(entree);
  std::filesystem::remove(sortie);
  std::filesystem::remove(erreurs);
  return resultat;
}

// First checks that strace is present, then traces /bin/true once. Any non-zero or abnormal end is
// taken as tracing being refused here.
std::optional<std::string> strace_absent() {
  if (access("/usr/bin/strace", X_OK) != 0) return "strace is not installed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    const int nul = open("/dev/null", O_WRONLY);
    if (nul < 0 || dup2(nul, 1) < 0 || dup2(nul, 2) < 0) _exit(127);
    execl("/usr/bin/strace", "strace", "-qq", "-o", "/dev/null", "/bin/true", nullptr);
    _exit(127);
  }
  int etat = 0;
  waitpid(pid, &etat, 0);
  if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
    return "strace cannot trace here (ptrace refused)";
  return std::nullopt;
}

// Builds a Lancement with only the arguments and the user choice set; every other field keeps its
// default.
Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        bool sans_privileges, const std::vector<std::string>& arguments) {
  Lancement lancement;
  lancement.arguments = arguments;
  lancement.sans_privileges = sans_privileges;
  return lancer_wyrzab(clavier, dossier, lancement);
}

}  // namespace wyrzab::test
