// The application's line icons, drawn from small SVG figures in any colour and size.
#pragma once

#include <QByteArray>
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
  ChevronDroite,
  Tableau,  // the dashboard: four tiles
  Taches,   // a ticked box
  Colonnes, // the board by step
  Liste,
  Stock,    // an inventory box
  Camion,   // a delivery truck
  Magasin,  // a shop front
  Parasol,  // leave
  Recu,     // a long receipt
  Bouclier, // a shield with a person
  MiseAJour,
  Cadenas,
  Deconnexion,
  Oeil,
  OeilBarre,
  Attention, // a warning triangle
  Micro,
  Stop,
  Lecture,
  Pause,
  Carte,
  ImageCassee, // a picture with a crack
  Plan,        // a drawing sheet with a folded corner and a measure
  Document,
  PointsVerticaux,
  Envoi, // an arrow up into a tray
  Corbeille,
  Modifier,        // a pencil
  RechercheBarree, // a crossed-out magnifier: nothing found
  ChevronGauche,
  Outil,            // a wrench: hands-on work
  CalendrierValide, // a calendar with a check sign
  CercleValide,     // a check sign in a circle
  AjoutPersonne,    // a person with a plus sign
  Cle,              // a key
  Effacement,       // a phone being wiped
  Copier,
  Telephone,
  Ordinateur,
  Portable,
  Appareils,      // a phone before a screen
  PoigneeDeMain,  // a handshake: subcontracting
  Telechargement, // an arrow down into a tray
  Personnes,      // two people
  Graphique,      // bars on an axis
  AppareilPhoto,  // a camera
  Imprimante,     // a printer
  Partage,        // three linked dots
  Goutte,         // a drop of ink
  Information,    // an "i" in a circle
  Image,          // a picture: a sun over hills in a frame
};

// The icon's SVG text, drawn in `couleur` (its opacity aside) on a 24 × 24 grid.
QByteArray svgIcone(Icone icone, const QColor& couleur);
// The icon drawn at `taille` logical pixels for a device pixel ratio.
QPixmap pixmapIcone(Icone icone, const QColor& couleur, int taille, qreal ratio = 1.0);
// The same as a QIcon (normal state; the disabled state in the disabled colour).
QIcon qicone(Icone icone, const QColor& couleur, int taille = 24);
