// What the platform tells about the computer and the executable, and replacing the provider.
#include "plateforme/systeme.h"

#include "support/attente.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <chrono>

namespace {

// A computer whose name takes its time, as a test of the callers' time limit needs.
class InfosLentes : public InfosSysteme {
public:
  QCoro::Task<std::optional<QString>> nomOrdinateur() override
  {
    QTimer minuterie;
    minuterie.start(std::chrono::milliseconds(50));
    co_await minuterie;
    co_return QStringLiteral("lent");
  }
};

} // namespace

class TestSysteme : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void ordinateur()
  {
    InfosSysteme& infos = InfosSysteme::courant();
    QCOMPARE(attendre(infos.nomOrdinateur()), std::optional<QString>(QSysInfo::machineHostName()));
    QVERIFY(!infos.versionSysteme().isEmpty());
  }

  void executable()
  {
    InfosSysteme& infos = InfosSysteme::courant();
    QCOMPARE(QFileInfo(infos.cheminExecutable()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const std::optional<QString> version = attendre(infos.versionExecutable());
    QVERIFY(version.has_value());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(*version).hasMatch(),
             qPrintable(*version));
  }

  void remplacer()
  {
    InfosLentes lentes;
    InfosSysteme* precedent = InfosSysteme::installer(&lentes);
    QCOMPARE(attendre(InfosSysteme::courant().nomOrdinateur()),
             std::optional<QString>(QStringLiteral("lent")));
    // What is not replaced stays the platform's.
    QVERIFY(!InfosSysteme::courant().versionSysteme().isEmpty());
    InfosSysteme::installer(precedent);
    QCOMPARE(&InfosSysteme::courant() == &lentes, false);
  }
};

QTEST_GUILESS_MAIN(TestSysteme)
#include "test_systeme.moc"
