// The login screen and the password change screen.
#pragma once

#include "ecrans/provisoire.h"

// Each screen passes its title to the shared base and sets an object name by which it can be
// found; the password screen also records whether the change is mandatory.
class Session;

class EcranConnexion : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranConnexion(Session& session, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Connexion"), parent), session_(session)
  {
    setObjectName(QStringLiteral("EcranConnexion"));
  }

private:
  // Held by reference and not owned: the session must outlive the screen.
  Session& session_;
};

class EcranMotDePasse : public EcranProvisoire {
  Q_OBJECT
public:
  EcranMotDePasse(Session& session, bool obligatoire, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Mot de passe"), parent), session_(session), obligatoire_(obligatoire)
  {
    setObjectName(QStringLiteral("EcranMotDePasse"));
  }
  bool obligatoire() const { return obligatoire_; }

private:
  Session& session_;
  bool obligatoire_;
};
