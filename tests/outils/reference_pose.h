// The imposition step by step, one tile row, one shelf and one plate at a time: the plain reading
// of the algorithm, kept to check the shipped one against it. Only the sums go through SommeExacte,
// like the shipped code, so that the order of the terms does not matter.
#pragma once

#include "outils/calculs.h"
#include "outils/somme_exacte.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace reference {

inline constexpr double eps = 0.000001;
// Taken off a quotient before rounding up, so that 2.0000000001 gives 2 and not a third strip.
inline constexpr double margePlafond = 0.000000001;
inline constexpr double seuilChute = 29.999999;
inline constexpr double margeSens = 0.000000001;
// 2 to the power 53: up to here a double holds each whole number exactly, so counts convert to
// long long without loss.
inline constexpr double compteMax = 9007199254740992.0;
inline constexpr double coteMax = 1e15;

inline bool cote(double x)
{
  return std::isfinite(x) && x > 0 && x <= coteMax;
}

struct Tuile {
  double w, h;
};

// Orientations that fit, as given first, then turned. A square yields one entry, and an empty
// result means the piece must be cut. With a laize of 100, a 120 x 80 piece fits only as 80 x 120.
inline std::vector<Tuile> sens(double w, double h, std::optional<double> longueurMax, double laize)
{
  std::vector<Tuile> r;
  for (Tuile c : {Tuile{w, h}, Tuile{h, w}}) {
    if (c.w <= laize + eps && (!longueurMax || c.h <= *longueurMax + eps)) {
      bool deja = false;
      for (const Tuile& k : r) {
        deja = deja || (k.w == c.w && k.h == c.h);
      }
      if (!deja) {
        r.push_back(c);
      }
    }
  }
  return r;
}

// Returns the tile size and the number of tiles per piece. For 250 x 300 on a laize of 100 with an
// overlap of 10, the given orientation needs ceil(240 / 90) = 3 strips, 900 long in total; turned,
// 4 strips make 1000. The first wins, with 3 tiles of 90 x 300.
inline std::pair<Tuile, double> pieces(double w, double h, std::optional<double> longueurMax, double laize,
                                       double recouvrement)
{
  if (!sens(w, h, longueurMax, laize).empty()) {
    return {{w, h}, 1};
  }
  bool trouve = false;
  double s1b = 0, s2b = 0, nb = 0, mb = 0;
  Tuile cb{};
  for (Tuile c : {Tuile{w, h}, Tuile{h, w}}) {
    double n = std::max(1.0, std::ceil((c.w - recouvrement) / (laize - recouvrement) - margePlafond));
    double m = 1;
    if (longueurMax) {
      m = std::max(1.0, std::ceil(c.h / *longueurMax - margePlafond));
    }
    // With a length limit the score is the tile count; without one it is the length consumed, then
    // the strip count. A full tie keeps the orientation as given.
    double s1 = longueurMax ? n * m : n * c.h;
    double s2 = longueurMax ? 0.0 : n;
    if (!trouve || s1 < s1b || (s1 == s1b && s2 < s2b)) {
      trouve = true;
      s1b = s1;
      s2b = s2;
      nb = n;
      mb = m;
      cb = c;
    }
  }
  return {{(cb.w + (nb - 1) * recouvrement) / nb, cb.h / mb}, nb * mb};
}

// A shelf across the laize, its height fixed when it is opened. Tiles stack in columns, and
// largeurLibre is the width no column has taken yet.
struct Le {
  double hauteur;
  double largeurLibre;
  std::vector<std::pair<double, double>> colonnes; // (width, used length)
  std::vector<std::pair<int, double>> surfacesPosees;

  // Places up to n tiles and returns how many went in, topping up existing columns before opening
  // new ones. The height test also guarantees that a new column takes at least one tile, so the
  // second loop advances.
  long long poser(double w, double h, long long n)
  {
    if (h > hauteur + eps) {
      return 0;
    }
    long long place = 0;
    for (auto& [c, u] : colonnes) {
      if (place >= n) {
        break;
      }
      if (w <= c + eps) {
        double f = std::floor((hauteur - u + eps) / h);
        long long k = 0;
        if (f > 0) {
          // Compared as doubles first, so a huge quotient is never cast to long long.
          k = f >= double(n - place) ? n - place : (long long)f;
        }
        u += double(k) * h;
        place += k;
      }
    }
    while (place < n) {
      if (w > largeurLibre + eps) {
        break;
      }
      double f = std::floor((hauteur + eps) / h);
      long long k = f >= double(n - place) ? n - place : (long long)f;
      colonnes.push_back({w, double(k) * h});
      largeurLibre -= w;
      place += k;
    }
    return place;
  }
};

