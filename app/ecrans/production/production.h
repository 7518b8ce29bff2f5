// Production stations: dashboard, tasks, printing, installation and machines.
#pragma once

#include "ecrans/production/machines.h"
#include "ecrans/production/pose.h"
#include "ecrans/production/tableau_de_bord.h"
#include "ecrans/production/taches.h"
#include "ecrans/provisoire.h"

class EcranImpression : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranImpression(qint64 travail, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Impression"), parent), travail_(travail)
  {
    setObjectName(QStringLiteral("EcranImpression"));
  }
  qint64 travail() const { return travail_; }

private:
  qint64 travail_;
};
