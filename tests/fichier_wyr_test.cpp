// SPDX-License-Identifier: MIT
#include "fichier_wyr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "aides_test.h"
#include "console.h"

namespace wyrzab {
namespace {

using namespace std::string_literals;

// Bytes handed out a few at a time, so that line ends fall across refills; at the end either
// the end of the file or a read failure.
class SourceMorceaux final : public SourceOctets {
 public:
  SourceMorceaux(std::string octets, std::size_t morceau, bool echec_a_la_fin = false)
      : octets_(std::move(octets)), morceau_(morceau), echec_a_la_fin_(echec_a_la_fin) {}

  long lire(char* tampon, std::size_t taille) override {
    if (position_ == octets_.size()) return echec_a_la_fin_ ? -1 : 0;
    const std::size_t n = std::min({morceau_, taille, octets_.size() - position_});
    std::copy_n(octets_.data() + position_, n, tampon);
    position_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string octets_;
  std::size_t morceau_;
  bool echec_a_la_fin_;
  std::size_t position_ = 0;
};

std::unique_ptr<FichierWyr> par_morceaux(std::string octets, std::size_t morceau,
                                         bool echec_a_la_fin = false) {
  return std::make_unique<FichierWyr>(
      std::make_unique<SourceMorceaux>(std::move(octets), morceau, echec_a_la_fin));
}

// The records up to the first read that does not give one, whose result goes to `fin`. Each
// record is one line of the file: the k-th record read is line k.
std::vector<std::string> lire_tout(FichierWyr& fichier, Lecture& fin) {
  std::vector<std::string> lignes;
  Enregistrement enregistrement;
  while ((fin = fichier.lire(enregistrement)) == Lecture::enregistrement) {
    const auto utile = static_cast<std::size_t>(enregistrement.utile);
    EXPECT_EQ(enregistrement.texte().substr(utile), std::string(133 - utile, ' '));
    lignes.emplace_back(test::utile(enregistrement));
    EXPECT_EQ(fichier.numero_ligne(), static_cast<std::int64_t>(lignes.size()));
  }
  // Reads that give no record leave the number of the last one.
  EXPECT_EQ(fichier.numero_ligne(), static_cast<std::int64_t>(lignes.size()));
  return lignes;
}

struct CasFichier {
  const char* nom;
  std::string contenu;
  std::vector<std::string> lignes;
};

std::string chiffres(std::size_t n) {
  std::string texte;
  for (std::size_t i = 0; i < n; ++i) texte += static_cast<char>('0' + i % 10);
  return texte;
}

const std::string x133(133, 'x');
const std::string long200 = chiffres(200);
const std::string debut200 = long200.substr(0, 133);

const std::vector<CasFichier> cas_fichiers = {
    {"LF", "un\ndeux\n", {"un", "deux"}},
    {"CR LF", "un\r\ndeux\r\n", {"un", "deux"}},
    {"lone CR", "un\rdeux\r", {"un", "deux"}},
    {"mixed line ends", "un\r\n\rdeux\n\ntrois\r", {"un", "", "deux", "", "trois"}},
    {"CR CR LF", "a\r\r\nb\n", {"a", "", "b"}},
    {"LF CR", "a\n\rb\n", {"a", "", "b"}},
    {"a CR after lines without", "a\nb\nc\rd\ne\r\nf\n", {"a", "b", "c", "d", "e", "f"}},
    {"one empty line", "\n", {""}},
    {"empty file", "", {}},
    {"last line without line end", "un\ndeux", {"un", "deux"}},
    {"blanks kept", "  a  \n", {"  a  "}},
    {"bytes kept unchanged", "\t\xe9\0z\x7f\xff\n"s, {"\t\xe9\0z\x7f\xff"s}},
    {"133 then CR LF", x133 + "\r\nsuite\r\n", {x133, "suite"}},
    {"133 then LF", x133 + "\nsuite", {x133, "suite"}},
    {"133 then lone CR", x133 + "\rsuite\r", {x133, "suite"}},
    {"133 at the end", x133, {x133}},
    {"200 then LF", long200 + "\nsuite\n", {debut200, "suite"}},
    {"200 then CR LF", long200 + "\r\nsuite\r\n", {debut200, "suite"}},
    {"134 at the end", long200.substr(0, 134), {debut200}},
    {"lone CR in the skipped rest",
     long200 + "\rsautee\rsautee aussi\nsuite\n",
     {debut200, "suite"}},
    {"CR right after the 133rd of a long line", x133 + "y\r" + "z\nsuite\n", {x133, "suite"}},
};

void verifier(FichierWyr& fichier, const CasFichier& cas, const std::string& facon) {
  SCOPED_TRACE(std::string(cas.nom) + ", " + facon);
  Lecture fin = Lecture::enregistrement;
  EXPECT_EQ(lire_tout(fichier, fin), cas.lignes);
  // The first read past the end reports the end, every later read an error.
  EXPECT_EQ(fin, Lecture::fin_de_fichier);
  Enregistrement enregistrement;
  EXPECT_EQ(fichier.lire(enregistrement), Lecture::erreur);
  EXPECT_EQ(fichier.lire(enregistrement), Lecture::erreur);
}

TEST(FichierWyr, RecordsFromMemory) {
  for (const auto& cas : cas_fichiers) {
    FichierWyr fichier(cas.contenu);
    verifier(fichier, cas, "memory");
  }
}

TEST(FichierWyr, RecordsFromASourceReadInSmallChunks) {
  for (const std::size_t morceau : {1, 2, 3, 7, 134, 1 << 16}) {
    for (const auto& cas : cas_fichiers) {
      const auto fichier = par_morceaux(cas.contenu, morceau);
      verifier(*fichier, cas, "chunks of " + std::to_string(morceau));
    }
  }
}

TEST(FichierWyr, ReculerGivesTheLastRecordAgain) {
  const auto fichier = par_morceaux("un\ndeux\ntrois\n", 1);
  Enregistrement e;
  ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
  ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
  fichier->reculer();
  EXPECT_EQ(fichier->numero_ligne(), 2);
  e = Enregistrement{};
  ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
  EXPECT_EQ(test::utile(e), "deux");
  EXPECT_EQ(e.texte(), "deux" + std::string(129, ' '));
  EXPECT_EQ(fichier->numero_ligne(), 2);  // a record given back keeps its line
  ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
  EXPECT_EQ(test::utile(e), "trois");
  EXPECT_EQ(fichier->numero_ligne(), 3);
  EXPECT_EQ(fichier->lire(e), Lecture::fin_de_fichier);
}

// The records as views of the file's buffer; each is copied before the next read.
std::vector<std::string> lire_tout_en_vues(FichierWyr& fichier, Lecture& fin) {
  std::vector<std::string> lignes;
  std::string_view ligne;
  while ((fin = fichier.lire(ligne)) == Lecture::enregistrement) lignes.emplace_back(ligne);
  return lignes;
}

TEST(FichierWyr, ViewsGiveTheSameRecords) {
  for (const std::size_t morceau : {1, 2, 7, 134, 1 << 16}) {
    for (const auto& cas : cas_fichiers) {
      SCOPED_TRACE(std::string(cas.nom) + ", chunks of " + std::to_string(morceau));
      Lecture fin = Lecture::enregistrement;
      EXPECT_EQ(lire_tout_en_vues(*par_morceaux(cas.contenu, morceau), fin), cas.lignes);
      EXPECT_EQ(fin, Lecture::fin_de_fichier);
      FichierWyr en_memoire(cas.contenu);
      EXPECT_EQ(lire_tout_en_vues(en_memoire, fin), cas.lignes);
    }
  }
}

// The record given back survives the refills of the reads around it, a long line's rest and the
// end of the file.
TEST(FichierWyr, ReculerAcrossRefillsAndAtTheEnd) {
  for (const std::size_t morceau : {1, 3, 1 << 16}) {
    SCOPED_TRACE("chunks of " + std::to_string(morceau));
    const auto fichier = par_morceaux(long200 + "\nsuite\r\nfin", morceau);
    std::string_view ligne;
    ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
    fichier->reculer();
    ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, debut200);
    ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, "suite");
    ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, "fin");
    ASSERT_EQ(fichier->lire(ligne), Lecture::fin_de_fichier);
    fichier->reculer();
    Enregistrement e;
    ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
    EXPECT_EQ(e.texte(), "fin" + std::string(130, ' '));
    EXPECT_EQ(fichier->lire(ligne), Lecture::erreur);

