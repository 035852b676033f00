// SPDX-License-Identifier: MIT
#include "diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "ecrire_donnees_zab.h"
#include "modele.h"
#include "regroupements.h"

namespace wyrzab {

namespace {

constexpr double ecart_admis = 1e-4;

// "7 node records", "1 node record".
std::string compte(std::int64_t n, std::string_view singulier) {
  std::string texte = en_chiffres(n) + ' ';
  texte += singulier;
  if (n != 1) texte += 's';
  return texte;
}

std::string_view ce_qui_ouvre(Bloc bloc) {
  switch (bloc) {
    case Bloc::noeuds:
      return "node count";
    case Bloc::appuis:
      return "support count";
    case Bloc::geometrie:
    case Bloc::sections:
    case Bloc::materiaux:
      return "element count";
    case Bloc::contraintes:
      return "stress point header";
  }
  return "";
}

std::string_view entree_du_bloc(Bloc bloc) {
  switch (bloc) {
    case Bloc::noeuds:
      return "node record";
    case Bloc::appuis:
      return "support";
    case Bloc::geometrie:
      return "geometry record";
    case Bloc::sections:
      return "section record";
    case Bloc::materiaux:
      return "material record";
    case Bloc::contraintes:
      return "stress group";
  }
  return "";
}

// The warnings beyond those shown, one line per kind.
std::string_view non_montres(SorteAvertissement sorte) {
  switch (sorte) {
    case SorteAvertissement::passe:
      return "records passed over";
    case SorteAvertissement::noeud_absent:
      return "references to nodes not read";
    case SorteAvertissement::arrondi:
      return "values rounded by their fields";
    case SorteAvertissement::en_trop:
      return "blocks with more entries than their count";
  }
  return "";
}

// The shortest decimal that reads back as the value, with an upper-case E and no exponent zeros:
// 7.85e-05 -> "7.85E-5", as a model is usually written.
std::string valeur_lue(double valeur) {
  std::array<char, 32> texte{};
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), valeur).ptr;
  std::string_view chiffres(texte.data(), static_cast<std::size_t>(fin - texte.data()));
  const auto e = chiffres.find('e');
  if (e == std::string_view::npos) return std::string(chiffres);
  std::string resultat(chiffres.substr(0, e));
  resultat += 'E';
  std::string_view exposant = chiffres.substr(e + 1);
  if (exposant.front() == '-') resultat += '-';
  if (exposant.front() == '-' || exposant.front() == '+') exposant.remove_prefix(1);
  while (exposant.size() > 1 && exposant.front() == '0') exposant.remove_prefix(1);
  resultat += exposant;
  return resultat;
}

// A percentage to two significant digits, never with an exponent: 1.91 -> "1.9", 100 -> "100".
std::string pourcentage(double p) {
  const int decimales = p >= 10 ? 0 : (p >= 1 ? 1 : (p >= 0.1 ? 2 : 3));
  std::array<char, 64> texte{};
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), p,
                                 std::chars_format::fixed, decimales)
                       .ptr;
  return {texte.data(), fin};
}

std::string_view sans_blancs(std::string_view texte) {
  const auto debut = texte.find_first_not_of(' ');
  if (debut == std::string_view::npos) return {};
  return texte.substr(debut, texte.find_last_not_of(' ') - debut + 1);
}

template <typename T>
std::span<const T> premiers(const std::vector<T>& tableau, int n) {
  return std::span<const T>(tableau).first(static_cast<std::size_t>(std::max(n, 0)));
}

// "APP00001", "SEC00012".
std::string nom_de_type(std::string_view prefixe, std::int64_t type) {
  std::string chiffres = en_chiffres(type);
  std::string nom(prefixe);
  if (chiffres.size() < 5) nom.append(5 - chiffres.size(), '0');
  return nom + chiffres;
}

// The members of each type (index t-1), by their numbers.
std::vector<std::vector<std::int32_t>> membres(const Regroupement& regroupement,
                                               std::span<const std::int32_t> numeros) {
  std::vector<std::vector<std::int32_t>> par_type(regroupement.representants.size());
  for (std::size_t i = 0; i < numeros.size() && i < regroupement.types.size(); ++i) {
    const std::int32_t type = regroupement.types[i];
    if (type > 0) par_type[static_cast<std::size_t>(type - 1)].push_back(numeros[i]);
  }
  return par_type;
}

