// The line icons of the administration views, drawn like the shared ones.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace admin {

enum class IconeAdmin {
  AjoutPersonne,
  Crayon,
  Cle,
  Effacement, // a phone being wiped
  Copier,
  Telephone,
  Ordinateur,
  Portable,
  Appareils, // a phone before a screen
};

QPixmap pixmapIconeAdmin(IconeAdmin icone, const QColor& couleur, int taille, qreal ratio = 1.0);
QIcon iconeAdmin(IconeAdmin icone, const QColor& couleur, int taille = 20);

} // namespace admin
