// The job screen against the local server's job fixtures (8001-8010): loading and the latest
// answer winning, the menu, the comment sheet, the action frame, the sections, proofs, brief
// documents and subcontracting, and captures at two widths.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "widgets/bat.h"
#include "ecrans/travaux/cadre_action.h"
#include "widgets/documents_brief.h"
#include "widgets/message_vocal.h"
#include "widgets/sections_travail.h"
#include "widgets/sous_traitance.h"
#include "ecrans/travaux/travaux.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/dialogues_test.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/lanceur_test.h"
#include "support/serveur_test.h"
#include "widgets/actions_flux.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The requests of a method and path (without query).
QList<RequeteRecue> requetes(ServeurTest& s, const QString& methode, const QString& chemin)
{
  // The query is cut at "?" and the rest is compared whole, so the caller gives the path after
  // /api/v1/ with its final slash. "travaux/8001/" therefore counts loads of the job but not
  // "travaux/8001/commentaires/". The server's order is kept, so first() is the earliest match in
  // its list.
  QList<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && q.chemin.split(u'?').first() == QStringLiteral("/api/v1/") + chemin)
      r << q;
  return r;
}

// One job screen in its own window, opened on construction and taken down when the test function
// returns, including on a failed check. Every load goes through the event loop, so a test waits
// for charge() before it reads the job or looks for the widgets that show it.
struct Banc {
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  // Becomes null by itself when the screen is destroyed, so charge() answers false instead of
  // reading a dead object.
  QPointer<EcranTravail> ecran;

  explicit Banc(qint64 id, QSize taille = {1280, 800}) : fenetre(taille)
  {
    // The navigator is placed in the window before the page is pushed, and the window is shown
    // last, with its page already in the stack.
    fenetre.poser(navigateur);
    // The page builds its content through this function, which is how the bench gets hold of the
    // screen. It captures this, so a Banc must stay where it was built and not be copied or moved.
    navigateur->pousser(new PageTenzal([this, id](QWidget* parent) {
      ecran = new EcranTravail(id, parent);
      return ecran.data();
    }));
    fenetre.montrer();
  }
  ~Banc()
  {
    // Requests are ended while the window, the navigator and the screen still exist, since members
    // are destroyed only after this body. They are ended a second time once the pages are popped
    // and the posted events delivered, because either step can start or release more work.
    terminerRequetes();
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
    terminerRequetes();
  }
  // Tells whether a job is held, not whether the last load succeeded: it stays true after a failed
  // reload, which echecUlterieurGardeLeTravail relies on.
  bool charge() const { return ecran && ecran->travailAffiche().has_value(); }
  // Searches the whole tree under the screen by exact object name and gives null when nothing
  // matches, so tests also use it to prove that a widget is absent. The screen itself must exist.
  // Sheets and the message bar are looked up from the window instead.
  template <typename T> T* trouver(const QString& nom) const { return ecran->findChild<T*>(nom); }
  // The texts of the visible labels named so, in order.
  QStringList textes(const QString& nom) const
  {
    QStringList r;
    // isVisibleTo asks whether the label would show if the screen did, so a label in a hidden
    // block is left out whatever the state of the window itself.
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
      if (l->isVisibleTo(ecran))
        r << l->text();
    return r;
  }
  QString message() const
  {
    // An empty text means that no bar exists or that it says nothing. Tests wait on this value,
    // since messages come after an answer from the server.
    BarreMessage* b = fenetre.findChild<BarreMessage*>();
    return b ? b->texte() : QString();
  }
};

QStringList valeurs(const QList<EcranTravail::EntreeMenu>& entrees)
{
  // Separators become "|" so that one list comparison checks the entries, their order and the
  // place of each separator.
  QStringList r;
  for (const auto& e : entrees)
    r << (e.separateur() ? QStringLiteral("|") : e.valeur);
  return r;
}

} // namespace

// Runs the job screen against one local server kept for the whole run, while the client, session
// and API objects are rebuilt for each test function and data row. The screen reaches them through
// the global services(), so they must be set before a Banc is built and outlive it. Most tests
// open a Banc, wait for the job, act through the widgets, then check both what is shown and which
// requests the server received. Scripted answers stand in for failures and delays, and where they
// are set relative to the load decides which request gets them.
class TestEcranTravail : public QObject {
  Q_OBJECT

