// The billing export against the local server's billing fixtures (jobs 9401 to 9404 of two
// clients), with Downloads in a temporary home: ticks, sums, the saved spreadsheet.
#include "api/tenzal.h"
#include "ecrans/couts/export_facturation.h"
#include "outils/format.h"
#include "outils/horloge.h"
#include "socle/navigation.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/chargeur.h"
#include "widgets/liste_groupee.h"
#include "widgets/communs.h"
#include "widgets/plage_dates.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the whole content of the file, or the marker "<illisible>" when it cannot be opened. A
// missing file therefore fails a byte comparison instead of passing for an empty one.
QByteArray lire(const QString& chemin)
{
  QFile f(chemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<illisible>");
}

// Reads the text of the first BarreMessage found under the view, or a null string while there is
// none. That lets QTRY_COMPARE and QTRY_VERIFY poll it before the bar has been created.
QString message(QWidget* vue)
{
  auto* b = vue->findChild<BarreMessage*>();
  return b ? b->texte() : QString();
}

// The content of the layer still open whose objectName is `nom`, if any.
template <typename T> T* coucheOuverte(QWidget* vue, const QString& nom = {})
{
  // Layers that report estFermee() are skipped, so a layer counts as gone once it is marked
  // closed, even if its widget still hangs in the tree. With an empty name the first descendant of
  // type T is taken, whatever its objectName.
  for (Couche* c : vue->findChildren<Couche*>())
    if (!c->estFermee())
      if (auto* w = nom.isEmpty() ? c->findChild<T*>() : c->findChild<T*>(nom))
        return w;
  // Null is an ordinary answer here: the tests poll this function both to wait for a layer to open
  // and, negated, to wait for it to close.
  return nullptr;
}

// Sets the client and leaves the other fields at their defaults, which is enough for noms(): the
// detail flag and the date are passed to nomExportFacturation separately.
TravailAFacturer travail(const QString& client)
{
  TravailAFacturer t;
  t.client = client;
  return t;
}

} // namespace

// The data tables hold Periode values through Qt's meta type system (addColumn and QFETCH), so the
// type is declared at namespace scope, before the first table uses it.
Q_DECLARE_METATYPE(Periode)

class TestExportFacturation : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  QTemporaryDir maison_;

  // This path has to agree with the XDG_DOWNLOAD_DIR line written in initTestCase(): the tests
  // look here for what the screen saved in the folder that line names.
  QString telechargements() const { return maison_.filePath(QStringLiteral("Téléchargements")); }

  // Starts the session, signs in as "demo", pushes a page whose factory creates the screen, and
  // returns it once its first load has ended. The returned pointer is not owned by the caller: the
  // screen is built under the page's parent widget, inside the view of `m`, so use it only while
  // that Monde lives.
  EcranExportFacturation* ouvrir(Monde& m)
  {
    attendre(m.session.demarrer());
    m.connecter(QStringLiteral("demo"));
    EcranExportFacturation* e = nullptr;
    Navigateur::pour(m.vue.get())->pousser(new PageTenzal([&e](QWidget* parent) {
      e = new EcranExportFacturation(false, parent);
      return e;
    }));
    // QTRY_VERIFY leaves the enclosing function with a bare return when it fails, which does not
    // compile in a function returning a pointer. The lambda gives it a void function to leave.
    // Testing `e` first makes the wait valid whether the factory has already run or not.
    [&] {
      QTRY_VERIFY(e && e->chargeur() && e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement);
    }();
    return e;
  }

  // Keeps the requests whose path starts with `debut`, in the order of the server's list, so that
  // back() reads as the latest one. Calling back() needs at least one match; after ouvrir() the
  // first load of the jobs provides it.
  std::vector<RequeteRecue> requetes(const QString& debut)
  {
    std::vector<RequeteRecue> r;
    for (RequeteRecue& q : serveur->requetes())
      if (q.chemin.startsWith(debut))
        r.push_back(std::move(q));
    return r;
  }

