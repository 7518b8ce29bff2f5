// The proof-of-installation section against the local server (jobs 11204, not sent, and 11205,
// sent): the sending state by rights, "Voir", "Envoyer au client" into Downloads, "Noter l’envoi"
// then the reload, and a refused note.
#include "ecrans/travaux/banc_livraison.h"
#include "ecrans/travaux/justificatif.h"
#include "outils/horloge.h"
#include "support/lanceur_test.h"

#include <QPushButton>

// The tests share one MondeLivraison, whose server is reset before each of them. Each screen test
// connects an account before building its BancTravail, since what the section offers depends on
// that account's rights.
class TestJustificatif : public QObject {
  Q_OBJECT

  MondeLivraison monde_;

private Q_SLOTS:
  // If this fails, Qt Test runs none of the tests, so they may all rely on a prepared world.
  void initTestCase() { QVERIFY(monde_.preparer()); }
  // Noting a sending changes job 11204 on the server, and other tests expect it unsent, so this
  // reset is what makes their order indifferent.
  void init() { monde_.serveur->reinitialiser(); }
  void cleanup() { monde_.fermer(); }

  void etat_data();
  void etat();
  void envoyeSansPersonne();
  void voir();
  void envoyerAuClient();
  void noterEnvoiPuisRecharger();
  void noterEnvoiRefuse();
};

void TestJustificatif::etat_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("etat");
  QTest::addColumn<bool>("noter");
  QTest::newRow("pas envoyé, avec le droit")
      << "demo" << qint64(11204) << "Pas encore envoyé au client." << true;
  QTest::newRow("pas envoyé, sans le droit")
      << "imprimeur" << qint64(11204) << "Pas encore envoyé au client." << false;
  // The account is the one that has the right in the first row, so here it is the sending already
  // done that hides the button.
  QTest::newRow("déjà envoyé : jamais noter")
      << "demo" << qint64(11205) << "Envoyé au client le 12/12/2026 par Nour Gharbi." << false;
}

void TestJustificatif::etat()
{
  QFETCH(QString, compte);
  QFETCH(qint64, id);
  QFETCH(QString, etat);
  QFETCH(bool, noter);
  monde_.connecter(compte);
  BancTravail banc(id);
  QTRY_VERIFY(banc.charge());
  SectionJustificatif* s = banc.ecran->sectionJustificatif();
  QVERIFY(s && s->isVisible());
  QCOMPARE(s->etat()->text(), etat);
  // isVisible() also needs every parent to be shown, so this is read once the screen has loaded
  // and its window is up.
  QCOMPARE(s->boutonNoter()->isVisible(), noter);
  // Viewing and saving stay open to everybody.
  QVERIFY(s->boutonVoir()->isVisible() && s->boutonVoir()->isEnabled());
  QVERIFY(s->boutonEnvoyer()->isVisible() && s->boutonEnvoyer()->isEnabled());
}

void TestJustificatif::envoyeSansPersonne()
{
  // No server or screen is needed: the text comes from a static function, given a record filled by
  // hand.
  Justificatif j;
  j.envoye_le = QDateTime(QDate(2026, 12, 3), QTime(9, 0));
  QCOMPARE(SectionJustificatif::etatEnvoi(j), QStringLiteral("Envoyé au client le 03/12/2026."));
  // A person without a name is treated like no person at all: the sentence must not end with an
  // empty "par".
  j.envoye_par = Personne{};
  QCOMPARE(SectionJustificatif::etatEnvoi(j), QStringLiteral("Envoyé au client le 03/12/2026."));
}

void TestJustificatif::voir()
{
  monde_.connecter(QStringLiteral("demo"));
  // Records the addresses the section asks to open, so the test can read them. It has to exist
  // before the click.
  LanceurEnregistreur lanceur;
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  SectionJustificatif* s = banc.ecran->sectionJustificatif();
  s->boutonVoir()->click();
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts.first().fileName(), QStringLiteral("justificatif-TZ-11204.pdf"));
  QFile copie(lanceur.ouverts.first().toLocalFile());
  QVERIFY(copie.open(QIODevice::ReadOnly));
  // The whole content is compared, which shows that the file was completely written before it was
  // handed over for opening.
  QCOMPARE(copie.readAll(), QByteArray("%PDF-1.4 justificatif 11204"));
  QTRY_VERIFY(!s->occupe());
  QVERIFY(s->boutonVoir()->isEnabled());
}

