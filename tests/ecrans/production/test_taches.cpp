// The tasks tab against the local server: the counted chips, the leave cards of "à faire" only,
// the empty panels, the machines by rights, the view a card opens and the reload in place.
#include "ecrans/conges/cartes_conge.h"
#include "ecrans/production/production.h"
#include "ecrans/production/taches.h"
#include "ecrans/production/banc_production.h"
#include "ecrans/production/colonne_cartes.h"
#include "widgets/carte_travail.h"

#include <QScrollArea>
#include <QScrollBar>

// Needed for the expected view to travel as a column of vue_data() and be read back by QFETCH.
Q_DECLARE_METATYPE(Vue)

namespace {

// Builds the least a view choice needs: a status and perhaps a pending action. An empty action
// string leaves t.action unset, which is how the rows say "nothing pending"; otherwise the same
// string serves as code and label.
TravailCarte travail(const QString& statut, const QString& action)
{
  TravailCarte t;
  t.id = 1;
  t.statut = statut;
  if (!action.isEmpty())
    t.action = ActionEnAttente{action, action};
  return t;
}

// A user with exactly these rights and nothing else filled in, so a row's result can come from no
// other right.
Moi moiAvec(const QStringList& droits)
{
  Moi m;
  for (const QString& d : droits)
    m.droits.insert(d);
  return m;
}

// Counts the descendants with this name that are not hidden below racine. isVisibleTo() ignores
// whether the window itself is on screen, and cards present in the tree but hidden are left out,
// unlike a bare findChildren().
int compter(QWidget* racine, const QString& nom)
{
  int n = 0;
  for (QWidget* w : racine->findChildren<QWidget*>(nom))
    if (w->isVisibleTo(racine))
      ++n;
  return n;
}

} // namespace

class TestTaches : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerProduction(serveur_), "Jost or the local server missing: run scripts/setup.sh"); }
  // Clears what earlier rows left on the shared server; without it the exact request counts would
  // add up from one test to the next.
  void init() { serveur_->reinitialiser(); }

  void vue_data();
  void vue();
  void ongletsEtConges();
  void machinesSelonLesDroits_data();
  void machinesSelonLesDroits();
  void imprimeurOuvreLaStation();
  void actualisationEnPlace();
  void rechargementGardeLesCartes();
  void echecDesMachinesEchoueLeChargement();

private:
  EcranTaches* ouvrir(BancStock& b) { return ouvrirEcran<EcranTaches>(b); }
  std::unique_ptr<ServeurTest> serveur_;
};

// The rows set an order of decision. A pending action comes first and picks the view by itself,
// with no right needed. Without one, the status and the matching right must agree: "impression"
// with "imprimer", "pose_en_cours" with "poser". Everything else here opens the plain job view.
void TestTaches::vue_data()
{
  QTest::addColumn<QString>("statut");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QStringList>("droits");
  QTest::addColumn<Vue>("attendue");
  QTest::newRow("action brief") << "brief" << "approuver_brief" << QStringList{} << Vue::brief;
  QTest::newRow("action d'impression") << "impression" << "terminer_impression" << QStringList{} << Vue::impression;
  QTest::newRow("action de pose") << "pose" << "demarrer_pose" << QStringList{} << Vue::pose;
  // The printer's right and the printing status would give the printing view, but the pending
  // action is of another kind and wins.
  QTest::newRow("autre action, même à l'impression") << "impression" << "envoyer_devis" << QStringList{"imprimer"}
                                                      << Vue::fiche;
  QTest::newRow("impression, imprimeur") << "impression" << "" << QStringList{"imprimer"} << Vue::impression;
  QTest::newRow("impression, sans le droit") << "impression" << "" << QStringList{"poser"} << Vue::fiche;
  QTest::newRow("pose en cours, poseur") << "pose_en_cours" << "" << QStringList{"poser"} << Vue::pose;
  QTest::newRow("pose en cours, imprimeur") << "pose_en_cours" << "" << QStringList{"imprimer"} << Vue::fiche;
  QTest::newRow("autre statut") << "devis" << "" << QStringList{"imprimer", "poser"} << Vue::fiche;
}

