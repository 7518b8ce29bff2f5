// The distribution read plainly, over the step-by-step imposition: every candidate laid out for its
// key and the chosen one once more. Kept to check the shipped distribution against it.
#pragma once

#include "outils/calculs.h"
#include "outils/repartition.h"
#include "reference_pose.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace reference {

using Article = Repartition::Article;
using Machine = Repartition::Machine;
using Element = Repartition::Element;
using Affectation = Repartition::Affectation;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. The stock tests multiply
// by 100 first, so they compare whole hundredths instead of raw doubles.
inline double arrondi(double x)
{
  return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

// Absent, zero, negative, infinite and NaN values all fail, so a value that passes can be
// dereferenced and used as a size.
inline bool positif(std::optional<double> x)
{
  return x && std::isfinite(*x) && *x > 0;
}

inline bool estRouleau(const Article& a)
{
  return a.forme == "rouleau" || a.forme == "metre";
}

// A positive laize makes the article a roll whatever its sides; otherwise both sides must be
// usable for a sheet. nullopt means that the article can carry no layout, which differs from a
// layout whose total is 0.
inline std::optional<Pose> poserArticle(const Article& a, const std::vector<Piece>& pieces)
{
  if (a.laize_cm.value_or(0) > 0) {
    // The outer test already holds a value above 0, so only an infinite laize stops here; it must
    // not fall through to the sheet sides.
    if (!positif(a.laize_cm)) {
      return std::nullopt;
    }
    return surRouleau(pieces, *a.laize_cm, a.imprimable ? 2.0 : 0.0);
  }
  if (positif(a.largeur_cm) && positif(a.hauteur_cm)) {
    return surPlaques(pieces, *a.largeur_cm, *a.hauteur_cm);
  }
  return std::nullopt;
}

// surface is in m²; quantite is in metres for a roll and in plates for a sheet, rounded to the
// hundredth.
struct Conso {
  double surface = 0, quantite = 0;
  long long decoupes = 0;
};

inline Conso consommation(const std::vector<Element>& elements, const Article& a)
{
  std::vector<Piece> pieces;
  for (const Element& e : elements) {
    pieces.push_back({e.largeur.value_or(0), e.hauteur.value_or(0), e.quantite.value_or(0)});
  }
  std::optional<Pose> p = poserArticle(a, pieces);
  if (!p || p->total == 0) {
    return {};
  }
  double q = arrondi(p->total * 100) / 100;
  // Area of one unit: a metre of a 160 cm roll is 1.6 m², so 6.00 m use 9.6 m². A sheet of 305 ×
  // 205 is 6.2525 m².
  double unite = a.laize_cm.value_or(0) > 0 ? *a.laize_cm / 100
                                            : a.largeur_cm.value_or(0) * a.hauteur_cm.value_or(0) / 10000;
  return {unite * q, q, p->decoupes};
}

// Ranking key, lowest first: enough stock, least surface, fewest cuts, smallest format, most stock
// left, then lowest id, which separates articles that tie on all the rest. Reading dispo with []
// inserts 0 for an unknown id, hence the non-const map.
inline std::vector<double> cle(const Article& a, const std::vector<Element>& elements,
                               std::map<std::int64_t, double>& dispo)
{
  Conso c = consommation(elements, a);
  double taille =
      a.laize_cm.value_or(0) > 0 ? *a.laize_cm : a.largeur_cm.value_or(0) * a.hauteur_cm.value_or(0);
  // Both sides are rounded to hundredths: 5.999 left against 6.00 needed gives 600 against 600,
  // which is enough. The surface is likewise compared in whole cm², so noise in the last bits
  // cannot outrank the cut count.
  return {arrondi(dispo[a.id] * 100) < arrondi(c.quantite * 100) ? 1.0 : 0.0,
          arrondi(c.surface * 10000),
          double(c.decoupes),
          taille,
          -dispo[a.id],
          double(a.id)};
}

inline const Article* meilleur(const std::vector<const Article*>& cands, const std::vector<Element>& elements,
                               std::map<std::int64_t, double>& dispo)
{
  const Article* best = nullptr;
  std::vector<double> cleBest;
  for (const Article* a : cands) {
    std::vector<double> k = cle(*a, elements, dispo);
    // Vectors compare lexicographically, and the strict test keeps the earlier candidate on equal
    // keys.
    if (best == nullptr || k < cleBest) {
      best = a;
      cleBest = k;
    }
  }
  return best;
}

// Settles the groups in order; each choice lowers dispo before the next group is ranked, so the
// order of the groups affects the result. A group of two or more with no common candidate is
// retried member by member, and a group of one never splits, which ends the recursion.
template <class F>
void affecter(const std::vector<std::vector<std::size_t>>& groupes, F candidats,
              const std::vector<Element>& elements, std::vector<const Article*>& resultat,
              std::map<std::int64_t, double>& dispo)
{
  for (const auto& g : groupes) {
    std::vector<const Article*> cands = candidats(g);
    if (cands.empty() && g.size() >= 2) {
      std::vector<std::vector<std::size_t>> seuls;
      for (std::size_t m : g) {
        seuls.push_back({m});
      }
      affecter(seuls, candidats, elements, resultat, dispo);
      continue;
    }
    std::vector<Element> membres;
    for (std::size_t m : g) {
      membres.push_back(elements[m]);
    }
    const Article* best = meilleur(cands, membres, dispo);
    if (best != nullptr) {
      // A shortage only ranks an article lower and does not exclude it, so the stock left can go
      // below 0 here.
      dispo[best->id] -= consommation(membres, *best).quantite;
    }
    for (std::size_t m : g) {
      resultat[m] = best;
    }
  }
}

inline std::vector<Affectation> repartir(const std::vector<Element>& elements,
                                         const std::vector<const Article*>& articles,
                                         const std::vector<Machine>& machines, bool parElement,
                                         const std::map<std::int64_t, double>& pris = {})
{
  std::vector<Machine> ordre;
  for (const Machine& m : machines) {
    // A machine without a known laize neither limits the rolls nor gets suggested; it can still
    // arrive through machineImposee.
    if (m.laize_max_cm) {
      ordre.push_back(m);
    }
  }
  // Narrowest first, with equal widths in input order: the last entry gives plusLarge, and the
  // later search stops at the first one wide enough.
  std::stable_sort(ordre.begin(), ordre.end(),
                   [](const Machine& a, const Machine& b) { return *a.laize_max_cm < *b.laize_max_cm; });
  std::optional<double> plusLarge;
  if (!ordre.empty()) {
    plusLarge = ordre.back().laize_max_cm;
  }

  std::map<std::int64_t, std::vector<const Article*>> rouleaux;
  std::set<std::int64_t> sansImpression;
  std::vector<std::pair<std::pair<long long, std::optional<double>>, std::vector<const Article*>>> plaques;
  for (const Article* a : articles) {
    if (!a->actif || !a->type) {
      continue;
    }
    if (estRouleau(*a) && a->laize_cm) {
      // One active non-printable roll marks its whole type as needing no machine, even if its
      // laize is 0 and it is no candidate itself.
      if (!a->imprimable) {
        sansImpression.insert(*a->type);
      }
      if (*a->laize_cm > 0) {
        rouleaux[*a->type].push_back(a);
      }
    } else if (a->forme == "plaque" && a->largeur_cm && a->hauteur_cm && *a->largeur_cm > 0 &&
               *a->hauteur_cm > 0) {
      // Sheets are listed by type and thickness together. Two absent thicknesses compare equal, so
      // such sheets share one list.
      std::pair<long long, std::optional<double>> k{*a->type, a->epaisseur_mm};
      bool fait = false;
      for (auto& [cle, liste] : plaques) {
        if (cle == k) {
          liste.push_back(a);
          fait = true;
        }
      }
      if (!fait) {
        plaques.push_back({k, {a}});
      }
    }
  }
  std::map<std::int64_t, double> dispo;
  for (const Article* a : articles) {
    auto p = pris.find(a->id);
    dispo[a->id] = a->stock - (p == pris.end() ? 0.0 : p->second);
  }
  auto sansImp = [&](const Element& e) { return e.typeMatiere && sansImpression.count(*e.typeMatiere); };
  // Widest roll an element may take, nullopt meaning no limit. An imposed machine replaces the
  // widest one, even when it is narrower or its own laize is unknown.
  auto limite = [&](const Element& e) -> std::optional<double> {
    if (sansImp(e)) {
      return std::nullopt;
    }
    if (e.machineImposee) {
      return e.machineImposee->laize_max_cm;
    }
    return plusLarge;
  };
  // Groups indices by key in order of first appearance, which is also the order in which affecter
  // serves them. Elements without a key join no group and keep a null article.
  auto grouper = [&](auto cleDe) {
    std::vector<std::vector<std::size_t>> groupes;
    std::vector<decltype(cleDe(0))> cles;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      auto k = cleDe(i);
      if (!k) {
        continue;
      }
      if (parElement) {
        groupes.push_back({i});
        continue;
      }
      std::size_t g = 0;
      while (g < cles.size() && !(cles[g] == k)) {
        ++g;
      }
      if (g == cles.size()) {
        cles.push_back(k);
        groupes.push_back({});
      }
      groupes[g].push_back(i);
    }
    return groupes;
  };

  std::vector<const Article*> rouleauDe(elements.size(), nullptr), plaqueDe(elements.size(), nullptr);
  affecter(
      grouper([&](std::size_t i) { return elements[i].typeMatiere; }),
      [&](const std::vector<std::size_t>& g) {
        std::vector<const Article*> r;
        for (const Article* a : rouleaux[*elements[g[0]].typeMatiere]) {
          bool tous = true;
          for (std::size_t m : g) {
            std::optional<double> l = limite(elements[m]);
            // The roll must suit every member: a 200 cm roll is refused if one member is imposed
            // on a 160 cm machine. If no roll is left for the group, affecter tries the members
            // separately.
            if (!(sansImp(elements[m]) || !l || *a->laize_cm <= *l)) {
              tous = false;
            }
          }
          if (tous) {
            r.push_back(a);
          }
        }
        return r;
      },
      elements, rouleauDe, dispo);
  // Sheets come after rolls and draw on the same dispo. Machine widths play no part in their
  // choice.
  affecter(
      grouper([&](std::size_t i) -> std::optional<std::pair<long long, std::optional<double>>> {
        if (!elements[i].typePlaque) {
          return std::nullopt;
        }
        return std::pair<long long, std::optional<double>>{*elements[i].typePlaque,
                                                           elements[i].epaisseurPlaque};
      }),
      [&](const std::vector<std::size_t>& g) {
        std::pair<long long, std::optional<double>> k{*elements[g[0]].typePlaque,
                                                      elements[g[0]].epaisseurPlaque};
        for (auto& [cle, liste] : plaques) {
          if (cle == k) {
            return liste;
          }
        }
        return std::vector<const Article*>{};
      },
      elements, plaqueDe, dispo);

  std::vector<Affectation> r(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (rouleauDe[i]) {
      r[i].matiere = *rouleauDe[i];
    }
    if (plaqueDe[i]) {
      r[i].plaque = *plaqueDe[i];
    }
    if (sansImp(elements[i])) {
      continue;
    }
    if (elements[i].machineImposee) {
      r[i].machine = elements[i].machineImposee;
    } else if (rouleauDe[i] && rouleauDe[i]->laize_cm) {
      // ordre is ascending, so the first match is the narrowest: for a 200 cm roll and machines of
      // 160, 250 and 320, the 250.
      for (const Machine& m : ordre) {
        if (*m.laize_max_cm >= *rouleauDe[i]->laize_cm) {
          r[i].machine = m;
          break;
        }
      }
    }
  }
  return r;
}

