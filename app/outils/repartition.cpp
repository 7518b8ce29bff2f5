/*
 * Spreads a job's elements over stock articles and machines, and measures what they take of each
 * article. Elements are grouped by material key, a group's candidates are ranked by a tuple, and
 * the winner's consumption leaves a running stock that the next groups read, so order matters:
 * rolls first, then sheets, and machines last, from the chosen roll's laize. Adding one element
 * first measures what the unprinted elements in place still hold, then runs the same distribution
 * on a restricted catalogue, and on the whole one if that does not suit. The internals hold
 * pointers into the caller's vectors; the results are copies.
 */
#include "outils/repartition.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace {

using Article = Repartition::Article;
using Machine = Repartition::Machine;
using Element = Repartition::Element;
using Affectation = Repartition::Affectation;
using Consommation = Repartition::Consommation;

// Passed to the roll layout for printable articles, 0 for the others. `_encombrement` and `poser`
// must use the same value, or the article would be chosen on one consumption and its need reported
// on another.
constexpr double _RECOUVREMENT_IMPRIMABLE = 2.0;

// False for none, NaN, infinity, zero and negative values, so a dimension that passes can be
// divided by or laid out on.
bool _positif(std::optional<double> x)
{
  return x && std::isfinite(*x) && *x > 0;
}

bool _estRouleau(const Article& a)
{
  return a.forme == "rouleau" || a.forme == "metre";
}
bool _estPlaque(const Article& a)
{
  return a.forme == "plaque";
}

// A roll article of the catalogue: active, typed, sold as a roll or by the metre, with a laize.
bool _articleRouleau(const Article& a)
{
  return a.actif && a.type && _estRouleau(a) && a.laize_cm.has_value();
}

// One piece per element, in the same order. A missing side or quantity becomes 0 instead of
// dropping the element.
std::vector<Piece> _morceaux(const std::vector<const Element*>& elements)
{
  std::vector<Piece> pieces;
  pieces.reserve(elements.size());
  for (const Element* e : elements) {
    pieces.push_back({e->largeur.value_or(0), e->hauteur.value_or(0), e->quantite.value_or(0)});
  }
  return pieces;
}

// The branches of Repartition::poser, without the shares.
std::optional<Calculs::Encombrement> _encombrement(const Article& article, const std::vector<Piece>& pieces)
{
  // A positive laize decides for the roll even when the article also has sheet sides. The inner
  // test then only stops an infinite laize; a NaN one fails the comparison and falls through to
  // the sheet sides.
  if (article.laize_cm.value_or(0) > 0) {
    if (!_positif(article.laize_cm)) {
      return std::nullopt;
    }
    return Calculs::encombrementSurRouleau(pieces, *article.laize_cm,
                                           article.imprimable ? _RECOUVREMENT_IMPRIMABLE : 0.0);
  }
  if (_positif(article.largeur_cm) && _positif(article.hauteur_cm)) {
    return Calculs::encombrementSurPlaques(pieces, *article.largeur_cm, *article.hauteur_cm);
  }
  return std::nullopt;
}

Consommation _consommation(const std::vector<Piece>& pieces, const Article& article)
{
  const std::optional<Calculs::Encombrement> p = _encombrement(article, pieces);
  if (!p || p->total == 0) {
    return {};
  }
  const double q = Calculs::auCentieme(p->total);
  const double laize = article.laize_cm.value_or(0);
  const double unitaire =
      laize > 0 ? laize / 100 : article.largeur_cm.value_or(0) * article.hauteur_cm.value_or(0) / 10000;
  return {unitaire * q, q, p->decoupes};
}

using Disponible = std::unordered_map<std::int64_t, double>;

// A null article means that there was no candidate.
struct _Choix {
  const Article* article = nullptr;
  Consommation consommation;
};

