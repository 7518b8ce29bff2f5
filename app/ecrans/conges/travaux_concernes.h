// The jobs that a leave affects: the dialog shown after a leave is saved, and the job line that
// opens the job, also shown on the pending-leave card.
#pragma once

#include "api/modeles.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

namespace conges {
// The text with its first character in upper case; an empty text unchanged.
QString _majuscule(const QString& texte);
} // namespace conges

// One job concerned by a leave; a tap opens the job sheet through `contexte` (the line's own
// context when none is given).
class LigneTravailConcerne : public QAbstractButton {
  Q_OBJECT

public:
  explicit LigneTravailConcerne(const TravailConcerne& travail, QWidget* contexte = nullptr,
                                QWidget* parent = nullptr);
  const TravailConcerne& travail() const { return travail_; }
  // "Quand · référence titre (rôle)".
  static QString texte(const TravailConcerne& travail);
  bool pose() const { return travail_.quoi == QLatin1String("pose"); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  TravailConcerne travail_;
  QPointer<QWidget> contexte_;
};

// After a leave was saved: the dialog "Pendant ce congé" listing its jobs, until "OK". Answers at
// once when the leave lists no job or the context is gone.
QCoro::Task<> signalerTravauxConcernes(QWidget* contexte, Conge conge);
