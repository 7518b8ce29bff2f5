/*
 * Finds the user's folders through the Windows shell and does the file work that Qt leaves to the
 * system: forcing data to disk and marking a file as downloaded. Paths go out with forward slashes
 * and are turned back to native ones for system calls.
 */
#include "plateforme/dossiers.h"

#include <QDir>
#include <QFile>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

std::optional<QString> _dossierConnu(REFKNOWNFOLDERID genre)
{
  PWSTR chemin = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(genre, KF_FLAG_CREATE, nullptr, &chemin);
  std::optional<QString> resultat;
  // A failure or an empty path leaves the answer absent.
  if (SUCCEEDED(hr) && chemin != nullptr && chemin[0] != L'\0')
    resultat = QDir::fromNativeSeparators(QString::fromWCharArray(chemin));
  // The shell allocates this string, and the caller must free it even after a failure.
  if (chemin != nullptr)
    CoTaskMemFree(chemin);
  return resultat;
}

} // namespace

namespace dossiers {

QString temporaire()
{
  wchar_t chemin[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, chemin);
  // 0 is a failure; a value above MAX_PATH is the size needed, with nothing usable in the buffer.
  if (n == 0 || n > MAX_PATH)
    return QDir::tempPath();
  QString texte = QDir::fromNativeSeparators(QString::fromWCharArray(chemin, static_cast<qsizetype>(n)));
  // "C:/Temp/" becomes "C:/Temp", while the root "C:/" keeps its slash.
  while (texte.size() > 3 && texte.endsWith(QLatin1Char('/')))
    texte.chop(1);
  return texte;
}

std::optional<QString> telechargements()
{
  return _dossierConnu(FOLDERID_Downloads);
}

std::optional<QString> documents()
{
  return _dossierConnu(FOLDERID_Documents);
}

bool versDisque(QFile& fichier)
{
  // Qt's own buffer must reach the system first, or FlushFileBuffers would miss it.
  if (!fichier.flush())
    return false;
  const intptr_t poignee = _get_osfhandle(fichier.handle());
  return poignee != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(poignee));
}

bool permissionsOrdinaires(QFile&)
{
  return true; // a new file takes the folder's access rules
}

void marquerVenuDInternet(const QString& chemin)
{
  // The alternate data stream "<file>:Zone.Identifier"; replaced when a copy is written again.
  const std::wstring flux = QDir::toNativeSeparators(chemin).toStdWString() + L":Zone.Identifier";
  const HANDLE h =
      CreateFileW(flux.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Some file systems have no such streams; the file then simply stays unmarked.
  if (h == INVALID_HANDLE_VALUE)
    return;
  static const char contenu[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
  DWORD ecrits = 0;
  WriteFile(h, contenu, DWORD(sizeof contenu - 1), &ecrits, nullptr);
  CloseHandle(h);
}

} // namespace dossiers
