/*
 * Pushes a page onto the navigator found for the caller's widget and awaits it.
 */
#include "ecrans/formulaire_travail.h"

#include "ecrans/provisoire.h"
#include "navigation.h"

QCoro::Task<void> nouveauTravail(QWidget* contexte)
{
  Navigateur* n = Navigateur::de(contexte);
  if (!n)
    n = cleNavigation();
  // With neither navigator available, the task completes at once and no page is created.
  if (!n)
    co_return;
  auto* page =
    new PageTenzal([](QWidget* parent) { return new EcranProvisoire(QStringLiteral("Nouveau travail"), parent); });
  co_await n->pousserEtAttendre(page);
}

QCoro::Task<bool> modifierTravail(QWidget*, const Travail&)
{
  co_return false;
}
