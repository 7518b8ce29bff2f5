// The margin report against the local server's report (four jobs invoiced in November and
// December 2025, one group and two jobs at a loss), with Downloads in a temporary home: periods,
// tiles, views, the loader's failures and the saved CSV.
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "ecrans/couts/rapport_marges.h"
#include "outils/format.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"
#include "widgets/plage_dates.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// An unreadable file gives a marker, not empty bytes, so a comparison with real content fails
// visibly and a missing file is not taken for an empty one.
QByteArray lire(const QString& chemin)
{
  QFile f(chemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<illisible>");
}

// Takes the first message bar found under the view. Without a bar the result is an empty string,
// so an isEmpty() check holds both when there is no bar and when the bar says nothing.
QString message(QWidget* vue)
{
  auto* b = vue->findChild<BarreMessage*>();
  return b ? b->texte() : QString();
}

// Accepts a null parent, so the result of a findChild can be passed straight in. A missing label
// gives "<absent>", which keeps it apart from a label that is there but empty: vues() relies on
// that difference for the job type without a name.
QString texte(QWidget* dans, const char* nom)
{
  auto* l = dans ? dans->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
  return l ? l->text() : QStringLiteral("<absent>");
}

// The range picker of the layer still open, if any.
PlageDates* plageOuverte(QWidget* vue)
{
  // A closed layer can still be found in the widget tree for a while, so estFermee() decides and
  // not mere presence. The waits for a picker to close depend on this test.
  for (Couche* c : vue->findChildren<Couche*>())
    if (!c->estFermee())
      if (auto* p = c->findChild<PlageDates*>())
        return p;
  return nullptr;
}

// Totals that agree with one another: 9650 − 7210.5 = 2439.5, and 2439.5 / 9650 = 25.28 %.
// rapport() expects the same figures from the server's report, so change both together.
GroupeMarge totaux()
{
  GroupeMarge g;
  g.libelle = QStringLiteral("Total");
  g.nombre = 4;
  g.chiffre_affaires = 9650;
  g.prix_revient = 7210.5;
  g.marge = 2439.5;
  g.taux = 25.28;
  return g;
}

} // namespace

// A data column carries its values in a QVariant, and this declares the enum for it, from
// addColumn in periodes_data() to QFETCH in periodes(). The macro has to stand at global scope,
// hence after the anonymous namespace is closed.
Q_DECLARE_METATYPE(PeriodeMarges)

