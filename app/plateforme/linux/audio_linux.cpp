// Recording and playback through Qt Multimedia; without it, a recorder and a player that refuse.
#include "plateforme/audio.h"

#include <QFile>
#include <QUrl>

#include <exception>

#if defined(TZ_MULTIMEDIA)
#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoroSignal>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#endif

namespace {

#if defined(TZ_MULTIMEDIA)

using namespace std::chrono_literals;

class _EnregistreurQt : public EnregistreurAudio {
public:
  _EnregistreurQt()
  {
    session_.setRecorder(&enregistreur_);
    QObject::connect(&enregistreur_, &QMediaRecorder::errorOccurred, &enregistreur_,
                     [this](QMediaRecorder::Error, const QString& texte) { erreur_ = texte; });
  }
  ~_EnregistreurQt() override
  {
    if (enregistreur_.recorderState() != QMediaRecorder::StoppedState)
      enregistreur_.stop();
    if (!chemin_.isEmpty())
      QFile::remove(chemin_);
  }

  QCoro::Task<bool> micAutorise() override
  {
    // The Linux desktop has no permission of its own for the microphone.
    co_return true;
  }

  QCoro::Task<bool> aacDisponible() override
  {
    QMediaFormat format(QMediaFormat::MPEG4);
    co_return format.supportedAudioCodecs(QMediaFormat::Encode).contains(QMediaFormat::AudioCodec::AAC);
  }

  QCoro::Task<void> demarrer(QString chemin, ConfigurationEnregistrement configuration) override
  {
    const QAudioDevice micro = QMediaDevices::defaultAudioInput();
    if (micro.isNull())
      throw ErreurAudio(QStringLiteral("aucun micro"));
    if (!entree_) {
      entree_ = std::make_unique<QAudioInput>(micro);
      session_.setAudioInput(entree_.get());
    } else {
      entree_->setDevice(micro); // the default may have changed since the last recording
    }
    const bool aac = configuration.encodeur == EncodeurAudio::AacLc;
    QMediaFormat format(aac ? QMediaFormat::MPEG4 : QMediaFormat::Wave);
    format.setAudioCodec(aac ? QMediaFormat::AudioCodec::AAC : QMediaFormat::AudioCodec::Wave);
    enregistreur_.setMediaFormat(format);
    enregistreur_.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    enregistreur_.setAudioBitRate(configuration.debit);
    enregistreur_.setAudioSampleRate(configuration.frequence);
    enregistreur_.setAudioChannelCount(configuration.canaux);
    enregistreur_.setOutputLocation(QUrl::fromLocalFile(chemin));
    erreur_.clear();
    chemin_ = chemin;
    enregistreur_.record();
    std::exception_ptr echec;
    try {
      co_await _attendre(QMediaRecorder::RecordingState, 5s);
    } catch (...) {
      echec = std::current_exception();
    }
    if (echec) {
      // Nothing is left running or on disk by a start that failed.
      co_await annuler();
      std::rethrow_exception(echec);
    }
  }

  QCoro::Task<std::optional<QString>> arreter() override
  {
    if (chemin_.isEmpty())
      co_return std::nullopt;
    // A recorder that stopped by itself (an error, a device gone) still leaves its file.
    if (enregistreur_.recorderState() != QMediaRecorder::StoppedState) {
      enregistreur_.stop();
      co_await _attendre(QMediaRecorder::StoppedState, 10s);
    }
    const QUrl lieu = enregistreur_.actualLocation();
    const QString chemin = lieu.isLocalFile() ? lieu.toLocalFile() : chemin_;
    chemin_.clear();
    co_return chemin;
  }

