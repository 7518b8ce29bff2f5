// The brief approval screen against the local server's brief fixtures (11001-11006): what the
// screen shows of the job, the whole-brief and per-point decisions with their sheets and results,
// the refresh notification of a decision whose screen has gone, and captures at two widths.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "widgets/bat.h"
#include "widgets/documents_brief.h"
#include "ecrans/travaux/travaux.h"
#include "outils/format.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/actions_flux.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/couches.h"
#include "widgets/image_protegee.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drops the query string and compares the whole path, so "travaux/11001/" does not count calls to
// addresses below it. Tests use the size to prove that a request was sent once, or not at all.
QList<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& chemin)
{
  QList<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first() == QStringLiteral("/api/v1/") + chemin)
      r << q;
  return r;
}

// The brief screen pushed above a blank first page, so that it can be closed.
struct Banc {
  // Searches for sheets and messages start from the window, not from the screen, because these can
  // be shown outside the screen and may still be wanted once it has closed.
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  // Turns null by itself when the screen is destroyed, which is how tests see that it has closed.
  // The helpers below test it first, so they stay usable after that point.
  QPointer<EcranBrief> ecran;

  // The lambda for the second page stores the screen it creates in ecran and captures this, so a
  // Banc must stay where it was built. Tests use ecran right after construction, before any wait.
  explicit Banc(qint64 id, QSize taille = {1280, 800}) : fenetre(taille)
  {
    fenetre.poser(navigateur);
    navigateur->pousser(new PageTenzal([](QWidget* parent) { return new QWidget(parent); }));
    navigateur->pousser(new PageTenzal([this, id](QWidget* parent) {
      ecran = new EcranBrief(id, parent);
      return ecran.data();
    }));
    fenetre.montrer();
  }
  // Takes the screen off the stack and delivers the events this posts while the window still
  // exists. The members, and the window with them, are destroyed after this body.
  ~Banc()
  {
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // False while loading and after a failed load, but also once a final decision has replaced the
  // job by its result. After that, wait on resultat() instead.
  bool charge() const { return ecran && ecran->travailAffiche().has_value(); }
  template <typename T> T* trouver(const QString& nom) const { return fenetre.findChild<T*>(nom); }
  // A missing label and an empty one both give an empty text. Comparing with a non-empty text
  // therefore also proves that the label exists.
  QString texte(const QString& nom) const
  {
    QLabel* l = ecran ? ecran->findChild<QLabel*>(nom) : nullptr;
    return l ? l->text() : QString();
  }
  // isVisibleTo asks whether the widget would show if the screen did, so the state of the window
  // does not matter. A missing widget counts as hidden: a negative check does not tell which of
  // the two it is.
  bool visible(const QString& nom) const
  {
    QWidget* w = ecran ? ecran->findChild<QWidget*>(nom) : nullptr;
    return w && w->isVisibleTo(ecran);
  }
  // Empty when there is no message bar, so an empty result means that nothing is being said to the
  // user.
  QString message() const
  {
    BarreMessage* b = fenetre.findChild<BarreMessage*>();
    return b ? b->texte() : QString();
  }
  // The decision row of a point of sale.
  QWidget* decision(qint64 point) const
  {
    return ecran ? ecran->findChild<QWidget*>(QStringLiteral("decision_%1").arg(point)) : nullptr;
  }
  // Searches within the point's row, because each row uses the same button names. Null also when
  // the row is in another state: a decided point has "annulerDecision" where an undecided one has
  // the approve and correct buttons, so tests read the state from it.
  QPushButton* boutonPoint(qint64 point, const QString& nom) const
  {
    QWidget* d = decision(point);
    return d ? d->findChild<QPushButton*>(nom) : nullptr;
  }
  // Null as long as no sheet is open for a point. Tests rely on this to tell the decisions that
  // ask first from those sent at once.
  Formulaire* feuillePoint() const { return fenetre.findChild<Formulaire*>(QStringLiteral("feuillePoint")); }
  QString sousTitre(Formulaire* f) const
  {
    QLabel* l = f ? f->findChild<QLabel*>(QStringLiteral("sousTitreFormulaire")) : nullptr;
    return l ? l->text() : QString();
  }
};

} // namespace