class TestRapportMarges : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  // Holds the home folder of the whole run; the folder and its content are deleted with the test
  // object.
  QTemporaryDir maison_;

  // The folder name is written a second time in the argument given to dossiersUtilisateur(); the
  // two must stay equal, or the tests look in another folder than the one configured.
  QString telechargements() const { return maison_.filePath(QStringLiteral("Téléchargements")); }
  QString documents() const { return maison_.filePath(QStringLiteral("Documents")); }

  // Writes the XDG file in which a desktop names its user folders, replacing the previous one.
  // Documents stays the same and Downloads is the caller's choice; "$HOME" is left for the reader
  // of the file to expand. A QVERIFY that fails here leaves this helper, not the test that called
  // it.
  void dossiersUtilisateur(const QByteArray& telechargement)
  {
    // The local QFile closes, and so flushes, when the function returns: the next reader finds the
    // whole text.
    QFile dossiers(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dossiers.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dossiers.write("XDG_DOWNLOAD_DIR=\"" + telechargement + "\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  }

  // Signs in, pushes the report on the navigator and returns it once its loader is idle. Idle also
  // covers a failed load, which echecsDeChargement() needs, so a test that wants data must check
  // charge() itself. By default today is 20 December 2025, in the year that holds the invoiced
  // jobs.
  EcranRapportMarges* ouvrir(Monde& m, QDate aujourdhui = QDate(2025, 12, 20))
  {
    attendre(m.session.demarrer());
    m.connecter(QStringLiteral("demo"));
    EcranRapportMarges* e = nullptr;
    // The page builds its content through this function, so e is null until the function has run.
    // The wait below therefore tests e first, then the loader, then its state.
    Navigateur::pour(m.vue.get())->pousser(new PageTenzal([&e, aujourdhui](QWidget* parent) {
      e = new EcranRapportMarges(aujourdhui, parent);
      return e;
    }));
    // QTRY_VERIFY leaves with a bare return when it fails, which does not compile in a function
    // that returns a pointer. The lambda called on the spot gives it a void function to leave;
    // after a failure e is still returned, possibly null.
    [&] { QTRY_VERIFY(e && e->chargeur() && !e->chargeur()->etat().chargement); }();
    return e;
  }

  // Keeps the requests whose path starts with the given text, in the order of the log, so back()
  // is the latest. The prefix for the report, /api/v1/rapports/marges/, also matches the CSV
  // export below it; tests that count exports pass the longer path.
  std::vector<RequeteRecue> requetes(const QString& debut)
  {
    std::vector<RequeteRecue> r;
    for (RequeteRecue& q : serveur->requetes())
      if (q.chemin.startsWith(debut))
        r.push_back(std::move(q));
    return r;
  }

  // An idle loader is not enough, because a failed load is idle too: the data must be there as
  // well. After a failed reload the earlier data stays, so this is true again even though the last
  // request failed.
  static bool charge(EcranRapportMarges* e)
  {
    return e->chargeur() && !e->chargeur()->etat().chargement && e->chargeur()->etat().donnees;
  }

private Q_SLOTS:
  // When one check fails here, Qt Test runs none of the tests. The order matters: the environment
  // first, then the configuration folder, then the file inside it, since QFile does not create
  // missing folders.
  void initTestCase()
  {
    QVERIFY(maison_.isValid());
    // Both variables are needed: HOME gives "$HOME" its value in the folder file, and
    // XDG_CONFIG_HOME says where that file is looked for, even if the machine running the tests
    // has its own value.
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    dossiersUtilisateur("$HOME/Téléchargements");
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Runs before each test and before each data row. It puts back the folder file that
  // csvDansDocuments() and csvDossierEnLectureSeule() change, and gives each run empty Downloads
  // and Documents folders.
  void init()
  {
    serveur->reinitialiser();
    dossiersUtilisateur("$HOME/Téléchargements");
    for (const QString& d : {telechargements(), documents()}) {
      // Write permission comes back before the removal, as entries cannot be deleted from a
      // read-only folder. On the first run the folder does not exist yet and the call fails
      // without consequence.
      QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      QDir(d).removeRecursively();
      QDir().mkpath(d);
    }
  }

  void periodes_data();
  void periodes();
  void textes();
  void marges_data();
  void marges();
  void tuiles_data();
  void tuiles();
  void rapport();
  void vues();
  void changerDePeriode();
  void plagePersonnalisee();
  void echecsDeChargement();
  void csvEnregistre();
  void csvDansDocuments();
  void csvDossierEnLectureSeule();
  void csvRefuse();
  void csvIllisible_data();
  void csvIllisible();
  void captures();
};

// Each row gives a period, the day taken as today and the two dates expected, both ends included.
// A fixed today keeps the results independent of the clock.
void TestRapportMarges::periodes_data()
{
  QTest::addColumn<PeriodeMarges>("periode");
  QTest::addColumn<QDate>("aujourdhui");
  QTest::addColumn<QDate>("du");
  QTest::addColumn<QDate>("au");
  // Crosses a year: the month before January 2026 is December 2025.
  QTest::newRow("mois dernier en janvier")
      << PeriodeMarges::moisPrecedent << QDate(2026, 1, 14) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
  // From 31 March there is no 31 February to step back to, and 2024 is a leap year, so the month
  // ends on the 29th.
  QTest::newRow("mois dernier en mars bissextile")
      << PeriodeMarges::moisPrecedent << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
  // A period still running stops today, the 17th, and not on 31 May; the current year below
  // follows the same rule.
  QTest::newRow("ce mois") << PeriodeMarges::mois << QDate(2026, 5, 17) << QDate(2026, 5, 1)
                           << QDate(2026, 5, 17);
  QTest::newRow("cette année") << PeriodeMarges::annee << QDate(2026, 5, 17) << QDate(2026, 1, 1)
                               << QDate(2026, 5, 17);
  // On 1 January the year before is complete, so it runs to 31 December, unlike the current year,
  // which would hold one day.
  QTest::newRow("année dernière le 1er janvier")
      << PeriodeMarges::anneePrecedente << QDate(2026, 1, 1) << QDate(2025, 1, 1) << QDate(2025, 12, 31);
  // A custom period for which no range is given falls back on the current year to date, with the
  // same dates as the row "cette année".
  QTest::newRow("période sans plage")
      << PeriodeMarges::autre << QDate(2026, 5, 17) << QDate(2026, 1, 1) << QDate(2026, 5, 17);
}

void TestRapportMarges::periodes()
{
  QFETCH(PeriodeMarges, periode);
  QFETCH(QDate, aujourdhui);
  QFETCH(QDate, du);
  QFETCH(QDate, au);
  const PlageJours d = datesMarges(periode, aujourdhui);
  QCOMPARE(d.first, du);
  QCOMPARE(d.second, au);
}

void TestRapportMarges::textes()
{
  // With a custom range the dates come back as given, although today is in another year.
  const PlageJours plage{QDate(2025, 3, 4), QDate(2025, 6, 30)};
  QCOMPARE(datesMarges(PeriodeMarges::autre, QDate(2026, 5, 17), plage), plage);
  QCOMPARE(nomCsvMarges({QDate(2025, 1, 1), QDate(2025, 12, 31)}),
           QStringLiteral("Marges du 01-01-2025 au 31-12-2025.csv"));
  // A loss reads as such, with its absolute amount; the rate keeps its sign.
  QCOMPARE(resultatMarge(-16.98, -450), QStringLiteral("▼ perte ") + Format::montant(450) +
                                            QStringLiteral(" · ") + Format::nombre(-16.98) +
                                            QStringLiteral(" %"));
  // Without a rate the separator goes too. A rate of 0 is a value and not an absence, so the next
  // check still expects it, and a margin of exactly 0 is not called a loss.
  QCOMPARE(resultatMarge(std::nullopt, 589.5), Format::montant(589.5));
  QCOMPARE(resultatMarge(0.0, 0), Format::montant(0) + QStringLiteral(" · 0 %"));
}

// The expected values fit content centred at 1000 px with at least 16 px on each side: 1280 gives
// (1280 − 1000) / 2 = 140 and 1034 gives 17. At 1032 the half is exactly 16, and below that the
// minimum takes over.
void TestRapportMarges::marges_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<int>("marge");
  QTest::newRow("étroit") << 700 << 16;
  QTest::newRow("1000") << 1000 << 16;
  QTest::newRow("1032") << 1032 << 16;
  QTest::newRow("1034") << 1034 << 17;
  QTest::newRow("1280") << 1280 << 140;
}

void TestRapportMarges::marges()
{
  QFETCH(int, largeur);
  QFETCH(int, marge);
  QCOMPARE(margeRapport(largeur), marge);
}

// The two widths stand on either side of the threshold: four tiles on a row from 720 px, two
// below.
void TestRapportMarges::tuiles_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<int>("parLigne");
  QTest::newRow("719 px") << 719 << 2;
  QTest::newRow("720 px") << 720 << 4;
}

void TestRapportMarges::tuiles()
{
  QFETCH(int, largeur);
  QFETCH(int, parLigne);
  // The window lives on the stack and owns the tiles widget, which is deleted with it.
  QWidget fenetre;
  fenetre.resize(largeur, 400);
  auto* t = new _IndicateursMarges(totaux(), largeur, &fenetre);
  t->setGeometry(0, 0, largeur, 300);
  fenetre.show();
  // Positions and widths are read only after the window is exposed, when the layouts have been
  // applied.
  QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
  QCOMPARE(t->parLigne(), parLigne);
  const auto& tuiles = t->tuiles();
  QCOMPARE(tuiles.size(), std::size_t(4));
  // (given width − 32 − gaps) / tiles per row, 16 px in on each side.
  const double attendue = (largeur - 32 - (parLigne - 1) * 8) / double(parLigne);
  // At 719 px a tile should be (719 − 32 − 8) / 2 = 339.5 px wide, at 720 px (720 − 32 − 24) / 4 =
  // 166. Widget widths are whole numbers, so the half pixel needs the tolerance of 1.
  for (QWidget* tuile : tuiles)
    QVERIFY2(std::abs(tuile->width() - attendue) <= 1, qPrintable(QString::number(tuile->width())));
  QCOMPARE(tuiles[0]->x(), 16);
  QCOMPARE(tuiles[1]->y(), tuiles[0]->y());
  // One check for both layouts: the third tile is lower than the first exactly when there are two
  // per row. The fourth then shares the row of the third in either case.
  QCOMPARE(tuiles[2]->y() > tuiles[0]->y(), parLigne == 2);
  QCOMPARE(tuiles[3]->y(), tuiles[2]->y());
  // The same widget follows a change of width.
  t->setGeometry(0, 0, parLigne == 2 ? 720 : 719, 300);
  QCOMPARE(t->parLigne(), parLigne == 2 ? 4 : 2);
}

void TestRapportMarges::rapport()
{
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  QVERIFY(charge(e));
  // No period is chosen here, so the request shows the default: the current year, from 1 January
  // to the day given to ouvrir().
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).back().chemin,
           QStringLiteral("/api/v1/rapports/marges/?du=2025-01-01&au=2025-12-20"));
  QCOMPARE(texte(e, "sousTitreMarges"), QStringLiteral("Travaux facturés du 01/01/2025 au 20/12/2025"));
  QVERIFY(e->findChild<OngletEnTete*>("periode_annee")->actif());
  QVERIFY(!e->findChild<OngletEnTete*>("periode_mois")->actif());

  // The tiles: the margin with its sign, the rate, the count.
  QCOMPARE(texte(e->findChild<QWidget*>("tuileChiffre"), "valeurTuile"), Format::montant(9650));
  QCOMPARE(texte(e->findChild<QWidget*>("tuileChiffre"), "ligneTuile"), QStringLiteral("4 travaux facturés"));
  QCOMPARE(texte(e->findChild<QWidget*>("tuileRevient"), "valeurTuile"), Format::montant(7210.5));
  QCOMPARE(texte(e->findChild<QWidget*>("tuileMarge"), "valeurTuile"), Format::montant(2439.5));
  QCOMPARE(texte(e->findChild<QWidget*>("tuileTaux"), "valeurTuile"), QStringLiteral("25,28 %"));
  QCOMPARE(texte(e->findChild<QWidget*>("tuileTaux"), "ligneTuile"), QStringLiteral("du chiffre d’affaires"));
  QCOMPARE(texte(e, "avertissementMarges"),
           QStringLiteral("▲ 1 travail avec un coût ou un montant manquant : marge surestimée."));
  // Desktop: four tiles on one row, the list centred at 1000 px.
  QCOMPARE(e->findChild<_IndicateursMarges*>()->parLigne(), 4);
  // The side margin depends on the final width, which the layout may give a little later, hence a
  // wait instead of a plain check. A value over 16 shows that the content is centred rather than
  // at its minimum margin.
  QTRY_VERIFY(e->margeLaterale() > 16);

  // By month, in the server's order; a loss in red with its absolute amount.
  QList<QWidget*> groupes = e->findChild<QWidget*>("lignesMarges")->findChildren<QWidget*>("groupe");
  QCOMPARE(groupes.size(), 2);
  QCOMPARE(texte(groupes[0], "libelleGroupe"), QStringLiteral("Novembre 2025"));
  QCOMPARE(texte(groupes[0], "detailGroupe"), QStringLiteral("2 travaux · CA ") + Format::montant(7000) +
                                                  QStringLiteral(" · revient ") + Format::montant(4110.5) +
                                                  QStringLiteral(" · ▲ 1 incomplet"));
  // December is what remains of the totals: 9650 − 7000 = 2650 of revenue and 7210.5 − 4110.5 =
  // 3100 of cost, so a loss of 450, and −450 / 2650 = −16.98 %.
  auto* perte = groupes[1]->findChild<QLabel*>("resultat");
  QCOMPARE(perte->text(), QStringLiteral("▼ perte ") + Format::montant(450) + QStringLiteral(" · -16,98 %"));
  QVERIFY(perte->property("perte").toBool());
  QVERIFY(perte->styleSheet().contains(QStringLiteral("#b42318"), Qt::CaseInsensitive));
  QVERIFY(!groupes[0]->findChild<QLabel*>("resultat")->property("perte").toBool());
  // November: (7000 − 4110.5) / 7000 = 41.28 %, drawn as the fraction 0.4128. December's negative
  // rate gives an empty bar, as a gauge has nothing to draw below zero.
  QCOMPARE(groupes[0]->findChild<Jauge*>("barreTaux")->fraction(), 0.4128);
  QCOMPARE(groupes[1]->findChild<Jauge*>("barreTaux")->fraction(), 0.0);
}

