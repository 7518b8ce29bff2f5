// The pieces of a job: elements, material needs, points of sale and delivery notes.
#pragma once

#include "api/modeles/magasin.h"
#include "api/modeles/personne.h"
#include "api/modeles/stock.h"

// One element of a job: a piece to print or have made.
struct ElementTravail {
  qint64 id = 0;
  QString designation;
  std::optional<double> largeur_cm;
  std::optional<double> hauteur_cm;
  qint64 quantite = 1;
  std::optional<qint64> machine;
  std::optional<QString> machine_nom_court; // "machine_detail"."nom_court"
  std::optional<ArticleCourt> matiere_detail;
  std::optional<ArticleCourt> plaque_detail;
  QStringList finitions;
  QString fichier;
  QString notes;
  std::optional<double> besoin_matiere;
  std::optional<double> plaques_estimees; // "plaques_estimees", else "besoin_plaques"
  qint64 exemplaires_imprimes = 0;
  std::optional<QDateTime> imprime_le;
  std::optional<Personne> imprime_par;
  std::optional<double> consommation;
  std::optional<double> gache;
  std::optional<qint64> point_de_vente;
  bool machine_imposee = false;
  std::optional<qint64> type_matiere;
  bool sans_impression = false;
  std::optional<qint64> type_plaque;
  std::optional<double> epaisseur_plaque_mm;
  bool ajoute_a_l_impression = false;
  bool sous_traitee = false;
  QStringList finitions_sous_traitees;
  std::optional<qint64> sous_traitant;
  QString sous_traitant_nom;
  std::optional<double> cout_sous_traitance_ht;

  static ElementTravail json(const json::Valeur& v);

  bool impressionCommencee() const;
  bool estSousTraite() const;
};

// One material need of a job.
struct BesoinMatiere {
  ArticleCourt article;
  double quantite = 0;
  bool suffisant = false;

  static BesoinMatiere json(const json::Valeur& v);
};

// One point of sale of a job, tied to a store of the bank, with its brief decision.
struct PointDeVente {
  qint64 id = 0;
  QString nom;
  std::optional<MagasinCourt> magasin_detail;
  QString adresse;
  QString contact;
  QString brief_decision; // "en_attente", "approuve", "a_corriger"
  QString brief_motif;
  std::optional<Personne> brief_decide_par;
  std::optional<QDateTime> brief_decide_le;

  static PointDeVente json(const json::Valeur& v);

  bool briefApprouve() const;
  bool briefEnAttente() const; // neither approved nor sent back
};

// A delivery note.
struct BonLivraison {
  qint64 id = 0;
  QString numero;
  QString contenu; // "elements" or "bloc"
  QString designation;
  qint64 quantite = 1;
  QList<qint64> points_de_vente;
  QString client_nom;
  QString client_matricule_fiscal;
  QString adresse_livraison;
  std::optional<QDateTime> date_du;
  std::optional<QDateTime> date_au;
  QString dates;
  QString livreur;
  QString immatriculation;
  QString observations;
  QString url;
  QString nom_fichier;

  static BonLivraison json(const json::Valeur& v);

  bool enBloc() const;
};
