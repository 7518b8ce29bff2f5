/*
 * Draws the line icons: a figure of SVG markup becomes an SVG text, then a pixmap, then a QIcon.
 * svgIcone puts the wanted colour into the figure, _dessiner rasterises that text at device
 * resolution, and pixmapIcone and qicone keep what they build in the hash tables of _dessins().
 * qicone gets its images from pixmapIcone, so icons and direct callers share the same pixmaps. The
 * tables have no lock and hold QPixmap objects, so calls belong on the GUI thread. A post routine
 * empties them when the application object is destroyed.
 */
#include "widgets/icones.h"

#include "plateforme/images_svg.h"
#include "socle/theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>

namespace {

// Figures on a 24 × 24 grid; "C" stands for the colour.
const char* _figure(Icone icone)
{
  // Colours are written as the whole attribute value "C", quotes included, because svgIcone
  // searches for exactly that. A shape that is closed, curved or bent needs fill="none" to stay an
  // outline, since SVG fills with black by default. Plain straight strokes may leave it out: they
  // enclose no area to fill.
  switch (icone) {
  // The ring has radius 9 and a stroke of 2, so it reaches 12 + 9 + 1 = 22 and leaves 2 units of
  // margin. The stem ends at 13.5, or 14.6 with its round cap, and the dot starts at 16.8 - 1.3 =
  // 15.5, which keeps a visible gap between them.
  case Icone::Erreur:
    return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M12 7v6.5" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)"
           R"(<circle cx="12" cy="16.8" r="1.3" fill="C"/>)";
  case Icone::Validation:
    return R"(<path d="M4.5 12.5l5 5L19.5 7" fill="none" stroke="C" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>)";
  // The slash comes last because SVG paints in document order. It runs from 3.5 to 20.5 on both
  // axes, across the arcs.
  case Icone::HorsLigne:
    return R"(<path d="M2.5 9a14 14 0 0 1 19 0M5.8 12.5a9.5 9.5 0 0 1 12.4 0M9.2 16a4.6 4.6 0 0 1 5.6 0" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"
           R"(<circle cx="12" cy="19.5" r="1.4" fill="C"/>)"
           R"(<path d="M3.5 3.5l17 17" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
  case Icone::Calendrier:
    return R"(<rect x="3.5" y="5" width="17" height="15.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M3.5 10h17M8 3v4M16 3v4" stroke="C" stroke-width="1.8"/>)"
           R"(<rect x="7" y="13" width="3" height="3" fill="C"/>)";
  // The hands are one bent path, from (12, 7) through the centre to (15.5, 14). Without
  // fill="none" the triangle between them would be painted black.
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
  // The second path repeats the tray's rim at y = 13 and dips to 15.5 between x = 9.5 and 14.5,
  // inside the outline drawn by the first.
  case Icone::Boite:
    return R"(<path d="M3 13l3-8h12l3 8v6H3z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M3 13h5l1.5 2.5h5L16 13h5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  // The four chevrons share stroke and proportions, 12 units by 6. This one and ChevronBas mirror
  // each other about y = 12, ChevronDroite and ChevronGauche about x = 12, so a change to one
  // calls for the same change in the others.
  case Icone::ChevronHaut:
    return R"(<path d="M6 15l6-6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::ChevronBas:
    return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  // The head's tip is (11 - 6, 6 + 6) = (5, 12), the very end of the shaft; moving one means
  // moving the other.
  case Icone::Retour:
    return R"(<path d="M19 12H5M11 6l-6 6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  // The handle starts where the lens ends on the diagonal: 10.5 + 6 × 0.707 is about 14.7, and the
  // line begins at 15.
  case Icone::Recherche:
    return R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M15 15l5 5" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  case Icone::ChevronDroite:
    return R"(<path d="M9 6l6 6-6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  // The gaps are 3 units both ways: 10.5 to 13.5 between the columns, 12.5 to 15.5 on the left and
  // 8.5 to 11.5 on the right. Both columns end at 20.5, so a new tile height must be taken from
  // its neighbour.
  case Icone::Tableau:
    return R"(<rect x="3.5" y="3.5" width="7" height="9" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><rect x="13.5" y="3.5" width="7" height="5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><rect x="13.5" y="11.5" width="7" height="9" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><rect x="3.5" y="15.5" width="7" height="5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Taches:
    return R"(<rect x="3.5" y="3.5" width="17" height="17" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M7.5 12l3 3 6-6.5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Colonnes:
    return R"(<rect x="3.5" y="4" width="4.5" height="16" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><rect x="9.8" y="4" width="4.5" height="11" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><rect x="16" y="4" width="4.5" height="7" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Liste:
    return R"(<path d="M9 6.5h11M9 12h11M9 17.5h11" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M4 6.5h1.5M4 12h1.5M4 17.5h1.5" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
  case Icone::Stock:
    return R"(<path d="M3.5 7.5L12 3.5l8.5 4v9L12 20.5l-8.5-4z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M3.5 7.5L12 11.5l8.5-4M12 11.5v9" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Camion:
    return R"(<path d="M2.5 6.5h11v9.5h-11z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M13.5 9.5h4l3 3.5v3h-7" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><circle cx="6.5" cy="17.5" r="1.8" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><circle cx="16.5" cy="17.5" r="1.8" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Magasin:
    return R"(<path d="M3.5 9.5l2-5.5h13l2 5.5z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M5 9.5v10.5h14V9.5M10 20v-5h4v5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Parasol:
    return R"(<path d="M3 11.5a9 7 0 0 1 18 0z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M12 11.5v7a2 2 0 0 1-4 0" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  // The torn edge alternates between y = 21.5 and 19.5 in steps of 3 units, from x = 18 back to 6,
  // where closing the path draws the left side.
  case Icone::Recu:
    return R"(<path d="M6 2.5h12v19l-3-2-3 2-3-2-3 2z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M9 7.5h6M9 11h6M9 14.5h4" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Bouclier:
    return R"(<path d="M12 2.5l8 3v6c0 5-3.5 8.5-8 10.5-4.5-2-8-5.5-8-10.5v-6z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><circle cx="12" cy="10" r="2.3" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M8.3 16.5c.9-1.7 2.2-2.5 3.7-2.5s2.8.8 3.7 2.5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  // The arc turns about (12, 12) with radius 7.5. Its flags "1 1" choose the long way round,
  // clockwise, so it stops at (17.3, 6.7) after about 315 degrees and leaves the opening for the
  // arrowhead.
  case Icone::MiseAJour:
    return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M19.5 4v4.5H15" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Cadenas:
    return R"(<rect x="5" y="10.5" width="14" height="10" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M8 10.5V7a4 4 0 0 1 8 0v3.5" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Deconnexion:
    return R"(<path d="M10 4H4.5v16H10" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M14 8l4 4-4 4M8.5 12H18" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Oeil:
    return R"(<path d="M2 12s3.8-6.5 10-6.5S22 12 22 12s-3.8 6.5-10 6.5S2 12 2 12z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><circle cx="12" cy="12" r="3" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/>)";
  // Same outline as Oeil, with the slash in place of the pupil; the two need to stay alike where
  // one replaces the other on a button.
  case Icone::OeilBarre:
    return R"(<path d="M2 12s3.8-6.5 10-6.5S22 12 22 12s-3.8 6.5-10 6.5S2 12 2 12z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M4 4l16 16" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  case Icone::Attention:
    return R"(<path d="M12 3.5l9.5 17h-19z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round" stroke-linecap="round"/><path d="M12 10v4.5" stroke="C" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="17.3" r="1.1" fill="C"/>)";
  // A corner radius of 3 on a width of 6 rounds the capsule's ends into full half circles.
  case Icone::Micro:
    return R"(<rect x="9" y="3" width="6" height="11" rx="3" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M8.5 21h7" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  // Stop, Lecture and Pause are solid shapes without a stroke, so their size is exactly their
  // coordinates, with no half stroke added outside.
  case Icone::Stop:
    return R"(<rect x="6" y="6" width="12" height="12" fill="C"/>)";
  case Icone::Lecture:
    return R"(<path d="M8 5v14l11-7z" fill="C"/>)";
  case Icone::Pause:
    return R"(<rect x="6.5" y="5" width="4" height="14" fill="C"/><rect x="13.5" y="5" width="4" height="14" fill="C"/>)";
  case Icone::RechercheBarree:
    return R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M15 15l5 5M3.5 3.5l17 17" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
  case Icone::Carte:
    return R"(<path d="M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<circle cx="12" cy="10" r="2.3" fill="none" stroke="C" stroke-width="1.8"/>)";
  // The crack goes from the top edge at (14, 4.5) to (13, 19.5) on the bottom edge, so it cuts the
  // frame right through. Its steps add up to the frame's height: 5 + 3 + 7 = 15.
  case Icone::ImageCassee:
    return R"(<path d="M3.5 4.5h17v15h-17z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M3.5 16l5-5 4 4" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M14 4.5l-2 5 3 3-2 7" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  // Plan and Document draw the same sheet: the cut corner runs from (14.5, 3.5) to (19, 8) and the
  // second path begins with the fold that joins these two points. What follows the fold is what
  // tells them apart.
  case Icone::Plan:
    return R"(<path d="M5 3.5h9.5l4.5 4.5v12.5H5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M14.5 3.5V8H19M8 17h8M8 15v4M16 15v4M8 11h4" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)";
  case Icone::Document:
    return R"(<path d="M5 3.5h9.5l4.5 4.5v12.5H5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M14.5 3.5V8H19M8.5 12h7M8.5 15.5h7" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
  case Icone::PointsVerticaux:
    return R"(<circle cx="12" cy="5.5" r="1.8" fill="C"/><circle cx="12" cy="12" r="1.8" fill="C"/>)"
           R"(<circle cx="12" cy="18.5" r="1.8" fill="C"/>)";
  // Envoi and Telechargement share the tray, open at the top from y = 14 down to 20, and differ in
  // the direction of the arrow.
  case Icone::Envoi:
    return R"(<path d="M12 15V4M7 9l5-5 5 5" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"
           R"(<path d="M4 14v6h16v-6" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)";
  case Icone::Corbeille:
    return R"(<path d="M4 6.5h16M9.5 6.5V4h5v2.5M6.5 6.5l1 14h9l1-14" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M10 10.5v6M14 10.5v6" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Modifier:
    return R"(<path d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 3L8 18.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M13.5 7l3 3" stroke="C" stroke-width="1.8"/>)";
  case Icone::ChevronGauche:
    return R"(<path d="M15 6l-6 6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::Outil:
    return R"(<path d="M14.5 4.2a4.6 4.6 0 0 0-4.8 6.3l-6 6a1.8 1.8 0 0 0 2.6 2.6l6-6a4.6 4.6 0 0 0 6.3-4.8l-2.7 2.7-2.4-.5-.5-2.4z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  case Icone::CalendrierValide:
    return R"(<rect x="3.5" y="5" width="17" height="15.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M3.5 10h17M8 3v4M16 3v4" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M8.5 15l2.3 2.3 4.7-4.6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::CercleValide:
    return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M7.8 12.3l3 3 5.4-5.6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
  case Icone::AjoutPersonne:
    return R"(<circle cx="9" cy="8" r="3.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2.5 20c.8-3.8 3.3-6 6.5-6s5.7 2.2 6.5 6M19 8v6M16 11h6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Cle:
    return R"(<circle cx="8" cy="15" r="4" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M11 12l8.5-8.5M16.5 6.5l2.5 2.5M14 9l2 2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Effacement:
    return R"(<rect x="6" y="2.5" width="12" height="19" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M9.5 9.5l5 5M14.5 9.5l-5 5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  // The sheet behind is an open path that stops at (5.5, 15.5) and (15.5, 5.5), 3 units short of
  // the front sheet. A full rectangle would show through, since the front one has no fill.
  case Icone::Copier:
    return R"(<rect x="8.5" y="8.5" width="12" height="12" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M15.5 5.5V3.5h-12v12h2" fill="none" stroke="C" stroke-width="1.8"/>)";
  case Icone::AppareilPhoto:
    return R"(<path d="M3 7.5h4l1.5-2.5h7L17 7.5h4V19H3z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<circle cx="12" cy="13" r="3.6" fill="none" stroke="C" stroke-width="1.8"/>)";
  case Icone::Telephone:
    return R"(<rect x="6.5" y="2.5" width="11" height="19" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M10.5 18.5h3" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Ordinateur:
    return R"(<rect x="2.5" y="3.5" width="19" height="12.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M12 16v4M7.5 20.5h9" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::Portable:
    return R"(<rect x="4.5" y="5" width="15" height="10.5" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2 19h20" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  // As in Copier, the screen's outline is left open where the phone stands: it ends at y = 8, 2
  // units above the phone's top at 10.
  case Icone::Appareils:
    return R"(<path d="M7 16.5H3.5v-12h15V8" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<rect x="12.5" y="10" width="8" height="11" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2 19.5h7" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  case Icone::PoigneeDeMain:
    return R"(<path d="M2 8l4-2 4 2 3-1.5 5 1.5 4-1.5M2 8v6l3 1M22 6.5V13l-3 1.5" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"/>)"
           R"(<path d="M10 8l-2.5 2.5a1.2 1.2 0 0 0 1.7 1.7L12 10l4.5 4.5a1.1 1.1 0 0 1-1.6 1.6L12.5 13.7M14.9 16.1a1.1 1.1 0 0 1-1.6 1.6l-1.6-1.6M11.7 17.7a1.1 1.1 0 0 1-1.6 1.3L5 15" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"/>)";
  case Icone::Telechargement:
    return R"(<path d="M12 4v11M7 10l5 5 5-5" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"
           R"(<path d="M4 14v6h16v-6" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)";
  case Icone::Personnes:
    return R"(<circle cx="9" cy="8" r="3.3" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M2.5 20c.8-3.8 3.3-6 6.5-6s5.7 2.2 6.5 6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"
           R"(<path d="M15.5 4.9a3.3 3.3 0 0 1 0 6.2M18 14.6c1.8.9 3 2.8 3.5 5.4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)";
  // The bars rise from a common foot at y = 16.5, 4 units above the axis, with heights of 5, 9.5
  // and 8.
  case Icone::Graphique:
    return R"(<path d="M3.5 3.5v17h17" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"
           R"(<path d="M8 16.5v-5M12.5 16.5V7M17 16.5v-8" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
  case Icone::Imprimante:
    return R"(<path d="M7 8.5V3.5h10v5M7 17H4v-8.5h16V17h-3" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<path d="M7 13.5h10v7H7z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<circle cx="16.8" cy="11.3" r="1" fill="C"/>)";
  // The links start and end on the rims. From (6.5, 12) to (8.8, 10.7) is about 2.64 units for a
  // radius of 2.6, so no line shows inside the hollow dots.
  case Icone::Partage:
    return R"(<circle cx="17.5" cy="5.5" r="2.6" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<circle cx="6.5" cy="12" r="2.6" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<circle cx="17.5" cy="18.5" r="2.6" fill="none" stroke="C" stroke-width="1.8"/>)"
           R"(<path d="M8.8 10.7l6.4-3.9M8.8 13.3l6.4 3.9" stroke="C" stroke-width="1.8"/>)";
  // The capital C inside this path is the SVG curve command. It survives the colouring because the
  // search in svgIcone includes the quotes.
  case Icone::Goutte:
    return R"(<path d="M12 3s6.5 7.2 6.5 11.6a6.5 6.5 0 0 1-13 0C5.5 10.2 12 3 12 3z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  // The ring and the stroke widths are those of Erreur, with the dot above the stem.
  case Icone::Information:
    return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
           R"(<path d="M12 11v6" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)"
           R"(<circle cx="12" cy="7.6" r="1.3" fill="C"/>)";
  case Icone::Image:
    return R"(<path d="M3.5 4.5h17v15h-17z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"
           R"(<circle cx="9" cy="9.5" r="1.8" fill="none" stroke="C" stroke-width="1.6"/>)"
           R"(<path d="M4 17.5l5-5 3.5 3.5 2.5-2.5 5 4.5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
  }
  // Reached by a value that no case names. The switch has no default, so a compiler that checks
  // enumerations can report an icon added without its figure.
  return "";
}

} // namespace

