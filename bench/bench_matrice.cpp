// A toggle in the rights matrix of 80 entries and 10 roles: the time from the click on a cell to
// that cell repainted, against the local server; the floor is the same cell repainted without a
// toggle.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/administration/matrice.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "widgets/chargeur.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Passed by reference to executerAvecServeurBench in main, and read each time a Matrice or a
// request is built, so it must hold the server's address before a case starts.
QString g_adresse;

// The environment variable wins. Otherwise the password comes from reglages.json, found by
// swapping the file name in the path of serveur.py. If that file cannot be opened, the result is
// an empty string.
QString motDePasseDemo()
{
  const QByteArray env = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
  if (!env.isEmpty())
    return QString::fromUtf8(env);
  QFile f(
      QStringLiteral(TZ_SERVEUR_TEST).replace(QStringLiteral("serveur.py"), QStringLiteral("reglages.json")));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return json::Document::analyser(f.readAll())["mot_de_passe_demo"].texte();
}

// 80 right codes and 10 roles, the first with every right.
void donnees()
{
  json::Ecrit droits = json::Ecrit::liste();
  for (int i = 0; i < 80; ++i)
    droits.ajouter(json::Ecrit::objet({{"code", QStringLiteral("droit_%1").arg(i)},
                                       {"libelle", QStringLiteral("Droit numéro %1 de l’atelier").arg(i)}}));
  json::Ecrit roles = json::Ecrit::liste();
  for (int r = 0; r < 10; ++r) {
    json::Ecrit codes = json::Ecrit::liste();
    // Every third right, starting at the role's own number, so the grid mixes ticked and empty
    // cells: role 1 has droit_1, droit_4 and so on up to droit_79.
    for (int i = r; i < 80; i += 3)
      codes.ajouter(QStringLiteral("droit_%1").arg(i));
    roles.ajouter(json::Ecrit::objet({{"id", 6301 + r},
                                      {"code", QStringLiteral("role_%1").arg(r)},
                                      {"nom", QStringLiteral("Rôle %1").arg(r)},
                                      {"tous_les_droits", r == 0},
                                      {"droits", codes},
                                      {"notifications", json::Ecrit::liste()}}));
  }
  // Each key is an API path and its value is the data posted for that path.
  json::Ecrit corps = json::Ecrit::objet(
      {{"catalogue/", json::Ecrit::objet({{"droits", droits}, {"evenements", json::Ecrit::liste()}})},
       {"admin/roles/", roles}});
  QNetworkAccessManager reseau;
  QNetworkRequest requete(QUrl(g_adresse + QStringLiteral("/__test__/donnees")));
  requete.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reponse = reseau.post(requete, corps.enTexte());
  // Makes the post synchronous. The reply can only finish while events are being processed, so
  // connecting before exec cannot miss the signal.
  QEventLoop boucle;
  QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
  boucle.exec();
  reponse->deleteLater();
}

// Counts the paint events of one widget.
class Peintures : public QObject {
public:
  int nombre = 0;

protected:
  // Only watches: the event goes on to the base class, which does not stop it, so the widget still
  // paints. The count rises just before the widget handles the event.
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() == QEvent::Paint)
      ++nombre;
    return QObject::eventFilter(objet, evenement);
  }
};

// The order of members matters: session and tenzal are built on client, so it comes first and is
// destroyed last. The pointers in cases belong to vue and are valid only while it lives.
struct Matrice {
  ClientApi client{g_adresse};
  Session session{client, std::make_shared<MoteurMemoire>()};
  Tenzal tenzal{client};
  std::unique_ptr<admin::_Matrice> vue;
  std::vector<admin::_Case*> cases;

  // The order is fixed: test data on the server, then the global services, then the login, and
  // only then the view that loads through them. Returns false if the grid is not shown or a cell
  // is not found.
  bool preparer()
  {
    donnees();
    services() = Services{&session, &tenzal, nullptr};
    attendre(session.connecter(QStringLiteral("demo"), motDePasseDemo()));
    vue = std::make_unique<admin::_Matrice>(true);
    vue->resize(1400, 900);
    vue->show();
    while (vue->chargeur()->etat().chargement)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    if (!vue->enGrille())
      return false;
    // The cells of the first rows, which the view shows; the first role's are locked.
    for (int i = 0; i < 8; ++i)
      for (int r = 1; r < 10; ++r)
        if (admin::_Case* c = vue->caseDe(6301 + r, QStringLiteral("droit_%1").arg(i)))
          cases.push_back(c);
    // 8 rights × 9 roles. The click case works out the role and the right from a cell's position,
    // which holds only if none is absent.
    return cases.size() == 72;
  }
  // The view goes first, while the services it may use still exist. The globals are then cleared
  // before session and tenzal are destroyed as members.
  ~Matrice()
  {
    vue.reset();
    services() = Services{};
  }
};

