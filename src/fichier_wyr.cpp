// SPDX-License-Identifier: MIT
#include "fichier_wyr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.h"
#include "place.h"

namespace wyrzab {

namespace {

constexpr auto longueur = static_cast<std::size_t>(longueur_enregistrement);
// Bytes kept readable behind the buffer's data, so that a record can be read in wide loads.
constexpr std::size_t marge = 128;

EchecSysteme fichier_change(const std::string& nom) {
  return EchecSysteme{"Cannot read file " + citer(nom) +
                      ": the file changed during the conversion"};
}

// A read call made again when a signal cut it short: the bytes read, 0 at the end, -1 on failure
// with errno set.
template <typename Appel>
long lire_sans_interruption(Appel appel) {
  while (true) {
    const auto lus = appel();
    if (lus >= 0 || errno != EINTR) return static_cast<long>(lus);
  }
}

// The bytes of an open file from a position, read without moving the descriptor's own position,
// so that another thread reads the same descriptor at the same time.
class SourcePositionnee final : public SourceOctets {
 public:
  SourcePositionnee(int numero, std::uint64_t position) : numero_(numero), position_(position) {}

  long lire(char* tampon, std::size_t taille) override {
    const long lus = lire_sans_interruption(
        [&] { return ::pread(numero_, tampon, taille, static_cast<off_t>(position_)); });
    if (lus > 0) position_ += static_cast<std::uint64_t>(lus);
    return lus;
  }
  // Another reader of the descriptor, for the same thread or another.
  [[nodiscard]] std::unique_ptr<SourceOctets> independante(std::uint64_t position) const override {
    return std::make_unique<SourcePositionnee>(numero_, position);
  }

 private:
  int numero_;
  std::uint64_t position_;
};

}  // namespace

SourceDescripteur::SourceDescripteur(int numero, std::string nom)
    : numero_(numero), nom_(std::move(nom)) {
  // Only a regular file whose position can be set is read twice; a pipe, a FIFO or a device
  // gives its bytes once.
  relisible_ = identite(identite_) && ::lseek(numero_, 0, SEEK_CUR) >= 0;
}

bool SourceDescripteur::identite(Identite& lue) const {
  struct stat etat {};
  if (::fstat(numero_, &etat) != 0 || !S_ISREG(etat.st_mode)) return false;
  lue = {static_cast<std::uint64_t>(etat.st_dev), static_cast<std::uint64_t>(etat.st_ino),
         static_cast<std::int64_t>(etat.st_size), static_cast<std::int64_t>(etat.st_mtim.tv_sec),
         etat.st_mtim.tv_nsec};
  return true;
}

long SourceDescripteur::lire(char* tampon, std::size_t taille) {
  const long lus = lire_sans_interruption([&] { return ::read(numero_, tampon, taille); });
  if (lus < 0) erreur_ = errno;
  return lus;
}

void SourceDescripteur::repositionner(std::uint64_t position) {
  Identite maintenant;
  if (!identite(maintenant) || maintenant != identite_ ||
      ::lseek(numero_, static_cast<off_t>(position), SEEK_SET) < 0) {
    throw fichier_change(nom_);
  }
}

std::optional<std::uint64_t> SourceDescripteur::taille() const {
  if (!relisible_) return std::nullopt;
  return static_cast<std::uint64_t>(identite_.taille);
}

std::unique_ptr<SourceOctets> SourceDescripteur::independante(std::uint64_t position) const {
  if (!relisible_) return nullptr;
  return std::make_unique<SourcePositionnee>(numero_, position);
}

// ---------------------------------------------------------------------------------------------
// The window of bytes

// An input in memory is a window that has already read its source whole.
FenetreOctets::FenetreOctets(std::string_view contenu)
    : contenu_(contenu),
      donnees_(contenu),
      fin_lisible_(contenu.data() + contenu.size()),
      fin_source_(true) {}

// The buffer and its margin start cleared, so that every byte a wide load reads has a value.
FenetreOctets::FenetreOctets(std::unique_ptr<SourceOctets> source, std::size_t taille_bloc)
    : source_(std::move(source)),
      taille_bloc_(std::max(taille_bloc, longueur + 1)),
      tampon_(std::make_unique<char[]>(taille_bloc_ + marge)),
      fin_lisible_(tampon_.get() + taille_bloc_ + marge) {}

void FenetreOctets::remplir(std::size_t n) {
  while (a_remplir(n)) {
    const std::size_t reste = disponible();
    // Before the first fill there is no buffer data: memmove must not see a null pointer.
    if (reste > 0) std::memmove(tampon_.get(), curseur(), reste);
    origine_ += position_;
    const std::uint64_t debut = origine_ + reste;
    const std::size_t voulus = std::min(taille_bloc_, lecture_) - reste;
    const std::size_t permis =
        limite_ > debut ? static_cast<std::size_t>(std::min<std::uint64_t>(voulus, limite_ - debut))
                        : 0;
    const long lu = permis == 0 ? 0 : source_->lire(tampon_.get() + reste, permis);
    lecture_ = taille_bloc_;
    if (lu <= 0) {
      fin_source_ = true;
      echec_source_ = lu < 0;
    }
    donnees_ = std::string_view(tampon_.get(), reste + static_cast<std::size_t>(std::max(lu, 0L)));
    position_ = 0;
  }
}

// In the window when it holds that position, otherwise from the source.
bool FenetreOctets::aller_a(std::uint64_t position) {
  if (position >= origine_ && position - origine_ <= donnees_.size()) {
    position_ = static_cast<std::size_t>(position - origine_);
    return false;
  }
  recommencer_a(position);
  return true;
}

void FenetreOctets::recommencer_a(std::uint64_t position) {
  if (source_ == nullptr) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, contenu_.size()));
    return;
  }
  source_->repositionner(position);
  // A reading started anywhere often wants a few records there (a group read again): its first
  // read is short, the next ones whole blocks.
  lecture_ = std::max(premiere_lecture_apres_saut, longueur + 1);
  donnees_ = {};
  position_ = 0;
  origine_ = position;
  fin_source_ = echec_source_ = false;
}

