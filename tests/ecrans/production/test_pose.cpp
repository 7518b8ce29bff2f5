// The installation page against the local server: the step panel's precedence, the header, the
// shortcuts and the "tel:" address, the information section, the report filled once, the start
// and the finish, the photo mode, and overlapping loads.
#include "socle/navigation.h"
#include "ecrans/production/pose_commun.h"
#include "ecrans/travaux/ecran_travail.h"
#include "support/dialogues_test.h"
#include "support/lanceur_test.h"
#include "widgets/bouton_pause.h"
#include "widgets/champs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A missing label gives an empty string instead of a null dereference, so a comparison with real
// text fails cleanly. Visibility is not checked here: a hidden label still gives its text, and
// present() is what proves that something shows.
QString texteDe(QWidget* racine, const QString& nom)
{
  auto* l = trouver<QLabel>(racine, nom);
  return l ? l->text() : QString();
}

// Unlike texteDe, this one counts visibility. A row that is missing or hidden gives "<absent>",
// while a shown row with no text gives an empty string, so the two cases stay distinct.
// isVisibleTo(racine) also works when racine itself is not on screen.
QString valeur(QWidget* racine, const QString& nom)
{
  auto* l = trouver<LigneValeur>(racine, nom);
  return l && l->isVisibleTo(racine) ? l->valeur()->text() : QStringLiteral("<absent>");
}

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. It must stand at global scope and
// before the first addColumn that uses the type.
Q_DECLARE_METATYPE(EcranPose::Panneau)

class TestPose : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before all the tests; a failure here stops the whole class, so no test has to check
  // the theme or the server again.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Qt Test calls this before each test function and each data row, so a job started or finished
  // by one test is back to its first state for the next.
  void init() { serveur_->reinitialiser(); }

  void panneau_data();
  void panneau();
  void enTete();
  void telephone_data();
  void telephone();
  void appelerEtItineraire();
  void adressesDuLanceur_data();
  void adressesDuLanceur();
  void infosSelonLePoint();
  void rapportRempliUneFois();
  void demarrer();
  void chargementAncienApresDemarrage();
  void demarrageNotifieMemePageFermee();
  void terminer();
  void modePhotos();
  void premierChargementEnEchec();
  void ouvrirFiche();
  void defilementGardeApresMiseAJour();
  void pauseRemplaceLeTravail();
  void captures();

private:
  // One server for the whole class. The benches take it by reference, so it has to outlive them.
  std::unique_ptr<ServeurTest> serveur_;
};

// Each row gives a job, an account, the panel expected and two independent flags. Job 12301
// appears twice: the panel follows the job's progress and is the same for both accounts, while the
// chips and the add tile depend on what the account may do.
void TestPose::panneau_data()
{
  QTest::addColumn<qint64>("travail");
  QTest::addColumn<QString>("compte");
  QTest::addColumn<EcranPose::Panneau>("attendu");
  QTest::addColumn<bool>("mode");    // the photo-mode chips show
  QTest::addColumn<bool>("ajouter"); // the add tile shows
  QTest::newRow("en cours, fin offerte") << qint64(12301) << "pose_poseur" << EcranPose::Panneau::enCours << true << true;
  QTest::newRow("en cours sans le droit") << qint64(12301) << "pose_bureau" << EcranPose::Panneau::enCours << false << false;
  QTest::newRow("démarrage offert") << qint64(12302) << "pose_poseur" << EcranPose::Panneau::demarrer << true << false;
  QTest::newRow("à facturer") << qint64(12303) << "pose_poseur" << EcranPose::Panneau::termine << false << false;
  // Start and finish are both offered: the start panel wins over the one in progress. The add tile
  // still shows, unlike in the row for 12302, which has the same panel, so the tile can't be
  // derived from the panel alone.
  QTest::newRow("démarrage et fin offerts en cours") << qint64(12304) << "pose_poseur" << EcranPose::Panneau::demarrer
                                                     << true << true;
  // A finish offered by the server is not enough for the in-progress panel: the job is at another
  // step, so the page falls to "autre".
  QTest::newRow("fin offerte hors pose") << qint64(12305) << "pose_poseur" << EcranPose::Panneau::autre << true << false;
}

