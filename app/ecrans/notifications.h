// The notifications screen.
#pragma once

#include "ecrans/provisoire.h"

// Gives the provisional screen its "Notifications" title and an object name to find it by.
class EcranNotifications : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranNotifications(QWidget* parent = nullptr) : EcranProvisoire(QStringLiteral("Notifications"), parent)
  {
    setObjectName(QStringLiteral("EcranNotifications"));
  }
};
