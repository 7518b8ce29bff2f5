#include "plateforme/dossiers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The XDG user folder of that kind; a folder set to the home itself means "none" there.
std::optional<QString> _dossierUtilisateur(QStandardPaths::StandardLocation genre)
{
  const QString chemin = QStandardPaths::writableLocation(genre);
  if (chemin.isEmpty() || QDir(chemin) == QDir::home())
    return std::nullopt;
  if (!QDir().mkpath(chemin))
    return std::nullopt;
  return QDir(chemin).absolutePath();
}

// The process's umask. Linux gives it in /proc/self/status without changing it; elsewhere it is
// read by setting it and putting it back.
mode_t _umask()
{
  QFile etat(QStringLiteral("/proc/self/status"));
  if (etat.open(QIODevice::ReadOnly)) {
    for (const QByteArray& ligne : etat.readAll().split('\n')) {
      if (!ligne.startsWith("Umask:"))
        continue;
      bool ok = false;
      const uint valeur = ligne.mid(6).trimmed().toUInt(&ok, 8);
      if (ok)
        return static_cast<mode_t>(valeur & 0777);
    }
  }
  const mode_t masque = ::umask(022);
  ::umask(masque);
  return masque;
}

} // namespace

namespace dossiers {

QString temporaire()
{
  return QDir::tempPath();
}

std::optional<QString> telechargements()
{
  return _dossierUtilisateur(QStandardPaths::DownloadLocation);
}

std::optional<QString> documents()
{
  return _dossierUtilisateur(QStandardPaths::DocumentsLocation);
}

bool versDisque(QFile& fichier)
{
  return fichier.flush() && ::fsync(fichier.handle()) == 0;
}

bool permissionsOrdinaires(QFile& fichier)
{
  return ::fchmod(fichier.handle(), static_cast<mode_t>(0666) & ~_umask()) == 0;
}

void marquerVenuDInternet(const QString&) {}

} // namespace dossiers
