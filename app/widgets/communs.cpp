/*
 * Builds the display pieces that screens are assembled from: header bars, framed blocks, tags,
 * painted gauges, a counter and an empty-state message. Setters store the new value and refresh
 * the display, either by updating child labels or by asking for a repaint that reads the stored
 * fields. User actions leave as signals and the screen answers by calling a setter, except for the
 * back arrow, which acts on its route directly. Widgets handed to a container are reparented to
 * it, so it owns and deletes them. Sizes that depend on a finished layout, such as the room for
 * the header title, are read again on a later turn of the event loop.
 */
#include "widgets/communs.h"

#include "socle/theme.h"
#include "widgets/texte.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- EnTeteBleu ---

EnTeteBleu::EnTeteBleu(const QString& titre, QWidget* parent) : QFrame(parent), titre_(titre)
{
  setObjectName(QStringLiteral("enTeteBleu"));
  // Lets a style sheet paint the background of this subclass.
  setAttribute(Qt::WA_StyledBackground, true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 12, 16, 12);
  colonne->setSpacing(10);
  auto* ligne = new QHBoxLayout;
  ligne->setSpacing(12);
  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("logoEnTete"));
  logo_->setFixedSize(36, 36);
  logo_->setPixmap(theme::logo(36, devicePixelRatioF()));
  logo_->setAccessibleName(QStringLiteral("Tenzal"));
  ligne->addWidget(logo_);
  titreLabel_ = new QLabel(this);
  titreLabel_->setObjectName(QStringLiteral("titreEnTete"));
  titreLabel_->setTextFormat(Qt::PlainText);
  // With Ignored, the length of the title has no say in the width of the header: the label gets
  // what the logo and the actions leave. Otherwise each elided text would change the size hint and
  // with it the width it was cut for.
  titreLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titreLabel_->setMinimumHeight(36);
  ligne->addWidget(titreLabel_, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(4);
  ligne->addLayout(actions_);
  colonne->addLayout(ligne);
  lignes_ = new QVBoxLayout;
  lignes_->setSpacing(8);
  colonne->addLayout(lignes_);
  definirTitre(titre);
}

void EnTeteBleu::definirTitre(const QString& titre)
{
  // The full title is kept here, in the tooltip and in the accessible name, because the label
  // itself may hold a shortened text.
  titre_ = titre;
  titreLabel_->setAccessibleName(titre);
  titreLabel_->setToolTip(titre);
  _eliderTitre();
}

QString EnTeteBleu::titre() const
{
  return titre_;
}

void EnTeteBleu::ajouterAction(QWidget* action)
{
  action->setParent(this);
  actions_->addWidget(action);
}

void EnTeteBleu::ajouterLigne(QWidget* ligne)
{
  ligne->setParent(this);
  lignes_->addWidget(ligne);
}

bool EnTeteBleu::logoVisible() const
{
  // Asks whether the logo itself was hidden, not whether it is on screen, so the answer also holds
  // before the header is shown.
  return !logo_->isHidden();
}

void EnTeteBleu::actualiserMode()
{
  logo_->setVisible(!estEnModeBureau(this));
  _eliderTitre();
}

void EnTeteBleu::_eliderTitre()
{
  // Always cuts from `titre_` and never from the label's own text, so that letters come back when
  // the header widens. Without a width there is nothing to fit to and the whole title is set.
  const int largeur = titreLabel_->width();
  titreLabel_->setText(largeur > 0 ? titreLabel_->fontMetrics().elidedText(titre_, Qt::ElideRight, largeur)
                                   : titre_);
}

bool EnTeteBleu::eventFilter(QObject* objet, QEvent* evenement)
{
  // The filter sees the resize before the window has handled it, so the mode is read on the next
  // turn of the event loop. With `this` as context, the call is dropped if the header is destroyed
  // first. The event itself is only watched and goes on its way.
  if (objet == fenetre_ && evenement->type() == QEvent::Resize)
    QTimer::singleShot(0, this, &EnTeteBleu::actualiserMode);
  return QFrame::eventFilter(objet, evenement);
}

