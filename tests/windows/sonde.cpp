// A small Windows tool for the tests under Wine: looks at Tenzal's window from outside.
//   sonde attendre <ms>   waits until the host window is visible; prints its state
//   sonde etat            prints the host window's state
//   sonde fermer          asks the host window to close (WM_CLOSE)
//   sonde boite <ms>      waits for a message box captioned "Tenzal", prints its caption, text
//                         and whether it has an icon (UTF-8), then presses OK
//   sonde saisir <texte>  brings the host window to the front and types the text on the keyboard
//                         as a user would ("\n" presses Enter)
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

HWND _hote()
{
  return FindWindowW(L"TENZAL_HOST_WINDOW", nullptr);
}

BOOL CALLBACK _enfant(HWND fenetre, LPARAM)
{
  wchar_t classe[128] = {};
  GetClassNameW(fenetre, classe, 128);
  RECT r{};
  GetWindowRect(fenetre, &r);
  std::printf("enfant classe=%ls rect=%ld,%ld,%ld,%ld visible=%d parent=%p\n", classe, r.left, r.top,
              r.right - r.left, r.bottom - r.top, IsWindowVisible(fenetre) ? 1 : 0,
              static_cast<void*>(GetParent(fenetre)));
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
  std::printf("fenetre=%p titre=%ls rect=%ld,%ld,%ld,%ld client=%ld,%ld visible=%d zoom=%d\n",
              static_cast<void*>(h), titre, r.left, r.top, r.right - r.left, r.bottom - r.top, c.right,
              c.bottom, IsWindowVisible(h) ? 1 : 0, IsZoomed(h) ? 1 : 0);
  EnumChildWindows(h, _enfant, 0);
  std::fflush(stdout);
  return 0;
}

std::string _utf8(const std::wstring& texte)
{
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte.c_str(), static_cast<int>(texte.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texte.c_str(), static_cast<int>(texte.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring _texte(HWND fenetre)
{
  wchar_t tampon[2048] = {};
  SendMessageW(fenetre, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(tampon));
  return tampon;
}

struct Boite {
  std::wstring texte;
  bool icone = false;
};

BOOL CALLBACK _elementBoite(HWND fenetre, LPARAM p)
{
  auto* boite = reinterpret_cast<Boite*>(p);
  wchar_t classe[64] = {};
  GetClassNameW(fenetre, classe, 64);
  if (_wcsicmp(classe, L"Static") != 0)
    return TRUE;
  const LONG_PTR style = GetWindowLongPtrW(fenetre, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON) {
    boite->icone = true;
    return TRUE;
  }
  const std::wstring t = _texte(fenetre);
  if (t.size() > boite->texte.size())
    boite->texte = t;
  return TRUE;
}

void _ecrire(const std::string& s)
{
  std::fwrite(s.data(), 1, s.size(), stdout);
}

int _boite(DWORD limite)
{
  const DWORD debut = GetTickCount();
  while (GetTickCount() - debut < limite) {
    if (HWND h = FindWindowW(L"#32770", L"Tenzal")) {
      Sleep(200); // let it finish drawing
      Boite boite;
      EnumChildWindows(h, _elementBoite, reinterpret_cast<LPARAM>(&boite));
      std::wstring texte;
      for (wchar_t c : boite.texte)
        texte += c == L'\n' ? std::wstring(L"\\n") : c == L'\r' ? std::wstring(L"\\r") : std::wstring(1, c);
      _ecrire("titre=" + _utf8(_texte(h)) + "\n");
      _ecrire("texte=" + _utf8(texte) + "\n");
      _ecrire(std::string("icone=") + (boite.icone ? "1" : "0") + "\n");
      std::fflush(stdout);
      PostMessageW(h, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(100);
  }
  _ecrire("aucune\n");
  return 1;
}

} // namespace

// One key pressed and released, with Shift (and AltGr) where the layout asks for them.
void _touche(WORD touche, bool maj, bool altGr)
{
  std::vector<INPUT> entrees;
  auto ajouter = [&entrees](WORD vk, bool relache) {
    INPUT e{};
    e.type = INPUT_KEYBOARD;
    e.ki.wVk = vk;
    e.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    e.ki.dwFlags = relache ? KEYEVENTF_KEYUP : 0;
    entrees.push_back(e);
  };
  if (altGr) {
    ajouter(VK_CONTROL, false);
    ajouter(VK_MENU, false);
  }
  if (maj)
    ajouter(VK_SHIFT, false);
  ajouter(touche, false);
  ajouter(touche, true);
  if (maj)
    ajouter(VK_SHIFT, true);
  if (altGr) {
    ajouter(VK_MENU, true);
    ajouter(VK_CONTROL, true);
  }
  SendInput(static_cast<UINT>(entrees.size()), entrees.data(), sizeof(INPUT));
}

int _saisir(const std::wstring& texte)
{
  HWND h = _hote();
  if (!h)
    return 1;
  SetForegroundWindow(h);
  Sleep(200);
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == L'\\' && i + 1 < texte.size() && texte[i + 1] == L'n') {
      _touche(VK_RETURN, false, false);
      ++i;
    } else {
      const SHORT code = VkKeyScanW(texte[i]);
      if (code == -1)
        return 2; // not on this keyboard
      _touche(LOBYTE(code), (HIBYTE(code) & 1) != 0, (HIBYTE(code) & 6) == 6);
    }
    Sleep(30);
  }
  return 0;
}

int wmain(int argc, wchar_t** argv)
{
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring commande = argc > 1 ? argv[1] : L"etat";
  if (commande == L"boite")
    return _boite(argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 20000);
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
  if (commande == L"redessiner") {
    RedrawWindow(_hote(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASE);
    return 0;
  }
  if (commande == L"saisir")
    return argc > 2 ? _saisir(argv[2]) : 1;
  if (commande == L"fermer") {
    HWND h = _hote();
    if (!h)
      return 1;
    PostMessageW(h, WM_CLOSE, 0, 0);
    return 0;
  }
  return _etat(_hote());
}
