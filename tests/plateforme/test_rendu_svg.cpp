// The small SVG renderer of the Windows build, drawn side by side with Qt SVG's on Linux.
#include "plateforme/svg/rendu_svg.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

// moc does not read raw strings with a delimiter of their own: they stay out of its sight.
#ifndef Q_MOC_RUN
#include "donnees_svg.h"
#endif

namespace {

QImage dessin(const QByteArray& svg, int cote, bool qt)
{
  QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (qt) {
    QSvgRenderer rendu(svg);
    rendu.render(&p);
  } else {
    plateforme::RenduSvg rendu(svg);
    rendu.dessiner(&p);
  }
  return image;
}

// Mean of the largest channel difference (0 to 255), and share of pixels that differ by more than 64.
std::pair<double, double> ecart(const QImage& a, const QImage& b)
{
  double somme = 0;
  qint64 differents = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      somme += d;
      differents += d > 64;
    }
  const double n = double(a.width()) * a.height();
  return {somme / n, differents / n};
}

} // namespace

class TestRenduSvg : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void commeQtSvg_data()
  {
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<int>("cote");
    QTest::newRow("logo") << QByteArray(kLogo) << 200;
    QTest::newRow("erreur") << icone(kErreur).toUtf8() << 48;
    QTest::newRow("hors ligne") << icone(kHorsLigne).toUtf8() << 48;
    QTest::newRow("cloche fermée") << icone(kCloche).toUtf8() << 96;
    QTest::newRow("courbes et polygone") << icone(kCourbes).toUtf8() << 96;
  }

  void commeQtSvg()
  {
    QFETCH(QByteArray, svg);
    QFETCH(int, cote);
    QVERIFY(plateforme::RenduSvg(svg).valide());
    const QImage qt = dessin(svg, cote, true), nous = dessin(svg, cote, false);
    QImage vide(qt.size(), qt.format());
    vide.fill(Qt::transparent);
    QVERIFY(ecart(qt, vide).second > 0.01); // something is drawn
    const auto [moyenne, part] = ecart(qt, nous);
    if (moyenne > 1.5 || part > 0.005) {
      qt.save(QDir::temp().filePath(QStringLiteral("svg-qt.png")));
      nous.save(QDir::temp().filePath(QStringLiteral("svg-nous.png")));
    }
    QVERIFY2(moyenne < 1.5, qPrintable(QString::number(moyenne)));
    QVERIFY2(part < 0.005, qPrintable(QString::number(part)));
  }

  void tailleEtCadre()
  {
    const plateforme::RenduSvg logo{QByteArray(kLogo)};
    QCOMPARE(logo.tailleParDefaut(), QSize(200, 200));
    QCOMPARE(logo.cadre(), QRectF(0, 0, 200, 200));
    const plateforme::RenduSvg sansTaille{icone("").toUtf8()};
    QCOMPARE(sansTaille.tailleParDefaut(), QSize(24, 24));
  }

  void documentsRefuses_data()
  {
    QTest::addColumn<QByteArray>("svg");
    QTest::newRow("vide") << QByteArray();
    QTest::newRow("pas du svg") << QByteArray("<html><body/></html>");
    QTest::newRow("xml cassé") << QByteArray("<svg viewBox=\"0 0 24 24\"><path d=\"M0 0L1 1\"");
  }

  void documentsRefuses()
  {
    QFETCH(QByteArray, svg);
    QVERIFY(!plateforme::RenduSvg(svg).valide());
  }

  void cheminMalForme()
  {
    // What precedes the fault is kept; nothing past it.
    const QPainterPath p = plateforme::RenduSvg::chemin(QStringLiteral("M1 1L5 5L9 x 9 9"));
    QCOMPARE(p.elementCount(), 2);
    QCOMPARE(QPointF(p.elementAt(1)), QPointF(5, 5));
  }

  void commandesRepeteesEtCompactes()
  {
    // Pairs after a move are lines; numbers may touch ("-"); arc flags may touch each other.
    const QPainterPath p = plateforme::RenduSvg::chemin(QStringLiteral("m1 1 2 0-1 2zM10 10a2 2 0 1110 0"));
    QCOMPARE(QPointF(p.elementAt(1)), QPointF(3, 1));
    QCOMPARE(QPointF(p.elementAt(2)), QPointF(2, 3));
    QCOMPARE(p.currentPosition(), QPointF(20, 10));
  }
};

QTEST_MAIN(TestRenduSvg)
#include "test_rendu_svg.moc"