  QTemporaryDir maison_;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    QVERIFY(maison_.isValid());
    // Home and configuration point into a temporary folder, so that saved documents land there and
    // not in the user's own folders. documentsBrief reads them back from maison_.
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    // Qt on Linux reads this file to find the Downloads and Documents folders. The accented name
    // gives a folder that is not the default, and the messages checked in documentsBrief quote it.
    QFile dirs(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    dirs.close();
    // The folder is created before TMPDIR names it, because Qt does not create the temporary
    // folder itself.
    QDir().mkpath(maison_.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", maison_.filePath(QStringLiteral("tmp")).toUtf8());
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // QTest calls this before each test function and each data row. Tests change jobs on the shared
  // server: majPlusRecenteQueLesChargements moves 8007 past its step, yet the later row of cadre
  // expects 8007 with its "BAT prêt" box, so the state must be put back each time.
  void init()
  {
    serveur_->reinitialiser();
    connecter(QStringLiteral("demo"));
  }
  void cleanup()
  {
    // Widgets go first, while the services they may use still exist. Then the global pointers are
    // emptied before their objects are destroyed, and the client goes last because the session and
    // the API object were built on it.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_.reset();
  }

  void fixturesLisibles();
  void chargementPuisErreur();
  void echecUlterieurGardeLeTravail();
  void derniereReponseGagne();
  void majPlusRecenteQueLesChargements();
  void menu_data();
  void menu();
  void commentaireEnChargement();
  void commentaireVideDesactive();
  void commentaireRefuse();
  void plaques_data();
  void plaques();
  void cadre_data();
  void cadre();
  void batPretCocheEtEnvoie();
  void demarrerImpressionAbandonnee();
  void actionDirecteUneSeuleFois();
  void enTete();
  void elements();
  void historiqueOrdonne();
  void historiqueMisAJourEnPlace();
  void elementsMisAJourEnPlace();
  void actualisationGardeSaisieEtFocus();
  void depotBat_data();
  void depotBat();
  void depotBatEchecGardeLaNote();
  void documentsBrief();
  void sousTraitanceResumes();
  void changements_data();
  void changements();
  void coutVideEnvoyeNull();
  void enregistreMaisRechargementEchoue();
  void captures_data();
  void captures();

private:
  // Takes down the previous objects in the same order as cleanup, so it can be called with a
  // session already open. Replacing client_ first would destroy the client under the session and
  // API object that refer to it.
  void connecter(const QString& identifiant)
  {
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // Holds plain pointers and owns nothing: the unique_ptr members below keep the objects alive,
    // so this must be emptied before they are reset. The third service is left null in these
    // tests.
    services() = Services{session_.get(), tenzal_.get(), nullptr};
    // The password comes from the environment of the test run; with the variable unset, an empty
    // one is sent. attendre blocks until the sign-in ends, so tests start with the session open.
    attendre(session_->connecter(identifiant, QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }

  // Members are destroyed from the last to the first, so this order lets the API object, the
  // session and the client go before the server they talk to.
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

// Reads each job without any screen. A failure here points at the fixtures or their parsing,
// before the screen tests that depend on them.
void TestEcranTravail::fixturesLisibles()
{
  for (qint64 id = 8001; id <= 8010; ++id) {
    const Travail t = attendre(tenzal_->travail(id));
    QCOMPARE(t.id, id);
  }
  // Facts that other tests build on: version 2 is why depotBat expects the next deposit to be v3,
  // and the voice instruction is why actualisationGardeSaisieEtFocus finds a player.
  const Travail t = attendre(tenzal_->travail(8001));
  QCOMPARE(t.dernierBat()->version, qint64(2));
  QVERIFY(t.instructions_pose_vocal.has_value());
}

void TestEcranTravail::chargementPuisErreur()
{
  // The first load fails: the error panel; "Réessayer" shows the spinner then the job.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8001/", "statut": 500, "json": {"detail": "Panne."}}])"));
  // The script is set before the bench, because building it opens the screen and starts the first
  // load. The entry serves one request, so the load asked by the button gets the normal answer.
  Banc banc(8001);
  // Checked at once, without waiting: the spinner must be there before the event loop has had a
  // chance to bring the answer.
  QVERIFY(banc.trouver<QWidget>(QStringLiteral("attenteTravail"))->isVisible());
  QTRY_VERIFY(banc.ecran->erreurAffichee());
  auto* erreur = banc.trouver<ErreurChargement>(QStringLiteral("erreurTravail"));
  QVERIFY(erreur && erreur->isVisible());
  QPushButton* reessayer = erreur->findChild<QPushButton*>();
  QVERIFY(reessayer);
  reessayer->click();
  QTRY_VERIFY(banc.charge());
  QVERIFY(!banc.ecran->erreurAffichee());
  QVERIFY(banc.trouver<QWidget>(QStringLiteral("defilementTravail"))->isVisible());
  QCOMPARE(banc.ecran->findChild<BarreDetail*>()->findChild<QLabel*>()->text().isEmpty(), false);
}

void TestEcranTravail::echecUlterieurGardeLeTravail()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  // Set only once the first load is done, so the failure falls on the reload started by the next
  // line.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8001/", "statut": 500, "json": {"detail": "Panne."}}])"));
  actualisation().notifier();
  QTRY_VERIFY(!banc.message().isEmpty());
  // With a job already on screen, a failed load is told in the message bar only. The full error
  // panel is for a screen that has nothing to show, as in chargementPuisErreur.
  QVERIFY(banc.fenetre.findChild<BarreMessage*>()->erreur());
  QVERIFY(banc.charge());
  QVERIFY(!banc.ecran->erreurAffichee());
  QCOMPARE(banc.ecran->travailAffiche()->titre, QStringLiteral("Vitrophanie agence Lac"));
}

void TestEcranTravail::derniereReponseGagne()
{
  // A slow first answer that ends after a later load does not replace it.
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/travaux/8007/", "delai": 700, "json": {"id": 8007, "reference": "TZ-8007", "titre": "Ancien", "statut": "bat_production", "statut_libelle": "BAT", "numero_etape": 5, "client": {"id": 1, "nom": "X"}}}])"));
  Banc banc(8007);
  // Without this wait the second load could reach the server first and take the slow answer, and
  // the test would no longer cover the crossing of the two.
  QTRY_COMPARE(serveur_->etatScript().enCours, 1); // the slow answer goes to the first load
  // The load is started without waiting for it, and the cast says that dropping the returned value
  // is intended.
  static_cast<void>(banc.ecran->_charger());
  QTRY_VERIFY(banc.charge());
  // "Travail 8007" is the fixture's title and "Ancien" the scripted one, so the title tells which
  // of the two answers is on screen. It is read twice: once when the second load is in, and again
  // after the slow answer has ended.
  QCOMPARE(banc.ecran->travailAffiche()->titre, QStringLiteral("Travail 8007"));
  QVERIFY(attendreReponsesScriptees(*serveur_)); // the late answer has come and been taken in
  QCOMPARE(banc.ecran->travailAffiche()->titre, QStringLiteral("Travail 8007"));
}

void TestEcranTravail::majPlusRecenteQueLesChargements()
{
  // A refresh asked before an action and answered after it must not bring back the old step.
  Banc banc(8007);
  QTRY_VERIFY(banc.charge());
  // The entry has a delay but no body or status, so the load gets the job's ordinary answer, only
  // 600 ms late.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8007/", "delai": 600}])"));
  const Travail avant = *banc.ecran->travailAffiche();
  static_cast<void>(banc.ecran->_charger()); // answered late, with the old step
  QTRY_COMPARE(serveur_->etatScript().enCours, 1);
  // The transition is sent directly and its result handed to _maj, which is how the test places
  // the update between the load's request and its answer.
  const Travail apres = attendre(tenzal_->transition(8007, QStringLiteral("bat_pret")));
  banc.ecran->_maj(apres);
  // Checked before and after the late answer: the first check proves that _maj took effect, the
  // second that the older load did not undo it. Applying answers simply in order of arrival would
  // fail the second one.
  QCOMPARE(banc.ecran->travailAffiche()->statut, apres.statut);
  QVERIFY(attendreReponsesScriptees(*serveur_));
  QCOMPARE(banc.ecran->travailAffiche()->statut, apres.statut);
  QVERIFY(!banc.trouver<CaseBatPret>(QStringLiteral("caseBatPret")));
}

// The expected list uses the notation of valeurs, with "|" for a separator. The rows vary what the
// job has: elements bring the brief entries, and a separator stands only between groups that have
// something in them.
void TestEcranTravail::menu_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QStringList>("attendu");
  QTest::newRow("preuve, éléments, retours et annulation")
      << qint64(8001) << QStringList{"modifier", "commentaire", "|", "brief_pdf", "brief_excel", "|", "revenir", "annuler"};
  // Job 8009 has nothing after the brief group, so no separator may trail at the end of the list.
  QTest::newRow("éléments sans retour ni action de menu : un séparateur")
      << qint64(8009) << QStringList{"modifier", "commentaire", "|", "brief_pdf", "brief_excel"};
  QTest::newRow("aucun élément : ni brief ni séparateur") << qint64(8006) << QStringList{"commentaire", "reouvrir"};
  QTest::newRow("travail clos : jamais modifier")
      << qint64(8005) << QStringList{"commentaire", "bon_livraison", "|", "brief_pdf", "brief_excel", "|", "revenir", "reouvrir"};
}

// Checks the list computed by the screen, then the QMenu really opened from it, so that neither
// can drift from the other.
void TestEcranTravail::menu()
{
  QFETCH(qint64, id);
  QFETCH(QStringList, attendu);
  Banc banc(id);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(valeurs(banc.ecran->entreesMenu()), attendu);
  // The menu shows the same entries, the danger ones flagged.
  banc.ecran->boutonMenu()->click();
  // The pointer is assigned inside the wait, so the search runs again until the menu exists. The
  // doubled brackets mark the assignment as intended.
  QMenu* menu = nullptr;
  QTRY_VERIFY((menu = banc.ecran->findChild<QMenu*>(QStringLiteral("menuPlusDActions"))));
  QStringList vus;
  // Each action carries its entry's value in data(), which is compared instead of the visible
  // label.
  for (QAction* a : menu->actions())
    vus << (a->isSeparator() ? QStringLiteral("|") : a->data().toString());
  QCOMPARE(vus, attendu);
  // Only rows whose list contains "annuler" reach this check, here job 8001; for the others the
  // loop finds nothing to verify.
  for (QAction* a : menu->actions())
    if (a->data().toString() == u"annuler")
      QVERIFY(a->property("danger").toBool());
  // Closed before the bench goes, since an open popup would keep the input grabbed.
  menu->close();
}

void TestEcranTravail::commentaireEnChargement()
{
  // While loading the menu holds only the comment, and a comment can be posted.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8001/", "delai": 1500, "statut": 500, "json": {"detail": "Lent."}}])"));
  // The only scripted load is both slow and failing, so the job seen at the end cannot come from
  // it: it has to come from what follows the posted comment.
  Banc banc(8001);
  // Read straight after construction, while the answer is still on its way; no wait may be put
  // before it.
  QCOMPARE(valeurs(banc.ecran->entreesMenu()), QStringList{"commentaire"});
  banc.ecran->_choisir(QStringLiteral("commentaire"));
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.fenetre.findChild<Formulaire*>(QStringLiteral("feuilleCommentaire"))));
  QCOMPARE(Couche::de(feuille)->forme(), Couche::Forme::Feuille);
  auto* champ = feuille->findChild<ChampTexte*>(QStringLiteral("message"));
  // The sheet gives its field the focus a little after it appears. Waiting for it checks that
  // behaviour and keeps the typing from starting too early.
  QTRY_VERIFY(champ->zone()->hasFocus());
  QTest::keyClicks(champ->zone(), QStringLiteral("  Fichiers OK  "));
  QVERIFY(feuille->boutonSoumettre()->isEnabled());
  feuille->boutonSoumettre()->click();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/commentaires/")).size(), 1);
  const RequeteRecue q = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/commentaires/")).first();
  // The spaces typed on both sides are gone from the body: "  Fichiers OK  " is sent as "Fichiers
  // OK".
  QCOMPARE(q.corps, QByteArray(R"({"message":"Fichiers OK"})"));
  QTRY_COMPARE(banc.message(), QStringLiteral("Commentaire ajouté à l’historique"));
  QVERIFY(banc.charge());
  // The history is ordered newest first, so the comment just posted has to be its first entry.
  QCOMPARE(SectionHistorique::_texte(SectionHistorique::ordonnes(banc.ecran->travailAffiche()->historique).first()),
           QStringLiteral("« Fichiers OK »"));
}

