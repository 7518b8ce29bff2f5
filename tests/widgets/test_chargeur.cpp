// The loader against the local server: spinner, data, error panel with retry, reloads.
#include "api/client.h"
#include "socle/theme.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

using Liste = QStringList;

namespace {

// The path is taken by value so that the coroutine keeps its own copy across the co_await; the
// client is a reference and must outlive the task. A failure in the request or in the reading
// leaves as an exception through the task, which is how the loader learns of it.
QCoro::Task<Liste> lireListe(ClientApi& client, QString chemin)
{
  const json::Document doc = co_await client.get(chemin);
  Liste noms;
  for (const json::Valeur& v : doc.racine().elements())
    noms << v.texte();
  co_return noms;
}

// The view of the data: one label, whose text is the list; counts how many views were built.
struct Vues {
  int construites = 0;
  // The returned lambda captures this, so the Vues must still exist whenever the loader builds a
  // view.
  Chargeur<Liste>::Constructeur constructeur()
  {
    return [this](QWidget* parent, const Liste& l, Chargeur<Liste>::Recharger) -> QWidget* {
      ++construites;
      auto* label = new QLabel(l.join(QLatin1Char(',')), parent);
      // page() tells the pages apart by object name, so this name stands for "data shown" in the
      // tests.
      label->setObjectName(QStringLiteral("donnees"));
      return label;
    };
  }
};

// Gives the object name of the page now on top of the loader's stack: "pageChargement",
// "erreurChargement" or the "donnees" set by Vues. An empty stack gives an empty string, but the
// loader must have a QStackedLayout, as the result of findChild is used unchecked.
QString page(ChargeurBase* c)
{
  QWidget* w = c->findChild<QStackedLayout*>()->currentWidget();
  return w ? w->objectName() : QString();
}

// A null view, or one that is not a QLabel, gives an empty string, so QTRY_COMPARE can poll this
// before the first data have come.
QString texteVue(ChargeurBase* c)
{
  auto* l = qobject_cast<QLabel*>(c->vue());
  return l ? l->text() : QString();
}

// findChildren also returns hidden bars, hence the filter. isVisible() needs the ancestors shown
// too, so an empty result means something only after the window has been shown.
QList<BarreMessage*> barres(QWidget* fenetre)
{
  QList<BarreMessage*> visibles;
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      visibles << b;
  return visibles;
}

// Builds one entry of the server's script; callers join entries with commas inside "[" and "]".
// The json argument is pasted as it is and must already be valid JSON: reponse("liste/", 403,
// "{}") gives {"chemin": "/api/v1/liste/", "statut": 403, "delai": 0, "json": {}}.
QByteArray reponse(const char* chemin, int statut, const QByteArray& json, int delai = 0)
{
  return QByteArray("{\"chemin\": \"/api/v1/") + chemin + "\", \"statut\": " + QByteArray::number(statut) +
         ", \"delai\": " + QByteArray::number(delai) + ", \"json\": " + json + "}";
}

} // namespace

// The tests share one local server, started once, while each builds its own client, window and
// loader. A test scripts the replies before it shows the window, then follows the loader through
// its current page, its state and the visible message bars.
class TestChargeur : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // A failure in initTestCase makes Qt Test skip the test functions, so no widget is checked
    // with the wrong font.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    QVERIFY(serveur_.demarre());
  }
  // Qt Test runs this before each test function and each data row. The exact request count in
  // vueDetruitePendantLeChargement depends on starting afresh here.
  void init() { serveur_.reinitialiser(); }

  void spinnerPuisDonnees();
  void premierEchec_data();
  void premierEchec();
  void reessayerMontreLeSpinner();
  void rechargementEchoueGardeLesDonnees();
  void rechargementReussiSansSpinner();
  void remplacerPendantUnRechargement();
  void dernierChargementGagne();
  void miseAJourSurPlace();
  void vueDetruitePendantLeChargement();

private:
  ServeurTest serveur_;
};

