// The vehicle bank: vehicle templates with their measured panels and stored files, and the list
// entries. The stored file record is shared with the store bank.
#pragma once

#include "api/modeles/personne.h"

// A stored file of a vehicle or a store.
struct FichierVehicule {
  qint64 id = 0;
  QString type; // "photo" or "gabarit"
  QString type_libelle;
  QString nom;
  QString nom_fichier;
  bool est_image = false;
  QString url;

  static FichierVehicule json(const json::Valeur& v);
};

// One measured panel of a vehicle.
struct MesureVehicule {
  qint64 id = 0;
  QString piece;
  QString piece_libelle;
  QString precision;
  double largeur_cm = 0;
  double hauteur_cm = 0;
  QString remarque;
  std::optional<Personne> mesure_par;
  std::optional<QDateTime> mesure_le;

  static MesureVehicule json(const json::Valeur& v);

  bool autrePiece() const; // a panel named by its precision
};

// A vehicle template of the bank.
struct Vehicule {
  qint64 id = 0;
  QString categorie;
  QString fiabilite;
  QString fiabilite_libelle;
  modeles::Carte<QString> textes; // every key of clesTextes(), in order
  QList<MesureVehicule> mesures;
  QList<FichierVehicule> fichiers;
  std::optional<Personne> cree_par;
  std::optional<QDateTime> cree_le;
  std::optional<Personne> modifie_par;
  std::optional<QDateTime> modifie_le;

  static Vehicule json(const json::Valeur& v);
  // The twelve keys of the text map.
  static const QList<const char*>& clesTextes();

  QString texte(QStringView cle) const; // empty for a key that is not one of the twelve
  QString marque() const;
  QString modele() const;
  QString generation() const;
  QString annees() const;
  QString carrosserie() const;
  QString version() const;
  QString jumeaux() const;
  QString remarques() const;
  QStringList sources() const;
  QString nom() const; // make, model and generation, the empty ones left out
};

// A vehicle in the bank's list.
struct VehiculeResume {
  qint64 id = 0;
  QString categorie;
  QString marque;
  QString modele;
  QString generation;
  QString annees;
  QString carrosserie;
  QString version;
  QString jumeaux;
  qint64 nb_mesures = 0;
  qint64 nb_fichiers = 0;

  static VehiculeResume json(const json::Valeur& v);

  QString nom() const; // model and generation (the list groups by make)
};