// The candidate with enough stock, then the least surface, the fewest cuts, the narrowest laize or
// smallest sheet, the most stock, the smallest id; the first of equals.
_Choix _meilleur(const std::vector<const Article*>& candidats, const std::vector<const Element*>& elements,
                 const Disponible& disponible)
{
  using Cle = std::tuple<int, double, std::int64_t, double, double, std::int64_t>;
  _Choix meilleur;
  Cle cleMeilleure{};
  const std::vector<Piece> pieces = _morceaux(elements);
  // Articles of the same geometry (the same laize and printability, or the same sheet) have the
  // same layout: it is made once.
  std::vector<std::pair<const Article*, Consommation>> faites;
  const auto memeGeometrie = [](const Article& a, const Article& b) {
    return a.laize_cm == b.laize_cm && a.imprimable == b.imprimable && a.largeur_cm == b.largeur_cm &&
           a.hauteur_cm == b.hauteur_cm;
  };
  for (const Article* a : candidats) {
    const auto deja = std::find_if(faites.begin(), faites.end(),
                                   [&](const auto& f) { return memeGeometrie(*f.first, *a); });
    // The consumption depends only on the pieces, which are fixed for this call, and on the four
    // fields that `memeGeometrie` compares. Any other article field that the layout came to read
    // would have to join that comparison.
    const Consommation c = deja != faites.end() ? deja->second : _consommation(pieces, *a);
    if (deja == faites.end()) {
      faites.emplace_back(a, c);
    }
    // An article unknown to the stock map counts as having none.
    const auto d = disponible.find(a->id);
    const double dispo = d == disponible.end() ? 0.0 : d->second;
    const double taille =
        a->laize_cm.value_or(0) > 0 ? *a->laize_cm : a->largeur_cm.value_or(0) * a->hauteur_cm.value_or(0);
    // The smallest key wins. Stock and need are compared in hundredths, so a residue of
    // floating-point subtraction does not make a sufficient roll look short: for a need of 2.50,
    // 2.4999999 is enough and 2.49 is not. A short article is only ranked behind the others, never
    // excluded, so a group gets one even when all are short. The stock is negated so that more of
    // it ranks first.
    const Cle cle{Calculs::arrondi(dispo * 100) < Calculs::arrondi(c.quantite * 100) ? 1 : 0,
                  Calculs::arrondi(c.surface * 10000),
                  c.decoupes,
                  taille,
                  -dispo,
                  a->id};
    // The null test lets the first candidate in, since the initial key means nothing. The strict
    // comparison keeps the earlier of two equal keys.
    if (meilleur.article == nullptr || cle < cleMeilleure) {
      meilleur = {a, c};
      cleMeilleure = cle;
    }
  }
  return meilleur;
}

// Gives each group one article and writes it in `resultat` at its members' indexes. `candidats`
// maps a group to the articles that suit all its members.
template <class Candidats>
void _affecter(const std::vector<std::vector<std::size_t>>& groupes, const Candidats& candidats,
               const std::vector<const Element*>& elements, std::vector<const Article*>& resultat,
               Disponible& disponible)
{
  for (const std::vector<std::size_t>& groupe : groupes) {
    const std::vector<const Article*> cands = candidats(groupe);
    // When no article suits the whole group, its members are served one by one, in order. The
    // recursion stops there, as a group of one never enters this branch. With limits of 100 and
    // 160 and a single roll of 150, the pair has no candidate, but the second element alone gets
    // the roll.
    if (cands.empty() && groupe.size() >= 2) {
      std::vector<std::vector<std::size_t>> seuls;
      for (const std::size_t m : groupe) {
        seuls.push_back({m});
      }
      _affecter(seuls, candidats, elements, resultat, disponible);
      continue;
    }
    std::vector<const Element*> membres;
    for (const std::size_t m : groupe) {
      membres.push_back(elements[m]);
    }
    const _Choix choix = _meilleur(cands, membres, disponible);
    if (choix.article != nullptr) {
      // Later groups, and the sheets after the rolls, see what is left. The balance may go
      // negative, which ranks the article as short from then on.
      disponible[choix.article->id] -= choix.consommation.quantite;
    }
    for (const std::size_t m : groupe) {
      resultat[m] = choix.article;
    }
  }
}

