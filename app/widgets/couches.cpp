/*
 * Puts dialogs, bottom sheets and snack bars inside a host widget found by walking up from a
 * context widget. A layer covers its host, and event filters on the host and the panel trigger a
 * new placement when the host resizes or the content asks for another size. The value given when a
 * layer closes travels through the route to whoever awaits it, and the focus then returns to where
 * it was. Snack bars replace one another and delete themselves, and failures are turned into text
 * here before being shown in one.
 */
#include "widgets/couches.h"

#include "widgets/texte.h"

#include "api/client.h"
#include "socle/theme.h"
#include "widgets/icones.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// --- desktop mode and host ---

bool estEnModeBureau(const QWidget* contexte)
{
  // The walk starts at the context itself. With no property on the way up the window's width
  // decides: 999 is not desktop, 1000 is.
  if (!contexte)
    return false;
  for (const QWidget* w = contexte; w; w = w->parentWidget()) {
    const QVariant mode = w->property("modeBureau");
    // An unset property gives an invalid variant, while one set to false is valid. A near false
    // therefore ends the walk and wins over a true further up.
    if (mode.isValid())
      return mode.toBool();
  }
  return contexte->window()->width() >= largeurBureau;
}

QWidget* hoteCouches(const QWidget* contexte)
{
  if (!contexte)
    return nullptr;
  for (QWidget* w = const_cast<QWidget*>(contexte); w; w = w->parentWidget()) {
    if (w->property("hoteCouches").toBool())
      return w;
    // A window can itself have a parent widget, so the walk stops here to keep the layer inside
    // the context's own window.
    if (w->isWindow())
      return w;
  }
  return nullptr;
}

// --- Couche ---

namespace {
constexpr int _margeDialogue = 24;
constexpr int _margeFeuille = 24; // room left above a sheet that would take the full height
} // namespace

// The host must not be null. The focus widget is noted in the initializer list, before the
// setFocus below moves the focus into the layer.
Couche::Couche(QWidget* hote, Forme forme)
    : Route(Route::Sorte::Calque, hote), forme_(forme), hote_(hote), focusAvant_(QApplication::focusWidget())
{
  setObjectName(QStringLiteral("couche"));
  setAttribute(Qt::WA_StyledBackground, false);
  setFocusPolicy(Qt::StrongFocus);
  panneau_ = new QWidget(this);
  panneau_->setObjectName(QStringLiteral("panneauCouche"));
  panneau_->setAttribute(Qt::WA_StyledBackground, true);
  panneau_->setAutoFillBackground(true);
  QPalette p = panneau_->palette();
  p.setColor(QPalette::Window, Qt::white);
  panneau_->setPalette(p);
  auto* disposition = new QVBoxLayout(panneau_);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(0);
  // The host is watched for its resizes, the panel for the layout requests its content posts.
  hote->installEventFilter(this);
  panneau_->installEventFilter(this);
  setGeometry(hote->rect());
  // A navigator takes the layer in as a route. Any other host leaves the layer to show itself and
  // come to the front.
  if (auto* navigateur = qobject_cast<Navigateur*>(hote)) {
    navigateur->pousser(this);
  } else {
    show();
    raise();
  }
  // The layer holds the focus until some content arrives, so keys no longer go to the page below.
  setFocus(Qt::OtherFocusReason);
}

Couche::~Couche() = default;

// Replaced content is deleted by the event loop, so one of its own slots can ask for the
// replacement. A null content ends the method there, with no placement and no change of focus.
void Couche::definirContenu(QWidget* contenu)
{
  if (contenu_)
    contenu_->deleteLater();
  contenu_ = contenu;
  if (!contenu)
    return;
  contenu->setParent(panneau_);
  panneau_->layout()->addWidget(contenu);
  contenu->ensurePolished(); // sizes come from the style sheet: measure after it applies
  contenu->show();
  _placer();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // settled before the first frame
  // The first control of the content takes the focus.
  QWidget* premier = contenu;
  // The focus chain is a ring over the whole window, hence the ancestor test and the stop on
  // coming back to the content. Visibility is tested relative to the layer, so a hidden ancestor
  // of the layer does not rule a control out. With no match the content itself is given the focus.
  for (QWidget* w = contenu->nextInFocusChain(); w && w != contenu; w = w->nextInFocusChain()) {
    if (contenu->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        w->isVisibleTo(this)) {
      premier = w;
      break;
    }
  }
  premier->setFocus(Qt::OtherFocusReason);
}

