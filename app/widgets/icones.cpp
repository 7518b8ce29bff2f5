#include "widgets/icones.h"

#include "theme.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

// Figures on a 24 × 24 grid; "C" stands for the colour.
const char* _figure(Icone icone)
{
  switch (icone) {
  case Icone::Erreur:
    return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M12 7v6.5" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)"
           R"(<circle cx="12" cy="16.8" r="1.3" fill="C"/>)";
  case Icone::Validation:
    return R"(<path d="M4.5 12.5l5 5L19.5 7" fill="none" stroke="C" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::HorsLigne:
    return R"(<path d="M2.5 9a14 14 0 0 1 19 0M5.8 12.5a9.5 9.5 0 0 1 12.4 0M9.2 16a4.6 4.6 0 0 1 5.6 0" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
           R"(<circle cx="12" cy="19.5" r="1.4" fill="C"/>)"
           R"(<path d="M3.5 3.5l17 17" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
  case Icone::Calendrier:
    return R"(<rect x="3.5" y="5" width="17" height="15.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M3.5 10h17M8 3v4M16 3v4" stroke="C" stroke-width="1.8"/>)"
           R"(<rect x="7" y="13" width="3" height="3" fill="C"/>)";
  case Icone::Horloge:
    return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M12 7v5l3.5 2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Fermer:
    return R"(<path d="M6 6l12 12M18 6L6 18" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  case Icone::Cloche:
    return R"(<path d="M6 17v-6a6 6 0 0 1 12 0v6l1.5 1.5h-15z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M10 21h4M12 3v2" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Plus:
    return R"(<path d="M12 5v14M5 12h14" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  case Icone::Boite:
    return R"(<path d="M3 13l3-8h12l3 8v6H3z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M3 13h5l1.5 2.5h5L16 13h5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  case Icone::ChevronHaut:
    return R"(<path d="M6 15l6-6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::ChevronBas:
    return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::Retour:
    return R"(<path d="M19 12H5M11 6l-6 6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::Recherche:
    return R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M15 15l5 5" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  }
  return "";
}

} // namespace

QPixmap pixmapIcone(Icone icone, const QColor& couleur, int taille, qreal ratio)
{
  QString figure = QString::fromLatin1(_figure(icone));
  figure.replace(QLatin1String("\"C\""), QLatin1Char('"') + couleur.name(QColor::HexRgb) + QLatin1Char('"'));
  const QString svg =
      QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)").arg(figure);
  QSvgRenderer rendu(svg.toUtf8());
  const int cote = qMax(1, qRound(taille * ratio));
  QPixmap pixmap(cote, cote);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(couleur.alphaF());
    rendu.render(&p);
  }
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon qicone(Icone icone, const QColor& couleur, int taille)
{
  QIcon resultat;
  for (const qreal ratio : {1.0, 2.0}) {
    resultat.addPixmap(pixmapIcone(icone, couleur, taille, ratio), QIcon::Normal);
    resultat.addPixmap(pixmapIcone(icone, QColor::fromRgba(couleurs::desactive), taille, ratio),
                       QIcon::Disabled);
  }
  return resultat;
}
