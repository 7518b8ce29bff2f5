// A stand-in for dwmapi.dll, put beside Tenzal.exe in the tests: writes down the window
// attributes that the host sets (TZ_SUBST_JOURNAL).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND, DWORD attribut, LPCVOID valeur, DWORD taille)
{
  const char* chemin = std::getenv("TZ_SUBST_JOURNAL");
  if (chemin) {
    if (FILE* f = std::fopen(chemin, "ab")) {
      const long v =
          valeur && taille >= sizeof(DWORD) ? static_cast<long>(*static_cast<const DWORD*>(valeur)) : -1;
      std::fprintf(f, "dwm attribut=%lu valeur=%ld taille=%lu\n", attribut, v, taille);
      std::fclose(f);
    }
  }
  return S_OK;
}
