// The first frame's drawings kept in the cache folder: what is read back at the next start is the
// SVG drawing itself, and a missing, damaged or foreign file never shows.
#include "plateforme/images_svg.h"
#include "socle/theme.h"
#include "widgets/icones.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtTest>

namespace {

QByteArray logoSvg()
{
  QFile f(theme::cheminLogo(QStringLiteral(TZ_ASSETS)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The drawing as the screens made it before the cache: QSvgRenderer on a transparent pixmap.
QImage reference(const QByteArray& svg, int cote, qreal opacite)
{
  QSvgRenderer rendu(svg);
  QPixmap pixmap(cote, cote);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacite);
    rendu.render(&p);
  }
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of a channel between two images of one size.
int ecart(const QImage& a, const QImage& b)
{
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int pire = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      pire = std::max({pire, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return pire;
}

void viderCache()
{
  QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
}

} // namespace

class TestImagesSvg : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() { viderCache(); }
  void cleanupTestCase() { viderCache(); }

  void relueALIdentique_data()
  {
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<int>("cote");
    QTest::addColumn<qreal>("opacite");
    QTest::newRow("logo 132") << logoSvg() << 132 << 1.0;
    QTest::newRow("logo 132 × 1,5") << logoSvg() << 198 << 1.0;
    QTest::newRow("logo 132 × 2") << logoSvg() << 264 << 1.0;
    const QByteArray oeil = svgIcone(Icone::Oeil, QColor::fromRgba(couleurs::texteSecondaire));
    QTest::newRow("œil 20") << oeil << 20 << 1.0;
    QTest::newRow("œil 20 × 2") << oeil << 40 << 1.0;
    QTest::newRow("œil inactif 20") << svgIcone(Icone::Oeil, QColor::fromRgba(couleurs::desactive)) << 20
                                    << 1.0;
    QTest::newRow("œil barré translucide") << svgIcone(Icone::OeilBarre, QColor(20, 114, 154)) << 40 << 0.35;
  }

  // Drawn at the first start, written after it, read at the second: the same pixels each time.
  void relueALIdentique()
  {
    QFETCH(QByteArray, svg);
    QFETCH(int, cote);
    QFETCH(qreal, opacite);
    QVERIFY(!svg.isEmpty());
    const QImage attendue = reference(svg, cote, opacite);
    const QString fichier = imagesSvg::chemin(svg, cote, opacite);

    imagesSvg::ouvrir();
    const QImage premiere = imagesSvg::image(svg, cote, opacite);
    QVERIFY(!QFile::exists(fichier));
    imagesSvg::enregistrer();
    QVERIFY(!imagesSvg::ouvert());
    QVERIFY(QFile::exists(fichier));

    imagesSvg::ouvrir();
    const QImage relue = imagesSvg::image(svg, cote, opacite);
    imagesSvg::enregistrer();
    QCOMPARE(premiere.size(), QSize(cote, cote));
    QCOMPARE(relue.size(), QSize(cote, cote));
    QCOMPARE(ecart(premiere, attendue), 0);
    QCOMPARE(ecart(relue, attendue), 0);
    QCOMPARE(ecart(imagesSvg::image(svg, cote, opacite), attendue), 0); // closed: drawn
  }

  // The file is what the next start shows; a damaged one or one of another size is drawn over.
  // The file is what the next start shows; a damaged one or one of another size is drawn over.
  void fichierDuCache_data()
  {
    QTest::addColumn<QString>("contenu");
    QTest::addColumn<bool>("lue");
    QTest::newRow("image de la bonne taille") << QStringLiteral("rouge 20") << true;
    QTest::newRow("image d’une autre taille") << QStringLiteral("rouge 21") << false;
    QTest::newRow("image coupée") << QStringLiteral("coupee") << false;
    QTest::newRow("autre signature") << QStringLiteral("signature") << false;
    QTest::newRow("image PNG") << QStringLiteral("png") << false;
    QTest::newRow("fichier vide") << QStringLiteral("vide") << false;
  }

  void fichierDuCache()
  {
    QFETCH(QString, contenu);
    QFETCH(bool, lue);
    const QByteArray svg = svgIcone(Icone::Oeil, Qt::black);
    const QString fichier = imagesSvg::chemin(svg, 20);
    QImage rouge(contenu == QLatin1String("rouge 21") ? 21 : 20,
                 contenu == QLatin1String("rouge 21") ? 21 : 20, QImage::Format_ARGB32_Premultiplied);
    rouge.fill(QColor(255, 0, 0, 128));
    QVERIFY(imagesSvg::ecrire(fichier, rouge));
    if (contenu == QLatin1String("png")) {
      QVERIFY(rouge.save(fichier, "PNG"));
    } else if (contenu != QLatin1String("rouge 20") && contenu != QLatin1String("rouge 21")) {
      QFile f(fichier);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QByteArray octets = f.readAll();
      if (contenu == QLatin1String("coupee"))
        octets.chop(4);
      else if (contenu == QLatin1String("signature"))
        octets[0] = 'X';
      else
        octets.clear();
      f.resize(0);
      f.write(octets);
    }
    imagesSvg::ouvrir();
    const QImage image = imagesSvg::image(svg, 20);
    imagesSvg::enregistrer();
    if (lue) {
      QCOMPARE(ecart(image, rouge), 0);
      return;
    }
    QCOMPARE(ecart(image, reference(svg, 20, 1.0)), 0);
    // Written again, right.
    QCOMPARE(ecart(imagesSvg::lire(fichier, 20), reference(svg, 20, 1.0)), 0);
  }

  // The logo and the icons of the screens come through the cache while it is open.
  void logoEtIcones()
  {
    theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
    imagesSvg::ouvrir();
    const QPixmap logo = theme::logo(132, 2.0);
    const QPixmap oeil = pixmapIcone(Icone::Oeil, QColor(1, 2, 3), 20, 1.5);
    imagesSvg::enregistrer();
    QCOMPARE(logo.devicePixelRatio(), 2.0);
    QCOMPARE(oeil.devicePixelRatio(), 1.5);
    QVERIFY(QFile::exists(imagesSvg::chemin(logoSvg(), 264)));
    QVERIFY(QFile::exists(imagesSvg::chemin(svgIcone(Icone::Oeil, QColor(1, 2, 3)), 30)));
    imagesSvg::ouvrir();
    QCOMPARE(ecart(theme::logo(132, 2.0).toImage(), reference(logoSvg(), 264, 1.0)), 0);
    imagesSvg::enregistrer();
    QCOMPARE(ecart(oeil.toImage(), reference(svgIcone(Icone::Oeil, QColor(1, 2, 3)), 30, 1.0)), 0);
  }
};

QTEST_MAIN(TestImagesSvg)
#include "test_images_svg.moc"