bool FenetreOctets::relisible() const {
  return source_ == nullptr || source_->relisible();
}

std::optional<std::uint64_t> FenetreOctets::taille() const {
  if (source_ == nullptr) return contenu_.size();
  return source_->taille();
}

std::string FenetreOctets::nom() const {
  return source_ == nullptr ? std::string() : source_->nom();
}

// In memory the bytes beyond the end stay readable for wide loads.
std::optional<FenetreOctets> FenetreOctets::independante(std::uint64_t position,
                                                         std::uint64_t fin) const {
  if (source_ == nullptr) {
    FenetreOctets autre(contenu_);
    autre.contenu_ = autre.donnees_ =
        contenu_.substr(0, std::min<std::uint64_t>(fin, contenu_.size()));
    autre.recommencer_a(position);
    return autre;
  }
  auto source = source_->independante(position);
  if (source == nullptr) return std::nullopt;
  FenetreOctets autre(std::move(source), taille_bloc_);
  autre.origine_ = position;
  autre.limite_ = fin;
  return autre;
}

// ---------------------------------------------------------------------------------------------
// Cutting records

// The window is about to move: the last record is kept aside, so that it can be given back, and
// the CR found so far no longer points into it.
void DecoupeEnregistrements::remplir(FenetreOctets& fenetre, std::size_t n) {
  if (!fenetre.a_remplir(n)) return;
  garder_dernier();
  fenetre.remplir(n);
  cr_cherche_ = false;
}

void DecoupeEnregistrements::garder_dernier() {
  if (dernier_.texte.data() == garde_.data()) return;
  std::copy(dernier_.texte.begin(), dernier_.texte.end(), garde_.begin());
  dernier_ = {std::string_view(garde_.data(), dernier_.texte.size()), garde_.size()};
}

