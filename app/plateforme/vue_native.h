// The system side of the engine interface: where the root view lives on screen, the DPI of a
// monitor, the output streams. One implementation per system (windows/, linux/).
#pragma once

#include <cstdint>
#include <memory>

class QWidget;

namespace plateforme {

// The native window that holds the root view inside the executable's window.
class VueNative {
public:
  virtual ~VueNative() = default;
  // The handle given to the executable (an HWND on Windows).
  virtual void* fenetre() const = 0;
};

// Puts `racine` into a native window of largeur x hauteur physical pixels, ready to be made the
// child of the executable's window. Null when the system refused the window.
std::unique_ptr<VueNative> creerVueNative(QWidget* racine, int largeur, int hauteur);

// The DPI of a monitor, 96 when unknown.
std::uint32_t dpiMoniteur(void* moniteur);

// Reopens the library's own output streams after the executable made a console.
void resynchroniserSorties();

// Whether a message of the executable's window asks it to close (WM_CLOSE: its button, Alt+F4,
// the system); never on Linux, where the root view is the window itself.
bool estDemandeDeFermeture(std::uint32_t message);
// Asks the executable's window to close again, once the application agreed.
void redemanderFermeture(void* fenetre);

} // namespace plateforme
