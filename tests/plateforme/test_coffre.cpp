// The secure store: on Linux against a real Secret Service (gnome-keyring) on a private session
// bus, on Windows against the protected file (under Wine: tests/windows/lancer_qt.py); keys, the
// stored object, corrupt data, no store at all, interrupted and concurrent rewrites on Windows;
// and the store's own rules over an in-memory backend.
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
#if defined(_WIN32)
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#endif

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
  // The protected file of the current Windows user, as the next start reads it. Under Wine
  // (tests/windows/lancer_qt.py) the user is the run's own, with an empty roaming folder.
  static QString fichierWindows()
  {
    std::wstring raison;
    const auto dossier = fichierprotege::dossier(raison);
    return dossier ? QString::fromStdWString(*dossier + L"\\" + fichierprotege::nomFichier) : QString();
  }
  static QString dossierWindows()
  {
    return QFileInfo(fichierWindows()).absolutePath();
  }
  static std::optional<QByteArray> contenuWindows()
  {
    const fichierprotege::Resultat resultat = fichierprotege::charger(fichierWindows().toStdWString());
    if (resultat.etat != fichierprotege::Etat::Ok)
      return std::nullopt;
    return QByteArray(resultat.octets.data(), static_cast<qsizetype>(resultat.octets.size()));
  }
  // The bytes on the disk, as they are.
  static QByteArray brut()
  {
    QFile fichier(fichierWindows());
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
  }
  static bool ecrireBrut(const QString& chemin, const QByteArray& octets)
  {
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly | QIODevice::Truncate) && fichier.write(octets) == octets.size();
  }
  // The protected form of `octets`, written where the store keeps its file.
  static QByteArray proteger(const QByteArray& octets)
  {
    const QString fichier = fichierWindows();
    if (fichierprotege::enregistrer(dossierWindows().toStdWString(), fichier.toStdWString(),
                                    octets.toStdString()))
      return {};
    return brut();
  }
  static QStringList nomsDuDossier()
  {
    return QDir(dossierWindows()).entryList(QDir::Files | QDir::Hidden);
  }

  // What a corrupt file of each kind holds. The protected forms are made here: they differ each time.
  static QByteArray contenuCorrompu(const QString& cas)
  {
    if (cas == QLatin1String("octets quelconques"))
      return QByteArray("pas protégé \x01\x02\xff", 16);
    if (cas == QLatin1String("fichier vide"))
      return {};
    if (cas == QLatin1String("trop volumineux"))
      return QByteArray(16 * 1024 * 1024 + 1, 'x');
    const QByteArray protege = proteger("{\"jeton\":\"abc\",\"moi\":\"{}\"}");
    if (cas == QLatin1String("tronqué"))
      return protege.left(protege.size() / 2);
    if (cas == QLatin1String("un octet changé")) {
      QByteArray change = protege;
      change[change.size() - 8] = static_cast<char>(change[change.size() - 8] ^ 0x5a);
      return change;
    }
    if (cas == QLatin1String("pas du JSON"))
      return proteger("jeton=abc");
    if (cas == QLatin1String("liste JSON"))
      return proteger("[\"jeton\",\"abc\"]");
    if (cas == QLatin1String("UTF-8 invalide"))
      return proteger("{\"jeton\":\"\xc3\x28\"}");
    return {};
  }

