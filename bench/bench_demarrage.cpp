// Start-up: from the start of a fresh process to the first frame of the login screen, against the
// local server, with the peak memory of that process. Each iteration runs one child process.
#include "coquille/app.h"
#include "coquille/main.h"
#include "coquille/theme.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long maintenantNs()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The child: starts the application and reports the first paint of the login screen.
class Guetteur : public QObject {
public:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() == QEvent::Paint && !fini_) {
      for (auto* w = qobject_cast<QWidget*>(objet); w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("EcranConnexion")) {
          fini_ = true;
          QTimer::singleShot(0, qApp, [] {
            rusage r{};
            getrusage(RUSAGE_SELF, &r);
            std::printf("%lld %ld\n", maintenantNs(), r.ru_maxrss);
            std::fflush(stdout);
            QCoreApplication::exit(0);
          });
          break;
        }
      }
    }
    return false;
  }

private:
  bool fini_ = false;
};

int enfant(int argc, char** argv, const char* adresse, const char* assets)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::definirDossierAssets(QString::fromUtf8(assets));
  theme::chargerPolices(QString::fromUtf8(assets));
  theme::appliquer(application);
  Guetteur guetteur;
  application.installEventFilter(&guetteur);
  auto tenzal = creerApplication(QString::fromUtf8(adresse));
  tenzal->vue->resize(1280, 800);
  tenzal->vue->show();
  demarrerApplication(*tenzal);
  const int code = QApplication::exec();
  tenzal.reset();
  return code;
}

QString g_programme;
QString g_adresse;

void BM_DemarrageJusquALaConnexion(benchmark::State& etat)
{
  long long pic = 0;
  for (auto _ : etat) {
    QProcess p;
    const long long debut = maintenantNs();
    p.start(g_programme, {QStringLiteral("--enfant"), g_adresse, QStringLiteral(TZ_ASSETS)});
    p.waitForFinished(60000);
    const QList<QByteArray> champs = p.readAllStandardOutput().trimmed().split(' ');
    if (champs.size() != 2) {
      etat.SkipWithError("the child did not report its first frame");
      break;
    }
    etat.SetIterationTime(static_cast<double>(champs[0].toLongLong() - debut) / 1e9);
    pic = std::max(pic, champs[1].toLongLong());
  }
  etat.counters["pic_Mo"] = static_cast<double>(pic) / 1024.0;
}
BENCHMARK(BM_DemarrageJusquALaConnexion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--enfant") == 0)
    return enfant(1, argv, argv[2], argv[3]);

  QCoreApplication application(argc, argv);
  g_programme = QCoreApplication::applicationFilePath();
  return executerAvecServeurBench(argc, argv, g_adresse);
}
