// A small Windows tool for the tests under Wine: looks at Tenzal's window from outside.
//   sonde attendre <ms>   waits until the host window is visible; prints its state
//   sonde etat            prints the host window's state
//   sonde fermer          asks the host window to close (WM_CLOSE)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND _hote() { return FindWindowW(L"TENZAL_HOST_WINDOW", nullptr); }

BOOL CALLBACK _enfant(HWND fenetre, LPARAM)
{
  wchar_t classe[128] = {};
  GetClassNameW(fenetre, classe, 128);
  RECT r{};
  GetWindowRect(fenetre, &r);
  std::printf("enfant classe=%ls rect=%ld,%ld,%ld,%ld visible=%d parent=%p\n", classe, r.left, r.top, r.right - r.left,
              r.bottom - r.top, IsWindowVisible(fenetre) ? 1 : 0, static_cast<void*>(GetParent(fenetre)));
  return TRUE;
}

int _etat(HWND h)
{
  if (!h) {
    std::printf("absente\n");
    return 1;
  }
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  wchar_t titre[256] = {};
  GetWindowTextW(h, titre, 256);
  std::printf("fenetre=%p titre=%ls rect=%ld,%ld,%ld,%ld client=%ld,%ld visible=%d zoom=%d\n", static_cast<void*>(h), titre,
              r.left, r.top, r.right - r.left, r.bottom - r.top, c.right, c.bottom, IsWindowVisible(h) ? 1 : 0,
              IsZoomed(h) ? 1 : 0);
  EnumChildWindows(h, _enfant, 0);
  std::fflush(stdout);
  return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
  const std::wstring commande = argc > 1 ? argv[1] : L"etat";
  if (commande == L"attendre") {
    const DWORD limite = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 20000;
    const DWORD debut = GetTickCount();
    while (GetTickCount() - debut < limite) {
      HWND h = _hote();
      if (h && IsWindowVisible(h))
        return _etat(h);
      Sleep(100);
    }
    std::printf("invisible\n");
    return 1;
  }
  if (commande == L"fermer") {
    HWND h = _hote();
    if (!h)
      return 1;
    PostMessageW(h, WM_CLOSE, 0, 0);
    return 0;
  }
  return _etat(_hote());
}
