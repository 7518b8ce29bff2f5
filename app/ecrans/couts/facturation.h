// The billing export.
#pragma once

#include "ecrans/provisoire.h"

class EcranExportFacturation : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranExportFacturation(bool integre, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Export"), parent), integre_(integre)
  {
    setObjectName(QStringLiteral("EcranExportFacturation"));
  }
  bool integre() const { return integre_; }

private:
  bool integre_;
};
