// Reading answers into models: about 10 MB of a jobs list into TravailCarte, and one large job
// into Travail, each beside the parse alone of the same bytes. Counters: milliseconds per MB and
// the process's peak resident memory after the case. The *_plancher cases time, turn about in
// each iteration, simdjson's own parse of the same bytes (one parser reused, the text padded
// once) and our reading into models, and report both medians and the floor's share of ours.
#include "api/json.h"
#include "api/modeles.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Decimal digits as bytes. The builders below splice it between literals, and since it yields a
// QByteArray, it also lets the + next to it join text instead of adding pointers.
QByteArray n(qint64 i)
{
  return QByteArray::number(i);
}

// One card of the jobs list. Its fields repeat with different periods, so neighbouring cards
// differ while the bytes stay the same from run to run. For i = 77: client 77, priority 77 % 3 =
// 2, step 1 + 77 % 13 = 13, delivery on 2026-07-27, late because 7 divides 77, and paused because
// 11 divides it.
QByteArray carte(int i)
{
  QByteArray s;
  // The delivery day is 10 + i % 20, from 10 to 29, so it has two digits without padding. The
  // quote amount is sent as text with three decimals, while ids and steps are bare numbers.
  s += "{\"id\":" + n(i) + ",\"reference\":\"TR-2026-" + n(i) +
       "\",\"titre\":\"Habillage vitrine été — magasin " + n(i) +
       "\",\"client\":\"Société générale d’affichage " + n(i % 97) +
       "\",\"type_travail\":\"habillage_pdv\",\"priorite\":" + n(i % 3) +
       ",\"statut\":\"impression\",\"statut_libelle\":\"Impression\",\"numero_etape\":" + n(1 + i % 13) +
       ",\"date_livraison\":\"2026-07-" + QByteArray::number(10 + i % 20) +
       "\",\"en_retard\":" + (i % 7 ? "false" : "true") + ",\"pose_requise\":true," +
       "\"date_pose\":\"2026-07-02T08:30:00Z\",\"machines\":[\"Roland VG3\",\"Mimaki JV\"]," +
       "\"responsable\":{\"id\":" + n(i % 40) +
       ",\"nom\":\"Lina Mansour\",\"initiales\":\"LM\",\"role\":\"infographiste\"}," +
       "\"action\":{\"code\":\"valider_bat\",\"libelle\":\"Valider le BAT\"},\"devis_montant_ht\":\"" +
       n(1000 + i) + ".500\",\"pause\":" +
       (i % 11 ? QByteArray("null") : "{\"debut\":\"2026-06-30T10:00:00Z\",\"etape\":\"impression\"}") + "}";
  return s;
}

// The size is tested before each card is added, so the text ends at or a little above octets, by
// less than one card and its punctuation. With octets of 0 or 1 the loop does not run and the
// result is the empty list [].
QByteArray listeDeCartes(qsizetype octets)
{
  QByteArray s = "[";
  for (int i = 0; s.size() < octets; ++i) {
    // The comma goes before each card but the first, since JSON allows none after the last.
    if (i)
      s += ',';
    s += carte(i);
  }
  s += "]";
  return s;
}

// One element of the job, tied to its point of sale by the id given in point. Quantities come both
// as text ("120.5", "3.40") and as numbers (80, 2.89), beside nulls, empty strings and empty
// lists, so the reading meets each of these forms.
QByteArray element(int i, int point)
{
  return "{\"id\":" + n(i) + ",\"designation\":\"Adhésif microperforé vitrine " + n(i) +
         "\",\"largeur_cm\":\"120.5\",\"hauteur_cm\":80,\"quantite\":3,\"machine\":4,"
         "\"machine_detail\":{\"id\":4,\"nom_court\":\"Roland\"},"
         "\"matiere_detail\":{\"id\":40,\"designation\":\"Vinyle blanc\",\"unite\":\"m\",\"stock\":\"55.5\"},"
         "\"plaque_detail\":null,\"finitions\":[\"decoupe\",\"lamination\"],\"fichier\":\"f" +
         n(i) +
         ".pdf\",\"notes\":\"\",\"surface_m2\":2.89,\"besoin_matiere\":3.2,\"plaques_estimees\":null,"
         "\"exemplaires_imprimes\":1,\"imprime_le\":\"2026-06-20T14:00:00Z\",\"imprime_par\":{\"id\":9,"
         "\"nom\":\"Ali\"},"
         "\"consommation\":\"3.40\",\"gache\":0.2,\"point_de_vente\":" +
         n(point) +
         ",\"machine_imposee\":false,\"type_matiere\":2,\"type_matiere_nom\":\"Vinyle\",\"sans_impression\":"
         "false,"
         "\"ajoute_a_l_impression\":false,\"sous_traitee\":false,\"finitions_sous_traitees\":[],"
         "\"sous_traitant_nom\":\"\",\"cout_sous_traitance_ht\":null}";
}

