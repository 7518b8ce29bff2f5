/*
 * Turns the project folder into the full paths of the assets, ICU data and application library,
 * anchoring a relative folder at the executable's own.
 */
#include "projet.h"

#include <windows.h>

namespace {

// "C:\data" and "\\serveur\data" pass; "C:data" and "\data" do not, since they still depend on a
// current directory or drive.
bool _absolu(const std::wstring& chemin)
{
  return (chemin.size() >= 3 && chemin[1] == L':' && (chemin[2] == L'\\' || chemin[2] == L'/')) ||
         (chemin.size() >= 2 && chemin[0] == L'\\' && chemin[1] == L'\\');
}

} // namespace

std::wstring DossierExecutable()
{
  std::wstring chemin(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, chemin.data(), static_cast<DWORD>(chemin.size()));
    if (n == 0)
      return {};
    // A cut name returns the full buffer size, so only a smaller n proves the path complete;
    // otherwise 260 grows to 520 and so on.
    if (n < chemin.size()) {
      chemin.resize(n);
      break;
    }
    chemin.resize(chemin.size() * 2); // long path: the name was cut
  }
  const auto separateur = chemin.find_last_of(L"\\/");
  return separateur == std::wstring::npos ? std::wstring() : chemin.substr(0, separateur);
}

EngineProject::EngineProject(const std::wstring& dossier)
{
  const std::wstring base = _absolu(dossier) ? dossier : DossierExecutable() + L"\\" + dossier;
  dossierAssets = base + L"\\assets";
  fichierIcu = base + L"\\icudtl.dat";
  fichierApp = base + L"\\app.so";
}
