// SPDX-License-Identifier: MIT
#pragma once
// What every run of the conversion must give, checked by both fuzz targets on the run in memory:
// a whole picture with finite numbers exactly when the writer ran; status 0 with a complete
// output; or status 1 with either no output (a stop, which wrote its console line and carries its
// text and a line of the input, when it has one) or a complete output with the numbers of the
// records that hold asterisks, whose console lines the entry writes once the file is written.
// Every console line ends with CR LF. The warnings and notes change nothing of that, and each
// names a line of the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console.h"
#include "diagnostics.h"
#include "fichier_wyr.h"
#include "lire_donnees_wyr.h"
#include "reglage_fils.h"
#include "wyrzab.h"

namespace wyrzab_fuzz {

inline void exiger(bool condition, const char* quoi) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", quoi);
    std::abort();
  }
}

// Every line ends with CR LF, and no CR or LF stands anywhere else.
inline bool lignes_crlf(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '\r' && (i + 1 == texte.size() || texte[i + 1] != '\n')) return false;
    if (texte[i] == '\n' && (i == 0 || texte[i - 1] != '\r')) return false;
  }
  return texte.empty() || texte.ends_with("\r\n");
}

// The records of the input, as many as its lines.
inline std::int64_t nombre_de_lignes(std::string_view contenu) {
  wyrzab::FichierWyr fichier(contenu);
  std::string_view ligne;
  std::int64_t lignes = 0;
  while (fichier.lire(ligne) == wyrzab::Lecture::enregistrement) ++lignes;
  return lignes;
}

// Record `numero` (from 1) of the output, empty when there is none.
inline std::string_view enregistrement(std::string_view sortie, std::int64_t numero) {
  for (; numero > 1 && !sortie.empty(); --numero) {
    const auto fin = sortie.find('\n');
    sortie.remove_prefix(fin == std::string_view::npos ? sortie.size() : fin + 1);
  }
  return sortie.substr(0, sortie.find('\n'));
}

// Each line "wyrzab: m:N: warning: ..." or "... note: ..." with N a line of the input, or the
// count of warnings not shown.
inline bool places_valides(std::string_view lignes, std::int64_t nombre) {
  while (!lignes.empty()) {
    const auto fin = lignes.find('\n');
    if (fin == std::string_view::npos) return false;
    std::string_view ligne = lignes.substr(0, fin);
    lignes.remove_prefix(fin + 1);
    if (ligne.starts_with("wyrzab: m: warning: ") && ligne.ends_with(" not shown")) continue;
    if (!ligne.starts_with("wyrzab: m:")) return false;
    ligne.remove_prefix(10);
    const std::int64_t numero = std::strtoll(std::string(ligne).c_str(), nullptr, 10);
    if (numero < 1 || numero > nombre) return false;
    const auto texte = ligne.substr(ligne.find(':') + 1);
    if (!texte.starts_with(" warning: ") && !texte.starts_with(" note: ")) return false;
  }
  return true;
}

inline bool sortie_complete(std::string_view sortie) {
  return sortie.starts_with("MODELE\r\n") && sortie.ends_with("\r\nACTI ELEM POIDS \r\nFIN\r\n") &&
         lignes_crlf(sortie);
}

struct Resultat {
  wyrzab::Conversion conversion;
  std::string console;
};

inline Resultat convertir(wyrzab::FichierWyr& entree,
                          const wyrzab::ReglageAnticipation& reglage = {}) {
  std::ostringstream ecran;
  wyrzab::Console console(ecran);
  Resultat resultat{
      wyrzab::convertir_reglee(entree, console, wyrzab::DemandeDessin{"fuzz.wyr", std::nullopt},
                               nullptr, {.anticipation = reglage}),
      {}};
  resultat.console = ecran.str();
  return resultat;
}

inline Resultat en_memoire(std::string_view contenu) {
  wyrzab::FichierWyr entree(contenu);
  return convertir(entree);
}

inline void verifier(const Resultat& resultat, std::string_view contenu) {
  const auto& conversion = resultat.conversion;
  const std::string& lignes = resultat.console;
  exiger(conversion.dessin.has_value() == conversion.sortie.has_value(),
         "a picture exactly when the writer ran");
  if (conversion.dessin) {
    const std::string& svg = *conversion.dessin;
    exiger(svg.starts_with("<?xml") && svg.ends_with("</svg>\n"), "a whole picture");
    exiger(svg.find("nan") == std::string::npos && svg.find("inf") == std::string::npos,
           "every number of the picture is finite");
  }

  std::ostringstream ecran_diagnostics;
  wyrzab::Console console_diagnostics(ecran_diagnostics);
  wyrzab::FichierWyr entree_diagnostics(contenu);
  wyrzab::Diagnostics diagnostics;
  const wyrzab::Conversion avec =
      wyrzab::convertir(entree_diagnostics, console_diagnostics, std::nullopt, &diagnostics);
  exiger(ecran_diagnostics.str() == lignes && avec.statut == conversion.statut &&
             avec.sortie == conversion.sortie && avec.hors_format == conversion.hors_format,
         "warnings change nothing of the run");
  const std::string note = diagnostics.ligne_note("m");
  // A note explains a stop: at the end of the file, or at a record that explains itself.
  exiger(note.empty() || conversion.arret.has_value(), "a note only after a stop");
  exiger(places_valides(diagnostics.lignes_avertissements("m") + note, nombre_de_lignes(contenu)),
         "warnings and notes name lines of the input");

  exiger(lignes_crlf(lignes), "console lines end with CR LF");
  const bool hors_format = !conversion.hors_format.empty();
  switch (conversion.statut) {
    case 0:
      exiger(conversion.sortie && sortie_complete(*conversion.sortie), "complete output");
      exiger(!hors_format, "no out-of-format report after a complete run");
      exiger(!conversion.arret, "no stop after a complete run");
      break;
    case 1:
      if (conversion.sortie) {
        exiger(sortie_complete(*conversion.sortie), "complete output before the report");
        exiger(hors_format, "an output with status 1 is reported out of format");
        exiger(!conversion.arret, "no stop after the writer");
        for (const std::int64_t numero : conversion.hors_format) {
          exiger(enregistrement(*conversion.sortie, numero).find('*') != std::string_view::npos,
                 "every record reported out of format holds asterisks");
        }
        exiger(lignes.find("valeur hors format") == std::string::npos,
               "the out-of-format lines are left to the entry");
      } else {
        exiger(!lignes.empty(), "a stop writes its line");
        exiger(!hors_format, "nothing reported without an output");
        exiger(conversion.arret.has_value(), "a stop is carried to the entry");
        exiger(lignes.ends_with(" " + conversion.arret->texte + "\r\n"),
               "the stop carries the text of its console line");
        const auto ligne = conversion.arret->ligne;
        exiger(!ligne || (*ligne >= 1 && *ligne <= nombre_de_lignes(contenu)),
               "a stop's line is a line of the input");
      }
      break;
    default:
      exiger(false, "status 0 or 1");
  }
}

}  // namespace wyrzab_fuzz