// A job whose parts refer to each other by id: point of sale p has the id 5000 + p, and the
// elements, photos and delivery notes use that same number. For 300 points of 8 elements it holds
// 2400 elements, 600 photos, 300 history entries and 30 delivery notes.
QByteArray grandTravail(int points, int elementsParPoint)
{
  QByteArray s =
      "{\"id\":812,\"reference\":\"TR-2026-0812\",\"titre\":\"Habillage du réseau\","
      "\"client\":{\"id\":31,\"nom\":\"Société d’affichage\",\"contact\":\"Mme Ben Ali\"},"
      "\"priorite\":2,\"statut\":\"impression\",\"numero_etape\":8,\"date_livraison\":\"2026-07-01\","
      "\"type_travail\":\"habillage_pdv\",\"par_point_de_vente\":true,\"elements\":[";
  // Runs on across the points, so element ids are unique in the whole job, and id 0 marks the one
  // element that takes no comma. With 8 per point, element 8 is the first of point 5001.
  int id = 0;
  for (int p = 0; p < points; ++p)
    for (int e = 0; e < elementsParPoint; ++e, ++id)
      s += (id ? "," : "") + element(id, 5000 + p);
  s += "],\"points_de_vente\":[";
  // The explicit QByteArray is needed here and in the loops below: the separator is a plain char
  // pointer, and two of those cannot be added.
  for (int p = 0; p < points; ++p)
    s += (p ? "," : "") + QByteArray("{\"id\":") + n(5000 + p) + ",\"nom\":\"Magasin " + n(p) +
         "\",\"adresse\":\"Avenue Habib Bourguiba\",\"ordre\":" + n(p) +
         ",\"brief_decision\":\"approuve\",\"brief_decide_par\":{\"id\":2,\"nom\":\"Karim\"},"
         "\"brief_decide_le\":\"2026-06-05T11:00:00Z\",\"magasin_detail\":{\"id\":" +
         n(9000 + p) +
         ",\"enseigne\":\"Carrefour\",\"nom\":\"Lac\",\"titre\":\"Carrefour Lac\",\"gouvernorat\":\"Tunis\","
         "\"lien_maps\":\"\",\"latitude\":\"36.8386\",\"longitude\":10.2397}}";
  s += "],\"photos\":[";
  // Two photos for each point, the even one before and the odd one after. Halving p finds the
  // point: photos 6 and 7 both belong to 5003.
  for (int p = 0; p < points * 2; ++p)
    s += (p ? "," : "") + QByteArray("{\"id\":") + n(p) + ",\"moment\":\"" + (p % 2 ? "apres" : "avant") +
         "\",\"url\":\"/media/p/" + n(p) + ".jpg\",\"point_de_vente\":" + n(5000 + p / 2) + "}";
  s += "],\"historique\":[";
  for (int h = 0; h < points; ++h)
    s += (h ? "," : "") + QByteArray("{\"id\":") + n(h) +
         ",\"type\":\"transition\",\"date\":\"2026-06-01T10:00:00+01:00\",\"auteur\":{\"id\":2,\"nom\":"
         "\"Karim\"},"
         "\"statut_apres\":\"brief\",\"statut_apres_libelle\":\"Brief\",\"message\":\"Envoyé\"}";
  s += "],\"bons_livraison\":[";
  // One note for every ten points, so fewer than ten points leave an empty list. Each note covers
  // two neighbouring points and overlaps the next: note 0 has 5000 and 5001, note 1 has 5001 and
  // 5002.
  for (int b = 0; b < points / 10; ++b)
    s += (b ? "," : "") + QByteArray("{\"id\":") + n(b) + ",\"numero\":\"BL-" + n(b) +
         "\",\"points_de_vente\":[" + n(5000 + b) + "," + n(5001 + b) + "],\"url\":\"/media/bl/" + n(b) +
         ".pdf\"}";
  s += "],\"couts\":{\"matieres\":{\"estime\":{\"total\":294.0,\"lignes\":[{\"libelle\":\"Vinyle\","
       "\"quantite\":24.5}]}},"
       "\"total\":{\"estime\":{\"montant\":805.8},\"retenu\":\"estime\"}}}";
  return s;
}

