/*
 * Tests the two rights that margins require together, and opens the margin report as a new page.
 */
#include "ecrans/couts/acces_couts.h"

#include "socle/navigation.h"
#include "ecrans/couts/rapport_marges.h"

bool peutVoirMarges(const Moi& moi)
{
  return moi.peut(QStringLiteral("voir_couts")) && moi.peut(QStringLiteral("voir_montants"));
}

void pousserRapportMarges(QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  // Without a navigator for this context, nothing is opened.
  if (!n)
    return;
  n->pousser(new PageTenzal(
      [](QWidget* parent) -> QWidget* { return new EcranRapportMarges(std::nullopt, parent); }));
}
