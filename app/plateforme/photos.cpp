/*
 * Takes picked pictures through decoding, scaling and encoding, so that what leaves is a freshly
 * written PNG or JPEG. choisir asks the dialog for files and hands each one to preparer, which
 * runs reencoder on the global thread pool and waits for its result. A picture that fails at any
 * step comes back as nullopt, and its name goes to the refused list that messageRefus turns into
 * text.
 */
#include "plateforme/photos.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace photos {

bool estPng(const QString& nom)
{
  return nom.toLower().endsWith(QLatin1String(".png"));
}

std::optional<QByteArray> reencoder(const QByteArray& octets, bool png)
{
  if (octets.isEmpty())
    return std::nullopt;
  QBuffer source;
  source.setData(octets);
  if (!source.open(QIODevice::ReadOnly))
    return std::nullopt;
  QImageReader lecteur(&source);
  lecteur.setAutoTransform(true);
  // The box is square: turning the picture upright does not change whether it fits.
  const QSize taille = lecteur.size();
  // Qt scales a two-colour picture into black and white dots: such a picture is read whole, then
  // scaled in colour below.
  const bool deuxCouleurs =
      lecteur.imageFormat() == QImage::Format_Mono || lecteur.imageFormat() == QImage::Format_MonoLSB;
  // Scaling while decoding avoids holding the full picture when the format supports it: 4800 ×
  // 3600 is read as 2400 × 1800. Smaller pictures are not enlarged.
  if (!deuxCouleurs && taille.isValid() && (taille.width() > cote || taille.height() > cote))
    lecteur.setScaledSize(taille.scaled(cote, cote, Qt::KeepAspectRatio));
  QImage image = lecteur.read();
  if (image.isNull())
    return std::nullopt;
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Catches what the reader could not shrink: two-colour pictures and those whose size was not
  // known before decoding.
  if (image.width() > cote || image.height() > cote)
    image = image.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (!png && image.hasAlphaChannel()) {
    // JPEG has no transparency: what is transparent becomes white, not black.
    QImage fond(image.size(), QImage::Format_RGB32);
    fond.fill(Qt::white);
    QPainter peintre(&fond);
    peintre.drawImage(0, 0, image);
    // The painter has to let go of the image before it is moved.
    peintre.end();
    image = std::move(fond);
  }
  QByteArray sortie;
  QBuffer cible(&sortie);
  if (!cible.open(QIODevice::WriteOnly))
    return std::nullopt;
  // The format is imposed rather than deduced, so it follows `png` whatever the source was.
  QImageWriter ecrivain(&cible, png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
  // PNG: the fast zlib level (Qt maps quality 80 to level 1); the picture is the same.
  ecrivain.setQuality(png ? 80 : qualite);
  if (!ecrivain.write(image))
    return std::nullopt;
  return sortie;
}

QCoro::Task<std::optional<QByteArray>> preparer(QByteArray octets, bool png)
{
  // Shared so that the promise lives until the worker has finished with it, even if the coroutine
  // is destroyed first. The bytes are moved into the task for the same reason: it refers to
  // nothing in the coroutine's frame.
  auto promesse = std::make_shared<QPromise<std::optional<QByteArray>>>();
  QFuture<std::optional<QByteArray>> futur = promesse->future();
  promesse->start();
  QThreadPool::globalInstance()->start([promesse, octets = std::move(octets), png] {
    promesse->addResult(reencoder(octets, png));
    promesse->finish();
  });
  co_return co_await futur;
}

QCoro::Task<Choix> choisir(QWidget* contexte, bool plusieurs)
{
  std::vector<FichierChoisi> fichiers = co_await Dialogues::courant().choisirImages(contexte, plusieurs);
  Choix choix;
  for (FichierChoisi& f : fichiers) {
    const bool png = estPng(f.nom);
    // Awaited one by one, which keeps the order of the pick and decodes a single picture at a time
    // for this call. Only the bytes are moved out; the name is still needed below.
    std::optional<QByteArray> octets = co_await preparer(std::move(f.octets), png);
    if (octets)
      choix.photos.push_back(FichierChoisi{f.nom, std::move(*octets)});
    else
      choix.refusees << f.nom;
  }
  co_return choix;
}

QString messageRefus(const QStringList& refusees)
{
  if (refusees.isEmpty())
    return {};
  if (refusees.size() == 1)
    return QStringLiteral("« %1 » n’est pas une image lisible : ce fichier n’est pas envoyé.")
        .arg(refusees.first());
  return QStringLiteral("Ces fichiers ne sont pas des images lisibles et ne sont pas envoyés : %1.")
      .arg(refusees.join(QStringLiteral(", ")));
}

} // namespace photos
