// The stores' measured furniture as the work-order form takes it over: what the store chooser and
// the furniture picker answer, and how much of a store is measured.
#pragma once

#include "api/modeles.h"

#include <QString>

#include <optional>

struct MagasinChoisi {
  MagasinResume magasin;
  std::optional<MagasinResume> enseigne; // the brand-wide entry with measured furniture
};

// One printable element made from a measured part of a piece of furniture.
struct ElementRepris {
  QString designation;
  double largeur = 0; // cm, margin included
  double hauteur = 0; // cm, margin included
  QString notes;
  QString partie; // the part's name, lower case
  qint64 quantite = 1;

  bool operator==(const ElementRepris&) const = default;
};

// The sum of the store's measured-furniture counts.
qint64 mobilierMesure(const MagasinResume& magasin);