// The enum and the widgets are checked separately. The four present() comparisons on the panels
// each test for presence or absence, so a second panel left visible beside the right one fails
// too.
void TestPose::panneau()
{
  QFETCH(qint64, travail);
  QFETCH(QString, compte);
  QFETCH(EcranPose::Panneau, attendu);
  QFETCH(bool, mode);
  QFETCH(bool, ajouter);
  BancStock b(*serveur_, compte);
  EcranPose* e = ouvrirPose(b, travail);
  QVERIFY(e);
  QCOMPARE(e->panneau(), attendu);
  QCOMPARE(present(e, QStringLiteral("modePhotos")), mode);
  QCOMPARE(present(e, QStringLiteral("ajouterPhoto")), ajouter);
  QCOMPARE(present(e, QStringLiteral("panneauEnCours")), attendu == EcranPose::Panneau::enCours);
  QCOMPARE(present(e, QStringLiteral("demarrerPose")), attendu == EcranPose::Panneau::demarrer);
  QCOMPARE(present(e, QStringLiteral("poseTerminee")), attendu == EcranPose::Panneau::termine);
  QCOMPARE(present(e, QStringLiteral("autreEtape")), attendu == EcranPose::Panneau::autre);
  switch (attendu) {
  case EcranPose::Panneau::termine:
    // Finished elsewhere: the delivery time, and the after photos read-only.
    QCOMPARE(texteDe(e, QStringLiteral("titreConfirmation")), QStringLiteral("Pose terminée à 16:05"));
    QCOMPARE(texteDe(e, QStringLiteral("texteConfirmation")),
             QStringLiteral("Photos et compte rendu envoyés. Walid Haddad reçoit une notification : le travail passe "
                            "« à facturer » et le justificatif de pose est prêt."));
    QVERIFY(present(e, QStringLiteral("photosFinales")));
    QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosFinales"))->titre(), QStringLiteral("photos après pose"));
    break;
  case EcranPose::Panneau::demarrer:
    // The help text belongs to the single-strip mode: it shows when avantApres() is false and is
    // absent in before/after mode. Both start rows pass here, so the expectation is computed from
    // the page rather than fixed.
    QCOMPARE(present(e, QStringLiteral("aideDemarrer")), !e->avantApres());
    break;
  case EcranPose::Panneau::autre:
    QCOMPARE(texteDe(e, QStringLiteral("texteEtape")), QStringLiteral("Ce travail est à l’étape « Impression »."));
    // The finish button lives with the in-progress panel, so it must be absent here even though
    // this row's job has a finish on offer.
    QVERIFY(!present(e, QStringLiteral("terminerPose")));
    break;
  case EcranPose::Panneau::enCours:
    // Both in-progress rows come through this case; only the installer's account gets the pause
    // button, while the banner is the same for both.
    QCOMPARE(present(e, QStringLiteral("pausePose")), compte == QLatin1String("pose_poseur"));
    QCOMPARE(texteDe(e, QStringLiteral("bannierePose")),
             QStringLiteral("● Pose en cours depuis 09:42 — Walid Haddad voit l’avancement en direct."));
    break;
  // No row expects this value. The case keeps the switch complete and fails loudly if a row ever
  // asks for it.
  case EcranPose::Panneau::aucun:
    QFAIL("no panel");
  }
}

// The title block comes from the loaded job, and the bar that stands in before loading has to be
// gone by then.
void TestPose::enTete()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  QVERIFY(!present(e, QStringLiteral("barrePose"))); // no app bar once the job shows
  QCOMPARE(texteDe(e, QStringLiteral("referencePose")), QStringLiteral("TZ-12301"));
  QCOMPARE(texteDe(e, QStringLiteral("titrePose")), QStringLiteral("Vitrophanie printemps 12301"));
  // The current user is left out of the installers.
  QCOMPARE(texteDe(e, QStringLiteral("clientPose")), QStringLiteral("Parfumerie Yasmine · avec Hédi Ben Salah"));
  // Only the fixed prefix of the tooltip is compared; the rest of its text is left free.
  QVERIFY(trouver<QLabel>(e, QStringLiteral("rendezVousPose"))->toolTip().startsWith(QStringLiteral("pose · ")));
}

