// The connected devices, the company details and the public holidays against the local server.
#include "ecrans/administration/administration_reglages.h"
#include "ecrans/administration/appareils.h"
#include "ecrans/administration/banc_admin.h"
#include "widgets/icones.h"
#include "outils/format.h"
#include "support/dialogues_test.h"
#include "widgets/champs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace banc;

// Test data travels in QVariant, so Qt must know this type before `addColumn` can use it. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Goes through the application's own JSON reader, so a key missing from the text gets the value a
// real answer without it would give.
AppareilConnecte appareil(const QByteArray& texte)
{
  return AppareilConnecte::json(json::Document::analyser(texte).racine());
}

// True once the list has been built and no load is running; a null pointer gives false.
bool charge(admin::_Appareils* a)
{
  return a && a->chargeur()->vue() && !a->chargeur()->etat().chargement;
}

// The holidays panel reads the settings for itself and is null until the details are in, so both
// loads must have ended. The order of the tests matters: the panel is looked at only after its
// pointer.
bool charge(ReglagesEntreprise* e)
{
  return e && e->chargeur()->vue() && !e->chargeur()->etat().chargement && e->joursFeries() &&
         e->joursFeries()->charge();
}

} // namespace

// The device list, the company details and the holidays share one server, reset before each test.
// Most tests wait for `charge`, act, wait for the snack bar's message, then compare the recorded
// requests. The tests of date and device texts call the functions directly, with no window.
class TestAdministrationReglages : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  // Runs once; if the theme or the server fails here, Qt Test runs none of the tests.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Called before each row too, so recorded requests and changed data do not pass from one row to
  // the next.
  void init() { serveur->reinitialiser(); }
  // Called after each row, failed or not, to remove the windows still open.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  void lignesAppareil_data();
  void lignesAppareil();
  void appareils();
  void aucunAppareil();
  void deconnecterUnAppareil_data();
  void deconnecterUnAppareil();
  void deconnexionRefusee();

  void datesFeriees_data();
  void datesFeriees();
  void morceaux();
  void entreprise();
  void entrepriseEchecs();
  void joursFeries_data();
  void joursFeries();
  void joursFeriesRemplacesParLaReponse();
  void joursFeriesNonCharges();
  void captures_data();
  void captures();
};

void TestAdministrationReglages::lignesAppareil_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("titre");
  QTest::addColumn<QString>("detail");
  // With no user the title starts with a dash, and an empty name becomes "appareil". With no date
  // and no push, the detail is empty.
  QTest::newRow("nobody, no name") << QByteArray(R"({"id": 1, "nom": ""})") << "— · appareil"
                                   << "";
  QTest::newRow("push only") << QByteArray(R"({"id": 2, "nom": "Tel", "push": true})") << "— · Tel"
                             << "notifications instantanées";
  // The detail joins the parts it has with " · ". The expected activity text comes from the same
  // formatter, as a relative time depends on the day the test runs.
  QTest::newRow("signed in, active, no push")
      << QByteArray(R"({"id": 3, "nom": "PC", "utilisateur": {"id": 9, "nom": "Ali"},
                        "cree_le": "2026-11-03T09:12:00+01:00", "derniere_activite": "2026-12-01T10:00:00+01:00"})")
      << "Ali · PC"
      << "connecté le 03/11/2026 · actif " +
             Format::relatif(QDateTime::fromString("2026-12-01T10:00:00+01:00", Qt::ISODate).toLocalTime());
}
void TestAdministrationReglages::lignesAppareil()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, titre);
  QFETCH(QString, detail);
  const AppareilConnecte a = appareil(json);
  QCOMPARE(admin::titreAppareil(a), titre);
  QCOMPARE(admin::detailAppareil(a), detail);
}

