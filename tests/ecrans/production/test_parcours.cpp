// One job walked through the whole flow on the local server (quote, launch, proof, brief approval,
// printing, finishing, installation, billing) as its users do: from the job screen's action frame,
// on the brief approval screen, the printing station and the installation screen, with the jobs
// tab, the tasks tab and the dashboard open under them. Each change reloads every listening view
// once, the tasks tab and the dashboard in place; the stations read the job for themselves only
// when they open or after their own declarations and photos; a closed view no longer loads.
#include "ecrans/production/banc_production.h"
#include "ecrans/production/colonne_cartes.h"
#include "ecrans/production/pose_commun.h"
#include "ecrans/production/production.h"
#include "ecrans/travaux/travaux.h"
#include "support/dialogues_test.h"
#include "widgets/actions_flux.h"
#include "widgets/carte_travail.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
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
    QPointer<QStackedWidget> pile;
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

  // The reads expected of one step: `vues` by each tab (0 or 1), `fiche` by the job screen, and
  // `station` by a station for itself, on the job screen's path too.
  struct Lectures {
    int vues = 0;
    int fiche = 0;
    int station = 0;
  };

  // Waits for the reads expected since `avant`, then a little longer: a second reload would have
  // been asked by now. False, with what was read, when a count differs. The tasks tab of a user who
  // sees the machines takes them from the dashboard's answer: it reads that path too.
  bool lecturesApres(const std::map<QString, int>& avant, Lectures attendu)
  {
    const int lecteursTableau = EcranTaches::_avecMachines(services().session->moi()) ? 2 : 1;
    const auto cible = [&](const QString& chemin) {
      if (chemin == cheminTravail)
        return avant.at(chemin) + attendu.fiche + attendu.station;
      return avant.at(chemin) + attendu.vues * (chemin == cheminTableau ? lecteursTableau : 1);
    };
    // On a busy computer the reloads may take their time: up to 10 s.
    static_cast<void>(QTest::qWaitFor(
        [&] {
          for (const auto& [chemin, n] : avant)
            if (lectures(*serveur_, chemin) < cible(chemin))
              return false;
          return true;
        },
        10000));
    // Every answer in and handled: a second reload would have been asked by now.
    static_cast<void>(attendreRepos());
    bool ok = true;
    for (const auto& [chemin, n] : avant) {
      const int vu = lectures(*serveur_, chemin);
      if (vu == cible(chemin))
        continue;
      if (chemin == cheminTravail)
        qWarning("%s : %d lectures, %d attendues (fiche %d, station %d)", qPrintable(chemin), vu - n,
                 cible(chemin) - n, attendu.fiche, attendu.station);
      else if (chemin == cheminTableau)
        qWarning("%s : %d lectures, %d attendues (tableau de bord %d, machines des tâches %d)",
                 qPrintable(chemin), vu - n, cible(chemin) - n, attendu.vues,
                 attendu.vues * (lecteursTableau - 1));
      else
        qWarning("%s : %d lectures, %d attendues", qPrintable(chemin), vu - n, cible(chemin) - n);
      ok = false;
    }
    return ok;
  }

  // After one change: every open listening view read once more, the closed job screen not at all,
  // and the station that made the change as many times as it reads for itself.
  bool unRechargementChacun(const std::map<QString, int>& avant, bool travailOuvert, int station = 0)
  {
    return lecturesApres(avant, {1, travailOuvert ? 1 : 0, station});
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
  v.pile = b.pousser<QStackedWidget>([&v](QWidget* p) {
    auto* pile = new QStackedWidget(p);
    v.travaux = new EcranTravaux(false, pile);
    v.taches = new EcranTaches(pile);
    v.tableau = new EcranTableauDeBord(pile);
    pile->addWidget(v.travaux);
    pile->addWidget(v.taches);
    pile->addWidget(v.tableau);
    return pile;
  });
  QVERIFY(v.pile && v.travaux && v.taches && v.tableau);
  v.travail = ouvrirTravail(b);
  QVERIFY(v.travail && v.travail->travailAffiche());
  attendreQue([&] { return v.taches->chargeur()->vue() && v.tableau->chargeur()->vue(); });
  QTRY_VERIFY(lectures(*serveur_, cheminTravaux) >= 1);
  QVERIFY(attendreRepos());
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

  // Brief approval: the frame opens the brief screen, which reads the job for itself.
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("approuver_brief")));
  QPointer<EcranBrief> brief;
  QTRY_VERIFY((brief = b.fenetre.findChild<EcranBrief*>()) && brief->travailAffiche());
  QVERIFY(lecturesApres(avant, {0, 0, 1}));
  // Approved there through its sheet: the listening views reload, the brief screen does not.
  avant = compter();
  QPushButton* approuver = trouver<QPushButton>(brief, QStringLiteral("approuverBrief"));
  QVERIFY(approuver && approuver->isVisibleTo(brief));
  QTest::mouseClick(approuver, Qt::LeftButton);
  FeuilleAction* feuille = nullptr;
  QTRY_VERIFY((feuille = couche<FeuilleAction>(&b.fenetre)));
  QCOMPARE(feuille->titre()->text(), QStringLiteral("approuver le brief"));
  feuille->commentaire()->zone()->setPlainText(QStringLiteral("Imprimer en priorité"));
  QTRY_VERIFY(feuille->boutonConfirmer()->isEnabled());
  QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
  QTRY_VERIFY(brief->resultat().has_value());
  QCOMPARE(brief->resultat()->titre, QStringLiteral("brief approuvé"));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 9, QStringLiteral("demarrer_impression")));
  const auto approbation = requetes(*serveur_, QStringLiteral("POST"),
                                    QStringLiteral("travaux/14001/transitions/approuver_brief/"));
  QCOMPARE(approbation.size(), std::size_t(1));
  QCOMPARE(corps(approbation[0])["commentaire"].texte(), QStringLiteral("Imprimer en priorité"));
  capturer(&b.fenetre, QStringLiteral("parcours_brief_approuve"));
  // "Retour": the job screen reads its job once more.
  avant = compter();
  QTest::mouseClick(trouver<QPushButton>(brief, QStringLiteral("retourResultat")), Qt::LeftButton);
  QTRY_VERIFY(!brief);
  QVERIFY(lecturesApres(avant, {0, 1, 0}));

  // Printing: started from the frame, which then opens the printing station.
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("demarrer_impression")));
  QPointer<EcranImpression> station;
  QTRY_VERIFY((station = b.fenetre.findChild<EcranImpression*>()) && station->travailAffiche());
  QVERIFY(unRechargementChacun(avant, true, 1));
  ETAPE(verifierEtape(v, 9, QStringLiteral("terminer_impression")));
  QCOMPARE(station->cartesAImprimer().size(), 2);
  // The printed element: its one copy ticked, then declared; the station reads the job again.
  avant = compter();
  _ElementAImprimer* carte = station->carte(14011);
  QVERIFY(carte && carte->caseImprime());
  QTest::mouseClick(carte->caseImprime(), Qt::LeftButton);
  QTRY_VERIFY(station->carte(14011)->boutonConfirmer()->isEnabled());
  QTest::mouseClick(station->carte(14011)->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Vitrophanie vitrine » imprimé, stock mis à jour"));
  QVERIFY(unRechargementChacun(avant, true, 1));
  QCOMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/14011/exemplaires/")).size(),
           std::size_t(1));
  QCOMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("elements/14011/imprime/")).size(),
           std::size_t(1));
  QVERIFY(station->carteImprimee(14011));
  // The subcontracted element, received.
  avant = compter();
  QVERIFY(station->carte(14012));
  QCOMPARE(station->carte(14012)->boutonConfirmer()->text(), QStringLiteral("✓ Reçue du sous-traitant"));
  QTest::mouseClick(station->carte(14012)->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« Lettrage relief » reçue du sous-traitant"));
  QVERIFY(unRechargementChacun(avant, true, 1));
  ETAPE(verifierEtape(v, 9, QStringLiteral("terminer_impression")));
  // Everything done: the step ends on the station, which answers the job without reading it.
  avant = compter();
  QPushButton* terminer = nullptr;
  QTRY_VERIFY((terminer = trouver<QPushButton>(station, QStringLiteral("terminerImpression"))) &&
              terminer->isVisibleTo(station));
  QCOMPARE(trouver<QLabel>(station, QStringLiteral("texteFin"))->text(),
           QStringLiteral("Tous les éléments sont imprimés ou reçus du sous-traitant."));
  QTest::mouseClick(terminer, Qt::LeftButton);
  QTRY_VERIFY(station->fini());
  QVERIFY(present(station, QStringLiteral("envoyeEnFinition")));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 10, QStringLiteral("terminer_finition")));
  capturer(&b.fenetre, QStringLiteral("parcours_envoye_en_finition"));
  // "Retour": the job screen reads its job once more; the closed station reads nothing more.
  avant = compter();
  QTest::mouseClick(station->boutonRetour(), Qt::LeftButton);
  QTRY_VERIFY(!station);
  QVERIFY(lecturesApres(avant, {0, 1, 0}));

  // Finishing.
  avant = compter();
  ETAPE(cliquerAction(v.travail, QStringLiteral("terminer_finition")));
  QVERIFY(unRechargementChacun(avant, true));
  ETAPE(verifierEtape(v, 11, QStringLiteral("demarrer_pose")));

  // The job screen closed: the installer opens the job from the tasks tab on the installation
  // screen; from now on only that screen reads the job.
  b.navigateur->depiler();
  QTRY_VERIFY(!v.travail);
  v.pile->setCurrentWidget(v.taches);
  avant = compter();
  QVERIFY(carteTache_ && carteTache_->isVisibleTo(&b.fenetre));
  QTest::mouseClick(carteTache_, Qt::LeftButton);
  QPointer<EcranPose> pose;
  QTRY_VERIFY((pose = b.fenetre.findChild<EcranPose*>()) && pose->travailAffiche());
  QVERIFY(lecturesApres(avant, {0, 0, 1}));
  QCOMPARE(pose->panneau(), EcranPose::Panneau::demarrer);
  // Started.
  avant = compter();
  QTest::mouseClick(trouver<QPushButton>(pose, QStringLiteral("demarrerPose")), Qt::LeftButton);
  QTRY_COMPARE(pose->panneau(), EcranPose::Panneau::enCours);
  QCOMPARE(message(&b.fenetre), QStringLiteral("Pose démarrée : l’équipe voit l’avancement"));
  QVERIFY(unRechargementChacun(avant, false));
  ETAPE(verifierEtape(v, 11, QStringLiteral("terminer_pose")));
  QVERIFY(!trouver<QPushButton>(pose, QStringLiteral("terminerPose"))->isEnabled());
  // A photo of the installation: the screen reads the job for itself, nothing else reloads.
  DialoguesTest dialogues;
  dialogues.images.push_back({FichierChoisi{QStringLiteral("vitrine.jpg"), imageDe({320, 240}, "jpeg")}});
  avant = compter();
  QWidget* bande = trouver(pose, QStringLiteral("photosApres"));
  QVERIFY(bande && trouver(bande, QStringLiteral("ajouterPhoto")));
  QTest::mouseClick(trouver(bande, QStringLiteral("ajouterPhoto")), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/14001/photos/")).size(),
               std::size_t(1));
  QTRY_VERIFY(pose->envois().empty() && pose->travailAffiche()->photos.size() == 1);
  QVERIFY(lecturesApres(avant, {0, 0, 1}));
  // Finished with its report.
  avant = compter();
  trouver<ChampTexte>(pose, QStringLiteral("rapportPose"))
      ->zone()
      ->setPlainText(QStringLiteral("Vitrine posée, client satisfait."));
  QPushButton* finir = trouver<QPushButton>(pose, QStringLiteral("terminerPose"));
  QTRY_VERIFY(finir->isEnabled());
  QTest::mouseClick(finir, Qt::LeftButton);
  QTRY_COMPARE(pose->panneau(), EcranPose::Panneau::termine);
  QVERIFY(unRechargementChacun(avant, false));
  ETAPE(verifierEtape(v, 12, QStringLiteral("facturer")));
  const auto fin =
      requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/14001/transitions/terminer_pose/"));
  QCOMPARE(fin.size(), std::size_t(1));
  QCOMPARE(corps(fin[0])["compte_rendu_pose"].texte(), QStringLiteral("Vitrine posée, client satisfait."));
  capturer(&b.fenetre, QStringLiteral("parcours_pose_terminee"));
  // Closed: it reads nothing more.
  avant = compter();
  QTest::mouseClick(trouver<QWidget>(pose, QStringLiteral("retourPose")), Qt::LeftButton);
  QTRY_VERIFY(!pose);
  QVERIFY(lecturesApres(avant, {0, 0, 0}));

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
