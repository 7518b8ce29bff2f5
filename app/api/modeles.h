// TEMPORARY stand-in until the models land.
#pragma once
#include "api/json.h"
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
struct Moi {
  qint64 id = 0;
  QString username, nom, prenom, roleCode, roleNom;
  bool est_direction = false;
  QSet<QString> droits;
  bool doit_changer_mot_de_passe = false;
  qint64 notifications_non_lues = 0;
  QString source;
  bool peut(const QString& code) const { return droits.contains(code); }
  static Moi json(const json::Valeur& v)
  {
    Moi m;
    m.id = v["id"].entier();
    m.username = v["username"].texte();
    m.nom = v["nom"].estNul() ? m.username : v["nom"].texteForme();
    m.prenom = v["first_name"].texteForme();
    m.roleNom = v["role"]["nom"].texte();
    m.est_direction = v["est_direction"].booleen();
    for (auto& d : v["droits"].elements()) m.droits.insert(d.texteForme());
    m.doit_changer_mot_de_passe = v["doit_changer_mot_de_passe"].booleen();
    m.notifications_non_lues = v["notifications_non_lues"].entier();
    return m;
  }
};
struct NotificationTenzal {
  qint64 id = 0;
  QString evenement, titre, texte;
  std::optional<qint64> travail;
  std::optional<QString> travail_reference, cibleType;
  std::optional<qint64> cibleId;
  std::optional<QDateTime> cree_le;
  bool lue = false;
};
