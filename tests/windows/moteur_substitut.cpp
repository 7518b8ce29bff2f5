// A stand-in for the `app` library, for the host's tests under Wine. It implements the engine
// interface with a plain child window, writes down what the host gives it and what it sees of
// the host's window, and can be told (environment) to fail, to answer a DPI, to handle a
// message, to draw no frame, and to close the window once it has looked.
//   TZ_SUBST_JOURNAL  file the lines are appended to (UTF-8)
//   TZ_SUBST_ECHEC    "moteur" or "vue": that part is missing after creation
//   TZ_SUBST_DPI      the DPI of every monitor (96 by default)
//   TZ_SUBST_IMAGE    "non": the callback after the next frame is never called
//   TZ_SUBST_MESSAGE  "<message>=<result>": handles that message (numbers, 0x allowed)
//   TZ_SUBST_FERMER   "1": looks at the window after its first frame, then closes it
//   TZ_SUBST_FIL      "bloque": when destroyed, leaves a thread stuck in its exit, inside the
//                     threads library (a key's destructor that never returns)
#include "coquille/moteur.h"

#include <pthread.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string _env(const char* nom)
{
  const char* v = std::getenv(nom);
  return v ? v : "";
}

std::string _utf8(const wchar_t* texte)
{
  if (!texte)
    return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1)
    WideCharToMultiByte(CP_UTF8, 0, texte, -1, s.data(), n, nullptr, nullptr);
  return s;
}

void _ecrire(const std::string& ligne)
{
  const std::string chemin = _env("TZ_SUBST_JOURNAL");
  if (chemin.empty())
    return;
  if (FILE* f = std::fopen(chemin.c_str(), "ab")) {
    std::fprintf(f, "%s\n", ligne.c_str());
    std::fclose(f);
  }
}

template <typename... A> void _journal(const char* format, A... a)
{
  char tampon[4096];
  std::snprintf(tampon, sizeof tampon, format, a...);
  _ecrire(tampon);
}

HWND _hote()
{
  HWND trouve = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        wchar_t classe[64] = {};
        GetClassNameW(h, classe, 64);
        if (std::wstring(classe) == L"TENZAL_HOST_WINDOW") {
          *reinterpret_cast<HWND*>(p) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&trouve));
  return trouve;
}

void _etatHote(const char* quand)
{
  HWND h = _hote();
  RECT r{};
  GetWindowRect(h, &r);
  _journal("%s rect=%ld,%ld,%ld,%ld visible=%d zoom=%d", quand, r.left, r.top, r.right - r.left,
           r.bottom - r.top, IsWindowVisible(h) ? 1 : 0, IsZoomed(h) ? 1 : 0);
}

// A key deleted when the library is detached, as the C++ runtime deletes its own.
struct _Cle {
  pthread_key_t cle{};
  bool creee = false;
  ~_Cle()
  {
    if (creee)
      pthread_key_delete(cle);
  }
};
_Cle _cle;

// A thread whose exit never ends: the threads library runs the key's destructor with its key
// lock taken, and the destructor waits forever. Returns once the destructor has started.
void _laisserUnFilBloque()
{
  HANDLE commence = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  _cle.creee = pthread_key_create(&_cle.cle, [](void* evenement) {
                 SetEvent(static_cast<HANDLE>(evenement));
                 Sleep(INFINITE);
               }) == 0;
  pthread_t fil;
  if (pthread_create(
          &fil, nullptr,
          [](void* evenement) -> void* {
            pthread_setspecific(_cle.cle, evenement);
            return nullptr;
          },
          commence) != 0)
    return;
  pthread_detach(fil);
  if (WaitForSingleObject(commence, 10000) == WAIT_OBJECT_0)
    _journal("fil bloque");
}

constexpr UINT_PTR kImage = 1;
constexpr UINT_PTR kSansImageTot = 2;
constexpr UINT_PTR kSansImageTard = 3;

} // namespace

struct TzRegistraire {
  std::string nom;
};

struct TzMoteur {
  std::vector<TzRegistraire*> registraires;
  TzRappel rappel = nullptr;
  void* donnees = nullptr;
};

struct TzVue {
  HWND attente = nullptr;
  HWND fenetre = nullptr;
};

struct TzControleur {
  TzMoteur moteur;
  TzVue vue;
  bool sansMoteur = false;
  bool sansVue = false;
  UINT messageTraite = 0;
  LRESULT resultatTraite = 0;
};

