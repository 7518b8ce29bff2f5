#include "widgets/boutons.h"

#include "socle/navigation.h"
#include "socle/theme.h"

#include <QPushButton>
#include <QToolButton>

QToolButton* boutonEnTete(Icone icone, const QString& libelle, const QString& nom, QWidget* parent)
{
  auto* b = new QToolButton(parent);
  b->setObjectName(nom);
  b->setProperty("role", QStringLiteral("icone"));
  b->setIcon(qicone(icone, Qt::white, 24));
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(40, 40);
  b->setToolTip(libelle);
  b->setAccessibleName(libelle);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* boutonTexte(const QString& libelle, Icone icone, const QString& nom, QWidget* parent, QRgb couleur)
{
  auto* b = new QPushButton(qicone(icone, QColor::fromRgba(couleur), 20), libelle, parent);
  b->setObjectName(nom);
  b->setProperty("role", QStringLiteral("texte"));
  b->setCursor(Qt::PointingHandCursor);
  if (couleur != couleurs::primaire)
    b->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleur)));
  return b;
}

QToolButton* boutonRetour(QWidget* page, QWidget* parent)
{
  auto* retour = new QToolButton(parent);
  retour->setObjectName(QStringLiteral("retour"));
  retour->setProperty("role", QStringLiteral("icone"));
  retour->setIcon(qicone(Icone::Retour, QColor::fromRgba(couleurs::texteSecondaire), 24));
  retour->setIconSize({24, 24});
  retour->setFixedSize(44, 44);
  retour->setCursor(Qt::PointingHandCursor);
  retour->setToolTip(QStringLiteral("Retour"));
  retour->setAccessibleName(QStringLiteral("Retour"));
  QObject::connect(retour, &QToolButton::clicked, page, [page] {
    if (Route* r = routeDe(page))
      r->retour();
  });
  return retour;
}
