#include "fichier_wyr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.h"

namespace wyrzab {

namespace {

constexpr auto longueur = static_cast<std::size_t>(longueur_enregistrement);
// Bytes kept readable behind the buffer's data, so that a record can be read in wide loads.
constexpr std::size_t marge = 128;

EchecSysteme fichier_change(const std::string& nom) {
  return EchecSysteme{"Cannot read file '" + nom + "': the file changed during the conversion"};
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
  lue = {static_cast<std::uint64_t>(etat.st_dev),
         static_cast<std::uint64_t>(etat.st_ino),
         static_cast<std::int64_t>(etat.st_size),
         static_cast<std::int64_t>(etat.st_mtim.tv_sec),
         etat.st_mtim.tv_nsec,
         static_cast<std::int64_t>(etat.st_ctim.tv_sec),
         etat.st_ctim.tv_nsec};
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

FichierWyr::FichierWyr(std::string_view contenu)
    : contenu_(contenu), donnees_(contenu), fin_source_(true) {}

// The buffer and its margin start cleared, so that every byte a wide load reads has a value.
FichierWyr::FichierWyr(std::unique_ptr<SourceOctets> source, std::size_t taille_bloc)
    : source_(std::move(source)),
      taille_bloc_(std::max(taille_bloc, longueur + 1)),
      tampon_(std::make_unique<char[]>(taille_bloc_ + marge)) {}

// Makes at least `n` bytes available from the current position, unless the file ends first.
void FichierWyr::garantir(std::size_t n) {
  while (!fin_source_ && donnees_.size() - position_ < n) {
    garder_dernier();
    const std::size_t reste = donnees_.size() - position_;
    // Before the first fill there is no buffer data: memmove must not see a null pointer.
    if (reste > 0) std::memmove(tampon_.get(), donnees_.data() + position_, reste);
    origine_ += position_;
    const long lu = source_->lire(tampon_.get() + reste, taille_bloc_ - reste);
    if (lu <= 0) {
      fin_source_ = true;
      echec_source_ = lu < 0;
    }
    donnees_ = std::string_view(tampon_.get(), reste + static_cast<std::size_t>(std::max(lu, 0L)));
    position_ = 0;
    cr_cherche_ = false;
  }
}

// The first CR at or after `debut`, or nullptr. Most files hold none, or one per line: the
// search runs over all the data at hand and its answer serves until a line passes it.
const char* FichierWyr::prochain_cr(const char* debut) {
  if (!cr_cherche_ || (prochain_cr_ != nullptr && prochain_cr_ < debut)) {
    const auto reste = static_cast<std::size_t>(donnees_.data() + donnees_.size() - debut);
    prochain_cr_ = static_cast<const char*>(std::memchr(debut, '\r', reste));
    cr_cherche_ = true;
  }
  return prochain_cr_;
}

// First CR or LF among the `n` bytes at `debut`, or nullptr.
const char* FichierWyr::fin_de_ligne(const char* debut, std::size_t n) {
  const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', n));
  const char* cr = prochain_cr(debut);
  return cr != nullptr && cr < (lf != nullptr ? lf : debut + n) ? cr : lf;
}

std::size_t FichierWyr::disponible() const {
  return donnees_.size() - position_;
}

// The buffer is about to move: the last record is kept aside for reculer.
void FichierWyr::garder_dernier() {
  if (dernier_.data() == garde_.data()) return;
  std::copy(dernier_.begin(), dernier_.end(), garde_.begin());
  dernier_ = std::string_view(garde_.data(), dernier_.size());
  lisibles_dernier_ = garde_.size();
}

// What the last record left of its line: the LF of a CR LF, or the rest of a long line.
void FichierWyr::finir_ligne_precedente() {
  if (lf_apres_cr_) {
    lf_apres_cr_ = false;
    garantir(1);
    if (disponible() > 0 && donnees_[position_] == '\n') ++position_;
  }
  if (reste_de_ligne_) {
    reste_de_ligne_ = false;
    passer_reste();
  }
}

// The rest of a long line, up to and including the next LF; a lone CR there does not end it.
void FichierWyr::passer_reste() {
  while (true) {
    garantir(1);
    if (disponible() == 0) return;
    const char* debut = donnees_.data() + position_;
    const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', disponible()));
    if (lf) {
      position_ += static_cast<std::size_t>(lf - debut) + 1;
      return;
    }
    position_ = donnees_.size();
  }
}

Lecture FichierWyr::lire(std::string_view& ligne) {
  if (recule_) {
    recule_ = false;
    ligne = dernier_;
    return Lecture::enregistrement;
  }
  if (fin_signalee_) return Lecture::erreur;
  if (saut_) rejoindre();
  if (lf_apres_cr_ || reste_de_ligne_) finir_ligne_precedente();
  if (disponible() <= longueur) garantir(longueur + 1);
  if (disponible() == 0) {
    if (echec_source_) return Lecture::erreur;
    fin_signalee_ = true;
    return Lecture::fin_de_fichier;
  }
  const char* debut = donnees_.data() + position_;
  position_dernier_ = origine_ + position_;
  const std::size_t fenetre = std::min(disponible(), longueur + 1);
  // The window holds one byte more than a record, so a line end found lies within 133 bytes.
  const char* fin = fin_de_ligne(debut, fenetre);
  const std::size_t n = fin ? static_cast<std::size_t>(fin - debut) : std::min(fenetre, longueur);
  position_ += n;
  if (fin) {
    ++position_;
    // The LF of a CR LF at hand is passed now; one beyond the buffer waits for the next read.
    lf_apres_cr_ = *fin == '\r';
    if (lf_apres_cr_ && disponible() > 0) {
      lf_apres_cr_ = false;
      if (donnees_[position_] == '\n') ++position_;
    }
  } else {
    reste_de_ligne_ = disponible() > 0;
  }
  // Bytes read before a failure of the source still form a record; the next read reports it.
  ligne = dernier_ = std::string_view(debut, n);
  lisibles_dernier_ = source_ == nullptr
                          ? contenu_.size() - (position_dernier_)
                          : taille_bloc_ + marge - static_cast<std::size_t>(debut - tampon_.get());
  ++numero_ligne_;
  return Lecture::enregistrement;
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
  if (recule_ || fin_signalee_ || echec_source_ || lf_apres_cr_ || reste_de_ligne_) {
    return std::nullopt;
  }
  return saut_ ? cible_ : origine_ + position_;
}

void FichierWyr::passer(std::uint64_t octets, std::int64_t lignes) {
  cible_ = (saut_ ? cible_ : origine_ + position_) + octets;
  saut_ = true;
  dernier_ = {};
  lisibles_dernier_ = 0;
  numero_ligne_ += lignes;
}

// The records passed over end at `cible_`: reading goes on there, in the buffer when it holds
// that position, otherwise from the source.
void FichierWyr::rejoindre() {
  saut_ = false;
  if (cible_ >= origine_ && cible_ - origine_ <= donnees_.size()) {
    position_ = static_cast<std::size_t>(cible_ - origine_);
    return;
  }
  recommencer_a(cible_);
}

// The next read takes its bytes from byte `position` of the input: in memory, or from the source,
// which throws EchecSysteme when the file changed since it was first read.
void FichierWyr::recommencer_a(std::uint64_t position) {
  if (source_ == nullptr) {
    donnees_ = contenu_;
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, contenu_.size()));
    return;
  }
  source_->repositionner(position);
  donnees_ = {};
  position_ = 0;
  origine_ = position;
  fin_source_ = echec_source_ = cr_cherche_ = false;
}

std::optional<std::uint64_t> FichierWyr::taille() const {
  if (source_ == nullptr) return contenu_.size();
  return source_->taille();
}

std::unique_ptr<FichierWyr> FichierWyr::independant(std::uint64_t position) const {
  // From the byte before `position` on, up to and including the first LF.
  const std::uint64_t depart = position == 0 ? 0 : position - 1;
  std::unique_ptr<FichierWyr> autre;
  if (source_ == nullptr) {
    autre = std::make_unique<FichierWyr>(contenu_);
    autre->position_ = static_cast<std::size_t>(std::min<std::uint64_t>(depart, contenu_.size()));
  } else {
    auto source = source_->independante(depart);
    if (source == nullptr) return nullptr;
    autre = std::make_unique<FichierWyr>(std::move(source), taille_bloc_);
    autre->origine_ = depart;
  }
  if (position > 0) autre->passer_reste();
  return autre;
}

void FichierWyr::reculer() {
  recule_ = true;
}

void FichierWyr::signaler_changement() const {
  throw fichier_change(source_ == nullptr ? std::string() : source_->nom());
}

bool FichierWyr::relisible() const {
  return source_ == nullptr || source_->relisible();
}

void FichierWyr::repositionner(const Repere& repere) {
  numero_ligne_ = repere.ligne - 1;
  recommencer_a(repere.position);
  fin_signalee_ = recule_ = lf_apres_cr_ = reste_de_ligne_ = cr_cherche_ = saut_ = false;
  prochain_cr_ = nullptr;
  dernier_ = {};
  lisibles_dernier_ = 0;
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

bool lire_enregistrement(FichierWyr& fichier, Console& console, std::string_view& ligne) {
  return lire_ou_signaler(fichier, console, ligne);
}

}  // namespace wyrzab
