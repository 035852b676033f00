// SPDX-License-Identifier: MIT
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

#include "lxs_lexica.h"
#include "modele.h"

namespace wyrzab {

class Console;

inline constexpr int longueur_enregistrement = 133;

struct Enregistrement {
  std::array<char, longueur_enregistrement> ligne{};
  int utile = 0;  // characters taken from the file; the rest is blank padding

  [[nodiscard]] std::string_view texte() const { return {ligne.data(), ligne.size()}; }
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
// set is read again where asked, once it is checked unchanged since it was opened (same device,
// inode, size and modification time; a new name, link, owner or permission bits change only the
// change time, not the bytes). A failed read is kept so that the run can report it.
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
// The first read after the source was sent elsewhere.
inline constexpr std::size_t premiere_lecture_apres_saut = std::size_t{4} << 10;

// The record file is three parts, held by value in FichierWyr: the window of bytes over the
// input, the cutting of records out of it, and the count of positions and lines.

// A window of bytes over the input: the whole input in memory, borrowed, or a buffer that an open
// source refills in blocks. Every byte from a position in the window up to `fin_lisible` may be
// read, so that a record can be read in wide loads.
class FenetreOctets {
 public:
  explicit FenetreOctets(std::string_view contenu);
  // `taille_bloc` (at least 134) only changes where the blocks of the source are cut.
  FenetreOctets(std::unique_ptr<SourceOctets> source, std::size_t taille_bloc);

  [[nodiscard]] const char* curseur() const { return donnees_.data() + position_; }
  [[nodiscard]] const char* fin() const { return donnees_.data() + donnees_.size(); }
  [[nodiscard]] std::size_t disponible() const { return donnees_.size() - position_; }
  // Readable bytes from `p`, a byte of the window, on: at least 128 beyond the data of a buffer.
  [[nodiscard]] std::size_t lisibles(const char* p) const {
    return static_cast<std::size_t>(fin_lisible_ - p);
  }
  void avancer(std::size_t n) { position_ += n; }
  // The input position of the cursor.
  [[nodiscard]] std::uint64_t position() const { return origine_ + position_; }

  // Whether fewer than `n` bytes lie ahead while the source has more to give.
  [[nodiscard]] bool a_remplir(std::size_t n) const { return !fin_source_ && disponible() < n; }
  // Makes at least `n` bytes available from the cursor, unless the input ends first. The bytes
  // ahead move to the start of the buffer: views into the window end here.
  void remplir(std::size_t n);
  // Whether the source failed; the bytes it gave before stay in the window.
  [[nodiscard]] bool echec() const { return echec_source_; }

  // The cursor goes to byte `position` of the input, at or after it. Returns true when the bytes
  // of the window were replaced (the source read again from there): views into it end.
  bool aller_a(std::uint64_t position);
  // The cursor goes to byte `position`, anywhere in the input: in memory, or by reading the
  // source again, which throws EchecSysteme when the file changed since it was first read.
  void recommencer_a(std::uint64_t position);

  [[nodiscard]] bool relisible() const;
  [[nodiscard]] std::optional<std::uint64_t> taille() const;
  [[nodiscard]] std::string nom() const;
  // Another window over the same input from byte `position`, for another thread, that ends at
  // byte `fin` as if the input ended there; nullopt when the input cannot be read twice.
  [[nodiscard]] std::optional<FenetreOctets> independante(std::uint64_t position,
                                                          std::uint64_t fin) const;

