// Runs the whole conversion in memory on arbitrary bytes and checks what every run must give:
// status 0 with a complete output; or status 1 with either no output (a stop, which wrote its
// console line) or a complete output with the numbers of the records that hold asterisks. Every
// console line ends with CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "console.h"
#include "fichier_wyr.h"
#include "wyrzab.h"

namespace {

void exiger(bool condition, const char* quoi) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", quoi);
    std::abort();
  }
}

// Every line ends with CR LF, and no CR or LF stands anywhere else.
bool lignes_crlf(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '\r' && (i + 1 == texte.size() || texte[i + 1] != '\n')) return false;
    if (texte[i] == '\n' && (i == 0 || texte[i - 1] != '\r')) return false;
  }
  return texte.empty() || texte.ends_with("\r\n");
}

bool sortie_complete(std::string_view sortie) {
  return sortie.starts_with("MODELE\r\n") && sortie.ends_with("\r\nACTI ELEM POIDS \r\nFIN\r\n") &&
         lignes_crlf(sortie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  std::ostringstream ecran;
  wyrzab::Console console(ecran);
  wyrzab::FichierWyr entree(std::string_view(reinterpret_cast<const char*>(octets), taille));
  const wyrzab::Conversion conversion = wyrzab::convertir(entree, console);
  const std::string lignes = ecran.str();

  exiger(lignes_crlf(lignes), "console lines end with CR LF");
  const bool hors_format = !conversion.hors_format.empty();
  switch (conversion.statut) {
    case 0:
      exiger(conversion.sortie && sortie_complete(*conversion.sortie), "complete output");
      exiger(!hors_format, "no out-of-format report after a complete run");
      break;
    case 1:
      if (conversion.sortie) {
        exiger(sortie_complete(*conversion.sortie), "complete output before the report");
        exiger(hors_format, "an output with status 1 is reported out of format");
      } else {
        exiger(!lignes.empty(), "a stop writes its line");
        exiger(!hors_format, "nothing reported without an output");
      }
      break;
    default:
      exiger(false, "status 0 or 1");
  }
  return 0;
}