// Groups the indexes 0 to n - 1 by key, in order of first appearance: keys 7, 4, 7 give {0, 2} and
// {1}. An index without a key joins no group, so its element keeps a null article. With
// `parElement` each keyed index is a group of its own.
template <class Cle>
std::vector<std::vector<std::size_t>> _grouper(std::size_t n, bool parElement, const Cle& cle)
{
  std::vector<std::vector<std::size_t>> groupes;
  std::vector<std::pair<std::decay_t<decltype(*cle(0))>, std::size_t>> index; // key, group
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = cle(i);
    if (!k) {
      continue;
    }
    if (parElement) {
      groupes.push_back({i});
      continue;
    }
    auto trouve = std::find_if(index.begin(), index.end(), [&](const auto& e) { return e.first == *k; });
    if (trouve == index.end()) {
      index.emplace_back(*k, groupes.size());
      groupes.push_back({i});
    } else {
      groupes[trouve->second].push_back(i);
    }
  }
  return groupes;
}

// One active roll that is not printable is enough to put its whole type in the set, even beside
// printable rolls of that type.
std::set<std::int64_t> _typesSansImpression(const std::vector<const Article*>& articles)
{
  std::set<std::int64_t> types;
  for (const Article* a : articles) {
    if (_articleRouleau(*a) && !a->imprimable) {
      types.insert(*a->type);
    }
  }
  return types;
}

