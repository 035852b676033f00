// SPDX-License-Identifier: MIT
#pragma once
// The command line: no argument for the dialogue, or the model and the output named at once.
//   wyrzab                     the dialogue
//   wyrzab MODEL [OUTPUT]      no question; OUTPUT defaults to MODEL with its extension .zab
//   wyrzab --check MODEL       the model read and checked, no file written, and a summary
//   wyrzab --check --strict MODEL   the same, ending with status 1 when any warning was given
//   wyrzab -h | --help         the usage on standard output
//   wyrzab -V | --version      the name and version
//   --svg PICTURE, --svg=PICTURE   also a drawing of the model, in an SVG file
//   --view VIEW, --view=VIEW       its view: xy, xz, yz, iso or dimetric (only with --svg)
//   --labels WHICH                 its numbers: auto, all or none (only with --svg)
//   --color-by WHAT                its bars' colours: section or material (only with --svg)
//   --json REPORT, --json=REPORT   also the model and its conversion as a JSON document
//   --html PAGE, --html=PAGE       also a page that shows the model in 3D
//   --no-warnings                  no warnings on standard error
// A check takes neither an output name nor --svg nor --html; it takes --json; --strict goes only
// with --check. The files named after --svg, --json and --html are different names.
// "--" ends the options, so that a name may start with a dash; a lone "-" is a name. The arguments
// are read from left to right and the first option, unknown option or third name decides. The
// word after --svg, --view, --labels, --color-by, --json or --html is its value whatever it looks
// like, as getopt takes it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vue.h"

namespace wyrzab {

struct Commande {
  enum class Action { dialogue, fichiers, verification, aide, version, erreur };

  Action action = Action::dialogue;
  std::string modele;  // fichiers, verification: the names exactly as given, or the default output
  std::string sortie;  // fichiers only
  bool avertissements = true;
  bool strict = false;  // verification only: any warning gives status 1
  std::string erreur;   // erreur: the one line for standard error, without its line end
  std::optional<std::string> dessin;     // the picture's name, with --svg
  std::optional<Vue> vue;                // with --view
  std::optional<Etiquettes> etiquettes;  // with --labels
  std::optional<Coloration> coloration;  // with --color-by
  std::optional<std::string> rapport;    // the JSON report's name, with --json
  std::optional<std::string> page;       // the page's name, with --html

  bool operator==(const Commande&) const = default;
};

// The arguments after the program's own name.
[[nodiscard]] Commande analyser_ligne_de_commande(std::span<const std::string> arguments);

// MODEL with the extension of its last path component replaced by ".zab", or ".zab" added when
// it has none ("frame.wyr" -> "frame.zab", "v2.1/frame" -> "v2.1/frame.zab").
[[nodiscard]] std::string sortie_par_defaut(std::string_view modele);

// The text of -h, several lines each ending with a line feed.
[[nodiscard]] std::string_view texte_aide();

// The text of -V: "wyrzab" and the version, then the copyright and licence lines.
[[nodiscard]] std::string texte_version();

}  // namespace wyrzab
