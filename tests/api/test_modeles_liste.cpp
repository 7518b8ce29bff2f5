// Job summaries, the production board, tasks and the dashboard.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks the reading of job summaries and of the structures that contain them: board columns, task
// lists and the dashboard. A summary is first tested alone, with complete, sparse and invalid
// input, and then inside lists, where an unreadable summary must fail the whole container.
// Table-driven slots take their rows from the _data twin and wrap the fragment in an object before
// reading it. The time zone is the one piece of shared state, and it is set before the other slots
// run.
class TestModelesListe : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this once before the other slots, so the zone is fixed before carte() compares a
  // date with a local one.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  // A complete summary, with some values sent in a looser type than the field holds: the numeric
  // client 1234 becomes the text "1234", and the quoted amount "980.5" becomes a number.
  void carte()
  {
    const TravailCarte c = lireJson(R"({
      "id": 5, "reference": "TR-5", "titre": "Bâche", "client": 1234, "type_travail": "grand_format",
      "priorite": 1, "statut": "impression", "statut_libelle": "Impression", "numero_etape": 8,
      "date_livraison": "2026-07-01", "en_retard": false, "pose_requise": true, "date_pose": "2026-07-02T08:00:00Z",
      "machines": ["Roland", 2], "responsable": {"id": 3, "nom": "Lina"},
      "action": {"code": "imprimer", "libelle": "Imprimer"}, "devis_montant_ht": "980.5",
      "pause": {"debut": "2026-06-30T10:00:00Z", "etape": "impression"}})",
                                    TravailCarte::json);
    QCOMPARE(c.id, 5);
    QCOMPARE(c.reference, QStringLiteral("TR-5"));
    QCOMPARE(c.titre, QStringLiteral("Bâche"));
    QCOMPARE(c.client, QStringLiteral("1234"));
    QCOMPARE(c.priorite, 1);
    QCOMPARE(c.statut, QStringLiteral("impression"));
    QCOMPARE(c.statut_libelle, QStringLiteral("Impression"));
    // Comparing the optional itself checks presence and value in one step.
    QCOMPARE(c.numero_etape, std::optional<qint64>(8));
    // A date without a time is expected as a local day, while the installation date below, which
    // ends in Z, is expected in UTC.
    QCOMPARE(*c.date_livraison, local(2026, 7, 1));
    QVERIFY(!c.en_retard);
    QVERIFY(c.pose_requise);
    QCOMPARE(*c.date_pose, utc(2026, 7, 2, 8));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
    // number 2 in the list is kept as the text "2".
    QCOMPARE(c.machines, (QStringList{"Roland", "2"}));
    QCOMPARE(c.responsable->nom, QStringLiteral("Lina"));
    QCOMPARE(c.action->code, QStringLiteral("imprimer"));
    QCOMPARE(c.action->libelle, QStringLiteral("Imprimer"));
    QCOMPARE(*c.devis_montant_ht, 980.5);
    QCOMPARE(*c.pause->debut, utc(2026, 6, 30, 10));
    // Priority 1 is not urgent; tableauDeBord() expects priority 2 to be.
    QVERIFY(!c.urgent());
  }

  // Any object counts as an action, even without a code, which then reads as empty. Text and null
  // mean that there is no action, and neither throws.
  void actionEnAttente_data()
  {
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("presente");
    QTest::addColumn<QString>("code");
    QTest::newRow("objet") << QByteArray(R"({"code": "valider", "libelle": "Valider"})") << true << "valider";
    QTest::newRow("objet sans code") << QByteArray(R"({"libelle": "Valider"})") << true << "";
    QTest::newRow("code en nombre") << QByteArray(R"({"code": 4})") << true << "4";
    QTest::newRow("texte") << QByteArray(R"("valider")") << false << "";
    QTest::newRow("null") << QByteArray("null") << false << "";
  }
  void actionEnAttente()
  {
    QFETCH(QByteArray, action);
    QFETCH(bool, presente);
    QFETCH(QString, code);
    const TravailCarte c = lireJson("{\"id\": 1, \"action\": " + action + "}", TravailCarte::json);
    QCOMPARE(c.action.has_value(), presente);
    // Rows without an action stop at the presence check, so their code column is only a filler.
    if (c.action)
      QCOMPARE(c.action->code, code);
  }

  // Values of the wrong shape are dropped here: the text "Roland" does not become a one-item list,
  // and the text "Lina" does not become a person.
  void carteParDefaut()
  {
    const TravailCarte c = lireJson(
        R"({"id": 1, "client": null, "machines": "Roland", "responsable": "Lina"})", TravailCarte::json);
    QVERIFY(c.client.isEmpty());
    QVERIFY(c.machines.isEmpty());
    QVERIFY(!c.responsable);
    QVERIFY(!c.pause);
    QVERIFY(!c.numero_etape);
  }

  // These fields are strict where others are lenient: type_travail refuses a number although
  // client accepts one, and step 3.0 is refused for its decimal form. A person sent as an object
  // must have an id, whereas a person sent as text is ignored.
  void carteEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"titre": "x"})");
    QTest::newRow("type en nombre") << QByteArray(R"({"id": 1, "type_travail": 1})");
    QTest::newRow("priorité en texte") << QByteArray(R"({"id": 1, "priorite": "2"})");
    QTest::newRow("étape décimale") << QByteArray(R"({"id": 1, "numero_etape": 3.0})");
    QTest::newRow("statut en nombre") << QByteArray(R"({"id": 1, "statut": 3})");
    QTest::newRow("responsable sans id") << QByteArray(R"({"id": 1, "responsable": {"nom": "Lina"}})");
  }
  void carteEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, TravailCarte::json));
  }

  // The null entry is skipped, so three entries give two summaries, still in the order 3 then 1.
  // The second part checks that an entry with a bad id is not skipped in the same way.
  void colonne()
  {
    const ColonneProduction c =
        lireJson(R"({"nom": "Impression", "role": "Imprimeurs", "travaux": [{"id": 3}, null, {"id": 1}]})",
                 ColonneProduction::json);
    QCOMPARE(c.nom, QStringLiteral("Impression"));
    QCOMPARE(c.role, QStringLiteral("Imprimeurs"));
    QCOMPARE(c.travaux.size(), 2);
    QCOMPARE(c.travaux[0].id, 3);
    QCOMPARE(c.travaux[1].id, 1);
    // One bad summary fails the whole board.
    QVERIFY_THROWS_EXCEPTION(
        json::ErreurLecture,
        lireJson(
            R"([{"nom": "A", "travaux": [{"id": 1}]}, {"nom": "B", "travaux": [{"id": 2}, {"id": "3"}]}])",
            [](const json::Valeur& v) { return liste(v, ColonneProduction::json); }));
  }

  // Reading is lenient about the lists but strict about their entries. The object under en_cours
  // is not a list and gives an empty one, as a missing key does, while the id 1.5 inside a list
  // throws.
  void taches()
  {
    const Taches t =
        lireJson(R"({"a_faire": [{"id": 1}], "en_cours": {"id": 2}, "fait": [{"id": 3}, {"id": 4}],
                                  "conges_a_approuver": [{"id": 70, "statut": "en_attente"}]})",
                 Taches::json);
    QCOMPARE(t.a_faire.size(), 1);
    QVERIFY(t.en_cours.isEmpty());
    QCOMPARE(t.fait.size(), 2);
    QCOMPARE(t.conges_a_approuver.size(), 1);
    QVERIFY(t.conges_a_approuver[0].enAttente());
    const Taches vide = lireJson("{}", Taches::json);
    QVERIFY(vide.a_faire.isEmpty() && vide.fait.isEmpty() && vide.conges_a_approuver.isEmpty());
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"fait": [{"id": 1.5}]})", Taches::json));
  }

  void tableauDeBord()
  {
    const TableauDeBord t = lireJson(R"({
      "indicateurs": {"en_cours": 12, "en_retard": 2, "a_approuver": 3, "a_facturer": 4, "devis_en_attente": 5,
                      "lancements_a_approuver": 6, "briefs_a_approuver": 7},
      "etapes": [{"numero": 1, "nom": "Demande", "nombre": 4}, {"numero": 2, "nom": 2}, "x"],
      "prioritaires": [{"id": 8, "priorite": 2, "numero_etape": 3}],
      "alertes_stock": [{"id": 40, "designation": "Vinyle", "etat": "sous_seuil"}],
      "machines": [{"id": 4, "nom": "Roland VG3"}],
      "montants": {"a_facturer_ht": "12500.750", "devis_en_attente_ht": 99},
      "absents": [{"id": 70}], "conges_a_approuver": 2})",
                                     TableauDeBord::json);
    // The seven counters have different values, so two keys swapped in the reader would show up
    // here.
    QCOMPARE(t.indicateurs.en_cours, 12);
    QCOMPARE(t.indicateurs.en_retard, 2);
    QCOMPARE(t.indicateurs.a_approuver, 3);
    QCOMPARE(t.indicateurs.a_facturer, 4);
    QCOMPARE(t.indicateurs.devis_en_attente, 5);
    QCOMPARE(t.indicateurs.lancements_a_approuver, 6);
    QCOMPARE(t.indicateurs.briefs_a_approuver, 7);
    // The text "x" is not an object and is dropped, leaving two steps out of three. The second has
    // no count, which reads as 0, and its numeric name becomes "2".
    QCOMPARE(t.etapes.size(), 2);
    QCOMPARE(t.etapes[0].numero, 1);
    QCOMPARE(t.etapes[0].nom, QStringLiteral("Demande"));
    QCOMPARE(t.etapes[0].nombre, 4);
    QCOMPARE(t.etapes[1].nom, QStringLiteral("2"));
    QCOMPARE(t.etapes[1].nombre, 0);
    QVERIFY(t.prioritaires[0].urgent());
    QCOMPARE(t.alertes_stock[0].etat, QStringLiteral("sous_seuil"));
    // The machine was sent without a short name, so its full name takes that place.
    QCOMPARE(t.machines[0].nom_court, QStringLiteral("Roland VG3"));
    QVERIFY(t.avecMontants);
    QCOMPARE(*t.a_facturer_ht, 12500.75);
    QCOMPARE(t.absents.size(), 1);
    // Here this key holds a count, while in Taches the same name holds a list of leave requests.
    QCOMPARE(t.conges_a_approuver, 2);
  }

  // avecMontants tells whether an object was sent, not whether an amount could be read: {} and an
  // unreadable amount both give true with no value. A number or null in its place counts as not
  // sent and does not throw.
  void montants_data()
  {
    QTest::addColumn<QByteArray>("montants");
    QTest::addColumn<bool>("avec");
    QTest::addColumn<bool>("montant");
    QTest::newRow("absent") << QByteArray() << false << false;
    QTest::newRow("objet vide") << QByteArray("{}") << true << false;
    QTest::newRow("montant illisible") << QByteArray(R"({"a_facturer_ht": "beaucoup"})") << true << false;
    QTest::newRow("nombre") << QByteArray("12") << false << false;
    QTest::newRow("null") << QByteArray("null") << false << false;
  }
  void montants()
  {
    QFETCH(QByteArray, montants);
    QFETCH(bool, avec);
    QFETCH(bool, montant);
    // A null array leaves the key out altogether, which differs from the row that sends a JSON
    // null.
    const QByteArray texte = montants.isNull() ? QByteArray("{}") : "{\"montants\": " + montants + "}";
    const TableauDeBord t = lireJson(texte, TableauDeBord::json);
    QCOMPARE(t.avecMontants, avec);
    QCOMPARE(t.a_facturer_ht.has_value(), montant);
  }

  // Null indicators and missing ones both leave the counters at 0.
  void tableauParDefaut()
  {
    const TableauDeBord t = lireJson(R"({"indicateurs": null})", TableauDeBord::json);
    QCOMPARE(t.indicateurs.en_cours, 0);
    QCOMPARE(t.indicateurs.briefs_a_approuver, 0);
    QCOMPARE(t.conges_a_approuver, 0);
    QVERIFY(t.etapes.isEmpty());
    QCOMPARE(lireJson("{}", TableauDeBord::json).indicateurs.a_facturer, 0);
  }

  // Indicators may be null or missing, but a list or a number throws, whereas the amounts ignore a
  // number in the same position. Likewise, a step that is an object must have its number, although
  // an entry that is not an object is skipped.
  void tableauEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("indicateurs en liste") << QByteArray(R"({"indicateurs": []})");
    QTest::newRow("indicateurs en nombre") << QByteArray(R"({"indicateurs": 3})");
    QTest::newRow("compteur en texte") << QByteArray(R"({"indicateurs": {"en_retard": "2"}})");
    QTest::newRow("étape sans numéro") << QByteArray(R"({"etapes": [{"nom": "Demande", "nombre": 1}]})");
    QTest::newRow("nombre décimal") << QByteArray(R"({"etapes": [{"numero": 1, "nombre": 1.0}]})");
    QTest::newRow("congés en texte") << QByteArray(R"({"conges_a_approuver": "2"})");
    QTest::newRow("congés en liste") << QByteArray(R"({"conges_a_approuver": [{"id": 1}]})");
    QTest::newRow("machine sans id") << QByteArray(R"({"machines": [{"nom": "Roland"}]})");
  }
  void tableauEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, TableauDeBord::json));
  }
};

QTEST_APPLESS_MAIN(TestModelesListe)
#include "test_modeles_liste.moc"
