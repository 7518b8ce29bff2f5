// The layout is a greedy pass over sorted tiles, shelf after shelf, plate after plate. Its work does
// not grow with the number of copies: identical shelves are kept as one series with a count, and a
// record placed on a series is played on one shelf of it and then counted; identical columns of a
// shelf are one block; identical plates are one series, found by first fit through a min-fill tree.
// Repeated additions and subtractions of one width (free width of a shelf, fill of a plate) are
// jumped over, a binade at a time, with the very values the step-by-step sums give. Every sum of
// lengths, areas and shares is exact and rounded once, so grouping does not change a bit of it.
#include "outils/calculs.h"

#include "outils/somme_exacte.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

constexpr double _EPS = Calculs::tolerance;
constexpr double _MARGE_PLAFOND = 0.000000001;
constexpr double _SEUIL_CHUTE = 29.999999;
constexpr double _MARGE_SENS = 0.000000001;
constexpr double _MARGE_PART = 0.000000001;
// Tiles of one piece beyond this count are not laid out: counts stay exact integers in a double.
constexpr double _COMPTE_MAX = 9007199254740992.0; // 2^53
// A side beyond this (10 000 km) is refused: areas and sums of lengths stay finite.
constexpr double _COTE_MAX = 1e15;

bool _positifs(std::initializer_list<std::optional<double>> valeurs)
{
  for (const std::optional<double>& v : valeurs) {
    if (!v || !std::isfinite(*v) || !(*v > 0)) {
      return false;
    }
  }
  return true;
}

bool _cote(double x)
{
  return std::isfinite(x) && x > 0 && x <= _COTE_MAX;
}

struct _Tuile {
  double w = 0; // across the laize or the sheet width
  double h = 0; // along the roll or the sheet length
  bool operator==(const _Tuile&) const = default;
};

struct _Sens {
  int nombre = 0;
  _Tuile o[2];
};

_Sens _sens(double w, double h, std::optional<double> longueurMax, double laize)
{
  _Sens s;
  for (const _Tuile c : {_Tuile{w, h}, _Tuile{h, w}}) {
    if (!(c.w <= laize + _EPS) || (longueurMax && !(c.h <= *longueurMax + _EPS))) {
      continue;
    }
    if (s.nombre == 1 && s.o[0] == c) {
      continue;
    }
    s.o[s.nombre++] = c;
  }
  return s;
}

struct _Coupe {
  _Tuile tuile;
  double nombre = 1; // tiles per copy, an integer
};

_Coupe _pieces(double w, double h, std::optional<double> longueurMax, double laize, double recouvrement)
{
  if (_sens(w, h, longueurMax, laize).nombre > 0) {
    return {{w, h}, 1};
  }
  bool trouve = false;
  double meilleur1 = 0, meilleur2 = 0, nBest = 1, mBest = 1;
  _Tuile choisi;
  for (const _Tuile c : {_Tuile{w, h}, _Tuile{h, w}}) {
    const double n = std::max(1.0, std::ceil((c.w - recouvrement) / (laize - recouvrement) - _MARGE_PLAFOND));
    const double m = longueurMax ? std::max(1.0, std::ceil(c.h / *longueurMax - _MARGE_PLAFOND)) : 1.0;
    const double s1 = longueurMax ? n * m : n * c.h;
    const double s2 = longueurMax ? 0.0 : n;
    if (!trouve || s1 < meilleur1 || (s1 == meilleur1 && s2 < meilleur2)) {
      trouve = true;
      meilleur1 = s1;
      meilleur2 = s2;
      nBest = n;
      mBest = m;
      choisi = c;
    }
  }
  return {{(choisi.w + (nBest - 1) * recouvrement) / nBest, choisi.h / mBest}, nBest * mBest};
}

// x ← x + pas, up to `max` times, while ok(x) holds before each step; answers the number of steps.
// ok must stay false once it is false along the sequence. Inside one binade, once two steps agree,
// every further step adds the same amount (ties settle on even mantissas), so whole runs of steps
// are taken at once with exactly the value the sequential sum reaches.
template <class Ok> std::int64_t _iterer(double& x, double pas, std::int64_t max, Ok ok)
{
  std::int64_t n = 0;
  while (n < max && ok(x)) {
    const double y = x + pas;
    if (n < 4) { // a few plain steps first: most runs are short
      x = y;
      ++n;
      continue;
    }
    if (y == x) {
      return max; // the step no longer changes x: every remaining one passes
    }
    const double z = y + pas;
    int ex = 0, ey = 0, ez = 0;
    std::frexp(x, &ex);
    std::frexp(y, &ey);
    std::frexp(z, &ez);
    const double d = y - x;
    if (std::isnormal(x) && x > 0 && y > 0 && z > 0 && ex == ey && ey == ez && z - y == d) {
      const double bas = std::ldexp(1.0, ex - 1);
      const double haut = std::ldexp(1.0, ex);
      const double u = std::ldexp(1.0, ex - 53);
      const auto passe = [&](std::int64_t j) {
        const double xj = x + static_cast<double>(j) * d;
        const bool dedans = d > 0 ? xj + d <= haut - u : xj + d >= bas + u;
        return dedans && ok(xj);
      };
      if (passe(0)) {
        const double borne = std::floor(d > 0 ? (haut - x) / d : (x - bas) / -d);
        std::int64_t hi = max - n - 1;
        if (borne < static_cast<double>(hi)) {
          hi = static_cast<std::int64_t>(borne);
        }
        std::int64_t lo = 0; // passe(lo) holds
        while (lo < hi) {
          const std::int64_t mi = lo + (hi - lo + 1) / 2;
          if (passe(mi)) {
            lo = mi;
          } else {
            hi = mi - 1;
          }
        }
        x = x + static_cast<double>(lo + 1) * d;
        n += lo + 1;
        continue;
      }
    }
    x = y;
    ++n;
  }
  return n;
}

