// The native toast library of Windows (host/windows/toasts). Everywhere: the toast's XML, read
// back by an XML reader, keeps its structure and shows each text as typed. On Windows (under Wine:
// tests/windows/lancer_qt.py, which gives the build's data\ folder in TZ_DATA): the real library
// registers the application under the current user only, refuses bad identities, and where the
// system has no toast notifications (Wine) the initialisation fails with a reason.
#include "xml_toast.h"

#include "plateforme/toasts.h"
#include "support/attente.h"

#include <QDebug>
#include <QTest>
#include <QXmlStreamReader>

#if defined(_WIN32)
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <windows.h>
#endif

namespace {

struct Lu {
  QStringList elements;        // the start elements, in order
  QList<QStringList> attributs; // "name=value" of each
  QStringList textes;          // the text of each <text>
  QString erreur;
};

Lu lire(const std::wstring& xml)
{
  Lu lu;
  QXmlStreamReader lecteur(QString::fromStdWString(xml));
  while (!lecteur.atEnd()) {
    lecteur.readNext();
    if (lecteur.isStartElement()) {
      lu.elements << lecteur.name().toString();
      QStringList attributs;
      for (const QXmlStreamAttribute& a : lecteur.attributes())
        attributs << a.name().toString() + QLatin1Char('=') + a.value().toString();
      lu.attributs << attributs;
      if (lecteur.name() == u"text")
        lu.textes << lecteur.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    }
  }
  if (lecteur.hasError())
    lu.erreur = lecteur.errorString();
  return lu;
}

#if defined(_WIN32)
const wchar_t* const cleModele = L"Software\\Classes\\AppUserModelId\\Tenzal.Tenzal.Bureau";
const wchar_t* const cleClasse = L"Software\\Classes\\CLSID\\{6F4B1D2E-8A3C-4E5F-9B7A-2C1D0E3F4A5B}";

// A text value of the registry, or a null string when it is missing.
QString valeur(HKEY racine, const std::wstring& cle, const wchar_t* nom)
{
  wchar_t tampon[2048] = {};
  DWORD taille = sizeof tampon;
  if (RegGetValueW(racine, cle.c_str(), nom, RRF_RT_REG_SZ, nullptr, tampon, &taille) != ERROR_SUCCESS)
    return QString();
  return QString::fromWCharArray(tampon);
}

bool existe(HKEY racine, const std::wstring& cle)
{
  HKEY h = nullptr;
  if (RegOpenKeyExW(racine, cle.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return false;
  RegCloseKey(h);
  return true;
}

void effacerInscription()
{
  RegDeleteTreeW(HKEY_CURRENT_USER, cleModele);
  RegDeleteTreeW(HKEY_CURRENT_USER, cleClasse);
}

using Initialiser = int32_t(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, void (*)(void*, const wchar_t*),
                                      void*);
using Afficher = int32_t(__cdecl*)(int64_t, const wchar_t*, const wchar_t*, const wchar_t*);
#endif

} // namespace

class TestBibliothequeToasts : public QObject {
  Q_OBJECT

#if defined(_WIN32)
  QLibrary bibliotheque_;
#endif

private Q_SLOTS:
  // Whatever the texts hold, the toast is one generic binding with the title and the text as
  // typed, and the payload comes back whole from its attribute.
  void xml_data()
  {
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("charge");
    QTest::addColumn<QString>("titreVu");
    QTest::addColumn<QString>("texteVu");
    const QString json = QStringLiteral(
        "{\"notification\":12,\"evenement\":\"travail_cree\",\"cible_type\":\"travail\",\"cible_id\":4}");
    auto cas = [](const char* nom, const QString& titre, const QString& texte, const QString& charge) {
      QTest::newRow(nom) << titre << texte << charge << titre << texte;
    };
    cas("ordinaire", QStringLiteral("Nouveau travail"), QStringLiteral("Vitrine rue de la Paix"), json);
    cas("balises", QStringLiteral("<b>Urgent</b>"), QStringLiteral("<image src=\"x.png\"/>"), json);
    cas("sortie de l’élément", QStringLiteral("</text></binding><binding template=\"ToastGeneric\"><text>"),
        QStringLiteral("</toast><toast>"), json);
    cas("esperluettes", QStringLiteral("Pose & dépose"), QStringLiteral("&amp; &lt; &#60; &unknown;"), json);
    cas("guillemets", QStringLiteral("« Vitrine » \"A\" 'B'"), QStringLiteral("l’été"),
        QStringLiteral("{\"a\":\"\\\" onclick=\\\"x\"}"));
    cas("sortie de l’attribut", QStringLiteral("T"), QStringLiteral("t"),
        QStringLiteral("\"><toast launch=\"autre"));
    cas("apostrophes dans l’attribut", QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("' x='y"));
    cas("CDATA et commentaires", QStringLiteral("]]><![CDATA[x]]>"), QStringLiteral("<!-- c --><?pi x?>"), json);
    cas("déclaration de document", QStringLiteral("<!DOCTYPE t [<!ENTITY e \"x\">]>"), QStringLiteral("&e;"),
        json);
    cas("lignes", QStringLiteral("Ligne 1\nLigne 2"), QStringLiteral("a\tb\r\nc"),
        QStringLiteral("{\"a\":1,\n\"b\":\t2}"));
    cas("emoji", QStringLiteral("Pose validée 🎉"), QStringLiteral("𝄞 ✓"), json);
    cas("vides", QString(), QString(), QString());
    // Characters that XML cannot hold are left out or replaced, so that the toast still shows.
    QTest::newRow("caractères de contrôle")
        << (u'a' + QString(QChar(0x01)) + u'b' + QChar(0x1F) + u'c')
        << (QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + u'y') << (u'p' + QString(QChar(0x08)) + u'q')
        << QStringLiteral("abc") << QStringLiteral("xy");
    QTest::newRow("substitut seul") << (QString(QChar(0xD800)) + u'x') << (u'y' + QString(QChar(0xDC00)))
                                    << json << (QString(QChar(0xFFFD)) + u'x')
                                    << (u'y' + QString(QChar(0xFFFD)));
  }
  void xml()
  {
    QFETCH(QString, titre);
    QFETCH(QString, texte);
    QFETCH(QString, charge);
    QFETCH(QString, titreVu);
    QFETCH(QString, texteVu);
    const Lu lu = lire(xml_toast::construire(titre.toStdWString(), texte.toStdWString(), charge.toStdWString()));
    QVERIFY2(lu.erreur.isEmpty(), qPrintable(lu.erreur));
    QCOMPARE(lu.elements, (QStringList{QStringLiteral("toast"), QStringLiteral("visual"), QStringLiteral("binding"),
                                      QStringLiteral("text"), QStringLiteral("text")}));
    QString chargeVue = charge;
    chargeVue.remove(QChar(0x0008));
    QCOMPARE(lu.attributs,
             (QList<QStringList>{{QStringLiteral("launch=") + chargeVue},
                                 {},
                                 {QStringLiteral("template=ToastGeneric")},
                                 {},
                                 {}}));
    QCOMPARE(lu.textes, (QStringList{titreVu, texteVu}));
  }

#if defined(_WIN32)
  void initTestCase()
  {
    const QString data = QDir::fromNativeSeparators(qEnvironmentVariable("TZ_DATA"));
    QVERIFY2(!data.isEmpty(), "TZ_DATA : le dossier data de la construction (lancer_qt.py)");
    // The real library beside app.so, where the application looks for it, with its icon.
    for (const char* nom : {"tenzal_toasts.dll", "icone_toasts.png"}) {
      const QString cible = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(nom);
      QFile::remove(cible);
      QVERIFY2(QFile::copy(data + QLatin1Char('/') + QLatin1String(nom), cible), nom);
    }
    effacerInscription();
  }

  void cleanupTestCase() { effacerInscription(); }

  // Wine has no toast notifications: the application's initialisation fails with the system's
  // code, the one console line follows, and nothing is shown.
  void indisponibles()
  {
    std::unique_ptr<Toasts> toasts = Toasts::systeme();
    QString raison;
    try {
      attendre(toasts->initialiser(IdentiteToasts{}, [](const QString&) {}));
    } catch (const ErreurToasts& erreur) {
      raison = erreur.raison;
    }
    QVERIFY2(raison.startsWith(QStringLiteral("initialisation refusée par la bibliothèque de notifications (0x")),
             qPrintable(raison));
    qInfo().noquote() << "raison :" << raison;
    QTest::ignoreMessage(QtWarningMsg,
                         (QStringLiteral("Notifications de l'ordinateur indisponibles : ") + raison).toUtf8().constData());
    toasts::signalerIndisponibles(ErreurToasts(raison));
    try {
      attendre(toasts->afficher(1, QStringLiteral("T"), QStringLiteral("t"), QString()));
      QFAIL("un toast a été affiché sans initialisation");
    } catch (const ErreurToasts& erreur) {
      QCOMPARE(erreur.raison, QStringLiteral("les notifications ne sont pas initialisées"));
    }
    attendre(toasts->retirerTout());
  }

  // The initialisation above registered the application under the current user's keys only:
  // its name, icon and activator, and the activator class started with this executable.
  void inscription()
  {
    const QString dossier = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QCOMPARE(valeur(HKEY_CURRENT_USER, cleModele, L"DisplayName"), QStringLiteral("Tenzal"));
    QCOMPARE(valeur(HKEY_CURRENT_USER, cleModele, L"IconUri"), dossier + QStringLiteral("\\icone_toasts.png"));
    QCOMPARE(valeur(HKEY_CURRENT_USER, cleModele, L"CustomActivator"),
             QStringLiteral("{6F4B1D2E-8A3C-4E5F-9B7A-2C1D0E3F4A5B}"));
    QCOMPARE(valeur(HKEY_CURRENT_USER, std::wstring(cleClasse) + L"\\LocalServer32", nullptr),
             QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QLatin1Char('"'));
    QVERIFY(!existe(HKEY_LOCAL_MACHINE, cleModele));
    QVERIFY(!existe(HKEY_LOCAL_MACHINE, cleClasse));
  }

  // The library's own answers: an identity that cannot be a registry key's name, or an activator
  // that is not a GUID, is refused before anything is written; a toast before a successful
  // initialisation is refused.
  void identiteRefusee_data()
  {
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("idModele");
    QTest::addColumn<QString>("activateur");
    QTest::newRow("id vide") << QStringLiteral("Tenzal") << QString() << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b");
    QTest::newRow("id avec barre") << QStringLiteral("Tenzal") << QStringLiteral("Tenzal\\..\\..\\Autre")
                                   << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b");
    QTest::newRow("id avec contrôle") << QStringLiteral("Tenzal") << QStringLiteral("Ten\nzal")
                                      << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b");
    QTest::newRow("activateur faux") << QStringLiteral("Tenzal") << QStringLiteral("Tenzal.Essai")
                                     << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a");
    QTest::newRow("activateur avec suite") << QStringLiteral("Tenzal") << QStringLiteral("Tenzal.Essai")
                                           << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b}\\x");
    QTest::newRow("sans nom") << QString() << QStringLiteral("Tenzal.Essai")
                              << QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b");
  }
  void identiteRefusee()
  {
    QFETCH(QString, application);
    QFETCH(QString, idModele);
    QFETCH(QString, activateur);
    bibliotheque_.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/tenzal_toasts.dll"));
    QVERIFY2(bibliotheque_.load(), qPrintable(bibliotheque_.errorString()));
    auto initialiser = reinterpret_cast<Initialiser>(bibliotheque_.resolve("tz_toasts_initialiser"));
    QVERIFY(initialiser);
    const std::wstring a = application.toStdWString();
    const std::wstring i = idModele.toStdWString();
    const std::wstring c = activateur.toStdWString();
    QCOMPARE(static_cast<quint32>(initialiser(a.c_str(), i.c_str(), c.c_str(), nullptr, nullptr)), 0x80070057u);
    QVERIFY(!existe(HKEY_CURRENT_USER, L"Software\\Classes\\AppUserModelId\\Tenzal.Essai"));
    QVERIFY(!existe(HKEY_CURRENT_USER, L"Software\\Classes\\Autre"));
  }

  void afficherSansInitialisation()
  {
    bibliotheque_.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/tenzal_toasts.dll"));
    QVERIFY(bibliotheque_.load());
    auto afficher = reinterpret_cast<Afficher>(bibliotheque_.resolve("tz_toasts_afficher"));
    QVERIFY(afficher);
    QCOMPARE(static_cast<quint32>(afficher(1, L"T", L"t", L"{}")), 0x8000000Eu);
  }
#endif
};

QTEST_GUILESS_MAIN(TestBibliothequeToasts)
#include "test_bibliotheque_toasts.moc"