private Q_SLOTS:
  void init()
  {
    QVERIFY(!fichierWindows().isEmpty());
    QDir dossier(dossierWindows());
    for (const QString& nom : nomsDuDossier())
      QVERIFY(dossier.remove(nom));
  }

  // %APPDATA%\<company>\<product>\secure_storage.dat with the names of this program's version
  // block (its only language is French; ":", "<", ">" and "?" become "_"), holding DPAPI bytes
  // rather than the JSON, and read back by the next start.
  void emplacement()
  {
    const QString suffixe = QStringLiteral("\\Société_ Essai\\Tenzal _Bureau__\\secure_storage.dat");
    const QString itinerant = qEnvironmentVariable("TZ_APPDATA"); // set by lancer_qt.py
    if (itinerant.isEmpty())
      QVERIFY2(fichierWindows().endsWith(suffixe), qPrintable(fichierWindows()));
    else
      QCOMPARE(fichierWindows(), itinerant + suffixe);

    aucuneAutreLigne();
    CoffreSecurise coffre;
    const QString moi = QStringLiteral("{\"id\":7,\"nom\":\"Léa O’Neil\"}");
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("jeton-secret-123")));
    attendre(coffre.ecrire(QStringLiteral("moi"), moi));
    QVERIFY(QFileInfo::exists(fichierWindows()));
    QCOMPARE(nomsDuDossier(), QStringList{QStringLiteral("secure_storage.dat")});

    const QByteArray octets = brut();
    QVERIFY(!octets.contains("jeton-secret-123"));
    QVERIFY(!octets.contains("Léa"));
    const QString jeton = QStringLiteral("jeton-secret-123");
    QVERIFY(!octets.contains(QByteArray(reinterpret_cast<const char*>(jeton.utf16()), jeton.size() * 2)));
    // A data protection blob (its version, 1, first), that unprotects to the JSON object.
    QCOMPARE(octets.left(4), QByteArray("\x01\x00\x00\x00", 4));
    const json::Ecrit attendu = json::Ecrit::objet(
        {{QStringLiteral("jeton"), QStringLiteral("jeton-secret-123")}, {QStringLiteral("moi"), moi}});
    QCOMPARE(contenuWindows(), attendu.enTexte());

    CoffreSecurise suivant;
    QCOMPARE(attendre(suivant.lire(QStringLiteral("jeton"))), QStringLiteral("jeton-secret-123"));
    QCOMPARE(attendre(suivant.lire(QStringLiteral("moi"))), moi);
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
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("def456")));
    const json::Ecrit attendu = json::Ecrit::objet(
        {{QStringLiteral("jeton"), QStringLiteral("def456")}, {QStringLiteral("moi"), moi}});
    QCOMPARE(contenuWindows(), attendu.enTexte());
    // Nothing but the file: the temporary file of each rewrite is gone.
    QCOMPARE(nomsDuDossier(), QStringList{QStringLiteral("secure_storage.dat")});

    attendre(coffre.supprimer(QStringLiteral("jeton")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QCOMPARE(contenuWindows(), QByteArray("{\"moi\":") + json::Ecrit(moi).enTexte() + "}");
    attendre(coffre.supprimer(QStringLiteral("moi")));
    QCOMPARE(contenuWindows(), QByteArray("{}"));
  }

  void entreesNonTexte()
  {
    proteger("{\"jeton\":\"a\",\"n\":5,\"o\":{},\"moi\":\"m\"}");
    CoffreSecurise coffre;
    QCOMPARE(attendre(coffre.lire(QStringLiteral("n"))), std::nullopt);
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("b")));
    QCOMPARE(contenuWindows(), QByteArray("{\"jeton\":\"b\",\"moi\":\"m\"}"));
  }

  // A file that cannot be unprotected, or that holds no JSON object, is deleted: the read is
  // absent, with one line on the console; a write (after a read, or straight away) starts afresh.
  void corrompu_data()
  {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("ligne");
    const QString indechiffrable =
        QStringLiteral("^Coffre sécurisé illisible, effacé : le fichier ne peut pas être déchiffré");
    const QString pasUnObjet =
        QStringLiteral("^Coffre sécurisé illisible, effacé : le contenu enregistré n’est pas un objet JSON$");
    QTest::newRow("octets quelconques") << QStringLiteral("octets quelconques") << indechiffrable;
    QTest::newRow("fichier vide") << QStringLiteral("fichier vide") << indechiffrable;
    QTest::newRow("tronqué") << QStringLiteral("tronqué") << indechiffrable;
    QTest::newRow("un octet changé") << QStringLiteral("un octet changé") << indechiffrable;
    QTest::newRow("trop volumineux")
        << QStringLiteral("trop volumineux")
        << QStringLiteral(
               "^Coffre sécurisé illisible, effacé : le fichier est trop volumineux \\(16777217 octets\\)$");
    QTest::newRow("pas du JSON") << QStringLiteral("pas du JSON") << pasUnObjet;
    QTest::newRow("liste JSON") << QStringLiteral("liste JSON") << pasUnObjet;
    QTest::newRow("UTF-8 invalide") << QStringLiteral("UTF-8 invalide") << pasUnObjet;
  }
  void corrompu()
  {
    QFETCH(QString, cas);
    QFETCH(QString, ligne);
    const QByteArray contenu = contenuCorrompu(cas);
    QVERIFY(ecrireBrut(fichierWindows(), contenu));

    CoffreSecurise coffre;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(ligne));
    aucuneAutreLigne();
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::nullopt);
    QVERIFY(!QFile::exists(fichierWindows()));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::nullopt); // gone: nothing more printed
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("neuf")));
    QCOMPARE(contenuWindows(), QByteArray("{\"jeton\":\"neuf\"}"));

    QVERIFY(ecrireBrut(fichierWindows(), contenuCorrompu(cas)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(ligne));
    attendre(coffre.ecrire(QStringLiteral("moi"), QStringLiteral("m")));
    QCOMPARE(contenuWindows(), QByteArray("{\"moi\":\"m\"}"));
    QCOMPARE(attendre(CoffreSecurise().lire(QStringLiteral("moi"))), QStringLiteral("m"));
  }

  // A write that stopped before its temporary file took the place of the file (the process was
  // killed, the computer went off): the login stays, and the next write works.
  void temporaireAbandonne_data()
  {
    QTest::addColumn<int>("octets"); // how much of the new protected file was written; -1: all
    QTest::newRow("vide") << 0;
    QTest::newRow("à moitié écrit") << 100;
    QTest::newRow("écrit en entier") << -1;
  }
  void temporaireAbandonne()
  {
    QFETCH(int, octets);
    const QString moi = QStringLiteral("{\"id\":7}");
    {
      CoffreSecurise coffre;
      attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("ancien")));
      attendre(coffre.ecrire(QStringLiteral("moi"), moi));
    }
    const QByteArray ancien = brut();
    // The interrupted write's temporary file, named as the store names its own.
    const QByteArray nouveau = proteger("{\"jeton\":\"perdu\",\"moi\":\"{}\"}");
    QVERIFY(ecrireBrut(fichierWindows(), ancien));
    const QString temporaire = fichierWindows() + QStringLiteral(".4242.1.tmp");
    QVERIFY(ecrireBrut(temporaire, octets < 0 ? nouveau : nouveau.left(octets)));

    aucuneAutreLigne();
    CoffreSecurise suivant; // the next start
    QCOMPARE(attendre(suivant.lire(QStringLiteral("jeton"))), QStringLiteral("ancien"));
    QCOMPARE(attendre(suivant.lire(QStringLiteral("moi"))), moi);
    attendre(suivant.ecrire(QStringLiteral("jeton"), QStringLiteral("neuf")));
    QCOMPARE(attendre(CoffreSecurise().lire(QStringLiteral("jeton"))), QStringLiteral("neuf"));
    QCOMPARE(attendre(CoffreSecurise().lire(QStringLiteral("moi"))), moi);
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

  // Each rewrite puts the new file in place in one step: another reader of the file (a second
  // instance of the application) finds, all along, a whole file, the old or the new; and its
  // reading does not make the rewrites fail.
  void remplacementEnUnTemps()
  {
    CoffreSecurise coffre;
    const QString moi = QStringLiteral("{\"nom\":\"%1\"}").arg(QString(20000, QLatin1Char('x')));
    attendre(coffre.ecrire(QStringLiteral("moi"), moi));
    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("0")));
    aucuneAutreLigne();

    const std::wstring fichier = fichierWindows().toStdWString();
    std::atomic<bool> fin{false};
    std::atomic<int> lectures{0};
    std::mutex verrou;
    QStringList echecs;
    auto echouer = [&](const QString& echec) {
      const std::lock_guard<std::mutex> garde(verrou);
      echecs << echec;
    };
    std::thread lecteur([&] {
      while (!fin) {
        const fichierprotege::Resultat resultat = fichierprotege::charger(fichier);
        ++lectures;
        if (resultat.etat != fichierprotege::Etat::Ok) {
          echouer(QStringLiteral("lecture : état %1, %2")
                      .arg(static_cast<int>(resultat.etat))
                      .arg(QString::fromStdWString(resultat.raison)));
        } else {
          try {
            const json::Document document = json::Document::analyser(
                QByteArray(resultat.octets.data(), static_cast<qsizetype>(resultat.octets.size())));
            if (document["moi"].texte() != moi || !document["jeton"].estTexte())
              echouer(QStringLiteral("lecture : objet incomplet"));
          } catch (const json::ErreurLecture&) {
            echouer(QStringLiteral("lecture : pas du JSON (%1 octets)").arg(resultat.octets.size()));
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int i = 1; i <= 40; ++i) {
      try {
        attendre(coffre.ecrire(QStringLiteral("jeton"), QString::number(i)));
      } catch (const std::exception& erreur) {
        echouer(QStringLiteral("écriture %1 : %2").arg(i).arg(QString::fromUtf8(erreur.what())));
      }
    }
    fin = true;
    lecteur.join();
    QCOMPARE(echecs, QStringList{});
    QVERIFY2(lectures > 20, qPrintable(QString::number(lectures)));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), QStringLiteral("40"));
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
