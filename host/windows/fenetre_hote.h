// The executable's one top-level window, and the window that hosts the engine's view in it.
#pragma once

#include "controleur_vue.h"
#include "projet.h"

#include <windows.h>

#include <memory>
#include <string>

class Win32HostWindow {
public:
  struct Point {
    int x, y;
  };
  struct Size {
    int largeur, hauteur;
  };

  Win32HostWindow();
  virtual ~Win32HostWindow();
  Win32HostWindow(const Win32HostWindow&) = delete;
  Win32HostWindow& operator=(const Win32HostWindow&) = delete;

  // Creates the window (hidden), applies the theme and answers what OnCreate answers. Origin
  // and size are in logical pixels, scaled by the DPI of the monitor at the origin.
  bool Create(const std::wstring& titre, Point origine, Size taille);
  // Shows the window maximised; true when it was visible before.
  bool Show();
  void Destroy();
  void SetChildContent(HWND contenu);
  RECT GetClientArea() const;
  HWND GetHandle() const { return fenetre_; }
  void SetQuitOnClose(bool quitter) { quitterALaFermeture_ = quitter; }

  static void UpdateTheme(HWND fenetre);
  static LRESULT CALLBACK WndProc(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam);

protected:
  virtual LRESULT MessageHandler(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool OnCreate() { return true; }
  virtual void OnDestroy() {}

private:
  bool quitterALaFermeture_ = false;
  HWND fenetre_ = nullptr;
  HWND contenu_ = nullptr;

  static int fenetresVivantes_;
  static bool classeEnregistree_;
};

class HostWindow : public Win32HostWindow {
public:
  explicit HostWindow(const EngineProject& projet);
  ~HostWindow() override;

  // How long a window whose first frame never comes stays hidden.
  static constexpr UINT kDelaiAffichageMs = 3000;

protected:
  LRESULT MessageHandler(HWND fenetre, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreate() override;
  void OnDestroy() override;

private:
  static void _apresPremiereImage(void* fenetre);
  void _montrer();

  std::unique_ptr<EngineProject> projet_;
  std::unique_ptr<ViewController> controleur_;
  bool montree_ = false;
};
