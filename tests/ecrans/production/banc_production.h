// What the production screens' tests share beside the stock bench: the theme and the local server
// started once, a screen pushed and awaited until its first view, a wait on a condition.
#pragma once

#include "ecrans/stock/banc_stock.h"
#include "widgets/chargeur.h"

#include <functional>
#include <memory>

// Waits up to about 5 s for the condition.
inline void attendreQue(const std::function<bool()>& condition)
{
  for (int i = 0; i < 500 && !condition(); ++i)
    QTest::qWait(10);
}

// The theme and a started local server; false when either is missing.
inline bool preparerProduction(std::unique_ptr<ServeurTest>& serveur)
{
  if (!preparerTheme())
    return false;
  serveur = std::make_unique<ServeurTest>();
  return serveur->demarre();
}

// Pushes the screen on the bench and waits for its loader's first view.
template <typename Ecran> Ecran* ouvrirEcran(BancStock& b)
{
  auto* e = b.pousser<Ecran>([](QWidget* p) { return new Ecran(p); });
  if (e)
    attendreQue([e] { return e->chargeur()->vue() != nullptr; });
  return e;
}
