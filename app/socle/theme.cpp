/*
 * Builds the application's look from one set of colour constants and hands it to Qt: the Fusion
 * style, a palette, a font, and a style sheet made by filling in a template's @names. Widgets pick
 * their rules through the dynamic property "role"; selectors are matched when a widget is styled,
 * so changing the property afterwards needs a new styling. An application-wide event filter works
 * beside the sheet and keeps the button heights set in code. The logo and the sheet's arrows come
 * from an assets folder held in a static, which has to be set before they are asked for, while the
 * font loaders take their folder as an argument.
 */
#include "socle/theme.h"

#include "plateforme/images_svg.h"
#include "widgets/saisie.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <utility>

namespace {

// Upper-case form used inside the sheet: 0xFF14729A becomes "#14729A".
QString _hex(QRgb c)
{
  return theme::hex(c).toUpper();
}

// The style sheet, written with the palette's names and filled in once.
const char* const _modele = R"(
* { border-radius: 0px; outline: none; }
QToolTip { background: @texte; color: white; border: none; padding: 4px 8px; }

QLabel { color: @texte; background: transparent; }
QLabel[role="secondaire"] { color: @texteSecondaire; }
QLabel[role="aide"] { color: @texteSecondaire; font-size: 12px; }
QLabel[role="libelle"] { color: @texteSecondaire; font-size: 13px; font-weight: 500; }
QLabel[role="titrePage"] { color: @primaire; font-size: 22px; font-weight: 600; }
QLabel[role="titreSection"] { color: @texteSecondaire; font-size: 15px; font-weight: 600; }
QLabel[role="erreur"] { color: @erreur; }
QFrame[role="blocPoint"] { border-left: 3px solid @accent; }

QPushButton {
  background: white; color: @primaire; border: 1px solid @primaire;
  padding: 9px 18px; font-weight: 500; min-height: 20px;
}
QPushButton:hover { background: @teinte; }
QPushButton:pressed { background: @bordure; }
QPushButton:disabled { color: @desactive; border-color: @desactive; background: white; }
QPushButton:focus { border: 2px solid @primaire; padding: 8px 17px; }
QPushButton[role="plein"] { background: @primaire; color: white; border: 1px solid @primaire; }
QPushButton[role="plein"]:hover { background: @accent; border-color: @accent; }
QPushButton[role="plein"]:disabled { background: @desactive; border-color: @desactive; color: white; }
QPushButton[role="plein"]:focus { border: 2px solid @texte; padding: 8px 17px; }
QPushButton[role="danger"] { background: @erreur; color: white; border: 1px solid @erreur; }
QPushButton[role="danger"]:focus { border: 2px solid @texte; padding: 8px 17px; }
QPushButton[role="texte"] { background: transparent; border: none; color: @primaire; padding: 6px 8px; }
QPushButton[role="texte"]:hover { background: @teinte; }
QPushButton[role="texte"]:disabled { color: @desactive; }
QPushButton[role="icone"], QToolButton[role="icone"] { background: transparent; border: none; padding: 0px; min-height: 0px; }
QPushButton[role="icone"]:hover, QToolButton[role="icone"]:hover { background: rgba(255, 255, 255, 40); }

QFrame#colonneProduction { background: @teinte; }
QFrame#colonneProduction[pale="true"] { background: transparent; }
QLabel#nomColonne { color: @texte; font-size: 15px; font-weight: 600; }
QFrame#colonneProduction[pale="true"] QLabel#nomColonne { color: @texteSecondaire; }
QLabel#roleColonne { color: @texteSecondaire; font-size: 11px; letter-spacing: 1px; }
QLabel#nombreColonne { background: white; color: @primaire; font-size: 13px; font-weight: 600; padding: 1px 7px; }
QFrame#colonneProduction[pale="true"] QLabel#nombreColonne { background: transparent; color: @desactive; }

QWidget[role="photo"] { background: black; border: none; }
QWidget[role="photo"] QLabel { color: white; font-size: 15px; }

QCheckBox, QRadioButton { color: @texte; spacing: 8px; }
QCheckBox[focus="true"], QRadioButton[focus="true"] { color: @primaire; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit, QTimeEdit {
  background: white; color: @texte; border: 1px solid @desactive; padding: 8px 10px;
  selection-background-color: @primaire; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus, QDateEdit:focus, QTimeEdit:focus { border: 2px solid @primaire; padding: 7px 9px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, QComboBox:disabled {
  color: @texteSecondaire; background: @fond; border-color: @bordure;
}
QLineEdit[erreur="true"], QPlainTextEdit[erreur="true"], QComboBox[erreur="true"] { border: 2px solid @erreur; padding: 7px 9px; }
QLineEdit[lectureSeule="true"] { background: white; }
QLineEdit[lectureSeule="true"]:disabled { background: @fond; }

/* The open list of a drop-down: framed, one entry per row */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
  background: white; color: @texte; border: 1px solid @desactive; padding: 0px;
  selection-background-color: @teinte; selection-color: @texte;
}
QComboBox QAbstractItemView::item { background: white; color: @texte; min-height: 20px; padding: 6px 10px; }
QComboBox QAbstractItemView::item:selected { background: @teinte; color: @texte; }

QScrollArea, QScrollArea > QWidget > QWidget#contenuDefilant { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0px; }
QScrollBar::handle { background: @desactive; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: @texteSecondaire; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

/* App bars and headers */
BarreDetail { background: white; border-bottom: 1px solid @bordure; }
BarreDetail QLabel#titreBarre { color: @texteSecondaire; font-size: 18px; font-weight: 600; }
BarreDetail QLabel#legendeBarre { color: @texteSecondaire; }
EnTeteBleu { background: @primaire; }
EnTeteBleu QLabel#titreEnTete { color: white; font-size: 20px; font-weight: 600; }
OngletEnTete { background: transparent; color: white; border: 1px solid white; padding: 6px 12px; min-height: 16px; }
OngletEnTete:hover { background: rgba(255, 255, 255, 40); }
OngletEnTete[actif="true"] { background: white; color: @primaire; }
OngletEnTete:focus { border: 2px solid white; padding: 5px 11px; }

/* Blocks */
Section { background: white; border-top: 1px solid @bordure; border-bottom: 1px solid @bordure; }
Section QLabel#titreSection { color: @texteSecondaire; font-size: 15px; font-weight: 600; }
CadreAction { background: white; border: 1px solid @primaire; }
CadreAction QLabel#titreCadre { color: @primaire; font-size: 15px; font-weight: 600; }
Confirmation { background: @texte; }
Confirmation QLabel#titreConfirmation { color: white; font-size: 16px; font-weight: 600; }
Confirmation QLabel#texteConfirmation { color: @bordure; }
Pastille { background: @teinte; color: @primaire; padding: 2px 8px; font-size: 12px; font-weight: 500; }
Etiquette { padding: 2px 8px; font-size: 12px; font-weight: 500; }
Etiquette[ton="danger"] { background: #FDECEA; color: @erreur; }
Etiquette[ton="alerte"] { background: #FDF3D7; color: @alerte; }
Etiquette[ton="succes"] { background: #E5F3E9; color: @succes; }
Etiquette[ton="plein"] { background: @primaire; color: white; }
LigneValeur QLabel#libelleLigne { color: @texteSecondaire; }
LigneValeur QLabel#valeurLigne[gras="true"] { font-weight: 600; }
Vide QLabel#texteVide { color: @texteSecondaire; }
Compteur QLabel#valeurCompteur { background: @teinte; color: @texte; font-size: 18px; font-weight: 600; padding: 6px; }
Compteur QPushButton { font-size: 20px; padding: 8px 0px; min-width: 52px; min-height: 26px; }
Compteur QPushButton:focus { padding: 7px 0px; }

/* Forms */
Formulaire QLabel#titreFormulaire { color: @primaire; font-size: 20px; font-weight: 600; }
Formulaire QLabel#sousTitreFormulaire { color: @texteSecondaire; }
LegendeObligatoire { color: @texteSecondaire; font-size: 12px; }
QPushButton[role="puce"] { padding: 8px 14px; font-weight: 500; min-height: 22px; }
QPushButton[role="puce"]:focus { padding: 7px 13px; }
QPushButton[role="puce"][choisi="true"] { background: @primaire; color: white; border-color: @primaire; }
QPushButton[role="puce"]:disabled { border-color: @desactive; color: @desactive; background: white; }
QPushButton[role="puce"][choisi="true"]:disabled { background: @primaire; color: white; border-color: @desactive; }

/* Layers and messages */
Couche QWidget#panneauCouche { background: white; }
Couche[forme="feuille"] QWidget#panneauCouche { border-top: 1px solid @bordure; }
BarreMessage QLabel { color: white; }
ErreurChargement QLabel#texteErreurChargement { color: @texte; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @primaire; }
QCalendarWidget QToolButton { color: white; background: transparent; border: none; padding: 6px; font-weight: 600; }
QCalendarWidget QAbstractItemView { selection-background-color: @primaire; selection-color: white; }

/* Login and password */
#EcranConnexion { background: @accent; }
#EcranConnexion QScrollArea, #EcranConnexion QScrollArea > QWidget > QWidget { background: transparent; }
#carteConnexion { background: white; }
QLabel#sousTitreConnexion { color: white; letter-spacing: 2px; }
QLabel#oubliConnexion { color: rgba(255,255,255,0.85); }
QLabel#libelleChamp { color: @texte; font-weight: 500; }
_Alerte { color: @erreur; background: #FBEAE8; padding: 10px 12px; }
)";

} // namespace

// The strings are the values that the sheet's [role="..."] selectors compare with. If one is
// changed on one side only, no error is raised: the rule simply stops matching and the widget
// falls back to the plain look of its type.
QString nomRole(Role role)
{
  switch (role) {
  case Role::plein:
    return QStringLiteral("plein");
  case Role::danger:
    return QStringLiteral("danger");
  case Role::texte:
    return QStringLiteral("texte");
  case Role::icone:
    return QStringLiteral("icone");
  case Role::puce:
    return QStringLiteral("puce");
  case Role::secondaire:
    return QStringLiteral("secondaire");
  case Role::aide:
    return QStringLiteral("aide");
  case Role::libelle:
    return QStringLiteral("libelle");
  case Role::titrePage:
    return QStringLiteral("titrePage");
  case Role::titreSection:
    return QStringLiteral("titreSection");
  case Role::erreur:
    return QStringLiteral("erreur");
  case Role::photo:
    return QStringLiteral("photo");
  case Role::blocPoint:
    return QStringLiteral("blocPoint");
  }
  // Reached only by a value outside the enumeration. The switch has no default, so that a compiler
  // can warn when a new role is added without its name.
  return {};
}

// Stores the role as a dynamic property and restyles only when that is needed. A null widget is
// ignored.
void definirRole(QWidget* widget, Role role)
{
  if (!widget)
    return;
  const QString nom = nomRole(role);
  // Setting the same role again costs nothing: styling is skipped when the property already holds
  // the name.
  if (widget->property("role").toString() == nom)
    return;
  widget->setProperty("role", nom);
  // A plain QWidget does not paint a style sheet background by itself; without this attribute the
  // photo page's black rule would have no visible effect.
  if (role == Role::photo)
    widget->setAttribute(Qt::WA_StyledBackground, true);
  // Qt styles a widget just before it is first shown. Before that moment the new property will be
  // read anyway; after it, the sheet's rules have to be matched again by hand.
  if (widget->testAttribute(Qt::WA_WState_Polished))
    theme::repolir(widget);
}

namespace {

// The sheet's button rule sets every button's minimum height when the button is styled, over the
// one its code set before (a 46 px search bar, a 48 px "Envoyer au client"): the height the code
// set is kept and given back after each styling.
const char* const _hauteurCode = "_tz_hauteurCode";

// Puts back the height recorded by the event filter below. A widget without a record is left
// alone, so the sheet's own minimum height stands.
void _rendreHauteur(QWidget* w)
{
  const QVariant h = w->property(_hauteurCode);
  if (h.isValid() && w->minimumHeight() != h.toInt())
    w->setMinimumHeight(h.toInt());
}

// Installed on the application, so it sees the events of every widget. It wraps the styling of a
// push button: record the height set in code, let the button be styled, then restore the height.
class _GardeHauteurs : public QObject {
public:
  using QObject::QObject;

protected:
  // Returning false lets the event go on its normal way; returning true means that it has been
  // dealt with here.
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    // Three cases pass through untouched: events other than Polish, the button whose event is
    // being sent again from here, and objects that are not push buttons. Without the second test,
    // sendEvent would come back into this filter and recurse without end.
    if (evenement->type() != QEvent::Polish || objet == enCours_ || !qobject_cast<QPushButton*>(objet))
      return false;
    auto* w = static_cast<QWidget*>(objet);
    // The height is recorded once, at the first styling that finds one. On later stylings the
    // current minimum may already come from the sheet, so it must not replace the record.
    if (!w->property(_hauteurCode).isValid()) {
      // A minimum of 0 means that the code asked for nothing, so there is no height to protect.
      if (w->minimumHeight() <= 0)
        return false;
      w->setProperty(_hauteurCode, w->minimumHeight());
    }
    // Styled now, then the code's height back.
    QObject* avant = enCours_;
    // The previous button is kept and put back afterwards, so that styling one button during the
    // styling of another leaves the outer one still marked.
    enCours_ = w;
    QCoreApplication::sendEvent(w, evenement);
    enCours_ = avant;
    // Only now has the sheet set its minimum. For a button given 46 px in code, the record is 46,
    // the sheet lowers the minimum, and this call brings back 46.
    _rendreHauteur(w);
    // The button already received the event through sendEvent; passing it on would style it a
    // second time and lose the height again.
    return true;
  }

private:
  QObject* enCours_ = nullptr; // the button whose styling runs now
};

} // namespace

namespace theme {

// HexRgb writes six digits and drops the alpha byte, so a translucent colour comes out opaque.
QString hex(QRgb couleur)
{
  return QColor::fromRgba(couleur).name(QColor::HexRgb);
}

namespace {

// The font files registered so far, by path, and the folder of those still to come.
struct _Polices {
  // Full paths, not bare file names, so the same file name in two assets folders counts as two
  // fonts.
  QSet<QString> chargees;
  // Set by the start-up load and emptied by the load of the rest; empty means that nothing is
  // waiting.
  QString dossierRestant;
};

// Built on first use and shared by all the loading functions, whichever of them runs first.
_Polices& _polices()
{
  static _Polices p;
  return p;
}

// Sorted by name, so the registration order does not depend on the file system. A missing folder
// gives an empty list, hence a count of 0.
QStringList _fichiersPolices(const QDir& dossier)
{
  return dossier.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
}

// Registers the folder's files that `garder` accepts; answers how many of them are registered.
template <typename Filtre> int _chargerPolices(const QString& dossierAssets, Filtre garder)
{
  const QDir dossier(QDir(dossierAssets).filePath(QStringLiteral("fonts")));
  int chargees = 0;
  for (const QString& nom : _fichiersPolices(dossier)) {
    if (!garder(nom))
      continue;
    const QString chemin = dossier.filePath(nom);
    // A file already registered is counted but not registered twice, so loading the same folder
    // again gives the same count. addApplicationFont answers -1 on failure; such a file stays out
    // of the set and is tried again by the next call.
    if (_polices().chargees.contains(chemin) || QFontDatabase::addApplicationFont(chemin) >= 0) {
      _polices().chargees.insert(chemin);
      ++chargees;
    }
  }
  return chargees;
}

// What the login screen's first frame draws: Jost regular and medium (its labels and button), latin
// subset. A face registered later would change those texts at their next paint.
bool _policeDuDemarrage(const QString& nom)
{
  // Whole file names are compared. A start-up font stored under another name is not lost, only
  // loaded later with the rest.
  return nom == QLatin1String("jost-latin-400-normal.ttf") ||
         nom == QLatin1String("jost-latin-500-normal.ttf");
}

} // namespace

// Accepts every file and leaves the pending folder as it is, so it can be used without the
// two-step start.
int chargerPolices(const QString& dossierAssets)
{
  return _chargerPolices(dossierAssets, [](const QString&) { return true; });
}

// First half of the two-step start. The folder is remembered even if no font could be loaded, so
// the second half still has its work to do.
int chargerPolicesDuDemarrage(const QString& dossierAssets)
{
  _polices().dossierRestant = dossierAssets;
  return _chargerPolices(dossierAssets, _policeDuDemarrage);
}

int chargerPolicesRestantes()
{
  // Takes the folder and clears it in one step, so a second call finds an empty string and answers
  // 0 without reading the disk.
  const QString dossier = std::exchange(_polices().dossierRestant, QString());
  // The filter is the exact opposite of the start-up one: together the two halves cover each font
  // file of the folder once.
  return dossier.isEmpty()
             ? 0
             : _chargerPolices(dossier, [](const QString& nom) { return !_policeDuDemarrage(nom); });
}

QString cheminLogo(const QString& dossierAssets)
{
  return QDir(dossierAssets).filePath(QStringLiteral("logo.svg"));
}

namespace {
// A function-local static, created on first use, that the setter and the readers below share. It
// is empty until the setter is called.
QString& _dossierAssets()
{
  static QString dossier;
  return dossier;
}
} // namespace

// Affects later calls only: a logo already drawn or a sheet already applied keeps what it was
// built with.
void definirDossierAssets(const QString& dossier)
{
  _dossierAssets() = dossier;
}

QString dossierAssets()
{
  return _dossierAssets();
}

// The SVG file is read and drawn again at each call, with no cache. The result is a null pixmap
// when the folder is unset, the file cannot be opened or the drawing yields no image.
QPixmap logo(int cote, qreal ratio)
{
  if (_dossierAssets().isEmpty())
    return {};
  QFile fichier(cheminLogo(_dossierAssets()));
  if (!fichier.open(QIODevice::ReadOnly))
    return {};
  // Drawn at the screen's real pixels to stay sharp: a side of 64 at ratio 1.5 gives a 96 px
  // image. The lower bound of 1 avoids asking for an empty image when the side rounds to 0.
  QPixmap image = QPixmap::fromImage(imagesSvg::image(fichier.readAll(), qMax(1, qRound(cote * ratio))));
  if (image.isNull())
    return {};
  // Tells Qt that the 96 px of that example stand for 64 logical ones; without it the logo would
  // take up 96 logical pixels.
  image.setDevicePixelRatio(ratio);
  return image;
}

// Serves what is painted from the palette rather than from the sheet, using the same colour
// constants so that the two agree.
QPalette palette()
{
  const QColor primaire = QColor::fromRgba(couleurs::primaire);
  const QColor texte = QColor::fromRgba(couleurs::texte);
  const QColor desactive = QColor::fromRgba(couleurs::desactive);
  QPalette p;
  p.setColor(QPalette::Window, QColor::fromRgba(couleurs::fond));
  p.setColor(QPalette::WindowText, texte);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor::fromRgba(couleurs::teinte));
  p.setColor(QPalette::Text, texte);
  p.setColor(QPalette::PlaceholderText, QColor::fromRgba(couleurs::texteSecondaire));
  p.setColor(QPalette::Button, Qt::white);
  p.setColor(QPalette::ButtonText, primaire);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, primaire);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, primaire);
  p.setColor(QPalette::LinkVisited, primaire);
  p.setColor(QPalette::ToolTipBase, texte);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, QColor::fromRgba(couleurs::teinte));
  p.setColor(QPalette::Mid, QColor::fromRgba(couleurs::bordure));
  p.setColor(QPalette::Dark, desactive);
  p.setColor(QPalette::Shadow, texte);
  // setColor without a group writes all the groups, the disabled one included. This loop must
  // therefore stay after the general settings, which would otherwise overwrite the greyed texts.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, desactive);
  return p;
}

// Sizes in the sheet win over this one; it applies to texts whose rules give no font-size.
QFont police()
{
  QFont f(famille);
  // Order matters: Qt takes a character from the second family only when the first has no glyph
  // for it.
  f.setFamilies({famille, familleEtendue});
  // A size in pixels, unlike one in points, does not vary with the screen's declared dots per
  // inch, and so keeps step with the px sizes of the sheet.
  f.setPixelSize(taillePolice);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Answers the filled template, followed by the arrow rules when their images exist. The template
// is filled once; the images are looked for at each call, so a folder set later is taken into
// account by the next call.
QString feuilleDeStyle()
{
  static const QString feuille = [] {
    // The template's focus rules trade padding for border so that nothing moves: a button goes
    // from 1 px of border and 9 of padding to 2 and 8, 10 px in both cases. Keep the sums equal
    // when changing either.
    QString s = QString::fromUtf8(_modele);
    // Longer names first, so that @texte does not eat @texteSecondaire.
    const std::pair<const char*, QRgb> noms[] = {{"@texteSecondaire", couleurs::texteSecondaire},
                                                 {"@primaire", couleurs::primaire},
                                                 {"@accent", couleurs::accent},
                                                 {"@texte", couleurs::texte},
                                                 {"@erreur", couleurs::erreur},
                                                 {"@fond", couleurs::fond},
                                                 {"@bordure", couleurs::bordure},
                                                 {"@teinte", couleurs::teinte},
                                                 {"@alerte", couleurs::alerte},
                                                 {"@desactive", couleurs::desactive},
                                                 {"@succes", couleurs::succes},
                                                 {"@attente", couleurs::attente}};
    // A plain text replacement of each occurrence. With @texte first, "@texteSecondaire" would
    // become "#0F3A4DSecondaire", which is no colour. A new @name in the template needs its entry
    // in this table.
    for (const auto& [nom, couleur] : noms)
      s.replace(QLatin1String(nom), _hex(couleur));
    return s;
  }();
  // The drop-down lists' arrow, drawn without the style's own frame when the assets hold it.
  const QDir assets(dossierAssets());
  const QString fleche = assets.filePath(QStringLiteral("icones/chevron_bas.png"));
  const QString flecheInactive = assets.filePath(QStringLiteral("icones/chevron_bas_inactif.png"));
  // The folder is tested by itself because an empty QDir means the working directory, where files
  // of the same name could be picked up. Both images are required, otherwise the style's own arrow
  // is kept.
  if (dossierAssets().isEmpty() || !QFile::exists(fleche) || !QFile::exists(flecheInactive))
    return feuille;
  // arg applies to the added text alone, not to the whole sheet, and fills both places in one
  // pass, so a path that contains "%2" is not altered.
  QString s = feuille +
              QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center "
                             "right; width: 28px; border: none; }\n"
                             "QComboBox::down-arrow { image: url(\"%1\"); width: 14px; height: 14px; }\n"
                             "QComboBox::down-arrow:disabled { image: url(\"%2\"); }\n")
                  .arg(fleche, flecheInactive);
  // The up and down buttons of the time fields, which the sheet's frame leaves blank.
  const QString haut = assets.filePath(QStringLiteral("icones/chevron_haut.png"));
  const QString hautInactif = assets.filePath(QStringLiteral("icones/chevron_haut_inactif.png"));
  // The focus rule again keeps the total: 28 px of padding with a 1 px border, or 27 with 2, make
  // 29 on the right. These rules also use the two downward arrows checked above.
  if (QFile::exists(haut) && QFile::exists(hautInactif))
    s += QStringLiteral("QTimeEdit { padding-right: 28px; }\nQTimeEdit:focus { padding-right: 27px; }\n"
                        "QTimeEdit::up-button, QTimeEdit::down-button { subcontrol-origin: border; "
                        "width: 24px; border: none; background: transparent; }\n"
                        "QTimeEdit::up-button { subcontrol-position: top right; }\n"
                        "QTimeEdit::down-button { subcontrol-position: bottom right; }\n"
                        "QTimeEdit::up-button:hover, QTimeEdit::down-button:hover { background: %5; }\n"
                        "QTimeEdit::up-arrow { image: url(\"%1\"); width: 12px; height: 12px; }\n"
                        "QTimeEdit::up-arrow:disabled, QTimeEdit::up-arrow:off { image: url(\"%2\"); }\n"
                        "QTimeEdit::down-arrow { image: url(\"%3\"); width: 12px; height: 12px; }\n"
                        "QTimeEdit::down-arrow:disabled, QTimeEdit::down-arrow:off { image: url(\"%4\"); }\n")
             .arg(haut, hautInactif, fleche, flecheInactive, _hex(couleurs::teinte));
  return s;
}

// To be called once the assets folder is set, since the sheet is built here with whatever arrows
// are found at that moment.
void appliquer(QApplication& application)
{
  GardeSaisie::installer(application);
  static _GardeHauteurs* garde = nullptr;
  // Keeps a single filter however often the look is applied. The application is its parent and so
  // deletes it.
  if (!garde) {
    garde = new _GardeHauteurs(&application);
    application.installEventFilter(garde);
  }
  // create answers null when the style is not available; the current style then stays. setStyle
  // takes ownership of the object.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);
  // After setStyle, because changing the style can reset the application's palette.
  QApplication::setPalette(palette());
  QApplication::setFont(police());
  application.setStyleSheet(feuilleDeStyle());
}

// Qt does not follow dynamic properties in style sheet selectors, so a widget whose property has
// changed keeps its old rules until it is unpolished and polished again.
void repolir(QWidget* widget)
{
  if (!widget)
    return;
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  // Calling polish directly sends no Polish event, so the filter does not run and the recorded
  // height has to be restored here.
  _rendreHauteur(widget);
  widget->update();
}

} // namespace theme
