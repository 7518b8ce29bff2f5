// The host's side of the engine interface: the `app` library loaded from the start
// description's path, and the view controller that owns the engine and its view.
#pragma once

#include "coquille/moteur.h"
#include "projet.h"

#include <windows.h>

#include <memory>

// The engine interface's functions, found in the loaded library.
struct InterfaceMoteur {
  decltype(&tz_controleur_creer) controleurCreer = nullptr;
  decltype(&tz_controleur_moteur) controleurMoteur = nullptr;
  decltype(&tz_controleur_vue) controleurVue = nullptr;
  decltype(&tz_controleur_message) controleurMessage = nullptr;
  decltype(&tz_controleur_detruire) controleurDetruire = nullptr;
  decltype(&tz_vue_fenetre) vueFenetre = nullptr;
  decltype(&tz_vue_redessiner) vueRedessiner = nullptr;
  decltype(&tz_moteur_apres_image) apresImage = nullptr;
  decltype(&tz_moteur_recharger_polices) rechargerPolices = nullptr;
  decltype(&tz_moteur_registraire) registraire = nullptr;
  decltype(&tz_registraire_canal) registraireCanal = nullptr;
  decltype(&tz_dpi_moniteur) dpiMoniteur = nullptr;
  decltype(&tz_resynchroniser_sorties) resynchroniserSorties = nullptr;

  // Loads the library named by the project (once per process; it stays loaded). Null when the
  // library or one of its functions is missing.
  static const InterfaceMoteur* charger(const EngineProject& projet);
  // The interface loaded earlier, or null.
  static const InterfaceMoteur* chargee();
};

// The engine's plug-in registry, as RegisterPlugins sees it.
class RegistrePlugins {
public:
  RegistrePlugins(const InterfaceMoteur& interface, TzMoteur* moteur) : interface_(interface), moteur_(moteur)
  {
  }
  TzRegistraire* GetRegistrarForPlugin(const char* nom) const { return interface_.registraire(moteur_, nom); }
  const InterfaceMoteur& interface() const { return interface_; }

private:
  const InterfaceMoteur& interface_;
  TzMoteur* moteur_;
};

// The DPI of a monitor as the engine sees it; 96 when no engine library could be loaded.
UINT DpiMoniteur(HMONITOR moniteur);

class ViewController {
public:
  // Starts the engine and its view for a client area in physical pixels.
  ViewController(int largeur, int hauteur, const EngineProject& projet);
  ~ViewController(); // shuts the engine down
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  bool engine() const { return moteur_ != nullptr; }
  bool view() const { return vue_ != nullptr; }
  HWND GetNativeWindow() const;
  // Offers a top-level window message; true with *resultat when the engine handled it.
  bool HandleTopLevelWindowProc(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* resultat);
  void ReloadSystemFonts();
  void SetNextFrameCallback(TzRappel rappel, void* donnees);
  void ForceRedraw();
  RegistrePlugins registry() const { return RegistrePlugins(*interface_, moteur_); }

private:
  const InterfaceMoteur* interface_ = nullptr;
  TzControleur* controleur_ = nullptr;
  TzMoteur* moteur_ = nullptr;
  TzVue* vue_ = nullptr;
};