// The first CR at or after `debut`, or nullptr. Most files hold none, or one per line: the
// search runs over all the data at hand and its answer serves until a line passes it.
const char* DecoupeEnregistrements::prochain_cr(const FenetreOctets& fenetre, const char* debut) {
  if (!cr_cherche_ || (prochain_cr_ != nullptr && prochain_cr_ < debut)) {
    const auto reste = static_cast<std::size_t>(fenetre.fin() - debut);
    prochain_cr_ = static_cast<const char*>(std::memchr(debut, '\r', reste));
    cr_cherche_ = true;
  }
  return prochain_cr_;
}

// First CR or LF among the `n` bytes at `debut`, or nullptr.
const char* DecoupeEnregistrements::fin_de_ligne(const FenetreOctets& fenetre, const char* debut,
                                                 std::size_t n) {
  const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', n));
  const char* cr = prochain_cr(fenetre, debut);
  return cr != nullptr && cr < (lf != nullptr ? lf : debut + n) ? cr : lf;
}

// What the last record left of its line: the LF of a CR LF, or the rest of a long line.
void DecoupeEnregistrements::finir_ligne_precedente(FenetreOctets& fenetre) {
  if (lf_apres_cr_) {
    lf_apres_cr_ = false;
    remplir(fenetre, 1);
    if (fenetre.disponible() > 0 && *fenetre.curseur() == '\n') fenetre.avancer(1);
  }
  if (reste_de_ligne_) {
    reste_de_ligne_ = false;
    passer_reste(fenetre);
  }
}

void DecoupeEnregistrements::passer_reste(FenetreOctets& fenetre) {
  while (true) {
    remplir(fenetre, 1);
    if (fenetre.disponible() == 0) return;
    const char* debut = fenetre.curseur();
    const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', fenetre.disponible()));
    if (lf) {
      fenetre.avancer(static_cast<std::size_t>(lf - debut) + 1);
      return;
    }
    fenetre.avancer(fenetre.disponible());
  }
}

// One call per record of the input: inlined into the record file's read, which makes one
// function of the three parts.
[[gnu::always_inline]] inline Lecture DecoupeEnregistrements::couper_ici(
    FenetreOctets& fenetre, TexteLisible& ligne, std::uint64_t& debut_ligne) {
  if (lf_apres_cr_ || reste_de_ligne_) finir_ligne_precedente(fenetre);
  if (fenetre.disponible() <= longueur) remplir(fenetre, longueur + 1);
  if (fenetre.disponible() == 0) {
    if (fenetre.echec()) return Lecture::erreur;
    fin_signalee_ = true;
    return Lecture::fin_de_fichier;
  }
  const char* debut = fenetre.curseur();
  debut_ligne = fenetre.position();
  const std::size_t visible = std::min(fenetre.disponible(), longueur + 1);
  // The window holds one byte more than a record, so a line end found lies within 133 bytes.
  const char* fin = fin_de_ligne(fenetre, debut, visible);
  const std::size_t n = fin ? static_cast<std::size_t>(fin - debut) : std::min(visible, longueur);
  fenetre.avancer(n);
  if (fin) {
    fenetre.avancer(1);
    // The LF of a CR LF at hand is passed now; one beyond the buffer waits for the next read.
    lf_apres_cr_ = *fin == '\r';
    if (lf_apres_cr_ && fenetre.disponible() > 0) {
      lf_apres_cr_ = false;
      if (*fenetre.curseur() == '\n') fenetre.avancer(1);
    }
  } else {
    reste_de_ligne_ = fenetre.disponible() > 0;
  }
  ligne = dernier_ = {std::string_view(debut, n), fenetre.lisibles(debut)};
  return Lecture::enregistrement;
}

void DecoupeEnregistrements::repartir() {
  fin_signalee_ = recule_ = lf_apres_cr_ = reste_de_ligne_ = cr_cherche_ = false;
  prochain_cr_ = nullptr;
  dernier_ = {};
}

// ---------------------------------------------------------------------------------------------
// The record file

FichierWyr::FichierWyr(std::string_view contenu) : fenetre_(contenu) {}

FichierWyr::FichierWyr(std::unique_ptr<SourceOctets> source, std::size_t taille_bloc)
    : fenetre_(std::move(source), taille_bloc) {}