private Q_SLOTS:
  // Runs once, before the other slots. HOME and XDG_CONFIG_HOME are redirected before a screen
  // looks up the Downloads folder, otherwise the exports would land in the real home of whoever
  // runs the tests.
  void initTestCase()
  {
    QVERIFY(maison_.isValid());
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    // QFile does not create missing parent folders, so .config must exist before user-dirs.dirs is
    // opened for writing.
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    QFile dossiers(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dossiers.open(QIODevice::WriteOnly));
    // $HOME stays literal in the file: it is expanded by whoever reads it, and by then it points
    // to the temporary home.
    dossiers.write("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    dossiers.close();
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Qt Test calls this before each test function and again before each row of a data table. Every
  // row so starts with a reset server and an empty Downloads folder, which the exact file listings
  // below depend on.
  void init()
  {
    serveur->reinitialiser();
    QDir(telechargements()).removeRecursively();
    QDir().mkpath(telechargements());
  }

  // A slot named with the suffix _data fills the table of the slot with the same name, and Qt Test
  // pairs them by that name: rename both together.
  void periodes_data();
  void periodes();
  void noms_data();
  void noms();
  void texteClients_data();
  void texteClients();
  void cochesEtSommes();
  void filtres();
  void choixDesClients();
  void choixDesClientsEnEchec();
  void clientsCoupes();
  void periodePersonnalisee();
  void exportEnregistre();
  void dossierEnLectureSeule();
  void exportRefuse();
  void exportIllisible_data();
  void exportIllisible();
  void grandeListe();
  void captures();
};

void TestExportFacturation::periodes_data()
{
  QTest::addColumn<Periode>("periode");
  QTest::addColumn<QDate>("aujourdhui");
  QTest::addColumn<QDate>("du");
  QTest::addColumn<QDate>("au");
  // The previous month can cross a year: from 14/01/2026 it runs from 01/12/2025 to 31/12/2025.
  QTest::newRow("mois dernier en janvier")
      << Periode::moisPrecedent << QDate(2026, 1, 14) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
  // The day does not carry over: from 31/03/2024 the period is the whole of February, 1 to 29 in
  // that leap year, and no 31 February is produced.
  QTest::newRow("mois dernier en mars")
      << Periode::moisPrecedent << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
  // Unlike the previous month, the current month and the current year stop at today: on 17/05/2026
  // the month ends on the 17th, not on the 31st.
  QTest::newRow("ce mois") << Periode::mois << QDate(2026, 5, 17) << QDate(2026, 5, 1) << QDate(2026, 5, 17);
  QTest::newRow("cette année") << Periode::annee << QDate(2026, 5, 17) << QDate(2026, 1, 1)
                               << QDate(2026, 5, 17);
  // Invalid dates in this row mean that no range is expected; periodes() turns them into an empty
  // optional.
  QTest::newRow("toutes dates") << Periode::toutes << QDate(2026, 5, 17) << QDate() << QDate();
}

void TestExportFacturation::periodes()
{
  QFETCH(Periode, periode);
  QFETCH(QDate, aujourdhui);
  QFETCH(QDate, du);
  QFETCH(QDate, au);
  const auto d = datesPeriode(periode, aujourdhui);
  // One comparison covers both cases: a range must exist exactly when the row gives a valid start.
  // The bounds are read only if there is one, because an empty optional has no pair to look into.
  QCOMPARE(d.has_value(), du.isValid());
  if (d) {
    QCOMPARE(d->first, du);
    QCOMPARE(d->second, au);
  }
}

void TestExportFacturation::noms_data()
{
  QTest::addColumn<QStringList>("clients");
  QTest::addColumn<bool>("detail");
  QTest::addColumn<QString>("nom");
  // Two jobs of the same client count as one client, so its name enters the file name. With two
  // different clients, as in the next row, the name is left out and only the word, the optional
  // "détaillée" and the date remain.
  QTest::newRow("un client, détaillé") << QStringList{"Garage Horizon", "Garage Horizon"} << true
                                       << "Facturation détaillée Garage Horizon 2025-03-07.xlsx";
  QTest::newRow("deux clients") << QStringList{"Garage Horizon", "Boulangerie Soleil"} << false
                                << "Facturation 2025-03-07.xlsx";
}

void TestExportFacturation::noms()
{
  QFETCH(QStringList, clients);
  QFETCH(bool, detail);
  QFETCH(QString, nom);
  QList<TravailAFacturer> travaux;
  for (const QString& c : clients)
    travaux << travail(c);
  QCOMPARE(nomExportFacturation(travaux, detail, QDate(2025, 3, 7)), nom);
}

void TestExportFacturation::texteClients_data()
{
  QTest::addColumn<int>("nombre");
  QTest::addColumn<QString>("texte");
  QTest::newRow("aucun") << 0 << "tous les clients";
  QTest::newRow("un") << 1 << "Maison Zitouna";
  // Three is the last count shown by name, joined in the order of the choice and without sorting;
  // from the row with four on, the number replaces the names.
  QTest::newRow("trois") << 3 << "Maison Zitouna, atelier Carthage, Banque du Sahel";
  QTest::newRow("quatre") << 4 << "4 clients";
}

void TestExportFacturation::texteClients()
{
  QFETCH(int, nombre);
  QFETCH(QString, texte);
  const ClientsChoisis tous{
      {12, "Maison Zitouna"}, {13, "atelier Carthage"}, {14, "Banque du Sahel"}, {15, "Garage Horizon"}};
  // The leading :: is required: inside the class, the test slot texteClients() hides the free
  // function of the same name. mid(0, nombre) takes the first clients of the list, so 0 gives an
  // empty choice.
  QCOMPARE(::texteClients(tous.mid(0, nombre)), texte);
  QCOMPARE(libellePlage(std::nullopt), QStringLiteral("période…"));
  QCOMPARE(libellePlage(PlageJours{QDate(2026, 11, 1), QDate(2026, 11, 30)}),
           QStringLiteral("du 01/11/2026 au 30/11/2026"));
}

// Uses the first load, three jobs: Garage Horizon has 9401 and 9402, the other client has 9403.
// 9402 is already exported and 9403 has no amount, which gives a case for the mixed box, the note
// and the partial sum.
void TestExportFacturation::cochesEtSommes()
{
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // The first load ticks every job not yet exported.
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403}));
  auto* resume = e->findChild<QLabel*>("resumeExport");
  // The 1200.5 comes from 9401 alone. 9403 is counted among the ticked jobs but adds nothing to
  // the sum, and the text says so with "1 sans montant" instead of showing it as zero.
  QTRY_COMPARE(resume->text(), QStringLiteral("2 travaux cochés · ") + Format::montant(1200.5) +
                                   QStringLiteral(" · 1 sans montant"));
  QCOMPARE(e->findChild<QLabel*>("noteExportes")->text(),
           QStringLiteral("1 travail déjà exporté : non coché d’office."));
  QList<QCheckBox*> clients = e->findChildren<QCheckBox*>("caseClient");
  QCOMPARE(clients.size(), 2);
  QCOMPARE(clients[0]->accessibleName(), QStringLiteral("Garage Horizon"));
  // 9401 is ticked and 9402 is not, hence the mixed state. The second client's only listed job is
  // ticked, so its box is fully checked.
  QCOMPARE(clients[0]->checkState(), Qt::PartiallyChecked);
  QCOMPARE(clients[1]->checkState(), Qt::Checked);
  QVERIFY(e->findChild<QWidget*>("travail_9403")->findChild<QWidget*>("sansMontant"));
  QCOMPARE(e->findChild<QWidget*>("travail_9402")->findChild<QLabel*>("exporteTravail")->text(),
           QStringLiteral("Exporté le 01/12/2026 par Salma Ben Ameur"));
  // The label tells where the amount comes from: for this job it is the invoice, with its 800
  // behind the word "facture".
  QCOMPARE(e->findChild<QWidget*>("travail_9402")->findChild<QLabel*>("montantTravail")->text(),
           QStringLiteral("facture ") + Format::montant(800));

  // A partly ticked group is ticked whole; ticked whole, it is unticked whole.
  QTest::mouseClick(clients[0], Qt::LeftButton);
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9402, 9403}));
  QCOMPARE(clients[0]->checkState(), Qt::Checked);
  // With the three listed jobs ticked, the button of the list now offers the opposite action.
  QCOMPARE(e->findChild<QPushButton*>("toutCocher")->text(), QStringLiteral("tout décocher"));
  QTest::mouseClick(clients[0], Qt::LeftButton);
  QCOMPARE(e->coches(), (QSet<qint64>{9403}));
  // Only the job without an amount is left, so the summary drops the sum altogether rather than
  // showing a zero.
  QCOMPARE(resume->text(), QStringLiteral("1 travail coché · 1 sans montant"));
  QTest::mouseClick(e->findChild<QWidget*>("travail_9403")->findChild<QCheckBox*>("caseTravail"),
                    Qt::LeftButton);
  QCOMPARE(resume->text(), QStringLiteral("Aucun travail coché"));
  QVERIFY(!e->findChild<QPushButton*>("exporter")->isEnabled());
  // Ticking is purely local: after all these clicks no export request has reached the server.
  QVERIFY(requetes("/api/v1/facturation/export/").empty());
  // A tap on the row itself, not only on its box, ticks it; on a client's row, its whole group.
  QWidget* ligne = e->findChild<QWidget*>("travail_9403");
  // Takes the first label of the row that has some text, so that the click lands on a child of the
  // row and not on its check box.
  QLabel* titre = nullptr;
  for (QLabel* l : ligne->findChildren<QLabel*>())
    if (l->text() != QString() && !titre)
      titre = l;
  QVERIFY(titre);
  QTest::mouseClick(titre, Qt::LeftButton);
  QCOMPARE(e->coches(), (QSet<qint64>{9403}));
  QTest::mouseClick(titre, Qt::LeftButton);
  QVERIFY(e->coches().isEmpty());
  QWidget* client = clients[0]->parentWidget();
  // Neither job of this client is ticked at this point, so the click on the row ticks both,
  // including 9402, which was already exported. The earlier export affects the initial ticks, not
  // what the user may tick.
  QTest::mouseClick(client->findChild<QLabel*>(), Qt::LeftButton);
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9402}));
}

