// What other screens need of the costs area: who may see margins or prepare billing, and the
// margin report's page.
#pragma once

#include "api/modeles.h"
#include "ecrans/couts/export_facturation.h" // peutPreparerFacturation

class QWidget;

// Rights "voir_couts" and "voir_montants".
bool peutVoirMarges(const Moi& moi);
// Pushes the margin report on the navigator of `contexte`.
void pousserRapportMarges(QWidget* contexte);
