// The jobs tab against the local server's job fixtures: the list with its search and chips, the
// board and its layouts, the reload counter, and captures of both modes and of an input sheet.
#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/bureau.h"
#include "ecrans/travaux/ecran_travaux.h"
#include "ecrans/travaux/travaux.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/actions_flux.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// The GET requests of a path, their queries in order.
QStringList requetes(ServeurTest& s, const QString& chemin)
{
  // The query is cut off at the "?" and the rest must equal the path exactly, so "travaux/" does
  // not match a single job's "travaux/2002/". A request without a query adds an empty string:
  // "/api/v1/travaux/?recherche=ka" gives "recherche=ka", and the plain path gives QString(),
  // which is how the tests below spell an unfiltered load.
  QStringList r;
  for (const RequeteRecue& q : s.requetes()) {
    const QStringList parties = q.chemin.split(u'?');
    if (q.methode == QLatin1String("GET") && parties.first() == QStringLiteral("/api/v1/") + chemin)
      r << (parties.size() > 1 ? parties[1] : QString());
  }
  return r;
}

QList<qint64> ids(ListeTravaux* liste)
{
  // A null list gives an empty result, so a test run in the wrong mode fails on a comparison
  // instead of dereferencing null.
  QList<qint64> r;
  if (liste)
    for (const TravailCarte& t : liste->travaux())
      r << t.id;
  return r;
}

// A column of the board: its name, its role and its jobs (ids of the fixtures' summaries).
json::Ecrit colonne(const QString& nom, std::initializer_list<int> ids)
{
  // Role, step and status are the same in every column made here. The name is thus the one thing
  // that can set "À facturer" apart in the counts expected by tableau().
  json::Ecrit travaux = json::Ecrit::liste();
  for (int id : ids)
    travaux.ajouter(json::Ecrit::objet({{"id", id},
                                        {"reference", QStringLiteral("TZ-%1").arg(id)},
                                        {"titre", QStringLiteral("Travail %1").arg(id)},
                                        {"client", "Atlas"},
                                        {"numero_etape", 9},
                                        {"statut_libelle", "Impression"}}));
  return json::Ecrit::objet({{"nom", nom}, {"role", "atelier"}, {"travaux", travaux}});
}

// A window with the tab on a first page of a navigator, as the home screen holds it.
struct Banc {
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  // Null until the page builder below has run, and null again once the screen is deleted; charge()
  // tests it for that reason.
  QPointer<EcranTravaux> ecran;

  // The page builder keeps this pointer to fill ecran, so a Banc has to stay at its address: build
  // it as a local and don't copy or move it.
  explicit Banc(bool tableau = false, QSize taille = {1280, 800}) : fenetre(taille)
  {
    fenetre.poser(navigateur);
    navigateur->pousser(new PageTenzal([this, tableau](QWidget* parent) {
      ecran = new EcranTravaux(tableau, parent);
      return ecran.data();
    }, true)); // a home tab takes the whole page area
    fenetre.montrer();
  }
  ~Banc()
  {
    // This body runs before fenetre is destroyed, so the events posted by popping the pages are
    // delivered while the window still exists.
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // True once the present loader has built its view. A reload that replaces the loader makes this
  // false at once, so QTRY_VERIFY(banc.charge()) right after a chip, a mode change or a
  // notification waits for the new data and not for the old.
  bool charge() const { return ecran && ecran->chargeur() && ecran->chargeur()->vue(); }
};

} // namespace

// Lets json::Ecrit travel in a QVariant, which addColumn and QFETCH need in tableau(). The macro
// has to stand outside any namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(json::Ecrit)