void TestAdministrationReglages::appareils()
{
  Banc b(*serveur, {1280, 800});
  auto* a = b.pousser<admin::_Appareils>([](QWidget* p) { return new admin::_Appareils(p); });
  QVERIFY(a);
  // The list is filled by its load, so rows and counter are read only after it.
  QTRY_VERIFY(charge(a));
  QCOMPARE(a->findChild<QLabel*>(QStringLiteral("compteAppareils"))->text(),
           QStringLiteral("4 appareils connectés"));
  // Each platform its icon; anything else the generic one.
  const QList<std::pair<int, Icone>> icones{{6201, Icone::Telephone},
                                                        {6202, Icone::Ordinateur},
                                                        {6203, Icone::Portable},
                                                        {6204, Icone::Appareils}};
  for (const auto& [id, icone] : icones) {
    QWidget* ligne = a->findChild<QWidget*>(QStringLiteral("appareil_%1").arg(id));
    QVERIFY(ligne);
    // The label keeps its icon's number in a property, which can be compared where a drawn picture
    // could not.
    QCOMPARE(ligne->findChild<QLabel*>(QStringLiteral("iconeAppareil"))->property("icone").toInt(),
             static_cast<int>(icone));
  }
  // This device has neither user nor name, so both replacements show in one title.
  QCOMPARE(a->findChild<QWidget*>("appareil_6204")->findChild<QLabel*>("titreAppareil")->text(),
           QStringLiteral("— · appareil"));
  QCOMPARE(a->findChild<QWidget*>("appareil_6204")->findChild<QLabel*>("detailAppareil")->text(),
           QStringLiteral("connecté le 01/12/2026"));
  // Push alone: with no sign-in date and no activity, no separator is left over.
  QCOMPARE(a->findChild<QWidget*>("appareil_6203")->findChild<QLabel*>("detailAppareil")->text(),
           QStringLiteral("notifications instantanées"));
}

void TestAdministrationReglages::aucunAppareil()
{
  serveur->donnees(json::Ecrit::objet({{"admin/appareils/", json::Ecrit::liste()}}));
  Banc b(*serveur, {1280, 800});
  auto* a = b.pousser<admin::_Appareils>([](QWidget* p) { return new admin::_Appareils(p); });
  QTRY_VERIFY(charge(a));
  // French keeps the singular for zero, while the four devices of the test above take the plural.
  QCOMPARE(a->findChild<QLabel*>(QStringLiteral("compteAppareils"))->text(),
           QStringLiteral("0 appareil connecté"));
  QCOMPARE(a->findChild<Vide*>(QStringLiteral("aucunAppareil"))->texte(),
           QStringLiteral("Aucun appareil connecté."));
}

void TestAdministrationReglages::deconnecterUnAppareil_data()
{
  QTest::addColumn<int>("id");
  QTest::addColumn<bool>("oui");
  QTest::addColumn<QString>("titre");
  QTest::addColumn<QString>("fin");
  QTest::newRow("named device of a person") << 6201 << true << "Déconnecter « Galaxy A54 » ?"
                                            << "Karim Trabelsi garde son compte.";
  // With no name and no user, the question uses "cet appareil" and "la personne". The small letter
  // of "la" comes after a full stop and is expected as it stands.
  QTest::newRow("nobody's unnamed device") << 6204 << true << "Déconnecter « cet appareil » ?"
                                           << "la personne garde son compte.";
  // The answer is no: the question is asked in the same words, but the device stays connected.
  QTest::newRow("not confirmed") << 6202 << false << "Déconnecter « PC-BUREAU » ?"
                                 << "Nadia Ben Salah garde son compte.";
}
void TestAdministrationReglages::deconnecterUnAppareil()
{
  QFETCH(int, id);
  QFETCH(bool, oui);
  QFETCH(QString, titre);
  QFETCH(QString, fin);
  // Stands in for the confirmation dialog: it gives the answers queued in `confirmations` and
  // keeps the questions asked. It has to exist, with its answer ready, before the click.
  DialoguesTest dialogues;
  dialogues.confirmations.push_back(oui);
  Banc b(*serveur, {1280, 800});
  auto* a = b.pousser<admin::_Appareils>([](QWidget* p) { return new admin::_Appareils(p); });
  QTRY_VERIFY(charge(a));
  QTest::mouseClick(a->findChild<QPushButton*>(QStringLiteral("deconnecter_%1").arg(id)), Qt::LeftButton);
  QTRY_COMPARE(dialogues.questions.size(), 1);
  QCOMPARE(dialogues.questions[0].titre, titre);
  // The first sentence is fixed; only the end changes with the person.
  QCOMPARE(dialogues.questions[0].texte,
           QStringLiteral(
               "Plus personne ne pourra utiliser Tenzal sur cet appareil sans se reconnecter (téléphone "
               "perdu ou volé, départ d’un employé). ") +
               fin);
  QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Déconnecter"));
  QCOMPARE(dialogues.questions[0].non, QStringLiteral("Annuler"));
  if (!oui) {
    QVERIFY(attendreRepos());
    QVERIFY(requetes(*serveur, "DELETE", "admin/appareils/").empty());
    return;
  }
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Appareil déconnecté."));
  // The id is part of the path, so this counts the deletion of this very device and no other.
  QCOMPARE(requetes(*serveur, "DELETE", QStringLiteral("admin/appareils/%1/").arg(id)).size(), size_t{1});
  // Then the list reloads without it.
  QTRY_COMPARE(requetes(*serveur, "GET", "admin/appareils/").size(), size_t{2});
  // Polled, since the request for the new list is recorded before its answer has refreshed the
  // counter: four devices become three.
  QTRY_COMPARE(a->findChild<QLabel*>(QStringLiteral("compteAppareils"))->text(),
               QStringLiteral("3 appareils connectés"));
}