// The value is handed over before the layer disappears. The focus is given back after the hide
// because Qt moves it by itself when the widget holding it is hidden. On a layer already closed
// the new value is dropped.
void Couche::fermer(std::any valeur)
{
  if (estFermee())
    return;
  terminer(std::move(valeur));
  hide();
  _rendreFocus();
  Route::fermer();
}

void Couche::_rendreFocus()
{
  // The earlier widget may have been deleted, hidden or disabled meanwhile, or lie within this
  // layer; the focus is then left where it is.
  if (focusAvant_ && focusAvant_->isVisible() && focusAvant_->isEnabled() && !isAncestorOf(focusAvant_))
    focusAvant_->setFocus(Qt::OtherFocusReason);
}

Couche* Couche::de(const QWidget* widget)
{
  for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
    if (auto* c = qobject_cast<Couche*>(w))
      return c;
  return nullptr;
}

// Covers the host, then sizes the panel from its content. In a 1200 x 800 host, a dialog with
// content 300 high is 560 wide and sits at (320, 250); in a host 400 wide it shrinks to 352. In a
// 400 x 700 host, a sheet with content 900 high is cut to 676 and starts at y = 24.
void Couche::_placer()
{
  if (!hote_)
    return;
  setGeometry(hote_->rect());
  const int L = width();
  const int H = height();
  int largeur = L;
  if (forme_ == Forme::Dialogue)
    largeur = qMax(1, qMin(largeurDialogue, L - 2 * _margeDialogue));
  // A dialog keeps the margin above and below, a sheet only above since it rests on the bottom
  // edge.
  const int marge = forme_ == Forme::Dialogue ? 2 * _margeDialogue : _margeFeuille;
  int hauteur = 1;
  if (contenu_) {
    // A content whose layout does not answer for a width yet (-1) is measured by its size hint.
    hauteur = contenu_->hasHeightForWidth() ? contenu_->heightForWidth(largeur) : -1;
    if (hauteur <= 0)
      hauteur = contenu_->sizeHint().height();
    if (hauteur <= 0)
      hauteur = contenu_->minimumSizeHint().height();
  }
  // The lower bound of 1 keeps the size positive when the host is smaller than the margins.
  hauteur = qMax(1, qMin(hauteur, H - marge));
  if (forme_ == Forme::Dialogue)
    panneau_->setGeometry((L - largeur) / 2, (H - hauteur) / 2, largeur, hauteur);
  else
    panneau_->setGeometry(0, H - hauteur, largeur, hauteur);
}

bool Couche::eventFilter(QObject* objet, QEvent* evenement)
{
  // A host resize is followed at once. A layout request is seen here before the panel handles it,
  // so the measuring waits for the next turn of the event loop, when the layout is up to date.
  if (objet == hote_ && evenement->type() == QEvent::Resize)
    _placer();
  else if (objet == panneau_ && evenement->type() == QEvent::LayoutRequest)
    QTimer::singleShot(0, this, &Couche::_placer);
  return Route::eventFilter(objet, evenement);
}

void Couche::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  QColor voile = QColor::fromRgba(couleurs::texte);
  voile.setAlpha(115);
  p.fillRect(rect(), voile);
}

void Couche::keyPressEvent(QKeyEvent* evenement)
{
  const int touche = evenement->key();
  // The keypad's Enter carries KeypadModifier, which is masked so that both Enter keys confirm;
  // with Ctrl or Shift held, neither does.
  if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) &&
      (evenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    confirmer();
  evenement->accept(); // keys never reach the page below
}

