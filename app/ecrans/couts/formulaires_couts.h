// The time-entry and fee forms of a job's costs. Each closes with the job as the server answered
// it after the change, or with nothing when cancelled.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ChampChoix;
class ChampNombre;
class ChampTexte;
class Formulaire;
class QPushButton;
template <typename T> class BoutonsChoix;

// The production steps of time entries and standard times, in display order.
const std::vector<std::pair<QString, QString>>& etapesTemps();
// The step proposed for a new time entry on a job of that status.
QString etapeProbable(const QString& statut);
// Typed hours as whole minutes (halves away from zero); none unless above 0 minutes and in range.
std::optional<qint64> minutesSaisies(const QString& texte);

class _FormulaireTemps : public QWidget {
  Q_OBJECT

public:
  // Sized by its form page, whose content sits in a scroll area.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

  _FormulaireTemps(Travail travail, std::optional<TempsPasse> temps, QWidget* parent = nullptr);

  QString etape() const { return etape_; }
  std::optional<qint64> personne() const { return personne_; }
  ChampChoix* personnes() const { return personnes_; }
  ChampNombre* duree() const { return duree_; }
  ChampTexte* note() const { return note_; }
  Formulaire* formulaire() const { return formulaire_; }
  QPushButton* supprimer() const { return supprimer_; }

  void _choisirEtape(const QString& code);
  void _enregistrer();
  void _supprimer();

private:
  using Action = std::function<QCoro::Task<Travail>()>;
  QCoro::Task<> _chargerEquipe();
  QCoro::Task<> _executer(Action action, QString succes);
  void _definirOccupe(bool occupe);
  void _aideDuree();
  void _actualiserPersonnes();

  Travail travail_;
  std::optional<TempsPasse> temps_;
  QString etape_;
  std::optional<qint64> personne_;
  QString dureeInitiale_;
  QList<Personne> equipe_;
  Formulaire* formulaire_ = nullptr;
  BoutonsChoix<QString>* etapes_ = nullptr;
  ChampChoix* personnes_ = nullptr;
  ChampNombre* duree_ = nullptr;
  ChampTexte* note_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};

class _FormulaireFrais : public QWidget {
  Q_OBJECT

public:
  // Sized by its form page, whose content sits in a scroll area.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

  _FormulaireFrais(Travail travail, std::optional<FraisDivers> frais, QWidget* parent = nullptr);

  ChampTexte* libelle() const { return libelle_; }
  ChampNombre* montant() const { return montant_; }
  Formulaire* formulaire() const { return formulaire_; }
  QPushButton* supprimer() const { return supprimer_; }

  void _enregistrer();
  void _supprimer();

private:
  using Action = std::function<QCoro::Task<Travail>()>;
  QCoro::Task<> _executer(Action action, QString succes);
  void _definirOccupe(bool occupe);

  Travail travail_;
  std::optional<FraisDivers> frais_;
  Formulaire* formulaire_ = nullptr;
  ChampTexte* libelle_ = nullptr;
  ChampNombre* montant_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};
