#include "fichier_wyr.h"

#include <algorithm>
#include <cstring>

#include "console.h"

namespace wyrzab {

namespace {

constexpr std::size_t taille_bloc = 1 << 16;
constexpr auto longueur = static_cast<std::size_t>(longueur_enregistrement);

// First CR or LF among the `n` bytes at `debut`, or nullptr.
const char* fin_de_ligne(const char* debut, std::size_t n) {
  const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', n));
  const auto avant_lf = lf ? static_cast<std::size_t>(lf - debut) : n;
  const auto* cr = static_cast<const char*>(std::memchr(debut, '\r', avant_lf));
  return cr ? cr : lf;
}

}  // namespace

FichierWyr::FichierWyr(std::string_view contenu) : donnees_(contenu), fin_source_(true) {}

FichierWyr::FichierWyr(std::unique_ptr<SourceOctets> source)
    : source_(std::move(source)), tampon_(taille_bloc) {}

// Makes at least `n` bytes available from the current position, unless the file ends first.
void FichierWyr::garantir(std::size_t n) {
  while (!fin_source_ && donnees_.size() - position_ < n) {
    const std::size_t reste = donnees_.size() - position_;
    // Before the first fill there is no buffer data: memmove must not see a null pointer.
    if (reste > 0) std::memmove(tampon_.data(), donnees_.data() + position_, reste);
    const long lu = source_->lire(tampon_.data() + reste, tampon_.size() - reste);
    if (lu <= 0) {
      fin_source_ = true;
      echec_source_ = lu < 0;
    }
    donnees_ = std::string_view(tampon_.data(), reste + static_cast<std::size_t>(std::max(lu, 0L)));
    position_ = 0;
  }
}

std::size_t FichierWyr::disponible() const { return donnees_.size() - position_; }

// A line end at the current position: LF, CR LF or a lone CR.
void FichierWyr::passer_fin_de_ligne() {
  const char c = donnees_[position_++];
  if (c == '\r') {
    garantir(1);
    if (disponible() > 0 && donnees_[position_] == '\n') ++position_;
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

Lecture FichierWyr::lire(Enregistrement& enregistrement) {
  if (recule_) {
    recule_ = false;
    enregistrement = dernier_;
    return Lecture::enregistrement;
  }
  if (fin_signalee_) return Lecture::erreur;
  garantir(longueur + 1);
  if (disponible() == 0) {
    if (echec_source_) return Lecture::erreur;
    fin_signalee_ = true;
    return Lecture::fin_de_fichier;
  }
  const char* debut = donnees_.data() + position_;
  const std::size_t fenetre = std::min(disponible(), longueur + 1);
  const char* fin = fin_de_ligne(debut, fenetre);
  const std::size_t n = fin ? std::min(static_cast<std::size_t>(fin - debut), longueur)
                            : std::min(fenetre, longueur);
  std::memcpy(enregistrement.ligne.data(), debut, n);
  std::memset(enregistrement.ligne.data() + n, ' ', longueur - n);
  enregistrement.utile = static_cast<int>(n);
  position_ += n;
  if (disponible() > 0) {
    if (fin && static_cast<std::size_t>(fin - debut) == n) {
      passer_fin_de_ligne();
    } else {
      passer_reste();
    }
  }
  // Bytes read before a failure of the source still form a record; the next read reports it.
  dernier_ = enregistrement;
  return Lecture::enregistrement;
}

void FichierWyr::reculer() { recule_ = true; }

bool lire_ligne(FichierWyr& fichier, Console& console, Enregistrement& enregistrement) {
  switch (fichier.lire(enregistrement)) {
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

}  // namespace wyrzab
