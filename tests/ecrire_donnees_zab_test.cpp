// SPDX-License-Identifier: MIT
#include "ecrire_donnees_zab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "aides_test.h"
#include "console.h"
#include "modele.h"

namespace wyrzab {
namespace {

// ---- Models built by hand ------------------------------------------------------------------

void ajouter_noeud(Modele& modele, std::int32_t numero, std::array<double, 3> coordonnees) {
  // Appends the node to both tables and resets nnoe to the new table length, so counts follow the
  // tables unless a test lowers them afterwards, as TablesLongerThanTheCounts does.
  modele.nuno.push_back(numero);
  modele.coor.push_back(coordonnees);
  modele.nnoe = static_cast<int>(modele.nuno.size());
}

std::array<double, 21> blocages(std::array<double, 6> drapeaux) {
  // Only the first six slots take the flags and the other fifteen stay zero, so two supports built
  // from equal flags hold equal 21-value records.
  std::array<double, 21> carap{};
  std::copy(drapeaux.begin(), drapeaux.end(), carap.begin());
  return carap;
}

void ajouter_appui(Modele& modele, std::int32_t noeud, bool parfait,
                   const std::array<double, 21>& carap) {
  // Supports are numbered 1, 2, 3… in the order they are added; the flag is stored as 1 or 0 and
  // napp follows the table length.
  modele.nuap.push_back(static_cast<std::int32_t>(modele.nuap.size() + 1));
  modele.nunoap.push_back(noeud);
  modele.parfait.push_back(parfait ? 1 : 0);
  modele.carap.push_back(carap);
  modele.napp = static_cast<int>(modele.nuap.size());
}

// Default section and material records. The expected text of SectionTypeWithAStateAndAMaterial
// shows the writer prints the section values as ax ay az then ix iy iz, and the material values as
// er, mu, unit weight and dilatation.
constexpr std::array<double, 6> section_essai{0.01, 0.008, 0.008, 2.0e-5, 1.0e-5, 1.0e-5};
constexpr std::array<double, 4> acier{2.1e8, 0.3, 78.5, 1.2e-5};

// Designated initialisers let a test name only what differs from these defaults. In exce the first
// three values end up in the origin eccentricity block and the last three in the end block.
struct Element {
  std::int32_t numero = 0;
  std::array<std::int32_t, 2> noeuds{};
  double beta = 0.0;
  std::array<double, 6> carac = section_essai;
  std::array<double, 4> caram = acier;
  std::array<double, 6> exce{};
};

// The geometry record, the section record and the material record of one element.
void ajouter_element(Modele& modele, const Element& element) {
  // The element number goes into nuel, nuelc and nuelm alike, so each element gets its own section
  // and material record, and the three tables stay parallel.
  modele.nuel.push_back(element.numero);
  modele.nume.push_back(element.noeuds);
  modele.beta.push_back(element.beta);
  modele.exce.push_back(element.exce);
  modele.nuelc.push_back(element.numero);
  modele.carac.push_back(element.carac);
  modele.nuelm.push_back(element.numero);
  modele.caram.push_back(element.caram);
  modele.nele = static_cast<int>(modele.nuel.size());
}

void ajouter_point(Modele& modele, std::vector<LigneContrainte> lignes) {
  // Points are numbered from 1 in insertion order and ncog follows the table length; each point
  // holds the stress lines passed in.
  modele.points.push_back({static_cast<std::int32_t>(modele.points.size() + 1), std::move(lignes)});
  modele.ncog = static_cast<int>(modele.points.size());
}

// The model of tests/fixtures/essai.wyr.
Modele modele_essai() {
  // Two members, from node 1 to node 2 and from node 2 to node 3, the second turned by beta 90.
  // The result must match essai.zab byte for byte.
  Modele modele;
  ajouter_noeud(modele, 1, {0, 0, 0});
  ajouter_noeud(modele, 2, {5, 0, 0});
  ajouter_noeud(modele, 3, {5, 0, 4});
  ajouter_appui(modele, 1, true, blocages({1, 1, 1, 1, 1, 1}));
  ajouter_appui(modele, 3, true, blocages({1, 1, 1, 0, 0, 0}));
  ajouter_element(modele, {.numero = 1, .noeuds = {1, 2}, .beta = 0.0});
  ajouter_element(modele, {.numero = 2, .noeuds = {2, 3}, .beta = 90.0});
  return modele;
}

// One node, one perfect support, one element: the first section type is record 11.
Modele modele_minimal() {
  Modele modele;
  ajouter_noeud(modele, 1, {0, 0, 0});
  ajouter_appui(modele, 1, true, blocages({1, 1, 1, 1, 1, 1}));
  // The element goes from node 1 to node 1; the writer accepts it and it keeps the file short.
  // Counting records from MODELE (1): TITRE, blank, NOEUDS, header, node, blank, APPUI, flags and
  // blank lead to SECTION at 11.
  ajouter_element(modele, {.numero = 1, .noeuds = {1, 1}});
  return modele;
}

// ---- Expected text -------------------------------------------------------------------------

std::string enregistrements(std::initializer_list<std::string_view> lignes) {
  // Every record, the last one included, ends with CRLF, so {"A", ""} gives "A\r\n\r\n". An empty
  // string_view therefore stands for a blank record.
  std::string octets;
  for (const auto ligne : lignes) {
    octets += ligne;
    octets += "\r\n";
  }
  return octets;
}

testing::AssertionResult contient(const std::string& sortie, const std::string& attendu) {
  // On failure both texts are printed in full, so a mismatch shows where the records part ways.
  if (sortie.find(attendu) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "absent :\n" << attendu << "\nde :\n" << sortie;
}

testing::AssertionResult commence_par(const std::string& sortie, const std::string& attendu) {
  if (sortie.starts_with(attendu)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "debut attendu :\n" << attendu << "\nde :\n" << sortie;
}

testing::AssertionResult se_termine_par(const std::string& sortie, const std::string& attendu) {
  if (sortie.ends_with(attendu)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "fin attendue :\n" << attendu << "\nde :\n" << sortie;
}

// The two header records every written file starts with.
const std::string entete = enregistrements({"MODELE", "TITRE ' ZAB - MODELE ............'"});

// ---- The whole file ------------------------------------------------------------------------

// The file with its elements and eccentricities written on a second thread, or without one.
std::string ecrire_avec_ou_sans_fil(const Modele& modele, bool fil_refuse) {
  // The stress values are gathered before types is moved into ecrire_donnees_zab, since the loop
  // reads types.etats. Each state's point number is 1-based, hence the minus one; tenue is asked
  // for the line the state refers to.
  TypesSections types = chercher_types_sections(modele);
  std::vector<ValeursContrainte> valeurs;
  for (const auto& etat : types.etats) {
    valeurs.push_back(
        modele.points[static_cast<std::size_t>(etat.point - 1)].valeurs.tenue(etat.ligne));
  }
  // Only the bytes are kept; fil_refuse decides whether the elements and eccentricities are
  // written on a second thread.
  return ecrire_donnees_zab(modele, std::move(types), chercher_types_modele(modele), valeurs,
                            nullptr, fil_refuse)
      .octets;
}

// The file of a model that holds the values of its stress lines.
std::string ecrire(const Modele& modele) {
  // The default path allows the second thread.
  return ecrire_avec_ou_sans_fil(modele, false);
}

TEST(EcrireDonneesZab, EssaiFileByteForByte) {
  // The file must be identical with the default call and with the second thread both allowed and
  // refused.
  EXPECT_EQ(ecrire(modele_essai()), test::fixture("essai.zab"));
  for (const bool fil_refuse : {false, true}) {
    EXPECT_EQ(ecrire_avec_ou_sans_fil(modele_essai(), fil_refuse), test::fixture("essai.zab"));
  }
}

// A section met twice leaves tables longer than their counts; only the counts are written.
TEST(EcrireDonneesZab, TablesLongerThanTheCounts) {
  // The extra node, support, element and point all sit beyond the counts reset below (3 nodes, 2
  // supports, 2 elements, 0 points). The output equal to essai.zab shows only the first count
  // entries of each table are read.
  Modele modele = modele_essai();
  ajouter_noeud(modele, 4, {7, 7, 7});
  ajouter_appui(modele, 4, false, blocages({1, 0, 0, 0, 0, 0}));
  ajouter_element(modele, {.numero = 3, .noeuds = {3, 4}, .carac = {1, 1, 1, 1, 1, 1}});
  ajouter_point(modele, {{3, {1, 2, 3, 4, 5, 6}}});
  modele.nnoe = 3;
  modele.napp = 2;
  modele.nele = 2;
  modele.ncog = 0;
  EXPECT_EQ(ecrire(modele), test::fixture("essai.zab"));
}

// ---- Blocks --------------------------------------------------------------------------------

TEST(EcrireDonneesZab, NodesAndTwoSupportTypes) {
  Modele modele;
  ajouter_noeud(modele, 1, {0, 0, 0});
  ajouter_noeud(modele, 12, {5.25, -1.5, 3});
  ajouter_appui(modele, 1, true, blocages({1, 1, 1, 0, 0, 0}));
  std::array<double, 21> rigidite{};
  // The 21 terms are the upper triangle stored row by row: row 1 takes slots 0–5, row 2 slots
  // 6–10, row 3 11–14, row 4 15–17, row 5 18–19 and row 6 slot 20, which is why the diagonal sits
  // at 0, 6, 11, 15, 18 and 20.
  rigidite[0] = 1.0e8;   // (1,1)
  rigidite[6] = 2.0e8;   // (2,2)
  rigidite[11] = 3.0e8;  // (3,3)
  rigidite[15] = 4.0e3;  // (4,4)
  rigidite[18] = 5.0e3;  // (5,5)
  rigidite[20] = 6.0e3;  // (6,6)
  ajouter_appui(modele, 12, false, rigidite);
  ajouter_element(modele, {.numero = 1, .noeuds = {1, 12}});

  // The node block gives its count (2) and each node as stored, not renumbered. Perfect supports
  // print six integer flags; stiffness supports print the triangle in E format, each row shifted
  // right by one field.
  const std::string attendu =
      entete + enregistrements({
                   "",
                   " NOEUDS REPERE GLOBAL           2",
                   "$    noeud         x              y             z",
                   "          1       0.00000       0.00000       0.00000",
                   "         12       5.25000      -1.50000       3.00000",
                   "",
                   "APPUI PARFAIT APP00001",
                   "  1  1  1  0  0  0",
                   "APPUI RIGIDITE APP00002",
                   "  0.10000E+09  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00",
                   "               0.20000E+09  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00",
                   "                            0.30000E+09  0.00000E+00  0.00000E+00  0.00000E+00",
                   "                                         0.40000E+04  0.00000E+00  0.00000E+00",
                   "                                                      0.50000E+04  0.00000E+00",
                   "                                                                   0.60000E+04",
                   "",
                   "SECTION TYPE SEC00001 0  0",
               });
  // Only the beginning is checked; later blocks are covered by other tests.
  EXPECT_TRUE(commence_par(ecrire(modele), attendu));
}

// Each cell of the triangle holds its own term: distinct values show where each one lands.
TEST(EcrireDonneesZab, UpperTriangleTermByTerm) {
  Modele modele = modele_minimal();
  std::array<double, 21> rigidite{};
  // Terms 1 to 21 in slot order, so each printed value tells which slot landed in that cell; for
  // example 0.70000E+01 opens row 2 because slot 6 holds 7.
  for (std::size_t t = 0; t < rigidite.size(); ++t) rigidite[t] = static_cast<double>(t + 1);
  // Turning the only support into a stiffness support keeps its node and number but switches it to
  // the triangle layout.
  modele.parfait[0] = 0;
  modele.carap[0] = rigidite;
  EXPECT_TRUE(
      contient(ecrire(modele),
               enregistrements({
                   "          1       0.00000       0.00000       0.00000",
                   "APPUI RIGIDITE APP00001",
                   "  0.10000E+01  0.20000E+01  0.30000E+01  0.40000E+01  0.50000E+01  0.60000E+01",
                   "               0.70000E+01  0.80000E+01  0.90000E+01  0.10000E+02  0.11000E+02",
                   "                            0.12000E+02  0.13000E+02  0.14000E+02  0.15000E+02",
                   "                                         0.16000E+02  0.17000E+02  0.18000E+02",
                   "                                                      0.19000E+02  0.20000E+02",
                   "                                                                   0.21000E+02",
                   "",
                   "SECTION TYPE SEC00001 0  0",
               })));
}

// Equal values make one type whatever the flag; negative zero equals zero; a flag is truncated
// toward zero and shows an asterisk beyond 0..9.
TEST(EcrireDonneesZab, SupportTypesByValuesAlone) {
  Modele modele = modele_minimal();
  // Flags 1.9, -0.5 and 10 print as 1, 0 and *; the field holds one digit.
  modele.carap[0] = blocages({1.9, -0.5, 10, 1, 0, 0});
  // Same values but a different perfect flag, and negative zero in place of zero: it shares
  // APP00001 with support 1.
  ajouter_appui(modele, 5, false, blocages({1.9, -0.5, 10, 1, -0.0, 0}));
  // The smallest positive double in the sixth slot still shares APP00001, while the next double
  // after 1.9 in the first slot gives support 7 a type of its own, APP00002.
  ajouter_appui(modele, 6, true, blocages({1.9, -0.5, 10, 1, 0, std::nextafter(0.0, 1.0)}));
  ajouter_appui(modele, 7, true, blocages({std::nextafter(1.9, 2.0), -0.5, 10, 1, 0, 0}));
  const std::string sortie = ecrire(modele);
  EXPECT_TRUE(contient(sortie, enregistrements({
                                   "",
                                   "APPUI PARFAIT APP00001",
                                   "  1  0  *  1  0  0",
                                   "",
                                   "APPUI PARFAIT APP00002",
                                   "  1  0  *  1  0  0",
                                   "",
                                   "SECTION TYPE SEC00001 0  0",
                               })));
  // The placement block lists each support in table order with its node and type: 1, 5 and 6 under
  // APP00001, 7 under APP00002. The file then ends with ACTI ELEM POIDS and FIN.
  EXPECT_TRUE(se_termine_par(sortie, enregistrements({
                                         "PLACER APPUIS          4",
                                         "  APP00001           1 0 0 0 0 0 0",
                                         "  APP00001           5 0 0 0 0 0 0",
                                         "  APP00001           6 0 0 0 0 0 0",
                                         "  APP00002           7 0 0 0 0 0 0",
                                         "",
                                         "ACTI ELEM POIDS ",
                                         "FIN",
                                     })));
}

TEST(EcrireDonneesZab, SectionTypeWithAStateAndAMaterial) {
  Modele modele = modele_minimal();
  // Section values come out in eight-digit E format, three per row; the ey ez em row prints zeros.
  modele.carac[0] = {0.012, 0.010, 0.010, 2.5e-6, 1.6e-4, 4.2e-5};
  // One point with a line naming element 1 adds a single state, so the section header ends with
  // count 1. The first three values fill tfx tfy tfz, the last three tmx tmy tmz, and -1250.5
  // prints as -0.12505000E+04.
  ajouter_point(modele, {{1, {-1.25e5, 3500.0, 0.0, 0.0, -1250.5, 42.0}}});
  EXPECT_TRUE(contient(
      ecrire(modele),
      enregistrements({
          "  1  1  1  1  1  1",
          "",
          "SECTION TYPE SEC00001 0  1",
          "$        ax              ay               az ",
          "   0.12000000E-01   0.10000000E-01   0.10000000E-01",
          "$        ix              iy               iz ",
          "   0.25000000E-05   0.16000000E-03   0.42000000E-04",
          "$        ey              ez               em ",
          "   0.00000000E+00   0.00000000E+00   0.00000000E+00",
          "$        tfx              tfy               tfz ",
          "  -0.12500000E+06   0.35000000E+04   0.00000000E+00",
          "$        tmx              tmy               tmz ",
          "   0.00000000E+00  -0.12505000E+04   0.42000000E+02",
          "$        sfx              smy               smz ",
          "         0                0                  0 ",
          "",
          "MATERIAU MAT00001 3",
          "$ fluage  module  retrait       er          mu    poids       dila     ... psup",
          "     0       0       0  0.21000000E+09   0.300  78.50000 0.12000000E-04",
          "                                           1.000   1.000   1.000",
          "",
          "ELEMENTS COURANTS INDIVIDUALISES          1",
      })));
}

// Each point gives its state to the first type holding one of its elements, with the values of
// the first line naming it; a type lists its states in point order.
TEST(EcrireDonneesZab, StatesAttachedToTypesInPointOrder) {
  Modele modele = modele_minimal();
  // A different section record makes element 2 the second section type, SEC00002.
  ajouter_element(modele, {.numero = 2, .noeuds = {1, 1}, .carac = {1, 1, 1, 1, 1, 1}});
  // Point 1 names only element 2, so SEC00002 gets the state with values 2.
  ajouter_point(modele, {{2, {2, 2, 2, 2, 2, 2}}});
  // Element 9 does not exist, so this point gives no state to any type.
  ajouter_point(modele, {{9, {9, 9, 9, 9, 9, 9}}});
  // Element 2 is named first, but element 1's type SEC00001 comes first, so its line with values 3
  // is used and values 7 never appear.
  ajouter_point(modele, {{2, {7, 7, 7, 7, 7, 7}}, {1, {3, 3, 3, 3, 3, 3}}});
  // Both lines name element 1; only the first (values 4) is written. SEC00001 ends with two
  // states, 3 then 4, in point order.
  ajouter_point(modele, {{1, {4, 4, 4, 4, 4, 4}}, {1, {5, 5, 5, 5, 5, 5}}});
  // Builds the six records of one state, with the same value on every force and moment term.
  const auto etat = [](std::string_view valeurs) {
    return enregistrements({"$        tfx              tfy               tfz ", valeurs,
                            "$        tmx              tmy               tmz ", valeurs,
                            "$        sfx              smy               smz ",
                            "         0                0                  0 "});
  };
  const std::string sortie = ecrire(modele);
  EXPECT_TRUE(contient(sortie, enregistrements({"SECTION TYPE SEC00001 0  2"})));
  EXPECT_TRUE(
      contient(sortie, enregistrements({"   0.00000000E+00   0.00000000E+00   0.00000000E+00"}) +
                           etat("   0.30000000E+01   0.30000000E+01   0.30000000E+01") +
                           etat("   0.40000000E+01   0.40000000E+01   0.40000000E+01") +
                           enregistrements({"", "SECTION TYPE SEC00002 0  1"})));
  EXPECT_TRUE(
      contient(sortie, enregistrements({"   0.00000000E+00   0.00000000E+00   0.00000000E+00"}) +
                           etat("   0.20000000E+01   0.20000000E+01   0.20000000E+01") +
                           enregistrements({"", "MATERIAU MAT00001 3"})));
}

// Two materials whose second one is the first again; a unit weight and a Poisson's ratio
// too wide for their fields.
TEST(EcrireDonneesZab, MaterialsGrouped) {
  Modele modele = modele_minimal();
  // Element 2's material differs, so it becomes MAT00002. Its mu of 10000 and unit weight of 78500
  // are too wide for their fields, so the writer prints a run of asterisks in their place.
  ajouter_element(modele, {.numero = 2, .noeuds = {1, 1}, .caram = {2.1e8, 10000.0, 78500.0, 0}});
  // Same values as element 1's material, so element 3 reuses MAT00001 rather than making a third
  // material.
  ajouter_element(modele, {.numero = 3, .noeuds = {1, 1}, .caram = {2.1e8, 0.3, 78.5, 1.2e-5}});
  const std::string sortie = ecrire(modele);
  EXPECT_TRUE(
      contient(sortie, enregistrements({
                           "MATERIAU MAT00002 3",
                           "$ fluage  module  retrait       er          mu    poids       "
                           "dila     ... psup",
                           "     0       0       0  0.21000000E+09****************** "
                           "0.00000000E+00",
                           "                                           1.000   1.000   1.000",
                           "",
                           "ELEMENTS COURANTS INDIVIDUALISES          3",
                       })));
  // The element block names each element's material and section type by label, so element 3 points
  // back to MAT00001.
  EXPECT_TRUE(contient(
      sortie, enregistrements({
                  "          1          1          1         0.00000000E+00 MAT00001 SEC00001",
                  "          2          1          1         0.00000000E+00 MAT00002 SEC00001",
                  "          3          1          1         0.00000000E+00 MAT00001 SEC00001",
                  "FIN",
              })));
}

TEST(EcrireDonneesZab, ElementsEccentricitiesAndClosingBlocks) {
  Modele modele;
  ajouter_noeud(modele, 1, {0, 0, 0});
  // Node numbers are out of order (1, 12, 7); elements and supports refer to them by number, not
  // by position.
  ajouter_noeud(modele, 12, {5, 0, 0});
  ajouter_noeud(modele, 7, {5, 0, 4});
  ajouter_appui(modele, 1, true, blocages({1, 1, 1, 1, 1, 1}));
  ajouter_appui(modele, 7, true, blocages({1, 1, 1, 0, 0, 0}));
  ajouter_element(modele, {.numero = 101, .noeuds = {1, 12}, .beta = 0.0});
  // Element 102 has a y and z offset at the origin only, so it is the one entry of the origin
  // eccentricity block and no end block is written.
  ajouter_element(modele, {.numero = 102,
                           .noeuds = {12, 7},
                           .beta = 90.0,
                           .carac = {1, 1, 1, 1, 1, 1},
                           .exce = {0.0, 0.15, -0.05, 0, 0, 0}});
  // After the eccentricities come FIN, PHASES, the support placements, ACTI ELEM POIDS and FIN, in
  // that order.
  const std::string attendu = enregistrements({
      "                                           1.000   1.000   1.000",
      "",
      "ELEMENTS COURANTS INDIVIDUALISES          2",
      "$   numero      noeud deb    noeud fin         Beta      materiau   section",
      "        101          1         12         0.00000000E+00 MAT00001 SEC00001",
      "        102         12          7         0.90000000E+02 MAT00001 SEC00002",
      "",
      "EXCENTREMENTS ORIGINE VARIABLES GLOBAL         1",
      "$    element          x                y               z",
      "        102   0.00000000E+00   0.15000000E+00  -0.50000000E-01",
      "FIN",
      "PHASES",
      "",
      "PLACER APPUIS          2",
      "  APP00001           1 0 0 0 0 0 0",
      "  APP00002           7 0 0 0 0 0 0",
      "",
      "ACTI ELEM POIDS ",
      "FIN",
  });
  EXPECT_TRUE(se_termine_par(ecrire(modele), attendu));
  // Joined to the materials, whether written beside them or after them.
  for (const bool fil_refuse : {false, true}) {
    // The elements, eccentricities and closing blocks must follow the materials the same way
    // whether or not the second thread is used.
    EXPECT_TRUE(se_termine_par(ecrire_avec_ou_sans_fil(modele, fil_refuse), attendu));
  }
}

// Listed in the end block only, in both blocks, or (negative zeros) in neither.
TEST(EcrireDonneesZab, OriginAndEndEccentricities) {
  Modele modele = modele_minimal();
  // Only the end x is set, so element 1 appears in the end block alone.
  modele.exce[0] = {0, 0, 0, 1, 0, 0};
  // The origin y is 2 and the end z is -3, so element 2 is listed in both blocks.
  ajouter_element(modele, {.numero = 2, .noeuds = {1, 1}, .exce = {0, 2, 0, 0, 0, -3}});
  // Every nonzero-looking value is negative zero, which counts as zero, so element 3 appears in
  // neither block. That gives counts of 1 for the origin block and 2 for the end block.
  ajouter_element(modele, {.numero = 3, .noeuds = {1, 1}, .exce = {-0.0, -0.0, -0.0, -0.0, 0, 0}});
  EXPECT_TRUE(
      contient(ecrire(modele),
               enregistrements({
                   "          3          1          1         0.00000000E+00 MAT00001 SEC00001",
                   "",
                   "EXCENTREMENTS ORIGINE VARIABLES GLOBAL         1",
                   "$    element          x                y               z",
                   "          2   0.00000000E+00   0.20000000E+01   0.00000000E+00",
                   "",
                   "EXCENTREMENTS EXTREMITE VARIABLES GLOBAL         2",
                   "$        element      x                y               z",
                   "          1   0.10000000E+01   0.00000000E+00   0.00000000E+00",
                   "          2   0.00000000E+00   0.00000000E+00  -0.30000000E+01",
                   "FIN",
               })));
}

// ---- Values out of their fields ------------------------------------------------------------

struct Ecran {
  // Console writes into this stream, so a test can compare what was shown with the expected text.
  std::ostringstream flux;
  Console console{flux};
};

TEST(EcrireDonneesZab, HundredStressStates) {
  Modele modele = modele_minimal();
  // A hundred points, each naming element 1, give SEC00001 a hundred states.
  for (int p = 0; p < 100; ++p) ajouter_point(modele, {{1, {1, 0, 0, 0, 0, 0}}});
  const std::string sortie = ecrire(modele);
  // The state count field is two wide, so 100 prints as "**". The states are still all written, as
  // the count below checks.
  EXPECT_TRUE(contient(sortie, enregistrements({"", "SECTION TYPE SEC00001 0 **"})));
  std::size_t etats = 0;
  for (auto p = sortie.find("$        tfx"); p != std::string::npos;
       p = sortie.find("$        tfx", p + 1)) {
    ++etats;
  }
  EXPECT_EQ(etats, 100U);

  // The only overflowing record is the section type header at record 11.
  EXPECT_EQ(enregistrements_hors_format(sortie), std::vector<std::int64_t>{11});
}

// A coordinate, a flag and a unit weight too wide: records 6, 9 and 21, in file order.
TEST(EcrireDonneesZab, OutOfFormatValuesReportedByRecord) {
  Modele modele = modele_minimal();
  // 1e6 and -1e5 overflow the twelve-wide coordinate fields and print as asterisks, while the zero
  // y fits.
  modele.coor[0] = {1.0e6, 0, -1.0e5};
  modele.carap[0] = blocages({10, 1, 1, 1, 1, 1});
  modele.caram[0] = {2.1e8, 0.3, 78500.0, 1.2e-5};
  const std::string sortie = ecrire(modele);
  EXPECT_TRUE(
      contient(sortie, enregistrements({"          1  ************       0.00000  ************"})));
  // Record 6 is the node line, 9 the support flags and 21 the material values; numbers rise in
  // file order.
  EXPECT_EQ(enregistrements_hors_format(sortie), (std::vector<std::int64_t>{6, 9, 21}));
}

TEST(EnregistrementsHorsFormat, RecordNumbers) {
  struct Cas {
    std::string_view sortie;
    std::vector<std::int64_t> numeros;
  };
  // Records are counted from 1 and blank records count too, so "c*" is record 4. A final record
  // without CRLF is still counted, and an empty text has no records.
  const Cas cas[] = {
      {"", {}},
      {"MODELE\r\n\r\nFIN\r\n", {}},
      {"**\r\n", {1}},
      {"a\r\n*b*\r\n\r\nc*\r\n", {2, 4}},
      {"a\r\n\r\n*", {3}},
  };
  for (const auto& [sortie, numeros] : cas) {
    EXPECT_EQ(enregistrements_hors_format(sortie), numeros) << sortie;
  }
}

// ---- References ----------------------------------------------------------------------------

// The stop points at the geometry record of the element: slot i was read from line 10 * i.
TEST(VerifierReferences, FirstElementWithoutSectionOrMaterial) {
  struct Cas {
    const char* nom;
    std::vector<std::int32_t> nuel, nuelc, nuelm;
    // An empty ecran means verifier_references must return normally and show nothing.
    std::string_view ecran;  // empty: no stop
    // The line the stop should carry; it stays empty for cases that do not stop.
    LigneEntree ligne{};
  };
  const std::vector<Cas> cas = {
      {"tout est la", {1, 2, 3}, {3, 2, 1}, {2, 3, 1}, ""},
      {"premier fautif dans l ordre des elements",
       {1, 2, 3},
       {1, 3, 9},
       {9, 2, 3},
       " pas de materiau pour l element           1\r\n",
       10},
      {"sans section ni materiau",
       {1, 7, 3},
       {1, 3, 8},
       {1, 3, 8},
       " pas de section pour l element           7\r\n",
       20},
      {"sans section seulement",
       {4},
       {5},
       {4},
       " pas de section pour l element           4\r\n",
       10},
      {"sans materiau seulement",
       {-4},
       {-4},
       {4},
       " pas de materiau pour l element          -4\r\n",
       10},
      {"le dernier element",
       {1, 2, 3},
       {1, 2, 2},
       {1, 2, 3},
       " pas de section pour l element           3\r\n",
       30},
  };
  for (const auto& c : cas) {
    Modele modele;
    modele.nuel = c.nuel;
    modele.nuelc = c.nuelc;
    modele.nuelm = c.nuelm;
    modele.nele = static_cast<int>(c.nuel.size());
    for (std::size_t i = 1; i <= c.nuel.size(); ++i) {
      modele.lignes_geometrie.push_back(static_cast<std::int64_t>(10 * i));
    }
    Ecran ecran;
    if (c.ecran.empty()) {
      EXPECT_NO_THROW(verifier_references(modele, ecran.console)) << c.nom;
    } else {
      try {
        verifier_references(modele, ecran.console);
        ADD_FAILURE() << c.nom << ": no stop";
      } catch (const ArretProgramme& arret) {
        EXPECT_EQ(arret.ligne, c.ligne) << c.nom;
        // The exception text matches what was shown once the leading space and CRLF are added.
        EXPECT_EQ(" " + arret.texte + "\r\n", c.ecran) << c.nom;
      }
    }
    // The console must hold the same message on a stop and nothing otherwise.
    EXPECT_EQ(ecran.flux.str(), c.ecran) << c.nom;
  }
}

// Records beyond the element count are left from an earlier section: they refer to nothing. A
// model put together without its input lines stops without a line.
TEST(VerifierReferences, RecordsBeyondTheCount) {
  Modele modele;
  modele.nuel = {1, 2};
  // Only the first nele = 2 entries count: section records name elements 1 and 3, so element 2 has
  // none. The material records 2 and 1 cover both elements.
  modele.nuelc = {1, 3, 2};
  modele.nuelm = {2, 1, 2};
  modele.nele = 2;
  Ecran ecran;
  try {
    verifier_references(modele, ecran.console);
    ADD_FAILURE() << "no stop";
  } catch (const ArretProgramme& arret) {
    // lignes_geometrie is left empty, so the stop carries no line.
    EXPECT_EQ(arret.ligne, std::nullopt);
  }
  EXPECT_EQ(ecran.flux.str(), " pas de section pour l element           2\r\n");
}

}  // namespace
}  // namespace wyrzab