class TestEcranBrief : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The server starts once for the class and is reset between tests. If the theme cannot be
  // prepared, the tests are skipped with the command to run, rather than failing one by one on
  // sizes and texts.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Each test gets a new client, session and API object on a reset server. The order counts: the
  // session and the API refer to the client, and services() must point to them before a screen is
  // built. Signing in comes last and is waited for, so tests start already connected.
  void init()
  {
    serveur_->reinitialiser();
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
    // Covers windows that a failed test left behind, as well as dialogs without a parent. The
    // second wait after the loop is for requests that the closing screens sent.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    terminerRequetes();
    // Deferred deletions are asked for by name because no event loop is running here to carry them
    // out. They must be done while the services still exist, as the objects involved may use them
    // when destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared before the objects go, so that the global never points to something destroyed. The
    // client goes last because the other two refer to it.
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_.reset();
  }

  void fixturesLisibles();
  void vueDuTravail();
  void briefDejaDecide();
  void barreDuBas_data();
  void barreDuBas();
  void chargementEchouepuisRecharge();
  void ouvrirLaFiche();
  void decisionEntiere_data();
  void decisionEntiere();
  void pointUniqueTexteDuDernier();
  void dernierPointAvecCorrection();
  void approbationNonDerniereEnPlace();
  void annulationSansFeuille();
  void correctionCommentaireObligatoire();
  void echecDansLaFeuille();
  void echecSansFeuille();
  void fermeAvantLaReponseNotifie();
  void feuilleAnnuleeNeFaitRien();
  void textesSansManqueNiMachine();
  void captures_data();
  void captures();

private:
  // Declared in order of dependency. Members are destroyed in reverse, so the server remains until
  // what talks to it has gone.
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

// Checks the fixtures on their own, so that a broken one shows here rather than as a puzzling
// failure of the screen.
void TestEcranBrief::fixturesLisibles()
{
  // Goes up to 11007, the job split by point without a blocking reason that barreDuBas uses.
  for (qint64 id = 11001; id <= 11007; ++id)
    QCOMPARE(attendre(tenzal_->travail(id)).id, id);
  // Having points and being open to a decision are separate questions. 11001 answers yes to both,
  // while 11004 can no longer be decided.
  const Travail t = attendre(tenzal_->travail(11001));
  QCOMPARE(t.points_de_vente.size(), 3);
  QVERIFY(EcranBrief::parPoint(t));
  QVERIFY(EcranBrief::decidable(t));
  QVERIFY(!EcranBrief::decidable(attendre(tenzal_->travail(11004))));
  // A decision answers the whole job.
  const Travail r = attendre(tenzal_->deciderBriefDuPoint(11011, QStringLiteral("approuve")));
  QCOMPARE(r.id, qint64(11001));
  QCOMPARE(r.points_de_vente[0].brief_decision, QStringLiteral("approuve"));
}

