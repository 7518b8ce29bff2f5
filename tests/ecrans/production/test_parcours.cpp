// One job walked through the whole flow on the local server (quote, launch, proof, brief approval,
// printing, finishing, installation, billing) from the job screen's action frame, with the jobs
// tab, the tasks tab and the dashboard open under it: each change reloads every listening view
// once, the tasks tab and the dashboard in place, and a closed job screen no longer loads.
#include "ecrans/production/banc_production.h"
#include "ecrans/production/colonne_cartes.h"
#include "ecrans/production/production.h"
#include "ecrans/travaux/travaux.h"
#include "widgets/actions_flux.h"
#include "widgets/carte_travail.h"

#include <QPushButton>
#include <QStackedWidget>

#include <map>

namespace {

constexpr qint64 job = 14001;

const QString cheminTravaux = QStringLiteral("travaux/");
const QString cheminTaches = QStringLiteral("taches/");
const QString cheminTableau = QStringLiteral("tableau-de-bord/");
const QString cheminTravail = QStringLiteral("travaux/14001/");

// The GET requests of a path (without query).
int lectures(ServeurTest& s, const QString& chemin)
{
  int n = 0;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == QLatin1String("GET") &&
        q.chemin.split(u'?').first() == QStringLiteral("/api/v1/") + chemin)
      ++n;
  return n;
}

// A step that a station screen runs, posted as that screen does.
void parLaStation(BancStock& b, const QString& code, const QString& compteRendu = {})
{
  std::optional<json::Ecrit> donnees;
  if (!compteRendu.isEmpty())
    donnees = json::Ecrit::objet({{"compte_rendu_pose", compteRendu}});
  attendre(b.tenzal.transition(job, code, QString(), donnees));
  actualisation().notifier();
}

} // namespace

// Stops the walk at the first failed check of a step.
#define ETAPE(appel)                                                                                         \
  do {                                                                                                       \
    appel;                                                                                                   \
    if (QTest::currentTestFailed())                                                                          \
      return;                                                                                                \
  } while (false)

class TestParcours : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerProduction(serveur_), "Jost or the local server missing: run scripts/setup.sh");
  }
  void init() { serveur_->reinitialiser(); }

  void parcoursComplet();

