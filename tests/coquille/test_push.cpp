// Desktop toasts of new notifications, against a stand-in notification service on a private
// session bus and the local server: the silent first poll, five toasts out of seven, the click,
// and the previous user's toasts.
#include "plateforme/toasts.h"
#include "support/bus_test.h"
#include "support/monde_test.h"
#include "support/notifications_test.h"
#include "support/serveur_test.h"

#include <QApplication>
#include <QTest>

namespace {

// Lists ids `dernier` down to `premier`, newest first: (1, 3) gives 3, 2, 1. Each entry targets
// the job with the same id as the notification. The default `dejaLue` of -1 matches none of the
// ids used here, so every entry is unread.
json::Ecrit notifications(qint64 premier, qint64 dernier, qint64 dejaLue = -1)
{
  json::Ecrit liste = json::Ecrit::liste();
  for (qint64 id = dernier; id >= premier; --id)
    liste.ajouter(json::Ecrit::objet({{"id", static_cast<long long>(id)},
                                      {"evenement", "nouvelle_demande"},
                                      {"titre", QStringLiteral("Travail %1").arg(id)},
                                      {"texte", "À traiter"},
                                      {"lue", id == dejaLue},
                                      {"cible", json::Ecrit::objet({{"type", "travail"}, {"id", static_cast<long long>(id)}})}}));
  return liste;
}

} // namespace

// The server and the notification service are shared by all the tests, while the tests that poll
// build their own `Monde`, and with it a new session and push state.
class TestPush : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  std::unique_ptr<ServiceNotificationsTest> service;

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    service = std::make_unique<ServiceNotificationsTest>();
    QVERIFY(service->enregistrer());
    // Intervals this long keep the home screen's periodic checks out of the tests, so that the
    // toast counts depend on the explicit `notificationsBureau()` calls.
    Accueil::intervalles() = {3600000, 3600000};
  }
  // Runs before each test function. The service stays registered, so its records must be emptied
  // for the counts to start from zero.
  void init()
  {
    serveur->reinitialiser();
    service->recues.clear();
    service->ouvertes.clear();
    service->fermeesParClient.clear();
  }

  // The build number decides: 10240 is accepted, 9600 refused, and a text without a build number
  // is refused too.
  void versionsWindows()
  {
    QVERIFY(Push::versionAvecToasts("Microsoft Windows 10 Pro 22H2 (Build 19045)"));
    QVERIFY(Push::versionAvecToasts("Windows (Build 10240)"));
    QVERIFY(!Push::versionAvecToasts("Windows (Build 9600)"));
    QVERIFY(!Push::versionAvecToasts("Windows 8.1"));
  }

  // An absent, empty, non-object or malformed payload gives an empty map instead of an error.
  void chargeDuClic()
  {
    QCOMPARE(Push::_lireCharge(std::nullopt).size(), 0);
    QCOMPARE(Push::_lireCharge(QString()).size(), 0);
    QCOMPARE(Push::_lireCharge(QStringLiteral("[1]")).size(), 0);
    QCOMPARE(Push::_lireCharge(QStringLiteral("{pas du json")).size(), 0);
    const QVariantMap m = Push::_lireCharge(QStringLiteral("{\"notification\":4,\"cible_type\":null}"));
    QCOMPARE(m.value("notification").toString(), QStringLiteral("4"));
    // `value()` on a missing key is null as well, so `contains` is needed to prove that the JSON
    // null kept its key.
    QVERIFY(m.contains("cible_type") && m.value("cible_type").isNull());
  }

  void cinqSurSept()
  {
    serveur->donnees(json::Ecrit::objet({{"notifications/", notifications(1, 3)}}));
    Monde m(serveur->adresse());
    attendre(m.push.demarrer());
    QVERIFY(m.push.initialise());
    attendre(m.session.demarrer());
    m.connecter("demo");

    // The first poll only learns which notifications exist.
    attendre(m.push.notificationsBureau());
    QCOMPARE(m.push.dernierId(), std::optional<qint64>(3));
    QCOMPARE(service->recues.size(), 0);

    // Seven new ones, one of them already read: five toasts, the oldest of the five first.
    serveur->donnees(json::Ecrit::objet({{"notifications/", notifications(1, 11, 9)}}));
    attendre(m.push.notificationsBureau());
    QCOMPARE(service->recues.size(), 5);
    // Ids 4 to 11 are above the last known id, 3. Without 9, which is read, 4, 5, 6, 7, 8, 10 and
    // 11 remain; the five newest start at 6.
    QCOMPARE(service->recues.first().titre, QStringLiteral("Travail 6"));
    QCOMPARE(service->recues.last().titre, QStringLiteral("Travail 11"));
    // The last id moves past 4 and 5 although they had no toast, so the next poll doesn't bring
    // them back.
    QCOMPARE(m.push.dernierId(), std::optional<qint64>(11));

    // Nothing new: nothing shown.
    attendre(m.push.notificationsBureau());
    QCOMPARE(service->recues.size(), 5);
  }

  void clicEtAutreUtilisateur()
  {
    serveur->donnees(json::Ecrit::objet({{"notifications/", notifications(1, 1)},
                                         {"POST notifications/lire/", json::Ecrit::objet({{"non_lues", 0}})}}));
    Monde m(serveur->adresse());
    attendre(m.push.demarrer());
    attendre(m.session.demarrer());
    m.connecter("demo");
    attendre(m.push.notificationsBureau());
    serveur->donnees(json::Ecrit::objet({{"notifications/", notifications(1, 2)}}));
    attendre(m.push.notificationsBureau());
    QCOMPARE(service->recues.size(), 1);
    // The service's number for the one open toast, needed to click it.
    const uint numero = service->ouvertes.last();

    // A click sets it read, lowers the count and opens the job.
    service->cliquer(numero);
    // The click travels over the bus, so its effects are waited for. Depth 2 is the home screen
    // plus the job's page.
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
    QTRY_COMPARE(m.session.nonLues(), 0);
    bool lu = false;
    // The request must carry id 2, the clicked toast's notification; id 1 was only seen by the
    // silent poll.
    for (const auto& r : serveur->requetes())
      lu = lu || (r.chemin == "/api/v1/notifications/lire/" && json::Document::analyser(r.corps)["ids"][size_t{0}].entier() == 2);
    QVERIFY(lu);
    m.vue->navigateur()->depilerJusquauPremier();

    // At logout the user's toasts go away.
    serveur->donnees(json::Ecrit::objet({{"notifications/", notifications(1, 3)}}));
    attendre(m.push.notificationsBureau());
    QCOMPARE(service->recues.size(), 2);
    // Without an open toast here, the wait after the logout would pass without proving anything.
    QVERIFY(!service->ouvertes.isEmpty());
    attendre(m.session.deconnecter());
    QTRY_VERIFY2(service->ouvertes.isEmpty(), qPrintable(QStringLiteral("ouvertes %1, fermées %2").arg(service->ouvertes.size()).arg(service->fermeesParClient.size())));

    // Another user's first poll is silent again.
    m.connecter("imprimeur");
    attendre(m.push.notificationsBureau());
    // Still the previous user's two toasts, since `recues` is only emptied between tests.
    QCOMPARE(service->recues.size(), 2);
  }
};

int main(int argc, char** argv)
{
  // Qt picks its platform plugin when the application is constructed, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  BusSessionTest bus; // before any D-Bus connection of the process
  if (!bus.demarre()) {
    qCritical("Le bus de session privé n’a pas démarré.");
    return 1;
  }
  // Declared after the bus, so it is destroyed first: the service it owns goes while the bus
  // object still exists.
  TestPush test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_push.moc"