void TestEcranBrief::vueDuTravail()
{
  Banc banc(11001);
  // Checked before any wait, while the job is still being fetched: there are no documents to open
  // yet.
  QVERIFY(!banc.ecran->boutonBrief()->isEnabled());
  QTRY_VERIFY(banc.charge());
  QVERIFY(banc.ecran->boutonBrief()->isEnabled());
  QCOMPARE(banc.texte(QStringLiteral("titreBrief")), QStringLiteral("Kakémonos agences Atlas"));
  QVERIFY(banc.visible(QStringLiteral("urgentBrief")));
  // The tag follows the title on its line.
  QWidget* urgent = banc.ecran->findChild<QWidget*>(QStringLiteral("urgentBrief"));
  QWidget* titre = banc.ecran->findChild<QWidget*>(QStringLiteral("titreBrief"));
  // The tag must begin to the right of the title and at most 12 px after the title's right edge.
  // Testing against the title's own geometry shows that it follows the text instead of sitting at
  // the end of the line. The wait lets the layout settle.
  QTRY_VERIFY(urgent->x() > titre->x() && urgent->x() <= titre->geometry().right() + 12);
  QVERIFY(banc.texte(QStringLiteral("clientBrief")).startsWith(QStringLiteral("Banque Atlas · livraison ")));
  // The more recent of the two sends to approval, then the client's signed proof.
  const QDateTime envoi = QDateTime::fromString(QStringLiteral("2026-12-14T16:30:00+01:00"), Qt::ISODate);
  // The time goes through the application's own formatter instead of being written out, so the
  // expected sentence stays in step with what the screen prints for that date.
  QCOMPARE(banc.texte(QStringLiteral("envoiBrief")), QStringLiteral("Brief envoyé par Inès Gharbi ") +
                                                         Format::relatif(envoi) +
                                                         QStringLiteral(" · BAT v2 validé par le client"));
  // The last proof is a picture in its 4:3 box.
  auto* image = banc.ecran->findChild<ImageProtegee*>(QStringLiteral("imageBat"));
  QVERIFY(image);
  QCOMPARE(image->libelle(), QStringLiteral("Aperçu du BAT"));
  QCOMPARE(image->url(), QStringLiteral("medias/magasins/3001/vitrine.png"));
  QWidget* boite = banc.ecran->findChild<QWidget*>(QStringLiteral("boiteBat"));
  // For a 4:3 box, four times the height equals three times the width. The tolerance of 4 is one
  // pixel of height: a box 401 wide gives 1203, and a height of 301 gives 1204, which passes.
  QTRY_VERIFY2(qAbs(boite->height() * 4 - boite->width() * 3) <= 4,
               qPrintable(QStringLiteral("%1 × %2").arg(boite->width()).arg(boite->height())));
  QTRY_VERIFY2(image->height() == boite->height() && image->width() == boite->width(),
               qPrintable(QStringLiteral("%1 × %2").arg(image->width()).arg(image->height())));
  auto* voir = banc.ecran->findChild<BoutonBat*>(QStringLiteral("boutonBat"));
  QVERIFY(voir);
  // While the proof downloads: the 18 px spinner in place of the eye, the button disabled.
  LanceurEnregistreur lanceur;
  QVERIFY(!voir->indicateur()->isVisible());
  // The 300 ms delay leaves time to see the busy state. The body is not a real picture, and need
  // not be: the file goes to the recording launcher, which displays nothing.
  serveur_->scripter(
      json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/medias/magasins/3001/vitrine.png"},
                                              {"delai", 300},
                                              {"type", "image/png"},
                                              {"corps", "png"}})}));
  QTest::mouseClick(voir, Qt::LeftButton);
  // These checks follow the click with no wait, so the button must lock itself in the click and
  // not when the answer comes. A second click could otherwise start a second download.
  QVERIFY(voir->occupe());
  QVERIFY(!voir->isEnabled());
  QVERIFY(voir->indicateur()->isVisible());
  QCOMPARE(voir->indicateur()->size(), QSize(18, 18));
  QVERIFY(voir->rect().contains(voir->indicateur()->geometry()));
  QTRY_VERIFY(!voir->occupe());
  QVERIFY(voir->isEnabled());
  QVERIFY(!voir->indicateur()->isVisible());
  QCOMPARE(lanceur.ouverts.size(), 1);
  // A decision row under each point; the blocked approval is not offered as a whole.
  for (qint64 p : {11011, 11012, 11013}) {
    // The three points are undecided, so each row must have both buttons. The lookup by row makes
    // sure that they are not three times the same ones.
    QVERIFY(banc.boutonPoint(p, QStringLiteral("approuverPoint")));
    QVERIFY(banc.boutonPoint(p, QStringLiteral("corrigerPoint")));
  }
  QCOMPARE(banc.texte(QStringLiteral("avancementPoints")), QStringLiteral("0 / 3 points de vente approuvés"));
  // The button is not created at all, which is stricter than hidden. Sending back and refusing
  // remain possible, since a blocked approval is no reason to keep the brief.
  QVERIFY(!banc.ecran->findChild<QPushButton*>(QStringLiteral("approuverBrief")));
  QVERIFY(banc.visible(QStringLiteral("renvoyerBrief")));
  QVERIFY(banc.visible(QStringLiteral("refuserBrief")));
  QVERIFY(banc.visible(QStringLiteral("sectionMatiere")));
  auto* instructions = banc.ecran->findChild<Section*>(QStringLiteral("instructionsBrief"));
  // The heading is expected in lower case, name included.
  QCOMPARE(instructions->titre()->text(), QStringLiteral("instructions de inès gharbi"));
  QCOMPARE(banc.texte(QStringLiteral("texteInstructions")),
           QStringLiteral("Imprimer en haute définition, fond perdu de 2 cm."));
  QCOMPARE(banc.texte(QStringLiteral("emplacementFichiers")),
           QStringLiteral("Fichiers : \\\\serveur\\atelier\\TZ-11001"));
  QVERIFY(!banc.visible(QStringLiteral("briefDecide")));
}

void TestEcranBrief::briefDejaDecide()
{
  // Another user decided meanwhile: the panel, no bottom bar, no decision rows.
  Banc banc(11004);
  // The job itself loads normally; only the means to decide are missing. The panel names the
  // current step, so the user learns why.
  QTRY_VERIFY(banc.charge());
  QVERIFY(banc.visible(QStringLiteral("briefDecide")));
  QCOMPARE(banc.texte(QStringLiteral("texteBriefDecide")),
           QStringLiteral("Ce brief n’attend plus de décision : le travail est à l’étape « Impression »."));
  QVERIFY(!banc.visible(QStringLiteral("barreDecision")));
  // Searched in the whole screen, not in one row: no point may keep an approve button once the
  // brief is decided.
  QVERIFY(!banc.ecran->findChild<QPushButton*>(QStringLiteral("approuverPoint")));
  QCOMPARE(banc.texte(QStringLiteral("aucunBat")), QStringLiteral("Aucun BAT déposé."));
  // Without a designer nor instructions.
  QCOMPARE(banc.texte(QStringLiteral("texteInstructions")),
           QStringLiteral("Pas d’instruction particulière."));
}

// Four jobs separate conditions that look alike. 11001 and 11007 are both decided by point and
// differ in the approval of the whole, while 11006 is decided whole and so has neither rows nor
// progress.
void TestEcranBrief::barreDuBas_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("barre");
  QTest::addColumn<bool>("approuver");
  QTest::addColumn<bool>("avancement");
  QTest::addColumn<bool>("lignes");
  QTest::newRow("par point, approbation bloquée") << qint64(11001) << true << false << true << true;
  QTest::newRow("par point, sans motif de blocage") << qint64(11007) << true << true << true << true;
  QTest::newRow("brief entier") << qint64(11006) << true << true << false << false;
  QTest::newRow("plus de décision à prendre") << qint64(11004) << false << false << false << false;
}