namespace {

TzControleur* _controleur = nullptr;

const char* _parent(HWND fenetre)
{
  HWND p = GetParent(fenetre);
  if (p && p == _hote())
    return "hote";
  if (_controleur && p == _controleur->vue.attente)
    return "attente";
  return "autre";
}

void _regarder()
{
  HWND h = _hote();
  MINMAXINFO info{};
  SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  _journal("minmax x=%ld y=%ld", info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  if (_controleur && _controleur->messageTraite) {
    const LRESULT r = SendMessageW(h, _controleur->messageTraite, 0, 0);
    _journal("message_traite resultat=%lld", static_cast<long long>(r));
  }
  SendMessageW(h, WM_FONTCHANGE, 0, 0);
  // Moved to a monitor of another DPI: the window takes the rectangle the system suggests.
  RECT propose{100, 80, 100 + 1500, 80 + 1000};
  SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&propose));
  _etatHote("dpi_change");
  // Back to a normal window, then asked to be smaller than allowed.
  ShowWindow(h, SW_RESTORE);
  SetWindowPos(h, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  _etatHote("reduite");
  RECT client{};
  GetClientRect(h, &client);
  RECT enfant{};
  GetWindowRect(_controleur->vue.fenetre, &enfant);
  _journal("contenu largeur=%ld hauteur=%ld client=%ld,%ld", enfant.right - enfant.left,
           enfant.bottom - enfant.top, client.right, client.bottom);
  if (_env("TZ_SUBST_BASCULE") == "1") {
    // The user switches to the light theme while the program runs.
    DWORD clair = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                    L"AppsUseLightTheme", REG_DWORD, &clair, sizeof clair);
    SendMessageW(h, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  }
  _journal("fermeture");
  PostMessageW(h, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK _procedure(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam)
{
  if (message == WM_SETFOCUS && _controleur && fenetre == _controleur->vue.fenetre)
    _journal("focus parent=%s", _parent(fenetre));
  if (message == WM_TIMER && _controleur) {
    KillTimer(fenetre, wparam);
    TzMoteur& m = _controleur->moteur;
    if (wparam == kImage && m.rappel) {
      _etatHote("image avant");
      auto rappel = m.rappel;
      m.rappel = nullptr;
      rappel(m.donnees);
      _etatHote("image apres");
      if (_env("TZ_SUBST_FERMER") == "1")
        _regarder();
    } else if (wparam == kSansImageTot) {
      _etatHote("sans_image tot");
    } else if (wparam == kSansImageTard) {
      _etatHote("sans_image tard");
      if (_env("TZ_SUBST_FERMER") == "1")
        _regarder();
    }
    return 0;
  }
  return DefWindowProcW(fenetre, message, wparam, lparam);
}

HINSTANCE _module()
{
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&_module), &m);
  return m;
}

} // namespace

