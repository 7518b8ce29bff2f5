// Validation of the work-order form, and its save against the local server: the bodies sent, and a
// retry after a failure part-way that creates nothing twice.
#include "api/tenzal.h"
#include "ecrans/formulaire/formulaire_travail_enregistrement.h"
#include "support/attente.h"
#include "support/fuseau.h"
#include "support/serveur_test.h"

#include <QTest>

using namespace formulaire;

namespace {

// Travail::json reads the tree while the temporary Document is alive; the Document is destroyed
// when the return statement ends, so the job is built before that.
Travail travail(const QByteArray& texte)
{
  return Travail::json(json::Document::analyser(texte).racine());
}

// Shared fixture: job 50 with point of sale 3 and element 8 placed in it. It serves as the answer
// to creates and PATCHes and as the saved state in modificationEtReprise(), so its ids reappear in
// the scripted paths and its values decide what counts as a change.
const QByteArray _travailEnregistre =
    "{\"id\":50,\"reference\":\"T-50\",\"titre\":\"Vitrine\",\"statut\":\"brief\",\"type_travail\":"
    "\"habillage_pdv\","
    "\"par_point_de_vente\":true,\"client\":{\"id\":1,\"nom\":\"Atlas\"},\"priorite\":0,"
    "\"photos_rapport\":\"avant_apres\",\"points_de_vente\":[{\"id\":3,\"nom\":\"Sfax\"}],"
    "\"elements\":[{\"id\":8,\"designation\":\"Vitrophanie\",\"largeur_cm\":120,\"hauteur_cm\":80,"
    "\"quantite\":2,"
    "\"point_de_vente\":3}]}";

// Builds an element draft from text as a user would type it. An empty width or height means not
// given, while the quantity defaults to "1" so that a test about something else is not refused for
// it.
std::shared_ptr<Brouillon> element(const QString& designation, const QString& l = {}, const QString& h = {},
                                   const QString& q = QStringLiteral("1"))
{
  auto b = std::make_shared<Brouillon>();
  b->designation = designation;
  b->largeur = l;
  b->hauteur = h;
  b->quantite = q;
  return b;
}

// Smallest state the save tests start from: the request right, a client and a title. It sets no
// saved job in `o`, which is what separates a create from a change in these tests.
EtatFormulaire nouveau()
{
  EtatFormulaire f;
  f.droits.demande = true;
  f.saisie.client = 1;
  f.saisie.titre = QStringLiteral("Vitrine");
  return f;
}

QString corps(const RequeteRecue& r)
{
  return QString::fromUtf8(r.corps);
}

// Turns each request into one comparable line: verb, path after the first "/v1/", body. A PATCH on
// /api/v1/travaux/50/ becomes "PATCH travaux/50/ {...}", so a whole save is checked in order with
// one QCOMPARE.
QStringList decrire(const std::vector<RequeteRecue>& requetes)
{
  QStringList l;
  for (const auto& r : requetes)
    l << r.methode + u' ' + r.chemin.section(QStringLiteral("/v1/"), 1) + u' ' + corps(r);
  return l;
}

} // namespace

// Drives the form's logic without a window: a test fills an EtatFormulaire, scripts the server's
// answers, runs an Enregistrement to its end with attendre() and compares the requests the server
// recorded. One server and one client serve the whole class, and init() wipes what the previous
// test scripted and recorded.
class TestFormulaireEnregistrement : public QObject {
  Q_OBJECT

  std::unique_ptr<ServeurTest> serveur;
  // Declared before tenzal, which is built on a reference to it: members are destroyed in reverse
  // order, so tenzal goes first and the server last.
  std::unique_ptr<ClientApi> client;
  std::unique_ptr<Tenzal> tenzal;

private Q_SLOTS:
  void initTestCase()
  {
    // Set before anything else so that local QDateTime values in the tests have a known offset;
    // datePoseEnUtc() depends on it.
    fixerFuseau("Asia/Kolkata"); // +05:30 all year
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    client = std::make_unique<ClientApi>(serveur->adresse());
    // The token is set directly, so no sign-in request is made or recorded.
    client->jeton = QStringLiteral("jeton-test");
    tenzal = std::make_unique<Tenzal>(*client);
  }
  // Qt Test runs this before each test function and each data row. The exact request counts below
  // depend on it, since requests left from an earlier row would be added to them.
  void init() { serveur->reinitialiser(); }