void TestEcranBrief::barreDuBas()
{
  QFETCH(qint64, id);
  QFETCH(bool, barre);
  QFETCH(bool, approuver);
  QFETCH(bool, avancement);
  QFETCH(bool, lignes);
  Banc banc(id);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(banc.visible(QStringLiteral("barreDecision")), barre);
  // Passes for an absent button as well as a hidden one, which suits this table: what counts is
  // whether the user can reach it.
  QCOMPARE(banc.visible(QStringLiteral("approuverBrief")), approuver);
  QCOMPARE(banc.visible(QStringLiteral("avancementPoints")), avancement);
  // Sending back and refusing follow the bar itself, so the table has no column for them.
  QCOMPARE(banc.visible(QStringLiteral("renvoyerBrief")), barre);
  QCOMPARE(banc.visible(QStringLiteral("refuserBrief")), barre);
  QCOMPARE(banc.ecran->findChildren<QPushButton*>(QStringLiteral("approuverPoint")).isEmpty(), !lignes);
}

void TestEcranBrief::chargementEchouepuisRecharge()
{
  // The first load fails: the loader's error panel, the documents button off; the Refresh key
  // loads again.
  serveur_->scripter(
      QByteArray(R"([{"chemin": ".*/travaux/11001/", "statut": 500, "json": {"detail": "Panne."}}])"));
  Banc banc(11001);
  ErreurChargement* erreur = nullptr;
  QTRY_VERIFY((erreur = banc.ecran->findChild<ErreurChargement*>()) && erreur->isVisible());
  QVERIFY(!banc.ecran->boutonBrief()->isEnabled());
  // The shortcut needs an active window and a focused screen, otherwise the key would be sent
  // without reaching its handler.
  banc.ecran->activateWindow();
  banc.ecran->setFocus();
  QTest::keySequence(banc.ecran, QKeySequence(QKeySequence::Refresh));
  QTRY_VERIFY(banc.charge());
  QVERIFY(banc.ecran->boutonBrief()->isEnabled());
  // The failed load and the one started by the key make two. A third would mean that the screen
  // had also tried again on its own.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/11001/")).size(), 2);
}

// The job screen takes the place of the brief instead of being stacked above it: the depth is
// unchanged and the brief screen is destroyed. Going back from the job therefore does not return
// to a brief already decided.
void TestEcranBrief::ouvrirLaFiche()
{
  Banc banc(11004);
  QTRY_VERIFY(banc.charge());
  const int profondeur = banc.navigateur->profondeur();
  banc.ecran->findChild<QPushButton*>(QStringLiteral("ouvrirFiche"))->click();
  QTRY_VERIFY(banc.navigateur->sommet()->findChild<EcranTravail*>());
  QCOMPARE(banc.navigateur->profondeur(), profondeur);
  QTRY_VERIFY(!banc.ecran);
}

// Each row gives the button, the texts of its sheet and those of the result. Sending back and
// refusing differ in who is told and in the step returned to. The approval uses a job without a
// machine, so its message ends at the step.
void TestEcranBrief::decisionEntiere_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("bouton");
  QTest::addColumn<QString>("titreFeuille");
  QTest::addColumn<QString>("confirmer");
  QTest::addColumn<QString>("titre");
  QTest::addColumn<QString>("message");
  QTest::newRow("renvoyer un brief par point") << qint64(11001) << "renvoyerBrief"
                                               << "renvoyer pour correction"
                                               << "Renvoyer à Inès Gharbi"
                                               << "brief renvoyé"
                                               << "Inès Gharbi reçoit une notification avec votre motif. Le "
                                                  "travail revient à l’étape « brief d’impression ».";
  QTest::newRow("refuser")
      << qint64(11001) << "refuserBrief"
      << "refuser le brief"
      << "Refuser le brief"
      << "brief refusé"
      << "Nour Gharbi reçoit une notification avec votre motif. Le travail revient à l’étape « demande ».";
  QTest::newRow("approuver un brief entier, sans machine")
      << qint64(11006) << "approuverBrief"
      << "approuver le brief"
      << "Confirmer l’approbation"
      << "brief approuvé"
      << "La production est prévenue. Le travail passe à l’étape « impression ».";
}