void TestEcranTravail::commentaireVideDesactive()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  banc.trouver<QPushButton>(QStringLiteral("commenter"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.fenetre.findChild<Formulaire*>(QStringLiteral("feuilleCommentaire"))));
  auto* champ = feuille->findChild<ChampTexte*>(QStringLiteral("message"));
  // Spaces alone count as empty, in line with the trimming checked in commentaireEnChargement: the
  // message would have nothing left to send.
  QTest::keyClicks(champ->zone(), QStringLiteral("   "));
  QVERIFY(!feuille->boutonSoumettre()->isEnabled());
  feuille->boutonAnnuler()->click();
  QTRY_VERIFY(!banc.fenetre.findChild<Formulaire*>(QStringLiteral("feuilleCommentaire")));
  // Proving that nothing was sent needs a pause until the requests have settled; without it the
  // check could run before an unwanted POST arrived.
  QVERIFY(attendreRepos());
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/commentaires/")).isEmpty());
}

// A comment the server refuses: its message in red, the job as shown, nothing loaded again.
void TestEcranTravail::commentaireRefuse()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  const QString titre = banc.ecran->travailAffiche()->titre;
  // The number of loads so far is kept as the reference. The exact path leaves out the comment's
  // own POST, and the number must be the same after the refusal.
  const qsizetype chargements =
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8001/")).size();
  // The pattern names the comment path only, so a reload of the job would still succeed and be
  // counted rather than be hidden by the refusal.
  serveur_->scripter(QByteArray(
      R"([{"chemin": ".*/travaux/8001/commentaires/", "statut": 400, "json": {"detail": "Message trop long."}}])"));
  banc.trouver<QPushButton>(QStringLiteral("commenter"))->click();
  Formulaire* feuille = nullptr;
  QTRY_VERIFY((feuille = banc.fenetre.findChild<Formulaire*>(QStringLiteral("feuilleCommentaire"))));
  auto* champ = feuille->findChild<ChampTexte*>(QStringLiteral("message"));
  QTest::keyClicks(champ->zone(), QStringLiteral("Fichiers OK"));
  feuille->boutonSoumettre()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Message trop long."));
  QVERIFY(banc.fenetre.findChild<BarreMessage*>()->erreur());
  QCOMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/commentaires/")).size(),
           1);
  // The scripted answer must be fully taken in before loads are counted, or a reload it set off
  // could come just after the check.
  QVERIFY(attendreReponsesScriptees(*serveur_));
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8001/")).size(), chargements);
  QVERIFY(banc.charge());
  QCOMPARE(banc.ecran->travailAffiche()->titre, titre);
  QVERIFY(!banc.ecran->erreurAffichee());
}

// The rule is about position: the expected text counts only at the start of a reason. 8003 has it
// there and gives true, 8004 has it further on and gives false, and 8001 has no finishing action
// to look at.
void TestEcranTravail::plaques_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("attendu");
  QTest::newRow("raison qui commence par le texte") << qint64(8003) << true;
  QTest::newRow("texte plus loin dans la raison") << qint64(8004) << false;
  QTest::newRow("sans action de finition") << qint64(8001) << false;
}