// Clicks the first button that is marked, enabled and not hidden within the panel, then returns at
// once, since the click runs its slots immediately and may close the layer. True means a button
// was pressed, not that the form was accepted.
bool Couche::confirmer()
{
  if (estFermee() || occupee())
    return false;
  for (QPushButton* b : panneau_->findChildren<QPushButton*>()) {
    if (!(b->property("confirmation").toBool() || b->isDefault()) || !b->isEnabled() ||
        !b->isVisibleTo(panneau_))
      continue;
    b->click();
    return true;
  }
  return false;
}

void Couche::mousePressEvent(QMouseEvent* evenement)
{
  // Qt passes an ignored press on to the parent widget, which here would be the host.
  evenement->accept();
}

// Walks the window's focus ring from the current widget, or from the panel when the focus is
// outside the layer, and skips what is not in the panel. Answering true even without a move tells
// Qt the Tab key is dealt with, so the focus does not leave.
bool Couche::focusNextPrevChild(bool suivant)
{
  if (garderPlace())
    return true;
  QWidget* depart = QApplication::focusWidget();
  if (!depart || !isAncestorOf(depart))
    depart = panneau_;
  QWidget* w = depart;
  // The count ends the walk should the ring never lead back to its start.
  for (int garde = 0; garde < 10000; ++garde) {
    w = suivant ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == depart)
      break;
    if (panneau_->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

Couche* ouvrirCouche(QWidget* contexte, bool bureau)
{
  QWidget* hote = hoteCouches(contexte);
  if (!hote)
    return nullptr;
  // The layer shows itself on construction and is still empty; the caller fills it with
  // definirContenu.
  return new Couche(hote, bureau ? Couche::Forme::Dialogue : Couche::Forme::Feuille);
}

// Outside a layer nothing happens and the value is dropped. The value must hold exactly the type
// the form was opened for: a string literal does not match a QString and would be read as no
// answer.
void fermerFormulaire(const QWidget* depuis, std::any valeur)
{
  if (Couche* c = Couche::de(depuis))
    c->fermer(std::move(valeur));
}

// --- snack bar ---

namespace {
constexpr int _largeurMaxMessage = 600;
constexpr int _margeMessage = 16;
} // namespace

BarreMessage::BarreMessage(QWidget* hote, const QString& texte, bool erreur) : QWidget(hote), erreur_(erreur)
{
  setObjectName(QStringLiteral("snackBar"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(16, 12, 16, 12);
  ligne->setSpacing(10);
  auto* icone = new QLabel(this);
  icone->setObjectName(QStringLiteral("iconeMessage"));
  icone->setPixmap(
      pixmapIcone(erreur ? Icone::Erreur : Icone::Validation, Qt::white, 20, devicePixelRatioF()));
  icone->setFixedSize(20, 20);
  icone->setProperty("icone", erreur ? QStringLiteral("erreur") : QStringLiteral("validation"));
  ligne->addWidget(icone, 0, Qt::AlignTop);
  texte_ = new TexteMultiligne(texte, this);
  texte_->setObjectName(QStringLiteral("texteMessage"));
  texte_->setWordWrap(true);
  // Markup characters in a message are shown as they are.
  texte_->setTextFormat(Qt::PlainText);
  QPalette p = texte_->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  texte_->setPalette(p);
  ligne->addWidget(texte_, 1);
  setAccessibleName(texte);
  hote->installEventFilter(this);
  // Placed before it is shown, so that it does not appear first in a corner.
  _placer();
  show();
  raise();
  // The timer is tied to the bar, so it lapses if the bar is replaced earlier.
  QTimer::singleShot(dureeAffichage, this, &QObject::deleteLater);
}

QString BarreMessage::texte() const
{
  return texte_->text();
}

void marquerBarreBas(QWidget* barre)
{
  // The mark is read when a snack bar is placed; setting it does not move one already on screen.
  barre->setProperty("barreBas", true);
}

int BarreMessage::_bas(const QWidget* hote)
{
  // Above the bottom bars that are shown at the foot of the host, so that none is covered.
  int bas = hote->height();
  for (const QWidget* w : hote->findChildren<QWidget*>()) {
    if (!w->property("barreBas").toBool() || !w->isVisibleTo(hote))
      continue;
    const QRect r(w->mapTo(hote, QPoint()), w->size());
    // Counts a bar that ends within a pixel or so of the host's foot and starts in its lower half.
    // In a host 800 high, a bar at y = 744 and 56 high has its bottom at 799, so the limit becomes
    // 744. Of several, the highest top wins.
    if (r.bottom() >= hote->height() - 2 && r.top() > hote->height() / 2)
      bas = qMin(bas, r.top());
  }
  return bas;
}

void BarreMessage::_placer()
{
  QWidget* hote = parentWidget();
  if (!hote)
    return;
  // A host 1000 wide gives a bar of 600 at x = 200, one 360 wide gives 328 at x = 16. The height
  // is asked for that width because the text wraps.
  const int largeur = qMax(1, qMin(_largeurMaxMessage, hote->width() - 2 * _margeMessage));
  const int hauteur = layout()->totalHeightForWidth(largeur);
  setGeometry((hote->width() - largeur) / 2, _bas(hote) - _margeMessage - hauteur, largeur, hauteur);
}

bool BarreMessage::eventFilter(QObject* objet, QEvent* evenement)
{
  // A new child is stacked above its siblings. The raise waits for the next turn of the event
  // loop, so it comes after a new layer has raised itself.
  if (objet == parentWidget() && evenement->type() == QEvent::Resize)
    _placer();
  else if (objet == parentWidget() && evenement->type() == QEvent::ChildAdded)
    QTimer::singleShot(0, this, [this] { raise(); });
  return QWidget::eventFilter(objet, evenement);
}

void BarreMessage::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(erreur_ ? couleurs::erreur : couleurs::texte));
}

void afficherMessage(QWidget* contexte, const QString& texte, bool erreur)
{
  QWidget* hote = hoteCouches(contexte);
  if (!hote)
    return;
  // The search covers the whole window, so a bar shown on another host of that window goes too. It
  // is hidden at once because its deletion waits for the event loop.
  for (BarreMessage* ancienne : contexte->window()->findChildren<BarreMessage*>()) {
    ancienne->hide();
    ancienne->deleteLater();
  }
  new BarreMessage(hote, texte, erreur);
}

// An exception_ptr can only be inspected by throwing it again. With no error line or a single one
// the message is used, and a failure of another type gives the generic text.
QString texteErreur(std::exception_ptr echec)
{
  if (!echec)
    return erreurGenerique;
  try {
    std::rethrow_exception(echec);
  } catch (const ErreurApi& e) {
    return e.erreurs.size() >= 2 ? e.erreurs.join(QLatin1Char('\n')) : e.message;
  } catch (...) {
  }
  return erreurGenerique;
}

void afficherErreur(QWidget* contexte, std::exception_ptr echec)
{
  afficherMessage(contexte, texteErreur(echec), true);
}

void afficherErreur(QWidget* contexte, const std::exception& echec)
{
  const auto* api = dynamic_cast<const ErreurApi*>(&echec);
  if (!api) {
    afficherMessage(contexte, erreurGenerique, true);
    return;
  }
  afficherMessage(contexte, api->erreurs.size() >= 2 ? api->erreurs.join(QLatin1Char('\n')) : api->message,
                  true);
}

// Unlike texteErreur, keeps to the message even when there are several error lines.
QString messageErreur(std::exception_ptr echec)
{
  if (!echec)
    return erreurGenerique;
  try {
    std::rethrow_exception(echec);
  } catch (const ErreurApi& e) {
    return e.message;
  } catch (...) {
  }
  return erreurGenerique;
}

QString messageErreur(const std::exception& echec)
{
  // The cast finds an ErreurApi behind the base reference and gives null for another type, which
  // selects the generic text.
  const auto* api = dynamic_cast<const ErreurApi*>(&echec);
  return api ? api->message : erreurGenerique;
}
