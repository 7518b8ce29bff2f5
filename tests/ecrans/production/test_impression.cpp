// The printing station against the local server's jobs 12001-12004: the per-element values across
// reloads, the debounced copy counts (one send per burst, flushed before a declaration and when
// the station closes), the half-step fields, the change of material and its candidates, undoing a
// declaration, the rights, the latest load winning, the finish panel, and captures at two widths.
#include "ecrans/production/production.h"
#include "ecrans/stock/banc_stock.h"
#include "outils/format.h"
#include "support/dialogues_test.h"
#include "widgets/bouton_pause.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Polls every 10 ms for about 5 s while events keep running, so answers from the server can
// arrive. Running out of time is silent: the caller has to check the condition itself afterwards.
void attendreQue(const std::function<bool()>& condition)
{
  for (int i = 0; i < 500 && !condition(); ++i)
    QTest::qWait(10);
}

// Drops the query string, so that a request matches by its path whatever its parameters.
QString chemin(const RequeteRecue& r)
{
  return r.chemin.split(u'?').first();
}

// The paths of the requests other than the session's, in order.
QStringList cheminsDe(ServeurTest& s, const QString& methode, const QString& debut)
{
  // Keeps the order in which the server received the requests, which is what lets a test prove
  // that one was sent before another.
  QStringList r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == methode && chemin(q).startsWith(QStringLiteral("/api/v1/") + debut))
      r << chemin(q);
  return r;
}

// A capture once the layouts asked for have run, as before a real frame.
void capture(BancStock& b, const QString& nom)
{
  QTest::qWait(30);
  // A null receiver covers the pending layout requests of all objects, not just those of the
  // window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  capturer(&b.fenetre, nom);
}

} // namespace

// One local server serves the whole class and is put back to its initial state before each test,
// while each test opens its own client and station through a bench. Tests act on the widgets or
// straight on the station's methods, then check three sides: the station's values, its cards, and
// the requests the server recorded. Scripted answers must be set before the request they are meant
// for.
class TestImpression : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A failure here stops the whole class, as no test can run without the theme and the server.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Runs before each test and each data row. The exact request counts asserted below depend on it,
  // as do the rows that replace the server's machines.
  void init() { serveur_->reinitialiser(); }

  void fixturesLisibles();
  void chargementEtEnTete();
  void consommationParDefaut_data();
  void consommationParDefaut();
  void pas_data();
  void pas();
  void champFocaliseGardeSonTexte();
  void focusApresLaLimite();
  void rafaleUnSeulEnvoi();
  void rechargementGardeLeCompteEnAttente();
  void declarationVideLeCompteurDAbord();
  void compteEnvoyeALaFermeture();
  void echecDEnvoiRemetLeCompte();
  void echecDEnvoiGardeUnCompteRecent();
  void candidatsGrises_data();
  void candidatsGrises();
  void echecDesLaizesUnSeulPanneau();
  void changementDeMatiere_data();
  void changementDeMatiere();
  void preteAImprimer();
  void annulerApresConfirmation();
  void droits_data();
  void droits();
  void premierEchecPuisBarre();
  void chargementsQuiSeChevauchent();
  void autreEtape();
  void receptionPuisFinition();
  void receptionPuisImpression();
  void ajouterUnElement();
  void pauseRemplaceLeTravail();

private:
  // Opens the station on a job and returns once the job or the load error is shown. The station
  // may come back without a job, after an error or a timeout, so callers test travailAffiche()
  // before using it.
  EcranImpression* ouvrir(BancStock& b, qint64 id)
  {
    auto* e = b.pousser<EcranImpression>([id](QWidget* p) { return new EcranImpression(id, p); });
    if (e)
      attendreQue([e] { return e->travailAffiche().has_value() || e->erreurAffichee(); });
    return e;
  }
  // Held by pointer because it is only started in initTestCase. It outlives the benches, which are
  // local to the tests and hold a reference to it.
  std::unique_ptr<ServeurTest> serveur_;
};

// Calls the client without any screen, so that a fixture that no longer matches its model fails
// here rather than as a puzzling station failure. Element 12013 goes through declaration, undoing
// and change of material in turn.
void TestImpression::fixturesLisibles()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  for (qint64 id : {12001, 12002, 12003, 12004}) {
    const Travail t = attendre(b.tenzal.travail(id));
    QCOMPARE(t.id, id);
    QVERIFY(!t.elements.isEmpty());
  }
  // The station's answers read with their models.
  const ElementTravail e = attendre(b.tenzal.exemplaires(12011, 2));
  QCOMPARE(e.exemplaires_imprimes, qint64(2));
  const ElementTravail imprime = attendre(b.tenzal.marquerImprime(12013, 1.5, 0.25));
  QVERIFY(imprime.imprime_le.has_value());
  // An absent consumption reads as 0 and fails the comparison.
  QCOMPARE(imprime.consommation.value_or(0), 1.5);
  const ElementTravail annule = attendre(b.tenzal.annulerImpression(12013));
  QVERIFY(!annule.imprime_le.has_value());
  const Travail change = attendre(b.tenzal.changerMatiere(12013, 4002, false));
  // The answer is the whole job; 12013 is its third element, hence index 2.
  QCOMPARE(change.elements[2].matiere_detail->id, qint64(4002));
}