namespace {

// Rasterises one icon, without looking at the tables. The image is made in device pixels, then
// labelled with its ratio so that Qt lays it out at `taille` logical pixels: 24 at a ratio of 2
// gives 48 × 48 pixels shown as 24 × 24.
QPixmap _dessiner(Icone icone, const QColor& couleur, int taille, qreal ratio)
{
  // The opacity travels apart from the SVG text, which holds just the red, green and blue. The
  // side is rounded, 24 × 1.25 = 30, and kept at 1 or more so that a size of 0 does not ask for an
  // empty image.
  QPixmap pixmap = QPixmap::fromImage(
      imagesSvg::image(svgIcone(icone, couleur), qMax(1, qRound(taille * ratio)), couleur.alphaF()));
  // Without the ratio the same pixmap would appear at its device size, twice too large on a 2×
  // screen.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// One drawing per icon, colour, size and ratio, shared by every widget that shows it: a pixmap
// drawn again would bring a new cache key, and Qt's pixmap cache would fill with copies of it.
struct CleIcone {
  Icone icone;
  // Holds the alpha too, so the same colour at two opacities makes two entries.
  QRgb couleur;
  int taille;
  // The true ratio in the pixmap table; qicone stores 0 here, since one icon carries several
  // ratios.
  qreal ratio;
  // Compares all four fields, the ratio exactly: two ratios that differ in the last digit are two
  // drawings.
  bool operator==(const CleIcone&) const = default;
};

// QHash finds this function by the type of its argument. It must use no field that the comparison
// ignores, or equal keys could get different hashes and a stored drawing would be missed.
size_t qHash(const CleIcone& c, size_t graine = 0)
{
  return qHashMulti(graine, static_cast<int>(c.icone), c.couleur, c.taille, c.ratio);
}

// The tables have no size limit and drop nothing while the application runs. They grow with the
// number of distinct combinations asked for, so a colour or size that varies continuously, as in
// an animation, would add an entry at each step.
struct Dessins {
  QHash<CleIcone, QPixmap> pixmaps;
  QHash<CleIcone, QIcon> icones;
};

// Built at the first call. The object is on the heap and is not deleted, so no static destructor
// releases pixmaps after the application object has gone; the post routine empties the tables
// earlier, and what remains is two empty hashes.
Dessins& _dessins()
{
  static Dessins* dessins = [] {
    auto* d = new Dessins;
    // Emptied with the application, while the pixmaps can still be freed.
    qAddPostRoutine([] {
      // Calling _dessins() again is fine at this point: the routine runs long after the static was
      // set. During its initialisation the same call would re-enter it.
      _dessins().pixmaps.clear();
      _dessins().icones.clear();
    });
    return d;
  }();
  return *dessins;
}

} // namespace

// Builds a complete SVG document from the figure. With red, stroke="C" becomes stroke="#ff0000".
QByteArray svgIcone(Icone icone, const QColor& couleur)
{
  QString figure = QString::fromLatin1(_figure(icone));
  // HexRgb leaves the alpha out, so a caller who wants a translucent icon has to apply the opacity
  // when drawing, as _dessiner does. The quotes on both sides keep path commands out of the
  // replacement.
  figure.replace(QLatin1String("\"C\""), QLatin1Char('"') + couleur.name(QColor::HexRgb) + QLatin1Char('"'));
  return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)")
      .arg(figure)
      .toUtf8();
}

