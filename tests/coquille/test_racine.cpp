// The root view and the home screen, driven against the local server: the screen for each session
// state, desktop mode at 1000 px with the page stack kept, the periodic checks and the update banner.
#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/accueil.h"
#include "coquille/app.h"
#include "coquille/bureau.h"
#include "coquille/push.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/session/connexion.h"
#include "plateforme/dialogues.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/monde_test.h"
#include "support/rendu_test.h"
#include "support/serveur_test.h"
#include "widgets/couches.h"

#include <QAbstractButton>
#include <QDir>
#include <QSignalSpy>
#include <QTest>


class TestRacine : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    Accueil::intervalles() = {150, 3600000};
  }
  void init() { serveur->reinitialiser(); }

  void ecransSelonLaSession()
  {
    Monde m(serveur->adresse());
    QCOMPARE(m.ecran(), QStringLiteral("Demarrage"));
    QVERIFY(!m.barreLaterale());
    attendre(m.session.demarrer());
    QCOMPARE(m.ecran(), QStringLiteral("EcranConnexion"));
    QVERIFY(!m.barreLaterale());

    m.connecter("demo");
    QCOMPARE(m.ecran(), QStringLiteral("Accueil"));
    QVERIFY(m.barreLaterale());
    Accueil* premier = m.accueil();
    QCOMPARE(m.vue->windowTitle(), QStringLiteral("Tenzal"));

    // The same user across session notifications keeps the home screen.
    m.session.majNonLues(9);
    QCOMPARE(m.accueil(), premier);

    attendre(m.session.deconnecter());
    QCOMPARE(m.ecran(), QStringLiteral("EcranConnexion"));
    QVERIFY(!m.barreLaterale());
    m.connecter("demo");
    QVERIFY(m.accueil());
    QVERIFY(m.accueil() != premier);
  }

  // A logout or an expired token closes every page above the home screen, those opened from a
  // toast included, and the login screen shows at once; the user can log in again.
  void finDeSession_data()
  {
    QTest::addColumn<bool>("expiration");
    QTest::addColumn<bool>("depuisUnToast");
    QTest::newRow("déconnexion, formulaire ouvert") << false << false;
    QTest::newRow("déconnexion, page ouverte d’un toast") << false << true;
    QTest::newRow("jeton expiré, formulaire ouvert") << true << false;
    QTest::newRow("jeton expiré, page ouverte d’un toast") << true << true;
  }
  void finDeSession()
  {
    QFETCH(bool, expiration);
    QFETCH(bool, depuisUnToast);
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    std::optional<QCoro::Task<void>> formulaire;
    if (depuisUnToast) {
      // What a click on a toast does: the target opens on the application's navigator.
      ouvrirCible(QStringLiteral("nouvelle_demande"), 1001, QStringLiteral("travail"));
      QTRY_COMPARE(m.vue->navigateur()->profondeur(), 2);
      // A dialog above it goes too.
      auto question = Dialogues::courant().confirmer(m.vue->navigateur()->sommet(), QuestionConfirmation{});
      QTRY_COMPARE(m.vue->navigateur()->profondeur(), 3);
    } else {
      formulaire = nouveauTravail(m.vue.get());
      QTRY_VERIFY(m.vue->findChild<EcranFormulaireTravail*>());
    }
    if (expiration) {
      // A path of its own, so that no periodic request of the home screen takes the refusal.
      serveur->scripter(
          QByteArray(R"([{"chemin":"/api/v1/expiration/","statut":401,"json":{"detail":"Jeton expiré."}}])"));
      QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(m.client.get(QStringLiteral("expiration/"))));
    } else {
      attendre(m.session.deconnecter());
    }
    QTRY_COMPARE(m.ecran(), QStringLiteral("EcranConnexion"));
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), 1);
    QVERIFY(m.vue->racine()->isVisible());
    QTRY_VERIFY(!m.vue->findChild<EcranFormulaireTravail*>());
    QTRY_VERIFY(!m.vue->findChild<Couche*>());
    m.connecter("demo");
    QCOMPARE(m.ecran(), QStringLiteral("Accueil"));
    QVERIFY(m.accueil()->isVisible());
  }

  void motDePasseObligatoireSansBarre()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("nouveau");
    QCOMPARE(m.ecran(), QStringLiteral("EcranMotDePasse"));
    QVERIFY(qobject_cast<EcranMotDePasse*>(m.vue->racine()->ecran())->obligatoire());
    QVERIFY(!m.barreLaterale());
  }

  void modeBureauA1000()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QVERIFY(m.barreLaterale());
    QCOMPARE(m.vue->cadre()->barreLaterale()->width(), 232);
    QVERIFY(!m.accueil()->barreBasVisible());
    QCOMPARE(m.accueil()->onglets().size(), size_t{10});

    // A page pushed in desktop mode survives the switch, and leaves the reading column.
    auto* page = new PageTenzal([](QWidget* p) {
      auto* w = new QWidget(p);
      w->setObjectName("pageTest");
      return w;
    });
    m.vue->navigateur()->pousser(page);
    QTRY_VERIFY(page->contenu()->isVisible());
    QVERIFY(page->contenu()->width() <= 1040);
    m.vue->resize(999, 800);
    QTRY_VERIFY(!m.barreLaterale());
    QCOMPARE(m.vue->navigateur()->profondeur(), 2);
    QCOMPARE(m.vue->navigateur()->sommet(), page);
    QTRY_COMPARE(page->contenu()->width(), 999);
    QVERIFY(m.accueil()->barreBasVisible());
    QCOMPARE(m.accueil()->onglets().size(), size_t{5});

    m.vue->resize(1000, 800);
    QTRY_VERIFY(m.barreLaterale());
    QCOMPARE(m.vue->navigateur()->sommet(), page);

    // A side-bar entry closes the pages above the home screen and shows its tab.
    auto entrees = m.vue->cadre()->barreLaterale()->entrees();
    QAbstractButton* stock = nullptr;
    for (auto* e : entrees)
      if (e->text() == QStringLiteral("Stock"))
        stock = e;
    QVERIFY(stock);
    QTest::mouseClick(stock, Qt::LeftButton);
    QCOMPARE(m.vue->navigateur()->profondeur(), 1);
    QCOMPARE(m.accueil()->ongletAffiche(), Onglet::stock);
  }

  void badgeDesNotifications()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QAbstractButton* alertes = nullptr;
    for (auto* e : m.vue->cadre()->barreLaterale()->entrees())
      if (e->text() == QStringLiteral("Notifications"))
        alertes = e;
    QVERIFY(alertes);
    m.session.majNonLues(0);
    QCOMPARE(alertes->accessibleName(), QStringLiteral("Notifications"));
    m.session.majNonLues(3);
    QCOMPARE(alertes->accessibleName(), QStringLiteral("Notifications, 3 non lues"));
  }

  void verificationsPeriodiques()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QCOMPARE(m.session.nonLues(), 2);
    auto sondages = [this] {
      int n = 0;
      for (const RequeteRecue& r : serveur->requetes())
        n += r.methode == "GET" && r.chemin == "/api/v1/notifications/";
      return n;
    };
    auto compteurs = [this] {
      int n = 0;
      for (const RequeteRecue& r : serveur->requetes())
        n += r.methode == "GET" && r.chemin == "/api/v1/notifications/compteur/";
      return n;
    };
    // One check more, asked, answered and handled: what the checks before it set off has reached
    // the server by then.
    auto unTourDePlus = [&] {
      const int n = compteurs();
      QTRY_VERIFY(compteurs() > n && requetesTerminees(m.client));
      traiterEvenements();
    };
    // The silent first poll after the first frame (the notifications tab may load the list too).
    QTRY_VERIFY(sondages() >= 1);
    QSignalSpy recharge(&actualisation(), &Actualisation::notifie);

    // A count that grows reloads the screens and polls the toasts.
    serveur->donnees(json::Ecrit::objet({{"notifications/compteur/", json::Ecrit::objet({{"non_lues", 5}})}}));
    QTRY_COMPARE(m.session.nonLues(), 5);
    QVERIFY(sondages() >= 2); // checks overlap: a slow answer may see two ticks
    QVERIFY(recharge.count() >= 1);

    // One that drops only updates the count.
    unTourDePlus();
    const int avant = recharge.count();
    serveur->donnees(json::Ecrit::objet({{"notifications/compteur/", json::Ecrit::objet({{"non_lues", 1}})}}));
    QTRY_COMPARE(m.session.nonLues(), 1);
    const int apres = sondages();
    unTourDePlus();
    unTourDePlus();
    QCOMPARE(sondages(), apres);
    QCOMPARE(recharge.count(), avant);

    // Server errors are swallowed: the count stays.
    serveur->scripter(QByteArray(R"([{"chemin":"/api/v1/notifications/compteur/","statut":500},)"
                                 R"({"chemin":"/api/v1/notifications/compteur/","statut":500}])"));
    QVERIFY(attendreReponsesScriptees(*serveur, m.client)); // both failures have come and been taken in
    QCOMPARE(m.session.nonLues(), 1);
  }

  void captures()
  {
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    QTRY_VERIFY(m.accueil());
    QTest::qWait(50);
    QVERIFY(!capturer(m.vue.get(), "accueil_bureau").isEmpty());
    verifierRendu(m.vue.get(), 1280);
    m.vue->resize(900, 700);
    QTRY_VERIFY(!m.barreLaterale());
    QTest::qWait(50);
    QVERIFY(!capturer(m.vue.get(), "accueil_etroit").isEmpty());
    verifierRendu(m.vue.get(), 900);

    // The login screen and the forced password change.
    Monde autre(serveur->adresse());
    attendre(autre.session.demarrer());
    QTRY_COMPARE(autre.ecran(), QStringLiteral("EcranConnexion"));
    QTest::qWait(20);
    QVERIFY(!capturer(autre.vue.get(), "connexion").isEmpty());
    verifierRendu(autre.vue.get(), 1280);
    autre.connecter("nouveau");
    QTest::qWait(20);
    QVERIFY(!capturer(autre.vue.get(), "mot_de_passe_obligatoire").isEmpty());
    verifierRendu(autre.vue.get(), 1280);
    autre.vue->resize(900, 700);
    verifierRendu(autre.vue.get(), 900);
  }

  // Nothing wider than the window, no text or button label cut, at that width.
  static void verifierRendu(QWidget* vue, int largeur)
  {
    QTRY_COMPARE(vue->width(), largeur);
    const QStringList defauts = defautsDeRendu(vue);
    QVERIFY2(defauts.isEmpty(),
             qPrintable(QString::number(largeur) + QStringLiteral(" px :\n") + defauts.join(u'\n')));
  }

  void banniereDeMiseAJour_data()
  {
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<bool>("banniere");
    QTest::newRow("50") << QByteArray(R"({"build":60,"plateformes":{"windows":{"build":50}}})") << false;
    QTest::newRow("51") << QByteArray(R"({"build":1,"plateformes":{"windows":{"build":51}}})") << true;
    QTest::newRow("sans windows") << QByteArray(R"({"build":99,"plateformes":{"android":{"build":99}}})") << false;
    QTest::newRow("build texte") << QByteArray(R"({"build":99,"plateformes":{"windows":{"build":"51"}}})") << false;
  }
  void banniereDeMiseAJour()
  {
    QFETCH(QByteArray, reponse);
    QFETCH(bool, banniere);
    serveur->scripter("[{\"chemin\":\"/api/v1/application/\",\"corps\":" +
                      json::Ecrit(QString::fromUtf8(reponse)).enTexte() + "}]");
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter("demo");
    if (banniere) {
      QTRY_VERIFY(m.accueil() && m.accueil()->banniereVisible());
      return;
    }
    // The version has been asked and answered: no banner comes after it.
    const auto versionDemandee = [this] {
      const std::vector<RequeteRecue> requetes = serveur->requetes();
      return std::any_of(requetes.begin(), requetes.end(), [](const RequeteRecue& r) {
        return r.chemin.startsWith(QLatin1String("/api/v1/application/"));
      });
    };
    QTRY_VERIFY(versionDemandee());
    QVERIFY(attendreRepos(m.client)); // its answer is taken in
    QCOMPARE(m.accueil()->banniereVisible(), false);
  }
};

QTEST_MAIN(TestRacine)
#include "test_racine.moc"