// The common core of `repartir` and `ajout`. It sorts the machines, indexes the usable articles,
// computes the stock left after `pris`, then serves rolls, sheets and machines in that order.
std::vector<Affectation> _repartir(const std::vector<const Element*>& elements,
                                   const std::vector<const Article*>& articles,
                                   const std::vector<Machine>& machines, bool parElement,
                                   const std::map<std::int64_t, double>& pris)
{
  std::vector<const Machine*> ordre;
  for (const Machine& m : machines) {
    // A NaN width would break the ordering that the sort requires; a machine without a width can
    // only be used when it is imposed.
    if (m.laize_max_cm && !std::isnan(*m.laize_max_cm)) {
      ordre.push_back(&m);
    }
  }
  // Narrowest first, so that the first machine wide enough is also the narrowest that fits, and
  // the last one gives the widest limit. Equal widths keep the caller's order.
  std::stable_sort(ordre.begin(), ordre.end(),
                   [](const Machine* a, const Machine* b) { return *a->laize_max_cm < *b->laize_max_cm; });
  const std::optional<double> laizeMax = ordre.empty() ? std::nullopt : ordre.back()->laize_max_cm;

  // Catalogue. A laize or a sheet side of 0 or less would win on surface: no candidate.
  std::map<std::int64_t, std::vector<const Article*>> rouleaux;
  using ClePlaque = std::pair<std::int64_t, std::optional<double>>;
  std::vector<std::pair<ClePlaque, std::vector<const Article*>>> plaques;
  for (const Article* a : articles) {
    if (!a->actif || !a->type) {
      continue;
    }
    if (_estRouleau(*a) && a->laize_cm) {
      if (_positif(a->laize_cm)) {
        rouleaux[*a->type].push_back(a);
      }
    } else if (_estPlaque(*a) && a->largeur_cm && a->hauteur_cm) {
      if (_positif(a->largeur_cm) && _positif(a->hauteur_cm)) {
        // Sheets are filed by type and thickness together. A missing thickness is a key value like
        // another: it matches only elements that give none either.
        const ClePlaque cle{*a->type, a->epaisseur_mm};
        auto k = std::find_if(plaques.begin(), plaques.end(), [&](const auto& p) { return p.first == cle; });
        if (k == plaques.end()) {
          plaques.push_back({cle, {a}});
        } else {
          k->second.push_back(a);
        }
      }
    }
  }
  const std::set<std::int64_t> sansImpression = _typesSansImpression(articles);
  Disponible disponible;
  for (const Article* a : articles) {
    const auto p = pris.find(a->id);
    disponible[a->id] = a->stock - (p == pris.end() ? 0.0 : p->second);
  }

  const auto sansImp = [&](const Element& e) {
    return e.typeMatiere && sansImpression.count(*e.typeMatiere) > 0;
  };
  // The widest laize an element accepts, none meaning no limit. A type without printing has no
  // limit because it goes through no machine; an imposed machine counts even when others are
  // wider; otherwise the widest machine decides.
  const auto limite = [&](const Element& e) -> std::optional<double> {
    if (sansImp(e)) {
      return std::nullopt;
    }
    if (e.machineImposee) {
      return e.machineImposee->laize_max_cm;
    }
    return laizeMax;
  };

  const std::size_t n = elements.size();
  std::vector<const Article*> matieres(n, nullptr), feuilles(n, nullptr);

  const auto groupesRouleaux =
      _grouper(n, parElement, [&](std::size_t i) { return elements[i]->typeMatiere; });
  std::vector<std::optional<double>> limites(n);
  for (std::size_t i = 0; i < n; ++i) {
    limites[i] = limite(*elements[i]);
  }
  const auto candidatsRouleaux = [&](const std::vector<std::size_t>& groupe) {
    std::vector<const Article*> cands;
    // The key can be read without a test because `_grouper` leaves out elements that have none.
    // All members share it, so the first one speaks for the group.
    const auto t = rouleaux.find(*elements[groupe.front()]->typeMatiere);
    if (t == rouleaux.end()) {
      return cands;
    }
    for (const Article* a : t->second) {
      bool accepte = true;
      for (const std::size_t m : groupe) {
        // One roll serves the whole group, so it must pass under every member's limit: with limits
        // of 137 and 160, a roll of 150 is refused for the pair.
        accepte = accepte && (sansImp(*elements[m]) || !limites[m] || *a->laize_cm <= *limites[m]);
      }
      if (accepte) {
        cands.push_back(a);
      }
    }
    return cands;
  };
  _affecter(groupesRouleaux, candidatsRouleaux, elements, matieres, disponible);

  const auto groupesPlaques = _grouper(n, parElement, [&](std::size_t i) -> std::optional<ClePlaque> {
    if (!elements[i]->typePlaque) {
      return std::nullopt;
    }
    return ClePlaque{*elements[i]->typePlaque, elements[i]->epaisseurPlaque};
  });
  // Sheets are matched on type and thickness alone; no machine limit applies to them.
  const auto candidatsPlaques = [&](const std::vector<std::size_t>& groupe) {
    const Element& e = *elements[groupe.front()];
    const ClePlaque cle{*e.typePlaque, e.epaisseurPlaque};
    for (const auto& [k, liste] : plaques) {
      if (k == cle) {
        return liste;
      }
    }
    return std::vector<const Article*>{};
  };
  _affecter(groupesPlaques, candidatsPlaques, elements, feuilles, disponible);

  std::vector<Affectation> resultat(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Element& e = *elements[i];
    Affectation& a = resultat[i];
    if (matieres[i] != nullptr) {
      a.matiere = *matieres[i];
    }
    if (feuilles[i] != nullptr) {
      a.plaque = *feuilles[i];
    }
    // No machine for a type without printing, even when one is imposed.
    if (sansImp(e)) {
      continue;
    }
    // An imposed machine is kept even if no roll was found. Otherwise the roll decides: with
    // machines of 137 and 160, a laize of 120 goes to the first and 150 to the second. An element
    // with only a sheet gets no machine.
    if (e.machineImposee) {
      a.machine = e.machineImposee;
    } else if (matieres[i] != nullptr && matieres[i]->laize_cm) {
      const double laize = *matieres[i]->laize_cm;
      for (const Machine* m : ordre) {
        if (*m->laize_max_cm >= laize) {
          a.machine = *m;
          break;
        }
      }
    }
  }
  return resultat;
}

std::vector<const Article*> _adresses(const std::vector<Article>& articles)
{
  std::vector<const Article*> r;
  r.reserve(articles.size());
  for (const Article& a : articles) {
    r.push_back(&a);
  }
  return r;
}

} // namespace