    // Passing over the rest of the last line refills the buffer where the record lay.
    const auto long_a_la_fin = par_morceaux(long200, morceau);
    ASSERT_EQ(long_a_la_fin->lire(ligne), Lecture::enregistrement);
    ASSERT_EQ(long_a_la_fin->lire(ligne), Lecture::fin_de_fichier);
    long_a_la_fin->reculer();
    ASSERT_EQ(long_a_la_fin->lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, debut200);
  }
}

// The bytes read before a failure still form a record; then every read is an error, never the
// end of the file.
TEST(FichierWyr, AReadFailureIsAnErrorForEver) {
  struct Cas {
    std::string contenu;
    std::vector<std::string> lignes;
  };
  for (const auto& [contenu, lignes] :
       std::vector<Cas>{{"", {}}, {"un\ndeux\n", {"un", "deux"}}, {"un\ndeu", {"un", "deu"}}}) {
    SCOPED_TRACE(contenu);
    const auto fichier = par_morceaux(contenu, 3, true);
    Lecture fin = Lecture::enregistrement;
    EXPECT_EQ(lire_tout(*fichier, fin), lignes);
    EXPECT_EQ(fin, Lecture::erreur);
    Enregistrement e;
    EXPECT_EQ(fichier->lire(e), Lecture::erreur);
  }
}