void TestAdministrationReglages::deconnexionRefusee()
{
  DialoguesTest dialogues;
  dialogues.confirmations.push_back(true);
  Banc b(*serveur, {1280, 800});
  auto* a = b.pousser<admin::_Appareils>([](QWidget* p) { return new admin::_Appareils(p); });
  QTRY_VERIFY(charge(a));
  // Set after the list has loaded, so it answers the deletion.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/appareils/6201/", "statut": 403, "json": {"detail": "Action réservée."}}])"));
  QTest::mouseClick(a->findChild<QPushButton*>(QStringLiteral("deconnecter_6201")), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Action réservée."));
  QVERIFY(messageErreur(b.fenetre.get()));
  QVERIFY(attendreRepos());
  // A refusal does not reload: the opening read is the only one, and the row stays where it was.
  QCOMPARE(requetes(*serveur, "GET", "admin/appareils/").size(), size_t{1});
  QVERIFY(a->findChild<QWidget*>(QStringLiteral("appareil_6201")));
}

void TestAdministrationReglages::datesFeriees_data()
{
  QTest::addColumn<QString>("piece");
  QTest::addColumn<std::optional<QString>>("iso");
  // An empty optional is the expected result for a text that is not a valid date.
  const std::optional<QString> aucune;
  QTest::newRow("day/month/year, padded") << "9/3/2027" << std::optional<QString>("2027-03-09");
  QTest::newRow("two digits each") << "09/03/2027" << std::optional<QString>("2027-03-09");
  QTest::newRow("iso unchanged") << "2027-03-09" << std::optional<QString>("2027-03-09");
  QTest::newRow("iso with time and zone, no shift")
      << "2027-03-09T23:30:00+05:00" << std::optional<QString>("2027-03-09");
  // 00:15 UTC is still 8 March west of Greenwich. The date is taken as written, so the result does
  // not depend on the machine's time zone.
  QTest::newRow("iso with time in utc") << "2027-03-09T00:15Z" << std::optional<QString>("2027-03-09");
  QTest::newRow("29 February of a leap year") << "29/02/2028" << std::optional<QString>("2028-02-29");
  QTest::newRow("31 February") << "31/02/2027" << aucune;
  QTest::newRow("month 13") << "15/13/2027" << aucune;
  QTest::newRow("29 February of a common year") << "29/02/2027" << aucune;
  // Refused, where a lenient reader would carry the two extra days over to 2 March.
  QTest::newRow("iso day out of range, not carried over") << "2027-02-30" << aucune;
  // The time is dropped from the result but still has to be valid, and hours stop at 23.
  QTest::newRow("iso hour out of range") << "2027-03-09T24:00" << aucune;
  // Two digits leave the century open, so the year must have four.
  QTest::newRow("two-digit year") << "09/03/27" << aucune;
  QTest::newRow("words") << "Aïd" << aucune;
}
void TestAdministrationReglages::datesFeriees()
{
  QFETCH(QString, piece);
  QFETCH(std::optional<QString>, iso);
  QCOMPARE(reglages::iso(piece), iso);
}

void TestAdministrationReglages::morceaux()
{
  const QStringList attendu{"09/03/2027", "16/05/2027", "2027-06-06"};
  // Cutting is separate from reading dates: the pieces keep the form they were typed in, and
  // checking them is left to `iso`.
  QCOMPARE(reglages::pieces("09/03/2027\n16/05/2027\n2027-06-06"), attendu);
  QCOMPARE(reglages::pieces("09/03/2027, 16/05/2027,2027-06-06"), attendu);
  // Semicolons separate as well, outer spaces are removed, and empty pieces from blank lines or a
  // final line break disappear.
  QCOMPARE(reglages::pieces(" 09/03/2027 ;16/05/2027;\n\n  2027-06-06  \n"), attendu);
  // Nothing but separators gives no piece at all, which is how an empty field comes to mean no
  // holidays.
  QVERIFY(reglages::pieces("  \n ,; ").isEmpty());
  QCOMPARE(reglages::jjmmaaaa(QDate(2027, 3, 9)), QStringLiteral("09/03/2027"));
  // The pair is hour then minute, each padded to two digits: 8 and 5 give "08:05".
  QCOMPARE(reglages::texteHeure(std::pair<qint64, qint64>{8, 5}), QStringLiteral("08:05"));
  QCOMPARE(reglages::texteHeure(std::nullopt), QStringLiteral("—"));
}

void TestAdministrationReglages::entreprise()
{
  Banc b(*serveur, {1280, 900});
  auto* e = b.pousser<ReglagesEntreprise>([](QWidget* p) { return new ReglagesEntreprise(p); });
  QTRY_VERIFY(charge(e));
  QCOMPARE(e->champ("entreprise_nom")->texte(), QStringLiteral("Atelier Zitouna Signalétique"));
  // A detail absent from the settings shows empty.
  QCOMPARE(e->champ("entreprise_site")->texte(), QString());
  e->champ("entreprise_nom")->ligne()->selectAll();
  // Spaces at both ends and two in the middle, to tell trimming from collapsing: the body below
  // loses the outer ones and keeps the double space inside.
  taper(e->champ("entreprise_nom")->ligne(), QStringLiteral("  Atelier  Zitouna "));
  QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("enregistrerEntreprise")), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Coordonnées enregistrées."));
  const auto patchs = requetes(*serveur, "PATCH", "admin/parametres/");
  QCOMPARE(patchs.size(), size_t{1});
  // The six details go out together, changed or not, and an empty one is sent as an empty text.
  // The holidays are not among them, so saving here leaves them alone.
  QCOMPARE(
      patchs[0].corps,
      QByteArray(
          R"({"entreprise_nom":"Atelier  Zitouna","entreprise_adresse":"12 rue de l’Artisanat, 2035 Charguia",)"
          R"("entreprise_telephone":"+216 71 000 000","entreprise_email":"contact@zitouna.example",)"
          R"("entreprise_site":"","entreprise_matricule_fiscal":"1234567/A/M/000"})"));
  // The answer does not refill the fields; saving does not reload.
  QCOMPARE(e->champ("entreprise_nom")->texte(), QStringLiteral("  Atelier  Zitouna "));
  QCOMPARE(requetes(*serveur, "GET", "admin/parametres/").size(), size_t{2}); // details and holidays
  // Centred 720 px wide.
  QCOMPARE(e->findChild<Section*>(QStringLiteral("sectionEntreprise"))->width(), 720);
}