// Chooses between roll and sheet exactly as `_encombrement` does, but returns the full layout,
// which `besoins` needs for the shares. The two must change together.
std::optional<Pose> Repartition::poser(const Article& article, const std::vector<Piece>& pieces)
{
  if (article.laize_cm.value_or(0) > 0) {
    if (!_positif(article.laize_cm)) {
      return std::nullopt;
    }
    return Calculs::surRouleau(pieces, *article.laize_cm,
                               article.imprimable ? _RECOUVREMENT_IMPRIMABLE : 0.0);
  }
  if (_positif(article.largeur_cm) && _positif(article.hauteur_cm)) {
    return Calculs::surPlaques(pieces, *article.largeur_cm, *article.hauteur_cm);
  }
  return std::nullopt;
}

std::vector<Repartition::Besoin> Repartition::besoins(const std::vector<ElementBesoin>& elements)
{
  std::vector<Besoin> resultat(elements.size());
  // Rolls, then sheets. The passes are independent, so an element with both articles gets both
  // needs.
  for (const bool rouleau : {true, false}) {
    std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> groupes;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const ElementBesoin& e = elements[i];
      const std::optional<Article>& a = rouleau ? e.matiere : e.plaque;
      // An element without a usable size or quantity is left out of the layout, and its need stays
      // none rather than 0.
      if (!a || !_positif(e.largeur) || !_positif(e.hauteur) || !e.quantite || *e.quantite <= 0) {
        continue;
      }
      auto g = std::find_if(groupes.begin(), groupes.end(), [&](const auto& p) { return p.first == a->id; });
      if (g == groupes.end()) {
        groupes.push_back({a->id, {i}});
      } else {
        g->second.push_back(i);
      }
    }
    for (const auto& [id, membres] : groupes) {
      const ElementBesoin& premier = elements[membres.front()];
      std::vector<Piece> pieces;
      for (const std::size_t m : membres) {
        pieces.push_back({*elements[m].largeur, *elements[m].hauteur, *elements[m].quantite});
      }
      // All the elements of one article are laid out together, on the record carried by the first
      // member; records with the same id are taken to be the same article.
      const std::optional<Pose> p = poser(rouleau ? *premier.matiere : *premier.plaque, pieces);
      if (!p) {
        continue;
      }
      // The shares come back in the order of the pieces, which is the order of `membres`.
      const std::vector<double> parts = p->partsAuCentieme();
      for (std::size_t k = 0; k < membres.size(); ++k) {
        (rouleau ? resultat[membres[k]].metres : resultat[membres[k]].plaques) = parts[k];
      }
    }
  }
  return resultat;
}

// The pointers built here live only for the call, while the vectors they point into are alive.
std::vector<Repartition::Affectation> Repartition::repartir(const std::vector<Element>& elements,
                                                            const std::vector<Article>& articles,
                                                            const std::vector<Machine>& machines,
                                                            bool parElement,
                                                            const std::map<std::int64_t, double>& pris)
{
  std::vector<const Element*> e;
  e.reserve(elements.size());
  for (const Element& x : elements) {
    e.push_back(&x);
  }
  return _repartir(e, _adresses(articles), machines, parElement, pris);
}

