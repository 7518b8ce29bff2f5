// The job cost section in a host that records its callbacks, its time, fee and machine-cost forms,
// against the local server's cost fixtures (jobs 9001 in estimate mode, 9002 in real mode).
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "ecrans/administration/administration.h"
#include "ecrans/couts/couts_machines.h"
#include "ecrans/couts/formulaires_couts.h"
#include "ecrans/couts/section_cout.h"
#include "outils/format.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/choix.h"
#include "widgets/communs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Parses one JSON file of the cost fixtures. A file that cannot be opened gives a document holding
// JSON null, so nothing fails here and the missing data shows up in the test that needed it.
json::Document fixture(const QString& nom)
{
  // TZ_SOURCES has to be a string literal: it is joined to the path at compile time, inside
  // QStringLiteral.
  QFile f(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/couts/") + nom);
  if (!f.open(QIODevice::ReadOnly))
    return json::Document::analyser(QByteArray("null"));
  return json::Document::analyser(f.readAll());
}

// Scans travaux.json for the job with this id and builds a Travail from the first match. An
// unknown id gives a default Travail, without an error.
Travail travailFixture(qint64 id)
{
  // The document is kept in a named variable so that it outlives the loop over its elements.
  const json::Document d = fixture(QStringLiteral("travaux.json"));
  for (const json::Valeur& v : d.racine().elements())
    if (v["id"].entier() == id)
      return Travail::json(v);
  return {};
}

// Recursive lookup by object name that accepts a null parent. It returns null when nothing
// matches, so tests can also use it to check that a widget is absent.
template <typename T> T* trouver(const QObject* dans, const QString& nom)
{
  return dans ? dans->findChild<T*>(nom) : nullptr;
}

// Gives a marker text for a missing label, so that a QCOMPARE fails with a readable "<absent>"
// instead of dereferencing null.
QString texteDe(const QWidget* dans, const QString& nom)
{
  auto* l = trouver<QLabel>(dans, nom);
  return l ? l->text() : QStringLiteral("<absent>");
}

// Text of the first message bar found under the view, or an empty string when there is none. Most
// callers poll it with QTRY_COMPARE or read it once the form has closed.
QString message(QWidget* vue)
{
  auto* b = vue->findChild<BarreMessage*>();
  return b ? b->texte() : QString();
}

// The section with recorded callbacks, as the job screen holds it.
class HoteSection : public QWidget {
public:
  // Builds the section inside a scroll area and passes it two callbacks: one receives an updated
  // job, the other asks for a reload. Both capture this, so they are valid as long as the host is,
  // and the section lives under the host.
  explicit HoteSection(Travail travail, QWidget* parent = nullptr) : QWidget(parent)
  {
    setObjectName(QStringLiteral("HoteSection"));
    auto* colonne = new QVBoxLayout(this);
    auto* defilement = new QScrollArea(this);
    // Lets the section follow the width of the viewport, which the captures at two window widths
    // depend on.
    defilement->setWidgetResizable(true);
    section = new SectionCoutDeRevient(
        std::move(travail),
        [this](const Travail& t) {
          // The update is recorded first, then handed back to the section. That second step is
          // what makes new or removed rows appear after a save.
          majs << t;
          section->definir(t);
        },
        [this] { ++chargements; }, defilement);
    defilement->setWidget(section);
    colonne->addWidget(defilement);
  }
  // Not owned through this pointer: the Qt parent chain deletes the section with the host.
  SectionCoutDeRevient* section;
  QList<Travail> majs;
  // Counts the reload requests. The host loads nothing itself, so a test sees the request but no
  // new data.
  int chargements = 0;
};

} // namespace

