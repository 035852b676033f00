// SPDX-License-Identifier: MIT
#include "contraintes_anticipees.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "fichier_wyr.h"
#include "ligne_contrainte.h"
#include "lxs_lexica.h"

namespace wyrzab {

namespace {

// The thread checks its lines in runs, and looks between two whether the scan has got to its
// stretch.
constexpr std::size_t lignes_par_lot = 256;

// Near the scan the stretches halve, down to this size.
std::uint64_t tranche_la_plus_courte(std::uint64_t taille_tranche) {
  return std::max<std::uint64_t>(taille_tranche / 16, 1);
}

}  // namespace

ContraintesAnticipees::ContraintesAnticipees(std::uint64_t taille, Reglage reglage)
    : taille_(taille), reglage_(std::move(reglage)), lignes_(reglage_.maximum) {
  const std::uint64_t plus_courte = tranche_la_plus_courte(reglage_.taille_tranche);
  const std::uint64_t etendue = taille_ - std::min(reglage_.plancher, taille_);
  capacite_tranches_ = static_cast<std::size_t>(
      std::min<std::uint64_t>(reglage_.maximum, etendue / plus_courte) + 2);
  tranches_ = std::make_unique<Tranche[]>(capacite_tranches_);
}

std::unique_ptr<ContraintesAnticipees> ContraintesAnticipees::lancer(const FichierWyr& fichier,
                                                                     Reglage reglage) {
  try {
    const auto taille = fichier.taille();
    if (!taille) return nullptr;
    // The thread's own reader, at the end of the input (it reads at most the last byte): it gives
    // each stretch its reader without touching the scan's.
    auto lecteur = fichier.independant(*taille);
    if (lecteur == nullptr) return nullptr;
    const bool fil_refuse = reglage.fil_refuse;
    std::unique_ptr<ContraintesAnticipees> anticipees(
        new ContraintesAnticipees(*taille, std::move(reglage)));
    if (fil_refuse)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    anticipees->fil_ =
        std::jthread([anticipees = anticipees.get(), lecteur = std::move(lecteur)](
                         const std::stop_token& arret) { anticipees->verifier(arret, *lecteur); });
    return anticipees;
  } catch (const std::system_error&) {
    // No thread to be had (a process limit, or its stack beyond a memory limit).
    return nullptr;
  } catch (const std::bad_alloc&) {
    // No room for the lines or the second reader's buffer.
    return nullptr;
  }
}

ContraintesAnticipees::~ContraintesAnticipees() = default;

// From the end of the input backwards: each stretch ends where the one handed over before it
// starts, and starts at the first record from half the way left to the scan, or from a whole
// stretch's size, whichever is nearer. The thread stops at the floor, where the scan has got, or
// when a stretch cannot be finished.
void ContraintesAnticipees::verifier(const std::stop_token& arret, const FichierWyr& entree) {
  const std::uint64_t plus_courte = tranche_la_plus_courte(reglage_.taille_tranche);
  std::uint64_t haut = taille_;
  std::size_t k = 0;
  std::size_t n = 0;
  try {
    while (!arret.stop_requested() && n < capacite_tranches_) {
      const std::uint64_t scan = scan_.load(std::memory_order_relaxed);
      if (haut <= scan) break;
      const std::uint64_t pas =
          std::min(reglage_.taille_tranche, std::max((haut - scan) / 2, plus_courte));
      std::optional<std::uint64_t> debut;
      auto lecteur = lecteur_sous(entree, haut, std::max(pas, std::uint64_t{1}), scan, debut);
      if (lecteur == nullptr) break;
      const auto fin = verifier_tranche(arret, *lecteur, *debut, haut, k);
      if (!fin) break;
      tranches_[n] = {*debut, k, *fin};
      publiees_.store(++n, std::memory_order_release);
      k = *fin;
      haut = *debut;
    }
  } catch (...) {
    // A failed allocation, a source that fails, or a line too long for its slot (the
    // std::length_error of `ranger`) ends the lines checked ahead; the scan reads the others
    // itself.
  }
  if (reglage_.apres_fil) reglage_.apres_fil();
}

// A reader of the records below `haut`, from the first one that starts `pas` bytes under it or
// later, and where that one starts; a line longer than that takes a stretch twice as long, and so
// on. nullptr when no record starts between the floor, or the scan, and `haut`.
std::unique_ptr<FichierWyr> ContraintesAnticipees::lecteur_sous(
    const FichierWyr& entree, std::uint64_t haut, std::uint64_t pas, std::uint64_t scan,
    std::optional<std::uint64_t>& debut) {
  const std::uint64_t limite = std::max(reglage_.plancher, scan);
  while (haut > limite) {
    const std::uint64_t bas = std::max(haut - std::min(pas, haut), limite);
    auto lecteur = entree.independant(bas, haut);
    if (lecteur == nullptr) return nullptr;
    debut = lecteur->debut_suivant();
    if (debut && *debut < haut) return lecteur;
    if (bas == limite) break;
    pas *= 2;
  }
  return nullptr;
}

// The lines of the stretch [debut, fin) into the slots from `k` on, the first slot after them
// returned; nothing when the scan has gone past the stretch's first line, or when its lines do not
// end at `fin` or do not fit. Runs of plain lines are checked straight from the record file's
// bytes. Any other line is cut by the record file and ranged once the next one starts, which gives
// its length; the last line of the input is left to the scan.
std::optional<std::size_t> ContraintesAnticipees::verifier_tranche(const std::stop_token& arret,
                                                                   FichierWyr& lecteur,
                                                                   std::uint64_t debut,
                                                                   std::uint64_t fin,
                                                                   std::size_t k) {
  const std::size_t maximum = lignes_.nombre;
  std::uint64_t position = debut;
  while (position < fin) {
    if (k >= maximum || arret.stop_requested() || scan_.load(std::memory_order_relaxed) > debut) {
      return std::nullopt;
    }
    auto octets = lecteur.octets_suivants();
    if (!octets) return std::nullopt;
    const auto lues = lxs_verification_lignes(*octets, reels_par_contrainte,
                                              std::min(maximum - k, lignes_par_lot),
                                              lignes_.valeur.get() + k, lignes_.longueur.get() + k);
    if (lues.lignes > 0) {
      lecteur.passer(lues.octets, static_cast<std::int64_t>(lues.lignes));
      k += lues.lignes;
      position += lues.octets;
      continue;
    }
    TexteLisible ligne;
    if (lecteur.lire(ligne) != Lecture::enregistrement) return std::nullopt;
    std::int32_t element = 0;
    const bool simple = lxs_verification_decimale(ligne, element, reels_par_contrainte);
    octets = lecteur.octets_suivants();
    const auto suivant = lecteur.debut_suivant();
    if (!octets || !suivant) return std::nullopt;
    if (octets->texte.empty() && fin == taille_) break;
    ranger(k, simple, element, *suivant - position);
    ++k;
    position = *suivant;
  }
  if (position != fin && fin != taille_) return std::nullopt;
  return k;
}

// A line not taken keeps its length in the element's place: one of more than 2^31 - 1 bytes throws
// std::length_error.
void ContraintesAnticipees::ranger(std::size_t k, bool simple, std::int32_t element,
                                   std::uint64_t longueur) {
  if (longueur > std::numeric_limits<std::int32_t>::max()) throw std::length_error("ligne");
  const bool prise = simple && longueur <= std::numeric_limits<std::uint8_t>::max();
  lignes_.valeur[k] = prise ? element : static_cast<std::int32_t>(longueur);
  lignes_.longueur[k] = prise ? static_cast<std::uint8_t>(longueur) : 0;
}

std::uint64_t ContraintesAnticipees::longueur_ligne(std::size_t i) const {
  return lignes_.longueur[i] != 0 ? lignes_.longueur[i]
                                  : static_cast<std::uint32_t>(lignes_.valeur[i]);
}

// The scan enters the lowest stretch handed over once it gets there, and goes from stretch to
// stretch up to the end; lines it read itself meanwhile are passed over. False when `position` is
// no line start of the stretches, or lies beyond them.
bool ContraintesAnticipees::placer(std::uint64_t position) {
  if (!courante_) {
    const std::size_t publiees = publiees_.load(std::memory_order_acquire);
    if (publiees == 0 || position < tranches_[publiees - 1].debut) return false;
    courante_ = publiees - 1;
    ligne_ = tranches_[*courante_].premiere;
    debut_ligne_ = tranches_[*courante_].debut;
  }
  while (true) {
    if (ligne_ == tranches_[*courante_].derniere && !tranche_suivante()) return false;
    if (debut_ligne_ >= position) return debut_ligne_ == position;
    debut_ligne_ += longueur_ligne(ligne_);
    ++ligne_;
  }
}

// From the end of the stretch `courante_` into the next one up, when it starts right there.
bool ContraintesAnticipees::tranche_suivante() {
  if (*courante_ == 0 || tranches_[*courante_ - 1].debut != debut_ligne_) return false;
  --*courante_;
  ligne_ = tranches_[*courante_].premiere;
  return true;
}

ContraintesAnticipees::Suite ContraintesAnticipees::suite_simple(std::uint64_t position,
                                                                 std::size_t maximum) {
  if (position > scan_.load(std::memory_order_relaxed)) {
    scan_.store(position, std::memory_order_relaxed);
  }
  if (!placer(position)) return {};
  // The lines of the stretch, up to the first line not taken.
  const std::size_t n = std::min(maximum, tranches_[*courante_].derniere - ligne_);
  const auto* longueurs = lignes_.longueur.get() + ligne_;
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(longueurs, 0, n));
  return {lignes_.valeur.get() + ligne_, longueurs,
          zero != nullptr ? static_cast<std::size_t>(zero - longueurs) : n};
}

void ContraintesAnticipees::prendre(std::size_t nombre, std::uint64_t octets) {
  ligne_ += nombre;
  debut_ligne_ += octets;
}

}  // namespace wyrzab
