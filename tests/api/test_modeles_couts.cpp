// Cost blocks, a job's cost breakdown, the reference costs of the estimate, the margin report and
// the billing-export rows.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks how cost data is read and the two calculations made from it: the expected labour cost and
// the choice of sales coefficient. The recurring rule is that a missing amount must stay
// distinguishable from zero, either through an empty optional or through a "complet" flag that
// turns false. The _data slots supply raw JSON fragments, which the tests read directly or insert
// into a small document. Values that cannot be tolerated must throw json::ErreurLecture.
class TestModelesCouts : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Invoice and job dates further down carry no time and are compared with local(), so the zone is
  // fixed before they are read.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  // Null, a list, a text and an empty object must give the same result, so a cost block of the
  // wrong shape does not throw.
  void bilanVide_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("liste") << QByteArray("[1]");
    QTest::newRow("texte") << QByteArray("\"x\"");
    QTest::newRow("objet vide") << QByteArray("{}");
  }
  void bilanVide()
  {
    QFETCH(QByteArray, valeur);
    const BilanCout b = lireJson(valeur, BilanCout::json);
    QVERIFY(b.lignes.isEmpty());
    QCOMPARE(b.total, 0.0);
    // Complete is the default: with no lines there is nothing whose cost could be missing.
    QVERIFY(b.complet);
    QVERIFY(b.sans_cout.isEmpty());
    // The shared default reads as an empty, complete statement.
    const BilanCout& defaut = BilanCout::vide();
    QVERIFY(defaut.complet);
    QVERIFY(defaut.lignes.isEmpty());
    QCOMPARE(defaut.total, 0.0);
    QVERIFY(defaut.sans_cout.isEmpty());
  }

  void bilan()
  {
    // The second line, a bare 3, is skipped, and the first mixes readable and unreadable amounts.
    const BilanCout b = lireJson(R"({"lignes": [{"libelle": "Encre", "quantite": "2.5", "unite": "m²",
                                                 "cout_unitaire": null, "montant": "x"}, 3],
                                     "total": "12.5", "complet": false, "sans_cout": ["Encre", 4]})",
                                 BilanCout::json);
    QCOMPARE(b.lignes.size(), 1);
    QCOMPARE(b.lignes[0].quantite, 2.5);
    QCOMPARE(b.lignes[0].unite, QStringLiteral("m²"));
    // An unknown unit cost and an unreadable amount stay empty instead of becoming 0, which would
    // look like a free item.
    QVERIFY(!b.lignes[0].cout_unitaire);
    QVERIFY(!b.lignes[0].montant);
    QCOMPARE(b.total, 12.5);
    QVERIFY(!b.complet);
    // Names without a cost are converted to text, so the number 4 is kept as "4". A number as the
    // unit of a line, tested next, is refused instead.
    QCOMPARE(b.sans_cout, (QStringList{"Encre", "4"}));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"lignes": [{"unite": 2}]})", BilanCout::json));
  }

  void paires()
  {
    // Each cost heading holds an estimated and an actual block. Null for the whole heading, or one
    // side left out, must give empty, complete blocks, so a caller can read both sides without a
    // test for presence.
    const CoutsTravail c =
        lireJson(R"({"matieres": null, "impression": {"reel": {"total": 8}}})", CoutsTravail::json);
    QCOMPARE(c.matieres.estime.total, 0.0);
    QVERIFY(c.matieres.estime.complet);
    QVERIFY(c.matieres.reel.complet);
    QVERIFY(c.impression.estime.lignes.isEmpty());
    QCOMPARE(c.impression.estime.total, 0.0);
    QCOMPARE(c.impression.reel.total, 8.0);
  }

  void totalAbsent()
  {
    // With no total at all, the estimate is the side retained, both amounts are 0 and both count
    // as complete. The suggested price and the margin are optionals and stay empty, since zero
    // would be a real figure.
    const CoutsTravail c = lireJson("{}", CoutsTravail::json);
    QCOMPARE(c.total.estime.montant, 0.0);
    QVERIFY(c.total.estime.complet);
    QCOMPARE(c.total.reel.montant, 0.0);
    QVERIFY(c.total.reel.complet);
    QCOMPARE(c.total.retenu, QStringLiteral("estime"));
    QVERIFY(!c.reel());
    QVERIFY(!c.prix_conseille);
    QVERIFY(!c.marge);
    QVERIFY(c.temps.isEmpty());
  }

  // reel() is true for the exact text "reel" alone. A capital letter or a number falls back to the
  // estimate without throwing.
  void retenu_data()
  {
    QTest::addColumn<QByteArray>("retenu");
    QTest::addColumn<bool>("reel");
    QTest::newRow("reel") << QByteArray(R"("reel")") << true;
    QTest::newRow("estime") << QByteArray(R"("estime")") << false;
    QTest::newRow("nombre") << QByteArray("1") << false;
    QTest::newRow("casse") << QByteArray(R"("Reel")") << false;
  }
  void retenu()
  {
    QFETCH(QByteArray, retenu);
    QFETCH(bool, reel);
    QCOMPARE(lireJson("{\"total\": {\"retenu\": " + retenu + "}}", CoutsTravail::json).reel(), reel);
  }

  void prixEtMarge()
  {
    const CoutsTravail c =
        lireJson(R"({"prix_conseille": {"montant": "100"}, "marge": {"montant": 5, "complet": false}})",
                 CoutsTravail::json);
    // The coefficient is missing from the JSON and defaults to 1.0, which leaves a cost unchanged
    // when multiplied. A default of 0 would wipe it out.
    QCOMPARE(c.prix_conseille->coefficient, 1.0);
    QCOMPARE(c.prix_conseille->montant, 100.0);
    QVERIFY(c.prix_conseille->complet);
    QVERIFY(c.marge->base.isEmpty());
    QVERIFY(c.marge->cout.isEmpty());
    QVERIFY(!c.marge->complet);
    // A price or margin that is not an object is treated as absent, not as an error and not as an
    // object filled with defaults.
    const CoutsTravail sans = lireJson(R"({"prix_conseille": 12, "marge": "x"})", CoutsTravail::json);
    QVERIFY(!sans.prix_conseille);
    QVERIFY(!sans.marge);
  }

  void echecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    // An absent total gets defaults, as totalAbsent() shows, but one that is present must be an
    // object. The same holds for its two sides in the next rows, unlike the tolerant blocks of
    // bilanVide().
    QTest::newRow("total en liste") << QByteArray(R"({"total": []})");
    QTest::newRow("total estimé en texte") << QByteArray(R"({"total": {"estime": "1"}})");
    QTest::newRow("total réel en nombre") << QByteArray(R"({"total": {"reel": 1}})");
    // The role of a time entry is an object holding a name; the bare name is refused.
    QTest::newRow("rôle en texte") << QByteArray(R"({"temps": [{"id": 1, "role": "Poseur"}]})");
    QTest::newRow("nom de rôle en nombre") << QByteArray(R"({"temps": [{"id": 1, "role": {"nom": 1}}]})");
    QTest::newRow("temps sans id") << QByteArray(R"({"temps": [{"minutes": 3}]})");
    // Minutes are whole numbers, so 3.5 is refused rather than rounded.
    QTest::newRow("minutes décimales") << QByteArray(R"({"temps": [{"id": 1, "minutes": 3.5}]})");
    QTest::newRow("frais sans id") << QByteArray(R"({"frais_divers": [{"libelle": "x"}]})");
    QTest::newRow("frais à libellé nombre") << QByteArray(R"({"frais_divers": [{"id": 1, "libelle": 2}]})");
  }
  void echecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, CoutsTravail::json));
  }

  // The text is reduced to a boolean that is true for "mesure" exactly. Even JSON true gives
  // false, because the comparison is with the word and not with a truth value.
  void source_data()
  {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("mesure");
    QTest::newRow("mesure") << QByteArray(R"("mesure")") << true;
    QTest::newRow("saisie") << QByteArray(R"("saisie")") << false;
    QTest::newRow("absente") << QByteArray("null") << false;
    QTest::newRow("vrai") << QByteArray("true") << false;
    QTest::newRow("casse") << QByteArray(R"("Mesure")") << false;
  }
  void source()
  {
    QFETCH(QByteArray, source);
    QFETCH(bool, mesure);
    QCOMPARE(lireJson("{\"id\": 1, \"source\": " + source + "}", TempsPasse::json).source, mesure);
  }

  // Standard times are minutes per square metre and rates are per hour, so a stage costs surface ×
  // minutes / 60 × rate. The columns give the total surface and the printed surface separately
  // because the stages do not use the same one.
  void mainOeuvrePrevue_data()
  {
    QTest::addColumn<QByteArray>("references");
    QTest::addColumn<bool>("avecPose");
    QTest::addColumn<double>("surface");
    QTest::addColumn<double>("surfaceImprimee");
    QTest::addColumn<double>("montant");
    QTest::addColumn<bool>("complet");
    const QByteArray base = R"({"temps_standard_m2": {"impression": 30, "pose": 20, "finition": 0},
                                "taux_horaires": {"impression": 12}})";
    // Printing uses the 4 m² printed: 4 × 30 / 60 = 2 hours, at 12 an hour, gives 24. Fitting is
    // left out, so its missing rate does not matter, and neither does that of finishing, whose
    // time is 0.
    QTest::newRow("sans pose") << base << false << 10.0 << 4.0 << 24.0 << true;
    // With fitting included, its 20 minutes have no rate. The amount stays at 24, the part that
    // can be priced, and the result is marked incomplete.
    QTest::newRow("pose sans taux") << base << true << 10.0 << 4.0 << 24.0 << false;
    // Design takes 10 m² × 6 / 60 × 20 = 20, printing 4 m² × 30 / 60 × 12 = 24 and fitting 10 m² ×
    // 20 / 60 × 15 = 50, so 94 in all. Using one surface for the three stages would give another
    // sum.
    QTest::newRow("toutes les étapes")
        << QByteArray(R"({"temps_standard_m2": {"infographie": "6", "impression": 30, "pose": 20},
                        "taux_horaires": {"infographie": 20, "impression": 12, "pose": 15}})")
        << true << 10.0 << 4.0 << (10.0 * 6 / 60 * 20 + 4.0 * 30 / 60 * 12 + 10.0 * 20 / 60 * 15) << true;
    // A time of zero or less is no work: it adds nothing, and its missing rate does not make the
    // result incomplete.
    QTest::newRow("temps négatif ignoré")
        << QByteArray(R"({"temps_standard_m2": {"finition": -5}})") << true << 10.0 << 4.0 << 0.0 << true;
    // Without any standard time nothing can be estimated, so the 0 is marked incomplete even
    // though a rate is known.
    QTest::newRow("carte vide") << QByteArray(R"({"taux_horaires": {"impression": 12}})") << true << 10.0
                                << 4.0 << 0.0 << false;
    // A stage with a name not used in the other rows still counts: it has a time but no rate, so
    // the result is incomplete.
    QTest::newRow("étape inconnue sans taux")
        << QByteArray(R"({"temps_standard_m2": {"autre": 3}})") << false << 1.0 << 1.0 << 0.0 << false;
  }
  void mainOeuvrePrevue()
  {
    QFETCH(QByteArray, references);
    QFETCH(bool, avecPose);
    QFETCH(double, surface);
    QFETCH(double, surfaceImprimee);
    QFETCH(double, montant);
    QFETCH(bool, complet);
    const MainOeuvre m =
        lireJson(references, ReferencesCouts::json).mainOeuvrePrevue(avecPose, surface, surfaceImprimee);
    QCOMPARE(m.montant, montant);
    QCOMPARE(m.complet, complet);
  }

  // The coefficient of the job type comes first, then the general one, then nothing. The expected
  // value is text so that ∅ can stand for no result.
  void coefficient_data()
  {
    QTest::addColumn<QByteArray>("references");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("attendu");
    const QByteArray avec =
        R"({"coefficients_vente": {"plv": 2.2, "autre": "x"}, "coefficient_vente": "1.8"})";
    QTest::newRow("type donné") << avec << "plv"
                                << "2.2";
    // The type is listed, but "x" is not a number, so the general 1.8 applies as if the type were
    // missing.
    QTest::newRow("type non numérique") << avec << "autre"
                                        << "1.8";
    QTest::newRow("type absent") << avec << "grand_format"
                                 << "1.8";
    // The coefficient of another type is not borrowed: with no entry for this type and no general
    // value, the caller gets an empty optional and has to handle it.
    QTest::newRow("sans défaut") << QByteArray(R"({"coefficients_vente": {"plv": 2.2}})") << "autre"
                                 << "∅";
    QTest::newRow("carte en liste") << QByteArray(R"({"coefficients_vente": [2], "coefficient_vente": 1.5})")
                                    << "plv"
                                    << "1.5";
  }
  void coefficient()
  {
    QFETCH(QByteArray, references);
    QFETCH(QString, type);
    QFETCH(QString, attendu);
    const std::optional<double> c = lireJson(references, ReferencesCouts::json).coefficient(type);
    QCOMPARE(c ? json::texteDecimal(*c) : QStringLiteral("∅"), attendu);
  }

  void references()
  {
    const ReferencesCouts r = lireJson(R"({"temps_standard_m2": {"pose": 20, "impression": 30},
                                           "taux_horaires": {"impression": "12.5"}})",
                                       ReferencesCouts::json);
    // An absent general coefficient stays empty here. This differs from the suggested price in
    // prixEtMarge(), where a missing coefficient reads as 1.0.
    QVERIFY(!r.coefficient_vente);
    QCOMPARE(r.temps_standard_m2.entrees[0].first, QStringLiteral("pose")); // the server's order
    QCOMPARE(*r.taux_horaires.valeur(u"impression"), 12.5);
  }

  void rapport()
  {
    // The sample varies the shape of each breakdown: a numeric key in the monthly line, a text in
    // place of the client list, and a type line with nothing but a label.
    const RapportMarges r = lireJson(R"({
      "totaux": {"cle": "total", "libelle": "Total", "nombre": 3, "chiffre_affaires": "3000", "prix_revient": 1800,
                 "marge": 1200, "taux": 40, "incomplets": 1},
      "par_mois": [{"cle": 202606, "libelle": "Juin 2026", "nombre": 3, "taux": null}],
      "par_client": "rien",
      "par_type": [{"libelle": "PLV"}],
      "travaux": [{"id": 812, "reference": "TR-812", "titre": "Vitrines", "client": "Société",
                   "type_libelle": "Habillage PDV", "facture_date": "2026-06-30", "prix_revient": 900,
                   "marge": 300, "taux": "25", "complet": null}]})",
                                     RapportMarges::json);
    QCOMPARE(r.totaux.libelle, QStringLiteral("Total"));
    QCOMPARE(r.totaux.nombre, 3);
    QCOMPARE(r.totaux.chiffre_affaires, 3000.0);
    QCOMPARE(r.totaux.prix_revient, 1800.0);
    QCOMPARE(r.totaux.marge, 1200.0);
    QCOMPARE(*r.totaux.taux, 40.0);
    QCOMPARE(r.totaux.incomplets, 1);
    QCOMPARE(r.par_mois.size(), 1);
    // A null rate stays empty, so a line without a margin rate is not shown as 0 %.
    QVERIFY(!r.par_mois[0].taux);
    QVERIFY(r.par_client.isEmpty());
    // A count that is left out reads as 0, while rapportEchecs_data() refuses one given as text.
    QCOMPARE(r.par_type[0].nombre, 0);
    const TravailMarge& t = r.travaux[0];
    QCOMPARE(t.id, 812);
    QCOMPARE(t.client, QStringLiteral("Société"));
    QCOMPARE(t.type_libelle, QStringLiteral("Habillage PDV"));
    QCOMPARE(*t.facture_date, local(2026, 6, 30));
    // The job has no revenue figure and keeps an empty optional, whereas the totals hold a plain
    // number. The cost and margin beside it are still read.
    QVERIFY(!t.chiffre_affaires);
    QCOMPARE(t.prix_revient, 900.0);
    QCOMPARE(*t.taux, 25.0);
    // Null counts as not stated, so the job keeps the default of complete.
    QVERIFY(t.complet);
  }

  // The totals are mandatory here: absent, null or a list makes the whole report fail, unlike the
  // total of CoutsTravail, which may be left out.
  void rapportEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans totaux") << QByteArray(R"({"par_mois": []})");
    QTest::newRow("totaux null") << QByteArray(R"({"totaux": null})");
    QTest::newRow("totaux en liste") << QByteArray(R"({"totaux": []})");
    QTest::newRow("nombre en texte") << QByteArray(R"({"totaux": {"nombre": "3"}})");
    // The empty totals object is accepted by the reader and keeps the failure on the job line,
    // which is what this row and the next are about.
    QTest::newRow("ligne sans id") << QByteArray(R"({"totaux": {}, "travaux": [{"reference": "x"}]})");
    QTest::newRow("client en nombre") << QByteArray(R"({"totaux": {}, "travaux": [{"id": 1, "client": 3}]})");
  }
  void rapportEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, RapportMarges::json));
  }

  void aFacturer()
  {
    // The quote amount arrives as text with trailing zeros and the invoice amount as null. The
    // surface "n/a" must not stop the read.
    const TravailAFacturer t = lireJson(R"({
      "id": 812, "reference": "TR-812", "titre": "Vitrines", "client": "Société", "client_id": 31,
      "type_libelle": "Habillage PDV", "statut": "pose", "statut_libelle": "Pose", "date": "2026-06-29",
      "livre": true, "devis_numero": "D-1", "devis_montant_ht": "4250.500", "facture_numero": "",
      "facture_montant_ht": null, "nombre_elements": 3, "surface_totale": "n/a",
      "exporte_facturation_le": "2026-07-01T09:00:00Z", "exporte_facturation_par": {"id": 2, "nom": "Karim"}})",
                                        TravailAFacturer::json);
    QCOMPARE(t.id, 812);
    QCOMPARE(t.statut, QStringLiteral("pose"));
    QCOMPARE(*t.date, local(2026, 6, 29));
    QVERIFY(t.livre);
    QCOMPARE(*t.devis_montant_ht, 4250.5);
    // No invoice amount yet is an empty optional, not an invoice of 0.
    QVERIFY(!t.facture_montant_ht);
    // The export time carries a Z and is compared as a UTC instant, whereas the job date above has
    // no time and is local midnight.
    QCOMPARE(*t.exporte_facturation_le, utc(2026, 7, 1, 9));
    QCOMPARE(t.exporte_facturation_par->nom, QStringLiteral("Karim"));
  }

  // Ids and counts must be JSON integers: the text "31" and the number 2.5 are both refused,
  // although a quote amount may be sent as text.
  void aFacturerEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("client_id en texte") << QByteArray(R"({"id": 1, "client_id": "31"})");
    QTest::newRow("type en nombre") << QByteArray(R"({"id": 1, "type_libelle": 2})");
    QTest::newRow("nombre d’éléments décimal") << QByteArray(R"({"id": 1, "nombre_elements": 2.5})");
    QTest::newRow("sans id") << QByteArray(R"({"reference": "x"})");
  }
  void aFacturerEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, TravailAFacturer::json));
  }
};

QTEST_APPLESS_MAIN(TestModelesCouts)
#include "test_modeles_couts.moc"
