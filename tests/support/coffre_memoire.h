// A secure-store backend in memory that counts its calls, and can be told to refuse writes.
#pragma once

#include "plateforme/coffre.h"

class MoteurMemoire : public MoteurCoffre {
public:
  std::optional<QByteArray> octets;
  int enregistrements = 0;
  int effacements = 0;
  bool refuser = false;

  QCoro::Task<std::optional<QByteArray>> charger() override
  {
    std::optional<QByteArray> copie = octets; // QCoro moves from an lvalue given to co_return
    co_return copie;
  }
  QCoro::Task<void> enregistrer(QByteArray nouveaux) override
  {
    if (refuser)
      throw ErreurCoffre(ErreurCoffre::Genre::Echec, QStringLiteral("refusé"));
    ++enregistrements;
    octets = nouveaux;
    co_return;
  }
  QCoro::Task<void> effacer() override
  {
    ++effacements;
    octets.reset();
    co_return;
  }
};