void TestTaches::vue()
{
  QFETCH(QString, statut);
  QFETCH(QString, action);
  QFETCH(QStringList, droits);
  QFETCH(Vue, attendue);
  // Calls the choice directly on built values, so these rows need neither a screen nor a request.
  QCOMPARE(EcranTaches::_vue(travail(statut, action), moiAvec(droits)), attendue);
}

void TestTaches::ongletsEtConges()
{
  BancStock b(*serveur_, QStringLiteral("prod_direction"));
  EcranTaches* e = ouvrir(b);
  QVERIFY(e);
  const QList<OngletEnTete*> puces = e->puces();
  QCOMPARE(puces.size(), 3);
  // Two leaves and the three approvals the dashboard counts: "à faire" counts and shows them all.
  QCOMPARE(puces[0]->text(), QStringLiteral("à faire · 5"));
  QCOMPARE(puces[1]->text(), QStringLiteral("en cours · 2"));
  QCOMPARE(puces[2]->text(), QStringLiteral("fait · 0"));
  QVERIFY(puces[0]->actif());
  // The two leaves and the three task cards counted below add up to the 5 on the chip.
  QCOMPARE(e->findChildren<CarteCongeAApprouver*>().size(), 2);
  for (CarteCongeAApprouver* c : e->findChildren<CarteCongeAApprouver*>())
    QVERIFY(c->compact());
  QCOMPARE(compter(e, QStringLiteral("videTaches")), 0);
  QCOMPARE(compter(e, QStringLiteral("carteTache")), 3);
  capturer(&b.fenetre, QStringLiteral("taches_a_faire_1280"));

  QTest::mouseClick(puces[1], Qt::LeftButton);
  QTRY_COMPARE(e->onglet(), OngletTaches::enCours);
  // Counts with findChildren(), not compter(): the leave cards must be gone from the widget tree
  // on this tab, not just hidden.
  QTRY_COMPARE(e->findChildren<CarteCongeAApprouver*>().size(), 0);
  QCOMPARE(compter(e, QStringLiteral("carteTache")), 2);
  for (CarteTravail* c : e->findChildren<CarteTravail*>(QStringLiteral("carteTache")))
    QCOMPARE(c->mode(), ModeCarte::enCours);
  // The chips are asked for again instead of reusing the list taken at the start, so the check
  // holds on the ones now shown.
  QVERIFY(e->puces()[1]->actif());

  QTest::mouseClick(e->puces()[2], Qt::LeftButton);
  // The empty panel appears only on this tab, whose count is 0; on "à faire" the same count of
  // panels was 0.
  QTRY_COMPARE(compter(e, QStringLiteral("videTaches")), 1);
  QCOMPARE(trouver<Vide>(e, QStringLiteral("videTaches"))->texte(), QStringLiteral("Rien de terminé ces 7 derniers jours."));
  // Changing tab reloads nothing.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("taches/")).size(), std::size_t(1));
}

void TestTaches::machinesSelonLesDroits_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<bool>("machines");
  QTest::newRow("état des machines seul") << "prod_etat" << true;
  QTest::newRow("imprimeur") << "prod_imprimeur" << true;
  QTest::newRow("ni l'un ni l'autre") << "prod_sans" << false;
}

void TestTaches::machinesSelonLesDroits()
{
  QFETCH(QString, compte);
  QFETCH(bool, machines);
  BancStock b(*serveur_, compte);
  EcranTaches* e = ouvrir(b);
  QVERIFY(e);
  // The machines come with the dashboard's data, so the tab makes that second request only for
  // accounts that may see them. Either the machine state right or the printer's account is enough.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(),
           std::size_t(machines ? 1 : 0));
  // Under every tab.
  for (OngletTaches o : {OngletTaches::aFaire, OngletTaches::enCours, OngletTaches::fait}) {
    // The grid must be there, or absent, whichever tab is chosen, including "fait" with no job in
    // it.
    e->choisirOnglet(o);
    QCOMPARE(compter(e, QStringLiteral("grilleMachines")), machines ? 1 : 0);
  }
}

