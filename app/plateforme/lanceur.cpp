#include "plateforme/lanceur.h"

namespace {

Lanceur*& _installe()
{
  static Lanceur* lanceur = nullptr;
  return lanceur;
}

} // namespace

Lanceur& Lanceur::courant()
{
  static Lanceur systeme;
  Lanceur* installe = _installe();
  return installe ? *installe : systeme;
}

Lanceur* Lanceur::installer(Lanceur* lanceur)
{
  Lanceur* precedent = _installe();
  _installe() = lanceur;
  return precedent;
}

bool Lanceur::estLienWeb(const QUrl& adresse)
{
  if (!adresse.isValid())
    return false;
  const QString schema = adresse.scheme().toLower();
  return (schema == QLatin1String("http") || schema == QLatin1String("https")) && !adresse.host().isEmpty();
}

bool Lanceur::estPermis(const QUrl& adresse)
{
  if (estLienWeb(adresse))
    return true;
  return adresse.isValid() && adresse.isLocalFile() && adresse.host().isEmpty() &&
         !adresse.toLocalFile().isEmpty();
}
