// The photos picked for sending: each one written again within 2400 × 2400, as JPEG of quality 82
// unless its name says PNG, upright, and files that are not pictures left out with a French message.
#include "plateforme/photos.h"
#include "support/images_test.h"
#include "support/attente.h"
#include "support/dialogues_test.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

namespace {

// Encodes a test picture in memory: opaque blue with a red mark, or fully transparent black
// without a mark. The format name goes straight to QImageWriter, so the bytes can disagree with
// whatever file name or flag a test pairs them with.
QByteArray image(QSize taille, const char* format, bool transparente = false)
{
  QImage i(taille, transparente ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  i.fill(transparente ? QColor(0, 0, 0, 0) : QColor(40, 120, 200));
  if (!transparente) {
    // A mark at the top left, to see the orientation.
    QPainter p(&i);
    // The mark takes a fifth of each side, 800 × 600 on a 4000 × 3000 picture and still 480 × 360
    // once reduced to 2400 × 1800. Pixel (0, 0) therefore stays well inside the red, away from the
    // blurred edge that scaling and JPEG leave.
    p.fillRect(QRect(0, 0, taille.width() / 5, taille.height() / 5), Qt::red);
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QImageWriter ecrivain(&tampon, format);
  ecrivain.setQuality(100);
  ecrivain.write(i);
  return octets;
}

struct Lu {
  QByteArray format;
  QSize taille;
  QImage image;
};

// Format and size are asked before the pixels are decoded, so they can be filled in while the
// image is null. Callers that depend on the pixels have to check the image as well.
Lu lire(const QByteArray& octets)
{
  QBuffer tampon;
  // The data has to be set before the buffer is opened, since QBuffer ignores setData() once open.
  tampon.setData(octets);
  tampon.open(QIODevice::ReadOnly);
  QImageReader lecteur(&tampon);
  Lu lu{lecteur.format(), lecteur.size(), {}};
  lu.image = lecteur.read();
  return lu;
}

} // namespace

class TestPhotos : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void reencoder_data();
  void reencoder();
  void transparenceSurBlanc();
  void deuxCouleurs_data();
  void deuxCouleurs();
  void qualiteDuJpeg();
  void choisir();
  void choisirAnnule();
  void messageRefus();
};

void TestPhotos::reencoder_data()
{
  QTest::addColumn<QByteArray>("octets");
  QTest::addColumn<bool>("png");
  QTest::addColumn<QByteArray>("format"); // empty: refused
  QTest::addColumn<QSize>("taille");
  // The longer side sets the scale and the ratio is kept: 2400 / 4000 = 0.6, so 3000 becomes 1800.
  QTest::newRow("grande photo paysage") << image({4000, 3000}, "jpeg") << false << QByteArray("jpeg") << QSize(2400, 1800);
  QTest::newRow("grande photo portrait") << image({3000, 4000}, "jpeg") << false << QByteArray("jpeg") << QSize(1800, 2400);
  QTest::newRow("petite photo gardée à sa taille") << image({800, 600}, "jpeg") << false << QByteArray("jpeg") << QSize(800, 600);
  QTest::newRow("pile à la limite") << image({2400, 2400}, "jpeg") << false << QByteArray("jpeg") << QSize(2400, 2400);
  QTest::newRow("png gardé en png") << image({800, 600}, "png") << true << QByteArray("png") << QSize(800, 600);
  // Only the width is over the limit here: 2400 / 5000 = 0.48, and 1000 × 0.48 = 480.
  QTest::newRow("grand png réduit, toujours png") << image({5000, 1000}, "png") << true << QByteArray("png") << QSize(2400, 480);
  // In this row and the next, the bytes and the flag disagree: the flag alone decides the output
  // format.
  QTest::newRow("png nommé jpg: jpeg") << image({300, 200}, "png") << false << QByteArray("jpeg") << QSize(300, 200);
  QTest::newRow("jpeg nommé png: png") << image({300, 200}, "jpeg") << true << QByteArray("png") << QSize(300, 200);
  QTest::newRow("texte") << QByteArray("ceci n’est pas une image") << false << QByteArray() << QSize();
  QTest::newRow("vide") << QByteArray() << false << QByteArray() << QSize();
  // Twenty bytes keep the JPEG signature but no pixel data, so recognising the start of the file
  // is not enough to accept it.
  QTest::newRow("jpeg tronqué") << image({400, 300}, "jpeg").left(20) << false << QByteArray() << QSize();
}

void TestPhotos::reencoder()
{
  QFETCH(QByteArray, octets);
  QFETCH(bool, png);
  QFETCH(QByteArray, format);
  QFETCH(QSize, taille);
  // Off the UI thread, as the screen asks for it.
  const std::optional<QByteArray> sortie = attendre(photos::preparer(octets, png));
  // An empty expected format stands for a refusal. The return is needed because the checks below
  // dereference the result.
  if (format.isEmpty()) {
    QVERIFY(!sortie);
    return;
  }
  QVERIFY(sortie);
  const Lu lu = lire(*sortie);
  QCOMPARE(lu.format, format);
  QCOMPARE(lu.taille, taille);
  QVERIFY(!lu.image.isNull());
  // The top-left mark is still at the top left.
  const QColor coin = lu.image.pixelColor(0, 0);
  // Thresholds rather than exact values, because JPEG shifts colours a little. The blue background
  // (40, 120, 200) fails both halves, so a turned picture would be caught.
  QVERIFY2(coin.red() > 150 && coin.blue() < 150, qPrintable(coin.name()));
}

void TestPhotos::deuxCouleurs_data()
{
  QTest::addColumn<bool>("png");
  QTest::newRow("gardée en png") << true;
  QTest::newRow("en jpeg") << false;
}

void TestPhotos::deuxCouleurs()
{
  // Brought within the box in colour, never as black and white dots.
  QFETCH(bool, png);
  const QByteArray source = deuxCouleursPng({3000, 2000});
  // Checks the premise first: the source must really decode to one bit per pixel, or the test
  // would prove nothing about that case.
  QCOMPARE(lire(source).image.format(), QImage::Format_Mono);
  const std::optional<QByteArray> sortie = photos::reencoder(source, png);
  QVERIFY(sortie);
  const Lu lu = lire(*sortie);
  // 3000 × 2000 is scaled by 0.8, which also forces the reduction step to run on a two-colour
  // picture.
  QCOMPARE(lu.taille, QSize(2400, 1600));
  for (const QPoint point : {QPoint(1200, 800), QPoint(1500, 100), QPoint(2390, 1590)})
    QVERIFY2(proches(lu.image.pixelColor(point), QColor(135, 206, 235)),
             qPrintable(lu.image.pixelColor(point).name()));
  QVERIFY2(proches(lu.image.pixelColor(100, 800), QColor(20, 30, 80)),
           qPrintable(lu.image.pixelColor(100, 800).name()));
}

// The source is black with zero alpha. Merely dropping the alpha for JPEG would give black, of
// lightness 0, whereas laying it over white gives nearly 255; PNG has to keep the alpha at 0.
void TestPhotos::transparenceSurBlanc()
{
  const std::optional<QByteArray> jpeg = photos::reencoder(image({64, 64}, "png", true), false);
  QVERIFY(jpeg);
  QCOMPARE(lire(*jpeg).format, QByteArray("jpeg"));
  QVERIFY(lire(*jpeg).image.pixelColor(32, 32).lightness() > 240);
  const std::optional<QByteArray> png = photos::reencoder(image({64, 64}, "png", true), true);
  QVERIFY(png);
  QCOMPARE(lire(*png).image.pixelColor(32, 32).alpha(), 0);
}

void TestPhotos::qualiteDuJpeg()
{
  // Quality 82 weighs clearly less than the quality 100 it came in, for the same size.
  QImage bruit(1200, 900, QImage::Format_RGB32);
  // A fixed seed gives the same noise on each run, so the size comparison below is repeatable.
  quint32 graine = 7;
  for (int y = 0; y < bruit.height(); ++y)
    for (int x = 0; x < bruit.width(); ++x) {
      // The unsigned arithmetic wraps at 32 bits by definition. The top eight bits become the blue
      // channel, from 0 to 255, which makes a picture that compresses poorly and so shows the
      // effect of the quality clearly.
      graine = graine * 1664525u + 1013904223u;
      bruit.setPixel(x, y, qRgb(x % 256, y % 256, static_cast<int>(graine >> 24)));
    }
  QByteArray source;
  QBuffer tampon(&source);
  tampon.open(QIODevice::WriteOnly);
  QImageWriter ecrivain(&tampon, "jpeg");
  ecrivain.setQuality(100);
  ecrivain.write(bruit);
  const std::optional<QByteArray> sortie = photos::reencoder(source, false);
  QVERIFY(sortie);
  // 1200 × 900 already fits the box, so no scaling takes part in the loss of weight. The bound is
  // relative to the source because exact JPEG sizes depend on the encoder.
  QVERIFY2(sortie->size() < source.size() * 3 / 4, qPrintable(QStringLiteral("%1 / %2").arg(sortie->size()).arg(source.size())));
  // The weight alone would also pass at a lower quality, so the constant itself is checked too.
  QCOMPARE(photos::qualite, 82);
}

void TestPhotos::choisir()
{
  DialoguesTest dialogues;
  // One answer holding four files, two of them unreadable whatever their names say. The HEIC bytes
  // need the explicit length 12, as they begin with a zero byte that would otherwise end the
  // string at once. The literal is cut after \x18 because the hexadecimal escape would swallow the
  // f that follows.
  dialogues.images.push_back({FichierChoisi{QStringLiteral("IMG_1.jpg"), image({3200, 2400}, "jpeg")},
                              FichierChoisi{QStringLiteral("notes.txt.jpg"), QByteArray("bonjour")},
                              FichierChoisi{QStringLiteral("Plan.PNG"), image({100, 50}, "png")},
                              FichierChoisi{QStringLiteral("scan.heic"), QByteArray("\x00\x00\x00\x18" "ftypheic", 12)}});
  const photos::Choix choix = attendre(photos::choisir(nullptr, true));
  QCOMPARE(dialogues.imagesPlusieurs, QList<bool>{true});
  // One bad file does not spoil the rest: readable ones are kept in the order picked, under their
  // own names, and the others are listed by name in refusees.
  QCOMPARE(choix.photos.size(), std::size_t(2));
  QCOMPARE(choix.photos[0].nom, QStringLiteral("IMG_1.jpg"));
  QCOMPARE(lire(choix.photos[0].octets).taille, QSize(2400, 1800));
  QCOMPARE(choix.photos[1].nom, QStringLiteral("Plan.PNG"));
  QCOMPARE(lire(choix.photos[1].octets).format, QByteArray("png"));
  QCOMPARE(choix.refusees, (QStringList{QStringLiteral("notes.txt.jpg"), QStringLiteral("scan.heic")}));
}

void TestPhotos::choisirAnnule()
{
  DialoguesTest dialogues; // no answer: cancelled
  // Cancelling gives two empty lists, not an error, so there is nothing to send and no refusal to
  // report.
  const photos::Choix choix = attendre(photos::choisir(nullptr, false));
  QVERIFY(choix.photos.empty());
  QVERIFY(choix.refusees.isEmpty());
  QCOMPARE(dialogues.imagesPlusieurs, QList<bool>{false});
}

// Three forms are fixed here: no text when nothing was refused, a singular sentence quoting the
// name, and a plural one joining the names with commas. The last two checks show that estPng
// ignores case and looks at the final extension only.
void TestPhotos::messageRefus()
{
  QCOMPARE(photos::messageRefus({}), QString());
  QCOMPARE(photos::messageRefus({QStringLiteral("a.jpg")}),
           QStringLiteral("« a.jpg » n’est pas une image lisible : ce fichier n’est pas envoyé."));
  QCOMPARE(photos::messageRefus({QStringLiteral("a.jpg"), QStringLiteral("b.heic")}),
           QStringLiteral("Ces fichiers ne sont pas des images lisibles et ne sont pas envoyés : a.jpg, b.heic."));
  QVERIFY(photos::estPng(QStringLiteral("X.Png")));
  QVERIFY(!photos::estPng(QStringLiteral("x.png.jpg")));
}

QTEST_MAIN(TestPhotos)
#include "test_photos.moc"
