// The application's line icons, drawn from small SVG figures in any colour and size.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class Icone {
  Erreur,     // an exclamation sign in a circle
  Validation, // a check sign
  HorsLigne,  // a crossed-out network
  Calendrier,
  Horloge,
  Fermer,
  Cloche,
  Plus,
  Boite, // an empty tray
  ChevronHaut,
  ChevronBas,
  Retour,
  Recherche,
};

// The icon drawn at `taille` logical pixels for a device pixel ratio.
QPixmap pixmapIcone(Icone icone, const QColor& couleur, int taille, qreal ratio = 1.0);
// The same as a QIcon (normal state; the disabled state in the disabled colour).
QIcon qicone(Icone icone, const QColor& couleur, int taille = 24);
