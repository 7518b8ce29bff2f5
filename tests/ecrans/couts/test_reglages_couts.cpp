// The cost settings view of the administration against the local server, with the cost fixtures
// (roles 13001–13004, one rate with three decimals; machines 9101–9103; the sale coefficients and
// standard times): what is shown, what each save sends and in which order, and what is refused.
#include "ecrans/administration/banc_admin.h"
#include "ecrans/couts/couts_machines.h"
#include "ecrans/couts/reglages_couts.h"
#include "outils/format.h"
#include "widgets/champs.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace banc;

namespace {

// Reads a fixture and turns the parsed document into a value that can be handed to the test
// server. A file that cannot be opened gives an empty value and no error here: the fault would
// show later, as a view without its data.
json::Ecrit fixture(const QString& nom)
{
  QFile f(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/couts/") + nom);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return json::Ecrit::depuis(json::Document::analyser(f.readAll()).racine());
}

// Ready means that the view has its data and loads nothing, and the same for the machine editor if
// there is one. An account without the right to see costs has no editor, so a null machines()
// counts as ready.
bool pret(ReglagesCouts* r)
{
  return r && r->charge() && !r->chargeur()->etat().chargement && (!r->machines() || r->machines()->charge());
}

// "name=text" pairs separated by "|": each field found by its objectName and given that text.
bool saisir(QWidget* vue, const QString& saisies)
{
  // Empty parts are skipped, so an empty text types nothing and succeeds; the row where nothing
  // changed uses this.
  for (const QString& s : saisies.split(u'|', Qt::SkipEmptyParts)) {
    // The name stops at the first "=" and everything after it is the text, so "taux_13001=" means
    // a field to be emptied.
    const QString nom = s.section(u'=', 0, 0);
    auto* champ = vue->findChild<ChampTexte*>(nom);
    if (!champ || !champ->ligne())
      return false;
    // Clears the field as a user would, by selecting all and pressing Backspace, so that it
    // receives real key events. Typing then starts from an empty field.
    champ->ligne()->selectAll();
    QTest::keyClick(champ->ligne(), Qt::Key_Backspace);
    taper(champ->ligne(), s.section(u'=', 1));
  }
  return true;
}

// A missing field gives "<absent>", which differs from the empty text expected of a field that has
// no value.
QString texte(QWidget* vue, const QString& nom)
{
  auto* champ = vue->findChild<ChampTexte*>(nom);
  return champ ? champ->texte() : QStringLiteral("<absent>");
}

// What a save sends when no setting was touched. The default coefficient is text with two
// decimals, while the two maps hold numbers. Inputs left empty have no key: there is no
// habillage_vehicule and no finition here. The comparison is on raw text, so the order of the keys
// counts too.
const QString parametresInchanges = QStringLiteral(
    "PATCH admin/parametres/ {\"coefficient_vente\":\"1.80\",\"coefficients_vente\":{\"grand_format\":2.2,"
    "\"plv\":1.75},\"temps_standard_m2\":{\"infographie\":6.0,\"impression\":4.5,\"pose\":12.0}}");

} // namespace

class TestReglagesCouts : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // Gives the server its answers by path below /api/v1/. init() calls this after the reset, which
  // would otherwise wipe the fixtures.
  void donneesCouts()
  {
    serveur->donnees(json::Ecrit::objet({{"admin/roles/", fixture(QStringLiteral("roles.json"))},
                                         {"admin/parametres/", fixture(QStringLiteral("parametres.json"))},
                                         {"machines/", fixture(QStringLiteral("machines.json"))}}));
  }
  // The view on the administration screen, loaded; the request log emptied.
  ReglagesCouts* ouvrir(Banc& b)
  {
    // Each step that can fail returns null, and the callers check the result with QVERIFY, as that
    // macro cannot be used in a function returning a pointer.
    EcranAdministration* e = b.ouvrir(VueAdmin::couts);
    if (!e)
      return nullptr;
    auto* r = qobject_cast<ReglagesCouts*>(e->corps());
    // Waits up to five seconds for the roles, the settings and the machines, so that the tests
    // type into fields that a load will not replace.
    if (!r || !QTest::qWaitFor([r] { return pret(r); }, 5000))
      return nullptr;
    return r;
  }
  void enregistrer(ReglagesCouts* r) { QTest::mouseClick(r->boutonEnregistrer(), Qt::LeftButton); }
  // Nothing is erased from the server's log: this sets a mark from which envoisDepuis() reads.
  // Counts made with journal() still start at the beginning of the test, which is why they expect
  // 2 after a reload.
  void viderJournal()
  {
    // Fixtures set by donneesCouts stay: only the log is read from here.
    log0_ = serveur->requetes().size();
  }
  // Lists what was written since the mark, one "METHOD path body" per request. Reads are left out,
  // and so are the sign-in requests, which are not part of a save.
  QStringList envoisDepuis()
  {
    QStringList r;
    std::size_t i = 0;
    for (const RequeteRecue& q : serveur->requetes()) {
      if (i++ < log0_)
        continue;
      // mid(8) drops the eight characters of "/api/v1/": /api/v1/admin/roles/13003/ becomes
      // admin/roles/13003/.
      if ((q.methode == u"PATCH" || q.methode == u"POST") && !q.chemin.contains(QLatin1String("auth/")))
        r << q.methode + u' ' + q.chemin.mid(8) + u' ' + QString::fromUtf8(q.corps);
    }
    return r;
  }
  // Number of requests in the log at the last viderJournal(). It must return to 0 when init()
  // resets the server, or the first requests of the next test would be skipped.
  std::size_t log0_ = 0;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  void init()
  {
    serveur->reinitialiser();
    donneesCouts();
    log0_ = 0;
  }
  // Deletes the windows still open after each test, so that a leftover widget cannot send requests
  // or hold the focus during the next one.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  void saisies_data();
  void saisies();
  void preRemplissage();
  void enregistrement_data();
  void enregistrement();
  void refus_data();
  void refus();
  void echecDuChargement_data();
  void echecDuChargement();
  void rechargementEchoue();
  void refusDuServeur();
  void occupePendantLEnregistrement();
  void sansDroitDeVoirLesCouts();
  void aucunRole();
  void captures_data();
  void captures();
};

