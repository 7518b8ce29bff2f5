/*
 * Plays the service's side of the exchange: once enregistrer() has taken the bus name, clients'
 * calls arrive in the exported slots, which fill the lists a test reads. The list of open numbers
 * links the parts: Notify adds to it, while a click or a close takes from it and emits the closing
 * signal.
 */
#include "support/notifications_test.h"

#if defined(__linux__)

#include <QDBusConnection>

#include <atomic>

namespace {
const QString _nom = QStringLiteral("org.freedesktop.Notifications");
const QString _chemin = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

ServiceNotificationsTest::ServiceNotificationsTest()
{
  // Qt finds bus connections by name across the process, so two instances alive together need
  // different names.
  static std::atomic<int> compteur{0};
  nomConnexion_ = QStringLiteral("service-notifications-test-%1").arg(++compteur);
}

ServiceNotificationsTest::~ServiceNotificationsTest()
{
  retirer();
  QDBusConnection::disconnectFromBus(nomConnexion_);
}

bool ServiceNotificationsTest::enregistrer()
{
  QDBusConnection connexion = QDBusConnection::connectToBus(QDBusConnection::SessionBus, nomConnexion_);
  if (!connexion.isConnected())
    return false;
  // The object goes on the connection before the name is taken, so that a client that sees the
  // name can already call it.
  if (!connexion.registerObject(_chemin, this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
    return false;
  enregistre_ = connexion.registerService(_nom);
  return enregistre_;
}

void ServiceNotificationsTest::retirer()
{
  if (!enregistre_)
    return;
  QDBusConnection connexion(nomConnexion_);
  connexion.unregisterService(_nom);
  connexion.unregisterObject(_chemin);
  enregistre_ = false;
}

void ServiceNotificationsTest::cliquer(uint numero, const QString& action)
{
  Q_EMIT ActionInvoked(numero, action);
  if (ouvertes.removeAll(numero) > 0)
    Q_EMIT NotificationClosed(numero, 2);
}

const ServiceNotificationsTest::Notification* ServiceNotificationsTest::derniere(uint numero) const
{
  // Newest first, because a replaced notification is recorded again under the same number. The
  // pointer is good until recues next changes.
  for (auto it = recues.crbegin(); it != recues.crend(); ++it) {
    if (it->numero == numero)
      return &*it;
  }
  return nullptr;
}

QStringList ServiceNotificationsTest::GetCapabilities()
{
  return capacites;
}

uint ServiceNotificationsTest::Notify(const QString& application, uint remplace, const QString&,
                                      const QString& titre, const QString& texte, const QStringList& actions,
                                      const QVariantMap& indications, int delai)
{
  // A replacement keeps its number while that one is open. After 1 and 2, replacing 1 returns 1;
  // once 1 is closed, the same call returns 3.
  const uint numero = remplace != 0 && ouvertes.contains(remplace) ? remplace : suivant_++;
  recues << Notification{numero, application, remplace, titre, texte, actions, indications, delai};
  if (!ouvertes.contains(numero))
    ouvertes << numero;
  return numero;
}

void ServiceNotificationsTest::CloseNotification(uint numero)
{
  fermeesParClient << numero;
  if (ouvertes.removeAll(numero) > 0)
    Q_EMIT NotificationClosed(numero, 3);
}

QString ServiceNotificationsTest::GetServerInformation(QString& fabricant, QString& version,
                                                       QString& versionSpecification)
{
  fabricant = QStringLiteral("Tenzal");
  version = QStringLiteral("1");
  versionSpecification = QStringLiteral("1.2");
  return QStringLiteral("Service de notifications de test");
}

#endif
