// The machines against the local server: the state sheet's entries and what it sends, the grid's
// cards by rights, the inks sheet and its put-on-machine entry, and the machines page's reload.
#include "ecrans/production/machines.h"
#include "ecrans/stock/banc_stock.h"
#include "ecrans/stock/stock_saisies.h"
#include "outils/format.h"
#include "socle/theme.h"
#include "widgets/communs.h"
#include "widgets/icones.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Inks and parts of two machines, with a part that is not an ink and designations whose order
// differs between code units and accent folding.
const QByteArray encres = "[{\"id\":10101,\"type\":10150,\"designation\":\"encre blanche\",\"unite\":\"cartouche\",\"stock\":0,\"seuil_alerte\":1,\"etat\":\"a_commander\",\"forme\":\"encre\",\"imprimable\":false,\"consommation_30j\":0,\"reference\":\"\",\"actif\":true,\"machine\":10001,\"machine_nom\":\"\"},{\"id\":10102,\"type\":10150,\"designation\":\"Tête B\",\"unite\":\"tête\",\"stock\":1,\"seuil_alerte\":1,\"etat\":\"sous_seuil\",\"forme\":\"encre\",\"imprimable\":false,\"consommation_30j\":0,\"reference\":\"\",\"actif\":true,\"machine\":10001,\"machine_nom\":\"\"},{\"id\":10103,\"type\":10150,\"designation\":\"Encre cyan\",\"unite\":\"cartouche\",\"stock\":4,\"seuil_alerte\":1,\"etat\":\"ok\",\"forme\":\"encre\",\"imprimable\":false,\"consommation_30j\":0,\"reference\":\"\",\"actif\":true,\"machine\":10001,\"machine_nom\":\"\"},{\"id\":10104,\"type\":10150,\"designation\":\"Chiffon de nettoyage\",\"unite\":\"pièce\",\"stock\":20,\"seuil_alerte\":1,\"etat\":\"ok\",\"forme\":\"unite\",\"imprimable\":false,\"consommation_30j\":0,\"reference\":\"\",\"actif\":true,\"machine\":10001,\"machine_nom\":\"\"},{\"id\":10105,\"type\":10150,\"designation\":\"Encre latex noire\",\"unite\":\"cartouche\",\"stock\":2,\"seuil_alerte\":1,\"etat\":\"ok\",\"forme\":\"encre\",\"imprimable\":false,\"consommation_30j\":0,\"reference\":\"\",\"actif\":true,\"machine\":10002,\"machine_nom\":\"\"}]";

// Puts the inks in the server's stock articles.
void poserEncres(ServeurTest& serveur)
{
  // init() resets the server before each test, so a test that needs these inks calls this itself,
  // and before it opens the sheet that reads them.
  const json::Document d = json::Document::analyser(encres);
  serveur.donnees(json::Ecrit::objet({{"stock/articles/", json::Ecrit::depuis(d.racine())}}));
}

// Looks the machine up by id in the list the server returns. An unknown id gives a default-built
// Machine instead of a failure, which is why feuilleEtat compares the id before going on.
Machine machineDuServeur(BancStock& b, qint64 id)
{
  for (const Machine& m : attendre(b.tenzal.machines()))
    if (m.id == id)
      return m;
  return {};
}

// Starts the state change without waiting for it, so the test can work the sheet meanwhile. The
// result has three readings: empty while the sheet has not finished, true once saved, false once
// cancelled. The callback holds its own share of the pointer, so it can still write if it runs
// after the test has returned.
std::shared_ptr<std::optional<bool>> suivreEtat(QWidget* contexte, Machine m)
{
  auto r = std::make_shared<std::optional<bool>>();
  changerEtatMachine(contexte, std::move(m)).then([r](bool v) { *r = v; });
  return r;
}

// A missing label gives an empty string, so a comparison with an expected text fails cleanly
// instead of crashing on a null pointer.
QString texteDe(QWidget* racine, const QString& nom)
{
  auto* l = trouver<QLabel>(racine, nom);
  return l ? l->text() : QString();
}

} // namespace