// The rule behind the rows: ASCII digits and plus signs are kept in their order and everything
// else is dropped, with no attempt to understand the text.
void TestPose::telephone_data()
{
  QTest::addColumn<QString>("telephone");
  QTest::addColumn<QString>("numero");
  QTest::newRow("espaces") << "71 000 111" << "71000111";
  // The digit of the extension is kept like the others: 216, 71, 23, 45, 67 and 8 join into
  // +216712345678.
  QTest::newRow("points, tirets, parenthèses, texte") << "+216 (71) 23.45-67 poste 8" << "+216712345678";
  QTest::newRow("sans chiffre") << "-- . --" << "";
  QTest::newRow("vide") << "" << "";
  // The Arabic digits are dropped, not converted. What remains is the 1 of "x=1" and the 9 of
  // "#9", hence "19".
  QTest::newRow("chiffres arabes et caractères d’adresse") << "٧١ ; ?x=1 #9" << "19";
  // The letters, colon, brackets and slashes go, leaving 1 and +33. The plus is kept where it
  // stands, even after a digit.
  QTest::newRow("injection de schéma") << "javascript:alert(1)//+33" << "1+33";
}

void TestPose::telephone()
{
  QFETCH(QString, telephone);
  QFETCH(QString, numero);
  QCOMPARE(numeroAppel(telephone), numero);
  const QUrl adresse = adresseAppel(telephone);
  // Without a digit the address is an empty QUrl, not a bare "tel:", which lets the page leave out
  // the call button.
  if (numero.isEmpty()) {
    QVERIFY(adresse.isEmpty());
    return;
  }
  QCOMPARE(adresse.toString(), QStringLiteral("tel:") + numero);
  // Ties the two sides together: an address built by adresseAppel must also pass the launcher's
  // filter, or the call button would do nothing.
  QVERIFY(Lanceur::estPermis(adresse));
}

