// The plates section of the job screen against the local server (job 11201 at finishing, three
// plate materials): pre-filled lines, every line checked before any request, a save failing
// part-way then retried books each line once, the announcement after a failed reload, what was
// typed kept across reloads.
#include "ecrans/travaux/banc_livraison.h"
#include "ecrans/travaux/plaques.h"
#include "outils/format.h"
#include "support/serveur_test.h"
#include "widgets/champs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString chemin = QStringLiteral("travaux/11201/consommations/");

QStringList textes(const SectionPlaques* s)
{
  QStringList r;
  for (const SectionPlaques::Ligne& l : s->lignes())
    r << l.champ->texte();
  return r;
}

QList<bool> enregistrees(const SectionPlaques* s)
{
  QList<bool> r;
  for (const SectionPlaques::Ligne& l : s->lignes()) {
    // A booked line shows its check mark and its field is locked.
    if (l.enregistree != !l.champ->ligne()->isEnabled() || l.enregistree != l.coche->isVisibleTo(s))
      return {};
    r << l.enregistree;
  }
  return r;
}

// The articles of the POSTs made, in order, and the quantities sent.
QList<qint64> articles(ServeurTest& s, QStringList* quantites = nullptr)
{
  QList<qint64> r;
  for (const RequeteRecue& q : requetesVers(s, QStringLiteral("POST"), chemin)) {
    const json::Document d = json::Document::analyser(q.corps);
    r << d["article"].entier();
    if (quantites)
      *quantites << d["quantite"].texte();
  }
  return r;
}

} // namespace

class TestPlaques : public QObject {
  Q_OBJECT

  MondeLivraison monde_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(monde_.preparer()); }
  void init()
  {
    monde_.serveur->reinitialiser();
    monde_.connecter(QStringLiteral("demo"));
  }
  void cleanup() { monde_.fermer(); }

  void lignesPreremplies();
  void regles_data();
  void regles();
  void saisieRefuseeAvantToutEnvoi_data();
  void saisieRefuseeAvantToutEnvoi();
  void echecSurLaDeuxiemeLignePuisReprise();
  void toutEnregistreRetireLaSection();
  void echecPeutEtreArrive_data();
  void echecPeutEtreArrive();
  void rechargementEchoueAnnonceQuandMeme();
  void saisieGardeeAuRechargement();
  void pageOccupeePendantLEnregistrement();
};

// While the plates are booked the job page is busy: none of the user's ways back closes it, and
// the booking's answer is shown on it.
void TestPlaques::pageOccupeePendantLEnregistrement()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  const QString motif = QStringLiteral(".*/") + chemin;
  monde_.serveur->scripter(
      QStringLiteral(R"([{"chemin": "%1", "statut": 201, "delai": 400, "json": {"id": 1}}])")
          .arg(motif)
          .toUtf8());
  Route* page = routeDe(banc.ecran);
  QVERIFY(page && !page->occupee());
  s->bouton()->click();
  QVERIFY(page->occupee());
  QVERIFY(!page->retour());
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaques enregistrées et sorties du stock"));
  QVERIFY(!page->occupee());
}

void TestPlaques::lignesPreremplies()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s && s->isVisible());
  // One line per material in order of first appearance; 0.25 + 0.5 + nothing, 1.333 read from
  // "besoin_plaques", 2 written without decimals.
  QStringList noms;
  for (const SectionPlaques::Ligne& l : s->lignes())
    noms << l.plaque.designation;
  QCOMPARE(noms, (QStringList{"Dibond 3 mm blanc", "PVC expansé 5 mm", "Forex 10 mm"}));
  QCOMPARE(textes(s), (QStringList{"0,75", "1,33", "2"}));
  QCOMPARE(enregistrees(s), (QList<bool>{false, false, false}));
  // Blocks 3 to 5 sit between the action frame and the elements.
  QWidget* contenu = banc.ecran->contenu();
  auto* blocs = qobject_cast<QVBoxLayout*>(contenu->layout());
  QVERIFY(blocs);
  QStringList ordre;
  for (int i = 0; i < blocs->count(); ++i)
    if (QWidget* w = blocs->itemAt(i)->widget())
      ordre << w->objectName();
  const qsizetype plaques = ordre.indexOf(QStringLiteral("blocPlaques"));
  QVERIFY(plaques > ordre.indexOf(QStringLiteral("blocBonsLivraison")));
  QVERIFY(ordre.indexOf(QStringLiteral("blocBonsLivraison")) >
          ordre.indexOf(QStringLiteral("blocJustificatif")));
  QCOMPARE(ordre.indexOf(QStringLiteral("blocElements")), plaques + 1);
}

