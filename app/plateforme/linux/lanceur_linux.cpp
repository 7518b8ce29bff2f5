/*
 * Hands an address to the desktop only after estPermis() accepts it.
 */
#include "plateforme/lanceur.h"

#include <QDesktopServices>

bool Lanceur::ouvrir(const QUrl& adresse)
{
  if (!estPermis(adresse))
    return false;
  return QDesktopServices::openUrl(adresse);
}