// Lays out together all elements that use the same article, then gives each its share in
// hundredths. The first pass fills metres from matiere, the second plaques from plaque; skipped
// elements keep both fields as constructed.
inline std::vector<Repartition::Besoin> besoins(const std::vector<Repartition::ElementBesoin>& elements)
{
  std::vector<Repartition::Besoin> r(elements.size());
  for (int passe = 0; passe < 2; ++passe) {
    std::vector<long long> ids;
    std::vector<std::vector<std::size_t>> groupes;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const auto& e = elements[i];
      const std::optional<Article>& a = passe == 0 ? e.matiere : e.plaque;
      if (!a || !positif(e.largeur) || !positif(e.hauteur) || !e.quantite || *e.quantite <= 0) {
        continue;
      }
      std::size_t g = 0;
      while (g < ids.size() && ids[g] != a->id) {
        ++g;
      }
      if (g == ids.size()) {
        ids.push_back(a->id);
        groupes.push_back({});
      }
      groupes[g].push_back(i);
    }
    for (const auto& g : groupes) {
      const auto& premier = elements[g[0]];
      std::vector<Piece> pieces;
      for (std::size_t m : g) {
        pieces.push_back({*elements[m].largeur, *elements[m].hauteur, *elements[m].quantite});
      }
      // Elements are grouped by id alone, so the first member's copy of the article supplies the
      // sizes for the whole group.
      std::optional<Pose> p = poserArticle(passe == 0 ? *premier.matiere : *premier.plaque, pieces);
      if (!p) {
        continue;
      }
      std::vector<double> c = partsAuCentieme(*p);
      for (std::size_t k = 0; k < g.size(); ++k) {
        (passe == 0 ? r[g[k]].metres : r[g[k]].plaques) = c[k];
      }
    }
  }
  return r;
}

