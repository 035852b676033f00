#pragma once
// The wyr input file read as 133-character records, and `lire_ligne`, the record readers' read.
//
// A record is a line of at most 133 characters, completed with blanks. A line ends at LF, CR LF
// or a lone CR; a longer line gives its first 133 characters and the rest is skipped up to and
// including the next LF (a lone CR there does not end it). The first read past the end reports
// the end of the file, every later read a read error.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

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
};

class FichierWyr {
 public:
  explicit FichierWyr(std::string_view contenu);
  explicit FichierWyr(std::unique_ptr<SourceOctets> source);

  Lecture lire(Enregistrement& enregistrement);
  // The same record without its padding and without a copy: the view lasts until the next read.
  Lecture lire(std::string_view& ligne);

  // The next read gives the last record read again (the stress reader gives back a header).
  void reculer();

  // The line of the last record given, counted from 1: every record is one line of the file, so
  // a record given back keeps its number. 0 before the first record.
  [[nodiscard]] std::int64_t numero_ligne() const { return numero_ligne_; }

 private:
  void garantir(std::size_t n);
  [[nodiscard]] std::size_t disponible() const;
  void finir_ligne_precedente();
  void passer_reste();
  void garder_dernier();
  const char* prochain_cr(const char* debut);
  const char* fin_de_ligne(const char* debut, std::size_t n);

  std::unique_ptr<SourceOctets> source_;
  std::unique_ptr<char[]> tampon_;
  std::string_view donnees_;
  std::size_t position_ = 0;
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
};

// Reads the next record; on failure writes "erreur i/o" or "fin de fichier" and returns false.
bool lire_ligne(FichierWyr& fichier, Console& console, Enregistrement& enregistrement);
bool lire_ligne(FichierWyr& fichier, Console& console, std::string_view& ligne);

}  // namespace wyrzab
