// The store bank.
#pragma once

#include "ecrans/provisoire.h"

class EcranMagasins : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranMagasins(bool integre, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Magasins"), parent), integre_(integre)
  {
    setObjectName(QStringLiteral("EcranMagasins"));
  }
  bool integre() const { return integre_; }

private:
  bool integre_;
};
