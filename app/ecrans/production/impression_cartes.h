// The element cards of the printing station: a declared element, an element still to print (or to
// receive from the subcontractor), and the half-step number field of consumption and waste. The
// cards hold no data of their own: the station gives every value and operation, and a card is
// updated in place while its shape stays the same.
#pragma once

#include "api/modeles.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class Compteur;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class _Touchable;

// A number field with half-unit steps: "−", the text, "+".
class _Pas : public QWidget {
  Q_OBJECT

public:
  _Pas(const QString& libelle, const QString& indication, double valeur, bool actif,
       QWidget* parent = nullptr);

  // New label, hint, value and state; the text is left alone while the field has the focus.
  void definir(const QString& libelle, const QString& indication, double valeur, bool actif);
  double valeur() const { return valeur_; }
  // The value after a signed step: one decimal, halves away from zero, never below 0.
  static double apresPas(double valeur, double pas);
  // Reports the value after a signed step.
  void _pas(double pas);

  QLineEdit* champ() const { return champ_; }
  QPushButton* moins() const { return moins_; }
  QPushButton* plus() const { return plus_; }
  QLabel* libelle() const { return libelle_; }

Q_SIGNALS:
  void change(double valeur);

private:
  void _actualiser();

  QString texteLibelle_;
  QString indication_;
  double valeur_;
  bool actif_;
  QLabel* libelle_;
  QPushButton* moins_;
  QLineEdit* champ_;
  QPushButton* plus_;
};

// What the station gives the card of a declared element.
struct DonneesImprime {
  ElementTravail element;
  int position = 1;
  std::optional<QString> point;
  std::function<void()> annuler; // absent: no menu
};

class _ElementImprime : public QFrame {
  Q_OBJECT

public:
  explicit _ElementImprime(DonneesImprime donnees, QWidget* parent = nullptr);
  void definir(DonneesImprime donnees);
  static QString detail(const ElementTravail& element, const std::optional<QString>& point);

  QToolButton* boutonOptions() const { return options_; }
  QAction* actionAnnuler() const { return annulerAction_; }
  QLabel* titre() const { return titre_; }
  QLabel* etiquette() const;

private:
  DonneesImprime donnees_;
  QLabel* titre_;
  QWidget* etiquette_ = nullptr;
  QLabel* detail_;
  QToolButton* options_;
  QAction* annulerAction_;
};

// What the station gives the card of an element still to print.
struct DonneesAImprimer {
  ElementTravail element;
  int position = 1;
  std::optional<QString> point;
  bool premier = false;
  bool actif = false;
  qint64 copies = 0;
  double consommation = 0;
  double gache = 0;
  std::function<void(qint64)> compter;
  std::function<void(double)> consommer;
  std::function<void(double)> gacher;
  std::function<void()> confirmer;
  std::function<void()> changerMatiere; // absent: no link
};

class _ElementAImprimer : public QFrame {
  Q_OBJECT

public:
  explicit _ElementAImprimer(DonneesAImprimer donnees, QWidget* parent = nullptr);
  // Updates the card in place; false when its shape has to change (a new card is then built).
  bool definir(DonneesAImprimer donnees);
  static QString detail(const ElementTravail& element, const std::optional<QString>& point);
  // The confirm button's text.
  static QString texteBouton(const ElementTravail& element, qint64 copies);

  QLabel* legende() const { return legende_; }
  QLabel* titre() const { return titre_; }
  QLabel* ligneDetail() const { return detail_; }
  QPushButton* boutonConfirmer() const { return confirmer_; }
  QPushButton* boutonMatiere() const { return matiere_; }
  Compteur* compteur() const { return compteur_; }
  QCheckBox* caseImprime() const { return caseCochee_; }
  _Pas* consommation() const { return consommation_; }
  _Pas* gache() const { return gache_; }
  QLabel* ligneStock() const { return stock_; }

private:
  // What decides the card's widgets; a change asks for a new card.
  static QString _forme(const ElementTravail& element);
  void _actualiser();

  DonneesAImprimer donnees_;
  QString forme_;
  QLabel* legende_ = nullptr;
  QLabel* titre_ = nullptr;
  QLabel* detail_ = nullptr;
  QLabel* fichier_ = nullptr;
  QWidget* ligneMachine_ = nullptr;
  QLabel* pastille_ = nullptr;
  QPushButton* matiere_ = nullptr;
  Compteur* compteur_ = nullptr;
  _Touchable* ligneCase_ = nullptr;
  QCheckBox* caseCochee_ = nullptr;
  _Pas* consommation_ = nullptr;
  _Pas* gache_ = nullptr;
  QLabel* stock_ = nullptr;
  QPushButton* confirmer_ = nullptr;
};
