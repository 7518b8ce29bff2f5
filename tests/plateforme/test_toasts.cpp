// Desktop toasts on Linux against a stand-in notification service on a private session bus: what
// is shown, replacing, clicks, removing the toasts shown, and no service at all.
#include "plateforme/toasts.h"

#include "support/attente.h"
#include "support/bus_test.h"
#include "support/notifications_test.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>

class TestToasts : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceNotificationsTest> service_;
  std::unique_ptr<Toasts> toasts_;
  QStringList clics_;
  bool clicHorsFil_ = false;

  void initialiser()
  {
    attendre(toasts_->initialiser(IdentiteToasts{}, [this](const QString& charge) {
      clicHorsFil_ = clicHorsFil_ || QThread::currentThread() != QCoreApplication::instance()->thread();
      clics_ << charge;
    }));
  }

  uint afficher(qint64 id, const QString& charge = QString())
  {
    attendre(toasts_->afficher(id, QStringLiteral("Titre %1").arg(id), QStringLiteral("Texte"), charge));
    return service_->recues.isEmpty() ? 0 : service_->recues.last().numero;
  }

private Q_SLOTS:
  void init()
  {
    service_ = std::make_unique<ServiceNotificationsTest>();
    QVERIFY(service_->enregistrer());
    QVERIFY(BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.Notifications")));
    toasts_ = Toasts::systeme();
    clics_.clear();
    clicHorsFil_ = false;
  }

  void cleanup()
  {
    toasts_.reset();
    service_.reset();
    QVERIFY(BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.Notifications"), false));
  }

  void afficher()
  {
    initialiser();
    const QString charge = QStringLiteral(
        "{\"notification\":12,\"evenement\":\"travail_cree\",\"cible_type\":\"travail\",\"cible_id\":4}");
    attendre(toasts_->afficher(12, QStringLiteral("Nouveau travail"), QStringLiteral("Vitrine <Rue> & co"),
                               charge));
    QCOMPARE(service_->recues.size(), 1);
    const auto& recue = service_->recues.first();
    QCOMPARE(recue.application, QStringLiteral("Tenzal"));
    QCOMPARE(recue.titre, QStringLiteral("Nouveau travail"));
    QCOMPARE(recue.texte, QStringLiteral("Vitrine <Rue> & co")); // no markup on this server
    QCOMPARE(recue.remplace, 0u);
    QVERIFY(recue.actions.contains(QStringLiteral("default")));
    QCOMPARE(recue.delai, -1);
  }

  // A server that reads markup gets the text escaped: it shows as typed.
  void balisage()
  {
    service_->capacites << QStringLiteral("body-markup");
    initialiser();
    attendre(toasts_->afficher(1, QStringLiteral("T"), QStringLiteral("<b>Vitrine</b> & co"), QString()));
    QCOMPARE(service_->recues.first().texte, QStringLiteral("&lt;b&gt;Vitrine&lt;/b&gt; &amp; co"));
  }

  void remplacer()
  {
    initialiser();
    const uint premier = afficher(5, QStringLiteral("a"));
    const uint second = afficher(5, QStringLiteral("b"));
    QCOMPARE(service_->recues.last().remplace, premier);
    QCOMPARE(second, premier);
    service_->cliquer(second);
    QTRY_COMPARE(clics_, QStringList{QStringLiteral("b")});
  }

  // A click hands the payload back on the UI thread; other notifications and other actions do not.
  void cliquer()
  {
    initialiser();
    const uint premier = afficher(1, QStringLiteral("{\"notification\":1}"));
    const uint second = afficher(2, QStringLiteral("{\"notification\":2}"));
    service_->cliquer(second);
    QTRY_COMPARE(clics_, QStringList{QStringLiteral("{\"notification\":2}")});
    QVERIFY(!clicHorsFil_);

    Q_EMIT service_->ActionInvoked(premier, QStringLiteral("autre"));
    Q_EMIT service_->ActionInvoked(premier + 100, QStringLiteral("default")); // another program's
    service_->cliquer(premier);
    QTRY_COMPARE(clics_.size(), 2);
    QCOMPARE(clics_.last(), QStringLiteral("{\"notification\":1}"));
  }

  // At logout: the toasts still shown are closed, and a late click on any of them does nothing.
  void retirerTout()
  {
    initialiser();
    const uint a = afficher(1, QStringLiteral("a"));
    const uint b = afficher(2, QStringLiteral("b"));
    const uint c = afficher(3, QStringLiteral("c"));
    service_->cliquer(b);
    QTRY_COMPARE(clics_.size(), 1);
    QTest::qWait(20); // the closing of b reaches the client

    attendre(toasts_->retirerTout());
    QCOMPARE(service_->fermeesParClient, (QList<uint>{a, c}));
    QVERIFY(service_->ouvertes.isEmpty());

    Q_EMIT service_->ActionInvoked(a, QStringLiteral("default"));
    Q_EMIT service_->ActionInvoked(b, QStringLiteral("default"));
    QTest::qWait(50);
    QCOMPARE(clics_.size(), 1);

    // The next user's toasts show as usual.
    const uint d = afficher(1, QStringLiteral("d"));
    QCOMPARE(service_->recues.last().remplace, 0u);
    service_->cliquer(d);
    QTRY_COMPARE(clics_.last(), QStringLiteral("d"));
  }

  void sansService()
  {
    service_->retirer();
    QVERIFY(BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.Notifications"), false));
    try {
      initialiser();
      QFAIL("l’initialisation a réussi sans service");
    } catch (const ErreurToasts& erreur) {
      QTest::ignoreMessage(QtWarningMsg,
                           "Notifications de l'ordinateur indisponibles : aucun service de "
                           "notifications (org.freedesktop.Notifications) sur le bus de session");
      toasts::signalerIndisponibles(erreur);
    }
    try {
      attendre(toasts_->afficher(1, QStringLiteral("T"), QStringLiteral("t"), QString()));
      QFAIL("un toast a été affiché sans initialisation");
    } catch (const ErreurToasts& erreur) {
      QTest::ignoreMessage(QtWarningMsg,
                           "Notifications non affichées : les notifications ne sont pas initialisées");
      toasts::signalerNonAffichees(erreur);
    }
    attendre(toasts_->retirerTout());
  }

  // The service goes away after the start: a toast fails with a reason, nothing else breaks.
  void serviceParti()
  {
    initialiser();
    afficher(1, QStringLiteral("a"));
    service_->retirer();
    QVERIFY(BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.Notifications"), false));
    QVERIFY_THROWS_EXCEPTION(ErreurToasts, afficher(2, QStringLiteral("b")));
    attendre(toasts_->retirerTout()); // its failures are ignored
  }

  void autreEchec()
  {
    QTest::ignoreMessage(QtWarningMsg, "Notifications non affichées : Pas de connexion au serveur.");
    toasts::signalerNonAffichees(std::runtime_error("Pas de connexion au serveur."));
  }
};

TZ_TEST_MAIN_BUS(TestToasts)
#include "test_toasts.moc"
