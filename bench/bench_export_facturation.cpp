// The billing export with many jobs (one client for every ten): the list given its jobs, from the
// answer to the first painted frame with the longest turn of the event loop on the way; and from a
// click on one job's box to the updated boxes of its group and the export bar, up to the painted
// frame.
#include "api/client.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/couts/export_facturation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/chargeur.h"
#include "widgets/liste_groupee.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace {

QList<TravailAFacturer> travaux(int nombre)
{
  QList<TravailAFacturer> r;
  r.reserve(nombre);
  for (int i = 0; i < nombre; ++i) {
    TravailAFacturer t;
    t.id = 1 + i;
    t.reference = QStringLiteral("TZ-%1").arg(t.id);
    t.titre = QStringLiteral("Travail %1").arg(t.id);
    t.client = QStringLiteral("Client %1").arg(i % (nombre / 10));
    t.statut = QStringLiteral("a_facturer");
    if (i % 7)
      t.devis_montant_ht = 100.0 + i;
    r << t;
  }
  return r;
}

// The screen shown with its first load failed (nothing listens), as the benchmarks start from.
bool attendreEcran(EcranExportFacturation& ecran)
{
  ecran.resize(1280, 800);
  ecran.show();
  QElapsedTimer attente;
  attente.start();
  while (ecran.chargeur()->etat().chargement && attente.elapsed() < 5000)
    QCoreApplication::processEvents();
  cadre::auRepos();
  return !ecran.chargeur()->etat().chargement;
}

// The jobs given to the shown screen, as a load's answer, up to the first frame painting the first
// job's row; the longest turn of the loop on the way.
void BM_ListeDonnee(benchmark::State& etat)
{
  const int nombre = static_cast<int>(etat.range(0));
  const QList<TravailAFacturer> donnees = travaux(nombre);
  ClientApi client(QStringLiteral("http://127.0.0.1:9"));
  Tenzal tenzal(client);
  services() = Services{nullptr, &tenzal, nullptr};
  const QString titre = QStringLiteral("travaux · %1").arg(nombre);
  std::vector<double> pires;
  std::vector<double> images;
  for (auto _ : etat) {
    EcranExportFacturation ecran(true);
    if (!attendreEcran(ecran)) {
      etat.SkipWithError("premier chargement sans fin");
      break;
    }
    const auto fini = [&] {
      if (!ecran.chargeur()->vue() || !ecran.findChild<QWidget*>(QStringLiteral("travail_1")))
        return false;
      for (QLabel* l : ecran.findChildren<QLabel*>(QStringLiteral("titreSection")))
        if (l->text() == titre)
          return true;
      return false;
    };
    const cadre::Suivi suivi =
        cadre::suivre([&] { ecran.chargeur()->remplacer(donnees); }, fini,
                      [&] { return ecran.findChild<QWidget*>(QStringLiteral("travail_1")); });
    if (!suivi.abouti) {
      etat.SkipWithError("liste jamais peinte");
      break;
    }
    etat.SetIterationTime(suivi.imageMs / 1000);
    pires.push_back(suivi.pireMs);
    images.push_back(suivi.imageMs);
  }
  const auto publier = [&](std::vector<double> v, const char* mediane, const char* p99) {
    if (v.empty())
      return;
    std::sort(v.begin(), v.end());
    etat.counters[mediane] = v[v.size() / 2];
    etat.counters[p99] = v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
  };
  publier(pires, "pire_tour_ms", "pire_tour_p99_ms");
  publier(images, "image_ms", "image_p99_ms");
  etat.counters["travaux"] = nombre;
  services() = Services{};
}
BENCHMARK(BM_ListeDonnee)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListeDonnee)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CocherUnTravail(benchmark::State& etat)
{
  const int nombre = static_cast<int>(etat.range(0));
  ClientApi client(QStringLiteral("http://127.0.0.1:9")); // nothing listens: the first load fails
  Tenzal tenzal(client);
  services() = Services{nullptr, &tenzal, nullptr};
  {
    EcranExportFacturation ecran(true);
    attendreEcran(ecran);
    ecran.chargeur()->remplacer(travaux(nombre));
    cadre::auRepos();
    auto* resume = ecran.findChild<QLabel*>(QStringLiteral("resumeExport"));
    if (!ecran.liste() || ecran.liste()->nombreLignes() != nombre + nombre / 10 || !resume) {
      etat.SkipWithError("liste introuvable");
      services() = Services{};
      return;
    }
    Temps temps;
    int n = 0;
    for (auto _ : etat) {
      // Jobs all along the list: each one's row is brought into view first, untimed.
      QWidget* ligne = ecran.ligneTravail(1 + (n * 7919) % nombre);
      QCheckBox* boite = ligne ? ligne->findChild<QCheckBox*>(QStringLiteral("caseTravail")) : nullptr;
      if (!boite) {
        etat.SkipWithError("ligne introuvable");
        break;
      }
      cadre::auRepos();
      const QString avant = resume->text();
      if (!cadre::mesurer(etat, temps, ecran, boite, [boite] { boite->click(); }))
        break;
      if (resume->text() == avant) {
        etat.SkipWithError("barre inchangée");
        break;
      }
      ++n;
    }
    temps.publier(etat);
    etat.counters["travaux"] = nombre;
  }
  services() = Services{};
}
BENCHMARK(BM_CocherUnTravail)
    ->Arg(1500)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
