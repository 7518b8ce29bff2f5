// Buttons that every screen builds the same way.
#pragma once

#include "widgets/icones.h"

#include <QMenu>
#include <QPushButton>
#include <QRgb>
#include <QToolButton>

class QWidget;

// An icon button of the blue header: a white icon, the label as tooltip and accessible name.
QToolButton* boutonEnTete(Icone icone, const QString& libelle, const QString& nom, QWidget* parent);
// A text button with an icon, in the primary colour or the one given (the error red for a delete).
QPushButton* boutonTexte(const QString& libelle, Icone icone, const QString& nom, QWidget* parent,
                         QRgb couleur = 0xFF14729A);
// The back arrow of a pushed page's detail bar: a way back of the page that holds `page` (nothing
// while it is busy).
QToolButton* boutonRetour(QWidget* page, QWidget* parent);

// The visible form of pulling a list down: a refresh icon for a blue header (white) or a detail bar
// (`surBleu` false), "Actualiser (F5)" as tooltip, named "actualiser". The screen connects its
// `clicked` to the reload its pull and F5 run.
QToolButton* boutonActualiser(QWidget* parent, bool surBleu = true);

// A drop-down menu whose entries marked `marquerDanger` are drawn in the error red.
class MenuActions : public QMenu {
public:
  using QMenu::QMenu;
  static void marquerDanger(QAction* action, bool danger = true);
  static bool estDanger(const QAction* action);

protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