// A vector of trivially copyable values that keeps its first N in place: shelves hold a few
// columns and entries, and are copied at every trial.
template <class T, std::size_t N> class _Petit {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  _Petit() = default;
  _Petit(const _Petit& autre) { _copier(autre); }
  _Petit(_Petit&& autre) noexcept { _prendre(autre); }
  _Petit& operator=(const _Petit& autre)
  {
    if (this != &autre) {
      taille_ = 0;
      _copier(autre);
    }
    return *this;
  }
  _Petit& operator=(_Petit&& autre) noexcept
  {
    if (this != &autre) {
      delete[] tas_;
      tas_ = nullptr;
      capacite_ = N;
      _prendre(autre);
    }
    return *this;
  }
  ~_Petit() { delete[] tas_; }

  std::size_t size() const { return taille_; }
  bool empty() const { return taille_ == 0; }
  T* begin() { return donnees(); }
  T* end() { return donnees() + taille_; }
  const T* begin() const { return donnees(); }
  const T* end() const { return donnees() + taille_; }
  T& operator[](std::size_t i) { return donnees()[i]; }
  const T& operator[](std::size_t i) const { return donnees()[i]; }
  T& back() { return donnees()[taille_ - 1]; }
  const T& back() const { return donnees()[taille_ - 1]; }

  void push_back(const T& v)
  {
    _reserver(taille_ + 1);
    donnees()[taille_++] = v;
  }

  // Replaces element i by the values [debut, fin).
  void remplacer(std::size_t i, const T* debut, const T* fin)
  {
    const auto n = static_cast<std::size_t>(fin - debut);
    _reserver(taille_ - 1 + n);
    T* d = donnees();
    std::copy_backward(d + i + 1, d + taille_, d + taille_ - 1 + n);
    std::copy(debut, fin, d + i);
    taille_ = taille_ - 1 + n;
  }

private:
  T* donnees() { return tas_ != nullptr ? tas_ : interne_.v; }
  const T* donnees() const { return tas_ != nullptr ? tas_ : interne_.v; }

  void _reserver(std::size_t n)
  {
    if (n <= capacite_) {
      return;
    }
    const std::size_t c = std::max(n, 2 * capacite_);
    T* t = new T[c];
    std::copy(donnees(), donnees() + taille_, t);
    delete[] tas_;
    tas_ = t;
    capacite_ = c;
  }

  void _prendre(_Petit& autre)
  {
    if (autre.tas_ != nullptr) {
      tas_ = autre.tas_;
      capacite_ = autre.capacite_;
      autre.tas_ = nullptr;
      autre.capacite_ = N;
    } else {
      std::copy(autre.interne_.v, autre.interne_.v + autre.taille_, interne_.v);
    }
    taille_ = autre.taille_;
    autre.taille_ = 0;
  }

  void _copier(const _Petit& autre)
  {
    _reserver(autre.taille_);
    std::copy(autre.begin(), autre.end(), donnees());
    taille_ = autre.taille_;
  }

  union _Place { // left uninitialised: only the first taille_ values are ever read
    _Place() {}
    T v[N];
  } interne_;
  T* tas_ = nullptr;
  std::size_t capacite_ = N;
  std::size_t taille_ = 0;
};

struct _Colonne {
  double largeur = 0;
  double longueur = 0; // used along the band
  std::int64_t nombre = 1;
};

struct _Entree {
  int i = 0;
  double aire = 0;
  std::uint64_t fois = 1;
};

// One shelf (band across the whole width).
struct _Le {
  double hauteur = 0;
  double largeurLibre = 0;
  _Petit<_Colonne, 4> colonnes;
  _Petit<_Entree, 4> surfacesPosees;

  std::int64_t poser(double w, double h, std::int64_t n)
  {
    if (h > hauteur + _EPS) {
      return 0;
    }
    std::int64_t pose = 0;
    for (std::size_t c = 0; c < colonnes.size() && pose < n; ++c) {
      if (!(w <= colonnes[c].largeur + _EPS)) {
        continue;
      }
      const double f = std::floor((hauteur - colonnes[c].longueur + _EPS) / h);
      if (!(f >= 1)) {
        continue;
      }
      const std::int64_t reste = n - pose;
      const std::int64_t t = f >= static_cast<double>(reste) ? reste : static_cast<std::int64_t>(f);
      const _Colonne bloc = colonnes[c];
      const std::int64_t pleines = std::min(bloc.nombre, reste / t);
      if (pleines == bloc.nombre) {
        colonnes[c].longueur = bloc.longueur + static_cast<double>(t) * h;
        pose += t * bloc.nombre;
        continue;
      }
      // The block splits: full columns, one partly filled column, untouched ones.
      _Colonne morceaux[3];
      std::size_t m = 0;
      if (pleines > 0) {
        morceaux[m++] = {bloc.largeur, bloc.longueur + static_cast<double>(t) * h, pleines};
      }
      const std::int64_t dernier = reste - pleines * t;
      std::int64_t intactes = bloc.nombre - pleines;
      if (dernier > 0) {
        morceaux[m++] = {bloc.largeur, bloc.longueur + static_cast<double>(dernier) * h, 1};
        --intactes;
      }
      if (intactes > 0) {
        morceaux[m++] = {bloc.largeur, bloc.longueur, intactes};
      }
      colonnes.remplacer(c, morceaux, morceaux + m);
      return n;
    }
    if (pose < n) {
      const double capacite = std::floor((hauteur + _EPS) / h);
      const std::int64_t reste = n - pose;
      if (!(capacite >= 1)) {
        return pose;
      }
      const std::int64_t k =
          capacite >= static_cast<double>(reste) ? reste : static_cast<std::int64_t>(capacite);
      const std::int64_t besoin = reste / k + (reste % k != 0 ? 1 : 0);
      double libre = largeurLibre;
      const std::int64_t ouvertes = _iterer(libre, -w, besoin, [w](double x) { return !(w > x + _EPS); });
      if (ouvertes > 0) {
        largeurLibre = libre;
        const std::int64_t posees = ouvertes == besoin ? reste : ouvertes * k;
        const std::int64_t pleines = posees / k;
        const std::int64_t dernier = posees % k;
        if (pleines > 0) {
          colonnes.push_back({w, static_cast<double>(k) * h, pleines});
        }
        if (dernier > 0) {
          colonnes.push_back({w, static_cast<double>(dernier) * h, 1});
        }
        pose += posees;
      }
    }
    return pose;
  }

