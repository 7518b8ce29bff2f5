/*
 * Draws SVG text into square images and keeps their raw pixels on disk between runs. Between
 * `ouvrir` and `enregistrer`, `image` first tries the file named by `chemin` and otherwise draws,
 * queuing the result in the shared `_cache`; outside that window it just draws. Disk writes wait
 * for `enregistrer`. The shared state has no lock, so these calls must not overlap across threads.
 */
#include "plateforme/images_svg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cstring>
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

// Before the pixels: "TZIM", then the width and the height.
constexpr char _signature[4] = {'T', 'Z', 'I', 'M'};
constexpr qsizetype _entete = 4 + 2 * static_cast<qsizetype>(sizeof(quint32));

} // namespace

QImage lire(const QString& fichier, int cote)
{
  QFile f(fichier);
  if (cote < 1 || !f.open(QIODevice::ReadOnly))
    return {};
  // Computed in a wide type because `cote` squared can overflow an int. For a side of 2 the file
  // must hold 12 + 2 × 2 × 4 = 28 bytes; another length is rejected before anything is read.
  const qsizetype octets = _entete + qsizetype(cote) * cote * 4;
  if (f.size() != octets)
    return {};
  const QByteArray contenu = f.readAll();
  quint32 largeur = 0, hauteur = 0;
  if (contenu.size() != octets || std::memcmp(contenu.constData(), _signature, 4) != 0)
    return {};
  std::memcpy(&largeur, contenu.constData() + 4, sizeof largeur);
  std::memcpy(&hauteur, contenu.constData() + 4 + sizeof largeur, sizeof hauteur);
  if (largeur != quint32(cote) || hauteur != quint32(cote))
    return {};
  QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
    return {};
  const char* pixels = contenu.constData() + _entete;
  for (int j = 0; j < cote; ++j)
    std::memcpy(image.scanLine(j), pixels + qsizetype(j) * cote * 4, size_t(cote) * 4);
  return image;
}

bool ecrire(const QString& fichier, const QImage& image)
{
  if (image.isNull() || !QDir().mkpath(QFileInfo(fichier).absolutePath()))
    return false;
  // `lire` expects four bytes a pixel in this very format, so other formats are converted first.
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const quint32 largeur = quint32(pixels.width()), hauteur = quint32(pixels.height());
  QSaveFile f(fichier);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  f.write(_signature, 4);
  f.write(reinterpret_cast<const char*>(&largeur), sizeof largeur);
  f.write(reinterpret_cast<const char*>(&hauteur), sizeof hauteur);
  for (int j = 0; j < pixels.height(); ++j)
    f.write(reinterpret_cast<const char*>(pixels.constScanLine(j)), qsizetype(largeur) * 4);
  // `commit` fails if an earlier write failed, which is why the writes are not checked one by one;
  // the target is replaced only on success.
  return f.commit();
}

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
  // A side of 24 at opacity 0.5 gives a name ending in "-24-500.pixels"; opacities that round to
  // the same thousandth share a file.
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/images/%1-%2-%3.pixels").arg(cle).arg(cote).arg(qRound(opacite * 1000));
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
  // `dessiner` raises a side below 1 to 1, so the size expected here must do the same.
  QImage lue = lire(fichier, qMax(1, cote));
  if (!lue.isNull())
    return lue;
  QImage dessin = dessiner(svg, cote, opacite);
  if (!dessin.isNull())
    _cache().aEcrire.append({fichier, dessin});
  return dessin;
}

void enregistrer()
{
  _Cache& c = _cache();
  c.ouvert = false;
  // The first failed write abandons the rest of the list, whose drawings stay out of the cache.
  for (const auto& [fichier, dessin] : std::exchange(c.aEcrire, {}))
    if (!ecrire(fichier, dessin))
      return;
}

} // namespace imagesSvg
