// The dashboard against the local server: the tiles' texts and tones, the user line, the body in
// one or two columns, the tiles per row, the approvals by rights and amounts, and the reload after
// the leave screen closes.
#include "ecrans/conges/conges.h"

#include <QScrollArea>
#include <QScrollBar>
#include "ecrans/production/blocs_tableau.h"
#include "ecrans/production/colonne_cartes.h"
#include "ecrans/production/tableau_de_bord.h"
#include "ecrans/production/banc_production.h"
#include "outils/format.h"

#include <QLabel>
#include <QPushButton>

// Lets QTest carry a tone as a data column: addColumn<_Ton>() and QFETCH pass the value through a
// QVariant.
Q_DECLARE_METATYPE(_Ton)

namespace {

// Scripted answer for the tasks route: one job waiting for a brief approval, every other list
// empty. The amount 1850.5 is in the answer whichever account asks, so a test that doesn't find it
// on screen shows that the client left it out.
const QByteArray tachesDirection =
    "[{\"chemin\": \"/api/v1/taches/\", \"json\": {\"a_faire\": [{\"id\": 10302, \"reference\": \"TZ-10302\", "
    "\"titre\": \"Vitrine soldes\", \"client\": \"Boulangerie Azur\", \"statut\": \"brief\", \"statut_libelle\": "
    "\"Brief\", \"numero_etape\": 4, \"action\": {\"code\": \"approuver_brief\", \"libelle\": \"Approuver\"}, "
    "\"devis_montant_ht\": 1850.5}], \"en_cours\": [], \"fait\": [], \"conges_a_approuver\": []}}]";

} // namespace

class TestTableauDeBord : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A failed check in initTestCase makes QTest skip all the test functions, so the tests use
  // serveur_ without checking it again.
  void initTestCase() { QVERIFY2(preparerProduction(serveur_), "Jost or the local server missing: run scripts/setup.sh"); }
  // QTest calls init() before every data row, not only before every function. The request counts
  // below are absolute totals (1, then 2 after a reload), so they rely on this reset.
  void init() { serveur_->reinitialiser(); }

  void tuiles_data();
  void tuiles();
  void ligneUtilisateur();
  void blocsPurs();
  void approbationsSelonLeCompte_data();
  void approbationsSelonLeCompte();
  void colonnesSelonLaLargeur_data();
  void colonnesSelonLaLargeur();
  void tuilesParLigne_data();
  void tuilesParLigne();
  void fermerLesCongesRecharge();
  void actualisationEnPlace();
  void rechargementGardeLesBlocs();

private:
  // The caller owns the bench, and with it the window that must outlive the returned screen. The
  // result can be null, which is why callers verify it before use.
  EcranTableauDeBord* ouvrir(BancStock& b) { return ouvrirEcran<EcranTableauDeBord>(b); }
  std::unique_ptr<ServeurTest> serveur_;
};

