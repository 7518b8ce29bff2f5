/*
 * Stacks job cards vertically and keeps them matched to a list of jobs, reusing the card of a job
 * that is still listed. definir pairs cards with jobs by id and notes whether anything changed;
 * _placer then sets the cards' geometry from their height at the current width. Showing, resizing
 * and a card's layout request lead to the same placement. When the total height differs from the
 * column's, the parent's layout is asked for a new size, which comes back through resizeEvent.
 */
#include "ecrans/production/colonne_cartes.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>

ColonneCartesTravail::ColonneCartesTravail(int ecart, QString nomCartes, Ouvrir ouvrir, QWidget* parent)
    : QWidget(parent), ecart_(ecart), nomCartes_(std::move(nomCartes)), ouvrir_(std::move(ouvrir))
{
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
}

int ColonneCartesTravail::heightForWidth(int largeur) const
{
  int h = 0;
  for (const CarteTravail* c : cartes_)
    h += c->heightForWidth(largeur);
  // Gaps lie between cards: three cards of 100 with a gap of 10 give 320. The test also keeps the
  // unsigned size() - 1 from wrapping on an empty column.
  if (cartes_.size() > 1)
    h += ecart_ * static_cast<int>(cartes_.size() - 1);
  return h;
}

QSize ColonneCartesTravail::sizeHint() const
{
  int l = 0;
  for (const CarteTravail* c : cartes_)
    l = std::max(l, c->sizeHint().width());
  return {l, heightForWidth(width() > 0 ? width() : l)};
}

QSize ColonneCartesTravail::minimumSizeHint() const
{
  int l = 0;
  for (const CarteTravail* c : cartes_)
    l = std::max(l, c->minimumSizeHint().width());
  return {l, 0};
}

bool ColonneCartesTravail::event(QEvent* e)
{
  // A card whose height changed asks this (it has no layout): the cards below move.
  if (e->type() == QEvent::LayoutRequest) {
    _placer();
    return true;
  }
  return QWidget::event(e);
}

void ColonneCartesTravail::showEvent(QShowEvent* e)
{
  QWidget::showEvent(e);
  _placer();
}

void ColonneCartesTravail::resizeEvent(QResizeEvent* e)
{
  QWidget::resizeEvent(e);
  _placer();
}

void ColonneCartesTravail::_placer()
{
  const int largeur = width();
  int y = 0;
  for (CarteTravail* c : cartes_) {
    const int h = c->heightForWidth(largeur);
    const QRect ici(0, y, largeur, h);
    if (c->geometry() != ici)
      c->setGeometry(ici);
    y += h + ecart_;
  }
  // y has run one gap past the last card: cards of 100 and 80 with a gap of 10 leave y at 200, so
  // the height is 190.
  const int hauteur = cartes_.empty() ? 0 : y - ecart_;
  if (hauteur != height())
    updateGeometry(); // the parent's layout gives the new height
}

CarteTravail* ColonneCartesTravail::carte(qint64 id) const
{
  for (CarteTravail* c : cartes_)
    if (c->travail().id == id)
      return c;
  return nullptr;
}

bool ColonneCartesTravail::definir(const QList<TravailCarte>& travaux, ModeCarte mode)
{
  // The cards on hand by job id, in their order (a job listed twice keeps two cards).
  QHash<qint64, std::vector<CarteTravail*>> disponibles;
  disponibles.reserve(static_cast<qsizetype>(cartes_.size()));
  // Walked backwards so that back() below gives the earliest card of a job: two cards of one job
  // keep their order.
  for (auto i = cartes_.rbegin(); i != cartes_.rend(); ++i)
    disponibles[(*i)->travail().id].push_back(*i);

  bool change = false;
  std::vector<CarteTravail*> nouvelles;
  nouvelles.reserve(static_cast<std::size_t>(travaux.size()));
  for (const TravailCarte& t : travaux) {
    CarteTravail* carte = nullptr;
    auto d = disponibles.find(t.id);
    if (d != disponibles.end() && !d->empty()) {
      carte = d->back();
      d->pop_back();
      // definir stands left of the || so that it still runs once change is true.
      change = carte->definir(t, mode) || change;
    } else {
      carte = new CarteTravail(t, mode, {}, this);
      carte->setObjectName(nomCartes_);
      QPointer<CarteTravail> garde(carte);
      connect(carte, &QAbstractButton::clicked, this, [this, garde] {
        if (garde && ouvrir_)
          ouvrir_(garde->travail());
      });
      change = true;
    }
    nouvelles.push_back(carte);
  }
  for (const auto& restantes : disponibles)
    for (CarteTravail* c : restantes) {
      delete c;
      change = true;
    }

  for (std::size_t i = 0; i < nouvelles.size(); ++i) {
    if (!change && (i >= cartes_.size() || cartes_[i] != nouvelles[i]))
      change = true; // moved
  }
  cartes_ = std::move(nouvelles);
  if (change) {
    if (isVisible())
      _placer();
    else
      updateGeometry(); // placed at the width its layout gives, once shown
    for (CarteTravail* c : cartes_)
      if (c->isHidden())
        c->show();
  }
  // An empty column hides itself, so the parent's layout gives it no room or spacing.
  setVisible(!cartes_.empty());
  return change;
}
