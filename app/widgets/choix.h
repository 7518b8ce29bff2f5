// A labelled drop-down list and the on/off switch with its titled row.
#pragma once

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;

// An optional id as the value of a list entry, and back.
QVariant valeurId(std::optional<qint64> id);
std::optional<qint64> idDe(const QVariant& valeur);

// A drop-down list under its label, with an optional help line and error line. The entries are
// (value, text) pairs; `definirEntrees` keeps the list as it is when neither the entries nor the
// current value changed, so that a rebuild never closes an open list or moves its selection.
class ChampChoix : public QWidget {
  Q_OBJECT

public:
  using Entrees = std::vector<std::pair<QVariant, QString>>;

  explicit ChampChoix(const QString& libelle, bool obligatoire = false, QWidget* parent = nullptr);

  void definirEntrees(const Entrees& entrees, const QVariant& courant);
  void definirObligatoire(bool obligatoire);
  void definirAide(const QString& aide);
  void definirErreur(const QString& erreur);
  void definirActif(bool actif);

  QComboBox* liste() const { return liste_; }
  QLabel* libelle() const { return libelle_; }
  QLabel* aide() const { return aide_; }
  QLabel* erreur() const { return erreur_; }
  QVariant valeur() const;
  const Entrees& entrees() const { return entrees_; }
  // Chooses the entry of `index` as the user would.
  void choisir(int index);

Q_SIGNALS:
  // The user chose an entry.
  void choisi(const QVariant& valeur);

private:
  void _libeller();

  QString texteLibelle_;
  bool obligatoire_;
  Entrees entrees_;
  QLabel* libelle_;
  QComboBox* liste_;
  QLabel* aide_;
  QLabel* erreur_;
};

// An on/off switch drawn as a track with a knob.
class Interrupteur : public QAbstractButton {
  Q_OBJECT

public:
  explicit Interrupteur(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {44, 26}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;
};

// A title, an optional line under it and a switch at the right; a click anywhere on the row
// toggles the switch when it is enabled.
class LigneInterrupteur : public QWidget {
  Q_OBJECT

public:
  LigneInterrupteur(const QString& titre, const QString& sousTitre = {}, QWidget* parent = nullptr);

  void definirEtat(bool actif);
  void definirSousTitre(const QString& texte);
  void definirModifiable(bool modifiable);
  bool etat() const;
  Interrupteur* interrupteur() const { return interrupteur_; }
  QLabel* titre() const { return titre_; }
  QLabel* sousTitre() const { return sousTitre_; }

Q_SIGNALS:
  // The user toggled the switch; `actif` is its new state.
  void bascule(bool actif);

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override;

private:
  QLabel* titre_;
  QLabel* sousTitre_;
  Interrupteur* interrupteur_;
};
