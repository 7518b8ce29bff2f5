// Staff leave: the leave request with its half-day rules, the jobs it affects, its history, the
// yearly balances and their corrections, the server's day count and the monthly planning.
#pragma once

#include "api/modeles/personne.h"

// A job in which the person on leave has a task during the leave.
struct TravailConcerne {
  qint64 id = 0;
  QString reference;
  QString titre;
  QString quoi; // "pose" for an installation, else a delivery
  QString quand;
  QString role;

  static TravailConcerne json(const json::Valeur& v);
};

// One change of a leave.
struct ModificationConge {
  std::optional<QDateTime> le;
  QString par;
  QString avant;

  static ModificationConge json(const json::Valeur& v);
};

// One leave request.
struct Conge {
  qint64 id = 0;
  std::optional<Personne> personne;
  std::optional<QString> type; // "conge_paye", "maladie", "exceptionnel", "sans_solde"
  std::optional<QString> type_libelle;
  std::optional<QDateTime> debut; // first day, local midnight
  std::optional<QDateTime> fin;   // last day, local midnight
  bool debut_apres_midi = false;
  bool fin_midi = false;
  QString periode;
  double jours = 0;
  QString motif;
  QString statut; // "en_attente", "approuve", "refuse", "annule"
  QString statut_libelle;
  std::optional<Personne> decide_par;
  QString reponse;
  std::optional<Personne> annule_par;
  QString motif_annulation;
  bool peut_annuler = false;
  bool peut_modifier = false;
  QList<ModificationConge> modifications;
  QList<TravailConcerne> travaux_concernes;
  modeles::Carte<std::optional<double>> solde_apres; // year -> days left, absent while not set
  QList<Conge> collegues_absents;

  static Conge json(const json::Valeur& v);

  bool approuve() const;
  bool enAttente() const;
  // Whether the leave covers the half-day of that moment (the afternoon from 13:00).
  bool couvre(const QDateTime& moment) const;
  // Whether the leave touches the calendar day of that moment.
  bool touche(const QDateTime& moment) const;
};

// One correction of a leave balance.
struct CorrectionConges {
  double jours = 0;
  QString motif;
  std::optional<Personne> par;
  std::optional<QDateTime> le;

  static CorrectionConges json(const json::Valeur& v);
};

// One person's leave balance for one year.
struct SoldeConges {
  std::optional<Personne> personne;
  qint64 annee = 0;
  std::optional<double> droit;
  double corrections = 0;
  double approuves = 0;
  double en_attente = 0;
  double restant = 0;
  std::optional<qint64> droit_regle_en;
  QList<CorrectionConges> corrections_detail;
  QList<Conge> conges;

  static SoldeConges json(const json::Valeur& v);
};

// The server's day count of a period being typed.
struct DecompteConge {
  QString texte;
  QString erreur;

  static DecompteConge json(const json::Valeur& v);
};

// One day of the planning.
struct JourPlanning {
  QDateTime date;
  QString ferie; // the holiday's name, empty on an ordinary day
  bool travaille = false;
};

// One person of the planning and the name of the person's role.
struct PersonnePlanning {
  Personne personne;
  QString role_nom;
};

// One month of the leave planning.
struct PlanningConges {
  QList<JourPlanning> jours;
  QList<PersonnePlanning> personnes;
  QList<Conge> conges;

  static PlanningConges json(const json::Valeur& v);
};
