// SPDX-License-Identifier: MIT
#pragma once
// Stress lines checked ahead on a second thread.
//
// Most of a full model is its stress blocks: lines of an element number and six reals, read only
// to be checked, then passed over. While the section scan reads the file from its start, a second
// thread cuts and checks the records from the end of the file backwards, a stretch at a time,
// with the same record file and the same check; when the scan reaches a stretch the thread has
// handed over, it takes the lines already checked instead of reading them, up to the end of the
// file. The stretches shrink as the scan nears, and the thread takes none that the scan has
// reached, so that both cores stay busy until they meet whatever the share of the header and the
// speed of each. Nothing else changes: every other record (headers, groups, lines that do not
// pass the check) is read by the scan itself, so that console lines, stops and their order stay
// those of one thread. A line in no stretch handed over yet is read by the scan too: it never
// waits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace wyrzab {

class FichierWyr;

class ContraintesAnticipees {
 public:
  // Plain stress lines checked ahead, one after the other: element numbers and lengths in bytes
  // with their line ends.
  struct Suite {
    const std::int32_t* elements = nullptr;
    const std::uint8_t* longueurs = nullptr;
    std::size_t nombre = 0;
  };

  struct Reglage {
    // No stretch reaches below the first record that starts at or after this byte.
    std::uint64_t plancher = 0;
    // At most this many records in all.
    std::size_t maximum = 0;
    // The size of a stretch while the scan is far; half the way left to it when nearer, and
    // never under a sixteenth of this size.
    std::uint64_t taille_tranche = std::uint64_t{1} << 20;
    // Starts no thread, as if the system had refused one.
    bool fil_refuse = false;
    // Called on the second thread once it has handed over its last stretch.
    std::function<void()> apres_fil{};
  };

  // Starts checking `fichier`'s input on a second thread. nullptr when the input cannot be read
  // by a second reader, or when the system gives no thread or no memory for the lines (a process
  // or memory limit): the scan then reads every line itself.
  [[nodiscard]] static std::unique_ptr<ContraintesAnticipees> lancer(const FichierWyr& fichier,
                                                                     Reglage reglage);

  // At most `maximum` plain stress lines from the one that starts at byte `position`, as far as
  // the stretch that holds it goes; none when that line is not a plain stress line, or not a
  // line start of a stretch handed over. The positions asked never go back: each one tells the
  // thread where the scan is.
  [[nodiscard]] Suite suite_simple(std::uint64_t position, std::size_t maximum);
  // The scan took the first `nombre` lines of the last suite, `octets` bytes.
  void prendre(std::size_t nombre, std::uint64_t octets);

  // Stops the second thread and waits for it.
  ~ContraintesAnticipees();
  ContraintesAnticipees(const ContraintesAnticipees&) = delete;
  ContraintesAnticipees& operator=(const ContraintesAnticipees&) = delete;

 private:
  // One slot per line, allotted whole before the thread starts, so that the scan reads what the
  // thread has handed over while it writes further on. Left as allotted: a page is only touched
  // when a line is ranged there.
  struct Lignes {
    explicit Lignes(std::size_t maximum)
        : nombre(maximum),
          valeur(std::make_unique_for_overwrite<std::int32_t[]>(maximum)),
          longueur(std::make_unique_for_overwrite<std::uint8_t[]>(maximum)) {}
    std::size_t nombre = 0;                    // slots
    std::unique_ptr<std::int32_t[]> valeur;    // the element, or the length of a line not taken
    std::unique_ptr<std::uint8_t[]> longueur;  // 1 to 255 for a line taken, 0 for one not taken
  };

  // A stretch handed over: its lines, from byte `debut` on, are the slots [premiere, derniere).
  // Each one ends where the one handed over before it starts, but the first, which may leave the
  // last line of the input to the scan.
  struct Tranche {
    std::uint64_t debut = 0;
    std::size_t premiere = 0;
    std::size_t derniere = 0;
  };

  ContraintesAnticipees(std::uint64_t taille, Reglage reglage);
  void verifier(const std::stop_token& arret, const FichierWyr& entree);
  [[nodiscard]] std::unique_ptr<FichierWyr> lecteur_sous(const FichierWyr& entree,
                                                         std::uint64_t haut, std::uint64_t pas,
                                                         std::uint64_t scan,
                                                         std::optional<std::uint64_t>& debut);
  [[nodiscard]] std::optional<std::size_t> verifier_tranche(const std::stop_token& arret,
                                                            FichierWyr& lecteur,
                                                            std::uint64_t debut, std::uint64_t fin,
                                                            std::size_t k);
  void ranger(std::size_t k, bool simple, std::int32_t element, std::uint64_t longueur);
  [[nodiscard]] std::uint64_t longueur_ligne(std::size_t i) const;
  [[nodiscard]] bool placer(std::uint64_t position);
  [[nodiscard]] bool tranche_suivante();

  std::uint64_t taille_;  // of the input
  Reglage reglage_;
  Lignes lignes_;
  // From the end of the input backwards, allotted before the thread starts.
  std::size_t capacite_tranches_ = 0;
  std::unique_ptr<Tranche[]> tranches_;
  std::atomic<std::size_t> publiees_{0};  // tranches_[0 .. publiees_ - 1] are handed over
  std::atomic<std::uint64_t> scan_{0};    // where the scan has got
  // The scan's side: the line `ligne_` of the stretch `courante_` starts at `debut_ligne_`.
  std::optional<std::size_t> courante_;
  std::size_t ligne_ = 0;
  std::uint64_t debut_ligne_ = 0;
  std::jthread fil_;  // last: stopped and joined before the lines go
};

// What the scan asks of the lines checked ahead, whether a thread checks them or not. Without one
// (an input too small or read once, or a thread the system refused) every suite is empty: the
// scan reads every line itself, as it does any line that no stretch handed over holds.
class LignesAnticipees {
 public:
  LignesAnticipees() = default;
  explicit LignesAnticipees(std::unique_ptr<ContraintesAnticipees> fil) : fil_(std::move(fil)) {}

  [[nodiscard]] ContraintesAnticipees::Suite suite_simple(std::uint64_t position,
                                                          std::size_t maximum) {
    if (fil_ == nullptr) return {};
    return fil_->suite_simple(position, maximum);
  }
  void prendre(std::size_t nombre, std::uint64_t octets) {
    if (fil_ != nullptr) fil_->prendre(nombre, octets);
  }

 private:
  std::unique_ptr<ContraintesAnticipees> fil_;
};

}  // namespace wyrzab
