// The secure store: on Linux against a real Secret Service (gnome-keyring) on a private session
// bus, on Windows against the protected file (under Wine); keys, the stored object, corrupt data,
// no store at all; and the store's own rules over an in-memory backend.
#include "plateforme/coffre.h"
#include "support/coffre_memoire.h"

#include "api/json.h"

#include "support/attente.h"
#if defined(__linux__)
#include "support/bus_test.h"
#elif defined(_WIN32)
#include "plateforme/windows/fichier_protege.h"
#endif

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

#if defined(__linux__)
const TrousseauTest::Attributs attributsCoffre{{QStringLiteral("application"), QStringLiteral("Tenzal")},
                                               {QStringLiteral("coffre"), QStringLiteral("secure_storage")}};

const char* const ligneSansService =
    "Coffre sécurisé indisponible : aucun service de secrets (org.freedesktop.secrets) sur le bus de session";
#endif

// Every line printed from here on fails the test, except those announced with ignoreMessage.
void aucuneAutreLigne()
{
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

ErreurCoffre::Genre echecEcriture(CoffreSecurise& coffre, const QString& cle, const QString& valeur)
{
  try {
    attendre(coffre.ecrire(cle, valeur));
  } catch (const ErreurCoffre& erreur) {
    return erreur.genre;
  }
  throw std::runtime_error("l’écriture a réussi");
}

} // namespace

class TestCoffre : public QObject {
  Q_OBJECT

#if defined(__linux__)
  QTemporaryDir maison_;
  std::unique_ptr<TrousseauTest> trousseau_;

  void demarrerTrousseau(bool deverrouille = true)
  {
    trousseau_ = std::make_unique<TrousseauTest>(deverrouille);
    QVERIFY2(trousseau_->demarre(), "gnome-keyring-daemon n’a pas démarré");
  }

  // Nothing in the test's home: the store never falls back to a file.
  QStringList fichiersDeLaMaison() const
  {
    QStringList fichiers;
    QDirIterator it(maison_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
      fichiers << it.next();
    return fichiers;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(maison_.isValid());
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_DATA_HOME", maison_.filePath(QStringLiteral("donnees")).toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", maison_.filePath(QStringLiteral("cache")).toUtf8());
  }

  void cleanup()
  {
    trousseau_.reset();
  }

  // No Secret Service on the bus: reads are absent, writes and deletes fail with a failure of the
  // store (not of the server), one line on the debug console, and no file anywhere.
  void sansService()
  {
    CoffreSecurise coffre;
    QTest::ignoreMessage(QtWarningMsg, ligneSansService);
    aucuneAutreLigne();
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(echecEcriture(coffre, QStringLiteral("jeton"), QStringLiteral("secret")),
             ErreurCoffre::Genre::Indisponible);
    QCOMPARE(echecEcriture(coffre, QStringLiteral("moi"), QStringLiteral("{}")),
             ErreurCoffre::Genre::Indisponible);
    QVERIFY_THROWS_EXCEPTION(ErreurCoffre, attendre(coffre.supprimer(QStringLiteral("jeton"))));
    QCOMPARE(fichiersDeLaMaison(), QStringList{});
  }

