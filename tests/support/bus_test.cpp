/*
 * Runs a private D-Bus session bus for the test process and a gnome-keyring daemon on it. The bus
 * comes first: its constructor publishes the address in the process environment, which Qt D-Bus,
 * the keyring daemon and each secret-tool run then pick up. Both constructors return early on a
 * failure and leave their object marked as not started, so callers ask demarre() before going on.
 * Items are stored, looked up and counted through secret-tool, while locking goes straight over
 * the bus.
 */
#include "support/bus_test.h"

#if defined(__linux__)

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

// adresse_ is set only by the last statement, after the bus has proved to be the one Qt uses; each
// earlier return leaves it empty, which demarre() reads as a failure.
BusSessionTest::BusSessionTest() : processus_(std::make_unique<QProcess>())
{
  if (!dossier_.isValid())
    return;
  const QString configuration = dossier_.filePath(QStringLiteral("bus.conf"));
  QFile fichier(configuration);
  if (!fichier.open(QIODevice::WriteOnly))
    return;
  // %1 becomes the temporary folder, so the socket lives there, apart from the desktop's own bus.
  // The policy lets any client own any name, which the keyring needs to take its own.
  fichier.write(
      QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:dir=%1</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n")
          .arg(dossier_.path())
          .toUtf8());
  // Closing flushes the text to disk before the daemon reads it.
  fichier.close();

  processus_->setStandardErrorFile(QProcess::nullDevice()); // "Failed to set fd limit" in a container
  // With --nofork the daemon stays our direct child, so the destructor can stop it through
  // processus_; --print-address=1 makes it write its address to standard output.
  processus_->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
  if (!processus_->waitForStarted(10000))
    return;
  QByteArray ligne;
  // The address may come in several pieces, so reading goes on until the end of the line; the loop
  // also ends when nothing arrives for ten seconds or the daemon exits.
  while (!ligne.contains('\n') && processus_->waitForReadyRead(10000))
    ligne += processus_->readAllStandardOutput();
  const QByteArray adresse = ligne.trimmed();
  if (adresse.isEmpty())
    return;
  // Must come before the first call to sessionBus() below, because Qt reads the variable when it
  // opens that connection and then keeps the connection.
  qputenv("DBUS_SESSION_BUS_ADDRESS", adresse);

  // Qt D-Bus must not have connected to another bus before: its session bus has the id of ours.
  const auto idDuBus = [](QDBusConnection connexion) {
    const QDBusReply<QString> id = connexion.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return id.isValid() ? id.value() : QString();
  };
  const QString nom = QStringLiteral("verification-bus-test");
  // A second connection, opened by address under its own name, gives the id to expect whatever
  // sessionBus() is attached to.
  const QString attendu = idDuBus(QDBusConnection::connectToBus(QString::fromUtf8(adresse), nom));
  QDBusConnection::disconnectFromBus(nom);
  const QString id = idDuBus(QDBusConnection::sessionBus());
  // Two failed calls would both give an empty id and compare equal, hence the test on attendu.
  if (!attendu.isEmpty() && id == attendu)
    adresse_ = QString::fromUtf8(adresse);
}

BusSessionTest::~BusSessionTest()
{
  // Asks politely first, then kills, so the wait is bounded at about four seconds.
  if (processus_->state() != QProcess::NotRunning) {
    processus_->terminate();
    if (!processus_->waitForFinished(2000)) {
      processus_->kill();
      processus_->waitForFinished(2000);
    }
  }
}

// Asks the bus again every 20 ms, running the event loop in between, and returns as soon as the
// state matches. The name is not looked up once the delay has run out.
bool BusSessionTest::attendreNom(const QString& nom, bool present, int delaiMs)
{
  const QDeadlineTimer fin(delaiMs);
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  while (!fin.hasExpired()) {
    if (bus && bus->isServiceRegistered(nom).value() == present)
      return true;
    QTest::qWait(20);
  }
  return false;
}

