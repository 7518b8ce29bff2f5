// The margin report: revenue, cost price and margin of the jobs invoiced in a period, in total,
// by month, client or job type, or job by job, and the same report saved as a CSV file.
#pragma once

#include "api/modeles.h"
#include "outils/horloge.h"
#include "widgets/plage_dates.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class EnTeteBleu;
class OngletEnTete;
class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
template <typename T> class Chargeur;

enum class PeriodeMarges { mois, moisPrecedent, annee, anneePrecedente, autre };
enum class VueMarges { mois, client, type, travaux };

// First and last day of a period for a given today; `autre` is the custom range, or 1 January to
// today without one.
PlageJours datesMarges(PeriodeMarges periode, QDate aujourdhui,
                       std::optional<PlageJours> plage = std::nullopt);
// The margin of a row: "▼ perte " before the absolute amount of a loss, then " · <taux> %".
QString resultatMarge(std::optional<double> taux, double marge);
// "Marges du 01-01-2025 au 31-12-2025.csv".
QString nomCsvMarges(const PlageJours& plage);
// The report's side margins for an available width: centred at 1000 px from 1033 px on, else 16.
int margeRapport(int largeur);

// The four tiles of the totals, four per row from 720 px of width, else two.
class _IndicateursMarges : public QWidget {
  Q_OBJECT

public:
  _IndicateursMarges(const GroupeMarge& totaux, int largeur, QWidget* parent);
  static int tuilesParLigne(int largeur) { return largeur >= 720 ? 4 : 2; }
  int parLigne() const { return parLigne_; }
  const std::vector<QWidget*>& tuiles() const { return tuiles_; }

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _disposer(int parLigne);

  QGridLayout* grille_;
  std::vector<QWidget*> tuiles_;
  int parLigne_ = 0;
};

class EcranRapportMarges : public QWidget {
  Q_OBJECT

public:
  // `aujourdhui`: the day the periods count from; the current day when none is given.
  explicit EcranRapportMarges(std::optional<QDate> aujourdhui = std::nullopt, QWidget* parent = nullptr);

  QDate aujourdhui() const { return aujourdhui_.value_or(horloge::aujourdhui()); }
  void definirAujourdhui(QDate jour);
  PeriodeMarges periode() const { return periode_; }
  VueMarges vue() const { return vue_; }
  // The period's first and last day.
  PlageJours dates() const { return datesMarges(periode_, aujourdhui(), plage_); }
  bool exportEnCours() const { return exporte_; }
  Chargeur<RapportMarges>* chargeur() const { return chargeur_; }
  // The report's side margin as laid out (16 before a report is shown).
  int margeLaterale() const;

  // A tap on one of the four period chips.
  void _choisirPeriode(PeriodeMarges periode);
  // A tap on "période…": the range picker.
  QCoro::Task<> _choisirPlage();
  void _choisirVue(VueMarges vue);
  QCoro::Task<> _exporter();

private:
  QCoro::Task<RapportMarges> _charger();
  void _nouveauChargeur();
  void _actualiserEnTete();

  std::optional<QDate> aujourdhui_;
  PeriodeMarges periode_ = PeriodeMarges::annee;
  std::optional<PlageJours> plage_;
  VueMarges vue_ = VueMarges::mois;
  bool exporte_ = false;
  QString cleChargeur_;
  EnTeteBleu* entete_ = nullptr;
  QToolButton* exporter_ = nullptr;
  QLabel* sousTitre_ = nullptr;
  std::vector<std::pair<PeriodeMarges, OngletEnTete*>> puces_;
  QVBoxLayout* place_ = nullptr;
  Chargeur<RapportMarges>* chargeur_ = nullptr;
};