// A count of −1 asks for the shortest exact writing; otherwise the value is rounded to that many
// decimals, and trailing zeros are dropped, so 1.8 to two decimals gives "1,8" and not "1,80".
void TestReglagesCouts::saisies_data()
{
  QTest::addColumn<double>("valeur");
  QTest::addColumn<int>("decimales");
  QTest::addColumn<QString>("attendu");
  QTest::newRow("coefficient to two decimals") << 1.8 << 2 << "1,8";
  QTest::newRow("rounded to two") << 1.806 << 2 << "1,81";
  QTest::newRow("whole number") << 12.0 << -1 << "12";
  QTest::newRow("shortest exact writing") << 1.2345 << -1 << "1,2345";
  // A rounded value can be a negative zero; the minus sign must not reach the field.
  QTest::newRow("negative zero") << -0.0 << 2 << "0";
  QTest::newRow("negative") << -2.5 << -1 << "-2,5";
}
void TestReglagesCouts::saisies()
{
  QFETCH(double, valeur);
  QFETCH(int, decimales);
  QFETCH(QString, attendu);
  // The check after this one reads the text back. The expected number is rounded the same way
  // first: 1.806 to two decimals becomes 1.81. For −1 it uses four decimals, enough for the
  // longest row, 1.2345.
  QCOMPARE(reglages_couts::saisie(valeur, decimales), attendu);
  // What pre-fills an input reads back as the value written.
  QCOMPARE(Format::lire(attendu).value(),
           QString::number(valeur, 'f', decimales < 0 ? 4 : decimales).toDouble());
}