void TestAdministrationReglages::entrepriseEchecs()
{
  // One scripted entry answers one request: the first load fails, and the retry gets the server's
  // normal answer.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/admin/parametres/", "statut": 500}])"));
  Banc b(*serveur, {420, 800});
  auto* e = b.pousser<ReglagesEntreprise>([](QWidget* p) { return new ReglagesEntreprise(p); });
  ErreurChargement* erreur = nullptr;
  QTRY_VERIFY((erreur = e->findChild<ErreurChargement*>()) && erreur->isVisible());
  // The holidays panel is created only once the details have loaded, so a failed load leaves it
  // null.
  QVERIFY(!e->joursFeries());
  // The retry button is found by its text among the buttons of the error panel.
  for (QPushButton* p : erreur->findChildren<QPushButton*>())
    if (p->text() == QStringLiteral("Réessayer"))
      QTest::mouseClick(p, Qt::LeftButton);
  QTRY_VERIFY(charge(e));
  auto* defilement = e->findChild<QScrollArea*>(QStringLiteral("defilementEntreprise"));
  // In a narrow window the section follows the visible width less 32 px instead of its 720 px: a
  // viewport of 420 would give 388.
  QCOMPARE(e->findChild<Section*>(QStringLiteral("sectionEntreprise"))->width(),
           defilement->viewport()->width() - 32);
  // A refused save keeps what was typed and gives the button back.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/parametres/", "statut": 400, "json": {"detail": "Adresse trop longue."}}])"));
  // Adds to the loaded address, so the check below can tell the typed ending from a field filled
  // again.
  taper(e->champ("entreprise_adresse")->ligne(), QStringLiteral(" bis"));
  QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("enregistrerEntreprise")), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Adresse trop longue."));
  QVERIFY(e->champ("entreprise_adresse")->texte().endsWith(QStringLiteral(" bis")));
  QVERIFY(e->findChild<QPushButton*>(QStringLiteral("enregistrerEntreprise"))->isEnabled());
}

