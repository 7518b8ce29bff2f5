// Documents from the server handed to the system: opened from a temporary copy, saved to
// Downloads under a free name, their folder shown; and the MIME type of a file name.
#pragma once

#include "api/client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace fichiers {

// A file that could not be written, with a French message (shown like a server error).
class ErreurFichier : public ErreurApi {
public:
  explicit ErreurFichier(const QString& message) : ErreurApi(message) {}
};

// Opens the document with the system from a temporary copy in the process's private folder.
// Only known document types (pdf, images, office files, csv, audio) are opened; any other is
// saved to Downloads and its folder shown instead. Answers whether the document was handed
// over (false when the system could not open it: the caller then saves it with
// partagerFichier). Throws ErreurFichier when it cannot be written.
QCoro::Task<bool> ouvrirFichier(QByteArray octets, QString nom);

// Writes the bytes to Downloads (Documents when there is none) under the cleaned name, or
// "base (2).ext", "base (3).ext"... when taken; an existing file is never overwritten. Answers
// the file's path. Throws ErreurFichier.
QCoro::Task<QString> enregistrerDansTelechargements(QByteArray octets, QString nom);

// Saves to Downloads, then opens the saved file (or its folder, for a type not opened directly).
// The subject is not used.
QCoro::Task<QString> exporterFichier(QByteArray octets, QString nom, QString sujet);

// Saves to Downloads and shows the folder; answers the file's path. Throws ErreurFichier.
QCoro::Task<QString> montrerDansTelechargements(QByteArray octets, QString nom);

// The desktop form of sharing: saves to Downloads and shows the folder. Always false.
QCoro::Task<bool> partagerFichier(QByteArray octets, QString nom, std::optional<QString> sujet = std::nullopt,
                                  std::optional<QString> texte = std::nullopt);

// The MIME type of a file name, by its ending ("application/octet-stream" when unknown).
QString typeMime(const QString& nom);

// Whether a document of that name is opened with the system.
bool estOuvrable(const QString& nom);

// The name as written to disk: the nine characters Windows refuses, control and direction
// characters replaced by "_"; no trailing dots or spaces; a reserved device name (CON, NUL,
// COM1...) prefixed with "_"; at most 200 bytes of UTF-8 with the extension kept; "fichier" when
// nothing is left.
QString nomNettoye(const QString& nom);

// The process's private temporary folder (created on first use, removed when the application
// ends). Throws ErreurFichier.
QString dossierPrive();

// Writes a temporary copy of the bytes under that name in the folder, replacing a copy of the same
// name, flushed to the disk. Answers its path. Throws ErreurFichier.
QString copieTemporaire(const QByteArray& octets, const QString& nom,
                        const QString& dossier = dossierPrive());

} // namespace fichiers