void TestJustificatif::envoyerAuClient()
{
  monde_.connecter(QStringLiteral("demo"));
  LanceurEnregistreur lanceur;
  // The folder is removed first, so that the first save gets the plain name and the second one the
  // "(2)".
  QDir(monde_.telechargements()).removeRecursively();
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  SectionJustificatif* s = banc.ecran->sectionJustificatif();
  s->boutonEnvoyer()->click();
  // Disabled while the file comes.
  QVERIFY(s->occupe() && !s->boutonVoir()->isEnabled() && !s->boutonEnvoyer()->isEnabled());
  QTRY_COMPARE(
      banc.message(),
      QStringLiteral(
          "Justificatif enregistré dans Téléchargements : joignez-le à votre e-mail, puis notez l’envoi."));
  // The button is disabled while the section is busy, and a click on a disabled button does
  // nothing, so the second save has to wait for this.
  QTRY_VERIFY(!s->occupe());
  s->boutonEnvoyer()->click();
  // The names come sorted, and a space sorts before a dot, so the "(2)" copy is listed first.
  QTRY_COMPARE(QDir(monde_.telechargements()).entryList(QDir::Files, QDir::Name),
               (QStringList{"justificatif-TZ-11204 (2).pdf", "justificatif-TZ-11204.pdf"}));
  // The folder is shown; saving does not note the sending.
  QTRY_VERIFY(!s->occupe());
  QVERIFY(!lanceur.ouverts.isEmpty());
  // canonicalPath() resolves symbolic links on both sides, so a folder reached through a link
  // still compares equal.
  QCOMPARE(QDir(lanceur.ouverts.last().toLocalFile()).canonicalPath(),
           QDir(monde_.telechargements()).canonicalPath());
  QVERIFY(requetesVers(*monde_.serveur, QStringLiteral("POST"),
                       QStringLiteral("travaux/11204/justificatif/envoye/"))
              .isEmpty());
  QCOMPARE(s->etat()->text(), QStringLiteral("Pas encore envoyé au client."));
}

void TestJustificatif::noterEnvoiPuisRecharger()
{
  monde_.connecter(QStringLiteral("demo"));
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  SectionJustificatif* s = banc.ecran->sectionJustificatif();
  // The count is taken as a base instead of assuming a number, so that the check below measures
  // the reload alone.
  const qsizetype chargements =
      requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11204/")).size();
  // A slow answer: a double click and a third press post once; the button waits for the answer.
  monde_.serveur->scripter(
      QByteArray(R"([{"chemin": ".*/justificatif/envoye/", "traiter": true, "delai": 400}])"));
  QTest::mouseClick(s->boutonNoter(), Qt::LeftButton);
  QTest::mouseDClick(s->boutonNoter(), Qt::LeftButton);
  s->boutonNoter()->click();
  QVERIFY(!s->boutonNoter()->isEnabled());
  QTRY_COMPARE(banc.message(), QStringLiteral("Envoi du justificatif noté"));
  QCOMPARE(requetesVers(*monde_.serveur, QStringLiteral("POST"),
                        QStringLiteral("travaux/11204/justificatif/envoye/"))
               .size(),
           1);
  QCOMPARE(requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11204/")).size(),
           chargements + 1);
  // The same section, updated from the reloaded job: green state, no more "Noter l’envoi".
  QCOMPARE(banc.ecran->sectionJustificatif(), s);
  // The server notes the sending at the current day, so the expected text is built from today's
  // date.
  QCOMPARE(s->etat()->text(), QStringLiteral("Envoyé au client le ") +
                                  horloge::aujourdhui().toString(QStringLiteral("dd/MM/yyyy")) +
                                  QStringLiteral(" par Salma Ben Ameur."));
  QVERIFY(s->etat()->styleSheet().contains(QStringLiteral("#1e7a3c")));
  QVERIFY(!s->boutonNoter()->isVisible());
}

void TestJustificatif::noterEnvoiRefuse()
{
  monde_.connecter(QStringLiteral("demo"));
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  SectionJustificatif* s = banc.ecran->sectionJustificatif();
  // Unlike the slow answer above, this one replaces the handling of the request: the job stays
  // unsent.
  monde_.serveur->scripter(QByteArray(
      R"([{"chemin": ".*/justificatif/envoye/", "statut": 403, "json": {"detail": "Action non autorisée."}}])"));
  const qsizetype chargements =
      requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11204/")).size();
  s->boutonNoter()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Action non autorisée."));
  QVERIFY(banc.messageErreur());
  // A refusal changes nothing on the server, so the screen must not reload; the button is offered
  // again for another try.
  QCOMPARE(requetesVers(*monde_.serveur, QStringLiteral("GET"), QStringLiteral("travaux/11204/")).size(),
           chargements);
  QCOMPARE(s->etat()->text(), QStringLiteral("Pas encore envoyé au client."));
  QVERIFY(s->boutonNoter()->isVisible() && s->boutonNoter()->isEnabled());
}

QTEST_MAIN(TestJustificatif)
#include "test_justificatif.moc"