void TestTaches::imprimeurOuvreLaStation()
{
  BancStock b(*serveur_, QStringLiteral("prod_imprimeur"));
  EcranTaches* e = ouvrir(b);
  QVERIFY(e);
  e->choisirOnglet(OngletTaches::enCours);
  CarteTravail* carte = nullptr;
  // A card may exist in the tree while hidden, so the loop keeps only one that is visible and can
  // take the click.
  for (CarteTravail* c : e->findChildren<CarteTravail*>(QStringLiteral("carteTache")))
    if (c->isVisibleTo(e) && c->travail().id == 10301)
      carte = c;
  QVERIFY(carte);
  QTest::mouseClick(carte, Qt::LeftButton);
  EcranImpression* station = nullptr;
  QTRY_VERIFY((station = b.fenetre.findChild<EcranImpression*>()));
  // Opening the station is not enough: it must be on the job whose card was clicked.
  QCOMPARE(station->travail(), qint64(10301));
}

void TestTaches::actualisationEnPlace()
{
  BancStock b(*serveur_, QStringLiteral("prod_etat"), {1280, 500});
  EcranTaches* e = ouvrir(b);
  QVERIFY(e);
  // A tab other than the one shown at opening, so a reload that went back to "à faire" would be
  // caught below.
  e->choisirOnglet(OngletTaches::enCours);
  QWidget* vue = e->chargeur()->vue();
  QScrollBar* barre = e->defilement()->verticalScrollBar();
  QTRY_VERIFY(barre->maximum() > 0);
  barre->setValue(barre->maximum() / 2);
  const int position = barre->value();
  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("taches/")).size(), std::size_t(2));
  // A refresh must repeat both requests, tasks and dashboard, for an account that sees the
  // machines.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("tableau-de-bord/")).size(), std::size_t(2));
  // The counts above only prove that the requests went out. This waits until no loading indicator
  // is visible, whether it was removed or merely hidden, before the view is compared.
  QTRY_VERIFY(!e->chargeur()->findChild<Indicateur*>() || !e->chargeur()->findChild<Indicateur*>()->isVisible());
  QCOMPARE(e->chargeur()->vue(), vue);
  QCOMPARE(e->onglet(), OngletTaches::enCours);
  QVERIFY(e->puces()[1]->actif());
  QCOMPARE(e->defilement()->verticalScrollBar()->value(), position);
  capturer(&b.fenetre, QStringLiteral("taches_en_cours_machines"));
  b.fenetre.resize(900, 800);
  QTRY_COMPARE(b.fenetre.width(), 900);
  capturer(&b.fenetre, QStringLiteral("taches_en_cours_900"));
}