void TestRapportMarges::vues()
{
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // Counted once the first load is over and compared after the changes of view, to show that they
  // all work on the report already held.
  const auto avant = requetes(QStringLiteral("/api/v1/rapports/")).size();
  auto* vues = e->findChild<BoutonsChoixBase*>("vuesMarges");
  QVERIFY(vues);

  // By job type: an empty label stays empty, a rate that is absent leaves the bar empty.
  QTest::mouseClick(vues->puce(2), Qt::LeftButton);
  QCOMPARE(e->vue(), VueMarges::type);
  QTRY_COMPARE(e->findChild<QWidget*>("lignesMarges")->findChildren<QWidget*>("groupe").size(), 2);
  // The rows are looked up again after the change of view; pointers kept from the previous view
  // could name deleted widgets.
  QList<QWidget*> types = e->findChild<QWidget*>("lignesMarges")->findChildren<QWidget*>("groupe");
  QCOMPARE(texte(types[0], "libelleGroupe"), QStringLiteral("Grand format"));
  QCOMPARE(texte(types[1], "libelleGroupe"), QString());
  // The group has a margin but no rate, so its text ends after the amount.
  QCOMPARE(texte(types[1], "resultat"), QStringLiteral("▼ perte ") + Format::montant(350));

  // By client, then job by job: the server's jobs from last to first.
  QTest::mouseClick(vues->puce(1), Qt::LeftButton);
  // value(1) gives null while the second group does not exist, and texte() accepts null, so the
  // wait simply tries again; operator[] would assert on a list that is too short.
  QTRY_COMPARE(texte(e->findChild<QWidget*>("lignesMarges")->findChildren<QWidget*>("groupe").value(1),
                     "libelleGroupe"),
               QStringLiteral("Banque du Sahel"));
  QTest::mouseClick(vues->puce(3), Qt::LeftButton);
  QTRY_VERIFY(e->findChild<QWidget*>("lignesMarges")->findChild<QWidget*>("travail_13201"));
  QList<QAbstractButton*> travaux = e->findChild<QWidget*>("lignesMarges")->findChildren<QAbstractButton*>();
  QStringList ordre;
  // The rows are buttons, but other buttons may sit in the same container: the name prefix keeps
  // the jobs, in creation order.
  for (QAbstractButton* b : travaux)
    if (b->objectName().startsWith(QStringLiteral("travail_")))
      ordre << b->objectName();
  QCOMPARE(ordre, (QStringList{"travail_13204", "travail_13203", "travail_13202", "travail_13201"}));
  QWidget* manquant = e->findChild<QWidget*>("travail_13202");
  // A job with a missing revenue amount stays in the list: the missing amount is written in words,
  // the incomplete mark follows, and the result shows the margin without a rate.
  QCOMPARE(texte(manquant, "clientTravail"),
           QStringLiteral("Maison Zitouna · TZ-13202 · facturé le 20/11/2025"));
  QCOMPARE(texte(manquant, "detailTravail"), QStringLiteral("Grand format · CA montant manquant · revient ") +
                                                 Format::montant(1210.5) + QStringLiteral(" · ▲ incomplet"));
  QCOMPARE(texte(manquant, "resultat"), Format::montant(589.5));
  QWidget* perte = e->findChild<QWidget*>("travail_13203");
  QCOMPARE(texte(perte, "resultat"),
           QStringLiteral("▼ perte ") + Format::montant(100) + QStringLiteral(" · -5,56 %"));
  QVERIFY(perte->findChild<QLabel*>("resultat")->property("perte").toBool());
  // A change of view reads nothing again.
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/")).size(), avant);

  // A job opens its sheet, by a click or by Enter.
  Navigateur* n = Navigateur::pour(m.vue.get());
  // The depth is taken before the click, so the checks hold however many pages were already under
  // the report.
  const int profondeur = n->profondeur();
  QTest::mouseClick(perte, Qt::LeftButton);
  QTRY_COMPARE(n->profondeur(), profondeur + 1);
  QVERIFY(n->sommet()->findChild<QWidget*>("EcranTravail"));
  QTRY_VERIFY(!requetes(QStringLiteral("/api/v1/travaux/13203/")).empty());
  n->depiler();
  QTRY_COMPARE(n->profondeur(), profondeur);
  // The report stays beneath the sheet, so after depiler() the same screen and its rows are used
  // again. Focus is set by hand, as Enter goes to the widget that holds it.
  QWidget* premier = e->findChild<QWidget*>("travail_13204");
  premier->setFocus();
  QTest::keyClick(premier, Qt::Key_Return);
  QTRY_COMPARE(n->profondeur(), profondeur + 1);
  QTRY_VERIFY(!requetes(QStringLiteral("/api/v1/travaux/13204/")).empty());
}

