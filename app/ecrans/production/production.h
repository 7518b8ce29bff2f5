// Production stations: dashboard, tasks, printing, installation and machines.
#pragma once

#include "ecrans/production/impression.h"
#include "ecrans/production/machines.h"
#include "ecrans/production/tableau_de_bord.h"
#include "ecrans/production/taches.h"
#include "ecrans/provisoire.h"

class EcranPose : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranPose(qint64 travail, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Pose"), parent), travail_(travail)
  {
    setObjectName(QStringLiteral("EcranPose"));
  }
  qint64 travail() const { return travail_; }

private:
  qint64 travail_;
};