// Three jobs cover the shortcuts: telephone and points, a place without a telephone, and neither.
// The route button is never clicked; its address is checked through itinerairePose, the call
// button through a real click.
void TestPose::appelerEtItineraire()
{
  // Records the addresses the page asks to open, so they can be read back in ouverts. It is
  // declared before the benches so that it is in place for their whole life.
  LanceurEnregistreur lanceur;
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("appelerClient")), Qt::LeftButton);
  QCOMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts.first().toString(), QStringLiteral("tel:+216712345678"));
  QVERIFY(present(e, QStringLiteral("itinerairePose")));
  // The route follows the current point: the store's position, then the other point's address.
  QVERIFY(itinerairePose(*e->travailAffiche(), e->pointCourant())->contains(QStringLiteral("36.83")));
  e->_choisirPoint(12312);
  QVERIFY(itinerairePose(*e->travailAffiche(), e->pointCourant())->contains(QStringLiteral("Bourguiba")));

  // No digit in the telephone: no call button; the installation place still gives a route.
  BancStock b2(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* sans = ouvrirPose(b2, 12302);
  QVERIFY(sans);
  QVERIFY(!present(sans, QStringLiteral("appelerClient")));
  QVERIFY(present(sans, QStringLiteral("itinerairePose")));
  // With no current point, std::nullopt makes the route fall back on the job's own installation
  // place.
  QVERIFY(itinerairePose(*sans->travailAffiche(), std::nullopt)->contains(QStringLiteral("Charguia")));

  // Neither: no shortcuts at all.
  BancStock b3(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* rien = ouvrirPose(b3, 12307);
  QVERIFY(rien);
  QVERIFY(!present(rien, QStringLiteral("raccourcisPose")));
}

// The accepted form is narrow: the tel scheme, then an optional plus and at least one digit.
// Encoded spaces, parameters, queries and a host are all refused, as is another scheme even with a
// plain number.
void TestPose::adressesDuLanceur_data()
{
  QTest::addColumn<QString>("adresse");
  QTest::addColumn<bool>("permise");
  QTest::newRow("numéro") << "tel:+21671000111" << true;
  QTest::newRow("plus seul") << "tel:+" << false;
  QTest::newRow("vide") << "tel:" << false;
  QTest::newRow("espace") << "tel:71%20000" << false;
  QTest::newRow("paramètre") << "tel:71000;ext=2" << false;
  QTest::newRow("requête") << "tel:71000?x=1" << false;
  QTest::newRow("hôte") << "tel://evil.example/71" << false;
  QTest::newRow("autre schéma") << "sms:71000111" << false;
}

// Both functions must give the same answer for each row. estPermis could accept an address by some
// other rule, so testing estTelephone alone would not show that "sms:" is refused.
void TestPose::adressesDuLanceur()
{
  QFETCH(QString, adresse);
  QFETCH(bool, permise);
  QCOMPARE(Lanceur::estTelephone(QUrl(adresse)), permise);
  QCOMPARE(Lanceur::estPermis(QUrl(adresse)), permise);
}

// Covers the three sources of the information rows: a point with a store, a point without one, and
// a job whose points are switched off. A row with nothing to say is hidden, which valeur() reports
// as "<absent>".
void TestPose::infosSelonLePoint()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  QCOMPARE(valeur(e, QStringLiteral("infoPoint")), QStringLiteral("Yasmine Lac"));
  QCOMPARE(valeur(e, QStringLiteral("infoMagasin")), QStringLiteral("Yasmine Lac 2 · Tunis"));
  QCOMPARE(valeur(e, QStringLiteral("infoAdresse")), QStringLiteral("Rue du Lac Léman"));
  QCOMPARE(valeur(e, QStringLiteral("infoSurPlace")), QStringLiteral("M. Trabelsi"));
  // The job's own place gives way to the point's address while a point is current.
  QCOMPARE(valeur(e, QStringLiteral("infoLieu")), QStringLiteral("<absent>"));
  QCOMPARE(valeur(e, QStringLiteral("infoVehicule")), QStringLiteral("Partner 123 TU 4567"));
  QCOMPARE(valeur(e, QStringLiteral("infoAPoser")), QStringLiteral("3 Vitrophanie 120 × 80 cm"));
  QCOMPARE(valeur(e, QStringLiteral("infoMatiere")), QStringLiteral("Vinyle monomère"));
  QCOMPARE(valeur(e, QStringLiteral("infoContact")), QStringLiteral("Mme Ferchichi"));
  QCOMPARE(texteDe(e, QStringLiteral("lieuPoint")), QStringLiteral("Rue du Lac Léman · Yasmine Lac 2 · Tunis"));

  // The other point: its own elements, a quantity of 1 without a number, no store.
  QTest::mouseClick(trouver(e, QStringLiteral("point12312")), Qt::LeftButton);
  QTRY_COMPARE(e->pointCourant()->id, qint64(12312));
  // The rows are waited for separately, since the current point can change before the page shows
  // it. Once the first row is right the others are compared at once.
  QTRY_COMPARE(valeur(e, QStringLiteral("infoPoint")), QStringLiteral("Yasmine Sousse"));
  QCOMPARE(valeur(e, QStringLiteral("infoMagasin")), QStringLiteral("<absent>"));
  QCOMPARE(valeur(e, QStringLiteral("infoSurPlace")), QStringLiteral("<absent>"));
  QCOMPARE(valeur(e, QStringLiteral("infoAPoser")), QStringLiteral("Kakemono 85 × 200 cm"));
  QCOMPARE(valeur(e, QStringLiteral("infoMatiere")), QStringLiteral("<absent>"));
  QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosAvant"))->titre(), QStringLiteral("1 · photos avant pose · Yasmine Sousse"));

  // Points sent with the flag off are ignored: the job's place, every photo "apres" counts.
  BancStock b2(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* sans = ouvrirPose(b2, 12306);
  QVERIFY(sans);
  QVERIFY(sans->pointsDeVente().isEmpty());
  QVERIFY(!present(sans, QStringLiteral("choixPoint")));
  QCOMPARE(valeur(sans, QStringLiteral("infoPoint")), QStringLiteral("<absent>"));
  // With no point given, the photos are not filtered by point. The job therefore has its after
  // photos, nothing is missing and the finish button is enabled.
  QVERIFY(sans->aDesPhotosApres(std::nullopt));
  QVERIFY(sans->photosManquantes().isEmpty());
  QVERIFY(trouver<QPushButton>(sans, QStringLiteral("terminerPose"))->isEnabled());
}

// The report is copied from the job into the field on the first load only. Later loads leave the
// field alone, so text being typed survives a refresh.
void TestPose::rapportRempliUneFois()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  auto* champ = trouver<ChampTexte>(e, QStringLiteral("rapportPose"));
  QCOMPARE(champ->texte(), QStringLiteral("Vitrine côté rue posée"));
  QCOMPARE(texteDe(e, QStringLiteral("legendeRapport")), QStringLiteral("3 · compte rendu"));
  champ->zone()->setFocus();
  // Selecting everything makes the typed text replace the loaded report; otherwise the result
  // would hold both.
  champ->zone()->selectAll();
  QTest::keyClicks(champ->zone(), "Pose OK");
  // The server still has the old report, so this reload would bring it back if the field were
  // filled on each load.
  attendre(e->_charger());
  QCOMPARE(e->rapport(), QStringLiteral("Pose OK"));
  QCOMPARE(champ, trouver<ChampTexte>(e, QStringLiteral("rapportPose"))); // never rebuilt
}