void TestImpression::chargementEtEnTete()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QCOMPARE(impression::titre(e->travailAffiche()), QStringLiteral("impression · solvant · latex"));
  // Counts elements, not copies: the single declared element makes 1 of 5, however many copies the
  // others have.
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("avancement"))->text(),
           QStringLiteral("Boulangerie Carthage · 1 élément sur 5 imprimé"));
  QVERIFY(present(e, QStringLiteral("etiquetteUrgent")));
  QVERIFY(present(e, QStringLiteral("tempsImpression")));
  // The declared element first, then the others in job order, the first one "maintenant".
  QCOMPARE(e->cartesImprimees().size(), 1);
  QCOMPARE(e->cartesImprimees()[0]->titre()->text(), QStringLiteral("5. Panneau comptoir"));
  QCOMPARE(e->cartesImprimees()[0]->etiquette()->text(), QStringLiteral("✓ 2 / 2"));
  // The printed element has left this list, so the indexes run over the four remaining elements in
  // job order.
  const QList<_ElementAImprimer*> cartes = e->cartesAImprimer();
  QCOMPARE(cartes.size(), 4);
  QCOMPARE(cartes[0]->titre()->text(), QStringLiteral("1. Bâche façade"));
  // Only the first card says "maintenant". The subcontracted element keeps a legend of its own, as
  // it is received and not printed.
  QCOMPARE(cartes[0]->legende()->text(), QStringLiteral("à imprimer maintenant"));
  QCOMPARE(cartes[1]->legende()->text(), QStringLiteral("à imprimer ensuite"));
  QCOMPARE(cartes[3]->legende()->text(), QStringLiteral("à recevoir du sous-traitant"));
  QCOMPARE(cartes[0]->ligneDetail()->text(),
           QStringLiteral(
               "Carthage centre · 300 × 100 cm × 3 · Bâche frontlit 510 g 320 · œillets + ourlet / soudure"));
  QCOMPARE(
      cartes[3]->ligneDetail()->text(),
      QStringLiteral("120 × 30 cm · sous-traitée chez Atelier Nord · découpe à la forme (sous-traitée)"));
  // The quantity is 3 and one copy is already counted, so 2 are missing. The declaration stays
  // disabled until the count reaches the quantity.
  QCOMPARE(cartes[0]->boutonConfirmer()->text(), QStringLiteral("Encore 2 exemplaires à imprimer"));
  QVERIFY(!cartes[0]->boutonConfirmer()->isEnabled());
  QCOMPARE(cartes[3]->boutonConfirmer()->text(), QStringLiteral("✓ Reçue du sous-traitant"));
  // Nothing is printed in house for a subcontracted element, so there is no consumption to type.
  QVERIFY(!cartes[3]->consommation());
  // Quantity 1: the check box instead of the counter.
  QVERIFY(cartes[1]->caseImprime() && !cartes[1]->compteur());
  QVERIFY(present(e, QStringLiteral("ajouterElement")));
  QVERIFY(trouver<BoutonPause>(e, {}) != nullptr);
  capture(b, QStringLiteral("impression_1280"));
  b.fenetre.resize(900, 800);
  // The resize takes effect through events; capturing earlier could still show the wide layout.
  QTRY_COMPARE(b.fenetre.width(), 900);
  capture(b, QStringLiteral("impression_900"));
}

// The suggested consumption is the estimated need raised to the next half metre: 3.2 gives 3.5,
// while 4 is already on a step and stays. An element without a need starts at 0.
void TestImpression::consommationParDefaut_data()
{
  QTest::addColumn<qint64>("element");
  QTest::addColumn<double>("attendue");
  QTest::newRow("sans besoin") << qint64(12013) << 0.0;
  QTest::newRow("3,2 donne 3,5") << qint64(12011) << 3.5;
  QTest::newRow("4 reste 4") << qint64(12012) << 4.0;
}

void TestImpression::consommationParDefaut()
{
  QFETCH(qint64, element);
  QFETCH(double, attendue);
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  // No valid consumption is negative, so -1 makes a missing entry fail instead of passing for 0.
  QCOMPARE(e->consommation(element).value_or(-1), attendue);
  QCOMPARE(e->gache(element).value_or(-1), 0.0);
  // The field must show the same figure as the station holds, since the latter is what gets sent.
  QCOMPARE(e->carte(element)->consommation()->valeur(), attendue);
  // A typed value survives a reload.
  e->_consommer(element, 7.5);
  // The reload brings the need back from the server, and the suggestion drawn from it must not
  // overwrite the typed 7.5.
  attendre(e->_charger());
  QCOMPARE(e->consommation(element).value_or(-1), 7.5);
}

void TestImpression::pas_data()
{
  QTest::addColumn<double>("valeur");
  QTest::addColumn<double>("pas");
  QTest::addColumn<double>("attendue");
  QTest::newRow("0,3 moins un pas donne 0") << 0.3 << -0.5 << 0.0;
  QTest::newRow("2,25 plus un pas donne 2,8") << 2.25 << 0.5 << 2.8;
  QTest::newRow("-0,25 reste à 0") << 0.25 << -0.5 << 0.0;
  QTest::newRow("1,05 moins un pas donne 0,6") << 1.05 << -0.5 << 0.6;
  QTest::newRow("3,5 plus un pas donne 4") << 3.5 << 0.5 << 4.0;
}

void TestImpression::pas()
{
  QFETCH(double, valeur);
  QFETCH(double, pas);
  QFETCH(double, attendue);
  // The rule is checked alone first, then through the widget, so a failure tells the calculation
  // from the wiring of the buttons.
  QCOMPARE(_Pas::apresPas(valeur, pas), attendue);
  // Through the buttons.
  _Pas champ(QStringLiteral("Gâche (ml)"), {}, valeur, true);
  QSignalSpy change(&champ, &_Pas::change);
  // The sign of the step picks the button; one click must report one change, carrying the value
  // already rounded and bounded.
  QTest::mouseClick(pas < 0 ? champ.moins() : champ.plus(), Qt::LeftButton);
  QCOMPARE(change.size(), 1);
  QCOMPARE(change[0][0].toDouble(), attendue);
}