void EnTeteBleu::showEvent(QShowEvent* evenement)
{
  QFrame::showEvent(evenement);
  // The header may be shown again under another window, so the filter moves from the old window to
  // the new one. `fenetre_` is a QPointer and turns null if the old window was deleted, which
  // makes the removal safe to skip.
  if (window() != fenetre_) {
    if (fenetre_)
      fenetre_->removeEventFilter(this);
    fenetre_ = window();
    fenetre_->installEventFilter(this);
  }
  actualiserMode();
}

void EnTeteBleu::resizeEvent(QResizeEvent* evenement)
{
  QFrame::resizeEvent(evenement);
  // Put off until the layouts have settled, so that the title is cut to its new width and its text
  // does not change in the middle of the resize.
  QTimer::singleShot(0, this, &EnTeteBleu::_eliderTitre);
}

// --- OngletEnTete ---

OngletEnTete::OngletEnTete(const QString& libelle, bool actif, QWidget* parent) : QPushButton(libelle, parent)
{
  setObjectName(QStringLiteral("ongletEnTete"));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  definirActif(actif);
  // A checkable button has already toggled itself when `clicked` arrives. With `actif_` false, a
  // click checks the chip, the handler unchecks it and `touche` goes out; it stays checked only
  // once the screen calls `definirActif(true)`.
  connect(this, &QPushButton::clicked, this, [this] {
    setChecked(actif_); // shows the screen's choice, not its own toggling
    Q_EMIT touche();
  });
}

void OngletEnTete::definirActif(bool actif)
{
  // Set before `theme::repolir`, so that the `actif` property already has its new value when the
  // style is applied again.
  actif_ = actif;
  setChecked(actif);
  theme::repolir(this);
}

// --- BarreDetail ---

BarreDetail::BarreDetail(const QString& titre, const QString& legende, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("barreDetail"));
  setAttribute(Qt::WA_StyledBackground, true);
  setFixedHeight(hauteur);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  ligne_ = new QHBoxLayout(this);
  ligne_->setContentsMargins(16, 0, 8, 0);
  ligne_->setSpacing(4);
  titre_ = new TexteLigne(titre, this);
  titre_->setObjectName(QStringLiteral("titreBarre"));
  titre_->setTextFormat(Qt::PlainText);
  // A long title gives way to the caption and the actions instead of widening the bar.
  titre_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ligne_->addWidget(titre_, 1);
  legende_ = new TexteLigne(this);
  legende_->setObjectName(QStringLiteral("legendeBarre"));
  legende_->setTextFormat(Qt::PlainText);
  ligne_->addWidget(legende_, 0, Qt::AlignVCenter);
  // This gap must stay directly after the caption: `definirLegende` finds it by that position, and
  // is called only once it exists.
  ligne_->addSpacing(12);
  definirLegende(legende);
}

void BarreDetail::definirTitre(const QString& titre)
{
  titre_->setText(titre);
}

void BarreDetail::definirLegende(const QString& legende)
{
  // The position of the gap is looked up at each call, because a leading control shifts it: the
  // caption is item 1 and the gap item 2 without one, 2 and 3 with one.
  legende_->setText(legende);
  legende_->setVisible(!legende.isEmpty());
  // The gap after the caption stands only with a caption.
  if (QLayoutItem* ecart = ligne_->itemAt(ligne_->indexOf(legende_) + 1); ecart && ecart->spacerItem())
    ecart->spacerItem()->changeSize(legende.isEmpty() ? 0 : 12, 0);
  // Resizing a spacer does not tell the layout, which would go on using the old width without
  // this.
  ligne_->invalidate();
}

void BarreDetail::ajouterAction(QWidget* action)
{
  action->setParent(this);
  // Actions are appended after the gap, so they stand from left to right in the order of the
  // calls.
  ligne_->addWidget(action, 0, Qt::AlignVCenter);
}

void BarreDetail::definirDebut(QWidget* debut)
{
  // The bar owns its leading control and replaces it, so `debut` must be a new widget or null.
  // deleteLater allows the replacement from within the old control's own click handler.
  if (debut_)
    debut_->deleteLater();
  debut_ = debut;
  // Null takes the control away and gives the title its left margin of 16 back.
  if (!debut) {
    ligne_->setContentsMargins(16, 0, 8, 0);
    return;
  }
  debut->setParent(this);
  ligne_->insertWidget(0, debut, 0, Qt::AlignVCenter);
  // The smaller margin makes up for the empty border inside a button: a 24 icon centred in a 44
  // button has 10 on each side, so it starts at 4 + 10 = 14, close to the usual 16.
  ligne_->setContentsMargins(4, 0, 8, 0);
}

