#include "ecrans/production/colonne_cartes.h"

#include <QPointer>
#include <QVBoxLayout>

ColonneCartesTravail::ColonneCartesTravail(int ecart, QString nomCartes, Ouvrir ouvrir, QWidget* parent)
    : QWidget(parent), colonne_(new QVBoxLayout(this)), nomCartes_(std::move(nomCartes)),
      ouvrir_(std::move(ouvrir))
{
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(ecart);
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

  // Only the cards out of place move in the layout.
  for (std::size_t i = 0; i < nouvelles.size(); ++i) {
    CarteTravail* c = nouvelles[i];
    QLayoutItem* ici = colonne_->itemAt(static_cast<int>(i));
    if (ici && ici->widget() == c)
      continue;
    if (colonne_->indexOf(c) >= 0)
      colonne_->removeWidget(c);
    colonne_->insertWidget(static_cast<int>(i), c);
    c->show();
    change = true;
  }
  cartes_ = std::move(nouvelles);
  setVisible(!cartes_.empty());
  return change;
}
