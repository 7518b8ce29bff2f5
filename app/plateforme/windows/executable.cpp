/*
 * Asks Windows for the path of the running program and reads texts and numbers from an
 * executable's version block. Both version readers load the whole block into a local buffer, query
 * pointers into it, and copy what they return before the buffer goes. Nothing is kept between
 * calls, and a failed Windows call comes back as an empty string or nullopt.
 */
#include "plateforme/windows/executable.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <winver.h>

#include <cwchar>
#include <vector>

namespace executable {

std::wstring chemin()
{
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0)
      return {};
    // A result equal to the buffer size means a truncated path, so only a smaller one is complete.
    // The size doubles from 260 up to 33280 at the last try, past the longest path Windows allows.
    if (n < tampon.size())
      return std::wstring(tampon.data(), n);
    if (tampon.size() >= 32768)
      return {};
    tampon.resize(tampon.size() * 2);
  }
}

std::wstring texteVersion(const std::wstring& executable, const wchar_t* champ)
{
  DWORD inutile = 0;
  const DWORD taille = GetFileVersionInfoSizeW(executable.c_str(), &inutile);
  if (taille == 0)
    return {};
  std::vector<BYTE> bloc(taille);
  if (!GetFileVersionInfoW(executable.c_str(), 0, taille, bloc.data()))
    return {};

  std::vector<std::wstring> langues;
  struct Langue {
    WORD langue;
    WORD page;
  };
  Langue* table = nullptr;
  UINT octets = 0;
  if (VerQueryValueW(bloc.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&table),
                     &octets) &&
      table != nullptr) {
    for (UINT i = 0; i < octets / sizeof(Langue); ++i) {
      wchar_t nom[16];
      // The key is eight hex digits, language then code page: 0x040c and 0x04b0 give "040c04b0".
      std::swprintf(nom, 16, L"%04x%04x", table[i].langue, table[i].page);
      langues.emplace_back(nom);
    }
  }
  // Tried after the block's own languages, and alone when it has no translation table.
  langues.emplace_back(L"040904b0");
  langues.emplace_back(L"040904e4");

  for (const std::wstring& langue : langues) {
    const std::wstring chemin = L"\\StringFileInfo\\" + langue + L"\\" + champ;
    wchar_t* valeur = nullptr;
    UINT longueur = 0;
    if (VerQueryValueW(bloc.data(), chemin.c_str(), reinterpret_cast<LPVOID*>(&valeur), &longueur) &&
        valeur != nullptr && longueur > 0) {
      // The length may count the closing NUL, so the text stops at the first one.
      std::wstring texte(valeur, wcsnlen(valeur, longueur));
      if (!texte.empty())
        return texte;
    }
  }
  return {};
}

std::optional<std::wstring> versionFixe(const std::wstring& executable)
{
  DWORD inutile = 0;
  const DWORD taille = GetFileVersionInfoSizeW(executable.c_str(), &inutile);
  if (taille == 0)
    return std::nullopt;
  std::vector<BYTE> bloc(taille);
  if (!GetFileVersionInfoW(executable.c_str(), 0, taille, bloc.data()))
    return std::nullopt;
  VS_FIXEDFILEINFO* fixe = nullptr;
  UINT longueur = 0;
  if (!VerQueryValueW(bloc.data(), L"\\", reinterpret_cast<LPVOID*>(&fixe), &longueur) || fixe == nullptr ||
      longueur < sizeof(VS_FIXEDFILEINFO) || fixe->dwSignature != 0xFEEF04BD)
    return std::nullopt;
  // Each 32-bit value packs two numbers: 0x0001001C gives "1.28". The fourth number, the low word
  // of LS, is left out.
  return std::to_wstring(HIWORD(fixe->dwProductVersionMS)) + L"." +
         std::to_wstring(LOWORD(fixe->dwProductVersionMS)) + L"." +
         std::to_wstring(HIWORD(fixe->dwProductVersionLS));
}

} // namespace executable
