#include "api/modeles/personne.h"

using namespace modeles;

Personne Personne::json(const json::Valeur& v)
{
  static constexpr std::string_view cles[] = {"id", "nom", "initiales", "role"};
  json::Valeur c[std::size(cles)];
  v.champs(cles, c);
  // People come back on many items of a list: their texts are shared.
  return Personne{lire::champ::entierRequis(c[0], cles[0]), lire::champ::texteCommun(c[1], cles[1]),
                  lire::champ::texteCommun(c[2], cles[2]), lire::champ::texteCommun(c[3], cles[3])};
}

std::optional<Personne> Personne::ou(const json::Valeur& v)
{
  return lire::siObjet<Personne>(v);
}