// The column "tuile" is the index of the tile under test, 0 to 3 in display order. Each row gives
// just the JSON keys its case needs, so the rows also check how absent keys are read.
void TestTableauDeBord::tuiles_data()
{
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("direction");
  QTest::addColumn<int>("tuile");
  QTest::addColumn<QString>("libelle");
  QTest::addColumn<QString>("sousTitre");
  QTest::addColumn<_Ton>("ton");
  QTest::newRow("un devis en attente") << "{\"indicateurs\": {\"devis_en_attente\": 1}}" << false << 0
                                       << "Travaux en cours" << "dont 1 devis en attente du client" << _Ton::normal;
  QTest::newRow("aucun devis") << "{}" << false << 0 << "Travaux en cours" << "de la demande à la livraison"
                               << _Ton::normal;
  // The count decides the tone: 2 late jobs give danger, while the next row, with no count at all,
  // keeps the same texts in the normal tone.
  QTest::newRow("en retard") << "{\"indicateurs\": {\"en_retard\": 2}}" << false << 1 << "● En retard"
                             << "livraison dépassée" << _Ton::danger;
  QTest::newRow("pas de retard") << "{}" << false << 1 << "● En retard" << "livraison dépassée" << _Ton::normal;
  QTest::newRow("direction sans rien") << "{\"indicateurs\": {\"a_approuver\": 0}}" << true << 2
                                       << "À approuver par vous" << "rien en attente" << _Ton::normal;
  // The subtitle splits the total by kind, 3 = 2 launches + 1 brief. The accent needs both a
  // direction account and something to approve: the row above has a count of 0 and the row below
  // another account, and both stay normal.
  QTest::newRow("direction avec approbations")
      << "{\"indicateurs\": {\"a_approuver\": 3, \"lancements_a_approuver\": 2, \"briefs_a_approuver\": 1}}" << true
      << 2 << "À approuver par vous" << "2 lancements · 1 brief" << _Ton::accent;
  QTest::newRow("autre compte") << "{\"indicateurs\": {\"a_approuver\": 3, \"briefs_a_approuver\": 3}}" << false << 2
                                << "À approuver (direction)" << "3 briefs" << _Ton::normal;
  // Three ways of having no amount must give the same subtitle: no "montants" object, an amount of
  // 0, and an empty object. Zero is not printed as a price.
  QTest::newRow("sans montants") << "{\"indicateurs\": {\"a_facturer\": 3}}" << false << 3 << "À facturer"
                                 << "livrés ou posés" << _Ton::normal;
  QTest::newRow("montant nul") << "{\"indicateurs\": {\"a_facturer\": 3}, \"montants\": {\"a_facturer_ht\": 0}}"
                               << false << 3 << "À facturer" << "livrés ou posés" << _Ton::normal;
  QTest::newRow("montants sans valeur") << "{\"montants\": {}}" << false << 3 << "À facturer" << "livrés ou posés"
                                        << _Ton::normal;
  QTest::newRow("montant") << "{\"montants\": {\"a_facturer_ht\": 4850.5}}" << false << 3 << "À facturer"
                           << Format::montant(4850.5) + " de devis validés" << _Ton::normal;
}

void TestTableauDeBord::tuiles()
{
  QFETCH(QString, json);
  QFETCH(bool, direction);
  QFETCH(int, tuile);
  QFETCH(QString, libelle);
  QFETCH(QString, sousTitre);
  QFETCH(_Ton, ton);
  // The local string named json does not get in the way here: a name followed by :: is looked up
  // among namespaces and types, so json::Document still finds the namespace.
  const json::Document d = json::Document::analyser(json.toUtf8());
  const TableauDeBord t = TableauDeBord::json(d.racine());
  const auto tuiles = tableau::tuiles(t, direction);
  // Checked before the indexing below, since rows go up to index 3. QCOMPARE leaves the function
  // on a mismatch, so a shorter list is never read out of bounds.
  QCOMPARE(tuiles.size(), std::size_t(4));
  QCOMPARE(tuiles[std::size_t(tuile)].libelle, libelle);
  QCOMPARE(tuiles[std::size_t(tuile)].sousTitre, sousTitre);
  QCOMPARE(tuiles[std::size_t(tuile)].ton, ton);
}

void TestTableauDeBord::ligneUtilisateur()
{
  Moi m;
  // First name and role differ only by case, so the line shows the name once instead of "Direction
  // — direction".
  m.prenom = QStringLiteral("Direction");
  m.roleNom = QStringLiteral("DIRECTION");
  const QDate jour(2026, 12, 19);
  QCOMPARE(tableau::ligneUtilisateur(m, jour), QStringLiteral("Direction · samedi 19 décembre"));
  // With a name unlike the role both appear, and the role is put in lower case: "Direction"
  // becomes "direction".
  m.prenom = QStringLiteral("Leila");
  m.roleNom = QStringLiteral("Direction");
  QCOMPARE(tableau::ligneUtilisateur(m, jour), QStringLiteral("Leila — direction · samedi 19 décembre"));
}