// Needs a started BusSessionTest, since the daemon finds the bus through the inherited environment
// and attendreNom() asks this process's session bus.
TrousseauTest::TrousseauTest(bool deverrouille) : processus_(std::make_unique<QProcess>())
{
  if (!dossier_.isValid())
    return;
  QDir(dossier_.path()).mkpath(QStringLiteral("home"));
  QDir(dossier_.path()).mkpath(QStringLiteral("donnees"));
  QDir(dossier_.path()).mkpath(QStringLiteral("config"));
  QDir(dossier_.path()).mkpath(QStringLiteral("execution"));
  // A runtime directory is expected to be open to its owner alone, mode 0700.
  QFile::setPermissions(dossier_.filePath(QStringLiteral("execution")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  processus_->setProcessEnvironment(environnement());
  // Without a prompter or a display the daemon complains at every step: not the test's business.
  processus_->setStandardErrorFile(QProcess::nullDevice());
  // --foreground keeps the daemon as our child, so arreter() can end it.
  QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
  if (deverrouille)
    arguments << QStringLiteral("--unlock");
  processus_->start(QStringLiteral("gnome-keyring-daemon"), arguments);
  if (!processus_->waitForStarted(10000))
    return;
  if (deverrouille)
    processus_->write("mot-de-passe-du-trousseau");
  // The daemon reads the password up to the end of input, so the channel must be closed for the
  // unlocking to go on.
  processus_->closeWriteChannel();
  // A running process is not enough: the service is usable once its name has an owner on the bus.
  demarre_ = BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.secrets"));
}

TrousseauTest::~TrousseauTest()
{
  arreter();
}

// Can be called by a test and again by the destructor: the second call finds no process and
// demarre_ false, and does nothing.
void TrousseauTest::arreter()
{
  if (processus_->state() != QProcess::NotRunning) {
    processus_->terminate();
    if (!processus_->waitForFinished(3000)) {
      processus_->kill();
      processus_->waitForFinished(2000);
    }
  }
  // Waits for the name to be released, so that a keyring started next does not take the old owner
  // for its own.
  if (demarre_)
    BusSessionTest::attendreNom(QStringLiteral("org.freedesktop.secrets"), false);
  demarre_ = false;
}

// Shared by the daemon and secret-tool. It starts from the process's environment to keep PATH and
// the bus address, then moves the home and XDG folders into the temporary one.
QProcessEnvironment TrousseauTest::environnement() const
{
  QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
  environnement.insert(QStringLiteral("HOME"), dossier_.filePath(QStringLiteral("home")));
  environnement.insert(QStringLiteral("XDG_DATA_HOME"), dossier_.filePath(QStringLiteral("donnees")));
  environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier_.filePath(QStringLiteral("config")));
  environnement.insert(QStringLiteral("XDG_RUNTIME_DIR"), dossier_.filePath(QStringLiteral("execution")));
  environnement.remove(QStringLiteral("DISPLAY"));
  environnement.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return environnement;
}

// Flattens the map into the alternating names and values secret-tool expects, in key order: {a: 1,
// b: 2} gives a 1 b 2.
static QStringList _arguments(const TrousseauTest::Attributs& attributs)
{
  QStringList liste;
  for (auto it = attributs.cbegin(); it != attributs.cend(); ++it)
    liste << it.key() << it.value();
  return liste;
}

// No value stands for a tool that did not start, took over ten seconds, crashed or exited with an
// error, as it does when nothing matches.
std::optional<QByteArray> TrousseauTest::chercher(const Attributs& attributs) const
{
  QProcess outil;
  outil.setProcessEnvironment(environnement());
  outil.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + _arguments(attributs));
  if (!outil.waitForFinished(10000) || outil.exitStatus() != QProcess::NormalExit || outil.exitCode() != 0)
    return std::nullopt;
  return outil.readAllStandardOutput();
}

bool TrousseauTest::stocker(const Attributs& attributs, const QByteArray& secret,
                            const QString& libelle) const
{
  QProcess outil;
  outil.setProcessEnvironment(environnement());
  outil.start(QStringLiteral("secret-tool"),
              QStringList{QStringLiteral("store"), QStringLiteral("--label=") + libelle} +
                  _arguments(attributs));
  if (!outil.waitForStarted(10000))
    return false;
  // The secret travels on standard input, which secret-tool reads to its end, so it does not show
  // among the process's arguments.
  outil.write(secret);
  outil.closeWriteChannel();
  return outil.waitForFinished(10000) && outil.exitStatus() == QProcess::NormalExit && outil.exitCode() == 0;
}

// -1 means the tool did not start or finish in time; the exit code is not looked at, so a search
// without a match counts 0.
int TrousseauTest::compter(const Attributs& attributs) const
{
  QProcess outil;
  outil.setProcessEnvironment(environnement());
  outil.start(QStringLiteral("secret-tool"),
              QStringList{QStringLiteral("search"), QStringLiteral("--all")} + _arguments(attributs));
  if (!outil.waitForFinished(10000))
    return -1;
  const QByteArray sortie = outil.readAllStandardOutput() + outil.readAllStandardError();
  // Each item has one label line. The first may open the output with no line break before it,
  // hence the extra 1: "label = A", then "label = B" on a later line, gives 1 + 1 = 2.
  return static_cast<int>(sortie.count("\nlabel = ") + (sortie.startsWith("label = ") ? 1 : 0));
}

bool TrousseauTest::verrouiller() const
{
  QDBusInterface proprietes(QStringLiteral("org.freedesktop.secrets"),
                            QStringLiteral("/org/freedesktop/secrets"),
                            QStringLiteral("org.freedesktop.DBus.Properties"));
  const QDBusReply<QDBusVariant> collections = proprietes.call(
      QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Collections"));
  if (!collections.isValid())
    return false;
  // The property arrives as a variant holding an array of object paths, which qdbus_cast turns
  // into the list Lock takes.
  const auto chemins = qdbus_cast<QList<QDBusObjectPath>>(collections.value().variant());
  QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                         QStringLiteral("/org/freedesktop/secrets"),
                         QStringLiteral("org.freedesktop.Secret.Service"));
  const QDBusMessage reponse = service.call(QStringLiteral("Lock"), QVariant::fromValue(chemins));
  return reponse.type() == QDBusMessage::ReplyMessage;
}

#endif