TEST(LireEnregistrement, WritesItsTwoConsoleLines) {
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier("noeuds 2\n");
  Enregistrement e;
  ASSERT_TRUE(lire_enregistrement(fichier, console, e));
  EXPECT_EQ(test::utile(e), "noeuds 2");
  EXPECT_EQ(ecran.str(), "");
  EXPECT_FALSE(lire_enregistrement(fichier, console, e));
  EXPECT_EQ(ecran.str(), " fin de fichier\r\n");
  EXPECT_FALSE(lire_enregistrement(fichier, console, e));
  EXPECT_EQ(ecran.str(), " fin de fichier\r\n erreur i/o\r\n");
}

TEST(LireEnregistrement, AReadFailureIsAnIoError) {
  std::ostringstream ecran;
  Console console(ecran);
  const auto fichier = par_morceaux("", 1, true);
  Enregistrement e;
  EXPECT_FALSE(lire_enregistrement(*fichier, console, e));
  EXPECT_EQ(ecran.str(), " erreur i/o\r\n");
}

// Every record's position, taken as it is read, starts the same records again: from memory and
// from a source read in blocks barely larger than a record, for every kind of line end.
TEST(FichierWyr, RepositionnerGivesTheSameRecordsAgain) {
  for (const auto& cas : cas_fichiers) {
    for (const std::size_t bloc : {0, 134, 140, 1 << 16}) {
      SCOPED_TRACE(std::string(cas.nom) + ", blocks of " + std::to_string(bloc));
      auto fichier = bloc == 0
                         ? std::make_unique<FichierWyr>(cas.contenu)
                         : std::make_unique<FichierWyr>(
                               std::make_unique<test::SourceMemoire>(cas.contenu, true, 5), bloc);
      ASSERT_TRUE(fichier->relisible());
      std::vector<Repere> positions;
      std::string_view ligne;
      while (fichier->lire(ligne) == Lecture::enregistrement) {
        positions.push_back(fichier->repere_enregistrement());
      }
      // Each record again, with its line number.
      for (std::size_t i = positions.size(); i-- > 0;) {
        fichier->repositionner(positions[i]);
        std::vector<std::string> suite;
        Lecture fin = Lecture::enregistrement;
        while ((fin = fichier->lire(ligne)) == Lecture::enregistrement) {
          suite.emplace_back(ligne);
          EXPECT_EQ(fichier->numero_ligne(), static_cast<std::int64_t>(i + suite.size()));
        }
        EXPECT_EQ(fin, Lecture::fin_de_fichier);
        EXPECT_EQ(suite, std::vector<std::string>(cas.lignes.begin() + static_cast<long>(i),
                                                  cas.lignes.end()));
      }
    }
  }
}