void TestRapportMarges::changerDePeriode()
{
  Monde m(serveur->adresse());
  // With today at 14 January 2026, the current year starts after the four jobs, all invoiced in
  // November and December 2025.
  EcranRapportMarges* e = ouvrir(m, QDate(2026, 1, 14));
  // This year holds no invoice: the empty text alone, without tiles nor views.
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).back().chemin,
           QStringLiteral("/api/v1/rapports/marges/?du=2026-01-01&au=2026-01-14"));
  QCOMPARE(e->findChild<Vide*>()->texte(), QStringLiteral("Aucun travail facturé sur cette période."));
  QVERIFY(!e->findChild<_IndicateursMarges*>());
  QVERIFY(!e->findChild<QWidget*>("vuesMarges"));

  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_moisPrecedent"), Qt::LeftButton);
  // The empty report had no tiles, so their presence shows that the new report is on screen;
  // charge() alone could still be true for the old one.
  QTRY_VERIFY(charge(e) && e->findChild<_IndicateursMarges*>());
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).back().chemin,
           QStringLiteral("/api/v1/rapports/marges/?du=2025-12-01&au=2025-12-31"));
  QCOMPARE(texte(e, "sousTitreMarges"), QStringLiteral("Travaux facturés du 01/12/2025 au 31/12/2025"));
  QVERIFY(e->findChild<OngletEnTete*>("periode_moisPrecedent")->actif());
  QVERIFY(!e->findChild<OngletEnTete*>("periode_annee")->actif());

  // The view chosen stays across a change of period.
  e->_choisirVue(VueMarges::travaux);
  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_anneePrecedente"), Qt::LeftButton);
  QTRY_COMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).back().chemin,
               QStringLiteral("/api/v1/rapports/marges/?du=2025-01-01&au=2025-12-31"));
  QTRY_VERIFY(charge(e) && e->findChild<QWidget*>("travail_13204"));
  // The same period again: the report stays, nothing is read.
  const auto avant = requetes(QStringLiteral("/api/v1/rapports/marges/")).size();
  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_anneePrecedente"), Qt::LeftButton);
  // An absence can be checked only once everything has settled: without this wait, a request sent
  // a little late would escape the count.
  QVERIFY(attendreRepos());
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).size(), avant);
}