void TestEcranTravail::plaques()
{
  QFETCH(qint64, id);
  QFETCH(bool, attendu);
  // Called on the job alone, without opening a screen, as the answer depends only on the job's
  // data.
  QCOMPARE(EcranTravail::_plaquesASaisir(attendre(tenzal_->travail(id))), attendu);
}

// Each row gives the whole expected content of the frame for one job: the instruction, the
// reasons, the button labels in order, then whether the complete button, the deposit and the box
// are there.
void TestEcranTravail::cadre_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<QString>("consigne");
  QTest::addColumn<QStringList>("raisons");
  QTest::addColumn<QStringList>("boutons");
  QTest::addColumn<bool>("completer");
  QTest::addColumn<bool>("depot");
  QTest::addColumn<bool>("caseBatPret");
  QTest::newRow("raison partagée listée une fois, raison secondaire jamais")
      << qint64(8002) << true << QStringLiteral("Complétez le brief d’impression puis envoyez-le à la direction.")
      << QStringList{"▲ Renseignez l’emplacement des fichiers.", "▲ Choisissez la matière de chaque élément."}
      << QStringList{"Envoyer le brief", "Renvoyer le BAT", "Sans BAT…"} << true << false << false;
  // The same action on two jobs: as the primary action of 8007 it is a box to tick and no button,
  // and as a secondary action of 8008 it becomes the button "BAT prêt…" with no box.
  QTest::newRow("BAT prêt primaire : la case")
      << qint64(8007) << true
      << QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le client.")
      << QStringList{} << QStringList{} << false << false << true;
  QTest::newRow("BAT prêt secondaire : un bouton avec …")
      << qint64(8008) << true
      << QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le client.")
      << QStringList{} << QStringList{"BAT prêt…"} << false << false << false;
  // The deposit stays offered although a signed photo is already there, since depositing again
  // replaces it; only the instruction changes, to ask for the confirmation. Compare the next row,
  // where the photo is still to come.
  QTest::newRow("BAT client : le dépôt et la consigne de confirmation")
      << qint64(8001) << true << QStringLiteral("La photo du BAT signé est déposée : confirmez la signature du client.")
      << QStringList{} << QStringList{"BAT signé", "Corrections du client…"} << false << true << false;
  QTest::newRow("seulement des actions secondaires, style vide compris")
      << qint64(8010) << true
      << QStringLiteral(
             "Le BAT est imprimé : faites-le signer par le client, puis déposez la photo du BAT signé.")
      << QStringList{} << QStringList{"Corrections du client…", "Relancer le client…"} << false << true
      << false;
  // Reopening is offered by the menu and does not justify a frame. The remaining columns are only
  // fillers here, because cadre() returns as soon as the frame is found hidden.
  QTest::newRow("seulement rouvrir : pas de cadre") << qint64(8006) << false << QString() << QStringList{}
                                                    << QStringList{} << false << false << false;
  QTest::newRow("impression : machines distinctes")
      << qint64(8009) << true
      << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression sur Solvant et Latex.")
      << QStringList{} << QStringList{"Démarrer l’impression…"} << false << false << false;
}

void TestEcranTravail::cadre()
{
  QFETCH(qint64, id);
  QFETCH(bool, visible);
  QFETCH(QString, consigne);
  QFETCH(QStringList, raisons);
  QFETCH(QStringList, boutons);
  QFETCH(bool, completer);
  QFETCH(bool, depot);
  QFETCH(bool, caseBatPret);
  Banc banc(id);
  QTRY_VERIFY(banc.charge());
  // isVisibleTo compares with the screen rather than with the window, so the result does not
  // depend on when the window is really displayed.
  QCOMPARE(banc.ecran->cadre()->isVisibleTo(banc.ecran), visible);
  if (!visible)
    return;
  // Comparing with a list of one also proves that the instruction is shown only once.
  QCOMPARE(banc.textes(QStringLiteral("consigne")), QStringList{consigne});
  QCOMPARE(banc.textes(QStringLiteral("raison")), raisons);
  QStringList vus;
  // Only names starting with "action_" are transitions. The prefix keeps other buttons found under
  // the same parent out of the list.
  for (QPushButton* b : banc.trouver<QWidget>(QStringLiteral("actionsCadre"))->findChildren<QPushButton*>())
    if (b->objectName().startsWith(u"action_"))
      vus << b->text();
  QCOMPARE(vus, boutons);
  // Existence is compared, not visibility: a widget that does not suit the job must not have been
  // built at all.
  QCOMPARE(banc.trouver<QPushButton>(QStringLiteral("completerTravail")) != nullptr, completer);
  QCOMPARE(banc.trouver<DepotBat>(QStringLiteral("depotBat")) != nullptr, depot);
  QCOMPARE(banc.trouver<CaseBatPret>(QStringLiteral("caseBatPret")) != nullptr, caseBatPret);
}

void TestEcranTravail::batPretCocheEtEnvoie()
{
  Banc banc(8007);
  QTRY_VERIFY(banc.charge());
  CaseBatPret* boite = banc.trouver<CaseBatPret>(QStringLiteral("caseBatPret"));
  QVERIFY(!boite->caseACocher()->isChecked());
  // mouseClick aims at the middle of the whole widget, not at the small check box, so this proves
  // that the surrounding area can be clicked too.
  QTest::mouseClick(boite, Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8007/transitions/bat_pret/")).size(), 1);
  // The server moved the job on: the box goes with the step.
  QTRY_VERIFY(!banc.trouver<CaseBatPret>(QStringLiteral("caseBatPret")));
  // Read once the box has gone, which is the sign that the server's answer was applied. The job
  // has gone from the step of the box to "bat_client".
  QCOMPARE(banc.ecran->travailAffiche()->statut, QStringLiteral("bat_client"));
}

void TestEcranTravail::demarrerImpressionAbandonnee()
{
  Banc banc(8009);
  QTRY_VERIFY(banc.charge());
  banc.trouver<QPushButton>(QStringLiteral("action_demarrer_impression"))->click();
  FeuilleAction* feuille = nullptr;
  // Starting the print opens a sheet first, and nothing may be sent until it is confirmed.
  QTRY_VERIFY((feuille = banc.fenetre.findChild<FeuilleAction*>()));
  feuille->boutonAnnuler()->click();
  QTRY_VERIFY(!banc.fenetre.findChild<FeuilleAction*>());
  // As in commentaireVideDesactive, the requests must settle before their absence means anything.
  // The depth of 1 shows that cancelling left no page stacked on the screen.
  QVERIFY(attendreRepos());
  QCOMPARE(banc.navigateur->profondeur(), 1);
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8009/transitions/demarrer_impression/")).isEmpty());
}

// A double click on a direct action sends one transition: the frame and the menu wait for the answer.
void TestEcranTravail::actionDirecteUneSeuleFois()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  // The delay keeps the first transition pending long enough for the extra clicks to fall while it
  // is under way.
  serveur_->scripter(QByteArray(
      R"([{"chemin": "/api/v1/travaux/8001/transitions/valider_bat/", "traiter": true, "delai": 600}])"));
  auto* bouton = banc.trouver<QPushButton>(QStringLiteral("action_valider_bat"));
  // The first click sends the transition. The double click and the click() that follow must be
  // lost, as Qt ignores both mouse events and click() on a disabled button.
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTest::mouseDClick(bouton, Qt::LeftButton);
  bouton->click();
  QVERIFY(banc.ecran->envoiEnCours());
  QVERIFY(!bouton->isEnabled());
  QVERIFY(!banc.ecran->boutonMenu()->isEnabled());
  traiterEvenements(); // laid out for the capture; the answer takes 600 ms
  QVERIFY(banc.ecran->envoiEnCours());
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("ecran_travail_action_en_cours")).isEmpty());
  // This goes straight to the screen's own handler, so a disabled button does not stop it. The
  // screen itself has to refuse a second send while one is under way.
  banc.ecran->_choisir(QStringLiteral("valider_bat")); // the menu's entry for the same action
  QTRY_VERIFY(!banc.ecran->envoiEnCours());
  QCOMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/transitions/valider_bat/"))
          .size(),
      1);
  // The menu comes back once the answer is in; a lock left on would leave the user without any
  // action on the job.
  QVERIFY(banc.ecran->boutonMenu()->isEnabled());
}

