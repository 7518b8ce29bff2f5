// The fixture mode of the local server, through the real client: login, token, created objects.
#include "api/client.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QTest>

class TestServeurFixtures : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void connexionEtEtat()
  {
    ServeurTest serveur;
    QVERIFY(serveur.demarre());
    ClientApi client(serveur.adresse());
    const QByteArray motDePasse = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
    QVERIFY(!motDePasse.isEmpty());

    // Without a token the API refuses.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(client.get(QStringLiteral("moi/"))));

    bool refuse = false;
    try {
      attendre(client.post(QStringLiteral("auth/connexion/"),
                           json::Ecrit::objet({{"identifiant", "demo"}, {"mot_de_passe", "faux"}})));
    } catch (const ErreurApi& e) {
      refuse = e.statut == 400 && e.message == QStringLiteral("Identifiant ou mot de passe incorrect.");
    }
    QVERIFY(refuse);

    const auto connexion = attendre(client.post(
      QStringLiteral("auth/connexion/"),
      json::Ecrit::objet({{"identifiant", "demo"}, {"mot_de_passe", QString::fromUtf8(motDePasse)}})));
    QVERIFY(connexion["jeton"].estTexte());
    client.jeton = connexion["jeton"].texte();
    QCOMPARE(attendre(client.get(QStringLiteral("moi/")))["username"].texte(), QStringLiteral("demo"));

    const auto cree = attendre(client.post(QStringLiteral("frais-test/"), json::Ecrit::objet({{"libelle", "A"}})));
    const qint64 id = cree["id"].entier();
    QVERIFY(id > 0);
    attendre(client.patch(QStringLiteral("frais-test/%1/").arg(id), json::Ecrit::objet({{"libelle", "B"}})));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/%1/").arg(id)))["libelle"].texte(), QStringLiteral("B"));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/"))).racine().taille(), size_t{1});
    attendre(client.supprimer(QStringLiteral("frais-test/%1/").arg(id)));
    QCOMPARE(attendre(client.get(QStringLiteral("frais-test/"))).racine().taille(), size_t{0});
  }
};

QTEST_GUILESS_MAIN(TestServeurFixtures)
#include "test_serveur_fixtures.moc"
