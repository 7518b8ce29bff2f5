// The look of the application, set in one place: palette, the Jost font, square corners.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

// The roles the style sheet knows: the only ones a widget can be given, through `definirRole`.
enum class Role {
  // buttons
  plein,  // filled with the primary colour
  danger, // filled with the error red
  texte,  // a text button without a frame
  icone,  // an icon button without a frame
  puce,   // a chip of a choice
  // labels
  secondaire,
  aide,
  libelle,
  titrePage,
  titreSection,
  erreur,
  // the full-screen photo page and its parts: black, with white texts
  photo,
  // frames: a point of sale's block, with the accent rule on its left
  blocPoint,
};

// Gives a widget a role of the style sheet and styles it again when it already was.
void definirRole(QWidget* widget, Role role);
// The role's name as the style sheet writes it ("plein").
QString nomRole(Role role);

namespace couleurs {
inline constexpr QRgb primaire = 0xFF14729A;
inline constexpr QRgb accent = 0xFF1C90BF;
inline constexpr QRgb texte = 0xFF0F3A4D; // dark text
inline constexpr QRgb texteSecondaire = 0xFF4D6B78;
inline constexpr QRgb erreur = 0xFFB42318;
inline constexpr QRgb fond = 0xFFF4F8FA; // page background
inline constexpr QRgb bordure = 0xFFD3E4EC;
inline constexpr QRgb teinte = 0xFFE6F3F9; // light tint
inline constexpr QRgb alerte = 0xFF7A5200; // warning text
inline constexpr QRgb desactive = 0xFFA9C6D3;
inline constexpr QRgb succes = 0xFF1E7A3C;
inline constexpr QRgb attente = 0xFFF2CF6B; // pending
inline constexpr QRgb blanc = 0xFFFFFFFF;
} // namespace couleurs

namespace theme {

inline const QString famille = QStringLiteral("Jost");
inline const QString familleEtendue = QStringLiteral("Jost Latin Ext"); // the latin-ext subset
inline constexpr int taillePolice = 14;                                 // pixels

// A palette colour as a style sheet writes it ("#14729a").
QString hex(QRgb couleur);

// Loads every TrueType font of `dossierAssets`/fonts; answers how many were loaded. The engine
// passes its data/assets folder; tests pass the source tree's assets folder.
int chargerPolices(const QString& dossierAssets);
// At start: loads only what the login screen's first frame draws (Jost regular and medium, latin),
// and answers how many. `chargerPolicesRestantes` loads the folder's other files, once that frame
// is shown and before anything else is drawn; it answers how many it registered (0 once done).
int chargerPolicesDuDemarrage(const QString& dossierAssets);
int chargerPolicesRestantes();
// The logo's SVG file in an assets folder.
QString cheminLogo(const QString& dossierAssets);
// The assets folder that `logo` reads (set once at start, by the engine or a test).
void definirDossierAssets(const QString& dossier);
QString dossierAssets();
// The logo drawn in a square of `cote` logical pixels; a null pixmap without an assets folder.
QPixmap logo(int cote, qreal ratio = 1.0);

QPalette palette();
QFont police();
QString feuilleDeStyle();

// Sets the style, palette, font and style sheet of the whole application.
void appliquer(QApplication& application);

// Looks a widget up again after one of the dynamic properties the style sheet reads has changed.
void repolir(QWidget* widget);

} // namespace theme