void TestEcranBrief::decisionEntiere()
{
  QFETCH(qint64, id);
  QFETCH(QString, bouton);
  QFETCH(QString, titreFeuille);
  QFETCH(QString, confirmer);
  QFETCH(QString, titre);
  QFETCH(QString, message);
  Banc banc(id);
  QTRY_VERIFY(banc.charge());
  // Set up before the click so that no notification is missed.
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  banc.ecran->findChild<QPushButton*>(bouton)->click();
  FeuilleAction* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.trouver<FeuilleAction>(QStringLiteral("feuilleAction"))));
  QCOMPARE(feuille->titre()->text(), titreFeuille);
  QCOMPARE(feuille->boutonConfirmer()->text(), confirmer);
  // The same comment with spaces around it is given for the three actions. The confirm button is
  // then awaited, as it may stay off until there is a text.
  feuille->commentaire()->zone()->setPlainText(QStringLiteral("  motif  "));
  QTRY_VERIFY(feuille->boutonConfirmer()->isEnabled());
  feuille->boutonConfirmer()->click();
  QTRY_VERIFY(banc.ecran->resultat().has_value());
  QCOMPARE(banc.texte(QStringLiteral("titreResultat")), titre);
  QCOMPARE(banc.texte(QStringLiteral("messageResultat")), message);
  // Exactly one: none would leave the other views out of date, and two would make them load twice.
  QCOMPARE(notifications.count(), 1);
  // The result is final: the job is gone; "Retour" closes the screen.
  QVERIFY(!banc.ecran->travailAffiche());
  banc.ecran->findChild<QPushButton*>(QStringLiteral("retourResultat"))->click();
  QTRY_VERIFY(!banc.ecran);
}

// The job's single undecided point is also its last, so approving it settles the whole brief. That
// is why a sheet opens first, whereas an approval that leaves other points undecided is sent at
// once.
void TestEcranBrief::pointUniqueTexteDuDernier()
{
  Banc banc(11003);
  QTRY_VERIFY(banc.charge());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  banc.boutonPoint(11031, QStringLiteral("approuverPoint"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.feuillePoint()));
  QCOMPARE(feuille->findChild<QLabel*>(QStringLiteral("titreFormulaire"))->text(),
           QStringLiteral("approuver · Agence Sousse"));
  QCOMPARE(banc.sousTitre(feuille),
           QStringLiteral(
               "Dernier point de vente : le brief est approuvé et le travail part en file d’impression. "
               "La production est prévenue, avec le manque de Bâche 510 g."));
  // Opening the sheet must not have sent anything yet; the decision leaves with its button. An
  // approval needs no comment, so that button is on from the start.
  QVERIFY(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11031/brief/")).isEmpty());
  QVERIFY(feuille->boutonSoumettre()->isEnabled());
  QCOMPARE(feuille->boutonSoumettre()->text(), QStringLiteral("Approuver"));
  feuille->findChild<ChampTexte*>(QStringLiteral("commentairePoint"))
      ->zone()
      ->setPlainText(QStringLiteral(" vite "));
  feuille->boutonSoumettre()->click();
  QTRY_VERIFY(banc.ecran->resultat().has_value());
  const QList<RequeteRecue> envois =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11031/brief/"));
  QCOMPARE(envois.size(), 1);
  // Compared byte for byte: " vite " is trimmed, and nothing travels besides the decision and the
  // comment.
  QCOMPARE(envois[0].corps, QByteArray(R"({"decision":"approuve","commentaire":"vite"})"));
  QCOMPARE(banc.texte(QStringLiteral("titreResultat")), QStringLiteral("brief approuvé"));
  QCOMPARE(
      banc.texte(QStringLiteral("messageResultat")),
      QStringLiteral("La production est prévenue. Le travail passe à l’étape « impression » sur Roland."));
  QCOMPARE(notifications.count(), 1);
}

// One point approved, one to correct and one left, 11023. Approving this last one still sends the
// brief back, because one correction is enough to do so. The sheet has to announce it before the
// user confirms.
void TestEcranBrief::dernierPointAvecCorrection()
{
  Banc banc(11002);
  QTRY_VERIFY(banc.charge());
  // A PDF proof shows its file name, not a picture.
  QCOMPARE(banc.texte(QStringLiteral("nomFichierBat")), QStringLiteral("bat-v1.pdf"));
  QVERIFY(!banc.ecran->findChild<ImageProtegee*>());
  // The decided points show who decided, and offer to cancel.
  QVERIFY(banc.boutonPoint(11021, QStringLiteral("annulerDecision")));
  // The total stays at three, and the point to correct is counted apart from those approved.
  QCOMPARE(banc.texte(QStringLiteral("avancementPoints")),
           QStringLiteral("1 / 3 points de vente approuvés · 1 à corriger"));
  banc.boutonPoint(11023, QStringLiteral("approuverPoint"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.feuillePoint()));
  // An approval leaves the keyboard to the sheet itself, not to the comment.
  QVERIFY(Couche::de(feuille)->hasFocus());
  QVERIFY(!feuille->findChild<ChampTexte*>(QStringLiteral("commentairePoint"))->zone()->hasFocus());
  QCOMPARE(banc.sousTitre(feuille),
           QStringLiteral("Dernier point de vente : le brief retourne à Inès Gharbi pour corriger "
                          "Agence Bardo. Les points de vente approuvés le restent."));
  feuille->boutonSoumettre()->click();
  QTRY_VERIFY(banc.ecran->resultat().has_value());
  QCOMPARE(banc.texte(QStringLiteral("titreResultat")), QStringLiteral("brief renvoyé"));
  QCOMPARE(
      banc.texte(QStringLiteral("messageResultat")),
      QStringLiteral(
          "Inès Gharbi reçoit une notification avec les corrections de Agence Bardo. Les points de vente "
          "approuvés le restent ; le travail revient à l’étape « brief d’impression »."));
  // Read again from the server, so the announced step is compared with the real status and not
  // just with the screen's own text.
  QCOMPARE(attendre(tenzal_->travail(11002)).statut, QStringLiteral("brief"));
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("ecran_brief_resultat")).isEmpty());
}

