// What the platform tells about the computer and the executable, and replacing the provider.
#include "plateforme/systeme.h"

#include "support/attente.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace {

// A computer whose name takes its time, as a test of the callers' time limit needs.
class InfosLentes : public InfosSysteme {
public:
  QCoro::Task<std::optional<QString>> nomOrdinateur() override
  {
    // A plain timer resumption: the cross-built QCoro library does not export its timer awaiter, and
    // QTimer::timeout's private-signal argument cannot go through QCoro's signal awaiter cleanly.
    struct Pause {
      std::chrono::milliseconds duree;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> suite) const
      {
        QTimer::singleShot(duree, [suite] { suite.resume(); });
      }
      void await_resume() const noexcept {}
    };
    co_await Pause{std::chrono::milliseconds(50)};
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
#if defined(_WIN32)
    // The build number that decides whether Windows has toasts.
    QVERIFY2(QRegularExpression(QStringLiteral("\\(Build \\d+")).match(infos.versionSysteme()).hasMatch(),
             qPrintable(infos.versionSysteme()));
#endif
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
#if defined(_WIN32)
    QCOMPARE(*version, QStringLiteral("2.5.1")); // the fixed version of tests/windows/version_essai.rc
#endif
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