private:
  struct Vues {
    QPointer<EcranTravaux> travaux;
    QPointer<EcranTaches> taches;
    QPointer<EcranTableauDeBord> tableau;
    QPointer<EcranTravail> travail;
  };

  EcranTravail* ouvrirTravail(BancStock& b)
  {
    auto* e = b.pousser<EcranTravail>([](QWidget* p) { return new EcranTravail(job, p); });
    attendreQue([e] { return e && e->travailAffiche().has_value(); });
    return e;
  }

  // The reads of the four listening views now.
  std::map<QString, int> compter()
  {
    return {{cheminTravaux, lectures(*serveur_, cheminTravaux)},
            {cheminTaches, lectures(*serveur_, cheminTaches)},
            {cheminTableau, lectures(*serveur_, cheminTableau)},
            {cheminTravail, lectures(*serveur_, cheminTravail)}};
  }

  // After one change: every open view read once more, the closed job screen not at all.
  bool unRechargementChacun(const std::map<QString, int>& avant, bool travailOuvert)
  {
    const auto attendu = [&](const QString& chemin) {
      return avant.at(chemin) + (chemin != cheminTravail || travailOuvert ? 1 : 0);
    };
    attendreQue([&] {
      for (const auto& [chemin, n] : avant)
        if (lectures(*serveur_, chemin) < attendu(chemin))
          return false;
      return true;
    });
    QTest::qWait(150); // a second reload would have been asked by now
    bool ok = true;
    for (const auto& [chemin, n] : avant) {
      const int vu = lectures(*serveur_, chemin);
      if (vu != attendu(chemin)) {
        qWarning("%s : %d lectures, %d attendues", qPrintable(chemin), vu, attendu(chemin));
        ok = false;
      }
    }
    return ok;
  }

  // Runs the frame's button of that action on the job screen.
  void cliquerAction(EcranTravail* e, const QString& code)
  {
    QPushButton* bouton = nullptr;
    attendreQue([&] {
      bouton = e->findChild<QPushButton*>(QStringLiteral("action_") + code);
      return bouton && bouton->isVisibleTo(e) && bouton->isEnabled();
    });
    QVERIFY2(bouton, qPrintable(code));
    QTest::mouseClick(bouton, Qt::LeftButton);
  }

  // The sheet of an action with fields: fills them and confirms.
  void remplirFeuille(BancStock& b, const std::vector<std::pair<QString, QString>>& valeurs)
  {
    FeuilleAction* feuille = nullptr;
    attendreQue([&] { return (feuille = couche<FeuilleAction>(&b.fenetre)) != nullptr; });
    QVERIFY(feuille);
    for (const auto& [code, valeur] : valeurs) {
      QWidget* champ = feuille->champ(code);
      QVERIFY2(champ, qPrintable(code));
      saisir(champ, valeur);
    }
    QTRY_VERIFY(feuille->boutonConfirmer()->isEnabled());
    QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
    QTRY_VERIFY(!couche<FeuilleAction>(&b.fenetre));
  }

  // What the views show once the job reached that step.
  void verifierEtape(const Vues& v, qint64 numero, const QString& action)
  {
    if (v.travail) {
      QTRY_VERIFY(v.travail->travailAffiche() && v.travail->travailAffiche()->numero_etape == numero);
    }
    // The tasks tab: the same card all along, updated in place, with the pending action.
    if (!action.isEmpty()) {
      QTRY_COMPARE(v.taches->cartes()->cartes().size(), std::size_t(1));
      QTRY_COMPARE(v.taches->cartes()->cartes()[0]->contenu().premiereLigne, libelleAction(action));
      if (!carteTache_)
        carteTache_ = v.taches->cartes()->cartes()[0];
      QCOMPARE(v.taches->cartes()->cartes()[0], carteTache_.data());
    }
    // The dashboard: the job counted at its step only.
    const auto compteDeLEtape = [&] {
      QStringList r;
      for (QWidget* w : v.tableau->findChildren<QWidget*>(QStringLiteral("ligneEtape")))
        if (w->isVisibleTo(v.tableau))
          r << w->accessibleName().section(QStringLiteral(" : "), 1);
      return r;
    };
    QTRY_COMPARE(compteDeLEtape().size(), 13);
    QTRY_COMPARE(compteDeLEtape().indexOf(QStringLiteral("1 travail")), int(numero) - 1);
    QCOMPARE(compteDeLEtape().count(QStringLiteral("0 travail")), 12);
  }

  QPointer<CarteTravail> carteTache_;

  std::unique_ptr<ServeurTest> serveur_;
};

