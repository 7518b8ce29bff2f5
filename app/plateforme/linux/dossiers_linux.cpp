#include "plateforme/dossiers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

void marquerVenuDInternet(const QString&) {}

} // namespace dossiers
