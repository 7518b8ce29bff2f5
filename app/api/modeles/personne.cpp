#include "api/modeles/personne.h"

using namespace modeles;

Personne Personne::json(const json::Valeur& v)
{
  return Personne{lire::entierRequis(v, "id"), lire::texte(v, "nom"), lire::texte(v, "initiales"),
                  lire::texte(v, "role")};
}

std::optional<Personne> Personne::ou(const json::Valeur& v)
{
  return lire::siObjet<Personne>(v);
}