  QCoro::Task<void> annuler() override
  {
    const QString chemin = chemin_;
    chemin_.clear();
    if (enregistreur_.recorderState() != QMediaRecorder::StoppedState) {
      enregistreur_.stop();
      try {
        co_await _attendre(QMediaRecorder::StoppedState, 10s);
      } catch (const ErreurAudio&) {
      }
    }
    if (!chemin.isEmpty())
      QFile::remove(chemin);
  }

private:
  // Waits for a state of the recorder; a failure it reports meanwhile, or the time limit, throws.
  QCoro::Task<void> _attendre(QMediaRecorder::RecorderState voulu, std::chrono::milliseconds limite)
  {
    auto reste = limite;
    while (enregistreur_.recorderState() != voulu) {
      if (!erreur_.isEmpty())
        throw ErreurAudio(erreur_);
      if (reste <= 0ms)
        throw ErreurAudio(QStringLiteral("l’enregistreur ne répond pas"));
      co_await qCoro(&enregistreur_, &QMediaRecorder::recorderStateChanged, 100ms);
      reste -= 100ms;
    }
    if (!erreur_.isEmpty() && voulu == QMediaRecorder::RecordingState)
      throw ErreurAudio(erreur_);
  }

  QMediaCaptureSession session_;
  std::unique_ptr<QAudioInput> entree_;
  QMediaRecorder enregistreur_;
  QString chemin_;
  QString erreur_;
};

class _LecteurQt : public LecteurAudio {
public:
  _LecteurQt()
  {
    lecteur_.setAudioOutput(&sortie_);
    connect(&lecteur_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState etat) {
      Q_EMIT etatChange(etat == QMediaPlayer::PlayingState);
    });
    connect(&lecteur_, &QMediaPlayer::positionChanged, this, &LecteurAudio::positionChange);
    connect(&lecteur_, &QMediaPlayer::durationChanged, this, &LecteurAudio::dureeChange);
    connect(&lecteur_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus statut) {
      if (statut == QMediaPlayer::EndOfMedia)
        Q_EMIT termine();
    });
    connect(&lecteur_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& texte) { Q_EMIT echec(texte); });
  }

  void definirSource(const QString& chemin, const QString&) override
  {
    if (!QFile::exists(chemin))
      throw ErreurAudio(QStringLiteral("fichier absent : ") + chemin);
    lecteur_.setSource(QUrl::fromLocalFile(chemin));
    if (lecteur_.error() != QMediaPlayer::NoError)
      throw ErreurAudio(lecteur_.errorString());
  }
  void lire() override
  {
    if (lecteur_.error() != QMediaPlayer::NoError)
      throw ErreurAudio(lecteur_.errorString());
    lecteur_.play();
  }
  void pause() override { lecteur_.pause(); }

private:
  QMediaPlayer lecteur_;
  QAudioOutput sortie_;
};

#else

class _EnregistreurAbsent : public EnregistreurAudio {
public:
  QCoro::Task<bool> micAutorise() override { co_return true; }
  QCoro::Task<bool> aacDisponible() override { co_return false; }
  QCoro::Task<void> demarrer(QString, ConfigurationEnregistrement) override
  {
    throw ErreurAudio(QStringLiteral("application construite sans Qt Multimedia"));
    co_return;
  }
  QCoro::Task<std::optional<QString>> arreter() override { co_return std::nullopt; }
  QCoro::Task<void> annuler() override { co_return; }
};

class _LecteurAbsent : public LecteurAudio {
public:
  void definirSource(const QString&, const QString&) override
  {
    throw ErreurAudio(QStringLiteral("application construite sans Qt Multimedia"));
  }
  void lire() override { throw ErreurAudio(QStringLiteral("application construite sans Qt Multimedia")); }
  void pause() override {}
};

#endif

} // namespace

std::shared_ptr<EnregistreurAudio> PlateformeAudio::creerEnregistreur()
{
#if defined(TZ_MULTIMEDIA)
  return std::make_shared<_EnregistreurQt>();
#else
  return std::make_shared<_EnregistreurAbsent>();
#endif
}

std::unique_ptr<LecteurAudio> PlateformeAudio::creerLecteur()
{
#if defined(TZ_MULTIMEDIA)
  return std::make_unique<_LecteurQt>();
#else
  return std::make_unique<_LecteurAbsent>();
#endif
}