  void verification_data();
  void verification();
  void creation();
  void creationIllisible();
  void devisEnvoyeIllisible();
  void modificationEtReprise();
  void datePoseEnUtc_data();
  void datePoseEnUtc();
};

void TestFormulaireEnregistrement::verification_data()
{
  // `cas` selects the state built by the switch in verification(); the two lists must stay in
  // step.
  QTest::addColumn<int>("cas");
  QTest::addColumn<QString>("message");
  // This state lacks both the client and the title, and the client's message is expected: the
  // client is checked first.
  QTest::newRow("sans client") << 0 << QStringLiteral("Choisissez le client.");
  QTest::newRow("titre vide") << 1 << QStringLiteral("Indiquez le titre du travail.");
  QTest::newRow("second point sans nom")
      << 2 << QStringLiteral("Donnez un nom au point de vente 2 (ou supprimez-le).");
  QTest::newRow("largeur seule")
      << 3
      << QStringLiteral(
             "« Bâche » : indiquez la largeur et la hauteur en cm (ou laissez-les vides jusqu’au brief).");
  QTest::newRow("quantité décimale") << 4 << QStringLiteral("« Bâche » : la quantité doit être au moins 1.");
  QTest::newRow("désignation dans le point")
      << 5
      << QStringLiteral(
             "Donnez une désignation à l’élément 2 du point de vente « Tunis » (ou supprimez-le).");
  QTest::newRow("montant illisible") << 6 << QStringLiteral("Montant du devis illisible.");
  // An empty message means the form is accepted: an element may have no dimensions at all, whereas
  // a width without a height is refused.
  QTest::newRow("sans dimensions : accepté") << 7 << QString();
}

// Calls verifier() directly on a state with one thing wrong, without touching the server. The
// comparison is on the full text, so the numbering and the quoted names are checked too.
void TestFormulaireEnregistrement::verification()
{
  QFETCH(int, cas);
  QFETCH(QString, message);
  EtatFormulaire f = nouveau();
  auto point = [](const QString& nom) {
    auto p = std::make_shared<BrouillonPdv>();
    p->nom = nom;
    return p;
  };
  switch (cas) {
  case 0:
    f.saisie.client.reset();
    f.saisie.titre.clear();
    break;
  case 1:
    // Blanks alone count as an empty title.
    f.saisie.titre = QStringLiteral("  ");
    break;
  case 2:
    f.points = {point(QStringLiteral("Sfax")), point(QStringLiteral(" "))};
    // The first point's element has no designation either, yet the message expected is about the
    // name of point 2: point names are checked before the elements inside the points.
    f.points[0]->elements = {element(QString())};
    break;
  case 3:
    f.elements = {element(QStringLiteral("Bâche"), QStringLiteral("120"))};
    break;
  case 4:
    // A decimal quantity gets the same message as one below 1, since a quantity must be a whole
    // number.
    f.elements = {element(QStringLiteral("Bâche"), {}, {}, QStringLiteral("2,5"))};
    break;
  case 5:
    f.points = {point(QStringLiteral("Tunis"))};
    // The faulty element is at index 1 and the message says 2: elements are numbered from 1 within
    // their point.
    f.points[0]->elements = {element(QStringLiteral("A")), element(QString())};
    break;
  case 6:
    f.saisie.devisMontant = QStringLiteral("douze");
    break;
  case 7:
    f.elements = {element(QStringLiteral("Bâche"))};
    break;
  }
  QCOMPARE(verifier(f), message);
}

