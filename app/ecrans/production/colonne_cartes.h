// A column of job cards kept by job id, for the tasks tab and the dashboard's urgent jobs: a new
// list updates the cards in place, makes cards only for the new jobs, drops only the gone ones and
// puts the others in order without making them again. The column places its cards itself, from
// their cached heights: a change moves only the cards whose place changed, with no layout pass
// over the others.
#pragma once

#include "api/modeles.h"
#include "widgets/carte_travail.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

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

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  bool event(QEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  // Puts every card at its place for the current width; asks the parent's layout again when the
  // column's height changed.
  void _placer();

  int ecart_;
  QString nomCartes_;
  Ouvrir ouvrir_;
  std::vector<CarteTravail*> cartes_;
};
