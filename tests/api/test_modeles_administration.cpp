// Accounts, roles, the code catalogue, signed-in devices and the company settings.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks how JSON is turned into the account, role, catalogue, device and settings types, on good
// input as well as bad. Qt Test runs the private slots in order and calls a slot ending in _data
// first, so that its rows feed the slot of the same name through QFETCH. Two outcomes are kept
// apart throughout: a value that is replaced by a default or skipped, and one that makes the read
// throw json::ErreurLecture. Changing a reader from one to the other should break a test here.
class TestModelesAdministration : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this once before the other slots. The zone has to be fixed first because
  // joursFeries() compares dates with local(), whose result would otherwise depend on the machine.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  void utilisateur()
  {
    const UtilisateurAdmin u =
        lireJson(R"({"id": 3, "username": "lina", "first_name": "Lina", "last_name": "M.",
                                            "nom": "Lina M.", "initiales": "LM", "telephone": null, "role": 2,
                                            "role_code": "infographiste", "derniere_activite": "2026-06-01T08:00:00Z"})",
                 UtilisateurAdmin::json);
    QCOMPARE(u.id, 3);
    QCOMPARE(u.username, QStringLiteral("lina"));
    QCOMPARE(u.first_name, QStringLiteral("Lina"));
    QCOMPARE(u.last_name, QStringLiteral("M."));
    QCOMPARE(u.nom, QStringLiteral("Lina M."));
    QCOMPARE(u.initiales, QStringLiteral("LM"));
    // The key is present with null and must read as empty text, not as a failure.
    QVERIFY(u.telephone.isEmpty());
    // Comparing whole optionals makes a missing role fail the test cleanly, where dereferencing an
    // empty one would be undefined behaviour.
    QCOMPARE(u.role, std::optional<qint64>(2));
    // The JSON has no is_active key, so this checks the default: an account counts as active
    // unless the server says false, which the last line of this test covers.
    QVERIFY(u.is_active);
    QVERIFY(!u.doit_changer_mot_de_passe);
    QCOMPARE(*u.derniere_activite, utc(2026, 6, 1, 8));
    QVERIFY(!lireJson(R"({"id": 3, "is_active": false})", UtilisateurAdmin::json).is_active);
  }

  // Each row pairs a reader's name with JSON that it must refuse. The causes are a missing id or a
  // value of the wrong JSON type.
  void echecs_data()
  {
    QTest::addColumn<QString>("modele");
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("compte sans id") << "utilisateur" << QByteArray(R"({"username": "x"})");
    // Ids and counts are strict: the text "2" is refused here, although role() accepts the text
    // "18.5" for an hourly rate.
    QTest::newRow("rôle du compte en texte") << "utilisateur" << QByteArray(R"({"id": 1, "role": "2"})");
    QTest::newRow("code de rôle en nombre") << "utilisateur" << QByteArray(R"({"id": 1, "role_code": 2})");
    QTest::newRow("rôle sans id") << "role" << QByteArray(R"({"nom": "x"})");
    QTest::newRow("code du rôle en nombre") << "role" << QByteArray(R"({"id": 1, "code": 1})");
    QTest::newRow("utilisateurs en texte") << "role" << QByteArray(R"({"id": 1, "nb_utilisateurs": "2"})");
    QTest::newRow("appareil sans id") << "appareil" << QByteArray(R"({"nom": "PC"})");
    QTest::newRow("appareil à nom nombre") << "appareil" << QByteArray(R"({"id": 1, "nom": 3})");
    // The device itself is well formed. The error comes from the nested person and must reach the
    // caller instead of leaving the device without a user.
    QTest::newRow("appareil d’une personne sans id")
        << "appareil" << QByteArray(R"({"id": 1, "utilisateur": {}})");
  }
  // The last branch takes any name other than the first two, so a new model needs its own branch;
  // a row with an unknown name would be tested against the device reader.
  void echecs()
  {
    QFETCH(QString, modele);
    QFETCH(QByteArray, texte);
    if (modele == u"utilisateur")
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, UtilisateurAdmin::json));
    else if (modele == u"role")
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, RoleAdmin::json));
    else
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, AppareilConnecte::json));
  }

  void role()
  {
    // The JSON mixes good and odd values on purpose: a repeated right, a number among the texts,
    // and a text where the notifications should be a list.
    const RoleAdmin r =
        lireJson(R"({"id": 2, "code": "infographiste", "nom": "Infographiste", "description": "PAO",
                                     "droits": ["preparer_brief", "preparer_brief", 3], "notifications": "bat",
                                     "nb_utilisateurs": 4, "taux_horaire": "18.5"})",
                 RoleAdmin::json);
    QCOMPARE(r.nom, QStringLiteral("Infographiste"));
    QCOMPARE(r.description, QStringLiteral("PAO"));
    QVERIFY(!r.tous_les_droits);
    // Three entries become two: the repeated right is dropped and the number 3 is turned into the
    // text "3". The set and the list must hold the same codes, the list in order of first
    // appearance.
    QCOMPARE(r.droits, (QSet<QString>{"preparer_brief", "3"}));
    QCOMPARE(r.listeDroits, (QStringList{"preparer_brief", "3"}));
    // "bat" is not a list, so both notification members stay empty; the text is neither wrapped
    // into a one-item list nor refused.
    QVERIFY(r.notifications.isEmpty());
    QVERIFY(r.listeNotifications.isEmpty());
    QCOMPARE(r.nb_utilisateurs, 4);
    QCOMPARE(*r.taux_horaire, 18.5);
  }

  void catalogue()
  {
    // The bare 3 is skipped because it is not an object, while the entry without a label is kept
    // with an empty one, giving two rights out of three items. An object in place of the events
    // list reads as no events.
    const Catalogue c =
        lireJson(R"({"droits": [{"code": "poser", "libelle": "Poser"}, {"code": "imprimer"}, 3],
                                     "evenements": {"code": "x"}})",
                 Catalogue::json);
    QCOMPARE(c.droits.size(), 2);
    QCOMPARE(c.droits[0].code, QStringLiteral("poser"));
    QCOMPARE(c.droits[0].libelle, QStringLiteral("Poser"));
    QVERIFY(c.droits[1].libelle.isEmpty());
    QVERIFY(c.evenements.isEmpty());
  }

  void appareil()
  {
    const AppareilConnecte a =
        lireJson(R"({"id": 11, "utilisateur": {"id": 3, "nom": "Lina"}, "nom": "PC-ATELIER",
                                            "cree_le": "2026-05-01T07:00:00Z", "push": true})",
                 AppareilConnecte::json);
    // No platform is given in the JSON, so this is the default text and not a value passed
    // through.
    QCOMPARE(a.plateforme, QStringLiteral("autre"));
    QCOMPARE(a.nom, QStringLiteral("PC-ATELIER"));
    QCOMPARE(a.utilisateur->id, 3);
    QCOMPARE(*a.cree_le, utc(2026, 5, 1, 7));
    QVERIFY(!a.derniere_activite);
    QVERIFY(a.push);
  }

  // Each row asks the same settings document for one key. Null and an absent key both give empty
  // text, so texte() cannot tell them apart.
  void parametresTexte_data()
  {
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("texte") << "entreprise_nom"
                           << "Atelier d’enseignes";
    QTest::newRow("nombre") << "jours_alerte_livraison"
                            << "3";
    // The decimal point must survive: 1.0 comes back as "1.0" and not "1", whereas the integer 3
    // above stays "3".
    QTest::newRow("décimal") << "coefficient_vente"
                             << "1.0";
    QTest::newRow("null") << "entreprise_site"
                          << "";
    QTest::newRow("absente") << "entreprise_email"
                             << "";
    // An object is written back as compact JSON, without the space that the source text has after
    // the colon.
    QTest::newRow("objet") << "coefficients_vente"
                           << "{\"plv\":2.2}";
  }
  void parametresTexte()
  {
    QFETCH(QString, cle);
    QFETCH(QString, attendu);
    const Parametres p = lireJson(R"({"entreprise_nom": "Atelier d’enseignes", "jours_alerte_livraison": 3,
                                      "coefficient_vente": 1.0, "entreprise_site": null,
                                      "coefficients_vente": {"plv": 2.2}})",
                                  Parametres::json);
    QCOMPARE(p.texte(cle), attendu);
  }

  void parametresOrdre()
  {
    // The keys are deliberately out of alphabetical order. A sorted map would give a, m, z and
    // fail, so the container has to keep the order of the document.
    const Parametres p = lireJson(R"({"z": 1, "a": [1, "x"], "m": {"k": true}})", Parametres::json);
    QCOMPARE(p.valeurs.cles(), (std::vector<QString>{"z", "a", "m"}));
    QCOMPARE(p.valeurs.valeur(QStringLiteral("a"))->items().size(), size_t{2});
  }

  // The first column is raw JSON, quotes included, because heure() pastes it into the document.
  // The second is the hour and minute printed without padding, so "08:30" is expected as "8:30",
  // and ∅ stands for no result.
  void heure_data()
  {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("08:30") << QByteArray(R"("08:30")") << "8:30";
    QTest::newRow("secondes ignorées") << QByteArray(R"("08:30:15")") << "8:30";
    // The numbers are returned without a range check, so a caller cannot assume an hour below 24
    // or a minute below 60.
    QTest::newRow("hors plage") << QByteArray(R"("25:99")") << "25:99";
    QTest::newRow("blancs") << QByteArray(R"(" 7 : 05 ")") << "7:5";
    QTest::newRow("signe") << QByteArray(R"("+7:-5")") << "7:-5";
    QTest::newRow("8h30") << QByteArray(R"("8h30")") << "∅";
    QTest::newRow("vide") << QByteArray(R"("")") << "∅";
    QTest::newRow("xx:30") << QByteArray(R"("xx:30")") << "∅";
    QTest::newRow("08:") << QByteArray(R"("08:")") << "∅";
    // The parts are read as plain decimal numbers, so a hexadecimal prefix gives no result. Blanks
    // and signs, as in the rows above, are accepted.
    QTest::newRow("hexadécimal") << QByteArray(R"("0x8:30")") << "∅";
    // Here the key is present with null. A key that is truly absent is covered by the last check
    // of heure().
    QTest::newRow("absente") << QByteArray("null") << "∅";
  }
  void heure()
  {
    QFETCH(QByteArray, valeur);
    QFETCH(QString, attendu);
    const Parametres p = lireJson("{\"heure_rappel_pose\": " + valeur + "}", Parametres::json);
    const auto h = p.heure(QStringLiteral("heure_rappel_pose"));
    QCOMPARE(h ? QString::number(h->first) + QLatin1Char(':') + QString::number(h->second)
               : QStringLiteral("∅"),
             attendu);
    QVERIFY(!p.heure(QStringLiteral("heure_point_retards")));
  }

  void joursFeries()
  {
    // Five entries give three days: the slashed date and the number are dropped, and the repeated
    // date is kept twice, so a caller must not expect distinct days.
    const Parametres p = lireJson(
        R"({"jours_feries": ["2026-05-01", "01/05/2026", 12, "2026-05-01", "2026-08-13T00:00:00Z"]})",
        Parametres::json);
    const QList<QDateTime> jours = p.joursFeries();
    QCOMPARE(jours.size(), 3);
    QCOMPARE(jours[0], local(2026, 5, 1));
    QCOMPARE(jours[1], local(2026, 5, 1));
    QCOMPARE(jours[2].timeSpec(), Qt::UTC); // no conversion to local time
    QCOMPARE(jours[2].date(), QDate(2026, 8, 13));
    QVERIFY(lireJson("{}", Parametres::json).joursFeries().isEmpty());
    QVERIFY(lireJson(R"({"jours_feries": null})", Parametres::json).joursFeries().isEmpty());
    // Reading the settings succeeds even with a text in place of the list. The error is raised
    // later, by joursFeries(), so code calling that method must be ready for the exception.
    const Parametres mauvais = lireJson(R"({"jours_feries": "2026-05-01"})", Parametres::json);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, mauvais.joursFeries());
  }
};

// This main creates no application object, so a test added here must not rely on one or on its
// event loop.
QTEST_APPLESS_MAIN(TestModelesAdministration)
#include "test_modeles_administration.moc"
