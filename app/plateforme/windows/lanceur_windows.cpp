/*
 * Opens a permitted address with the program Windows associates with it, turning local files into
 * native paths first.
 */
#include "plateforme/lanceur.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>

bool Lanceur::ouvrir(const QUrl& adresse)
{
  if (!estPermis(adresse))
    return false;
  const QString cible = adresse.isLocalFile() ? QDir::toNativeSeparators(adresse.toLocalFile())
                                              : adresse.toString(QUrl::FullyEncoded);
  const std::wstring texte = cible.toStdWString();
  const HINSTANCE resultat = ShellExecuteW(nullptr, L"open", texte.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW returns no real handle: values up to 32 are error codes.
  return reinterpret_cast<INT_PTR>(resultat) > 32;
}
