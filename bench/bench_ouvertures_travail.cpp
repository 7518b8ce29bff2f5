// Memory over a long session: the resident size after many opens of the job screen (job 8001 of
// the local server), each loaded, shown, painted and closed, as a user opening job after job.
// Reports the resident memory before, after, and its growth per 100 opens once warmed up.
#include "api/client.h"
#include "api/tenzal.h"
#include "ecrans/travaux/ecran_travail.h"
#include "serveur_bench.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

QString _adresse;

double _residentMio()
{
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> champs = statm.readAll().split(' ');
  return champs.size() > 1 ? champs[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// One open: the screen loads its job, is painted at 1280 × 800, and is closed.
bool _ouvrir(QWidget& fenetre)
{
  auto* ecran = new EcranTravail(8001, &fenetre);
  fenetre.layout()->addWidget(ecran);
  QElapsedTimer limite;
  limite.start();
  while (!ecran->travailAffiche() && !ecran->erreurAffichee() && limite.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  const bool charge = ecran->travailAffiche().has_value();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  fenetre.repaint();
  delete ecran;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return charge;
}

void BM_CinqCentsOuvertures(benchmark::State& etat)
{
  ClientApi client(_adresse);
  Session session(client, std::make_shared<MoteurMemoire>());
  Tenzal tenzal(client);
  services() = Services{&session, &tenzal, nullptr};
  attendre(session.demarrer());
  attendre(session.connecter(QStringLiteral("demo"), QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  QWidget fenetre;
  auto* colonne = new QVBoxLayout(&fenetre);
  colonne->setContentsMargins(0, 0, 0, 0);
  fenetre.resize(1280, 800);
  fenetre.show();
  for (auto _ : etat) {
    const double avant = _residentMio();
    double apresCent = avant;
    int charges = 0;
    for (int i = 0; i < 500; ++i) {
      charges += _ouvrir(fenetre);
      if (i == 99)
        apresCent = _residentMio();
    }
    const double apres = _residentMio();
    if (charges != 500)
      etat.SkipWithError("un chargement n’a pas abouti");
    etat.counters["rss_avant_MiB"] = avant;
    etat.counters["rss_apres_MiB"] = apres;
    etat.counters["croissance_MiB_par_100"] = (apres - apresCent) / 4.0;
  }
  services() = Services{};
}
BENCHMARK(BM_CinqCentsOuvertures)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TENZAL_MOT_DE_PASSE_DEMO"))
    qputenv("TENZAL_MOT_DE_PASSE_DEMO", "banc-memoire"); // the server started below takes it too
  QApplication application(argc, argv);
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  return executerAvecServeurBench(argc, argv, _adresse);
}
