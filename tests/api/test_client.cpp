// ClientApi against the real local server: addresses, headers, statuses, transport failures,
// time limits, multipart, session expiry and redirects.
#include "api/client.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// One entry of the server's script, as JSON text. The body is written as a JSON string, so its own
// quotes survive: {"a":1} goes in as "{\"a\":1}". `extra` is pasted in raw before the closing
// brace, so it must begin with a comma, as in ,"bloquer_corps":2000.
QByteArray reponse(int statut, const QByteArray& corps, int delai = 0, const QByteArray& extra = {})
{
  return "{\"statut\":" + QByteArray::number(statut) + ",\"corps\":" +
         json::Ecrit(QString::fromUtf8(corps)).enTexte() + ",\"delai\":" + QByteArray::number(delai) + extra + "}";
}

// Runs `f` and returns the ErreurApi it throws. When nothing is thrown, the result carries a
// message and a status of -1 that no test expects, so the caller's comparisons fail instead of
// passing by accident. Another exception type, such as json::ErreurLecture, goes through to the
// test.
template <typename F> ErreurApi erreurDe(F&& f)
{
  try {
    f();
  } catch (const ErreurApi& e) {
    return e;
  }
  return ErreurApi(QStringLiteral("(aucune erreur)"), -1);
}

} // namespace