void TestExportFacturation::filtres()
{
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  QCOMPARE(requetes("/api/v1/facturation/travaux/").back().chemin,
           QStringLiteral("/api/v1/facturation/travaux/?etats=a_facturer"));
  // The only state cannot be switched off; ticks are emptied, nothing is loaded.
  const auto avant = requetes("/api/v1/facturation/travaux/").size();
  // This is the one active state. The click leaves it active, since a request needs at least one
  // state, and acts on the ticks instead.
  QTest::mouseClick(e->findChild<QPushButton*>("etat_a_facturer"), Qt::LeftButton);
  QCOMPARE(e->etats(), QStringList{"a_facturer"});
  QVERIFY(e->coches().isEmpty());
  // The absence of a request cannot be polled for: the test waits until things are quiet, then
  // checks that the count has not moved.
  QVERIFY(attendreRepos());
  QCOMPARE(requetes("/api/v1/facturation/travaux/").size(), avant);

  QTest::mouseClick(e->findChild<QPushButton*>("etat_en_cours"), Qt::LeftButton);
  // The second state brings 9404, 9001 and 9002 beside the first three jobs, six in all. Waiting
  // for the size as well as for the end of the load avoids accepting the data of the previous
  // load. 9402 remains the one not ticked, hence five ticks below.
  QTRY_VERIFY(e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement &&
              e->chargeur()->etat().donnees->size() == 6);
  QCOMPARE(requetes("/api/v1/facturation/travaux/").back().chemin,
           QStringLiteral("/api/v1/facturation/travaux/?etats=a_facturer%2Cen_cours"));
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403, 9404, 9001, 9002}));
  // Today is pinned before the period is chosen, because the dates sent are computed from it:
  // January 2026 gives the whole of December 2025.
  e->definirAujourdhui(QDate(2026, 1, 14));
  e->_choisirPeriode(Periode::moisPrecedent);
  QTRY_VERIFY(
      requetes("/api/v1/facturation/travaux/").back().chemin.contains(QStringLiteral("du=2025-12-01")));
  QVERIFY(requetes("/api/v1/facturation/travaux/").back().chemin.contains(QStringLiteral("au=2025-12-31")));
}

