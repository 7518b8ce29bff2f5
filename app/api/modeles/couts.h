// Costs: a job's cost breakdown with its blocks, lines, fees and time entries, the reference costs
// of the estimate, the margin report and the billing-export rows.
#pragma once

#include "api/modeles/personne.h"

// One line of a cost block.
struct LigneCout {
  QString libelle;
  QString detail;
  double quantite = 0;
  QString unite;
  std::optional<double> cout_unitaire;
  std::optional<double> montant;

  static LigneCout json(const json::Valeur& v);
};

// One cost block.
struct BilanCout {
  QList<LigneCout> lignes;
  double total = 0;
  bool complet = true;
  QStringList sans_cout; // what still lacks a cost, ready to show

  // Any value: anything that is not an object gives the shared empty block.
  static BilanCout json(const json::Valeur& v);
  // No lines, total 0, complete, nothing missing; made once.
  static const BilanCout& vide();
};

// An estimated and an actual block.
struct PaireBilans {
  BilanCout estime;
  BilanCout reel;
};

// A miscellaneous fee of a job.
struct FraisDivers {
  qint64 id = 0;
  QString libelle;
  double montant_ht = 0;

  static FraisDivers json(const json::Valeur& v);
};

// A time entry.
struct TempsPasse {
  qint64 id = 0;
  QString etape; // "infographie", "impression", "finition", "pose", "autre"
  QString etape_libelle;
  std::optional<Personne> personne_detail;
  std::optional<QString> role; // the role's name
  qint64 minutes = 0;
  bool source = false; // measured by the system ("mesure"), not entered by hand
  QString note;

  static TempsPasse json(const json::Valeur& v);
};

// A cost price and whether it is complete.
struct PrixRevient {
  double montant = 0;
  bool complet = true;
};

// The estimated and actual cost prices, and which one is retained.
struct TotalCouts {
  PrixRevient estime;
  PrixRevient reel;
  QString retenu; // "estime" or "reel"
};

// The suggested selling price.
struct PrixConseille {
  double montant = 0;
  double coefficient = 1;
  double revient = 0;
  double taux_marge = 0;
  bool complet = true;
};

// The margin of a job.
struct MargeTravail {
  double prix_ht = 0;
  QString base; // "facture", else the quote
  QString cout; // "reel", else the estimate
  double montant = 0;
  double taux = 0;
  bool complet = true;
};

// The cost breakdown of one job.
struct CoutsTravail {
  PaireBilans matieres;
  PaireBilans impression;
  BilanCout main_oeuvre;
  BilanCout main_oeuvre_prevue;
  std::optional<PrixConseille> prix_conseille;
  BilanCout sous_traitance;
  BilanCout frais;
  TotalCouts total;
  QList<TempsPasse> temps;
  QList<FraisDivers> frais_divers;
  std::optional<MargeTravail> marge;

  static CoutsTravail json(const json::Valeur& v);

  bool reel() const; // the actual cost price is the one retained
};

// Planned labour: an amount and whether every step had its rate.
struct MainOeuvre {
  double montant = 0;
  bool complet = false;
};

// The reference costs of the estimate.
struct ReferencesCouts {
  std::optional<double> coefficient_vente;
  modeles::CarteNombres coefficients_vente; // by job type code
  modeles::CarteNombres temps_standard_m2;  // minutes per m² by step code
  modeles::CarteNombres taux_horaires;      // DT per hour by step code

  static ReferencesCouts json(const json::Valeur& v);

  // The sale coefficient of a job type, else the default one; absent when neither is given.
  std::optional<double> coefficient(QStringView typeTravail) const;
  // Planned labour from the standard times. An empty map gives (0, incomplete).
  MainOeuvre mainOeuvrePrevue(bool avecPose, double surface, double surfaceImprimee) const;
};

// One group of the margin report (a month, a customer, a job type, or the totals).
struct GroupeMarge {
  QString libelle;
  qint64 nombre = 0;
  double chiffre_affaires = 0;
  double prix_revient = 0;
  double marge = 0;
  std::optional<double> taux;
  qint64 incomplets = 0;

  static GroupeMarge json(const json::Valeur& v);
};

// One invoiced job of the margin report.
struct TravailMarge {
  qint64 id = 0;
  QString reference;
  QString titre;
  QString client;
  QString type_libelle;
  std::optional<QDateTime> facture_date;
  std::optional<double> chiffre_affaires;
  double prix_revient = 0;
  double marge = 0;
  std::optional<double> taux;
  bool complet = true;

  static TravailMarge json(const json::Valeur& v);
};

// The margin report of a period.
struct RapportMarges {
  GroupeMarge totaux;
  QList<GroupeMarge> par_mois;
  QList<GroupeMarge> par_client;
  QList<GroupeMarge> par_type;
  QList<TravailMarge> travaux;

  static RapportMarges json(const json::Valeur& v);
};

// A job of the billing export.
struct TravailAFacturer {
  qint64 id = 0;
  QString reference;
  QString titre;
  QString client;
  QString statut;
  QString statut_libelle;
  std::optional<QDateTime> date; // the delivery date when delivered
  bool livre = false;
  QString devis_numero;
  std::optional<double> devis_montant_ht;
  QString facture_numero;
  std::optional<double> facture_montant_ht;
  std::optional<QDateTime> exporte_facturation_le;
  std::optional<Personne> exporte_facturation_par;

  static TravailAFacturer json(const json::Valeur& v);
};