  // Whether poser(w, h, 1) would place a tile, without placing it.
  bool prend(double w, double h) const
  {
    if (h > hauteur + _EPS) {
      return false;
    }
    for (const _Colonne& c : colonnes) {
      if (w <= c.largeur + _EPS && std::floor((hauteur - c.longueur + _EPS) / h) >= 1) {
        return true;
      }
    }
    return !(w > largeurLibre + _EPS) && std::floor((hauteur + _EPS) / h) >= 1;
  }

  void noter(int i, double aire)
  {
    if (!surfacesPosees.empty() && surfacesPosees.back().i == i && surfacesPosees.back().aire == aire) {
      ++surfacesPosees.back().fois;
    } else {
      surfacesPosees.push_back({i, aire, 1});
    }
  }
};

struct _Serie {
  std::int64_t nombre = 0; // identical shelves, consecutive in creation order
  _Le le;
};

struct _Enregistrement {
  int i = 0;
  std::int64_t nombre = 0;
  _Tuile prefere;
  int nbAutres = 0;
  _Tuile autres[1];
};

// Places up to r tiles of the record on one shelf, the preferred orientation first and the others
// one tile at a time; answers the number placed.
std::int64_t _remplir(_Le& le, const _Enregistrement& e, std::int64_t r, double aire)
{
  std::int64_t total = 0;
  while (r > 0) {
    std::int64_t p = le.poser(e.prefere.w, e.prefere.h, r);
    if (p == 0) {
      for (int k = 0; k < e.nbAutres && p == 0; ++k) {
        if (le.poser(e.autres[k].w, e.autres[k].h, 1) == 1) {
          p = 1;
        }
      }
    }
    if (p == 0) {
      break;
    }
    le.noter(e.i, static_cast<double>(p) * aire);
    r -= p;
    total += p;
  }
  return total;
}

struct _Disposition {
  std::vector<_Serie> series;
  std::int64_t decoupes = 0;
};

// What a group of shelves can still take, for skipping it: points (a, r) such that every free
// place of the group, a tile of width up to a and length up to r, lies under one of them. A shelf's
// places are its free width at its full length and each column with what is left along it.
struct _Resume {
  static constexpr int K = 3;
  int n = 0;
  double a[K] = {}; // decreasing
  double r[K] = {}; // increasing

  bool peut(double w, double h) const
  {
    for (int k = 0; k < n; ++k) {
      if (w <= a[k] && h <= r[k]) {
        return true;
      }
    }
    return false;
  }

  // The points kept under K: the frontier of the given ones, then neighbours merged where it
  // widens the covered area least (a merged point covers both).
  static _Resume depuis(double* pa, double* pr, int m)
  {
    // Insertion sort by a decreasing, r decreasing among equal a: m stays small.
    for (int i = 1; i < m; ++i) {
      const double x = pa[i], y = pr[i];
      int j = i - 1;
      while (j >= 0 && (pa[j] < x || (pa[j] == x && pr[j] < y))) {
        pa[j + 1] = pa[j];
        pr[j + 1] = pr[j];
        --j;
      }
      pa[j + 1] = x;
      pr[j + 1] = y;
    }
    return _frontiere(pa, pr, m);
  }

  // The summary of two summaries.
  static _Resume union2(const _Resume& x, const _Resume& y)
  {
    if (y.n == 0) {
      return x;
    }
    if (x.n == 0) {
      return y;
    }
    double pa[2 * K], pr[2 * K];
    int i = 0, j = 0, m = 0;
    while (i < x.n || j < y.n) {
      if (j >= y.n || (i < x.n && (x.a[i] > y.a[j] || (x.a[i] == y.a[j] && x.r[i] >= y.r[j])))) {
        pa[m] = x.a[i];
        pr[m++] = x.r[i++];
      } else {
        pa[m] = y.a[j];
        pr[m++] = y.r[j++];
      }
    }
    return _frontiere(pa, pr, m);
  }

  bool operator==(const _Resume& o) const
  {
    if (n != o.n) {
      return false;
    }
    for (int k = 0; k < n; ++k) {
      if (a[k] != o.a[k] || r[k] != o.r[k]) {
        return false;
      }
    }
    return true;
  }

private:
  // From points sorted by a decreasing (r decreasing among equal a).
  static _Resume _frontiere(double* pa, double* pr, int m)
  {
    int f = 0;
    for (int i = 0; i < m; ++i) {
      if (f > 0 && pr[i] <= pr[f - 1]) {
        continue; // under a wider point already kept
      }
      pa[f] = pa[i];
      pr[f] = pr[i];
      ++f;
    }
    while (f > K) {
      int meilleur = 0;
      double perte = INFINITY;
      for (int i = 0; i + 1 < f; ++i) {
        const double p = (pa[i] - pa[i + 1]) * (pr[i + 1] - pr[i]);
        if (p < perte) {
          perte = p;
          meilleur = i;
        }
      }
      pr[meilleur] = pr[meilleur + 1];
      for (int i = meilleur + 1; i + 1 < f; ++i) {
        pa[i] = pa[i + 1];
        pr[i] = pr[i + 1];
      }
      --f;
    }
    _Resume res;
    res.n = f;
    std::copy(pa, pa + f, res.a);
    std::copy(pr, pr + f, res.r);
    return res;
  }
};