void TestRapportMarges::plagePersonnalisee()
{
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m, QDate(2026, 1, 14));
  // The requests made by opening the screen are already in the log; the refused range further down
  // must leave this number as it is.
  const auto avant = requetes(QStringLiteral("/api/v1/rapports/marges/")).size();

  // Cancelled: nothing changes.
  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_autre"), Qt::LeftButton);
  PlageDates* p = nullptr;
  // The assignment is intended, hence the double parentheses: the wait ends when a picker is
  // found, and p keeps it for the next steps.
  QTRY_VERIFY((p = plageOuverte(m.vue.get())));
  QTest::mouseClick(p->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(!plageOuverte(m.vue.get()));
  // The period changes when a range is accepted, not when the picker opens, so cancelling leaves
  // the current year.
  QCOMPARE(e->periode(), PeriodeMarges::annee);

  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_autre"), Qt::LeftButton);
  // The second click opens another picker, so p is looked up again; the cancelled one must no
  // longer be used.
  QTRY_VERIFY((p = plageOuverte(m.vue.get())));
  QCOMPARE(p->findChild<QLabel*>("aidePlage")->text(), QStringLiteral("Factures du… au…"));
  // From 1 January five years back to today; the current period at first.
  QCOMPARE(p->calendrier()->minimumDate(), QDate(2021, 1, 1));
  QCOMPARE(p->calendrier()->maximumDate(), QDate(2026, 1, 14));
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("01/01/2026"));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("14/01/2026"));
  // An end before the start is refused, the picker stays open and nothing is read.
  p->champDebut()->ligne()->clear();
  QTest::keyClicks(p->champDebut()->ligne(), QStringLiteral("01/10/2025"));
  p->champFin()->ligne()->clear();
  QTest::keyClicks(p->champFin()->ligne(), QStringLiteral("30/09/2025"));
  QTest::mouseClick(p->boutonValider(), Qt::LeftButton);
  QCOMPARE(p->erreur()->text(), QStringLiteral("La date de fin ne peut pas précéder la date de début."));
  QVERIFY(plageOuverte(m.vue.get()));
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).size(), avant);
  // Mended, then Enter in the field.
  p->champFin()->ligne()->clear();
  QTest::keyClicks(p->champFin()->ligne(), QStringLiteral("30/11/2025"));
  QTest::keyClick(p->champFin()->ligne(), Qt::Key_Return);
  QTRY_VERIFY(!plageOuverte(m.vue.get()));
  QTRY_COMPARE(e->periode(), PeriodeMarges::autre);
  // The range has the two dates as typed, both included. It takes in November's jobs, which is why
  // tiles are expected below.
  QTRY_COMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/")).back().chemin,
               QStringLiteral("/api/v1/rapports/marges/?du=2025-10-01&au=2025-11-30"));
  QCOMPARE(texte(e, "sousTitreMarges"), QStringLiteral("Travaux facturés du 01/10/2025 au 30/11/2025"));
  QVERIFY(e->findChild<OngletEnTete*>("periode_autre")->actif());
  QVERIFY(!e->findChild<OngletEnTete*>("periode_annee")->actif());
  QTRY_VERIFY(charge(e) && e->findChild<_IndicateursMarges*>());

  // Opened again, it shows the custom range.
  QTest::mouseClick(e->findChild<OngletEnTete*>("periode_autre"), Qt::LeftButton);
  QTRY_VERIFY((p = plageOuverte(m.vue.get())));
  QCOMPARE(p->champDebut()->texte(), QStringLiteral("01/10/2025"));
  QCOMPARE(p->champFin()->texte(), QStringLiteral("30/11/2025"));
  // Escape closes the picker like the cancel button and leaves the custom period in force.
  QTest::keyClick(p->champDebut()->ligne(), Qt::Key_Escape);
  QTRY_VERIFY(!plageOuverte(m.vue.get()));
  QCOMPARE(e->periode(), PeriodeMarges::autre);
}

