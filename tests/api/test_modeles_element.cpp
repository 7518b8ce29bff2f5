// Elements, material needs, points of sale and delivery notes.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks how JSON text is read into elements, material needs, points of sale and delivery notes,
// and what the predicates derived from those values answer. Qt Test runs a slot that has a _data
// twin once per row: the twin fills the columns, the slot fetches them by name, builds a small
// JSON text where needed and compares the outcome. Expectations fall into two groups: unsuitable
// values that are tolerated and leave a default or an empty optional, and those that must throw
// json::ErreurLecture. Slots share no state, so their order does not matter.
class TestModelesElement : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // An id alone is enough for a readable element. The quantity then falls back to 1 while the
  // printed count falls back to 0, so a bare element stands for one copy not yet started.
  void elementParDefaut()
  {
    const ElementTravail e = lireJson(R"({"id": 7})", ElementTravail::json);
    QCOMPARE(e.quantite, 1);
    QCOMPARE(e.exemplaires_imprimes, 0);
    QVERIFY(!e.largeur_cm);
    QVERIFY(!e.machine);
    QVERIFY(!e.machine_nom_court);
    QVERIFY(!e.matiere_detail);
    QVERIFY(e.finitions.isEmpty());
    QVERIFY(!e.machine_imposee);
    QVERIFY(!e.sans_impression);
    QVERIFY(!e.sous_traitee);
    QVERIFY(!e.estSousTraite());
    QVERIFY(!e.impressionCommencee());
    QVERIFY(e.sous_traitant_nom.isEmpty());
  }

  // Two keys can feed plaques_estimees, and the rows fix their precedence. With 2 under the first
  // key and 5 under the second, the result is 2.0; a first key that is missing or null lets the
  // second one through.
  void plaques_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("les deux") << QByteArray(R"("plaques_estimees": 2, "besoin_plaques": 5)") << "2.0";
    QTest::newRow("la seconde seule") << QByteArray(R"("besoin_plaques": "5.5")") << "5.5";
    QTest::newRow("la première nulle")
        << QByteArray(R"("plaques_estimees": null, "besoin_plaques": 5)") << "5.0";
    // Unreadable is not treated like null: "x" under the first key blocks the fallback, so the 5
    // is ignored and no value results.
    QTest::newRow("la première illisible")
        << QByteArray(R"("plaques_estimees": "x", "besoin_plaques": 5)") << "∅";
    QTest::newRow("aucune") << QByteArray(R"("autre": 1)") << "∅";
  }
  void plaques()
  {
    QFETCH(QByteArray, cles);
    QFETCH(QString, attendu);
    // The row is spliced in after the id and a comma, so it must hold at least one key-value pair
    // without braces. That is why the row without either key still carries an unrelated one.
    const ElementTravail e = lireJson("{\"id\": 1, " + cles + "}", ElementTravail::json);
    // An empty optional is shown as ∅, which lets one text column express both outcomes. Whole
    // numbers keep a decimal in this form: 5 becomes "5.0".
    QCOMPARE(e.plaques_estimees ? json::texteDecimal(*e.plaques_estimees) : QStringLiteral("∅"), attendu);
  }

  // A null detail and an object without a name both mean no short name. Plain text instead of the
  // object, or a number as the name, fails the whole read.
  void detailMachine_data()
  {
    QTest::addColumn<QByteArray>("detail");
    QTest::addColumn<QString>("nomCourt"); // "!" for a failed read
    QTest::newRow("objet") << QByteArray(R"({"nom_court": "Roland"})") << "Roland";
    QTest::newRow("null") << QByteArray("null") << "∅";
    QTest::newRow("objet sans nom") << QByteArray("{}") << "∅";
    QTest::newRow("texte") << QByteArray(R"("Roland")") << "!";
    QTest::newRow("nom en nombre") << QByteArray(R"({"nom_court": 4})") << "!";
  }
  void detailMachine()
  {
    QFETCH(QByteArray, detail);
    QFETCH(QString, nomCourt);
    QString obtenu;
    // The failure is turned into "!" so that successful and failing rows go through the same
    // comparison.
    try {
      const ElementTravail e =
          lireJson("{\"id\": 1, \"machine_detail\": " + detail + "}", ElementTravail::json);
      obtenu = e.machine_nom_court.value_or(QStringLiteral("∅"));
    } catch (const json::ErreurLecture&) {
      obtenu = QStringLiteral("!");
    }
    QCOMPARE(obtenu, nomCourt);
  }

  // Either sign is enough: one printed copy, or a readable print date even though the count stays
  // at 0. An unreadable date counts as no date and does not throw.
  void impression_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<bool>("commencee");
    QTest::newRow("rien") << QByteArray(R"("exemplaires_imprimes": 0)") << false;
    QTest::newRow("un exemplaire") << QByteArray(R"("exemplaires_imprimes": 1)") << true;
    QTest::newRow("date sans exemplaire") << QByteArray(R"("imprime_le": "2026-01-05T10:00:00Z")") << true;
    QTest::newRow("date illisible") << QByteArray(R"("imprime_le": "hier")") << false;
  }
  void impression()
  {
    QFETCH(QByteArray, cles);
    QFETCH(bool, commencee);
    QCOMPARE(lireJson("{\"id\": 1, " + cles + "}", ElementTravail::json).impressionCommencee(), commencee);
  }

  // An element counts as subcontracted when its own flag is true or when at least one finishing is
  // listed, even if the flag is false.
  void sousTraitance_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<bool>("sousTraite");
    QTest::newRow("entier") << QByteArray(R"("sous_traitee": true)") << true;
    QTest::newRow("une finition") << QByteArray(
                                         R"("sous_traitee": false, "finitions_sous_traitees": ["oeillets"])")
                                  << true;
    // Neither value is converted: the text "true" is not a boolean, and a lone text is not taken
    // as a list of one. Both are ignored without an exception.
    QTest::newRow("aucune") << QByteArray(R"("sous_traitee": "true", "finitions_sous_traitees": "oeillets")")
                            << false;
  }
  void sousTraitance()
  {
    QFETCH(QByteArray, cles);
    QFETCH(bool, sousTraite);
    QCOMPARE(lireJson("{\"id\": 1, " + cles + "}", ElementTravail::json).estSousTraite(), sousTraite);
  }

  // Rows are whole documents because the first one must lack an id. Integers are strict about
  // their written form: 2.0 is refused although it equals 2, and so are quoted digits.
  void echecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("élément sans id") << QByteArray(R"({"designation": "x"})");
    QTest::newRow("quantité décimale") << QByteArray(R"({"id": 1, "quantite": 2.0})");
    QTest::newRow("machine en texte") << QByteArray(R"({"id": 1, "machine": "4"})");
    QTest::newRow("point de vente en texte") << QByteArray(R"({"id": 1, "point_de_vente": "5"})");
    QTest::newRow("type de plaque en objet") << QByteArray(R"({"id": 1, "type_plaque": {"id": 2}})");
    QTest::newRow("nom de plaque en nombre") << QByteArray(R"({"id": 1, "type_plaque_nom": 3})");
    QTest::newRow("fichier en nombre") << QByteArray(R"({"id": 1, "fichier": 3})");
    // A missing id in the nested article must fail the enclosing element too, not just drop the
    // detail.
    QTest::newRow("article sans id") << QByteArray(
        R"({"id": 1, "plaque_detail": {"designation": "Dibond"}})");
  }
  void echecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, ElementTravail::json));
  }

  void articleCourt()
  {
    const ArticleCourt a =
        lireJson(R"({"id": 3, "designation": "Dibond 3 mm", "unite": "plaques"})", ArticleCourt::json);
    QCOMPARE(a.stock, 0.0);
    QCOMPARE(a.unite, QStringLiteral("plaques"));
    // Through this reader a value that is not an object yields an empty result; an exception here
    // would fail the test.
    QVERIFY(!lireJson("[1]", ArticleCourt::ou));
  }

  // The article is mandatory, so leaving it out and sending null both throw. The quantity is a
  // decimal and may arrive quoted: "1.25" gives 1.25.
  void besoin()
  {
    const BesoinMatiere b = lireJson(R"({"article": {"id": 3}, "quantite": "1.25"})", BesoinMatiere::json);
    QCOMPARE(b.article.id, 3);
    QCOMPARE(b.quantite, 1.25);
    QVERIFY(!b.suffisant);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"quantite": 1})", BesoinMatiere::json));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"article": null})", BesoinMatiere::json));
  }

  // The two predicates are not opposites: a_corriger makes both false. An unknown code such as
  // "revu" is treated as still pending, like null.
  void brief_data()
  {
    QTest::addColumn<QByteArray>("decision");
    QTest::addColumn<bool>("approuve");
    QTest::addColumn<bool>("enAttente");
    QTest::newRow("absente") << QByteArray("null") << false << true;
    QTest::newRow("en_attente") << QByteArray(R"("en_attente")") << false << true;
    QTest::newRow("approuve") << QByteArray(R"("approuve")") << true << false;
    QTest::newRow("a_corriger") << QByteArray(R"("a_corriger")") << false << false;
    QTest::newRow("code inconnu") << QByteArray(R"("revu")") << false << true;
  }
  void brief()
  {
    QFETCH(QByteArray, decision);
    QFETCH(bool, approuve);
    QFETCH(bool, enAttente);
    const PointDeVente p = lireJson("{\"id\": 1, \"brief_decision\": " + decision + "}", PointDeVente::json);
    QCOMPARE(p.briefApprouve(), approuve);
    QCOMPARE(p.briefEnAttente(), enAttente);
  }

  // With no decision key the code defaults to "en_attente". The store name accepts the number 42
  // as text, and a latitude without a longitude gives no position.
  void pointDeVente()
  {
    const PointDeVente p = lireJson(
        R"({"id": 4, "magasin_detail": {"id": 12, "nom": 42, "latitude": "36.8"}})", PointDeVente::json);
    QCOMPARE(p.brief_decision, QStringLiteral("en_attente"));
    QCOMPARE(p.magasin_detail->nom, QStringLiteral("42"));
    QVERIFY(!p.magasin_detail->position);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 4, "brief_motif": []})", PointDeVente::json));
  }

  void bonLivraison_data()
  {
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QString>("attendu"); // "!" for a failed read
    // A default-constructed QByteArray is null, which marks the key as left out. The "null" row
    // sends the key with a JSON null instead.
    QTest::newRow("absent") << QByteArray() << "";
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("liste") << QByteArray("[3, 1]") << "3,1";
    QTest::newRow("vide") << QByteArray("[]") << "";
    // One bad entry fails the whole list; it is not shortened to the readable 3.
    QTest::newRow("un texte") << QByteArray(R"([3, "1"])") << "!";
    QTest::newRow("un objet") << QByteArray(R"([{"id": 3}])") << "!";
    QTest::newRow("pas une liste") << QByteArray("3") << "!";
  }
  void bonLivraison()
  {
    QFETCH(QByteArray, points);
    QFETCH(QString, attendu);
    const QByteArray texte =
        points.isNull() ? QByteArray(R"({"id": 9})") : "{\"id\": 9, \"points_de_vente\": " + points + "}";
    QString obtenu;
    try {
      QStringList ids;
      for (qint64 id : lireJson(texte, BonLivraison::json).points_de_vente)
        ids << QString::number(id);
      obtenu = ids.join(QLatin1Char(','));
    } catch (const json::ErreurLecture&) {
      obtenu = QStringLiteral("!");
    }
    QCOMPARE(obtenu, attendu);
  }

  // A text in cree_par and a number in cree_le do not stop the read. The default content
  // "elements" makes enBloc() false.
  void bonLivraisonParDefaut()
  {
    const BonLivraison b = lireJson(R"({"id": 9, "cree_par": "Karim", "cree_le": 5})", BonLivraison::json);
    QCOMPARE(b.contenu, QStringLiteral("elements"));
    QCOMPARE(b.quantite, 1);
    QCOMPARE(b.nom_fichier, QStringLiteral("bon-de-livraison.pdf"));
    QVERIFY(!b.enBloc());
    QVERIFY(!b.date_du);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 9, "contenu_libelle": false})", BonLivraison::json));
    // The integer quantity refuses "2", unlike the decimal quantity of BesoinMatiere, which
    // accepts quoted digits.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 9, "quantite": "2"})", BonLivraison::json));
  }
};

// Generates a main() without an application object. The .moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestModelesElement)
#include "test_modeles_element.moc"