// A hair above x: the summaries stay above the fit tests' own sums.
double _auDessus(double x)
{
  return x + std::fabs(x) * 0x1p-40;
}

// The free places of one shelf, widened by a hair: le.prend(w, h) implies peut(w, h).
_Resume _places(const _Le& le)
{
  std::vector<double> grands;
  double pa[9], pr[9];
  const std::size_t m = le.colonnes.size() + 1;
  double* a = pa;
  double* r = pr;
  if (m > 9) {
    grands.resize(2 * m);
    a = grands.data();
    r = grands.data() + m;
  }
  int n = 0;
  a[n] = _auDessus(le.largeurLibre + _EPS);
  r[n] = _auDessus(le.hauteur + _EPS);
  ++n;
  for (const _Colonne& c : le.colonnes) {
    const double reste = le.hauteur - c.longueur + _EPS;
    if (reste > 0) {
      a[n] = _auDessus(c.largeur + _EPS);
      r[n] = _auDessus(reste);
      ++n;
    }
  }
  return _Resume::depuis(a, r, n);
}

// The series in shelf order. A series made new goes after all the others; the pieces of a split
// series stay together in its place: the series are groups, in the order they were made, each the
// pieces of one first series in their order. Past a few groups, a tree over them keeps each
// group's summary and the union of its children's, so that the first shelf able to take a tile
// is found without visiting the full ones; below, they are simply scanned.
class _Etageres {
public:
  struct Position {
    int groupe = 0;
    int piece = 0;
  };

  explicit _Etageres(std::size_t prevues) { groupes_.reserve(prevues); }

  _Serie& serie(Position p)
  {
    _Groupe& g = groupes_[static_cast<std::size_t>(p.groupe)];
    return p.piece == 0 ? g.premiere : g.suite[static_cast<std::size_t>(p.piece) - 1];
  }

  // Appends a series after the last.
  void ajouter(_Serie s)
  {
    groupes_.emplace_back();
    groupes_.back().premiere = std::move(s);
    if (groupes_.size() > capacite_) {
      if (groupes_.size() <= _SANS_ARBRE) {
        return;
      }
      _reconstruire();
      return;
    }
    actualiser(static_cast<int>(groupes_.size()) - 1);
  }

  // Puts the series right after the one at p, in its group.
  void insererApres(Position p, _Serie s)
  {
    auto& suite = groupes_[static_cast<std::size_t>(p.groupe)].suite;
    suite.insert(suite.begin() + p.piece, std::move(s));
  }

  // After a change of a series of the group.
  void actualiser(int groupe)
  {
    if (capacite_ == 0) {
      return;
    }
    std::size_t k = capacite_ + static_cast<std::size_t>(groupe);
    arbre_[k] = _resumeGroupe(static_cast<std::size_t>(groupe));
    for (k /= 2; k >= 1; k /= 2) {
      const _Resume r = _Resume::union2(arbre_[2 * k], arbre_[2 * k + 1]);
      if (r == arbre_[k]) {
        break; // nothing changes further up
      }
      arbre_[k] = r;
    }
  }

  // The first series at p or after whose shelf takes one of the tiles (`ok` decides, the
  // summaries only skip), or a negative group.
  template <class Ok> Position premier(Position p, const _Tuile* tuiles, int n, Ok ok) const
  {
    int g = p.groupe;
    int i = p.piece;
    while (g >= 0 && static_cast<std::size_t>(g) < groupes_.size()) {
      const _Groupe& groupe = groupes_[static_cast<std::size_t>(g)];
      if (i == 0 && ok(groupe.premiere.le)) {
        return {g, 0};
      }
      for (int j = std::max(i, 1); static_cast<std::size_t>(j) <= groupe.suite.size(); ++j) {
        if (ok(groupe.suite[static_cast<std::size_t>(j) - 1].le)) {
          return {g, j};
        }
      }
      g = capacite_ == 0 ? g + 1
                         : _premierGroupe(1, 0, capacite_, static_cast<std::size_t>(g) + 1, tuiles, n);
      i = 0;
    }
    return {-1, 0};
  }

  // The series in order, taken out.
  std::vector<_Serie> enOrdre()
  {
    std::vector<_Serie> r;
    std::size_t n = 0;
    for (const _Groupe& g : groupes_) {
      n += 1 + g.suite.size();
    }
    r.reserve(n);
    for (_Groupe& g : groupes_) {
      r.push_back(std::move(g.premiere));
      for (_Serie& s : g.suite) {
        r.push_back(std::move(s));
      }
    }
    return r;
  }

private:
  struct _Groupe {
    _Serie premiere;
    std::vector<_Serie> suite; // the pieces after the first, once it was split
  };

  static constexpr std::size_t _SANS_ARBRE = 32;

  void _reconstruire()
  {
    capacite_ = std::max<std::size_t>(capacite_, 1);
    while (capacite_ < groupes_.size()) {
      capacite_ *= 2;
    }
    arbre_.assign(2 * capacite_, _Resume{});
    for (std::size_t g = 0; g < groupes_.size(); ++g) {
      arbre_[capacite_ + g] = _resumeGroupe(g);
    }
    for (std::size_t k = capacite_ - 1; k >= 1; --k) {
      arbre_[k] = _Resume::union2(arbre_[2 * k], arbre_[2 * k + 1]);
    }
  }

  _Resume _resumeGroupe(std::size_t g) const
  {
    _Resume r = _places(groupes_[g].premiere.le);
    for (const _Serie& s : groupes_[g].suite) {
      r = _Resume::union2(r, _places(s.le));
    }
    return r;
  }