// While a field has the focus its text belongs to the person typing: the station reads it on each
// key but doesn't reformat it. Text that can't be read as a positive number leaves the last good
// value in place.
void TestImpression::champFocaliseGardeSonTexte()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QLineEdit* champ = e->carte(12011)->consommation()->champ();
  champ->setFocus();
  // Focus arrives with the window's activation, hence the wait; the rule under test only holds for
  // a focused field.
  QTRY_VERIFY(champ->hasFocus());
  champ->selectAll();
  QTest::keyClicks(champ, QStringLiteral("2,50"));
  QCOMPARE(e->consommation(12011).value_or(-1), 2.5);
  // Rebuilt with the value read, the focused field keeps what was typed.
  QCOMPARE(champ->text(), QStringLiteral("2,50"));
  // The remainder follows the typing: 80 in stock less 2.5 leaves 77.5.
  QVERIFY(e->carte(12011)->ligneStock()->text().contains(QStringLiteral("77,5")));
  // Letters and negative numbers report nothing.
  QTest::keyClicks(champ, QStringLiteral("x"));
  QCOMPARE(e->consommation(12011).value_or(-1), 2.5);
  champ->selectAll();
  QTest::keyClicks(champ, QStringLiteral("-1"));
  // "-1" stays on screen but the station still holds 2.5, so a declaration made now wouldn't send
  // the refused text.
  QCOMPARE(e->consommation(12011).value_or(-1), 2.5);
  QCOMPARE(champ->text(), QStringLiteral("-1"));
  // A step from a button rewrites the text, the field no longer having the focus.
  QTest::mouseClick(e->carte(12011)->consommation()->plus(), Qt::LeftButton);
  // The step starts from the last accepted value, not from the text: 2.5 + 0.5 = 3, although the
  // field showed "-1".
  QCOMPARE(e->consommation(12011).value_or(-1), 3.0);
  QCOMPARE(champ->text(), QStringLiteral("3"));
  // A consumption beyond the stock turns the remainder red and negative.
  e->_consommer(12011, 90);
  // 90 is more than the 80 in stock. It is accepted all the same and only flagged through this
  // property.
  QVERIFY(e->carte(12011)->ligneStock()->property("negatif").toBool());
}

// Qt moves the focus onward when the focused widget is disabled, and here the neighbour of a
// button that reaches its limit is the opposite button. The card must take the focus instead, or
// the next press of Space would undo the last one.
void TestImpression::focusApresLaLimite()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  // This pointer is used to the end of the test, so changing a value must update the card in place
  // and not replace it.
  _ElementAImprimer* carte = e->carte(12011);
  // "0,3" typed, then "−": the field shows the 0 that will be sent, the focus rests on the card.
  QLineEdit* champ = carte->consommation()->champ();
  champ->setFocus();
  QTRY_VERIFY(champ->hasFocus());
  champ->selectAll();
  QTest::keyClicks(champ, QStringLiteral("0,3"));
  QCOMPARE(e->consommation(12011).value_or(-1), 0.3);
  QTest::mouseClick(carte->consommation()->moins(), Qt::LeftButton);
  QCOMPARE(e->consommation(12011).value_or(-1), 0.0);
  // 0.3 less a step is held at 0, and "−" is disabled there as nothing is left to remove.
  QTRY_VERIFY(!carte->consommation()->moins()->isEnabled());
  QCOMPARE(champ->text(), QStringLiteral("0"));
  // With the focus gone from the field, its text may be rewritten, which is why it now reads "0"
  // and not "0,3".
  QVERIFY(!champ->hasFocus());
  QVERIFY(carte->hasFocus());
  // "+" up to the quantity: the focus does not slide on to "−", so Space lowers nothing.
  Compteur* compteur = carte->compteur();
  QVERIFY(compteur);
  compteur->boutonAjouter()->setFocus();
  // The count starts at 1 and the button disables itself at the quantity, 3, so the loop ends
  // after two presses.
  while (compteur->boutonAjouter()->isEnabled())
    QTest::keyClick(compteur->boutonAjouter(), Qt::Key_Space);
  QCOMPARE(e->copies(12011).value_or(-1), qint64(3));
  QVERIFY(!compteur->boutonRetirer()->hasFocus());
  QVERIFY(carte->hasFocus());
  // The key goes to whatever holds the focus; if that were "−", the count would fall to 2.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QCOMPARE(e->copies(12011).value_or(-1), qint64(3));
}

// Three clicks take the count from 1 to 3, then back to 2. The card follows at once, while the
// server gets a single request once the clicks have stopped.
void TestImpression::rafaleUnSeulEnvoi()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  Compteur* compteur = e->carte(12011)->compteur();
  QVERIFY(compteur);
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QCOMPARE(e->copies(12011).value_or(-1), qint64(3));
  QCOMPARE(e->carte(12011)->boutonConfirmer()->text(), QStringLiteral("✓ Marquer imprimé"));
  // At the quantity the counter refuses more, so a count above it can't be sent from the card.
  QVERIFY(!compteur->boutonAjouter()->isEnabled());
  QTest::mouseClick(compteur->boutonRetirer(), Qt::LeftButton);
  QCOMPARE(e->carte(12011)->boutonConfirmer()->text(), QStringLiteral("Encore 1 exemplaire à imprimer"));
  // Nothing may have left yet: the delay restarts or is still running just after the last click.
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).empty());
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).size(),
      std::size_t(1));
  // No count left waiting and no request open: a second send could only have gone out by now.
  QTRY_VERIFY(!e->compteurEnAttente(12011));
  QVERIFY(attendreRepos(b.client));
  const auto envois =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/"));
  QCOMPARE(envois.size(), std::size_t(1));
  // The request carries the count itself and not a difference, which is what allows a burst to
  // shrink to its last value.
  QCOMPARE(corps(envois[0])["exemplaires"].entier(), qint64(2));
  QVERIFY(!e->compteurEnAttente(12011));
}

// The server still answers 1 while 2 is waiting to be sent; the reload must neither show the old
// count nor drop the waiting one.
void TestImpression::rechargementGardeLeCompteEnAttente()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  e->_compter(12011, 2);
  attendre(e->_charger());
  // The reload hasn't sent the count either: it still waits for its own delay.
  QVERIFY(e->compteurEnAttente(12011));
  QCOMPARE(e->copies(12011).value_or(-1), qint64(2));
  QTRY_VERIFY(!e->compteurEnAttente(12011));
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).size(),
      std::size_t(1));
  // After the send, a reload shows the server's count.
  attendre(e->_charger());
  QCOMPARE(e->copies(12011).value_or(-1), qint64(2));
}

