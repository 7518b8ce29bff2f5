/*
 * Answers questions about the machine and the running program: computer name, Windows version,
 * executable path and product version. Each answer is fetched anew, with a second source or a
 * plain default when the first one fails. The two coroutines await nothing, so their work is done
 * on the caller's thread.
 */
#include "plateforme/systeme.h"

#include "plateforme/windows/executable.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace {

// GetVersionEx answers what the manifest allows; RtlGetVersion answers the truth.
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

} // namespace

QCoro::Task<std::optional<QString>> InfosSysteme::nomOrdinateur()
{
  DWORD taille = 0;
  // Called without a buffer only to learn the size, which includes the closing NUL; the second
  // call sets it to the length without the NUL.
  GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &taille);
  if (taille > 0) {
    std::vector<wchar_t> nom(taille + 1);
    if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, nom.data(), &taille) && taille > 0)
      co_return QString::fromWCharArray(nom.data(), static_cast<qsizetype>(taille));
  }
  // Second choice, the NetBIOS name, which has 15 characters at most and so fits a fixed buffer.
  wchar_t court[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD longueur = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(court, &longueur) && longueur > 0)
    co_return QString::fromWCharArray(court, static_cast<qsizetype>(longueur));
  co_return std::nullopt;
}

QString InfosSysteme::versionSysteme()
{
  OSVERSIONINFOW version{};
  // Windows requires the structure's size to be set before the call.
  version.dwOSVersionInfoSize = sizeof(version);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto rtlGetVersion =
      ntdll
          ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
          : nullptr;
  // RtlGetVersion answers an NTSTATUS, where 0 is success.
  if (!rtlGetVersion || rtlGetVersion(&version) != 0)
    return QStringLiteral("Windows");
  // Windows 11 still reports 10.0, as in "Windows 10.0 (Build 22631)": the build number tells it
  // from Windows 10.
  return QStringLiteral("Windows %1.%2 (Build %3)")
      .arg(version.dwMajorVersion)
      .arg(version.dwMinorVersion)
      .arg(version.dwBuildNumber);
}

QString InfosSysteme::cheminExecutable()
{
  return QString::fromStdWString(executable::chemin());
}

// The product version text of the version block ("1.28.0+50" gives "1.28.0"), else its fixed
// version.
QCoro::Task<std::optional<QString>> InfosSysteme::versionExecutable()
{
  const std::wstring chemin = executable::chemin();
  QString texte = QString::fromStdWString(executable::texteVersion(chemin, L"ProductVersion")).trimmed();
  // A text that starts with "+" becomes empty here and falls through to the fixed version.
  if (const qsizetype plus = texte.indexOf(QLatin1Char('+')); plus >= 0)
    texte.truncate(plus);
  if (!texte.isEmpty())
    co_return texte;
  const std::optional<std::wstring> fixe = executable::versionFixe(chemin);
  if (!fixe)
    co_return std::nullopt;
  co_return QString::fromStdWString(*fixe);
}
