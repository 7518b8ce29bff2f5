// The vehicle bank.
#pragma once

#include "ecrans/provisoire.h"

// A vehicles screen that adds to its base only a title, an object name and the integre flag it was
// given.
class EcranVehicules : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranVehicules(bool integre, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Véhicules"), parent), integre_(integre)
  {
    setObjectName(QStringLiteral("EcranVehicules"));
  }
  bool integre() const { return integre_; }

private:
  bool integre_;
};
