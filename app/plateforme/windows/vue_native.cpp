// Windows: the root view lives in a child window that the executable puts into its own window.
// Qt's window is the child of that native window; Qt's event dispatcher needs no loop of its
// own, since its messages go through the executable's GetMessageW loop on the same thread.
#include "plateforme/vue_native.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace plateforme {

namespace {

constexpr wchar_t kClasseVue[] = L"TENZAL_VUE";
constexpr wchar_t kClasseAttente[] = L"TENZAL_VUE_ATTENTE";

HINSTANCE _module()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&_module), &module);
  return module;
}

class _VueWindows;

LRESULT CALLBACK _procedureVue(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam);

void _enregistrerClasses()
{
  static bool faites = false;
  if (faites)
    return;
  WNDCLASSW classe{};
  classe.lpfnWndProc = _procedureVue;
  classe.hInstance = _module();
  classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  classe.lpszClassName = kClasseVue;
  RegisterClassW(&classe);
  WNDCLASSW attente{};
  attente.lpfnWndProc = DefWindowProcW;
  attente.hInstance = _module();
  attente.lpszClassName = kClasseAttente;
  RegisterClassW(&attente);
  faites = true;
}

class _VueWindows final : public VueNative {
public:
  _VueWindows(QWidget* racine, HWND attente, HWND vue) : racine_(racine), attente_(attente), vue_(vue) {}
  ~_VueWindows() override
  {
    SetWindowLongPtrW(vue_, GWLP_USERDATA, 0);
    DestroyWindow(vue_);
    DestroyWindow(attente_);
  }

  void* fenetre() const override { return vue_; }

  // The native window changed size (physical pixels): the root view follows in logical pixels.
  void redimensionner(int largeur, int hauteur)
  {
    if (!racine_)
      return;
    const qreal rapport = racine_->windowHandle() ? racine_->windowHandle()->devicePixelRatio() : 1.0;
    racine_->setGeometry(0, 0, qRound(largeur / rapport), qRound(hauteur / rapport));
  }

  void donnerFocus()
  {
    if (racine_ && racine_->windowHandle())
      SetFocus(reinterpret_cast<HWND>(racine_->windowHandle()->winId()));
  }

private:
  QWidget* racine_;
  HWND attente_; // hidden top-level window that holds the view until the executable takes it
  HWND vue_;
};

LRESULT CALLBACK _procedureVue(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam)
{
  auto* vue = reinterpret_cast<_VueWindows*>(GetWindowLongPtrW(fenetre, GWLP_USERDATA));
  switch (message) {
  case WM_SIZE:
    if (vue)
      vue->redimensionner(LOWORD(lparam), HIWORD(lparam));
    return 0;
  case WM_SETFOCUS:
    if (vue)
      vue->donnerFocus();
    return 0;
  case WM_ERASEBKGND:
    return 1;
  default:
    return DefWindowProcW(fenetre, message, wparam, lparam);
  }
}

} // namespace

std::unique_ptr<VueNative> creerVueNative(QWidget* racine, int largeur, int hauteur)
{
  _enregistrerClasses();
  HWND attente = CreateWindowExW(0, kClasseAttente, L"", WS_POPUP, 0, 0, largeur, hauteur, nullptr, nullptr,
                                 _module(), nullptr);
  if (!attente)
    return nullptr;
  HWND natif = CreateWindowExW(0, kClasseVue, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, largeur,
                               hauteur, attente, nullptr, _module(), nullptr);
  if (!natif) {
    DestroyWindow(attente);
    return nullptr;
  }
  auto vue = std::make_unique<_VueWindows>(racine, attente, natif);
  SetWindowLongPtrW(natif, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(vue.get()));

  // Qt creates its own window directly as the child of the native one (an embedded window).
  racine->setProperty("_q_embedded_native_parent_handle", QVariant::fromValue(reinterpret_cast<WId>(natif)));
  racine->setWindowFlags(Qt::FramelessWindowHint);
  racine->setAttribute(Qt::WA_NativeWindow);
  if (!racine->winId() || !racine->windowHandle())
    return nullptr;
  vue->redimensionner(largeur, hauteur);
  racine->show();
  return vue;
}

std::uint32_t dpiMoniteur(void* moniteur)
{
  using GetDpiForMonitorF = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  static auto lire = shcore ? reinterpret_cast<GetDpiForMonitorF>(
                                  reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                            : nullptr;
  UINT x = 0, y = 0;
  if (lire && moniteur && SUCCEEDED(lire(static_cast<HMONITOR>(moniteur), 0 /* effective DPI */, &x, &y)) &&
      x)
    return x;
  HDC ecran = GetDC(nullptr);
  const int dpi = ecran ? GetDeviceCaps(ecran, LOGPIXELSX) : 0;
  if (ecran)
    ReleaseDC(nullptr, ecran);
  return dpi > 0 ? static_cast<std::uint32_t>(dpi) : 96;
}

void resynchroniserSorties()
{
  // This library has its own C++ streams: bind them again to the reopened C streams.
  FILE* f = nullptr;
  if (GetConsoleWindow()) {
    freopen_s(&f, "CONOUT$", "w", stdout);
    freopen_s(&f, "CONOUT$", "w", stderr);
  }
  std::ios::sync_with_stdio(true);
  std::cout.clear();
  std::cerr.clear();
}

bool estDemandeDeFermeture(std::uint32_t message)
{
  return message == WM_CLOSE;
}

void redemanderFermeture(void* fenetre)
{
  if (fenetre)
    PostMessageW(static_cast<HWND>(fenetre), WM_CLOSE, 0, 0);
}

} // namespace plateforme