void TestPose::demarrer()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  int notifications = 0;
  // The lambda counts into a local by reference, so the connection is kept to be cut on the last
  // line before the counter goes away.
  auto connexion = QObject::connect(&actualisation(), &Actualisation::notifie, [&notifications] { ++notifications; });
  EcranPose* e = ouvrirPose(b, 12302);
  QVERIFY(e);
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("demarrerPose")), Qt::LeftButton);
  QTRY_COMPARE(e->panneau(), EcranPose::Panneau::enCours);
  QCOMPARE(message(&b.fenetre), QStringLiteral("Pose démarrée : l’équipe voit l’avancement"));
  QCOMPARE(notifications, 1);
  const auto envois = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/12302/transitions/demarrer_pose/"));
  QCOMPARE(envois.size(), std::size_t(1));
  // The start sends an empty JSON object, not an empty body.
  QCOMPARE(envois.front().corps, QByteArray("{}"));
  QVERIFY(!e->occupe());
  // In mode "pose" the after strip is the only one.
  QVERIFY(!present(e, QStringLiteral("photosAvant")));
  QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosApres"))->titre(), QStringLiteral("1 · photos de pose"));
  // The step numbers follow the strips shown: with one strip the report is step 2, with before and
  // after strips it is step 3, as in rapportRempliUneFois.
  QCOMPARE(texteDe(e, QStringLiteral("legendeRapport")), QStringLiteral("2 · compte rendu"));
  QCOMPARE(texteDe(e, QStringLiteral("photosManquantes")), QStringLiteral("Ajoutez au moins une photo de pose."));
  // The message and the disabled button go together: the job has no after photo yet, so it cannot
  // be finished.
  QVERIFY(!trouver<QPushButton>(e, QStringLiteral("terminerPose"))->isEnabled());
  QObject::disconnect(connexion);
}