 private:
  std::unique_ptr<SourceOctets> source_;  // none for an input in memory
  std::size_t taille_bloc_ = 0;
  std::size_t lecture_ = SIZE_MAX;  // the most the next read of the source asks for
  std::unique_ptr<char[]> tampon_;
  std::string_view contenu_;  // the whole input, when it is in memory
  std::string_view donnees_;
  const char* fin_lisible_ = nullptr;
  std::size_t position_ = 0;
  std::uint64_t origine_ = 0;          // input position of donnees_[0]
  std::uint64_t limite_ = UINT64_MAX;  // the source is not read beyond this byte
  bool fin_source_ = false;
  bool echec_source_ = false;
};

// Cuts records out of the window: a line end passed, a long line's rest skipped, the last record
// kept so that it can be given back, even once the buffer has moved.
class DecoupeEnregistrements {
 public:
  void reculer() { recule_ = true; }
  // The record given back, when there is one: the next read gives it again.
  [[nodiscard]] bool rendre(TexteLisible& ligne) {
    if (!recule_) return false;
    recule_ = false;
    ligne = dernier_;
    return true;
  }
  [[nodiscard]] bool fin_signalee() const { return fin_signalee_; }
  // Whether the next record's start is unknown without reading on: a record given back, the end
  // reported, or a line end or rest of line still to pass.
  [[nodiscard]] bool en_suspens() const {
    return recule_ || fin_signalee_ || lf_apres_cr_ || reste_de_ligne_;
  }
  // The window moved under the cutter (its bytes replaced, or the cursor sent anywhere).
  void oublier_cr() { cr_cherche_ = false; }
  // Nothing of the records cut before is kept: reading starts afresh at the window's cursor.
  void repartir();
  // No record is kept: records were passed over without being cut.
  void oublier_dernier() { dernier_ = {}; }
  // The rest of a line, up to and including the next LF; a lone CR there does not end it.
  void passer_reste(FenetreOctets& fenetre);

 private:
  friend class FichierWyr;  // whose reads take couper_ici inline and finish lines ahead
  // The next record and the input position where it starts. Bytes read before a failure of the
  // source still form a record; the next call reports the failure.
  Lecture couper_ici(FenetreOctets& fenetre, TexteLisible& ligne, std::uint64_t& debut);
  void remplir(FenetreOctets& fenetre, std::size_t n);
  void finir_ligne_precedente(FenetreOctets& fenetre);
  void garder_dernier();
  const char* prochain_cr(const FenetreOctets& fenetre, const char* debut);
  const char* fin_de_ligne(const FenetreOctets& fenetre, const char* debut, std::size_t n);

  bool fin_signalee_ = false;
  bool recule_ = false;
  // What the last record left of its line, passed over at the next read so that its view lasts.
  bool lf_apres_cr_ = false;
  bool reste_de_ligne_ = false;
  // The first CR from where it was last searched, nullptr for none up to the end of the data. A
  // refill calls for a new search.
  bool cr_cherche_ = false;
  const char* prochain_cr_ = nullptr;
  TexteLisible dernier_;  // in the window or, once the window moves, in garde_
  std::array<char, longueur_enregistrement> garde_{};
};

// Where the records are: the start and the line of the last one, and records passed over
// without reading, after which reading goes on at a position that the window has to reach.
class SuiviLignes {
 public:
  void compter(std::uint64_t debut) {
    debut_dernier_ = debut;
    ++numero_ligne_;
  }
  [[nodiscard]] Repere repere() const { return {debut_dernier_, numero_ligne_}; }
  [[nodiscard]] std::int64_t numero_ligne() const { return numero_ligne_; }
  // `lignes` records, `octets` bytes from `debut` (or from the end of the records passed before),
  // count as read.
  void passer(std::uint64_t debut, std::uint64_t octets, std::int64_t lignes) {
    cible_ = (saut_ ? cible_ : debut) + octets;
    saut_ = true;
    numero_ligne_ += lignes;
  }
  // Where reading goes on after records passed over, when some were.
  [[nodiscard]] std::optional<std::uint64_t> saut() const {
    return saut_ ? std::optional(cible_) : std::nullopt;
  }
  void saut_fait() { saut_ = false; }
  // Reading starts again at the record of `repere`, its lines counted from there.
  void repartir(const Repere& repere) {
    numero_ligne_ = repere.ligne - 1;
    saut_ = false;
  }