// The median and the 99th percentile of the iterations, in ms, as counters.
void statistiques(benchmark::State& etat, std::vector<double> durees)
{
  if (durees.empty())
    return;
  std::sort(durees.begin(), durees.end());
  etat.counters["mediane_ms"] = durees[durees.size() / 2] * 1e3;
  // Durations are in seconds, hence the factor of 1e3. For 300 samples the index is 300 × 99 / 100
  // = 297, and the min keeps it inside the list.
  etat.counters["p99_ms"] = durees[std::min(durees.size() - 1, durees.size() * 99 / 100)] * 1e3;
}

// Sends a press and a release at the centre of the widget. sendEvent delivers directly, so the
// handlers have run by the time this returns.
void cliquer(QWidget* cible)
{
  const QPointF centre(cible->width() / 2.0, cible->height() / 2.0);
  const QPointF global = cible->mapToGlobal(centre);
  QMouseEvent appui(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cible, &appui);
  QMouseEvent relache(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(cible, &relache);
}

void BM_BasculeJusquALaCase(benchmark::State& etat)
{
  Matrice m;
  if (!m.preparer()) {
    etat.SkipWithError("matrice introuvable");
    return;
  }
  Peintures peintures;
  std::vector<double> durees;
  std::size_t n = 0;
  for (auto _ : etat) {
    // Goes round the 72 cells in the order preparer stored them, nine roles per right. For k = 13
    // the role is 6301 + 1 + 4 = 6306 and the right is 13 / 9 = 1, droit_1.
    const std::size_t k = n % m.cases.size();
    admin::_Case* c = m.cases[k];
    const qint64 role = 6301 + static_cast<qint64>(1 + k % 9);
    const QString code = QStringLiteral("droit_%1").arg(k / 9);
    // The previous request of that cell has ended (not timed).
    while (m.vue->enCours(role, code))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    c->installEventFilter(&peintures);
    const bool avant = c->coche();
    // Both the state and the paint count are taken before the click, so that a change can be told
    // afterwards.
    const int peint = peintures.nombre;
    QElapsedTimer chrono;
    chrono.start();
    cliquer(c);
    // The paint is only counted once events are processed, and processEvents returns after the
    // widget has painted, so the time includes the painting itself.
    while (peintures.nombre == peint)
      QCoreApplication::processEvents();
    durees.push_back(static_cast<double>(chrono.nsecsElapsed()) / 1e9);
    // Manual time is in seconds and leaves out the wait for the earlier request and the handling
    // of the filter.
    etat.SetIterationTime(durees.back());
    c->removeEventFilter(&peintures);
    // A repaint alone does not prove a toggle, so the state is compared too.
    if (c->coche() == avant)
      etat.SkipWithError("la case n’a pas changé");
    ++n;
  }
  statistiques(etat, durees);
  // Let the last answers in before the view goes.
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}
// 300 iterations pass over the 72 cells four times, then over the first 12 again.
BENCHMARK(BM_BasculeJusquALaCase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The floor: the same cells repainted after an update, without a toggle.
void BM_PlancherRepeinte(benchmark::State& etat)
{
  Matrice m;
  if (!m.preparer()) {
    etat.SkipWithError("matrice introuvable");
    return;
  }
  Peintures peintures;
  std::vector<double> durees;
  std::size_t n = 0;
  for (auto _ : etat) {
    admin::_Case* c = m.cases[n % m.cases.size()];
    c->installEventFilter(&peintures);
    const int peint = peintures.nombre;
    QElapsedTimer chrono;
    chrono.start();
    // update only schedules a paint; the loop below lets it happen.
    c->update();
    while (peintures.nombre == peint)
      QCoreApplication::processEvents();
    durees.push_back(static_cast<double>(chrono.nsecsElapsed()) / 1e9);
    etat.SetIterationTime(durees.back());
    c->removeEventFilter(&peintures);
    ++n;
  }
  statistiques(etat, durees);
}
BENCHMARK(BM_PlancherRepeinte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
  // Qt reads the platform when the application is created, so this must come first. Offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  return executerAvecServeurBench(argc, argv, g_adresse);
}
