// A stand-in for the native toast library (tenzal_toasts.dll), for the toasts' tests under Wine.
// It writes down each call in a journal, answers the codes it is told, and clicks a toast from a
// thread of its own, as the real library does. Built a second time without tz_toasts_retirer_tout
// (TZ_SUBST_INCOMPLETE). The tz_substitut_* entries are the test's, through QLibrary.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
typedef void(__cdecl* TzToastsClic)(void* contexte, const wchar_t* charge);
}

namespace {

std::mutex _verrou;
std::wstring _journal;
std::wstring _copieJournal;
int32_t _codeInitialiser = 0;
int32_t _codeAfficher = 0;
TzToastsClic _clic = nullptr;
void* _contexte = nullptr;

std::wstring _texte(const wchar_t* t)
{
  return t ? L"[" + std::wstring(t) + L"]" : L"(null)";
}

void _noter(const std::wstring& ligne)
{
  const std::lock_guard<std::mutex> garde(_verrou);
  _journal += ligne + L"\n";
}

} // namespace

extern "C" {

__declspec(dllexport) int32_t
    __cdecl tz_toasts_initialiser(const wchar_t* application, const wchar_t* idModele,
                                  const wchar_t* activateur, TzToastsClic clic, void* contexte)
{
  _noter(L"initialiser application=" + _texte(application) + L" modele=" + _texte(idModele) +
         L" activateur=" + _texte(activateur) + (clic ? L" clic" : L" sans_clic"));
  const std::lock_guard<std::mutex> garde(_verrou);
  if (_codeInitialiser == 0) {
    _clic = clic;
    _contexte = contexte;
  }
  return _codeInitialiser;
}

__declspec(dllexport) int32_t
    __cdecl tz_toasts_afficher(int64_t id, const wchar_t* titre, const wchar_t* texte, const wchar_t* charge)
{
  _noter(L"afficher id=" + std::to_wstring(id) + L" titre=" + _texte(titre) + L" texte=" + _texte(texte) +
         L" charge=" + _texte(charge));
  const std::lock_guard<std::mutex> garde(_verrou);
  return _codeAfficher;
}

#if !defined(TZ_SUBST_INCOMPLETE)
__declspec(dllexport) int32_t __cdecl tz_toasts_retirer_tout(void)
{
  _noter(L"retirer_tout");
  return 0;
}
#endif

// The journal since the last reset, one call a line.
__declspec(dllexport) const wchar_t* __cdecl tz_substitut_journal(void)
{
  const std::lock_guard<std::mutex> garde(_verrou);
  _copieJournal = _journal;
  return _copieJournal.c_str();
}

// Empties the journal; both entries answer success again.
__declspec(dllexport) void __cdecl tz_substitut_reinitialiser(void)
{
  const std::lock_guard<std::mutex> garde(_verrou);
  _journal.clear();
  _codeInitialiser = 0;
  _codeAfficher = 0;
}

// The code that tz_toasts_initialiser ("initialiser") or tz_toasts_afficher ("afficher") answers.
__declspec(dllexport) void __cdecl tz_substitut_regler(const char* entree, int32_t code)
{
  const std::lock_guard<std::mutex> garde(_verrou);
  if (std::strcmp(entree, "initialiser") == 0)
    _codeInitialiser = code;
  else if (std::strcmp(entree, "afficher") == 0)
    _codeAfficher = code;
}

// A click on the toast of this payload, from another thread; returns once the callback has
// returned. The payload's memory is overwritten, then freed, right after the call.
__declspec(dllexport) int32_t __cdecl tz_substitut_cliquer(const wchar_t* charge)
{
  TzToastsClic clic;
  void* contexte;
  {
    const std::lock_guard<std::mutex> garde(_verrou);
    clic = _clic;
    contexte = _contexte;
  }
  if (!clic)
    return 0;
  const std::wstring texte = charge ? charge : L"";
  std::thread fil([clic, contexte, texte] {
    std::vector<wchar_t> tampon(texte.begin(), texte.end());
    tampon.push_back(L'\0');
    clic(contexte, tampon.data());
    std::fill(tampon.begin(), tampon.end(), L'#');
  });
  fil.join();
  return 1;
}

} // extern "C"