// Declaring while counts are still waiting sends them first, without waiting for their delay. The
// server must know the 3 copies before it is told that the element is printed.
void TestImpression::declarationVideLeCompteurDAbord()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  // The spy listens to the notifier shared by the application, so it must be in place before the
  // click.
  QSignalSpy notifie(&actualisation(), &Actualisation::notifie);
  Compteur* compteur = e->carte(12011)->compteur();
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QVERIFY(e->carte(12011)->boutonConfirmer()->isEnabled());
  QTest::mouseClick(e->carte(12011)->boutonConfirmer(), Qt::LeftButton);
  // The station is busy as soon as the click returns, before any answer, which leaves no gap for a
  // second declaration.
  QVERIFY(e->occupe());
  // Busy: no other card can count or declare meanwhile.
  QVERIFY(!e->carte(12012)->caseImprime()->isEnabled());
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Bâche façade » imprimé, stock mis à jour"));
  QVERIFY(!e->occupe());
  const QStringList ordre = cheminsDe(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/"));
  QCOMPARE(ordre, (QStringList{QStringLiteral("/api/v1/elements/12011/exemplaires/"),
                               QStringLiteral("/api/v1/elements/12011/imprime/")}));
  const auto declaration =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/imprime/"));
  // Both amounts go as text with a dot and two decimals, whatever the comma shown on screen. 3.50
  // is the suggested value, from a need of 3.2, since nothing was typed.
  QCOMPARE(QString::fromUtf8(declaration[0].corps),
           QStringLiteral("{\"consommation\":\"3.50\",\"gache\":\"0.00\"}"));
  // Two requests, but a single refresh for the other screens: sending the count alone doesn't
  // notify.
  QCOMPARE(notifie.size(), 1);
  QVERIFY(e->carteImprimee(12011));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("avancement"))->text(),
           QStringLiteral("Boulangerie Carthage · 2 éléments sur 5 imprimés"));
  // With the first element gone to the printed list, the next one takes over the "maintenant"
  // legend.
  QCOMPARE(e->cartesAImprimer()[0]->legende()->text(), QStringLiteral("à imprimer maintenant"));
}

// Leaving the station with counts still waiting on two elements must send both, one request each,
// even though the screen is destroyed meanwhile.
void TestImpression::compteEnvoyeALaFermeture()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QTest::mouseClick(e->carte(12011)->compteur()->boutonAjouter(), Qt::LeftButton);
  QTest::mouseClick(e->carte(12012)->caseImprime(), Qt::LeftButton);
  QCOMPARE(e->copies(12012).value_or(-1), qint64(1));
  // Turns null when the station is destroyed; the raw pointer must not be used after the page is
  // popped.
  QPointer<EcranImpression> garde(e);
  b.navigateur->depiler();
  QTRY_VERIFY(!garde);
  // Checked once the station no longer exists, so the sending can't depend on it.
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).size(),
      std::size_t(1));
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12012/exemplaires/")).size(),
      std::size_t(1));
  QVERIFY(attendreRepos(b.client)); // the answers land while the client still lives
  // The first card went from 1 to 2 copies, and that last count must be the one sent.
  QCOMPARE(corps(requetes(*serveur_, QStringLiteral("POST"),
                          QStringLiteral("elements/12011/exemplaires/"))[0])["exemplaires"]
               .entier(),
           qint64(2));
}

// When the server refuses a count and nothing newer was entered, the station goes back to the last
// count the server accepted, here 1, and shows the server's own message.
void TestImpression::echecDEnvoiRemetLeCompte()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/elements/12011/exemplaires/\", \"statut\": 400, "
                                "\"json\": {\"detail\": \"Compteur refusé.\"}}]"));
  e->_compter(12011, 3);
  // Sends straight away instead of waiting for the delay, so the refusal is the next thing to
  // happen.
  e->_envoyerCompteur(12011);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Compteur refusé."));
  QCOMPARE(e->copies(12011).value_or(-1), qint64(1));
  // The counter on the card has to return as well, or its next click would start from the refused
  // 3.
  QCOMPARE(e->carte(12011)->compteur()->valeur(), 1);
}

void TestImpression::echecDEnvoiGardeUnCompteRecent()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  // The delay holds the refusal back, which leaves time to enter another count while the request
  // is still open.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/elements/12011/exemplaires/\", \"statut\": 400, "
                                "\"delai\": 300, \"json\": {\"detail\": \"Compteur refusé.\"}}]"));
  e->_compter(12011, 2);
  e->_envoyerCompteur(12011);
  // Makes sure the refused request is the one carrying 2, before 3 is entered.
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).size(),
      std::size_t(1));
  // Tapped again while the first send is refused: the new count is kept and sent.
  e->_compter(12011, 3);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Compteur refusé."));
  // Putting back 1 here would lose what was tapped after the send; the refusal concerns 2 only.
  QCOMPARE(e->copies(12011).value_or(-1), qint64(3));
  QTRY_COMPARE(
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/exemplaires/")).size(),
      std::size_t(2));
  QCOMPARE(corps(requetes(*serveur_, QStringLiteral("POST"),
                          QStringLiteral("elements/12011/exemplaires/"))[1])["exemplaires"]
               .entier(),
           qint64(3));
}

// Gives, for an element and a candidate roll, the reason shown, whether it can be chosen, and the
// detail line. An empty reason doesn't mean it can be chosen: see the current material.
void TestImpression::candidatsGrises_data()
{
  QTest::addColumn<qint64>("element");
  QTest::addColumn<QString>("article");
  QTest::addColumn<QString>("raison");
  QTest::addColumn<bool>("selectionnable");
  QTest::addColumn<QString>("detail");
  // An imposed machine decides alone: the roll is refused because Latex can't take it, although
  // Solvant could.
  QTest::newRow("machine imposée trop étroite")
      << qint64(12012) << "Bâche frontlit 510 g 320"
      << "trop large pour Latex, machine imposée" << false << "stock 80 ml · besoin estimé 0,8 ml";
  // This row needs a server without the wide machine; the test recognises it by its reason and
  // changes the data, so the text must match in both places.
  QTest::newRow("laize qu'aucune machine ne prend")
      << qint64(12011) << "Bâche frontlit 510 g 320"
      << "aucune machine ne prend cette laize" << false << "stock 80 ml · besoin estimé 3 ml";
  // The need is estimated anew for each width. Three pieces of 300 × 100 cm take 1 m each on a 320
  // roll, so 3 ml, but 3 m each on a 160 roll, so 9 ml.
  QTest::newRow("machine présente assez large") << qint64(12011) << "Bâche frontlit 510 g 160"
                                                << "" << true << "stock 40 ml · besoin estimé 9 ml";
  // A machine that is merely suggested doesn't block: the roll can be chosen, and the detail names
  // the machine it would move to.
  QTest::newRow("machine suggérée plus étroite")
      << qint64(12013) << "Bâche frontlit 510 g 320"
      << "" << true << "stock 80 ml · besoin estimé 0,5 ml · sur Solvant";
  // Listed for reference, but choosing it would change nothing, so it can't be selected and gives
  // no reason.
  QTest::newRow("la matière actuelle") << qint64(12012) << "Bâche frontlit 510 g 160"
                                       << "" << false << "stock 40 ml · besoin estimé 2 ml";
}