void TestEcranTravail::enTete()
{
  const Travail t = attendre(tenzal_->travail(8001));
  // The labels keep a fixed order, with the state first and the warnings after it.
  QCOMPARE(EnTeteTravail::etiquettes(t), (QStringList{"bat chez le client", "urgent", "en retard"}));
  QCOMPARE(EnTeteTravail::ligneEtape(t), QStringLiteral("Étape 6 sur 13 · BAT client"));
  const Travail clos = attendre(tenzal_->travail(8005));
  // A closed job shows its state alone, without the "Étape n sur 13" of a running one.
  QCOMPARE(EnTeteTravail::ligneEtape(clos), QStringLiteral("Facturé"));
  QCOMPARE(EnTeteTravail::ligneClient(clos), QStringLiteral("Café des Arts"));
  Travail court = attendre(tenzal_->travail(8002));
  QCOMPARE(EnTeteTravail::etiquettes(court), (QStringList{"brief d’impression", "stock juste"}));
  // Only the local copy is changed. At step 10 the stock warning goes while the rest stays, so the
  // label depends on the step as well as on the stock data.
  court.numero_etape = 10;
  QCOMPARE(EnTeteTravail::etiquettes(court), QStringList{"brief d’impression"});
}

// Job 8002 is used because it mixes two points of sale, one of them without elements, with an
// element tied to no point.
void TestEcranTravail::elements()
{
  Banc banc(8002);
  QTRY_VERIFY(banc.charge());
  auto* s = banc.trouver<SectionElements>(QStringLiteral("sectionElements"));
  QCOMPARE(s->findChild<Section*>()->titre()->text(), QStringLiteral("éléments · 12 m² · 2 points de vente"));
  // The element without a point comes after the points, under its heading.
  QCOMPARE(banc.textes(QStringLiteral("sansPoint")), QStringList{"Sans point de vente"});
  QCOMPARE(banc.textes(QStringLiteral("aucunElementPoint")), QStringList{"Aucun élément."});
  QCOMPARE(banc.textes(QStringLiteral("correctionsPoint")), QStringList{"Corrections demandées : « revoir les couleurs »"});
  QCOMPARE(banc.textes(QStringLiteral("detailsPoint")), QStringList{"Banque Atlas Centre · Tunis · 12 rue de Rome · M. Amri"});
  // The chips are gathered over the whole job: machines first, then materials, then finishings. A
  // code without a known label is still listed, here "inconnue".
  QCOMPARE(SectionElements::puces(*banc.ecran->travailAffiche()),
           (QStringList{"Solvant", "Latex", "Bâche 510 g", "œillets", "ourlet / soudure", "inconnue"}));
  QVERIFY(banc.trouver<QToolButton>(QStringLiteral("itineraire")));
  // At the brief the elements are still edited on the form: no subcontracting action.
  QVERIFY(!banc.trouver<QToolButton>(QStringLiteral("sousTraiter")));
  // The alert is computed from the first material need alone, so it is checked as text without
  // looking for its label.
  QCOMPARE(SectionMatiere::alerte(banc.ecran->travailAffiche()->besoins_matiere.first()),
           QStringLiteral("● Stock insuffisant : il manque environ 2 m2 (hors gâche)."));
}

// Entries are sorted from the newest to the oldest, and an event without a date goes last instead
// of being dropped.
void TestEcranTravail::historiqueOrdonne()
{
  const Travail t = attendre(tenzal_->travail(8001));
  QStringList textes;
  for (const Evenement& e : SectionHistorique::ordonnes(t.historique))
    textes << SectionHistorique::_texte(e);
  QCOMPARE(textes, (QStringList{"« Client relancé »", "BAT déposé", "→ BAT chez le client", "« sans date »"}));
}

// A reload keeps the history's rows: the changed texts are set again, rows come and go at the end.
void TestEcranTravail::historiqueMisAJourEnPlace()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  // Rows are named evenement_0, evenement_1 and so on without gaps, so reading stops at the first
  // missing number. An empty history gives an empty list.
  const auto textes = [&banc] {
    QStringList r;
    for (int i = 0;; ++i) {
      auto* ligne = banc.trouver<QWidget>(QStringLiteral("evenement_%1").arg(i));
      if (!ligne)
        return r;
      r << ligne->findChild<QLabel*>(QStringLiteral("texte"))->text();
    }
  };
  QCOMPARE(textes(),
           (QStringList{"« Client relancé »", "BAT déposé", "→ BAT chez le client", "« sans date »"}));
  // The QPointer turns null if the row is destroyed, which tells a row kept from one rebuilt under
  // the same name.
  QPointer<QWidget> premiere = banc.trouver<QWidget>(QStringLiteral("evenement_0"));
  Travail t = *banc.ecran->travailAffiche();
  Evenement nouveau;
  nouveau.type = QStringLiteral("commentaire");
  nouveau.message = QStringLiteral("Maquette validée");
  nouveau.date = QDateTime::currentDateTime();
  // Added at the end of the list but dated now, so it is shown first. Row 0 therefore takes the
  // new text, each old text moves down one row, and a fifth row appears: the same widgets with
  // other contents.
  t.historique << nouveau;
  banc.ecran->_maj(t);
  QCOMPARE(textes(), (QStringList{"« Maquette validée »", "« Client relancé »", "BAT déposé",
                                  "→ BAT chez le client", "« sans date »"}));
  QVERIFY(premiere); // kept, not built again
  QCOMPARE(banc.trouver<QWidget>(QStringLiteral("evenement_0")), premiere.data());
  t.historique.clear();
  banc.ecran->_maj(t);
  QCOMPARE(textes(), QStringList{});
  // With no event left the rows go but the section stays.
  QVERIFY(banc.trouver<QWidget>(QStringLiteral("sectionHistorique")));
}