QAbstractButton* BarreDetail::ajouterRetour()
{
  auto* retour = new QToolButton(this);
  retour->setObjectName(QStringLiteral("retour"));
  definirRole(retour, Role::icone);
  retour->setIcon(qicone(Icone::Retour, QColor::fromRgba(couleurs::texteSecondaire), 24));
  retour->setIconSize({24, 24});
  retour->setFixedSize(44, 44);
  retour->setCursor(Qt::PointingHandCursor);
  retour->setToolTip(QStringLiteral("Retour"));
  retour->setAccessibleName(QStringLiteral("Retour"));
  // The route is looked up at the click and not when the button is made, as the bar may be placed
  // in its page later. Without a route the click does nothing.
  connect(retour, &QToolButton::clicked, this, [this] {
    if (Route* r = routeDe(this))
      r->retour();
  });
  definirDebut(retour);
  return retour;
}

QSize BarreDetail::sizeHint() const
{
  // The width follows the content, while the height is the same constant as the fixed height.
  return {QFrame::sizeHint().width(), hauteur};
}

// --- Cloche ---

Cloche::Cloche(int nombre, QWidget* parent) : QAbstractButton(parent)
{
  setObjectName(QStringLiteral("cloche"));
  setFixedSize(44, 44);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  definirNombre(nombre);
}

void Cloche::definirNombre(int nombre)
{
  nombre_ = nombre;
  // Below 1 the name leaves the count out, in step with `badge()`, which is then empty. The
  // tooltip repeats the exact count, so 250 can be read there while the badge shows "99+".
  setAccessibleName(nombre < 1 ? QStringLiteral("Notifications")
                               : QStringLiteral("Notifications, %1 non lues").arg(nombre));
  setToolTip(accessibleName());
  update();
}

QString Cloche::badge() const
{
  // Zero and negative counts give no badge; 99 is still written out and 100 is the first to become
  // "99+".
  if (nombre_ <= 0)
    return {};
  return nombre_ >= 100 ? QStringLiteral("99+") : QString::number(nombre_);
}

void Cloche::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Focus takes precedence over hovering: with both, the stronger highlight of 60 is drawn.
  if (underMouse() || hasFocus())
    p.fillRect(rect(), QColor(255, 255, 255, hasFocus() ? 60 : 36));
  // The pixmap is made for the screen's pixel ratio but placed in logical units: (44 - 26) / 2 = 9
  // from the left and the top.
  const QPixmap cloche = pixmapIcone(Icone::Cloche, Qt::white, 26, devicePixelRatioF());
  p.drawPixmap((width() - 26) / 2, (height() - 26) / 2, cloche);
  const QString texte = badge();
  if (texte.isEmpty())
    return;
  QFont f = font();
  f.setPixelSize(10);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  // At least 16 wide, so that one digit does not give a sliver; longer text adds 3 on each side.
  // The right edge stays 2 from the border and the badge grows to the left: at 16 wide it starts
  // at 44 - 16 - 2 = 26.
  const int largeur = qMax(16, QFontMetrics(f).horizontalAdvance(texte) + 6);
  const QRect pastille(width() - largeur - 2, 3, largeur, 15);
  p.fillRect(pastille, Qt::white);
  p.setPen(QColor::fromRgba(couleurs::primaire));
  p.drawText(pastille, Qt::AlignCenter, texte);
}

// --- Section ---

Section::Section(const QString& titre, QWidget* parent, int ecart, QWidget* action) : QFrame(parent)
{
  setObjectName(QStringLiteral("section"));
  setAttribute(Qt::WA_StyledBackground, true);
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(16, 14, 16, 14);
  colonne_->setSpacing(ecart);
  // An action alone still gets an empty title label, whose stretch pushes it to the right.
  // `titre()` is null only when there is neither title nor action.
  if (!titre.isEmpty() || action) {
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    titre_ = new TexteMultiligne(titre, this);
    titre_->setObjectName(QStringLiteral("titreSection"));
    titre_->setTextFormat(Qt::PlainText);
    ligne->addWidget(titre_, 1);
    if (action) {
      action->setParent(this);
      ligne->addWidget(action, 0, Qt::AlignVCenter);
    }
    colonne_->addLayout(ligne);
  }
}