// Built on the first call and kept until the process ends. The cases call it before they start
// their clock, so the building is not timed, but its memory does count in the peak.
const QByteArray& cartes()
{
  static const QByteArray d = listeDeCartes(10 * 1000 * 1000);
  return d;
}

const QByteArray& travail()
{
  static const QByteArray d = grandTravail(300, 8); // 2400 elements, 300 points of sale
  return d;
}

// Linux gives ru_maxrss in KiB, hence the division by 1024. It is the highest value since the
// process started and never goes down, so a case's figure also covers the cases that ran before
// it.
double picMo()
{
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

// Wall time of the whole loop, divided by iterations and megabytes.
class Chrono {
public:
  // The clock starts at construction, so a Chrono must be declared after the data is ready and
  // just before the loop.
  Chrono() : debut_(std::chrono::steady_clock::now()) {}
  double ms() const
  {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut_).count();
  }

private:
  std::chrono::steady_clock::time_point debut_;
};

// Call it straight after the loop: the clock is still running and is read here. For 10 iterations
// over 10 MB in 500 ms, ms_par_Mo is 500 / 10 / 10 = 5.
void compter(benchmark::State& etat, const QByteArray& d, const Chrono& chrono)
{
  const double mo = static_cast<double>(d.size()) / 1e6;
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations()) * d.size());
  etat.counters["Mo"] = mo;
  etat.counters["ms_par_Mo"] = chrono.ms() / static_cast<double>(etat.iterations()) / mo;
  etat.counters["pic_Mo"] = picMo();
}

// The document is destroyed at the end of each iteration, so the time covers freeing it as well as
// parsing.
void BM_CartesAnalyseSeule(benchmark::State& etat)
{
  const QByteArray& d = cartes();
  const Chrono chrono;
  for (auto _ : etat) {
    auto doc = json::Document::analyser(d);
    benchmark::DoNotOptimize(doc);
  }
  compter(etat, d, chrono);
}

// The same bytes as the parse alone, so the difference between the two cases is the cost of
// building and freeing the models.
void BM_CartesModeles(benchmark::State& etat)
{
  const QByteArray& d = cartes();
  qsizetype nombre = 0;
  const Chrono chrono;
  for (auto _ : etat) {
    const auto doc = json::Document::analyser(d);
    const QList<TravailCarte> liste = modeles::liste(doc.racine(), TravailCarte::json);
    nombre = liste.size();
    benchmark::DoNotOptimize(liste.constData());
  }
  compter(etat, d, chrono);
  // Shows that the cards were really read: a count of 0 would make the timing meaningless.
  etat.counters["cartes"] = static_cast<double>(nombre);
}

void BM_TravailAnalyseSeule(benchmark::State& etat)
{
  const QByteArray& d = travail();
  const Chrono chrono;
  for (auto _ : etat) {
    auto doc = json::Document::analyser(d);
    benchmark::DoNotOptimize(doc);
  }
  compter(etat, d, chrono);
}

// Counterpart of the parse alone for the single job; the elements counter should show 300 × 8 =
// 2400.
void BM_TravailModele(benchmark::State& etat)
{
  const QByteArray& d = travail();
  qsizetype elements = 0;
  const Chrono chrono;
  for (auto _ : etat) {
    const auto doc = json::Document::analyser(d);
    const Travail t = Travail::json(doc.racine());
    elements = t.elements.size();
    benchmark::DoNotOptimize(t.elements.constData());
  }
  compter(etat, d, chrono);
  etat.counters["elements"] = static_cast<double>(elements);
}