void TestTableauDeBord::blocsPurs()
{
  TravailCarte t;
  t.client = QStringLiteral("Azur");
  t.reference = QStringLiteral("TZ-1");
  t.devis_montant_ht = 1850.5;
  // The quote amount only for a user who may see amounts.
  QCOMPARE(blocs::ligneClient(t, false), QStringLiteral("Azur · TZ-1"));
  QCOMPARE(blocs::ligneClient(t, true), QStringLiteral("Azur · TZ-1 · ") + Format::montant(1850.5));
  // With no amount, the separator before it must go too, even for a user who may see amounts.
  t.devis_montant_ht.reset();
  QCOMPARE(blocs::ligneClient(t, true), QStringLiteral("Azur · TZ-1"));

  // No step and steps all at 0 both give 1, not 0; counts of 5 and 2 give 5.
  QCOMPARE(blocs::reference({}), qint64(1));
  QCOMPARE(blocs::reference({{1, "a", 0}, {2, "b", 0}}), qint64(1));
  QCOMPARE(blocs::reference({{1, "a", 5}, {2, "b", 2}}), qint64(5));
  QCOMPARE(blocs::demandesConges(1), QStringLiteral("1 demande de congé à approuver"));
  QCOMPARE(blocs::demandesConges(3), QStringLiteral("3 demandes de congé à approuver"));

  Machine m;
  // A status the client does not know is shown as operational rather than left blank. The width
  // goes from centimetres to metres with a decimal comma: 160 gives "1,60 m".
  m.statut = QStringLiteral("bizarre");
  m.laize_max_cm = 160;
  QCOMPARE(blocs::etatMachine(m), QStringLiteral("● opérationnelle · laize 1,60 m"));
  m.laize_max_cm.reset();
  m.statut = QStringLiteral("panne");
  QCOMPARE(blocs::etatMachine(m), QStringLiteral("● en panne"));
  QCOMPARE(blocs::enFile(m), QStringLiteral("rien à imprimer"));
  // The queue text grows with the data: area and count first, then the duration once
  // minutes_en_file is set. The case before, with nothing queued, has its own sentence instead of
  // zeros.
  m.elements_en_file = 3;
  m.m2_en_file = 12.5;
  QCOMPARE(blocs::enFile(m), QStringLiteral("12,5 m² · 3 éléments"));
  m.minutes_en_file = 45;
  QCOMPARE(blocs::enFile(m), QStringLiteral("12,5 m² · 3 éléments · ≈ 45 min"));
}

void TestTableauDeBord::approbationsSelonLeCompte_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<bool>("direction");
  QTest::addColumn<bool>("montant");
  QTest::newRow("direction avec les montants") << "prod_direction" << true << true;
  QTest::newRow("direction sans les montants") << "prod_direction_sans_montants" << true << false;
  // The amount column has no effect on this row: the test ends as soon as it has checked that the
  // block is absent.
  QTest::newRow("hors direction") << "prod_etat" << false << false;
}

void TestTableauDeBord::approbationsSelonLeCompte()
{
  QFETCH(QString, compte);
  QFETCH(bool, direction);
  QFETCH(bool, montant);
  // Must come before the screen opens, because opening it sends the request this answer is for.
  serveur_->scripter(tachesDirection);
  BancStock b(*serveur_, compte);
  EcranTableauDeBord* e = ouvrir(b);
  QVERIFY(e && e->chargeur()->vue());
  // An account outside direction must not even ask for the tasks, so hiding the block after a
  // request would fail here.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("taches/")).size(), std::size_t(direction ? 1 : 0));
  Bloc* bloc = trouver<Bloc>(e, QStringLiteral("blocAApprouver"));
  QCOMPARE(bloc != nullptr, direction);
  // Reached with no block only when none was expected, since the comparison above has already
  // failed otherwise. The row then passes without looking at the contents.
  if (!bloc)
    return;
  // This wording is not in the scripted JSON, which has only the code "approuver_brief" and its
  // label: the screen supplies it.
  QCOMPARE(trouver<QLabel>(bloc, QStringLiteral("premiereLigne"))->text(), QStringLiteral("brief d'impression"));
  const QString client = trouver<QLabel>(bloc, QStringLiteral("client"))->text();
  QCOMPARE(client, montant ? QStringLiteral("Boulangerie Azur · TZ-10302 · ") + Format::montant(1850.5)
                           : QStringLiteral("Boulangerie Azur · TZ-10302"));
}

