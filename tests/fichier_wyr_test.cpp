#include "fichier_wyr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    lignes.emplace_back(enregistrement.texte_utile());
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
  EXPECT_EQ(e.texte_utile(), "deux");
  EXPECT_EQ(e.texte(), "deux" + std::string(129, ' '));
  EXPECT_EQ(fichier->numero_ligne(), 2);  // a record given back keeps its line
  ASSERT_EQ(fichier->lire(e), Lecture::enregistrement);
  EXPECT_EQ(e.texte_utile(), "trois");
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

TEST(LireLigne, WritesItsTwoConsoleLines) {
  std::ostringstream ecran;
  Console console(ecran);
  FichierWyr fichier("noeuds 2\n");
  Enregistrement e;
  ASSERT_TRUE(lire_ligne(fichier, console, e));
  EXPECT_EQ(e.texte_utile(), "noeuds 2");
  EXPECT_EQ(ecran.str(), "");
  EXPECT_FALSE(lire_ligne(fichier, console, e));
  EXPECT_EQ(ecran.str(), " fin de fichier\r\n");
  EXPECT_FALSE(lire_ligne(fichier, console, e));
  EXPECT_EQ(ecran.str(), " fin de fichier\r\n erreur i/o\r\n");
}

TEST(LireLigne, AReadFailureIsAnIoError) {
  std::ostringstream ecran;
  Console console(ecran);
  const auto fichier = par_morceaux("", 1, true);
  Enregistrement e;
  EXPECT_FALSE(lire_ligne(*fichier, console, e));
  EXPECT_EQ(ecran.str(), " erreur i/o\r\n");
}

}  // namespace
}  // namespace wyrzab