void TestExportFacturation::choixDesClients()
{
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  auto* champ = e->findChild<ChampTexte*>("champClients");
  QVERIFY(champ);
  QCOMPARE(champ->texte(), QStringLiteral("tous les clients"));

  // The picker: the server's clients, a search that filters them by name.
  QTest::mouseClick(champ->ligne(), Qt::LeftButton);
  QWidget* choix = nullptr;
  // The assignment inside the condition is intended: each poll stores the latest result, and the
  // wait ends when it is no longer null. The layer opens before its clients arrive, hence the
  // second wait, on a client's box.
  QTRY_VERIFY((choix = coucheOuverte<QWidget>(m.vue.get(), "ChoixClients")));
  QTRY_VERIFY(choix->findChild<QCheckBox*>("client_14"));
  QCOMPARE(choix->findChildren<QCheckBox*>().size(), 4);
  QCOMPARE(
      choix->findChild<QCheckBox*>("client_12")->parentWidget()->findChild<QLabel*>("contactClient")->text(),
      QStringLiteral("Hela Mejri"));
  auto* recherche = choix->findChild<QLineEdit*>("rechercheClients");
  QVERIFY(recherche->hasFocus());
  auto* soumettre = choix->findChild<Formulaire*>()->boutonSoumettre();
  // The submit button announces what submitting would do: no client ticked means every client, one
  // gives "Voir 1 client", two give "Voir 2 clients".
  QCOMPARE(soumettre->text(), QStringLiteral("Tous les clients"));
  // The spaces in front and the capitals are deliberate input: the search must still find "Banque
  // du Sahel".
  QTest::keyClicks(recherche, QStringLiteral("  SAHEL"));
  QTRY_VERIFY(!choix->findChild<QCheckBox*>("client_12")->isVisible());
  QVERIFY(choix->findChild<QCheckBox*>("client_14")->isVisible());
  QTest::mouseClick(choix->findChild<QCheckBox*>("client_14"), Qt::LeftButton);
  QCOMPARE(soumettre->text(), QStringLiteral("Voir 1 client"));
  QVERIFY(choix->findChild<QPushButton*>("toutDecocherClients")->isVisible());
  recherche->clear();
  // No name matches this text, so the message replaces the rows. The submission that follows still
  // returns client 14: the search hides rows but does not untick them.
  QTest::keyClicks(recherche, QStringLiteral("xw"));
  QTRY_VERIFY(choix->findChild<QLabel*>("messageClients")->isVisible());
  QCOMPARE(choix->findChild<QLabel*>("messageClients")->text(), QStringLiteral("Aucun client."));
  QTest::mouseClick(soumettre, Qt::LeftButton);
  QTRY_VERIFY(!coucheOuverte<QWidget>(m.vue.get(), "ChoixClients"));
  QTRY_COMPARE(e->clients(), (ClientsChoisis{{14, "Banque du Sahel"}}));
  QCOMPARE(champ->texte(), QStringLiteral("Banque du Sahel"));

  // The load asks for that client; its jobs already invoiced appear with that state.
  QTRY_VERIFY(requetes("/api/v1/facturation/travaux/").back().chemin.contains(QStringLiteral("clients=14")));
  QTRY_VERIFY(e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement);
  // An empty list that is present differs from data not yet loaded: this client has no job in the
  // state a_facturer, and the screen shows its empty notice. Adding the state "facture" then
  // brings its one job.
  QVERIFY(e->chargeur()->etat().donnees->isEmpty());
  QVERIFY(e->findChild<Vide*>());
  QTest::mouseClick(e->findChild<QPushButton*>("etat_facture"), Qt::LeftButton);
  QTRY_COMPARE(requetes("/api/v1/facturation/travaux/").back().chemin,
               QStringLiteral("/api/v1/facturation/travaux/?clients=14&etats=a_facturer%2Cfacture"));
  QTRY_VERIFY(e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement &&
              e->chargeur()->etat().donnees->size() == 1);
  // The three parts are the states, the client ids and the period, separated by bars. The last one
  // is empty because no period restricts the dates.
  QCOMPARE(e->filtres(), QStringLiteral("a_facturer,facture|14|"));

  // Opened again, the choice is kept; "Tout décocher" empties it, and the clear button of the field
  // goes back to every client.
  QTest::keyClick(champ->ligne(), Qt::Key_Return);
  // The pointer is fetched again: the earlier one belonged to the layer that was closed, and each
  // opening has to be looked up anew.
  QTRY_VERIFY((choix = coucheOuverte<QWidget>(m.vue.get(), "ChoixClients")));
  QTRY_VERIFY(choix->findChild<QCheckBox*>("client_14") &&
              choix->findChild<QCheckBox*>("client_14")->isChecked());
  // A click beside the name, on the row, ticks it too.
  QWidget* ligne12 = choix->findChild<QCheckBox*>("client_12")->parentWidget();
  // Ten pixels from the right edge, at mid height: a point on the row itself, away from the box.
  QTest::mouseClick(ligne12, Qt::LeftButton, {}, QPoint(ligne12->width() - 10, ligne12->height() / 2));
  QCOMPARE(choix->findChild<Formulaire*>()->boutonSoumettre()->text(), QStringLiteral("Voir 2 clients"));
  QCOMPARE(choix->findChild<QCheckBox*>("client_12")->isChecked(), true);
  QTest::mouseClick(choix->findChild<QPushButton*>("toutDecocherClients"), Qt::LeftButton);
  QVERIFY(!choix->findChild<QCheckBox*>("client_14")->isChecked());
  QCOMPARE(choix->findChild<Formulaire*>()->boutonSoumettre()->text(), QStringLiteral("Tous les clients"));
  QTest::mouseClick(choix->findChild<Formulaire*>()->boutonAnnuler(),
                    Qt::LeftButton); // cancelled: nothing changes
  QTRY_VERIFY(!coucheOuverte<QWidget>(m.vue.get(), "ChoixClients"));
  // The picker works on its own copy of the choice until it is submitted: everything was unticked
  // in it, yet after cancelling the screen still has its one client.
  QCOMPARE(e->clients().size(), 1);
  QAction* effacer = nullptr;
  // The clear button is an action inside the line edit and is recognised here by its tooltip, so a
  // change to that text makes the search come back null.
  for (QAction* a : champ->ligne()->actions())
    if (a->toolTip() == QStringLiteral("Tous les clients"))
      effacer = a;
  QVERIFY(effacer);
  effacer->trigger();
  QVERIFY(e->clients().isEmpty());
  QCOMPARE(champ->texte(), QStringLiteral("tous les clients"));
  // Going back to every client removes the clients parameter and keeps the two states chosen
  // before.
  QTRY_COMPARE(requetes("/api/v1/facturation/travaux/").back().chemin,
               QStringLiteral("/api/v1/facturation/travaux/?etats=a_facturer%2Cfacture"));
}

void TestExportFacturation::choixDesClientsEnEchec()
{
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // The scripted answer makes the client list fail with a 403, and its "detail" is the text
  // expected in the picker. It is set before the picker opens, since that is when the list is
  // requested.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/clients/", "statut": 403, "json": {"detail": "Clients indisponibles."}}])"));
  // The client is set directly, as the picker cannot list any. The load this starts is awaited
  // before the picker is opened.
  e->_definirClients({{12, "Maison Zitouna"}});
  QTRY_VERIFY(e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement);
  // The result is discarded on purpose: the test drives the picker through its widgets and reads
  // the outcome from e->clients().
  static_cast<void>(e->_choisirClients());
  QWidget* choix = nullptr;
  QTRY_VERIFY((choix = coucheOuverte<QWidget>(m.vue.get(), "ChoixClients")));
  QTRY_VERIFY(choix->findChild<QLabel*>("messageClients")->isVisible());
  QCOMPARE(choix->findChild<QLabel*>("messageClients")->text(), QStringLiteral("Clients indisponibles."));
  // It can still be submitted with the clients already chosen.
  QCOMPARE(choix->findChild<Formulaire*>()->boutonSoumettre()->text(), QStringLiteral("Voir 1 client"));
  QTest::mouseClick(choix->findChild<Formulaire*>()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!coucheOuverte<QWidget>(m.vue.get(), "ChoixClients"));
  QTRY_COMPARE(e->clients(), (ClientsChoisis{{12, "Maison Zitouna"}}));
}

