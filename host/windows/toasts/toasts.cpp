// tenzal_toasts.dll: the desktop's toasts of an unpackaged application, over the system's toast
// notifications (Windows 10 and later), reached through COM and the Windows Runtime. Every call
// runs on one thread of the library's own, in the multithreaded apartment; clicks come from the
// system's threads. Entries answer 0 or an HRESULT.
#include "interfaces.h"
#include "xml_toast.h"

#include <objbase.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <new>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace interfaces;

extern "C" {
typedef void(__cdecl* TzToastsClic)(void* contexte, const wchar_t* charge);
}

namespace {

// The Windows Runtime's entries, looked up at run time: a system without them has no toasts.
using FnCreerChaine = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
using FnSupprimerChaine = HRESULT(WINAPI*)(HSTRING);
using FnFabrique = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
using FnInstance = HRESULT(WINAPI*)(HSTRING, IInspectable**);

struct Runtime {
  FnCreerChaine creerChaine = nullptr;
  FnSupprimerChaine supprimerChaine = nullptr;
  FnFabrique fabrique = nullptr;
  FnInstance instance = nullptr;

  bool charger()
  {
    if (fabrique)
      return true;
    HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!combase)
      return false;
    auto lier = [combase](auto& f, const char* nom) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(
          reinterpret_cast<void*>(GetProcAddress(combase, nom)));
      return f != nullptr;
    };
    FnFabrique f = nullptr;
    if (!lier(creerChaine, "WindowsCreateString") || !lier(supprimerChaine, "WindowsDeleteString") ||
        !lier(instance, "RoActivateInstance") || !lier(f, "RoGetActivationFactory"))
      return false;
    fabrique = f;
    return true;
  }
};

Runtime _runtime;

// The system's "method called at the wrong time" (E_ILLEGAL_METHOD_CALL).
const HRESULT _nonInitialise = static_cast<HRESULT>(0x8000000EL);

// A Windows Runtime string, owned.
class Chaine {
public:
  explicit Chaine(const std::wstring& texte)
  {
    etat_ = _runtime.creerChaine(texte.c_str(), static_cast<UINT32>(texte.size()), &chaine_);
  }
  ~Chaine()
  {
    if (chaine_)
      _runtime.supprimerChaine(chaine_);
  }
  Chaine(const Chaine&) = delete;
  Chaine& operator=(const Chaine&) = delete;

  HRESULT etat() const { return etat_; }
  HSTRING get() const { return chaine_; }

private:
  HSTRING chaine_ = nullptr;
  HRESULT etat_ = E_FAIL;
};

// A counted reference to a COM interface.
template <typename T> class Ref {
public:
  Ref() = default;
  Ref(const Ref& autre) : p_(autre.p_)
  {
    if (p_)
      p_->AddRef();
  }
  Ref& operator=(Ref autre)
  {
    std::swap(p_, autre.p_);
    return *this;
  }
  ~Ref() { reset(); }

  void reset()
  {
    if (p_)
      p_->Release();
    p_ = nullptr;
  }
  T** adresse()
  {
    reset();
    return &p_;
  }
  void** adresseVide() { return reinterpret_cast<void**>(adresse()); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <typename U> HRESULT demander(const GUID& iid, Ref<U>& cible) const
  {
    return p_ ? p_->QueryInterface(iid, cible.adresseVide()) : E_POINTER;
  }

private:
  T* p_ = nullptr;
};

// The library's thread, in the multithreaded apartment for the whole process.
class Fil {
public:
  HRESULT executer(std::function<HRESULT()> tache)
  {
    std::packaged_task<HRESULT()> paquet(std::move(tache));
    std::future<HRESULT> resultat = paquet.get_future();
    {
      const std::lock_guard<std::mutex> garde(verrou_);
      if (!demarre_) {
        std::thread([this] { _boucle(); }).detach();
        demarre_ = true;
      }
      taches_.push_back(std::move(paquet));
    }
    condition_.notify_one();
    return resultat.get();
  }

private:
  void _boucle()
  {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED); // a new thread: it cannot fail but for memory
    for (;;) {
      std::packaged_task<HRESULT()> tache;
      {
        std::unique_lock<std::mutex> garde(verrou_);
        condition_.wait(garde, [this] { return !taches_.empty(); });
        tache = std::move(taches_.front());
        taches_.pop_front();
      }
      tache();
    }
  }

  std::mutex verrou_;
  std::condition_variable condition_;
  std::deque<std::packaged_task<HRESULT()>> taches_;
  bool demarre_ = false;
};