Repartition::Affectation Repartition::ajout(const Element& nouveau, const std::vector<Article>& articles,
                                            const std::vector<ElementEnPlace>& enPlace,
                                            const std::vector<Machine>& machines, bool sansPreference)
{
  std::map<std::int64_t, const Article*> parId;
  for (const Article& a : articles) {
    parId[a.id] = &a;
  }
  // An id absent from `articles` gives none, so that article adds nothing to the needs.
  const auto trouver = [&](std::optional<std::int64_t> id) -> std::optional<Article> {
    if (!id) {
      return std::nullopt;
    }
    const auto k = parId.find(*id);
    if (k == parId.end()) {
      return std::nullopt;
    }
    return *k->second;
  };
  std::vector<ElementBesoin> pourBesoins;
  for (const ElementEnPlace& e : enPlace) {
    pourBesoins.push_back({e.hauteur, e.largeur, trouver(e.matiere), trouver(e.plaque), e.quantite});
  }
  // Printed elements are included here, then skipped below: the layout of an article is shared,
  // and each unprinted element must count only its own part of it.
  const std::vector<Besoin> b = besoins(pourBesoins);
  std::map<std::int64_t, double> pris;
  for (std::size_t i = 0; i < enPlace.size(); ++i) {
    const ElementEnPlace& e = enPlace[i];
    if (e.imprime) {
      continue; // its material has already left the stock
    }
    if (e.matiere && b[i].metres) {
      pris[*e.matiere] += *b[i].metres;
    }
    if (e.plaque && b[i].plaques) {
      pris[*e.plaque] += *b[i].plaques;
    }
  }
  const std::vector<const Element*> seul{&nouveau};
  if (!sansPreference) {
    std::set<std::int64_t> rouleauxEnPlace, plaquesEnPlace;
    for (const ElementEnPlace& e : enPlace) {
      if (e.matiere && e.typeMatiere == nouveau.typeMatiere) {
        rouleauxEnPlace.insert(*e.matiere);
      }
      if (e.plaque && e.typePlaque == nouveau.typePlaque && e.epaisseurPlaque == nouveau.epaisseurPlaque) {
        plaquesEnPlace.insert(*e.plaque);
      }
    }
    // The roll clause holds for roll articles only, the sheet clause for sheet articles only.
    const auto permis = [&](const Article& a) {
      if (_estRouleau(a) && !rouleauxEnPlace.empty() && a.type == nouveau.typeMatiere) {
        return rouleauxEnPlace.count(a.id) > 0;
      }
      if (_estPlaque(a) && !plaquesEnPlace.empty() && a.type == nouveau.typePlaque &&
          a.epaisseur_mm == nouveau.epaisseurPlaque) {
        return plaquesEnPlace.count(a.id) > 0;
      }
      return true;
    };
    std::vector<const Article*> autorises;
    for (const Article& a : articles) {
      if (permis(a)) {
        autorises.push_back(&a);
      }
    }
    const Affectation a = _repartir(seul, autorises, machines, true, pris).front();
    // Having no article suits only an element that asks for none of that kind. Otherwise the stock
    // left after `pris` must cover the element alone, in hundredths: with 10 in stock and 8.5
    // taken, a need of 1.5 suits and 1.51 does not.
    const auto convient = [&](const std::optional<Article>& article, std::optional<std::int64_t> type) {
      if (!article) {
        return !type.has_value();
      }
      const auto p = pris.find(article->id);
      const double reste = article->stock - (p == pris.end() ? 0.0 : p->second);
      const double q = _consommation(_morceaux(seul), *article).quantite;
      return Calculs::arrondi(reste * 100) >= Calculs::arrondi(q * 100);
    };
    // Both must suit. If either fails, roll and sheet are both chosen again below from the whole
    // catalogue, with the same `pris`.
    if (convient(a.matiere, nouveau.typeMatiere) && convient(a.plaque, nouveau.typePlaque)) {
      return a;
    }
  }
  return _repartir(seul, _adresses(articles), machines, true, pris).front();
}

// The set gives the types in ascending order, without duplicates.
std::vector<std::int64_t> Repartition::typesSansImpression(const std::vector<Article>& articles)
{
  const std::set<std::int64_t> types = _typesSansImpression(_adresses(articles));
  return {types.begin(), types.end()};
}

// The answer for one type, by the same test as `_typesSansImpression` but without building the
// set. No type gives false.
bool Repartition::sansImpression(const std::vector<Article>& articles, std::optional<std::int64_t> type)
{
  if (!type) {
    return false;
  }
  for (const Article& a : articles) {
    if (_articleRouleau(a) && !a.imprimable && a.type == type) {
      return true;
    }
  }
  return false;
}
