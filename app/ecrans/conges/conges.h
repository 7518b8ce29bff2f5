// The leave screen: the user's own leave and balance for a year, who is absent, the monthly
// planning, and for approvers the requests waiting for a decision and everybody's balances.
#pragma once

#include "api/modeles.h"
#include "socle/navigation.h" // OngletConges

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

struct Moi;
class EnTeteBleu;
class OngletEnTete;
class QScrollArea;
class QVBoxLayout;
template <typename T> class Chargeur;

// The tab of the leave screen that a notification opens.
OngletConges ongletCongesPour(const QString& evenement, const std::optional<Moi>& moi);

// What one load of the screen gives; a non-approver gets empty pending leaves and balances.
struct DonneesConges {
  SoldeConges solde;
  QList<Conge> absences;
  QList<Conge> enAttente;
  QList<SoldeConges> soldes;
};

// One absent person: the initials in a box (warning colours for a pending leave), the name, the
// kind, the "en attente" tag, then the period and the day count.
class LigneAbsence : public QWidget {
  Q_OBJECT

public:
  explicit LigneAbsence(const Conge& conge, QWidget* parent = nullptr);
  const Conge& conge() const { return conge_; }
  // "Du 3 au 5 mars · 3 jours".
  static QString textePeriode(const Conge& conge);
  QStringList lignes() const;

private:
  Conge conge_;
};

class EcranConges : public QWidget {
  Q_OBJECT

public:
  // `integre`: the home screen's tab; `onglet`: the tab to open (the first one by default).
  EcranConges(bool integre, std::optional<OngletConges> onglet, QWidget* parent = nullptr);
  ~EcranConges() override;

  bool integre() const { return integre_; }
  std::optional<OngletConges> onglet() const { return ongletInitial_; }
  OngletConges ongletAffiche() const { return onglet_; }
  bool approbateur() const { return approbateur_; }
  int annee() const { return annee_; }
  Chargeur<DonneesConges>* chargeur() const { return chargeur_; }

  // The side margin of the content for a width available to the screen.
  static int margePour(int largeur, OngletConges onglet);
  // The side margin shown now (none before the data).
  std::optional<int> margeActuelle() const;

  void choisirOnglet(OngletConges onglet);
  void changerAnnee(int pas);
  // Reloads; does nothing before the loader exists.
  void actualiser();
  QCoro::Task<> recharger();
  // Requests or enters a leave, then confirms it, shows its jobs and reloads.
  QCoro::Task<> demander(std::optional<Personne> pour = std::nullopt);

protected:
  void resizeEvent(QResizeEvent* evenement) override;
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  void _demarrer();
  QCoro::Task<DonneesConges> _charger();
  QWidget* _construirePage(QWidget* parent, const DonneesConges& donnees);
  void _actualiserEntete(const DonneesConges& donnees);
  void _remplirOnglet();
  void _placerColonne();
  QWidget* _mesConges(QWidget* parent, const DonneesConges& d);
  QWidget* _absences(QWidget* parent, const DonneesConges& d);
  QWidget* _aApprouver(QWidget* parent, const DonneesConges& d);

  bool integre_;
  std::optional<OngletConges> ongletInitial_;
  OngletConges onglet_ = OngletConges::mesConges;
  bool approbateur_ = false;
  int annee_;
  Chargeur<DonneesConges>* chargeur_ = nullptr;
  QPointer<QWidget> page_;
  EnTeteBleu* entete_ = nullptr;
  std::vector<std::pair<OngletConges, OngletEnTete*>> puces_;
  QScrollArea* defilement_ = nullptr;
  QVBoxLayout* colonne_ = nullptr;
  QPointer<QWidget> contenu_;
  std::optional<OngletConges> ongletConstruit_;
};

// Pushes the leave screen on a tab; tabs after the planning need the right to approve leave.
QCoro::Task<QVariant> ouvrirConges(QWidget* contexte, std::optional<OngletConges> onglet = std::nullopt);
