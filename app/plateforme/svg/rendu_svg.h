// A small SVG renderer for the Windows build when Qt SVG could not be built for MinGW. It draws
// the subset that the application's own images use: <svg> with width, height and viewBox,
// <g> with inherited presentation attributes and transform, <path> (every command), <rect>,
// <circle>, <ellipse>, <line>, <polyline> and <polygon>; fill, stroke, stroke-width,
// stroke-linecap, stroke-linejoin, stroke-miterlimit, fill-rule and the opacities. Anything
// else is left out.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;

namespace plateforme {

class RenduSvg {
public:
  RenduSvg() = default;
  explicit RenduSvg(const QByteArray& contenu) { charger(contenu); }
  // A file name (resources included) or, when it is not a file, nothing.
  explicit RenduSvg(const QString& fichier) { chargerFichier(fichier); }

  bool charger(const QByteArray& contenu);
  bool chargerFichier(const QString& fichier);
  bool valide() const { return valide_; }
  QSize tailleParDefaut() const { return taille_; }
  QRectF cadre() const { return vue_; }
  // Into the painter's whole device, or into `cible`; the view box is stretched to fit.
  void dessiner(QPainter* peintre, const QRectF& cible = QRectF()) const;

  // The shape of an SVG path's "d" attribute.
  static QPainterPath chemin(const QString& d);

private:
  struct Forme {
    QPainterPath chemin;
    QTransform transformation;
    std::optional<QColor> remplissage;
    std::optional<QColor> trait;
    qreal epaisseur = 1;
    Qt::PenCapStyle bout = Qt::FlatCap;
    Qt::PenJoinStyle jonction = Qt::SvgMiterJoin;
    qreal limiteOnglet = 4;
  };
  std::vector<Forme> formes_;
  QRectF vue_;
  QSize taille_;
  bool valide_ = false;
};

} // namespace plateforme