// A reload that changes texts only keeps the elements' rows and points; one that changes the blocks
// builds the section again.
void TestEcranTravail::elementsMisAJourEnPlace()
{
  Banc banc(8002);
  QTRY_VERIFY(banc.charge());
  Travail t = *banc.ecran->travailAffiche();
  // One element is removed further down, and the section must still have at least one to show
  // afterwards.
  QVERIFY(t.elements.size() >= 2);
  const qint64 id = t.elements.first().id;
  // Both the row and its section are watched through QPointer. They must survive the change of
  // texts, and the section must then be destroyed when the list of elements changes.
  QPointer<QWidget> ligne = banc.trouver<QWidget>(QStringLiteral("element_%1").arg(id));
  QPointer<SectionElements> section = banc.trouver<SectionElements>(QStringLiteral("sectionElements"));
  QVERIFY(ligne && section);
  t.elements.first().designation = QStringLiteral("Kakémono corrigé");
  t.elements.first().quantite = 7;
  t.surface_totale = 14;
  // Renaming only makes sense when the job is split by point of sale. The same condition guards
  // the check after the update.
  if (t.par_point_de_vente && !t.points_de_vente.isEmpty())
    t.points_de_vente.first().nom = QStringLiteral("Agence renommée");
  banc.ecran->_maj(t);
  QVERIFY(ligne);
  QVERIFY(section);
  QCOMPARE(ligne->findChild<QLabel*>(QStringLiteral("designation"))->text(),
           QStringLiteral("Kakémono corrigé"));
  // The quantity 7 is shown as "× 7", and the total surface of 14 goes into the section's title:
  // labels outside the row have to follow the update too.
  QCOMPARE(ligne->findChild<QLabel*>(QStringLiteral("quantite"))->text(), QStringLiteral("× 7"));
  QVERIFY(section->findChild<Section*>()->titre()->text().startsWith(QStringLiteral("éléments · 14 m²")));
  if (t.par_point_de_vente && !t.points_de_vente.isEmpty())
    QVERIFY(banc.textes(QStringLiteral("nomPoint")).contains(QStringLiteral("Agence renommée")));

  // An element gone: the section is built again, without its row.
  t.elements.removeFirst();
  banc.ecran->_maj(t);
  // A widget released with deleteLater is destroyed only when its deferred delete event is
  // delivered. Sending that event here makes the QPointer checks below certain instead of
  // dependent on the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!section);
  QVERIFY(!banc.trouver<QWidget>(QStringLiteral("element_%1").arg(id)));
  QVERIFY(banc.trouver<SectionElements>(QStringLiteral("sectionElements")));
}

void TestEcranTravail::actualisationGardeSaisieEtFocus()
{
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  DepotBat* depot = banc.trouver<DepotBat>(QStringLiteral("depotBat"));
  QVERIFY(depot);
  // The text is typed into the real line edit, since focus and unsaved text are exactly what a
  // rebuilt widget would lose.
  QLineEdit* note = depot->note()->ligne();
  note->setFocus();
  QTRY_VERIFY(note->hasFocus());
  QTest::keyClicks(note, QStringLiteral("signe par M. Amri"));
  // The voice player is compared by address after the reload: a new one would cut off a message
  // being played.
  LecteurVocal* lecteur = banc.ecran->sectionPose()->instructions()->lecteur();
  QVERIFY(lecteur);
  // The count is taken before the refresh and must rise by exactly one, which proves that the
  // screen did reload and that the checks below are not passing for lack of an update.
  const int avant = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8001/")).size();
  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8001/")).size(), avant + 1);
  QVERIFY(attendreRepos()); // the reload's answer is taken in
  QCOMPARE(banc.trouver<DepotBat>(QStringLiteral("depotBat")), depot);
  QCOMPARE(note->text(), QStringLiteral("signe par M. Amri"));
  QVERIFY(note->hasFocus());
  QCOMPARE(banc.ecran->sectionPose()->instructions()->lecteur(), lecteur);
}

// The type is judged from the file name: the case of the extension does not matter, and a name
// without an extension is refused like an unsupported one.
void TestEcranTravail::depotBat_data()
{
  QTest::addColumn<QString>("nom");
  QTest::addColumn<bool>("envoye");
  QTest::newRow("extension en majuscules") << QStringLiteral("SCAN.JPG") << true;
  QTest::newRow("pdf") << QStringLiteral("bat signé.pdf") << true;
  QTest::newRow("autre type") << QStringLiteral("bat.docx") << false;
  QTest::newRow("sans extension") << QStringLiteral("bat") << false;
}

void TestEcranTravail::depotBat()
{
  QFETCH(QString, nom);
  QFETCH(bool, envoye);
  // Answers the file dialog with the queued file, so no native window opens. It is declared before
  // the bench and therefore outlives it.
  DialoguesTest dialogues;
  dialogues.fichiers.push_back(FichierChoisi{nom, QByteArray("octets")});
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  DepotBat* depot = banc.trouver<DepotBat>(QStringLiteral("depotBat"));
  depot->bouton()->click();
  // A refused type is stopped on the client: the user gets the message and the server receives no
  // upload.
  if (!envoye) {
    QTRY_COMPARE(banc.message(), DepotBat::refus);
    QVERIFY(attendreRepos());
    QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/bats/")).isEmpty());
    return;
  }
  // The fixture's latest proof is version 2, as fixturesLisibles checks, so this deposit becomes
  // v3.
  QTRY_COMPARE(banc.message(), QStringLiteral("Photo du BAT signé déposée (v3)"));
  QCOMPARE(dialogues.titresFichier, QStringList{"Photo ou scan du BAT signé"});
  // Reloaded: the explanation names the new version.
  QCOMPARE(depot->explication()->text(),
           QStringLiteral("Photo du BAT signé déposée (v3). Pour la remplacer, déposez-en une autre."));
  // The upload is a multipart body, so an untouched note must leave out its whole part rather than
  // send an empty one.
  const RequeteRecue q = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/8001/bats/")).first();
  QVERIFY(!q.corps.contains("name=\"note\"")); // no note typed
}