struct RecordLu {
  std::string texte;
  std::uint64_t debut = 0;
  friend bool operator==(const RecordLu&, const RecordLu&) = default;
};

std::vector<RecordLu> records_et_debuts(FichierWyr& fichier) {
  std::vector<RecordLu> records;
  std::string_view ligne;
  while (fichier.lire(ligne) == Lecture::enregistrement) {
    records.push_back({std::string(ligne), fichier.repere_enregistrement().position});
  }
  return records;
}

std::unique_ptr<FichierWyr> en_memoire_ou_par_blocs(const std::string& contenu, std::size_t bloc) {
  if (bloc == 0) return std::make_unique<FichierWyr>(contenu);
  return std::make_unique<FichierWyr>(std::make_unique<test::SourceMemoire>(contenu, true, 7),
                                      bloc);
}

// A second reader started at any byte gives the records from the first LF on, as the first
// reader gave them, at the same positions.
TEST(FichierWyr, AnIndependentReaderStartsAfterTheFirstLineFeed) {
  for (const auto& cas : cas_fichiers) {
    for (const std::size_t bloc : {0, 134, 1 << 16}) {
      SCOPED_TRACE(std::string(cas.nom) + ", blocks of " + std::to_string(bloc));
      auto fichier = en_memoire_ou_par_blocs(cas.contenu, bloc);
      EXPECT_EQ(fichier->taille(), cas.contenu.size());
      const auto records = records_et_debuts(*fichier);
      for (std::size_t p = 0; p <= cas.contenu.size(); ++p) {
        const std::size_t lf = p == 0 ? 0 : cas.contenu.find('\n', p - 1);
        const std::size_t premier = p == 0 ? 0 : lf == std::string::npos ? SIZE_MAX : lf + 1;
        std::vector<RecordLu> attendus;
        std::copy_if(records.begin(), records.end(), std::back_inserter(attendus),
                     [premier](const RecordLu& r) { return r.debut >= premier; });
        const auto second = fichier->independant(p);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(records_et_debuts(*second), attendus) << "from byte " << p;
        // Ended at a record start, as if the input ended there: the records before it.
        if (attendus.size() < 2) continue;
        const std::uint64_t fin = attendus[attendus.size() / 2].debut;
        attendus.resize(attendus.size() / 2);
        const auto borne = fichier->independant(p, fin);
        ASSERT_NE(borne, nullptr);
        EXPECT_EQ(records_et_debuts(*borne), attendus) << "from byte " << p << " to " << fin;
      }
    }
  }
  // An input given once has no second reader.
  FichierWyr tuyau(test::source_tuyau("un\ndeux\n"));
  EXPECT_EQ(tuyau.independant(0), nullptr);
  EXPECT_EQ(tuyau.taille(), std::nullopt);
}

