// Administration: user accounts, roles, the catalogue of right and event codes, signed-in
// devices, and the company settings.
#pragma once

#include "api/modeles/personne.h"

// An account as the administration lists it.
struct UtilisateurAdmin {
  qint64 id = 0;
  QString username;
  QString first_name;
  QString last_name;
  QString nom;
  QString initiales;
  QString telephone;
  std::optional<qint64> role; // the role's id
  bool is_active = true;
  bool doit_changer_mot_de_passe = false;
  std::optional<QDateTime> derniere_activite;

  static UtilisateurAdmin json(const json::Valeur& v);
};

// A role.
struct RoleAdmin {
  qint64 id = 0;
  QString nom;
  QString description;
  bool tous_les_droits = false;
  QSet<QString> droits;
  QSet<QString> notifications; // event codes the role is notified of
  // The same codes in the order received, each once.
  QStringList listeDroits;
  QStringList listeNotifications;
  qint64 nb_utilisateurs = 0;
  std::optional<double> taux_horaire;

  static RoleAdmin json(const json::Valeur& v);
};

// One code the server knows, with its label.
struct EntreeCatalogue {
  QString code;
  QString libelle;
};

// The right and event codes of the server.
struct Catalogue {
  QList<EntreeCatalogue> droits;
  QList<EntreeCatalogue> evenements;

  static Catalogue json(const json::Valeur& v);
};

// A signed-in device.
struct AppareilConnecte {
  qint64 id = 0;
  std::optional<Personne> utilisateur;
  QString nom;
  QString plateforme; // "android", "windows", "macos", or another code
  std::optional<QDateTime> cree_le;
  std::optional<QDateTime> derniere_activite;
  bool push = false;

  static AppareilConnecte json(const json::Valeur& v);
};

// The company settings: a copy of the whole settings object, in the answer's order.
struct Parametres {
  json::Ecrit valeurs;

  static Parametres json(const json::Valeur& v);

  // The text form of the value under that key; empty when absent or null.
  QString texte(const QString& cle) const;
  // An "HH:MM" time as (hour, minute), without range checks; absent when it does not read.
  std::optional<std::pair<qint64, qint64>> heure(const QString& cle) const;
  // The public holidays of "jours_feries", in order, those that do not read left out. Fails when
  // "jours_feries" is not a list.
  QList<QDateTime> joursFeries() const;
};
