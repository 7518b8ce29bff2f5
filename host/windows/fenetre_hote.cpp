/*
 * Hosts the engine's view in a top-level window that stays hidden until there is something to
 * show. Create makes the window, whose first messages tie it to its object, then OnCreate starts
 * the engine, attaches its view as a child and asks for a frame. That first frame or a timer,
 * whichever comes first, shows the window. Afterwards messages go to the engine first, then to
 * HostWindow, then to the base class. On closing, the engine is shut down before the project it
 * was built from.
 */
#include "fenetre_hote.h"

#include "plugins.h"

#include <dwmapi.h>

namespace {

constexpr wchar_t kClasse[] = L"TENZAL_HOST_WINDOW";
constexpr UINT_PTR kMinuterieAffichage = 1;
// Not in every SDK's headers.
constexpr DWORD kImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

// 96 DPI is scale 1, so a monitor at 144 DPI gives 1.5.
double _echelle(HMONITOR moniteur)
{
  return DpiMoniteur(moniteur) / 96.0;
}

// At scale 1.25, 40 becomes 50, and 901 becomes 1126 from 1126.25.
int _mise(int valeur, double echelle)
{
  return static_cast<int>(valeur * echelle);
} // toward zero

// The function is looked up by name because older systems do not export it; there the call is
// simply skipped.
void _activerMiseALEchelleNonCliente(HWND fenetre)
{
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32)
    return;
  using Activer = BOOL(WINAPI*)(HWND);
  auto activer =
      reinterpret_cast<Activer>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (activer)
    activer(fenetre);
  FreeLibrary(user32);
}

} // namespace

// Counts the objects, not the open windows; at zero, Destroy unregisters the window class.
int Win32HostWindow::fenetresVivantes_ = 0;
bool Win32HostWindow::classeEnregistree_ = false;

Win32HostWindow::Win32HostWindow()
{
  ++fenetresVivantes_;
}

// The count drops first so that Destroy sees zero for the last object. The OnDestroy it calls is
// the base version here, since the derived part is already gone.
Win32HostWindow::~Win32HostWindow()
{
  --fenetresVivantes_;
  Destroy();
}

// Origin and size are given at 96 DPI and scaled for the monitor nearest to the unscaled origin:
// at 144 DPI, a width of 1280 becomes 1920. A window left from an earlier call is destroyed first.
bool Win32HostWindow::Create(const std::wstring& titre, Point origine, Size taille)
{
  Destroy();
  if (!classeEnregistree_) {
    WNDCLASSW classe{};
    classe.style = CS_HREDRAW | CS_VREDRAW;
    classe.lpfnWndProc = WndProc;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.hIcon = LoadIconW(classe.hInstance, MAKEINTRESOURCEW(101));
    classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    classe.lpszClassName = kClasse;
    RegisterClassW(&classe);
    classeEnregistree_ = true;
  }
  const POINT point{origine.x, origine.y};
  const double echelle = _echelle(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST));
  // The last argument hands this object to WndProc in WM_NCCREATE. Without WS_VISIBLE the window
  // is created hidden.
  HWND fenetre =
      CreateWindowExW(0, kClasse, titre.c_str(), WS_OVERLAPPEDWINDOW, _mise(origine.x, echelle),
                      _mise(origine.y, echelle), _mise(taille.largeur, echelle),
                      _mise(taille.hauteur, echelle), nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!fenetre)
    return false;
  UpdateTheme(fenetre);
  return OnCreate();
}

// Maximized on opening; the size given to Create is the one the window takes when restored.
bool Win32HostWindow::Show()
{
  return ShowWindow(fenetre_, SW_SHOWMAXIMIZED) != 0;
}

// OnDestroy runs while the window still exists. DestroyWindow sends WM_DESTROY before it returns,
// so this method is entered again from MessageHandler and must tolerate a second pass.
void Win32HostWindow::Destroy()
{
  OnDestroy();
  if (fenetre_) {
    DestroyWindow(fenetre_);
    fenetre_ = nullptr;
  }
  if (fenetresVivantes_ == 0) {
    UnregisterClassW(kClasse, nullptr);
    classeEnregistree_ = false;
  }
}

void Win32HostWindow::SetChildContent(HWND contenu)
{
  contenu_ = contenu;
  // The parent changes first because MoveWindow places a child relative to its parent's client
  // area.
  SetParent(contenu, fenetre_);
  const RECT zone = GetClientArea();
  MoveWindow(contenu, zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top, TRUE);
  SetFocus(contenu);
}

RECT Win32HostWindow::GetClientArea() const
{
  RECT zone{};
  GetClientRect(fenetre_, &zone);
  return zone;
}

void Win32HostWindow::UpdateTheme(HWND fenetre)
{
  DWORD clair = 0;
  DWORD taille = sizeof clair;
  const LSTATUS lu =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &clair, &taille);
  // When the setting cannot be read, the title bar keeps its current look.
  if (lu != ERROR_SUCCESS)
    return;
  const BOOL sombre = clair == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(fenetre, kImmersiveDarkMode, &sombre, sizeof sombre);
}