// Records passed over by their lengths are counted as read: the next read gives the record after
// them with its line number, from the buffer or from the source.
TEST(FichierWyr, PasserGoesOnAfterTheRecordsPassed) {
  for (const auto& cas : cas_fichiers) {
    for (const std::size_t bloc : {0, 134, 1 << 16}) {
      SCOPED_TRACE(std::string(cas.nom) + ", blocks of " + std::to_string(bloc));
      const auto records = records_et_debuts(*en_memoire_ou_par_blocs(cas.contenu, bloc));
      const auto fin_de = [&](std::size_t r) {
        return r < records.size() ? records[r].debut : cas.contenu.size();
      };
      for (std::size_t k = 0; k < records.size(); ++k) {
        for (std::size_t m = 1; k + m <= records.size(); ++m) {
          auto fichier = en_memoire_ou_par_blocs(cas.contenu, bloc);
          std::string_view ligne;
          for (std::size_t i = 0; i < k; ++i)
            ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
          const auto debut = fichier->debut_suivant();
          if (!debut) continue;  // a line end or the rest of a long line still to pass
          ASSERT_EQ(*debut, records[k].debut);
          fichier->passer(fin_de(k + m) - records[k].debut, static_cast<std::int64_t>(m));
          EXPECT_EQ(fichier->numero_ligne(), static_cast<std::int64_t>(k + m));
          EXPECT_EQ(fichier->debut_suivant(), fin_de(k + m));
          if (k + m == records.size()) {
            EXPECT_EQ(fichier->lire(ligne), Lecture::fin_de_fichier);
            continue;
          }
          ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement) << k << " + " << m;
          EXPECT_EQ(ligne, records[k + m].texte) << k << " + " << m;
          EXPECT_EQ(fichier->numero_ligne(), static_cast<std::int64_t>(k + m + 1));
        }
      }
    }
  }
}

// The sizes a window asks of its source.
class SourceQuiNote final : public SourceOctets {
 public:
  explicit SourceQuiNote(std::string octets) : octets_(std::move(octets)) {}
  long lire(char* tampon, std::size_t taille) override {
    demandes.push_back(taille);
    const std::size_t n = std::min(taille, octets_.size() - position_);
    octets_.copy(tampon, n, position_);
    position_ += n;
    return static_cast<long>(n);
  }
  [[nodiscard]] bool relisible() const override { return true; }
  void repositionner(std::uint64_t position) override { position_ = position; }
  std::vector<std::size_t> demandes;

 private:
  std::string octets_;
  std::size_t position_ = 0;
};

// A window sent anywhere asks for a short read first (a group read again wants a few records),
// then for whole blocks again; it reads the same bytes.
TEST(FenetreOctets, AShortFirstReadAfterAJump) {
  const std::string contenu = chiffres(300000);
  auto source = std::make_unique<SourceQuiNote>(contenu);
  const auto& demandes = source->demandes;
  FenetreOctets fenetre(std::move(source), taille_bloc_lecture);
  fenetre.remplir(134);
  EXPECT_EQ(demandes, std::vector<std::size_t>{taille_bloc_lecture});
  EXPECT_TRUE(fenetre.aller_a(200000));
  fenetre.remplir(134);
  ASSERT_EQ(demandes.size(), 2U);
  EXPECT_EQ(demandes[1], premiere_lecture_apres_saut);
  fenetre.avancer(fenetre.disponible() - 10);
  fenetre.remplir(134);  // the 10 bytes ahead kept, then a whole block
  ASSERT_EQ(demandes.size(), 3U);
  EXPECT_EQ(demandes[2], taille_bloc_lecture - 10);
  EXPECT_EQ(fenetre.position(), 200000 + premiere_lecture_apres_saut - 10);
  EXPECT_EQ(std::string_view(fenetre.curseur(), 134),
            std::string_view(contenu).substr(fenetre.position(), 134));
}

