// The distribution and its needs, as the work-order form runs them on every change of a field:
// `repartir` then `besoins` over the assignment. Each case runs the shipped code and, where it ends
// in reasonable time, the step-by-step reference on the same inputs (on sheets the reference scans
// every plate for every shelf: 10^5 plates and more are out of its reach). `pic_Mo` is the peak
// resident memory of the process while the case ran (the peak is reset before each case);
// `pic_octets` is the peak of the heap the case itself allocated, in bytes, counted by the
// allocation functions below.
//
// typique: 30 elements, quantities up to 100, four material types of 10 rolls and two sheet types;
// grand: 50 elements one at a time, quantities up to 1000; vingtMille: 20 000 copies of a 1 m²
// piece on sheets; the million cases: one element of 1 000 000 copies or of 1 000 000 cm sides
// (or both) added to the typical job, on rolls or on sheets; uneMatiere/N: N elements of one
// printable material type on rolls, quantities up to 20.
#include "../tests/outils/fabriques_repartition.h"
#include "../tests/outils/reference_repartition.h"
#include "outils/repartition.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>

// Heap in use and its peak, in bytes, as the allocator hands them out.
namespace tas {
std::atomic<long long> courant{0};
std::atomic<long long> pic{0};

inline void* prendre(std::size_t n, std::size_t alignement = 0)
{
  void* p = alignement > alignof(std::max_align_t)
                ? std::aligned_alloc(alignement, (n + alignement - 1) / alignement * alignement)
                : std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  const long long c = courant += static_cast<long long>(malloc_usable_size(p));
  long long v = pic.load();
  while (c > v && !pic.compare_exchange_weak(v, c)) {
  }
  return p;
}

inline void rendre(void* p)
{
  if (p != nullptr) {
    courant -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
  }
}
} // namespace tas

