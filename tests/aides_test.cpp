#include "aides_test.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace wyrzab::test {

std::string lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  if (!flux) throw std::runtime_error("cannot read " + chemin.string());
  return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

void ecrire_fichier(const std::filesystem::path& chemin, std::string_view octets) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  if (!flux) throw std::runtime_error("cannot write " + chemin.string());
}

long SourceMemoire::lire(char* tampon, std::size_t taille) {
  if (position_ >= octets_.size()) return 0;
  const auto debut = static_cast<std::size_t>(position_);
  const std::size_t n = std::min({morceau_, taille, octets_.size() - debut});
  std::copy_n(octets_.data() + debut, n, tampon);
  position_ += n;
  return static_cast<long>(n);
}

std::unique_ptr<SourceOctets> source_tuyau(std::string octets) {
  return std::make_unique<SourceMemoire>(std::move(octets), false);
}

std::filesystem::path chemin_fixture(std::string_view nom) {
  return std::filesystem::path(WYRZAB_FIXTURES) / nom;
}

std::string fixture(std::string_view nom) {
  return lire_fichier(chemin_fixture(nom));
}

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

Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        bool sans_privileges, const std::vector<std::string>& arguments) {
  // Built before the fork: the child only calls what is safe there.
  std::vector<char*> argv{const_cast<char*>("wyrzab")};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto entree = dossier / ".clavier";
  const auto sortie = dossier / ".ecran";
  const auto erreurs = dossier / ".erreurs";
  ecrire_fichier(entree, clavier);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dossier.c_str()) != 0) _exit(127);
    const int in = open(entree.c_str(), O_RDONLY);
    const int out = open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    constexpr uid_t personne = 65534;
    if (sans_privileges &&
        (setgroups(0, nullptr) != 0 || setgid(personne) != 0 || setuid(personne) != 0)) {
      _exit(126);
    }
    execv(WYRZAB_BINAIRE, argv.data());
    _exit(127);
  }
  int etat = 0;
  waitpid(pid, &etat, 0);
  Processus resultat;
  resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  resultat.sortie = lire_fichier(sortie);
  resultat.erreurs = lire_fichier(erreurs);
  std::filesystem::remove(entree);
  std::filesystem::remove(sortie);
  std::filesystem::remove(erreurs);
  return resultat;
}

}  // namespace wyrzab::test
