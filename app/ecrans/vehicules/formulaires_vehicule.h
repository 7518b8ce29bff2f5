// The forms of the vehicle bank: a vehicle's sheet (a page) and one panel measurement (a dialog or
// a bottom sheet). Both close with the vehicle as the server answered it.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <optional>

class ChampNombre;
class ChampTexte;
class Formulaire;
class QPushButton;
class QVBoxLayout;
template <typename T> class BoutonsChoix;

// Creates a vehicle (none given) or changes one; closes its page with the saved `Vehicule`.
class FormulaireVehicule : public QWidget {
  Q_OBJECT

public:
  explicit FormulaireVehicule(std::optional<Vehicule> vehicule, QWidget* parent = nullptr);

  ChampTexte* champ(const QString& cle) const;
  QString categorie() const { return categorie_; }
  QString fiabilite() const { return fiabilite_; }
  QPushButton* bouton() const { return bouton_; }
  bool occupe() const { return occupe_; }

  void _choisirCategorie(const QString& code);
  void _choisirFiabilite(const QString& code);
  void _enregistrer();

private:
  QCoro::Task<> _envoyer();
  ChampTexte* _champ(const QString& cle, const QString& libelle, QWidget* parent, const QString& exemple = {},
                     int lignes = 1, bool obligatoire = false, const QString& suffixe = {});
  void _definirOccupe(bool occupe);

  std::optional<Vehicule> vehicule_;
  std::map<QString, ChampTexte*> champs_;
  QString categorie_;
  QString fiabilite_;
  BoutonsChoix<QString>* categories_ = nullptr;
  BoutonsChoix<QString>* fiabilites_ = nullptr;
  QPushButton* bouton_ = nullptr;
  bool occupe_ = false;
};

// "123,5" for 123.5, "1360" for 1360: the French number without thousands separator; empty for none.
QString nombreSaisi(std::optional<double> valeur);

// One measurement of a body panel: new (with an optional panel to start on) or existing.
class FormulaireMesure : public QWidget {
  Q_OBJECT

public:
  FormulaireMesure(Vehicule vehicule, std::optional<MesureVehicule> mesure, std::optional<QString> piece,
                   QWidget* parent = nullptr);

  QString piece() const { return piece_; }
  ChampTexte* precision() const { return precision_; }
  ChampNombre* largeur() const { return largeur_; }
  ChampNombre* hauteur() const { return hauteur_; }
  ChampTexte* remarque() const { return remarque_; }
  Formulaire* formulaire() const { return formulaire_; }

  void _choisirPiece(const QString& code);
  void _enregistrer();
  void _supprimer();

private:
  using Action = std::function<QCoro::Task<Vehicule>()>;
  QCoro::Task<> _executer(Action action);
  QCoro::Task<> _confirmerSuppression();
  void _construirePrecision(const QString& texte);
  void _definirOccupe(bool occupe);

  Vehicule vehicule_;
  std::optional<MesureVehicule> mesure_;
  QString piece_;
  Formulaire* formulaire_ = nullptr;
  BoutonsChoix<QString>* pieces_ = nullptr;
  QWidget* placePrecision_ = nullptr;
  ChampTexte* precision_ = nullptr;
  ChampNombre* largeur_ = nullptr;
  ChampNombre* hauteur_ = nullptr;
  ChampTexte* remarque_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};
