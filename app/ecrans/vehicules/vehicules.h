// The vehicle bank.
#pragma once

#include "ecrans/provisoire.h"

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

namespace vehicules {
// The folding of the searches: lower case, and the accented letters à â ä á, é è ê ë, î ï í,
// ô ö ò ó, ù û ü ú, ç and ñ to their plain letter; every other character kept.
QString normaliser(const QString& texte);
} // namespace vehicules