  int _premierGroupe(std::size_t noeud, std::size_t debut, std::size_t fin, std::size_t depuis,
                     const _Tuile* tuiles, int n) const
  {
    if (fin <= depuis) {
      return -1;
    }
    bool possible = false;
    for (int t = 0; t < n && !possible; ++t) {
      possible = arbre_[noeud].peut(tuiles[t].w, tuiles[t].h);
    }
    if (!possible) {
      return -1;
    }
    if (fin - debut == 1) {
      return static_cast<int>(debut);
    }
    const std::size_t milieu = (debut + fin) / 2;
    const int g = _premierGroupe(2 * noeud, debut, milieu, depuis, tuiles, n);
    return g >= 0 ? g : _premierGroupe(2 * noeud + 1, milieu, fin, depuis, tuiles, n);
  }

  std::vector<_Groupe> groupes_;
  std::size_t capacite_ = 0;   // leaves of the tree; 0 while the groups are few
  std::vector<_Resume> arbre_; // node k has children 2k and 2k + 1; group g is leaf capacite_ + g
};

_Disposition _poser(const std::vector<Piece>& pieces, double laize, std::optional<double> longueurMax,
                    double recouvrement)
{
  _Disposition d;
  struct _Coupee {
    _Tuile cle; // (smaller side, larger side)
    int i;
    std::int64_t nombre;
    _Tuile piece;
  };
  _Petit<_Coupee, 16> coupees;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!_cote(p.largeur) || !_cote(p.hauteur) || p.quantite <= 0) {
      continue;
    }
    const _Coupe c = _pieces(p.largeur, p.hauteur, longueurMax, laize, recouvrement);
    const double tuiles = c.nombre * static_cast<double>(p.quantite);
    if (!(tuiles <= _COMPTE_MAX)) {
      continue;
    }
    if (c.nombre > 1) {
      d.decoupes += p.quantite;
    }
    const _Tuile cle{std::min(c.tuile.w, c.tuile.h), std::max(c.tuile.w, c.tuile.h)};
    const auto nombre = static_cast<std::int64_t>(tuiles);
    coupees.push_back({cle, static_cast<int>(i), nombre, c.tuile});
  }

  // Tiles per key, summed over the pieces of the same key: equal keys are neighbours once sorted.
  std::vector<std::int64_t> parCle(coupees.size());
  if (coupees.size() <= 32) {
    for (std::size_t j = 0; j < coupees.size(); ++j) {
      for (std::size_t k = 0; k < coupees.size(); ++k) {
        if (coupees[k].cle == coupees[j].cle) {
          parCle[j] += coupees[k].nombre;
        }
      }
    }
  } else {
    std::vector<std::size_t> ordre(coupees.size());
    for (std::size_t j = 0; j < ordre.size(); ++j) {
      ordre[j] = j;
    }
    const auto avant = [&coupees](std::size_t x, std::size_t y) {
      const _Tuile& a = coupees[x].cle;
      const _Tuile& b = coupees[y].cle;
      return a.w < b.w || (a.w == b.w && a.h < b.h);
    };
    std::sort(ordre.begin(), ordre.end(), avant);
    for (std::size_t debut = 0; debut < ordre.size();) {
      std::size_t fin = debut;
      std::int64_t somme = 0;
      while (fin < ordre.size() && coupees[ordre[fin]].cle == coupees[ordre[debut]].cle) {
        somme += coupees[ordre[fin]].nombre;
        ++fin;
      }
      for (std::size_t j = debut; j < fin; ++j) {
        parCle[ordre[j]] = somme;
      }
      debut = fin;
    }
  }

  _Petit<_Enregistrement, 16> enregistrements;
  for (std::size_t j = 0; j < coupees.size(); ++j) {
    const _Coupee& c = coupees[j];
    const _Sens s = _sens(c.piece.w, c.piece.h, longueurMax, laize);
    if (s.nombre == 0) {
      continue;
    }
    const double compte = static_cast<double>(parCle[j]);
    const auto cout = [&](const _Tuile& o) {
      return std::ceil(compte / std::floor((laize + _EPS) / o.w)) * o.h;
    };
    int choisi = 0;
    for (int k = 1; k < s.nombre; ++k) {
      const double a = cout(s.o[k]);
      const double b = cout(s.o[choisi]);
      if (a < b || (a == b && s.o[k].h < s.o[choisi].h)) {
        choisi = k;
      }
    }
    _Enregistrement e;
    e.i = c.i;
    e.nombre = c.nombre;
    e.prefere = s.o[choisi];
    for (int k = 0; k < s.nombre; ++k) {
      if (k != choisi) {
        e.autres[e.nbAutres++] = s.o[k];
      }
    }
    enregistrements.push_back(e);
  }
  std::sort(enregistrements.begin(), enregistrements.end(),
            [](const _Enregistrement& a, const _Enregistrement& b) {
              if (a.prefere.h != b.prefere.h) {
                return a.prefere.h > b.prefere.h;
              }
              if (a.prefere.w != b.prefere.w) {
                return a.prefere.w > b.prefere.w;
              }
              return a.i < b.i;
            });

  _Etageres series(2 * enregistrements.size() + 2); // each record makes at most two new series
  for (const _Enregistrement& e : enregistrements) {
    const double aire = e.prefere.w * e.prefere.h;
    std::int64_t r = e.nombre;
    const _Tuile tuiles[2] = {e.prefere, e.autres[0]};
    const auto prend = [&e](const _Le& le) {
      return le.prend(e.prefere.w, e.prefere.h) || (e.nbAutres > 0 && le.prend(e.autres[0].w, e.autres[0].h));
    };
    _Etageres::Position depuis;
    while (r > 0) {
      const _Etageres::Position noeud = series.premier(depuis, tuiles, 1 + e.nbAutres, prend);
      if (noeud.groupe < 0) {
        break; // most shelves are full: the summaries skip them
      }
      depuis = {noeud.groupe, noeud.piece + 1};
      _Le essai = series.serie(noeud).le;
      const std::int64_t p = _remplir(essai, e, r, aire);
      if (p == 0) {
        continue;
      }
      const std::int64_t m = series.serie(noeud).nombre;
      _Serie morceaux[3];
      std::size_t k = 0;
      if (p < r) {
        // p is what one shelf of the series takes: every shelf takes it while r lasts.
        const std::int64_t pleines = std::min(m, r / p);
        if (pleines == m) {
          series.serie(noeud).le = std::move(essai);
          series.actualiser(noeud.groupe);
          r -= p * m;
          continue;
        }
        r -= p * pleines;
        morceaux[k++] = {pleines, std::move(essai)};
        std::int64_t intactes = m - pleines;
        if (r > 0) {
          morceaux[k] = {1, series.serie(noeud).le};
          _remplir(morceaux[k++].le, e, r, aire);
          --intactes;
        }
        if (intactes > 0) {
          morceaux[k++] = {intactes, series.serie(noeud).le};
        }
      } else {
        morceaux[k++] = {1, std::move(essai)};
        if (m > 1) {
          morceaux[k++] = {m - 1, series.serie(noeud).le};
        }
      }
      r = 0;
      series.serie(noeud) = std::move(morceaux[0]);
      for (std::size_t j = k; j > 1; --j) {
        series.insererApres(noeud, std::move(morceaux[j - 1]));
      }
      series.actualiser(noeud.groupe);
      break;
    }
    if (r > 0) {
      _Le vide;
      vide.hauteur = e.prefere.h;
      vide.largeurLibre = laize;
      _Le pleine = vide;
      const std::int64_t p = pleine.poser(e.prefere.w, e.prefere.h, r);
      if (p == 0) {
        continue; // a shelf that takes nothing is not kept; the remaining tiles are dropped
      }
      pleine.noter(e.i, static_cast<double>(p) * aire);
      const std::int64_t pleines = r / p;
      series.ajouter({pleines, std::move(pleine)});
      const std::int64_t dernier = r - pleines * p;
      if (dernier > 0) {
        _Le partielle = vide;
        const std::int64_t q = partielle.poser(e.prefere.w, e.prefere.h, dernier);
        partielle.noter(e.i, static_cast<double>(q) * aire);
        series.ajouter({1, std::move(partielle)});
      }
    }
  }
  d.series = series.enOrdre();
  return d;
}

