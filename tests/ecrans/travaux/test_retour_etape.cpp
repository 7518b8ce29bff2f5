// The return to an earlier step against the local server's fixtures (11001, 11005): the default
// choice, blocked rows, the mandatory reason, the request, a failure kept in the sheet, the job
// screen's menu entry, and captures at two widths.
#include "api/client.h"
#include "api/tenzal.h"
#include "ecrans/travaux/retour_etape.h"
#include "ecrans/travaux/travaux.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the sheet that sends a job back to an earlier step, first through its default-choice
// function alone, then through the real sheet opened over a page. The sheet tests start
// revenirEnArriere, or the job screen's menu entry, poll until the sheet exists, act on its rows,
// reason field and buttons, then check the result and the requests the server recorded. The server
// lasts for the whole class, while client, session and services are rebuilt around each test. A
// coroutine started by a test has to finish before its page goes, so these tests end by submitting
// or cancelling.
QList<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& chemin)
{
  QList<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first() == QStringLiteral("/api/v1/") + chemin)
      r << q;
  return r;
}

// Builds a candidate step by hand, with no server. One entry in blocages is enough to make the
// step blocked; its text is not looked at by the tests that use this.
EtapePrecedente retour(const char* statut, bool precedente, bool bloque)
{
  EtapePrecedente e;
  e.statut = QString::fromLatin1(statut);
  e.libelle = e.statut;
  e.precedente = precedente;
  if (bloque)
    e.blocages << QStringLiteral("non");
  return e;
}

// A window with a page to open the sheet from.
struct Banc {
  // The window is declared first, so it is destroyed last, after the destructor below has emptied
  // the navigator placed in it.
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  QPointer<QWidget> page;

  explicit Banc(QSize taille = {1280, 800}) : fenetre(taille)
  {
    fenetre.poser(navigateur);
    // The page is built by a callback that also records it in a QPointer, which turns null by
    // itself once the page is deleted.
    navigateur->pousser(new PageTenzal([this](QWidget* parent) {
      page = new QWidget(parent);
      return page.data();
    }));
    fenetre.montrer();
  }
  // Pops the pages while window and navigator still exist, then delivers the events this queued,
  // so that they do not run after the members are gone.
  ~Banc()
  {
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // Null while no sheet is open, so callers poll it with QTRY_VERIFY instead of expecting the
  // sheet right after the call.
  FeuilleRetour* feuille() const
  {
    return fenetre.findChild<FeuilleRetour*>(QStringLiteral("feuilleRetour"));
  }
  // Gives an empty string when no message bar exists yet, which lets QTRY_COMPARE keep polling
  // without a null check.
  QString message() const
  {
    BarreMessage* b = fenetre.findChild<BarreMessage*>();
    return b ? b->texte() : QString();
  }
};

} // namespace