void TestRapportMarges::echecsDeChargement()
{
  // The failure must be set before the screen opens, since opening starts the first load. A
  // scripted answer serves once: the retry further down gets the normal report.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/rapports/marges/", "statut": 500, "json": {"detail": "Base indisponible."}}])"));
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // Nothing shown yet: the error panel and its retry.
  auto* panneau = e->findChild<ErreurChargement*>();
  QVERIFY(panneau);
  QVERIFY(panneau->isVisible());
  QVERIFY(!e->findChild<_IndicateursMarges*>());
  QPushButton* reessayer = nullptr;
  // The button is searched by its label within the panel, which may hold other buttons.
  for (QPushButton* b : panneau->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Réessayer"))
      reessayer = b;
  QVERIFY(reessayer);
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(charge(e) && e->findChild<_IndicateursMarges*>());

  // A failed reload keeps the report and says why in red.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/rapports/marges/", "statut": 409, "json": {"detail": "Rapport en cours de calcul."}}])"));
  QPushButton* puce = e->findChild<BoutonsChoixBase*>("vuesMarges")->puce(0);
  m.vue->activateWindow();
  // Qt gives keyboard focus only in an active window; without this wait the focus, and then F5,
  // could be lost.
  QVERIFY(QTest::qWaitForWindowActive(m.vue.get()));
  puce->setFocus();
  QTest::keyClick(puce, Qt::Key_F5);
  QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Rapport en cours de calcul."));
  QVERIFY(m.vue->findChild<BarreMessage*>()->erreur());
  // With a report already on screen, a failure goes to the message bar and the tiles stay. The
  // error panel is for the case where there is nothing to keep.
  QVERIFY(e->findChild<_IndicateursMarges*>());
  QVERIFY(e->chargeur()->etat().donnees);

  // A report without totals is refused like any failure.
  serveur->scripter(
      QByteArray(R"([{"chemin": "/api/v1/rapports/marges/", "statut": 200, "json": {"par_mois": []}}])"));
  // Changing the period starts a fresh load instead of a reload, so this failure shows the error
  // panel and the report of the earlier period is not kept.
  e->_choisirPeriode(PeriodeMarges::anneePrecedente);
  QTRY_VERIFY(e->chargeur() && !e->chargeur()->etat().chargement);
  QVERIFY(e->chargeur()->etat().erreur);
  QVERIFY(e->findChild<ErreurChargement*>());
}

void TestRapportMarges::csvEnregistre()
{
  // Stands in for the desktop while the test runs and records in ouverts what would have been
  // opened. It is created before the screen, so nothing can be opened before it is in place.
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // TZ_SOURCES is a string literal supplied by the build, joined at compile time to the path. The
  // expected bytes come from the file itself, so an edit to the fixture needs no change here.
  const QByteArray attendu = lire(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/couts/marges.csv"));
  auto* exporter = e->findChild<QToolButton*>("exporterMarges");
  QCOMPARE(exporter->toolTip(), QStringLiteral("Exporter pour un tableur"));

  QTest::mouseClick(exporter, Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  // The folder may be opened before the export has quite finished, so the end of the export is
  // awaited separately before the button is checked.
  QTRY_VERIFY(!e->exportEnCours());
  QVERIFY(exporter->isEnabled());
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/csv/")).back().chemin,
           QStringLiteral("/api/v1/rapports/marges/csv/?du=2025-01-01&au=2025-12-20"));
  const QString premier =
      QDir(telechargements()).filePath(QStringLiteral("Marges du 01-01-2025 au 20-12-2025.csv"));
  QCOMPARE(lire(premier), attendu); // the server's bytes unchanged
  // Its folder is shown, not the file opened.
  QCOMPARE(lanceur.ouverts[0], QUrl::fromLocalFile(telechargements()));
  QVERIFY(message(m.vue.get()).isEmpty());

  // The file name depends only on the period, so a second export of the same period meets the
  // first file. The listing below includes hidden and system entries, to catch a temporary file
  // left behind; " (2)" comes first because a space sorts before a dot.
  QTest::mouseClick(exporter, Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 2);
  QTRY_VERIFY(!e->exportEnCours());
  // A second save gets its own name; the first is intact and no temporary file is left.
  QCOMPARE(
      QDir(telechargements()).entryList(QDir::Files | QDir::Hidden | QDir::System),
      (QStringList{"Marges du 01-01-2025 au 20-12-2025 (2).csv", "Marges du 01-01-2025 au 20-12-2025.csv"}));
  QCOMPARE(lire(premier), attendu);
  QCOMPARE(
      lire(QDir(telechargements()).filePath(QStringLiteral("Marges du 01-01-2025 au 20-12-2025 (2).csv"))),
      attendu);
}

void TestRapportMarges::csvDansDocuments()
{
  dossiersUtilisateur("$HOME/"); // no Downloads folder of its own
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // In the XDG file, a folder set to the home itself means that there is none. The export must
  // then go to Documents instead of leaving the CSV at the root of the home.
  QTest::mouseClick(e->findChild<QToolButton*>("exporterMarges"), Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts[0], QUrl::fromLocalFile(documents()));
  QCOMPARE(QDir(documents()).entryList(QDir::Files | QDir::Hidden),
           QStringList{"Marges du 01-01-2025 au 20-12-2025.csv"});
  QCOMPARE(lire(QDir(documents()).filePath(QStringLiteral("Marges du 01-01-2025 au 20-12-2025.csv"))),
           lire(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/couts/marges.csv")));
}

void TestRapportMarges::csvDossierEnLectureSeule()
{
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // Without write permission the folder can still be listed, so it is the creation of the file
  // that fails.
  QFile::setPermissions(telechargements(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Tries the permission for real before relying on it: if this file can be created, the folder
  // does not serve as a read-only one and another is needed.
  QFile essai(QDir(telechargements()).filePath(QStringLiteral("essai")));
  if (essai.open(QIODevice::WriteOnly)) {
    // The rights do not bind an administrator: /proc is a folder that no one can add a file to.
    essai.remove();
    QFile::setPermissions(telechargements(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile proc(QStringLiteral("/proc/tenzal-essai"));
    // The replacement is tried in the same way. Where /proc is missing or accepts a file, the test
    // is skipped, since a failure to write could not be provoked.
    if (!QFileInfo(QStringLiteral("/proc")).isDir() || proc.open(QIODevice::WriteOnly))
      QSKIP("aucun dossier en lecture seule ici");
    dossiersUtilisateur("/proc");
  }
  // Picks a view other than the one shown on opening, so that the check at the end can tell
  // whether the failed export reset it.
  e->_choisirVue(VueMarges::client);
  QTest::mouseClick(e->findChild<QToolButton*>("exporterMarges"), Qt::LeftButton);
  // Only the start of the message is compared, because the rest may depend on the folder used,
  // Downloads or /proc.
  QTRY_VERIFY(message(m.vue.get()).startsWith(QStringLiteral("Impossible de créer")));
  QVERIFY(m.vue->findChild<BarreMessage*>()->erreur());
  // The permissions are put back before the remaining checks, so that one of them failing does not
  // leave the folder read-only.
  QFile::setPermissions(telechargements(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QVERIFY(!e->exportEnCours());
  QVERIFY(e->findChild<QToolButton*>("exporterMarges")->isEnabled());
  QCOMPARE(e->periode(), PeriodeMarges::annee);
  QCOMPARE(e->vue(), VueMarges::client);
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestRapportMarges::csvRefuse()
{
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // The delay of 300 ms keeps the answer pending long enough for the checks made while the export
  // runs.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/rapports/marges/csv/", "statut": 400, "delai": 300, "json": {"detail": "Export impossible."}}])"));
  auto* exporter = e->findChild<QToolButton*>("exporterMarges");
  QTest::mouseClick(exporter, Qt::LeftButton);
  // While it runs the action is disabled: a second tap asks nothing more.
  QVERIFY(e->exportEnCours());
  QVERIFY(!exporter->isEnabled());
  // Calls the method directly, past the disabled button, to test its own guard. The returned value
  // is dropped on purpose, and the count of one request below proves that the guard held.
  static_cast<void>(e->_exporter());
  QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Export impossible."));
  QCOMPARE(requetes(QStringLiteral("/api/v1/rapports/marges/csv/")).size(), std::size_t(1));
  QVERIFY(exporter->isEnabled());
  QVERIFY(!e->exportEnCours());
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Each row is an answer with a success status that is still not a CSV. Content and declared type
// are judged separately: "HTML annoncé" has a body that reads as CSV but an HTML type, while "page
// HTML" claims text/csv.
void TestRapportMarges::csvIllisible_data()
{
  QTest::addColumn<int>("statut");
  QTest::addColumn<QByteArray>("corps");
  QTest::addColumn<QByteArray>("type");
  QTest::newRow("page HTML") << 200 << QByteArray("<!DOCTYPE html>\n<html><body>Erreur</body></html>")
                             << QByteArray("text/csv");
  QTest::newRow("HTML annoncé") << 200 << QByteArray("Client;Marge\n") << QByteArray("text/html");
  // Spaces before the tag and no type at all: the page has to be recognised from its content, past
  // the leading blanks.
  QTest::newRow("page HTML sans type") << 200 << QByteArray("  <html>") << QByteArray();
  QTest::newRow("204") << 204 << QByteArray() << QByteArray();
  QTest::newRow("vide") << 200 << QByteArray() << QByteArray("text/csv");
  QTest::newRow("JSON") << 200 << QByteArray(R"({"ok":true})") << QByteArray("application/json");
  QTest::newRow("JSON sans type") << 200 << QByteArray(R"({"ok":true})") << QByteArray();
}

// A CSV is non-empty text that is neither a page nor an API answer: otherwise nothing is written.
void TestRapportMarges::csvIllisible()
{
  QFETCH(int, statut);
  QFETCH(QByteArray, corps);
  QFETCH(QByteArray, type);
  LanceurEnregistreur lanceur;
  Monde m(serveur->adresse());
  EcranRapportMarges* e = ouvrir(m);
  // The body travels in Base64, so the JSON script can carry any bytes, including line breaks and
  // an empty body.
  json::Ecrit reponse = json::Ecrit::objet({{"chemin", "/api/v1/rapports/marges/csv/"},
                                            {"statut", statut},
                                            {"corps_b64", QString::fromLatin1(corps.toBase64())},
                                            {"type", QString::fromLatin1(type)}});
  serveur->scripter(json::Ecrit::liste({reponse}));
  QTest::mouseClick(e->findChild<QToolButton*>("exporterMarges"), Qt::LeftButton);
  // The server gave no reason with these answers, so the user sees the application's general error
  // text.
  QTRY_COMPARE(message(m.vue.get()), erreurGenerique);
  QTRY_VERIFY(!e->exportEnCours());
  QVERIFY(lanceur.ouverts.isEmpty());
  QVERIFY(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestRapportMarges::captures()
{
  for (const QSize taille : {QSize(1280, 800), QSize(700, 900)}) {
    Monde m(serveur->adresse());
    // The size is set before the screen is opened, so the report is laid out for that width from
    // its first load.
    m.vue->resize(taille);
    EcranRapportMarges* e = ouvrir(m);
    // Narrow: two tiles per row.
    QTRY_COMPARE(e->findChild<_IndicateursMarges*>()->parLigne(), taille.width() >= 1000 ? 4 : 2);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("rapport_marges_%1").arg(taille.width())).isEmpty());
    e->_choisirVue(VueMarges::travaux);
    // A short pause lets the new rows be laid out and painted before the image is taken; the
    // picker below gets a little longer after it is found open.
    QTest::qWait(50);
    QVERIFY(
        !capturer(m.vue.get(), QStringLiteral("rapport_marges_travaux_%1").arg(taille.width())).isEmpty());
    QTest::mouseClick(e->findChild<OngletEnTete*>("periode_autre"), Qt::LeftButton);
    QTRY_VERIFY(plageOuverte(m.vue.get()));
    QTest::qWait(100);
    QVERIFY(
        !capturer(m.vue.get(), QStringLiteral("rapport_marges_periode_%1").arg(taille.width())).isEmpty());
  }
}

// Defines main(), so this file builds into a test program of its own. The class with Q_OBJECT is
// declared in this .cpp, which is why the generated .moc is included at the end, after the class.
QTEST_MAIN(TestRapportMarges)
#include "test_rapport_marges.moc"