void TestImpression::candidatsGrises()
{
  QFETCH(qint64, element);
  QFETCH(QString, article);
  QFETCH(QString, raison);
  QFETCH(bool, selectionnable);
  QFETCH(QString, detail);
  if (raison == QStringLiteral("aucune machine ne prend cette laize")) {
    // Only the narrow machine left: the element's own is no longer among the active ones.
    const json::Ecrit latex = json::Ecrit::objet({{"id", 2},
                                                  {"nom", "Traceur latex 160"},
                                                  {"nom_court", "Latex"},
                                                  {"laize_max_cm", 160},
                                                  {"statut", "ok"}});
    // Must come before the bench opens, so that the station and the form both see the reduced
    // list.
    serveur_->donnees(json::Ecrit::objet({{"machines/", json::Ecrit::liste({latex})}}));
  }
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QTest::mouseClick(e->carte(element)->boutonMatiere(), Qt::LeftButton);
  _FormulaireMatiere* f = nullptr;
  // The form appears some time after the click and loads its lists after that, so each try looks
  // it up again and then asks whether it is loaded.
  QTRY_VERIFY((f = couche<_FormulaireMatiere>(&b.fenetre)) && f->charge());
  // Both lists were asked together, once.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
           std::size_t(1));
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("machines/")).size(), std::size_t(1));
  _ChoixLaize* ligne = nullptr;
  for (_ChoixLaize* l : f->lignes())
    if (l->titre()->text() == article)
      ligne = l;
  QVERIFY(ligne);
  // A row without a reason has no label for it, hence the null test; it is compared as empty text.
  QCOMPARE(ligne->raison() ? ligne->raison()->text() : QString(), raison);
  QCOMPARE(ligne->selectionnable(), selectionnable);
  QCOMPARE(ligne->detail()->text(), detail);
  // Same material type first.
  const qint64 type = e->travailAffiche()->elements[element == 12013 ? 2 : 0].type_matiere.value_or(0);
  // Turns true at the first roll of another type; a roll of the element's own type found after
  // that breaks the order.
  bool autres = false;
  for (_ChoixLaize* l : f->lignes()) {
    const bool meme = l->candidat().article.type == type;
    QVERIFY2(!(meme && autres), qPrintable(l->titre()->text()));
    autres = autres || !meme;
  }
  // A greyed row does not react.
  QTest::mouseClick(ligne, Qt::LeftButton);
  // The click chooses the row exactly when it is selectable, so the same line covers the rows that
  // react and those that don't.
  QCOMPARE(f->choisi().has_value(), selectionnable);
  if (element == 12012)
    capture(b, QStringLiteral("impression_matiere"));
}

// The form needs both the articles and the machines to build its candidates. When one list fails,
// it shows one error and no partial choice, and a single retry asks for both.
void TestImpression::echecDesLaizesUnSeulPanneau()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  // Set after the station has opened, so that the refusal falls on the form's own request.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/machines/\", \"statut\": 400, "
                                "\"json\": {\"detail\": \"Machines indisponibles.\"}}]"));
  QTest::mouseClick(e->carte(12011)->boutonMatiere(), Qt::LeftButton);
  _FormulaireMatiere* f = nullptr;
  QTRY_VERIFY((f = couche<_FormulaireMatiere>(&b.fenetre)) && f->findChild<ErreurChargement*>());
  QCOMPARE(f->findChildren<ErreurChargement*>().size(), 1);
  QCOMPARE(f->findChild<ErreurChargement*>()->texte(), QStringLiteral("Machines indisponibles."));
  QVERIFY(f->lignes().isEmpty());
  // Nothing to choose: the submit button says so.
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Choisissez la nouvelle matière."));
  // One retry asks both lists again.
  QPushButton* reessayer = f->findChild<ErreurChargement*>()->findChild<QPushButton*>();
  QVERIFY(reessayer);
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(f->charge());
  QVERIFY(!f->lignes().isEmpty());
  // Two requests each, the opening and the retry: the articles are asked again although they had
  // arrived the first time.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/articles/")).size(),
           std::size_t(2));
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("machines/")).size(), std::size_t(2));
}

// The message counts the element itself along with the others: one other element makes 2.
void TestImpression::changementDeMatiere_data()
{
  QTest::addColumn<bool>("autres");
  QTest::addColumn<QString>("messageAttendu");
  QTest::newRow("cet élément seul") << false << "Matière changée, notée dans l’historique.";
  QTest::newRow("avec l'autre élément") << true << "Matière changée sur 2 éléments, notée dans l’historique.";
}

