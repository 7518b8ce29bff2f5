// A column of job cards kept by job id, for the tasks tab and the dashboard's urgent jobs: a new
// list updates the cards in place, makes cards only for the new jobs, drops only the gone ones and
// puts the others in order without making them again.
#pragma once

#include "api/modeles.h"
#include "widgets/carte_travail.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

class ColonneCartesTravail : public QWidget {
  Q_OBJECT
public:
  // Called with the summary the tapped card shows at that moment.
  using Ouvrir = std::function<void(const TravailCarte&)>;

  ColonneCartesTravail(int ecart, QString nomCartes, Ouvrir ouvrir, QWidget* parent = nullptr);

  // Shows these jobs in this order and mode. Answers whether any card was made, dropped, moved
  // or changed.
  bool definir(const QList<TravailCarte>& travaux, ModeCarte mode);

  // The cards in order; the first card of a job, or null.
  const std::vector<CarteTravail*>& cartes() const { return cartes_; }
  CarteTravail* carte(qint64 id) const;

private:
  QVBoxLayout* colonne_;
  QString nomCartes_;
  Ouvrir ouvrir_;
  std::vector<CarteTravail*> cartes_;
};