// One local server serves the whole run and is reset before each test. A test builds its own
// Monde, opens the section with ouvrir, drives the forms with simulated clicks, then checks three
// things: the requests the server received, the message shown and the callbacks recorded by the
// host. The private helpers come first, then the tests, with a _data function wherever a test runs
// over a table.
class TestSectionCout : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  // Index in the server's request log of the first request that belongs to the test itself. ouvrir
  // sets it and ecritures reads from it.
  std::size_t depart = 0;

  // Starts the session, logs in, pushes a page holding the section for the fixture job and waits
  // until it is visible. It must run before ecritures, because it sets depart.
  HoteSection* ouvrir(Monde& m, qint64 id, const QString& compte = QStringLiteral("demo"))
  {
    attendre(m.session.demarrer());
    m.connecter(compte);
    depart = serveur->requetes().size(); // the login and the home screen's reads aside
    HoteSection* hote = nullptr;
    const Travail travail = travailFixture(id);
    // The page builds its content through this function, which hands the host back through a
    // reference to a local variable. The wait below therefore has to end before ouvrir returns.
    // The job is captured by value.
    Navigateur::pour(m.vue.get())->pousser(new PageTenzal([&hote, travail](QWidget* parent) {
      hote = new HoteSection(travail, parent);
      return hote;
    }));
    // QTRY_VERIFY leaves with a plain return on failure, which does not compile in a function that
    // returns a pointer; the void lambda gives it a place to return from. A timeout is recorded as
    // a failure, but ouvrir itself still goes on to its return.
    [&] { QTRY_VERIFY(hote && hote->isVisible()); }();
    return hote;
  }

  // Requests other than GET received since depart, in order of arrival. Loading lists therefore
  // does not disturb the counts, and an empty result means that nothing was modified.
  std::vector<RequeteRecue> ecritures()
  {
    std::vector<RequeteRecue> r;
    // A local copy of the log, so that moving requests out of it leaves the server's own record
    // intact.
    std::vector<RequeteRecue> toutes = serveur->requetes();
    for (std::size_t i = depart; i < toutes.size(); ++i)
      if (RequeteRecue& q = toutes[i]; q.methode != QLatin1String("GET"))
        r.push_back(std::move(q));
    return r;
  }

  // Clicks the button and waits for a form of type F to appear anywhere in the view. Rows of a
  // category can be passed too, since they are buttons. The result is null if the wait times out.
  template <typename F> F* ouvrirFormulaire(Monde& m, QAbstractButton* bouton)
  {
    QTest::mouseClick(bouton, Qt::LeftButton);
    F* f = nullptr;
    [&] { QTRY_VERIFY((f = m.vue->findChild<F*>())); }();
    return f;
  }

  // Makes the server answer the machine list with machines.json. Call it before opening the
  // machine-cost form, which loads its list on opening.
  void machinesDeTest()
  {
    serveur->donnees(json::Ecrit::objet({{"machines/", json::Ecrit::depuis(fixture("machines.json").racine())}}));
  }

private Q_SLOTS:
  void initTestCase()
  {
    // Checked first because the captures and the size checks depend on the font.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // QtTest calls this before each test function and again before each row of a data table, so
  // scripted answers and replaced data do not leak from one case to the next.
  void init() { serveur->reinitialiser(); }

  void detailLigne_data();
  void detailLigne();
  void minutes_data();
  void minutes();
  void etape_data();
  void etape();

  void modeEstime();
  void modeReel();
  void deplieGardeAuRechargement();
  void sansDroits();

  void nouveauTemps();
  void tempsRefuse_data();
  void tempsRefuse();
  void tempsCorrige();
  void tempsSupprimeEchec();
  void frais_data();
  void frais();
  void fraisInchange();

  void machinesEnregistrees();
  void machinesIllisibles();
  void machinesNonChargees();
  void machinesAnnulees();
  void parametresRechargent();

  void captures();
};

// The table covers which parts of a cost line are shown, and which of them wins when several are
// present.
void TestSectionCout::detailLigne_data()
{
  QTest::addColumn<QString>("unite");
  QTest::addColumn<double>("quantite");
  QTest::addColumn<double>("unitaire"); // < 0: none
  QTest::addColumn<QString>("detail");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("heures") << "h" << 1.5 << -1.0 << "" << "1 h 30";
  // 0.2583 h is 15.498 minutes, shown as 15.
  QTest::newRow("heures arrondies") << "h" << 0.2583 << -1.0 << "" << "15 min";
  // The quantity keeps the plural unit while the unit cost uses the singular: "3 plaques" but "45
  // DT/plaque".
  QTest::newRow("plaques au pluriel, coût à la plaque") << "plaques" << 3.0 << 45.0 << ""
                                                        << "3 plaques · 45 DT/plaque";
  QTest::newRow("m² et coût") << "m²" << 8.0 << 12.5 << "" << "8 m² · 12,5 DT/m²";
  // A detail from the server takes the place of the unit cost: the 9 DT given here does not
  // appear.
  QTest::newRow("détail du serveur, pas de coût unitaire") << "m²" << 2.0 << 9.0 << "chute"
                                                          << "2 m² · chute";
  // Without a unit, neither the quantity 4 nor the unit cost 3 is shown, and the detail stands
  // alone.
  QTest::newRow("sans unité") << "" << 4.0 << 3.0 << "forfait" << "forfait";
  QTest::newRow("rien") << "" << 0.0 << -1.0 << "" << "";
}

void TestSectionCout::detailLigne()
{
  QFETCH(QString, unite);
  QFETCH(double, quantite);
  QFETCH(double, unitaire);
  QFETCH(QString, detail);
  QFETCH(QString, attendu);
  LigneCout l;
  l.unite = unite;
  l.quantite = quantite;
  // A negative value leaves the optional unset. Zero would still be set, as a real unit cost of 0.
  if (unitaire >= 0)
    l.cout_unitaire = unitaire;
  l.detail = detail;
  QCOMPARE(detailLigneCout(l), attendu);
}

