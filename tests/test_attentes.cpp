// The waits the tests make before checking that nothing happened, against the real local server:
// they end once what could have happened has, whatever the machine's speed, and no later than
// that.
#include "api/client.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

QStringList chemins(ServeurTest& serveur)
{
  QStringList r;
  for (const RequeteRecue& q : serveur.requetes())
    if (q.chemin.startsWith(QLatin1String("/api/v1/attente/")))
      r << q.chemin;
  return r;
}

// A gesture's effect as a screen has it: after the next frame, one request, then a second one once
// the first is answered, then a change of state.
void lancerChaine(ClientApi& client, bool& fini)
{
  QTimer::singleShot(0, [&client, &fini] {
    [](ClientApi& c, bool& f) -> QCoro::Task<void> {
      try {
        co_await c.get(QStringLiteral("attente/un/"));
        co_await c.get(QStringLiteral("attente/deux/"));
      } catch (...) {
      }
      f = true;
    }(client, fini);
  });
}

} // namespace

class TestAttentes : public QObject {
  Q_OBJECT

  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  void init() { serveur->reinitialiser(); }

  // Two chained requests, the first answered slowly: the wait ends once both have reached the
  // server and the second's answer has been handled.
  void reposApresUneChaine()
  {
    ClientApi client(serveur->adresse());
    serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/attente/un/", "delai": 400, "json": {}},
                                     {"chemin": "/api/v1/attente/deux/", "json": {}}])"));
    bool fini = false;
    lancerChaine(client, fini);
    QElapsedTimer depuis;
    depuis.start();
    QVERIFY(attendreRepos(client));
    QVERIFY(depuis.elapsed() >= 350);
    QVERIFY(fini);
    QCOMPARE(chemins(*serveur), (QStringList{"/api/v1/attente/un/", "/api/v1/attente/deux/"}));
    QCOMPARE(reponsesOuvertes(client), 0);
  }

  // While the slow answer is on its way, its request is the one open.
  void reponsesOuvertesPendantUnDelai()
  {
    ClientApi client(serveur->adresse());
    serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/attente/un/", "delai": 400, "json": {}},
                                     {"chemin": "/api/v1/attente/deux/", "json": {}}])"));
    bool fini = false;
    lancerChaine(client, fini);
    QTRY_COMPARE(serveur->etatScript().enCours, 1);
    QCOMPARE(reponsesOuvertes(client), 1);
    QCOMPARE(reponsesOuvertes(client, QStringLiteral("/attente/un/")), 1);
    QCOMPARE(reponsesOuvertes(client, QStringLiteral("/attente/deux/")), 0);
    QVERIFY(attendreRepos(client));
    QVERIFY(fini);
  }

  // The events already queued run, a deferred deletion included; a timer that is not due does
  // not, and no time is waited for it.
  void evenementsEnAttente()
  {
    bool zero = false;
    bool plusTard = false;
    QTimer::singleShot(0, [&zero] { zero = true; });
    QTimer::singleShot(2000, [&plusTard] { plusTard = true; });
    QPointer<QObject> jete = new QObject;
    jete->deleteLater();
    traiterEvenements();
    QVERIFY(zero);
    QVERIFY(!jete);
    QVERIFY(!plusTard);
  }
};

QTEST_GUILESS_MAIN(TestAttentes)
#include "test_attentes.moc"
