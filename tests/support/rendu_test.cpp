/*
 * Compares the room widgets have after layout with the room their text needs in their own font.
 * defautsDeRendu() walks the window's descendants, checks their horizontal extent, then hands
 * labels to _etiquette() and buttons to _bouton(), which append to the same list of faults.
 * Nothing is painted or captured: the results rest on geometry, font metrics and the style's
 * content rectangles.
 */
#include "support/rendu_test.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>

namespace {

constexpr int _marge = 1; // px of rounding allowed

// Builds a path up to the nearest named ancestor, with class names for unnamed widgets: a bare
// QLabel in a bare QFrame under "Accueil" gives Accueil/QFrame/QLabel.
QString _nom(const QWidget* w)
{
  QString chemin;
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const QString n =
        p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
    chemin = chemin.isEmpty() ? n : n + u'/' + chemin;
    if (!p->objectName().isEmpty() && p != w)
      break; // the nearest named ancestor is enough to find it
  }
  return chemin;
}

QString _sansMnemonique(QString texte)
{
  // Doubled ampersands are set aside first, or the removal of the mnemonic marks would take them
  // too: "R&&D &Ok" becomes "R&D Ok".
  texte.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  texte.remove(u'&');
  texte.replace(u'\x01', u'&');
  return texte;
}

bool _defileEnLargeur(const QWidget* w, const QWidget* fenetre)
{
  // The walk stops before the window itself. isVisible() is true only when the bar's ancestors are
  // shown as well, so this exemption needs a window on screen.
  for (const QWidget* p = w->parentWidget(); p && p != fenetre; p = p->parentWidget())
    if (const auto* zone = qobject_cast<const QAbstractScrollArea*>(p))
      if (zone->horizontalScrollBar() && zone->horizontalScrollBar()->isVisible())
        return true;
  return false;
}

// The widest line of a plain text, in the widget's font.
int _largeurTexte(const QWidget* w, const QString& texte)
{
  int largeur = 0;
  for (const QString& ligne : texte.split(u'\n'))
    largeur = std::max(largeur, w->fontMetrics().horizontalAdvance(ligne));
  return largeur;
}

void _etiquette(const QLabel* l, QStringList& defauts)
{
  const QString texte = l->text();
  // Rich text is skipped, since measuring its source would count the tags as text.
  if (texte.isEmpty() || l->textFormat() == Qt::RichText ||
      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(texte)))
    return;
  const QRect zone = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  // QLabel uses a negative indent to mean that none was set; it counts as 0 here.
  const int retrait = l->indent() > 0 ? l->indent() : 0;
  const int largeur = zone.width() - retrait;
  if (l->wordWrap()) {
    // Wrapped: the height it needs at its width must be the one it has, and no single word wider.
    const int besoin = l->heightForWidth(l->width());
    if (besoin > l->height() + _marge)
      defauts << QStringLiteral("%1 : texte coupé en hauteur (%2 px pour %3) « %4 »")
                     .arg(_nom(l))
                     .arg(l->height())
                     .arg(besoin)
                     .arg(texte.left(60));
    return;
  }
  const int voulu = _largeurTexte(l, texte);
  // With 100 px available, a text of 101 px passes and one of 102 px is reported. An ellipsis in
  // the text means that it was already shortened.
  if (voulu > largeur + _marge && !texte.contains(u'…'))
    defauts << QStringLiteral("%1 : texte coupé sans points de suspension (%2 px pour %3) « %4 »")
                   .arg(_nom(l))
                   .arg(largeur)
                   .arg(voulu)
                   .arg(texte.left(60));
}

void _bouton(const QAbstractButton* b, QStringList& defauts)
{
  const QString texte = _sansMnemonique(b->text());
  if (texte.isEmpty())
    return;
  QRect zone;
  int icone = 0;
  if (const auto* p = qobject_cast<const QPushButton*>(b)) {
    // The option is filled by hand because QPushButton's initStyleOption() is protected. The flat
    // and menu features are set because a style may give such buttons a different contents
    // rectangle.
    QStyleOptionButton option;
    option.initFrom(p);
    option.text = p->text();
    option.icon = p->icon();
    option.iconSize = p->iconSize();
    if (p->isFlat())
      option.features |= QStyleOptionButton::Flat;
    if (p->menu())
      option.features |= QStyleOptionButton::HasMenu;
    zone = p->style()->subElementRect(QStyle::SE_PushButtonContents, &option, p);
    if (!p->icon().isNull())
      icone = p->iconSize().width() + 4;
  } else if (const auto* t = qobject_cast<const QToolButton*>(b)) {
    // These buttons are taken as showing their icon alone, so their text has nothing to fit into.
    if (t->toolButtonStyle() == Qt::ToolButtonIconOnly ||
        (t->toolButtonStyle() == Qt::ToolButtonFollowStyle && !t->icon().isNull()))
      return;
    zone = t->contentsRect();
    if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
      icone = t->iconSize().width() + 4;
  } else if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const bool coche = qobject_cast<const QCheckBox*>(b);
    // The contents rectangle leaves out the box or the circle, which the label cannot use.
    zone = b->style()->subElementRect(coche ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                      &option, b);
  } else {
    return;
  }
  const int voulu = _largeurTexte(b, texte) + icone;
  if (voulu > zone.width() + _marge)
    defauts << QStringLiteral("%1 : libellé de bouton coupé (%2 px pour %3) « %4 »")
                   .arg(_nom(b))
                   .arg(zone.width())
                   .arg(voulu)
                   .arg(texte.left(60));
}

} // namespace

QStringList defautsDeRendu(QWidget* fenetre)
{
  // A null receiver delivers the pending layout requests of every widget, so that the sizes read
  // below are up to date.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStringList defauts;
  const QRect cadre = fenetre->rect();
  for (QWidget* w : fenetre->findChildren<QWidget*>()) {
    // isVisibleTo() ignores whether the window itself is shown, so a window not yet on screen can
    // be checked. Child dialogs are windows of their own and are left out.
    if (!w->isVisibleTo(fenetre) || w->isWindow() || w->width() <= 0 || w->height() <= 0)
      continue;
    const QRect ici(w->mapTo(fenetre, QPoint(0, 0)), w->size());
    // QRect's right edge is inclusive: in a window 800 px wide it is 799, so a child ending at 800
    // passes and one ending at 801 is reported.
    if ((ici.left() < cadre.left() - _marge || ici.right() > cadre.right() + _marge) &&
        !_defileEnLargeur(w, fenetre))
      defauts << QStringLiteral("%1 : plus large que la fenêtre (%2 à %3 px pour %4)")
                     .arg(_nom(w))
                     .arg(ici.left())
                     .arg(ici.right())
                     .arg(cadre.width());
    if (const auto* l = qobject_cast<const QLabel*>(w))
      _etiquette(l, defauts);
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
      _bouton(b, defauts);
  }
  return defauts;
}