void ajouter_types(std::string& texte, std::string_view titre, std::string_view prefixe,
                   std::string_view membres_de, const Regroupement& regroupement,
                   std::span<const std::int32_t> numeros,
                   const std::vector<std::string>& descriptions = {}) {
  const auto par_type = membres(regroupement, numeros);
  ((texte += titre) += ": ") += en_chiffres(static_cast<std::int64_t>(par_type.size())) + '\n';
  for (std::size_t t = 0; t < par_type.size(); ++t) {
    texte += "  " + nom_de_type(prefixe, static_cast<std::int64_t>(t + 1));
    if (t < descriptions.size()) texte += ' ' + descriptions[t];
    ((texte += ": ") += membres_de) += ' ' + plages(par_type[t]) + '\n';
  }
}

std::vector<std::string> descriptions_appuis(const Modele& modele, const Regroupement& appuis) {
  constexpr std::array<std::string_view, 6> degres{"Dx", "Dy", "Dz", "Rx", "Ry", "Rz"};
  std::vector<std::string> descriptions;
  for (const std::int32_t representant : appuis.representants) {
    const auto k = static_cast<std::size_t>(representant - 1);
    if (modele.parfait[k] == 0) {
      descriptions.emplace_back("elastic");
      continue;
    }
    std::string description = "perfect";
    for (std::size_t d = 0; d < degres.size(); ++d) {
      if (modele.carap[k][d] != 0.0) (description += ' ') += degres[d];
    }
    descriptions.push_back(description);
  }
  return descriptions;
}

// Each point's state: its section type, the state's rank among that type's, and the element of
// the line it takes.
void ajouter_etats(std::string& texte, const Modele& modele) {
  const TypesSections types = chercher_types_sections(modele);
  texte += "stress points: " + en_chiffres(modele.ncog) + '\n';
  std::vector<std::int32_t> etats_du_type(types.sections.representants.size() + 1, 0);
  std::size_t suivant = 0;
  for (int p = 1; p <= modele.ncog; ++p) {
    const auto& point = modele.points[static_cast<std::size_t>(p - 1)];
    texte += "  point " + en_chiffres(point.nucg) + ": ";
    if (suivant < types.etats.size() && types.etats[suivant].point == p) {
      const EtatContrainte& etat = types.etats[suivant++];
      const std::int32_t rang = ++etats_du_type[static_cast<std::size_t>(etat.type)];
      const std::int32_t element = point.nuelcg[static_cast<std::size_t>(etat.ligne - 1)];
      texte += "state " + en_chiffres(rang) + " of " + nom_de_type("SEC", etat.type) +
               ", from element " + en_chiffres(element) + '\n';
    } else {
      texte += "no state\n";
    }
  }
}

}  // namespace

std::string en_chiffres(std::int64_t valeur) {
  std::array<char, 24> chiffres{};
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur).ptr;
  return {chiffres.data(), fin};
}

void Diagnostics::avertir(SorteAvertissement sorte, std::int64_t ligne, std::string texte) {
  auto& n = comptes_[static_cast<std::size_t>(sorte)];
  if (++n <= avertissements_montres) montres_.push_back({sorte, ligne, std::move(texte)});
}

void Diagnostics::passer_outre(std::int64_t ligne, std::string texte, int slot, bool autre_entree) {
  if (derniers_passages_.bloc != blocs_ouverts_ || derniers_passages_.slot != slot) {
    derniers_passages_ = {blocs_ouverts_, slot, 0};
  }
  auto& n = comptes_[static_cast<std::size_t>(SorteAvertissement::passe)];
  if (++n > avertissements_montres) {
    ++derniers_passages_.non_montres;
    return;
  }
  montres_.push_back(
      {SorteAvertissement::passe, ligne, std::move(texte), blocs_ouverts_, slot, autre_entree});
}

void Diagnostics::ouvrir_bloc(Bloc bloc, std::int64_t ligne, int attendues) {
  ouvert_ = BlocOuvert{bloc, ligne, attendues};
  ++blocs_ouverts_;
}

void Diagnostics::fin_de_fichier(int slot) {
  if (court_ || !ouvert_) return;
  court_ = BlocCourt{*ouvert_, slot - 1};
  oublier_la_fuite(slot);
}

// The reader of the slot that met the end of the file passed over every record left in it, most
// of them entries of the blocks that follow: those say nothing and are left out, and so are those
// it passed over beyond the warnings shown. When nothing else then points into the block, the
// first record that slot passed over stays: the likely slip.
void Diagnostics::oublier_la_fuite(int slot) {
  if (derniers_passages_.bloc == blocs_ouverts_ && derniers_passages_.slot == slot) {
    comptes_[static_cast<std::size_t>(SorteAvertissement::passe)] -= derniers_passages_.non_montres;
    derniers_passages_.non_montres = 0;
  }
  const auto du_bloc = [this](const Avertissement& a) {
    return a.sorte == SorteAvertissement::passe && a.bloc == blocs_ouverts_;
  };
  const auto de_la_fuite = [&](const Avertissement& a) { return du_bloc(a) && a.slot == slot; };
  const auto premier = std::find_if(montres_.begin(), montres_.end(), de_la_fuite);
  if (premier == montres_.end()) return;
  const bool autre_place = std::any_of(montres_.begin(), montres_.end(), [&](const auto& a) {
    return du_bloc(a) && (a.slot != slot || !a.autre_entree);
  });
  const auto garde = autre_place ? montres_.end() : premier;
  std::vector<Avertissement> restants;
  for (auto a = montres_.begin(); a != montres_.end(); ++a) {
    if (a != garde && de_la_fuite(*a) && a->autre_entree) {
      --comptes_[static_cast<std::size_t>(SorteAvertissement::passe)];
      continue;
    }
    restants.push_back(std::move(*a));
  }
  montres_ = std::move(restants);
}

