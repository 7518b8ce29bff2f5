// The installation page in the whole application: every way that closes every page at once (the
// logout, a tab change, the window's close) asks first while photos are queued, and keeps them
// sending when the user stays; a notification opens above the page and closes nothing; an expired
// session keeps the queued photos for the same user's next login, and never shows them to another.
#include "coquille/bureau.h"
#include "ecrans/production/pose.h"
#include "ecrans/session/compte.h"
#include "plateforme/photos.h"
#include "socle/navigation.h"
#include "support/dialogues_test.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/image_protegee.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPushButton>
#include <QTest>

namespace {

QByteArray jpeg()
{
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QImageWriter(&tampon, "jpeg").write(image);
  return octets;
}

std::size_t envoisPhotos(ServeurTest& s)
{
  std::size_t n = 0;
  for (const RequeteRecue& r : s.requetes())
    if (r.methode == u"POST" && r.chemin.endsWith(QLatin1String("travaux/12301/photos/")))
      ++n;
  return n;
}

QPushButton* bouton(QWidget* fenetre, const char* nom)
{
  for (QPushButton* b : fenetre->findChildren<QPushButton*>(QString::fromLatin1(nom)))
    if (b->isVisible())
      return b;
  return nullptr;
}

} // namespace

class TestQuitterPose : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // Opens the installation page of job 12301 above the home screen and queues `photos` photos,
  // each answered after `delai` ms.
  QPointer<EcranPose> ouvrir(Monde& m, DialoguesTest& dialogues, int photos, int delai = 1200)
  {
    Navigateur* n = m.vue->navigateur();
    n->pousser(new PageTenzal([](QWidget* parent) { return new EcranPose(12301, parent); }));
    QPointer<EcranPose> e;
    if (!QTest::qWaitFor([&] {
          e = m.vue->findChild<EcranPose*>();
          return e && e->travailAffiche().has_value();
        }))
      return nullptr;
    if (photos == 0)
      return e;
    QByteArray script = "[";
    for (int i = 0; i < photos; ++i)
      script += QByteArray(i ? "," : "") +
                "{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"traiter\": true, " +
                "\"delai\": " + QByteArray::number(delai) + "}";
    serveur->scripter(script + "]");
    std::vector<FichierChoisi> fichiers;
    for (int i = 0; i < photos; ++i)
      fichiers.push_back(FichierChoisi{QStringLiteral("p%1.jpg").arg(i), jpeg()});
    dialogues.images.push_back(std::move(fichiers));
    e->_choisirPoint(12311);
    QWidget* bande = e->findChild<QWidget*>(QStringLiteral("photosAvant"));
    QWidget* plus = bande ? bande->findChild<QWidget*>(QStringLiteral("ajouterPhoto")) : nullptr;
    if (!plus)
      return nullptr;
    QTest::mouseClick(plus, Qt::LeftButton);
    // One sends while the others wait their turn.
    if (!QTest::qWaitFor([&] { return e && e->envois().size() == 1; }))
      return nullptr;
    return e;
  }

  // One way of closing every page, as a user starts it.
  void fermer(Monde& m, const QString& chemin)
  {
    if (chemin == u"déconnexion") {
      if (!bouton(m.vue.get(), "seDeconnecter"))
        static_cast<void>(afficherCompte(m.vue->navigateur()->sommet()));
      QTRY_VERIFY(bouton(m.vue.get(), "seDeconnecter"));
      bouton(m.vue.get(), "seDeconnecter")->click();
      QTRY_VERIFY(bouton(m.vue.get(), "confirmerDeconnexion"));
      bouton(m.vue.get(), "confirmerDeconnexion")->click();
    } else if (chemin == u"onglet") {
      // A click on another entry of the side bar.
      QAbstractButton* entree = nullptr;
      for (QAbstractButton* b : m.vue->cadre()->barreLaterale()->findChildren<QAbstractButton*>())
        if (b->isCheckable() && !b->isChecked() && b->isVisible())
          entree = b;
      QVERIFY(entree);
      QTest::mouseClick(entree, Qt::LeftButton);
    } else {
      m.vue->close();
    }
  }

  // Whether that way closed the pages (and did what it is for).
  bool ferme(Monde& m, const QString& chemin, const QPointer<EcranPose>& e)
  {
    if (chemin == u"déconnexion")
      return !e && !m.session.moi();
    if (chemin == u"onglet")
      return !e && m.vue->navigateur()->profondeur() == 1;
    return !m.vue->isVisible();
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  void init()
  {
    serveur->reinitialiser();
    ImageProtegee::viderCache();
  }

  void fermerToutDemande_data()
  {
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<int>("photos");
    for (const char* chemin : {"déconnexion", "onglet", "fenêtre"})
      for (const int photos : {0, 2})
        QTest::addRow("%s, %d photos", chemin, photos) << QString::fromUtf8(chemin) << photos;
  }
  void fermerToutDemande()
  {
    QFETCH(QString, chemin);
    QFETCH(int, photos);
    DialoguesTest dialogues;
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter(QStringLiteral("pose_poseur"));
    QTRY_VERIFY(m.accueil());
    QPointer<EcranPose> e = ouvrir(m, dialogues, photos);
    QVERIFY(e);

    if (photos > 0) {
      // "Rester": nothing closes, and the photos go on sending.
      dialogues.confirmations = {false};
      fermer(m, chemin);
      QTRY_COMPARE(dialogues.questions.size(), qsizetype(1));
      QCOMPARE(dialogues.questions[0].texte, EcranPose::texteQuitter(2));
      QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Quitter"));
      traiterEvenements(); // the answer is taken in; the photos' sends go on
      QVERIFY(e);
      QVERIFY(!ferme(m, chemin, e));
      QVERIFY(m.session.moi());
      // The first is sent, the second goes out after it.
      QTRY_COMPARE_WITH_TIMEOUT(envoisPhotos(*serveur), std::size_t(2), 5000);
      QVERIFY(e && e->envois().size() == 1);
      dialogues.confirmations = {true};
    }
    // "Quitter" (or nothing to ask): the pages close.
    fermer(m, chemin);
    QTRY_VERIFY(ferme(m, chemin, e));
    QCOMPARE(dialogues.questions.size(), qsizetype(photos > 0 ? 2 : 0));
    if (photos > 0)
      QCOMPARE(dialogues.questions[1].texte, EcranPose::texteQuitter(1));
  }

  // A notification opens its target above the installation page: nothing is asked or closed.
  void notificationOuvreAuDessus()
  {
    DialoguesTest dialogues;
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter(QStringLiteral("pose_poseur"));
    QTRY_VERIFY(m.accueil());
    QPointer<EcranPose> e = ouvrir(m, dialogues, 2, 600);
    QVERIFY(e);
    const int profondeur = m.vue->navigateur()->profondeur();
    ouvrirCible(QStringLiteral("commentaire"), qint64(12301), QStringLiteral("travail"), m.vue.get());
    QTRY_COMPARE(m.vue->navigateur()->profondeur(), profondeur + 1);
    QVERIFY(dialogues.questions.isEmpty());
    QVERIFY(e);
    QTRY_COMPARE_WITH_TIMEOUT(envoisPhotos(*serveur), std::size_t(2), 8000);
    QTRY_VERIFY(e && e->envois().empty());
  }

  // An expired session closes the page without a question: its queued photos wait for the same
  // user's next login, when the installation page comes back and offers to send them.
  void expirationPuisMemeUtilisateur_data()
  {
    QTest::addColumn<QString>("suivant");
    QTest::newRow("même utilisateur") << QStringLiteral("pose_poseur");
    QTest::newRow("autre utilisateur") << QStringLiteral("pose_bureau");
  }
  void expirationPuisMemeUtilisateur()
  {
    QFETCH(QString, suivant);
    DialoguesTest dialogues;
    Monde m(serveur->adresse());
    attendre(m.session.demarrer());
    m.connecter(QStringLiteral("pose_poseur"));
    QTRY_VERIFY(m.accueil());
    const qint64 poseur = m.session.moi()->id;
    // The server refuses the token: the first upload's 401 ends the session.
    serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/travaux/12301/photos/", "delai": 600, "statut": 401,
        "json": {"detail": "Jeton expiré."}}])"));
    QPointer<EcranPose> e;
    {
      Navigateur* n = m.vue->navigateur();
      n->pousser(new PageTenzal([](QWidget* parent) { return new EcranPose(12301, parent); }));
      QTRY_VERIFY((e = m.vue->findChild<EcranPose*>()) && e->travailAffiche().has_value());
      dialogues.images.push_back(
          {FichierChoisi{QStringLiteral("a.jpg"), jpeg()}, FichierChoisi{QStringLiteral("b.jpg"), jpeg()}});
      e->_choisirPoint(12311);
      QTest::mouseClick(e->findChild<QWidget*>(QStringLiteral("photosAvant"))
                            ->findChild<QWidget*>(QStringLiteral("ajouterPhoto")),
                        Qt::LeftButton);
      QTRY_VERIFY(!e || e->envois().size() == 1);
    }
    QTRY_VERIFY(!m.session.moi());
    QTRY_VERIFY(!e);
    QVERIFY2(dialogues.questions.isEmpty(), qPrintable(dialogues.questions.value(0).titre));
    QCOMPARE(EcranPose::photosGardees(poseur, 12301), 2);
    const std::size_t avant = envoisPhotos(*serveur);

    dialogues.confirmations = {true};
    m.connecter(suivant);
    if (suivant == u"pose_poseur") {
      // The page comes back and offers them; sent once accepted.
      QTRY_COMPARE(dialogues.questions.size(), qsizetype(1));
      QCOMPARE(dialogues.questions[0].texte,
               QStringLiteral("Photos en attente de l’installation %1 : les envoyer ?")
                   .arg(m.vue->findChild<EcranPose*>()->travailAffiche()->reference));
      QTRY_COMPARE_WITH_TIMEOUT(envoisPhotos(*serveur), avant + 2, 8000);
      QTRY_VERIFY(m.vue->findChild<EcranPose*>()->envois().empty());
      QCOMPARE(EcranPose::photosGardees(poseur, 12301), 0);
    } else {
      // Another user: nothing shown, nothing asked, nothing kept.
      QTRY_VERIFY(m.accueil());
      QVERIFY(attendreRepos(m.client));
      QVERIFY(!m.vue->findChild<EcranPose*>());
      QVERIFY(dialogues.questions.isEmpty());
      QCOMPARE(EcranPose::photosGardees(poseur, 12301), 0);
      QCOMPARE(envoisPhotos(*serveur), avant);
    }
  }
};

QTEST_MAIN(TestQuitterPose)
#include "test_quitter_pose.moc"
