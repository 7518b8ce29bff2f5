// Administration.
#pragma once

#include "ecrans/provisoire.h"

enum class VueAdmin { utilisateurs, droits, notifications, couts, appareils, entreprise };

class EcranAdministration : public EcranProvisoire {
  Q_OBJECT
public:
  EcranAdministration(bool integre, VueAdmin vue, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Administration"), parent), integre_(integre), vue_(vue)
  {
    setObjectName(QStringLiteral("EcranAdministration"));
  }
  bool integre() const { return integre_; }
  VueAdmin vue() const { return vue_; }

private:
  bool integre_;
  VueAdmin vue_;
};
