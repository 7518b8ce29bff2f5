// The logged-in user with the rights the server grants, the user's notifications, and the
// published builds of the application.
#pragma once

#include "api/modeles/lecture.h"

#include <QByteArray>

// The logged-in user.
struct Moi {
  qint64 id = 0;
  QString username;
  QString nom;    // "nom", else "username"
  QString prenom; // "first_name" trimmed, else the first word of `nom`
  QString roleCode;
  QString roleNom;
  bool est_direction = false; // the management flag; no right code implies it
  QSet<QString> droits;
  bool doit_changer_mot_de_passe = false;
  qint64 notifications_non_lues = 0;
  // The user object's JSON text exactly as the server sent it, for the secure store; empty when
  // the user was read from a value rather than from the answer's text.
  QString source;

  static Moi json(const json::Valeur& v);
  // Reads the user from an answer's text and keeps its JSON text as it came: the whole text, or
  // the value of one key of it (the "utilisateur" of the login answer). Fails unless that text is
  // a JSON object that reads as a user.
  static Moi json(const QByteArray& texte, std::string_view cle = {});

  // Whether the server granted that right code (exact comparison).
  bool peut(const QString& code) const;
};

// One notification of the current user.
struct NotificationTenzal {
  qint64 id = 0;
  QString evenement;
  QString titre;
  QString texte;
  std::optional<qint64> travail;
  std::optional<QString> travail_reference;
  std::optional<QString> cibleType; // "travail", "article", "machine", "conge"
  std::optional<qint64> cibleId;
  std::optional<QDateTime> cree_le;
  bool lue = false;

  static NotificationTenzal json(const json::Valeur& v);
};

// The published application builds.
struct VersionPubliee {
  qint64 build = 0;
  modeles::Carte<qint64> plateformes;

  static VersionPubliee json(const json::Valeur& v);

  // The build published for that platform; the general build for "android" only; else absent.
  std::optional<qint64> buildPour(QStringView plateforme) const;
};