class TestRetourEtape : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    // Starting the server once keeps the class fast; init() then only resets its fixtures, so one
    // test's returned job does not reach the next.
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  void init()
  {
    serveur_->reinitialiser();
    // The order matters: session and Tenzal are built on this client, and Services then receives
    // plain pointers to them. The login comes last because it needs all of these.
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal_ = std::make_unique<Tenzal>(*client_);
    services() = Services{session_.get(), tenzal_.get(), nullptr};
    attendre(
        session_->connecter(QStringLiteral("demo"), QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }
  // Ends what the test started: its requests in flight, then the screens (which may ask again as
  // they close), so that no coroutine outlives the test.
  void cleanup()
  {
    terminerRequetes();
    // topLevelWidgets() returns a list of its own, so deleting widgets while walking it does not
    // disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    terminerRequetes();
    // Objects given to deleteLater() wait for an event loop that may not run again here, so their
    // deletion is forced before the services they may use disappear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clears the shared pointers before their targets are destroyed, then takes the objects down
    // in the reverse order of init().
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_.reset();
  }

  void choixParDefaut_data();
  void choixParDefaut();
  void feuilleDuServeur();
  void motifObligatoireEtEnvoi();
  void echecGardeLaSaisie();
  void annulerNeFaitRien();
  void entreeDuMenu();
  void captures_data();
  void captures();

private:
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

void TestRetourEtape::choixParDefaut_data()
{
  QTest::addColumn<QList<EtapePrecedente>>("retours");
  QTest::addColumn<int>("attendu"); // -1: none
  QTest::newRow("l’étape d’où vient le travail")
      << QList<EtapePrecedente>{retour("a", false, false), retour("b", true, false)} << 1;
  // Step b is where the job came from but is blocked, and a is blocked too, so the search falls
  // back to the first free step: index 2, not 3.
  QTest::newRow("elle est bloquée : la première possible")
      << QList<EtapePrecedente>{retour("a", false, true), retour("b", true, true), retour("c", false, false),
                                retour("d", false, false)}
      << 2;
  QTest::newRow("aucune possible") << QList<EtapePrecedente>{retour("a", true, true),
                                                             retour("b", false, true)}
                                   << -1;
  QTest::newRow("aucun retour") << QList<EtapePrecedente>{} << -1;
}

void TestRetourEtape::choixParDefaut()
{
  QFETCH(QList<EtapePrecedente>, retours);
  QFETCH(int, attendu);
  // The function returns an optional index; -1 stands for an empty one because no real index can
  // be negative.
  QCOMPARE(FeuilleRetour::choixParDefaut(retours).value_or(-1), attendu);
}

void TestRetourEtape::feuilleDuServeur()
{
  // The step the job came from is blocked: the first possible row is chosen; blocked rows are
  // shown with their reasons but do not react.
  Banc banc;
  // Starts the coroutine without waiting for it: it stays suspended while the sheet is open, and
  // suivi holds a value only once it has finished.
  auto suivi = suivre(revenirEnArriere(banc.page, attendre(tenzal_->travail(11005))));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = banc.feuille()));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("etapeActuelle"))->text(),
           QStringLiteral("revenir à · étape actuelle : impression"));
  QCOMPARE(f->choix()->statut, QStringLiteral("brief"));
  QVERIFY(f->rangee(2)->isChecked());
  QCOMPARE(f->rangee(2)->findChild<QLabel*>(QStringLiteral("nomEtape"))->text(),
           QStringLiteral("0 · Brief d’impression"));
  QVERIFY(!f->rangee(1)->isEnabled());
  QCOMPARE(f->rangee(1)->findChild<QLabel*>(QStringLiteral("etapePrecedente"))->text(),
           QStringLiteral("étape d’où vient le travail"));
  QCOMPARE(f->rangee(1)->findChild<QLabel*>(QStringLiteral("blocageEtape"))->text(),
           QStringLiteral("▲ Une impression a déjà commencé."));
  QTest::mouseClick(f->rangee(1), Qt::LeftButton);
  // Calling choisir() directly goes past the disabled widget, so here the refusal has to come from
  // the sheet itself.
  f->choisir(0);
  QCOMPARE(f->choix()->statut, QStringLiteral("brief"));
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Revenir à « Brief d’impression »"));
  // The confirm label follows the row chosen last.
  QTest::mouseClick(f->rangee(3), Qt::LeftButton);
  QCOMPARE(f->choix()->statut, QStringLiteral("demande"));
  QVERIFY(f->rangee(3)->isChecked());
  QVERIFY(!f->rangee(2)->isChecked());
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Revenir à « Demande »"));
  // Cancelling lets the coroutine finish; waiting for it keeps it from outliving the page it was
  // started with.
  f->boutonAnnuler()->click();
  QTRY_VERIFY(suivi->has_value());
}

void TestRetourEtape::motifObligatoireEtEnvoi()
{
  Banc banc;
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  auto suivi = suivre(revenirEnArriere(banc.page, attendre(tenzal_->travail(11005))));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = banc.feuille()));
  QPlainTextEdit* zone = f->motif()->zone();
  QTRY_VERIFY(zone->hasFocus());
  QVERIFY(!f->boutonSoumettre()->isEnabled());
  // Spaces and a line break alone are no reason: the button must stay disabled although the field
  // is not empty.
  QTest::keyClicks(zone, QStringLiteral("   "));
  QTest::keyClick(zone, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(zone, QStringLiteral(" "));
  QVERIFY(!f->boutonSoumettre()->isEnabled());
  // The blanks around the text are deliberate: the body checked below must carry the reason
  // without them.
  zone->setPlainText(QStringLiteral("  le client change de matière \n"));
  QVERIFY(f->boutonSoumettre()->isEnabled());
  f->boutonSoumettre()->click();
  QTRY_VERIFY(suivi->has_value());
  // Two levels of optional: the outer one says the coroutine has finished, the inner one that it
  // returned a job, which a cancelled sheet does not.
  QVERIFY(suivi->value().has_value());
  QCOMPARE(suivi->value()->statut, QStringLiteral("brief"));
  const QList<RequeteRecue> envois =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/11005/revenir/"));
  QCOMPARE(envois.size(), 1);
  // Compared byte for byte, so key order and spacing count as well as the values.
  QCOMPARE(envois[0].corps, QByteArray(R"({"statut":"brief","commentaire":"le client change de matière"})"));
  QCOMPARE(notifications.count(), 1);
  QTRY_COMPARE(banc.message(), QStringLiteral("Travail ramené à « Brief d’impression » pour toute l’équipe"));
}

