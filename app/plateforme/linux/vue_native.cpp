// Linux: the root view is a top-level window of its own; Qt scales it by itself.
#include "plateforme/vue_native.h"

#include <QWidget>

#include <iostream>

namespace plateforme {

namespace {

class _VueLinux final : public VueNative {
public:
  explicit _VueLinux(QWidget* racine) : racine_(racine) {}
  void* fenetre() const override { return reinterpret_cast<void*>(racine_->winId()); }

private:
  QWidget* racine_;
};

} // namespace

std::unique_ptr<VueNative> creerVueNative(QWidget* racine, int largeur, int hauteur)
{
  racine->resize(largeur, hauteur);
  return std::make_unique<_VueLinux>(racine);
}

std::uint32_t dpiMoniteur(void*)
{
  return 96;
}

void resynchroniserSorties()
{
  std::ios::sync_with_stdio(true);
}

bool estDemandeDeFermeture(std::uint32_t)
{
  return false;
}

void redemanderFermeture(void*) {}

} // namespace plateforme