// Typed hours against the minutes expected from them. The refused rows are the ones that give no
// usable duration: text, an empty field, zero, negative or too large values.
void TestSectionCout::minutes_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<qint64>("attendu"); // -1: refused
  QTest::newRow("1,5") << "1,5" << qint64(90);
  QTest::newRow("0,25") << "0,25" << qint64(15);
  QTest::newRow("2") << "2" << qint64(120);
  // 0.01 h is 0.6 minute, rounded up to 1, the smallest duration accepted.
  QTest::newRow("0,01") << "0,01" << qint64(1);
  QTest::newRow("espaces") << " 1 ,5 " << qint64(90);
  // 0.025 h is exactly 1.5 minutes: the half goes up to 2.
  QTest::newRow("demi-minute vers le haut") << "0,025" << qint64(2);
  QTest::newRow("0") << "0" << qint64(-1);
  // 0.001 h is 0.06 minute. It is positive as typed but rounds to 0, so the check has to apply to
  // the rounded value.
  QTest::newRow("arrondi à 0 minute") << "0,001" << qint64(-1);
  QTest::newRow("négatif") << "-1" << qint64(-1);
  QTest::newRow("texte") << "abc" << qint64(-1);
  QTest::newRow("vide") << "" << qint64(-1);
  // This reads as a valid floating-point number, so the range must be checked before converting to
  // an integer.
  QTest::newRow("débordement") << "1e300" << qint64(-1);
  // 40,000,000 h is 2,400,000,000 minutes, above the 2,147,483,647 that a signed 32-bit integer
  // can hold.
  QTest::newRow("au-delà d’un entier") << "40000000" << qint64(-1);
}

void TestSectionCout::minutes()
{
  QFETCH(QString, texte);
  QFETCH(qint64, attendu);
  // -1 can stand for a refusal because an accepted duration is at least 1 minute.
  const std::optional<qint64> m = minutesSaisies(texte);
  QCOMPARE(m.value_or(-1), attendu);
}

// The prefix of a status is not enough to find the step: bat_client belongs to infographie but
// bat_production to impression. The last row checks the fallback, autre.
void TestSectionCout::etape_data()
{
  QTest::addColumn<QString>("statut");
  QTest::addColumn<QString>("etape");
  QTest::newRow("bat_client") << "bat_client" << "infographie";
  QTest::newRow("brief_a_approuver") << "brief_a_approuver" << "infographie";
  QTest::newRow("pret_impression") << "pret_impression" << "impression";
  QTest::newRow("bat_production") << "bat_production" << "impression";
  QTest::newRow("finition") << "finition" << "finition";
  QTest::newRow("pose_en_cours") << "pose_en_cours" << "pose";
  QTest::newRow("devis_envoye") << "devis_envoye" << "autre";
}

void TestSectionCout::etape()
{
  QFETCH(QString, statut);
  QFETCH(QString, etape);
  QCOMPARE(etapeProbable(statut), etape);
}