void TestTaches::rechargementGardeLesCartes()
{
  // The first arg() fills both %1 markers, so id 14001 also gives the reference "TZ-14001"; the
  // second fills %2 with the title.
  const auto carte = [](int id, const QString& titre) {
    return QStringLiteral("{\"id\": %1, \"reference\": \"TZ-%1\", \"titre\": \"%2\", \"client\": \"Azur\", "
                          "\"statut\": \"impression\", \"statut_libelle\": \"Impression\", \"numero_etape\": 9}")
        .arg(id)
        .arg(titre);
  };
  // Wraps the cards as one answer for the tasks route, all of them "en cours". The script lists
  // two such answers: the first serves the opening, the second the refresh.
  const auto reponse = [](const QStringList& cartes) {
    return QStringLiteral("{\"chemin\": \"/api/v1/taches/\", \"json\": {\"a_faire\": [], \"en_cours\": [%1], "
                          "\"fait\": [], \"conges_a_approuver\": []}}")
        .arg(cartes.join(QStringLiteral(", ")));
  };
  // Then: one job moved, one changed, one gone, one new.
  serveur_->scripter((QStringLiteral("[") +
                      reponse({carte(14001, "Bâche A"), carte(14002, "Bâche B"), carte(14003, "Bâche C"),
                               carte(14004, "Bâche D")}) +
                      QStringLiteral(", ") +
                      reponse({carte(14003, "Bâche C"), carte(14001, "Bâche A corrigée"), carte(14004, "Bâche D"),
                               carte(14005, "Bâche E")}) +
                      QStringLiteral("]"))
                         .toUtf8());
  BancStock b(*serveur_, QStringLiteral("prod_etat"), {1280, 500});
  EcranTaches* e = ouvrir(b);
  QVERIFY(e);
  e->choisirOnglet(OngletTaches::enCours);
  // Widgets by job id before the reload. The QPointers turn null on deletion, which is how the
  // test later sees that the card of 14002 was destroyed.
  QMap<qint64, QPointer<CarteTravail>> avant;
  for (CarteTravail* c : e->cartes()->cartes())
    avant.insert(c->travail().id, c);
  QCOMPARE(avant.size(), 4);
  QScrollBar* barre = e->defilement()->verticalScrollBar();
  QTRY_VERIFY(barre->maximum() > 100);
  barre->setValue(barre->maximum() / 2);
  const int position = barre->value();

  actualisation().notifier();
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("taches/")).size(), std::size_t(2));
  QTRY_COMPARE(e->cartes()->cartes().size(), std::size_t(4));
  // This is the wait that matters: there are four cards both before and after, but the first is
  // 14001 before and 14003 once the second answer is applied.
  QTRY_COMPARE(e->cartes()->cartes()[0]->travail().id, qint64(14003));
  const std::vector<CarteTravail*> apres = e->cartes()->cartes();
  QCOMPARE(apres[1]->travail().id, qint64(14001));
  QCOMPARE(apres[2]->travail().id, qint64(14004));
  QCOMPARE(apres[3]->travail().id, qint64(14005));
  // The same widgets for the jobs kept, the changed one updated in place, the gone one dropped.
  QCOMPARE(apres[0], avant[14003].data());
  QCOMPARE(apres[1], avant[14001].data());
  QCOMPARE(apres[2], avant[14004].data());
  QCOMPARE(apres[1]->contenu().titre, QStringLiteral("Bâche A corrigée"));
  QCOMPARE(apres[1]->accessibleName(), QStringLiteral("Bâche A corrigée"));
  QVERIFY(!avant[14002]);
  // The new job must have a widget of its own, not the card of another job filled with new
  // contents.
  for (const QPointer<CarteTravail>& c : avant)
    QVERIFY(!c || c.data() != apres[3]);
  // Searches the whole tree, so a dropped card still parented to the screen would make this 5.
  QCOMPARE(e->findChildren<CarteTravail*>(QStringLiteral("carteTache")).size(), 4);
  // Laid out in the server's order, the scroll position kept.
  QTRY_VERIFY(apres[0]->y() < apres[1]->y() && apres[1]->y() < apres[2]->y() && apres[2]->y() < apres[3]->y());
  QCOMPARE(barre->value(), position);
  capturer(&b.fenetre, QStringLiteral("taches_rechargees"));
}

void TestTaches::echecDesMachinesEchoueLeChargement()
{
  // Only the dashboard route fails; the tasks are not scripted to fail.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/tableau-de-bord/\", \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}}]"));
  BancStock b(*serveur_, QStringLiteral("prod_etat"));
  // Pushed directly instead of through ouvrir(), since this load is expected to end in an error
  // and not in a view.
  auto* e = b.pousser<EcranTaches>([](QWidget* p) { return new EcranTaches(p); });
  QVERIFY(e);
  QTRY_VERIFY(e->findChild<ErreurChargement*>() && e->findChild<ErreurChargement*>()->isVisible());
  // No partial view either: the tasks must not be shown without the machines the account is
  // entitled to.
  QVERIFY(!e->chargeur()->vue());
}

QTEST_MAIN(TestTaches)
#include "test_taches.moc"
