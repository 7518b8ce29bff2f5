/*
 * Binds the engine library's functions at run time and drives an engine through them. The first
 * successful load fills a table that lasts as long as the process, shared by the controllers and
 * the DPI query. A controller is built in steps, from the table to the engine's controller, then
 * to the engine and view obtained from it, and a failed step leaves the later pointers null.
 * Construction reports no error, so the caller must test engine() and view() before going on.
 */
#include "controleur_vue.h"

#include <vector>

namespace {

// Set only once the table is complete, so a non-null value means that each function in it can be
// called.
const InterfaceMoteur* _chargee = nullptr;

// False when the name is not exported, which stops the && chain in charger at the first missing
// function.
template <typename F> bool _lier(HMODULE module, const char* nom, F& fonction)
{
  fonction = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, nom)));
  return fonction != nullptr;
}

} // namespace

const InterfaceMoteur* InterfaceMoteur::chargee()
{
  return _chargee;
}

// The first success decides: later calls return the same table whatever path their project names.
// A failure is not remembered, so another call tries again.
const InterfaceMoteur* InterfaceMoteur::charger(const EngineProject& projet)
{
  if (_chargee)
    return _chargee;
  // An absolute path; the library's own dependencies are looked for in its folder first, then
  // in the system's folders, never in the current directory.
  HMODULE module = LoadLibraryExW(projet.fichierApp.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module)
    return nullptr;
  // Static because callers keep the returned pointer after this call.
  static InterfaceMoteur i;
  const bool complete = _lier(module, "tz_controleur_creer", i.controleurCreer) &&
                        _lier(module, "tz_controleur_moteur", i.controleurMoteur) &&
                        _lier(module, "tz_controleur_vue", i.controleurVue) &&
                        _lier(module, "tz_controleur_message", i.controleurMessage) &&
                        _lier(module, "tz_controleur_detruire", i.controleurDetruire) &&
                        _lier(module, "tz_vue_fenetre", i.vueFenetre) &&
                        _lier(module, "tz_vue_redessiner", i.vueRedessiner) &&
                        _lier(module, "tz_moteur_apres_image", i.apresImage) &&
                        _lier(module, "tz_moteur_recharger_polices", i.rechargerPolices) &&
                        _lier(module, "tz_moteur_registraire", i.registraire) &&
                        _lier(module, "tz_registraire_canal", i.registraireCanal) &&
                        _lier(module, "tz_dpi_moniteur", i.dpiMoniteur) &&
                        _lier(module, "tz_resynchroniser_sorties", i.resynchroniserSorties);
  if (!complete) {
    FreeLibrary(module);
    // The pointers already bound lead into the library just released, so none may stay in the
    // table.
    i = {};
    return nullptr;
  }
  _chargee = &i;
  return _chargee;
}

// The fallback of 96 gives a scale of exactly 1.
UINT DpiMoniteur(HMONITOR moniteur)
{
  const InterfaceMoteur* i = InterfaceMoteur::chargee();
  return i ? i->dpiMoniteur(moniteur) : 96;
}

ViewController::ViewController(int largeur, int hauteur, const EngineProject& projet)
{
  interface_ = InterfaceMoteur::charger(projet);
  if (!interface_)
    return;
  // These pointers borrow the project's strings, and the array itself lasts only until the
  // constructor returns.
  std::vector<const char*> arguments;
  for (const auto& a : projet.arguments)
    arguments.push_back(a.c_str());
  TzProprietes proprietes{};
  proprietes.dossierAssets = projet.dossierAssets.c_str();
  proprietes.fichierIcu = projet.fichierIcu.c_str();
  proprietes.fichierApp = projet.fichierApp.c_str();
  proprietes.pointEntree = projet.pointEntree.c_str();
  proprietes.nbArguments = static_cast<int>(arguments.size());
  proprietes.arguments = arguments.empty() ? nullptr : arguments.data();
  for (int n = 0; n < 4; ++n)
    proprietes.reglages[n] = projet.reglages[n];
  proprietes.reglage8 = projet.reglage8;
  controleur_ = interface_->controleurCreer(largeur, hauteur, &proprietes);
  if (!controleur_)
    return;
  moteur_ = interface_->controleurMoteur(controleur_);
  vue_ = interface_->controleurVue(controleur_);
}

// Only the controller is released; the engine and the view were obtained from it. A non-null
// controller implies a non-null table.
ViewController::~ViewController()
{
  if (controleur_)
    interface_->controleurDetruire(controleur_);
}

HWND ViewController::GetNativeWindow() const
{
  return vue_ ? static_cast<HWND>(interface_->vueFenetre(vue_)) : nullptr;
}

// *resultat is written only when the answer is true; otherwise the caller goes on with its own
// handling.
bool ViewController::HandleTopLevelWindowProc(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam,
                                              LRESULT* resultat)
{
  if (!controleur_)
    return false;
  intptr_t r = 0;
  if (!interface_->controleurMessage(controleur_, fenetre, message, wparam, lparam, &r))
    return false;
  *resultat = r;
  return true;
}

void ViewController::ReloadSystemFonts()
{
  if (moteur_)
    interface_->rechargerPolices(moteur_);
}

// donnees comes back as the argument of rappel, so what it points to must still exist when the
// frame arrives.
void ViewController::SetNextFrameCallback(TzRappel rappel, void* donnees)
{
  if (moteur_)
    interface_->apresImage(moteur_, rappel, donnees);
}

void ViewController::ForceRedraw()
{
  if (vue_)
    interface_->vueRedessiner(vue_);
}