void TestReglagesCouts::preRemplissage()
{
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  // Rates as stored, to the thousandth that is sent; an absent one left empty.
  QCOMPARE(texte(r, "taux_13001"), QStringLiteral("25"));
  QCOMPARE(texte(r, "taux_13002"), QStringLiteral("12,345"));
  // Role 13003 has no rate. The field is empty rather than "0", because a rate of zero is a valid
  // value with its own meaning.
  QCOMPARE(texte(r, "taux_13003"), QString());
  QCOMPARE(texte(r, "taux_13004"), QStringLiteral("18,5"));
  QCOMPARE(r->taux(13001)->decoration().libelle, QStringLiteral("Direction"));
  QCOMPARE(r->taux(13001)->suffixe()->text(), QStringLiteral("DT/h"));
  // The default coefficient is a text of the server; the maps hold numbers.
  QCOMPARE(texte(r, "coefficient_vente"), QStringLiteral("1,8"));
  // Each job type in the settings fills its own field. A type that the map does not mention, such
  // as habillage_vehicule, gives an empty field and not an error.
  QCOMPARE(texte(r, "coefficient_grand_format"), QStringLiteral("2,2"));
  QCOMPARE(texte(r, "coefficient_plv"), QStringLiteral("1,75"));
  QCOMPARE(texte(r, "coefficient_habillage_vehicule"), QString());
  QCOMPARE(texte(r, "temps_infographie"), QStringLiteral("6"));
  QCOMPARE(texte(r, "temps_impression"), QStringLiteral("4,5"));
  QCOMPARE(texte(r, "temps_finition"), QString());
  QCOMPARE(texte(r, "temps_pose"), QStringLiteral("12"));
  QCOMPARE(r->tempsStandard(QStringLiteral("pose"))->decoration().libelle,
           QStringLiteral("Pose ou livraison"));
  // No input for the standard time of the step "autre".
  QVERIFY(!r->findChild<ChampTexte*>(QStringLiteral("temps_autre")));
  // The machines with the right to see costs, three decimals kept.
  QVERIFY(r->findChild<QWidget*>(QStringLiteral("sectionMachines")));
  QCOMPARE(r->machines()->encre(9101)->texte(), QStringLiteral("4,125"));
  // Roles, then settings, one after the other, then the machines of the editor.
  const QStringList j = journal(*serveur);
  QCOMPARE(j.mid(0, 2), (QStringList{"GET admin/roles/", "GET admin/parametres/"}));
  QVERIFY(j.contains(QStringLiteral("GET machines/")));
}

