// The "coût de revient" block of the job screen: the server's cost price, margin and suggested
// price, then the cost broken down into categories with their lines, and the forms that add or
// correct time entries and fees. It computes no figure and calls no server itself.
#pragma once

#include "api/modeles.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QVBoxLayout;

// A row of a category: the title, a grey detail under it, the amount ("coût manquant" when absent)
// and a chevron when it can be tapped.
class _LigneModifiable : public QAbstractButton {
  Q_OBJECT

public:
  _LigneModifiable(const QString& titre, const QString& detail, std::optional<double> montant,
                   std::function<void()> action, QWidget* parent = nullptr);
  QString titre() const;
  QString detail() const;
  QString montant() const;
  bool touchable() const { return static_cast<bool>(action_); }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int largeur) const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  std::function<void()> action_;
  QLabel* titre_;
  QLabel* detail_;
  QLabel* montant_;
};

// A category: a tappable header (arrow, title, total with " ▲" when incomplete) and, expanded, its
// rows or "Rien pour le moment." then its action button.
class _Categorie : public QWidget {
  Q_OBJECT

public:
  _Categorie(const QString& titre, const BilanCout& bilan, std::optional<QList<QWidget*>> lignes,
             QWidget* action, bool deplie, QWidget* parent = nullptr);
  bool deplie() const { return deplie_; }
  void basculer();
  QAbstractButton* entete() const { return entete_; }
  QString total() const;
  QList<_LigneModifiable*> lignes() const;

Q_SIGNALS:
  void bascule(bool deplie);

private:
  bool deplie_;
  QAbstractButton* entete_;
  QLabel* fleche_;
  QLabel* total_;
  QWidget* corps_;
};

// The detail of a cost line: the quantity, the unit cost, the server's detail, joined by " · ".
QString detailLigneCout(const LigneCout& ligne);
// The missing-cost texts of the blocks in order, each once.
QStringList coutsManquants(const QList<const BilanCout*>& blocs);

class SectionCoutDeRevient : public QWidget {
  Q_OBJECT

public:
  SectionCoutDeRevient(Travail travail, std::function<void(const Travail&)> maj, std::function<void()> charger,
                       QWidget* parent = nullptr);
  void definir(const Travail& travail);

  const Travail& travail() const { return travail_; }
  _Categorie* categorie(const QString& titre) const;

  // How an element's subcontracting is edited: set by the production side; answers the job the
  // server returned, or none. Without it, subcontracted rows cannot be tapped.
  using EditeurSousTraitance =
      std::function<QCoro::Task<std::optional<Travail>>(QWidget*, const Travail&, const ElementTravail&)>;
  static void definirEditeurSousTraitance(EditeurSousTraitance editeur);

  QCoro::Task<> _temps(std::optional<TempsPasse> temps);
  QCoro::Task<> _frais(std::optional<FraisDivers> frais);
  QCoro::Task<> _sousTraitance(ElementTravail element);
  QCoro::Task<> _machines();
  QCoro::Task<> _parametres();

private:
  void _construire();

  Travail travail_;
  std::function<void(const Travail&)> maj_;
  std::function<void()> charger_;
  std::map<QString, bool> deplies_; // by category title
  QVBoxLayout* colonne_;
  QPointer<QWidget> contenu_;
};