void TestEcranBrief::approbationNonDerniereEnPlace()
{
  Banc banc(11001);
  QTRY_VERIFY(banc.charge());
  // Kept to prove that the content is updated and not rebuilt, which could lose the scroll
  // position. The number of loads is kept for the same purpose: it must not grow.
  QWidget* vue = banc.ecran->chargeur()->vue();
  const qsizetype chargements =
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/11001/")).size();
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  banc.boutonPoint(11011, QStringLiteral("approuverPoint"))->click();
  // Sent at once, without a sheet; the row's buttons wait meanwhile.
  QVERIFY(banc.ecran->occupe());
  QVERIFY(!banc.boutonPoint(11012, QStringLiteral("approuverPoint"))->isEnabled());
  QVERIFY(!banc.ecran->findChild<QPushButton*>(QStringLiteral("renvoyerBrief"))->isEnabled());
  QVERIFY(!banc.ecran->findChild<QPushButton*>(QStringLiteral("refuserBrief"))->isEnabled());
  QTRY_COMPARE(banc.message(), QStringLiteral("Point de vente « Agence Lac » approuvé"));
  QVERIFY(!banc.feuillePoint());
  const QList<RequeteRecue> envois =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11011/brief/"));
  QCOMPARE(envois.size(), 1);
  // Without a sheet there is no comment, and the key is left out rather than sent empty.
  QCOMPARE(envois[0].corps, QByteArray(R"({"decision":"approuve"})"));
  // The job answered replaces the shown one, in place and without a reload.
  QVERIFY(!banc.ecran->occupe());
  QCOMPARE(banc.ecran->chargeur()->vue(), vue);
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/11001/")).size(), chargements);
  QCOMPARE(banc.ecran->travailAffiche()->points_de_vente[0].brief_decision, QStringLiteral("approuve"));
  // The approved row now offers to cancel, while the undecided ones and the bottom bar become
  // usable again.
  QVERIFY(banc.boutonPoint(11011, QStringLiteral("annulerDecision")));
  QVERIFY(banc.boutonPoint(11012, QStringLiteral("approuverPoint"))->isEnabled());
  QVERIFY(banc.ecran->findChild<QPushButton*>(QStringLiteral("renvoyerBrief"))->isEnabled());
  // Only the beginning is compared, since what comes after the name is not fixed by this test.
  QVERIFY(banc.decision(11011)
              ->findChild<QLabel*>(QStringLiteral("decisionFaite"))
              ->text()
              .startsWith(QStringLiteral("Approuvé par Salma Ben Ameur ")));
  QCOMPARE(banc.texte(QStringLiteral("avancementPoints")), QStringLiteral("1 / 3 points de vente approuvés"));
  QCOMPARE(notifications.count(), 1);
  // Two points are still undecided, so the brief is not settled and the screen must stay on the
  // job.
  QVERIFY(!banc.ecran->resultat());
}

// Cancelling is sent at once, with no question and no comment. It is an ordinary decision whose
// value is "en_attente", and it brings back the row's approve button.
void TestEcranBrief::annulationSansFeuille()
{
  Banc banc(11002);
  QTRY_VERIFY(banc.charge());
  banc.boutonPoint(11021, QStringLiteral("annulerDecision"))->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Décision sur « Agence Bardo » annulée"));
  QVERIFY(!banc.feuillePoint());
  QVERIFY(banc.boutonPoint(11021, QStringLiteral("approuverPoint")));
  QCOMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11021/brief/"))[0].corps,
      QByteArray(R"({"decision":"en_attente"})"));
}