void* operator new(std::size_t n)
{
  return tas::prendre(n);
}
void* operator new[](std::size_t n)
{
  return tas::prendre(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
  return tas::prendre(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
  return tas::prendre(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept
{
  tas::rendre(p);
}
void operator delete[](void* p) noexcept
{
  tas::rendre(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  tas::rendre(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  tas::rendre(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  tas::rendre(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  tas::rendre(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  tas::rendre(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  tas::rendre(p);
}

namespace {

using Article = Repartition::Article;
using Machine = Repartition::Machine;
using Element = Repartition::Element;

struct Cas {
  std::vector<Element> elements;
  std::vector<Article> articles;
  std::vector<Machine> machines;
  bool parElement = false;
};

// Three printable material types with 10 rolls each, one non-printable type with 10 rolls, two
// sheet types with 4 formats each, four machines.
void catalogue(Cas& c)
{
  const double laizes[] = {105, 122, 137, 152, 160, 180, 200, 250, 310, 320};
  std::int64_t id = 1;
  for (std::int64_t type = 1; type <= 4; ++type) {
    for (const double l : laizes) {
      c.articles.push_back(rouleau(id, type, l, 20.0 + double(id % 7) * 15, type != 4));
      ++id;
    }
  }
  const double formats[][2] = {{305, 205}, {250, 125}, {300, 200}, {244, 122}};
  for (std::int64_t type = 10; type <= 11; ++type) {
    for (const auto& f : formats) {
      c.articles.push_back(plaque(id++, type, f[0], f[1], 3.0, 40));
    }
  }
  c.machines = {{1, 137}, {2, 160}, {3, 250}, {4, 320}};
}

Cas aleatoire(int elements, int quantiteMax, bool parElement, unsigned graine, int types = 4)
{
  Cas c;
  catalogue(c);
  c.parElement = parElement;
  std::mt19937 g(graine);
  const auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
  for (int k = 0; k < elements; ++k) {
    Element e;
    e.largeur = entier(10, 300);
    e.hauteur = entier(10, 300);
    e.quantite = entier(1, quantiteMax);
    e.typeMatiere = entier(1, types);
    if (types > 1 && entier(0, 1) == 0) {
      e.typePlaque = entier(10, 11);
      e.epaisseurPlaque = 3.0;
    }
    c.elements.push_back(e);
  }
  return c;
}

Cas unElement(double largeur, double hauteur, std::int64_t quantite, bool surPlaques, bool avecTypique)
{
  Cas c = avecTypique ? aleatoire(30, 100, false, 7) : Cas{};
  if (!avecTypique) {
    catalogue(c);
  }
  Element e;
  e.largeur = largeur;
  e.hauteur = hauteur;
  e.quantite = quantite;
  e.typeMatiere = 1;
  if (surPlaques) {
    e.typePlaque = 10;
    e.epaisseurPlaque = 3.0;
  }
  c.elements.push_back(e);
  return c;
}

std::vector<Repartition::ElementBesoin> pourBesoins(const Cas& c,
                                                    const std::vector<Repartition::Affectation>& a)
{
  std::vector<Repartition::ElementBesoin> r;
  for (std::size_t i = 0; i < c.elements.size(); ++i) {
    const Element& e = c.elements[i];
    r.push_back({e.hauteur, e.largeur, a[i].matiere, a[i].plaque, e.quantite});
  }
  return r;
}

// Resident memory from the process status (Linux): the current size (VmRSS), the peak (VmHWM),
// and the reset of the peak to the current size.
double memoireMo(const char* cle)
{
  std::ifstream f("/proc/self/status");
  std::string ligne;
  while (std::getline(f, ligne)) {
    if (ligne.rfind(cle, 0) == 0) {
      std::istringstream l(ligne.substr(std::string(cle).size()));
      double ko = 0;
      l >> ko;
      return ko / 1024;
    }
  }
  return 0;
}

struct Avant {
  double residentMo = 0;
  long long tas = 0;
};

Avant remettrePic()
{
  std::ofstream("/proc/self/clear_refs") << "5";
  const long long t = tas::courant.load();
  tas::pic.store(t);
  return {memoireMo("VmRSS:"), t};
}

// pic_Mo: the resident peak while the case ran; surcroit_Mo: how far above the memory already
// resident; pic_octets: the heap the case allocated at its peak, above what was already in use.
void noterMemoire(benchmark::State& etat, const Avant& avant)
{
  const double pic = memoireMo("VmHWM:");
  etat.counters["pic_Mo"] = pic;
  etat.counters["surcroit_Mo"] = pic - avant.residentMo;
  etat.counters["pic_octets"] = static_cast<double>(tas::pic.load() - avant.tas);
}

void livre(benchmark::State& etat, const Cas& c)
{
  const Avant avant = remettrePic();
  for (auto _ : etat) {
    const auto a = Repartition::repartir(c.elements, c.articles, c.machines, c.parElement);
    const auto b = Repartition::besoins(pourBesoins(c, a));
    benchmark::DoNotOptimize(b.data());
  }
  noterMemoire(etat, avant);
}

void reference_(benchmark::State& etat, const Cas& c)
{
  std::vector<const Article*> adresses;
  for (const Article& a : c.articles) {
    adresses.push_back(&a);
  }
  const Avant avant = remettrePic();
  for (auto _ : etat) {
    const auto a = reference::repartir(c.elements, adresses, c.machines, c.parElement);
    const auto b = reference::besoins(pourBesoins(c, a));
    benchmark::DoNotOptimize(b.data());
  }
  noterMemoire(etat, avant);
}

const Cas& typique()
{
  static const Cas c = aleatoire(30, 100, false, 1);
  return c;
}
const Cas& typiqueParElement()
{
  static const Cas c = aleatoire(30, 100, true, 1);
  return c;
}
const Cas& typiqueUneMatiere()
{
  static const Cas c = aleatoire(30, 100, false, 3, 1);
  return c;
}
const Cas& grand()
{
  static const Cas c = aleatoire(50, 1000, true, 2);
  return c;
}
const Cas& vingtMille()
{
  static const Cas c = unElement(100, 100, 20000, true, false);
  return c;
}
const Cas& million()
{
  static const Cas c = unElement(100, 50, 1000000, false, true);
  return c;
}
const Cas& millionPlaques()
{
  static const Cas c = unElement(100, 50, 1000000, true, true);
  return c;
}
const Cas& coteMillion()
{
  static const Cas c = unElement(1000000, 1000000, 1, false, true);
  return c;
}
const Cas& coteMillionPlaques()
{
  static const Cas c = unElement(1000000, 1000000, 1, true, true);
  return c;
}
const Cas& lesDeux()
{
  static const Cas c = unElement(1000000, 1000000, 1000000, true, true);
  return c;
}

const Cas& uneMatiere(int n)
{
  static std::map<int, Cas> cas;
  auto k = cas.find(n);
  if (k == cas.end()) {
    k = cas.emplace(n, aleatoire(n, 20, false, 11, 1)).first;
  }
  return k->second;
}

void BM_uneMatiere(benchmark::State& s)
{
  livre(s, uneMatiere(static_cast<int>(s.range(0))));
}
void BM_uneMatiere_reference(benchmark::State& s)
{
  reference_(s, uneMatiere(static_cast<int>(s.range(0))));
}

void BM_typique(benchmark::State& s)
{
  livre(s, typique());
}
void BM_typique_reference(benchmark::State& s)
{
  reference_(s, typique());
}
void BM_typique_parElement(benchmark::State& s)
{
  livre(s, typiqueParElement());
}
void BM_typique_parElement_reference(benchmark::State& s)
{
  reference_(s, typiqueParElement());
}
void BM_typique_uneMatiere(benchmark::State& s)
{
  livre(s, typiqueUneMatiere());
}
void BM_typique_uneMatiere_reference(benchmark::State& s)
{
  reference_(s, typiqueUneMatiere());
}
void BM_grand(benchmark::State& s)
{
  livre(s, grand());
}
void BM_grand_reference(benchmark::State& s)
{
  reference_(s, grand());
}
void BM_vingtMilleSurPlaques(benchmark::State& s)
{
  livre(s, vingtMille());
}
void BM_vingtMilleSurPlaques_reference(benchmark::State& s)
{
  reference_(s, vingtMille());
}
void BM_quantiteMillion(benchmark::State& s)
{
  livre(s, million());
}
void BM_quantiteMillion_reference(benchmark::State& s)
{
  reference_(s, million());
}
void BM_quantiteMillionSurPlaques(benchmark::State& s)
{
  livre(s, millionPlaques());
}
void BM_coteMillion(benchmark::State& s)
{
  livre(s, coteMillion());
}
void BM_coteMillion_reference(benchmark::State& s)
{
  reference_(s, coteMillion());
}
void BM_coteMillionSurPlaques(benchmark::State& s)
{
  livre(s, coteMillionPlaques());
}
void BM_coteEtQuantiteMillion(benchmark::State& s)
{
  livre(s, lesDeux());
}

} // namespace

// The shipped code first, then the reference: the reference's large heaps would otherwise stay
// resident under the later cases' memory figures.
BENCHMARK(BM_typique)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_typique_parElement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_typique_uneMatiere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_grand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vingtMilleSurPlaques)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_quantiteMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_quantiteMillionSurPlaques)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_coteMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_coteMillionSurPlaques)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_coteEtQuantiteMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_uneMatiere)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_typique_reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_typique_parElement_reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_typique_uneMatiere_reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_grand_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vingtMilleSurPlaques_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_coteMillion_reference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_uneMatiere_reference)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);
// Several seconds and some 160 MB: the reference places the 333 334 shelves one by one.
BENCHMARK(BM_quantiteMillion_reference)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