// Changes the material of 12021, with or without the other unprinted element on the same roll, and
// checks which typed consumptions survive.
void TestImpression::changementDeMatiere()
{
  QFETCH(bool, autres);
  QFETCH(QString, messageAttendu);
  BancStock b(*serveur_, QStringLiteral("demo"));
  EcranImpression* e = ouvrir(b, 12002);
  QVERIFY(e && e->travailAffiche());
  QCOMPARE(e->consommation(12021).value_or(-1), 1.5);
  // Typed amounts on both elements, different from the suggestions, so that a reset can be told
  // from a value kept.
  e->_consommer(12021, 7);
  e->_consommer(12023, 9);
  QSignalSpy notifie(&actualisation(), &Actualisation::notifie);
  QTest::mouseClick(e->carte(12021)->boutonMatiere(), Qt::LeftButton);
  _FormulaireMatiere* f = nullptr;
  QTRY_VERIFY((f = couche<_FormulaireMatiere>(&b.fenetre)) && f->charge());
  // The box is there because another unprinted element uses the same material.
  QVERIFY(f->caseAutres());
  QCOMPARE(f->caseAutres()->text(),
           QStringLiteral("Aussi pour 1 autre élément pas encore imprimé sur Bâche frontlit 510 g 320"));
  // Nothing chosen: the form says so and sends nothing.
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Choisissez la nouvelle matière."));
  f->choisir(102);
  f->caseAutres()->setChecked(autres);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), messageAttendu);
  const auto envoi = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12021/matiere/"));
  QCOMPARE(envoi.size(), std::size_t(1));
  // The server is told whether to change the others; the station doesn't send one request per
  // element.
  QCOMPARE(QString::fromUtf8(envoi[0].corps),
           QStringLiteral("{\"matiere\":102,\"autres_elements\":%1}").arg(autres ? "true" : "false"));
  // A single notification, whether one or two elements changed; the attempt with nothing chosen
  // gave none.
  QCOMPARE(notifie.size(), 1);
  // Only the elements whose material changed start again from their new need.
  const Travail& t = *e->travailAffiche();
  QCOMPARE(t.elements[0].matiere_detail->id, qint64(102));
  // The 7 typed for the old roll means nothing on the new one, so it gives way to the suggestion
  // for the new need.
  QCOMPARE(e->consommation(12021).value_or(-1),
           impression::consommationParDefaut(t.elements[0].besoin_matiere));
  // 12023 is reset only when the box was ticked; otherwise its 9 must stay, as its material hasn't
  // changed.
  QCOMPARE(e->consommation(12023).value_or(-1),
           autres ? impression::consommationParDefaut(t.elements[2].besoin_matiere) : 9.0);
  QCOMPARE(e->consommation(12022).value_or(-1), 0.0);
}

// A job that is ready but not started: the cards can be read but not filled in, and the start
// panel warns about stock and machine without preventing the start.
void TestImpression::preteAImprimer()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12002);
  QVERIFY(e && e->travailAffiche());
  QVERIFY(present(e, QStringLiteral("cadreDemarrage")));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("consigneDemarrage"))->text(),
           QStringLiteral(
               "Le brief est approuvé, mais le stock est juste : Vinyle adhésif blanc 137. Au démarrage, les "
               "éléments concernés passent sur une laize disponible s’il y en a une."));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("blocage"))->text(),
           QStringLiteral("▲ Le traceur Latex est en maintenance."));
  // The machine under maintenance is announced just above, yet the button stays enabled: it is a
  // warning and not a lock.
  QVERIFY(trouver<QPushButton>(e, QStringLiteral("demarrerImpression"))->isEnabled());
  // Cards inactive, the material can already be changed; an element without material has no link.
  _ElementAImprimer* c = e->carte(12021);
  QVERIFY(!c->compteur()->boutonAjouter()->isEnabled());
  QVERIFY(!c->consommation()->champ()->isEnabled());
  QVERIFY(c->boutonMatiere()->isVisibleTo(c));
  QVERIFY(c->boutonMatiere()->isEnabled());
  QCOMPARE(e->carte(12022)->consommation()->libelle()->text().contains(QStringLiteral("(ml)")), true);
  // Without a material there is no stock to subtract from, so the line is left out; the
  // consumption keeps its unit all the same.
  QVERIFY(!e->carte(12022)->ligneStock());
  capture(b, QStringLiteral("impression_pret"));
}

void TestImpression::annulerApresConfirmation()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  // Answers the confirmation dialogs from a prepared list and records the questions asked. It has
  // to exist before the first action is triggered.
  DialoguesTest dialogues;
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QSignalSpy notifie(&actualisation(), &Actualisation::notifie);
  _ElementImprime* carte = e->carteImprimee(12015);
  QVERIFY(carte && carte->boutonOptions()->isVisibleTo(carte));
  QCOMPARE(carte->actionAnnuler()->text(), QStringLiteral("Annuler l’impression"));
  // "Non": nothing is sent.
  dialogues.confirmations = {false};
  carte->actionAnnuler()->trigger();
  QTRY_COMPARE(dialogues.questions.size(), 1);
  // The absence of a request proves something only once the refusal has been handled and the
  // client is at rest.
  QVERIFY(attendreRepos(b.client));
  QVERIFY(requetes(*serveur_, QStringLiteral("DELETE"), QStringLiteral("elements/12015/imprime/")).empty());
  const QuestionConfirmation q = dialogues.questions[0];
  QCOMPARE(q.titre, QStringLiteral("Annuler l’impression ?"));
  QCOMPARE(
      q.texte,
      QStringLiteral("« Panneau comptoir » repasse à imprimer et la matière saisie est remise en stock. Si "
                     "sa laize manque en stock, il passe sur une laize disponible."));
  // The buttons are spelled out because the action itself is called "Annuler": a plain cancel
  // button could be taken for either answer.
  QCOMPARE(q.oui, QStringLiteral("Oui, annuler"));
  QCOMPARE(q.non, QStringLiteral("Non"));
  // "Oui, annuler": undone, reloaded, and the card is to print again.
  dialogues.confirmations = {true};
  carte->actionAnnuler()->trigger();
  // The element comes back among the cards to print, which shows that the reload is over; the
  // printed card held above must not be used from here on.
  QTRY_VERIFY(e->carte(12015));
  QCOMPARE(requetes(*serveur_, QStringLiteral("DELETE"), QStringLiteral("elements/12015/imprime/")).size(),
           std::size_t(1));
  QVERIFY(!e->carteImprimee(12015));
  // Undoing clears the copies too, from 2 to 0, so they have to be counted again before a new
  // declaration.
  QCOMPARE(e->copies(12015).value_or(-1), qint64(0));
  // Unlike a declaration, undoing doesn't notify the other screens.
  QCOMPARE(notifie.size(), 0);
  // French takes the singular for 0 as for 1, hence "0 élément" and "imprimé".
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("avancement"))->text(),
           QStringLiteral("Boulangerie Carthage · 0 élément sur 5 imprimé"));
}

// Printing and adding elements are separate rights: the printer has the first without the second.
void TestImpression::droits_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<bool>("controles");
  QTest::addColumn<bool>("ajout");
  QTest::newRow("sans le droit d'imprimer") << "prod_sans" << false << false;
  QTest::newRow("imprimeur") << "prod_imprimeur" << true << false;
  QTest::newRow("direction") << "demo" << true << true;
}