void TestEcranBrief::correctionCommentaireObligatoire()
{
  // A point sent back while others are undecided: the sheet, its text, a required comment.
  Banc banc(11001);
  QTRY_VERIFY(banc.charge());
  // Unlike an approval, a correction opens the sheet even when other points are undecided, because
  // it needs a comment. The text says when the brief will go back, since this decision alone does
  // not send it.
  banc.boutonPoint(11012, QStringLiteral("corrigerPoint"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.feuillePoint()));
  QCOMPARE(feuille->findChild<QLabel*>(QStringLiteral("titreFormulaire"))->text(),
           QStringLiteral("à corriger · Agence Marsa"));
  QCOMPARE(banc.sousTitre(feuille),
           QStringLiteral("Le brief retournera à Inès Gharbi quand chaque point de vente sera "
                          "décidé. Les points de vente approuvés le restent."));
  QPushButton* confirmer = feuille->boutonSoumettre();
  QCOMPARE(confirmer->text(), QStringLiteral("Renvoyer pour correction"));
  QVERIFY(!confirmer->isEnabled());
  QPlainTextEdit* zone = feuille->findChild<ChampTexte*>(QStringLiteral("commentairePoint"))->zone();
  QTRY_VERIFY(zone->hasFocus());
  // Real key presses, which arrive because the field has the focus. Spaces alone must not unlock
  // the button; the next keys do. The field then holds "   logo trop bas ", and the body must
  // carry it trimmed at both ends.
  QTest::keyClicks(zone, QStringLiteral("   "));
  QVERIFY(!confirmer->isEnabled());
  QTest::keyClicks(zone, QStringLiteral("logo trop bas "));
  QVERIFY(confirmer->isEnabled());
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("ecran_brief_feuille_point")).isEmpty());
  confirmer->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Point de vente « Agence Marsa » à corriger"));
  QCOMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11012/brief/"))[0].corps,
      QByteArray(R"({"decision":"a_corriger","commentaire":"logo trop bas"})"));
  // The message can appear while the sheet is still closing, hence a separate wait.
  QTRY_VERIFY(!banc.feuillePoint());
  QCOMPARE(banc.texte(QStringLiteral("avancementPoints")),
           QStringLiteral("0 / 3 points de vente approuvés · 1 à corriger"));
}

void TestEcranBrief::echecDansLaFeuille()
{
  Banc banc(11003);
  QTRY_VERIFY(banc.charge());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  // The answer has a "decision" entry beside the detail, and the sheet must show the detail alone.
  // It is scripted before the click, though it serves when the sheet is confirmed.
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/points-de-vente/11031/brief/", "statut": 400, "json": {"detail": "Le stock a changé.", "decision": ["x"]}}])"));
  banc.boutonPoint(11031, QStringLiteral("approuverPoint"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.feuillePoint()));
  QPlainTextEdit* zone = feuille->findChild<ChampTexte*>(QStringLiteral("commentairePoint"))->zone();
  zone->setPlainText(QStringLiteral("à garder"));
  feuille->boutonSoumettre()->click();
  QLabel* erreur = feuille->findChild<QLabel*>(QStringLiteral("texteErreur"));
  // The error appears inside the sheet, next to the text to correct, and not in the message bar.
  // The comment is kept and the button comes back with its first label, so the user can try again
  // at once.
  QTRY_COMPARE(erreur->text(), QStringLiteral("Le stock a changé."));
  QVERIFY(erreur->isVisibleTo(feuille));
  QCOMPARE(zone->toPlainText(), QStringLiteral("à garder"));
  QVERIFY(feuille->boutonSoumettre()->isEnabled());
  QCOMPARE(feuille->boutonSoumettre()->text(), QStringLiteral("Approuver"));
  // A refusal changes nothing on the server, so the other views must not be told to load again.
  QCOMPARE(notifications.count(), 0);
  QVERIFY(!banc.ecran->resultat());
}

// With no sheet open, the refusal has to go to the message bar. The row must be usable again, and
// the point must still be "en_attente": the screen shows a decision once the server has accepted
// it, not before.
void TestEcranBrief::echecSansFeuille()
{
  Banc banc(11001);
  QTRY_VERIFY(banc.charge());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/points-de-vente/11011/brief/", "statut": 400, "json": {"detail": "Ce brief n’attend plus de décision."}}])"));
  banc.boutonPoint(11011, QStringLiteral("approuverPoint"))->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Ce brief n’attend plus de décision."));
  QVERIFY(!banc.ecran->occupe());
  QVERIFY(banc.boutonPoint(11011, QStringLiteral("approuverPoint"))->isEnabled());
  QCOMPARE(banc.ecran->travailAffiche()->points_de_vente[0].brief_decision, QStringLiteral("en_attente"));
  QCOMPARE(notifications.count(), 0);
}