void TestAdministrationReglages::joursFeries_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<QByteArray>("corps"); // empty: refused
  QTest::addColumn<QString>("message");
  // Three forms and a blank line. "9/3/2027" and "09/03/2027" both become 2027-03-09, and the
  // repeat is sent as typed, in the typed order.
  QTest::newRow("one per line, mixed forms, a repeat kept")
      << "9/3/2027\n\n 2027-05-16 \n09/03/2027"
      << QByteArray(R"({"jours_feries":["2027-03-09","2027-05-16","2027-03-09"]})")
      << "Jours fériés enregistrés.";
  QTest::newRow("commas and semicolons, not sorted")
      << "16/05/2027, 9/3/2027; 06/06/2027"
      << QByteArray(R"({"jours_feries":["2027-05-16","2027-03-09","2027-06-06"]})")
      << "Jours fériés enregistrés.";
  // White space alone is a valid entry: it sends an empty list, which removes the holidays, rather
  // than an error.
  QTest::newRow("empty clears") << "  \n " << QByteArray(R"({"jours_feries":[]})")
                                << "Jours fériés enregistrés.";
  // One bad date stops the whole save, so the valid dates before and after it are not sent either.
  // The message quotes the piece without its spaces.
  QTest::newRow("31 February named, later dates not saved")
      << "09/03/2027\n 31/02/2027 \n16/05/2027" << QByteArray()
      << "Date invalide : « 31/02/2027 » (JJ/MM/AAAA).";
  QTest::newRow("month 13") << "15/13/2027" << QByteArray() << "Date invalide : « 15/13/2027 » (JJ/MM/AAAA).";
}
void TestAdministrationReglages::joursFeries()
{
  QFETCH(QString, texte);
  QFETCH(QByteArray, corps);
  // This local name hides the helper `message`, which is why the call below is written
  // `banc::message`.
  QFETCH(QString, message);
  Banc b(*serveur, {1280, 900});
  auto* e = b.pousser<ReglagesEntreprise>([](QWidget* p) { return new ReglagesEntreprise(p); });
  QTRY_VERIFY(charge(e));
  ChampTexte* champ = e->joursFeries()->champ();
  // A stored entry that is no date is not shown.
  QCOMPARE(champ->texte(), QStringLiteral("09/03/2027\n16/05/2027"));
  // Sets the whole text at once, line breaks included, instead of typing it.
  champ->definirTexte(texte);
  QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("enregistrerJoursFeries")), Qt::LeftButton);
  QTRY_COMPARE(banc::message(b.fenetre.get()), message);
  const auto patchs = requetes(*serveur, "PATCH", "admin/parametres/");
  if (corps.isEmpty()) {
    QVERIFY(messageErreur(b.fenetre.get()));
    QVERIFY(patchs.empty());
    // A refused text stays exactly as entered, so the one wrong date can be corrected in place.
    QCOMPARE(champ->texte(), texte);
    return;
  }
  QCOMPARE(patchs.size(), size_t{1});
  QCOMPARE(patchs[0].corps, corps);
}