// Three long names in a narrow window: cut with an ellipsis, whole in the tooltip.
void TestExportFacturation::clientsCoupes()
{
  Monde m(serveur->adresse());
  // The view is narrowed before the screen exists, so the field is laid out narrow from the start.
  m.vue->resize(420, 800);
  EcranExportFacturation* e = ouvrir(m);
  const ClientsChoisis clients{{12, "Maison Zitouna et fils, décoration"},
                               {13, "atelier Carthage, enseignes lumineuses"},
                               {14, "Banque du Sahel, direction régionale"}};
  e->_definirClients(clients);
  // Three clients are still listed by name, so what is cut here is cut for lack of width, not
  // replaced by a count.
  const QString complet = ::texteClients(clients);
  auto* champ = e->findChild<ChampTexte*>("champClients");
  QTRY_VERIFY(champ->texte().endsWith(QStringLiteral("…")));
  // chopped(1) removes the ellipsis; what remains must be an exact beginning of the full text,
  // with nothing rewritten or dropped in between.
  QVERIFY(complet.startsWith(champ->texte().chopped(1)));
  QCOMPARE(champ->ligne()->toolTip(), complet);
  // Wide enough, the names show whole.
  m.vue->resize(1280, 800);
  // The field has to compute its text again from the full names when it is resized. Cutting the
  // text already shown would lose the rest for good.
  QTRY_COMPARE(champ->texte(), complet);
}

void TestExportFacturation::periodePersonnalisee()
{
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // Must come before the picker is opened: its default range, 01/12/2026 to 10/12/2026, is derived
  // from this date.
  e->definirAujourdhui(QDate(2026, 12, 10));
  auto* periodes = e->findChild<BoutonsChoixBase*>("periodes");
  // Chips are addressed by index from 0, so 4 is the fifth, the free range, and index 1, used
  // further down, is the current month. Reordering the chips breaks these indexes.
  QPushButton* autre = periodes->puce(4);
  QCOMPARE(autre->text(), QStringLiteral("période…"));
  const auto avant = requetes("/api/v1/facturation/travaux/").size();

  QTest::mouseClick(autre, Qt::LeftButton);
  PlageDates* p = nullptr;
  QTRY_VERIFY((p = coucheOuverte<PlageDates>(m.vue.get())));
  QCOMPARE(p->findChild<QLabel*>("aidePlage")->text(), QStringLiteral("Travaux livrés ou posés du… au…"));
  QCOMPARE(p->calendrier()->minimumDate(), QDate(2021, 1, 1));
  QCOMPARE(p->calendrier()->maximumDate(), QDate(2027, 12, 31));
  // Every date: the picker starts on this month up to today.
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("01/12/2026"));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("10/12/2026"));

  // An end before the start is refused in French; nothing is loaded.
  p->champDebut()->ligne()->clear();
  // The field is already filled with the default range, so it is cleared first; the typed keys
  // would otherwise be added to the existing date.
  QTest::keyClicks(p->champDebut()->ligne(), QStringLiteral("01/11/2026"));
  p->champFin()->ligne()->clear();
  QTest::keyClicks(p->champFin()->ligne(), QStringLiteral("31/10/2026"));
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QCOMPARE(p->erreur()->text(), QStringLiteral("La date de fin ne peut pas précéder la date de début."));
  // A refused range leaves the picker open so that it can be corrected, and the screen keeps
  // Periode::toutes.
  QVERIFY(coucheOuverte<PlageDates>(m.vue.get()));
  QCOMPARE(e->periode(), Periode::toutes);
  QVERIFY(attendreRepos());
  QCOMPARE(requetes("/api/v1/facturation/travaux/").size(), avant);

  // A range sends its dates, and the chip reads it.
  p->champFin()->ligne()->clear();
  QTest::keyClicks(p->champFin()->ligne(), QStringLiteral("30/11/2026"));
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QTRY_VERIFY(!coucheOuverte<PlageDates>(m.vue.get()));
  QTRY_COMPARE(e->periode(), Periode::autre);
  // The whole path is compared, so the order of the parameters counts too: the dates come before
  // the states, in ISO form although they were typed in the French one.
  QTRY_COMPARE(requetes("/api/v1/facturation/travaux/").back().chemin,
               QStringLiteral("/api/v1/facturation/travaux/?du=2026-11-01&au=2026-11-30&etats=a_facturer"));
  QCOMPARE(autre->text(), QStringLiteral("du 01/11/2026 au 30/11/2026"));
  QVERIFY(autre->property("choisi").toBool());
  QVERIFY(!periodes->puce(0)->property("choisi").toBool());
  // A new load ticks again what is not exported.
  QTRY_VERIFY(e->chargeur()->etat().donnees && !e->chargeur()->etat().chargement);
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403}));

  // Another period: the chip reads "période…" again, the range is kept for the picker.
  QTest::mouseClick(periodes->puce(1), Qt::LeftButton);
  QCOMPARE(e->periode(), Periode::mois);
  QCOMPARE(autre->text(), QStringLiteral("période…"));
  QTRY_VERIFY(requetes("/api/v1/facturation/travaux/")
                  .back()
                  .chemin.contains(QStringLiteral("du=2026-12-01&au=2026-12-10")));
  QTest::mouseClick(autre, Qt::LeftButton);
  QTRY_VERIFY((p = coucheOuverte<PlageDates>(m.vue.get())));
  // With the current month active, the picker opens on 01/12/2026, the start of that month, and
  // not on the 01/11/2026 typed earlier.
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("01/12/2026"));
  QTest::mouseClick(p->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(!coucheOuverte<PlageDates>(m.vue.get()));
  QCOMPARE(e->periode(), Periode::mois);
}

