// The tasks tab: the jobs that concern the user, by tab, the leaves to decide and the machines.
#pragma once

#include "api/modeles.h"
#include "coquille/navigation.h"
#include "widgets/chargeur.h"

#include <QCoroTask>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class OngletEnTete;
class Cloche;

enum class OngletTaches { aFaire, enCours, fait };

struct _DonneesTaches {
  Taches taches;
  QList<Machine> machines; // empty when the machines are not shown
};

class EcranTaches : public QWidget {
  Q_OBJECT
public:
  explicit EcranTaches(QWidget* parent = nullptr);
  ~EcranTaches() override;

  // The view a job opens on from a card.
  static Vue _vue(const TravailCarte& travail, const std::optional<Moi>& moi);
  // Whether the machines are loaded and shown for that user.
  static bool _avecMachines(const std::optional<Moi>& moi);
  static QCoro::Task<_DonneesTaches> _charger();

  OngletTaches onglet() const { return onglet_; }
  void choisirOnglet(OngletTaches onglet);
  ChargeurBase* chargeur() const { return chargeur_; }
  QScrollArea* defilement() const { return defilement_; }
  QList<OngletEnTete*> puces() const { return puces_; }
  QCoro::Task<> _actualiser();

private:
  QWidget* _construire(QWidget* parent, const _DonneesTaches& donnees);
  void _actualiserVue();

  Chargeur<_DonneesTaches>* chargeur_ = nullptr;
  OngletTaches onglet_ = OngletTaches::aFaire;
  QPointer<QScrollArea> defilement_;
  QPointer<QWidget> corps_;
  QPointer<QWidget> vue_;
  QPointer<Cloche> cloche_;
  QList<OngletEnTete*> puces_;
};