struct Disposition {
  std::vector<Le> les;
  long long decoupes = 0;
};

inline Disposition poser(const std::vector<Piece>& liste, double laize, std::optional<double> longueurMax,
                         double recouvrement)
{
  struct Coupee {
    std::pair<double, double> cle;
    int i;
    long long nombre;
    Tuile piece;
  };
  struct Orientee {
    std::vector<Tuile> autres;
    int i;
    long long nombre;
    Tuile prefere;
  };
  Disposition d;
  std::vector<Coupee> coupees;
  std::map<std::pair<double, double>, long long> compte;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    const Piece& p = liste[i];
    if (!cote(p.largeur) || !cote(p.hauteur) || p.quantite <= 0) {
      continue;
    }
    auto [tuile, k] = pieces(p.largeur, p.hauteur, longueurMax, laize, recouvrement);
    // Tested before decoupes and compte are touched, so a skipped line leaves no trace in either.
    if (!(k * double(p.quantite) <= compteMax)) {
      continue;
    }
    if (k > 1) {
      d.decoupes += p.quantite;
    }
    // Sorted sides make 30 x 50 and 50 x 30 share one count, which must be complete before
    // orientations are costed below.
    std::pair<double, double> cle{std::min(tuile.w, tuile.h), std::max(tuile.w, tuile.h)};
    long long nombre = (long long)(k * double(p.quantite));
    compte[cle] += nombre;
    coupees.push_back({cle, int(i), nombre, tuile});
  }
  std::vector<Orientee> orientees;
  for (const Coupee& c : coupees) {
    std::vector<Tuile> s = sens(c.piece.w, c.piece.h, longueurMax, laize);
    if (s.empty()) {
      continue;
    }
    // Rows needed times row height. Ten 30 x 50 tiles on a laize of 100 cost 4 rows x 50 = 200
    // upright, but 5 x 30 = 150 turned. The floor is at least 1 because sens kept only widths that
    // fit.
    auto cout = [&](Tuile o) {
      return std::ceil(double(compte[c.cle]) / std::floor((laize + eps) / o.w)) * o.h;
    };
    std::size_t choisi = 0;
    for (std::size_t k = 1; k < s.size(); ++k) {
      if (cout(s[k]) < cout(s[choisi]) || (cout(s[k]) == cout(s[choisi]) && s[k].h < s[choisi].h)) {
        choisi = k;
      }
    }
    Orientee o{{}, c.i, c.nombre, s[choisi]};
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (k != choisi) {
        o.autres.push_back(s[k]);
      }
    }
    orientees.push_back(o);
  }
  // Tallest first, so later tiles can fill shelves already open. The index settles ties, since
  // std::sort is not stable.
  std::sort(orientees.begin(), orientees.end(), [](const Orientee& a, const Orientee& b) {
    if (a.prefere.h != b.prefere.h) {
      return a.prefere.h > b.prefere.h;
    }
    if (a.prefere.w != b.prefere.w) {
      return a.prefere.w > b.prefere.w;
    }
    return a.i < b.i;
  });
  for (const Orientee& o : orientees) {
    const double w = o.prefere.w, h = o.prefere.h, aire = w * h;
    long long r = o.nombre;
    for (Le& le : d.les) {
      if (r <= 0) {
        break;
      }
      while (r > 0) {
        long long p = le.poser(w, h, r);
        if (p == 0) {
          // Turned tiles go in one at a time, and the preferred orientation is tried again after
          // each.
          for (const Tuile& a : o.autres) {
            if (le.poser(a.w, a.h, 1) == 1) {
              p = 1;
              break;
            }
          }
        }
        if (p == 0) {
          break;
        }
        le.surfacesPosees.push_back({o.i, double(p) * aire});
        r -= p;
      }
    }
    while (r > 0) {
      Le le{h, laize, {}, {}};
      long long p = le.poser(w, h, r);
      if (p == 0) {
        break;
      }
      le.surfacesPosees.push_back({o.i, double(p) * aire});
      d.les.push_back(le);
      r -= p;
    }
  }
  return d;
}

// Splits each shelf's charge by area laid, so unused space is shared too: a charge of 100 over
// areas 3000 and 1000 gives 75 and 25. charges must run parallel to les.
inline std::vector<SommeExacte> parts(const std::vector<Le>& les, const std::vector<double>& charges,
                                      std::size_t n)
{
  std::vector<SommeExacte> r(n);
  for (std::size_t s = 0; s < les.size(); ++s) {
    SommeExacte a;
    for (const auto& e : les[s].surfacesPosees) {
      a.ajouter(e.second);
    }
    const double A = a.valeur();
    if (!(A > 0)) {
      continue;
    }
    for (const auto& [i, aire] : les[s].surfacesPosees) {
      r[std::size_t(i)].ajouter(charges[s] * aire / A);
    }
  }
  return r;
}

