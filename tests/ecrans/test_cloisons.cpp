// The walls between the screens' areas: an area includes no other area's files (what the banks
// share aside), and the floors below the screens include neither the screens nor the shell.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// TZ_SOURCES has to be a string literal, as it is joined to "/app/" at compile time. The closing
// slash lets folder names be appended directly.
const QString racine = QStringLiteral(TZ_SOURCES "/app/");

// Every `#include "<dossier>/..."` of the files under `dossier` that `permis` refuses, as
// "file: included".
QStringList inclusionsRefusees(const QString& dossier, const std::function<bool(const QString&)>& permis)
{
  // Only quoted includes are caught, not those in angle brackets. The multiline option makes ^
  // match at each line, and a line starting with // does not match.
  static const QRegularExpression inclusion(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
  QStringList r;
  QDirIterator it(racine + dossier, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString chemin = it.next();
    QFile f(chemin);
    // An unreadable file is returned as a refusal, so the test fails instead of passing over it.
    if (!f.open(QIODevice::ReadOnly))
      return {chemin + QStringLiteral(": illisible")};
    const QString texte = QString::fromUtf8(f.readAll());
    for (auto m = inclusion.globalMatch(texte); m.hasNext();) {
      const QString inclus = m.next().captured(1);
      if (!permis(inclus))
        r << QDir(racine).relativeFilePath(chemin) + QStringLiteral(": ") + inclus;
    }
  }
  return r;
}

} // namespace

class TestCloisons : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void zones_data()
  {
    QTest::addColumn<QString>("zone");
    const QStringList zones =
        QDir(racine + QStringLiteral("ecrans")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The areas come from the disk, so a new folder is checked without a change here. Finding
    // "production" shows that the path is right.
    QVERIFY(zones.contains(QStringLiteral("production")));
    for (const QString& z : zones)
      QTest::newRow(qPrintable(z)) << z;
  }
  // For the area stock, "ecrans/stock/stock.h" and "widgets/choix.h" pass, while
  // "ecrans/travaux/ecran_travail.h" and anything under coquille/ are refused.
  void zones()
  {
    QFETCH(QString, zone);
    const QStringList refusees =
        inclusionsRefusees(QStringLiteral("ecrans/") + zone, [&](const QString& inclus) {
          if (inclus.startsWith(QLatin1String("coquille/")))
            return false;
          if (!inclus.startsWith(QLatin1String("ecrans/")))
            return true;
          // Without the slash after the area, "ecrans/stock" would also let in an area whose name
          // merely begins with stock.
          return inclus.startsWith(QStringLiteral("ecrans/") + zone + QLatin1Char('/')) ||
                 inclus == QLatin1String("ecrans/banques.h");
        });
    QVERIFY2(refusees.isEmpty(), qPrintable(refusees.join(QLatin1Char('\n'))));
  }

  void etagesInferieurs_data()
  {
    QTest::addColumn<QString>("dossier");
    for (const char* d : {"api", "outils", "plateforme", "socle", "widgets"})
      QTest::newRow(d) << QString::fromLatin1(d);
  }
  void etagesInferieurs()
  {
    QFETCH(QString, dossier);
    const QStringList refusees = inclusionsRefusees(dossier, [](const QString& inclus) {
      return !inclus.startsWith(QLatin1String("ecrans/")) && !inclus.startsWith(QLatin1String("coquille/"));
    });
    QVERIFY2(refusees.isEmpty(), qPrintable(refusees.join(QLatin1Char('\n'))));
  }
};

// The tests only read files, so they need no display.
QTEST_GUILESS_MAIN(TestCloisons)
#include "test_cloisons.moc"
