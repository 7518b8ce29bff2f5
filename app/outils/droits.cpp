/*
 * Answers each permission question by combining named rights through Moi::peut, so that screens
 * need not repeat the names.
 */
#include "outils/droits.h"

#include "api/modeles.h"

bool peutVoirMarges(const Moi& moi)
{
  return moi.peut(QStringLiteral("voir_couts")) && moi.peut(QStringLiteral("voir_montants"));
}

bool peutPreparerFacturation(const Moi& moi)
{
  return moi.peut(QStringLiteral("marquer_facture"));
}

bool peutMettreEnMachine(const Moi& moi)
{
  return moi.peut(QStringLiteral("imprimer")) || moi.peut(QStringLiteral("gerer_stock"));
}