 private:
  std::uint64_t debut_dernier_ = 0;
  std::int64_t numero_ligne_ = 0;
  bool saut_ = false;
  std::uint64_t cible_ = 0;
};

class FichierWyr {
 public:
  explicit FichierWyr(std::string_view contenu);
  // `taille_bloc` (at least 134) only changes where the blocks of the source are cut.
  explicit FichierWyr(std::unique_ptr<SourceOctets> source,
                      std::size_t taille_bloc = taille_bloc_lecture);

  Lecture lire(Enregistrement& enregistrement);
  // The same record without its padding and without a copy: the view lasts until the next read.
  Lecture lire(std::string_view& ligne);
  // The same with the bytes readable from the record's start (see TexteLisible).
  Lecture lire(TexteLisible& ligne);

  // The next read gives the last record read again (the stress reader gives back a header).
  void reculer() { decoupe_.reculer(); }

  // Where the last record read starts in the input.
  [[nodiscard]] Repere repere_enregistrement() const { return suivi_.repere(); }
  // Whether the input can be read again from a position taken above.
  [[nodiscard]] bool relisible() const { return fenetre_.relisible(); }
  // Reading goes on from a record start taken by repere_enregistrement, as if the file had just
  // been opened there, its lines counted from that record's. Only for a `relisible` input;
  // throws EchecSysteme when the file changed since it was first read.
  void repositionner(const Repere& repere);
  // Where the next record starts in the input, when it is known without reading on: not after a
  // record given back, the end of the file, a read failure, or a record whose line end or rest
  // of line is still to be passed.
  [[nodiscard]] std::optional<std::uint64_t> debut_suivant() const;
  // The bytes from the next record's start on, for a reader that cuts plain lines itself: at
  // least 134 unless the input ends first, and all the data at hand. The line end or rest of line
  // of the last record is passed first, so that debut_suivant() then tells where they start.
  // None after a record given back, the end of the file or a read failure. The bytes last until
  // the next read; passer() counts the lines taken from them.
  [[nodiscard]] std::optional<TexteLisible> octets_suivants();
  // The next `lignes` records, `octets` bytes with their line ends from debut_suivant(), count
  // as read: their lines are counted and reading goes on after them. They cannot be given back.
  // The bytes are not looked at: the next read finds its record in the buffer or reads from there.
  void passer(std::uint64_t octets, std::int64_t lignes);
  // The size of the input as first read, when it is known.
  [[nodiscard]] std::optional<std::uint64_t> taille() const { return fenetre_.taille(); }
  // Another reader of the same input, for another thread: its first record is the first one
  // that starts at or after byte `position` (just after a LF, where a record always starts), its
  // positions count from the start of the input and its lines from 1, and its input ends at byte
  // `fin`. nullptr when the input cannot be read twice.
  [[nodiscard]] std::unique_ptr<FichierWyr> independant(std::uint64_t position,
                                                        std::uint64_t fin = UINT64_MAX) const;
  // Throws the EchecSysteme of a file that no longer gives what it gave at its first reading:
  // "Cannot read file '<name>': the file changed during the conversion".
  [[noreturn]] void signaler_changement() const;
  // The line of the last record given, counted from 1: every record is one line of the file, so
  // a record given back keeps its number. 0 before the first record.
  [[nodiscard]] std::int64_t numero_ligne() const { return suivi_.numero_ligne(); }

 private:
  explicit FichierWyr(FenetreOctets fenetre) : fenetre_(std::move(fenetre)) {}

  FenetreOctets fenetre_;
  DecoupeEnregistrements decoupe_;
  SuiviLignes suivi_;
};

// Reads the next record; on failure writes "erreur i/o" or "fin de fichier" and returns false.
bool lire_enregistrement(FichierWyr& fichier, Console& console, Enregistrement& enregistrement);
bool lire_enregistrement(FichierWyr& fichier, Console& console, TexteLisible& ligne);

}  // namespace wyrzab
