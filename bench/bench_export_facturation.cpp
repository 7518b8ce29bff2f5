// The billing export with 1 500 jobs of 150 clients on screen: from a click on one job's box to
// the updated boxes of its group and the export bar, up to the painted frame.
#include "api/client.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/couts/export_facturation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/chargeur.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>

namespace {

QList<TravailAFacturer> travaux()
{
  QList<TravailAFacturer> r;
  for (int i = 0; i < 1500; ++i) {
    TravailAFacturer t;
    t.id = 1 + i;
    t.reference = QStringLiteral("TZ-%1").arg(t.id);
    t.titre = QStringLiteral("Travail %1").arg(t.id);
    t.client = QStringLiteral("Client %1").arg(i % 150);
    t.statut = QStringLiteral("a_facturer");
    if (i % 7)
      t.devis_montant_ht = 100.0 + i;
    r << t;
  }
  return r;
}

void BM_CocherUnTravail(benchmark::State& etat)
{
  ClientApi client(QStringLiteral("http://127.0.0.1:9")); // nothing listens: the first load fails
  Tenzal tenzal(client);
  services() = Services{nullptr, &tenzal, nullptr};
  {
    EcranExportFacturation ecran(true);
    ecran.resize(1280, 800);
    ecran.show();
    QElapsedTimer attente;
    attente.start();
    while (ecran.chargeur()->etat().chargement && attente.elapsed() < 5000)
      QCoreApplication::processEvents();
    ecran.chargeur()->remplacer(travaux());
    cadre::auRepos();
    const QList<QCheckBox*> cases = ecran.findChildren<QCheckBox*>(QStringLiteral("caseTravail"));
    auto* resume = ecran.findChild<QLabel*>(QStringLiteral("resumeExport"));
    if (cases.size() != 1500 || !resume) {
      etat.SkipWithError("liste introuvable");
      services() = Services{};
      return;
    }
    Temps temps;
    int n = 0;
    for (auto _ : etat) {
      QCheckBox* boite = cases[(n * 37) % cases.size()];
      cadre::amenerEnVue(boite);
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
  }
  services() = Services{};
}
BENCHMARK(BM_CocherUnTravail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
