// A stand-in for the desktop's notification service (org.freedesktop.Notifications), on a
// connection of its own to the test's session bus: records what is shown and closed, and clicks.
#pragma once

#if defined(__linux__)

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ServiceNotificationsTest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
  struct Notification {
    uint numero = 0;
    QString application;
    uint remplace = 0;
    QString titre;
    QString texte;
    QStringList actions;
    QVariantMap indications;
    int delai = 0;
  };

  ServiceNotificationsTest();
  ~ServiceNotificationsTest() override;

  // Takes the name on the bus; false when it could not.
  bool enregistrer();
  void retirer();

  QStringList capacites{QStringLiteral("actions"), QStringLiteral("body")};
  QList<Notification> recues;   // every Notify, in order
  QList<uint> ouvertes;         // the numbers shown and not closed
  QList<uint> fermeesParClient; // CloseNotification calls

  // The user clicks the notification: its default action, then it closes.
  void cliquer(uint numero, const QString& action = QStringLiteral("default"));
  const Notification* derniere(uint numero) const;

public Q_SLOTS:
  QStringList GetCapabilities();
  uint Notify(const QString& application, uint remplace, const QString& icone, const QString& titre,
              const QString& texte, const QStringList& actions, const QVariantMap& indications, int delai);
  void CloseNotification(uint numero);
  QString GetServerInformation(QString& fabricant, QString& version, QString& versionSpecification);

Q_SIGNALS:
  void NotificationClosed(uint numero, uint raison);
  void ActionInvoked(uint numero, const QString& action);

private:
  QString nomConnexion_;
  bool enregistre_ = false;
  uint suivant_ = 1;
};

#endif