// Shelves charged a length: `nombre` shelves of one series, each charged `longueur`.
struct _Charge {
  std::size_t serie = 0;
  std::uint64_t nombre = 0;
  double longueur = 0;
};

// Adds to each piece its area-weighted part of every charged shelf.
void _parts(const std::vector<_Serie>& series, const std::vector<_Charge>& charges,
            std::vector<SommeExacte>& parts)
{
  std::vector<double> aires(series.size());
  for (std::size_t s = 0; s < series.size(); ++s) {
    SommeExacte a;
    for (const _Entree& e : series[s].le.surfacesPosees) {
      a.ajouter(e.aire, e.fois);
    }
    aires[s] = a.valeur();
  }
  for (const _Charge& c : charges) {
    const double aire = aires[c.serie];
    if (!(aire > 0)) {
      continue;
    }
    for (const _Entree& e : series[c.serie].le.surfacesPosees) {
      parts[static_cast<std::size_t>(e.i)].ajouter(c.longueur * e.aire / aire, c.nombre * e.fois);
    }
  }
}

// Plates: series of identical plates in creation order, each with its fill and what it holds.
struct _SeriePlaques {
  std::int64_t nombre = 0;
  double remplissage = 0;
  struct _Contenu {
    std::size_t serie;
    std::int64_t nombre; // shelves of that series in each plate
  };
  _Petit<_Contenu, 4> contenu;
};

// First fit over the plate series: a tree of the smallest fill below each node.
class _PremierLibre {
public:
  // `prevues`: how many series it should hold without growing.
  _PremierLibre(double limite, std::size_t prevues) : limite_(limite)
  {
    while (taille_ < prevues + 1) {
      taille_ *= 2;
    }
  }

  // `valeur(k)`: the fill of leaf k, for k < n.
  template <class Valeur> void reconstruire(std::size_t n, Valeur valeur)
  {
    while (taille_ < n + 1) {
      taille_ *= 2;
    }
    arbre_.assign(2 * taille_, INFINITY);
    for (std::size_t k = 0; k < n; ++k) {
      arbre_[taille_ + k] = valeur(k);
    }
    for (std::size_t k = taille_ - 1; k >= 1; --k) {
      arbre_[k] = std::min(arbre_[2 * k], arbre_[2 * k + 1]);
    }
  }

  void modifier(std::size_t k, double remplissage)
  {
    if (k >= taille_) {
      return;
    }
    k += taille_;
    arbre_[k] = remplissage;
    for (k /= 2; k >= 1; k /= 2) {
      arbre_[k] = std::min(arbre_[2 * k], arbre_[2 * k + 1]);
    }
  }

  bool capacite(std::size_t n) const { return n < taille_; }

  // The first series whose plates take a shelf of length h, or -1.
  std::ptrdiff_t premier(double h) const
  {
    if (!_prend(arbre_[1], h)) {
      return -1;
    }
    std::size_t k = 1;
    while (k < taille_) {
      k = _prend(arbre_[2 * k], h) ? 2 * k : 2 * k + 1;
    }
    return static_cast<std::ptrdiff_t>(k - taille_);
  }

private:
  bool _prend(double remplissage, double h) const { return remplissage + h <= limite_; }

