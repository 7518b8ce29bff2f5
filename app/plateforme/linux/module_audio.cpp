// data/libaudio.so: recording through a GStreamer pipeline of ours (AAC in MPEG-4, or WAV) and
// playback through Qt Multimedia.
#include "plateforme/audio.h"
#include "plateforme/linux/module_audio.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <qcoro/qcorotimer.h>

#include <gst/gst.h>

#include <exception>

namespace {

using namespace std::chrono_literals;

constexpr const char* kEncodeurAac = "avenc_aac";

// Looks the factory up without creating an element. The lookup gives a reference of our own, which
// has to be released.
bool _elementPresent(const char* nom)
{
  GstElementFactory* fabrique = gst_element_factory_find(nom);
  if (!fabrique)
    return false;
  gst_object_unref(fabrique);
  return true;
}

// Throws instead of answering null, so callers can use the element directly. They must add it to a
// bin, which becomes its owner.
GstElement* _element(const char* fabrique)
{
  GstElement* e = gst_element_factory_make(fabrique, nullptr);
  if (!e)
    throw ErreurAudio(QStringLiteral("élément GStreamer absent : ") + QString::fromUtf8(fabrique));
  return e;
}

// Two fields hold the state: pipeline_ is set while a pipeline exists, and chemin_ while the file
// is still this object's to delete. arreter() clears the path to hand the file over; annuler()
// clears it and removes the file.
class _EnregistreurGst : public EnregistreurAudio {
public:
  // Null means the default: the system's microphone for the source, avenc_aac for the encoder.
  // Both texts are copied.
  _EnregistreurGst(const char* source, const char* encodeurAac)
      : source_(source ? QByteArray(source) : QByteArray()),
        encodeurAac_(encodeurAac ? QByteArray(encodeurAac) : QByteArray(kEncodeurAac))
  {
  }
  ~_EnregistreurGst() override
  {
    // The pipeline is stopped before the file is removed, so nothing is still writing to it. After
    // arreter() the path is empty and the finished recording stays.
    _liberer();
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
    // AAC needs both the encoder and the MPEG-4 muxer; one without the other cannot produce the
    // file.
    co_return _elementPresent(encodeurAac_.constData()) && _elementPresent("mp4mux");
  }

  QCoro::Task<void> demarrer(QString chemin, ConfigurationEnregistrement configuration) override
  {
    // Starting again during a recording discards the first one, file included.
    if (pipeline_)
      co_await annuler();
    // Checked only for the default source; a source given by description needs no microphone.
    if (source_.isEmpty() && QMediaDevices::defaultAudioInput().isNull())
      throw ErreurAudio(QStringLiteral("aucun micro"));
    // Stored before the pipeline is built, so that annuler() can remove whatever a failed start
    // has written.
    chemin_ = chemin;
    std::exception_ptr echec;
    try {
      _construire(chemin, configuration);
      if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw ErreurAudio(_erreurDuBus().value_or(QStringLiteral("l’enregistrement ne démarre pas")));
      co_await _attendreLecture(5s);
    } catch (...) {
      // Kept for later because annuler() must be awaited, and co_await is not allowed inside a
      // catch block.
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
    if (pipeline_) {
      // The end of stream lets the muxer write its index; a pipeline that failed meanwhile
      // still leaves its file.
      gst_element_send_event(pipeline_, gst_event_new_eos());
      // The wait is bounded: after ten seconds the recording is closed anyway and its path still
      // answered.
      co_await _attendreFin(10s);
      _liberer();
    }
    const QString chemin = chemin_;
    chemin_.clear();
    co_return chemin;
  }

  QCoro::Task<void> annuler() override
  {
    // Copied and cleared first, so a second call finds no path and removes nothing.
    const QString chemin = chemin_;
    chemin_.clear();
    _liberer();
    if (!chemin.isEmpty())
      QFile::remove(chemin);
    co_return;
  }

private:
  // Builds source, audioconvert, audioresample, capsfilter, encoder, then mp4mux for AAC only,
  // then filesink. An exception half-way leaves pipeline_ set with the elements added so far, and
  // demarrer() releases them through annuler().
  void _construire(const QString& chemin, const ConfigurationEnregistrement& configuration)
  {
    const bool aac = configuration.encodeur == EncodeurAudio::AacLc;
    pipeline_ = gst_pipeline_new("enregistrement");
    GstElement* source = nullptr;
    if (source_.isEmpty()) {
      source = _element("autoaudiosrc");
    } else {
      GError* erreur = nullptr;
      // TRUE exposes the unlinked pads of the description on the bin, so that it can be linked
      // like a single element.
      source = gst_parse_bin_from_description(source_.constData(), TRUE, &erreur);
      if (!source) {
        const QString texte = erreur ? QString::fromUtf8(erreur->message) : QString();
        g_clear_error(&erreur);
        throw ErreurAudio(QStringLiteral("source audio invalide : ") + texte);
      }
      // The parser can answer a bin and still report a recoverable error, which has to be freed.
      g_clear_error(&erreur);
    }
    gst_bin_add(GST_BIN(pipeline_), source);
    GstElement* conversion = _ajouter("audioconvert");
    GstElement* reechantillonnage = _ajouter("audioresample");
    GstElement* filtre = _ajouter("capsfilter");
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, configuration.frequence, "channels",
                                        G_TYPE_INT, configuration.canaux, nullptr);
    // WAV is fixed to 16-bit little-endian samples; for AAC the format is left for the converter
    // and the encoder to agree on.
    if (!aac)
      gst_caps_set_simple(caps, "format", G_TYPE_STRING, "S16LE", nullptr);
    g_object_set(filtre, "caps", caps, nullptr);
    // The filter holds its own reference to the caps, so ours is given back.
    gst_caps_unref(caps);
    GstElement* encodeur = _ajouter(aac ? encodeurAac_.constData() : "wavenc");
    // The encoder's name can be chosen by the caller, and not every encoder has this property.
    if (aac && g_object_class_find_property(G_OBJECT_GET_CLASS(encodeur), "bitrate"))
      g_object_set(encodeur, "bitrate", configuration.debit, nullptr);
    GstElement* multiplexeur = aac ? _ajouter("mp4mux") : nullptr;
    GstElement* fichier = _ajouter("filesink");
    g_object_set(fichier, "location", QFile::encodeName(chemin).constData(), nullptr);
    const bool lie = gst_element_link_many(source, conversion, reechantillonnage, filtre, encodeur, nullptr) &&
                     (multiplexeur ? gst_element_link_many(encodeur, multiplexeur, fichier, nullptr)
                                   : gst_element_link(encodeur, fichier));
    if (!lie)
      throw ErreurAudio(QStringLiteral("chaîne d’enregistrement impossible"));
  }