// Reads the whole section for job 9001, still estimated: the price and margin block, then the
// categories in order, their rows, and the list of missing costs.
void TestSectionCout::modeEstime()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  SectionCoutDeRevient* s = h->section;
  auto* prix = trouver<LigneValeur>(s, "prixRevient");
  QCOMPARE(prix->libelle()->text(), QStringLiteral("Prix de revient estimé (incomplet)"));
  QCOMPARE(prix->valeur()->text(), Format::montant(1234.5));
  // 2000 − 1234.5 = 765.5, which is 38.275 % of the quote and is shown as 38,27 %.
  QCOMPARE(trouver<LigneValeur>(s, "marge")->valeur()->text(), Format::montant(765.5) + QStringLiteral(" · 38,27 %"));
  QCOMPARE(texteDe(s, "texteMarge"),
           QStringLiteral("Devis ") + Format::montant(2000) + QStringLiteral(" \u2212 prix de revient estimé."));
  // A coefficient of 1.5 means a margin of 0.5 / 1.5 of the selling price, hence 33,33 %.
  QCOMPARE(texteDe(s, "textePrixConseille"),
           QStringLiteral("Prix de revient estimé \u00D7 1,5 (coefficient du type de travail), soit 33,33 % de marge "
                          "visée ; estimation incomplète."));
  // The starting estimate is a separate line of the real mode; here it would repeat the price
  // above.
  QVERIFY(!trouver<QLabel>(s, "estimeDepart"));

  QStringList titres;
  for (_Categorie* c : s->findChildren<_Categorie*>())
    titres << c->accessibleName();
  // The order counts as well as the titles: this is the order of the widgets in the section.
  QCOMPARE(titres, (QStringList{"Matières", "Encre et machine", "Main-d’œuvre prévue", "Temps déjà passés",
                                "Sous-traitance", "Frais divers"}));

  // Every category starts collapsed; a tap expands it.
  _Categorie* matieres = s->categorie("Matières");
  QVERIFY(!matieres->deplie());
  // The total covers the known costs, and the ▲ warns that it is incomplete: one of the rows below
  // has no cost.
  QCOMPARE(matieres->total(), Format::montant(235) + QStringLiteral(" ▲"));
  QTest::mouseClick(matieres->entete(), Qt::LeftButton);
  QVERIFY(matieres->deplie());
  const auto lignes = matieres->lignes();
  QCOMPARE(lignes.size(), 4);
  QCOMPARE(lignes[1]->detail(), QStringLiteral("3 plaques · 45 DT/plaque"));
  // Same rule as in detailLigne: the server's detail replaces the unit cost.
  QCOMPARE(lignes[2]->detail(), QStringLiteral("2 m² · chute réutilisée"));
  QCOMPARE(lignes[2]->montant(), QStringLiteral("coût manquant"));
  // Material rows cannot be tapped, unlike the time rows below, which open a form.
  QVERIFY(!lignes[0]->touchable());
  QCOMPARE(s->categorie("Main-d’œuvre prévue")->lignes()[0]->detail(), QStringLiteral("1 h 30"));

  // Time rows: names, measured minutes, notes, the amount of the line at the same index.
  const auto temps = s->categorie("Temps déjà passés")->lignes();
  // No ▲ here although the third row has no cost: while the job is estimated, time already spent
  // does not count among the missing costs.
  QCOMPARE(s->categorie("Temps déjà passés")->total(), Format::montant(70));
  QCOMPARE(temps.size(), 3);
  QCOMPARE(temps[0]->titre(), QStringLiteral("Infographie · Yassine Baccouche"));
  QCOMPARE(temps[0]->detail(), QStringLiteral("1 h 40 · retouches BAT"));
  QCOMPARE(temps[1]->detail(), QStringLiteral("45 min mesurées · de 9 h 10 à 9 h 55"));
  QCOMPARE(temps[1]->montant(), Format::montant(30));
  // An entry without a person shows "?" in place of the name.
  QCOMPARE(temps[2]->titre(), QStringLiteral("Pose ou livraison · ?"));
  QCOMPARE(temps[2]->montant(), QStringLiteral("coût manquant"));
  QVERIFY(temps[2]->touchable());

  const auto sousTraites = s->categorie("Sous-traitance")->lignes();
  QCOMPARE(sousTraites.size(), 2);
  QCOMPARE(sousTraites[0]->detail(), QStringLiteral("Alu Sfax · pièce entière"));
  // With no subcontractor chosen, a prompt takes the place of the name; the operations are joined
  // with " + ".
  QCOMPARE(sousTraites[1]->detail(),
           QStringLiteral("sous-traitant à choisir · œillets + découpe à la forme + pliage"));
  QCOMPARE(sousTraites[1]->montant(), QStringLiteral("coût manquant"));

  QCOMPARE(s->categorie("Frais divers")->lignes()[0]->montant(), Format::montant(180.125));
  // Each missing cost once, in block order; the fee block never counts, nor the real labour.
  QCOMPARE(texteDe(s, "coutsManquants"),
           QStringLiteral("▲ À renseigner : Vinyle, Œillets, taux horaire de la pose, Panneau dibond."));
  QCOMPARE(texteDe(s, "noteCouts"),
           QStringLiteral("Estimé d’après les éléments ; le réel remplace l’estimé dès le début de l’impression."));
  QVERIFY(trouver<QPushButton>(s, "coutsMachines"));
  QVERIFY(trouver<QPushButton>(s, "parametresCouts"));
  // Displaying the section and expanding a category must not modify anything on the server.
  QVERIFY(ecritures().empty());
}

// The same section for job 9002, whose costs are real: the margin is taken from the invoice
// instead of the quote, the original estimate is recalled, and the blocks that belong to an
// estimate are gone.
void TestSectionCout::modeReel()
{
  Monde m(serveur->adresse());
  SectionCoutDeRevient* s = ouvrir(m, 9002)->section;
  QCOMPARE(trouver<LigneValeur>(s, "prixRevient")->libelle()->text(), QStringLiteral("Prix de revient réel (incomplet)"));
  QCOMPARE(texteDe(s, "texteMarge"),
           QStringLiteral("Facture ") + Format::montant(1500) + QStringLiteral(" \u2212 prix de revient réel."));
  QCOMPARE(texteDe(s, "estimeDepart"), QStringLiteral("Estimé au départ : ") + Format::montant(900) + QStringLiteral("."));
  QVERIFY(!trouver<LigneValeur>(s, "prixConseille"));
  // categorie returns null for a title that is not displayed, which is how an absent category is
  // checked.
  QVERIFY(!s->categorie("Main-d’œuvre prévue"));
  QVERIFY(!s->categorie("Sous-traitance")); // a total but no subcontracted element
  QVERIFY(s->categorie("Main-d’œuvre"));
  QCOMPARE(s->categorie("Matières")->total(), Format::montant(480));
  QCOMPARE(s->categorie("Main-d’œuvre")->lignes()[0]->titre(), QStringLiteral("Pose ou livraison · Poseur"));
  QCOMPARE(texteDe(s, "coutsManquants"), QStringLiteral("▲ À renseigner : taux horaire du poseur."));
  QCOMPARE(texteDe(s, "noteCouts"), QStringLiteral("Réel : sorties de stock, surfaces imprimées, temps mesurés ou saisis."));
  _Categorie* frais = s->categorie("Frais divers");
  // An empty category is still displayed. Once expanded, it has a placeholder and the button that
  // adds the first fee.
  QTest::mouseClick(frais->entete(), Qt::LeftButton);
  QVERIFY(trouver<QLabel>(frais, "rienCategorie"));
  QVERIFY(trouver<QPushButton>(frais, "ajouterFrais"));
}