// Never destroyed: the thread and the system's objects live until the process ends, and nothing
// is released into the Windows Runtime while the process is being torn down.
Fil& _fil = *new Fil;

// The clicks: the application's callback, and the payloads last handed over, so that one click
// that reaches the library by both of the system's ways is given once.
struct Clics {
  std::mutex verrou;
  TzToastsClic clic = nullptr;
  void* contexte = nullptr;
  std::map<std::wstring, std::chrono::steady_clock::time_point> derniers;

  void transmettre(const wchar_t* charge)
  {
    const std::wstring texte = charge ? charge : L"";
    TzToastsClic f;
    void* c;
    {
      const std::lock_guard<std::mutex> garde(verrou);
      const auto maintenant = std::chrono::steady_clock::now();
      for (auto i = derniers.begin(); i != derniers.end();)
        i = maintenant - i->second > std::chrono::seconds(5) ? derniers.erase(i) : std::next(i);
      if (derniers.count(texte))
        return;
      derniers[texte] = maintenant;
      f = clic;
      c = contexte;
    }
    if (f)
      f(c, texte.c_str());
  }

  // For the system's threads: nothing is thrown back into them.
  HRESULT transmettreSansException(const wchar_t* charge)
  {
    try {
      transmettre(charge);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  void oublier(const std::wstring& charge)
  {
    const std::lock_guard<std::mutex> garde(verrou);
    derniers.erase(charge);
  }
};

Clics _clics;

// The toast's Activated event, holding the toast's payload.
class Activation final : public IGestionnaireActivation {
public:
  explicit Activation(std::wstring charge) : charge_(std::move(charge)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objet) override
  {
    if (!objet)
      return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iidGestionnaireActivation) ||
        IsEqualGUID(iid, iidAgileObject)) {
      *objet = static_cast<IGestionnaireActivation*>(this);
      AddRef();
      return S_OK;
    }
    *objet = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&compte_)); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    const LONG n = InterlockedDecrement(&compte_);
    if (n == 0)
      delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IInspectable*) override
  {
    return _clics.transmettreSansException(charge_.c_str());
  }

private:
  std::wstring charge_;
  LONG compte_ = 1;
};

// The activator class that the system creates on a click; one object for the process.
class Activateur final : public INotificationActivationCallback, public IClassFactory {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objet) override
  {
    if (!objet)
      return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iidNotificationActivationCallback))
      *objet = static_cast<INotificationActivationCallback*>(this);
    else if (IsEqualGUID(iid, IID_IClassFactory))
      *objet = static_cast<IClassFactory*>(this);
    else {
      *objet = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR arguments, const DonneeSaisie*, ULONG) override
  {
    return _clics.transmettreSansException(arguments);
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* externe, REFIID iid, void** objet) override
  {
    if (externe)
      return CLASS_E_NOAGGREGATION;
    return QueryInterface(iid, objet);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Activateur _activateur;

// What an initialisation set up, touched on the library's thread only.
struct Etat {
  bool initialise = false;
  std::wstring idModele;
  Ref<IToastNotifier> notificateur;
  Ref<IToastNotificationFactory> fabrique;
  Ref<IToastNotificationHistory> historique;
  std::map<int64_t, Ref<IToastNotification>> affiches; // kept so that their clicks still come
  DWORD inscription = 0;                               // the activator's class object
};

Etat& _etat = *new Etat;

std::wstring _module(HMODULE module)
{
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0)
      return {};
    if (n < tampon.size())
      return std::wstring(tampon.data(), n);
    if (tampon.size() >= 32768)
      return {};
    tampon.resize(tampon.size() * 2);
  }
}

// The folder of this library, where its icon is shipped.
std::wstring _dossierBibliotheque()
{
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&_dossierBibliotheque), &module))
    return {};
  const std::wstring chemin = _module(module);
  const std::size_t barre = chemin.find_last_of(L"\\/");
  return barre == std::wstring::npos ? std::wstring() : chemin.substr(0, barre);
}

HRESULT _ecrire(HKEY cle, const wchar_t* nom, const std::wstring& valeur)
{
  const LSTATUS r =
      RegSetValueExW(cle, nom, 0, REG_SZ, reinterpret_cast<const BYTE*>(valeur.c_str()),
                     static_cast<DWORD>((valeur.size() + 1) * sizeof(wchar_t)));
  return r == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(r);
}

HRESULT _creerCle(const std::wstring& chemin, HKEY* cle)
{
  const LSTATUS r = RegCreateKeyExW(HKEY_CURRENT_USER, chemin.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, cle, nullptr);
  return r == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(r);
}