// The tests share one local server, started once and reset before each of them. A typical test
// scripts the answers first, sends its requests through a fresh ClientApi while `attendre` waits
// for each result, then checks the result or the error and the requests that the server recorded.
// Answers are scripted in the order in which the requests will be made.
class TestClient : public QObject {
  Q_OBJECT

  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  void initTestCase()
  {
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Qt Test calls this before each data row as well as before each plain test, so a row does not
  // inherit the script or the recorded requests of the previous one.
  void init() { serveur->reinitialiser(); }

  void adresses_data()
  {
    QTest::addColumn<QString>("chemin");
    // The query is a flat list of alternating names and values: {"b", "2"} stands for b=2.
    QTest::addColumn<QStringList>("requete");
    QTest::addColumn<QString>("attendu");
    const QString b = QStringLiteral("https://serveur.example");
    QTest::newRow("relatif") << "travaux/12/" << QStringList{} << b + "/api/v1/travaux/12/";
    QTest::newRow("racine") << "/media/bat/1.pdf" << QStringList{} << b + "/media/bat/1.pdf";
    // With no parameters given, a query already in the path must survive; the last row shows that
    // it is replaced once parameters are given.
    QTest::newRow("requete dans le chemin gardee") << "marges/csv/?mois=2024-03" << QStringList{}
                                                    << b + "/api/v1/marges/csv/?mois=2024-03";
    QTest::newRow("requete vide sans ?") << "travaux/" << QStringList{} << b + "/api/v1/travaux/";
    // Parameters keep the order given, without sorting. In "a+b c" the plus must become %2B, since
    // a bare one is often read as a space, and the space becomes %20. The name "é" becomes its two
    // UTF-8 bytes, %C3%A9, and "&=" becomes %26%3D so that it cannot split the query.
    QTest::newRow("ordre et encodage") << "travaux/" << QStringList{"q", "a+b c", "etape", "3", "é", "&="}
                                       << b + "/api/v1/travaux/?q=a%2Bb%20c&etape=3&%C3%A9=%26%3D";
    QTest::newRow("carte remplace la requete") << "x/?a=1" << QStringList{"b", "2"} << b + "/api/v1/x/?b=2";
  }
  void adresses()
  {
    QFETCH(QString, chemin);
    QFETCH(QStringList, requete);
    QFETCH(QString, attendu);
    ClientApi client(QStringLiteral("https://serveur.example"));
    ClientApi::Parametres p;
    for (int i = 0; i + 1 < requete.size(); i += 2)
      p.emplace_back(requete[i], requete[i + 1]);
    // FullyEncoded keeps the percent-escapes in the text compared; the default form would decode
    // some of them and hide a difference.
    QCOMPARE(client.uri(chemin, p).toString(QUrl::FullyEncoded), attendu);
  }

  void portDeDemo_data()
  {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("port");
    // The variable must be gone before the default address is read, or a value set in the
    // developer's environment would pass for the compiled port in the rows below.
    qunsetenv("TENZAL_PORT_DEMO");
    const int compile = QUrl(ClientApi::adresseParDefaut()).port();
    // A null QByteArray means that the variable is not set at all; portDeDemo tells it apart with
    // isNull.
    QTest::newRow("absente") << QByteArray() << compile;
    QTest::newRow("port libre") << QByteArray("40123") << 40123;
    QTest::newRow("espaces") << QByteArray(" 40124 ") << 40124;
    QTest::newRow("zéro") << QByteArray("0") << compile;
    // Ports end at 65535, so 70000 must fall back to the compiled one, like zero and text that is
    // not wholly a number.
    QTest::newRow("trop grand") << QByteArray("70000") << compile;
    QTest::newRow("pas un nombre") << QByteArray("8080/autre") << compile;
  }
  // Demo and test builds take the local server's port from the environment; only the port changes.
  void portDeDemo()
  {
    QFETCH(QByteArray, variable);
    QFETCH(int, port);
    qunsetenv("TENZAL_PORT_DEMO");
    // The reference address is read with the variable unset, so that the host and the scheme can
    // be compared with the address read under the override.
    const QUrl compilee(ClientApi::adresseParDefaut());
    if (variable.isNull())
      qunsetenv("TENZAL_PORT_DEMO");
    else
      qputenv("TENZAL_PORT_DEMO", variable);
    const QUrl adresse(ClientApi::adresseParDefaut());
    // Unset before the checks: a failing QCOMPARE returns at once and would otherwise leave the
    // variable set for the tests that follow.
    qunsetenv("TENZAL_PORT_DEMO");
    QCOMPARE(adresse.port(), port);
    QCOMPARE(adresse.host(), compilee.host());
    QCOMPARE(adresse.scheme(), compilee.scheme());
    QVERIFY(adresse.path().isEmpty());
  }

  void entetesDansLOrdre()
  {
    ClientApi client(serveur->adresse());
    serveur->scripter("[" + reponse(200, "{}") + "," + reponse(200, "{}") + "]");
    attendre(client.get(QStringLiteral("travaux/")));
    // The token is set between the two requests, so the same client shows a request without
    // Authorization and then one with it.
    client.jeton = QStringLiteral("abc");
    attendre(client.post(QStringLiteral("travaux/")));
    const auto requetes = serveur->requetes();
    // Checked before the indexing below: on failure the macro returns, so requetes[1] is not read
    // from a shorter list.
    QCOMPARE(requetes.size(), size_t{2});

    // Keeps the four headers of interest in the order received, in lower case. Others that the
    // HTTP layer adds, such as Host, are left out so that they do not disturb the comparison.
    auto noms = [](const RequeteRecue& r) {
      QStringList n;
      for (const auto& [k, v] : r.entetes)
        if (QStringList{"accept", "accept-language", "authorization", "content-type"}.contains(k.toLower()))
          n << k.toLower();
      return n;
    };
    QCOMPARE(requetes[0].methode, QStringLiteral("GET"));
    QCOMPARE(noms(requetes[0]), (QStringList{"accept", "accept-language"}));
    QCOMPARE(requetes[0].entete("Accept"), QStringLiteral("application/json"));
    QCOMPARE(requetes[0].entete("Accept-Language"), QStringLiteral("fr"));
    QCOMPARE(noms(requetes[1]), (QStringList{"accept", "accept-language", "authorization", "content-type"}));
    QCOMPARE(requetes[1].entete("Authorization"), QStringLiteral("Bearer abc"));
    QCOMPARE(requetes[1].entete("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    // A post without a body argument still sends an empty JSON object, which is why the
    // Content-Type is expected above.
    QCOMPARE(requetes[1].corps, QByteArray("{}"));
  }

  void corpsJson()
  {
    ClientApi client(serveur->adresse());
    serveur->scripter("[" + reponse(200, "[1, 2.0, \"é\"]") + "]");
    const auto doc = attendre(client.patch(QStringLiteral("frais/3/"),
                                           json::Ecrit::objet({{"montant", "12.50"}, {"quantite", 1.0}, {"a", 2}})));
    // The exact bytes matter: the keys stay in the order written, the amount stays a string, 1.0
    // keeps its decimal point and 2 has none.
    QCOMPARE(serveur->requetes().at(0).corps, QByteArray("{\"montant\":\"12.50\",\"quantite\":1.0,\"a\":2}"));
    QCOMPARE(serveur->requetes().at(0).methode, QStringLiteral("PATCH"));
    QVERIFY(doc.racine().estListe());
    // The integer 1 and the decimal 2.0 must stay distinct after reading, although they could both
    // be held as a double.
    QVERIFY(doc.racine()[size_t{0}].estEntier());
    QVERIFY(doc.racine()[size_t{1}].estDecimal());
    QCOMPARE(doc.racine()[size_t{2}].texte(), QStringLiteral("é"));
  }

  void reponsesVides()
  {
    ClientApi client(serveur->adresse());
    // Four answers for the four calls below, in that order. An empty body reads as an absent
    // document for delete and get, whether the status is 204 or 200, and as empty bytes for a
    // download.
    serveur->scripter("[" + reponse(204, "") + "," + reponse(200, "") + "," + reponse(204, "") + "," +
                      reponse(200, "octets") + "]");
    QVERIFY(attendre(client.supprimer(QStringLiteral("frais/1/"))).estAbsent());
    QVERIFY(attendre(client.get(QStringLiteral("x/"))).estAbsent());
    QVERIFY(attendre(client.telecharger(QStringLiteral("/media/a.pdf"))).isEmpty());
    QCOMPARE(attendre(client.telecharger(QStringLiteral("/media/a.pdf"))), QByteArray("octets"));
    QCOMPARE(serveur->requetes().at(0).methode, QStringLiteral("DELETE"));
  }

  void statuts_data()
  {
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("erreurs");
    QTest::newRow("400 detail et erreurs") << 400 << QByteArray(R"({"detail":"Refusé.","erreurs":["a","b"]})")
                                           << "Refusé." << QStringList{"a", "b"};
    // Numbers in the error list are turned into text, with 2.5 keeping its fraction.
    QTest::newRow("400 erreurs nombres") << 400 << QByteArray(R"({"detail":"X","erreurs":[1,2.5]})") << "X"
                                         << QStringList{"1", "2.5"};
    // This row and the next two give no usable detail: no body, JSON that is not an object, and
    // text that is not JSON. Each expects the general message with the status in it, and not a
    // reading error.
    QTest::newRow("400 vide") << 400 << QByteArray() << "Erreur inattendue (400)." << QStringList{};
    QTest::newRow("400 liste") << 400 << QByteArray("[1]") << "Erreur inattendue (400)." << QStringList{};
    QTest::newRow("400 texte") << 400 << QByteArray("<html>") << "Erreur inattendue (400)." << QStringList{};
    QTest::newRow("422 sans detail") << 422 << QByteArray("{}") << "Données invalides." << QStringList{};
    // A detail made of spaces counts as missing, so the message for the status is used.
    QTest::newRow("422 detail vide") << 422 << QByteArray(R"({"detail":"  "})") << "Données invalides."
                                     << QStringList{};
    QTest::newRow("409 detail nombre") << 409 << QByteArray(R"({"detail":12})") << "12" << QStringList{};
    // For a 401 the server's detail is ignored in favour of a fixed message; the 500 row expects
    // the same, while a 403 shows the detail when it has one.
    QTest::newRow("401") << 401 << QByteArray(R"({"detail":"x"})") << "Votre session a expiré : reconnectez-vous."
                         << QStringList{};
    QTest::newRow("403 detail") << 403 << QByteArray(R"({"detail":"Réservé."})") << "Réservé." << QStringList{};
    QTest::newRow("403 pas json") << 403 << QByteArray("non") << "Votre rôle ne permet pas cette action."
                                  << QStringList{};
    QTest::newRow("403 detail vide") << 403 << QByteArray(R"({"detail":""})")
                                     << "Votre rôle ne permet pas cette action." << QStringList{};
    QTest::newRow("404 null") << 404 << QByteArray(R"({"detail":null})")
                              << "Élément introuvable : il a peut-être été supprimé." << QStringList{};
    QTest::newRow("413") << 413 << QByteArray() << "Fichier trop volumineux." << QStringList{};
    QTest::newRow("429") << 429 << QByteArray() << "Trop de tentatives : patientez une minute." << QStringList{};
    QTest::newRow("500") << 500 << QByteArray(R"({"detail":"x"})")
                         << "Le serveur rencontre un problème. Réessayez dans un instant." << QStringList{};
    QTest::newRow("502") << 502 << QByteArray("<html>")
                         << "Le serveur rencontre un problème. Réessayez dans un instant." << QStringList{};
    // In an error answer the invalid byte 0xFF becomes U+FFFD and the rest of the detail is still
    // shown. On a success the same kind of byte is refused, as lecturesInvalides expects.
    QTest::newRow("418 utf8 invalide") << 418 << QByteArray("{\"detail\":\"a\xff\"}") << "a\uFFFD"
                                       << QStringList{};
  }
  void statuts()
  {
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    QFETCH(QString, message);
    QFETCH(QStringList, erreurs);
    ClientApi client(serveur->adresse());
    // The body goes into the script as Base64 because some rows hold invalid UTF-8. `reponse`
    // decodes its body with fromUtf8, which would replace such bytes before they reached the
    // server.
    serveur->scripter(QByteArray("[{\"statut\":") + QByteArray::number(statut) + ",\"corps_b64\":\"" +
                      corps.toBase64() + "\"}]");
    const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("x/"))); });
    QCOMPARE(e.message, message);
    QCOMPARE(e.statut, std::optional<int>(statut));
    QCOMPARE(e.erreurs, erreurs);
  }

  void lecturesInvalides_data()
  {
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::newRow("succès utf8 invalide") << 200 << QByteArray("\"a\xff\"");
    QTest::newRow("succès pas json") << 200 << QByteArray("<html>");
    // An error status does not excuse a malformed list: here "erreurs" is a string, and the client
    // must report unreadable JSON instead of a server error with no entries.
    QTest::newRow("erreurs pas une liste") << 400 << QByteArray(R"({"erreurs":"x"})");
  }
  void lecturesInvalides()
  {
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    ClientApi client(serveur->adresse());
    serveur->scripter(QByteArray("[{\"statut\":") + QByteArray::number(statut) + ",\"corps_b64\":\"" +
                      corps.toBase64() + "\"}]");
    // Stays false if the call succeeds, so an answer accepted by mistake fails at the final check.
    bool lecture = false;
    try {
      attendre(client.get(QStringLiteral("x/")));
    } catch (const json::ErreurLecture&) {
      lecture = true;
    } catch (const ErreurApi&) {
      QFAIL("an unreadable answer is not a server error");
    }
    QVERIFY(lecture);
  }

  // A download is what it says it is: its first bytes, and the Content-Type when one is sent.
  void contenus_data()
  {
    QTest::addColumn<int>("attendu");
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("accepte");
    // The expected kind goes through the table as an int and is cast back to the enum in
    // `contenus`.
    const int pdf = int(ClientApi::Contenu::Pdf), xlsx = int(ClientApi::Contenu::Xlsx),
              csv = int(ClientApi::Contenu::Csv), tout = int(ClientApi::Contenu::Quelconque);
    // The length is given because the bytes include a zero, at which the constructor would
    // otherwise stop. An xlsx file is a ZIP archive, hence the PK signature.
    const QByteArray zip("PK\x03\x04\x14\x00", 6);
    QTest::newRow("pdf") << pdf << QByteArray("%PDF-1.7\n") << QByteArray("application/pdf") << true;
    // The generic binary type does not contradict a PDF, so the first bytes decide.
    QTest::newRow("pdf en octets") << pdf << QByteArray("%PDF-1.4") << QByteArray("application/octet-stream")
                                   << true;
    QTest::newRow("pdf qui est une page")
        << pdf << QByteArray("<html>") << QByteArray("application/pdf") << false;
    QTest::newRow("pdf vide") << pdf << QByteArray() << QByteArray() << false;
    // The bytes are those of a PDF but the declared type is HTML: both must agree, and neither
    // makes up for the other.
    QTest::newRow("pdf annoncé html") << pdf << QByteArray("%PDF-1.4") << QByteArray("text/html") << false;
    QTest::newRow("xlsx") << xlsx << zip << QByteArray() << true;
    QTest::newRow("xlsx json") << xlsx << QByteArray("{\"ok\":true}") << QByteArray("application/json")
                               << false;
    QTest::newRow("xlsx pdf") << xlsx << QByteArray("%PDF-1.4") << QByteArray() << false;
    QTest::newRow("csv") << csv << QByteArray("Client;Marge\n") << QByteArray("text/csv; charset=utf-8")
                         << true;
    // The literal is split after the BOM because a hexadecimal escape takes as many hex digits as
    // follow: joined, \xBF would swallow the C of "Client".
    QTest::newRow("csv avec BOM") << csv
                                  << QByteArray("\xEF\xBB\xBF"
                                                "Client;Marge")
                                  << QByteArray() << true;
    // The page begins after a line feed, so a look at the very first byte would miss it; the
    // text/csv type does not save it either.
    QTest::newRow("csv page") << csv << QByteArray("\n<!doctype html>") << QByteArray("text/csv") << false;
    // The explicit length of 5 keeps the zero byte and the "c" after it; without it the data would
    // be a plausible "a;b" and the row would test nothing.
    QTest::newRow("csv binaire") << csv << QByteArray("a;b\0c", 5) << QByteArray() << false;
    QTest::newRow("csv json") << csv << QByteArray("[1]") << QByteArray() << false;
    // This kind accepts what the others refuse: an empty body announced as HTML.
    QTest::newRow("quelconque vide") << tout << QByteArray() << QByteArray("text/html") << true;
  }
  void contenus()
  {
    QFETCH(int, attendu);
    QFETCH(QByteArray, octets);
    QFETCH(QByteArray, type);
    QFETCH(bool, accepte);
    bool refuse = false;
    try {
      ClientApi::verifierContenu(ClientApi::Contenu(attendu), octets, type);
    } catch (const json::ErreurLecture&) {
      refuse = true;
    }
    QCOMPARE(!refuse, accepte);
  }

  // Through the wire: a PDF download answered with an HTML page is refused as unreadable.
  void telechargementPasUnPdf()
  {
    ClientApi client(serveur->adresse());
    // Two answers for the same address: a page first, then a real PDF. The second download shows
    // that a refusal leaves the client usable.
    serveur->scripter(QByteArray(R"([{"statut":200,"corps":"<html>x</html>","type":"text/html"},)"
                                 R"({"statut":200,"corps":"%PDF-1.4 a","type":"application/pdf"}])"));
    bool lecture = false;
    try {
      attendre(client.telecharger(QStringLiteral("/media/a.pdf"), ClientApi::Contenu::Pdf));
    } catch (const json::ErreurLecture&) {
      lecture = true;
    }
    QVERIFY(lecture);
    QCOMPARE(attendre(client.telecharger(QStringLiteral("/media/a.pdf"), ClientApi::Contenu::Pdf)),
             QByteArray("%PDF-1.4 a"));
  }

  void connexionRefusee()
  {
    QTcpServer libre;
    QVERIFY(libre.listen(QHostAddress::LocalHost));
    // The port is read while the socket listens, since serverPort gives 0 once it is closed.
    // Closing it then leaves a port that was free a moment ago, on which a connection should be
    // refused.
    const quint16 port = libre.serverPort();
    libre.close();
    ClientApi client(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("x/"))); });
    QCOMPARE(e.message, QStringLiteral("Pas de connexion au serveur. Vérifiez le réseau puis réessayez."));
    // No HTTP answer was received, so the error must carry no status; this is how a transport
    // failure differs from a server error.
    QVERIFY(!e.statut);
    QVERIFY(e.erreurs.isEmpty());
  }

  // A server that reads a request and closes without answering: the request reached it once, and
  // the failure is the transport error. Qt's HTTP layer would otherwise send it again.
  void uneSeuleFois_data()
  {
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::newRow("POST action du flux") << "POST"
                                         << "travaux/7/transitions/envoyer_devis/";
    QTest::newRow("POST plaques") << "POST"
                                  << "travaux/7/consommations/";
    // "POST vide" is not an HTTP method but a label that makes uneSeuleFois call post without a
    // body.
    QTest::newRow("POST sans corps") << "POST vide"
                                     << "travaux/7/transitions/valider/";
    QTest::newRow("PATCH") << "PATCH"
                           << "travaux/7/";
    QTest::newRow("DELETE") << "DELETE"
                            << "frais/3/";
    QTest::newRow("fichier") << "FICHIER"
                             << "travaux/7/fichiers/";
  }
  void uneSeuleFois()
  {
    QFETCH(QString, methode);
    QFETCH(QString, chemin);
    ClientApi client(serveur->adresse());
    client.jeton = QStringLiteral("t");
    // The second answer is there for a request sent again: it would then succeed.
    serveur->scripter("[{\"fermer\":true}," + reponse(200, "{}") + "]");
    const json::Ecrit corps = json::Ecrit::objet({{"feuilles", 2}});
    // The table's label picks the client's call. Whatever is not named here, which is the
    // "FICHIER" row, goes to the upload.
    const ErreurApi e = erreurDe([&] {
      if (methode == u"POST")
        attendre(client.post(chemin, corps));
      else if (methode == u"POST vide")
        attendre(client.post(chemin));
      else if (methode == u"PATCH")
        attendre(client.patch(chemin, corps));
      else if (methode == u"DELETE")
        attendre(client.supprimer(chemin));
      else
        attendre(client.envoyerFichier(chemin, QStringLiteral("a.jpg"), QByteArray(200000, 'x')));
    });
    QCOMPARE(e.message, QStringLiteral("Pas de connexion au serveur. Vérifiez le réseau puis réessayez."));
    QVERIFY(!e.statut);
    const auto requetes = serveur->requetes();
    // The count is the main check: a silent second sending would leave two requests here and could
    // repeat a change on the server, such as recording the same sheets twice.
    QCOMPARE(requetes.size(), size_t{1});
    QCOMPARE(requetes[0].chemin, QStringLiteral("/api/v1/") + chemin);
    if (methode == u"POST" || methode == u"PATCH")
      QCOMPARE(requetes[0].corps, QByteArray("{\"feuilles\":2}"));
    // The body is large enough not to fit in one small write, and it must have arrived whole
    // before the connection was closed.
    if (methode == u"FICHIER")
      QVERIFY(requetes[0].corps.contains(QByteArray(200000, 'x')));
  }

  // A GET may still be sent again by Qt on a fresh connection: it changes nothing.
  void getRenvoyable()
  {
    ClientApi client(serveur->adresse());
    serveur->scripter("[{\"fermer\":true}," + reponse(200, "{\"a\":1}") + "]");
    // The first answer closes the connection, so the value 1 can only come from the second: the
    // GET was sent again without the caller seeing a failure.
    QCOMPARE(attendre(client.get(QStringLiteral("x/"))).racine()["a"].entier(), 1);
  }

  void delais()
  {
    // The first limit is the ordinary one and the second the long one. They are set far apart so
    // that a delay can fall clearly between them.
    ClientApi client(serveur->adresse(), DelaisApi{300ms, 3000ms});
    // Headers after the ordinary limit: a time-out.
    serveur->scripter("[" + reponse(200, "{}", 1500) + "]");
    // The answer is held for 1500 ms, five times the ordinary limit of 300 ms.
    ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("lent/"))); });
    QCOMPARE(e.message, QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    QVERIFY(!e.statut);

    // A body that stalls after the headers is a time-out too.
    serveur->reinitialiser();
    // The body is cut short on purpose, {"a":1 without its closing brace, and then blocked for
    // 2000 ms. The expected time-out shows that receiving the headers does not end the watch.
    serveur->scripter("[" + reponse(200, "{\"a\":1", 0, ",\"bloquer_corps\":2000") + "]");
    e = erreurDe([&] { attendre(client.get(QStringLiteral("bloque/"))); });
    QCOMPARE(e.message, QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));

    // Uploads and long POSTs get the long limit.
    serveur->reinitialiser();
    // A delay of 800 ms exceeds the ordinary limit of 300 ms but not the long one of 3000 ms, so
    // both calls succeed only if they use the long limit.
    serveur->scripter("[" + reponse(200, "{\"ok\":true}", 800) + "," + reponse(200, "{\"ok\":true}", 800) + "]");
    QVERIFY(attendre(client.envoyerFichier(QStringLiteral("travaux/1/fichiers/"), QStringLiteral("a.pdf"), "%PDF"))
              .racine()["ok"]
              .booleen());
    QVERIFY(attendre(client.postLong(QStringLiteral("stock/recalculer/"))).racine()["ok"].booleen());
  }

  // A body is judged over windows of the limit: less than 1 KiB in one of them is a stall.
  void corpsAuCompteGouttes_data()
  {
    QTest::addColumn<int>("octets");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("taille");
    QTest::addColumn<bool>("expire");
    // With the 400 ms limit used below, about ten bytes arrive in a window, far under 1 KiB.
    QTest::newRow("un octet toutes les 40 ms") << 1 << 40 << 200 << true;
    // About four pieces of 200 bytes fit in a 400 ms window, some 800 bytes: steady progress, yet
    // still under 1024.
    QTest::newRow("200 octets toutes les 100 ms") << 200 << 100 << 4000 << true;
    // At least two pieces, 8 KiB, arrive in each 400 ms window. The 40000 bytes need ten pieces,
    // about 1.5 s in all, so a limit on the total time would wrongly cut this download.
    QTest::newRow("4 Kio toutes les 150 ms, plus long que la limite") << 4096 << 150 << 40000 << false;
  }
  void corpsAuCompteGouttes()
  {
    QFETCH(int, octets);
    QFETCH(int, ms);
    QFETCH(int, taille);
    QFETCH(bool, expire);
    ClientApi client(serveur->adresse(), DelaisApi{400ms, 3000ms});
    // The filler sits inside a JSON string, so a complete body can be parsed and its length
    // compared with `taille`; the wrapping adds 8 bytes.
    const QByteArray corps = "{\"a\":\"" + QByteArray(taille, 'x') + "\"}";
    serveur->scripter("[" + reponse(200, corps, 0, ",\"goutte\":{\"octets\":" + QByteArray::number(octets) +
                                                       ",\"ms\":" + QByteArray::number(ms) + "}") +
                      "]");
    if (expire) {
      const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("goutte/"))); });
      QCOMPARE(e.message, QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    } else {
      // The full length proves that no piece was lost, which the mere absence of an error would
      // not show.
      QCOMPARE(attendre(client.get(QStringLiteral("goutte/"))).racine()["a"].utf8().size(), std::size_t(taille));
    }
  }

  // The limit never fires early.
  void limitePasAvantLHeure()
  {
    ClientApi client(serveur->adresse(), DelaisApi{600ms, 3000ms});
    // The answer would take 2000 ms, well past the 600 ms limit, so the error has to come from the
    // limit.
    serveur->scripter("[" + reponse(200, "{}", 2000) + "]");
    QElapsedTimer chrono;
    chrono.start();
    const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("lent/"))); });
    QCOMPARE(e.message, QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    // Only the lower bound is checked. A loaded machine can make the time-out late, and an upper
    // bound would then fail for no good reason.
    QVERIFY2(chrono.elapsed() >= 600, qPrintable(QString::number(chrono.elapsed())));
  }

  void tlsRefuse()
  {
    CertificatTest certificat;
    // Checked first so that a certificate that could not be created shows up here, and not as a
    // confusing connection failure later.
    QVERIFY(QFile::exists(certificat.certificat));
    ServeurTest tls(ServeurTest::Options{certificat.certificat, certificat.cle, {}});
    QVERIFY(tls.demarre());
    // The client is given the address and nothing about the test certificate, so the handshake is
    // expected to fail, with its own message and not the one for a missing connection.
    ClientApi client(tls.adresse());
    const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("x/"))); });
    QCOMPARE(e.message, QStringLiteral("Connexion sécurisée impossible avec le serveur."));
    QVERIFY(!e.statut);
  }

  void multipart()
  {
    ClientApi client(serveur->adresse());
    client.jeton = QStringLiteral("t");
    serveur->scripter("[" + reponse(201, "{\"id\":4}") + "]");
    // The file name holds quotes, which would end the quoted filename parameter early; they are
    // expected as %22 below. The content has a zero byte, so its length is given.
    const auto doc = attendre(client.envoyerFichier(QStringLiteral("travaux/3/vocal/"), QStringLiteral("note \"1\".m4a"),
                                                    QByteArray("\x00\x01son", 5),
                                                    {{"type", "consigne"}, {"duree", "12"}}));
    QCOMPARE(doc.racine()["id"].entier(), 4);
    const RequeteRecue r = serveur->requetes().at(0);
    QCOMPARE(r.methode, QStringLiteral("POST"));
    QCOMPARE(r.entete("Authorization"), QStringLiteral("Bearer t"));
    const QString type = r.entete("Content-Type");
    QVERIFY(type.startsWith(QStringLiteral("multipart/form-data; boundary=")));
    // The boundary is whatever follows "boundary=", nine characters long, without its optional
    // quotes. In the body each delimiter is that value with two dashes in front.
    const QByteArray limite = "--" + type.mid(type.indexOf("boundary=") + 9).remove('"').toUtf8();
    const QList<QByteArray> parties = r.corps.split('\n');
    Q_UNUSED(parties);
    // indexOf gives -1 for a part that is missing. The chain of comparisons below therefore checks
    // both that each part is there and that the fields come in the order given, before the file.
    const int champ1 = r.corps.indexOf("name=\"type\"");
    const int champ2 = r.corps.indexOf("name=\"duree\"");
    const int fichier = r.corps.indexOf("name=\"fichier\"; filename=\"note %221%22.m4a\"");
    QVERIFY(champ1 > 0);
    QVERIFY(champ2 > champ1);
    QVERIFY(fichier > champ2);
    // Searched from the file's own header onwards, so that the type found is not one belonging to
    // an earlier part.
    QVERIFY(r.corps.indexOf("application/octet-stream", fichier) > fichier);
    QVERIFY(r.corps.contains(QByteArray("\x00\x01son", 5)));
    QVERIFY(r.corps.contains("consigne"));
    QCOMPARE(r.corps.count(limite), 4); // three parts and the closing boundary
  }

  void expiration()
  {
    ClientApi client(serveur->adresse());
    int appels = 0;
    // Counts the calls across the three cases below, which share this client; the order of the
    // cases therefore matters.
    client.surExpiration = [&] { ++appels; };

    // No token held: nothing is called.
    serveur->scripter("[" + reponse(401, "") + "]");
    // The error itself is of no interest here, but erreurDe must still catch it or the test would
    // stop.
    erreurDe([&] { attendre(client.get(QStringLiteral("moi/"))); });
    QCOMPARE(appels, 0);

    // The token held is refused: called exactly once.
    client.jeton = QStringLiteral("ancien");
    serveur->scripter("[" + reponse(401, "") + "]");
    const ErreurApi e = erreurDe([&] { attendre(client.get(QStringLiteral("moi/"))); });
    QCOMPARE(e.statut, std::optional<int>(401));
    QCOMPARE(appels, 1);

    // A refusal of an older token says nothing of the newer session.
    serveur->scripter("[" + reponse(401, "", 400) + "]");
    // The server holds its 401 for 400 ms and the timer changes the token after 100 ms, while the
    // request is under way. The refusal thus answers a request sent before "nouveau" was set.
    QTimer::singleShot(100, [&] { client.jeton = QStringLiteral("nouveau"); });
    erreurDe([&] { attendre(client.get(QStringLiteral("moi/"))); });
    // Still 1 from the previous case: the late refusal must neither announce an expiry nor, as the
    // next check shows, touch the new token.
    QCOMPARE(appels, 1);
    QCOMPARE(client.jeton, std::optional<QString>(QStringLiteral("nouveau")));
  }

  void redirections()
  {
    // A second server on its own address plays the other origin and records whatever reaches it.
    ServeurTest autre;
    QVERIFY(autre.demarre());
    ClientApi client(serveur->adresse());
    client.jeton = QStringLiteral("secret");

    // Same origin: followed. The answers repeat: under load Qt may send a redirected GET twice.
    const auto renvoi = [](const QString& vers) {
      return json::Ecrit::objet({{"statut", 302},
                                 {"entetes", json::Ecrit::liste({json::Ecrit::liste({"Location", vers})})},
                                 {"chemin", "/api/v1/la/"},
                                 {"repeter", true}});
    };
    serveur->scripter(json::Ecrit::liste(
      {renvoi("/api/v1/ici/"),
       json::Ecrit::objet({{"statut", 200}, {"corps", "{\"ici\":true}"}, {"chemin", "/api/v1/ici/"}, {"repeter", true}})}));
    QVERIFY(attendre(client.get(QStringLiteral("la/"))).racine()["ici"].booleen());

    // Another origin: not followed, and the token never reaches it.
    const QByteArray ailleurs = (autre.adresse() + "/api/v1/vol/").toUtf8();
    // Drops the repeating entries of the first case, which would otherwise still send /la/ to the
    // local target.
    serveur->reinitialiser();
    serveur->scripter(json::Ecrit::liste({renvoi(QString::fromUtf8(ailleurs))}));
    // The other server has a valid answer ready, so if the redirect were followed the call would
    // succeed and `echec` would stay false.
    autre.scripter("[" + reponse(200, "{}") + "]");
    bool echec = false;
    try {
      attendre(client.get(QStringLiteral("la/")));
    } catch (const ErreurApi&) {
      echec = true;
    }
    QVERIFY(echec);
    // Stronger than looking for the token in a header: no request at all may have arrived there.
    QVERIFY(autre.requetes().empty());
  }
};

// Provides a main with an event loop but no GUI, which is enough for the network calls and the
// timers.
QTEST_GUILESS_MAIN(TestClient)
#include "test_client.moc"