void TestFormulaireEnregistrement::creation()
{
  EtatFormulaire f = nouveau();
  f.saisie.type = QStringLiteral("habillage_pdv");
  auto p = std::make_shared<BrouillonPdv>();
  p->nom = QStringLiteral("Sfax");
  p->elements = {element(QStringLiteral("Vitrophanie"), QStringLiteral("120"), QStringLiteral("80"))};
  f.points = {p};
  f.elements = {element(QStringLiteral("Hors point"))}; // not sent for a job by point of sale
  // "corps" holds the answer's raw text, so the job's JSON has to be written as a JSON string.
  // Ecrit adds the quotes and escapes the inner ones; pasting the bytes in would break the script.
  const QByteArray reponse = "[{\"chemin\":\".*/travaux/\",\"statut\":201,\"corps\":" +
                             json::Ecrit(QString::fromUtf8(_travailEnregistre)).enTexte() + "}]";
  serveur->scripter(reponse);
  Enregistrement e;
  // The first flag puts "sans_devis":true in the body. The second, false here, asks for the
  // quote-sent step after the create, as devisEnvoyeIllisible() does.
  const Travail t = attendre(e.creer(*tenzal, f, true, false));
  // The reference exists nowhere in the form, so it proves that the returned job was read from the
  // answer.
  QCOMPARE(t.reference, QStringLiteral("T-50"));
  const auto r = serveur->requetes();
  QCOMPARE(r.size(), std::size_t(1));
  // Compared as text, so key order counts as well as values. The typed "120" leaves as the string
  // "120.0", the quantity as the number 1, unset choices as null, and there is no top-level
  // "elements" key because the job is split by point of sale.
  QCOMPARE(
      corps(r[0]),
      QStringLiteral("{\"titre\":\"Vitrine\",\"client\":1,\"type_travail\":\"habillage_pdv\",\"priorite\":0,"
                     "\"description\":\"\",\"pose_requise\":false,\"lieu_pose\":\"\",\"poseurs\":[],"
                     "\"vehicule\":\"\",\"instructions_pose\":\"\",\"photos_rapport\":\"avant_apres\","
                     "\"repartir_laizes\":false,\"points_de_vente\":[{\"nom\":\"Sfax\",\"adresse\":\"\","
                     "\"contact\":\"\",\"magasin\":null,\"elements\":[{\"designation\":\"Vitrophanie\","
                     "\"largeur_cm\":\"120.0\",\"hauteur_cm\":\"80.0\",\"quantite\":1,\"type_matiere\":null,"
                     "\"type_plaque\":null,\"epaisseur_plaque_mm\":null,\"machine\":null,\"finitions\":[],"
                     "\"sous_traitee\":false,\"finitions_sous_traitees\":[],\"sous_traitant\":null,"
                     "\"notes\":\"\"}]}],\"sans_devis\":true}"));
}

// An accepted create whose answer cannot be read is never sent again, whatever the caller does.
void TestFormulaireEnregistrement::creationIllisible()
{
  EtatFormulaire f = nouveau();
  // The status says created, but the body stops at {"id": 9 without its closing brace, so it
  // cannot be parsed.
  serveur->scripter(QByteArray("[{\"chemin\":\".*/travaux/\",\"statut\":201,\"corps\":\"{\\\"id\\\": 9\"}]"));
  Enregistrement e;
  QVERIFY_THROWS_EXCEPTION(TravailIllisible, attendre(e.creer(*tenzal, f, false, true)));
  // This flag is how the caller learns that the job exists on the server although no job could be
  // returned.
  QVERIFY(e.enregistreSansFiche);
  // The same Enregistrement must be used again: it carries the knowledge of the first create, and
  // the second call throws from that without sending a request.
  QVERIFY_THROWS_EXCEPTION(TravailIllisible, attendre(e.creer(*tenzal, f, false, true)));
  const QStringList r = decrire(serveur->requetes());
  QCOMPARE(r.size(), 1); // neither a second create nor the quote-sent step without a job
  QVERIFY(r[0].startsWith(QStringLiteral("POST travaux/ ")));
}

// The quote-sent step was done when its answer is unreadable: the created job stands for it.
void TestFormulaireEnregistrement::devisEnvoyeIllisible()
{
  EtatFormulaire f = nouveau();
  // The create is answered with a readable job, then the transition with "<html>", which is not
  // JSON. creer() is expected to return normally with the job from the first answer.
  const QByteArray script = "[{\"chemin\":\".*/travaux/\",\"statut\":201,\"corps\":" +
                            json::Ecrit(QString::fromUtf8(_travailEnregistre)).enTexte() +
                            "},{\"chemin\":\".*/transitions/envoyer_devis/\",\"corps\":\"<html>\"}]";
  serveur->scripter(script);
  Enregistrement e;
  const Travail t = attendre(e.creer(*tenzal, f, false, true));
  QCOMPARE(t.id, qint64(50));
  QCOMPARE(t.reference, QStringLiteral("T-50"));
  // Both steps reached the server; the unreadable second answer led to no repeat.
  QCOMPARE(serveur->requetes().size(), std::size_t(2));
}