// A load asked before the start but answered after it must not bring back the job as it was.
void TestPose::chargementAncienApresDemarrage()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12302);
  QVERIFY(e);
  // Must be read before the click below: it is the job as it stood before the start, served later
  // as the stale answer.
  const QByteArray ancien = travailDesDonnees(12302);
  QVERIFY(!ancien.isEmpty());
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12302/\", \"delai\": 700, \"json\": ") + ancien + "}]");
  bool fini = false;
  e->_charger().then([&fini] { fini = true; });
  QTRY_COMPARE(serveur_->etatScript().enCours, 1); // the slow load is on its way
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("demarrerPose")), Qt::LeftButton);
  QTRY_COMPARE(e->panneau(), EcranPose::Panneau::enCours);
  // The slow answer has to be fully handled before the next two checks, or they would pass simply
  // because it had not arrived.
  QTRY_VERIFY(fini);
  QCOMPARE(e->panneau(), EcranPose::Panneau::enCours);
  QCOMPARE(e->travailAffiche()->statut, QStringLiteral("pose_en_cours"));

  // Two loads: the one asked last wins, whichever answers last.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12302/\", \"delai\": 700, \"json\": ") + ancien + "}]");
  bool premier = false;
  e->_charger().then([&premier] { premier = true; });
  QTRY_COMPARE(serveur_->etatScript().enCours, 1);
  // This load is asked second and answered first with the server's own state. The delayed one then
  // ends with the old job and must be dropped.
  attendre(e->_charger());
  QTRY_VERIFY(premier);
  QCOMPARE(e->travailAffiche()->statut, QStringLiteral("pose_en_cours"));
}

void TestPose::demarrageNotifieMemePageFermee()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  int notifications = 0;
  auto connexion = QObject::connect(&actualisation(), &Actualisation::notifie, [&notifications] { ++notifications; });
  EcranPose* e = ouvrirPose(b, 12302);
  QVERIFY(e);
  // The scripted answer stands in for the real transition: the same job with only its status
  // changed, sent 500 ms late so that the page can be closed in between.
  QJsonObject demarre = QJsonDocument::fromJson(travailDesDonnees(12302)).object();
  demarre[QStringLiteral("statut")] = QStringLiteral("pose_en_cours");
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12302/transitions/demarrer_pose/\", \"delai\": 500, \"json\": ") +
                     QJsonDocument(demarre).toJson(QJsonDocument::Compact) + "}]");
  // Turns null when the page is destroyed, which is how the test knows it is really gone; e must
  // not be used after that.
  QPointer<EcranPose> garde(e);
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("demarrerPose")), Qt::LeftButton);
  // Checked right after the click, without waiting: the page is busy and its button disabled at
  // once, so a second click cannot send a second start.
  QVERIFY(e->occupe());
  QVERIFY(!trouver<QPushButton>(e, QStringLiteral("demarrerPose"))->isEnabled());
  b.navigateur->depiler();
  QTRY_VERIFY(!garde);
  // The start succeeded on the server, so the other screens must hear of it although the page that
  // asked no longer exists. The message to the user, however, is not shown.
  QTRY_COMPARE(notifications, 1);
  QVERIFY(message(&b.fenetre).isEmpty());
  QObject::disconnect(connexion);
}