void TestExportFacturation::exportEnregistre()
{
  // Records the files the screen asks to open, so that the test can count them and compare their
  // paths. It is in place before the export starts.
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  int notifications = 0;
  // The screen is the context object of the connection, so the lambda, which captures a local by
  // reference, is disconnected when the screen is destroyed.
  QObject::connect(&actualisation(), &Actualisation::notifie, e, [&] { ++notifications; });
  QFile xlsx(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/couts/export.xlsx"));
  QVERIFY(xlsx.open(QIODevice::ReadOnly));
  const QByteArray attendu = xlsx.readAll();
  // The two ticked jobs belong to different clients, so the expected name has no client in it,
  // just the word and the date of the day.
  const QString nom =
      QStringLiteral("Facturation ") + horloge::aujourdhui().toString(QStringLiteral("yyyy-MM-dd"));

  auto* exporter = e->findChild<BoutonAttente*>("exporter");
  QVERIFY(exporter && !exporter->indicateur()->isVisible());
  QTest::mouseClick(exporter, Qt::LeftButton);
  // While it exports: "Export…", the 18 × 18 ring in place of the download icon, disabled.
  QCOMPARE(exporter->text(), QStringLiteral("Export…"));
  QVERIFY(exporter->occupe() && !exporter->isEnabled());
  QVERIFY(exporter->indicateur()->isVisible());
  QCOMPARE(exporter->indicateur()->size(), QSize(18, 18));
  QTRY_COMPARE(message(m.vue.get()),
               QStringLiteral("2 travaux exportés : ") + nom + QStringLiteral(".xlsx dans Téléchargements."));
  QVERIFY(!exporter->indicateur()->isVisible());
  const auto envois = requetes("/api/v1/facturation/export/");
  QCOMPARE(envois.size(), std::size_t(1));
  // The exact body matters: the ids of the ticked jobs as numbers, and the detail flag even though
  // it is false.
  QCOMPARE(envois[0].corps, QByteArray(R"({"travaux":[9401,9403],"detail":false})"));
  const QString premier = QDir(telechargements()).filePath(nom + QStringLiteral(".xlsx"));
  QCOMPARE(lire(premier), attendu); // the server's bytes unchanged
  QCOMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts[0].toLocalFile(), premier);
  QTRY_COMPARE(notifications, 1);
  // The notified reload ticks again what is not exported; a second export gets its own name.
  QTRY_COMPARE(e->coches(), (QSet<qint64>{9401, 9403}));
  // The button is looked up again rather than reused, so this part does not depend on the earlier
  // pointer outliving the reload.
  QTRY_VERIFY(e->findChild<QPushButton*>("exporter")->isEnabled());
  QTest::mouseClick(e->findChild<QPushButton*>("exporter"), Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 2);
  // The names are sorted, and a space comes before a dot, so " (2).xlsx" precedes ".xlsx". Hidden
  // and system entries are listed too, so that a leftover temporary file would make this fail.
  QCOMPARE(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden | QDir::System),
           (QStringList{nom + QStringLiteral(" (2).xlsx"), nom + QStringLiteral(".xlsx")}));
  // The second export must not have touched the first file.
  QCOMPARE(lire(premier), attendu);
}

