// The printing machines: their page, the two-column grid of cards shared with the tasks tab and
// the dashboard, the state sheet and the inks sheet.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"
#include "widgets/chargeur.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class Tenzal;

namespace machines {
// The presentation of a state; any value other than "panne" and "maintenance" is operational.
struct PresentationEtat {
  QString carte;  // "opérationnelle"
  QString choix;  // "Opérationnelle"
  QRgb couleur;
};
PresentationEtat presentation(const QString& statut);
// The inks and parts of one machine among the stock articles, in code-unit order of designation.
QList<ArticleStock> encresDe(const QList<ArticleStock>& articles, qint64 machine);
// The speed as the sheet shows it first: `Format::nombre` without any white space, empty for none.
QString vitesseInitiale(std::optional<double> vitesse);
inline const QString vitesseInvalide = QStringLiteral("Indiquez la vitesse en m² par heure (ex. 45).");
} // namespace machines

// Opens the state sheet of a machine (a bottom sheet on every size); true when a state was saved.
QCoro::Task<bool> changerEtatMachine(QWidget* contexte, Machine machine);
// Opens the inks sheet of a machine; completes when it has closed.
QCoro::Task<void> afficherEncresMachine(QWidget* contexte, Machine machine);

// A box that reacts to a click or Space/Enter when it is tappable.
class _Touchable : public QFrame {
  Q_OBJECT
public:
  explicit _Touchable(QWidget* parent = nullptr);
  void definirTouchable(bool oui);
  bool touchable() const { return touchable_; }

Q_SIGNALS:
  void touche();

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override;
  void keyPressEvent(QKeyEvent* evenement) override;

private:
  bool touchable_ = false;
};

// One machine card: its name, state, note, queue and the inks button.
class _CarteMachine : public _Touchable {
  Q_OBJECT
public:
  _CarteMachine(const Machine& machine, bool tap, bool encres, QWidget* parent = nullptr);
  const Machine& machine() const { return machine_; }
  QPushButton* boutonEncres() const { return encres_; }

Q_SIGNALS:
  void encres();

private:
  Machine machine_;
  QPushButton* encres_ = nullptr;
};

// The machine cards, two per row, 8 px apart. A saved state runs the reload action.
class GrilleMachines : public QWidget {
  Q_OBJECT
public:
  using Recharger = std::function<QCoro::Task<>()>;
  GrilleMachines(QList<Machine> machines, Recharger recharger, QWidget* parent = nullptr);
  void definirMachines(QList<Machine> machines);
  QList<_CarteMachine*> cartes() const { return cartes_; }

private:
  QCoro::Task<> _changer(Machine machine);
  QGridLayout* grille_;
  QList<_CarteMachine*> cartes_;
  Recharger recharger_;
};

// One choice row of the state sheet.
class _Choix : public QAbstractButton {
  Q_OBJECT
public:
  _Choix(const QString& libelle, QRgb couleur, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* evenement) override;

private:
  QLabel* coche_;
};

// The state sheet: three states, the note away from "ok", the speed.
class _FeuilleEtat : public Formulaire {
  Q_OBJECT
public:
  _FeuilleEtat(Machine machine, Tenzal* tenzal, QWidget* parent = nullptr);
  const QString& statut() const { return statut_; }
  void choisir(const QString& statut);
  ChampTexte* note() const { return note_; }
  ChampTexte* vitesse() const { return vitesse_; }
  QLabel* compteur() const { return compteur_; }
  _Choix* choix(const QString& statut) const;
  QCoro::Task<> _enregistrer();

private:
  void _actualiser();
  Machine machine_;
  Tenzal* tenzal_;
  QString statut_;
  QList<std::pair<QString, _Choix*>> choix_;
  ChampTexte* note_ = nullptr;
  QLabel* compteur_ = nullptr;
  ChampTexte* vitesse_ = nullptr;
};

// The inks sheet: the machine's inks and parts; a tap starts a put-on-machine entry.
class _FeuilleEncres : public QWidget {
  Q_OBJECT
public:
  _FeuilleEncres(Machine machine, Tenzal* tenzal, QWidget* parent = nullptr);
  QCoro::Task<> _charger();
  QCoro::Task<> _mettre(ArticleStock article);
  // The rows shown, in order (empty while loading).
  QList<_Touchable*> lignes() const;

private:
  Machine machine_;
  Tenzal* tenzal_;
  std::uint64_t generation_ = 0;
  QVBoxLayout* zone_;
  QWidget* contenu_ = nullptr;
};

// The machines page: a loader of the machines, without listener.
class EcranMachines : public QWidget {
  Q_OBJECT
public:
  explicit EcranMachines(QWidget* parent = nullptr);
  ChargeurBase* chargeur() const { return chargeur_; }

private:
  Chargeur<QList<Machine>>* chargeur_;
};