void TestEcranTravail::depotBatEchecGardeLaNote()
{
  DialoguesTest dialogues;
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("scan.png"), QByteArray("octets")});
  // The entry names only the upload path, so the job itself loads normally and just the deposit
  // fails.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8001/bats/", "statut": 413, "json": {"detail": "Fichier trop volumineux."}}])"));
  Banc banc(8001);
  QTRY_VERIFY(banc.charge());
  DepotBat* depot = banc.trouver<DepotBat>(QStringLiteral("depotBat"));
  depot->note()->definirTexte(QStringLiteral("version signée"));
  depot->bouton()->click();
  QTRY_VERIFY(!banc.message().isEmpty());
  // The message alone does not prove that the deposit has ended. Once it is no longer busy, the
  // note must still be there and the button usable, so the user can try again without retyping.
  QTRY_VERIFY(!depot->occupe());
  QCOMPARE(depot->note()->texte(), QStringLiteral("version signée"));
  QVERIFY(depot->bouton()->isEnabled());
}

void TestEcranTravail::documentsBrief()
{
  // Records what would be opened by the system instead of starting a real viewer. Its reponse
  // field decides whether opening is said to have worked.
  LanceurEnregistreur lanceur;
  const QString dossier = maison_.filePath(QStringLiteral("Téléchargements"));
  // Starts without the folder, so the numbering of copies begins afresh and the saving code has to
  // create the folder itself.
  QDir(dossier).removeRecursively();
  Banc banc(8002);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(documents_brief::nomDocument(*banc.ecran->travailAffiche(), QStringLiteral("pdf")),
           QStringLiteral("Brief TZ_8002.pdf"));
  // Another value does nothing.
  QVERIFY(!documents_brief::choisirBrief(banc.ecran, QStringLiteral("autre"), banc.ecran->travailAffiche()));
  // Without a loaded job there is nothing to name or fetch, so the choice is declined even for a
  // known value.
  QVERIFY(!documents_brief::choisirBrief(banc.ecran, documents_brief::valeurPdf, std::nullopt));
  banc.ecran->_choisir(documents_brief::valeurExcel);
  QTRY_COMPARE(banc.message(), QStringLiteral("Brief enregistré dans Téléchargements : Brief TZ_8002.xlsx"));
  // The same document again: the file already there is kept and the new one gets " (2)" before its
  // extension.
  banc.ecran->_choisir(documents_brief::valeurExcel);
  QTRY_COMPARE(banc.message(), QStringLiteral("Brief enregistré dans Téléchargements : Brief TZ_8002 (2).xlsx"));
  // "(2)" comes first because a space sorts before the dot of the other name. The list also shows
  // that nothing else was left in the folder, such as a partial file.
  QCOMPARE(QDir(dossier).entryList(QDir::Files, QDir::Name), (QStringList{"Brief TZ_8002 (2).xlsx", "Brief TZ_8002.xlsx"}));
  banc.ecran->_choisir(documents_brief::valeurPdf);
  QTRY_COMPARE(banc.message(), QStringLiteral("Brief ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8002/brief/pdf/")).size(), 1);
  // No PDF viewer: the copy in Downloads is named in place of the preparation message.
  lanceur.reponse = false;
  // This copy has no "(2)", which shows that the PDF opened just before had left no file of that
  // name in Downloads.
  banc.ecran->_choisir(documents_brief::valeurPdf);
  QTRY_COMPARE(banc.message(), QStringLiteral("Brief enregistré dans Téléchargements : Brief TZ_8002.pdf"));
  QVERIFY(QFileInfo::exists(QDir(dossier).filePath(QStringLiteral("Brief TZ_8002.pdf"))));
}

void TestEcranTravail::sousTraitanceResumes()
{
  Banc banc(8003);
  QTRY_VERIFY(banc.charge());
  // One text for each subcontracted element: the finishings are named while no subcontractor is
  // chosen, and the subcontractor alone when the whole piece goes out.
  QCOMPARE(banc.textes(QStringLiteral("sousTraitance")),
           (QStringList{"Lamination + œillets sous-traitées (sous-traitant à choisir)", "Sous-traitée chez Découpe Plus"}));
  QCOMPARE(banc.trouver<QWidget>(QStringLiteral("element_8302"))->findChild<Etiquette*>(QStringLiteral("imprime"))->text(),
           QStringLiteral("✓ reçue"));
  // At finishing, a user with the rights gets the subcontracting buttons.
  QCOMPARE(banc.ecran->findChildren<QToolButton*>(QStringLiteral("sousTraiter")).size(), 2);
  // Taken as a copy, so the elements stay valid whatever the screen does with its own job.
  const Travail t = *banc.ecran->travailAffiche();
  QCOMPARE(sous_traitance::detailSousTraitance(t.elements[0]), QStringLiteral("sous-traitant à choisir · lamination + œillets"));
  QCOMPARE(sous_traitance::detailSousTraitance(t.elements[1]), QStringLiteral("Découpe Plus · pièce entière"));
}

// Each row starts from the same element, which has lamination and oeillets, 40 DT and no
// subcontractor. Only what differs from it may appear in the JSON: an untouched field is left out,
// not sent again with its old value.
void TestEcranTravail::changements_data()
{
  QTest::addColumn<QStringList>("finitions");
  QTest::addColumn<qint64>("sousTraitant");
  QTest::addColumn<QString>("montant");
  QTest::addColumn<bool>("couts");
  QTest::addColumn<QString>("attendu"); // the JSON sent, or the error
  // Finishings are compared without regard to order and 40 equals the stored amount, so the new
  // subcontractor is the only change sent.
  QTest::newRow("puces dans un autre ordre : rien") << QStringList{"oeillets", "lamination"} << qint64(30) << "40" << true
                                                   << R"({"sous_traitant":30})";
  // An emptied amount is a change like any other: null erases the stored cost, whereas leaving the
  // key out would keep the 40.
  QTest::newRow("coût vidé : null") << QStringList{"lamination", "oeillets"} << qint64(30) << "" << true
                                    << R"({"sous_traitant":30,"cout_sous_traitance_ht":null})";
  // The comma is read as the decimal mark, and the amount is sent as text with a dot and three
  // decimals: "12,5" becomes "12.500".
  QTest::newRow("virgule décimale") << QStringList{"lamination", "oeillets"} << qint64(30) << "12,5" << true
                                    << R"({"sous_traitant":30,"cout_sous_traitance_ht":"12.500"})";
  QTest::newRow("montant illisible") << QStringList{"lamination"} << qint64(30) << "12,5,0" << true
                                     << "Montant HT illisible.";
  QTest::newRow("montant négatif") << QStringList{"lamination"} << qint64(30) << "-3" << true << "Montant HT illisible.";
  // The amount is empty here, which would erase the cost, but a user who may not see costs must
  // not change them, so the key is left out. The finishings typed as decoupe, lamination are sent
  // as lamination, decoupe: the order does not come from the form.
  QTest::newRow("sans voir_couts : jamais le coût") << QStringList{"decoupe", "lamination"} << qint64(30) << "" << false
                                                    << R"({"finitions_sous_traitees":["lamination","decoupe"],"sous_traitant":30})";
  // 0 stands for no choice in this table; the test turns it into an empty optional before the
  // call.
  QTest::newRow("sous-traitant manquant") << QStringList{"lamination"} << qint64(0) << "40" << true
                                          << "Choisissez le sous-traitant.";
  // With no finishing left there is nothing to subcontract, so a missing subcontractor is no
  // longer an error and only the empty list is sent.
  QTest::newRow("tout retiré : liste vide sans sous-traitant") << QStringList{} << qint64(0) << "40" << true
                                                                << R"({"finitions_sous_traitees":[]})";
}

