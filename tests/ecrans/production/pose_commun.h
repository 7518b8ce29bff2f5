// What the installation tests share: the page opened on the navigator of a stock bench, the
// fixtures' jobs as the server first answers them, and images made in memory.
#pragma once

#include "ecrans/production/pose.h"
#include "ecrans/stock/banc_stock.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Opens the installation page of a job and waits for its first load.
inline EcranPose* ouvrirPose(BancStock& b, qint64 travail)
{
  auto* e = b.pousser<EcranPose>([travail](QWidget* parent) { return new EcranPose(travail, parent); });
  if (!QTest::qWaitFor([e] { return e->travailAffiche().has_value(); }, 5000))
    return nullptr;
  return e;
}

// A job of the installation fixtures, as JSON text.
inline QByteArray travailDesDonnees(qint64 id)
{
  QFile f(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/travaux+pose.json"));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  for (const QJsonValue v : QJsonDocument::fromJson(f.readAll()).array())
    if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
      return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  return {};
}

// An image of that size in that format ("jpeg", "png"), a gradient so that it does not compress
// to nothing.
inline QByteArray imageDe(QSize taille, const char* format, bool transparente = false)
{
  QImage image(taille, transparente ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < taille.height(); ++y) {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < taille.width(); ++x)
      ligne[x] = transparente ? qRgba(0, 0, 0, 0) : qRgb((x * 255) / taille.width(), (y * 255) / taille.height(), 90);
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QImageWriter ecrivain(&tampon, format);
  ecrivain.setQuality(95);
  ecrivain.write(image);
  return octets;
}
