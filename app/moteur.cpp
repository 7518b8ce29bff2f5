// The engine side of the interface with the executable: the Qt application and its root view.
#include "moteur.h"

#include "app.h"
#include "main.h"
#include "theme.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// The strings, `argv` and `argc` must outlive the QApplication, which keeps references to them.
// Members are destroyed in reverse order, so `tenzal` goes before `application`. `racine` is not
// owned: it points into `tenzal`.
struct TzVue {
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  int argc = 0;
  std::unique_ptr<QApplication> application;
  std::unique_ptr<Application> tenzal;
  QWidget* racine = nullptr;
};

namespace {

// The root view of the application, live before the session's restore ends.
void creerRacine(TzVue& vue)
{
  vue.tenzal = creerApplication();
  vue.racine = vue.tenzal->vue.get();
  demarrerApplication(*vue.tenzal);
}

} // namespace

extern "C" {

TZ_MOTEUR_API TzVue* tz_vue_creer(const TzDescription* description, int largeur, int hauteur)
{
  if (!description)
    return nullptr;
  auto vue = std::make_unique<TzVue>();
  vue->arguments.emplace_back("Tenzal");
  for (int i = 0; i < description->nbArguments; ++i)
    vue->arguments.emplace_back(description->arguments[i] ? description->arguments[i] : "");
  // Pointers are taken only once all the strings are in: a later `emplace_back` could move them
  // and leave `argv` dangling.
  for (auto& a : vue->arguments)
    vue->argv.push_back(a.data());
  vue->argv.push_back(nullptr);
  vue->argc = static_cast<int>(vue->arguments.size());
  // Qt allows one application object; an existing one is used and not owned here.
  if (!QApplication::instance())
    vue->application = std::make_unique<QApplication>(vue->argc, vue->argv.data());
  if (description->dossierAssets && *description->dossierAssets) {
    const QString assets = QString::fromUtf8(description->dossierAssets);
    theme::definirDossierAssets(assets);
    theme::chargerPolices(assets);
  }
  theme::appliquer(*qApp);

  creerRacine(*vue);
  vue->racine->resize(largeur, hauteur);
  return vue.release();
}

TZ_MOTEUR_API void* tz_vue_fenetre(TzVue* vue)
{
  // `winId` creates the native window if there is none yet.
  return vue && vue->racine ? reinterpret_cast<void*>(vue->racine->winId()) : nullptr;
}

TZ_MOTEUR_API void tz_vue_apres_image(TzVue* vue, TzRappel rappel, void* donnees)
{
  if (!vue || !rappel)
    return;
  // Runs from the event loop, never inside this call, and not at all if the root view is destroyed
  // first. `donnees` must stay valid until then.
  QTimer::singleShot(0, vue->racine, [rappel, donnees] { rappel(donnees); });
}

TZ_MOTEUR_API int tz_vue_message(TzVue*, void*, uint32_t, uintptr_t, intptr_t, intptr_t*) { return 0; }

TZ_MOTEUR_API void tz_vue_recharger_polices(TzVue*) {}

TZ_MOTEUR_API void* tz_vue_registraire(TzVue*, const char*) { return nullptr; }

TZ_MOTEUR_API int tz_vue_executer(TzVue* vue)
{
  if (!vue)
    return 1;
  vue->racine->show();
  return QApplication::exec();
}

TZ_MOTEUR_API void tz_vue_detruire(TzVue* vue)
{
  // The widgets must go while the QApplication still exists.
  if (vue)
    vue->tenzal.reset();
  delete vue;
}

} // extern "C"