  void vide()
  {
    demarrerTrousseau();
    aucuneAutreLigne();
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::nullopt);
    // Deleting from an empty store is no failure and creates nothing.
    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QCOMPARE(trousseau_->compter(attributsCoffre), 0);
  }

  // Both keys in one item, as one JSON object in the order they were first written.
  void ecrireLireSupprimer()
  {
    demarrerTrousseau();
    aucuneAutreLigne();
    CoffreSecurise coffre;
    const QString moi =
        QStringLiteral("{\"id\":7,\"username\":\"léa\",\"nom\":\"Léa « L » O’Neil\",\"droits\":[\"a\"]}");
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("abc123")));
    attendre(coffre.ecrire(QStringLiteral("moi"), moi));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("abc123"));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), moi);

    json::Ecrit attendu = json::Ecrit::objet({{QStringLiteral("jeton"), QStringLiteral("abc123")},
                                              { QStringLiteral("moi"),
                                                moi }});
    QCOMPARE(trousseau_->chercher(attributsCoffre), attendu.enTexte());
    QCOMPARE(trousseau_->compter(attributsCoffre), 1);

    // A new token replaces the value in place; still one item.
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("def456")));
    attendu.inserer(QStringLiteral("jeton"), QStringLiteral("def456"));
    QCOMPARE(trousseau_->chercher(attributsCoffre), attendu.enTexte());
    QCOMPARE(trousseau_->compter(attributsCoffre), 1);

    // Another instance (the next start) reads the same.
    CoffreSecurise suivant;
    QCOMPARE(attendre(suivant.lire(QStringLiteral("jeton"))), QStringLiteral("def456"));

    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), moi);
    attendre(coffre.supprimer(QStringLiteral("moi")));
    QCOMPARE(trousseau_->chercher(attributsCoffre), QByteArray("{}"));
  }

  // Two writes started together (a login's token and user) both land.
  void ecrituresSimultanees()
  {
    demarrerTrousseau();
    CoffreSecurise coffre;
    CoffreSecurise autre;
    auto ensemble = [&]() -> QCoro::Task<void> {
      auto premiere = coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("t"));
      auto seconde = autre.ecrire(QStringLiteral("moi"), QStringLiteral("{}"));
      co_await std::move(premiere);
      co_await std::move(seconde);
    };
    attendre(ensemble());
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("t"));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), QStringLiteral("{}"));
  }

  // Entries whose value is not text are skipped, and dropped at the next write.
  void entreesNonTexte()
  {
    demarrerTrousseau();
    aucuneAutreLigne();
    QVERIFY(trousseau_->stocker(
        attributsCoffre, "{\"jeton\":\"a\",\"n\":5,\"o\":{\"x\":\"y\"},\"l\":[],\"z\":null,\"moi\":\"m\"}"));
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("a"));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("n"))), std::nullopt);
    QCOMPARE(attendre(coffre.lire(QStringLiteral("o"))), std::nullopt);
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("b")));
    QCOMPARE(trousseau_->chercher(attributsCoffre), QByteArray("{\"jeton\":\"b\",\"moi\":\"m\"}"));
  }

  // Data that is not a JSON object is deleted: the read is absent, the next write starts afresh.
  void corrompu_data()
  {
    QTest::addColumn<QByteArray>("contenu");
    QTest::newRow("pas du JSON") << QByteArray("jeton=abc");
    QTest::newRow("liste") << QByteArray("[\"jeton\",\"abc\"]");
    QTest::newRow("texte") << QByteArray("\"abc\"");
    QTest::newRow("UTF-8 invalide") << QByteArray("{\"jeton\":\"\xc3\x28\"}");
    QTest::newRow("tronqué") << QByteArray("{\"jeton\":\"ab");
  }
  void corrompu()
  {
    QFETCH(QByteArray, contenu);
    demarrerTrousseau();
    QVERIFY(trousseau_->stocker(attributsCoffre, contenu));
    CoffreSecurise coffre;
    QTest::ignoreMessage(QtWarningMsg,
                         "Coffre sécurisé illisible, effacé : le contenu enregistré n’est pas un objet JSON");
    aucuneAutreLigne();
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(trousseau_->compter(attributsCoffre), 0);
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("neuf")));
    QCOMPARE(trousseau_->chercher(attributsCoffre), QByteArray("{\"jeton\":\"neuf\"}"));
  }

  // A locked keyring that cannot be unlocked here (no prompter): absent reads, failed writes of
  // their own kind, and no wait.
  void verrouille()
  {
    demarrerTrousseau();
    CoffreSecurise coffre;
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("abc")));
    QVERIFY(trousseau_->verrouiller());
    QTest::ignoreMessage(QtWarningMsg,
                         "Coffre sécurisé indisponible : le trousseau est verrouillé et n’a pas été ouvert");
    aucuneAutreLigne();
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(echecEcriture(coffre, QStringLiteral("moi"), QStringLiteral("{}")),
             ErreurCoffre::Genre::Verrouille);
  }

  // A keyring without any collection: nothing to read; a write needs a collection that cannot
  // be created here.
  void sansCollection()
  {
    demarrerTrousseau(false);
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Coffre sécurisé indisponible : ")));
    QVERIFY_THROWS_EXCEPTION(ErreurCoffre,
                             attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("abc"))));
    QCOMPARE(fichiersDeLaMaison(), QStringList{});
  }

  // The service goes away, then comes back: one line for the failure, and the store works again.
  void serviceQuiRevient()
  {
    demarrerTrousseau();
    CoffreSecurise coffre;
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("abc")));
    trousseau_->arreter();
    QTest::ignoreMessage(QtWarningMsg, ligneSansService);
    aucuneAutreLigne();
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::nullopt);
    demarrerTrousseau();
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("xyz")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("xyz"));
  }