// Receiving the job again must not close what the user had opened, nor open the rest.
void TestSectionCout::deplieGardeAuRechargement()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Frais divers")->entete(), Qt::LeftButton);
  h->section->definir(travailFixture(9001));
  // The category is looked up again instead of being kept from before definir, and the null test
  // covers the time during which it may not be there yet.
  QTRY_VERIFY(h->section->categorie("Frais divers") && h->section->categorie("Frais divers")->deplie());
  QVERIFY(!h->section->categorie("Matières")->deplie());
}

void TestSectionCout::sansDroits()
{
  // Machine costs need their right; the settings need management.
  Monde m(serveur->adresse());
  SectionCoutDeRevient* s = ouvrir(m, 9001, QStringLiteral("imprimeur"))->section;
  QVERIFY(!trouver<QPushButton>(s, "coutsMachines"));
  QVERIFY(!trouver<QPushButton>(s, "parametresCouts"));
  // Adding time depends on neither of these two rights.
  QVERIFY(trouver<QPushButton>(s, "ajouterTemps"));
}

// Follows a new time entry from the form to the request, then back through the host's callback to
// the displayed rows.
void TestSectionCout::nouveauTemps()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  auto* f = ouvrirFormulaire<_FormulaireTemps>(m, trouver<QPushButton>(h->section, "ajouterTemps"));
  QCOMPARE(f->etape(), QStringLiteral("impression"));
  // The people are loaded from the server after the form opens, so choosing one before the list is
  // filled would select nothing.
  QTRY_VERIFY(f->personnes()->liste()->count() >= 5);
  // No person is preselected, so a time cannot be saved under the wrong name by default.
  QCOMPARE(f->personnes()->liste()->currentIndex(), -1);
  f->personnes()->choisir(1); // Yassine Baccouche, id 5
  QTest::keyClicks(f->duree()->editeur(), "1,5");
  QCOMPARE(f->duree()->aide()->text(), QStringLiteral("Soit 1 h 30"));
  // Replaces the proposed step, so that the request shows the user's choice and not the default.
  f->_choisirEtape(QStringLiteral("finition"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  // The form closes once the save has succeeded; after this wait the request is in the log.
  QTRY_VERIFY(!m.vue->findChild<_FormulaireTemps*>());
  const auto e = ecritures();
  QCOMPARE(e.size(), std::size_t(1));
  QCOMPARE(e[0].chemin, QStringLiteral("/api/v1/travaux/9001/temps/"));
  // Compared byte for byte, so the order of the keys matters. 1,5 h goes out as 90 whole minutes,
  // and an empty note is sent as an empty string.
  QCOMPARE(e[0].corps, QByteArray(R"({"etape":"finition","personne":5,"minutes":90,"note":""})"));
  QCOMPARE(message(m.vue.get()), QStringLiteral("Temps enregistré."));
  QTRY_COMPARE(h->majs.size(), 1);
  // The fixture has three entries and the updated job brings the fourth.
  QCOMPARE(h->majs[0].couts->temps.size(), 4);
  QCOMPARE(h->section->categorie("Temps déjà passés")->lignes().size(), 4);
}

void TestSectionCout::tempsRefuse_data()
{
  QTest::addColumn<bool>("personne");
  QTest::addColumn<QString>("duree");
  QTest::addColumn<QString>("attendu");
  const QString duree = QStringLiteral("Indiquez la durée en heures (ex. 1,5 pour 1 h 30).");
  // Both fields are wrong here: the message about the person shows that it is checked first.
  QTest::newRow("personne avant durée") << false << "abc" << "Choisissez la personne.";
  QTest::newRow("zéro") << true << "0" << duree;
  QTest::newRow("texte") << true << "abc" << duree;
  QTest::newRow("arrondi à 0") << true << "0,001" << duree;
  QTest::newRow("débordement") << true << "1e300" << duree;
}

void TestSectionCout::tempsRefuse()
{
  QFETCH(bool, personne);
  QFETCH(QString, duree);
  QFETCH(QString, attendu);
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  auto* f = ouvrirFormulaire<_FormulaireTemps>(m, trouver<QPushButton>(h->section, "ajouterTemps"));
  QTRY_VERIFY(f->personnes()->liste()->count() >= 5);
  if (personne)
    f->personnes()->choisir(0);
  QTest::keyClicks(f->duree()->editeur(), duree);
  // The help keeps its example because none of these durations can be read; a valid one would turn
  // it into "Soit …".
  QCOMPARE(f->duree()->aide()->text(), QStringLiteral("Ex. : 1,5 pour 1 h 30"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(m.vue.get()), attendu);
  // A refusal keeps the form open with the input intact, and sends nothing.
  QVERIFY(m.vue->findChild<_FormulaireTemps*>());
  QCOMPARE(f->duree()->texte(), duree); // as typed
  QVERIFY(ecritures().empty());
}

// Saves an entry unchanged, then deletes a second one in the same view, so the second half also
// checks that the section still works after an update.
void TestSectionCout::tempsCorrige()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Temps déjà passés")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireTemps>(m, h->section->categorie("Temps déjà passés")->lignes()[0]);
  // 100 minutes are 1.6667 h, displayed as 1,67. Read back, that is 100.2 minutes, which rounds to
  // the original 100: saving without a change keeps the duration.
  QCOMPARE(f->duree()->texte(), QStringLiteral("1,67"));
  // The person's id is known at once from the entry, while the name has to wait for the list to
  // load.
  QCOMPARE(f->personne(), std::optional<qint64>(5));
  QTRY_COMPARE(f->personnes()->liste()->currentText(), QStringLiteral("Yassine Baccouche"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireTemps*>());
  auto e = ecritures();
  QCOMPARE(e.size(), std::size_t(1));
  QCOMPARE(e[0].methode, QStringLiteral("PATCH"));
  QCOMPARE(e[0].chemin, QStringLiteral("/api/v1/temps/9201/"));
  QCOMPARE(e[0].corps, QByteArray(R"({"etape":"infographie","personne":5,"minutes":100,"note":"retouches BAT"})"));

  // A measured entry shows where its time came from; deleting runs at once.
  QTest::mouseClick(h->section->categorie("Temps déjà passés")->lignes()[1], Qt::LeftButton);
  QTRY_VERIFY((f = m.vue->findChild<_FormulaireTemps*>()));
  QVERIFY(f->findChild<QLabel*>() != nullptr);
  bool sousTitre = false;
  for (QLabel* l : f->findChildren<QLabel*>())
    sousTitre = sousTitre || l->text() == QStringLiteral("Mesuré automatiquement (de 9 h 10 à 9 h 55) : corrigez-le si besoin (pauses…).");
  QVERIFY(sousTitre);
  QTest::mouseClick(f->supprimer(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireTemps*>());
  e = ecritures();
  // The log still holds the earlier PATCH, so the deletion is the last request.
  QCOMPARE(e.back().methode, QStringLiteral("DELETE"));
  QCOMPARE(e.back().chemin, QStringLiteral("/api/v1/temps/9202/"));
  QCOMPARE(message(m.vue.get()), QStringLiteral("Temps supprimé."));
  // One update for the correction and one for the deletion, which leaves two of the three entries.
  QTRY_COMPARE(h->majs.size(), 2);
  QCOMPARE(h->majs.back().couts->temps.size(), 2);
}

// A deletion refused by the server leaves the form open and usable, shows the server's own text
// and reports no update to the host.
void TestSectionCout::tempsSupprimeEchec()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Temps déjà passés")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireTemps>(m, h->section->categorie("Temps déjà passés")->lignes()[2]);
  QVERIFY(!f->personne()); // no person: saving asks for one, deleting still works
  // Scripted before the click, so that the deletion is the request that meets the error.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/temps/9203/", "statut": 400, "json": {"detail": "Base indisponible."}}])"));
  QTest::mouseClick(f->supprimer(), Qt::LeftButton);
  QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Base indisponible."));
  QVERIFY(m.vue->findChild<_FormulaireTemps*>());
  QVERIFY(f->supprimer()->isEnabled());
  QVERIFY(f->formulaire()->boutonAnnuler()->isEnabled());
  QVERIFY(h->majs.isEmpty());
}

void TestSectionCout::frais_data()
{
  QTest::addColumn<QString>("libelle");
  QTest::addColumn<QString>("montant");
  QTest::addColumn<QByteArray>("corps"); // empty: refused
  QTest::addColumn<QString>("erreur");
  // The label is trimmed, and the amount is sent as a string with a point and three decimals,
  // whatever the user typed: 12,5 becomes "12.500".
  QTest::newRow("12,5") << "  Transport " << "12,5" << QByteArray(R"({"libelle":"Transport","montant_ht":"12.500"})") << "";
  // Zero is a valid amount for a fee, unlike a duration.
  QTest::newRow("zéro") << "Transport" << "0" << QByteArray(R"({"libelle":"Transport","montant_ht":"0.000"})") << "";
  QTest::newRow("négatif") << "Transport" << "-3" << QByteArray() << "Indiquez le montant HT.";
  QTest::newRow("illisible") << "Transport" << "douze" << QByteArray() << "Indiquez le montant HT.";
  // Both fields are wrong: the label is checked before the amount.
  QTest::newRow("libellé vide d’abord") << "   " << "-3" << QByteArray() << "Indiquez le libellé du frais.";
}

void TestSectionCout::frais()
{
  QFETCH(QString, libelle);
  QFETCH(QString, montant);
  QFETCH(QByteArray, corps);
  QFETCH(QString, erreur);
  Monde m(serveur->adresse());
  // Job 9002 starts without any fee, so the single row at the end is the one just added.
  HoteSection* h = ouvrir(m, 9002);
  QTest::mouseClick(h->section->categorie("Frais divers")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireFrais>(m, trouver<QPushButton>(h->section, "ajouterFrais"));
  f->libelle()->definirTexte(libelle);
  QTest::keyClicks(f->montant()->editeur(), montant);
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  // Refused input: the form must stay open with its message and no request may go out. The checks
  // after this block are for accepted input.
  if (corps.isEmpty()) {
    QTRY_COMPARE(message(m.vue.get()), erreur);
    QVERIFY(m.vue->findChild<_FormulaireFrais*>());
    QVERIFY(ecritures().empty());
    return;
  }
  QTRY_VERIFY(!m.vue->findChild<_FormulaireFrais*>());
  const auto e = ecritures();
  QCOMPARE(e.size(), std::size_t(1));
  QCOMPARE(e[0].chemin, QStringLiteral("/api/v1/travaux/9002/frais/"));
  QCOMPARE(e[0].corps, corps);
  QCOMPARE(message(m.vue.get()), QStringLiteral("Frais enregistré."));
  QCOMPARE(h->section->categorie("Frais divers")->lignes().size(), 1);
}

void TestSectionCout::fraisInchange()
{
  // A stored amount with three decimals is shown and resent as stored, never rounded.
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Frais divers")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireFrais>(m, h->section->categorie("Frais divers")->lignes()[0]);
  QCOMPARE(f->montant()->texte(), QStringLiteral("180,125"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireFrais*>());
  auto e = ecritures();
  QCOMPARE(e.size(), std::size_t(1));
  QCOMPARE(e[0].methode, QStringLiteral("PATCH"));
  QCOMPARE(e[0].chemin, QStringLiteral("/api/v1/frais/9301/"));
  QCOMPARE(e[0].corps, QByteArray(R"({"libelle":"Location nacelle","montant_ht":"180.125"})"));
  // Reopened from a row fetched after the save, so the form works on the updated fee.
  f = ouvrirFormulaire<_FormulaireFrais>(m, h->section->categorie("Frais divers")->lignes()[0]);
  QTest::mouseClick(f->supprimer(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireFrais*>());
  QCOMPARE(message(m.vue.get()), QStringLiteral("Frais supprimé."));
  QCOMPARE(h->section->categorie("Frais divers")->lignes().size(), 0);
}

// Changes some machine costs and checks that one request goes out for each machine changed, in
// order, and none for the others.
void TestSectionCout::machinesEnregistrees()
{
  machinesDeTest();
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Encre et machine")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireCoutsMachines>(m, trouver<QPushButton>(h->section, "coutsMachines"));
  CoutsMachines* c = f->editeur();
  // The inputs exist per machine id, so the list must be loaded before encre or machine is called.
  QTRY_VERIFY(c->charge());
  QCOMPARE(c->encre(9101)->texte(), QStringLiteral("4,125")); // not rounded to 4,13
  QCOMPARE(texteDe(trouver<QWidget>(c, "machine_9102"), "nomMachine"), QStringLiteral("Latex"));
  c->encre(9102)->definirTexte(QStringLiteral("3,5"));
  c->encre(9103)->definirTexte(QStringLiteral("1"));
  c->encre(9103)->definirTexte(QString()); // typed then emptied: unchanged
  // Emptying a cost that had a value is a change: it is sent as null, which clears it on the
  // server.
  c->machine(9101)->definirTexte(QString());
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireCoutsMachines*>());
  const auto e = ecritures();
  QCOMPARE(e.size(), std::size_t(2));
  QCOMPARE(e[0].chemin, QStringLiteral("/api/v1/machines/9101/"));
  // Both costs are sent even if one alone changed: the ink cost goes back as stored, with its
  // three decimals.
  QCOMPARE(e[0].corps, QByteArray(R"({"cout_encre_m2":"4.125","cout_machine_m2":null})"));
  QCOMPARE(e[1].chemin, QStringLiteral("/api/v1/machines/9102/"));
  QCOMPARE(e[1].corps, QByteArray(R"({"cout_encre_m2":"3.500","cout_machine_m2":null})"));
  QCOMPARE(message(m.vue.get()), QStringLiteral("Coûts des machines enregistrés."));
  // A single reload for the whole save, although two requests were sent.
  QTRY_COMPARE(h->chargements, 1);
}

void TestSectionCout::machinesIllisibles()
{
  // Every input is read before the first request: a typo on the second machine sends nothing.
  machinesDeTest();
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Encre et machine")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireCoutsMachines>(m, trouver<QPushButton>(h->section, "coutsMachines"));
  QTRY_VERIFY(f->editeur()->charge());
  // A valid change on the first machine: saving machine by machine would have sent it before
  // reaching the error on the second.
  f->editeur()->encre(9101)->definirTexte(QStringLiteral("5"));
  f->editeur()->machine(9102)->definirTexte(QStringLiteral("2,x"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(m.vue.get()),
               QStringLiteral("Coût illisible pour Latex : saisissez un nombre, par exemple 3,5."));
  QVERIFY(m.vue->findChild<_FormulaireCoutsMachines*>());
  QVERIFY(ecritures().empty());
  QCOMPARE(h->chargements, 0);
}

void TestSectionCout::machinesNonChargees()
{
  // A save after a failed load sends nothing and says so; "Réessayer" loads again.
  machinesDeTest();
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Encre et machine")->entete(), Qt::LeftButton);
  // Set before the form opens, since the first load must fail. The later retry gets the normal
  // list.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/machines/", "statut": 500, "json": {"detail": "Panne."}}])"));
  auto* f = ouvrirFormulaire<_FormulaireCoutsMachines>(m, trouver<QPushButton>(h->section, "coutsMachines"));
  QWidget* erreur = nullptr;
  QTRY_VERIFY((erreur = trouver<QWidget>(f, "erreurMachines")));
  // Saving now would otherwise look like a form without changes and close as if all had gone well.
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(m.vue.get()), QStringLiteral("Les coûts des machines ne sont pas chargés : réessayez."));
  QVERIFY(m.vue->findChild<_FormulaireCoutsMachines*>());
  QPushButton* reessayer = nullptr;
  for (QPushButton* b : erreur->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Réessayer"))
      reessayer = b;
  QVERIFY(reessayer);
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(f->editeur()->charge());
  QVERIFY(ecritures().empty());
  QCOMPARE(h->chargements, 0);
}

void TestSectionCout::machinesAnnulees()
{
  machinesDeTest();
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Encre et machine")->entete(), Qt::LeftButton);
  auto* f = ouvrirFormulaire<_FormulaireCoutsMachines>(m, trouver<QPushButton>(h->section, "coutsMachines"));
  QTRY_VERIFY(f->editeur()->charge());
  f->editeur()->encre(9101)->definirTexte(QStringLiteral("9"));
  QTest::mouseClick(f->formulaire()->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<_FormulaireCoutsMachines*>());
  // Leaves time for a late request to arrive; without this wait, the check that nothing was sent
  // could pass too early.
  QVERIFY(attendreRepos());
  QVERIFY(ecritures().empty());
  QCOMPARE(h->chargements, 0);
}

// The settings can change the rates used in the costs, so the section asks for a reload on return
// from them, not when they open.
void TestSectionCout::parametresRechargent()
{
  Monde m(serveur->adresse());
  HoteSection* h = ouvrir(m, 9001);
  QTest::mouseClick(h->section->categorie("Main-d’œuvre prévue")->entete(), Qt::LeftButton);
  QTest::mouseClick(trouver<QPushButton>(h->section, "parametresCouts"), Qt::LeftButton);
  // Looks for a visible administration screen, as finding one in the widget tree does not prove
  // that it is displayed.
  const auto ouverte = [&] {
    for (EcranAdministration* a : m.vue->findChildren<EcranAdministration*>())
      if (a->isVisible())
        return true;
    return false;
  };
  QTRY_VERIFY(ouverte());
  QCOMPARE(h->chargements, 0);
  Navigateur::pour(m.vue.get())->depiler();
  QTRY_COMPARE(h->chargements, 1);
}

// Saves images of the section in both modes, and of two of its forms, at a wide and a narrow
// window size. It checks that the images are written, not what they look like.
void TestSectionCout::captures()
{
  for (const QSize taille : {QSize(1280, 1400), QSize(700, 1400)}) {
    for (const qint64 id : {qint64(9001), qint64(9002)}) {
      Monde m(serveur->adresse());
      // Resized before the section is opened, so the page is laid out at its final width from the
      // start.
      m.vue->resize(taille);
      HoteSection* h = ouvrir(m, id);
      // The categories start collapsed, so one click on each shows all the rows.
      for (_Categorie* c : h->section->findChildren<_Categorie*>())
        QTest::mouseClick(c->entete(), Qt::LeftButton);
      // Lets the event loop finish the layout before the image is taken.
      QTest::qWait(100);
      const QString nom = QStringLiteral("section_cout_%1_%2").arg(id == 9001 ? "estime" : "reel").arg(taille.width());
      QVERIFY(!capturer(m.vue.get(), nom).isEmpty());
      if (id == 9001) {
        QTest::mouseClick(h->section->categorie("Temps déjà passés")->lignes()[1], Qt::LeftButton);
        QTRY_VERIFY(m.vue->findChild<_FormulaireTemps*>());
        auto* ft = m.vue->findChild<_FormulaireTemps*>();
        QTRY_VERIFY(ft->height() > 400); // the layer is sized by the form's content
        QVERIFY(!capturer(m.vue.get(), QStringLiteral("formulaire_temps_%1").arg(taille.width())).isEmpty());
        // Closed before the next form is opened, so that the second image shows the machine form
        // alone.
        QTest::mouseClick(m.vue->findChild<_FormulaireTemps*>()->formulaire()->boutonAnnuler(), Qt::LeftButton);
        QTRY_VERIFY(!m.vue->findChild<_FormulaireTemps*>());
        machinesDeTest();
        QTest::mouseClick(trouver<QPushButton>(h->section, "coutsMachines"), Qt::LeftButton);
        _FormulaireCoutsMachines* fm = nullptr;
        // The assignment comes first and stops the test while the form is null, so charge is not
        // called before the form exists.
        QTRY_VERIFY((fm = m.vue->findChild<_FormulaireCoutsMachines*>()) && fm->editeur()->charge());
        QTRY_VERIFY(fm->height() > 300);
        QVERIFY(
            !capturer(m.vue.get(), QStringLiteral("formulaire_machines_%1").arg(taille.width())).isEmpty());
      }
    }
  }
}

// Generates the main function, with a QApplication since widgets are used. The .moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSectionCout)
#include "test_section_cout.moc"
