/*
 * Pushes the "Mon compte" page on the navigator found from the context, or else on the one
 * `cleNavigation` gives, and completes when it closes.
 */
#include "ecrans/compte.h"

#include "ecrans/provisoire.h"
#include "navigation.h"

QCoro::Task<void> afficherCompte(QWidget* contexte)
{
  Navigateur* n = Navigateur::de(contexte);
  if (!n)
    n = cleNavigation();
  if (!n)
    co_return;
  co_await n->pousserEtAttendre(
    new PageTenzal([](QWidget* parent) { return new EcranProvisoire(QStringLiteral("Mon compte"), parent); }));
}