void TestPlaques::regles_data()
{
  QTest::addColumn<double>("valeur");
  QTest::addColumn<QString>("texte");
  QTest::newRow("demi vers le haut") << 0.125 << "0,13";
  QTest::newRow("tiers") << 0.333 << "0,33";
  QTest::newRow("un et demi") << 1.5 << "1,5";
  QTest::newRow("entier") << 2.0 << "2";
  QTest::newRow("rien") << 0.0 << "0";
}

void TestPlaques::regles()
{
  QFETCH(double, valeur);
  QFETCH(QString, texte);
  QCOMPARE(Format::saisie(SectionPlaques::arrondi(valeur)), texte);
}

void TestPlaques::saisieRefuseeAvantToutEnvoi_data()
{
  QTest::addColumn<int>("ligne");
  QTest::addColumn<QString>("saisie");
  QTest::addColumn<QString>("message");
  QTest::newRow("lettres sur la dernière ligne") << 2 << "deux"
                                                 << "Indiquez le nombre de plaques de Forex 10 mm.";
  QTest::newRow("zéro") << 1 << "0"
                        << "Indiquez le nombre de plaques de PVC expansé 5 mm.";
  QTest::newRow("négatif") << 0 << "-1"
                           << "Indiquez le nombre de plaques de Dibond 3 mm blanc.";
  QTest::newRow("vide") << 2 << ""
                        << "Indiquez le nombre de plaques de Forex 10 mm.";
}

void TestPlaques::saisieRefuseeAvantToutEnvoi()
{
  QFETCH(int, ligne);
  QFETCH(QString, saisie);
  QFETCH(QString, message);
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  ChampTexte* champ = s->lignes()[static_cast<std::size_t>(ligne)].champ;
  champ->ligne()->clear();
  QTest::keyClicks(champ->ligne(), saisie);
  s->bouton()->click();
  QTRY_COMPARE(banc.message(), message);
  QVERIFY(banc.messageErreur());
  // Nothing was sent, not even the good lines before it; the typed value stays, focused.
  QVERIFY(attendreRepos());
  QVERIFY(articles(*monde_.serveur).isEmpty());
  QCOMPARE(champ->texte(), saisie);
  QVERIFY(champ->ligne()->hasFocus());
  QVERIFY(!s->occupe());
  QVERIFY(s->bouton()->isEnabled());
}

void TestPlaques::echecSurLaDeuxiemeLignePuisReprise()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  ChampTexte* premier = s->lignes()[0].champ;
  premier->ligne()->clear();
  QTest::keyClicks(premier->ligne(), QStringLiteral("1 ,5"));
  // The first line goes through, the second is refused by the server.
  const QString motif = QStringLiteral(".*/") + chemin;
  monde_.serveur->scripter(QStringLiteral(R"([{"chemin": "%1", "statut": 201, "json": {"id": 1}},
      {"chemin": "%1", "statut": 400, "json": {"detail": "Stock insuffisant : PVC expansé 5 mm."}}])")
                               .arg(motif)
                               .toUtf8());
  s->bouton()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Stock insuffisant : PVC expansé 5 mm."));
  QVERIFY(banc.messageErreur());
  QTRY_VERIFY(!s->occupe());
  QStringList quantites;
  QCOMPARE(articles(*monde_.serveur, &quantites), (QList<qint64>{11401, 11402}));
  QCOMPARE(quantites, (QStringList{"1.50", "1.33"}));
  QCOMPARE(enregistrees(s), (QList<bool>{true, false, false}));
  QCOMPARE(textes(s), (QStringList{"1 ,5", "1,33", "2"}));
  QVERIFY(!capturer(s, QStringLiteral("plaques_en_partie")).isEmpty());

  // Saving again sends only the lines not booked, then reloads and announces.
  const qsizetype chargements =
      requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11201/")).size();
  s->bouton()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaques enregistrées et sorties du stock"));
  QVERIFY(!banc.messageErreur());
  QCOMPARE(articles(*monde_.serveur), (QList<qint64>{11401, 11402, 11402, 11403}));
  QCOMPARE(requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11201/")).size(),
           chargements + 1);
  // Each body as the server reads it.
  const RequeteRecue derniere = requetesVers(*monde_.serveur, QStringLiteral("POST"), chemin).last();
  QCOMPARE(clesDe(derniere.corps), (QStringList{"article", "quantite", "note"}));
  const json::Document d = json::Document::analyser(derniere.corps);
  QVERIFY(d["article"].estEntier());
  QCOMPARE(d["quantite"].texte(), QStringLiteral("2.00"));
  QCOMPARE(d["note"].texte(), QStringLiteral("Plaques utilisées en finition"));

  // The first line went through the scripted answer, so the server still asks for plates: the
  // section stays, every line booked, and a third save books nothing more.
  QTRY_VERIFY(!s->occupe());
  QCOMPARE(banc.ecran->sectionPlaques(), s);
  QCOMPARE(enregistrees(s), (QList<bool>{true, true, true}));
  s->bouton()->click();
  QTRY_COMPARE(requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11201/")).size(),
               chargements + 2);
  QCOMPARE(articles(*monde_.serveur).size(), 4);
}

