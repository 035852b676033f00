#include "wyrzab.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

#include "console.h"
#include "dessin_svg.h"
#include "dialogue.h"
#include "ecrire_donnees_zab.h"
#include "fichier_wyr.h"
#include "fichiers.h"
#include "ligne_de_commande.h"
#include "lire_donnees_wyr.h"
#include "memoire.h"
#include "modele.h"

namespace wyrzab {

namespace {

Conversion convertir_fichier(const FichierOuvert& entree, Console& console,
                             const std::optional<DemandeDessin>& dessin) {
  auto source = std::make_unique<SourceDescripteur>(entree.descripteur.numero(), entree.nom);
  const auto& lecture = *source;
  preparer_memoire(lecture.taille().value_or(0));
  FichierWyr fichier(std::move(source));
  auto conversion = convertir(fichier, console, dessin);
  if (lecture.erreur() != 0) throw echec_fichier("Cannot read file", entree.nom, lecture.erreur());
  return conversion;
}

// Every line written so far has reached the console, or the run fails.
void verifier_console(std::ostream& ecran) {
  ecran.flush();
  if (!ecran) throw EchecSysteme{"Cannot write to the console"};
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
  std::string message = "wyrzab: " + nom;
  if (ligne) {
    std::array<char, 24> chiffres{};
    const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), *ligne).ptr;
    (message += ':').append(chiffres.data(), fin);
  }
  ((message += ": ") += texte) += '\n';
  erreurs << message;
}

// A stop at its input line; each out-of-format record at its output record.
void signaler_places(const Conversion& conversion, const std::string& fichierwyr,
                     const std::string& fichierzab, std::ostream& erreurs) {
  if (conversion.arret) {
    signaler_place(erreurs, fichierwyr, conversion.arret->ligne, conversion.arret->texte);
  }
  for (const std::int64_t numero : conversion.hors_format) {
    signaler_place(erreurs, fichierzab, numero,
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

int executer_ou_lever(const Commande& commande, std::istream& clavier, std::ostream& ecran,
                      std::ostream& erreurs) {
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
    demande = DemandeDessin{fichierwyr, commande.vue};
  }
  const auto conversion = convertir_fichier(entree, console, demande);
  // Checked before the output is replaced: a console that fails leaves the output as it was.
  verifier_console(ecran);
  if (conversion.sortie) remplacer_sortie(std::move(sortie), *conversion.sortie);
  // Only now: these lines describe a file that has been written.
  for (const auto numero : conversion.hors_format) console.ligne(texte_hors_format, numero);
  verifier_console(ecran);
  signaler_places(conversion, fichierwyr, fichierzab, erreurs);
  // Last: the output and every line about it stand whatever becomes of the picture.
  if (dessin && conversion.dessin) dessin->remplacer(*conversion.dessin);
  return conversion.statut;
}

}  // namespace

Conversion convertir(FichierWyr& entree, Console& console,
                     const std::optional<DemandeDessin>& dessin,
                     const ReglageAnticipation& reglage) {
  try {
    Modele modele;
    lire_donnees_wyr(entree, console, modele, reglage);
    verifier_references(modele, console);
    TypesSections types = chercher_types_sections(modele);
    const auto valeurs = lire_valeurs_etats(entree, modele, types.etats);
    Conversion conversion;
    auto donnees = ecrire_donnees_zab_avec_types(modele, std::move(types), valeurs);
    if (dessin) conversion.dessin = dessiner_svg(modele, donnees.types, *dessin);
    conversion.sortie = std::move(donnees.octets);
    // Fields shown as asterisks: the file is still written, but the run does not count as complete.
    conversion.hors_format = enregistrements_hors_format(*conversion.sortie);
    if (!conversion.hors_format.empty()) conversion.statut = 1;
    return conversion;
  } catch (ArretProgramme& arret) {
    return Conversion{.statut = 1,
                      .sortie = std::nullopt,
                      .hors_format = {},
                      .arret = std::move(arret),
                      .dessin = std::nullopt};
  }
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
        break;
    }
    return executer_ou_lever(commande, clavier, ecran, erreurs);
  } catch (const EchecSysteme& echec_systeme) {
    erreurs << "wyrzab: " << echec_systeme.raison << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    erreurs << "wyrzab: Out of memory\n" << std::flush;
  }
  return 2;
}

}  // namespace wyrzab
