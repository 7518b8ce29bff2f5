// The vehicle bank: vehicles, list entries, measured panels and stored files.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks how the vehicle models turn server JSON into fields, and where they are lenient or
// strict. One full vehicle covers the nested panels, files and authors; smaller texts cover the
// defaults, the composed names and the refusals. Descriptive values and sizes accept text or
// numbers, while ids and counters must be real numbers. The time zone is set once, before the
// first test, and is the only state the tests share.
class TestModelesVehicule : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt runs this slot before the tests. With the zone fixed, a date without a time, such as
  // "2026-04-01", gives the same instant on every machine.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  void vehicule()
  {
    const Vehicule v = lireJson(R"({
      "id": 21, "categorie": "fourgonnette", "categorie_libelle": 3, "fiabilite": "officiel",
      "fiabilite_libelle": "Officiel", "marque": "Peugeot", "modele": "Partner", "generation": "III",
      "annees": "2018-2024", "carrosserie": "L1", "version": null, "longueur": 4403, "largeur": "1848",
      "hauteur": "1796-1840", "jumeaux": "Berlingo", "remarques": "", "sources": "notice\n site constructeur ",
      "mesures": [{"id": 1, "piece": "porte_laterale", "piece_libelle": "Porte latérale", "precision": "droite",
                   "largeur_cm": "75.5", "hauteur_cm": 110, "remarque": "", "mesure_par": {"id": 2, "nom": "Karim"},
                   "mesure_le": "2026-04-01"}, {"id": 2}],
      "fichiers": [{"id": 5, "nom_fichier": "gabarit.pdf", "est_image": "true"}],
      "cree_par": {"id": 2, "nom": "Karim"}, "cree_le": "2026-03-01T10:00:00Z",
      "modifie_par": "Karim", "modifie_le": "hier"})",
                                Vehicule::json);
    QCOMPARE(v.id, 21);
    QCOMPARE(v.categorie, QStringLiteral("fourgonnette"));
    QCOMPARE(v.fiabilite, QStringLiteral("officiel"));
    QCOMPARE(v.fiabilite_libelle, QStringLiteral("Officiel"));
    // Twelve is the number of keys sent from marque to sources, counting version, which is null,
    // and remarques, which is empty.
    QCOMPARE(v.textes.size(), 12);
    QCOMPARE(v.marque(), QStringLiteral("Peugeot"));
    QCOMPARE(v.modele(), QStringLiteral("Partner"));
    QCOMPARE(v.generation(), QStringLiteral("III"));
    QCOMPARE(v.annees(), QStringLiteral("2018-2024"));
    QCOMPARE(v.carrosserie(), QStringLiteral("L1"));
    QVERIFY(v.version().isEmpty());
    // Sizes are kept as text, so the number 4403 becomes "4403". Text is also what lets hauteur
    // hold a range such as "1796-1840".
    QCOMPARE(v.texte(u"longueur"), QStringLiteral("4403"));
    QCOMPARE(v.texte(u"largeur"), QStringLiteral("1848"));
    QCOMPARE(v.texte(u"hauteur"), QStringLiteral("1796-1840"));
    QCOMPARE(v.jumeaux(), QStringLiteral("Berlingo"));
    QVERIFY(v.remarques().isEmpty());
    // The JSON \n separates two sources, and each is trimmed: " site constructeur " loses its
    // outer spaces.
    QCOMPARE(v.sources(), (QStringList{"notice", "site constructeur"}));
    // categorie has its own field and is not among the texts, so looking it up there gives an
    // empty text, not an error.
    QVERIFY(v.texte(u"categorie").isEmpty());
    QCOMPARE(v.nom(), QStringLiteral("Peugeot Partner III"));
    QCOMPARE(v.mesures.size(), 2);
    const MesureVehicule& m = v.mesures[0];
    QCOMPARE(m.piece, QStringLiteral("porte_laterale"));
    QCOMPARE(m.piece_libelle, QStringLiteral("Porte latérale"));
    QCOMPARE(m.precision, QStringLiteral("droite"));
    // Panel sizes become numbers whether they come as the text "75.5" or as the number 110.
    QCOMPARE(m.largeur_cm, 75.5);
    QCOMPARE(m.hauteur_cm, 110.0);
    QCOMPARE(m.mesure_par->nom, QStringLiteral("Karim"));
    QCOMPARE(*m.mesure_le, local(2026, 4, 1));
    QVERIFY(!m.autrePiece());
    // The second panel carries only an id: its piece falls back to "autre", which autrePiece
    // reports, and its width to 0.
    QCOMPARE(v.mesures[1].piece, QStringLiteral("autre"));
    QVERIFY(v.mesures[1].autrePiece());
    QCOMPARE(v.mesures[1].largeur_cm, 0.0);
    QCOMPARE(v.fichiers.size(), 1);
    // No type was sent for this file, so it takes the default "gabarit".
    QCOMPARE(v.fichiers[0].type, QStringLiteral("gabarit"));
    // The text "true" is not the boolean true, and it reads as false without failing.
    QVERIFY(!v.fichiers[0].est_image);
    QCOMPARE(*v.cree_le, utc(2026, 3, 1, 10));
    // An author given as plain text and a date that cannot be parsed are both dropped. An author
    // object without an id, however, fails the read, as the echecs rows show.
    QVERIFY(!v.modifie_par);
    QVERIFY(!v.modifie_le);
  }

  void vehiculeParDefaut()
  {
    const Vehicule v = lireJson(R"({"id": 1, "marque": "Iveco", "generation": "2"})", Vehicule::json);
    QCOMPARE(v.categorie, QStringLiteral("autre"));
    QCOMPARE(v.fiabilite, QStringLiteral("a_mesurer"));
    // The missing model leaves no double space: only the parts present are joined.
    QCOMPARE(v.nom(), QStringLiteral("Iveco 2"));
    QVERIFY(v.sources().isEmpty());
  }

  // Unlike the full vehicle's nom, the list entry's leaves the make out, so "Renault" alone gives
  // an empty name and "Renault", "Kangoo", 3 gives "Kangoo 3".
  void nomDuResume_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<QString>("nom");
    QTest::newRow("marque seule") << QByteArray(R"("marque": "Renault")") << "";
    QTest::newRow("modèle et génération")
        << QByteArray(R"("marque": "Renault", "modele": "Kangoo", "generation": 3)") << "Kangoo 3";
    QTest::newRow("génération seule") << QByteArray(R"("generation": "II")") << "II";
  }
  void nomDuResume()
  {
    QFETCH(QByteArray, cles);
    QFETCH(QString, nom);
    QCOMPARE(lireJson("{\"id\": 1, " + cles + "}", VehiculeResume::json).nom(), nom);
  }

  void resume()
  {
    const VehiculeResume r = lireJson(R"({"id": 4, "marque": "Citroën", "modele": "Jumper", "annees": 2020,
                                          "carrosserie": "L2H2", "version": "", "jumeaux": "Boxer",
                                          "nb_mesures": 6, "nb_fichiers": 2, "fiabilite": 3})",
                                      VehiculeResume::json);
    // categorie was not sent, so the default applies. The number given for fiabilite does not stop
    // the read either.
    QCOMPARE(r.categorie, QStringLiteral("autre"));
    QCOMPARE(r.marque, QStringLiteral("Citroën"));
    QCOMPARE(r.annees, QStringLiteral("2020"));
    QCOMPARE(r.carrosserie, QStringLiteral("L2H2"));
    QCOMPARE(r.jumeaux, QStringLiteral("Boxer"));
    QCOMPARE(r.nb_mesures, 6);
    QCOMPARE(r.nb_fichiers, 2);
  }

  void fichier()
  {
    const FichierVehicule f = lireJson(R"({"id": 5, "type": "photo", "type_libelle": "Photo", "nom": 12,
                                           "nom_fichier": "a.jpg", "est_image": true, "url": "/media/v/5.jpg"})",
                                       FichierVehicule::json);
    QCOMPARE(f.nom, QStringLiteral("12"));
    QCOMPARE(f.type_libelle, QStringLiteral("Photo"));
    QCOMPARE(f.nom_fichier, QStringLiteral("a.jpg"));
    QVERIFY(f.est_image);
    QCOMPARE(f.url, QStringLiteral("/media/v/5.jpg"));
  }

  // Nested items are as strict as the vehicle: one panel, file or author without a valid id
  // refuses the whole vehicle instead of being skipped.
  void echecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"marque": "x"})");
    QTest::newRow("mesure sans id") << QByteArray(R"({"id": 1, "mesures": [{"piece": "cote"}]})");
    QTest::newRow("mesure à id texte") << QByteArray(R"({"id": 1, "mesures": [{"id": "2"}]})");
    QTest::newRow("fichier sans id") << QByteArray(R"({"id": 1, "fichiers": [{"nom": "x"}]})");
    QTest::newRow("auteur sans id") << QByteArray(R"({"id": 1, "cree_par": {"nom": "x"}})");
  }
  void echecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, Vehicule::json));
  }

  void resumeEchecs()
  {
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"marque": "x"})", VehiculeResume::json));
    // Counters must be JSON numbers: "6" is refused here, although panel sizes accept numeric
    // text.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 1, "nb_mesures": "6"})", VehiculeResume::json));
  }
};

QTEST_APPLESS_MAIN(TestModelesVehicule)
#include "test_modeles_vehicule.moc"
