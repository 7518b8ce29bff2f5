// The session against the local server: the restore at start in every case, login, expiry and
// logout, with the secure store's content checked after each.
#include "api/client.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/serveur_test.h"

#include <QTcpServer>
#include <QTest>

namespace {

// Drives a real Session and ClientApi against a local server, with a memory engine in place of the
// secure store. Each test or data row builds its own engine, client and session, while the server
// is started once and shared, its answers replaced path by path where a case needs a failure. The
// restore cases fill the engine before the session starts; afterwards the tests compare three
// places that must agree: the session's user and message, the client's token and the engine's
// bytes. Tests that log in first wait for the start to end.
const QByteArray moiStocke =
  "{\"id\": 1, \"username\": \"demo\", \"nom\": \"Salma (en cache)\", \"droits\": [\"imprimer\"], \"extra\": 1.50}";

// Builds the store's content. A nullopt leaves its key out altogether. The user goes in as a JSON
// string, not as a nested object, so a broken text such as "{pas du json" can be stored while the
// content around it stays readable.
QByteArray magasin(std::optional<QString> jeton, std::optional<QByteArray> moi)
{
  json::Ecrit o = json::Ecrit::objet();
  if (jeton)
    o.inserer("jeton", *jeton);
  if (moi)
    o.inserer("moi", QString::fromUtf8(*moi));
  return o.enTexte();
}

QString adresseFermee()
{
  QTcpServer libre;
  libre.listen(QHostAddress::LocalHost);
  // The port is read while the socket still listens, because close() resets it. Once closed,
  // nothing answers there and a connection fails quickly instead of waiting for a timeout.
  const quint16 port = libre.serverPort();
  libre.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Gives nullopt both when nothing was ever written and when the key is absent, so a negated check
// accepts either state.
std::optional<QString> cle(const MoteurMemoire& m, const char* nom)
{
  if (!m.octets)
    return std::nullopt;
  const json::Document d = json::Document::analyser(*m.octets);
  if (d[nom].estAbsent())
    return std::nullopt;
  return d[nom].texte();
}

} // namespace

// Qt Test runs initTestCase first and skips the tests if it fails, so they can rely on a running
// server. jetonValide stays outside the slots, or it would be run as a test.
class TestSession : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // A token the fixture server knows: a real login.
  QString jetonValide()
  {
    // A client of its own, so the one under test starts without a token and can only get it from
    // the store.
    ClientApi client(serveur->adresse());
    const auto r = attendre(client.post(
      "auth/connexion/", json::Ecrit::objet({{"identifiant", "demo"},
                                             {"mot_de_passe", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))}})));
    return r["jeton"].texte();
  }

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }

  void restauration_data()
  {
    QTest::addColumn<QString>("cas");
    QTest::newRow("aucun jeton") << "aucun jeton";
    QTest::newRow("jeton valide, utilisateur à jour") << "jeton valide";
    QTest::newRow("jeton refusé") << "401";
    QTest::newRow("hors ligne avec utilisateur") << "hors ligne";
    QTest::newRow("hors ligne sans utilisateur") << "hors ligne sans moi";
    QTest::newRow("hors ligne, utilisateur corrompu") << "hors ligne corrompu";
    QTest::newRow("utilisateur corrompu, serveur joignable") << "corrompu";
    QTest::newRow("réponse qui n’est pas un objet") << "pas un objet";
  }
  void restauration()
  {
    QFETCH(QString, cas);
    auto moteur = std::make_shared<MoteurMemoire>();
    QString adresse = serveur->adresse();
    // The prefix covers three rows, which differ only in the stored user.
    const bool horsLigne = cas.startsWith(QLatin1String("hors ligne"));
    if (horsLigne)
      adresse = adresseFermee();
    if (cas == "jeton valide" || cas == "corrompu")
      moteur->octets = magasin(jetonValide(), cas == "corrompu" ? QByteArray("{pas du json") : moiStocke);
    else if (cas == "401")
      moteur->octets = magasin(QStringLiteral("perime"), moiStocke);
    else if (cas == "hors ligne")
      moteur->octets = magasin(QStringLiteral("jeton"), moiStocke);
    else if (cas == "hors ligne sans moi")
      moteur->octets = magasin(QStringLiteral("jeton"), std::nullopt);
    else if (cas == "hors ligne corrompu")
      moteur->octets = magasin(QStringLiteral("jeton"), QByteArray("[1]"));
    else if (cas == "pas un objet") {
      moteur->octets = magasin(QStringLiteral("jeton"), std::nullopt);
      // The body is itself JSON inside a JSON string: the server answers with an empty array where
      // a user object is expected.
      serveur->scripter(QByteArray("[{\"chemin\":\"/api/v1/moi/\",\"corps\":\"[]\"}]"));
    }

    ClientApi client(adresse);
    // The test keeps its share of the engine to read the bytes back afterwards.
    Session session(client, moteur);
    attendre(session.demarrer());
    // Holds in every row: a refused token or an unreachable server still ends the start normally,
    // since attendre would rethrow an exception.
    QVERIFY(session.pret());

    if (cas == "aucun jeton") {
      QVERIFY(!session.moi());
      QVERIFY(!session.message());
    } else if (cas == "jeton valide" || cas == "corrompu") {
      QVERIFY(session.moi());
      QCOMPARE(session.moi()->nom, QStringLiteral("Salma Ben Ameur")); // the server's, not the cache's
      QVERIFY(cle(*moteur, "moi")->contains(QStringLiteral("Salma Ben Ameur")));
      QVERIFY(client.jeton);
    } else if (cas == "401") {
      QVERIFY(!session.moi());
      QVERIFY(!session.message()); // refused at start: the login screen without a message
      QVERIFY(!cle(*moteur, "jeton"));
      QVERIFY(!cle(*moteur, "moi"));
    } else if (cas == "hors ligne") {
      QVERIFY(session.moi());
      QCOMPARE(session.moi()->nom, QStringLiteral("Salma (en cache)"));
      QVERIFY(session.moi()->peut("imprimer"));
      QCOMPARE(client.jeton, std::optional<QString>(QStringLiteral("jeton")));
      // The extra key and the 1.50 would reveal a text rebuilt from parsed fields.
      QCOMPARE(cle(*moteur, "moi"), std::optional<QString>(QString::fromUtf8(moiStocke))); // kept as it came
    } else {
      // No usable user: logged out with the message, the token dropped from the client only.
      QVERIFY(!session.moi());
      // The row whose server answers with an array expects this same message as the offline ones.
      QCOMPARE(session.message(),
               std::optional<QString>(QStringLiteral("Serveur injoignable. Vérifiez la connexion puis reconnectez-vous.")));
      QVERIFY(!client.jeton);
      // The token stays stored, so a later start can still find it.
      QCOMPARE(cle(*moteur, "jeton"), std::optional<QString>(QStringLiteral("jeton")));
    }
  }

  void connexionExpirationDeconnexion()
  {
    auto moteur = std::make_shared<MoteurMemoire>();
    ClientApi client(serveur->adresse());
    Session session(client, moteur);
    attendre(session.demarrer());
    // The spaces around the name must not make the login fail.
    attendre(session.connecter("  demo  ", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    QVERIFY(session.moi());
    QCOMPARE(session.nonLues(), 2);
    QCOMPARE(cle(*moteur, "jeton"), client.jeton);
    // The stored user is the server's text as it came.
    const QString moi = *cle(*moteur, "moi");
    QVERIFY(moi.contains(QStringLiteral("\"droits\"")));
    QCOMPARE(Moi::json(moi.toUtf8()).id, 1);

    // Any 401 while logged in: logged out at once, with the message.
    serveur->scripter(QByteArray("[{\"chemin\":\"/api/v1/taches/\",\"statut\":401}]"));
    // The request goes through the client, not the session, so the session has to learn of the 401
    // from the client, while the caller still gets the exception.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(client.get("taches/")));
    QVERIFY(!session.moi());
    QCOMPARE(session.message(), std::optional<QString>(QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous.")));
    // Polled, unlike the two checks above, because the store may be cleared after the request has
    // ended.
    QTRY_VERIFY(!cle(*moteur, "jeton"));

    // A login clears the message; the logout forgets both keys even when the server fails.
    attendre(session.connecter("demo", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    QVERIFY(!session.message());
    serveur->scripter(QByteArray("[{\"chemin\":\"/api/v1/auth/deconnexion/\",\"statut\":500}]"));
    // The server's 500 must not come out of the logout as an exception, or attendre would rethrow
    // it here.
    attendre(session.deconnecter());
    QVERIFY(!session.moi());
    QVERIFY(!client.jeton);
    QVERIFY(!cle(*moteur, "jeton"));
    QVERIFY(!cle(*moteur, "moi"));
  }

  void connexionIncomplete()
  {
    // A login answer without a user object leaves no token behind.
    auto moteur = std::make_shared<MoteurMemoire>();
    ClientApi client(serveur->adresse());
    Session session(client, moteur);
    attendre(session.demarrer());
    serveur->scripter(QByteArray("[{\"chemin\":\"/api/v1/auth/connexion/\",\"corps\":\"{\\\"jeton\\\":\\\"abc\\\"}\"}]"));
    // The answer carries the token "abc" but no user, so the failure is a reading error, not an
    // API error, and the token must be gone from client and store alike.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, attendre(session.connecter("demo", "x")));
    QVERIFY(!client.jeton);
    QVERIFY(!session.moi());
    QVERIFY(!cle(*moteur, "jeton"));
  }

  void coffreEnPanne()
  {
    // A store that cannot be written does not make login impossible: the session stays in memory.
    auto moteur = std::make_shared<MoteurMemoire>();
    moteur->refuser = true;
    ClientApi client(serveur->adresse());
    Session session(client, moteur);
    attendre(session.demarrer());
    attendre(session.connecter("demo", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    QVERIFY(session.moi());
    QVERIFY(client.jeton);
    QVERIFY(!moteur->octets);
  }

  void majNonLuesSansChangement()
  {
    ClientApi client(serveur->adresse());
    Session session(client, std::make_shared<MoteurMemoire>());
    int notifications = 0;
    connect(&session, &Session::change, this, [&] { ++notifications; });
    // A new session already counts 0 unread, so setting 0 emits nothing; going from 0 to 4 emits
    // once. The signal is delivered directly within the same thread, so the counter is current on
    // the next line.
    session.majNonLues(0);
    QCOMPARE(notifications, 0);
    session.majNonLues(4);
    QCOMPARE(notifications, 1);
  }
};

// No display is needed, but the application object still provides the event loop for the network
// and attendre.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