// One server serves the whole run and is reset between tests; each test builds its own BancStock
// on it with the account whose rights it needs.
class TestMachines : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // Qt Test skips all the test functions when a check fails in initTestCase, so a missing font
    // or a server that does not start is reported once, here.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Qt Test calls this before each data row too, not just before each function, so a PATCH
  // recorded by one row of feuilleEtat is not meant to count in the next.
  void init() { serveur_->reinitialiser(); }

  void vitesseInitiale_data();
  void vitesseInitiale();
  void feuilleEtat_data();
  void feuilleEtat();
  void annulerNeSauveRien();
  void echecGardeLaFeuille();
  void cartesSelonLesDroits_data();
  void cartesSelonLesDroits();
  void encresDeLaMachine();
  void encresVides();
  void miseEnMachineRechargeLaListe();
  void ecranRechargeApresUnEtat();

private:
  // Built in initTestCase and kept for the whole run. The BancStock objects are locals of the
  // tests, so they are destroyed before the server they refer to.
  std::unique_ptr<ServeurTest> serveur_;
};

// The field starts with a decimal comma, no thousands separator and no needless decimals: 45 gives
// "45", 1200.5 gives "1200,5", and no known speed gives an empty field.
void TestMachines::vitesseInitiale_data()
{
  QTest::addColumn<std::optional<double>>("vitesse");
  QTest::addColumn<QString>("texte");
  QTest::newRow("aucune") << std::optional<double>() << "";
  QTest::newRow("entière") << std::optional<double>(45) << "45";
  QTest::newRow("groupée") << std::optional<double>(1200.5) << "1200,5";
}

void TestMachines::vitesseInitiale()
{
  QFETCH(std::optional<double>, vitesse);
  QFETCH(QString, texte);
  QCOMPARE(machines::vitesseInitiale(vitesse), texte);
}

// Each row opens the sheet on one machine, applies up to three entries and gives the exact body
// expected. The state and the note are sent even when untouched; the speed is sent only when its
// value has changed. "-" marks an untouched field because the empty string is a real entry: it
// clears the field.
void TestMachines::feuilleEtat_data()
{
  QTest::addColumn<qint64>("machine");
  QTest::addColumn<QString>("statut");  // chosen, empty: untouched
  QTest::addColumn<QString>("note");    // typed, "-": untouched
  QTest::addColumn<QString>("vitesse"); // typed, "-": untouched
  QTest::addColumn<QString>("attendu"); // sent, empty: nothing sent
  QTest::addColumn<QString>("attenduMessage");
  const QString maj = QStringLiteral("État de la machine mis à jour.");
  const QString panne = QStringLiteral("Panne signalée : la direction et la production sont prévenues.");
  QTest::newRow("ok: note cachée envoyée vide, vitesse inchangée")
      << qint64(10001) << "" << "-" << "-" << "{\"statut\":\"ok\",\"note_statut\":\"\"}" << maj;
  // An emptied speed field leaves vitesse_m2_h out of the body altogether; it is neither an error
  // nor a way to erase the known speed.
  QTest::newRow("vitesse vidée: rien d'envoyé pour elle")
      << qint64(10001) << "" << "-" << "" << "{\"statut\":\"ok\",\"note_statut\":\"\"}" << maj;
  // The comma typed becomes a point, and the speed travels as a JSON string, not as a number.
  QTest::newRow("45,5 sur 45") << qint64(10001) << "" << "-" << "45,5"
                               << "{\"statut\":\"ok\",\"note_statut\":\"\",\"vitesse_m2_h\":\"45.5\"}" << maj;
  // The comparison is by value, not by text: " 45,0 " is read as 45, equal to the known speed, so
  // nothing is sent for it.
  QTest::newRow("même valeur autrement écrite") << qint64(10001) << "" << "-" << " 45,0 "
                                                << "{\"statut\":\"ok\",\"note_statut\":\"\"}" << maj;
  QTest::newRow("panne avec note rognée")
      << qint64(10001) << "panne" << "  tête bouchée  " << "-"
      << "{\"statut\":\"panne\",\"note_statut\":\"tête bouchée\"}" << panne;
  QTest::newRow("maintenance garde la note") << qint64(10002) << "" << "-" << "-"
                                             << "{\"statut\":\"maintenance\",\"note_statut\":\"Nettoyage des têtes\"}"
                                             << maj;
  // With no known speed, any valid entry counts as a change. 12 is sent as "12.0", and going to
  // "ok" empties the maintenance note.
  QTest::newRow("vitesse sans vitesse connue") << qint64(10002) << "ok" << "-" << "12"
                                               << "{\"statut\":\"ok\",\"note_statut\":\"\",\"vitesse_m2_h\":\"12.0\"}" << maj;
  // The untouched initial text must read back as the same number, or the speed would be sent. The
  // message follows the state that is sent, so a machine already broken down gives the breakdown
  // message again.
  QTest::newRow("vitesse groupée inchangée") << qint64(10003) << "" << "-" << "-"
                                             << "{\"statut\":\"panne\",\"note_statut\":\"Courroie cassée, technicien appelé\"}"
                                             << panne;
  // These three entries are refused in the sheet itself: the message appears, no PATCH leaves and
  // the sheet stays open.
  QTest::newRow("zéro refusé") << qint64(10001) << "" << "-" << "0" << "" << machines::vitesseInvalide;
  QTest::newRow("négatif refusé") << qint64(10001) << "" << "-" << "-3" << "" << machines::vitesseInvalide;
  QTest::newRow("mot refusé") << qint64(10001) << "" << "-" << "vite" << "" << machines::vitesseInvalide;
}

