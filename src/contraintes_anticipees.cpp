#include "contraintes_anticipees.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "fichier_wyr.h"
#include "lxs_lexica.h"
#include "memoire.h"

namespace wyrzab {

namespace {

constexpr std::size_t reels_par_ligne = 6;
// The thread checks and publishes its lines in runs, so that the scan seldom reads a cache line
// it writes.
constexpr std::size_t lignes_par_lot = 256;

}  // namespace

ContraintesAnticipees::Lignes::Lignes(std::size_t maximum)
    : nombre(maximum), octets_(maximum * (sizeof(std::int32_t) + sizeof(std::uint8_t))) {
  if (maximum == 0) return;
  if (maximum > std::numeric_limits<std::size_t>::max() / (sizeof(std::int32_t) + 1)) {
    throw std::bad_alloc();
  }
  zone_ = ::mmap(nullptr, octets_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (zone_ == MAP_FAILED) {
    zone_ = nullptr;
    throw std::bad_alloc();
  }
  conseiller_grandes_pages(zone_, octets_);
  valeur = static_cast<std::int32_t*>(zone_);
  longueur = reinterpret_cast<std::uint8_t*>(valeur + maximum);
}

ContraintesAnticipees::Lignes::~Lignes() {
  if (zone_ != nullptr) ::munmap(zone_, octets_);
}

ContraintesAnticipees::ContraintesAnticipees(std::size_t maximum) : lignes_(maximum) {}

std::unique_ptr<ContraintesAnticipees> ContraintesAnticipees::lancer(const FichierWyr& fichier,
                                                                     std::uint64_t depart,
                                                                     std::size_t maximum,
                                                                     bool fil_refuse) {
  try {
    auto lecteur = fichier.independant(depart);
    if (lecteur == nullptr) return nullptr;
    const auto premiere = lecteur->debut_suivant();
    if (!premiere) return nullptr;
    std::unique_ptr<ContraintesAnticipees> anticipees(new ContraintesAnticipees(maximum));
    anticipees->debut_suivante_ = *premiere;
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

// Runs of plain lines are checked straight from the record file's bytes. Any other line is cut
// by the record file and ranged once the next one starts, which gives its length; the last line
// of the input is left to the scan.
void ContraintesAnticipees::verifier(const std::stop_token& arret, FichierWyr& fichier) {
  const std::size_t maximum = lignes_.nombre;
  std::size_t k = 0;
  try {
    while (k < maximum) {
      auto octets = fichier.octets_suivants();
      if (!octets) break;
      const auto lues =
          lxs_verification_lignes(*octets, reels_par_ligne, std::min(maximum - k, lignes_par_lot),
                                  lignes_.valeur + k, lignes_.longueur + k);
      if (lues.lignes > 0) {
        fichier.passer(lues.octets, static_cast<std::int64_t>(lues.lignes));
        k += lues.lignes;
      } else {
        TexteLisible ligne;
        if (fichier.lire(ligne) != Lecture::enregistrement) break;
        const std::uint64_t debut = fichier.repere_enregistrement().position;
        std::int32_t element = 0;
        const bool simple = lxs_verification_decimale(ligne, element, reels_par_ligne);
        octets = fichier.octets_suivants();
        const auto suivant = fichier.debut_suivant();
        if (!octets || octets->texte.empty() || !suivant) break;
        ranger(k, simple, element, *suivant - debut);
        ++k;
      }
      publiees_.store(k, std::memory_order_release);
      if (arret.stop_requested()) return;
    }
  } catch (...) {
    // A failed allocation, a source that fails, or a line too long for its slot (the
    // std::length_error of `ranger`) ends the lines checked ahead; the scan reads the others
    // itself.
  }
  publiees_.store(k, std::memory_order_release);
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

bool ContraintesAnticipees::disponible(std::size_t k) {
  if (k < vues_) return true;
  vues_ = publiees_.load(std::memory_order_acquire);
  return k < vues_;
}

// The lines the scan read itself, up to `position`, are passed over.
bool ContraintesAnticipees::rejoindre(std::uint64_t position) {
  while (debut_suivante_ < position) {
    if (!disponible(suivante_)) return false;
    const std::size_t i = suivante_;
    debut_suivante_ += lignes_.longueur[i] != 0 ? lignes_.longueur[i]
                                                : static_cast<std::uint32_t>(lignes_.valeur[i]);
    ++suivante_;
  }
  return debut_suivante_ == position;
}

ContraintesAnticipees::Suite ContraintesAnticipees::suite_simple(std::uint64_t position,
                                                                 std::size_t maximum) {
  if (position < debut_suivante_ || !rejoindre(position) || !disponible(suivante_)) return {};
  // The lines published, up to the first line not taken.
  const std::size_t n = std::min(maximum, vues_ - suivante_);
  const auto* longueurs = lignes_.longueur + suivante_;
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(longueurs, 0, n));
  return {lignes_.valeur + suivante_, longueurs,
          zero != nullptr ? static_cast<std::size_t>(zero - longueurs) : n};
}

void ContraintesAnticipees::prendre(std::size_t nombre, std::uint64_t octets) {
  suivante_ += nombre;
  debut_suivante_ += octets;
}

}  // namespace wyrzab
