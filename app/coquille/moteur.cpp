// The engine side of the interface with the executable: the Qt application, its root view and
// the plug-in registry. The system side (native window, DPI) is in plateforme/.
#include "coquille/moteur.h"

#include "coquille/app.h"
#include "coquille/main.h"
#include "coquille/traductions.h"
#include "plateforme/images_svg.h"
#include "plateforme/vue_native.h"
#include "socle/theme.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The application's root view and whatever owns it, for the assets folder of the start
// description (empty when none was given).
struct _Racine {
  std::shared_ptr<void> proprietaire;
  QWidget* vue = nullptr;
};

_Racine _creerVueRacine(const QString& dossierAssets)
{
  if (!dossierAssets.isEmpty()) {
    theme::definirDossierAssets(dossierAssets);
    // The login screen's fonts now, the others once its first frame is on screen.
    theme::chargerPolicesDuDemarrage(dossierAssets);
  }
  theme::appliquer(*qApp);
  // The first frame's drawings come from the cache, written after that frame when missing.
  imagesSvg::ouvrir();
  // The root view is live, on its start screen, before the session's restore ends.
  std::shared_ptr<Application> application = creerApplication();
  QWidget* vue = application->vue.get();
  demarrerApplication(*application);
  return {std::move(application), vue};
}

// Closes the executable's window again once every page agreed.
QCoro::Task<void> _fermerApresAccord(QPointer<TenzalApp> app, void* fenetre)
{
  if (!app)
    co_return;
  const bool oui = co_await app->demanderFermeture();
  if (oui)
    plateforme::redemanderFermeture(fenetre);
}

QString _chemin(const TzCaractere* texte)
{
  if (!texte)
    return {};
#if defined(_WIN32)
  return QString::fromWCharArray(texte);
#else
  return QString::fromUtf8(texte);
#endif
}

// Calls the waiting callbacks once the root view has been painted on screen or, while the window
// is still hidden, once the view is ready for its first frame.
class _ObservateurImages final : public QObject {
public:
  using QObject::QObject;
  std::vector<std::pair<TzRappel, void*>> enAttente;

  void annoncer()
  {
    if (enAttente.empty())
      return;
    auto rappels = std::exchange(enAttente, {});
    // After the paint event has been handled and the frame flushed.
    QTimer::singleShot(0, this, [rappels = std::move(rappels)] {
      for (const auto& [rappel, donnees] : rappels)
        rappel(donnees);
    });
  }

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() == QEvent::Paint) {
      if (!premiereImage_) {
        premiereImage_ = true;
        // After this frame, ahead of the next one (whose update request comes later, at a lower
        // priority).
        QTimer::singleShot(0, this, [] {
          theme::chargerPolicesRestantes();
          imagesSvg::enregistrer();
        });
      }
      annoncer();
    }
    return QObject::eventFilter(objet, evenement);
  }

private:
  bool premiereImage_ = false;
};

} // namespace

struct TzRegistraire {
  std::string nom;
  std::vector<std::string> canaux;
};

struct TzMoteur {
  std::unique_ptr<QApplication> application; // null when the process already had one
  _ObservateurImages* observateur = nullptr; // the view's, while it exists
  std::vector<std::unique_ptr<TzRegistraire>> registraires;
};

struct TzVue {
  std::shared_ptr<void> proprietaire; // owns the root view
  QWidget* racine = nullptr;
  std::unique_ptr<_ObservateurImages> observateur;
  std::unique_ptr<plateforme::VueNative> natif;
};

struct TzControleur {
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  int argc = 0;
  std::unique_ptr<TzMoteur> moteur;
  std::unique_ptr<TzVue> vue;
};

namespace {

// The Qt platform plug-ins lie in <data>/plugins, beside the application code. Without the
// plug-in of this system Qt would end the process: the engine reports a failed start instead.
bool _preparerQt(const TzProprietes& proprietes)
{
  const QString app = _chemin(proprietes.fichierApp);
  if (app.isEmpty())
    return true;
  const QString plugins = QFileInfo(app).absolutePath() + QStringLiteral("/plugins");
  if (!QDir(plugins).exists())
    return true; // development build: Qt's own folders
  QCoreApplication::addLibraryPath(plugins);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
#if defined(_WIN32)
    return !QDir(plugins + QStringLiteral("/platforms"))
                .entryList({QStringLiteral("qwindows*.dll")})
                .isEmpty();
#endif
  }
  return true;
}

} // namespace