std::int64_t Diagnostics::nombre_avertissements() const {
  std::int64_t total = 0;
  for (const auto n : comptes_) total += n;
  return total;
}

void Diagnostics::marquer(Marque::Objet objet, std::int32_t numero, std::string texte) {
  marques_.push_back({objet, numero, std::move(texte)});
}

std::vector<Diagnostics::AvertissementMontre> Diagnostics::liste_avertissements() const {
  std::vector<AvertissementMontre> liste;
  liste.reserve(montres_.size());
  for (const auto& a : montres_) liste.push_back({a.sorte, a.ligne, a.texte});
  // Found in reading order, then writing order: shown in the order of the input's lines.
  std::stable_sort(liste.begin(), liste.end(),
                   [](const auto& a, const auto& b) { return a.ligne < b.ligne; });
  return liste;
}

std::string Diagnostics::lignes_avertissements(std::string_view nom) const {
  std::string lignes;
  for (const auto& a : liste_avertissements()) {
    lignes += ligne_de_place(nom, a.ligne, "warning: " + std::string(a.texte));
  }
  for (std::size_t s = 0; s < sortes_avertissements; ++s) {
    const std::int64_t caches = comptes_[s] - avertissements_montres;
    if (caches <= 0) continue;
    std::string texte = "warning: " + en_chiffres(caches) + " more ";
    texte += non_montres(static_cast<SorteAvertissement>(s));
    texte += " not shown";
    lignes += ligne_de_place(nom, std::nullopt, texte);
  }
  return lignes;
}

std::optional<Diagnostics::Note> Diagnostics::note() const {
  if (!court_) return std::nullopt;
  const auto& [bloc, lues] = *court_;
  std::string texte = "this ";
  texte += ce_qui_ouvre(bloc.bloc);
  texte += " expected " + compte(bloc.attendues, entree_du_bloc(bloc.bloc)) + ", " +
           en_chiffres(lues) + " read before the end of the file";
  return Note{bloc.ligne, std::move(texte)};
}

std::string Diagnostics::ligne_note(std::string_view nom) const {
  const auto une_note = note();
  if (!une_note) return {};
  return ligne_de_place(nom, une_note->ligne, "note: " + une_note->texte);
}

std::string ligne_de_place(std::string_view nom, std::optional<std::int64_t> ligne,
                           std::string_view texte) {
  std::string message = "wyrzab: ";
  message += nom;
  if (ligne) (message += ':') += en_chiffres(*ligne);
  ((message += ": ") += texte) += '\n';
  return message;
}

bool a_peu_de_decimales(double magnitude, int d) {
  constexpr std::array<double, 16> puissances{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (d < 0 || d >= static_cast<int>(puissances.size())) return false;
  const double puissance = puissances[static_cast<std::size_t>(d)];
  // Exact below 10^(15-d): the nearest decimal of d decimals, divided back, is the value itself.
  if (!(magnitude * puissance < 1e15)) return false;
  return std::round(magnitude * puissance) / puissance == magnitude;
}

std::optional<std::string> ecart_d_arrondi(double valeur, std::string_view champ) {
  const std::string_view texte = sans_blancs(champ);
  double ecrite = 0.0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), ecrite);
  // Asterisks, or anything that is not one number: not a rounding.
  if (texte.empty() || erreur != std::errc{} || fin != texte.data() + texte.size()) {
    return std::nullopt;
  }
  if (valeur == 0.0) return std::nullopt;
  const double ecart = std::fabs(ecrite - valeur) / std::fabs(valeur);
  if (!(ecart > ecart_admis)) return std::nullopt;
  std::string message = valeur_lue(valeur) + " is written as ";
  message += texte;
  message += " (" + pourcentage(ecart * 100) + " % off)";
  return message;
}