void TestTableauDeBord::colonnesSelonLaLargeur_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("large");
  QTest::addColumn<int>("parLigne");
  // 900 and 899 sit on either side of the switch from two columns to one. The tiles follow a limit
  // of their own: at 899 the body has one column but still four tiles per row, and only 600 brings
  // them down to two.
  QTest::newRow("900") << 900 << true << 4;
  QTest::newRow("899") << 899 << false << 4;
  QTest::newRow("600") << 600 << false << 2;
  QTest::newRow("1280") << 1280 << true << 4;
}

void TestTableauDeBord::colonnesSelonLaLargeur()
{
  QFETCH(int, largeur);
  QFETCH(bool, large);
  QFETCH(int, parLigne);
  BancStock b(*serveur_, QStringLiteral("prod_direction"), {largeur, 800});
  EcranTableauDeBord* e = ouvrir(b);
  QVERIFY(e && e->chargeur()->vue());
  if (largeur < 1000) // desktop mode puts pages in a reading column
    QTRY_COMPARE(e->chargeur()->width(), largeur);
  // Layout settles over several passes of the event loop after the window is shown, hence the
  // retrying checks on the columns and the tiles.
  QTRY_COMPARE(e->large(), large);
  QTRY_VERIFY(present(e, large ? QStringLiteral("colonneGauche") : QStringLiteral("colonneUnique")));
  auto* tuiles = trouver<_Indicateurs>(e, QStringLiteral("indicateurs"));
  QVERIFY(tuiles);
  QTRY_COMPARE(tuiles->parLigne(), parLigne);
  // The accessible name joins label, value and subtitle, so this one string also checks that the
  // count 4 and the amount reached the last tile.
  QCOMPARE(tuiles->tuiles()[3]->accessibleName(),
           QStringLiteral("À facturer : 4, ") + Format::montant(4850.5) + QStringLiteral(" de devis validés"));
  // "Voir tout le stock" starts its line, as the rows above it do.
  auto* tout = trouver<QPushButton>(e, QStringLiteral("voirToutLeStock"));
  QVERIFY(tout);
  // Under 24 pixels from the left edge and under half the parent's width: a centred button fails
  // the first test, a stretched one the second.
  QTRY_VERIFY(tout->x() < 24 && tout->width() < tout->parentWidget()->width() / 2);
  if (largeur != 600) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the tiles laid out again
    capturer(&b.fenetre, QStringLiteral("tableau_de_bord_%1").arg(largeur));
  }
}

void TestTableauDeBord::tuilesParLigne_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<int>("parLigne");
  QTest::addColumn<int>("largeurTuile");
  // Worked widths: (720 − 12 × 3) / 4 = 171 and (719 − 12 × 1) / 2 = 353.5. The half pixel is why
  // the test accepts a difference of 1.
  QTest::newRow("720") << 720 << 4 << 171;
  QTest::newRow("719") << 719 << 2 << 353;
}

void TestTableauDeBord::tuilesParLigne()
{
  QFETCH(int, largeur);
  QFETCH(int, parLigne);
  QFETCH(int, largeurTuile);
  FenetreTest fenetre({1280, 800});
  auto* hote = new QWidget;
  fenetre.poser(hote);
  auto* tuiles = new _Indicateurs(tableau::tuiles(TableauDeBord{}, false), hote);
  fenetre.montrer();
  // The strip is sized directly and no layout is set on its host here, so the width under test
  // does not depend on the 1280-pixel window.
  tuiles->resize(largeur, 300);
  QTRY_COMPARE(tuiles->parLigne(), parLigne);
  // (width − 12 × (per row − 1)) / per row.
  QTRY_VERIFY(qAbs(tuiles->tuiles()[0]->width() - largeurTuile) <= 1);
  QCOMPARE(tuiles->tuiles()[1]->y(), tuiles->tuiles()[0]->y());
  // The fourth tile tells the two arrangements apart: level with the first when four fit, on a
  // second row when two do. The second tile is beside the first in both.
  QCOMPARE(tuiles->tuiles()[3]->y() == tuiles->tuiles()[0]->y(), parLigne == 4);
}

