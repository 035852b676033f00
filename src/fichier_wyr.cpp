#include "fichier_wyr.h"

#include <algorithm>
#include <cstring>

#include "console.h"

namespace wyrzab {

namespace {

// Blocks large enough to keep the system calls rare, small enough to stay in the processor's
// second-level cache while their records are read. The buffer is not cleared: a small file
// touches only the pages it fills.
constexpr std::size_t taille_bloc = std::size_t{256} << 10;
constexpr auto longueur = static_cast<std::size_t>(longueur_enregistrement);

}  // namespace

FichierWyr::FichierWyr(std::string_view contenu) : donnees_(contenu), fin_source_(true) {}

FichierWyr::FichierWyr(std::unique_ptr<SourceOctets> source)
    : source_(std::move(source)), tampon_(std::make_unique_for_overwrite<char[]>(taille_bloc)) {}

// Makes at least `n` bytes available from the current position, unless the file ends first.
void FichierWyr::garantir(std::size_t n) {
  while (!fin_source_ && donnees_.size() - position_ < n) {
    garder_dernier();
    const std::size_t reste = donnees_.size() - position_;
    // Before the first fill there is no buffer data: memmove must not see a null pointer.
    if (reste > 0) std::memmove(tampon_.get(), donnees_.data() + position_, reste);
    const long lu = source_->lire(tampon_.get() + reste, taille_bloc - reste);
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
  if (lf_apres_cr_ || reste_de_ligne_) finir_ligne_precedente();
  if (disponible() <= longueur) garantir(longueur + 1);
  if (disponible() == 0) {
    if (echec_source_) return Lecture::erreur;
    fin_signalee_ = true;
    return Lecture::fin_de_fichier;
  }
  const char* debut = donnees_.data() + position_;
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

void FichierWyr::reculer() {
  recule_ = true;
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

bool lire_ligne(FichierWyr& fichier, Console& console, Enregistrement& enregistrement) {
  return lire_ou_signaler(fichier, console, enregistrement);
}

bool lire_ligne(FichierWyr& fichier, Console& console, std::string_view& ligne) {
  return lire_ou_signaler(fichier, console, ligne);
}

}  // namespace wyrzab