void TestEcranBrief::fermeAvantLaReponseNotifie()
{
  // The server decides after the screen was closed: the other views still hear of it, and
  // nothing is shown.
  Banc banc(11001);
  QTRY_VERIFY(banc.charge());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  // The 400 ms delay leaves time to close the screen between the request and its answer. The body
  // is a minimal job, enough to be read as a success.
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/points-de-vente/11011/brief/", "delai": 400, "json": {"id": 11001, "statut": "brief_a_approuver", "client": {"id": 11190, "nom": "Banque Atlas"}}}])"));
  banc.boutonPoint(11011, QStringLiteral("approuverPoint"))->click();
  // Waits for the server to have the request before going back. Closing earlier could test a
  // decision that was never sent.
  QTRY_VERIFY(
      !requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11011/brief/")).isEmpty());
  banc.navigateur->depiler();
  // The screen must really be destroyed, not just covered, since the case is an answer that finds
  // no screen.
  QTRY_VERIFY(!banc.ecran);
  QTRY_COMPARE(notifications.count(), 1);
  QVERIFY(attendreReponsesScriptees(*serveur_)); // the slow answer has come and been taken in
  // Counted again once the slow answer has been handled, to catch a second notification arriving
  // late.
  QCOMPARE(notifications.count(), 1);
  QVERIFY(banc.message().isEmpty());
}

// The comment is filled in first, so that the sheet has something to send: cancelling must drop
// it, with no request, no notification and no message.
void TestEcranBrief::feuilleAnnuleeNeFaitRien()
{
  Banc banc(11001);
  QTRY_VERIFY(banc.charge());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  banc.boutonPoint(11013, QStringLiteral("corrigerPoint"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.feuillePoint()));
  feuille->findChild<ChampTexte*>(QStringLiteral("commentairePoint"))
      ->zone()
      ->setPlainText(QStringLiteral("abandon"));
  feuille->boutonAnnuler()->click();
  QTRY_VERIFY(!banc.feuillePoint());
  QVERIFY(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("points-de-vente/11013/brief/")).isEmpty());
  QCOMPARE(notifications.count(), 0);
  // The row still has its button, so the point has remained undecided.
  QVERIFY(banc.boutonPoint(11013, QStringLiteral("corrigerPoint")));
  QVERIFY(banc.message().isEmpty());
}

// Calls the text functions directly on jobs from the server, without a screen. 11006 has no
// shortage, machine or designer, while 11001 has all three, so each optional part is seen both
// absent and present.
void TestEcranBrief::textesSansManqueNiMachine()
{
  const Travail t = attendre(tenzal_->travail(11006));
  const TextesFeuille f = EcranBrief::textesFeuille(t, QStringLiteral("approuver_brief"));
  QCOMPARE(*f.aide, QStringLiteral("Le travail part en file d’impression. La production est prévenue."));
  QCOMPARE(*f.exemple, QStringLiteral("Ex. : imprimer en priorité"));
  const TextesFeuille r = EcranBrief::textesFeuille(t, QStringLiteral("renvoyer_brief"));
  // With no designer on the job, a general term takes the place of the name and the sentence stays
  // complete.
  QCOMPARE(*r.aide, QStringLiteral(
                        "Le brief retourne à L'infographie, qui reçoit une notification avec votre motif."));
  const Travail manque = attendre(tenzal_->travail(11001));
  const TextesFeuille m = EcranBrief::textesFeuille(manque, QStringLiteral("approuver_brief"));
  // When a material is short, the example proposes ordering it instead of the general hint, and
  // the help below names it too.
  QCOMPARE(*m.exemple, QStringLiteral("Ex. : commander Bâche 510 g avant l’impression"));
  QCOMPARE(*m.aide,
           QStringLiteral("Le travail part en file d’impression. La production est prévenue, avec le manque "
                          "de Bâche 510 g."));
  // With two machines the names are joined by "et". With none, the whole ending from "sur" on is
  // dropped, as the approval of 11006 shows in decisionEntiere.
  QCOMPARE(EcranBrief::_approuve(manque).message,
           QStringLiteral(
               "La production est prévenue. Le travail passe à l’étape « impression » sur Latex et Roland."));
}

// The row's name ends up in the image's file name, so it must be unique and usable as one.
void TestEcranBrief::captures_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<int>("largeur");
  QTest::newRow("par_point_1280") << qint64(11001) << 1280;
  QTest::newRow("par_point_900") << qint64(11001) << 900;
  QTest::newRow("decide_1280") << qint64(11002) << 1280;
  QTest::newRow("deja_decide_900") << qint64(11004) << 900;
}

void TestEcranBrief::captures()
{
  QFETCH(qint64, id);
  QFETCH(int, largeur);
  Banc banc(id, {largeur, 1300});
  QTRY_VERIFY(banc.charge());
  // Of these jobs only 11001 has a picture as proof: 11002 has a PDF and 11004 none. Where there
  // is one, the capture waits until it is displayed, or it would show the box still loading.
  if (auto* image = banc.ecran->findChild<ImageProtegee*>(QStringLiteral("imageBat")))
    QTRY_VERIFY(image->etat() == ImageProtegee::Etat::image);
  QTest::qWait(100);
  QVERIFY(
      !capturer(&banc.fenetre, QStringLiteral("ecran_brief_") + QString::fromUtf8(QTest::currentDataTag()))
           .isEmpty());
}

QTEST_MAIN(TestEcranBrief)
#include "test_ecran_brief.moc"