void TestPose::terminer()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  int notifications = 0;
  auto connexion = QObject::connect(&actualisation(), &Actualisation::notifie, [&notifications] { ++notifications; });
  EcranPose* e = ouvrirPose(b, 12306);
  QVERIFY(e);
  auto* champ = trouver<ChampTexte>(e, QStringLiteral("rapportPose"));
  // The outer spaces are there to be trimmed: the body checked below holds "Pose OK, client
  // satisfait" without them.
  champ->zone()->setPlainText(QStringLiteral("  Pose OK, client satisfait  "));
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("terminerPose")), Qt::LeftButton);
  QTRY_COMPARE(e->panneau(), EcranPose::Panneau::termine);
  const auto envois = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/12306/transitions/terminer_pose/"));
  QCOMPARE(envois.size(), std::size_t(1));
  QCOMPARE(QJsonDocument::fromJson(envois.front().corps),
           QJsonDocument::fromJson("{\"compte_rendu_pose\": \"Pose OK, client satisfait\"}"));
  QCOMPARE(notifications, 1);
  QVERIFY(texteDe(e, QStringLiteral("titreConfirmation")).startsWith(QStringLiteral("Pose terminée à ")));
  QVERIFY(!present(e, QStringLiteral("modePhotos")));

  // An empty report is sent too; a refused finish keeps the screen as it was.
  serveur_->reinitialiser();
  // The reset just above puts job 12306 back in progress, so a new page can try to finish it
  // again.
  BancStock b2(*serveur_, QStringLiteral("pose_poseur"));
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12306/transitions/terminer_pose/\", \"statut\": 400, "
                                "\"json\": {\"detail\": \"Le justificatif n’est pas prêt.\"}}]"));
  EcranPose* e2 = ouvrirPose(b2, 12306);
  QVERIFY(e2);
  trouver<ChampTexte>(e2, QStringLiteral("rapportPose"))->zone()->clear();
  QTest::mouseClick(trouver<QPushButton>(e2, QStringLiteral("terminerPose")), Qt::LeftButton);
  // The "detail" of the 400 answer is shown to the user word for word.
  QTRY_COMPARE(message(&b2.fenetre), QStringLiteral("Le justificatif n’est pas prêt."));
  QTRY_VERIFY(!e2->occupe());
  QCOMPARE(e2->panneau(), EcranPose::Panneau::enCours);
  QCOMPARE(notifications, 1); // not for a refused finish
  const auto refus = requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("travaux/12306/transitions/terminer_pose/"));
  // back() takes the latest request, whatever came before it. The report is sent as an empty
  // string, not left out.
  QCOMPARE(refus.back().corps, QByteArray("{\"compte_rendu_pose\":\"\"}"));
  QObject::disconnect(connexion);
}

// Changing the mode is saved on the server first, and the strips then follow the job that comes
// back.
void TestPose::modePhotos()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  auto* mode = trouver<BoutonsChoix<QString>>(e, QStringLiteral("modePhotos"));
  QVERIFY(mode);
  QCOMPARE(mode->choisis(), std::vector<QString>{QStringLiteral("avant_apres")});
  QTest::mouseClick(mode->puce(1), Qt::LeftButton);
  QTRY_COMPARE(e->travailAffiche()->photos_rapport, QStringLiteral("pose"));
  QTRY_VERIFY(!e->occupe());
  const auto envois = requetes(*serveur_, QStringLiteral("PATCH"), QStringLiteral("travaux/12301/"));
  QCOMPARE(envois.size(), std::size_t(1));
  // Only the changed field is sent, so the other fields of the job are not overwritten by the
  // page's copy.
  QCOMPARE(envois.front().corps, QByteArray("{\"photos_rapport\":\"pose\"}"));
  QTRY_VERIFY(!present(e, QStringLiteral("photosAvant")));
  // Without the before strip, the after strip becomes step 1 and changes its title, but keeps the
  // current point's name.
  QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosApres"))->titre(), QStringLiteral("1 · photos de pose · Yasmine Lac"));
}

void TestPose::premierChargementEnEchec()
{
  // Scripted before the page exists, because its first load must be the one that fails.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/\", \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  auto* e = b.pousser<EcranPose>([](QWidget* parent) { return new EcranPose(12301, parent); });
  QTRY_VERIFY(present(e, QStringLiteral("erreurPose")));
  QVERIFY(!e->travailAffiche());
  // The error panel's button retries the load, which this time gets the server's normal answer.
  QTest::mouseClick(trouver(e, QStringLiteral("erreurPose"))->findChild<QPushButton*>(), Qt::LeftButton);
  QTRY_VERIFY(e->travailAffiche().has_value());
  QVERIFY(!present(e, QStringLiteral("erreurPose")));
  // A later failure: a snack bar, the job stays.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/\", \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}}]"));
  // A failed load still completes, so it can be awaited. It leaves the job already shown in place
  // instead of bringing back the error panel.
  attendre(e->_charger());
  QVERIFY(e->travailAffiche().has_value());
  QCOMPARE(e->panneau(), EcranPose::Panneau::enCours);
  QVERIFY(!message(&b.fenetre).isEmpty());
}

