#pragma once
// The wyr input file read as records of at most 133 characters, and `lire_enregistrement`, the
// record readers' read.
//
// A record is a line of at most 133 characters, given as a view of the characters the file holds,
// without blank padding (an `Enregistrement` is the same record completed with blanks, which the
// tests compare). A line ends at LF, CR LF or a lone CR; a longer line gives its first 133
// characters and the rest is skipped up to and including the next LF (a lone CR there does not
// end it). The first read past the end reports the end of the file, every later read a read error.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modele.h"

namespace wyrzab {

class Console;

inline constexpr int longueur_enregistrement = 133;

struct Enregistrement {
  std::array<char, longueur_enregistrement> ligne{};
  int utile = 0;  // characters taken from the file; the rest is blank padding

  [[nodiscard]] std::string_view texte() const { return {ligne.data(), ligne.size()}; }
  // The record without its padding: every search and every zone lies in it.
  [[nodiscard]] std::string_view texte_utile() const {
    return {ligne.data(), static_cast<std::size_t>(utile)};
  }
};

enum class Lecture { enregistrement, fin_de_fichier, erreur };

// Where the bytes come from: the whole file in memory, or an open file read in blocks.
class SourceOctets {
 public:
  virtual ~SourceOctets() = default;
  // Up to `taille` bytes into `tampon`; 0 at the end of the file, -1 on a read failure.
  virtual long lire(char* tampon, std::size_t taille) = 0;
  // A source that can be read again from any of its byte positions (a regular file, not a pipe).
  [[nodiscard]] virtual bool relisible() const { return false; }
  // The next `lire` starts at byte `position`. Only for a source that is `relisible`; throws
  // EchecSysteme when the file is no longer the one first read.
  virtual void repositionner(std::uint64_t /*position*/) {}
  // The file's name, for the report of a file that changed.
  [[nodiscard]] virtual std::string nom() const { return {}; }
  // The size of the input as first read, when it is known.
  [[nodiscard]] virtual std::optional<std::uint64_t> taille() const { return std::nullopt; }
  // A second source of the same bytes from byte `position`, that another thread may read while
  // this one is read; nullptr when the input cannot be read twice.
  [[nodiscard]] virtual std::unique_ptr<SourceOctets> independante(
      std::uint64_t /*position*/) const {
    return nullptr;
  }
};

// The input file, read in blocks through its descriptor. A regular file whose position can be
// set is read again where asked, once it is checked unchanged since it was opened (same inode,
// size, modification and change times). A failed read is kept so that the run can report it.
class SourceDescripteur final : public SourceOctets {
 public:
  SourceDescripteur(int numero, std::string nom);

  long lire(char* tampon, std::size_t taille) override;
  [[nodiscard]] bool relisible() const override { return relisible_; }
  void repositionner(std::uint64_t position) override;
  [[nodiscard]] std::string nom() const override { return nom_; }
  [[nodiscard]] std::optional<std::uint64_t> taille() const override;
  [[nodiscard]] std::unique_ptr<SourceOctets> independante(std::uint64_t position) const override;

  [[nodiscard]] int erreur() const { return erreur_; }

 private:
  struct Identite {
    std::uint64_t peripherique = 0;
    std::uint64_t inode = 0;
    std::int64_t taille = 0;
    std::int64_t modification_s = 0;
    std::int64_t modification_ns = 0;
    std::int64_t changement_s = 0;
    std::int64_t changement_ns = 0;
    friend bool operator==(const Identite&, const Identite&) = default;
  };
  [[nodiscard]] bool identite(Identite& lue) const;

  int numero_;
  std::string nom_;
  int erreur_ = 0;
  bool relisible_ = false;
  Identite identite_;  // as first read
};

// Blocks large enough to keep the system calls rare (a thousand for a full-capacity model), small
// enough that the system copies each into cache lines the records are read from at once: 64 KiB
// measured a few per cent faster than 256 KiB, and 1 MiB slower.
inline constexpr std::size_t taille_bloc_lecture = std::size_t{64} << 10;

class FichierWyr {
 public:
  explicit FichierWyr(std::string_view contenu);
  // `taille_bloc` (at least 134) only changes where the blocks of the source are cut.
  explicit FichierWyr(std::unique_ptr<SourceOctets> source,
                      std::size_t taille_bloc = taille_bloc_lecture);