void Section::ajouter(QWidget* enfant)
{
  enfant->setParent(this);
  colonne_->addWidget(enfant);
}

// --- CadreAction ---

CadreAction::CadreAction(const QString& titre, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("cadreAction"));
  setAttribute(Qt::WA_StyledBackground, true);
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(16, 14, 16, 16);
  colonne_->setSpacing(10);
  // Without a title no label is made, so no empty line stands above the first child.
  if (!titre.isEmpty()) {
    auto* t = new TexteMultiligne(titre, this);
    t->setObjectName(QStringLiteral("titreCadre"));
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    colonne_->addWidget(t);
  }
}

void CadreAction::ajouter(QWidget* enfant)
{
  enfant->setParent(this);
  colonne_->addWidget(enfant);
}

// --- Confirmation ---

Confirmation::Confirmation(const QString& titre, const QString& texte, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("confirmation"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 14, 16, 14);
  colonne->setSpacing(4);
  auto* t = new TexteMultiligne(titre, this);
  t->setObjectName(QStringLiteral("titreConfirmation"));
  t->setTextFormat(Qt::PlainText);
  t->setWordWrap(true);
  colonne->addWidget(t);
  auto* x = new TexteMultiligne(texte, this);
  x->setObjectName(QStringLiteral("texteConfirmation"));
  // Plain text keeps QLabel from guessing: a text with "<" in it is shown as written and not
  // parsed as markup.
  x->setTextFormat(Qt::PlainText);
  x->setWordWrap(true);
  colonne->addWidget(x);
}

// --- Pastille and Etiquette ---

Pastille::Pastille(const QString& texte, QWidget* parent) : TexteLigne(texte, parent)
{
  setObjectName(QStringLiteral("pastille"));
  setTextFormat(Qt::PlainText);
  // The tag is never stretched beyond its text by a layout, though it may be squeezed.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

Etiquette::Etiquette(const QString& texte, TonEtiquette ton, QWidget* parent)
    : TexteLigne(texte, parent), ton_(ton)
{
  setObjectName(QStringLiteral("etiquette"));
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString Etiquette::nomTon() const
{
  // These names are what the `ton` property returns, so a style rule that selects on the property
  // depends on their spelling. The empty string after the switch covers a value outside the four
  // tones.
  switch (ton_) {
  case TonEtiquette::danger:
    return QStringLiteral("danger");
  case TonEtiquette::alerte:
    return QStringLiteral("alerte");
  case TonEtiquette::succes:
    return QStringLiteral("succes");
  case TonEtiquette::plein:
    return QStringLiteral("plein");
  }
  return {};
}

void Etiquette::definirTon(TonEtiquette ton)
{
  // Stored first, so that `nomTon()` gives the new tone when the style is applied again.
  ton_ = ton;
  theme::repolir(this);
}

// --- BarreEtapes ---

namespace {
constexpr int _ecartSegments = 3;
constexpr int _hauteurSegments = 6;
} // namespace

BarreEtapes::BarreEtapes(std::optional<int> etape, bool actif, int total, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("barreEtapes"));
  setFixedHeight(_hauteurSegments);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  definir(etape, actif, total);
}

void BarreEtapes::definir(std::optional<int> etape, bool actif, int total)
{
  // No step is kept as 0, which reads as a closed job: the accessible name says so, and no segment
  // counts as reached. `total` goes only into that name; the drawing uses `segments`.
  etape_ = etape.value_or(0);
  actif_ = actif;
  total_ = total;
  setAccessibleName(etape_ < 1 ? QStringLiteral("Travail clôturé")
                               : QStringLiteral("Étape %1 sur %2").arg(etape_).arg(total_));
  update();
}

QColor BarreEtapes::couleurSegment(int i) const
{
  // For step 4, segments 1 to 3 take the accent colour, 4 takes the accent or the text colour
  // depending on `actif_`, and 5 to 13 the border colour. For step 0 the whole bar has the border
  // colour.
  if (i < etape_)
    return QColor::fromRgba(couleurs::accent);
  if (i == etape_)
    return QColor::fromRgba(actif_ ? couleurs::accent : couleurs::texte);
  return QColor::fromRgba(couleurs::bordure);
}

void BarreEtapes::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // The 12 gaps come off first: at a width of 240, (240 - 36) / 13 gives about 15.69 per segment.
  const qreal largeur = (width() - _ecartSegments * (segments - 1)) / qreal(segments);
  const int y = (height() - _hauteurSegments) / 2;
  for (int i = 1; i <= segments; ++i) {
    const qreal x = (i - 1) * (largeur + _ecartSegments);
    // Both edges are rounded from the exact position, so the error does not add up: at 240 wide,
    // segment 1 covers 0 to 16, segment 2 covers 19 to 34 and the last ends at 240. The minimum of
    // 1 keeps segments visible in a very narrow bar.
    const int gauche = qRound(x);
    const int droite = qRound(x + largeur);
    p.fillRect(QRect(gauche, y, qMax(1, droite - gauche), _hauteurSegments), couleurSegment(i));
  }
}

