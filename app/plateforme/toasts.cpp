/*
 * Writes toast failures to the debug console, each as a single line made of a fixed prefix and the
 * reason.
 */
#include "plateforme/toasts.h"

#include <QDebug>

ErreurToasts::ErreurToasts(const QString& raison) : std::runtime_error(raison.toStdString()), raison(raison)
{
}

namespace {

void _signaler(const char* prefixe, const std::exception& echec)
{
  // An ErreurToasts carries its reason as a QString; any other exception has only what(), read
  // here as UTF-8.
  const auto* toast = dynamic_cast<const ErreurToasts*>(&echec);
  const QString raison = toast ? toast->raison : QString::fromUtf8(echec.what());
  qWarning().noquote() << QString::fromUtf8(prefixe) + raison;
}

} // namespace

namespace toasts {

void signalerIndisponibles(const std::exception& echec)
{
  _signaler(prefixeIndisponibles, echec);
}

void signalerNonAffichees(const std::exception& echec)
{
  _signaler(prefixeNonAffichees, echec);
}

} // namespace toasts
