// Sending a job back to an earlier step that the server offers: the return sheet, with one row per
// step (blocked ones shown but inert), the mandatory reason and the request.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"

#include <QCoroTask>

#include <optional>

class ChampTexte;
class QAbstractButton;
class QFrame;
class QLabel;
class Tenzal;

// Opens the return sheet (a bottom sheet in every mode) and answers the updated job, or none when
// the sheet closed without a successful return.
QCoro::Task<std::optional<Travail>> revenirEnArriere(QWidget* contexte, Travail travail);

class FeuilleRetour : public Formulaire {
  Q_OBJECT

public:
  FeuilleRetour(Travail travail, Tenzal* tenzal, QWidget* parent = nullptr);

  // The first possible return the job came from, else the first possible one, else none.
  static std::optional<int> choixParDefaut(const QList<EtapePrecedente>& retours);
  // "Revenir à « <label> »", or "Revenir en arrière" without a choice.
  static QString libelleConfirmation(const std::optional<EtapePrecedente>& choix);

  const Travail& travail() const { return travail_; }
  // The chosen return, or none.
  std::optional<EtapePrecedente> choix() const;
  // Chooses a row; a blocked row, or an index out of range, changes nothing.
  void choisir(int index);
  // The row of a return, in the server's order.
  QAbstractButton* rangee(int index) const;
  ChampTexte* motif() const { return motif_; }
  QString erreur() const { return erreur_; }

  QCoro::Task<void> _confirmer();

private:
  void _actualiser();

  Travail travail_;
  Tenzal* tenzal_;
  std::optional<int> choix_;
  QString erreur_;
  QList<QAbstractButton*> rangees_;
  ChampTexte* motif_ = nullptr;
  QFrame* panneauErreur_ = nullptr;
  QLabel* texteErreur_ = nullptr;
};
