// Printing machines.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

// Checks the reading of a machine from JSON: a complete record, the fallback between its two
// names, the defaults and the inputs that must be refused. Decimal measures accept numbers or
// quoted digits, while integer counters accept only plain integers. The table-driven slots receive
// their rows from the _data twin of the same name.
class TestModelesMachine : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Mixes quoted and plain decimals on purpose: "160" must read as 160.0 and 310 as 310.0. A null
  // cost leaves its optional empty, so it stays distinct from a cost of 0.
  void machine()
  {
    const Machine m = lireJson(R"({"id": 4, "nom": "Roland VG3-640", "nom_court": "Roland", "code": "R1",
                                   "laize_max_cm": "160", "statut": "maintenance", "statut_libelle": "Maintenance",
                                   "note_statut": "Têtes", "file_attente": 3, "elements_en_file": 7,
                                   "m2_en_file": "42.5", "m2_mois": 310, "cout_encre_m2": "1.200",
                                   "cout_machine_m2": null, "vitesse_m2_h": 12.5, "minutes_en_file": 204})",
                               Machine::json);
    QCOMPARE(m.id, 4);
    QCOMPARE(m.nom, QStringLiteral("Roland VG3-640"));
    QCOMPARE(m.nom_court, QStringLiteral("Roland"));
    QCOMPARE(m.code, QStringLiteral("R1"));
    QCOMPARE(*m.laize_max_cm, 160.0);
    QCOMPARE(m.statut, QStringLiteral("maintenance"));
    QCOMPARE(m.note_statut, QStringLiteral("Têtes"));
    QCOMPARE(m.file_attente, 3);
    QCOMPARE(m.elements_en_file, 7);
    QCOMPARE(m.m2_en_file, 42.5);
    QCOMPARE(m.m2_mois, 310.0);
    QCOMPARE(*m.cout_encre_m2, 1.2);
    QVERIFY(!m.cout_machine_m2);
    QCOMPARE(*m.vitesse_m2_h, 12.5);
    QCOMPARE(m.minutes_en_file, std::optional<qint64>(204));
  }

  // Each name stands in for the other when that one is missing or null, so "Court" alone fills
  // both fields. With neither, both are empty and the read still succeeds.
  void noms_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("nomCourt");
    QTest::newRow("les deux") << QByteArray(R"("nom": "Long", "nom_court": "Court")") << "Long"
                              << "Court";
    QTest::newRow("court seul") << QByteArray(R"("nom_court": "Court")") << "Court"
                                << "Court";
    QTest::newRow("long seul") << QByteArray(R"("nom": "Long", "nom_court": null)") << "Long"
                               << "Long";
    QTest::newRow("aucun") << QByteArray(R"("code": "x")") << ""
                           << "";
  }
  void noms()
  {
    QFETCH(QByteArray, cles);
    QFETCH(QString, nom);
    QFETCH(QString, nomCourt);
    const Machine m = lireJson("{\"id\": 1, " + cles + "}", Machine::json);
    QCOMPARE(m.nom, nom);
    QCOMPARE(m.nom_court, nomCourt);
  }

  // The queue counters and area start at 0, but speed and queued minutes stay empty, which keeps
  // unknown apart from zero.
  void parDefaut()
  {
    const Machine m = lireJson(R"({"id": 1})", Machine::json);
    QCOMPARE(m.statut, QStringLiteral("ok"));
    QCOMPARE(m.file_attente, 0);
    QCOMPARE(m.m2_en_file, 0.0);
    QVERIFY(!m.vitesse_m2_h);
    QVERIFY(!m.minutes_en_file);
  }

  // Being optional does not make a field lenient: minutes_en_file may be missing, yet "204" in
  // quotes throws. Names refuse numbers even when the other name is valid.
  void echecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"nom": "x"})");
    QTest::newRow("nom en nombre") << QByteArray(R"({"id": 1, "nom": 3})");
    QTest::newRow("nom court en nombre") << QByteArray(R"({"id": 1, "nom": "x", "nom_court": 3})");
    QTest::newRow("file en texte") << QByteArray(R"({"id": 1, "file_attente": "3"})");
    QTest::newRow("éléments décimaux") << QByteArray(R"({"id": 1, "elements_en_file": 1.0})");
    QTest::newRow("libellé d’état en nombre") << QByteArray(R"({"id": 1, "statut_libelle": 1})");
    QTest::newRow("minutes en texte") << QByteArray(R"({"id": 1, "minutes_en_file": "204"})");
  }
  void echecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, Machine::json));
  }
};

QTEST_APPLESS_MAIN(TestModelesMachine)
#include "test_modeles_machine.moc"
