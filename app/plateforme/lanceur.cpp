/*
 * Keeps one launcher for the whole process and decides which addresses may be opened. courant()
 * prefers the installed pointer over a built-in instance, and estPermis() joins the web, telephone
 * and local-file tests that ouvrir() applies first.
 */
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

// Ownership stays with the caller: an installed launcher must stay alive until another one, or
// null, takes its place.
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

bool Lanceur::estTelephone(const QUrl& adresse)
{
  if (!adresse.isValid() || adresse.scheme().toLower() != QLatin1String("tel") || !adresse.host().isEmpty() ||
      adresse.hasQuery() || adresse.hasFragment())
    return false;
  const QString numero = adresse.path();
  bool chiffre = false;
  // "+33" passes, "+" alone fails for want of a digit.
  for (QChar c : numero) {
    if (c >= u'0' && c <= u'9')
      chiffre = true;
    else if (c != u'+')
      return false;
  }
  return chiffre;
}

bool Lanceur::estPermis(const QUrl& adresse)
{
  if (estLienWeb(adresse) || estTelephone(adresse))
    return true;
  return adresse.isValid() && adresse.isLocalFile() && adresse.host().isEmpty() &&
         !adresse.toLocalFile().isEmpty();
}
