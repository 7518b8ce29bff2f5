// Start-up: from the start of a fresh process to the first frame of the login screen, against the
// local server, with the peak memory of that process.
// BM_ExecutableLivre: the shipped executable as a user starts it (dlopen of data/libapp.so, the
// view made ready while hidden, then the shown window), interleaved with a minimal Qt Widgets
// program showing one Jost label; medians, peaks and their ratios.
// BM_DemarrageJusquALaConnexion: the library started inside a child of this program.
#include "coquille/app.h"
#include "coquille/main.h"
#include "socle/theme.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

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

struct Mesure {
  double imageMs = 0;   // first frame, hidden image included
  double fenetreMs = 0; // first frame of the shown window
  long long picKo = 0;
};

// Runs a program with the first-frame reporter preloaded; absent when it reported nothing.
std::optional<Mesure> mesurer(const QString& programme, const QString& cible = {},
                              const QString& precharger = {})
{
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LD_PRELOAD"),
             precharger.isEmpty() ? QStringLiteral(TZ_PREMIERE_IMAGE)
                                  : precharger + QLatin1Char(':') + QStringLiteral(TZ_PREMIERE_IMAGE));
  const QString port = g_adresse.section(QLatin1Char(':'), -1);
  env.insert(QStringLiteral("TENZAL_PORT_DEMO"), port);
  if (!cible.isEmpty())
    env.insert(QStringLiteral("TZ_PREMIERE_CIBLE"), cible);
  p.setProcessEnvironment(env);
  const long long debut = maintenantNs();
  p.start(programme, {});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(2000);
  }
  for (const QByteArray& ligne : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> champs = ligne.trimmed().split(' ');
    if (champs.size() == 4 && champs[0] == "PREMIERE")
      return Mesure{static_cast<double>(champs[1].toLongLong() - debut) / 1e6,
                    static_cast<double>(champs[2].toLongLong() - debut) / 1e6, champs[3].toLongLong()};
  }
  return std::nullopt;
}

double mediane(std::vector<double> v)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile by nearest rank (the largest value for a short run and q = 0.99).
double quantile(std::vector<double> v, double q)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const auto rang = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rang, 1, v.size()) - 1];
}

void BM_ExecutableLivre(benchmark::State& etat)
{
  std::vector<double> app, appImage, minimal;
  long long picApp = 0, picMinimal = 0;
  bool alterne = false;
  // To compare: TZ_BENCH_EXECUTABLE, another build of the executable; TZ_BENCH_PRECHARGER, libraries
  // preloaded into the executable only (e.g. libQt6Multimedia.so.6, as when libapp.so linked it).
  const QString executable = qEnvironmentVariable("TZ_BENCH_EXECUTABLE", QStringLiteral(TZ_EXECUTABLE));
  const QString precharger = qEnvironmentVariable("TZ_BENCH_PRECHARGER");
  for (auto _ : etat) {
    // Interleaved, in alternating order, so that a slow spell of the machine hits both.
    std::optional<Mesure> a, m;
    if (alterne) {
      m = mesurer(QStringLiteral(TZ_MINIMAL));
      a = mesurer(executable, QStringLiteral("EcranConnexion"), precharger);
    } else {
      a = mesurer(executable, QStringLiteral("EcranConnexion"), precharger);
      m = mesurer(QStringLiteral(TZ_MINIMAL));
    }
    alterne = !alterne;
    if (!a || !m) {
      etat.SkipWithError("a program did not report its first frame");
      return;
    }
    etat.SetIterationTime(a->fenetreMs / 1e3);
    app.push_back(a->fenetreMs);
    appImage.push_back(a->imageMs);
    minimal.push_back(m->fenetreMs);
    picApp = std::max(picApp, a->picKo);
    picMinimal = std::max(picMinimal, m->picKo);
  }
  const double mApp = mediane(app), mMinimal = mediane(minimal);
  etat.counters["app_ms"] = mApp;
  etat.counters["app_image_ms"] = mediane(appImage);
  etat.counters["minimal_ms"] = mMinimal;
  etat.counters["app_p99_ms"] = quantile(app, 0.99);
  etat.counters["minimal_p99_ms"] = quantile(minimal, 0.99);
  etat.counters["rapport"] = mMinimal > 0 ? mApp / mMinimal : 0;
  etat.counters["app_pic_Mo"] = static_cast<double>(picApp) / 1024.0;
  etat.counters["minimal_pic_Mo"] = static_cast<double>(picMinimal) / 1024.0;
  etat.counters["rapport_pic"] =
      picMinimal > 0 ? static_cast<double>(picApp) / static_cast<double>(picMinimal) : 0;
}
BENCHMARK(BM_ExecutableLivre)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--enfant") == 0)
    return enfant(1, argv, argv[2], argv[3]);

  QCoreApplication application(argc, argv);
  g_programme = QCoreApplication::applicationFilePath();
  return executerAvecServeurBench(argc, argv, g_adresse);
}