// Without the right, some controls stay visible but disabled, so that their values can still be
// read, while those that only start an action are hidden or missing.
void TestImpression::droits()
{
  QFETCH(QString, compte);
  QFETCH(bool, controles);
  QFETCH(bool, ajout);
  BancStock b(*serveur_, compte);
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  _ElementAImprimer* c = e->carte(12011);
  QCOMPARE(c->compteur()->boutonAjouter()->isEnabled(), controles);
  QCOMPARE(c->consommation()->plus()->isEnabled(), controles);
  QCOMPARE(c->gache()->champ()->isEnabled(), controles);
  // isVisibleTo asks about the widget within its card, so the result doesn't depend on whether the
  // card is on screen.
  QCOMPARE(c->boutonMatiere()->isVisibleTo(c), controles);
  // The subcontracted element has no copies to count, so nothing but the right can disable its
  // button.
  QCOMPARE(e->carte(12014)->boutonConfirmer()->isEnabled(), controles);
  QCOMPARE(e->carteImprimee(12015)->boutonOptions()->isVisibleTo(e->carteImprimee(12015)), controles);
  // The pause button isn't created at all without the right, so it is its presence that is tested.
  QCOMPARE(trouver<BoutonPause>(e, {}) != nullptr, controles);
  QCOMPARE(e->boutonAjouter()->isVisibleTo(e), ajout);
}

// The same failure is shown in two ways: as a panel with a retry while there is no job to show,
// then as a passing message once there is one.
void TestImpression::premierEchecPuisBarre()
{
  // Set before the bench opens, as the station sends its first load while it is being opened.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12001/\", \"statut\": 500, "
                                "\"json\": {\"detail\": \"Serveur indisponible.\"}}]"));
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e);
  QTRY_VERIFY(present(e, QStringLiteral("erreurImpression")));
  QVERIFY(!e->travailAffiche());
  QPushButton* reessayer = nullptr;
  for (QPushButton* p : trouver<QWidget>(e, QStringLiteral("erreurImpression"))->findChildren<QPushButton*>())
    reessayer = p;
  QVERIFY(reessayer);
  // The scripted failure has been used up, so the retry gets the real job.
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(e->travailAffiche());
  QTRY_VERIFY(!present(e, QStringLiteral("erreurImpression")));
  // Later: a snack bar, the job stays.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12001/\", \"statut\": 400, "
                                "\"json\": {\"detail\": \"Serveur indisponible.\"}}]"));
  attendre(e->_charger());
  QCOMPARE(message(&b.fenetre), QStringLiteral("Serveur indisponible."));
  QVERIFY(e->travailAffiche());
  // A failed reload must leave the cards as they were, so that work can go on.
  QVERIFY(!e->cartesAImprimer().isEmpty());
}

// Several loads can be under way at once. What counts is the order in which they were started: an
// answer older than what is shown must be dropped, whether that came from a newer load or from an
// action.
void TestImpression::chargementsQuiSeChevauchent()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  EcranImpression* e = ouvrir(b, 12004);
  QVERIFY(e && e->travailAffiche());
  // An older load answered late is dropped: first behind a newer load.
  serveur_->scripter(
      QByteArray("[{\"chemin\": \"/api/v1/travaux/12004/\", \"delai\": 400, "
                 "\"json\": {\"id\": 12004, \"reference\": \"TZ-12004\", \"titre\": \"Ancien\", "
                 "\"client\": {\"id\": 1, \"nom\": \"X\"}, \"statut\": \"impression\", "
                 "\"statut_libelle\": \"Impression\", \"elements\": []}}]"));
  // Opening the station has already loaded the job, so the wait below counts from here.
  const std::size_t avant =
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12004/")).size();
  // The load starts on this call and is kept to be awaited later, which is what makes the two
  // overlap.
  auto lent = e->_charger();
  // The slow answer goes to this first load only once the server holds its request.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12004/")).size(),
               avant + 1);
  // This load started second and is answered first; awaiting the slow one afterwards makes sure
  // its late answer has been handled before the check.
  attendre(e->_charger());
  attendre(std::move(lent));
  // The slow answer is titled "Ancien" and has no elements, so applying it would show at once.
  QCOMPARE(e->travailAffiche()->titre, QStringLiteral("Totem salon"));
  // Then behind a job answered by an action.
  attendre(e->_marquerRecue(12042));
  serveur_->scripter(
      QByteArray("[{\"chemin\": \"/api/v1/travaux/12004/\", \"delai\": 400, "
                 "\"json\": {\"id\": 12004, \"reference\": \"TZ-12004\", \"titre\": \"Ancien\", "
                 "\"client\": {\"id\": 1, \"nom\": \"X\"}, \"statut\": \"impression\", "
                 "\"statut_libelle\": \"Impression\", \"elements\": []}}]"));
  const std::size_t avant2 =
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12004/")).size();
  auto lent2 = e->_charger();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12004/")).size(),
               avant2 + 1);
  // Copied out of the job on purpose: _agir replaces that job while the action is still in use.
  const ActionFlux terminer = *e->travailAffiche()->action(u"terminer_impression");
  attendre(e->_agir(terminer));
  attendre(std::move(lent2));
  QCOMPARE(e->travailAffiche()->titre, QStringLiteral("Totem salon"));
  // Applying the late answer would also put the job back at the printing step.
  QVERIFY(e->travailAffiche()->statut != QStringLiteral("impression"));
  QVERIFY(e->fini());
}

// Opened on a job that has moved on to finishing, the station names the step and offers neither
// the printing time nor the undoing of a declaration.
void TestImpression::autreEtape()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12003);
  QVERIFY(e && e->travailAffiche());
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("texteEtape"))->text(),
           QStringLiteral("Ce travail est à l’étape « Finition »."));
  QVERIFY(!present(e, QStringLiteral("tempsImpression")));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("avancement"))->text(),
           QStringLiteral("Boulangerie Carthage · 1 élément sur 1 imprimé"));
  // The printed card at another status has no undo.
  QVERIFY(!e->carteImprimee(12031)->boutonOptions()->isVisibleTo(e->carteImprimee(12031)));
}