// The bytes ahead start at the next record, once the line end or the rest of a long line of the
// last one is passed, and hold at least the 134 bytes a record needs unless the input ends
// first; looking at them reads nothing: the next read gives that record.
TEST(FichierWyr, OctetsSuivantsStartAtTheNextRecord) {
  for (const auto& cas : cas_fichiers) {
    for (const std::size_t bloc : {0, 134, 1 << 16}) {
      SCOPED_TRACE(std::string(cas.nom) + ", blocks of " + std::to_string(bloc));
      const auto records = records_et_debuts(*en_memoire_ou_par_blocs(cas.contenu, bloc));
      for (std::size_t k = 0; k <= records.size(); ++k) {
        auto fichier = en_memoire_ou_par_blocs(cas.contenu, bloc);
        std::string_view ligne;
        for (std::size_t i = 0; i < k; ++i)
          ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
        const auto octets = fichier->octets_suivants();
        ASSERT_TRUE(octets) << "after " << k << " records";
        const std::size_t debut = k < records.size() ? records[k].debut : cas.contenu.size();
        EXPECT_EQ(fichier->debut_suivant(), debut);
        const std::string_view attendus = std::string_view(cas.contenu).substr(debut);
        EXPECT_EQ(octets->texte, attendus.substr(0, octets->texte.size()));
        EXPECT_GE(octets->texte.size(), std::min<std::size_t>(134, attendus.size()));
        EXPECT_GE(octets->lisibles, octets->texte.size());
        if (k == records.size()) {
          EXPECT_EQ(fichier->lire(ligne), Lecture::fin_de_fichier);
          EXPECT_EQ(fichier->octets_suivants(), std::nullopt);  // the end has been reported
          continue;
        }
        ASSERT_EQ(fichier->lire(ligne), Lecture::enregistrement);
        EXPECT_EQ(ligne, records[k].texte);
        EXPECT_EQ(fichier->numero_ligne(), static_cast<std::int64_t>(k + 1));
        // A record given back is read again first: there are no bytes ahead of it to give.
        fichier->reculer();
        EXPECT_EQ(fichier->octets_suivants(), std::nullopt);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The three parts of the record file

// In memory the window is the borrowed bytes themselves, readable to their end, with nothing to
// fill; over a source it is a buffer, refilled with the bytes ahead kept, readable 128 bytes
// beyond its data, and sent anywhere by reading the source again.
TEST(FenetreOctets, BorrowedBytesOrABufferRefilledFromTheSource) {
  const std::string contenu = chiffres(1000);
  FenetreOctets memoire(contenu);
  EXPECT_EQ(memoire.curseur(), contenu.data());
  EXPECT_FALSE(memoire.a_remplir(contenu.size() + 1));
  memoire.avancer(10);
  EXPECT_EQ(memoire.lisibles(memoire.curseur()), 990U);
  EXPECT_FALSE(memoire.aller_a(999));
  EXPECT_EQ(memoire.curseur(), contenu.data() + 999);
  EXPECT_EQ(memoire.taille(), 1000U);

  FenetreOctets blocs(std::make_unique<test::SourceMemoire>(contenu, true, 7), 200);
  EXPECT_TRUE(blocs.a_remplir(1));
  blocs.remplir(150);  // short reads of 7 bytes until 150 are at hand
  ASSERT_GE(blocs.disponible(), 150U);
  EXPECT_GE(blocs.lisibles(blocs.fin()), 128U);
  blocs.avancer(140);
  blocs.remplir(150);  // the 10 bytes ahead move to the start of the buffer
  EXPECT_EQ(blocs.position(), 140U);
  EXPECT_EQ(std::string_view(blocs.curseur(), 150), std::string_view(contenu).substr(140, 150));
  EXPECT_FALSE(blocs.aller_a(145));  // in the window
  EXPECT_EQ(*blocs.curseur(), contenu[145]);
  EXPECT_TRUE(blocs.aller_a(900));  // read again from there
  blocs.remplir(100);
  EXPECT_EQ(blocs.position(), 900U);
  EXPECT_EQ(std::string_view(blocs.curseur(), 100), std::string_view(contenu).substr(900));
  EXPECT_FALSE(blocs.echec());

  // A failing source: the bytes it gave stay, the failure is kept.
  FenetreOctets en_echec(std::make_unique<SourceMorceaux>("abc", 2, true), 200);
  en_echec.remplir(10);
  EXPECT_EQ(en_echec.disponible(), 3U);
  EXPECT_TRUE(en_echec.echec());
  EXPECT_FALSE(en_echec.a_remplir(10));
}

// A record keeps its bytes and its readable margin when the buffer moves under it, so that it
// can be given back; in memory its margin runs to the end of the input. The cutter is reached
// through the record file, its one user.
TEST(DecoupeEnregistrements, ARecordGivenBackOutlivesTheBufferAndKeepsItsMargin) {
  const std::string contenu = "premier\r\n" + x133 + "\ntrois\n";
  for (const std::size_t bloc : {0, 134}) {
    SCOPED_TRACE("blocks of " + std::to_string(bloc));
    FichierWyr fichier =
        bloc == 0 ? FichierWyr(contenu)
                  : FichierWyr(std::make_unique<test::SourceMemoire>(contenu, true, 3), bloc);
    TexteLisible ligne;
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne.texte, "premier");
    EXPECT_EQ(fichier.repere_enregistrement().position, 0U);
    EXPECT_GE(ligne.lisibles, bloc == 0 ? contenu.size() : 128U);
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne.texte, x133);
    EXPECT_EQ(fichier.repere_enregistrement().position, 9U);
    fichier.reculer();
    EXPECT_FALSE(fichier.debut_suivant().has_value());
    TexteLisible rendue;
    ASSERT_EQ(fichier.lire(rendue), Lecture::enregistrement);
    EXPECT_EQ(rendue.texte, x133);
    // Given back once: the next read goes on.
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne.texte, "trois");
    // The record before, given back after the buffer was refilled for "trois".
    fichier.reculer();
    ASSERT_EQ(fichier.lire(rendue), Lecture::enregistrement);
    EXPECT_EQ(rendue.texte, "trois");
    EXPECT_GE(rendue.lisibles, rendue.texte.size());
    EXPECT_EQ(fichier.lire(ligne), Lecture::fin_de_fichier);
    // The end once told, a further read is a failure.
    EXPECT_EQ(fichier.lire(ligne), Lecture::erreur);
  }
}

// Lines are counted one per record and by the number passed over; records passed over one after
// the other end where the last of them ends; a new start counts from its record's line.
TEST(SuiviLignes, CountsRecordsAndRecordsPassedOver) {
  SuiviLignes suivi;
  EXPECT_EQ(suivi.numero_ligne(), 0);
  suivi.compter(0);
  suivi.compter(12);
  EXPECT_EQ(suivi.repere().position, 12U);
  EXPECT_EQ(suivi.repere().ligne, 2);
  EXPECT_EQ(suivi.saut(), std::nullopt);
  suivi.passer(20, 30, 3);
  suivi.passer(999, 15, 1);  // after the first run, not from its own start
  EXPECT_EQ(suivi.saut(), 65U);
  EXPECT_EQ(suivi.numero_ligne(), 6);
  suivi.saut_fait();
  EXPECT_EQ(suivi.saut(), std::nullopt);
  suivi.compter(65);
  EXPECT_EQ(suivi.repere().ligne, 7);
  suivi.passer(80, 5, 1);
  suivi.repartir({.position = 12, .ligne = 2});
  EXPECT_EQ(suivi.saut(), std::nullopt);
  EXPECT_EQ(suivi.numero_ligne(), 1);
}

// A regular file is read again; a pipe gives its bytes once. A file changed since it was opened
// (another size, other times) is not read again.
TEST(SourceDescripteur, RegularFilesAreReadAgainUnlessChanged) {
  const test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "m.wyr", "un\ndeux\n");
  const int numero = ::open((dossier / "m.wyr").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(numero, 0);
  {
    FichierWyr fichier(std::make_unique<SourceDescripteur>(numero, "m.wyr"));
    ASSERT_TRUE(fichier.relisible());
    std::string_view ligne;
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    const auto deux = fichier.repere_enregistrement();
    EXPECT_EQ(deux.position, 3U);
    EXPECT_EQ(deux.ligne, 2);
    fichier.repositionner(deux);
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, "deux");
    test::ecrire_fichier(dossier / "m.wyr", "un\ndeux\ntrois\n");
    try {
      fichier.repositionner(deux);
      ADD_FAILURE() << "a changed file was read again";
    } catch (const EchecSysteme& echec) {
      EXPECT_EQ(echec.raison, "Cannot read file 'm.wyr': the file changed during the conversion");
    }
  }
  ::close(numero);

  std::array<int, 2> tuyau{};
  ASSERT_EQ(::pipe(tuyau.data()), 0);
  ASSERT_EQ(::write(tuyau[1], "un\n", 3), 3);
  ::close(tuyau[1]);
  {
    FichierWyr fichier(std::make_unique<SourceDescripteur>(tuyau[0], "tuyau"));
    EXPECT_FALSE(fichier.relisible());
    std::string_view ligne;
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    EXPECT_EQ(ligne, "un");
    EXPECT_EQ(fichier.lire(ligne), Lecture::fin_de_fichier);
  }
  ::close(tuyau[0]);
}