void TestRetourEtape::echecGardeLaSaisie()
{
  Banc banc;
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  // The refusal carries both a "detail" text and a list under "statut"; the sheet must show the
  // first. It serves a single request, so the second submit reaches the server's normal handling.
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/travaux/11005/revenir/", "statut": 400, "json": {"detail": "Retour impossible pour le moment.", "statut": ["a", "b"]}}])"));
  auto suivi = suivre(revenirEnArriere(banc.page, attendre(tenzal_->travail(11005))));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = banc.feuille()));
  // Picks a row other than the default "brief", so that a sheet falling back to its default after
  // the failure would be caught.
  QTest::mouseClick(f->rangee(3), Qt::LeftButton);
  f->motif()->zone()->setPlainText(QStringLiteral("motif gardé"));
  f->boutonSoumettre()->click();
  QLabel* erreur = f->findChild<QLabel*>(QStringLiteral("texteErreur"));
  QTRY_COMPARE(erreur->text(), QStringLiteral("Retour impossible pour le moment."));
  QVERIFY(erreur->isVisibleTo(f));
  QVERIFY(banc.feuille());
  // Without a value here the coroutine is still waiting, so the same sheet can submit again.
  QVERIFY(!suivi->has_value());
  QCOMPARE(f->choix()->statut, QStringLiteral("demande"));
  QCOMPARE(f->motif()->texte(), QStringLiteral("motif gardé"));
  QVERIFY(f->boutonSoumettre()->isEnabled());
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Revenir à « Demande »"));
  QCOMPARE(notifications.count(), 0);
  // Once the server accepts, the sheet closes with the job.
  f->boutonSoumettre()->click();
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(suivi->value()->statut, QStringLiteral("demande"));
  QCOMPARE(notifications.count(), 1);
}

void TestRetourEtape::annulerNeFaitRien()
{
  Banc banc;
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  auto suivi = suivre(revenirEnArriere(banc.page, attendre(tenzal_->travail(11005))));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = banc.feuille()));
  f->motif()->zone()->setPlainText(QStringLiteral("rien"));
  f->boutonAnnuler()->click();
  QTRY_VERIFY(suivi->has_value());
  // Finished but with no job: this is how the caller tells a cancelled sheet from a successful
  // return.
  QVERIFY(!suivi->value().has_value());
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/11005/revenir/")).isEmpty());
  QCOMPARE(notifications.count(), 0);
}

// Uses its own window rather than Banc because the page under test is the job screen itself, which
// starts the return from its menu.
void TestRetourEtape::entreeDuMenu()
{
  // The job screen offers the return and shows the job answered.
  FenetreTest fenetre;
  auto* navigateur = new Navigateur;
  fenetre.poser(navigateur);
  QPointer<EcranTravail> ecran;
  navigateur->pousser(new PageTenzal([&ecran](QWidget* parent) {
    ecran = new EcranTravail(11005, parent);
    return ecran.data();
  }));
  fenetre.montrer();
  QTRY_VERIFY(ecran->travailAffiche().has_value());
  bool present = false;
  for (const EcranTravail::EntreeMenu& e : ecran->entreesMenu())
    present = present || (e.valeur == u"revenir" && e.libelle == u"Revenir à une étape précédente");
  QVERIFY(present);
  ecran->_choisir(QStringLiteral("revenir"));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = fenetre.findChild<FeuilleRetour*>(QStringLiteral("feuilleRetour"))));
  f->motif()->zone()->setPlainText(QStringLiteral("reprise du brief"));
  f->boutonSoumettre()->click();
  QTRY_COMPARE(ecran->travailAffiche()->statut, QStringLiteral("brief"));
  // Removes the screen while the window still exists, as Banc's destructor does for the other
  // tests.
  navigateur->depilerJusquauPremier();
}

void TestRetourEtape::captures_data()
{
  QTest::addColumn<int>("largeur");
  QTest::newRow("1280") << 1280;
  QTest::newRow("900") << 900;
}

void TestRetourEtape::captures()
{
  QFETCH(int, largeur);
  Banc banc({largeur, 900});
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/travaux/11005/revenir/", "statut": 400, "json": {"detail": "Retour impossible pour le moment."}}])"));
  auto suivi = suivre(revenirEnArriere(banc.page, attendre(tenzal_->travail(11005))));
  FeuilleRetour* f = nullptr;
  QTRY_VERIFY((f = banc.feuille()));
  f->motif()->zone()->setPlainText(QStringLiteral("Le client change de matière."));
  // Gives layout and painting time to settle before the picture is taken.
  QTest::qWait(100);
  // The data tag goes into the name, so the 1280 and 900 runs do not overwrite each other's
  // picture.
  QVERIFY(
      !capturer(&banc.fenetre, QStringLiteral("retour_etape_") + QString::fromUtf8(QTest::currentDataTag()))
           .isEmpty());
  f->boutonSoumettre()->click();
  // The second picture shows the refusal, so it waits for the error text rather than for a fixed
  // time.
  QTRY_VERIFY(!f->erreur().isEmpty());
  QTest::qWait(50);
  QVERIFY(!capturer(&banc.fenetre,
                    QStringLiteral("retour_etape_erreur_") + QString::fromUtf8(QTest::currentDataTag()))
               .isEmpty());
  f->boutonAnnuler()->click();
  QTRY_VERIFY(suivi->has_value());
}

QTEST_MAIN(TestRetourEtape)
#include "test_retour_etape.moc"
