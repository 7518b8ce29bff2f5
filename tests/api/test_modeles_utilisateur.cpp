// The logged-in user and its stored text, notifications and published builds.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

// Checks how the user, notification and published-build models read the server's JSON. A test
// hands literal text to a model's reader, mostly through lireJson, then compares fields or expects
// json::ErreurLecture. A slot ending in _data fills a table, and Qt runs the slot of the same name
// once for each row, with QFETCH picking the columns by name. The class has no fields, so no test
// depends on what another left behind.
class TestModelesUtilisateur : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void moi()
  {
    const Moi m = lireJson(R"({"id": 4, "username": "sbenali", "nom": "Sami Ben Ali", "first_name": " Sami ",
                               "role": {"code": "poseur", "nom": "Poseur"}, "est_direction": false,
                               "droits": ["poser", "imprimer"], "doit_changer_mot_de_passe": true,
                               "notifications_non_lues": 3, "email": "s@example.tn"})",
                           [](const json::Valeur& v) { return Moi::json(v); });
    QCOMPARE(m.id, 4);
    QCOMPARE(m.username, QStringLiteral("sbenali"));
    QCOMPARE(m.nom, QStringLiteral("Sami Ben Ali"));
    // The first name arrives as " Sami " and is expected without its outer spaces.
    QCOMPARE(m.prenom, QStringLiteral("Sami"));
    QCOMPARE(m.roleCode, QStringLiteral("poseur"));
    QCOMPARE(m.roleNom, QStringLiteral("Poseur"));
    QVERIFY(!m.est_direction);
    QVERIFY(m.peut(QStringLiteral("poser")));
    QVERIFY(m.peut(QStringLiteral("imprimer")));
    // Rights match whole and by exact case: "Poser" differs from "poser" by its capital and "pose"
    // is only its beginning, so both are refused.
    QVERIFY(!m.peut(QStringLiteral("Poser")));
    QVERIFY(!m.peut(QStringLiteral("pose")));
    QVERIFY(m.doit_changer_mot_de_passe);
    QCOMPARE(m.notifications_non_lues, 3);
  }

  // The rows fix how prenom is derived: a first_name that is not blank wins, otherwise nom is cut
  // at its first space. A null nom is first replaced by username.
  void nomEtPrenom_data()
  {
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");
    QTest::newRow("nom nul, identifiant") << QByteArray(R"("nom": null, "username": "sami")") << "sami"
                                          << "sami";
    // Three spaces count as no first name, so the cut applies: "Sami Ben" gives "Sami".
    QTest::newRow("prénom blanc") << QByteArray(R"("nom": "Sami Ben", "first_name": "   ")") << "Sami Ben"
                                  << "Sami";
    // The name is not trimmed before the cut. The first space of " Sami" is at position 0, so what
    // stands before it is empty.
    QTest::newRow("nom qui commence par un blanc") << QByteArray(R"("nom": " Sami")") << " Sami"
                                                   << "";
    QTest::newRow("nom sans blanc") << QByteArray(R"("nom": "Sami")") << "Sami"
                                    << "Sami";
    // A number is turned into text here instead of failing the read, unlike username, which
    // moiEchecs expects to be refused as a number.
    QTest::newRow("nom en nombre") << QByteArray(R"("nom": 42)") << "42"
                                   << "42";
    QTest::newRow("prénom en nombre") << QByteArray(R"("nom": "A B", "first_name": 7)") << "A B"
                                      << "7";
    QTest::newRow("rien") << QByteArray(R"("x": 1)") << ""
                          << "";
    // The raw literal holds the JSON escape \t while the expected values hold a real tab. Only a
    // space cuts the name, so prenom is the whole of it.
    QTest::newRow("tabulation n’est pas un blanc de coupe")
        << QByteArray(R"("nom": "Sami\tBen")") << "Sami\tBen"
        << "Sami\tBen";
  }
  void nomEtPrenom()
  {
    QFETCH(QByteArray, cles);
    QFETCH(QString, nom);
    QFETCH(QString, prenom);
    // The id is added to every row because a user without one is refused, which would hide what
    // the row is about.
    const Moi m = lireJson("{\"id\": 1, " + cles + "}", [](const json::Valeur& v) { return Moi::json(v); });
    QCOMPARE(m.nom, nom);
    QCOMPARE(m.prenom, prenom);
  }

  void droits()
  {
    const Moi m = lireJson(R"({"id": 1, "est_direction": true, "droits": ["poser", "poser", 7]})",
                           [](const json::Valeur& v) { return Moi::json(v); });
    // Three entries leave two rights: the second "poser" is dropped as a duplicate, and the number
    // 7 is kept as the text "7".
    QCOMPARE(m.droits.size(), 2);
    QVERIFY(m.peut(QStringLiteral("7")));
    QVERIFY(m.est_direction);
    // est_direction alone grants nothing: with no droits list, peut answers false.
    const Moi sans =
        lireJson(R"({"id": 1, "est_direction": true})", [](const json::Valeur& v) { return Moi::json(v); });
    QVERIFY(!sans.peut(QStringLiteral("creer_demande")));
    QVERIFY(!sans.peut(QString()));
  }

  void moiEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"username": "x"})");
    // role must be an object. Null is also accepted, as moiParDefaut shows, but plain text is not.
    QTest::newRow("rôle en texte") << QByteArray(R"({"id": 1, "role": "poseur"})");
    QTest::newRow("code de rôle en nombre") << QByteArray(R"({"id": 1, "role": {"code": 1}})");
    QTest::newRow("identifiant en nombre") << QByteArray(R"({"id": 1, "username": 12})");
    // The counter must be written as an integer: 2.0 is refused although its value is whole.
    QTest::newRow("non lues 2.0") << QByteArray(R"({"id": 1, "notifications_non_lues": 2.0})");
  }
  void moiEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(texte, [](const json::Valeur& v) { return Moi::json(v); }));
  }

  void moiParDefaut()
  {
    // Null for role and for the counter reads like a missing key: empty texts and 0, with no
    // exception.
    const Moi m = lireJson(R"({"id": 1, "role": null, "notifications_non_lues": null})",
                           [](const json::Valeur& v) { return Moi::json(v); });
    QVERIFY(m.roleCode.isEmpty());
    QVERIFY(m.roleNom.isEmpty());
    QCOMPARE(m.notifications_non_lues, 0);
    QVERIFY(m.droits.isEmpty());
    // Reading from a parsed value leaves source empty. The overloads that take bytes fill it, as
    // the source test shows.
    QVERIFY(m.source.isEmpty());
  }

  // The stored user keeps the server's text as it came: spacing, number forms, escapes and keys
  // the model does not read.
  void source()
  {
    const QByteArray utilisateur =
        R"({"id": 4,  "nom": "Sami \u00e9t\u00e9", "taux": 1.50, "grand": 1e2, "droits": ["poser"], "autre": {"x": [1 , 2]}})";
    // The user sits between other keys, with a space on both sides, so the copy must begin at its
    // opening brace and end at its closing one.
    const QByteArray connexion =
        R"({"jeton": "abc", "utilisateur": )" + utilisateur + R"( , "expire": 3600})";
    const Moi m = Moi::json(connexion, "utilisateur");
    QCOMPARE(m.id, 4);
    // The field is decoded while source keeps the escapes, so the two hold different spellings of
    // the same name.
    QCOMPARE(m.nom, QStringLiteral("Sami été"));
    QCOMPARE(m.source, QString::fromUtf8(utilisateur));
    QVERIFY(m.peut(QStringLiteral("poser")));

    // Without a key the whole document is the user, and the blanks around it stay out of source.
    const Moi seul = Moi::json("  \n" + utilisateur + "\n");
    QCOMPARE(seul.source, QString::fromUtf8(utilisateur));

    // Read back from the stored text, the same user, and the same text again.
    const Moi relu = Moi::json(m.source.toUtf8());
    QCOMPARE(relu.id, 4);
    QCOMPARE(relu.source, m.source);
  }

  void sourceEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<QByteArray>("cle");
    QTest::newRow("sans utilisateur") << QByteArray(R"({"jeton": "abc"})") << QByteArray("utilisateur");
    QTest::newRow("utilisateur en texte")
        << QByteArray(R"({"utilisateur": "sami"})") << QByteArray("utilisateur");
    QTest::newRow("utilisateur sans id")
        << QByteArray(R"({"utilisateur": {"nom": "x"}})") << QByteArray("utilisateur");
    // The inner user is complete and has an id, but the outer object is never closed. Finding the
    // user is not enough: the whole text must be well formed.
    QTest::newRow("texte malformé") << QByteArray(R"({"utilisateur": {"id": 1})")
                                    << QByteArray("utilisateur");
    QTest::newRow("liste") << QByteArray(R"([{"id": 1}])") << QByteArray();
    QTest::newRow("vide") << QByteArray("") << QByteArray();
    QTest::newRow("pas du JSON") << QByteArray("{id: 1}") << QByteArray();
  }
  void sourceEchecs()
  {
    QFETCH(QByteArray, texte);
    QFETCH(QByteArray, cle);
    // The view borrows the bytes of cle, which lives until the end of the test and so outlasts the
    // call.
    QVERIFY_THROWS_EXCEPTION(
        json::ErreurLecture,
        Moi::json(texte, std::string_view(cle.constData(), static_cast<size_t>(cle.size()))));
  }

  void notification()
  {
    const NotificationTenzal n = lireJson(R"({"id": 90, "evenement": "bat_valide", "titre": "BAT validé",
                                              "texte": "Le client a validé", "travail": 812,
                                              "travail_reference": "TR-812", "cible": {"type": "travail", "id": 812},
                                              "cree_le": "2026-06-10T09:00:00Z", "lue": true})",
                                          NotificationTenzal::json);
    QCOMPARE(n.id, 90);
    QCOMPARE(n.evenement, QStringLiteral("bat_valide"));
    QCOMPARE(n.titre, QStringLiteral("BAT validé"));
    QCOMPARE(n.texte, QStringLiteral("Le client a validé"));
    QCOMPARE(n.travail, std::optional<qint64>(812));
    QCOMPARE(n.travail_reference, std::optional<QString>(QStringLiteral("TR-812")));
    QCOMPARE(n.cibleType, std::optional<QString>(QStringLiteral("travail")));
    QCOMPARE(n.cibleId, std::optional<qint64>(812));
    // The trailing Z makes the expected time UTC, so the comparison does not depend on the
    // machine's time zone.
    QCOMPARE(*n.cree_le, QDateTime(QDate(2026, 6, 10), QTime(9, 0), Qt::UTC));
    QVERIFY(n.lue);
  }

  // The table separates two outcomes: a target that is not an object is ignored, while an object
  // with a field of the wrong type fails the whole notification.
  void cible_data()
  {
    QTest::addColumn<QByteArray>("cible");
    QTest::addColumn<QString>("type"); // "!" for a failed read
    QTest::addColumn<QString>("id");
    QTest::newRow("texte") << QByteArray(R"("travail")") << "∅"
                           << "∅";
    QTest::newRow("null") << QByteArray("null") << "∅"
                          << "∅";
    QTest::newRow("objet vide") << QByteArray("{}") << "∅"
                                << "∅";
    // The two fields are read independently: a null type leaves the id 3 in place.
    QTest::newRow("type nul") << QByteArray(R"({"type": null, "id": 3})") << "∅"
                              << "3";
    QTest::newRow("id en texte") << QByteArray(R"({"type": "article", "id": "12"})") << "!"
                                 << "!";
    QTest::newRow("type en nombre") << QByteArray(R"({"type": 1})") << "!"
                                    << "!";
  }
  void cible()
  {
    QFETCH(QByteArray, cible);
    QFETCH(QString, type);
    QFETCH(QString, id);
    QString t, i;
    try {
      const NotificationTenzal n =
          lireJson("{\"id\": 1, \"cible\": " + cible + "}", NotificationTenzal::json);
      t = n.cibleType.value_or(QStringLiteral("∅"));
      i = n.cibleId ? QString::number(*n.cibleId) : QStringLiteral("∅");
    } catch (const json::ErreurLecture&) {
      // Both texts become "!" on a failed read, so a single table can hold the refused rows beside
      // the accepted ones.
      t = i = QStringLiteral("!");
    }
    QCOMPARE(t, type);
    QCOMPARE(i, id);
  }

  // Optional means the key may be missing, not that any type will do: "8" for travail and 8 for
  // travail_reference are both refused.
  void notificationEchecs()
  {
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"titre": "x"})", NotificationTenzal::json));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 1, "travail": "8"})", NotificationTenzal::json));
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"id": 1, "travail_reference": 8})", NotificationTenzal::json));
  }

  // A platform's own entry decides when it holds a numeric build. Without an entry, android falls
  // back to the top-level build and windows gets nothing.
  void version_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::addColumn<QString>("plateforme");
    QTest::addColumn<QString>("attendu");
    const QByteArray v = R"({"build": 48, "version": "1.4", "url": "/telecharger/",
                             "plateformes": {"windows": {"build": 51}, "macos": {"build": "52"}, "linux": 3}})";
    QTest::newRow("windows") << v << "windows"
                             << "51";
    QTest::newRow("build en texte") << v << "macos"
                                    << "∅";
    QTest::newRow("entrée qui n’est pas un objet") << v << "linux"
                                                   << "∅";
    QTest::newRow("android sans entrée") << v << "android"
                                         << "48";
    QTest::newRow("windows sans entrée") << QByteArray(R"({"build": 60})") << "windows"
                                         << "∅";
    // The entry wins even when it is smaller: 9 is answered, not 60.
    QTest::newRow("android avec entrée")
        << QByteArray(R"({"build": 60, "plateformes": {"android": {"build": 9}}})") << "android"
        << "9";
    // A list in place of the object counts as having no entries, so android gets the top-level 60.
    QTest::newRow("plateformes en liste") << QByteArray(R"({"build": 60, "plateformes": [1]})") << "android"
                                          << "60";
  }
  void version()
  {
    QFETCH(QByteArray, texte);
    QFETCH(QString, plateforme);
    QFETCH(QString, attendu);
    const std::optional<qint64> b = lireJson(texte, VersionPubliee::json).buildPour(plateforme);
    QCOMPARE(b ? QString::number(*b) : QStringLiteral("∅"), attendu);
  }

  void versionEchec()
  {
    // At the top level a build written as text fails the read, whereas inside a platform entry it
    // only leaves that platform without a build. A missing one reads as 0.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"build": "50"})", VersionPubliee::json));
    QCOMPARE(lireJson("{}", VersionPubliee::json).build, 0);
  }
};

// The main made here creates no application object, which is enough for tests that only parse
// text. The .moc include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestModelesUtilisateur)
#include "test_modeles_utilisateur.moc"
