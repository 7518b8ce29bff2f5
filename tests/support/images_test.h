// Pictures the image tests share.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdlib>

// A two-colour picture as a scan or a flat drawing gives it: 1-bit PNG, sky blue with a navy band
// on its left tenth.
inline QByteArray deuxCouleursPng(QSize taille)
{
  QImage i(taille, QImage::Format_Mono);
  i.setColor(0, qRgb(135, 206, 235));
  i.setColor(1, qRgb(20, 30, 80));
  i.fill(0);
  for (int y = 0; y < taille.height(); ++y)
    for (int x = 0; x < taille.width() / 10; ++x)
      i.setPixel(x, y, 1);
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  i.save(&tampon, "png");
  return octets;
}

// Whether two colours are the same within what scaling and JPEG change.
inline bool proches(const QColor& a, const QColor& b)
{
  return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
         std::abs(a.blue() - b.blue()) < 16;
}