extern "C" {

TZ_MOTEUR_API TzControleur* tz_controleur_creer(int largeur, int hauteur, const TzProprietes* p)
{
  _journal("creer largeur=%d hauteur=%d", largeur, hauteur);
  _journal("assets=%s", _utf8(p->dossierAssets).c_str());
  _journal("icu=%s", _utf8(p->fichierIcu).c_str());
  _journal("app=%s", _utf8(p->fichierApp).c_str());
  _journal("entree=[%s]", p->pointEntree ? p->pointEntree : "(null)");
  _journal("arguments=%d", p->nbArguments);
  for (int i = 0; i < p->nbArguments; ++i)
    _journal("argument %d=[%s]", i, p->arguments[i]);
  _journal("reglages=%d,%d,%d,%d,%d", p->reglages[0], p->reglages[1], p->reglages[2], p->reglages[3],
           static_cast<int>(p->reglage8));
  _etatHote("hote");
  wchar_t dossier[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, dossier);
  _journal("courant=%s", _utf8(dossier).c_str());

  auto* c = new TzControleur;
  _controleur = c;
  const std::string echec = _env("TZ_SUBST_ECHEC");
  c->sansMoteur = echec == "moteur";
  c->sansVue = echec == "vue";
  const std::string message = _env("TZ_SUBST_MESSAGE");
  if (const auto egal = message.find('='); egal != std::string::npos) {
    c->messageTraite = static_cast<UINT>(std::strtoul(message.substr(0, egal).c_str(), nullptr, 0));
    c->resultatTraite = std::strtoll(message.substr(egal + 1).c_str(), nullptr, 0);
  }

  WNDCLASSW classe{};
  classe.lpfnWndProc = _procedure;
  classe.hInstance = _module();
  classe.lpszClassName = L"TZ_SUBSTITUT";
  RegisterClassW(&classe);
  c->vue.attente = CreateWindowExW(0, L"TZ_SUBSTITUT", L"", WS_POPUP, 0, 0, largeur, hauteur, nullptr,
                                   nullptr, _module(), nullptr);
  c->vue.fenetre = CreateWindowExW(0, L"TZ_SUBSTITUT", L"", WS_CHILD | WS_VISIBLE, 0, 0, largeur, hauteur,
                                   c->vue.attente, nullptr, _module(), nullptr);
  return c;
}

TZ_MOTEUR_API TzMoteur* tz_controleur_moteur(TzControleur* c)
{
  return c && !c->sansMoteur ? &c->moteur : nullptr;
}

TZ_MOTEUR_API TzVue* tz_controleur_vue(TzControleur* c)
{
  return c && !c->sansVue ? &c->vue : nullptr;
}

TZ_MOTEUR_API int tz_controleur_message(TzControleur* c, void*, uint32_t message, uintptr_t, intptr_t,
                                        intptr_t* resultat)
{
  if (message == WM_FONTCHANGE)
    _journal("message WM_FONTCHANGE");
  if (c && c->messageTraite && message == c->messageTraite) {
    _journal("message traite 0x%04x", message);
    *resultat = c->resultatTraite;
    return 1;
  }
  return 0;
}

TZ_MOTEUR_API void tz_controleur_detruire(TzControleur* c)
{
  _journal("detruire");
  if (_env("TZ_SUBST_FIL") == "bloque")
    _laisserUnFilBloque();
  if (!c)
    return;
  if (c->vue.fenetre)
    DestroyWindow(c->vue.fenetre);
  if (c->vue.attente)
    DestroyWindow(c->vue.attente);
  for (TzRegistraire* r : c->moteur.registraires)
    delete r;
  if (_controleur == c)
    _controleur = nullptr;
  delete c;
}

TZ_MOTEUR_API void* tz_vue_fenetre(TzVue* vue)
{
  _journal("fenetre");
  return vue->fenetre;
}

TZ_MOTEUR_API void tz_vue_redessiner(TzVue*)
{
  _journal("redessiner");
  if (_env("TZ_SUBST_IMAGE") == "non") {
    SetTimer(_controleur->vue.fenetre, kSansImageTot, 1000, nullptr);
    SetTimer(_controleur->vue.fenetre, kSansImageTard, 4500, nullptr);
    return;
  }
  SetTimer(_controleur->vue.fenetre, kImage, 300, nullptr);
}

TZ_MOTEUR_API void tz_moteur_apres_image(TzMoteur* m, TzRappel rappel, void* donnees)
{
  _journal("apres_image parent=%s", _parent(_controleur->vue.fenetre));
  m->rappel = rappel;
  m->donnees = donnees;
}

TZ_MOTEUR_API void tz_moteur_recharger_polices(TzMoteur*)
{
  _journal("polices");
}

TZ_MOTEUR_API TzRegistraire* tz_moteur_registraire(TzMoteur* m, const char* nom)
{
  _journal("registraire %s parent=%s", nom, _parent(_controleur->vue.fenetre));
  auto* r = new TzRegistraire{nom};
  m->registraires.push_back(r);
  return r;
}

TZ_MOTEUR_API void tz_registraire_canal(TzRegistraire* r, const char* canal)
{
  _journal("canal %s %s", r->nom.c_str(), canal);
}

TZ_MOTEUR_API uint32_t tz_dpi_moniteur(void*)
{
  const std::string dpi = _env("TZ_SUBST_DPI");
  return dpi.empty() ? 96u : static_cast<uint32_t>(std::strtoul(dpi.c_str(), nullptr, 10));
}

TZ_MOTEUR_API void tz_resynchroniser_sorties(void)
{
  _journal("sorties");
}

TZ_MOTEUR_API int tz_controleur_executer(TzControleur*, const TzFenetre*)
{
  return 1;
}

} // extern "C"
