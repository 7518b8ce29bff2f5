/*
 * Draws the administration icons from small SVG fragments. A fragment is picked by enumerator,
 * given its colour, wrapped in an svg element and rendered onto a transparent pixmap sized in
 * device pixels. iconeAdmin builds on this to assemble a QIcon with normal and disabled pixmaps at
 * two pixel ratios.
 */
#include "ecrans/administration/icones_admin.h"

#include "coquille/theme.h"

#include <QPainter>
#include <QSvgRenderer>

namespace admin {

namespace {

// Figures on a 24 × 24 grid; "C" stands for the colour.
const char* _figure(IconeAdmin icone)
{
  switch (icone) {
  case IconeAdmin::AjoutPersonne:
    return R"(<circle cx="9" cy="8" r="3.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2.5 20c.8-3.8 3.3-6 6.5-6s5.7 2.2 6.5 6M19 8v6M16 11h6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Crayon:
    return R"(<path d="M4 20l1-4.5L15.5 5a2 2 0 0 1 3 0l.5.5a2 2 0 0 1 0 3L8.5 19z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M13.5 7l3.5 3.5" stroke="C" stroke-width="1.8"/>)";
  case IconeAdmin::Cle:
    return R"(<circle cx="8" cy="15" r="4" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M11 12l8.5-8.5M16.5 6.5l2.5 2.5M14 9l2 2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Effacement:
    return R"(<rect x="6" y="2.5" width="12" height="19" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M9.5 9.5l5 5M14.5 9.5l-5 5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Copier:
    return R"(<rect x="8.5" y="8.5" width="12" height="12" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M15.5 5.5V3.5h-12v12h2" fill="none" stroke="C" stroke-width="1.8"/>)";
  case IconeAdmin::Telephone:
    return R"(<rect x="6.5" y="2.5" width="11" height="19" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M10.5 18.5h3" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Ordinateur:
    return R"(<rect x="2.5" y="3.5" width="19" height="12.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M12 16v4M7.5 20.5h9" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Portable:
    return R"(<rect x="4.5" y="5" width="15" height="10.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2 19h20" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case IconeAdmin::Appareils:
    return R"(<path d="M7 16.5H3.5v-12h15V8" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<rect x="12.5" y="10" width="8" height="11" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2 19.5h7" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  }
  // Reached only for a value outside the enumeration; the empty figure then gives a fully
  // transparent pixmap.
  return "";
}

} // namespace

QPixmap pixmapIconeAdmin(IconeAdmin icone, const QColor& couleur, int taille, qreal ratio)
{
  QString figure = QString::fromLatin1(_figure(icone));
  // The quotes are part of the searched text, so letters inside path data are left alone: with
  // #1a2b3c, stroke="C" becomes stroke="#1a2b3c". HexRgb drops the alpha channel, so a translucent
  // colour is drawn opaque.
  figure.replace(QLatin1String("\"C\""), QLatin1Char('"') + couleur.name(QColor::HexRgb) + QLatin1Char('"'));
  const QString svg =
      QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">%1</svg>").arg(figure);
  QSvgRenderer rendu(svg.toUtf8());
  // The side is in device pixels: size 20 at ratio 1.5 gives 30. The minimum of 1 avoids a null
  // pixmap, on which a QPainter cannot begin.
  const int cote = qMax(1, qRound(taille * ratio));
  QPixmap pixmap(cote, cote);
  // A new QPixmap has undefined content, so it must be cleared before drawing.
  pixmap.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is modified again and returned.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    rendu.render(&p);
  }
  // Set after the drawing, which works in raw pixels; a 40-pixel pixmap at ratio 2 is then laid
  // out as 20 logical pixels.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon iconeAdmin(IconeAdmin icone, const QColor& couleur, int taille)
{
  QIcon resultat;
  // Qt picks the pixmap that suits the screen. The disabled one uses the fixed disabled colour and
  // ignores the requested one, instead of leaving Qt to derive a greyed version.
  for (const qreal ratio : {1.0, 2.0}) {
    resultat.addPixmap(pixmapIconeAdmin(icone, couleur, taille, ratio), QIcon::Normal);
    resultat.addPixmap(pixmapIconeAdmin(icone, QColor::fromRgba(couleurs::desactive), taille, ratio),
                       QIcon::Disabled);
  }
  return resultat;
}

} // namespace admin
