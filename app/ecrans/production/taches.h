// The tasks tab: the jobs that concern the user, by tab, the leaves to decide and the machines.
#pragma once

#include "api/modeles.h"
#include "socle/navigation.h"
#include "widgets/chargeur.h"

#include <QCoroTask>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ColonneCartesTravail;
class GrilleMachines;
class OngletEnTete;
class Cloche;
class Vide;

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
  // The job cards of the current tab, in order.
  ColonneCartesTravail* cartes() const { return cartes_; }
  QCoro::Task<> _actualiser();

private:
  QWidget* _construire(QWidget* parent, const _DonneesTaches& donnees);
  void _construireCorps();
  // Updates the chips and the body in place from the data held.
  void _actualiserVue();
  void _actualiserConges(const QList<Conge>& conges);

  Chargeur<_DonneesTaches>* chargeur_ = nullptr;
  OngletTaches onglet_ = OngletTaches::aFaire;
  QPointer<QScrollArea> defilement_;
  QPointer<QWidget> vue_;
  QPointer<Cloche> cloche_;
  QPointer<QPushButton> salut_;
  QList<OngletEnTete*> puces_;
  // The body, made once with the view.
  QHBoxLayout* centre_ = nullptr;
  QWidget* conges_ = nullptr;
  QList<std::pair<QString, QWidget*>> cartesConges_; // with what each shows
  Vide* vide_ = nullptr;
  ColonneCartesTravail* cartes_ = nullptr;
  QWidget* sectionMachines_ = nullptr;
  GrilleMachines* grille_ = nullptr;
  QString signatureMachines_;
};
