/*
 * Sends one D-Bus call and suspends until its watcher finishes, or reads the answer directly if
 * already there.
 */
#include "plateforme/linux/dbus_linux.h"

#include <QCoroSignal>
#include <QDBusPendingCallWatcher>

QCoro::Task<QDBusMessage> appelDBus(QDBusConnection connexion, QDBusMessage message)
{
  QDBusPendingCallWatcher veilleur(connexion.asyncCall(message));
  if (!veilleur.isFinished())
    co_await qCoro(&veilleur, &QDBusPendingCallWatcher::finished);
  co_return veilleur.reply();
}