void TestTableauDeBord::fermerLesCongesRecharge()
{
  BancStock b(*serveur_, QStringLiteral("prod_direction"));
  EcranTableauDeBord* e = ouvrir(b);
  QVERIFY(e && e->chargeur()->vue());
  auto* demandes = trouver<QPushButton>(e, QStringLiteral("demandesConges"));
  QVERIFY(demandes);
  QCOMPARE(demandes->text(), QStringLiteral("1 demande de congé à approuver"));
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("congesAVenir")), Qt::LeftButton);
  EcranConges* conges = nullptr;
  // The assignment inside the macro is evaluated again at each retry, so the pointer is filled as
  // soon as the screen exists. The extra parentheses mark it as intended.
  QTRY_VERIFY((conges = b.fenetre.findChild<EcranConges*>()));
  // Still one request while the leave screen is open: the second one must come from closing it,
  // not from the click.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(1));
  b.navigateur->depiler();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(2));
}

void TestTableauDeBord::actualisationEnPlace()
{
  BancStock b(*serveur_, QStringLiteral("prod_etat"), {1280, 500});
  EcranTableauDeBord* e = ouvrir(b);
  QVERIFY(e && e->chargeur()->vue());
  // Kept to compare after the reload: the same pointer means that the loader kept its view instead
  // of building another.
  QWidget* vue = e->chargeur()->vue();
  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(2));
  QCOMPARE(e->chargeur()->vue(), vue);
}

void TestTableauDeBord::rechargementGardeLesBlocs()
{
  BancStock b(*serveur_, QStringLiteral("prod_direction"), {1280, 500});
  EcranTableauDeBord* e = ouvrir(b);
  QVERIFY(e && e->chargeur()->vue());
  const QStringList noms{"blocAApprouver", "blocParEtape", "blocUrgents", "blocAbsents", "blocMachines",
                         "blocAlertesStock"};
  // A QPointer turns null when its widget is destroyed, so a block deleted during the reload is
  // noticed even if a new one takes the same address.
  QMap<QString, QPointer<Bloc>> blocs;
  for (const QString& n : noms) {
    blocs.insert(n, trouver<Bloc>(e, n));
    QVERIFY2(blocs[n], qPrintable(n));
  }
  QPointer<CarteTravail> urgente = trouver<CarteTravail>(blocs["blocUrgents"], QStringLiteral("carteTravail"));
  QVERIFY(urgente);
  QPointer<QLabel> etat = trouver<QLabel>(blocs["blocMachines"], QStringLiteral("etatMachine"));
  QPointer<QLabel> nomEtape = trouver<QLabel>(blocs["blocParEtape"], QStringLiteral("nomEtape"));
  QVERIFY(etat && nomEtape);
  QScrollBar* barre = e->defilement()->verticalScrollBar();
  // The 500-pixel window makes the content overflow. A range above 100 puts the half-way position
  // well away from 0, so a jump back to the top would be seen.
  QTRY_VERIFY(barre->maximum() > 100);
  barre->setValue(barre->maximum() / 2);
  const int position = barre->value();

  // A machine breaks down: only the machines block shows it, every other widget stays.
  attendre(b.tenzal.changerEtatMachine(10001, QStringLiteral("panne"), QStringLiteral("Tête bouchée"), std::nullopt));
  // Sent only once the change of state has been waited for, so that the reload reads the machine
  // as broken down.
  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(2));
  // "● en panne" is exactly 10 characters; the cut ignores whatever follows it on the line. The
  // label is looked up at each retry because this block may replace its rows.
  QTRY_COMPARE(trouver<QLabel>(blocs["blocMachines"], QStringLiteral("etatMachine"))->text().left(10),
               QStringLiteral("● en panne"));
  for (const QString& n : noms)
    QCOMPARE(trouver<Bloc>(e, n), blocs[n].data());
  QCOMPARE(trouver<CarteTravail>(blocs["blocUrgents"], QStringLiteral("carteTravail")), urgente.data());
  QVERIFY(nomEtape); // an unchanged block keeps its rows
  QCOMPARE(trouver<QLabel>(blocs["blocParEtape"], QStringLiteral("nomEtape")), nomEtape.data());
  QCOMPARE(barre->value(), position);
  capturer(&b.fenetre, QStringLiteral("tableau_de_bord_recharge"));
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestTableauDeBord)
#include "test_tableau_de_bord.moc"