// --- Jauge ---

Jauge::Jauge(double fraction, int hauteur, const QColor& couleur, QWidget* parent)
    : QWidget(parent), fraction_(fraction), hauteur_(hauteur), couleur_(couleur)
{
  setObjectName(QStringLiteral("jauge"));
  setFixedHeight(hauteur);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Jauge::definirFraction(double fraction)
{
  // Stored as given; `fraction()` clamps it when it is read, so 1.2 is drawn as a full gauge.
  fraction_ = fraction;
  update();
}

double Jauge::fraction() const
{
  if (!(fraction_ > 0)) // also NaN
    return 0;
  return fraction_ > 1 ? 1 : fraction_;
}

void Jauge::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(couleurs::teinte));
  // A width of 160 at 0.25 fills 40 pixels. A fraction that rounds to 0 pixels leaves only the
  // background.
  const int plein = qRound(width() * fraction());
  if (plein > 0)
    p.fillRect(QRect(0, 0, plein, height()), couleur_);
}

void activerGardantFocus(QWidget* controle, bool actif)
{
  if (controle->isEnabled() == actif)
    return;
  // The focus has to move before the control is disabled, because Qt passes the focus of a
  // disabled widget on to the next one in the tab order.
  if (!actif && controle->hasFocus()) {
    QWidget* refuge = controle->parentWidget();
    // Tests the click bit, so StrongFocus and WheelFocus ancestors qualify while one with TabFocus
    // alone is passed over.
    while (refuge && !(refuge->focusPolicy() & Qt::ClickFocus))
      refuge = refuge->parentWidget();
    // When no ancestor qualifies, the direct parent takes the focus, as setFocus does not depend
    // on the focus policy. A control without a parent is simply disabled.
    if (!refuge)
      refuge = controle->parentWidget();
    if (refuge)
      refuge->setFocus(Qt::OtherFocusReason);
  }
  controle->setEnabled(actif);
}

// --- Compteur ---

Compteur::Compteur(int valeur, int total, bool actif, QWidget* parent)
    : QWidget(parent), valeur_(valeur), total_(total), actif_(actif)
{
  setObjectName(QStringLiteral("compteur"));
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(8);
  moins_ = new QPushButton(QStringLiteral("−"), this);
  moins_->setObjectName(QStringLiteral("retirer"));
  moins_->setAccessibleName(QStringLiteral("Retirer un exemplaire imprimé"));
  moins_->setMinimumHeight(44);
  ligne->addWidget(moins_);
  valeurLabel_ = new QLabel(this);
  valeurLabel_->setObjectName(QStringLiteral("valeurCompteur"));
  valeurLabel_->setTextFormat(Qt::RichText);
  valeurLabel_->setAlignment(Qt::AlignCenter);
  valeurLabel_->setMinimumHeight(44);
  ligne->addWidget(valeurLabel_, 1);
  plus_ = new QPushButton(QStringLiteral("+"), this);
  plus_->setObjectName(QStringLiteral("ajouter"));
  definirRole(plus_, Role::plein);
  plus_->setAccessibleName(QStringLiteral("Ajouter un exemplaire imprimé"));
  plus_->setMinimumHeight(44);
  ligne->addWidget(plus_);
  // The handlers leave `valeur_` alone: at 3 of 5 the buttons ask for 2 or 4, and the display
  // moves only when the screen answers with `definir`. The bounds are the same as those that
  // enable the buttons in `_actualiser`.
  connect(moins_, &QPushButton::clicked, this, [this] {
    if (actif_ && valeur_ > 0)
      Q_EMIT change(valeur_ - 1);
  });
  connect(plus_, &QPushButton::clicked, this, [this] {
    if (actif_ && valeur_ < total_)
      Q_EMIT change(valeur_ + 1);
  });
  // Needs the label and both buttons, so it comes after they are built.
  _actualiser();
}

