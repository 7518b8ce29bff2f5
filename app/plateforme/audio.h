// Voice recording and audio playback: Qt Multimedia on Linux, winmm on Windows. One provider for
// the process, which a test replaces by a stand-in (recorder, player and the recordings' clock).
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the platform's audio: no microphone, no codec, a file that cannot be played.
class ErreurAudio : public std::runtime_error {
public:
  explicit ErreurAudio(const QString& raison);
  QString raison; // French, for the debug console
};

enum class EncodeurAudio { AacLc, Wav };

// How a recording is made.
struct ConfigurationEnregistrement {
  EncodeurAudio encodeur = EncodeurAudio::AacLc;
  int debit = 64000;     // bit/s (AAC)
  int frequence = 44100; // Hz
  int canaux = 1;
};

// Records from the default microphone into a file. Destroying it ends a running recording and
// discards its file.
class EnregistreurAudio {
public:
  virtual ~EnregistreurAudio() = default;

  // Whether the system lets the application use the microphone.
  virtual QCoro::Task<bool> micAutorise() = 0;
  // Whether the AAC-LC encoder is available (else recordings are WAV).
  virtual QCoro::Task<bool> aacDisponible() = 0;
  // Starts recording to that path; answers once the recording runs. Throws ErreurAudio.
  virtual QCoro::Task<void> demarrer(QString chemin, ConfigurationEnregistrement configuration) = 0;
  // Ends the recording and answers the finished file's path; absent when nothing was recording.
  // Throws ErreurAudio.
  virtual QCoro::Task<std::optional<QString>> arreter() = 0;
  // Ends the recording and deletes its file. Never throws.
  virtual QCoro::Task<void> annuler() = 0;
};

// Plays one file. Playback stops at the end and keeps its source, so that the next `lire` starts
// again from the beginning. Events come on the UI thread.
class LecteurAudio : public QObject {
  Q_OBJECT

public:
  ~LecteurAudio() override = default;

  // The file to play and its MIME type. Throws ErreurAudio when it cannot be loaded.
  virtual void definirSource(const QString& chemin, const QString& typeMime) = 0;
  // Plays, or resumes after a pause. Throws ErreurAudio.
  virtual void lire() = 0;
  virtual void pause() = 0;

Q_SIGNALS:
  void etatChange(bool enLecture);
  void positionChange(qint64 millisecondes);
  void dureeChange(qint64 millisecondes);
  void termine();
  // A failure found while playing; playback has stopped.
  void echec(const QString& raison);
};

class PlateformeAudio {
public:
  virtual ~PlateformeAudio() = default;

  virtual std::shared_ptr<EnregistreurAudio> creerEnregistreur();
  virtual std::unique_ptr<LecteurAudio> creerLecteur();
  // A steady clock for the length of recordings.
  virtual std::chrono::milliseconds horloge();
  // Milliseconds since the epoch, for the names of recordings.
  virtual qint64 maintenantMs();

  // The provider in use: the one installed, else the platform's.
  static PlateformeAudio& courante();
  // Installs a provider (null: the platform's again); answers the one it replaces.
  static PlateformeAudio* installer(PlateformeAudio* plateforme);
};

#if !defined(_WIN32)
// Linux: a recorder reading a GStreamer source instead of the microphone (e.g. "audiotestsrc"),
// with the AAC encoder of that name (an absent one makes recordings WAV).
std::shared_ptr<EnregistreurAudio> creerEnregistreurDepuisSource(const QString& source,
                                                                 const QString& encodeurAac = QStringLiteral("avenc_aac"));
#endif
