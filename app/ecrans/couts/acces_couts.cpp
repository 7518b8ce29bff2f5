#include "ecrans/couts/acces_couts.h"

#include "coquille/navigation.h"
#include "ecrans/provisoire.h"

bool peutVoirMarges(const Moi& moi)
{
  return moi.peut(QStringLiteral("voir_couts")) && moi.peut(QStringLiteral("voir_montants"));
}

void pousserRapportMarges(QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    return;
  n->pousser(new PageTenzal([](QWidget* parent) -> QWidget* {
    auto* e = new EcranProvisoire(QStringLiteral("Rapport des marges"), parent);
    e->setObjectName(QStringLiteral("EcranRapportMarges"));
    return e;
  }));
}