inline Pose surRouleau(const std::vector<Piece>& liste, double laize, double recouvrement)
{
  Pose pose;
  pose.parts.assign(liste.size(), 0.0);
  if (!cote(laize)) {
    return pose;
  }
  // pieces divides by laize minus overlap, so an overlap that would make this zero or negative is
  // dropped.
  if (!(std::isfinite(recouvrement) && recouvrement > 0 && laize > recouvrement)) {
    recouvrement = 0;
  }
  Disposition d = poser(liste, laize, std::nullopt, recouvrement);
  SommeExacte total;
  std::vector<double> charges;
  for (const Le& le : d.les) {
    total.ajouter(le.hauteur);
    charges.push_back(le.hauteur);
  }
  std::vector<SommeExacte> p = parts(d.les, charges, liste.size());
  pose.total = total.valeur() / 100;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    pose.parts[i] = p[i].valeur() / 100;
  }
  pose.decoupes = d.decoupes;
  return pose;
}

struct ResultatPlaques {
  double plaques;
  std::vector<SommeExacte> parts;
  long long decoupes;
};

inline ResultatPlaques plaquesDansUnSens(const std::vector<Piece>& liste, double W, double L)
{
  Disposition d = poser(liste, W, L, 0.0);
  std::vector<double> remplissages;
  std::vector<std::size_t> plaqueDe;
  for (const Le& le : d.les) {
    std::size_t k = 0;
    // First fit: a shelf goes on the earliest plate with enough length left.
    while (k < remplissages.size() && !(remplissages[k] + le.hauteur <= L + eps)) {
      ++k;
    }
    if (k == remplissages.size()) {
      remplissages.push_back(le.hauteur);
    } else {
      remplissages[k] += le.hauteur;
    }
    plaqueDe.push_back(k);
  }
  std::vector<double> charges;
  SommeExacte somme;
  for (std::size_t s = 0; s < d.les.size(); ++s) {
    double c = d.les[s].hauteur;
    double f = remplissages[plaqueDe[s]];
    // Needs the final fill, hence the second loop. With L = 200 and shelves of 120 and 60, the 20
    // left over is charged as well: 133.33 and 66.67. At a fill of 150 only the 150 counts, or
    // 0.75 plate.
    if (L - f < seuilChute) {
      c = d.les[s].hauteur * L / f;
    }
    charges.push_back(c);
    somme.ajouter(c);
  }
  return {somme.valeur() / L, parts(d.les, charges, liste.size()), d.decoupes};
}

inline Pose surPlaques(const std::vector<Piece>& liste, double largeur, double longueur)
{
  Pose pose;
  pose.parts.assign(liste.size(), 0.0);
  if (!cote(largeur) || !cote(longueur)) {
    return pose;
  }
  ResultatPlaques r = plaquesDansUnSens(liste, largeur, longueur);
  double L = longueur;
  if (largeur != longueur) {
    ResultatPlaques autre = plaquesDansUnSens(liste, longueur, largeur);
    // The turned plate must win by more than margeSens, so rounding noise cannot flip the choice.
    // L follows the winner, because its parts are lengths along that side.
    if (autre.plaques < r.plaques - margeSens) {
      r = std::move(autre);
      L = largeur;
    }
  }
  pose.total = r.plaques;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    pose.parts[i] = r.parts[i].valeur() / L;
  }
  pose.decoupes = r.decoupes;
  return pose;
}

// Rounds down to hundredths, then gives the missing ones to the largest remainders, lowest index
// first on ties. A total of 1 in three equal parts gives 0.34, 0.33 and 0.33.
inline std::vector<double> partsAuCentieme(const Pose& p)
{
  std::size_t n = p.parts.size();
  std::vector<double> c(n);
  double somme = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The margin keeps 0.29 * 100, slightly under 29 in floating point, from dropping to 28.
    c[i] = std::floor(p.parts[i] * 100 + 0.000000001);
    somme += c[i];
  }
  double manque = std::floor(p.total * 100 + 0.5) - somme;
  std::vector<std::size_t> ordre;
  for (std::size_t i = 0; i < n; ++i) {
    ordre.push_back(i);
  }
  std::sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
    double ra = c[a] - p.parts[a] * 100, rb = c[b] - p.parts[b] * 100;
    return ra < rb || (ra == rb && a < b);
  });
  for (std::size_t k = 0; k < n && double(k) < manque; ++k) {
    c[ordre[k]] += 1;
  }
  for (double& x : c) {
    x /= 100;
  }
  return c;
}

} // namespace reference
