// The action frame of the job screen, "à vous de jouer": the instruction for the user, the
// blocking reasons of the primary actions, the signed-proof upload, "Compléter le travail" and one
// control per action the server offers.
#pragma once

#include "api/modeles.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CadreAction;
class DepotBat;
class QCheckBox;
class QVBoxLayout;

// The instruction of an action code for the job.
QString consigne(const Travail& travail, const QString& code);

// "BAT prêt": a bordered row with a checkbox, ticked while its operation runs.
class CaseBatPret : public QAbstractButton {
  Q_OBJECT

public:
  explicit CaseBatPret(std::function<QCoro::Task<void>()> operation, QWidget* parent = nullptr);
  bool occupe() const { return occupe_; }
  QCheckBox* caseACocher() const { return case_; }
  QCoro::Task<void> _toucher();
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  std::function<QCoro::Task<void>()> operation_;
  bool occupe_ = false;
  QCheckBox* case_;
};

// What the frame calls back into the job screen.
struct RappelsCadre {
  std::function<QCoro::Task<void>(ActionFlux)> agir;
  std::function<void()> completer;
  std::function<QCoro::Task<void>()> charger;
};

class CadreActionTravail : public QWidget {
  Q_OBJECT

public:
  CadreActionTravail(RappelsCadre rappels, QWidget* parent = nullptr);
  // Shows the frame for the job and user; hidden when the job offers no frame action. The upload
  // panel stays the same widget across calls for the same job, so its note survives a reload.
  void definir(const Travail& travail, const std::optional<Moi>& moi);

  // The frame actions: every action but "annuler" and "reouvrir", in order.
  static QList<ActionFlux> actionsDuCadre(const Travail& travail);
  // The reasons of the primary actions, each once, in order.
  static QStringList raisons(const Travail& travail);
  static bool offreCompleter(const Travail& travail, const std::optional<Moi>& moi);
  static bool offreDepot(const Travail& travail, const std::optional<Moi>& moi);
  static QString _libelleBouton(const ActionFlux& action);

  DepotBat* depot() const { return depot_; }
  // While a change sent from the screen waits for its answer, the action buttons are disabled
  // (the ones a reload rebuilds meanwhile too).
  void definirOccupe(bool occupe);
  bool occupe() const { return occupe_; }

private:
  void _appliquerOccupe();

  RappelsCadre rappels_;
  bool occupe_ = false;
  CadreAction* cadre_;
  QWidget* haut_;
  QWidget* bas_;
  QPointer<DepotBat> depot_;
};