// Takes a copy, so sorting leaves the caller's samples in order. For an even count it returns the
// upper of the two middle values: 1, 2, 3, 4 gives v[2] = 3. No samples give 0.
double mediane(std::vector<double> v)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each iteration: the floor, then ours, on the same bytes.
template <class Lire> void contrePlancher(benchmark::State& etat, const QByteArray& d, Lire lire)
{
  // simdjson may read past the end of its input and needs spare bytes there. This copy is made
  // once, outside the loop, so the floor does not pay for it.
  const simdjson::padded_string texte(d.constData(), static_cast<std::size_t>(d.size()));
  // Reused, so its buffers survive from one iteration to the next; racine points into them and is
  // valid only until the next parse.
  simdjson::dom::parser parseur;
  std::vector<double> plancher, nous;
  for (auto _ : etat) {
    const auto t0 = std::chrono::steady_clock::now();
    simdjson::dom::element racine;
    if (parseur.parse(texte).get(racine))
      etat.SkipWithError("analyse");
    benchmark::DoNotOptimize(racine);
    const auto t1 = std::chrono::steady_clock::now();
    // What lire builds is local to it and is freed before it returns, so our time includes that
    // release.
    lire();
    const auto t2 = std::chrono::steady_clock::now();
    plancher.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    nous.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double p = mediane(plancher), n = mediane(nous);
  etat.counters["plancher_ms"] = p;
  etat.counters["nous_ms"] = n;
  // A floor of 4 ms against 10 ms for ours gives 40; the nearer to 100, the less our reading adds.
  // The test avoids dividing by zero when there are no samples.
  etat.counters["rapport_pct"] = n > 0 ? 100 * p / n : 0;
  etat.counters["pic_Mo"] = picMo();
}

void BM_CartesModeles_plancher(benchmark::State& etat)
{
  const QByteArray& d = cartes();
  contrePlancher(etat, d, [&] {
    const auto doc = json::Document::analyser(d);
    const QList<TravailCarte> liste = modeles::liste(doc.racine(), TravailCarte::json);
    benchmark::DoNotOptimize(liste.constData());
  });
}

void BM_TravailModele_plancher(benchmark::State& etat)
{
  const QByteArray& d = travail();
  contrePlancher(etat, d, [&] {
    const auto doc = json::Document::analyser(d);
    const Travail t = Travail::json(doc.racine());
    benchmark::DoNotOptimize(t.elements.constData());
  });
}

void BM_CartesAnalyseSeule_plancher(benchmark::State& etat)
{
  const QByteArray& d = cartes();
  contrePlancher(etat, d, [&] {
    auto doc = json::Document::analyser(d);
    benchmark::DoNotOptimize(doc);
  });
}

// A request body built from a settings object of n keys: the copy of the read value, then its text.
void BM_EcritDepuis(benchmark::State& etat)
{
  const auto n = static_cast<int>(etat.range(0));
  QByteArray texte = "{";
  // For n = 2 the text is {"cle_0":0,"cle_1":1}.
  for (int i = 0; i < n; ++i)
    texte += (i ? ",\"cle_" : "\"cle_") + QByteArray::number(i) + "\":" + QByteArray::number(i);
  texte += "}";
  // Parsed before the loop, so only the copy and the writing are timed.
  const auto doc = json::Document::analyser(texte);
  for (auto _ : etat) {
    const json::Ecrit e = json::Ecrit::depuis(doc.racine());
    const QByteArray corps = e.enTexte();
    benchmark::DoNotOptimize(corps.constData());
  }
}

} // namespace

// One pass at each size: ten times the keys should take about ten times as long if the cost is
// linear.
BENCHMARK(BM_EcritDepuis)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The two seconds of minimum time give the medians many samples to rest on.
BENCHMARK(BM_CartesModeles_plancher)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TravailModele_plancher)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CartesAnalyseSeule_plancher)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CartesAnalyseSeule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartesModeles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravailAnalyseSeule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravailModele)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