void TestParcours::parcoursComplet()
{
  BancStock b(*serveur_, QStringLiteral("parcours"), {1280, 800});
  Vues v;
  b.pousser<QStackedWidget>([&v](QWidget* p) {
    auto* pile = new QStackedWidget(p);
    v.travaux = new EcranTravaux(false, pile);
    v.taches = new EcranTaches(pile);
    v.tableau = new EcranTableauDeBord(pile);
    pile->addWidget(v.travaux);
    pile->addWidget(v.taches);
    pile->addWidget(v.tableau);
    return pile;
  });
  QVERIFY(v.travaux && v.taches && v.tableau);
  v.travail = ouvrirTravail(b);
  QVERIFY(v.travail && v.travail->travailAffiche());
  attendreQue([&] { return v.taches->chargeur()->vue() && v.tableau->chargeur()->vue(); });
  QTRY_VERIFY(lectures(*serveur_, cheminTravaux) >= 1);
  QTest::qWait(150);
  ETAPE(verifierEtape(v, 1, QStringLiteral("envoyer_devis")));

  // Quote: the sheet's fields, then the client's answer.
  auto avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("envoyer_devis")));
  ETAPE(remplirFeuille(b, {{QStringLiteral("devis_numero"), QStringLiteral("D-14001")},
                           {QStringLiteral("devis_montant_ht"), QStringLiteral("2450,5")}}));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 2, QStringLiteral("valider_devis")));
  QCOMPARE(v.travail->travailAffiche()->devis_numero, QStringLiteral("D-14001"));

  const std::vector<std::pair<QString, qint64>> etapes{
      {QStringLiteral("valider_devis"), 3},       {QStringLiteral("demander_lancement"), 4},
      {QStringLiteral("approuver_lancement"), 5}, {QStringLiteral("envoyer_bat"), 6},
      {QStringLiteral("valider_bat"), 7},         {QStringLiteral("envoyer_brief"), 8}};
  const QStringList suivantes{"demander_lancement", "approuver_lancement", "envoyer_bat",
                              "valider_bat",        "envoyer_brief",       "approuver_brief"};
  for (std::size_t i = 0; i < etapes.size(); ++i) {
    avant = compter();
    ETAPE(cliquerAction(v.travail, etapes[i].first));
    QVERIFY2(unRechargementChacun(avant, true), qPrintable(etapes[i].first));
    ETAPE(verifierEtape(v, etapes[i].second, suivantes[qsizetype(i)]));
  }
  capturer(&b.fenetre, QStringLiteral("parcours_travail_brief"));

  // Brief approval, on its station.
  avant = compter();
  ETAPE(parLaStation(b, QStringLiteral("approuver_brief")));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 9, QStringLiteral("demarrer_impression")));

  // Printing: started from the frame, which opens the printing station; ended there.
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("demarrer_impression")));
  QVERIFY(unRechargementChacun(avant, true));
  QTRY_VERIFY(b.fenetre.findChild<EcranImpression*>());
  ETAPE(verifierEtape(v, 9, QStringLiteral("terminer_impression")));
  avant = compter();
  ETAPE(parLaStation(b, QStringLiteral("terminer_impression")));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 10, QStringLiteral("terminer_finition")));
  // Back from the station, the job screen reads its job once more.
  avant = compter();
  b.navigateur->depiler();
  QTRY_COMPARE(lectures(*serveur_, cheminTravail), avant[cheminTravail] + 1);
  QTRY_VERIFY(!b.fenetre.findChild<EcranImpression*>());

  // Finishing.
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("terminer_finition")));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 11, QStringLiteral("demarrer_pose")));

  // The job screen closed: the installation runs on its station, the closed screen loads nothing.
  b.navigateur->depiler();
  QTRY_VERIFY(!v.travail);
  avant = compter();
  ETAPE(parLaStation(b, QStringLiteral("demarrer_pose")));
  QVERIFY(unRechargementChacun(avant, false));
  ETAPE(verifierEtape(v, 11, QStringLiteral("terminer_pose")));
  avant = compter();
  ETAPE(parLaStation(b, QStringLiteral("terminer_pose"), QStringLiteral("Vitrine posée, client satisfait.")));
  QVERIFY(unRechargementChacun(avant, false));
  ETAPE(verifierEtape(v, 12, QStringLiteral("facturer")));

  // Billing from a job screen opened again: the job is closed.
  v.travail = ouvrirTravail(b);
  QVERIFY(v.travail && v.travail->travailAffiche());
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("facturer")));
  ETAPE(remplirFeuille(b, {{QStringLiteral("facture_numero"), QStringLiteral("F-14001")}}));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 13, QString()));
  QTRY_VERIFY(v.taches->cartes()->cartes().empty());
  QCOMPARE(v.taches->puces()[2]->text(), QStringLiteral("fait · 1"));
  // The tasks tab kept its card while the job moved along, and dropped it once the job left "à faire".
  QVERIFY(!carteTache_);
  capturer(&b.fenetre, QStringLiteral("parcours_cloture"));
}

QTEST_MAIN(TestParcours)
#include "test_parcours.moc"