  double limite_;
  std::size_t taille_ = 1;
  std::vector<double> arbre_;
};

struct _Plaques {
  double plaques = 0;
  std::vector<SommeExacte> parts;
  std::int64_t decoupes = 0;
};

// The plate series in order, as groups in the order they were made, each the pieces of one first
// series: a split keeps its pieces in their group, in place, and the tree over the groups keeps
// the smallest fill of each, so that the first plate able to take a shelf is found at once.
class _Plateaux {
public:
  struct Position {
    std::size_t groupe = 0;
    std::size_t piece = 0;
  };

  _Plateaux(double limite, std::size_t prevues) : limite_(limite), index_(limite, prevues)
  {
    groupes_.reserve(prevues);
    index_.reconstruire(0, [](std::size_t) { return 0.0; });
  }

  _SeriePlaques& serie(Position p)
  {
    auto& g = groupes_[p.groupe];
    return g[p.piece];
  }

  // The first plate series that takes a shelf of length h, or a group past the end.
  Position premier(double h) const
  {
    const std::ptrdiff_t g = index_.premier(h);
    if (g < 0) {
      return {groupes_.size(), 0};
    }
    const auto& groupe = groupes_[static_cast<std::size_t>(g)];
    for (std::size_t i = 0; i < groupe.size(); ++i) {
      if (groupe[i].remplissage + h <= limite_) {
        return {static_cast<std::size_t>(g), i};
      }
    }
    return {groupes_.size(), 0}; // not reached: the group's smallest fill takes it
  }

  bool trouve(Position p) const { return p.groupe < groupes_.size(); }

  void ajouter(_SeriePlaques s)
  {
    groupes_.emplace_back();
    groupes_.back().push_back(std::move(s));
    if (index_.capacite(groupes_.size())) {
      actualiser(groupes_.size() - 1);
    } else {
      index_.reconstruire(groupes_.size(), [this](std::size_t k) { return _minimum(k); });
    }
  }

  void insererApres(Position p, _SeriePlaques s)
  {
    auto& g = groupes_[p.groupe];
    g.insert(g.begin() + static_cast<std::ptrdiff_t>(p.piece) + 1, std::move(s));
  }

  void actualiser(std::size_t groupe) { index_.modifier(groupe, _minimum(groupe)); }

  template <class F> void pourChaque(F f) const
  {
    for (const auto& g : groupes_) {
      for (const _SeriePlaques& p : g) {
        f(p);
      }
    }
  }

private:
  double _minimum(std::size_t groupe) const
  {
    double m = INFINITY;
    for (const _SeriePlaques& p : groupes_[groupe]) {
      m = std::min(m, p.remplissage);
    }
    return m;
  }

  double limite_;
  _PremierLibre index_;
  std::vector<std::vector<_SeriePlaques>> groupes_;
};

_Plaques _surPlaques(const std::vector<Piece>& pieces, double W, double L, bool avecParts)
{
  const _Disposition d = _poser(pieces, W, L, 0.0);
  const double limite = L + _EPS;
  const auto prend = [limite](double h) { return [limite, h](double x) { return x + h <= limite; }; };

  // Each shelf series adds at most two groups of plate series.
  _Plateaux plaques(limite, 2 * d.series.size() + 1);
  for (std::size_t s = 0; s < d.series.size(); ++s) {
    const double h = d.series[s].le.hauteur;
    std::int64_t reste = d.series[s].nombre;
    while (reste > 0) {
      const _Plateaux::Position k = plaques.premier(h);
      if (!plaques.trouve(k)) {
        break;
      }
      _SeriePlaques& p = plaques.serie(k);
      double x = p.remplissage;
      const std::int64_t t = _iterer(x, h, reste, prend(h));
      const std::int64_t pleines = reste / t;
      if (pleines >= p.nombre) {
        p.remplissage = x;
        p.contenu.push_back({s, t});
        reste -= t * p.nombre;
        plaques.actualiser(k.groupe);
        continue;
      }
      _SeriePlaques morceaux[3];
      std::size_t m = 0;
      if (pleines > 0) {
        morceaux[m] = {pleines, x, p.contenu};
        morceaux[m++].contenu.push_back({s, t});
      }
      const std::int64_t dernier = reste - pleines * t;
      std::int64_t intactes = p.nombre - pleines;
      if (dernier > 0) {
        double y = p.remplissage;
        _iterer(y, h, dernier, prend(h));
        morceaux[m] = {1, y, p.contenu};
        morceaux[m++].contenu.push_back({s, dernier});
        --intactes;
      }
      if (intactes > 0) {
        morceaux[m++] = {intactes, p.remplissage, p.contenu};
      }
      p = std::move(morceaux[0]);
      for (std::size_t j = m; j > 1; --j) {
        plaques.insererApres(k, std::move(morceaux[j - 1]));
      }
      plaques.actualiser(k.groupe);
      reste = 0;
    }
    if (reste > 0) {
      // New plates: each opened by one shelf and filled while the next fits.
      double x = h;
      const std::int64_t t = 1 + _iterer(x, h, reste - 1, prend(h));
      const std::int64_t pleines = reste / t;
      const std::int64_t dernier = reste - pleines * t;
      if (pleines > 0) {
        _SeriePlaques nouvelle{pleines, x, {}};
        nouvelle.contenu.push_back({s, t});
        plaques.ajouter(std::move(nouvelle));
      }
      if (dernier > 0) {
        double y = h;
        _iterer(y, h, dernier - 1, prend(h));
        _SeriePlaques nouvelle{1, y, {}};
        nouvelle.contenu.push_back({s, dernier});
        plaques.ajouter(std::move(nouvelle));
      }
    }
  }

  std::vector<_Charge> charges;
  SommeExacte somme;
  plaques.pourChaque([&](const _SeriePlaques& p) {
    const bool entiere = L - p.remplissage < _SEUIL_CHUTE;
    for (const auto& [s, n] : p.contenu) {
      const double h = d.series[s].le.hauteur;
      const double c = entiere ? h * L / p.remplissage : h;
      const auto nombre = static_cast<std::uint64_t>(p.nombre) * static_cast<std::uint64_t>(n);
      if (avecParts) {
        charges.push_back({s, nombre, c});
      }
      somme.ajouter(c, nombre);
    }
  });
  _Plaques r;
  r.plaques = somme.valeur() / L;
  if (avecParts) {
    r.parts.resize(pieces.size());
    _parts(d.series, charges, r.parts);
  }
  r.decoupes = d.decoupes;
  return r;
}

