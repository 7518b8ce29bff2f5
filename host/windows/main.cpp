// The Windows executable's entry.
#include "controleur_vue.h"
#include "fenetre_hote.h"
#include "projet.h"
#include "utf8.h"

#include <windows.h>

#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

namespace {

bool _consoleCreee = false;

// Creates a console for the process and sends the standard streams to it.
void CreateAndAttachConsole()
{
  if (!AllocConsole())
    return;
  FILE* flux = nullptr;
  if (freopen_s(&flux, "CONOUT$", "w", stdout) != 0)
    _dup2(_fileno(stdout), 1);
  if (freopen_s(&flux, "CONOUT$", "w", stderr) != 0)
    _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio(true);
  _consoleCreee = true;
  if (const InterfaceMoteur* moteur = InterfaceMoteur::chargee())
    moteur->resynchroniserSorties();
}

// Windows 10 or later.
bool _windows10()
{
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version; // 284
  version.dwMajorVersion = 10;
  version.dwMinorVersion = 0;
  version.wServicePackMajor = 0;
  DWORDLONG conditions = 0;
  conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
  conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
  conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            conditions) != FALSE;
}

int _executer()
{
  // Libraries loaded by name come from the system's folders and the executable's own, never
  // from the current directory.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);

  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
    CreateAndAttachConsole();

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject projet(L"data");
  if (!_windows10())
    projet.reglages[3] = 2;
  projet.arguments = GetCommandLineArguments();

  HostWindow fenetre(projet);
  // The engine library is loaded now: its own streams follow the console made above.
  if (const InterfaceMoteur* moteur = InterfaceMoteur::chargee(); moteur && _consoleCreee)
    moteur->resynchroniserSorties();
  if (!fenetre.Create(L"Tenzal", {40, 40}, {1280, 800})) {
    MessageBoxW(nullptr,
                L"Tenzal n'a pas pu d\u00e9marrer l'affichage (carte graphique ou DirectX).\n"
                L"Mettez \u00e0 jour Windows et le pilote de la carte graphique, puis r\u00e9essayez.",
                L"Tenzal", MB_ICONERROR);
    return 1;
  }
  fenetre.SetQuitOnClose(true);

  MSG message;
  BOOL lu;
  while ((lu = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (lu == -1)
      break; // the queue failed: no WM_QUIT will come
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoUninitialize();
  return lu == -1 ? 1 : 0;
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
  const int code = _executer();
  // Everything of ours is closed and written by now. The process ends without the libraries'
  // detach calls: the system stops the other threads first, whatever they hold, and a thread
  // stopped inside the threads library's own exit leaves its key lock taken; the C++ runtime's
  // detach then waits on that lock forever, with no window left.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  return code;
}
