// Leave balances: the balance card, the tab of everybody's balances, one person's balance sheet
// and the two forms it opens (the yearly right, a correction).
#pragma once

#include "api/modeles.h"
#include "ecrans/conges/cartes_conge.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// "12 jours restants", "1 jour restant", "-2 jours restants".
QString texteRestant(double restant);

// One balance: the days left, the right, the corrections, the approved and pending days. The
// year arrows show only with `changerAnnee` (given -1 or +1).
class CarteSolde : public QFrame {
  Q_OBJECT

public:
  CarteSolde(const SoldeConges& solde, std::function<void(int)> changerAnnee = {}, QWidget* parent = nullptr);
  QStringList lignes() const;
};

// The "soldes" tab: one row per person, which opens the person's balance sheet.
class SoldesConges : public QWidget {
  Q_OBJECT

public:
  using Recharger = std::function<QCoro::Task<>()>;
  using DemanderPour = std::function<QCoro::Task<>(Personne)>;

  SoldesConges(const QList<SoldeConges>& soldes, int annee, std::function<void(int)> changerAnnee,
               Recharger recharger, DemanderPour demanderPour, QWidget* parent = nullptr);

  // The detail line and the figure at the right of a row.
  static QString detail(const SoldeConges& solde);
  static QString figure(const SoldeConges& solde);

private:
  static QCoro::Task<> _ouvrir(QPointer<QWidget> ancre, Personne personne, int annee, Recharger recharger,
                               DemanderPour demanderPour);
};

// One person's balance for a year, with the right and correction forms and the person's leaves.
// Closes with true for "Saisir un congé", without a value for "Fermer".
class FicheSoldeConges : public QWidget {
  Q_OBJECT

public:
  FicheSoldeConges(const Personne& personne, int annee, QWidget* parent = nullptr);
  const std::optional<SoldeConges>& solde() const { return solde_; }
  QCoro::Task<> charger();
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;

private:
  void _actualiser();
  QCoro::Task<> _reglerDroit();
  QCoro::Task<> _corriger();

  Personne personne_;
  int annee_;
  std::optional<SoldeConges> solde_;
  std::exception_ptr erreur_;
  QVBoxLayout* contenu_ = nullptr;
  QLabel* erreurLabel_ = nullptr;
  QWidget* indicateur_ = nullptr;
  QWidget* corps_ = nullptr;
  QWidget* defilement_ = nullptr;
};
