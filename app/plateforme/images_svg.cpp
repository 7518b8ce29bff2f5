#include "plateforme/images_svg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <utility>

namespace imagesSvg {

namespace {

struct _Cache {
  bool ouvert = false;
  QList<std::pair<QString, QImage>> aEcrire;
};

_Cache& _cache()
{
  static _Cache c;
  return c;
}

} // namespace

QImage dessiner(const QByteArray& svg, int cote, qreal opacite)
{
  QSvgRenderer rendu(svg);
  if (!rendu.isValid())
    return {};
  QImage image(qMax(1, cote), qMax(1, cote), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacite);
  rendu.render(&p);
  return image;
}

QString chemin(const QByteArray& svg, int cote, qreal opacite)
{
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(svg);
  const QString cle = QString::fromLatin1(h.result().toHex().left(32));
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/images/%1-%2-%3.png").arg(cle).arg(cote).arg(qRound(opacite * 1000));
}

void ouvrir()
{
  _cache().ouvert = true;
}

bool ouvert()
{
  return _cache().ouvert;
}

QImage image(const QByteArray& svg, int cote, qreal opacite)
{
  if (!_cache().ouvert)
    return dessiner(svg, cote, opacite);
  const QString fichier = chemin(svg, cote, opacite);
  QImage lue(fichier, "PNG");
  if (!lue.isNull() && lue.width() == qMax(1, cote) && lue.height() == qMax(1, cote))
    return lue.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage dessin = dessiner(svg, cote, opacite);
  if (!dessin.isNull())
    _cache().aEcrire.append({fichier, dessin});
  return dessin;
}

void enregistrer()
{
  _Cache& c = _cache();
  c.ouvert = false;
  for (const auto& [fichier, dessin] : std::exchange(c.aEcrire, {})) {
    if (!QDir().mkpath(QFileInfo(fichier).absolutePath()))
      return;
    QSaveFile f(fichier);
    if (f.open(QIODevice::WriteOnly) && dessin.save(&f, "PNG"))
      f.commit();
  }
}

} // namespace imagesSvg
