// The session over the desktop's real Secret Service (gnome-keyring on a private session bus):
// a login, then a new start restores it from the keyring; a logout leaves nothing there.
#include "api/client.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/bus_test.h"
#include "support/serveur_test.h"

#include <QTemporaryDir>
#include <QTest>

class TestSessionTrousseau : public QObject {
  Q_OBJECT
  QTemporaryDir maison_;
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<TrousseauTest> trousseau_;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(maison_.isValid());
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_DATA_HOME", maison_.filePath(QStringLiteral("donnees")).toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral("config")).toUtf8());
    trousseau_ = std::make_unique<TrousseauTest>(true);
    QVERIFY2(trousseau_->demarre(), "gnome-keyring-daemon n’a pas démarré");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
    dureeNomAppareil() = 300;
  }

  void connexionPuisRestauration()
  {
    {
      ClientApi client(serveur_->adresse());
      Session session(client);
      attendre(session.demarrer());
      QVERIFY(!session.moi());
      attendre(session.connecter("demo", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
      QVERIFY(session.moi());
    }
    // The next start, with the server out of reach: the offline start with the stored user.
    {
      ClientApi client(QStringLiteral("http://127.0.0.1:9"));
      Session session(client);
      attendre(session.demarrer());
      QVERIFY(session.moi());
      QCOMPARE(session.moi()->username, QStringLiteral("demo"));
      QVERIFY(client.jeton);
    }
    // With the server: restored and refreshed, then logged out for good.
    {
      ClientApi client(serveur_->adresse());
      Session session(client);
      attendre(session.demarrer());
      QVERIFY(session.moi());
      attendre(session.deconnecter());
    }
    {
      ClientApi client(serveur_->adresse());
      Session session(client);
      attendre(session.demarrer());
      QVERIFY(!session.moi());
      QVERIFY(!session.message());
    }
  }
};

TZ_TEST_MAIN_BUS(TestSessionTrousseau)
#include "test_session_trousseau.moc"