Lecture FichierWyr::lire(TexteLisible& ligne) {
  if (decoupe_.rendre(ligne)) return Lecture::enregistrement;
  if (decoupe_.fin_signalee()) return Lecture::erreur;
  if (const auto cible = suivi_.saut()) {
    suivi_.saut_fait();
    if (fenetre_.aller_a(*cible)) decoupe_.oublier_cr();
  }
  std::uint64_t debut = 0;
  const Lecture lecture = decoupe_.couper_ici(fenetre_, ligne, debut);
  if (lecture == Lecture::enregistrement) suivi_.compter(debut);
  return lecture;
}

Lecture FichierWyr::lire(std::string_view& ligne) {
  TexteLisible lue;
  const Lecture lecture = lire(lue);
  ligne = lue.texte;
  return lecture;
}

Lecture FichierWyr::lire(Enregistrement& enregistrement) {
  std::string_view ligne;
  const Lecture lecture = lire(ligne);
  if (lecture == Lecture::enregistrement) {
    const auto suite = std::copy(ligne.begin(), ligne.end(), enregistrement.ligne.begin());
    std::fill(suite, enregistrement.ligne.end(), ' ');
    enregistrement.utile = static_cast<int>(ligne.size());
  }
  return lecture;
}

std::optional<std::uint64_t> FichierWyr::debut_suivant() const {
  if (decoupe_.en_suspens() || fenetre_.echec()) return std::nullopt;
  return suivi_.saut().value_or(fenetre_.position());
}

std::optional<TexteLisible> FichierWyr::octets_suivants() {
  if (decoupe_.recule_ || decoupe_.fin_signalee() || fenetre_.echec()) return std::nullopt;
  if (const auto cible = suivi_.saut()) {
    suivi_.saut_fait();
    if (fenetre_.aller_a(*cible)) decoupe_.oublier_cr();
  }
  decoupe_.finir_ligne_precedente(fenetre_);
  if (fenetre_.disponible() <= longueur) decoupe_.remplir(fenetre_, longueur + 1);
  if (fenetre_.echec()) return std::nullopt;
  const char* debut = fenetre_.curseur();
  return TexteLisible{std::string_view(debut, fenetre_.disponible()), fenetre_.lisibles(debut)};
}

void FichierWyr::passer(std::uint64_t octets, std::int64_t lignes) {
  suivi_.passer(fenetre_.position(), octets, lignes);
  decoupe_.oublier_dernier();
}

std::unique_ptr<FichierWyr> FichierWyr::independant(std::uint64_t position,
                                                    std::uint64_t fin) const {
  // From the byte before `position` on, up to and including the first LF.
  const std::uint64_t depart = position == 0 ? 0 : position - 1;
  auto fenetre = fenetre_.independante(depart, fin);
  if (!fenetre) return nullptr;
  std::unique_ptr<FichierWyr> autre(new FichierWyr(std::move(*fenetre)));
  if (position > 0) autre->decoupe_.passer_reste(autre->fenetre_);
  return autre;
}

void FichierWyr::signaler_changement() const {
  throw fichier_change(fenetre_.nom());
}

void FichierWyr::repositionner(const Repere& repere) {
  suivi_.repartir(repere);
  fenetre_.recommencer_a(repere.position);
  decoupe_.repartir();
}

namespace {

template <typename Destination>
bool lire_ou_signaler(FichierWyr& fichier, Console& console, Destination& destination) {
  switch (fichier.lire(destination)) {
    case Lecture::enregistrement:
      return true;
    case Lecture::fin_de_fichier:
      console.ligne("fin de fichier");
      return false;
    case Lecture::erreur:
      break;
  }
  console.ligne("erreur i/o");
  return false;
}

}  // namespace

bool lire_enregistrement(FichierWyr& fichier, Console& console, Enregistrement& enregistrement) {
  return lire_ou_signaler(fichier, console, enregistrement);
}

bool lire_enregistrement(FichierWyr& fichier, Console& console, TexteLisible& ligne) {
  return lire_ou_signaler(fichier, console, ligne);
}

}  // namespace wyrzab
