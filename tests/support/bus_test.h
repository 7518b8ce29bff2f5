// A private D-Bus session bus for one test program, and the desktop's Secret Service on it.
#pragma once

#if defined(__linux__)

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// dbus-daemon with a configuration of its own (no service activation), started before Qt D-Bus
// first connects: it sets DBUS_SESSION_BUS_ADDRESS for the whole process.
class BusSessionTest {
public:
  BusSessionTest();
  ~BusSessionTest();
  BusSessionTest(const BusSessionTest&) = delete;
  BusSessionTest& operator=(const BusSessionTest&) = delete;

  bool demarre() const { return !adresse_.isEmpty(); }
  const QString& adresse() const { return adresse_; }

  // Waits until a name has an owner on the bus (or has none, with `present` false).
  static bool attendreNom(const QString& nom, bool present = true, int delaiMs = 10000);

private:
  QTemporaryDir dossier_;
  std::unique_ptr<QProcess> processus_;
  QString adresse_;
};

// gnome-keyring's Secret Service on the test bus, with a temporary home.
class TrousseauTest {
public:
  // `deverrouille`: the "login" collection exists and is unlocked (a password given on stdin);
  // otherwise the keyring starts with no collection of its own.
  explicit TrousseauTest(bool deverrouille = true);
  ~TrousseauTest();
  TrousseauTest(const TrousseauTest&) = delete;
  TrousseauTest& operator=(const TrousseauTest&) = delete;

  bool demarre() const { return demarre_; }
  void arreter();

  // Through secret-tool, as another program of the desktop sees the store.
  using Attributs = QMap<QString, QString>;
  std::optional<QByteArray> chercher(const Attributs& attributs) const;
  bool stocker(const Attributs& attributs, const QByteArray& secret,
               const QString& libelle = QStringLiteral("Essai")) const;
  // How many items answer these attributes.
  int compter(const Attributs& attributs) const;
  // Locks every collection.
  bool verrouiller() const;

private:
  QProcessEnvironment environnement() const;

  QTemporaryDir dossier_;
  std::unique_ptr<QProcess> processus_;
  bool demarre_ = false;
};

// The main of a test program that needs the private bus: the bus starts before the test object.
#define TZ_TEST_MAIN_BUS(Classe)                                                                             \
  int main(int argc, char** argv)                                                                            \
  {                                                                                                          \
    QCoreApplication application(argc, argv);                                                                \
    BusSessionTest bus;                                                                                      \
    if (!bus.demarre()) {                                                                                    \
      qCritical("Le bus de session privé n’a pas démarré.");                                                 \
      return 1;                                                                                              \
    }                                                                                                        \
    Classe test;                                                                                             \
    return QTest::qExec(&test, argc, argv);                                                                  \
  }

#endif