void TestPlaques::echecPeutEtreArrive_data()
{
  QTest::addColumn<QByteArray>("reponse");
  QTest::addColumn<QString>("message");
  QTest::newRow("délai dépassé") << QByteArray(R"("delai": 1500)")
                                 << QStringLiteral("Le serveur met trop de temps à répondre. Réessayez.");
  QTest::newRow("connexion coupée") << QByteArray(R"("fermer": true)")
                                    << QStringLiteral(
                                           "Pas de connexion au serveur. Vérifiez le réseau puis réessayez.");
  QTest::newRow("succès illisible") << QByteArray(R"("statut": 201, "corps": "<html>OK</html>")")
                                    << QStringLiteral("Une erreur est survenue.");
  QTest::newRow("erreur du serveur") << QByteArray(R"("statut": 502, "corps": "<html>Bad gateway</html>")")
                                     << QStringLiteral(
                                            "Le serveur rencontre un problème. Réessayez dans un instant.");
}

// The server booked line 1 but its answer was lost: the job is read back before anything is sent
// again, line 1 shows as booked, and saving again never posts it a second time.
void TestPlaques::echecPeutEtreArrive()
{
  QFETCH(QByteArray, reponse);
  QFETCH(QString, message);
  monde_.connecter(QStringLiteral("demo"),
                   DelaisApi{std::chrono::milliseconds(500), std::chrono::milliseconds(3000)});
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  monde_.serveur->scripter("[{\"chemin\": \".*/" + chemin.toUtf8() + "\", \"traiter\": true, " + reponse +
                           "}]");
  s->bouton()->click();
  QTRY_COMPARE(banc.message(), message);
  QTRY_VERIFY(!s->occupe());
  QVERIFY(!s->aVerifier());
  QCOMPARE(articles(*monde_.serveur), (QList<qint64>{11401}));
  QCOMPARE(enregistrees(s), (QList<bool>{true, false, false}));
  QVERIFY(
      !requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("stock/mouvements/")).isEmpty());

  s->bouton()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaques enregistrées et sorties du stock"));
  QCOMPARE(articles(*monde_.serveur), (QList<qint64>{11401, 11402, 11403}));
}

void TestPlaques::toutEnregistreRetireLaSection()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  QPointer<SectionPlaques> s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  s->bouton()->click();
  // The server drops its blocking reason: the reload removes the section, the message still shows.
  QTRY_VERIFY(!s);
  QVERIFY(!banc.ecran->sectionPlaques());
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaques enregistrées et sorties du stock"));
  QCOMPARE(articles(*monde_.serveur), (QList<qint64>{11401, 11402, 11403}));
  QVERIFY(!EcranTravail::_plaquesASaisir(*banc.ecran->travailAffiche()));
}

void TestPlaques::rechargementEchoueAnnonceQuandMeme()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  monde_.serveur->scripter(
      QByteArray(R"([{"chemin": ".*/travaux/11201/", "statut": 500, "json": {"detail": "Panne."}}])"));
  s->bouton()->click();
  // The plates are booked: that is what the user is told, and the lines stay locked.
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaques enregistrées et sorties du stock"));
  QTRY_VERIFY(!s->occupe());
  QCOMPARE(banc.ecran->sectionPlaques(), s);
  QCOMPARE(enregistrees(s), (QList<bool>{true, true, true}));
  QCOMPARE(articles(*monde_.serveur).size(), 3);
}

void TestPlaques::saisieGardeeAuRechargement()
{
  BancTravail banc(11201);
  QTRY_VERIFY(banc.charge());
  SectionPlaques* s = banc.ecran->sectionPlaques();
  QVERIFY(s);
  ChampTexte* champ = s->lignes()[2].champ;
  champ->ligne()->clear();
  QTest::keyClicks(champ->ligne(), QStringLiteral("3,5"));
  const qsizetype chargements =
      requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11201/")).size();
  actualisation().notifier();
  QTRY_COMPARE(requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11201/")).size(),
               chargements + 1);
  QVERIFY(attendreRepos()); // the reload's answer is taken in
  QCOMPARE(banc.ecran->sectionPlaques(), s);
  QCOMPARE(textes(s), (QStringList{"0,75", "1,33", "3,5"}));
}

QTEST_MAIN(TestPlaques)
#include "test_plaques.moc"
