/*
 * Answers questions about the machine and the running program from Qt and /proc. The coroutines
 * contain no co_await, and they turn an empty value into nullopt, so a caller has one case to test
 * for "unknown".
 */
#include "plateforme/systeme.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#ifndef TZ_VERSION
#define TZ_VERSION ""
#endif

QCoro::Task<std::optional<QString>> InfosSysteme::nomOrdinateur()
{
  const QString nom = QSysInfo::machineHostName().trimmed();
  if (nom.isEmpty())
    co_return std::nullopt;
  co_return nom;
}

QString InfosSysteme::versionSysteme()
{
  return QSysInfo::prettyProductName() + QStringLiteral(" (noyau ") + QSysInfo::kernelVersion() +
         QStringLiteral(")");
}

QString InfosSysteme::cheminExecutable()
{
  // The kernel's link names the running binary without needing a QCoreApplication. Qt's own answer
  // does need one, so it is only the fallback, and an empty string is the last resort.
  const QFileInfo lien(QStringLiteral("/proc/self/exe"));
  const QString chemin = lien.symLinkTarget();
  if (!chemin.isEmpty())
    return chemin;
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// Linux executables carry no version block: the version the application was built with.
QCoro::Task<std::optional<QString>> InfosSysteme::versionExecutable()
{
  const QString version = QStringLiteral(TZ_VERSION);
  if (version.isEmpty())
    co_return std::nullopt;
  co_return version;
}
