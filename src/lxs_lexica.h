// SPDX-License-Identifier: MIT
#pragma once
// The lexical unit: cutting a record into blank-separated zones, classifying a zone as an integer,
// a real or a name, and decoding integers and reals. Nothing here writes or stops.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace wyrzab {

// Zones of a record: `nzones` zones; zone k (0-based here) starts at column `dzones[k]` (0-based)
// and holds `lzones[k]` characters. A 133-character record has at most 67 zones.
struct TableZones {
  int nzones = 0;
  std::array<int, 133> dzones{};
  std::array<int, 133> lzones{};

  // The characters of zone k (0-based) of `ligne`.
  [[nodiscard]] std::string_view zone(std::string_view ligne, int k) const {
    return ligne.substr(static_cast<std::size_t>(dzones[static_cast<std::size_t>(k)]),
                        static_cast<std::size_t>(lzones[static_cast<std::size_t>(k)]));
  }
};

// Only the blank (code 32) separates zones; a tab, a comma or any other byte belongs to a zone.
void lxs_comptage_zones(std::string_view ligne, TableZones& zones);

// Type codes of a zone.
enum class Terme : int {
  entier = 1,  // optional sign, digits
  reel = 2,    // decimal point and/or upper-case E exponent
  reel_d = 3,  // D exponent
  nom = 4,     // a letter, then letters, digits and single underscores
};

// The class of the zone by the classifier's state table, or nullopt when it is not a term.
[[nodiscard]] std::optional<Terme> lxs_quel_terme(std::string_view zone);

// Optional sign and digits, at most 2147483647 in absolute value. Returns true when decoded.
// On failure `valeur` is unchanged for an empty zone or a sign alone, and otherwise holds the
// unsigned value of the digits accepted before the failing character.
[[nodiscard]] bool lxs_decodage_entier(std::string_view zone, std::int32_t& valeur);

// Reals of at most 24 characters: optional sign, digits with an optional point, an optional
// exponent introduced by E, D, e or d whose digits stay within 286. The value is the correctly
// rounded double of the decimal number written (negative zero keeps its sign). Returns true when
// decoded; on failure `valeur` is unchanged.
[[nodiscard]] bool lxs_decodage_reel(std::string_view zone, double& valeur);

// A record made of an integer and `reels.size()` reals, every zone a plain decimal (a sign, digits
// and, for the reals, a point and digits and/or an E exponent), read in a single pass over its
// characters. False for any other record, or when a value does not decode: the record is then left
// to the functions above, which read the same zones the same way. `entier` is set only on success;
// `reels` may hold partial values after a failure.
[[nodiscard]] bool lxs_lecture_decimale(std::string_view ligne, std::int32_t& entier,
                                        std::span<double> reels);

// The same for a record of `entiers.size()` integers, then `reels.size()` reals; both may hold
// partial values after a failure.
[[nodiscard]] bool lxs_lecture_decimale(std::string_view ligne, std::span<std::int32_t> entiers,
                                        std::span<double> reels);

// The same for a record of `reels.size()` reals alone; `reels` may hold partial values after a
// failure.
[[nodiscard]] bool lxs_lecture_reels(std::string_view ligne, std::span<double> reels);

// A record as the record file gives it: its characters, and how many bytes may be read from its
// start (at least its size): the record and what follows it in memory. From 128 readable bytes
// on, a record is read in wide loads where it lies; otherwise it is first copied.
struct TexteLisible {
  std::string_view texte;
  std::size_t lisibles = 0;
};

// The vectors that classify a record's bytes: the widest the processor has (32 bytes where it has
// them), 16 bytes where the target has them (the scalar route elsewhere), or no vector at all,
// byte by byte, on every machine; the answer is the same.
enum class VecteursVerification { plus_larges, de_16_octets, octet_par_octet };

// Whether `lxs_lecture_decimale` would read the record with `nreels` reals, without converting
// them: the integer alone is decoded, into `entier`, and only on success.
[[nodiscard]] bool lxs_verification_decimale(
    TexteLisible lisible, std::int32_t& entier, std::size_t nreels,
    VecteursVerification vecteurs = VecteursVerification::plus_larges);
// The same for a record with nothing readable after it.
[[nodiscard]] inline bool lxs_verification_decimale(std::string_view ligne, std::int32_t& entier,
                                                    std::size_t nreels) {
  return lxs_verification_decimale(TexteLisible{ligne, ligne.size()}, entier, nreels);
}

// Plain stress lines one after the other from the start of `octets`: lines that end with a LF
// or a CR LF within 128 bytes and within `octets.texte`, whose record (the line without its line
// end) lxs_verification_decimale takes with `nreels` reals. At most `maximum` of them, up to the
// first other line; each needs 128 readable bytes from its start. Their integers go to
// `elements` and their lengths with their line ends to `longueurs`.
struct LignesVerifiees {
  std::size_t lignes = 0;
  std::size_t octets = 0;
};
[[nodiscard]] LignesVerifiees lxs_verification_lignes(
    TexteLisible octets, std::size_t nreels, std::size_t maximum, std::int32_t* elements,
    std::uint8_t* longueurs, VecteursVerification vecteurs = VecteursVerification::plus_larges);

}  // namespace wyrzab