Pose _rouleau(const std::vector<Piece>& pieces, double laize, double recouvrement, bool avecParts)
{
  Pose pose;
  pose.parts.assign(avecParts ? pieces.size() : 0, 0.0);
  if (!_cote(laize)) {
    return pose;
  }
  const double r =
      std::isfinite(recouvrement) && recouvrement > 0 && laize > recouvrement ? recouvrement : 0.0;
  const _Disposition d = _poser(pieces, laize, std::nullopt, r);
  SommeExacte total;
  std::vector<_Charge> charges;
  for (std::size_t s = 0; s < d.series.size(); ++s) {
    const auto n = static_cast<std::uint64_t>(d.series[s].nombre);
    total.ajouter(d.series[s].le.hauteur, n);
    if (avecParts) {
      charges.push_back({s, n, d.series[s].le.hauteur});
    }
  }
  pose.total = total.valeur() / 100;
  pose.decoupes = d.decoupes;
  if (avecParts) {
    std::vector<SommeExacte> parts(pieces.size());
    _parts(d.series, charges, parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      pose.parts[i] = parts[i].valeur() / 100;
    }
  }
  return pose;
}

Pose _plaques(const std::vector<Piece>& pieces, double largeurPlaque, double longueurPlaque, bool avecParts)
{
  Pose pose;
  pose.parts.assign(avecParts ? pieces.size() : 0, 0.0);
  if (!_cote(largeurPlaque) || !_cote(longueurPlaque)) {
    return pose;
  }
  _Plaques meilleur = _surPlaques(pieces, largeurPlaque, longueurPlaque, avecParts);
  double L = longueurPlaque;
  if (largeurPlaque != longueurPlaque) {
    _Plaques autre = _surPlaques(pieces, longueurPlaque, largeurPlaque, avecParts);
    if (autre.plaques < meilleur.plaques - _MARGE_SENS) {
      meilleur = std::move(autre);
      L = largeurPlaque;
    }
  }
  pose.total = meilleur.plaques;
  pose.decoupes = meilleur.decoupes;
  if (avecParts) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      pose.parts[i] = meilleur.parts[i].valeur() / L;
    }
  }
  return pose;
}

} // namespace

std::vector<double> Pose::partsAuCentieme() const
{
  const std::size_t n = parts.size();
  std::vector<double> c(n);
  double somme = 0;
  for (std::size_t i = 0; i < n; ++i) {
    c[i] = std::floor(parts[i] * 100 + _MARGE_PART);
    somme += c[i];
  }
  const double manque = Calculs::arrondi(total * 100) - somme;
  std::vector<std::size_t> ordre(n);
  for (std::size_t i = 0; i < n; ++i) {
    ordre[i] = i;
  }
  std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
    return c[a] - parts[a] * 100 < c[b] - parts[b] * 100;
  });
  std::size_t gagnants = 0;
  if (std::isfinite(manque) && manque > 0) {
    gagnants = manque >= static_cast<double>(n) ? n : static_cast<std::size_t>(manque);
  }
  for (std::size_t k = 0; k < gagnants; ++k) {
    c[ordre[k]] += 1;
  }
  for (double& v : c) {
    v /= 100;
  }
  return c;
}

double Calculs::arrondi(double x)
{
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return r == 0 ? 0.0 : r;
}

double Calculs::auCentieme(double x)
{
  return arrondi(x * 100) / 100;
}

double Calculs::surface(std::optional<double> largeur, std::optional<double> hauteur,
                        std::optional<std::int64_t> quantite)
{
  if (!_positifs({largeur, hauteur}) || !quantite || *quantite <= 0) {
    return 0;
  }
  return *largeur * *hauteur * static_cast<double>(*quantite) / 10000;
}

Pose Calculs::surRouleau(const std::vector<Piece>& pieces, double laize, double recouvrement)
{
  return _rouleau(pieces, laize, recouvrement, true);
}

Pose Calculs::surPlaques(const std::vector<Piece>& pieces, double largeurPlaque, double longueurPlaque)
{
  return _plaques(pieces, largeurPlaque, longueurPlaque, true);
}

Calculs::Encombrement Calculs::encombrementSurRouleau(const std::vector<Piece>& pieces, double laize,
                                                      double recouvrement)
{
  const Pose p = _rouleau(pieces, laize, recouvrement, false);
  return {p.total, p.decoupes};
}

Calculs::Encombrement Calculs::encombrementSurPlaques(const std::vector<Piece>& pieces, double largeurPlaque,
                                                      double longueurPlaque)
{
  const Pose p = _plaques(pieces, largeurPlaque, longueurPlaque, false);
  return {p.total, p.decoupes};
}

std::optional<double> Calculs::metresLineaires(std::optional<double> largeur, std::optional<double> hauteur,
                                               std::int64_t quantite, double laize, double recouvrement)
{
  if (!_positifs({largeur, hauteur, laize}) || quantite < 1) {
    return std::nullopt;
  }
  return auCentieme(surRouleau({Piece{*largeur, *hauteur, quantite}}, laize, recouvrement).total);
}