  // The pipeline owns the element on return; callers must not release it.
  GstElement* _ajouter(const char* fabrique)
  {
    GstElement* e = _element(fabrique);
    gst_bin_add(GST_BIN(pipeline_), e);
    return e;
  }

  // The first failure posted on the bus, if any.
  std::optional<QString> _erreurDuBus()
  {
    if (!pipeline_)
      return std::nullopt;
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Does not wait. Messages of other kinds queued before the error are dropped by this filtered
    // read.
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!message)
      return std::nullopt;
    GError* erreur = nullptr;
    gst_message_parse_error(message, &erreur, nullptr);
    const QString texte = erreur ? QString::fromUtf8(erreur->message) : QStringLiteral("erreur GStreamer");
    g_clear_error(&erreur);
    gst_message_unref(message);
    return texte;
  }

  // Polls every 20 ms: a limit of 5 s allows 250 pauses. The bus is read before the state so that
  // a failure gives its own text, not the general one about time.
  QCoro::Task<void> _attendreLecture(std::chrono::milliseconds limite)
  {
    for (auto reste = limite;; reste -= 20ms) {
      if (const std::optional<QString> erreur = _erreurDuBus())
        throw ErreurAudio(*erreur);
      GstState etat = GST_STATE_NULL;
      // A timeout of 0 answers the current state at once and keeps the event loop running.
      gst_element_get_state(pipeline_, &etat, nullptr, 0);
      if (etat == GST_STATE_PLAYING)
        co_return;
      if (reste <= 0ms)
        throw ErreurAudio(QStringLiteral("l’enregistreur ne répond pas"));
      co_await QCoro::sleepFor(20ms);
    }
  }

  // Ends at the end of stream, at an error or at the limit, without telling the caller which. A
  // limit of 10 s gives 500 polls.
  QCoro::Task<void> _attendreFin(std::chrono::milliseconds limite)
  {
    GstBus* bus = gst_element_get_bus(pipeline_);
    for (auto reste = limite; reste > 0ms; reste -= 20ms) {
      GstMessage* message =
          gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message) {
        gst_message_unref(message);
        break;
      }
      co_await QCoro::sleepFor(20ms);
    }
    gst_object_unref(bus);
  }

  void _liberer()
  {
    if (!pipeline_)
      return;
    // GStreamer requires the NULL state before the last reference goes; this also closes the
    // output file.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }

  QByteArray source_;
  QByteArray encodeurAac_;
  GstElement* pipeline_ = nullptr;
  QString chemin_;
};

// Forwards the signals of Qt's player as those of LecteurAudio. Errors known during a call are
// thrown, later ones arrive through echec.
class _LecteurQt : public LecteurAudio {
public:
  _LecteurQt()
  {
    lecteur_.setAudioOutput(&sortie_);
    connect(&lecteur_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState etat) {
      // Paused and stopped both send false.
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
    // Tested here so that a missing file fails at once, with its path in the message.
    if (!QFile::exists(chemin))
      throw ErreurAudio(QStringLiteral("fichier absent : ") + chemin);
    lecteur_.setSource(QUrl::fromLocalFile(chemin));
    if (lecteur_.error() != QMediaPlayer::NoError)
      throw ErreurAudio(lecteur_.errorString());
  }
  void lire() override
  {
    // An error left by an earlier load is thrown here instead of starting a playback that cannot
    // work.
    if (lecteur_.error() != QMediaPlayer::NoError)
      throw ErreurAudio(lecteur_.errorString());
    lecteur_.play();
  }
  void pause() override { lecteur_.pause(); }

private:
  QMediaPlayer lecteur_;
  QAudioOutput sortie_;
};

// GStreamer must be initialised before any factory is looked up; the static makes later recorders
// skip it.
void _initialiserGst()
{
  static const bool fait = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)fait;
}

} // namespace

// C linkage keeps the name unmangled, so that dlsym can find it. The caller owns the object.
extern "C" __attribute__((visibility("default"))) EnregistreurAudio* tz_audio_enregistreur(const char* source,
                                                                                           const char* encodeurAac)
{
  _initialiserGst();
  return new _EnregistreurGst(source, encodeurAac);
}

// The caller owns the player, which needs no GStreamer set-up from here since it goes through Qt.
extern "C" __attribute__((visibility("default"))) LecteurAudio* tz_audio_lecteur()
{
  return new _LecteurQt();
}
