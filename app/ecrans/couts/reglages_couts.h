// The cost settings of the administration: the hourly cost of each role, the standard minutes per
// m² of each step, the sale coefficients and, for those who see costs, the machine costs per m².
#pragma once

#include "api/modeles.h"
#include "ecrans/couts/couts_machines.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

template <typename T> class Chargeur;
class ChampNombre;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace reglages_couts {

// (code, label) of the job types, in display order.
const std::vector<std::pair<QString, QString>>& typesTravail();
// (code, label) of the steps with a standard time, in display order.
const std::vector<std::pair<QString, QString>>& etapesStandard();

// A stored setting as a number: a JSON number, or a text that reads as one; none otherwise.
std::optional<double> nombre(const json::Ecrit* valeur);
// The text that pre-fills an input: decimal comma, no grouping, `decimales` at most (trailing
// zeros dropped), or the shortest exact writing when `decimales` is negative; empty for none.
QString saisie(std::optional<double> valeur, int decimales);

} // namespace reglages_couts

// What one load brings: the roles in the server's order, then the settings object.
struct DonneesReglagesCouts {
  QList<RoleAdmin> roles;
  Parametres parametres;
};

class ReglagesCouts : public QWidget {
  Q_OBJECT

public:
  explicit ReglagesCouts(QWidget* parent = nullptr);

  Chargeur<DonneesReglagesCouts>* chargeur() const { return chargeur_; }
  // True once a load has succeeded: only then can the settings be saved.
  bool charge() const;
  bool enregistrement() const { return enregistrement_; }
  ChampNombre* taux(qint64 role) const;
  ChampNombre* coefficientDefaut() const { return coefficientDefaut_; }
  ChampNombre* coefficient(const QString& type) const;
  ChampNombre* tempsStandard(const QString& etape) const;
  // Null for a user without the right to see costs.
  CoutsMachines* machines() const { return machines_; }
  QPushButton* boutonEnregistrer() const { return enregistrer_; }

  QCoro::Task<> _enregistrer();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  struct _Envoi;

  QWidget* _construire(QWidget* parent, const DonneesReglagesCouts& donnees);
  void _actualiser(const DonneesReglagesCouts& donnees);
  void _placer();
  // Every input read before anything is sent; throws an ErreurSaisie on the first unreadable one.
  _Envoi _lire(const DonneesReglagesCouts& donnees);

  Chargeur<DonneesReglagesCouts>* chargeur_ = nullptr;
  std::map<qint64, ChampNombre*> taux_;
  std::optional<QList<qint64>> idsRoles_; // the roles the rate fields were made for, in order
  QPointer<QWidget> champsRoles_;
  QPointer<QVBoxLayout> colonneRoles_;
  ChampNombre* coefficientDefaut_ = nullptr;
  std::map<QString, ChampNombre*> coefficients_;
  std::map<QString, ChampNombre*> temps_;
  QPointer<CoutsMachines> machines_;
  QPointer<QPushButton> enregistrer_;
  QPointer<QVBoxLayout> colonne_;
  bool enregistrement_ = false;
};