#elif defined(_WIN32)
  // The protected file of the current Windows user, as the next start reads it.
  static QString fichierWindows()
  {
    std::wstring raison;
    const auto dossier = fichierprotege::dossier(raison);
    return dossier ? QString::fromStdWString(*dossier + L"\\" + fichierprotege::nomFichier) : QString();
  }
  static std::optional<QByteArray> contenuWindows()
  {
    const fichierprotege::Resultat resultat = fichierprotege::charger(fichierWindows().toStdWString());
    if (resultat.etat != fichierprotege::Etat::Ok)
      return std::nullopt;
    return QByteArray(resultat.octets.data(), static_cast<qsizetype>(resultat.octets.size()));
  }
  static void protegerWindows(const QByteArray& octets)
  {
    const QString fichier = fichierWindows();
    const QString dossier = QFileInfo(fichier).absolutePath();
    QVERIFY(
        !fichierprotege::enregistrer(dossier.toStdWString(), fichier.toStdWString(), octets.toStdString()));
  }
  static QStringList nomsDuDossier()
  {
    return QDir(QFileInfo(fichierWindows()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
  }

private Q_SLOTS:
  void init()
  {
    QVERIFY(!fichierWindows().isEmpty());
    QFile::remove(fichierWindows());
  }

  void emplacement()
  {
    // Under the version block's company and product names (the product's own without a block).
    QVERIFY2(QDir::fromNativeSeparators(fichierWindows())
                 .endsWith(QStringLiteral("/Tenzal/Tenzal/secure_storage.dat")),
             qPrintable(fichierWindows()));
  }

  void vide()
  {
    aucuneAutreLigne();
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QVERIFY(!QFile::exists(fichierWindows()));
  }

  void ecrireLireSupprimer()
  {
    aucuneAutreLigne();
    CoffreSecurise coffre;
    const QString moi = QStringLiteral("{\"id\":7,\"nom\":\"Léa O’Neil\"}");
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("abc123")));
    attendre(coffre.ecrire(QStringLiteral("moi"), moi));
    const json::Ecrit attendu = json::Ecrit::objet(
        {{QStringLiteral("jeton"), QStringLiteral("abc123")}, {QStringLiteral("moi"), moi}});
    QCOMPARE(contenuWindows(), attendu.enTexte());
    // Not clear text on the disk.
    QFile brut(fichierWindows());
    QVERIFY(brut.open(QIODevice::ReadOnly));
    QVERIFY(!brut.readAll().contains("abc123"));
    brut.close();
    // Nothing but the file: the temporary file of each rewrite is gone.
    QCOMPARE(nomsDuDossier(), QStringList{QStringLiteral("secure_storage.dat")});

    CoffreSecurise suivant;
    QCOMPARE(attendre(suivant.lire(QStringLiteral("moi"))), moi);
    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(contenuWindows(), QByteArray("{\"moi\":") + json::Ecrit(moi).enTexte() + "}");
  }

  void entreesNonTexte()
  {
    protegerWindows("{\"jeton\":\"a\",\"n\":5,\"o\":{},\"moi\":\"m\"}");
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("n"))), std::nullopt);
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("b")));
    QCOMPARE(contenuWindows(), QByteArray("{\"jeton\":\"b\",\"moi\":\"m\"}"));
  }

  // A file that cannot be unprotected, or that holds no JSON object, is deleted; the read fails.
  void corrompu()
  {
    {
      QDir().mkpath(QFileInfo(fichierWindows()).absolutePath());
      QFile fichier(fichierWindows());
      QVERIFY(fichier.open(QIODevice::WriteOnly));
      fichier.write("pas protégé");
    }
    CoffreSecurise coffre;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Coffre sécurisé illisible, effacé : le fichier ne peut pas être déchiffré")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QVERIFY(!QFile::exists(fichierWindows()));

    protegerWindows("[\"jeton\"]");
    QTest::ignoreMessage(QtWarningMsg,
                         "Coffre sécurisé illisible, effacé : le contenu enregistré n’est pas un objet JSON");
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QVERIFY(!QFile::exists(fichierWindows()));
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("neuf")));
    QCOMPARE(contenuWindows(), QByteArray("{\"jeton\":\"neuf\"}"));
  }

  // A rewrite that cannot replace the file leaves the old one whole, and no temporary file.
  void reecritureInterrompue()
  {
    CoffreSecurise coffre;
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("ancien")));
    {
      QFile ouvert(fichierWindows()); // held open without delete sharing: it cannot be replaced
      QVERIFY(ouvert.open(QIODevice::ReadOnly));
      QTest::ignoreMessage(QtWarningMsg,
                           QRegularExpression(QStringLiteral("^Coffre sécurisé indisponible : ")));
      QVERIFY_THROWS_EXCEPTION(ErreurCoffre,
                               attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("neuf"))));
    }
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("ancien"));
    QCOMPARE(nomsDuDossier(), QStringList{QStringLiteral("secure_storage.dat")});
  }
#endif

private Q_SLOTS:
  // The store's own rules, whatever the backend.
  void suppressionSansReecriture()
  {
    auto moteur = std::make_shared<MoteurMemoire>();
    moteur->octets = QByteArray("{\"jeton\":\"a\"}");
    CoffreSecurise coffre(moteur);
    attendre(coffre.supprimer(QStringLiteral("moi")));
    QCOMPARE(moteur->enregistrements, 0);
    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QCOMPARE(moteur->enregistrements, 1);
    QCOMPARE(moteur->octets, QByteArray("{}"));
  }

  void echecPropage()
  {
    auto moteur = std::make_shared<MoteurMemoire>();
    moteur->refuser = true;
    CoffreSecurise coffre(moteur);
    QTest::ignoreMessage(QtWarningMsg, "Coffre sécurisé indisponible : refusé");
    aucuneAutreLigne();
    QCOMPARE(echecEcriture(coffre, QStringLiteral("jeton"), QStringLiteral("a")), ErreurCoffre::Genre::Echec);
    // The same failure again prints nothing more.
    QCOMPARE(echecEcriture(coffre, QStringLiteral("moi"), QStringLiteral("b")), ErreurCoffre::Genre::Echec);
    QCOMPARE(moteur->octets, std::nullopt);
  }
};

#if defined(__linux__)
TZ_TEST_MAIN_BUS(TestCoffre)
#else
QTEST_GUILESS_MAIN(TestCoffre)
#endif
#include "test_coffre.moc"
