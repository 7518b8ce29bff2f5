// Desktop toasts. On Linux against a stand-in notification service on a private session bus:
// what is shown, replacing, clicks, removing the toasts shown, and no service at all. On Windows
// (under Wine: tests/windows/lancer_qt.py) against stand-ins of the native toast library
// (tests/windows/toasts_substitut.cpp): no library, an incomplete one, what it is given, its
// refusals, clicks from its own thread, removing the toasts shown.
#include "plateforme/toasts.h"

#include "support/attente.h"
#include "support/fin_requetes.h"
#if defined(__linux__)
#include "support/bus_test.h"
#include "support/notifications_test.h"

#include <QDBusConnection>
#else
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#endif

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>

#if defined(__linux__)
class TestToasts : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceNotificationsTest> service_;
  std::unique_ptr<Toasts> toasts_;
  QStringList clics_;
  bool clicHorsFil_ = false;
  QList<uint> fermeturesVues_; // the closings the client's bus connection has delivered

public Q_SLOTS:
  void fermetureVue(uint numero, uint /*raison*/) { fermeturesVues_ << numero; }

private:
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
    fermeturesVues_.clear();
    QVERIFY(QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"),
                                                  QStringLiteral("NotificationClosed"), this,
                                                  SLOT(fermetureVue(uint, uint))));
  }

  void cleanup()
  {
    QDBusConnection::sessionBus().disconnect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                             QStringLiteral("org.freedesktop.Notifications"),
                                             QStringLiteral("NotificationClosed"), this,
                                             SLOT(fermetureVue(uint, uint)));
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
    // The closing of b has reached the client's connection, and been handed on.
    QTRY_VERIFY(fermeturesVues_.contains(b));
    QCoreApplication::processEvents();

    attendre(toasts_->retirerTout());
    QCOMPARE(service_->fermeesParClient, (QList<uint>{a, c}));
    QVERIFY(service_->ouvertes.isEmpty());

    Q_EMIT service_->ActionInvoked(a, QStringLiteral("default"));
    Q_EMIT service_->ActionInvoked(b, QStringLiteral("default"));
    QCoreApplication::processEvents();
    QCOMPARE(clics_.size(), 1);

    // The next user's toasts show as usual. The service's signals come in order: once d's click is
    // in, the late clicks before it have come too, and did nothing.
    const uint d = afficher(1, QStringLiteral("d"));
    QCOMPARE(service_->recues.last().remplace, 0u);
    service_->cliquer(d);
    QTRY_COMPARE(clics_.last(), QStringLiteral("d"));
    QCOMPARE(clics_, (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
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
#elif defined(_WIN32)
namespace {

const QString raisonNonInitialisees = QStringLiteral("les notifications ne sont pas initialisées");

// The toast library's place: beside app.so, which lancer_qt.py copies beside this program.
QString bibliotheque()
{
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tenzal_toasts.dll");
}

// A stand-in built by tests/windows: "toasts" or "toasts_incomplete".
QString substitut(const char* variante)
{
  return QDir::fromNativeSeparators(qEnvironmentVariable("TZ_SUBSTITUTS")) + QLatin1Char('/') +
         QLatin1String(variante) + QStringLiteral("/tenzal_toasts.dll");
}

QString raison(const std::function<void()>& operation)
{
  try {
    operation();
  } catch (const ErreurToasts& erreur) {
    return erreur.raison;
  }
  return QStringLiteral("(pas d’erreur)");
}

} // namespace

class TestToasts : public QObject {
  Q_OBJECT

  std::unique_ptr<Toasts> toasts_;
  QStringList clics_;
  bool clicHorsFil_ = false;

  // The stand-in's own entries, in the same module as the one app.so loads.
  QLibrary substitut_;
  using Journal = const wchar_t* (*)();
  using Reinitialiser = void (*)();
  using Regler = void (*)(const char*, int32_t);
  using Cliquer = int32_t (*)(const wchar_t*);

  void installer()
  {
    if (!QFile::exists(bibliotheque()))
      QVERIFY(QFile::copy(substitut("toasts"), bibliotheque()));
    if (!substitut_.isLoaded()) {
      substitut_.setFileName(bibliotheque());
      QVERIFY2(substitut_.load(), qPrintable(substitut_.errorString()));
    }
    reinterpret_cast<Reinitialiser>(substitut_.resolve("tz_substitut_reinitialiser"))();
  }

  QStringList journal()
  {
    return QString::fromWCharArray(reinterpret_cast<Journal>(substitut_.resolve("tz_substitut_journal"))())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  void regler(const char* entree, int32_t code)
  {
    reinterpret_cast<Regler>(substitut_.resolve("tz_substitut_regler"))(entree, code);
  }

  // A click as the library gives it: from its own thread, with a payload valid during the call.
  void clicBibliotheque(const QString& charge)
  {
    const std::wstring texte = charge.toStdWString();
    reinterpret_cast<Cliquer>(substitut_.resolve("tz_substitut_cliquer"))(texte.c_str());
  }

  void initialiser()
  {
    attendre(toasts_->initialiser(IdentiteToasts{}, [this](const QString& charge) {
      clicHorsFil_ = clicHorsFil_ || QThread::currentThread() != QCoreApplication::instance()->thread();
      clics_ << charge;
    }));
  }

  void afficher(qint64 id, const QString& charge)
  {
    attendre(toasts_->afficher(id, QStringLiteral("Titre %1").arg(id), QStringLiteral("Texte"), charge));
  }

  // What reaches the callback once the clicks on their way have arrived: the library's click returns
  // once its callback has, which has queued the click for the UI thread.
  QStringList clicsRecus()
  {
    traiterEvenements();
    return clics_;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(!qEnvironmentVariableIsEmpty("TZ_SUBSTITUTS"), "TZ_SUBSTITUTS : lancer_qt.py --substituts");
    QVERIFY(QFile::exists(substitut("toasts")));
    QFile::remove(bibliotheque());
  }

  void init()
  {
    toasts_ = Toasts::systeme();
    clics_.clear();
    clicHorsFil_ = false;
  }

  void cleanup() { toasts_.reset(); }

  // No library beside app.so: the initialisation fails with a reason, no toast is shown, and
  // the application goes on. A library of that name in the current folder is never loaded.
  void sansBibliotheque()
  {
    QTemporaryDir courant;
    QVERIFY(QFile::copy(substitut("toasts"), courant.filePath(QStringLiteral("tenzal_toasts.dll"))));
    const QString precedent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(courant.path()));
    const QString echec = raison([this] { initialiser(); });
    QDir::setCurrent(precedent);
    QCOMPARE(echec, QStringLiteral("bibliothèque tenzal_toasts.dll introuvable (erreur Windows 126)"));
    QTest::ignoreMessage(QtWarningMsg, "Notifications de l'ordinateur indisponibles : bibliothèque "
                                       "tenzal_toasts.dll introuvable (erreur Windows 126)");
    toasts::signalerIndisponibles(ErreurToasts(echec));

    QCOMPARE(raison([this] { afficher(1, QString()); }), raisonNonInitialisees);
    attendre(toasts_->retirerTout());
  }

  // A library without one of the entries is let go (it can be deleted) and reported incomplete.
  void bibliothequeIncomplete()
  {
    QVERIFY(QFile::copy(substitut("toasts_incomplete"), bibliotheque()));
    QCOMPARE(raison([this] { initialiser(); }), QStringLiteral("bibliothèque tenzal_toasts.dll incomplète"));
    QCOMPARE(raison([this] { afficher(1, QString()); }), raisonNonInitialisees);
    attendre(toasts_->retirerTout());
    QVERIFY(QFile::remove(bibliotheque()));
  }

  // The identity and the toasts as the library receives them, in UTF-16; nothing reaches the
  // library before the initialisation.
  void initialiserEtAfficher()
  {
    installer();
    attendre(toasts_->retirerTout());
    QCOMPARE(raison([this] { afficher(1, QString()); }), raisonNonInitialisees);
    QCOMPARE(journal(), QStringList{});

    initialiser();
    const QString charge = QStringLiteral("{\"notification\":5000000012,\"evenement\":\"travail_cree\","
                                          "\"cible_type\":\"travail\",\"cible_id\":4}");
    attendre(toasts_->afficher(5000000012, QStringLiteral("Nouveau travail"),
                               QStringLiteral("Vitrine « Rue » & co — l’été <b>"), charge));
    QCOMPARE(
        journal(),
        (QStringList{QStringLiteral("initialiser application=[Tenzal] modele=[Tenzal.Tenzal.Bureau] "
                                    "activateur=[6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b] clic"),
                     QStringLiteral("afficher id=5000000012 titre=[Nouveau travail] texte=[Vitrine « Rue » "
                                    "& co — l’été <b>] charge=[") +
                         charge + QLatin1Char(']')}));
    attendre(toasts_->retirerTout());
    QCOMPARE(journal().last(), QStringLiteral("retirer_tout"));
  }

  // The library's failure codes, as the reasons that the console shows.
  void refus_data()
  {
    QTest::addColumn<QByteArray>("entree");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("attendue");
    QTest::newRow("initialisation")
        << QByteArray("initialiser") << int(0x80070005)
        << QStringLiteral("initialisation refusée par la bibliothèque de notifications (0x80070005)");
    QTest::newRow("toast") << QByteArray("afficher") << int(0x803e0105)
                           << QStringLiteral("notification refusée par Windows (0x803e0105)");
  }
  void refus()
  {
    QFETCH(QByteArray, entree);
    QFETCH(int, code);
    QFETCH(QString, attendue);
    installer();
    regler(entree.constData(), code);
    const bool refusInitialisation = entree == "initialiser";
    const QString echec = raison([this] {
      initialiser();
      afficher(1, QStringLiteral("a"));
    });
    QCOMPARE(echec, attendue);
    if (refusInitialisation) {
      // Not initialised: toasts are refused here, and the library is not asked again.
      QCOMPARE(raison([this] { afficher(2, QStringLiteral("b")); }), raisonNonInitialisees);
      QCOMPARE(journal().size(), 1);
    } else {
      // A refused toast is only that one: the next is shown.
      regler("afficher", 0);
      afficher(2, QStringLiteral("b"));
      QCOMPARE(journal().size(), 3);
    }
  }

  // A click from the library's thread hands the payload (copied while it was valid) to the
  // callback on the UI thread.
  void cliquer()
  {
    installer();
    initialiser();
    const QString premier = QStringLiteral("{\"notification\":1}");
    const QString second = QStringLiteral("{\"notification\":2,\"evenement\":\"congé_validé\"}");
    afficher(1, premier);
    afficher(2, second);
    clicBibliotheque(second);
    QTRY_COMPARE(clics_, QStringList{second});
    QVERIFY(!clicHorsFil_);
    clicBibliotheque(premier);
    QTRY_COMPARE(clics_, (QStringList{second, premier}));
  }

  // At logout the library takes the toasts away; a click on one of them that comes later, or that
  // was on its way, does nothing. The next toasts are clicked as usual.
  void retirerTout()
  {
    installer();
    initialiser();
    afficher(1, QStringLiteral("a"));
    afficher(2, QStringLiteral("b"));
    afficher(3, QStringLiteral("c"));
    clicBibliotheque(QStringLiteral("a"));
    QTRY_COMPARE(clics_, QStringList{QStringLiteral("a")});

    clicBibliotheque(QStringLiteral("b")); // on its way to the UI thread
    attendre(toasts_->retirerTout());
    clicBibliotheque(QStringLiteral("c")); // after
    QCOMPARE(clicsRecus(), QStringList{QStringLiteral("a")});
    QCOMPARE(journal().last(), QStringLiteral("retirer_tout"));

    afficher(4, QStringLiteral("d"));
    afficher(2, QStringLiteral("b")); // shown again
    clicBibliotheque(QStringLiteral("d"));
    clicBibliotheque(QStringLiteral("b"));
    QTRY_COMPARE(clics_, (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b")}));
  }

  // The library may click after the toasts' object is gone: nothing happens.
  void clicApresDestruction()
  {
    installer();
    initialiser();
    afficher(1, QStringLiteral("a"));
    toasts_.reset();
    clicBibliotheque(QStringLiteral("a"));
    QCOMPARE(clicsRecus(), QStringList{});
  }
};

QTEST_GUILESS_MAIN(TestToasts)
#endif
#include "test_toasts.moc"