void Compteur::definir(int valeur, int total, bool actif)
{
  valeur_ = valeur;
  total_ = total;
  actif_ = actif;
  _actualiser();
}

void Compteur::_actualiser()
{
  valeurLabel_->setText(QStringLiteral("%1 <span style=\"color:%2\">/ %3</span>")
                            .arg(valeur_)
                            .arg(theme::hex(couleurs::texteSecondaire))
                            .arg(total_));
  // Gives the count in words, free of the markup and the slash in the visible text.
  valeurLabel_->setAccessibleName(QStringLiteral("%1 sur %2 imprimés").arg(valeur_).arg(total_));
  // Reaching a bound disables the button just pressed: at 5 of 5 "+" goes off, and its focus moves
  // to an ancestor instead of jumping to another control.
  activerGardantFocus(moins_, actif_ && valeur_ > 0);
  activerGardantFocus(plus_, actif_ && valeur_ < total_);
  // Sent last, so that a screen reader asking back finds the new name and button states; skipped
  // when no such tool is active.
  if (QAccessible::isActive()) {
    QAccessibleEvent evenement(valeurLabel_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&evenement);
  }
}

// --- LigneValeur ---

LigneValeur::LigneValeur(const QString& libelle, const QString& valeur, bool gras, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("ligneValeur"));
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(0, 2, 0, 2);
  ligne->setSpacing(12);
  libelle_ = new TexteMultiligne(libelle, this);
  libelle_->setObjectName(QStringLiteral("libelleLigne"));
  libelle_->setTextFormat(Qt::PlainText);
  libelle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ignored makes the widths depend on the stretches alone, so that the columns of stacked rows
  // line up whatever their texts. In a row 300 wide, the 12 of spacing leave 288: 96 for the label
  // and 192 for the value. Height for width lets a row grow when its text wraps.
  QSizePolicy politique(QSizePolicy::Ignored, QSizePolicy::Preferred);
  politique.setHorizontalStretch(1);
  politique.setHeightForWidth(true);
  libelle_->setSizePolicy(politique);
  ligne->addWidget(libelle_, 1, Qt::AlignTop);
  valeur_ = new TexteMultiligne(valeur, this);
  valeur_->setObjectName(QStringLiteral("valeurLigne"));
  valeur_->setTextFormat(Qt::PlainText);
  valeur_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  valeur_->setProperty("gras", gras);
  valeur_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The same policy serves both labels: setSizePolicy took a copy for `libelle_`, so this change
  // affects only the value.
  politique.setHorizontalStretch(2);
  valeur_->setSizePolicy(politique);
  ligne->addWidget(valeur_, 2, Qt::AlignTop);
}

void LigneValeur::definirValeur(const QString& valeur)
{
  valeur_->setText(valeur);
}

// --- Vide ---

Vide::Vide(const QString& texte, Icone icone, QWidget* parent) : QWidget(parent), icone_(icone)
{
  setObjectName(QStringLiteral("vide"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(24, 32, 24, 32);
  colonne->setSpacing(10);
  // This stretch and the equal one at the end keep the icon and the text centred in whatever
  // height is left.
  colonne->addStretch(1);
  auto* i = new QLabel(this);
  i->setObjectName(QStringLiteral("iconeVide"));
  i->setPixmap(pixmapIcone(icone, QColor::fromRgba(couleurs::desactive), 48, devicePixelRatioF()));
  i->setFixedSize(48, 48);
  colonne->addWidget(i, 0, Qt::AlignHCenter);
  texte_ = new TexteMultiligne(texte, this);
  texte_->setObjectName(QStringLiteral("texteVide"));
  texte_->setTextFormat(Qt::PlainText);
  texte_->setWordWrap(true);
  texte_->setAlignment(Qt::AlignCenter);
  colonne->addWidget(texte_);
  colonne->addStretch(1);
}

QString Vide::texte() const
{
  return texte_->text();
}

void Vide::definirTexte(const QString& texte)
{
  texte_->setText(texte);
}
