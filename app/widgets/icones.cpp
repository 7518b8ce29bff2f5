#include "widgets/icones.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Simple line icons on a 24 × 24 grid, drawn with the current colour.
const QHash<QString, QString>& traces()
{
  static const QHash<QString, QString> t{
    {"tableau", R"(<rect x="3" y="3" width="8" height="10"/><rect x="13" y="3" width="8" height="6"/><rect x="13" y="11" width="8" height="10"/><rect x="3" y="15" width="8" height="6"/>)"},
    {"taches", R"(<rect x="3" y="3" width="18" height="18"/><path d="M7 12l3 3 7-7"/>)"},
    {"colonnes", R"(<rect x="3" y="4" width="5" height="16"/><rect x="10" y="4" width="5" height="11"/><rect x="17" y="4" width="4" height="7"/>)"},
    {"liste", R"(<path d="M8 6h13M8 12h13M8 18h13M3 6h2M3 12h2M3 18h2"/>)"},
    {"stock", R"(<path d="M3 7l9-4 9 4v10l-9 4-9-4z"/><path d="M3 7l9 4 9-4M12 11v10"/>)"},
    {"camion", R"(<rect x="2" y="6" width="12" height="10"/><path d="M14 9h4l3 4v3h-7z"/><circle cx="6" cy="18" r="2"/><circle cx="17" cy="18" r="2"/>)"},
    {"magasin", R"(<path d="M3 9l2-5h14l2 5"/><path d="M3 9h18v3H3z"/><path d="M5 12v8h14v-8M10 20v-5h4v5"/>)"},
    {"parasol", R"(<path d="M3 11a9 7 0 0 1 18 0z"/><path d="M12 11v8a2 2 0 0 1-4 0"/>)"},
    {"recu", R"(<path d="M6 2h12v20l-3-2-3 2-3-2-3 2z"/><path d="M9 7h6M9 11h6M9 15h4"/>)"},
    {"bouclier", R"(<path d="M12 2l8 3v6c0 5-3.5 9-8 11-4.5-2-8-6-8-11V5z"/><circle cx="12" cy="10" r="2.5"/><path d="M8 17c1-2 2.5-3 4-3s3 1 4 3"/>)"},
    {"cloche", R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z"/><path d="M10 20a2 2 0 0 0 4 0"/>)"},
    {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
    {"chevron_haut", R"(<path d="M6 15l6-6 6 6"/>)"},
    {"chevron_droite", R"(<path d="M9 6l6 6-6 6"/>)"},
    {"mise_a_jour", R"(<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v5h-5"/>)"},
    {"erreur", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v6M12 16v1"/>)"},
    {"coche", R"(<path d="M5 12l5 5 9-10"/>)"},
    {"hors_ligne", R"(<path d="M2 8a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0M12 19v.5"/><path d="M3 3l18 18"/>)"},
    {"cadenas", R"(<rect x="5" y="11" width="14" height="10"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)"},
    {"deconnexion", R"(<path d="M10 4H4v16h6"/><path d="M14 8l4 4-4 4M8 12h10"/>)"},
    {"fermer", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
    {"retour", R"(<path d="M15 6l-6 6 6 6"/>)"},
    {"recherche", R"(<circle cx="11" cy="11" r="6"/><path d="M16 16l5 5"/>)"},
    {"oeil", R"(<path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"},
    {"oeil_barre", R"(<path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z"/><path d="M3 3l18 18"/>)"},
    {"attention", R"(<path d="M12 3l10 18H2z"/><path d="M12 10v5M12 18v.5"/>)"},
    {"tout_lu", R"(<path d="M2 12l5 5 9-10M12 17l9-10"/>)"},
  };
  return t;
}

QByteArray svg(const QString& nom, const QColor& couleur)
{
  const QString trace = traces().value(nom, traces().value(QStringLiteral("erreur")));
  return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="%1" )"
                        R"(stroke-width="1.8" stroke-linecap="square" stroke-linejoin="miter">%2</svg>)")
    .arg(couleur.name(), trace)
    .toUtf8();
}

} // namespace

QPixmap pixmapIcone(const QString& nom, const QColor& couleur, int taille, qreal ratio)
{
  QPixmap p(QSize(taille, taille) * ratio);
  p.fill(Qt::transparent);
  QSvgRenderer rendu(svg(nom, couleur));
  QPainter peintre(&p);
  peintre.setRenderHint(QPainter::Antialiasing);
  rendu.render(&peintre);
  p.setDevicePixelRatio(ratio);
  return p;
}

QIcon icone(const QString& nom, const QColor& couleur, int taille)
{
  QIcon i;
  i.addPixmap(pixmapIcone(nom, couleur, taille, 1.0));
  i.addPixmap(pixmapIcone(nom, couleur, taille, 2.0));
  return i;
}

bool iconeConnue(const QString& nom) { return traces().contains(nom); }