void TestPose::ouvrirFiche()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12305);
  QVERIFY(e);
  QTest::mouseClick(trouver<QPushButton>(e, QStringLiteral("ouvrirFiche")), Qt::LeftButton);
  // The navigator's top page is a wrapper, so the screen is looked for in its contents;
  // qobject_cast gives null, and the wait goes on, until it is an EcranTravail.
  QTRY_VERIFY(qobject_cast<EcranTravail*>(static_cast<PageTenzal*>(b.navigateur->sommet())->contenu()));
  // The job sheet is pushed above the installation page and doesn't replace it, so going back
  // returns there.
  QCOMPARE(b.navigateur->profondeur(), 2);
}

void TestPose::pauseRemplaceLeTravail()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  auto* pause = trouver<BoutonPause>(e, QStringLiteral("pausePose"));
  QVERIFY(pause);
  QTest::mouseClick(pause->bouton(), Qt::LeftButton);
  QTRY_VERIFY(e->travailAffiche()->pause.has_value());
  // The page and its pause button each hold the job; both must have the paused version, or the
  // button would offer the wrong action.
  QVERIFY(pause->travail().pause.has_value());
  // A pause doesn't change the panel: a paused job still counts as in progress.
  QCOMPARE(e->panneau(), EcranPose::Panneau::enCours);
}

// An installer adding photos at the bottom of the page stays there when the page updates.
void TestPose::defilementGardeApresMiseAJour()
{
  // The low window forces the column to overflow, so that there is a position to lose.
  BancStock b(*serveur_, QStringLiteral("pose_poseur"), QSize(900, 600));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  auto* defilement = trouver<QScrollArea>(e, QStringLiteral("defilementPose"));
  QVERIFY(defilement);
  QTRY_VERIFY(defilement->verticalScrollBar()->maximum() > 200);
  // The bottom is the hardest place to keep: a scroll bar clamps its value to its range, so
  // content that shrinks even briefly during an update would pull the page up.
  defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
  const int avant = defilement->verticalScrollBar()->value();
  attendre(e->_charger());
  traiterEvenements(); // the layouts the reload asked for
  QCOMPARE(defilement->verticalScrollBar()->value(), avant);
  // Choosing a point updates the page without a reload, and must keep the position too.
  e->_choisirPoint(12311);
  traiterEvenements();
  QCOMPARE(defilement->verticalScrollBar()->value(), avant);
}

// Pictures of three states at a wide and a narrow width, for the eye: the test only requires that
// each capture was made and compares no pixels.
void TestPose::captures()
{
  for (const int largeur : {1280, 900}) {
    BancStock b(*serveur_, QStringLiteral("pose_poseur"), QSize(largeur, 1100));
    EcranPose* e = ouvrirPose(b, 12301);
    QVERIFY(e);
    QVERIFY(attendreRepos(b.client)); // thumbnails
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("pose_en_cours_%1").arg(largeur)).isEmpty());
    // The whole scrolled column, report and finish included.
    QVERIFY(!capturer(trouver(e, QStringLiteral("contenuPose")), QStringLiteral("pose_en_cours_colonne_%1").arg(largeur)).isEmpty());
    BancStock b2(*serveur_, QStringLiteral("pose_poseur"), QSize(largeur, 900));
    EcranPose* d = ouvrirPose(b2, 12302);
    QVERIFY(d);
    QVERIFY(!capturer(&b2.fenetre, QStringLiteral("pose_demarrer_%1").arg(largeur)).isEmpty());
    BancStock b3(*serveur_, QStringLiteral("pose_poseur"), QSize(largeur, 900));
    EcranPose* f = ouvrirPose(b3, 12303);
    QVERIFY(f);
    QVERIFY(attendreRepos(b3.client));
    QVERIFY(!capturer(&b3.fenetre, QStringLiteral("pose_terminee_%1").arg(largeur)).isEmpty());
  }
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp.
QTEST_MAIN(TestPose)
#include "test_pose.moc"