namespace {

// The node numbers read: a table of flags over their range when it is not much wider than their
// count (nodes are mostly numbered 1 to n), else a search index.
class NoeudsLus {
 public:
  explicit NoeudsLus(std::span<const std::int32_t> numeros) {
    if (numeros.empty()) return;
    const auto [min, max] = std::minmax_element(numeros.begin(), numeros.end());
    const std::int64_t etendue = std::int64_t{*max} - *min + 1;
    if (etendue > 16 * static_cast<std::int64_t>(numeros.size()) + 1024) {
      index_.emplace(numeros);
      return;
    }
    premier_ = *min;
    presents_.assign(static_cast<std::size_t>(etendue), 0);
    for (const std::int32_t n : numeros) presents_[static_cast<std::size_t>(n - premier_)] = 1;
  }

  [[nodiscard]] bool contient(std::int32_t numero) const {
    if (index_) [[unlikely]]
      return index_->rang(numero) != 0;
    // One unsigned comparison: a number below the first wraps beyond the table.
    const auto k = static_cast<std::uint64_t>(std::int64_t{numero} - premier_);
    return k < presents_.size() && presents_[k] != 0;
  }

 private:
  std::int32_t premier_ = 0;
  std::vector<std::uint8_t> presents_;
  std::optional<IndexRangs> index_;
};

}  // namespace

void signaler_noeuds_absents(const Modele& modele, Diagnostics& diagnostics) {
  const NoeudsLus noeuds(premiers(modele.nuno, modele.nnoe));
  const auto texte = [&](std::int32_t noeud, std::string_view de, std::int32_t numero) {
    return "node " + en_chiffres(noeud) + " of " + std::string(de) + ' ' + en_chiffres(numero) +
           " is not among the " + compte(modele.nnoe, "node") + " read";
  };
  const auto elements = premiers(modele.nume, modele.nele);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto [origine, extremite] = elements[i];
    const std::int64_t ligne = modele.lignes_geometrie[i];
    // A bar from a node to itself names it once.
    const std::array<std::int32_t, 2> bouts{origine, extremite};
    for (std::size_t b = 0; b < (origine == extremite ? 1U : 2U); ++b) {
      const std::int32_t noeud = bouts[b];
      if (noeuds.contient(noeud)) continue;
      auto avertissement = texte(noeud, "element", modele.nuel[i]);
      diagnostics.marquer(Marque::Objet::barre, modele.nuel[i], avertissement);
      diagnostics.avertir(SorteAvertissement::noeud_absent, ligne, std::move(avertissement));
    }
  }
  const auto appuis = premiers(modele.nunoap, modele.napp);
  for (std::size_t i = 0; i < appuis.size(); ++i) {
    if (noeuds.contient(appuis[i])) continue;
    diagnostics.avertir(SorteAvertissement::noeud_absent, modele.lignes_appuis[i],
                        texte(appuis[i], "support", modele.nuap[i]));
  }
}

std::string plages(std::vector<std::int32_t> numeros) {
  std::sort(numeros.begin(), numeros.end());
  numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
  std::string texte;
  for (std::size_t i = 0; i < numeros.size();) {
    std::size_t j = i;
    while (j + 1 < numeros.size() && numeros[j + 1] == numeros[j] + 1) ++j;
    if (!texte.empty()) texte += ", ";
    texte += en_chiffres(numeros[i]);
    if (j > i) texte += '-' + en_chiffres(numeros[j]);
    i = j + 1;
  }
  return texte;
}

std::string resume_verification(const Modele& modele, const BilanVerification& bilan) {
  std::string texte = bilan.lu ? "model: " : "read before the stop: ";
  texte += compte(modele.nnoe, "node") + ", " + compte(modele.napp, "support") + ", " +
           compte(modele.nele, "element") + ", " + compte(modele.ncog, "stress point") + '\n';
  if (bilan.lu) {
    const Regroupement appuis = regrouper(premiers(modele.carap, modele.napp));
    ajouter_types(texte, "support types", "APP", "supports", appuis,
                  premiers(modele.nuap, modele.napp), descriptions_appuis(modele, appuis));
    ajouter_types(texte, "section types", "SEC", "elements",
                  regrouper(premiers(modele.carac, modele.nele)),
                  premiers(modele.nuelc, modele.nele));
    ajouter_types(texte, "materials", "MAT", "elements",
                  regrouper(premiers(modele.caram, modele.nele)),
                  premiers(modele.nuelm, modele.nele));
    ajouter_etats(texte, modele);
  }
  if (bilan.hors_format > 0) {
    texte += "output records out of format: " +
             en_chiffres(static_cast<std::int64_t>(bilan.hors_format)) + '\n';
  }
  texte += "warnings: " + en_chiffres(bilan.avertissements) + '\n';
  texte += "status: " + en_chiffres(bilan.statut) + '\n';
  return texte;
}

}  // namespace wyrzab