void TestMachines::feuilleEtat()
{
  QFETCH(qint64, machine);
  QFETCH(QString, statut);
  QFETCH(QString, note);
  QFETCH(QString, vitesse);
  QFETCH(QString, attendu);
  QFETCH(QString, attenduMessage);
  BancStock b(*serveur_, QStringLiteral("prod_etat"));
  const Machine m = machineDuServeur(b, machine);
  // Stops here if the id was not in the list, before a sheet is opened on an empty machine.
  QCOMPARE(m.id, machine);
  auto resultat = suivreEtat(b.contexte(), m);
  _FeuilleEtat* f = nullptr;
  // The sheet opens asynchronously, so the search and the assignment are repeated until it is
  // found; the extra parentheses keep the assignment a single macro argument.
  QTRY_VERIFY((f = couche<_FeuilleEtat>(&b.fenetre)));
  QCOMPARE(f->statut(), m.statut);
  QCOMPARE(f->vitesse()->texte(), machines::vitesseInitiale(m.vitesse_m2_h));
  // The state is chosen before the note is typed, because the note field is hidden while the state
  // is "ok".
  if (!statut.isEmpty())
    QTest::mouseClick(f->choix(statut), Qt::LeftButton);
  QVERIFY(f->choix(f->statut())->isChecked());
  // isVisibleTo looks only at hiding between the field and the sheet, so the check does not depend
  // on the window being shown.
  QCOMPARE(f->note()->isVisibleTo(f), f->statut() != QLatin1String("ok"));
  QCOMPARE(f->boutonSoumettre()->text(), f->statut() == QLatin1String("panne") ? QStringLiteral("Signaler la panne")
                                                                               : QStringLiteral("Enregistrer"));
  if (note != QLatin1String("-"))
    saisir(f->note(), note);
  if (vitesse != QLatin1String("-"))
    saisir(f->vitesse(), vitesse);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  // The message marks the end of the attempt, whether saved or refused, so the requests are
  // counted only after it.
  QTRY_COMPARE(message(&b.fenetre), attenduMessage);
  const auto envois = requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("machines/%1/").arg(machine));
  if (attendu.isEmpty()) {
    QVERIFY(envois.empty());
    // An empty result shows that the sheet is still waiting for a corrected entry; a cancel would
    // have given false.
    QVERIFY(!resultat->has_value());
    QVERIFY(couche<_FeuilleEtat>(&b.fenetre));
    return;
  }
  QTRY_VERIFY(resultat->has_value());
  QCOMPARE(**resultat, true);
  QCOMPARE(envois.size(), std::size_t(1));
  // Comparing parsed documents ignores key order and spacing, but an extra key, such as a speed
  // that should not be sent, still fails.
  QCOMPARE(QJsonDocument::fromJson(envois.front().corps), QJsonDocument::fromJson(attendu.toUtf8()));
}

