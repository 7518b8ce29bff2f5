// The zone and day every test program takes before main, as the Windows C runtime gives them to Qt
// under Wine: fixed instants show Paris's wall time, in winter, in summer, and in the weeks where
// other rules than Paris's would already, or still, be on summer time.
#include "outils/horloge.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

#include <ctime>

class TestFuseauWindows : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void heureDeParis_data()
  {
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("paris");
    const auto utc = [](int a, int m, int j, int h, int mn) {
      return QDateTime(QDate(a, m, j), QTime(h, mn), Qt::UTC);
    };
    QTest::newRow("hiver") << utc(2026, 1, 15, 8, 42) << QStringLiteral("2026-01-15 09:42");
    QTest::newRow("été") << utc(2026, 7, 15, 7, 42) << QStringLiteral("2026-07-15 09:42");
    // Paris goes to summer time on the last Sunday of March and back on the last of October.
    QTest::newRow("mi-mars, encore l’hiver") << utc(2026, 3, 20, 8, 42) << QStringLiteral("2026-03-20 09:42");
    QTest::newRow("veille du passage à l’été")
        << utc(2026, 3, 28, 23, 30) << QStringLiteral("2026-03-29 00:30");
    QTest::newRow("lendemain du passage à l’été")
        << utc(2026, 3, 29, 8, 42) << QStringLiteral("2026-03-29 10:42");
    QTest::newRow("début octobre, encore l’été")
        << utc(2026, 10, 5, 7, 42) << QStringLiteral("2026-10-05 09:42");
    QTest::newRow("fin octobre, l’hiver") << utc(2026, 10, 28, 8, 42) << QStringLiteral("2026-10-28 09:42");
    QTest::newRow("minuit du nouvel an") << utc(2026, 12, 31, 23, 0) << QStringLiteral("2027-01-01 00:00");
  }
  void heureDeParis()
  {
    QFETCH(QDateTime, utc);
    QFETCH(QString, paris);
    const QDateTime local = utc.toLocalTime();
    QCOMPARE(local.toString(QStringLiteral("yyyy-MM-dd HH:mm")), paris);
    // And back: the wall time read as local time is that instant.
    const QDateTime lu = QDateTime::fromString(paris, QStringLiteral("yyyy-MM-dd HH:mm"));
    QCOMPARE(lu.timeSpec(), Qt::LocalTime);
    QCOMPARE(lu.toUTC(), utc);
  }

  // The day the run pinned is the one the screens read.
  void jourFixe()
  {
    QVERIFY(qEnvironmentVariableIsSet("TENZAL_AUJOURDHUI"));
    QCOMPARE(horloge::aujourdhui(),
             QDate::fromString(qEnvironmentVariable("TENZAL_AUJOURDHUI"), Qt::ISODate));
  }
};

QTEST_GUILESS_MAIN(TestFuseauWindows)
#include "fuseau_windows.moc"