void TestFormulaireEnregistrement::modificationEtReprise()
{
  // Must outlive the form state, since f.o points to it and the differences are worked out against
  // it.
  const Travail o = travail(_travailEnregistre);
  EtatFormulaire f;
  f.o = &o;
  f.droits.demande = true;
  f.saisie = Saisie::depuis(o);
  auto sfax = std::make_shared<BrouillonPdv>(o.points_de_vente[0]);
  // Drafts built from saved elements stay tied to them, which is why the save sends a PATCH to
  // elements/8/ and not a POST.
  for (const ElementTravail& el : o.elementsDe(3))
    sfax->elements.push_back(std::make_shared<Brouillon>(el));
  // Built without a saved point, so this one is new and has to be created before its two elements
  // can name it.
  auto tunis = std::make_shared<BrouillonPdv>();
  tunis->nom = QStringLiteral("Tunis");
  tunis->elements = {element(QStringLiteral("Kakémono")), element(QStringLiteral("Totem"))};
  f.points = {sfax, tunis};
  f.saisie.titre = QStringLiteral("Vitrine été");
  // The saved quantity is 2, so this one field makes up the element's whole PATCH.
  sfax->elements[0]->quantite = QStringLiteral("3");

  // No change: nothing is sent.
  {
    // Copying the state copies shared pointers, so sfax and its changed element would still be
    // shared. The points are therefore replaced by a fresh one instead of being edited, which
    // leaves `f` intact for the save below.
    EtatFormulaire inchange = f;
    inchange.saisie = Saisie::depuis(o);
    inchange.points = {std::make_shared<BrouillonPdv>(o.points_de_vente[0])};
    QCOMPARE(differences(inchange).enTexte(), QByteArray("{}"));
  }

  // The second element of the new point fails: the job, the point and its first element are saved.
  const QByteArray script =
      "[{\"chemin\":\".*/travaux/50/\",\"json\":" + _travailEnregistre +
      "},{\"chemin\":\".*/elements/8/\",\"json\":{\"id\":8},\"repeter\":true},"
      "{\"chemin\":\".*/travaux/50/points-de-vente/\",\"statut\":201,\"json\":{\"id\":70,"
      "\"nom\":\"Tunis\"}},{\"chemin\":\".*/travaux/50/elements/\",\"statut\":201,"
      "\"json\":{\"id\":81}},{\"chemin\":\".*/travaux/50/elements/\",\"statut\":500,"
      "\"json\":{\"detail\":\"Panne.\"}}]";
  // Two answers share the path travaux/50/elements/ and are used in turn: the first POST gets the
  // 201 with id 81, the second the 500.
  serveur->scripter(script);
  // Kept, together with `f`, for the retry: what was already created has to be remembered between
  // the two calls.
  Enregistrement e;
  bool echec = false;
  try {
    attendre(e.modifier(*tenzal, f));
  } catch (const ErreurApi&) {
    echec = true;
  }
  QVERIFY(echec);
  // The order matters: the job, its saved elements, the new point, then that point's elements. The
  // id 70 in the last two bodies comes from the answer to the point's POST, so they could not be
  // sent earlier.
  QCOMPARE(
      decrire(serveur->requetes()),
      QStringList(
          {QStringLiteral("PATCH travaux/50/ {\"titre\":\"Vitrine été\"}"),
           QStringLiteral("PATCH elements/8/ {\"quantite\":3}"),
           QStringLiteral("POST travaux/50/points-de-vente/ {\"nom\":\"Tunis\",\"adresse\":\"\","
                          "\"contact\":\"\",\"magasin\":null}"),
           QStringLiteral("POST travaux/50/elements/ {\"designation\":\"Kakémono\",\"largeur_cm\":null,"
                          "\"hauteur_cm\":null,\"quantite\":1,\"type_matiere\":null,\"type_plaque\":null,"
                          "\"epaisseur_plaque_mm\":null,\"machine\":null,\"finitions\":[],"
                          "\"sous_traitee\":false,\"finitions_sous_traitees\":[],\"sous_traitant\":null,"
                          "\"notes\":\"\",\"point_de_vente\":70}"),
           QStringLiteral("POST travaux/50/elements/ {\"designation\":\"Totem\",\"largeur_cm\":null,"
                          "\"hauteur_cm\":null,\"quantite\":1,\"type_matiere\":null,\"type_plaque\":null,"
                          "\"epaisseur_plaque_mm\":null,\"machine\":null,\"finitions\":[],"
                          "\"sous_traitee\":false,\"finitions_sous_traitees\":[],\"sous_traitant\":null,"
                          "\"notes\":\"\",\"point_de_vente\":70}")}));

  // The retry sends the changes again but creates neither the point nor the first element again.
  serveur->reinitialiser();
  // No answer is scripted for points-de-vente, because the retry must not ask for the point again.
  const QByteArray reprise = "[{\"chemin\":\".*/travaux/50/\",\"json\":" + _travailEnregistre +
                             "},{\"chemin\":\".*/elements/8/\",\"json\":{\"id\":8}},"
                             "{\"chemin\":\".*/travaux/50/elements/\",\"statut\":201,\"json\":{\"id\":82}}]";
  serveur->scripter(reprise);
  QCOMPARE(attendre(e.modifier(*tenzal, f)), qint64(0));
  const QStringList apres = decrire(serveur->requetes());
  // The count starts afresh after reinitialiser(): two PATCHes repeated plus the one element still
  // missing. "Kakémono" was created in the first attempt and is skipped.
  QCOMPARE(apres.size(), 3);
  QVERIFY(apres[0].startsWith(QStringLiteral("PATCH travaux/50/")));
  QVERIFY(apres[1].startsWith(QStringLiteral("PATCH elements/8/")));
  QVERIFY(apres[2].startsWith(QStringLiteral("POST travaux/50/elements/ {\"designation\":\"Totem\"")));
}