LRESULT CALLBACK Win32HostWindow::WndProc(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam)
{
  // Messages that come before this one find no object and get the default handling. The handle is
  // stored here, before CreateWindowExW returns, because the handlers run during creation already
  // use it.
  if (message == WM_NCCREATE) {
    auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* objet = static_cast<Win32HostWindow*>(creation->lpCreateParams);
    SetWindowLongPtrW(fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(objet));
    _activerMiseALEchelleNonCliente(fenetre);
    objet->fenetre_ = fenetre;
    return DefWindowProcW(fenetre, message, wparam, lparam);
  }
  if (auto* objet = reinterpret_cast<Win32HostWindow*>(GetWindowLongPtrW(fenetre, GWLP_USERDATA)))
    return objet->MessageHandler(fenetre, message, wparam, lparam);
  return DefWindowProcW(fenetre, message, wparam, lparam);
}

LRESULT Win32HostWindow::MessageHandler(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam)
{
  switch (message) {
  case WM_DESTROY:
    // The system is already destroying the window: clearing the handle keeps Destroy from calling
    // DestroyWindow on it again.
    fenetre_ = nullptr;
    Destroy();
    if (quitterALaFermeture_)
      PostQuitMessage(0);
    return 0;
  case WM_DPICHANGED: {
    // lparam carries the rectangle Windows suggests for the new DPI, already in physical pixels,
    // so it is not scaled again.
    const auto* rect = reinterpret_cast<const RECT*>(lparam);
    SetWindowPos(fenetre, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  case WM_SIZE:
    // WM_SIZE also arrives during creation, before there is a child.
    if (contenu_) {
      const RECT zone = GetClientArea();
      MoveWindow(contenu_, zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top, TRUE);
    }
    return 0;
  case WM_ACTIVATE:
    if (contenu_)
      SetFocus(contenu_);
    return 0;
  // The minimum follows the monitor the window is on: 900 by 600 becomes 1350 by 900 at 144 DPI.
  case WM_GETMINMAXINFO: {
    const double echelle = _echelle(MonitorFromWindow(fenetre, MONITOR_DEFAULTTONEAREST));
    auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
    info->ptMinTrackSize.x = _mise(900, echelle);
    info->ptMinTrackSize.y = _mise(600, echelle);
    return 0;
  }
  case WM_DWMCOLORIZATIONCOLORCHANGED:
    UpdateTheme(fenetre);
    return 0;
  default:
    return DefWindowProcW(fenetre, message, wparam, lparam);
  }
}

HostWindow::HostWindow(const EngineProject& projet) : projet_(std::make_unique<EngineProject>(projet))
{
  // The engine answers the DPI used to place the window: load it before the window exists.
  InterfaceMoteur::charger(*projet_);
}

// The controller goes first because it was built with pointers into the project's strings. It has
// to go here, as the base destructor no longer reaches this class's OnDestroy.
HostWindow::~HostWindow()
{
  controleur_.reset();
  projet_.reset();
}

bool HostWindow::OnCreate()
{
  if (!Win32HostWindow::OnCreate())
    return false;
  const RECT zone = GetClientArea();
  // Ends any earlier engine before the next starts; the assignment alone would build the new one
  // first.
  controleur_.reset();
  controleur_ = std::make_unique<ViewController>(zone.right - zone.left, zone.bottom - zone.top, *projet_);
  // This test must precede registry(), which dereferences the function table.
  if (!controleur_->engine() || !controleur_->view())
    return false;
  RegisterPlugins(controleur_->registry());
  SetChildContent(controleur_->GetNativeWindow());
  // Set before ForceRedraw, so that the frame it asks for cannot come before the callback is in
  // place.
  controleur_->SetNextFrameCallback(&HostWindow::_apresPremiereImage, this);
  // Shown anyway when no frame ever comes.
  SetTimer(GetHandle(), kMinuterieAffichage, kDelaiAffichageMs, nullptr);
  controleur_->ForceRedraw();
  return true;
}

void HostWindow::OnDestroy()
{
  if (controleur_) {
    if (GetHandle())
      KillTimer(GetHandle(), kMinuterieAffichage);
    // Moving it out leaves controleur_ null during the shutdown, so messages arriving meanwhile
    // skip the engine.
    auto controleur = std::move(controleur_);
    controleur.reset();
  }
  Win32HostWindow::OnDestroy();
}

void HostWindow::_apresPremiereImage(void* fenetre)
{
  static_cast<HostWindow*>(fenetre)->_montrer();
}

// Reached from the first frame and from the timer. The timer is stopped either way, since it would
// otherwise keep firing, and montree_ lets only the first arrival show the window.
void HostWindow::_montrer()
{
  if (GetHandle())
    KillTimer(GetHandle(), kMinuterieAffichage);
  if (montree_ || !GetHandle())
    return;
  montree_ = true;
  Show();
}

LRESULT HostWindow::MessageHandler(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam)
{
  // A message the engine handles stops here and does not reach the cases below. During window
  // creation there is no controller yet.
  if (controleur_) {
    LRESULT resultat = 0;
    if (controleur_->HandleTopLevelWindowProc(fenetre, message, wparam, lparam, &resultat))
      return resultat;
  }
  switch (message) {
  case WM_FONTCHANGE:
    if (controleur_)
      controleur_->ReloadSystemFonts();
    break;
  case WM_TIMER:
    if (wparam == kMinuterieAffichage) {
      _montrer();
      return 0;
    }
    break;
  default:
    break;
  }
  return Win32HostWindow::MessageHandler(fenetre, message, wparam, lparam);
}