void TestExportFacturation::dossierEnLectureSeule()
{
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // The folder loses its write permission after the screen has loaded, so only the saving of the
  // export meets it.
  QFile::setPermissions(telechargements(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // A probe: if this file can be created despite the permissions, they do not apply to the current
  // user and another unwritable folder is needed.
  QFile essai(QDir(telechargements()).filePath(QStringLiteral("essai")));
  QFile dossiers(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
  const QByteArray dossiersAvant = dossiers.open(QIODevice::ReadOnly) ? dossiers.readAll() : QByteArray();
  dossiers.close();
  // A failed QVERIFY or a QSKIP returns from the function early; the guard restores the folder
  // settings in these cases as well. It is declared after `dossiers` and so runs before that file
  // object is destroyed.
  const auto remettre = qScopeGuard([&] {
    if (dossiers.open(QIODevice::WriteOnly | QIODevice::Truncate))
      dossiers.write(dossiersAvant);
  });
  if (essai.open(QIODevice::WriteOnly)) {
    // The rights do not bind an administrator: /proc is a folder that no one can add a file to.
    essai.remove();
    // The permission is given back because the test now relies on /proc instead, and the Downloads
    // folder must again be one that can be emptied.
    QFile::setPermissions(telechargements(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile proc(QStringLiteral("/proc/tenzal-essai"));
    if (!QFileInfo(QStringLiteral("/proc")).isDir() || proc.open(QIODevice::WriteOnly))
      QSKIP("aucun dossier en lecture seule ici");
    QVERIFY(dossiers.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Points the Downloads folder at /proc. The screen has already been opened, so this works only
    // because the folder is looked up again at the time of the export.
    dossiers.write("XDG_DOWNLOAD_DIR=\"/proc\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    dossiers.close();
  }
  QTest::mouseClick(e->findChild<QPushButton*>("exporter"), Qt::LeftButton);
  QTRY_VERIFY(message(m.vue.get()).startsWith(QStringLiteral("Impossible de créer")));
  // Write access is restored before the remaining checks, so that a failure in one of them does
  // not keep init() from emptying the folder for the next test.
  QFile::setPermissions(telechargements(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A failed save leaves the screen as it was before the click: same ticks, not busy, button
  // enabled, so the user can try again.
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403}));
  QVERIFY(!e->occupe());
  QVERIFY(e->findChild<QPushButton*>("exporter")->isEnabled());
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestExportFacturation::exportRefuse()
{
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // One scripted refusal on the export path. The message shown must be the server's own "detail",
  // unlike the generic one expected in exportIllisible().
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/facturation/export/", "statut": 400, "json": {"detail": "Export impossible."}}])"));
  QTest::mouseClick(e->findChild<QPushButton*>("exporter"), Qt::LeftButton);
  QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Export impossible."));
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403}));
  QVERIFY(!e->occupe());
  QVERIFY(e->findChild<QPushButton*>("exporter")->isEnabled());
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestExportFacturation::exportIllisible_data()
{
  QTest::addColumn<int>("statut");
  QTest::addColumn<QByteArray>("corps");
  QTest::addColumn<QByteArray>("type");
  QTest::addColumn<bool>("accepte");
  // The length is given because the bytes contain a zero, where a plain C string would stop: 6
  // bytes, then the 8 letters of "classeur", make 14. The literal is split after \x00 because the
  // "c" that follows would otherwise be read as one more hexadecimal digit.
  const QByteArray zip("PK\x03\x04\x14\x00"
                       "classeur",
                       14);
  QTest::newRow("classeur") << 200 << zip
                            << QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
                            << true;
  // Without a declared type the content decides: these bytes are accepted, while the HTML page
  // sent without a type further down is refused.
  QTest::newRow("classeur sans type") << 200 << zip << QByteArray() << true;
  QTest::newRow("page HTML") << 200 << QByteArray("<!DOCTYPE html><html><body>Maintenance</body></html>")
                             << QByteArray("text/html; charset=utf-8") << false;
  QTest::newRow("page HTML sans type")
      << 200 << QByteArray("<html><body>Proxy</body></html>") << QByteArray() << false;
  // A success status is not enough: a 204 has no body, so there is no workbook to save.
  QTest::newRow("204") << 204 << QByteArray() << QByteArray() << false;
  QTest::newRow("JSON") << 200 << QByteArray(R"({"ok":true})") << QByteArray("application/json") << false;
  // The content alone is not enough either: the same bytes as in the accepted rows are refused
  // when the declared type says JSON.
  QTest::newRow("zip annoncé en JSON") << 200 << zip << QByteArray("application/json") << false;
}

// Only a workbook is saved: anything else is an unreadable answer, nothing is written or opened,
// and the ticks stay.
void TestExportFacturation::exportIllisible()
{
  QFETCH(int, statut);
  QFETCH(QByteArray, corps);
  QFETCH(QByteArray, type);
  QFETCH(bool, accepte);
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  // The body travels in base64 because a JSON string cannot carry arbitrary bytes such as the zero
  // in the workbook rows.
  json::Ecrit reponse = json::Ecrit::objet({{"chemin", "/api/v1/facturation/export/"},
                                            {"statut", statut},
                                            {"corps_b64", QString::fromLatin1(corps.toBase64())},
                                            {"type", QString::fromLatin1(type)}});
  serveur->scripter(json::Ecrit::liste({reponse}));
  QTest::mouseClick(e->findChild<QPushButton*>("exporter"), Qt::LeftButton);
  if (accepte) {
    QTRY_VERIFY(message(m.vue.get()).startsWith(QStringLiteral("2 travaux exportés")));
    // Exactly one file is expected, hidden ones included, and its bytes must be those of the
    // answer. The name is taken from the listing, since this test is not about naming.
    const QStringList ecrits = QDir(telechargements()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(ecrits.size(), 1);
    QCOMPARE(lire(QDir(telechargements()).filePath(ecrits[0])), corps);
    QCOMPARE(lanceur.ouverts.size(), 1);
    return;
  }
  // The answer had a success status, so there is no server "detail" to show and the generic error
  // text is used.
  QTRY_COMPARE(message(m.vue.get()), erreurGenerique);
  QCOMPARE(e->coches(), (QSet<qint64>{9401, 9403}));
  QVERIFY(!e->occupe());
  QVERIFY(e->findChild<QPushButton*>("exporter")->isEnabled());
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// 20 000 jobs of 2 000 clients (client k has jobs k + 1, k + 2 001, … k + 18 001, its last one
// already exported): only the rows near the view are built, a client's tick reaches its jobs never
// built, and the export sends exactly the ticked jobs.
void TestExportFacturation::grandeListe()
{
  constexpr int clients = 2000;
  constexpr int nombre = 20000;
  json::Ecrit liste = json::Ecrit::liste();
  for (int i = 0; i < nombre; ++i) {
    // True for the last 2000 indexes, ids 18001 to 20000: one for each client, since the client is
    // i % 2000. Each client so has ten jobs, nine of them not exported.
    const bool exporte = i >= nombre - clients;
    liste.ajouter(json::Ecrit::objet(
        {{"id", i + 1},
         {"reference", QStringLiteral("TZ-%1").arg(i + 1)},
         {"titre", QStringLiteral("Travail %1").arg(i + 1)},
         {"client", QStringLiteral("Client %1").arg(i % clients)},
         {"statut", "a_facturer"},
         {"statut_libelle", "À facturer"},
         {"date", nullptr},
         {"livre", false},
         {"devis_numero", ""},
         {"devis_montant_ht", 100.0},
         {"facture_numero", ""},
         {"facture_montant_ht", nullptr},
         {"exporte_facturation_le", exporte ? json::Ecrit("2026-12-01T10:00:00+01:00") : json::Ecrit()},
         {"exporte_facturation_par", nullptr},
         {"etat", "a_facturer"}}));
  }
  // Replaces the billing fixture; it has to happen before ouvrir(), whose first load reads it.
  serveur->donnees(json::Ecrit::objet({{"couts/facturation/", liste}}));
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranExportFacturation* e = ouvrir(m);
  QCOMPARE(e->chargeur()->etat().donnees->size(), nombre);
  // One row per job plus one heading per client: 20000 + 2000 = 22000. This counts the rows of the
  // list, built or not, unlike construites() below.
  QCOMPARE(e->liste()->nombreLignes(), nombre + clients);
  QCOMPARE(e->coches().size(), nombre - clients);
  auto* resume = e->findChild<QLabel*>("resumeExport");
  // 18000 jobs are ticked. Only the first two digits are compared, which leaves aside how
  // thousands are separated.
  QTRY_VERIFY(resume->text().startsWith(QStringLiteral("18")));
  const auto construites = [e] { return e->findChildren<QCheckBox*>("caseTravail").size(); };
  QVERIFY2(construites() < 500, qPrintable(QString::number(construites())));

  // Everything unticked from the list's button, then one client far down the list ticked.
  auto* tout = e->findChild<QPushButton*>("toutCocher");
  // The 2000 exported jobs are not ticked, so the button still offers to tick: the first click
  // completes the selection and the second empties it.
  QCOMPARE(tout->text(), QStringLiteral("tout cocher"));
  QTest::mouseClick(tout, Qt::LeftButton);
  QCOMPARE(e->coches().size(), nombre);
  QCOMPARE(tout->text(), QStringLiteral("tout décocher"));
  QTest::mouseClick(tout, Qt::LeftButton);
  QVERIFY(e->coches().isEmpty());
  QCOMPARE(resume->text(), QStringLiteral("Aucun travail coché"));
  constexpr int client = 1500;
  QList<qint64> groupe;
  // For client 1500 the ids are 1501, 3501, and so on up to 19501, ten in all; the last one is
  // above 18000 and therefore already exported.
  for (int j = 0; j < nombre / clients; ++j)
    groupe << client + 1 + j * clients;
  // ligneClient() hands back the visible row of a client far down the list, which would not have
  // been built at the opening position.
  QWidget* ligneClient = e->ligneClient(QStringLiteral("Client %1").arg(client));
  QVERIFY(ligneClient && ligneClient->isVisible());
  QVERIFY(!e->findChild<QWidget*>(QStringLiteral("travail_%1").arg(groupe.back()))); // never built
  auto* caseClient = ligneClient->findChild<QCheckBox*>("caseClient");
  QCOMPARE(caseClient->checkState(), Qt::Unchecked);
  QTest::mouseClick(caseClient, Qt::LeftButton);
  QCOMPARE(e->coches(), QSet<qint64>(groupe.begin(), groupe.end()));
  QCOMPARE(caseClient->checkState(), Qt::Checked);
  // Ten jobs at 100 each. The sum is right although the row of job 19501 does not exist yet, so
  // ticks and sums come from the data and not from the widgets.
  QCOMPARE(resume->text(), QStringLiteral("10 travaux cochés · ") + Format::montant(1000));
  QVERIFY(construites() < 500);
  // Its last job, built now, shows its tick; a tap on its row unticks it and the client is mixed.
  QWidget* dernier = e->ligneTravail(groupe.back());
  QVERIFY(dernier && dernier->isVisible());
  QVERIFY(dernier->findChild<QCheckBox*>("caseTravail")->isChecked());
  QVERIFY(dernier->findChild<QLabel*>("exporteTravail"));
  // The click lands on the "exported" label, a child of the row, and must act like a click on the
  // row.
  QTest::mouseClick(dernier->findChild<QLabel*>("exporteTravail"), Qt::LeftButton);
  QVERIFY(!dernier->findChild<QCheckBox*>("caseTravail")->isChecked());
  groupe.removeLast();
  QCOMPARE(e->coches(), QSet<qint64>(groupe.begin(), groupe.end()));
  // The client's row is asked for again after the list has moved to its last job, instead of
  // trusting the earlier pointer.
  ligneClient = e->ligneClient(QStringLiteral("Client %1").arg(client));
  QCOMPARE(ligneClient->findChild<QCheckBox*>("caseClient")->checkState(), Qt::PartiallyChecked);
  // A job of another client, ticked from its box.
  QWidget* autre = e->ligneTravail(7);
  QTest::mouseClick(autre->findChild<QCheckBox*>("caseTravail"), Qt::LeftButton);
  QCOMPARE(e->coches().size(), groupe.size() + 1);

  QTest::mouseClick(e->findChild<QPushButton*>("exporter"), Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  const auto envois = requetes("/api/v1/facturation/export/");
  QCOMPARE(envois.size(), std::size_t(1));
  // Job 7 comes first in the expected body, followed by the nine remaining ids of client 1500,
  // 1501 to 17501. The comparison is on the exact text, so the order counts.
  QStringList ids{QStringLiteral("7")};
  for (qint64 id : std::as_const(groupe))
    ids << QString::number(id);
  QCOMPARE(envois[0].corps,
           QStringLiteral(R"({"travaux":[%1],"detail":false})").arg(ids.join(QLatin1Char(','))).toUtf8());
}

void TestExportFacturation::captures()
{
  // The width alone enters the names of the captures, so the widths listed here must stay
  // distinct. Each size gets its own Monde, and its screen is not used beyond that turn of the
  // loop.
  for (const QSize taille : {QSize(1280, 800), QSize(900, 800), QSize(700, 900)}) {
    Monde m(serveur->adresse());
    m.vue->resize(taille);
    EcranExportFacturation* e = ouvrir(m);
    // The short waits let layout and painting settle before the picture is taken; the checks are
    // only that a capture was produced, not what it shows.
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("export_facturation_%1").arg(taille.width())).isEmpty());
    static_cast<void>(e->_choisirClients());
    QTRY_VERIFY(coucheOuverte<QWidget>(m.vue.get(), "ChoixClients") &&
                coucheOuverte<QWidget>(m.vue.get(), "ChoixClients")->findChild<QCheckBox*>("client_14"));
    QTest::mouseClick(coucheOuverte<QWidget>(m.vue.get(), "ChoixClients")->findChild<QCheckBox*>("client_14"),
                      Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("export_facturation_clients_%1").arg(taille.width()))
                 .isEmpty());
    QTest::mouseClick(coucheOuverte<Formulaire>(m.vue.get())->boutonSoumettre(), Qt::LeftButton);
    QTRY_VERIFY(!coucheOuverte<QWidget>(m.vue.get(), "ChoixClients"));
    QTRY_COMPARE(e->clients().size(), 1);
    static_cast<void>(e->_choisirPlage());
    QTRY_VERIFY(coucheOuverte<PlageDates>(m.vue.get()));
    QTest::qWait(50);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("export_facturation_periode_%1").arg(taille.width()))
                 .isEmpty());
    // The range proposed by the picker is accepted as it stands, so the last capture shows the
    // screen with both a client and a period chosen.
    QTest::mouseClick(coucheOuverte<PlageDates>(m.vue.get())->boutonValider(), Qt::LeftButton);
    QTRY_VERIFY(!coucheOuverte<PlageDates>(m.vue.get()));
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("export_facturation_filtres_%1").arg(taille.width()))
                 .isEmpty());
  }
}

// Generates main() with the Qt application the widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestExportFacturation)
#include "test_export_facturation.moc"
