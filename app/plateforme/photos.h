// Photos picked from the user's files to be sent to the server: each one decoded and written
// again, no larger than the server needs, so that the bytes sent match the name they go under.
#pragma once

#include "plateforme/dialogues.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

#include <vector>

class QWidget;

namespace photos {

// Quality of the JPEG written, and the box a photo is brought within (proportions kept).
constexpr int qualite = 82;
constexpr int cote = 2400;

// What a pick gives: the photos ready to send, in the order picked, and the names of the files
// that are not readable pictures (left out).
struct Choix {
  std::vector<FichierChoisi> photos;
  QStringList refusees;
};

// Whether the photo goes as PNG: its name ends with ".png" in any case. Anything else goes as JPEG.
bool estPng(const QString& nom);

// The photo written again: a PNG as PNG, anything else as JPEG of `qualite`; turned upright from
// its orientation tag and brought within `cote` × `cote`. None when the bytes are not a picture.
std::optional<QByteArray> reencoder(const QByteArray& octets, bool png);

// `reencoder` off the UI thread.
QCoro::Task<std::optional<QByteArray>> preparer(QByteArray octets, bool png);

// Asks the dialogs for images (several when `plusieurs`) and writes each again off the UI thread.
// Empty when cancelled.
QCoro::Task<Choix> choisir(QWidget* contexte, bool plusieurs);

// The French message for files left out; empty when none was.
QString messageRefus(const QStringList& refusees);

} // namespace photos