void TestChargeur::spinnerPuisDonnees()
{
  ClientApi client(serveur_.adresse());
  // The delay of 150 holds the reply back so that the spinner is still there for the checks made
  // right after the window is shown.
  serveur_.scripter("[" + reponse("liste/", 200, R"(["bâche", "vinyle"])", 150) + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  // The load function refers to the client, which is declared before the window and is therefore
  // destroyed after it and the loader inside.
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  // The spinner from the first frame.
  QVERIFY(chargeur->etat().chargement);
  QCOMPARE(page(chargeur), QStringLiteral("pageChargement"));
  QVERIFY(chargeur->findChild<Indicateur*>()->isVisible());
  capturer(&fenetre, QStringLiteral("chargeur-attente"));
  QTRY_COMPARE(page(chargeur), QStringLiteral("donnees"));
  // The accented word also checks that UTF-8 survives the way from the script through the JSON to
  // the label.
  QCOMPARE(texteVue(chargeur), QStringLiteral("bâche,vinyle"));
  QVERIFY(!chargeur->etat().chargement);
  QVERIFY(!chargeur->etat().erreur);
  // One load builds one view: nothing is built ahead for the spinner.
  QCOMPARE(vues.construites, 1);
  QVERIFY(barres(&fenetre).isEmpty());
}

void TestChargeur::premierEchec_data()
{
  QTest::addColumn<bool>("transport");
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QString>("texte");
  // The script stays empty because this row never reaches the test server.
  QTest::newRow("no connection") << true << QByteArray() << QString::fromUtf8(messages::pasDeConnexion);
  QTest::newRow("403 with the server's text")
      << false << reponse("liste/", 403, R"({"detail": "Réservé à la direction."})")
      << QStringLiteral("Réservé à la direction.");
  // Same status as the row above but no "detail" in the body, so the text has to come from the
  // application.
  QTest::newRow("403 default text") << false << reponse("liste/", 403, "{}")
                                    << QStringLiteral("Votre rôle ne permet pas cette action.");
  // The request itself succeeds here; the failure is the ErreurLecture thrown by the load
  // function, and the user gets the generic text instead of the exception's own.
  QTest::newRow("not a list: generic text")
      << false << reponse("liste/", 200, R"({"a": 1})") << QStringLiteral("Une erreur est survenue.");
}

void TestChargeur::premierEchec()
{
  QFETCH(bool, transport);
  QFETCH(QByteArray, script);
  QFETCH(QString, texte);
  // A closed port for the transport failure.
  ClientApi client(transport ? QStringLiteral("http://127.0.0.1:9") : serveur_.adresse());
  if (!script.isEmpty())
    serveur_.scripter("[" + script + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>(
      [&client]() -> QCoro::Task<Liste> {
        // This lambda is itself the coroutine, so its capture lives in the lambda object and not
        // in the coroutine's frame. The capture is read just to start the request; using it after
        // the co_await would need the lambda to be still alive.
        const json::Document doc = co_await client.get(QStringLiteral("liste/"));
        if (!doc.racine().estListe())
          throw json::ErreurLecture("liste attendue");
        // Gives the task its result type; the rows are all meant to fail before this point.
        co_return Liste{};
      },
      vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(page(chargeur), QStringLiteral("erreurChargement"));
  auto* panneau = chargeur->findChild<ErreurChargement*>();
  QCOMPARE(panneau->texte(), texte);
  // Only the transport row counts as offline: a 403, or a reply of the wrong shape, proves that
  // the server was reached.
  QCOMPARE(panneau->horsLigne(), transport);
  QCOMPARE(panneau->findChild<QLabel*>(QStringLiteral("iconeErreurChargement"))->property("icone").toString(),
           transport ? QStringLiteral("horsLigne") : QStringLiteral("erreur"));
  auto* bouton = panneau->findChild<QPushButton*>(QStringLiteral("reessayer"));
  QCOMPARE(bouton->text(), QStringLiteral("Réessayer"));
  QCOMPARE(bouton->width(), 200);
  QVERIFY(chargeur->etat().erreur);
  // The builder must not run without data, not even with an empty list.
  QCOMPARE(vues.construites, 0);
  QVERIFY(barres(&fenetre).isEmpty()); // a first failure shows the panel, no snack bar
  if (transport)
    capturer(&fenetre, QStringLiteral("chargeur-hors-ligne"));
}

void TestChargeur::reessayerMontreLeSpinner()
{
  ClientApi client(serveur_.adresse());
  // The two entries share a path and are used in order: the first load gets the 500, the retry
  // gets the 200. The delay of 200 on the second leaves time to see the spinner.
  serveur_.scripter("[" + reponse("liste/", 500, "{}") + "," + reponse("liste/", 200, R"(["encre"])", 200) +
                    "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(page(chargeur), QStringLiteral("erreurChargement"));
  // mouseClick delivers the events before it returns, so the plain QCOMPARE that follows requires
  // the load to start within the click itself.
  QTest::mouseClick(chargeur->findChild<QPushButton*>(QStringLiteral("reessayer")), Qt::LeftButton);
  QCOMPARE(page(chargeur), QStringLiteral("pageChargement"));
  QVERIFY(!chargeur->etat().erreur); // cleared when the load starts
  QTRY_COMPARE(page(chargeur), QStringLiteral("donnees"));
  QCOMPARE(texteVue(chargeur), QStringLiteral("encre"));
}

void TestChargeur::rechargementEchoueGardeLesDonnees()
{
  ClientApi client(serveur_.adresse());
  // The first reply comes without delay; the second waits 100 so that the loading state can be
  // checked while the reload is still running.
  serveur_.scripter("[" + reponse("liste/", 200, R"(["a", "b"])") + "," +
                    reponse("liste/", 403, R"({"detail": "Filtre réservé à la direction."})", 100) + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(texteVue(chargeur), QStringLiteral("a,b"));
  auto tache = chargeur->recharger();
  QVERIFY(chargeur->etat().chargement);
  QCOMPARE(page(chargeur), QStringLiteral("donnees")); // no spinner over data already shown
  // The wait is on the task because nothing on the page is meant to change when the reload fails.
  QTRY_VERIFY(tache.isReady());
  QCOMPARE(page(chargeur), QStringLiteral("donnees"));
  QCOMPARE(texteVue(chargeur), QStringLiteral("a,b"));
  // The error is kept in the state although the old data stay on screen; the user learns of it
  // from the message bar, not from the panel of a first failure.
  QVERIFY(chargeur->etat().erreur);
  const auto visibles = barres(&fenetre);
  QCOMPARE(visibles.size(), 1);
  QVERIFY(visibles.first()->erreur());
  QCOMPARE(visibles.first()->texte(), QStringLiteral("Filtre réservé à la direction."));
  capturer(&fenetre, QStringLiteral("chargeur-rechargement-echoue"));
}

void TestChargeur::rechargementReussiSansSpinner()
{
  ClientApi client(serveur_.adresse());
  serveur_.scripter("[" + reponse("liste/", 200, R"(["a"])") + "," +
                    reponse("liste/", 200, R"(["a", "c"])", 100) + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(texteVue(chargeur), QStringLiteral("a"));
  QStringList pages;
  // Notes the page at each state change, as a spinner shown briefly between two data pages would
  // escape a check made at the end. Connected after the first data, so the first load's spinner is
  // not in the list.
  connect(chargeur, &ChargeurBase::etatChange, this, [&] { pages << page(chargeur); });
  auto tache = chargeur->recharger();
  QTRY_VERIFY(tache.isReady());
  QCOMPARE(texteVue(chargeur), QStringLiteral("a,c"));
  QVERIFY(!pages.contains(QStringLiteral("pageChargement")));
  QVERIFY(barres(&fenetre).isEmpty());
}

void TestChargeur::remplacerPendantUnRechargement()
{
  ClientApi client(serveur_.adresse());
  // The delay of 300 leaves the reload pending while remplacer() runs. The text goes from "a" to
  // "locale" to "serveur".
  serveur_.scripter("[" + reponse("liste/", 200, R"(["a"])") + "," +
                    reponse("liste/", 200, R"(["serveur"])", 300) + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(texteVue(chargeur), QStringLiteral("a"));
  auto tache = chargeur->recharger();
  chargeur->remplacer({QStringLiteral("locale")});
  QCOMPARE(texteVue(chargeur), QStringLiteral("locale")); // at once
  QVERIFY(chargeur->etat().chargement);                   // loading left as it was
  QTRY_VERIFY(tache.isReady());
  QCOMPARE(texteVue(chargeur), QStringLiteral("serveur")); // then the reload's answer
}

void TestChargeur::dernierChargementGagne()
{
  ClientApi client(serveur_.adresse());
  // "lente/" and "rapide/" each have two replies, used in order: the slow path gives 200 then 500,
  // the quick one "nouvelle" then "derniere".
  serveur_.scripter("[" + reponse("premier/", 200, R"(["premier"])") + "," +
                    reponse("lente/", 200, R"(["ancienne"])", 600) + "," +
                    reponse("rapide/", 200, R"(["nouvelle"])") + "," + reponse("lente/", 500, "{}", 600) +
                    "," + reponse("rapide/", 200, R"(["derniere"])") + "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  QString chemin = QStringLiteral("premier/");
  // chemin is captured by reference and read when a load starts; lireListe then holds its own
  // copy. Changing the variable after recharger() thus affects the next load and not the one under
  // way.
  auto* chargeur =
      new Chargeur<Liste>([&client, &chemin] { return lireListe(client, chemin); }, vues.constructeur());
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(texteVue(chargeur), QStringLiteral("premier"));

  // A slow load asked first, a quick one asked second: the second is the answer kept.
  chemin = QStringLiteral("lente/");
  auto lente = chargeur->recharger();
  chemin = QStringLiteral("rapide/");
  auto rapide = chargeur->recharger();
  QTRY_VERIFY(rapide.isReady());
  QCOMPARE(texteVue(chargeur), QStringLiteral("nouvelle"));
  // Shows that the quick answer really overtook the slow one; without this the test could pass
  // with the replies in the order asked.
  QVERIFY(!lente.isReady());
  // An overtaken load is not cut short: its task still finishes, and only its result is dropped.
  QTRY_VERIFY_WITH_TIMEOUT(lente.isReady(), 5000);
  QCOMPARE(texteVue(chargeur), QStringLiteral("nouvelle"));
  QVERIFY(!chargeur->etat().chargement);

  // A stale failure is dropped too: no error, no snack bar.
  chemin = QStringLiteral("lente/");
  // Both earlier tasks have finished by now, so their variables can be reused.
  lente = chargeur->recharger();
  chemin = QStringLiteral("rapide/");
  rapide = chargeur->recharger();
  // Both must end before the checks, otherwise the stale failure might not have arrived yet.
  QTRY_VERIFY_WITH_TIMEOUT(lente.isReady() && rapide.isReady(), 5000);
  QCOMPARE(texteVue(chargeur), QStringLiteral("derniere"));
  QVERIFY(!chargeur->etat().erreur);
  QVERIFY(barres(&fenetre).isEmpty());
}

void TestChargeur::miseAJourSurPlace()
{
  ClientApi client(serveur_.adresse());
  serveur_.scripter("[" + reponse("liste/", 200, R"(["a"])") + "," + reponse("liste/", 200, R"(["b"])") +
                    "]");
  FenetreTest fenetre({900, 600});
  Vues vues;
  auto* chargeur = new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                                       vues.constructeur(), nullptr,
                                       [](QWidget* vue, const Liste& l) {
                                         // The cast holds because Vues::constructeur makes its
                                         // views as QLabel; another builder would need another
                                         // cast.
                                         static_cast<QLabel*>(vue)->setText(l.join(QLatin1Char(',')));
                                         // With true returned, the loader keeps the current view
                                         // and does not call the builder again.
                                         return true;
                                       });
  fenetre.poser(chargeur);
  QVERIFY(fenetre.montrer());
  QTRY_COMPARE(texteVue(chargeur), QStringLiteral("a"));
  QWidget* vue = chargeur->vue();
  auto tache = chargeur->recharger();
  QTRY_VERIFY(tache.isReady());
  QCOMPARE(texteVue(chargeur), QStringLiteral("b"));
  QCOMPARE(chargeur->vue(), vue); // the same view, updated
  chargeur->remplacer({QStringLiteral("c")});
  QCOMPARE(chargeur->vue(), vue);
  // Completes the pointer comparisons, since a new view could be allocated at the address of a
  // deleted one.
  QCOMPARE(vues.construites, 1);
}

void TestChargeur::vueDetruitePendantLeChargement()
{
  // The client and the flag live outside the inner block, so both are still valid when the reply
  // comes after the window's destruction.
  ClientApi client(serveur_.adresse());
  serveur_.scripter("[" + reponse("liste/", 200, R"(["a"])", 200) + "]");
  bool construite = false;
  {
    FenetreTest fenetre({900, 600});
    auto* chargeur =
        new Chargeur<Liste>([&client] { return lireListe(client, QStringLiteral("liste/")); },
                            [&construite](QWidget* parent, const Liste&, Chargeur<Liste>::Recharger) {
                              construite = true;
                              return new QWidget(parent);
                            });
    fenetre.poser(chargeur);
    QVERIFY(fenetre.montrer());
  }
  // The request ends after the screen is gone: its answer is dropped.
  QTRY_COMPARE(serveur_.requetes().size(), std::size_t(1));
  // Checking the flag without this wait would prove nothing, as the delayed reply could not have
  // reached the builder yet.
  QVERIFY(attendreReponsesScriptees(serveur_, client));
  QVERIFY(!construite);
}

// Provides main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestChargeur)
#include "test_chargeur.moc"