// Looks in the table first and draws on a miss. The pixmap returned shares its data and its cache
// key with the stored one, so showing it in many places costs one drawing.
QPixmap pixmapIcone(Icone icone, const QColor& couleur, int taille, qreal ratio)
{
  // rgba() reduces the colour to 8 bits per channel, so two QColor values built differently but
  // equal after that reduction share an entry.
  const CleIcone cle{icone, couleur.rgba(), taille, ratio};
  QHash<CleIcone, QPixmap>& pixmaps = _dessins().pixmaps;
  const auto deja = pixmaps.constFind(cle);
  if (deja != pixmaps.constEnd())
    return *deja;
  return pixmaps.insert(cle, _dessiner(icone, couleur, taille, ratio)).value();
}

// Builds the icon from four pixmaps, two ratios by two states, and keeps the result. With `taille`
// = 24 the images are 24 and 48 pixels wide.
QIcon qicone(Icone icone, const QColor& couleur, int taille)
{
  // The fixed ratio of 0 makes the key depend on icon, colour and size alone; icons have their own
  // table, so it cannot meet a pixmap's key.
  const CleIcone cle{icone, couleur.rgba(), taille, 0.0};
  QHash<CleIcone, QIcon>& icones = _dessins().icones;
  const auto deja = icones.constFind(cle);
  if (deja != icones.constEnd())
    return *deja;
  QIcon resultat;
  // Both ratios are added up front because the screen on which the icon will be shown is not known
  // yet.
  for (const qreal ratio : {1.0, 2.0}) {
    resultat.addPixmap(pixmapIcone(icone, couleur, taille, ratio), QIcon::Normal);
    // Given explicitly so that Qt does not derive a greyed image from the normal one. The key
    // holds no trace of `couleur`, so icons of different colours reuse the same disabled pixmap.
    resultat.addPixmap(pixmapIcone(icone, QColor::fromRgba(couleurs::desactive), taille, ratio),
                       QIcon::Disabled);
  }
  // The calls to pixmapIcone above insert into the other table, so the reference `icones` is still
  // good.
  return icones.insert(cle, resultat).value();
}
