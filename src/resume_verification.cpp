// SPDX-License-Identifier: MIT
#include "resume_verification.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "premiers.h"

namespace wyrzab {

namespace {

// Appends a title line with the number of types, then one line a type: its zab name, its
// description when one is given, and its members as ranges. Index t of `descriptions` goes with
// type t+1.
void ajouter_types(std::string& texte, std::string_view titre, std::string_view prefixe,
                   std::string_view membres_de, const Regroupement& regroupement,
                   std::span<const std::int32_t> numeros,
                   const std::vector<std::string>& descriptions = {}) {
  // Rows of type 0 (holding a NaN or an infinity) belong to no list, so the members listed may
  // cover fewer rows than were read.
  const auto par_type = membres_des_types(regroupement, numeros);
  ((texte += titre) += ": ") += en_chiffres(static_cast<std::int64_t>(par_type.size())) + '\n';
  for (std::size_t t = 0; t < par_type.size(); ++t) {
    texte += "  " + nom_de_type(prefixe, static_cast<std::int64_t>(t + 1));
    // Only support types pass descriptions; section types and materials get none, and their lines
    // go straight to the members.
    if (t < descriptions.size()) texte += ' ' + descriptions[t];
    ((texte += ": ") += membres_de) += ' ' + plages(par_type[t]) + '\n';
  }
}

// Describes each support type by its representative's row (representants is 1-based, hence the
// -1). For example, parfait non-zero with carap {1, 1, 1, 0, 0, 0} gives "perfect Dx Dy Dz".
std::vector<std::string> descriptions_appuis(const Modele& modele, const Regroupement& appuis) {
  constexpr std::array<std::string_view, 6> degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
  std::vector<std::string> descriptions;
  for (const std::int32_t representant : appuis.representants) {
    const auto k = static_cast<std::size_t>(representant - 1);
    if (modele.parfait[k] == 0) {
      descriptions.emplace_back("elastic");
      continue;
    }
    std::string description = "perfect";
    // The six degrees follow carap's column order; a degree is named when its value is non-zero,
    // whatever its sign.
    for (std::size_t d = 0; d < degres.size(); ++d) {
      if (modele.carap[k][d] != 0.0) (description += ' ') += degres[d];
    }
    descriptions.push_back(description);
  }
  return descriptions;
}

// Each point's state: its section type, the state's rank among that type's, and the element of
// the line it takes.
void ajouter_etats(std::string& texte, const Modele& modele, const Regroupement& sections,
                   std::span<const EtatContrainte> etats) {
  texte += "stress points: " + en_chiffres(modele.ncog) + '\n';
  // Indexed by the type number itself, so slot 0 stays unused and the vector needs one more slot
  // than there are types.
  std::vector<std::int32_t> etats_du_type(sections.representants.size() + 1, 0);
  // The states come in increasing point order, one at most a point, so one cursor walking beside
  // the points finds each state without a search.
  std::size_t suivant = 0;
  for (int p = 1; p <= modele.ncog; ++p) {
    const auto& point = modele.points[static_cast<std::size_t>(p - 1)];
    texte += "  point " + en_chiffres(point.nucg) + ": ";
    if (suivant < etats.size() && etats[suivant].point == p) {
      const EtatContrainte& etat = etats[suivant++];
      // Counts states per type as they are met. For example, if points 1 and 3 both take SEC00002,
      // point 3 is written as "state 2 of SEC00002".
      const std::int32_t rang = ++etats_du_type[static_cast<std::size_t>(etat.type)];
      const auto ligne = static_cast<std::size_t>(etat.ligne - 1);
      texte += "state " + en_chiffres(rang) + " of " + nom_de_type("SEC", etat.type);
      // A state may take a line beyond those read, which holds element 0 and has no entry in
      // nuelcg; then no element is named.
      if (ligne < point.nuelcg.size())
        texte += ", from element " + en_chiffres(point.nuelcg[ligne]);
      texte += '\n';
    } else {
      texte += "no state\n";
    }
  }
}

// "nodes: 12 declared, 0 read".
std::string declarees_et_lues(std::string_view quoi, LectureBloc lecture) {
  std::string texte(quoi);
  texte +=
      ": " + en_chiffres(lecture.declarees) + " declared, " + en_chiffres(lecture.lues) + " read\n";
  return texte;
}

// The elements' three blocks on one line: "elements: 16 declared, 15 geometry, 0 section and 0
// material records read".
std::string elements_lus(const Diagnostics& diagnostics) {
  std::string texte =
      "elements: " + en_chiffres(diagnostics.lecture(Bloc::geometrie).declarees) + " declared, ";
  texte += en_chiffres(diagnostics.lecture(Bloc::geometrie).lues) + " geometry, ";
  texte += en_chiffres(diagnostics.lecture(Bloc::sections).lues) + " section and ";
  texte += en_chiffres(diagnostics.lecture(Bloc::materiaux).lues) + " material records read\n";
  return texte;
}

// Lines 1..completes of each point come from whole groups; each state writes one.
std::string contraintes_lues(const Modele& modele, std::size_t ecrites) {
  std::int64_t lues = 0;
  // Counts only lines from whole groups, so a point cut short by a stop adds only its complete
  // lines.
  for (const auto& point : modele.points) lues += point.completes;
  return "stress records: " + en_chiffres(lues) + " read, " +
         en_chiffres(static_cast<std::int64_t>(ecrites)) + " written (one state a point at most)\n";
}

void ajouter_avertissements(std::string& texte, const Diagnostics& diagnostics) {
  texte += "warnings: " + en_chiffres(diagnostics.nombre_avertissements()) + '\n';
  // Walks every kind of warning in its enum order and lists only the kinds that occurred.
  for (std::size_t s = 0; s < sortes_avertissements; ++s) {
    const auto sorte = static_cast<SorteAvertissement>(s);
    if (diagnostics.nombre(sorte) == 0) continue;
    ((texte += "  ") += nom_de_sorte(sorte)) +=
        ": " + en_chiffres(diagnostics.nombre(sorte)) + '\n';
  }
}

}  // namespace

std::string resume_verification(const Modele& modele, const Diagnostics& diagnostics,
                                const BilanVerification& bilan) {
  // No types means the run stopped before the grouping. The summary then keeps the read counts and
  // gives stress points only as a count.
  std::string texte =
      bilan.types != nullptr ? "model: read whole\n" : "model: read up to the stop\n";
  texte += declarees_et_lues("nodes", diagnostics.lecture(Bloc::noeuds));
  texte += declarees_et_lues("supports", diagnostics.lecture(Bloc::appuis));
  texte += elements_lus(diagnostics);
  // The number written is the number of states, since each state writes one record.
  texte += contraintes_lues(modele, bilan.etats.size());
  if (bilan.types != nullptr) {
    const TypesZab& types = *bilan.types;
    ajouter_types(texte, "support types", "APP", "supports", types.appuis,
                  premiers(modele.nuap, modele.napp), descriptions_appuis(modele, types.appuis));
    ajouter_types(texte, "section types", "SEC", "elements", types.sections,
                  premiers(modele.nuelc, modele.nele));
    ajouter_types(texte, "materials", "MAT", "elements", types.materiaux,
                  premiers(modele.nuelm, modele.nele));
    ajouter_etats(texte, modele, types.sections, bilan.etats);
  } else {
    texte += "stress points: " + en_chiffres(modele.ncog) + '\n';
  }
  // The out-of-format line appears only when such records exist.
  if (bilan.hors_format > 0) {
    texte += "output records out of format: " +
             en_chiffres(static_cast<std::int64_t>(bilan.hors_format)) + '\n';
  }
  ajouter_avertissements(texte, diagnostics);
  texte += "status: " + en_chiffres(bilan.statut) + '\n';
  return texte;
}

}  // namespace wyrzab
