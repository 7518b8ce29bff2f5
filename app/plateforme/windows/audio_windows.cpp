// Recording and playback through winmm: waveIn into an MPEG-4 file in AAC through Media
// Foundation's encoder where the system has it (plateforme/windows/encodeur_aac.h), else into a
// PCM WAV file; waveOut for WAV files and MCI for the other formats (m4a). Everything runs on the
// UI thread: the devices are opened without callback and their buffers polled by a timer.
#include "plateforme/audio.h"
#include "plateforme/windows/encodeur_aac.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

namespace {

// winmm has separate text functions for input and output errors, hence `entree`. When it has no
// text for the code, the number itself is shown.
QString _texteMm(MMRESULT code, bool entree)
{
  wchar_t texte[MAXERRORLENGTH] = {};
  const MMRESULT r = entree ? waveInGetErrorTextW(code, texte, MAXERRORLENGTH)
                            : waveOutGetErrorTextW(code, texte, MAXERRORLENGTH);
  if (r != MMSYSERR_NOERROR)
    return QStringLiteral("erreur winmm %1").arg(code);
  return QString::fromWCharArray(texte);
}

// Writes the lowest byte first, as WAV requires, one byte at a time so that `p` needs no
// alignment: 44100 (0xAC44) becomes 44 AC 00 00.
void _ecrire32(char* p, quint32 v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void _ecrire16(char* p, quint16 v)
{
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
// Reads from the highest byte down to rebuild a little-endian value. The unsigned cast matters: a
// byte of 0x80 or more would otherwise be sign-extended and spoil the upper bits.
quint32 _lire32(const char* p)
{
  quint32 v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
quint16 _lire16(const char* p)
{
  return static_cast<quint16>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

// The 44-byte header of a PCM WAV file holding `donnees` bytes of samples.
QByteArray _enteteWav(const WAVEFORMATEX& f, quint32 donnees)
{
  QByteArray e(44, '\0');
  char* p = e.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 bytes of header plus the
  // samples.
  _ecrire32(p + 4, 36 + donnees);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  _ecrire32(p + 16, 16);
  _ecrire16(p + 20, WAVE_FORMAT_PCM);
  _ecrire16(p + 22, f.nChannels);
  _ecrire32(p + 24, f.nSamplesPerSec);
  _ecrire32(p + 28, f.nAvgBytesPerSec);
  _ecrire16(p + 32, f.nBlockAlign);
  _ecrire16(p + 34, f.wBitsPerSample);
  std::memcpy(p + 36, "data", 4);
  _ecrire32(p + 40, donnees);
  return e;
}

// Whether the system's privacy settings refuse the microphone ("Deny").
bool _microRefuse(HKEY racine, const std::wstring& cle)
{
  // A missing key or value, or one that does not fit, counts as no refusal: only an explicit
  // "Deny", in any case, refuses.
  wchar_t valeur[64] = {};
  DWORD taille = sizeof(valeur);
  if (RegGetValueW(racine, cle.c_str(), L"Value", RRF_RT_REG_SZ, nullptr, valeur, &taille) != ERROR_SUCCESS)
    return false;
  return _wcsicmp(valeur, L"Deny") == 0;
}

class _EnregistreurWinmm : public EnregistreurAudio {
public:
  static constexpr std::size_t nombreTampons = 8; // a quarter of a second each

  ~_EnregistreurWinmm() override
  {
    // The device and the file are closed first, since Windows does not delete a file that is still
    // open. `chemin_` is still set only when neither arreter() nor annuler() ended the recording,
    // so an abandoned file does not stay behind.
    _fermer(false);
    if (!chemin_.isEmpty())
      QFile::remove(chemin_);
  }

  QCoro::Task<bool> micAutorise() override
  {
    const std::wstring cle =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone";
    // Three settings are read: the machine's, the user's, and the user's for desktop programs
    // outside the store. One refusal among them is enough.
    co_return !(_microRefuse(HKEY_LOCAL_MACHINE, cle) || _microRefuse(HKEY_CURRENT_USER, cle) ||
                _microRefuse(HKEY_CURRENT_USER, cle + L"\\NonPackaged"));
  }

  // Whether Media Foundation's AAC encoder can be created for a recording as configured.
  QCoro::Task<bool> aacDisponible() override
  {
    const ConfigurationEnregistrement c;
    QString raison;
    // A rate of 0 means that no encoder took the format; the reason is dropped because the caller
    // only wants yes or no.
    const bool disponible = EncodeurAac::debitPossible(c.frequence, c.canaux, c.debit, &raison) > 0;
    co_return disponible;
  }

  // Opens the output file before the device, then queues the buffers, starts the capture and
  // begins polling. Each failure after the file exists closes what was opened and removes the
  // file, so a caller that gets an exception has nothing to clean up.
  QCoro::Task<void> demarrer(QString chemin, ConfigurationEnregistrement configuration) override
  {
    if (entree_)
      throw ErreurAudio(QStringLiteral("un enregistrement est déjà en cours"));
    if (waveInGetNumDevs() == 0)
      throw ErreurAudio(QStringLiteral("aucun micro"));
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(configuration.canaux);
    f.nSamplesPerSec = static_cast<DWORD>(configuration.frequence);
    f.wBitsPerSample = 16;
    // One block is one sample for each channel. At 44100 Hz mono this gives 2 bytes a block and
    // 88200 bytes a second; in stereo, 4 and 176400.
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;

    format_ = f;
    octets_ = 0;
    echecEcriture_ = false;
    if (configuration.encodeur == EncodeurAudio::AacLc) {
      // Throws, leaving no file, where the encoder cannot be created: the caller asked for AAC.
      aac_ = std::make_unique<EncodeurAac>(chemin, configuration.frequence, configuration.canaux,
                                           configuration.debit);
    } else {
      fichier_.setFileName(chemin);
      if (!fichier_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErreurAudio(QStringLiteral("fichier impossible à créer : ") + fichier_.errorString());
      // A provisional header that reserves the first 44 bytes; _fermer() writes it again once the
      // number of bytes is known.
      fichier_.write(_enteteWav(f, 0));
    }
    // Set only once the output is open: from here on the destructor and annuler() delete this
    // file.
    chemin_ = chemin;

    const MMRESULT r = waveInOpen(&entree_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL);
    if (r != MMSYSERR_NOERROR) {
      entree_ = nullptr;
      aac_.reset();
      fichier_.close();
      QFile::remove(chemin_);
      chemin_.clear();
      throw ErreurAudio(_texteMm(r, true));
    }
    // A quarter of a second, rounded down to whole blocks so that no buffer ends inside a sample.
    // At 22050 Hz mono, 44100 / 4 = 11025 becomes 11024.
    const DWORD taille = (f.nAvgBytesPerSec / 4) / f.nBlockAlign * f.nBlockAlign;
    for (std::size_t i = 0; i < nombreTampons; ++i) {
      tampons_[i].assign(taille, 0);
      entetes_[i] = WAVEHDR{};
      // The header points into the vector's storage, so `tampons_[i]` must not be resized while
      // the device holds it.
      entetes_[i].lpData = tampons_[i].data();
      entetes_[i].dwBufferLength = taille;
      waveInPrepareHeader(entree_, &entetes_[i], sizeof(WAVEHDR));
      waveInAddBuffer(entree_, &entetes_[i], sizeof(WAVEHDR));
    }
    // The device fills the buffers in the order they were queued, so reading starts at the first.
    prochain_ = 0;
    const MMRESULT depart = waveInStart(entree_);
    if (depart != MMSYSERR_NOERROR) {
      // The buffers are already prepared and queued here, so the full closing is needed, unlike
      // after a failed waveInOpen.
      _fermer(false);
      QFile::remove(chemin_);
      chemin_.clear();
      throw ErreurAudio(_texteMm(depart, true));
    }
    releve_ = std::make_unique<QTimer>();
    releve_->setInterval(50);
    // With the timer as the connection's context, destroying `releve_` ends the polling. At 50 ms
    // a quarter-second buffer is collected soon after it fills, and the eight buffers let the UI
    // thread stall for nearly two seconds before sound is lost.
    QObject::connect(releve_.get(), &QTimer::timeout, releve_.get(), [this] { _relever(true); });
    releve_->start();
    co_return;
  }

  // Answers the finished file's path, or nothing when no recording is running. The order counts:
  // stop the polling, get the buffers back from the device, write them, and only then close the
  // file.
  QCoro::Task<std::optional<QString>> arreter() override
  {
    if (!entree_)
      co_return std::nullopt;
    releve_.reset();
    // Stopping hands back the buffer being filled, with the part recorded so far; the reset then
    // returns those still queued. Without this the last fraction of a second would be lost.
    waveInStop(entree_);
    waveInReset(entree_);
    // Writes what is left without queuing the buffers again, as the device is about to be closed.
    _relever(false);
    _fermer(true);
    // From here the file belongs to the caller; clearing `chemin_` keeps the destructor from
    // deleting it.
    const QString chemin = chemin_;
    chemin_.clear();
    // Covers a write that failed at any time during the recording as well as a failure to complete
    // the file in _fermer().
    if (echecEcriture_) {
      QFile::remove(chemin);
      throw ErreurAudio(QStringLiteral("écriture de l’enregistrement impossible"));
    }
    co_return chemin;
  }

  QCoro::Task<void> annuler() override
  {
    _fermer(false);
    if (!chemin_.isEmpty())
      QFile::remove(chemin_);
    chemin_.clear();
    co_return;
  }

private:
  // Writes the buffers that the device has filled, in their order, and gives them back to it.
  void _relever(bool rendre)
  {
    // Goes round the ring once at most and stops at the first buffer not yet done, which keeps the
    // sound in order even when several filled since the last call.
    for (std::size_t n = 0; n < nombreTampons; ++n) {
      WAVEHDR& h = entetes_[prochain_];
      if (!(h.dwFlags & WHDR_DONE))
        break;
      if (h.dwBytesRecorded > 0) {
        if (aac_) {
          if (!aac_->ecrire(h.lpData, h.dwBytesRecorded))
            echecEcriture_ = true;
        } else if (fichier_.write(h.lpData, h.dwBytesRecorded) != static_cast<qint64>(h.dwBytesRecorded)) {
          echecEcriture_ = true;
        }
        octets_ += h.dwBytesRecorded;
      }
      // Only the done mark is cleared: WHDR_PREPARED must stay, both for waveInAddBuffer and for
      // the unpreparing in _fermer().
      h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      h.dwBytesRecorded = 0;
      if (rendre)
        waveInAddBuffer(entree_, &h, sizeof(WAVEHDR));
      prochain_ = (prochain_ + 1) % nombreTampons;
    }
  }

  // Closes the device and completes the file (its index, or its header); a file to be discarded
  // is only closed.
  void _fermer(bool garder)
  {
    releve_.reset();
    if (entree_) {
      // The reset takes back the queued buffers; winmm refuses to unprepare a buffer, or to close
      // the device, while it is still playing a part in the capture.
      waveInReset(entree_);
      for (WAVEHDR& h : entetes_)
        if (h.dwFlags & WHDR_PREPARED)
          waveInUnprepareHeader(entree_, &h, sizeof(WAVEHDR));
      waveInClose(entree_);
      entree_ = nullptr;
    }
    if (aac_) {
      // Must come before the encoder is destroyed, as terminer() is what writes the MPEG-4 index.
      // The destruction then lets go of the file, so that callers can delete it.
      if (garder && !aac_->terminer())
        echecEcriture_ = true;
      aac_.reset();
    }
    if (fichier_.isOpen()) {
      // Goes back to the start and replaces the provisional header with one that holds the real
      // size.
      if (!fichier_.seek(0) || fichier_.write(_enteteWav(format_, octets_)) != 44)
        echecEcriture_ = true;
      fichier_.close();
    }
  }

  HWAVEIN entree_ = nullptr;
  // Kept from demarrer() because the header is written a second time on closing.
  WAVEFORMATEX format_{};
  // `entetes_` holds raw pointers into these vectors for as long as the device is open.
  std::array<std::vector<char>, nombreTampons> tampons_;
  std::array<WAVEHDR, nombreTampons> entetes_{};
  std::size_t prochain_ = 0;
  std::unique_ptr<QTimer> releve_;
  std::unique_ptr<EncodeurAac> aac_; // AAC recordings
  QFile fichier_;                    // WAV recordings
  QString chemin_;
  quint32 octets_ = 0;
  // Stays set until the next demarrer(), so that one lost buffer makes arreter() fail instead of
  // giving a file with a gap.
  bool echecEcriture_ = false;
};

// The format block and the samples of a PCM WAV file; false when it is not one.
bool _lireWav(const QByteArray& o, QByteArray& format, QByteArray& donnees)
{
  // The first 12 bytes are "RIFF", a size that is not looked at, and "WAVE"; the chunks follow.
  if (o.size() < 12 || std::memcmp(o.constData(), "RIFF", 4) != 0 ||
      std::memcmp(o.constData() + 8, "WAVE", 4) != 0)
    return false;
  qsizetype i = 12;
  while (i + 8 <= o.size()) {
    const QByteArray id = o.mid(i, 4);
    const qsizetype taille = _lire32(o.constData() + i + 4);
    i += 8;
    // A chunk that claims more than the file holds is cut to what remains, so a truncated
    // recording can still be played.
    const qsizetype disponible = std::min<qsizetype>(taille, o.size() - i);
    if (id == "fmt ")
      format = o.mid(i, disponible);
    else if (id == "data")
      donnees = o.mid(i, disponible);
    // Chunks are padded to an even length that the size does not count: a chunk of 5 bytes takes
    // 6. Chunks other than the two wanted are skipped this way.
    i += taille + (taille & 1);
  }
  if (format.size() < 16 || donnees.isEmpty())
    return false;
  const quint16 tag = _lire16(format.constData());
  if (tag != WAVE_FORMAT_PCM && tag != 0xFFFE) // PCM, or the extensible form of it
    return false;
  // A plain PCM block has 16 bytes and lacks the final cbSize, whereas WAVEFORMATEX has 18.
  // Padding with zeros lets lire() view these bytes as that structure without reading past the
  // end.
  if (format.size() < static_cast<qsizetype>(sizeof(WAVEFORMATEX)))
    format.append(QByteArray(static_cast<qsizetype>(sizeof(WAVEFORMATEX)) - format.size(), '\0'));
  if (tag == WAVE_FORMAT_PCM)
    _ecrire16(format.data() + 16, 0);
  // Both values are used as divisors, here and in the computations of duration and position, so a
  // zero makes the file unusable.
  const quint16 bloc = _lire16(format.constData() + 12);
  if (_lire32(format.constData() + 8) == 0 || bloc == 0)
    return false;
  // Drops an incomplete last block: with blocks of 4 bytes, 1003 bytes become 1000.
  donnees.truncate(donnees.size() / bloc * bloc);
  return !donnees.isEmpty();
}

// Plays one source in one of two ways: through waveOut from memory when `format_` is filled, else
// through MCI under `alias_`. `enLecture_` and `enPause_` are never both true; with both false,
// the next play starts from the beginning. The timer polls position and end only while playing.
class _LecteurWindows : public LecteurAudio {
public:
  _LecteurWindows()
  {
    // MCI finds an open file by its alias, so each player needs a name of its own for two of them
    // to coexist.
    static int compteur = 0;
    alias_ = QStringLiteral("tenzal_lecteur_%1").arg(++compteur);
    releve_.setInterval(100);
    connect(&releve_, &QTimer::timeout, this, &_LecteurWindows::_relever);
  }
  ~_LecteurWindows() override { _liberer(); }

  // Lets go of the previous source, then tries the file as WAV and hands it to MCI when _lireWav()
  // refuses it. Throws when the file cannot be read or MCI cannot open it.
  void definirSource(const QString& chemin, const QString&) override
  {
    _liberer();
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
      throw ErreurAudio(QStringLiteral("fichier illisible : ") + fichier.errorString());
    const QByteArray octets = fichier.readAll();
    fichier.close();
    if (_lireWav(octets, format_, donnees_)) {
      const quint32 parSeconde = _lire32(format_.constData() + 8);
      // In milliseconds, widened to 64 bits before the multiplication: 220500 bytes at 88200 a
      // second give 2500.
      duree_ = static_cast<qint64>(donnees_.size()) * 1000 / parSeconde;
    } else {
      // _lireWav() may have filled these before refusing the file, and an empty `format_` is what
      // sends lire() to MCI.
      format_.clear();
      donnees_.clear();
      _mci(QStringLiteral("open \"%1\" type mpegvideo alias %2")
               .arg(QDir::toNativeSeparators(chemin), alias_));
      // Set as soon as the alias exists, so that _liberer() closes it even if one of the next two
      // commands throws.
      mciOuvert_ = true;
      _mci(QStringLiteral("set %1 time format milliseconds").arg(alias_));
      duree_ = _mci(QStringLiteral("status %1 length").arg(alias_)).toLongLong();
    }
    Q_EMIT dureeChange(duree_);
  }

  void lire() override
  {
    if (enLecture_)
      return;
    if (!format_.isEmpty()) {
      // The device is opened at the first play and kept through pauses and the end, until the
      // source changes or the player is destroyed.
      if (!sortie_) {
        const auto* f = reinterpret_cast<const WAVEFORMATEX*>(format_.constData());
        const MMRESULT r = waveOutOpen(&sortie_, WAVE_MAPPER, f, 0, 0, CALLBACK_NULL);
        if (r != MMSYSERR_NOERROR) {
          sortie_ = nullptr;
          throw ErreurAudio(_texteMm(r, false));
        }
        entete_ = WAVEHDR{};
        // The device reads straight from `donnees_`, which must stay unchanged until _liberer()
        // unprepares the header.
        entete_.lpData = donnees_.data();
        entete_.dwBufferLength = static_cast<DWORD>(donnees_.size());
        waveOutPrepareHeader(sortie_, &entete_, sizeof(WAVEHDR));
      }
      if (enPause_) {
        waveOutRestart(sortie_);
      } else {
        // Brings the position back to zero and frees the buffer, so that the same header can be
        // queued again.
        waveOutReset(sortie_);
        const MMRESULT r = waveOutWrite(sortie_, &entete_, sizeof(WAVEHDR));
        if (r != MMSYSERR_NOERROR)
          throw ErreurAudio(_texteMm(r, false));
      }
    } else if (mciOuvert_) {
      _mci(enPause_ ? QStringLiteral("resume %1").arg(alias_) : QStringLiteral("play %1 from 0").arg(alias_));
    } else {
      throw ErreurAudio(QStringLiteral("aucune source"));
    }
    // Reached only when the device or MCI accepted the command; after an exception the previous
    // state still holds.
    enPause_ = false;
    enLecture_ = true;
    releve_.start();
    Q_EMIT etatChange(true);
  }

  void pause() override
  {
    if (!enLecture_)
      return;
    if (sortie_)
      waveOutPause(sortie_);
    else if (mciOuvert_)
      _mciSilencieux(QStringLiteral("pause %1").arg(alias_));
    // One last poll reports the position where playback stopped, and may find that the end was
    // already reached. `enLecture_` must still be true here, because _relever() recognises the end
    // only while playing.
    _relever();
    if (!enLecture_)
      return; // the end came first: the next play starts from the beginning
    enLecture_ = false;
    enPause_ = true;
    releve_.stop();
    Q_EMIT etatChange(false);
  }

private:
  // Sends one MCI command and answers its reply as text, empty for commands that give none; an MCI
  // error becomes an ErreurAudio with the system's message.
  QString _mci(const QString& commande)
  {
    wchar_t reponse[128] = {};
    const std::wstring c = commande.toStdWString();
    const MCIERROR r = mciSendStringW(c.c_str(), reponse, 128, nullptr);
    if (r != 0) {
      wchar_t texte[256] = {};
      mciGetErrorStringW(r, texte, 256);
      throw ErreurAudio(QString::fromWCharArray(texte));
    }
    return QString::fromWCharArray(reponse);
  }
  // For polling and closing, where a failure must not escape from a timer or a destructor; the
  // empty answer then reads as position 0.
  QString _mciSilencieux(const QString& commande)
  {
    try {
      return _mci(commande);
    } catch (const ErreurAudio&) {
      return {};
    }
  }

  void _relever()
  {
    qint64 position = 0;
    bool fini = false;
    if (sortie_) {
      MMTIME t{};
      t.wType = TIME_BYTES;
      waveOutGetPosition(sortie_, &t, sizeof(t));
      const quint32 parSeconde = _lire32(format_.constData() + 8);
      const quint32 frequence = _lire32(format_.constData() + 4);
      // A driver may answer in another unit than the one asked and says so in `wType`. An unknown
      // unit leaves the position at 0.
      if (t.wType == TIME_BYTES)
        position = static_cast<qint64>(t.u.cb) * 1000 / parSeconde;
      else if (t.wType == TIME_SAMPLES && frequence > 0)
        position = static_cast<qint64>(t.u.sample) * 1000 / frequence;
      // The whole file is a single buffer, so the driver's done mark on it means that everything
      // was played.
      fini = (entete_.dwFlags & WHDR_DONE) != 0;
    } else if (mciOuvert_) {
      position = _mciSilencieux(QStringLiteral("status %1 position").arg(alias_)).toLongLong();
      fini = enLecture_ && _mciSilencieux(QStringLiteral("status %1 mode").arg(alias_)) == u"stopped";
    }
    if (fini && enLecture_) {
      _fin();
      return;
    }
    // Capped so that rounding or a late answer never puts the position beyond the duration
    // announced.
    Q_EMIT positionChange(std::min(position, duree_));
  }

  // The end: stopped, the source kept, the next play from the beginning.
  void _fin()
  {
    releve_.stop();
    enLecture_ = false;
    enPause_ = false;
    if (sortie_)
      waveOutReset(sortie_);
    else if (mciOuvert_)
      _mciSilencieux(QStringLiteral("seek %1 to start").arg(alias_));
    // Sent last, once the state is settled, so that a slot may call lire() at once to play again.
    Q_EMIT etatChange(false);
    Q_EMIT termine();
  }

  void _liberer()
  {
    releve_.stop();
    if (sortie_) {
      // The order is fixed by winmm: take the buffer back, unprepare it, then close the device.
      waveOutReset(sortie_);
      waveOutUnprepareHeader(sortie_, &entete_, sizeof(WAVEHDR));
      waveOutClose(sortie_);
      sortie_ = nullptr;
    }
    if (mciOuvert_) {
      _mciSilencieux(QStringLiteral("close %1").arg(alias_));
      mciOuvert_ = false;
    }
    enLecture_ = false;
    enPause_ = false;
  }

  QString alias_;
  QTimer releve_;
  // The bytes of a WAVEFORMATEX for a WAV source, empty for one that MCI plays.
  QByteArray format_;
  QByteArray donnees_;
  HWAVEOUT sortie_ = nullptr;
  WAVEHDR entete_{};
  bool mciOuvert_ = false;
  bool enLecture_ = false;
  bool enPause_ = false;
  qint64 duree_ = 0;
};

} // namespace

std::shared_ptr<EnregistreurAudio> PlateformeAudio::creerEnregistreur()
{
  return std::make_shared<_EnregistreurWinmm>();
}

std::unique_ptr<LecteurAudio> PlateformeAudio::creerLecteur()
{
  return std::make_unique<_LecteurWindows>();
}