// The application's identity under the current user's keys only: its user model id (name, icon,
// activator) and the activator class, started with the executable when the application is not
// running.
HRESULT _inscrire(const std::wstring& application, const std::wstring& idModele, const std::wstring& classe)
{
  HKEY cle = nullptr;
  HRESULT r = _creerCle(L"Software\\Classes\\AppUserModelId\\" + idModele, &cle);
  if (FAILED(r))
    return r;
  r = _ecrire(cle, L"DisplayName", application);
  const std::wstring icone = _dossierBibliotheque() + L"\\icone_toasts.png";
  if (SUCCEEDED(r) && GetFileAttributesW(icone.c_str()) != INVALID_FILE_ATTRIBUTES)
    r = _ecrire(cle, L"IconUri", icone);
  if (SUCCEEDED(r))
    r = _ecrire(cle, L"CustomActivator", classe);
  RegCloseKey(cle);
  if (FAILED(r))
    return r;

  const std::wstring executable = _module(nullptr);
  if (executable.empty())
    return HRESULT_FROM_WIN32(GetLastError());
  r = _creerCle(L"Software\\Classes\\CLSID\\" + classe + L"\\LocalServer32", &cle);
  if (FAILED(r))
    return r;
  r = _ecrire(cle, nullptr, L"\"" + executable + L"\"");
  RegCloseKey(cle);
  return r;
}

// An id that can be a registry key's name: not empty, without "\" nor control characters.
bool _idValide(const std::wstring& id)
{
  if (id.empty() || id.size() > 129)
    return false;
  for (wchar_t c : id)
    if (c == L'\\' || c == L'/' || c < 0x20)
      return false;
  return true;
}

HRESULT _initialiser(const std::wstring& idModele, const GUID& classe)
{
  if (!_runtime.charger())
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  Ref<IToastNotificationManagerStatics> gestionnaire;
  {
    const Chaine nom(L"Windows.UI.Notifications.ToastNotificationManager");
    if (FAILED(nom.etat()))
      return nom.etat();
    const HRESULT r = _runtime.fabrique(nom.get(), iidToastNotificationManagerStatics, gestionnaire.adresseVide());
    if (FAILED(r))
      return r;
  }
  Ref<IToastNotifier> notificateur;
  {
    const Chaine id(idModele);
    if (FAILED(id.etat()))
      return id.etat();
    const HRESULT r = gestionnaire->CreateToastNotifierWithId(id.get(), notificateur.adresse());
    if (FAILED(r))
      return r;
  }
  Ref<IToastNotificationFactory> fabrique;
  {
    const Chaine nom(L"Windows.UI.Notifications.ToastNotification");
    if (FAILED(nom.etat()))
      return nom.etat();
    const HRESULT r = _runtime.fabrique(nom.get(), iidToastNotificationFactory, fabrique.adresseVide());
    if (FAILED(r))
      return r;
  }
  Ref<IToastNotificationHistory> historique;
  Ref<IToastNotificationManagerStatics2> gestionnaire2;
  if (SUCCEEDED(gestionnaire.demander(iidToastNotificationManagerStatics2, gestionnaire2)))
    gestionnaire2->get_History(historique.adresse());

  // Clicks from the action centre come through the activator; without it, only through the
  // toasts' own event while they are shown.
  if (!_etat.inscription) {
    DWORD inscription = 0;
    if (SUCCEEDED(CoRegisterClassObject(classe, static_cast<IClassFactory*>(&_activateur), CLSCTX_LOCAL_SERVER,
                                        REGCLS_MULTIPLEUSE, &inscription)))
      _etat.inscription = inscription;
  }
  _etat.idModele = idModele;
  _etat.notificateur = notificateur;
  _etat.fabrique = fabrique;
  _etat.historique = historique;
  _etat.initialise = true;
  return S_OK;
}

