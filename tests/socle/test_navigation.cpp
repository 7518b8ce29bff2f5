// Tab rules, job views chosen by events and actions, notifiers, layout helpers, the navigator stack.
#include "api/modeles.h"
#include "coquille/bureau.h"
#include "ecrans/conges/conges.h"
#include "socle/navigation.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(std::vector<Onglet>)

namespace {

Moi utilisateur(bool direction, const QStringList& droits)
{
  json::Ecrit d = json::Ecrit::liste();
  for (const QString& x : droits)
    d.ajouter(x);
  const auto doc = json::Document::analyser(
    json::Ecrit::objet({{"id", 7}, {"username", "u"}, {"est_direction", direction}, {"droits", d}}).enTexte());
  return Moi::json(doc.racine());
}

QString noms(const std::vector<Onglet>& onglets)
{
  QStringList n;
  for (Onglet o : onglets)
    n << libelleBas(o);
  return n.join(',');
}

} // namespace

class TestNavigation : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void onglets_data()
  {
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<bool>("bureau");
    QTest::addColumn<QString>("attendu");
    const QStringList tout{"creer_demande", "gerer_stock", "marquer_facture"};
    QTest::newRow("direction bureau") << true << tout << true
                                      << "tableau,tâches,travaux,stock,véhicules,magasins,congés,export,admin,alertes";
    QTest::newRow("direction bureau sans droits") << true << QStringList{} << true
                                                  << "tableau,tâches,travaux,véhicules,magasins,congés,admin,alertes";
    QTest::newRow("direction étroit") << true << tout << false << "tableau,tâches,travaux,stock,alertes";
    QTest::newRow("demandeur étroit") << false << QStringList{"creer_demande"} << false << "tableau,tâches,travaux,alertes";
    QTest::newRow("sans tableau ni stock") << false << QStringList{} << false
                                           << "tâches,travaux,véhicules,magasins,alertes";
    QTest::newRow("sans tableau avec stock") << false << QStringList{"gerer_stock"} << false
                                             << "tâches,travaux,stock,véhicules,alertes";
    QTest::newRow("imprimeur bureau") << false << QStringList{"imprimer"} << true
                                      << "tâches,travaux,véhicules,magasins,congés,alertes";
    QTest::newRow("export sans direction") << false << QStringList{"marquer_facture"} << true
                                           << "tâches,travaux,véhicules,magasins,congés,export,alertes";
  }
  void onglets()
  {
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(bool, bureau);
    QFETCH(QString, attendu);
    QCOMPARE(noms(ongletsDe(utilisateur(direction, droits), bureau)), attendu);
  }

  void ongletDeDepart()
  {
    QSignalSpy change(&navigation(), &Navigation::change);
    navigation().demarrer(utilisateur(true, {}));
    QCOMPARE(navigation().courant(), Onglet::tableau);
    QCOMPARE(change.count(), 0); // after the next frame
    QTRY_COMPARE(change.count(), 1);
    navigation().demarrer(utilisateur(false, {"creer_demande"}));
    QCOMPARE(navigation().courant(), Onglet::taches);
  }

  void choisirLeMemeOngletRecharge()
  {
    navigation().demarrer(utilisateur(false, {}));
    QTest::qWait(1);
    QSignalSpy change(&navigation(), &Navigation::change);
    QSignalSpy recharge(&actualisation(), &Actualisation::notifie);
    navigation().choisir(Onglet::taches);
    QCOMPARE(change.count(), 0);
    QCOMPARE(recharge.count(), 1);
    navigation().choisir(Onglet::travaux);
    QCOMPARE(change.count(), 1);
    QCOMPARE(recharge.count(), 1);
    QCOMPARE(navigation().courant(), Onglet::travaux);
  }

  void vues_data()
  {
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<int>("vue");
    QTest::newRow("brief avec droit") << "brief_a_approuver" << false << QStringList{"approuver_brief"} << int(Vue::brief);
    QTest::newRow("brief sans droit") << "brief_a_approuver" << false << QStringList{} << int(Vue::fiche);
    QTest::newRow("brief approuvé imprimeur") << "brief_approuve" << false << QStringList{"imprimer"}
                                              << int(Vue::impression);
    QTest::newRow("rappel poseur") << "rappel_pose" << false << QStringList{"poser"} << int(Vue::pose);
    QTest::newRow("rappel direction poseur") << "rappel_pose" << true << QStringList{"poser"} << int(Vue::fiche);
    QTest::newRow("instructions poseur") << "instructions_pose" << false << QStringList{"poser"} << int(Vue::pose);
    QTest::newRow("autre") << "travail_cree" << false << QStringList{"poser"} << int(Vue::fiche);
  }
  void vues()
  {
    QFETCH(QString, evenement);
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(int, vue);
    QCOMPARE(int(vuePourEvenement(evenement, utilisateur(direction, droits))), vue);
  }

  void vuesParAction()
  {
    QCOMPARE(vuePourAction("approuver_brief"), Vue::brief);
    QCOMPARE(vuePourAction("demarrer_impression"), Vue::impression);
    QCOMPARE(vuePourAction("terminer_impression"), Vue::impression);
    QCOMPARE(vuePourAction("demarrer_pose"), Vue::pose);
    QCOMPARE(vuePourAction("terminer_pose"), Vue::pose);
    QCOMPARE(vuePourAction("valider_bat"), Vue::fiche);
  }

  void ongletsConges()
  {
    QCOMPARE(ongletCongesPour("conge_demande", utilisateur(false, {"approuver_conges"})), OngletConges::aApprouver);
    QCOMPARE(ongletCongesPour("conge_demande", utilisateur(false, {})), OngletConges::mesConges);
    QCOMPARE(ongletCongesPour("absence_demain", std::nullopt), OngletConges::absences);
    QCOMPARE(ongletCongesPour("autre", std::nullopt), OngletConges::mesConges);
  }

  void marges()
  {
    QCOMPARE(margeLaterale(1000, 900), 50.0);
    QCOMPARE(margeLaterale(920, 900), 16.0);
    QCOMPARE(margeLaterale(933, 900), 16.5);
    QVERIFY(installeeParLeStore("C:\\Program Files\\WindowsApps\\Tenzal_1.0\\Tenzal.exe"));
    QVERIFY(!installeeParLeStore("C:\\Program Files\\Tenzal\\Tenzal.exe"));
  }

  void pileDuNavigateur()
  {
    Navigateur n;
    n.resize(800, 600);
    n.show();
    auto* premiere = new PageTenzal([](QWidget* p) { return new QWidget(p); });
    n.pousser(premiere);
    auto* deuxieme = new PageTenzal([](QWidget* p) { return new QWidget(p); });
    QVariant resultat;
    bool fini = false;
    [](Navigateur& n, Route* r, QVariant& res, bool& f) -> QCoro::Task<void> {
      res = co_await n.pousserEtAttendre(r);
      f = true;
    }(n, deuxieme, resultat, fini);
    QCOMPARE(n.profondeur(), 2);
    QVERIFY(!premiere->isVisible());
    QVERIFY(deuxieme->isVisible());

    auto* calque = new Route(Route::Sorte::Calque);
    n.pousser(calque);
    QVERIFY(deuxieme->isVisible()); // a layer shows the page under it
    calque->fermer(42);
    QCOMPARE(n.profondeur(), 2);
    deuxieme->fermer(QStringLiteral("fait"));
    QTRY_VERIFY(fini);
    QCOMPARE(resultat.toString(), QStringLiteral("fait"));
    QCOMPARE(n.profondeur(), 1);
    QVERIFY(premiere->isVisible());

    n.pousser(new PageTenzal([](QWidget* p) { return new QWidget(p); }));
    n.pousser(new Route(Route::Sorte::Calque));
    n.depilerJusquauPremier();
    QCOMPARE(n.profondeur(), 1);
    QCOMPARE(n.sommet(), premiere);
  }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
