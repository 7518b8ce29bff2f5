// Pausing and resuming the counted time of one job, at the printing and installation stations.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// Shows the job it was last given: a running job gets an outlined "Mettre en pause", a paused job a
// pale yellow panel saying since when it is paused, with a filled "Reprendre". A press asks the
// server, notifies `actualisation()` and hands the updated job to `rappel`; the owner then gives
// it back through `definirTravail`.
class BoutonPause : public QWidget {
  Q_OBJECT

public:
  using Rappel = std::function<void(const Travail&)>;
  static constexpr QRgb fondPause = 0xFFFDF3D7;
  static constexpr QRgb textePause = 0xFF7A5200;

  BoutonPause(Travail travail, Rappel rappel, QWidget* parent = nullptr);

  void definirTravail(Travail travail);
  const Travail& travail() const { return travail_; }
  bool occupe() const { return occupe_; }
  // The text of the paused panel, after its pause mark; "" while the job runs.
  static QString textePanneau(const Travail& travail);

  QPushButton* bouton() const; // the one button shown
  QFrame* panneau() const { return panneau_; }
  QLabel* marque() const { return marque_; }

  // Pauses a running job or resumes a paused one, as the job held when pressed says.
  QCoro::Task<void> _basculer();

private:
  void _actualiser();

  Travail travail_;
  Rappel rappel_;
  bool occupe_ = false;
  QPushButton* pause_;
  QFrame* panneau_;
  QLabel* marque_;
  QLabel* texte_;
  QPushButton* reprendre_;
};
