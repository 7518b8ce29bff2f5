/*
 * Selects the process's audio provider, where `courante` reads the pointer that `installer` swaps
 * and falls back to a built-in instance when it is null, and supplies the provider's default
 * clocks.
 */
#include "plateforme/audio.h"

#include <QDateTime>

ErreurAudio::ErreurAudio(const QString& raison) : std::runtime_error(raison.toStdString()), raison(raison) {}

namespace {

PlateformeAudio*& _installee()
{
  static PlateformeAudio* plateforme = nullptr;
  return plateforme;
}

} // namespace

PlateformeAudio& PlateformeAudio::courante()
{
  static PlateformeAudio systeme;
  PlateformeAudio* installee = _installee();
  return installee ? *installee : systeme;
}

PlateformeAudio* PlateformeAudio::installer(PlateformeAudio* plateforme)
{
  PlateformeAudio* precedente = _installee();
  // Ownership stays with the caller, so an installed provider must outlive its use.
  _installee() = plateforme;
  return precedente;
}

std::chrono::milliseconds PlateformeAudio::horloge()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

qint64 PlateformeAudio::maintenantMs()
{
  return QDateTime::currentMSecsSinceEpoch();
}
