// Stock articles for the distribution's tests and benchmarks: a roll, a sheet.
#pragma once

#include "outils/repartition.h"

#include <cstdint>
#include <optional>

// Only the roll's own fields are filled; everything else, the plate dimensions included, keeps
// what Article starts with. An empty laize is passed on as empty.
inline Repartition::Article rouleau(std::int64_t id, std::int64_t type, std::optional<double> laize, double stock,
                                    bool imprimable = true)
{
  Repartition::Article a;
  a.id = id;
  a.type = type;
  a.forme = "rouleau";
  a.imprimable = imprimable;
  a.laize_cm = laize;
  a.stock = stock;
  return a;
}

// Takes no imprimable argument, unlike rouleau, so that flag stays at Article's own default.
inline Repartition::Article plaque(std::int64_t id, std::int64_t type, double largeur, double hauteur,
                                   std::optional<double> epaisseur, double stock)
{
  Repartition::Article a;
  a.id = id;
  a.type = type;
  a.forme = "plaque";
  a.largeur_cm = largeur;
  a.hauteur_cm = hauteur;
  a.epaisseur_mm = epaisseur;
  a.stock = stock;
  return a;
}
