// SPDX-License-Identifier: MIT
#include "wyrzab.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "console.h"
#include "defauts_modele.h"
#include "dessin_svg.h"
#include "diagnostics.h"
#include "dialogue.h"
#include "ecrire_donnees_zab.h"
#include "fichier_wyr.h"
#include "fichiers.h"
#include "ligne_de_commande.h"
#include "lire_donnees_wyr.h"
#include "memoire.h"
#include "modele.h"
#include "page_html.h"
#include "place.h"
#include "rapport_json.h"
#include "reglage_fils.h"
#include "resume_verification.h"
#include "tache_a_cote.h"

namespace wyrzab {

namespace {

// Only the check's summary looks at the stress points' lines once the file is written.
Conversion convertir_fichier(const FichierOuvert& entree, Console& console,
                             const std::optional<DemandeDessin>& dessin, Diagnostics& diagnostics,
                             bool modele_entier) {
  auto source = std::make_unique<SourceDescripteur>(entree.descripteur.numero(), entree.nom);
  const auto& lecture = *source;
  preparer_memoire(lecture.taille().value_or(0));
  FichierWyr fichier(std::move(source));
  auto conversion = convertir(fichier, console, dessin, &diagnostics, modele_entier);
  if (lecture.erreur() != 0) throw echec_fichier("Cannot read file", entree.nom, lecture.erreur());
  return conversion;
}

// The console is a pipe whose reader has gone (`| head`): the run ends without a word.
struct ConsoleRompue {};

// Every line written so far has reached the console, or the run fails.
void verifier_console(std::ostream& ecran) {
  ecran.flush();
  if (ecran) return;
  if (sortie_standard_rompue()) throw ConsoleRompue{};
  throw EchecSysteme{"Cannot write to the console"};
}

// What a replaced file could not keep, as warnings about that file: they never change the status.
void signaler_pertes(const std::vector<std::string>& pertes, const std::string& nom,
                     std::ostream& erreurs) {
  for (const auto& perte : pertes)
    erreurs << ligne_de_place(nom, std::nullopt, "warning: " + perte);
  erreurs.flush();
}

// The prompt is on the screen before the program waits for its answer. Every name starts as NULs.
std::string demander(std::string_view question, Console& console, std::ostream& ecran,
                     std::istream& clavier) {
  console.ligne(question);
  verifier_console(ecran);
  auto nom = nom_initial();
  lire_reponse(clavier, nom);
  return nom_de_fichier(nom);
}

// "wyrzab: NAME:LINE: text", or "wyrzab: NAME: text" without a line: the form editors and
// compilers use, so that a user can jump to the place.
void signaler_place(std::ostream& erreurs, const std::string& nom, LigneEntree ligne,
                    std::string_view texte) {
  erreurs << ligne_de_place(nom, ligne, texte);
}

// The warnings unless they are off; a stop at its input line, or at the end of the file, with its
// notes; each out-of-format record at its output record, when there is an output.
void signaler_places(const Conversion& conversion, const Diagnostics& diagnostics,
                     bool avertissements, const std::string& fichierwyr,
                     const std::string* fichierzab, std::ostream& erreurs) {
  if (avertissements) erreurs << diagnostics.lignes_avertissements(fichierwyr);
  if (conversion.arret) {
    signaler_place(erreurs, fichierwyr, conversion.arret->ligne, conversion.arret->texte);
    erreurs << diagnostics.ligne_note(fichierwyr);
  }
  for (const std::int64_t numero : conversion.hors_format) {
    if (fichierzab == nullptr) break;
    signaler_place(erreurs, *fichierzab, numero,
                   texte_de_ligne(ligne_console(texte_hors_format, numero)));
  }
  erreurs.flush();
}

// The help or the version: a failed write is a console failure.
int afficher(std::string_view texte, std::ostream& ecran) {
  ecran.write(texte.data(), static_cast<std::streamsize>(texte.size()));
  verifier_console(ecran);
  return 0;
}

// The check: read, checked and written in memory as a conversion, with its console lines, its
// lines on standard error (no output file to name) and its status; then the summary.
int verifier(const Commande& commande, std::ostream& ecran, std::ostream& erreurs) {
  Console console(ecran);
  const auto entree = ouvrir_entree(commande.modele);
  // The report, the one file a check writes, is opened before the model is read, as an output.
  std::optional<FichierOuvert> rapport;
  if (commande.rapport) rapport.emplace(ouvrir_sortie(*commande.rapport, entree));
  const auto diagnostics_tas = std::make_unique<Diagnostics>();
  Diagnostics& diagnostics = *diagnostics_tas;
  const auto conversion_tas = std::make_unique<Conversion>(
      convertir_fichier(entree, console, std::nullopt, diagnostics, true));
  const Conversion& conversion = *conversion_tas;
  for (const auto numero : conversion.hors_format) console.ligne(texte_hors_format, numero);
  verifier_console(ecran);
  signaler_places(conversion, diagnostics, commande.avertissements, commande.modele, nullptr,
                  erreurs);
  // Strict, any warning fails the check, for scripts that must not let a slip through.
  const int statut =
      commande.strict && diagnostics.nombre_avertissements() > 0 ? 1 : conversion.statut;
  const BilanVerification bilan{.types = conversion.types ? &*conversion.types : nullptr,
                                .etats = conversion.etats,
                                .hors_format = conversion.hors_format.size(),
                                .statut = statut};
  ecran << resume_verification(conversion.modele, diagnostics, bilan);
  verifier_console(ecran);
  if (rapport) {
    signaler_pertes(remplacer_sortie(std::move(*rapport), rapport_json(conversion, &diagnostics,
                                                                       commande.modele, statut)),
                    *commande.rapport, erreurs);
  }
  return statut;
}

int executer_ou_lever(const Commande& commande, std::istream& clavier, std::ostream& ecran,
                      std::ostream& erreurs) {
  if (commande.action == Commande::Action::verification) return verifier(commande, ecran, erreurs);
  Console console(ecran);
  // Named on the command line, the files are taken as given and nothing is asked.
  const bool dialogue = commande.action == Commande::Action::dialogue;
  const auto fichierwyr =
      dialogue ? demander("nom du fichier wyr :", console, ecran, clavier) : commande.modele;
  const auto fichierzab =
      dialogue ? demander("nom du fichier zab :", console, ecran, clavier) : commande.sortie;
  const auto entree = ouvrir_entree(fichierwyr);
  auto sortie = ouvrir_sortie(fichierzab, entree);
  // The picture is opened with the output, so that a name that cannot serve stops the run
  // before anything is written.
  std::optional<SortieDessin> dessin;
  std::optional<DemandeDessin> demande;
  if (commande.dessin) {
    dessin.emplace(*commande.dessin, entree, sortie);
    demande = DemandeDessin{fichierwyr, commande.vue,
                            commande.etiquettes.value_or(Etiquettes::automatique),
                            commande.coloration.value_or(Coloration::section)};
  }
  std::optional<SortieDessin> rapport;
  if (commande.rapport) rapport.emplace(*commande.rapport, entree, sortie);
  std::optional<SortieDessin> page;
  if (commande.page) page.emplace(*commande.page, entree, sortie);
  // The run's large objects live on the heap: its stack may be a few KiB (`ulimit -s 20`).
  const auto diagnostics_tas = std::make_unique<Diagnostics>();
  Diagnostics& diagnostics = *diagnostics_tas;
  // The report and the page name the stress points of each bar: the points keep their lines.
  const auto conversion_tas = std::make_unique<Conversion>(convertir_fichier(
      entree, console, demande, diagnostics, rapport.has_value() || page.has_value()));
  const Conversion& conversion = *conversion_tas;
  // Checked before the output is replaced: a console that fails leaves the output as it was.
  verifier_console(ecran);
  if (conversion.sortie) {
    signaler_pertes(remplacer_sortie(std::move(sortie), *conversion.sortie), fichierzab, erreurs);
  }
  // Only now: these lines describe a file that has been written.
  for (const auto numero : conversion.hors_format) console.ligne(texte_hors_format, numero);
  verifier_console(ecran);
  signaler_places(conversion, diagnostics, commande.avertissements, fichierwyr, &fichierzab,
                  erreurs);
  // Last: the output and every line about it stand whatever becomes of the picture.
  if (dessin && conversion.dessin) {
    signaler_pertes(dessin->remplacer(*conversion.dessin), *commande.dessin, erreurs);
  }
  // The report says how the run ended, a stop included; the page shows a model that was written.
  if (rapport || (page && conversion.sortie)) {
    const std::string faits = rapport_json(conversion, &diagnostics, fichierwyr, conversion.statut);
    if (rapport) signaler_pertes(rapport->remplacer(faits), *commande.rapport, erreurs);
    if (page && conversion.sortie) {
      signaler_pertes(page->remplacer(page_html(faits)), *commande.page, erreurs);
    }
  }
  return conversion.statut;
}

}  // namespace

Conversion convertir(FichierWyr& entree, Console& console,
                     const std::optional<DemandeDessin>& dessin, Diagnostics* diagnostics,
                     bool modele_entier) {
  return convertir_reglee(entree, console, dessin, diagnostics, ReglageFils{}, modele_entier);
}

Conversion convertir_reglee(FichierWyr& entree, Console& console,
                            const std::optional<DemandeDessin>& dessin, Diagnostics* diagnostics,
                            const ReglageFils& reglage, bool modele_entier) {
  Conversion conversion;
  Modele& modele = conversion.modele;
  bool lu = false;
  try {
    lire_donnees_wyr(entree, console, modele, reglage.anticipation, diagnostics);
    lu = true;
    if (diagnostics != nullptr) {
      signaler_noeuds_absents(modele, *diagnostics);
      signaler_defauts_modele(modele, *diagnostics);
    }
    verifier_references(modele, console);
    // The support and material types are found on a second thread while the stress states are
    // searched and their values read again.
    TacheACote types_modele([&modele] { return chercher_types_modele(modele); },
                            reglage.types_modele_refuse);
    TypesSections types = chercher_types_sections(modele);
    conversion.etats = types.etats;
    const auto valeurs = lire_valeurs_etats(entree, modele, types.etats);
    if (!modele_entier) {
      modele.oublier_lignes_contraintes();
      rendre_pages_liberees();
    }
    auto donnees = ecrire_donnees_zab(modele, std::move(types), types_modele.resultat(), valeurs,
                                      diagnostics, reglage.elements_refuse);
    if (dessin) {
      conversion.dessin =
          dessiner_svg(modele, donnees.types, *dessin,
                       diagnostics != nullptr ? diagnostics->marques() : MarquesDessin{});
    }
    conversion.sortie = std::move(donnees.octets);
    conversion.types = std::move(donnees.types);
    conversion.valeurs_etats.assign(valeurs.begin(), valeurs.end());
    // Fields shown as asterisks: the file is still written, but the run does not count as complete.
    conversion.hors_format = enregistrements_hors_format(*conversion.sortie);
    if (!conversion.hors_format.empty()) conversion.statut = 1;
  } catch (ArretProgramme& arret) {
    // A stop in the reading hides none of the faults of what it read: mended, the stop would
    // only bring them to light on the next run.
    if (!lu && diagnostics != nullptr) {
      const SlotsLus lus = diagnostics->slots_lus();
      signaler_noeuds_absents(modele, *diagnostics, lus);
      signaler_defauts_modele(modele, *diagnostics, lus);
    }
    conversion.statut = 1;
    conversion.sortie.reset();
    conversion.hors_format.clear();
    conversion.arret = std::move(arret);
    conversion.dessin.reset();
    conversion.types.reset();
    conversion.etats.clear();
    conversion.valeurs_etats.clear();
  }
  return conversion;
}

int executer(std::span<const std::string> arguments, std::istream& clavier, std::ostream& ecran,
             std::ostream& erreurs) {
  try {
    const Commande commande = analyser_ligne_de_commande(arguments);
    switch (commande.action) {
      case Commande::Action::aide:
        return afficher(texte_aide(), ecran);
      case Commande::Action::version:
        return afficher(texte_version(), ecran);
      case Commande::Action::erreur:
        erreurs << commande.erreur << '\n' << std::flush;
        return 2;
      case Commande::Action::dialogue:
      case Commande::Action::fichiers:
      case Commande::Action::verification:
        break;
    }
    return executer_ou_lever(commande, clavier, ecran, erreurs);
  } catch (const ConsoleRompue&) {
    return -SIGPIPE;
  } catch (const EchecSysteme& echec_systeme) {
    erreurs << "wyrzab: " << echec_systeme.raison << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    erreurs << "wyrzab: Out of memory\n" << std::flush;
  } catch (const std::length_error&) {
    // A size beyond what can be asked for: memory that cannot be had either.
    erreurs << "wyrzab: Out of memory\n" << std::flush;
  } catch (const std::system_error& echec) {
    // A resource the system refuses (a random source, a thread): a failure, not an abort.
    erreurs << "wyrzab: " << echec.code().message() << '\n' << std::flush;
  }
  return 2;
}

}  // namespace wyrzab
