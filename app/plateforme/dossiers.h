// The user's known folders, and writing a file through to the disk.
#pragma once

#include <QString>

#include <optional>

class QFile;

namespace dossiers {

// The system's temporary folder.
QString temporaire();
// The user's Downloads folder, created when the platform names one that does not exist yet;
// absent when the platform knows none.
std::optional<QString> telechargements();
// The user's Documents folder, likewise.
std::optional<QString> documents();

// Flushes an open file's data to the disk (fsync, FlushFileBuffers); false on failure.
bool versDisque(QFile& fichier);

// Gives an open file the permissions that any program's new file gets: read and write for all
// less the user's umask (a temporary file starts private). Nothing to do on Windows.
bool permissionsOrdinaires(QFile& fichier);

} // namespace dossiers
