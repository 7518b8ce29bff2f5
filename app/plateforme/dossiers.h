// The user's known folders, writing a file through to the disk, and marking where it came from.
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

// Marks a file written from the server's bytes as coming from the Internet, so that the system
// opens it in its protected view (Windows: the Zone.Identifier stream with ZoneId=3, as browsers
// write it; nothing elsewhere). A failure leaves the file as it is.
void marquerVenuDInternet(const QString& chemin);

} // namespace dossiers