// Each row gives what is typed and the exact list of requests expected. The settings come last in
// each list, even when only a rate was changed.
void TestReglagesCouts::enregistrement_data()
{
  QTest::addColumn<QString>("saisies");
  QTest::addColumn<QStringList>("attendus");
  const QString p = parametresInchanges;
  QTest::newRow("nothing changed: the settings only") << QString() << QStringList{p};
  QTest::newRow("rate 9,5 sent with three decimals")
      << "taux_13003=9,5" << QStringList{"PATCH admin/roles/13003/ {\"taux_horaire\":\"9.500\"}", p};
  QTest::newRow("rate emptied sent as null")
      << "taux_13001=" << QStringList{"PATCH admin/roles/13001/ {\"taux_horaire\":null}", p};
  // The comparison is between numbers, not texts: "25,0" equals the stored 25, so no role is sent.
  QTest::newRow("rate retyped as stored is not sent")
      << "taux_13002=12,345|taux_13001=25,0" << QStringList{p};
  // The space between thousands is ignored and the comma is the decimal sign: "1 234,5" is sent as
  // "1234.500".
  QTest::newRow("rate with spaces and a comma")
      << "taux_13004=1 234,5" << QStringList{"PATCH admin/roles/13004/ {\"taux_horaire\":\"1234.500\"}", p};
  // Zero is sent as a number and an empty field as null, two different things for the server.
  QTest::newRow("zero is a rate") << "taux_13003=0"
                                  << QStringList{"PATCH admin/roles/13003/ {\"taux_horaire\":\"0.000\"}", p};
  // Role 13004 is typed first but 13001 is sent first, so the order of typing plays no part. The
  // machine request carries both of its costs although one was typed.
  QTest::newRow("roles in the server's order, then machines, then settings")
      << "taux_13004=20|encre_9101=3,5|taux_13001=26"
      << QStringList{"PATCH admin/roles/13001/ {\"taux_horaire\":\"26.000\"}",
                     "PATCH admin/roles/13004/ {\"taux_horaire\":\"20.000\"}",
                     "PATCH machines/9101/ {\"cout_encre_m2\":\"3.500\",\"cout_machine_m2\":\"2.500\"}", p};
  // An emptied field loses its key, so both maps end up empty. They are still sent, as this is
  // what removes the old values on the server.
  QTest::newRow("default coefficient 1,8 and emptied maps")
      << "coefficient_vente=1,85|coefficient_grand_format=|coefficient_plv=|temps_infographie=|temps_"
         "impression="
         "|temps_pose="
      << QStringList{"PATCH admin/parametres/ {\"coefficient_vente\":\"1.85\",\"coefficients_vente\":{},"
                     "\"temps_standard_m2\":{}}"};
  // The keys follow a fixed order of job types and steps, not the order of typing: habillage_pdv
  // comes before autre. A negative coefficient is accepted here, whereas a negative rate is
  // refused in refus().
  QTest::newRow("default coefficient emptied is null; any sign for coefficients and times")
      << "coefficient_vente=|coefficient_autre=-1|temps_finition=2,25|coefficient_habillage_pdv=3"
      << QStringList{
             "PATCH admin/parametres/ {\"coefficient_vente\":null,\"coefficients_vente\":{\"grand_format\":"
             "2.2,\"plv\":1.75,\"habillage_pdv\":3.0,\"autre\":-1.0},\"temps_standard_m2\":{\"infographie\":"
             "6.0,\"impression\":4.5,\"finition\":2.25,\"pose\":12.0}}"};
}
void TestReglagesCouts::enregistrement()
{
  QFETCH(QString, saisies);
  QFETCH(QStringList, attendus);
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  QVERIFY(saisir(r, saisies));
  // The mark is set after typing and just before the save, so the list holds exactly what the save
  // sends.
  viderJournal();
  enregistrer(r);
  QTRY_COMPARE(message(b.fenetre.get()),
               QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."));
  QVERIFY(!messageErreur(b.fenetre.get()));
  QCOMPARE(envoisDepuis(), attendus);
  // Then everything loads again, and the inputs show what the server kept.
  QTRY_VERIFY(pret(r) && journal(*serveur).count(QStringLiteral("GET admin/roles/")) == 2);
  // One read on opening and one after the save: the machine editor reloads along with the rest of
  // the view.
  QTRY_COMPARE(journal(*serveur).count(QStringLiteral("GET machines/")), 2);
  QTRY_VERIFY(pret(r));
  // These two checks concern only the rows that typed these values; the reload must show them
  // again from the server's answer.
  if (saisies.contains(QLatin1String("taux_13003=9,5")))
    QCOMPARE(texte(r, "taux_13003"), QStringLiteral("9,5"));
  if (saisies.contains(QLatin1String("encre_9101")))
    QCOMPARE(r->machines()->encre(9101)->texte(), QStringLiteral("3,5"));
  // A second save sends no role or machine again.
  viderJournal();
  // The fields are now compared with the reloaded values, so a rate or a machine that was just
  // saved no longer counts as changed. The settings go out on every save, hence one request.
  enregistrer(r);
  QTRY_COMPARE(envoisDepuis().size(), 1);
  QVERIFY(envoisDepuis()[0].startsWith(QLatin1String("PATCH admin/parametres/")));
}

// Several rows change a valid field before the bad one. If fields were read and sent one by one,
// the first change would already have left when the error was found.
void TestReglagesCouts::refus_data()
{
  QTest::addColumn<QString>("saisies");
  QTest::addColumn<QString>("champ");
  QTest::addColumn<QString>("attendu");
  // The two endings differ by their example: 9,5 for an hourly rate, 1,8 for coefficients and
  // times. Machines have a third text, with 3,5.
  const QString horaire = QStringLiteral(" : saisissez un nombre, par exemple 9,5.");
  const QString parExemple = QStringLiteral(" illisible : saisissez un nombre, par exemple 1,8.");
  QTest::newRow("unreadable second rate after a changed first")
      << "taux_13001=30|taux_13002=12,3x"
      << "taux_13002" << QStringLiteral("Coût horaire illisible pour Imprimeur") + horaire;
  QTest::newRow("negative rate") << "taux_13003=-1"
                                 << "taux_13003"
                                 << QStringLiteral("Coût horaire illisible pour Poseur") + horaire;
  QTest::newRow("machine cost, after a changed rate")
      << "taux_13001=30|machine_9102=deux"
      << "machine_9102"
      << QStringLiteral("Coût illisible pour Latex : saisissez un nombre, par exemple 3,5.");
  // Two commas do not make a number; the text is refused as a whole rather than read up to the
  // second comma.
  QTest::newRow("default coefficient, after changed rate and machine")
      << "taux_13001=30|encre_9101=5|coefficient_vente=1,8,0"
      << "coefficient_vente" << QStringLiteral("Coefficient de vente") + parExemple;
  QTest::newRow("job-type coefficient")
      << "taux_13001=30|coefficient_plv=x"
      << "coefficient_plv" << QStringLiteral("Coefficient de vente") + parExemple;
  QTest::newRow("standard time") << "encre_9101=5|temps_pose=douze"
                                 << "temps_pose" << QStringLiteral("Temps standard") + parExemple;
  // 1e999 is beyond what a double can hold and would become infinity, so a text that looks like a
  // number is refused here.
  QTest::newRow("not a finite number")
      << "taux_13001=1e999"
      << "taux_13001" << QStringLiteral("Coût horaire illisible pour Direction") + horaire;
}
void TestReglagesCouts::refus()
{
  QFETCH(QString, saisies);
  QFETCH(QString, champ);
  QFETCH(QString, attendu);
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  QVERIFY(saisir(r, saisies));
  // Takes from the row the text typed in the faulty field. From "taux_13001=30|taux_13002=12,3x"
  // and taux_13002 it keeps "12,3x", which must still be in the field after the refusal.
  const QString tape = saisies.section(champ + u'=', 1).section(u'|', 0, 0);
  viderJournal();
  enregistrer(r);
  QTRY_COMPARE(message(b.fenetre.get()), attendu);
  QVERIFY(messageErreur(b.fenetre.get()));
  // Every input is read before the first request: nothing at all is sent.
  QVERIFY(attendreRepos());
  QCOMPARE(envoisDepuis(), QStringList());
  QCOMPARE(texte(r, champ), tape);
  QVERIFY(r->boutonEnregistrer()->isEnabled());
  // Once mended, the same save goes through.
  QVERIFY(saisir(r, champ + QStringLiteral("=7")));
  // The other changes of the row are still in their fields and leave with this save, so the number
  // of requests varies by row and only the last one is checked.
  enregistrer(r);
  QTRY_COMPARE(message(b.fenetre.get()),
               QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."));
  QVERIFY(!envoisDepuis().isEmpty());
  QVERIFY(envoisDepuis().last().startsWith(QLatin1String("PATCH admin/parametres/")));
}

void TestReglagesCouts::echecDuChargement_data()
{
  QTest::addColumn<QString>("chemin");
  QTest::newRow("roles") << "/api/v1/admin/roles/";
  QTest::newRow("settings") << "/api/v1/admin/parametres/";
}
void TestReglagesCouts::echecDuChargement()
{
  QFETCH(QString, chemin);
  // Set before the view opens, because the load starts with it. The view needs both answers, so
  // each row makes one of the two requests fail.
  serveur->scripter(
      QStringLiteral(
          "[{\"chemin\": \"%1\", \"statut\": 500, \"json\": {\"detail\": \"Base indisponible.\"}}]")
          .arg(chemin)
          .toUtf8());
  Banc b(*serveur, {1280, 800});
  // ouvrir() is not used here: it waits for a loaded view and would return null after its five
  // seconds.
  EcranAdministration* e = b.ouvrir(VueAdmin::couts);
  QVERIFY(e);
  auto* r = qobject_cast<ReglagesCouts*>(e->corps());
  QVERIFY(r);
  QTRY_VERIFY(!r->chargeur()->etat().chargement);
  QVERIFY(!r->charge());
  auto* erreur = r->findChild<ErreurChargement*>();
  QVERIFY(erreur && erreur->isVisible());
  // The expected text is built from the same status and body by the function that makes API
  // errors, so the test does not fix the wording for a status 500.
  QCOMPARE(erreur->texte(),
           ErreurApi::depuisReponse(500, QStringLiteral("{\"detail\": \"Base indisponible.\"}")).message);
  // Nothing of the failed load can be saved, and the user is told why.
  QVERIFY(!r->boutonEnregistrer() || !r->boutonEnregistrer()->isVisible());
  viderJournal();
  // Calls the save directly, as the button is not available. The method has to refuse by itself:
  // saving fields that were never filled would send empty values over the stored ones.
  attendre(r->_enregistrer());
  QCOMPARE(
      message(b.fenetre.get()),
      QStringLiteral("Les coûts ne sont pas chargés : rien n’a été enregistré. Réessayez le chargement."));
  QVERIFY(messageErreur(b.fenetre.get()));
  QVERIFY(attendreRepos());
  QCOMPARE(envoisDepuis(), QStringList());
  // "Réessayer" loads again; then saving works.
  QTest::mouseClick(erreur->findChild<QPushButton*>(QStringLiteral("reessayer")), Qt::LeftButton);
  QTRY_VERIFY(pret(r));
  QCOMPARE(texte(r, "taux_13002"), QStringLiteral("12,345"));
  QVERIFY(saisir(r, QStringLiteral("taux_13003=9,5")));
  enregistrer(r);
  QTRY_COMPARE(envoisDepuis(),
               (QStringList{"PATCH admin/roles/13003/ {\"taux_horaire\":\"9.500\"}", parametresInchanges}));
}

void TestReglagesCouts::rechargementEchoue()
{
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  QVERIFY(saisir(r, QStringLiteral("taux_13003=9,5|coefficient_vente=2")));
  // The save goes through; the reload after it fails.
  serveur->scripter(QByteArray("[{\"chemin\": \"/api/v1/admin/roles/\", \"statut\": 503, "
                               "\"json\": {\"detail\": \"Serveur en maintenance.\"}}]"));
  // The scripted path is that of the list of roles. The change of rate goes to
  // /api/v1/admin/roles/13003/, so it succeeds, and the 503 meets the reading that follows the
  // save.
  enregistrer(r);
  QTRY_COMPARE(
      message(b.fenetre.get()),
      ErreurApi::depuisReponse(503, QStringLiteral("{\"detail\": \"Serveur en maintenance.\"}")).message);
  QVERIFY(messageErreur(b.fenetre.get()));
  // The data stays on screen, as it was.
  QVERIFY(r->charge());
  // The error panel is for a view with nothing to show. Here the values just typed stay in place
  // and the failure goes to the message bar.
  QVERIFY(!r->findChild<ErreurChargement*>() || !r->findChild<ErreurChargement*>()->isVisible());
  QCOMPARE(texte(r, "taux_13003"), QStringLiteral("9,5"));
  QCOMPARE(texte(r, "coefficient_vente"), QStringLiteral("2"));
  QVERIFY(r->boutonEnregistrer()->isEnabled());
}

void TestReglagesCouts::refusDuServeur()
{
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  QVERIFY(saisir(r, QStringLiteral("taux_13001=30|taux_13004=20|coefficient_plv=1,5")));
  // The first role is accepted and the second refused, which stops the save halfway.
  serveur->scripter(QByteArray("[{\"chemin\": \"/api/v1/admin/roles/13004/\", \"statut\": 400, \"json\": "
                               "{\"detail\": \"Taux refusé.\"}}]"));
  viderJournal();
  enregistrer(r);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Taux refusé."));
  QVERIFY(messageErreur(b.fenetre.get()));
  // The save stops there: no settings, no reload, the inputs as typed.
  QVERIFY(attendreRepos());
  // The first rate has been sent and nothing takes it back. The coefficient never leaves, since
  // the settings come after the roles.
  QCOMPARE(envoisDepuis(), (QStringList{"PATCH admin/roles/13001/ {\"taux_horaire\":\"30.000\"}",
                                        "PATCH admin/roles/13004/ {\"taux_horaire\":\"20.000\"}"}));
  // The single read is that of the opening. A reload after the refusal would have replaced the
  // typed values with the stored ones.
  QCOMPARE(journal(*serveur).count(QStringLiteral("GET admin/roles/")), 1);
  QCOMPARE(texte(r, "taux_13004"), QStringLiteral("20"));
  QCOMPARE(texte(r, "coefficient_plv"), QStringLiteral("1,5"));
  QVERIFY(r->boutonEnregistrer()->isEnabled());
}

void TestReglagesCouts::occupePendantLEnregistrement()
{
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  // The delay of 400 ms holds the save open while the busy state is checked.
  serveur->scripter(QByteArray(
      "[{\"chemin\": \"/api/v1/admin/parametres/\", \"statut\": 200, \"json\": {}, \"delai\": 400}]"));
  viderJournal();
  enregistrer(r);
  // Checked right after the click, without waiting: the busy state must be set before control
  // returns to the event loop, or a second click could start another save.
  QVERIFY(r->enregistrement());
  QVERIFY(!r->boutonEnregistrer()->isEnabled());
  // A second save meanwhile starts nothing.
  static_cast<void>(r->_enregistrer());
  QTRY_VERIFY(!r->enregistrement());
  QVERIFY(r->boutonEnregistrer()->isEnabled());
  QCOMPARE(envoisDepuis().size(), 1);
  // After the reload, no field holds the keyboard with its text selected: the button has it back.
  QTRY_COMPARE(journal(*serveur).count(QStringLiteral("GET admin/roles/")), 2);
  // The button loses the focus when it is disabled, and Qt may then pass it to a field and select
  // its text. A key pressed after the save would overwrite that value.
  QTRY_VERIFY(r->boutonEnregistrer()->hasFocus());
  for (QLineEdit* l : r->findChildren<QLineEdit*>())
    QVERIFY2(!l->hasFocus() && !l->hasSelectedText(), qPrintable(l->objectName()));
}

void TestReglagesCouts::sansDroitDeVoirLesCouts()
{
  // The third argument picks an account that may change the settings but not see costs. The
  // machine editor is then not built at all, rather than hidden.
  Banc b(*serveur, {1280, 800}, QStringLiteral("reglages.sans_couts"));
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  QVERIFY(!r->machines());
  QVERIFY(!r->findChild<CoutsMachines*>());
  QVERIFY(!r->findChild<QWidget*>(QStringLiteral("sectionMachines")));
  QVERIFY(saisir(r, QStringLiteral("taux_13003=9,5")));
  viderJournal();
  enregistrer(r);
  QTRY_COMPARE(message(b.fenetre.get()),
               QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."));
  QCOMPARE(envoisDepuis(),
           (QStringList{"PATCH admin/roles/13003/ {\"taux_horaire\":\"9.500\"}", parametresInchanges}));
  QTRY_COMPARE(journal(*serveur).count(QStringLiteral("GET admin/roles/")), 2);
  // Waits until nothing is pending before checking an absence: a late request for the machines
  // would otherwise go unseen.
  QVERIFY(attendreRepos());
  QVERIFY(!journal(*serveur).contains(QStringLiteral("GET machines/")));
}

void TestReglagesCouts::aucunRole()
{
  // Replaces the fixtures set by init(), before the view opens: no roles, no machines and settings
  // without any key.
  serveur->donnees(json::Ecrit::objet({{"admin/roles/", json::Ecrit::liste()},
                                       {"admin/parametres/", json::Ecrit::objet()},
                                       {"machines/", json::Ecrit::liste()}}));
  Banc b(*serveur, {1280, 800});
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  auto* vide = r->findChild<QLabel*>(QStringLiteral("aucunRole"));
  QVERIFY(vide && vide->isVisible());
  QCOMPARE(vide->text(), QStringLiteral("Aucun rôle pour l’instant : créez-en dans « droits par étape »."));
  auto* aucuneMachine = r->machines()->findChild<QLabel*>(QStringLiteral("aucuneMachine"));
  QVERIFY(aucuneMachine);
  // The machine editor has its own load, so its empty text may appear after the rest of the view
  // is ready.
  QTRY_VERIFY(aucuneMachine->isVisible());
  QCOMPARE(aucuneMachine->text(), QStringLiteral("Aucune machine active."));
  QCOMPARE(texte(r, "coefficient_vente"), QString());
  QCOMPARE(texte(r, "temps_pose"), QString());
  viderJournal();
  enregistrer(r);
  // Missing settings are not replaced by default values: the empty coefficient goes out as null
  // and both maps as empty objects.
  QTRY_COMPARE(envoisDepuis(),
               (QStringList{"PATCH admin/parametres/ {\"coefficient_vente\":null,\"coefficients_vente\":{},"
                            "\"temps_standard_m2\":{}}"}));
}

// The last column is the number of rate fields expected on the first row at that window size.
void TestReglagesCouts::captures_data()
{
  QTest::addColumn<QSize>("taille");
  QTest::addColumn<QString>("nom");
  QTest::addColumn<int>("colonnes");
  QTest::newRow("desktop") << QSize(1280, 800) << "reglages_couts_bureau" << 3;
  QTest::newRow("narrow") << QSize(400, 800) << "reglages_couts_etroit" << 1;
}
void TestReglagesCouts::captures()
{
  QFETCH(QSize, taille);
  QFETCH(QString, nom);
  QFETCH(int, colonnes);
  Banc b(*serveur, taille);
  ReglagesCouts* r = ouvrir(b);
  QVERIFY(r);
  traiterEvenements(); // the layouts asked for
  auto* defilement = r->findChild<QScrollArea*>(QStringLiteral("defilementCouts"));
  QVERIFY(defilement);
  // Nothing wider than the window.
  QVERIFY(defilement->widget()->width() <= taille.width());
  // The rate fields share the width in equal columns; the fourth role starts a new row on a desktop.
  const QList<qint64> ids{13001, 13002, 13003, 13004};
  // Counts the fields at the same height as the first. With four roles, 1280 px gives 3 and the
  // fourth goes below; at 400 px each field has its own row, so the count is 1.
  int enPremiereRangee = 0;
  for (qint64 id : ids)
    enPremiereRangee += r->taux(id)->y() == r->taux(13001)->y() ? 1 : 0;
  QCOMPARE(enPremiereRangee, colonnes);
  QCOMPARE(r->taux(13002)->width(), r->taux(13001)->width());
  // Sharing the width must not make the fields too narrow: 200 px is the least accepted in both
  // sizes.
  QVERIFY(r->taux(13001)->width() >= 200);
  QVERIFY(!capturer(b.fenetre.get(), nom).isEmpty());
  // The whole column, scrolled content included.
  QVERIFY(!capturer(defilement->widget(), nom + QStringLiteral("_contenu")).isEmpty());
}

QTEST_MAIN(TestReglagesCouts)
#include "test_reglages_couts.moc"