class TestEcranTravaux : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The server is started once for the whole class, while the client, the session and the API
  // object are made again for each test by init().
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  void init()
  {
    // The tests compare whole lists of requests, such as exactly one load of "travaux/", so the
    // record has to start afresh each time. Resetting first also keeps the data set below from
    // being mixed with what an earlier test installed.
    serveur_->reinitialiser();
    // Only this tab's own jobs: the lists and counts below stay those of its fixtures whatever
    // other areas add to the collection.
    QFile propres(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/travaux+flux.json"));
    QVERIFY(propres.open(QIODevice::ReadOnly));
    serveur_->donnees(json::Ecrit::objet({{"travaux/", json::Ecrit::depuis(json::Document::analyser(propres.readAll()).racine())}}));
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // services() receives raw pointers to objects owned by this class. They are valid until
    // cleanup(), which empties services() before it frees them.
    services() = Services{session_.get(), tenzal_.get(), nullptr};
    // The login is waited for here, so a screen built by a test starts with the session already
    // open. The password is read from the environment of the test run.
    attendre(session_->connecter(QStringLiteral("demo"), QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }
  // Ends what the test started: its requests in flight, then the screens (which may ask again as
  // they close), so that no coroutine outlives the test.
  void cleanup()
  {
    terminerRequetes();
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    terminerRequetes();
    // The order matters: the global pointers are emptied first, then the two objects built on the
    // client go, and the client itself goes last.
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_.reset();
  }

  void fixturesLisibles();
  void listeParDefaut();
  // Qt Test pairs puces_data() with puces() by name and runs puces() once per row, with init() and
  // cleanup() around every row. Each row therefore has its own session and its own request record.
  void puces_data();
  void puces();
  void machinesUneFois();
  void rechercheAttend();
  void rechercheEffacee();
  void recherchepuisParEtape();
  void videDeLaListe_data();
  void videDeLaListe();
  void actualisationRechargeDeZero();
  void reponseTardiveIgnoree();
  void rechercherDepuisLeTableau();
  void afficherParEtape();
  void toucherOuvreLeTravail();
  void toucheActualiser();
  void marges_data();
  void marges();
  void tableau_data();
  void tableau();
  void rouletteDuTableau();
  void captures_data();
  void captures();

private:
  // Members are destroyed in reverse order, so tenzal_ and session_ go before the client_ they
  // were built on, and the server goes last. Keep this order when adding a member.
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

void TestEcranTravaux::fixturesLisibles()
{
  // Every job of the fixtures reads as a full job, and the list and board answers as their models.
  for (qint64 id = 2001; id <= 2010; ++id) {
    // An answer that does not read as a job would show here, on its id, before the screen tests
    // fail in less obvious ways. Both bounds are included: ten jobs.
    const Travail t = attendre(tenzal_->travail(id));
    QCOMPARE(t.id, id);
    QVERIFY(!t.client.nom.isEmpty());
  }
  // The last argument asks for closed jobs too: ten jobs with it, against the nine that
  // listeParDefaut() sees without it.
  QCOMPARE(attendre(tenzal_->travaux(QStringLiteral("tous"), false, {}, true)).size(), 10);
  QCOMPARE(attendre(tenzal_->travaux(QStringLiteral("solvant"), false, {}, false)).size(), 1);
  const QList<ColonneProduction> colonnes = attendre(tenzal_->production(QStringLiteral("tous")));
  QCOMPARE(colonnes.size(), 8);
  QCOMPARE(colonnes.last().nom, QStringLiteral("À facturer"));
  QCOMPARE(TableauProduction::compte(colonnes), 8); // 2006 waits for billing: not counted
  // A transition answers the job at its next step with the actions offered there.
  const Travail apres = attendre(tenzal_->transition(2002, QStringLiteral("valider_devis")));
  // QCOMPARE wants the same type on both sides, so the expected step is wrapped in an optional; a
  // job without a step would fail here too.
  QCOMPARE(apres.numero_etape, std::optional<qint64>(3));
  // A failed QCOMPARE leaves the function, so this check also protects the access to actions[0]
  // below.
  QCOMPARE(apres.actions.size(), 1);
  QCOMPARE(apres.actions[0].code, QStringLiteral("demander_lancement"));
}

void TestEcranTravaux::listeParDefaut()
{
  Banc banc;
  QVERIFY(!banc.ecran->parEtape());
  QTRY_VERIFY(banc.charge());
  // The key reads mode / reload counter / filter / my jobs / closed too, as the rows of
  // puces_data() show. The board's key stops after the filter.
  QCOMPARE(banc.ecran->cle(), QStringLiteral("liste/0/tous/false/false"));
  // The closed job 2008 is left out by the server without "tous".
  QCOMPARE(ids(banc.ecran->liste()),
           (QList<qint64>{2001, 2002, 2003, 2004, 2005, 2006, 2007, 2009, 2010}));
  // One request and an empty query: the default choices are not sent as parameters, and the screen
  // does not load twice while it opens.
  QCOMPARE(requetes(*serveur_, QStringLiteral("travaux/")), QStringList{QString()});
  QVERIFY(banc.ecran->recherche()->isVisible());
  QCOMPARE(banc.ecran->recherche()->placeholderText(), QStringLiteral("Référence, titre ou client"));
  QStringList libelles;
  for (OngletEnTete* p : banc.ecran->puces())
    libelles << p->text();
  // The machine chips come from a request of their own, to "machines/", which can end after the
  // list's. Seven is the full row, so the texts are read again after this wait.
  QTRY_COMPARE(banc.ecran->puces().size(), 7);
  libelles.clear();
  for (OngletEnTete* p : banc.ecran->puces())
    libelles << p->text();
  QCOMPARE(libelles, (QStringList{"tous", "urgents", "avec pose", "Solvant", "Latex", "mes travaux", "clôturés aussi"}));
  // The first card stands at the top of the list, as wide as the column, from the first frame on.
  ListeTravaux* liste = banc.ecran->liste();
  // The position is measured in the viewport, so it takes in both margin and scrolling. The top
  // margin is 16 px (see marges()), and the limit of 40 leaves some room while still catching a
  // card placed lower down.
  QTRY_VERIFY(!liste->cartes().isEmpty());
  const QWidget* premiere = liste->cartes().constFirst();
  QVERIFY(premiere->isVisible());
  QVERIFY2(premiere->mapTo(liste->viewport(), QPoint(0, 0)).y() <= 40,
           qPrintable(QString::number(premiere->mapTo(liste->viewport(), QPoint(0, 0)).y())));
  QVERIFY(premiere->width() > liste->viewport()->width() / 2);
}

void TestEcranTravaux::puces_data()
{
  // "tableau" is the mode the tab opens in; "requete" is the query of the last request to "chemin"
  // after one click on "puce"; "cle" is the key right after that click.
  QTest::addColumn<bool>("tableau");
  QTest::addColumn<QString>("puce");
  QTest::addColumn<QString>("chemin");
  QTest::addColumn<QString>("requete");
  QTest::addColumn<QString>("cle");

  QTest::newRow("urgents") << false << "filtre_urgents" << "travaux/" << "filtre=urgents"
                           << "liste/1/urgents/false/false";
  QTest::newRow("avec pose") << false << "filtre_pose" << "travaux/" << "filtre=pose" << "liste/1/pose/false/false";
  QTest::newRow("machine") << false << "filtre_latex" << "travaux/" << "filtre=latex" << "liste/1/latex/false/false";
  // The two flags are separate from the filter: the key keeps "tous" in the filter's place and
  // only its own flag turns true.
  QTest::newRow("mes travaux") << false << "mesTravaux" << "travaux/" << "mes_travaux=1"
                               << "liste/1/tous/true/false";
  QTest::newRow("clôturés aussi") << false << "tousAussi" << "travaux/" << "tous=1" << "liste/1/tous/false/true";
  // The board goes to another path and its key has no flags, so a chip there can change nothing
  // but the filter.
  QTest::newRow("tableau, urgents") << true << "filtre_urgents" << "production/" << "filtre=urgents"
                                    << "etapes/1/urgents";
}

void TestEcranTravaux::puces()
{
  QFETCH(bool, tableau);
  QFETCH(QString, puce);
  QFETCH(QString, chemin);
  QFETCH(QString, requete);
  QFETCH(QString, cle);
  Banc banc(tableau);
  QTRY_VERIFY(banc.charge());
  // The machine chips arrive after the others. Waiting for one of them makes sure the "machine"
  // row finds its chip, and that the row of chips is filled before one is held by pointer.
  QTRY_VERIFY(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_latex")));
  auto* p = banc.ecran->findChild<OngletEnTete*>(puce);
  QVERIFY(p);
  QVERIFY(!p->actif());
  // The QPointer turns null if the chip is deleted. It has to be checked before p is used again,
  // since p would dangle if the chips had been rebuilt.
  QPointer<OngletEnTete> garde(p);
  QTest::mouseClick(p, Qt::LeftButton);
  // Read with no wait in between: the click changes the key and the counter synchronously, and
  // only the data comes later.
  QCOMPARE(banc.ecran->cle(), cle);
  QVERIFY(attendreRepos()); // the filtered list is in
  QVERIFY(garde);           // updated in place, not rebuilt
  QVERIFY(p->actif());
  // The filter chips exclude one another, while the flags don't touch them. "filtre_pose" turns
  // "filtre_tous" off; "mesTravaux" leaves it on.
  QCOMPARE(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_tous"))->actif(),
           !puce.startsWith(QLatin1String("filtre_")));
  QTRY_VERIFY(banc.charge());
  QCOMPARE(requetes(*serveur_, chemin).last(), requete);
  QVERIFY(banc.ecran->findChild<OngletEnTete*>(puce)->actif());
  if (tableau) {
    QCOMPARE(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_urgents"))->text(),
             QStringLiteral("urgents et retards"));
    // In board mode this chip does not exist at all, while the search field exists and is merely
    // hidden, which is why the two checks differ.
    QVERIFY(!banc.ecran->findChild<OngletEnTete*>(QStringLiteral("mesTravaux")));
    QVERIFY(!banc.ecran->recherche()->isVisible());
  }
  // The filter survives a change of mode.
  QTest::mouseClick(banc.ecran->findChild<QPushButton*>(tableau ? QStringLiteral("modeListe")
                                                                 : QStringLiteral("modeEtape")),
                    Qt::LeftButton);
  // Changing the mode gives another key through its first part, so it loads without raising the
  // counter, which stays at the 1 set by the chip.
  QCOMPARE(banc.ecran->compteur(), 1);
  QTRY_VERIFY(banc.charge());
  // "filtre_" is seven characters long, so mid(7) turns "filtre_pose" into "pose", which the key
  // of the other mode must hold. The two flags have no place in the board's key, so those rows
  // expect the plain "etapes/1/tous".
  if (!puce.startsWith(QLatin1String("filtre_")))
    QVERIFY(banc.ecran->cle().startsWith(QLatin1String("etapes/1/tous")));
  else
    QVERIFY(banc.ecran->cle().contains(puce.mid(7)));
}

void TestEcranTravaux::machinesUneFois()
{
  Banc banc;
  QTRY_VERIFY(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_solvant")));
  // Each notification reloads the list, and the mode change then loads the board. The machines
  // must survive all of this: the count further down covers the whole test and is still 1.
  for (int i = 0; i < 3; ++i)
    actualisation().notifier();
  QTest::mouseClick(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeEtape")), Qt::LeftButton);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(requetes(*serveur_, QStringLiteral("machines/")).size(), 1);
  QVERIFY(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_solvant")));
}

void TestEcranTravaux::rechercheAttend()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  QTest::keyClicks(banc.ecran->recherche(), QStringLiteral("k"));
  // These 200 ms stay inside the pause, so a reload seen here would mean that the first key alone
  // had set off a search.
  QTest::qWait(200);
  QCOMPARE(banc.ecran->compteur(), 0);
  QCOMPARE(requetes(*serveur_, QStringLiteral("travaux/")), QStringList{QString()}); // nothing asked yet
  QTest::keyClicks(banc.ecran->recherche(), QStringLiteral("a"));
  // The clock starts just after the second key has started the timer, so the time measured can
  // come out slightly under the timer's own; the bounds below leave room for that.
  QElapsedTimer depuis;
  depuis.start();
  QVERIFY(banc.ecran->minuterie()->isActive());
  QVERIFY(banc.ecran->minuterie()->remainingTime() > 300); // started again by the second key
  QTRY_COMPARE(banc.ecran->compteur(), 1);
  QVERIFY(depuis.elapsed() >= 340);
  // The search reaches the server after the pause that followed the last key, once.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("travaux/")).size(), 2);
  QVERIFY(depuis.elapsed() >= 340);
  QTRY_VERIFY(banc.charge());
  QVERIFY(!banc.ecran->minuterie()->isActive()); // no second reload to come
  QCOMPARE(banc.ecran->compteur(), 1);
  QCOMPARE(requetes(*serveur_, QStringLiteral("travaux/")), (QStringList{QString(), QStringLiteral("recherche=ka")}));
  QCOMPARE(ids(banc.ecran->liste()), QList<qint64>{2002});
}

void TestEcranTravaux::rechercheEffacee()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  QTest::keyClicks(banc.ecran->recherche(), QStringLiteral("kak"));
  QTRY_COMPARE(banc.ecran->compteur(), 1);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(ids(banc.ecran->liste()), QList<qint64>{2002});
  // The clear button is an action that belongs to the field, found by its object name. It is
  // hidden when the field is empty, as the check after the trigger shows.
  QAction* effacer = banc.ecran->recherche()->findChild<QAction*>(QStringLiteral("effacerRecherche"));
  QVERIFY(effacer);
  QVERIFY(effacer->isVisible());
  QCOMPARE(effacer->toolTip(), QStringLiteral("Effacer"));
  // Clearing does not wait for the pause as typing does: the counter goes from 1 to 2 inside this
  // call, before any event is processed.
  effacer->trigger();
  QCOMPARE(banc.ecran->compteur(), 2); // at once
  QVERIFY(banc.ecran->recherche()->text().isEmpty());
  QVERIFY(!effacer->isVisible());
  // The pause's timer is stopped: no reload can come from it.
  QVERIFY(!banc.ecran->minuterie()->isActive());
  traiterEvenements();
  QCOMPARE(banc.ecran->compteur(), 2); // no second reload from the timer
  QTRY_VERIFY(banc.charge());
  QCOMPARE(ids(banc.ecran->liste()).size(), 9);
}

void TestEcranTravaux::recherchepuisParEtape()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  QTest::keyClicks(banc.ecran->recherche(), QStringLiteral("atlas"));
  // The switch comes before the typing pause is over, so the timer is still running when the board
  // appears. The key first shows counter 0, then the timer fires and raises it to 1, even though
  // the board makes no use of the text.
  QTest::mouseClick(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeEtape")), Qt::LeftButton);
  QVERIFY(banc.ecran->parEtape());
  QCOMPARE(banc.ecran->cle(), QStringLiteral("etapes/0/tous"));
  QTRY_COMPARE(banc.ecran->cle(), QStringLiteral("etapes/1/tous"));
  QTRY_VERIFY(banc.charge());
  // One request for the change of mode and one for the counter raised by the timer.
  QCOMPARE(requetes(*serveur_, QStringLiteral("production/")).size(), 2);
  QVERIFY(banc.ecran->tableau());
  // The board ignores the search; the list takes it again.
  QTest::mouseClick(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeListe")), Qt::LeftButton);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(requetes(*serveur_, QStringLiteral("travaux/")).last(), QStringLiteral("recherche=atlas"));
}

void TestEcranTravaux::videDeLaListe_data()
{
  QTest::addColumn<QString>("recherche");
  QTest::addColumn<QString>("texte");
  QTest::newRow("avec recherche") << "zzz" << "Aucun travail ne correspond.";
  QTest::newRow("sans recherche") << "" << "Aucun travail dans cette vue.";
}

void TestEcranTravaux::videDeLaListe()
{
  QFETCH(QString, recherche);
  QFETCH(QString, texte);
  // The answer is empty whatever the query, so the two texts can only come from the screen looking
  // at its own search field. It is installed before the Banc, whose screen loads as soon as it
  // opens.
  serveur_->donnees(json::Ecrit::objet({{"GET travaux/", json::Ecrit::liste()}}));
  Banc banc;
  QTRY_VERIFY(banc.charge());
  // The row without a search types nothing, so no reload would ever come and waiting for the
  // counter would time out.
  if (!recherche.isEmpty()) {
    QTest::keyClicks(banc.ecran->recherche(), recherche);
    QTRY_COMPARE(banc.ecran->compteur(), 1);
    QTRY_VERIFY(banc.charge());
  }
  QVERIFY(banc.ecran->liste()->vide());
  QCOMPARE(banc.ecran->liste()->vide()->texte(), texte);
}

void TestEcranTravaux::actualisationRechargeDeZero()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  // A QPointer, because the old loader is deleted at some later moment: the test first checks that
  // it has been replaced, then at the end that it is really gone.
  QPointer<ChargeurBase> avant = banc.ecran->chargeur();
  actualisation().notifier();
  QCOMPARE(banc.ecran->compteur(), 1);
  QVERIFY(banc.ecran->chargeur() != avant);
  // No event has been processed since the notification, so an answer cannot have arrived yet; a
  // view found here could only hold old data.
  QVERIFY(!banc.ecran->chargeur()->vue()); // nothing of the previous data: the spinner again
  QVERIFY(banc.ecran->chargeurListe()->etat().chargement);
  QTRY_VERIFY(banc.charge());
  QTRY_VERIFY(!avant);
}

void TestEcranTravaux::reponseTardiveIgnoree()
{
  // The first load answers late with another list; the loader that replaced it wins.
  serveur_->scripter(QByteArray(R"([{"chemin": "/api/v1/travaux/", "delai": 600,
    "json": [{"id": 2999, "reference": "TZ-2999", "titre": "Ancien", "client": "x"}]}])"));
  Banc banc;
  // Without this wait the filtered request might be the one to take the slow answer, and the test
  // would no longer show a late reply to a replaced loader.
  QTRY_COMPARE(serveur_->etatScript().enCours, 1); // the slow answer goes to the first load
  QTest::mouseClick(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_pose")), Qt::LeftButton);
  QTRY_VERIFY(banc.charge());
  QCOMPARE(ids(banc.ecran->liste()), QList<qint64>{2005});
  // The list is checked a second time once the 600 ms answer has gone out. Job 2999, which that
  // answer alone contains, must not replace 2005.
  QVERIFY(attendreReponsesScriptees(*serveur_));
  QCOMPARE(ids(banc.ecran->liste()), QList<qint64>{2005});
}

void TestEcranTravaux::rechercherDepuisLeTableau()
{
  Banc banc(true);
  QTRY_VERIFY(banc.charge());
  // This click raises the counter to 1, the value that rechercher() must then leave alone when it
  // goes back to the list with the same filter.
  QTest::mouseClick(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_pose")), Qt::LeftButton);
  QTRY_VERIFY(banc.charge());
  banc.ecran->rechercher();
  QVERIFY(!banc.ecran->parEtape());
  QCOMPARE(banc.ecran->filtre(), QStringLiteral("pose"));
  QCOMPARE(banc.ecran->compteur(), 1); // not raised
  // Focus can take a few turns of the event loop to settle, so it is waited for and not read at
  // once.
  QTRY_VERIFY(banc.ecran->recherche()->hasFocus());
  QTRY_VERIFY(banc.charge());
  QVERIFY(banc.ecran->liste());
}

void TestEcranTravaux::afficherParEtape()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  // Mode and filter change in a single step. The board is asked for once, already filtered;
  // setting one after the other would show up below as an extra request without a query.
  banc.ecran->afficherParEtape(QStringLiteral("urgents"));
  QVERIFY(banc.ecran->parEtape());
  QCOMPARE(banc.ecran->cle(), QStringLiteral("etapes/1/urgents"));
  QTRY_VERIFY(banc.charge());
  QCOMPARE(requetes(*serveur_, QStringLiteral("production/")), QStringList{QStringLiteral("filtre=urgents")});
  TableauProduction* t = banc.ecran->tableau();
  QVERIFY(t);
  QStringList noms;
  // The server's board has eight columns when nothing is filtered; under a filter the columns
  // without jobs are dropped from the view.
  for (const ColonneProduction& c : t->colonnesVisibles())
    noms << c.nom;
  QCOMPARE(noms, (QStringList{"BAT", "Impression"})); // only the columns holding jobs
  QCOMPARE(t->texteResume(), QStringLiteral("2 travaux en cours"));
}

void TestEcranTravaux::toucherOuvreLeTravail()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  // The second card is job 2002, following the order checked in listeParDefaut().
  CarteTravail* c = banc.ecran->liste()->cartes().at(1);
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(30, 20));
  QTRY_VERIFY(banc.fenetre.findChild<EcranTravail*>());
  QCOMPARE(banc.fenetre.findChild<EcranTravail*>()->travail(), qint64(2002));
  // Opening a job leaves the list as it was. The job's own request does not count here, because
  // requetes() compares the full path.
  QCOMPARE(requetes(*serveur_, QStringLiteral("travaux/")).size(), 1);
}

void TestEcranTravaux::toucheActualiser()
{
  Banc banc;
  QTRY_VERIFY(banc.charge());
  QPointer<ChargeurBase> chargeur = banc.ecran->chargeur();
  QWidget* vue = chargeur->vue();
  // The focus goes to the search field first, to check that the refresh key still reaches the
  // screen when a text field receives the keys.
  banc.ecran->recherche()->setFocus();
  QTest::keySequence(banc.ecran->recherche(), QKeySequence::Refresh);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("travaux/")).size(), 2);
  // The refresh key asks again through the present loader and leaves the counter at 0, unlike a
  // notification, which starts over with a new loader (see actualisationRechargeDeZero()).
  QCOMPARE(banc.ecran->chargeur(), chargeur.data()); // the same loader, its data kept meanwhile
  QCOMPARE(banc.ecran->compteur(), 0);
  QVERIFY(chargeur->vue() == vue || chargeur->vue());
}

void TestEcranTravaux::marges_data()
{
  QTest::addColumn<int>("fenetre");
  QTest::addColumn<int>("pages");
  QTest::addColumn<int>("marge");
  // The margins agree with (pages - 900) / 2 and a floor of 16: 934 gives 17, 1048 gives 74, while
  // 932 and 600 stay at 16. Where the sidebar shows, the window is 232 px wider than the pages, as
  // in 1164 - 932; the first two rows reach the same page width with and without it.
  QTest::newRow("932 sans barre latérale: 16") << 932 << 932 << 16;
  QTest::newRow("932 avec barre latérale: 16") << 1164 << 932 << 16;
  QTest::newRow("934: centré") << 1166 << 934 << 17;
  QTest::newRow("1048: centré") << 1280 << 1048 << 74;
  QTest::newRow("étroit") << 600 << 600 << 16;
}

void TestEcranTravaux::marges()
{
  QFETCH(int, fenetre);
  QFETCH(int, pages);
  QFETCH(int, marge);
  QCOMPARE(ListeTravaux::margeLaterale(pages), marge);
  Banc banc(false, {fenetre, 700});
  QTRY_VERIFY(banc.charge());
  // Makes sure that the window really gives the page width the row counts on, so that a change to
  // the sidebar fails here and not on the margins.
  QCOMPARE(largeurPages(banc.ecran), pages);
  QCOMPARE(banc.ecran->liste()->marges().left(), marge);
  QCOMPARE(banc.ecran->liste()->marges().right(), marge);
  QCOMPARE(banc.ecran->liste()->marges().top(), 16);
  // The bottom margin is the one that depends on the shell: 32 in desktop mode, 96 otherwise.
  QCOMPARE(banc.ecran->liste()->marges().bottom(), estEnModeBureau(banc.ecran) ? 32 : 96);
}

void TestEcranTravaux::tableau_data()
{
  // "cote" is whether the columns stand side by side, "visibles" how many are built, "resume" the
  // line of text of the board and "pales" how many columns are drawn pale.
  QTest::addColumn<json::Ecrit>("colonnes");
  QTest::addColumn<QString>("filtre");
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("cote");
  QTest::addColumn<int>("visibles");
  QTest::addColumn<QString>("resume");
  QTest::addColumn<int>("pales");

  const json::Ecrit vides = json::Ecrit::liste(
      {colonne("Demandes", {}), colonne("BAT", {}), colonne("Impression", {}), colonne("À facturer", {})});
  const json::Ecrit facturer = json::Ecrit::liste(
      {colonne("Demandes", {}), colonne("Impression", {}), colonne("À facturer", {2901, 2902})});
  const json::Ecrit quatre = json::Ecrit::liste(
      {colonne("A", {2901}), colonne("B", {2902}), colonne("C", {}), colonne("D", {2903})});
  const json::Ecrit cinq = json::Ecrit::liste(
      {colonne("A", {2901}), colonne("B", {2902}), colonne("C", {}), colonne("D", {2903}), colonne("E", {})});

  // Pale marks an empty column in the stacked layout, so the four empty columns give 4 at 899 px
  // and 0 in the next row, where they stand side by side.
  QTest::newRow("tous vides, étroit: pâles") << vides << "tous" << 899 << false << 4 << "Aucun travail en cours." << 4;
  QTest::newRow("tous vides, côte à côte: jamais pâles")
      << vides << "tous" << 1280 << true << 4 << "Aucun travail en cours." << 0;
  // A filter hides the empty columns and also changes the wording: zero is written as a number
  // here, while "tous" says "Aucun travail en cours."
  QTest::newRow("urgents sans travail: aucune colonne")
      << vides << "urgents" << 1280 << true << 0 << "0 travail en cours" << 0;
  // The two jobs waiting for billing are not counted, so the text says there is none although
  // their column and cards are shown.
  QTest::newRow("seul À facturer, tous") << facturer << "tous" << 1280 << true << 3 << "Aucun travail en cours." << 0;
  QTest::newRow("seul À facturer, filtre") << facturer << "pose" << 1280 << true << 1 << "0 travail en cours" << 0;
  QTest::newRow("4 colonnes: pas d'indication") << quatre << "tous" << 1280 << true << 4 << "3 travaux en cours" << 0;
  // The hint goes by the number of columns, not by what fits: four columns need 4 x 248 + 3 x 12 =
  // 1028 px, yet the row at 900 px expects no hint.
  QTest::newRow("5 colonnes: l'indication")
      << cinq << "tous" << 1280 << true << 5
      << "3 travaux en cours · faites défiler vers la droite pour voir toutes les étapes" << 0;
  // Stacked columns have nothing to the right, hence no hint; C and E are empty, hence two pale
  // ones.
  QTest::newRow("5 colonnes, étroit: pas d'indication") << cinq << "tous" << 899 << false << 5 << "3 travaux en cours" << 2;
  // 900 belongs to the side-by-side layout and 899 to the stacked one, so these rows hold both
  // sides of the limit.
  QTest::newRow("exactement 900 px: côte à côte") << quatre << "tous" << 900 << true << 4 << "3 travaux en cours" << 0;
  QTest::newRow("un travail") << json::Ecrit::liste({colonne("A", {2901})}) << "tous" << 1280 << true << 1
                              << "1 travail en cours" << 0;
}

void TestEcranTravaux::tableau()
{
  QFETCH(json::Ecrit, colonnes);
  QFETCH(QString, filtre);
  QFETCH(int, largeur);
  QFETCH(bool, cote);
  QFETCH(int, visibles);
  QFETCH(QString, resume);
  QFETCH(int, pales);
  // The same columns are answered for every filter, so a column missing under a filter was hidden
  // by the board and not by the server.
  serveur_->donnees(json::Ecrit::objet({{"GET production/", colonnes}}));
  Banc banc(true, {largeur, 800});
  QTRY_VERIFY(banc.charge());
  if (filtre != QLatin1String("tous")) {
    banc.ecran->afficherParEtape(filtre);
    QTRY_VERIFY(banc.charge());
  }
  TableauProduction* t = banc.ecran->tableau();
  QVERIFY(t);
  // The layout depends on the board's width, so it has to be exactly that of the row for 899 and
  // 900 to fall on either side of the limit.
  QCOMPARE(t->width(), largeur);
  QCOMPARE(t->coteACote(), cote);
  QCOMPARE(t->colonnes().size(), visibles);
  QCOMPARE(t->texteResume(), resume);
  int n = 0;
  for (QWidget* c : t->colonnes()) {
    // A column that never had the property set gives an invalid variant, which reads as false and
    // counts as not pale.
    n += c->property("pale").toBool() ? 1 : 0;
    if (cote) {
      QCOMPARE(c->width(), 248);
      QVERIFY(c->height() >= 420);
      // The last card can scroll clear of the floating button.
      auto* zone = c->findChild<QScrollArea*>(QStringLiteral("defilementColonne"));
      QVERIFY(zone && zone->widget());
      auto* pile = zone->widget()->findChild<QWidget*>(QStringLiteral("cartesColonne"));
      QVERIFY(pile);
      QTRY_VERIFY(zone->widget()->height() - pile->geometry().bottom() > TableauProduction::placeSousColonne);
    }
  }
  if (!cote && !t->colonnes().isEmpty()) {
    QWidget* dernier = t->colonnes().last();
    // QRect::bottom() is the last row inside the rectangle, one less than y + height. A gap of
    // exactly 96 px thus gives 97 here, which is why the comparison is strict. The wait lets the
    // layout settle.
    QTRY_VERIFY(dernier->parentWidget()->height() - dernier->geometry().bottom() > 96);
  }
  QCOMPARE(n, pales);
  // The horizontal scroller exists in the side-by-side layout alone; anything that uses
  // defilement() has to expect null when the columns are stacked.
  QCOMPARE(t->defilement() != nullptr, cote);
  // The cards of "À facturer" show even when not counted.
  if (QTest::currentDataTag() == QLatin1String("seul À facturer, tous"))
    QCOMPARE(t->findChildren<CarteEtape*>().size(), 2);
  if (cote && visibles >= 2) {
    // Two columns 12 px apart.
    QCOMPARE(t->colonnes()[1]->x() - t->colonnes()[0]->x(), 248 + 12);
  }
}

void TestEcranTravaux::rouletteDuTableau()
{
  json::Ecrit colonnes = json::Ecrit::liste();
  // Eight columns take 8 x 248 + 7 x 12 = 2068 px in a window of 1000, which leaves the bar ample
  // range for the steps below.
  for (int i = 0; i < 8; ++i)
    colonnes.ajouter(colonne(QStringLiteral("Étape %1").arg(i), {2901 + i}));
  serveur_->donnees(json::Ecrit::objet({{"GET production/", colonnes}}));
  Banc banc(true, {1000, 800});
  QTRY_VERIFY(banc.charge());
  TableauProduction* t = banc.ecran->tableau();
  QScrollBar* barre = t->defilement()->horizontalScrollBar();
  QVERIFY(barre->maximum() > 200);
  QCOMPARE(barre->value(), 0);
  QWidget* viewport = t->defilement()->viewport();
  const QPointF ou(100, 100);
  const auto roue = [&](QPoint angle) {
    // The pixel delta is null, so the board has only the angle to work from. sendEvent() returns
    // after the event is handled, so the bar can be read right away.
    QWheelEvent e(ou, viewport->mapToGlobal(ou), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
  };
  // One notch is an angle of 120 and moves the bar by 120 px. Turning back by 240 would lead to
  // -120, so the bar stops at 0.
  roue(QPoint(0, -120)); // down: to the right
  QCOMPARE(barre->value(), 120);
  roue(QPoint(0, 240));
  QCOMPARE(barre->value(), 0); // clamped
  roue(QPoint(0, -100000));
  QCOMPARE(barre->value(), barre->maximum());
  const int avant = barre->value();
  roue(QPoint(30, -120)); // a horizontal delta: left to the scroller itself
  QVERIFY(barre->value() <= avant);
}

void TestEcranTravaux::captures_data()
{
  QTest::addColumn<int>("largeur");
  QTest::newRow("1280") << 1280;
  QTest::newRow("900") << 900;
  QTest::newRow("600") << 600; // the stacked board
}

void TestEcranTravaux::captures()
{
  QFETCH(int, largeur);
  Banc banc(false, {largeur, 800});
  QTRY_VERIFY(banc.charge());
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("travaux_liste_%1").arg(largeur)).isEmpty());
  QCOMPARE(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeEtape"))->height(), 40);
  QCOMPARE(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeListe"))->width(),
           banc.ecran->findChild<QPushButton*>(QStringLiteral("modeEtape"))->width());
  QTRY_VERIFY(banc.ecran->findChild<OngletEnTete*>(QStringLiteral("filtre_latex")));
  for (OngletEnTete* p : banc.ecran->puces())
    QTRY_COMPARE(p->visibleRegion().boundingRect().height(), p->height()); // not cut by their row
  QTest::mouseClick(banc.ecran->findChild<QPushButton*>(QStringLiteral("modeEtape")), Qt::LeftButton);
  QTRY_VERIFY(banc.charge());
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("travaux_tableau_%1").arg(largeur)).isEmpty());
  const Travail t = attendre(tenzal_->travail(2001));
  // The action ends only when its sheet is closed, so waiting for it here would block the test. It
  // is followed instead, and has_value() tells later that it has finished. The action must be
  // among those job 2001 offers, since the result of action() is dereferenced.
  const auto suivi = suivre(executerAction(banc.ecran, t, *t.action(QStringLiteral("envoyer_devis"))));
  QTRY_VERIFY(banc.fenetre.findChild<FeuilleAction*>());
  // Gives the sheet a moment to be laid out and painted before the capture.
  QTest::qWait(50);
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("travaux_feuille_%1").arg(largeur)).isEmpty());
  const Travail t2 = attendre(tenzal_->travail(2002));
  fermerFormulaire(banc.fenetre.findChild<FeuilleAction*>());
  // The first action has to be over before the second starts, so that the two flows don't overlap
  // on the same screen.
  QTRY_VERIFY(suivi->has_value());
  const auto suivi2 = suivre(executerAction(banc.ecran, t2, *t2.action(QStringLiteral("refuser_devis"))));
  QTRY_VERIFY(banc.fenetre.findChild<FeuilleAction*>());
  QTest::qWait(50);
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("travaux_feuille_danger_%1").arg(largeur)).isEmpty());
  fermerFormulaire(banc.fenetre.findChild<FeuilleAction*>());
  // Waits for the end of the flow while t2 and the window it works on still exist; both go away
  // when this function returns.
  QTRY_VERIFY(suivi2->has_value());
}

QTEST_MAIN(TestEcranTravaux)
#include "test_ecran_travaux.moc"
