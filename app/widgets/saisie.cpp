#include "widgets/saisie.h"

#include "socle/navigation.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A field whose value the wheel would change.
bool _tourne(const QWidget* w)
{
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The field that a wheel event over `w` would reach: `w` or the field it is part of (never across
// a window: an open list scrolls itself).
QWidget* _champ(QWidget* w)
{
  for (int n = 0; w && n < 3; ++n, w = w->parentWidget()) {
    if (_tourne(w))
      return w;
    if (w->isWindow())
      break;
  }
  return nullptr;
}

} // namespace

void GardeSaisie::installer(QApplication& application)
{
  if (application.findChild<GardeSaisie*>(QString(), Qt::FindDirectChildrenOnly))
    return;
  application.installEventFilter(new GardeSaisie(&application));
}

bool GardeSaisie::eventFilter(QObject* objet, QEvent* evenement)
{
  const QEvent::Type type = evenement->type();
  if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::FocusIn &&
      type != QEvent::FocusOut && type != QEvent::KeyPress)
    return false;
  auto* w = qobject_cast<QWidget*>(objet);
  if (!w)
    return false;
  if (type == QEvent::KeyPress) {
    // Enter activates the focused button, as Space does (a check box or a radio button is no
    // button to press: Enter goes on to the layer, which confirms).
    const auto* touche = static_cast<QKeyEvent*>(evenement);
    auto* bouton = qobject_cast<QAbstractButton*>(w);
    if (!bouton || !bouton->hasFocus() || touche->isAutoRepeat() ||
        (touche->key() != Qt::Key_Return && touche->key() != Qt::Key_Enter) ||
        (touche->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || qobject_cast<QCheckBox*>(w) ||
        qobject_cast<QRadioButton*>(w) || !bouton->isEnabled())
      return false;
    bouton->click();
    return true;
  }
  if (type == QEvent::FocusOut && !w->isEnabled()) {
    // Disabled with the focus under a disabled parent, the control leaves the window without any:
    // its layer or page takes it, where the page is.
    QPointer<Route> route(routeDe(w));
    if (route)
      QTimer::singleShot(0, route, [route] {
        if (route && route->isVisible() && !QApplication::focusWidget() && route->isActiveWindow())
          route->setFocus(Qt::OtherFocusReason);
      });
  }
  if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    // A check box's one focus mark is its label in the primary colour: the style sheet's palette
    // follows a property, not the focus itself.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      w->setProperty("focus", type == QEvent::FocusIn);
      w->style()->unpolish(w);
      w->style()->polish(w);
      w->update();
    }
    return false;
  }
  if (type == QEvent::Polish) {
    if (_tourne(w)) {
      // A click or Tab gives the focus; the wheel never does.
      if (w->focusPolicy() == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
      if (auto* liste = qobject_cast<QComboBox*>(w)) {
        liste->setMaxVisibleItems(lignesVisibles);
        // The style sheet's item rules (padding, height) need a styled delegate.
        if (!qobject_cast<QStyledItemDelegate*>(liste->view()->itemDelegate()))
          liste->view()->setItemDelegate(new QStyledItemDelegate(liste->view()));
      }
    }
    return false;
  }
  QWidget* champ = _champ(w);
  if (!champ)
    return false;
  // A closed field never takes the wheel, focused or not: the page under it scrolls. A value
  // changes by a click, the keyboard, or the wheel inside an open list.
  auto* roue = static_cast<QWheelEvent*>(evenement);
  for (QWidget* p = champ->parentWidget(); p; p = p->parentWidget()) {
    auto* zone = qobject_cast<QAbstractScrollArea*>(p);
    if (!zone)
      continue;
    QWidget* vue = zone->viewport();
    const QPointF position = vue->mapFromGlobal(roue->globalPosition());
    QWheelEvent copie(position, roue->globalPosition(), roue->pixelDelta(), roue->angleDelta(),
                      roue->buttons(), roue->modifiers(), roue->phase(), roue->inverted(), roue->source());
    QCoreApplication::sendEvent(vue, &copie);
    break;
  }
  return true;
}