void TestEcranTravail::changements()
{
  QFETCH(QStringList, finitions);
  QFETCH(qint64, sousTraitant);
  QFETCH(QString, montant);
  QFETCH(bool, couts);
  QFETCH(QString, attendu);
  const Travail t = attendre(tenzal_->travail(8003));
  const ElementTravail e = t.elements[0]; // lamination + oeillets, 40 DT, no subcontractor
  QString erreur;
  // Gives the changes to send, or nothing with the reason written to erreur.
  const std::optional<json::Ecrit> carte = sous_traitance::changements(
      e, {finitions, sousTraitant ? std::optional<qint64>(sousTraitant) : std::nullopt, montant}, true, couts, &erreur);
  // attendu holds either the JSON or the error. The wrong outcome cannot pass: an error text never
  // equals the expected JSON, nor the reverse.
  if (!carte) {
    QCOMPARE(erreur, attendu);
    return;
  }
  QCOMPARE(QString::fromUtf8(carte->enTexte()), attendu);
}

void TestEcranTravail::coutVideEnvoyeNull()
{
  Banc banc(8003);
  QTRY_VERIFY(banc.charge());
  // The button is looked for inside the row, because each subcontractable element has one with the
  // same name.
  banc.trouver<QWidget>(QStringLiteral("element_8302"))->findChild<QToolButton*>(QStringLiteral("sousTraiter"))->click();
  FormulaireSousTraitance* f = nullptr;
  QTRY_VERIFY((f = banc.fenetre.findChild<FormulaireSousTraitance*>()));
  auto* cout = f->findChild<ChampNombre*>(QStringLiteral("coutSousTraitance"));
  QCOMPARE(cout->texte(), QStringLiteral("55"));
  // The amount is cleared through the keyboard, as a user would, so the field's own handling of an
  // empty text is covered as well.
  cout->ligne()->selectAll();
  QTest::keyClick(cout->ligne(), Qt::Key_Backspace);
  f->formulaire()->boutonSoumettre()->click();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("elements/8302/")).size(), 1);
  // The body holds the cost alone: the finishings and the subcontractor did not change.
  // changements() is tested on its own above; here the same rule is followed through to the
  // request.
  QCOMPARE(requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("elements/8302/")).first().corps,
           QByteArray(R"({"cout_sous_traitance_ht":null})"));
  QTRY_VERIFY(!banc.fenetre.findChild<FormulaireSousTraitance*>());
  QTRY_COMPARE(banc.message(), QStringLiteral("Coût de sous-traitance enregistré."));
  // The cost disappears from the screen only after the job has been loaded again, hence the wait.
  QTRY_VERIFY(!banc.ecran->travailAffiche()->elements[1].cout_sous_traitance_ht.has_value());
}

void TestEcranTravail::enregistreMaisRechargementEchoue()
{
  // The change is saved; only the reload fails: told as saved, the form closes, the screen reloads.
  Banc banc(8003);
  QTRY_VERIFY(banc.charge());
  banc.trouver<QWidget>(QStringLiteral("element_8302"))->findChild<QToolButton*>(QStringLiteral("sousTraiter"))->click();
  FormulaireSousTraitance* f = nullptr;
  QTRY_VERIFY((f = banc.fenetre.findChild<FormulaireSousTraitance*>()));
  f->basculer(QStringLiteral("oeillets"));
  // Set once the form is open, so the first load is not affected. The pattern ends with the job's
  // path, so the PATCH on elements/8302/ goes through and the failure falls on the load that
  // follows it.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/travaux/8003/", "statut": 409, "json": {"detail": "Serveur occupé."}}])"));
  const int avant = requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8003/")).size();
  f->formulaire()->boutonSoumettre()->click();
  QTRY_VERIFY(!banc.fenetre.findChild<FormulaireSousTraitance*>());
  // Both facts must be told: the change is saved, and the server's reason follows. A plain error
  // would lead the user to enter the change a second time.
  QTRY_VERIFY(banc.message().startsWith(QStringLiteral("Sous-traitance enregistrée.")));
  QVERIFY2(banc.message().contains(QStringLiteral("Serveur occupé.")), qPrintable(banc.message()));
  // The screen loads the job again and shows the saved change.
  QTRY_VERIFY(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/8003/")).size() >= avant + 2);
  // At least two more loads are expected: the one that failed with 409 and the screen's own, which
  // succeeds since the scripted entry is used up. Only that second one can bring the new
  // finishing.
  QTRY_COMPARE(banc.ecran->travailAffiche()->elements[1].finitions_sous_traitees, QStringList{"oeillets"});
}

void TestEcranTravail::captures_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<int>("largeur");
  // The row name ends the name of the capture, so it must be unique and valid in a file name.
  QTest::newRow("bat_client_1280") << qint64(8001) << 1280;
  QTest::newRow("bat_client_900") << qint64(8001) << 900;
  QTest::newRow("brief_1280") << qint64(8002) << 1280;
  QTest::newRow("finition_900") << qint64(8003) << 900;
}

void TestEcranTravail::captures()
{
  QFETCH(qint64, id);
  QFETCH(int, largeur);
  // The height of 1400 lets more of the job fit in the capture than the usual 800; only the width
  // varies between rows.
  Banc banc(id, {largeur, 1400});
  QTRY_VERIFY(banc.charge());
  // A short pause for layout and painting after the job arrives. Nothing observable marks their
  // end, so the time is fixed.
  QTest::qWait(100);
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("ecran_travail_") + QString::fromUtf8(QTest::currentDataTag())).isEmpty());
}

// Creates the application object, then runs the private slots in the order they are declared. The
// class is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestEcranTravail)
#include "test_ecran_travail.moc"