// Also follows a note through panne, ok and maintenance: "ok" hides the field without clearing it,
// so the text comes back with the next state that shows it.
void TestMachines::annulerNeSauveRien()
{
  BancStock b(*serveur_, QStringLiteral("prod_etat"));
  auto resultat = suivreEtat(b.contexte(), machineDuServeur(b, 10001));
  _FeuilleEtat* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEtat>(&b.fenetre)));
  // A note typed away from "ok" stays when the state comes back to "ok" and goes again.
  QTest::mouseClick(f->choix(QStringLiteral("panne")), Qt::LeftButton);
  saisir(f->note(), QStringLiteral("tête"));
  QTest::mouseClick(f->choix(QStringLiteral("ok")), Qt::LeftButton);
  QVERIFY(!f->note()->isVisibleTo(f));
  QTest::mouseClick(f->choix(QStringLiteral("maintenance")), Qt::LeftButton);
  QCOMPARE(f->note()->texte(), QStringLiteral("tête"));
  // "tête" counts as four characters, the accented letter being one; the counter's limit matches
  // the field's own maximum length.
  QCOMPARE(f->compteur()->text(), QStringLiteral("4/200"));
  QCOMPARE(f->note()->ligne()->maxLength(), 200);
  QTest::mouseClick(f->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(resultat->has_value());
  // Cancelling finishes with false, which is different from the empty result of a sheet still
  // open.
  QCOMPARE(**resultat, false);
  QVERIFY(requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("machines/10001/")).empty());
}

// A save refused by the server must leave the sheet usable: the server's detail is shown, the
// button comes back for another try, and the note and chosen state are kept.
void TestMachines::echecGardeLaFeuille()
{
  BancStock b(*serveur_, QStringLiteral("prod_etat"));
  const Machine m = machineDuServeur(b, 10001);
  // The scripted answer takes the full path with /api/v1/, whereas requetes() takes it without
  // that prefix.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/machines/10001/\", \"statut\": 400, \"json\": {\"detail\": \"Machine verrouillée.\"}}]"));
  auto resultat = suivreEtat(b.contexte(), m);
  _FeuilleEtat* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEtat>(&b.fenetre)));
  QTest::mouseClick(f->choix(QStringLiteral("panne")), Qt::LeftButton);
  saisir(f->note(), QStringLiteral("fuite"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Machine verrouillée."));
  QTRY_VERIFY(f->boutonSoumettre()->isEnabled());
  QCOMPARE(f->note()->texte(), QStringLiteral("fuite"));
  QCOMPARE(f->statut(), QStringLiteral("panne"));
  QVERIFY(!resultat->has_value());
}

// The four accounts cover each combination of the two rights, so neither right can be mistaken for
// the other.
void TestMachines::cartesSelonLesDroits_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<bool>("tap");
  QTest::addColumn<bool>("encres");
  QTest::newRow("état seulement") << "prod_etat" << true << false;
  QTest::newRow("imprimeur") << "prod_imprimeur" << false << true;
  QTest::newRow("direction") << "prod_direction" << true << true;
  QTest::newRow("ni l'un ni l'autre") << "prod_sans" << false << false;
}

