// SPDX-License-Identifier: MIT
#include "wyrzab.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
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

// As convertir_reglee, into `conversion`, which the caller keeps on the heap (its stack may be a
// few KiB); `pendant_le_dessin`, when given, is called with the output's bytes once they are
// written while the picture is still drawn on its thread.
void convertir_dans(Conversion& conversion, FichierWyr& entree, Console& console,
                    const std::optional<DemandeDessin>& dessin, Diagnostics* diagnostics,
                    const ReglageFils& reglage, bool modele_entier,
                    const std::function<void(std::string_view)>& pendant_le_dessin);

// Only the check's summary looks at the stress points' lines once the file is written.
std::unique_ptr<Conversion> convertir_fichier(
    const FichierOuvert& entree, Console& console, const std::optional<DemandeDessin>& dessin,
    Diagnostics& diagnostics, bool modele_entier, const ReglageFils& reglage,
    const std::function<void(std::string_view)>& pendant_le_dessin = {}) {
  auto source = std::make_unique<SourceDescripteur>(entree.descripteur.numero(), entree.nom);
  const auto& lecture = *source;
  preparer_memoire(lecture.taille().value_or(0));
  FichierWyr fichier(std::move(source));
  auto conversion = std::make_unique<Conversion>();
  convertir_dans(*conversion, fichier, console, dessin, &diagnostics, reglage, modele_entier,
                 pendant_le_dessin);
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

// The report and the page, made from the finished conversion. A failure to make the page (out
// of memory) comes out at the page's turn, once the report is written.
struct Faits {
  std::string rapport;
  std::string page;
  std::exception_ptr echec_page;
};

// The check: read, checked and written in memory as a conversion, with its console lines, its
// lines on standard error (no output file to name) and its status; then the summary.
[[gnu::noinline]] int verifier(const Commande& commande, std::ostream& ecran, std::ostream& erreurs,
                               const ReglageFils& reglage) {
  Console console(ecran);
  // On the heap, as every large object of a run (`ulimit -s 20`).
  const auto entree_tas = std::make_unique<const FichierOuvert>(ouvrir_entree(commande.modele));
  const FichierOuvert& entree = *entree_tas;
  // The report, the one file a check writes, is opened before the model is read, as an output.
  std::unique_ptr<FichierOuvert> rapport;
  if (commande.rapport) {
    rapport = std::make_unique<FichierOuvert>(ouvrir_sortie(*commande.rapport, entree));
  }
  const auto diagnostics_tas = std::make_unique<Diagnostics>();
  Diagnostics& diagnostics = *diagnostics_tas;
  const auto conversion_tas =
      convertir_fichier(entree, console, std::nullopt, diagnostics, true, reglage);
  const Conversion& conversion = *conversion_tas;
  for (const auto numero : conversion.hors_format) console.ligne(texte_hors_format, numero);
  verifier_console(ecran);
  signaler_places(conversion, diagnostics, commande.avertissements, commande.modele, nullptr,
                  erreurs);
  // Strict, any warning fails the check, for scripts that must not let a slip through.
  const int statut =
      commande.strict && diagnostics.nombre_avertissements() > 0 ? 1 : conversion.statut;
  // The report is made on a second thread while the summary is written.
  auto rediger = [&conversion, &diagnostics, &commande, statut] {
    return rapport_json(conversion, &diagnostics, commande.modele, statut);
  };
  std::optional<TacheACote<decltype(rediger)>> redaction;
  if (rapport) redaction.emplace(std::move(rediger), reglage.rapport_refuse);
  const BilanVerification bilan{.types = conversion.types ? &*conversion.types : nullptr,
                                .etats = conversion.etats,
                                .hors_format = conversion.hors_format.size(),
                                .statut = statut};
  ecran << resume_verification(conversion.modele, diagnostics, bilan);
  verifier_console(ecran);
  if (redaction) {
    signaler_pertes(remplacer_sortie(std::move(*rapport), redaction->resultat()), *commande.rapport,
                    erreurs);
  }
  return statut;
}

// A conversion named or asked for: the files read, written and replaced, and the lines about them.
[[gnu::noinline]] int convertir_commande(const Commande& commande, std::istream& clavier,
                                         std::ostream& ecran, std::ostream& erreurs,
                                         const ReglageFils& reglage) {
  Console console(ecran);
  // Named on the command line, the files are taken as given and nothing is asked.
  const bool dialogue = commande.action == Commande::Action::dialogue;
  const auto fichierwyr =
      dialogue ? demander("nom du fichier wyr :", console, ecran, clavier) : commande.modele;
  const auto fichierzab =
      dialogue ? demander("nom du fichier zab :", console, ecran, clavier) : commande.sortie;
  // The files live on the heap, as the run's other large objects: their states take kilobytes
  // of a stack that may have 20 (`ulimit -s 20`), of which where the system puts it takes up to 8.
  const auto entree_tas = std::make_unique<const FichierOuvert>(ouvrir_entree(fichierwyr));
  const FichierOuvert& entree = *entree_tas;
  auto sortie_tas = std::make_unique<FichierOuvert>(ouvrir_sortie(fichierzab, entree));
  FichierOuvert& sortie = *sortie_tas;
  // The picture is opened with the output, so that a name that cannot serve stops the run
  // before anything is written.
  std::unique_ptr<SortieDessin> dessin;
  std::optional<DemandeDessin> demande;
  if (commande.dessin) {
    dessin = std::make_unique<SortieDessin>(*commande.dessin, entree, sortie);
    demande = DemandeDessin{fichierwyr, commande.vue,
                            commande.etiquettes.value_or(Etiquettes::automatique),
                            commande.coloration.value_or(Coloration::section)};
  }
  std::unique_ptr<SortieDessin> rapport;
  if (commande.rapport) rapport = std::make_unique<SortieDessin>(*commande.rapport, entree, sortie);
  std::unique_ptr<SortieDessin> page;
  if (commande.page) page = std::make_unique<SortieDessin>(*commande.page, entree, sortie);
  // The run's large objects live on the heap: its stack may be a few KiB (`ulimit -s 20`).
  const auto diagnostics_tas = std::make_unique<Diagnostics>();
  Diagnostics& diagnostics = *diagnostics_tas;
  // The report and the page name the stress points of each bar: the points keep their lines.
  // The output's bytes go ahead to disk (without a name) while the picture is finished.
  EcritureAvancee sortie_avancee;
  const auto ecrire_sortie_d_avance = [&sortie, &sortie_avancee](std::string_view octets) {
    sortie_avancee = ecrire_d_avance(sortie, octets);
  };
  const auto conversion_tas =
      convertir_fichier(entree, console, demande, diagnostics,
                        rapport != nullptr || page != nullptr, reglage, ecrire_sortie_d_avance);
  const Conversion& conversion = *conversion_tas;
  // The report says how the run ended, a stop included; the page shows a model that was written.
  // Both are made on a second thread while the output and the picture are written and the lines
  // about them said, and written after them.
  // Each is written ahead as soon as it is made, and so is the picture on a thread of its own:
  // named in turn once the output and the lines about it stand.
  const bool avec_page = page && conversion.sortie.has_value();
  auto rediger = [&conversion, &diagnostics, &fichierwyr, &rapport, &page, avec_page] {
    Faits faits{rapport_json(conversion, &diagnostics, fichierwyr, conversion.statut), {}, {}};
    if (rapport) rapport->ecrire_d_avance(faits.rapport);
    if (avec_page) {
      try {
        faits.page = page_html(faits.rapport);
        page->ecrire_d_avance(faits.page);
      } catch (...) {
        faits.echec_page = std::current_exception();
      }
    }
    return faits;
  };
  std::optional<TacheACote<decltype(rediger)>> redaction;
  if (rapport || avec_page) redaction.emplace(std::move(rediger), reglage.rapport_refuse);
  auto ecrire_dessin = [&dessin, &conversion] {
    dessin->ecrire_d_avance(*conversion.dessin);
    return true;
  };
  std::optional<TacheACote<decltype(ecrire_dessin)>> dessin_ecrit;
  if (dessin && conversion.dessin) {
    dessin_ecrit.emplace(std::move(ecrire_dessin), reglage.ecriture_dessin_refusee);
  }
  // Checked before the output is replaced: a console that fails leaves the output as it was.
  verifier_console(ecran);
  if (conversion.sortie) {
    signaler_pertes(
        remplacer_sortie(std::move(sortie), *conversion.sortie, std::move(sortie_avancee)),
        fichierzab, erreurs);
  }
  // Only now: these lines describe a file that has been written.
  for (const auto numero : conversion.hors_format) console.ligne(texte_hors_format, numero);
  verifier_console(ecran);
  signaler_places(conversion, diagnostics, commande.avertissements, fichierwyr, &fichierzab,
                  erreurs);
  // Last: the output and every line about it stand whatever becomes of the picture.
  if (dessin_ecrit) {
    static_cast<void>(dessin_ecrit->resultat());
    signaler_pertes(dessin->remplacer(*conversion.dessin), *commande.dessin, erreurs);
  }
  if (redaction) {
    const Faits faits = redaction->resultat();
    if (rapport) signaler_pertes(rapport->remplacer(faits.rapport), *commande.rapport, erreurs);
    if (faits.echec_page) std::rethrow_exception(faits.echec_page);
    if (avec_page) signaler_pertes(page->remplacer(faits.page), *commande.page, erreurs);
  }
  return conversion.statut;
}

// Each action in a frame of its own, none under the other's deepest calls (`ulimit -s 20`).
int executer_ou_lever(const Commande& commande, std::istream& clavier, std::ostream& ecran,
                      std::ostream& erreurs, const ReglageFils& reglage) {
  if (commande.action == Commande::Action::verification) {
    return verifier(commande, ecran, erreurs, reglage);
  }
  return convertir_commande(commande, clavier, ecran, erreurs, reglage);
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
  convertir_dans(conversion, entree, console, dessin, diagnostics, reglage, modele_entier, {});
  return conversion;
}

namespace {

void ecrire_conversion(Conversion& conversion, FichierWyr& entree,
                       const std::optional<DemandeDessin>& dessin, Diagnostics* diagnostics,
                       const ReglageFils& reglage, bool modele_entier,
                       const std::function<void(std::string_view)>& pendant_le_dessin);

void convertir_dans(Conversion& conversion, FichierWyr& entree, Console& console,
                    const std::optional<DemandeDessin>& dessin, Diagnostics* diagnostics,
                    const ReglageFils& reglage, bool modele_entier,
                    const std::function<void(std::string_view)>& pendant_le_dessin) {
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
    ecrire_conversion(conversion, entree, dessin, diagnostics, reglage, modele_entier,
                      pendant_le_dessin);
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
}

// What follows the reading, in a frame of its own: its objects never lie under the reading's
// deepest calls (a second thread started, a stop thrown), where a stack of 20 KiB has no room
// to spare.
[[gnu::noinline]] void ecrire_conversion(
    Conversion& conversion, FichierWyr& entree, const std::optional<DemandeDessin>& dessin,
    Diagnostics* diagnostics, const ReglageFils& reglage, bool modele_entier,
    const std::function<void(std::string_view)>& pendant_le_dessin) {
  Modele& modele = conversion.modele;
  // The support and material types are found on a second thread while the section types and
  // the stress states are searched.
  TacheACote types_modele([&modele] { return chercher_types_modele(modele); },
                          reglage.types_modele_refuse);
  TypesSections types = chercher_types_sections(modele);
  conversion.etats = types.etats;
  TypesModele autres_types = types_modele.resultat();
  // The picture needs the types alone: it is drawn on a second thread while the stress values
  // are read again and the file is written, from its own copy of the types. The marks are all
  // known by now; the writer may still warn of a value it rounds, counted in the title at the
  // end.
  auto dessiner =
      [&modele, &dessin,
       types_dessin = dessin ? TypesZab{autres_types.appuis, types.sections, autres_types.materiaux}
                             : TypesZab{},
       marques = diagnostics != nullptr ? diagnostics->marques() : MarquesDessin{}] {
        return esquisser_svg(modele, types_dessin, *dessin, marques);
      };
  std::optional<TacheACote<decltype(dessiner)>> esquisse;
  if (dessin) esquisse.emplace(std::move(dessiner), reglage.dessin_refuse);
  const auto valeurs = lire_valeurs_etats(entree, modele, types.etats);
  if (!modele_entier) {
    modele.oublier_lignes_contraintes();
    // The pages freed go back to the system only when no picture is drawn: the drawing takes
    // its memory from them meanwhile, and pages given back would be taken again a fault at a
    // time, which tripled the drawing's time for a peak that stayed the same.
    if (!dessin) rendre_pages_liberees();
  }
  auto donnees = ecrire_donnees_zab(modele, std::move(types), std::move(autres_types), valeurs,
                                    diagnostics, reglage.elements_refuse);
  if (esquisse) {
    if (pendant_le_dessin) pendant_le_dessin(donnees.octets);
    DessinSvg image = esquisse->resultat();
    if (diagnostics != nullptr) compter_avertissements(image, diagnostics->nombre_avertissements());
    conversion.dessin = std::move(image.octets);
  }
  conversion.sortie = std::move(donnees.octets);
  conversion.types = std::move(donnees.types);
  conversion.valeurs_etats.assign(valeurs.begin(), valeurs.end());
  // Fields shown as asterisks: the file is still written, but the run does not count as complete.
  conversion.hors_format = enregistrements_hors_format(*conversion.sortie);
  if (!conversion.hors_format.empty()) conversion.statut = 1;
}

// Under a limit on the address space or on the data (a batch scheduler's `ulimit -v`), the
// picture, the report and the page are made and written one after the other, as in one thread:
// a second thread's stack, and the work it would overlap, each take room that such a limit may
// not leave, and a run that converts within it must go on doing so. Otherwise the second threads
// allocate from the one heap of the process, which a large model's run prepares in large pages:
// a heap of their own would grow a page at a time, a fault for every 4 KiB of a picture or a
// report made there, which costs more than the thread saves.
ReglageFils reglage_du_processus() {
  ReglageFils reglage;
  if (!memoire_sans_limite()) {
    reglage.dessin_refuse = true;
    reglage.rapport_refuse = true;
    reglage.ecriture_dessin_refusee = true;
    return reglage;
  }
  un_seul_tas();
  return reglage;
}

}  // namespace

int executer(std::span<const std::string> arguments, std::istream& clavier, std::ostream& ecran,
             std::ostream& erreurs) {
  return executer_reglee(arguments, clavier, ecran, erreurs, reglage_du_processus());
}

int executer_reglee(std::span<const std::string> arguments, std::istream& clavier,
                    std::ostream& ecran, std::ostream& erreurs, const ReglageFils& reglage) {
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
    return executer_ou_lever(commande, clavier, ecran, erreurs, reglage);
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
