/*
 * Builds the icon and text buttons shared by the pages, and a menu whose destructive entries stand
 * out. Each function returns a button already named, styled, sized or labelled, and owned by the
 * parent it is given. Except for the back arrow, which is wired here to the route of its page, the
 * caller connects the click. The menu keeps no list of its marked entries: the mark lives on the
 * action itself and is read again when the entry's style is prepared.
 */
#include "widgets/boutons.h"

#include "socle/navigation.h"
#include "socle/theme.h"

#include <QAction>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QToolButton>

QToolButton* boutonEnTete(Icone icone, const QString& libelle, const QString& nom, QWidget* parent)
{
  auto* b = new QToolButton(parent);
  b->setObjectName(nom);
  definirRole(b, Role::icone);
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
  definirRole(b, Role::texte);
  b->setCursor(Qt::PointingHandCursor);
  // The icon is tinted in every case; a style sheet is added only when the text must leave the
  // primary colour.
  if (couleur != couleurs::primaire)
    b->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleur)));
  return b;
}

QToolButton* boutonRetour(QWidget* page, QWidget* parent)
{
  auto* retour = new QToolButton(parent);
  retour->setObjectName(QStringLiteral("retour"));
  definirRole(retour, Role::icone);
  retour->setIcon(qicone(Icone::Retour, QColor::fromRgba(couleurs::texteSecondaire), 24));
  retour->setIconSize({24, 24});
  retour->setFixedSize(44, 44);
  retour->setCursor(Qt::PointingHandCursor);
  retour->setToolTip(QStringLiteral("Retour"));
  retour->setAccessibleName(QStringLiteral("Retour"));
  // `page` is also the context object, so the connection ends when the page is destroyed and the
  // captured pointer is not used after that. The route is looked up at the click, and a page
  // without one ignores it.
  QObject::connect(retour, &QToolButton::clicked, page, [page] {
    if (Route* r = routeDe(page))
      r->retour();
  });
  return retour;
}

QToolButton* boutonActualiser(QWidget* parent, bool surBleu)
{
  const QString libelle = QStringLiteral("Actualiser (F5)");
  if (surBleu)
    return boutonEnTete(Icone::MiseAJour, libelle, QStringLiteral("actualiser"), parent);
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("actualiser"));
  definirRole(b, Role::icone);
  b->setIcon(qicone(Icone::MiseAJour, QColor::fromRgba(couleurs::texteSecondaire), 22));
  b->setIconSize({22, 22});
  b->setFixedSize(44, 44);
  b->setToolTip(libelle);
  b->setAccessibleName(QStringLiteral("Actualiser"));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// --- MenuActions ---

void MenuActions::marquerDanger(QAction* action, bool danger)
{
  if (action)
    action->setProperty("danger", danger);
}

bool MenuActions::estDanger(const QAction* action)
{
  // An action never marked has no such property, and the invalid variant read then converts to
  // false.
  return action && action->property("danger").toBool();
}

void MenuActions::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
  QMenu::initStyleOption(option, action);
  // The base call above has to come first, since it fills the option that is recoloured below. A
  // null action stops at `estDanger`, before `isEnabled` is reached, and a disabled entry keeps
  // its disabled look.
  if (!estDanger(action) || !action->isEnabled())
    return;
  const QColor rouge = QColor::fromRgba(couleurs::erreur);
  // Styles differ in the palette role they take for menu text, so the three are set together.
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    option->palette.setColor(role, rouge);
}
