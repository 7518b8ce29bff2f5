/*
 * Lays chips out in a horizontal strip that scrolls sideways and reports its chips' height as its
 * own. definir rebuilds the chips and keeps their values in a parallel list, so index i of both
 * lists means the same chip; definirActive and puce search by that index. A tap only emits
 * touchee: the look changes when the owner answers with definirActive.
 */
#include "widgets/rangee_puces.h"

#include "widgets/communs.h"

#include <QEvent>
#include <QHBoxLayout>

RangeePuces::RangeePuces(const QString& nom, QWidget* parent) : QScrollArea(parent)
{
  setObjectName(nom);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  rangee_ = new QWidget;
  auto* dansRangee = new QHBoxLayout(rangee_);
  dansRangee->setContentsMargins(0, 0, 0, 0);
  dansRangee->setSpacing(8);
  // This trailing stretch packs the chips to the left; definir relies on it being the last item.
  dansRangee->addStretch(1);
  setWidget(rangee_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  rangee_->installEventFilter(this);
}

// The height is the chips' own, asked whenever it is needed: chips built while the screen was
// hidden are not laid out yet, and a height fixed then would stay a strip.
QSize RangeePuces::sizeHint() const
{
  const QSize s = rangee_->sizeHint();
  return {s.width(), s.height() + 2};
}

QSize RangeePuces::minimumSizeHint() const
{
  // A zero minimum width lets the strip be narrower than its chips and scroll.
  return {0, sizeHint().height()};
}

bool RangeePuces::eventFilter(QObject* objet, QEvent* evenement)
{
  // A changed chip posts a layout request to the row, which makes the parent layout ask sizeHint
  // again.
  if (objet == rangee_ && evenement->type() == QEvent::LayoutRequest)
    updateGeometry();
  return QScrollArea::eventFilter(objet, evenement);
}

void RangeePuces::showEvent(QShowEvent* evenement)
{
  QScrollArea::showEvent(evenement);
  rangee_->layout()->invalidate();
  updateGeometry();
}

void RangeePuces::definir(const std::vector<std::pair<QString, QString>>& puces)
{
  qDeleteAll(puces_);
  puces_.clear();
  valeurs_.clear();
  auto* rangee = static_cast<QHBoxLayout*>(rangee_->layout());
  for (const auto& [valeur, libelle] : puces) {
    auto* puce = new OngletEnTete(libelle, false, rangee_);
    puce->setObjectName(valeur.isEmpty() ? QStringLiteral("puceTous") : QStringLiteral("puce_") + valeur);
    connect(puce, &OngletEnTete::touche, this, [this, valeur = valeur] { Q_EMIT touchee(valeur); });
    // Inserts before the stretch: with two chips the count is 3, so the third goes to index 2.
    rangee->insertWidget(rangee->count() - 1, puce);
    puces_ << puce;
    valeurs_.push_back(valeur);
  }
  rangee->invalidate();
  updateGeometry();
}

void RangeePuces::definirActive(const QString& valeur)
{
  // A value without a chip leaves the whole row inactive.
  for (qsizetype i = 0; i < puces_.size(); ++i)
    puces_[i]->definirActif(valeurs_[static_cast<std::size_t>(i)] == valeur);
}

OngletEnTete* RangeePuces::puce(const QString& valeur) const
{
  for (qsizetype i = 0; i < puces_.size(); ++i)
    if (valeurs_[static_cast<std::size_t>(i)] == valeur)
      return puces_[i];
  return nullptr;
}