// The installation date and time typed in local time goes out as the UTC instant, with
// milliseconds and a final Z, on a create as on a change.
void TestFormulaireEnregistrement::datePoseEnUtc_data()
{
  QTest::addColumn<bool>("modification");
  QTest::newRow("création") << false;
  QTest::newRow("modification") << true;
}

void TestFormulaireEnregistrement::datePoseEnUtc()
{
  QFETCH(bool, modification);
  // Checks that the time zone is really in force (19800 seconds) before relying on it; otherwise a
  // wrong offset would look like a conversion error further down.
  QCOMPARE(QDateTime(QDate(2026, 3, 12), QTime(9, 42)).offsetFromUtc(), 5 * 3600 + 1800);
  const Travail o = travail("{\"id\":50,\"reference\":\"T-50\",\"titre\":\"Vitrine\",\"statut\":\"brief\","
                            "\"client\":{\"id\":1,\"nom\":\"Atlas\"},\"priorite\":0,\"pose_requise\":true,"
                            "\"lieu_pose\":\"Sfax\",\"date_pose\":\"2026-03-10T08:00:00Z\"}");
  EtatFormulaire f = nouveau();
  if (modification) {
    f.o = &o;
    f.saisie = Saisie::depuis(o);
  }
  // On a change, these two values equal the saved ones, so the date alone differs and the PATCH
  // holds a single key.
  f.saisie.pose = true;
  f.saisie.lieuPose = QStringLiteral("Sfax");
  f.saisie.datePose = QDateTime(QDate(2026, 3, 12), QTime(9, 42));
  const QByteArray script =
      modification ? "[{\"chemin\":\".*/travaux/50/\",\"json\":" + _travailEnregistre + "}]"
                   : "[{\"chemin\":\".*/travaux/\",\"statut\":201,\"json\":" + _travailEnregistre + "}]";
  serveur->scripter(script);
  Enregistrement e;
  if (modification)
    attendre(e.modifier(*tenzal, f));
  else
    attendre(e.creer(*tenzal, f, true, false));
  const auto r = serveur->requetes();
  QCOMPARE(r.size(), std::size_t(1));
  QCOMPARE(r[0].methode, modification ? QStringLiteral("PATCH") : QStringLiteral("POST"));
  const json::Document envoi = json::Document::analyser(r[0].corps);
  // 09:42 local less 5 h 30 gives 04:12 UTC on the same day.
  QCOMPARE(envoi["date_pose"].texte(), QStringLiteral("2026-03-12T04:12:00.000Z"));
  if (modification)
    QCOMPARE(corps(r[0]), QStringLiteral("{\"date_pose\":\"2026-03-12T04:12:00.000Z\"}"));
  // The saved instant read back and left untouched is not sent again.
  if (modification) {
    EtatFormulaire inchange = f;
    inchange.saisie = Saisie::depuis(o);
    QCOMPARE(differences(inchange).enTexte(), QByteArray("{}"));
    // The saved 08:00 UTC is 13:30 in local time; comparing in UTC checks the instant and not how
    // it is shown.
    QCOMPARE(inchange.saisie.datePose->toUTC(), QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC));
  }
}

QTEST_MAIN(TestFormulaireEnregistrement)
#include "test_formulaire_enregistrement.moc"
