// The store chooser: the page on which the work-order form ties a point of sale to a store of the
// bank. It lists the named stores, first the client's network when the client owns some, and
// closes with the chosen store and the brand-wide entry of its brand that holds measured furniture.
#pragma once

#include "api/modeles.h"
#include "outils/mobilier.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

template <typename T> class Chargeur;
class ChampRechercheMagasins;
class EnTeteBleu;
class ListeMagasins;
class OngletEnTete;
class QLabel;
class QScrollArea;

class EcranChoixMagasin : public QWidget {
  Q_OBJECT

public:
  explicit EcranChoixMagasin(std::optional<qint64> client, QWidget* parent = nullptr);

  bool reseau() const { return reseau_; }
  Chargeur<QList<MagasinResume>>* chargeur() const { return chargeur_; }
  ChampRechercheMagasins* recherche() const { return recherche_; }
  ListeMagasins* liste() const;

  // The stores with a name, in the server's order; the client's among them.
  static QList<MagasinResume> nommes(const QList<MagasinResume>& magasins);
  static QList<MagasinResume> reseauDe(const QList<MagasinResume>& magasins, std::optional<qint64> client);
  // The result of choosing a store of the loaded list; absent for an id that is not a named store.
  static std::optional<MagasinChoisi> choix(const QList<MagasinResume>& magasins, qint64 id);

  void _choisir(qint64 id);
  void _definirReseau(bool reseau);
  void _fermer();

private:
  // A store of the loaded list with its searched text, folded once per load.
  struct Entree {
    MagasinResume magasin;
    QString texte;
  };
  void _donneesChargees();
  void _actualiser();

  std::optional<qint64> client_;
  bool reseau_ = true;
  std::vector<Entree> tous_;     // the named stores
  std::vector<Entree> duReseau_; // the client's among them
  QLabel* compte_;
  ChampRechercheMagasins* recherche_;
  QScrollArea* puces_;
  OngletEnTete* puceReseau_;
  OngletEnTete* puceTous_;
  Chargeur<QList<MagasinResume>>* chargeur_;
};

// Pushes the chooser for the job's client and answers the choice; none when the page is left
// without one.
QCoro::Task<std::optional<MagasinChoisi>> choisirMagasin(QWidget* contexte, std::optional<qint64> client);
