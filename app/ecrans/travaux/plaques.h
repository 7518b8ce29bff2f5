// The plates used at finishing: one line per plate material of the job, each booked as a stock
// consumption of the job. A line booked is marked and locked, and never sent again; after a
// failure that may have booked it, the server is asked before anything is sent again.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class ChampTexte;
class QLabel;
class QPushButton;

class SectionPlaques : public QWidget {
  Q_OBJECT

public:
  inline static const QString noteConsommation = QStringLiteral("Plaques utilisées en finition");

  SectionPlaques(const Travail& travail, std::function<QCoro::Task<void>()> recharger,
                 QWidget* parent = nullptr);
  // Takes a reloaded job; the lines and what was typed stay.
  void definir(const Travail& travail);

  // The plate materials in order of first appearance, with their estimated totals.
  static std::vector<std::pair<ArticleCourt, double>> totaux(const Travail& travail);
  // Brought to 2 decimals, halves up.
  static double arrondi(double valeur);

  struct Ligne {
    ArticleCourt plaque;
    ChampTexte* champ = nullptr;
    QLabel* coche = nullptr;
    bool enregistree = false;
  };
  const std::vector<Ligne>& lignes() const { return lignes_; }
  bool occupe() const { return occupe_; }
  QPushButton* bouton() const { return bouton_; }

  QCoro::Task<void> _enregistrer();
  // A request failed in a way that may have reached the server (no answer, a time-out, an
  // unreadable or server-error answer): the lines are checked against the server before any is
  // sent again.
  bool aVerifier() const { return aVerifier_; }
  // Whether that failure may have booked the line.
  static bool peutEtreArrive(std::exception_ptr echec);

private:
  void _occuper(bool occupe);
  void _marquer(std::size_t index);
  // Reads the job back (its reload, then the stock journal of each line left) and marks the lines
  // the server holds. False when it could not tell (its error shown).
  QCoro::Task<bool> _verifier();

  Travail travail_;
  std::function<QCoro::Task<void>()> recharger_;
  bool occupe_ = false;
  bool aVerifier_ = false;
  std::vector<Ligne> lignes_;
  QPushButton* bouton_;
};
