#pragma once
// Helpers shared by the tests: files, a scratch folder, and the real binary run with a dialogue.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wyrzab::test {

std::string lire_fichier(const std::filesystem::path& chemin);
void ecrire_fichier(const std::filesystem::path& chemin, std::string_view octets);
std::string fixture(std::string_view nom);  // bytes of tests/fixtures/<nom>
std::filesystem::path chemin_fixture(std::string_view nom);

// A fresh folder, removed with its content at the end of the test.
class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view nom) const {
    return chemin_ / nom;
  }

 private:
  std::filesystem::path chemin_;
};

struct Processus {
  int statut = -1;
  std::string sortie;   // standard output
  std::string erreurs;  // standard error
};

// Runs the real wyrzab binary in `dossier` with `arguments`, `clavier` on its standard input
// (closed afterwards). With `sans_privileges`, the binary runs as the user nobody, so that file
// permissions hold even when the tests run as root.
Processus lancer_wyrzab(std::string_view clavier, const std::filesystem::path& dossier,
                        bool sans_privileges = false,
                        const std::vector<std::string>& arguments = {});

}  // namespace wyrzab::test