HRESULT _afficher(int64_t id, const std::wstring& titre, const std::wstring& texte, const std::wstring& charge)
{
  if (!_etat.initialise)
    return _nonInitialise;
  Ref<IInspectable> document;
  {
    const Chaine nom(L"Windows.Data.Xml.Dom.XmlDocument");
    if (FAILED(nom.etat()))
      return nom.etat();
    const HRESULT r = _runtime.instance(nom.get(), document.adresse());
    if (FAILED(r))
      return r;
  }
  Ref<IXmlDocumentIO> lecture;
  HRESULT r = document.demander(iidXmlDocumentIO, lecture);
  if (FAILED(r))
    return r;
  {
    const Chaine xml(xml_toast::construire(titre, texte, charge));
    if (FAILED(xml.etat()))
      return xml.etat();
    r = lecture->LoadXml(xml.get());
    if (FAILED(r))
      return r;
  }
  Ref<IXmlDocument> contenu;
  r = document.demander(iidXmlDocument, contenu);
  if (FAILED(r))
    return r;
  Ref<IToastNotification> toast;
  r = _etat.fabrique->CreateToastNotification(contenu.get(), toast.adresse());
  if (FAILED(r))
    return r;
  // The same id replaces the toast shown.
  Ref<IToastNotification2> toast2;
  if (SUCCEEDED(toast.demander(iidToastNotification2, toast2))) {
    const Chaine etiquette(std::to_wstring(id));
    const Chaine groupe(L"tenzal");
    if (SUCCEEDED(etiquette.etat()) && SUCCEEDED(groupe.etat())) {
      toast2->put_Tag(etiquette.get());
      toast2->put_Group(groupe.get());
    }
  }
  auto* activation = new Activation(charge);
  EventRegistrationToken jeton{};
  toast->add_Activated(activation, &jeton);
  activation->Release();
  _clics.oublier(charge);
  r = _etat.notificateur->Show(toast.get());
  if (FAILED(r))
    return r;
  _etat.affiches[id] = toast;
  return S_OK;
}

HRESULT _retirerTout()
{
  if (!_etat.initialise)
    return S_OK;
  bool efface = false;
  if (_etat.historique) {
    const Chaine id(_etat.idModele);
    efface = SUCCEEDED(id.etat()) && SUCCEEDED(_etat.historique->ClearWithId(id.get()));
  }
  if (!efface)
    for (auto& [id, toast] : _etat.affiches)
      _etat.notificateur->Hide(toast.get());
  _etat.affiches.clear();
  return S_OK;
}

std::wstring _texte(const wchar_t* t)
{
  return t ? std::wstring(t) : std::wstring();
}

// No exception crosses the C interface: memory or a thread that cannot be had is a failure code.
template <typename F> int32_t _sansException(F&& f)
{
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT _entreeInitialiser(const wchar_t* application, const wchar_t* idModele, const wchar_t* activateur,
                           TzToastsClic clic, void* contexte)
{
  const std::wstring nom = _texte(application);
  const std::wstring id = _texte(idModele);
  std::wstring texteClasse = _texte(activateur);
  if (!texteClasse.empty() && texteClasse.front() != L'{')
    texteClasse = L"{" + texteClasse + L"}";
  GUID classe{};
  if (nom.empty() || !_idValide(id) || texteClasse.size() != 38 ||
      FAILED(CLSIDFromString(texteClasse.c_str(), &classe)))
    return E_INVALIDARG;
  wchar_t canonique[39] = {};
  StringFromGUID2(classe, canonique, 39);
  const HRESULT r = _inscrire(nom, id, canonique);
  if (FAILED(r))
    return r;
  {
    const std::lock_guard<std::mutex> garde(_clics.verrou);
    _clics.clic = clic;
    _clics.contexte = contexte;
  }
  const HRESULT c = _fil.executer([id, classe] { return _initialiser(id, classe); });
  if (FAILED(c)) {
    const std::lock_guard<std::mutex> garde(_clics.verrou);
    _clics.clic = nullptr;
    _clics.contexte = nullptr;
  }
  return c;
}

} // namespace

extern "C" {

// Registers the application under the current user (name, user model id, icon, activator) and
// connects to the system's toasts. Answers an HRESULT of the system where it has no toasts.
__declspec(dllexport) int32_t __cdecl tz_toasts_initialiser(const wchar_t* application, const wchar_t* idModele,
                                                            const wchar_t* activateur, TzToastsClic clic,
                                                            void* contexte)
{
  return _sansException([&] { return _entreeInitialiser(application, idModele, activateur, clic, contexte); });
}

// Shows one toast (a title and a text, as plain text); the same id replaces the one shown. The
// payload comes back to the click callback.
__declspec(dllexport) int32_t __cdecl tz_toasts_afficher(int64_t id, const wchar_t* titre, const wchar_t* texte,
                                                         const wchar_t* charge)
{
  return _sansException([&] {
    const std::wstring t = _texte(titre);
    const std::wstring x = _texte(texte);
    const std::wstring c = _texte(charge);
    return _fil.executer([id, t, x, c] { return _afficher(id, t, x, c); });
  });
}

// Takes away every toast of the application, shown or in the action centre.
__declspec(dllexport) int32_t __cdecl tz_toasts_retirer_tout(void)
{
  return _sansException([] { return _fil.executer([] { return _retirerTout(); }); });
}

} // extern "C"
