// Reading a large answer: the parse alone, and the parse with every value read through json::Valeur.
// The *_plancher cases time, turn about in each iteration, simdjson's own parse of the same bytes
// (one parser reused, the text padded once) and ours, and report both medians and the floor's
// share of ours.
#include "api/json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Each job nests a client object, four elements and a list of rights, and gives amounts both as
// text and as numbers, so the full read goes through lists, objects and scalars.
QByteArray listeDeTravaux(int travaux)
{
  QByteArray s = "[";
  for (int i = 0; i < travaux; ++i) {
    if (i)
      s += ',';
    s += "{\"id\":" + QByteArray::number(i) + ",\"reference\":\"TR-2026-" + QByteArray::number(i) +
         "\",\"client\":{\"id\":" + QByteArray::number(i % 97) +
         ",\"nom\":\"Société générale d’affichage\"},\"titre\":\"Habillage vitrine été — magasin " +
         QByteArray::number(i) +
         "\",\"etape\":5,\"priorite\":1,\"date_livraison\":\"2026-07-01T08:30:00Z\","
         "\"montant_devis\":\"1250.500\",\"surface\":12.75,\"en_pause\":false,\"elements\":[";
    for (int e = 0; e < 4; ++e) {
      if (e)
        s += ',';
      // Ids step by ten per job, which keeps them unique with four elements each: job 12 has 120
      // to 123.
      s += "{\"id\":" + QByteArray::number(i * 10 + e) +
           ",\"designation\":\"Adhésif microperforé\",\"largeur\":\"120.5\",\"hauteur\":80,\"quantite\":3}";
    }
    s += "],\"droits\":[\"imprimer\",\"poser\"]}";
  }
  s += "]";
  return s;
}

// 20000 jobs, hence 80000 elements, built on the first call, which the cases make before their
// loop.
const QByteArray& donnees()
{
  static const QByteArray d = listeDeTravaux(20000);
  return d;
}

// In KiB on Linux, so callers divide by 1024. This is the peak since the process started, earlier
// cases included.
long picMemoireKo()
{
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

// Visits the whole tree depth first, recursing once per nesting level. The sum of the text lengths
// in n depends on each value read, so the compiler cannot drop the reads. Keys are walked over but
// not counted.
void lire(const json::Valeur& v, std::size_t& n)
{
  switch (v.type()) {
  case json::Type::Objet:
    for (const auto& [cle, valeur] : v.entrees())
      lire(valeur, n);
    break;
  case json::Type::Liste:
    for (const auto& valeur : v.elements())
      lire(valeur, n);
    break;
  case json::Type::Texte:
    n += static_cast<std::size_t>(v.texte().size());
    break;
  // Numbers, booleans and null land here, so their cost includes getting their text form.
  default:
    n += static_cast<std::size_t>(v.texteForme().size());
    break;
  }
}

void BM_AnalyseSeule(benchmark::State& etat)
{
  const QByteArray& d = donnees();
  for (auto _ : etat) {
    auto doc = json::Document::analyser(d);
    benchmark::DoNotOptimize(doc);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations()) * d.size());
  etat.counters["Mo"] = d.size() / 1e6;
  etat.counters["pic_Mo"] = picMemoireKo() / 1024.0;
}

// Same parse as the case above plus the walk, so the difference between the two is the cost of
// reading the values.
void BM_AnalyseEtLecture(benchmark::State& etat)
{
  const QByteArray& d = donnees();
  for (auto _ : etat) {
    auto doc = json::Document::analyser(d);
    std::size_t n = 0;
    lire(doc.racine(), n);
    benchmark::DoNotOptimize(n);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations()) * d.size());
  etat.counters["pic_Mo"] = picMemoireKo() / 1024.0;
}

// Sorts its own copy; an even count gives the upper middle value, and no samples give 0.
double mediane(std::vector<double> v)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The parameter lire hides the recursive function of the same name inside this template. The
// lambdas passed in are written outside it, so their lire is still the tree walk.
template <class Lire> void contrePlancher(benchmark::State& etat, Lire lire)
{
  const QByteArray& d = donnees();
  // Padded and copied once, outside the timing, because simdjson may read beyond the end of the
  // text.
  const simdjson::padded_string texte(d.constData(), static_cast<std::size_t>(d.size()));
  simdjson::dom::parser parseur;
  std::vector<double> plancher, nous;
  for (auto _ : etat) {
    const auto t0 = std::chrono::steady_clock::now();
    simdjson::dom::element racine;
    if (parseur.parse(texte).get(racine))
      etat.SkipWithError("analyse");
    benchmark::DoNotOptimize(racine);
    // One reading of the clock ends the floor and starts ours, so nothing falls between the two.
    const auto t1 = std::chrono::steady_clock::now();
    lire(d);
    const auto t2 = std::chrono::steady_clock::now();
    plancher.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    nous.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double p = mediane(plancher), n = mediane(nous);
  etat.counters["plancher_ms"] = p;
  etat.counters["nous_ms"] = n;
  // The floor as a percentage of our time: 3 ms against 12 ms gives 25.
  etat.counters["rapport_pct"] = n > 0 ? 100 * p / n : 0;
  etat.counters["pic_Mo"] = picMemoireKo() / 1024.0;
}

void BM_AnalyseSeule_plancher(benchmark::State& etat)
{
  contrePlancher(etat, [](const QByteArray& d) {
    auto doc = json::Document::analyser(d);
    benchmark::DoNotOptimize(doc);
  });
}

void BM_AnalyseEtLecture_plancher(benchmark::State& etat)
{
  contrePlancher(etat, [](const QByteArray& d) {
    auto doc = json::Document::analyser(d);
    std::size_t n = 0;
    lire(doc.racine(), n);
    benchmark::DoNotOptimize(n);
  });
}

} // namespace

BENCHMARK(BM_AnalyseSeule_plancher)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_AnalyseEtLecture_plancher)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_AnalyseSeule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseEtLecture)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