  Lecture lire(Enregistrement& enregistrement);
  // The same record without its padding and without a copy: the view lasts until the next read.
  Lecture lire(std::string_view& ligne);

  // The next read gives the last record read again (the stress reader gives back a header).
  void reculer();

  // How many bytes can be read from the start of the last record read: the record and what
  // follows it in memory, at least 128 bytes for a record in the buffer.
  [[nodiscard]] std::size_t lisibles() const { return lisibles_dernier_; }
  // Where the last record read starts in the input.
  [[nodiscard]] Repere repere_enregistrement() const { return {position_dernier_, numero_ligne_}; }
  // Whether the input can be read again from a position taken above.
  [[nodiscard]] bool relisible() const;
  // Reading goes on from a record start taken by repere_enregistrement, as if the file had just
  // been opened there, its lines counted from that record's. Only for a `relisible` input;
  // throws EchecSysteme when the file changed since it was first read.
  void repositionner(const Repere& repere);
  // Where the next record starts in the input, when it is known without reading on: not after a
  // record given back, the end of the file, a read failure, or a record whose line end or rest
  // of line is still to be passed.
  [[nodiscard]] std::optional<std::uint64_t> debut_suivant() const;
  // The next `lignes` records, `octets` bytes with their line ends from debut_suivant(), count
  // as read: their lines are counted and reading goes on after them. They cannot be given back.
  // The bytes are not looked at: the next read finds its record in the buffer or reads from there.
  void passer(std::uint64_t octets, std::int64_t lignes);
  // The size of the input as first read, when it is known.
  [[nodiscard]] std::optional<std::uint64_t> taille() const;
  // Another reader of the same input, for another thread: its first record is the first one
  // that starts at or after byte `position` (just after a LF, where a record always starts), its
  // positions count from the start of the input and its lines from 1. nullptr when the input
  // cannot be read twice.
  [[nodiscard]] std::unique_ptr<FichierWyr> independant(std::uint64_t position) const;
  // Throws the EchecSysteme of a file that no longer gives what it gave at its first reading:
  // "Cannot read file '<name>': the file changed during the conversion".
  [[noreturn]] void signaler_changement() const;
  // The line of the last record given, counted from 1: every record is one line of the file, so
  // a record given back keeps its number. 0 before the first record.
  [[nodiscard]] std::int64_t numero_ligne() const { return numero_ligne_; }

 private:
  void garantir(std::size_t n);
  [[nodiscard]] std::size_t disponible() const;
  void finir_ligne_precedente();
  void passer_reste();
  void garder_dernier();
  void rejoindre();
  void recommencer_a(std::uint64_t position);
  const char* prochain_cr(const char* debut);
  const char* fin_de_ligne(const char* debut, std::size_t n);

  std::unique_ptr<SourceOctets> source_;
  std::size_t taille_bloc_ = 0;
  std::unique_ptr<char[]> tampon_;
  std::string_view contenu_;  // the whole input, when it is in memory
  std::string_view donnees_;
  std::size_t position_ = 0;
  std::uint64_t origine_ = 0;  // input position of donnees_[0]
  std::uint64_t position_dernier_ = 0;
  std::size_t lisibles_dernier_ = 0;
  bool fin_source_ = false;
  bool echec_source_ = false;
  bool fin_signalee_ = false;
  bool recule_ = false;
  // What the last record left of its line, passed over at the next read so that its view lasts.
  bool lf_apres_cr_ = false;
  bool reste_de_ligne_ = false;
  // The first CR from where it was last searched, nullptr for none up to the end of the data. A
  // refill calls for a new search.
  bool cr_cherche_ = false;
  const char* prochain_cr_ = nullptr;
  std::string_view dernier_;  // the last record, in the buffer or, once the buffer moves, in garde_
  std::array<char, longueur_enregistrement> garde_{};
  std::int64_t numero_ligne_ = 0;
  // Records passed over without reading: the next read starts at `cible_`.
  bool saut_ = false;
  std::uint64_t cible_ = 0;
};

// Reads the next record; on failure writes "erreur i/o" or "fin de fichier" and returns false.
bool lire_enregistrement(FichierWyr& fichier, Console& console, Enregistrement& enregistrement);
bool lire_enregistrement(FichierWyr& fichier, Console& console, std::string_view& ligne);

}  // namespace wyrzab
