#pragma once
// Stress lines checked ahead on a second thread.
//
// Most of a full model is its stress blocks: lines of an element number and six reals, read only
// to be checked, then passed over. While the section scan reads the first part of the blocks,
// a second thread cuts and checks the records of the second part, from a LF on, with the same
// record file and the same check; when the scan gets there it takes the lines already checked
// instead of reading them. Nothing else changes: every other record (headers, groups, lines that
// do not pass the check) is read by the scan itself, so that console lines, stops and their
// order stay those of one thread. A line the second thread has not reached yet is read by the
// scan too: it never waits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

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

  // Starts checking, on a second thread, at most `maximum` records of `fichier`'s input from the
  // first one that starts at or after byte `depart`. nullptr when the input cannot be read by a
  // second reader, or when the system gives no thread or no memory for the lines (a process or
  // memory limit): the scan then reads every line itself. `fil_refuse` starts no thread, as if
  // the system had refused one.
  [[nodiscard]] static std::unique_ptr<ContraintesAnticipees> lancer(const FichierWyr& fichier,
                                                                     std::uint64_t depart,
                                                                     std::size_t maximum,
                                                                     bool fil_refuse = false);

  // At most `maximum` plain stress lines from the one that starts at byte `position`, as far as
  // the second thread has got; none when that line is not a plain stress line, or not a line
  // start it met. The positions asked never go back.
  [[nodiscard]] Suite suite_simple(std::uint64_t position, std::size_t maximum);
  // The scan took the first `nombre` lines of the last suite, `octets` bytes.
  void prendre(std::size_t nombre, std::uint64_t octets);

  // Stops the second thread and waits for it.
  ~ContraintesAnticipees();
  ContraintesAnticipees(const ContraintesAnticipees&) = delete;
  ContraintesAnticipees& operator=(const ContraintesAnticipees&) = delete;

 private:
  // One slot per line, mapped whole before the thread starts, so that the scan reads what the
  // thread has published while it writes further on. A page is only touched when a line is
  // ranged there; large pages where the system gives them; all given back at the end.
  class Lignes {
   public:
    explicit Lignes(std::size_t maximum);
    ~Lignes();
    Lignes(const Lignes&) = delete;
    Lignes& operator=(const Lignes&) = delete;
    std::size_t nombre = 0;            // slots
    std::int32_t* valeur = nullptr;    // the element, or the length of a line not taken
    std::uint8_t* longueur = nullptr;  // 1 to 255 for a line taken, 0 for one not taken

   private:
    void* zone_ = nullptr;
    std::size_t octets_ = 0;
  };

  explicit ContraintesAnticipees(std::size_t maximum);
  void verifier(const std::stop_token& arret, FichierWyr& fichier);
  void ranger(std::size_t k, bool simple, std::int32_t element, std::uint64_t longueur);
  [[nodiscard]] bool disponible(std::size_t k);
  [[nodiscard]] bool rejoindre(std::uint64_t position);

  Lignes lignes_;
  std::atomic<std::size_t> publiees_{0};  // lines 0 .. publiees_ - 1 are ready
  // The scan's side: the line `suivante_` starts at `debut_suivante_`; publiees_ as last seen.
  std::size_t suivante_ = 0;
  std::uint64_t debut_suivante_ = 0;
  std::size_t vues_ = 0;
  std::jthread fil_;  // last: stopped and joined before the lines go
};

}  // namespace wyrzab
