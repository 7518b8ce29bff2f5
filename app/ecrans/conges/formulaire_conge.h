// The one leave form: a request for oneself, an approver's entry for anybody, or the change of an
// existing leave. The server counts the days of the period as it is typed; the form shows its
// sentence and closes with the leave the server saved.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>

class ChampChoix;
class ChampDate;
class ChampTexte;
class Formulaire;
class QCheckBox;
class QLabel;
class BoutonsChoixBase;

class FormulaireConge : public QWidget {
  Q_OBJECT

public:
  // `pour`: the person preselected when creating; `conge`: the leave to modify.
  FormulaireConge(std::optional<Personne> pour, std::optional<Conge> conge, QWidget* parent = nullptr);

  struct Textes {
    QString titre;
    QString sousTitre;
    QString soumission;
  };
  // The title, subtitle and submit label for that user and that leave (none: creating).
  static Textes textes(const std::optional<Moi>& moi, const std::optional<Conge>& conge);
  // The kinds offered, in order: (code, label).
  static const std::vector<std::pair<QString, QString>>& types();

  Formulaire* formulaire() const { return formulaire_; }
  ChampChoix* champPour() const { return pour_; } // null unless an approver creates
  std::optional<qint64> personne() const { return personne_; }
  QString type() const { return type_; }
  // The count line as shown; empty while no count is held.
  QString texteDecompte() const;
  // As tall as the form page at that width (the layer sizes itself from it).
  bool hasHeightForWidth() const override;
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

private:
  bool _approbateur() const;
  QCoro::Task<> _chargerEquipe();
  void _entreesPour();
  void _changerDebut(std::optional<QDateTime> jour);
  void _changerFin(std::optional<QDateTime> jour);
  void _changerDrapeau(bool apresMidi, bool valeur);
  void _actualiserPeriode();
  QCoro::Task<> _calculer();
  QCoro::Task<> _valider();
  void _definirOccupe(bool occupe);

  std::optional<Personne> pourInitial_;
  std::optional<Conge> conge_;
  std::optional<Moi> moi_;
  QString type_ = QStringLiteral("conge_paye");
  std::optional<QDate> debut_;
  std::optional<QDate> fin_;
  bool debutApresMidi_ = false;
  bool finMidi_ = false;
  std::optional<qint64> personne_;
  QList<Personne> equipe_;
  std::optional<DecompteConge> decompte_;
  std::uint64_t numeroDecompte_ = 0;
  bool occupe_ = false;

  Formulaire* formulaire_ = nullptr;
  ChampChoix* pour_ = nullptr;
  BoutonsChoixBase* typesChoix_ = nullptr;
  ChampDate* premierJour_ = nullptr;
  QCheckBox* apresMidi_ = nullptr;
  ChampDate* dernierJour_ = nullptr;
  QCheckBox* jusquaMidi_ = nullptr;
  QLabel* decompteLabel_ = nullptr;
  ChampTexte* motif_ = nullptr;
};
