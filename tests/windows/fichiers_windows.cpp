// Files and pictures on Windows with data\'s own Qt libraries and plug-ins, under Wine (lancer_qt.py):
// a file saved to the user's Downloads under a free name, Qt's French texts, a JPEG read, and photos
// re-encoded as JPEG.
#include "coquille/traductions.h"
#include "outils/fichiers.h"
#include "plateforme/dossiers.h"
#include "plateforme/photos.h"
#include "support/attente.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

namespace {

QByteArray encoder(const QImage& image, const char* format)
{
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, format);
  return octets;
}

QByteArray lire(const QString& chemin)
{
  QFile f(chemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFichiersWindows : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // The plug-ins are looked for in data\plugins, as the engine does.
    const QString data = qEnvironmentVariable("TZ_DATA");
    QVERIFY(!data.isEmpty());
    QCoreApplication::addLibraryPath(QDir::fromNativeSeparators(data) + QStringLiteral("/plugins"));
  }

  void enregistrerDansTelechargements()
  {
    try {
      const std::optional<QString> dossier = dossiers::telechargements();
      QVERIFY(dossier.has_value());
      const QString nom = QStringLiteral("Facturation détaillée 2026-12-27.xlsx");
      const QByteArray premier = QByteArrayLiteral("PK\x03\x04 premier classeur");
      const QByteArray second = QByteArrayLiteral("PK\x03\x04 second classeur");
      const QString a = attendre(fichiers::enregistrerDansTelechargements(premier, nom));
      QCOMPARE(QFileInfo(a), QFileInfo(QDir(*dossier).filePath(nom)));
      QCOMPARE(lire(a), premier);
      // A second save never replaces the first.
      const QString b = attendre(fichiers::enregistrerDansTelechargements(second, nom));
      QCOMPARE(QFileInfo(b).fileName(), QStringLiteral("Facturation détaillée 2026-12-27 (2).xlsx"));
      QCOMPARE(lire(b), second);
      QCOMPARE(lire(a), premier);
      // Nothing of the temporary files is left.
      QCOMPARE(
          QDir(*dossier).entryList({QStringLiteral(".tenzal-*")}, QDir::Files | QDir::Hidden | QDir::System),
          QStringList());
    } catch (const ErreurApi& e) {
      QFAIL(qPrintable(e.message)); // "Impossible de créer « … » dans …"
    }
  }

  void textesDeQtEnFrancais()
  {
    // From data\translations, as the engine loads it at start-up.
    QVERIFY(chargerTraductionsQt(QDir::fromNativeSeparators(qEnvironmentVariable("TZ_DATA"))));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
  }

  void formats()
  {
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
    QVERIFY(QImageWriter::supportedImageFormats().contains("jpeg"));
    // WEBP comes with qtimageformats, when the cache could build it.
    const QString webp = QDir::fromNativeSeparators(qEnvironmentVariable("TZ_DATA")) +
                         QStringLiteral("/plugins/imageformats/qwebp.dll");
    if (QFileInfo::exists(webp))
      QVERIFY(QImageReader::supportedImageFormats().contains("webp"));
    else
      qWarning("qwebp.dll absent de data\\plugins\\imageformats : WEBP non lu");
  }

  void lireJpeg()
  {
    const QByteArray octets =
        lire(QStringLiteral("Z:" TZ_SOURCES "/tests/serveur/donnees/fichiers/magasins/3001/tg.jpg"));
    QVERIFY(octets.startsWith("\xFF\xD8\xFF"));
    const QImage image = QImage::fromData(octets);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 0 && image.height() > 0);
  }

  void reencoderEnJpeg_data()
  {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("taille");
    QTest::newRow("jpeg") << QByteArray("jpeg") << QSize(640, 480);
    QTest::newRow("png transparent") << QByteArray("png") << QSize(320, 200);
    if (QImageWriter::supportedImageFormats().contains("webp"))
      QTest::newRow("webp") << QByteArray("webp") << QSize(400, 300);
  }

  void reencoderEnJpeg()
  {
    QFETCH(QByteArray, format);
    QFETCH(QSize, taille);
    QImage image(taille, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200, 160));
    const QByteArray source = encoder(image, format.constData());
    QVERIFY(!source.isEmpty());
    const std::optional<QByteArray> photo = photos::reencoder(source, false);
    QVERIFY(photo.has_value());
    QVERIFY(photo->startsWith("\xFF\xD8\xFF"));
    QCOMPARE(QImage::fromData(*photo).size(), taille);
  }
};

QTEST_GUILESS_MAIN(TestFichiersWindows)
#include "fichiers_windows.moc"
