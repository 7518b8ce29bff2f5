// SVG drawings of the first frame, kept as files of their pixels in the user's cache folder: read at
// the next start instead of drawn again. The key is the drawing's text, its size in pixels and
// opacity. The pixels are stored as drawn (no image format: no decoder, nor its plug-ins, to load).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace imagesSvg {

// `svg` drawn over a transparent square of `cote` pixels, antialiased, at `opacite`.
QImage dessiner(const QByteArray& svg, int cote, qreal opacite = 1.0);

// From now until `enregistrer`, `image` looks its drawings up in the cache (the engine, at start).
void ouvrir();
bool ouvert();
// The drawing, from the cache while it is open (drawn and kept for `enregistrer` when missing
// there), drawn otherwise.
QImage image(const QByteArray& svg, int cote, qreal opacite = 1.0);
// Writes the drawings kept since `ouvrir` and closes the cache (once the first frame is shown).
void enregistrer();

// The cache file of a drawing.
QString chemin(const QByteArray& svg, int cote, qreal opacite = 1.0);
// A cache file: its square image of `cote` pixels, null when the file is missing, damaged or of
// another size.
QImage lire(const QString& fichier, int cote);
bool ecrire(const QString& fichier, const QImage& image);

} // namespace imagesSvg