// What changes a file's name, links, permission bits or access time leaves its bytes as they
// were: it is read again. A new modification time is taken as new bytes, even at the same size.
TEST(SourceDescripteur, OnlyTheBytesSizeAndModificationTimeCount) {
  struct Changement {
    const char* nom;
    void (*faire)(const std::filesystem::path& dossier);
    bool change;
  };
  const Changement changements[] = {
      {"permission bits",
       [](const auto& d) {
         std::filesystem::permissions(d / "m.wyr", std::filesystem::perms::owner_read);
       },
       false},
      {"a hard link",
       [](const auto& d) { std::filesystem::create_hard_link(d / "m.wyr", d / "n.wyr"); }, false},
      {"another file renamed over its name",
       [](const auto& d) {
         test::ecrire_fichier(d / "autre.wyr", "autre\n");
         std::filesystem::rename(d / "autre.wyr", d / "m.wyr");
       },
       false},
      {"access time",
       [](const auto& d) {
         const std::array<timespec, 2> temps{timespec{1, 0}, timespec{0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, (d / "m.wyr").c_str(), temps.data(), 0);
       },
       false},
      {"modification time",
       [](const auto& d) {
         const std::array<timespec, 2> temps{timespec{0, UTIME_OMIT}, timespec{1, 0}};
         ::utimensat(AT_FDCWD, (d / "m.wyr").c_str(), temps.data(), 0);
       },
       true},
  };
  for (const auto& c : changements) {
    SCOPED_TRACE(c.nom);
    const test::DossierTemporaire dossier;
    test::ecrire_fichier(dossier / "m.wyr", "un\ndeux\n");
    const int numero = ::open((dossier / "m.wyr").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(numero, 0);
    {
      FichierWyr fichier(std::make_unique<SourceDescripteur>(numero, "m.wyr"));
      std::string_view ligne;
      ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
      ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
      const auto deux = fichier.repere_enregistrement();
      c.faire(dossier.chemin());
      try {
        fichier.repositionner(deux);
        ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
        EXPECT_EQ(ligne, "deux");
        EXPECT_FALSE(c.change) << "read again";
      } catch (const EchecSysteme& echec) {
        EXPECT_TRUE(c.change) << echec.raison;
      }
    }
    ::close(numero);
  }
}

// A second reader of an open file reads it where asked without moving the first one.
TEST(SourceDescripteur, ASecondReaderLeavesTheFirstWhereItWas) {
  std::string contenu;
  std::vector<std::string> lignes;
  for (int i = 0; i < 300; ++i) {
    lignes.push_back("ligne " + std::to_string(i));
    contenu += lignes.back() + "\n";
  }
  const test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "m.wyr", contenu);
  const int numero = ::open((dossier / "m.wyr").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(numero, 0);
  {
    FichierWyr fichier(std::make_unique<SourceDescripteur>(numero, "m.wyr"), 134);
    EXPECT_EQ(fichier.taille(), contenu.size());
    std::string_view ligne;
    ASSERT_EQ(fichier.lire(ligne), Lecture::enregistrement);
    const auto second = fichier.independant(contenu.size() / 2);
    ASSERT_NE(second, nullptr);
    const auto fin = records_et_debuts(*second);
    ASSERT_FALSE(fin.empty());
    EXPECT_EQ(fin.back().texte, lignes.back());
    EXPECT_EQ(fin.front().debut, contenu.find('\n', contenu.size() / 2 - 1) + 1);
    std::vector<std::string> suite{std::string(ligne)};
    while (fichier.lire(ligne) == Lecture::enregistrement) suite.emplace_back(ligne);
    EXPECT_EQ(suite, lignes);
  }
  ::close(numero);
}

}  // namespace
}  // namespace wyrzab