void TestMachines::cartesSelonLesDroits()
{
  QFETCH(QString, compte);
  QFETCH(bool, tap);
  QFETCH(bool, encres);
  BancStock b(*serveur_, compte);
  const QList<Machine> liste = attendre(b.tenzal.machines());
  // The grid takes a reload callback that is a coroutine; co_return alone makes this one do
  // nothing, as this test saves no state.
  auto* grille = b.pousser<GrilleMachines>([liste](QWidget* p) {
    return new GrilleMachines(liste, [] () -> QCoro::Task<> { co_return; }, p);
  });
  QVERIFY(grille);
  const QList<_CarteMachine*> cartes = grille->cartes();
  QCOMPARE(cartes.size(), 3);
  // Two per row, (width − 8) / 2 each.
  QTRY_VERIFY(cartes[0]->width() > 0);
  // One pixel of tolerance absorbs the integer division: a grid 401 wide gives 393 / 2 = 196,
  // where the layout may give 197.
  QVERIFY(qAbs(cartes[0]->width() - (grille->width() - 8) / 2) <= 1);
  QCOMPARE(cartes[1]->y(), cartes[0]->y());
  QVERIFY(cartes[2]->y() > cartes[0]->y());
  for (_CarteMachine* c : cartes) {
    QCOMPARE(c->touchable(), tap);
    // Without the right the button does not exist at all, so the pointer is null and the icon
    // check below must stay behind its condition.
    QCOMPARE(c->boutonEncres() != nullptr, encres);
    if (encres) // the water drop
      QCOMPARE(c->boutonEncres()->icon().pixmap(18).toImage(),
               pixmapIcone(Icone::Goutte, QColor::fromRgba(couleurs::primaire), 18).toImage());
  }
  QCOMPARE(texteDe(cartes[0], QStringLiteral("etatMachine")), QStringLiteral("● opérationnelle"));
  QVERIFY(!trouver(cartes[0], QStringLiteral("noteMachine"))); // "ok" hides the note
  QCOMPARE(texteDe(cartes[0], QStringLiteral("libelleFile")), QStringLiteral("travaux en file d'attente"));
  // Above an hour the minutes are padded to two digits, so 125 minutes read "2 h 05"; below it, as
  // on the second card, minutes stand alone. This text uses the curly apostrophe and the queue
  // label the straight one.
  QCOMPARE(texteDe(cartes[0], QStringLiteral("minutesMachine")), QStringLiteral("≈ 2 h 05 d’impression"));
  QCOMPARE(texteDe(cartes[1], QStringLiteral("etatMachine")), QStringLiteral("● en maintenance"));
  QCOMPARE(texteDe(cartes[1], QStringLiteral("noteMachine")), QStringLiteral("Nettoyage des têtes"));
  QCOMPARE(texteDe(cartes[1], QStringLiteral("libelleFile")), QStringLiteral("travail en file d'attente"));
  QCOMPARE(texteDe(cartes[1], QStringLiteral("minutesMachine")), QStringLiteral("≈ 45 min d’impression"));
  QCOMPARE(texteDe(cartes[2], QStringLiteral("etatMachine")), QStringLiteral("● en panne"));
  QCOMPARE(texteDe(cartes[2], QStringLiteral("libelleFile")), QStringLiteral("travail en file d'attente"));
  // This card has a job in its queue but no minutes label: the label is left out, not shown empty.
  QVERIFY(!trouver(cartes[2], QStringLiteral("minutesMachine")));
  // A card without the right does not open the sheet.
  QTest::mouseClick(cartes[0], Qt::LeftButton);
  if (tap) {
    QTRY_VERIFY(couche<_FeuilleEtat>(&b.fenetre));
  } else {
    // The sheet opens with a delay, so checking at once would pass even if it were about to open;
    // the wait gives it time to appear.
    QVERIFY(attendreRepos());
    QVERIFY(!couche<_FeuilleEtat>(&b.fenetre));
  }
  capturer(&b.fenetre, QStringLiteral("machines_grille_") + compte);
}

void TestMachines::encresDeLaMachine()
{
  poserEncres(*serveur_);
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  const Machine m = machineDuServeur(b, 10001);
  // The cast drops the returned value; the test follows the sheet through the window instead.
  static_cast<void>(afficherEncresMachine(b.contexte(), m));
  _FeuilleEncres* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEncres>(&b.fenetre)));
  // Five articles are posted and three remain: 10104 has the form "unite" and 10105 belongs to
  // machine 10002.
  QTRY_COMPARE(f->lignes().size(), 3);
  QStringList designations, etats;
  for (_Touchable* l : f->lignes()) {
    designations << texteDe(l, QStringLiteral("designation"));
    etats << texteDe(l, QStringLiteral("etatEncre"));
  }
  // Code-unit order: capitals before small letters; the part that is not an ink left out.
  QCOMPARE(designations, (QStringList{"Encre cyan", "Tête B", "encre blanche"}));
  // The states follow the sorted order above: 4 in stock for a threshold of 1, then 1 for 1, then
  // none left.
  QCOMPARE(etats, (QStringList{"✓ ok", "▲ sous le seuil", "● à commander"}));
  QCOMPARE(texteDe(f->lignes()[0], QStringLiteral("enStock")),
           QStringLiteral("en stock : ") + Format::quantite(4, QStringLiteral("cartouche")));
  capturer(&b.fenetre, QStringLiteral("machines_encres"));
  QTest::mouseClick(trouver<QPushButton>(f, QStringLiteral("fermerEncres")), Qt::LeftButton);
  QTRY_VERIFY(!couche<_FeuilleEncres>(&b.fenetre));
}