void TestAdministrationReglages::joursFeriesRemplacesParLaReponse()
{
  Banc b(*serveur, {1280, 900});
  auto* e = b.pousser<ReglagesEntreprise>([](QWidget* p) { return new ReglagesEntreprise(p); });
  QTRY_VERIFY(charge(e));
  // Scripted after both loads, so it answers the save. It differs from what will be typed in order
  // and form, and adds an entry that is no date.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/parametres/", "json": {"jours_feries": ["2027-06-06", "2027-03-10T00:00:00+01:00", "x"]}}])"));
  ChampTexte* champ = e->joursFeries()->champ();
  champ->definirTexte(QStringLiteral("10/03/2027\n6/6/2027"));
  QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("enregistrerJoursFeries")), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Jours fériés enregistrés."));
  // What the server kept, in its order and form.
  QCOMPARE(champ->texte(), QStringLiteral("06/06/2027\n10/03/2027"));
  // A failed save keeps the text.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/admin/parametres/", "statut": 503}])"));
  champ->definirTexte(QStringLiteral("01/01/2028"));
  QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("enregistrerJoursFeries")), Qt::LeftButton);
  // The scripted 503 has no `detail`, so a general message is shown in its place.
  QTRY_COMPARE(message(b.fenetre.get()),
               QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
  QCOMPARE(champ->texte(), QStringLiteral("01/01/2028"));
  // The button comes back after the failure, so the same text can be sent again.
  QVERIFY(e->findChild<QPushButton*>(QStringLiteral("enregistrerJoursFeries"))->isEnabled());
}

void TestAdministrationReglages::joursFeriesNonCharges()
{
  // The details load; the holidays panel's own load fails.
  serveur->scripter(QByteArray(R"([{"chemin": "/api/v1/admin/parametres/", "json": {"entreprise_nom": "A"}},
                                   {"chemin": "/api/v1/admin/parametres/", "statut": 503}])"));
  // Both panels read the same path. The entries are used in the order of the requests: the first
  // goes to the details, the 503 to the holidays panel they create.
  Banc b(*serveur, {1280, 900});
  auto* e = b.pousser<ReglagesEntreprise>([](QWidget* p) { return new ReglagesEntreprise(p); });
  // Waits for the panel itself, because `charge` also asks for its load, which fails here and
  // would never let the wait succeed.
  QTRY_VERIFY(e->joursFeries());
  QTRY_COMPARE(message(b.fenetre.get()),
               QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
  QVERIFY(!e->joursFeries()->charge());
  // The panel stays in its waiting state and hides its field, so an empty text cannot be saved
  // over holidays that were not read.
  QVERIFY(e->joursFeries()->findChild<QWidget*>(QStringLiteral("chargementJoursFeries"))->isVisible());
  QVERIFY(!e->joursFeries()->champ()->isVisible());
  // The failure stays within the panel: the details above it are filled.
  QCOMPARE(e->champ("entreprise_nom")->texte(), QStringLiteral("A"));
}

void TestAdministrationReglages::captures_data()
{
  QTest::addColumn<QSize>("taille");
  QTest::addColumn<QString>("nom");
  QTest::newRow("bureau") << QSize(1280, 1000) << "bureau";
  QTest::newRow("etroit") << QSize(420, 1400) << "etroit";
}
void TestAdministrationReglages::captures()
{
  QFETCH(QSize, taille);
  QFETCH(QString, nom);
  Banc b(*serveur, taille);
  // One screen goes through three views, so each row also covers the change of view by the chips.
  EcranAdministration* e = b.ouvrir(VueAdmin::appareils);
  QVERIFY(e);
  QTRY_VERIFY(charge(qobject_cast<admin::_Appareils*>(e->corps())));
  QTest::qWait(50);
  QVERIFY(!capturer(b.fenetre.get(), QStringLiteral("admin_appareils_") + nom).isEmpty());
  QTest::mouseClick(e->puce(VueAdmin::entreprise), Qt::LeftButton);
  // The screen's body is another widget after the click, so it is asked for again and cast to the
  // new view's type.
  QTRY_VERIFY(charge(qobject_cast<ReglagesEntreprise*>(e->corps())));
  QTest::qWait(50);
  QVERIFY(!capturer(b.fenetre.get(), QStringLiteral("admin_entreprise_") + nom).isEmpty());
  QTest::mouseClick(e->puce(VueAdmin::couts), Qt::LeftButton);
  QTest::qWait(50);
  QVERIFY(!capturer(b.fenetre.get(), QStringLiteral("admin_couts_") + nom).isEmpty());
}

// Provides `main` and the QApplication; the include that follows brings in the moc code of the
// class declared above.
QTEST_MAIN(TestAdministrationReglages)
#include "test_administration_reglages.moc"