// Receiving the last element opens the finish panel, and ending the printing replaces the cards
// with a closing view.
void TestImpression::receptionPuisFinition()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  EcranImpression* e = ouvrir(b, 12004);
  QVERIFY(e && e->travailAffiche());
  // The panel must not appear while one element is still awaited.
  QVERIFY(!present(e, QStringLiteral("cadreFin")));
  QSignalSpy notifie(&actualisation(), &Actualisation::notifie);
  QTest::mouseClick(e->carte(12042)->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Socle découpé » reçue du sous-traitant"));
  // A reception uses the same request as a printed element; both amounts are sent as zero, since
  // the card has no field for them.
  QCOMPARE(
      QString::fromUtf8(
          requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12042/imprime/"))[0].corps),
      QStringLiteral("{\"consommation\":\"0.00\",\"gache\":\"0.00\"}"));
  QCOMPARE(notifie.size(), 1);
  QTRY_VERIFY(present(e, QStringLiteral("cadreFin")));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("texteFin"))->text(),
           QStringLiteral("Tous les éléments sont imprimés ou reçus du sous-traitant."));
  QPushButton* terminer = trouver<QPushButton>(e, QStringLiteral("terminerImpression"));
  QCOMPARE(terminer->text(), QStringLiteral("Terminer l’impression"));
  QTest::mouseClick(terminer, Qt::LeftButton);
  QTRY_VERIFY(e->fini());
  QVERIFY(present(e, QStringLiteral("envoyeEnFinition")));
  QVERIFY(e->cartesAImprimer().isEmpty() && e->cartesImprimees().isEmpty());
  QVERIFY(!present(e, QStringLiteral("cadreFin")));
  QVERIFY(e->boutonRetour()->isVisibleTo(e));
  const Travail& t = *e->travailAffiche();
  // The expected date goes through the same formatter as the screen, so the test doesn't hold a
  // date of its own; it needs a job that has a delivery date.
  QCOMPARE(impression::texteFini(t),
           QStringLiteral("Les ouvriers de l’atelier sont prévenus : contrecollage, découpe à la "
                          "forme à faire avant ") +
               Format::jour(*t.date_livraison) + QStringLiteral("."));
  capture(b, QStringLiteral("impression_fini"));
  // Shows that the back button really closes the station: the pointer turns null when it is
  // destroyed.
  QPointer<EcranImpression> garde(e);
  QTest::mouseClick(e->boutonRetour(), Qt::LeftButton);
  QTRY_VERIFY(!garde);
}

// After one element is marked received, the other cards work without reopening the station.
void TestImpression::receptionPuisImpression()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QTest::mouseClick(e->carte(12014)->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Lettres découpées » reçue du sous-traitant"));
  // The message can show before the station is free again, and the cards refuse clicks until then.
  QTRY_VERIFY(!e->occupe());
  QVERIFY(e->carteImprimee(12014));
  // The card is looked up after the reception, as the cards may have been laid out anew.
  Compteur* compteur = e->carte(12011)->compteur();
  QVERIFY(compteur->boutonAjouter()->isEnabled());
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QTest::mouseClick(compteur->boutonAjouter(), Qt::LeftButton);
  QVERIFY(e->carte(12011)->boutonConfirmer()->isEnabled());
  QTest::mouseClick(e->carte(12011)->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Bâche façade » imprimé, stock mis à jour"));
  QVERIFY(e->carteImprimee(12011));
  // A single declaration for this element: the reception before it left nothing waiting to be sent
  // again.
  QCOMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/12011/imprime/")).size(),
           std::size_t(1));
}

// Depth 2 is the station on top of the bench's first page, and depth 3 is the element form opened
// over it.
void TestImpression::ajouterUnElement()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  QSignalSpy notifie(&actualisation(), &Actualisation::notifie);
  // Left without saving: nothing happens.
  QTest::mouseClick(e->boutonAjouter(), Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), 3);
  b.navigateur->depiler();
  QTRY_COMPARE(b.navigateur->profondeur(), 2);
  // Lets a request or notification set off by leaving the form show itself before the count is
  // checked.
  QVERIFY(attendreRepos(b.client));
  QCOMPARE(notifie.size(), 0);
  // Saved: notified once, and the job loaded again.
  QTest::mouseClick(e->boutonAjouter(), Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), 3);
  QPushButton* enregistrer = nullptr;
  // The form is ready only when its button exists, is enabled and is visible; a click made sooner
  // would be lost.
  QTRY_VERIFY((enregistrer = trouver<QPushButton>(b.navigateur->sommet(), QStringLiteral("enregistrer"))) &&
              enregistrer->isEnabled() && enregistrer->isVisible());
  // Taken just before saving, so that earlier loads of the job aren't mistaken for the one the
  // save must cause.
  const std::size_t chargements =
      requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12001/")).size();
  QTest::mouseClick(enregistrer, Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), 2);
  QTRY_COMPARE(notifie.size(), 1);
  // More than before, and not exactly one more: the test accepts further reloads.
  QTRY_VERIFY(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("travaux/12001/")).size() >
              chargements);
}

// The answer to a pause is a whole job that replaces the one shown. What was typed belongs to the
// station and not to the job, so it must survive the replacement.
void TestImpression::pauseRemplaceLeTravail()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranImpression* e = ouvrir(b, 12001);
  QVERIFY(e && e->travailAffiche());
  e->_consommer(12011, 6);
  BoutonPause* pause = trouver<BoutonPause>(e, {});
  QVERIFY(pause && !e->travailAffiche()->pause);
  QTest::mouseClick(pause->bouton(), Qt::LeftButton);
  QTRY_VERIFY(e->travailAffiche()->pause.has_value());
  // The button holds its own copy of the job for its panel, and that one must be renewed as well.
  QTRY_VERIFY(!BoutonPause::textePanneau(pause->travail()).isEmpty());
  // The same widget has to remain, as replacing it would close its panel under the person using
  // it.
  QCOMPARE(trouver<BoutonPause>(e, {}), pause);
  // The typed values stay.
  QCOMPARE(e->consommation(12011).value_or(-1), 6.0);
}

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