void TestMachines::encresVides()
{
  poserEncres(*serveur_);
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  // No posted article belongs to machine 10003, so the list is empty even though the server holds
  // inks.
  static_cast<void>(afficherEncresMachine(b.contexte(), machineDuServeur(b, 10003)));
  _FeuilleEncres* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEncres>(&b.fenetre)));
  QTRY_VERIFY(trouver(f, QStringLiteral("videEncres")));
  QCOMPARE(f->findChild<Vide*>(QStringLiteral("videEncres"))->icone(), Icone::Goutte);
  QVERIFY(f->lignes().isEmpty());
}

void TestMachines::miseEnMachineRechargeLaListe()
{
  poserEncres(*serveur_);
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  static_cast<void>(afficherEncresMachine(b.contexte(), machineDuServeur(b, 10001)));
  _FeuilleEncres* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEncres>(&b.fenetre)));
  QTRY_COMPARE(f->lignes().size(), 3);
  // The first line is "Encre cyan", article 10103, because of the sort order; the POST path below
  // depends on it.
  QTest::mouseClick(f->lignes()[0], Qt::LeftButton);
  QWidget* formulaire = nullptr;
  QTRY_VERIFY((formulaire = b.fenetre.findChild<QWidget*>(QStringLiteral("formulaireMiseEnMachine"))));
  QLineEdit* quantite = trouver<QLineEdit>(trouver(formulaire, QStringLiteral("quantite")), {});
  QVERIFY(quantite);
  saisir(quantite, QStringLiteral("1"));
  // The cast is unchecked and relies on the widget of that name being a Formulaire.
  QTest::mouseClick(static_cast<Formulaire*>(formulaire)->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/articles/10103/mise-en-machine/")).size(),
               std::size_t(1));
  // The list is read again and shows the new stock.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(), std::size_t(2));
  QTRY_COMPARE(f->lignes().size(), 3);
  QTRY_COMPARE(texteDe(f->lignes()[0], QStringLiteral("enStock")),
               QStringLiteral("en stock : ") + Format::quantite(3, QStringLiteral("cartouche")));
}

void TestMachines::ecranRechargeApresUnEtat()
{
  BancStock b(*serveur_, QStringLiteral("prod_etat"));
  auto* ecran = b.pousser<EcranMachines>([](QWidget* p) { return new EcranMachines(p); });
  QVERIFY(ecran);
  GrilleMachines* grille = nullptr;
  QTRY_VERIFY((grille = trouver<GrilleMachines>(ecran, QStringLiteral("grilleMachines"))));
  // Sets the baseline of one dashboard read for the first load, so the second read further down
  // can only come from the reload after the save.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(1));
  QTest::mouseClick(grille->cartes()[0], Qt::LeftButton);
  _FeuilleEtat* f = nullptr;
  QTRY_VERIFY((f = couche<_FeuilleEtat>(&b.fenetre)));
  QTest::mouseClick(f->choix(QStringLiteral("panne")), Qt::LeftButton);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(2));
  // The grid is searched again at each try because the reload may replace it, which would leave
  // the earlier pointer dangling.
  QTRY_VERIFY((grille = trouver<GrilleMachines>(ecran, QStringLiteral("grilleMachines"))) &&
              texteDe(grille->cartes()[0], QStringLiteral("etatMachine")) == QStringLiteral("● en panne"));
  capturer(&b.fenetre, QStringLiteral("machines_ecran_1280"));
  b.fenetre.resize(900, 800);
  // The new width is awaited so that the second capture is not taken at the old size.
  QTRY_COMPARE(b.fenetre.width(), 900);
  capturer(&b.fenetre, QStringLiteral("machines_ecran_900"));
}

// Supplies main(). The class is declared in a .cpp file with Q_OBJECT, so the generated .moc must
// be included after it.
QTEST_MAIN(TestMachines)
#include "test_machines.moc"