extern "C" {

TZ_MOTEUR_API TzControleur* tz_controleur_creer(int largeur, int hauteur, const TzProprietes* proprietes)
{
  if (!proprietes)
    return nullptr;
  auto controleur = std::make_unique<TzControleur>();
  controleur->arguments.emplace_back("Tenzal");
  for (int i = 0; i < proprietes->nbArguments; ++i)
    controleur->arguments.emplace_back(proprietes->arguments[i] ? proprietes->arguments[i] : "");
  for (auto& a : controleur->arguments)
    controleur->argv.push_back(a.data());
  controleur->argv.push_back(nullptr);
  controleur->argc = static_cast<int>(controleur->arguments.size());

  if (!QApplication::instance() && !_preparerQt(*proprietes))
    return controleur.release(); // no engine: the executable reports the failure

  auto moteur = std::make_unique<TzMoteur>();
  if (!QApplication::instance())
    moteur->application = std::make_unique<QApplication>(controleur->argc, controleur->argv.data());
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return controleur.release();
  controleur->moteur = std::move(moteur);
  const QString app = _chemin(proprietes->fichierApp);
  chargerTraductionsQt(app.isEmpty() ? QString() : QFileInfo(app).absolutePath());

  auto vue = std::make_unique<TzVue>();
  _Racine racine = _creerVueRacine(_chemin(proprietes->dossierAssets));
  vue->proprietaire = std::move(racine.proprietaire);
  vue->racine = racine.vue;
  vue->observateur = std::make_unique<_ObservateurImages>();
  vue->racine->installEventFilter(vue->observateur.get());
  vue->natif = plateforme::creerVueNative(vue->racine, largeur, hauteur);
  if (vue->natif) {
    controleur->moteur->observateur = vue->observateur.get();
    controleur->vue = std::move(vue);
  }
  return controleur.release();
}

TZ_MOTEUR_API TzMoteur* tz_controleur_moteur(TzControleur* controleur)
{
  return controleur ? controleur->moteur.get() : nullptr;
}

TZ_MOTEUR_API TzVue* tz_controleur_vue(TzControleur* controleur)
{
  return controleur ? controleur->vue.get() : nullptr;
}

TZ_MOTEUR_API int tz_controleur_message(TzControleur* controleur, void* fenetre, uint32_t message, uintptr_t,
                                        intptr_t, intptr_t* resultat)
{
  // Qt receives the messages of its own windows directly; the executable's window only offers its
  // close, which waits until every open page agreed (photos not sent yet are asked about).
  if (!controleur || !controleur->vue || !plateforme::estDemandeDeFermeture(message))
    return 0;
  auto* app = qobject_cast<TenzalApp*>(controleur->vue->racine);
  if (!app || app->fermetureAccordee())
    return 0;
  static_cast<void>(_fermerApresAccord(app, fenetre));
  if (resultat)
    *resultat = 0;
  return 1;
}

TZ_MOTEUR_API void tz_controleur_detruire(TzControleur* controleur)
{
  if (!controleur)
    return;
  if (controleur->moteur)
    controleur->moteur->observateur = nullptr;
  if (controleur->vue) {
    controleur->vue->proprietaire.reset();
    controleur->vue->racine = nullptr;
    controleur->vue->natif.reset();
    controleur->vue.reset();
  }
  controleur->moteur.reset();
  delete controleur;
}

TZ_MOTEUR_API void* tz_vue_fenetre(TzVue* vue)
{
  return vue && vue->natif ? vue->natif->fenetre() : nullptr;
}

TZ_MOTEUR_API void tz_vue_redessiner(TzVue* vue)
{
  if (!vue || !vue->racine)
    return;
  QWidget* racine = vue->racine;
  const QWindow* fenetre = racine->windowHandle();
  if (fenetre && fenetre->isExposed()) {
    racine->update();
    return;
  }
  // Not on screen yet: the view takes its style now, and is ready. It is laid out and drawn once,
  // when the window is shown, at the size it is shown at.
  QPointer<QWidget> garde(racine);
  _ObservateurImages* observateur = vue->observateur.get();
  QTimer::singleShot(0, racine, [garde, observateur] {
    if (!garde)
      return;
    garde->ensurePolished();
    observateur->annoncer();
  });
}

TZ_MOTEUR_API void tz_moteur_apres_image(TzMoteur* moteur, TzRappel rappel, void* donnees)
{
  if (moteur && moteur->observateur && rappel)
    moteur->observateur->enAttente.emplace_back(rappel, donnees);
}

TZ_MOTEUR_API void tz_moteur_recharger_polices(TzMoteur* moteur)
{
  if (!moteur || !QCoreApplication::instance())
    return;
  // The system's font list changed: widgets take their fonts again.
  QEvent evenement(QEvent::ApplicationFontChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &evenement);
  for (QWidget* w : QApplication::allWidgets())
    w->update();
}

TZ_MOTEUR_API TzRegistraire* tz_moteur_registraire(TzMoteur* moteur, const char* nomPlugin)
{
  if (!moteur || !nomPlugin)
    return nullptr;
  for (const auto& r : moteur->registraires)
    if (r->nom == nomPlugin)
      return r.get();
  moteur->registraires.push_back(std::make_unique<TzRegistraire>(TzRegistraire{nomPlugin, {}}));
  return moteur->registraires.back().get();
}

TZ_MOTEUR_API void tz_registraire_canal(TzRegistraire* registraire, const char* canal)
{
  if (registraire && canal)
    registraire->canaux.emplace_back(canal);
}

TZ_MOTEUR_API uint32_t tz_dpi_moniteur(void* moniteur)
{
  return plateforme::dpiMoniteur(moniteur);
}

TZ_MOTEUR_API void tz_resynchroniser_sorties(void)
{
  plateforme::resynchroniserSorties();
}

TZ_MOTEUR_API int tz_controleur_executer(TzControleur* controleur, const TzFenetre* regles)
{
  if (!controleur || !controleur->moteur || !controleur->vue || !regles)
    return 1;
  QWidget* racine = controleur->vue->racine;
  racine->setWindowTitle(QString::fromUtf8(regles->titre ? regles->titre : ""));
  racine->setMinimumSize(regles->largeurMin, regles->hauteurMin);
  racine->setGeometry(regles->x, regles->y, regles->largeur, regles->hauteur);
  // Maximised once the first frame is ready, as on Windows; shown anyway if none ever comes.
  const TzRappel montrer = [](void* donnees) {
    auto* fenetre = static_cast<QWidget*>(donnees);
    if (!fenetre->isVisible())
      fenetre->showMaximized();
  };
  tz_moteur_apres_image(controleur->moteur.get(), montrer, racine);
  QTimer::singleShot(3000, racine, [montrer, racine] { montrer(racine); });
  tz_vue_redessiner(controleur->vue.get());
  return QApplication::exec();
}

} // extern "C"