// Chooses for one new element, first among the articles already in use for the same material, then
// among all of them if that choice is missing or short of stock.
inline Affectation ajout(const Element& nouveau, const std::vector<Article>& articles,
                         const std::vector<Repartition::ElementEnPlace>& enPlace,
                         const std::vector<Machine>& machines, bool sansPreference)
{
  std::map<std::int64_t, const Article*> parId;
  for (const Article& a : articles) {
    parId[a.id] = &a;
  }
  auto trouver = [&](std::optional<std::int64_t> id) -> std::optional<Article> {
    if (id && parId.count(*id)) {
      return *parId[*id];
    }
    return std::nullopt;
  };
  std::vector<Repartition::ElementBesoin> eb;
  for (const auto& e : enPlace) {
    // The fields are positional, and here the height comes before the width, the reverse of Piece.
    eb.push_back({e.hauteur, e.largeur, trouver(e.matiere), trouver(e.plaque), e.quantite});
  }
  std::vector<Repartition::Besoin> b = besoins(eb);
  std::map<std::int64_t, double> pris;
  for (std::size_t i = 0; i < enPlace.size(); ++i) {
    // A printed element was still laid out with the others, so it affects their shares, but it
    // claims no stock itself.
    if (enPlace[i].imprime) {
      continue;
    }
    if (enPlace[i].matiere && b[i].metres) {
      pris[*enPlace[i].matiere] += *b[i].metres;
    }
    if (enPlace[i].plaque && b[i].plaques) {
      pris[*enPlace[i].plaque] += *b[i].plaques;
    }
  }
  std::vector<const Article*> tous;
  for (const Article& a : articles) {
    tous.push_back(&a);
  }
  if (!sansPreference) {
    std::set<std::int64_t> idsRouleaux, idsPlaques;
    for (const auto& e : enPlace) {
      if (e.typeMatiere == nouveau.typeMatiere && e.matiere) {
        idsRouleaux.insert(*e.matiere);
      }
      if (e.typePlaque == nouveau.typePlaque && e.epaisseurPlaque == nouveau.epaisseurPlaque && e.plaque) {
        idsPlaques.insert(*e.plaque);
      }
    }
    std::vector<const Article*> permis;
    for (const Article& a : articles) {
      bool ok = true;
      // Only articles of the new element's own type, and thickness for sheets, are narrowed to
      // those in use; the rest pass through.
      if (estRouleau(a) && !idsRouleaux.empty() && a.type == nouveau.typeMatiere) {
        ok = idsRouleaux.count(a.id) > 0;
      } else if (a.forme == "plaque" && !idsPlaques.empty() && a.type == nouveau.typePlaque &&
                 a.epaisseur_mm == nouveau.epaisseurPlaque) {
        ok = idsPlaques.count(a.id) > 0;
      }
      if (ok) {
        permis.push_back(&a);
      }
    }
    Affectation a = repartir({nouveau}, permis, machines, true, pris)[0];
    // No article is acceptable only when none was asked for. Otherwise the stock left after pris
    // must cover the need, in hundredths.
    auto convient = [&](const std::optional<Article>& art, std::optional<std::int64_t> type) {
      if (!art) {
        return !type;
      }
      double q = consommation({nouveau}, *art).quantite;
      return arrondi((art->stock - pris[art->id]) * 100) >= arrondi(q * 100);
    };
    // Both parts must hold: if the sheet falls short, the roll is chosen again too.
    if (convient(a.matiere, nouveau.typeMatiere) && convient(a.plaque, nouveau.typePlaque)) {
      return a;
    }
  }
  return repartir({nouveau}, tous, machines, true, pris)[0];
}

} // namespace reference
