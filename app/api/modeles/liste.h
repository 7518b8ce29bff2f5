// Jobs in lists: the job summary of lists and cards, the columns of the production board, the
// user's tasks and the dashboard.
#pragma once

#include "api/modeles/conge.h"
#include "api/modeles/machine.h"
#include "api/modeles/personne.h"
#include "api/modeles/stock.h"

// The action that waits for the user on a job.
struct ActionEnAttente {
  QString code;
  QString libelle;
};

// A job summary.
struct TravailCarte {
  qint64 id = 0;
  QString reference;
  QString titre;
  QString client; // the customer's name
  qint64 priorite = 0;
  QString statut;
  QString statut_libelle;
  std::optional<qint64> numero_etape;
  std::optional<QDateTime> date_livraison;
  bool en_retard = false;
  bool pose_requise = false;
  std::optional<QDateTime> date_pose;
  QStringList machines;
  std::optional<Personne> responsable;
  std::optional<ActionEnAttente> action;
  std::optional<double> devis_montant_ht;
  std::optional<modeles::Pause> pause;

  static TravailCarte json(const json::Valeur& v);

  // The urgency rule of a full job, on the summary's priority and step.
  bool urgent() const;
};

// One column of the production board.
struct ColonneProduction {
  QString nom;
  QString role;
  QList<TravailCarte> travaux;

  static ColonneProduction json(const json::Valeur& v);
};

// The user's tasks.
struct Taches {
  QList<TravailCarte> a_faire;
  QList<TravailCarte> en_cours;
  QList<TravailCarte> fait;
  QList<Conge> conges_a_approuver;

  static Taches json(const json::Valeur& v);
};

// The counters of the dashboard.
struct Indicateurs {
  qint64 en_cours = 0;
  qint64 en_retard = 0;
  qint64 a_approuver = 0;
  qint64 a_facturer = 0;
  qint64 devis_en_attente = 0;
  qint64 lancements_a_approuver = 0;
  qint64 briefs_a_approuver = 0;
};

// The number of jobs at one step of the flow.
struct EtapeCompte {
  qint64 numero = 0;
  QString nom;
  qint64 nombre = 0;
};

// The dashboard.
struct TableauDeBord {
  Indicateurs indicateurs;
  QList<EtapeCompte> etapes;
  QList<TravailCarte> prioritaires;
  QList<ArticleStock> alertes_stock;
  QList<Machine> machines;
  bool avecMontants = false; // the answer had a "montants" object
  std::optional<double> a_facturer_ht;
  QList<Conge> absents;
  qint64 conges_a_approuver = 0; // a number of requests here

  static TableauDeBord json(const json::Valeur& v);
};
