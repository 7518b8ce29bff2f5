// Jobs: the jobs tab, the job screen and the brief approval screen.
#pragma once

#include "ecrans/provisoire.h"
#include "ecrans/travaux/ecran_travail.h"
#include "ecrans/travaux/ecran_travaux.h"

class EcranBrief : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranBrief(qint64 travail, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Brief d’impression"), parent), travail_(travail)
  {
    setObjectName(QStringLiteral("EcranBrief"));
  }
  qint64 travail() const { return travail_; }

private:
  qint64 travail_;
};
