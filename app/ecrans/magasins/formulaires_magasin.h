// The forms of the store bank: a store's sheet (a page) and one piece of furniture (a dialog or a
// bottom sheet). Both close with the store as the server answered it.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <optional>

class ChampChoix;
class ChampNombre;
class ChampTexte;
class Formulaire;
class QPushButton;
template <typename T> class BoutonsChoix;

// The 24 governorates, in the order they are offered.
const QStringList& gouvernorats();

// Creates a store (none given) or changes one; closes its page with the saved `Magasin`.
class FormulaireMagasin : public QWidget {
  Q_OBJECT

public:
  FormulaireMagasin(std::optional<Magasin> magasin, QStringList enseignes, QWidget* parent = nullptr);

  ChampTexte* champ(const QString& cle) const;
  ChampTexte* position() const { return position_; }
  ChampChoix* client() const { return client_; }
  ChampChoix* gouvernorat() const { return gouvernorat_; }
  BoutonsChoix<QString>* choixEnseignes() const { return enseignes_; }
  QString format() const { return format_; }
  std::optional<qint64> clientChoisi() const { return clientChoisi_; }
  QPushButton* bouton() const { return bouton_; }

  void _choisirFormat(const QString& code);
  void _choisirEnseigne(const QString& enseigne);
  void _choisirClient(std::optional<qint64> client);
  void _enregistrer();

private:
  QCoro::Task<> _chargerClients();
  QCoro::Task<> _envoyer(json::Ecrit corps);
  ChampTexte* _champ(const QString& cle, const QString& libelle, QWidget* parent, const QString& exemple = {},
                     int lignes = 1, bool obligatoire = false);
  void _entreesClients();

  std::optional<Magasin> magasin_;
  QStringList suggestions_;
  std::map<QString, ChampTexte*> champs_;
  ChampTexte* position_ = nullptr;
  BoutonsChoix<QString>* enseignes_ = nullptr;
  BoutonsChoix<QString>* formats_ = nullptr;
  ChampChoix* client_ = nullptr;
  ChampChoix* gouvernorat_ = nullptr;
  QPushButton* bouton_ = nullptr;
  QString format_;
  QString gouvernoratChoisi_;
  std::optional<qint64> clientChoisi_;
  std::optional<QList<Client>> clients_;
  bool occupe_ = false;
};

// One piece of a store's furniture: new (of a type) or existing.
class FormulaireMobilier : public QWidget {
  Q_OBJECT

public:
  FormulaireMobilier(Magasin magasin, std::optional<MobilierMagasin> mobilier, std::optional<QString> type,
                     QWidget* parent = nullptr);

  QString type() const { return type_; }
  ChampTexte* nom() const { return nom_; }
  ChampNombre* quantite() const { return quantite_; }
  ChampTexte* remarque() const { return remarque_; }
  // The field of a dimension key of the current type; null for a key it does not show.
  ChampNombre* cote(const QString& cle) const;
  Formulaire* formulaire() const { return formulaire_; }

  void _choisirType(const QString& type);
  void _enregistrer();
  void _supprimer();

private:
  using Action = std::function<QCoro::Task<Magasin>()>;
  QCoro::Task<> _executer(Action action);
  QCoro::Task<> _confirmerSuppression();
  void _construireCotes();
  void _definirOccupe(bool occupe);

  Magasin magasin_;
  std::optional<MobilierMagasin> mobilier_;
  QString type_;
  std::map<QString, QString> cotes_; // the text of every key, kept across type changes
  std::map<QString, ChampNombre*> champsCotes_;
  Formulaire* formulaire_ = nullptr;
  BoutonsChoix<QString>* types_ = nullptr;
  ChampTexte* nom_ = nullptr;
  ChampNombre* quantite_ = nullptr;
  QWidget* placeCotes_ = nullptr;
  ChampTexte* remarque_ = nullptr;
  QPushButton* supprimer_ = nullptr;
};
