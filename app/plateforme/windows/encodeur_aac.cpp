/*
 * Encodes 16-bit PCM to AAC in an MPEG-4 file through Media Foundation, whose functions are looked
 * up at run time. Before any file is created, a system encoder is tried with the format and a few
 * rates, and the first rate it takes is used for the file. The constructor then sets up a sink
 * writer, ecrire() feeds it samples timed by a running count of frames, and terminer() completes
 * the file. A Session keeps COM and Media Foundation started for as long as they are needed, so
 * objects must be used and destroyed on the thread that made them.
 */
#include "plateforme/windows/encodeur_aac.h"

#include "plateforme/audio.h"

#include <QDir>
#include <QFile>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>
#include <objbase.h>

#include <cstring>
#include <vector>

namespace {

// Media Foundation's entries, looked up once.
struct Mf {
  decltype(&MFStartup) demarrer = nullptr;
  decltype(&MFShutdown) arreter = nullptr;
  decltype(&MFCreateMediaType) type = nullptr;
  decltype(&MFCreateAttributes) attributs = nullptr;
  decltype(&MFCreateSample) echantillon = nullptr;
  decltype(&MFCreateMemoryBuffer) tampon = nullptr;
  decltype(&MFTEnumEx) enumerer = nullptr;
  decltype(&MFCreateSinkWriterFromURL) ecrivain = nullptr;
  bool charge = false;
  QString raison;
};

// Leaves `f` null and answers false when the library lacks the function, which ends the chain of
// lookups in _mf().
template <typename F> bool _lier(HMODULE module, const char* nom, F& f)
{
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, nom)));
  return f != nullptr;
}

const Mf& _mf()
{
  // Runs once for the process, and a failure is remembered too. The libraries are not freed,
  // because the pointers kept here lead into them.
  static const Mf mf = [] {
    Mf m;
    HMODULE plat = LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE lecture = LoadLibraryExW(L"mfreadwrite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!plat || !lecture) {
      m.raison = QStringLiteral("Media Foundation absent");
      return m;
    }
    m.charge = _lier(plat, "MFStartup", m.demarrer) && _lier(plat, "MFShutdown", m.arreter) &&
               _lier(plat, "MFCreateMediaType", m.type) && _lier(plat, "MFCreateAttributes", m.attributs) &&
               _lier(plat, "MFCreateSample", m.echantillon) && _lier(plat, "MFCreateMemoryBuffer", m.tampon) &&
               _lier(plat, "MFTEnumEx", m.enumerer) && _lier(lecture, "MFCreateSinkWriterFromURL", m.ecrivain);
    if (!m.charge)
      m.raison = QStringLiteral("Media Foundation incomplet");
    return m;
  }();
  return mf;
}

QString _code(HRESULT r)
{
  // Pads to eight digits: E_FAIL shows as 0x80004005. The unsigned cast keeps a negative HRESULT
  // from being shown as a signed number.
  return QStringLiteral("0x%1").arg(static_cast<quint32>(r), 8, 16, QLatin1Char('0'));
}

// Also sets the pointer to null, so releasing twice, or releasing something that was never
// created, does nothing.
template <typename T> void _liberer(T*& p)
{
  if (p)
    p->Release();
  p = nullptr;
}

// COM and Media Foundation for the lifetime of one object, on its thread.
class Session {
public:
  Session()
  {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means that COM was already started on this thread, and it still has to be balanced
    // by CoUninitialize. Any failure, such as another threading mode already chosen, must not be.
    com_ = com == S_OK || com == S_FALSE;
    const Mf& mf = _mf();
    if (!mf.charge) {
      raison_ = mf.raison;
      return;
    }
    const HRESULT r = mf.demarrer(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(r)) {
      raison_ = QStringLiteral("Media Foundation ne démarre pas (") + _code(r) + QLatin1Char(')');
      return;
    }
    demarre_ = true;
  }
  // Undoes only the steps that succeeded, in reverse order: Media Foundation before COM.
  ~Session()
  {
    if (demarre_)
      _mf().arreter();
    if (com_)
      CoUninitialize();
  }
  // A copy would stop COM and Media Foundation a second time.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool prete() const { return demarre_; }
  const QString& raison() const { return raison_; }

private:
  bool com_ = false;
  bool demarre_ = false;
  QString raison_;
};

// Describes 16-bit audio, for the PCM side or the AAC side. On success the caller must release
// `*type`; on failure it is null.
HRESULT _typeAudio(IMFMediaType** type, const GUID& format, int frequence, int canaux, UINT32 octetsParSeconde)
{
  *type = nullptr;
  HRESULT r = _mf().type(type);
  if (FAILED(r))
    return r;
  IMFMediaType* t = *type;
  r = t->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  if (SUCCEEDED(r))
    r = t->SetGUID(MF_MT_SUBTYPE, format);
  if (SUCCEEDED(r))
    r = t->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
  if (SUCCEEDED(r))
    r = t->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, static_cast<UINT32>(frequence));
  if (SUCCEEDED(r))
    r = t->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, static_cast<UINT32>(canaux));
  if (SUCCEEDED(r))
    r = t->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, octetsParSeconde);
  // Needed for PCM only: 2 bytes for each channel, so 4 in stereo.
  if (SUCCEEDED(r) && IsEqualGUID(format, MFAudioFormat_PCM))
    r = t->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, static_cast<UINT32>(2 * canaux));
  if (FAILED(r))
    _liberer(*type);
  return r;
}

// The rates tried, in bytes per second: the one asked, then the encoder's own above it.
std::vector<UINT32> _debits(int debit)
{
  // The rate asked comes in bits and becomes bytes: 96000 gives 12000, then 16000, 20000 and 24000
  // follow. With 100000 the list is 12500, 16000, 20000, 24000.
  std::vector<UINT32> debits{static_cast<UINT32>(debit / 8)};
  for (UINT32 d : {12000u, 16000u, 20000u, 24000u})
    if (d > debits.front())
      debits.push_back(d);
  return debits;
}

// The first system encoder from PCM to AAC, and the first of the rates that it takes.
UINT32 _essayerEncodeur(int frequence, int canaux, int debit, QString* raison)
{
  const Mf& mf = _mf();
  MFT_REGISTER_TYPE_INFO sortie{MFMediaType_Audio, MFAudioFormat_AAC};
  IMFActivate** liste = nullptr;
  UINT32 nombre = 0;
  HRESULT r = mf.enumerer(MFT_CATEGORY_AUDIO_ENCODER,
                          MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_LOCALMFT | MFT_ENUM_FLAG_SORTANDFILTER, nullptr,
                          &sortie, &liste, &nombre);
  if (FAILED(r) || nombre == 0) {
    if (liste)
      CoTaskMemFree(liste);
    *raison = FAILED(r) ? QStringLiteral("recherche de l’encodeur AAC impossible (") + _code(r) + QLatin1Char(')')
                        : QStringLiteral("aucun encodeur AAC");
    return 0;
  }
  IMFTransform* encodeur = nullptr;
  r = liste[0]->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(&encodeur));
  // Every entry holds a reference of its own, so all are released, the unused ones too, before the
  // array is freed.
  for (UINT32 i = 0; i < nombre; ++i)
    liste[i]->Release();
  CoTaskMemFree(liste);
  if (FAILED(r)) {
    *raison = QStringLiteral("encodeur AAC impossible à créer (") + _code(r) + QLatin1Char(')');
    return 0;
  }
  UINT32 retenu = 0;
  IMFMediaType* entree = nullptr;
  r = _typeAudio(&entree, MFAudioFormat_PCM, frequence, canaux, static_cast<UINT32>(frequence * canaux * 2));
  if (SUCCEEDED(r))
    r = encodeur->SetInputType(0, entree, 0);
  if (SUCCEEDED(r)) {
    // Stops at the first rate accepted. If none is, `r` keeps the last refusal for the message
    // below.
    for (UINT32 octets : _debits(debit)) {
      IMFMediaType* type = nullptr;
      r = _typeAudio(&type, MFAudioFormat_AAC, frequence, canaux, octets);
      if (SUCCEEDED(r))
        r = encodeur->SetOutputType(0, type, 0);
      _liberer(type);
      if (SUCCEEDED(r)) {
        retenu = octets;
        break;
      }
    }
  }
  _liberer(entree);
  _liberer(encodeur);
  if (!retenu)
    *raison = QStringLiteral("format refusé par l’encodeur AAC (") + _code(r) + QLatin1Char(')');
  return retenu;
}

} // namespace

// What one recording needs. The destructor's body runs before the members are destroyed, so the
// writer is released while `session` still keeps Media Foundation running.
struct EncodeurAac::Prive {
  Session session;
  IMFSinkWriter* ecrivain = nullptr;
  DWORD flux = 0;
  int frequence = 0;
  int canaux = 0;
  int debit = 0;
  // Frames written so far, counting one for all channels together; the clock of the recording.
  quint64 echantillons = 0;

  ~Prive() { _liberer(ecrivain); }
};

// Tries an encoder without creating a file and answers the rate it would use, in bits per second,
// or 0 with the reason. A `raison` of null is accepted.
int EncodeurAac::debitPossible(int frequence, int canaux, int debit, QString* raison)
{
  QString r;
  const Session session;
  int possible = 0;
  if (!session.prete())
    r = session.raison();
  else
    possible = static_cast<int>(_essayerEncodeur(frequence, canaux, debit, &r)) * 8;
  if (raison)
    *raison = r;
  return possible;
}

EncodeurAac::EncodeurAac(const QString& chemin, int frequence, int canaux, int debit) : d_(std::make_unique<Prive>())
{
  d_->frequence = frequence;
  d_->canaux = canaux;
  if (!d_->session.prete())
    throw ErreurAudio(QStringLiteral("encodeur AAC indisponible : ") + d_->session.raison());
  QString raison;
  // Done before the writer exists, so that a refusal throws without touching the disk. It may
  // settle on a higher rate than the one asked, which debit() then reports.
  const UINT32 octets = _essayerEncodeur(frequence, canaux, debit, &raison);
  if (!octets)
    throw ErreurAudio(QStringLiteral("encodeur AAC indisponible : ") + raison);
  d_->debit = static_cast<int>(octets) * 8;

  const Mf& mf = _mf();
  IMFAttributes* attributs = nullptr;
  HRESULT r = mf.attributs(&attributs, 1);
  // From here each step runs only if the previous ones succeeded; the first failure falls through
  // to the releases and to the single error exit below.
  if (SUCCEEDED(r))
    r = attributs->SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4);
  const std::wstring nom = QDir::toNativeSeparators(chemin).toStdWString();
  if (SUCCEEDED(r))
    r = mf.ecrivain(nom.c_str(), nullptr, attributs, &d_->ecrivain);
  _liberer(attributs);
  IMFMediaType* sortie = nullptr;
  IMFMediaType* entree = nullptr;
  if (SUCCEEDED(r))
    r = _typeAudio(&sortie, MFAudioFormat_AAC, frequence, canaux, octets);
  if (SUCCEEDED(r))
    r = d_->ecrivain->AddStream(sortie, &d_->flux);
  if (SUCCEEDED(r))
    r = _typeAudio(&entree, MFAudioFormat_PCM, frequence, canaux, static_cast<UINT32>(frequence * canaux * 2));
  if (SUCCEEDED(r))
    r = d_->ecrivain->SetInputMediaType(d_->flux, entree, nullptr);
  if (SUCCEEDED(r))
    r = d_->ecrivain->BeginWriting();
  _liberer(sortie);
  _liberer(entree);
  if (FAILED(r)) {
    // The writer may hold the file open, so it has to go before the file can be removed.
    _liberer(d_->ecrivain);
    QFile::remove(chemin);
    throw ErreurAudio(QStringLiteral("fichier AAC impossible à créer (") + _code(r) + QLatin1Char(')'));
  }
}

EncodeurAac::~EncodeurAac() = default;

int EncodeurAac::debit() const
{
  return d_->debit;
}

bool EncodeurAac::ecrire(const char* donnees, std::size_t octets)
{
  // A frame is 2 bytes for each channel. Bytes beyond the last whole frame are dropped: in stereo,
  // 1003 becomes 1000.
  const std::size_t trame = static_cast<std::size_t>(2 * d_->canaux);
  octets -= octets % trame;
  // There is no writer any more once terminer() has been called.
  if (!d_->ecrivain)
    return false;
  if (octets == 0)
    return true;
  const Mf& mf = _mf();
  IMFMediaBuffer* tampon = nullptr;
  HRESULT r = mf.tampon(static_cast<DWORD>(octets), &tampon);
  if (SUCCEEDED(r)) {
    BYTE* p = nullptr;
    r = tampon->Lock(&p, nullptr, nullptr);
    if (SUCCEEDED(r)) {
      std::memcpy(p, donnees, octets);
      tampon->Unlock();
      // A new buffer has a current length of 0; without this the writer would see no data in it.
      r = tampon->SetCurrentLength(static_cast<DWORD>(octets));
    }
  }
  IMFSample* echantillon = nullptr;
  if (SUCCEEDED(r))
    r = mf.echantillon(&echantillon);
  if (SUCCEEDED(r))
    r = echantillon->AddBuffer(tampon);
  // Times in 100 ns from the count of frames, so that they never drift.
  const quint64 debut = d_->echantillons;
  const quint64 fin = debut + octets / trame;
  const auto temps = [this](quint64 n) {
    // At 44100 Hz, 11025 frames give 2500000, a quarter of a second.
    return static_cast<LONGLONG>(n * 10'000'000ULL / static_cast<quint64>(d_->frequence));
  };
  if (SUCCEEDED(r))
    r = echantillon->SetSampleTime(temps(debut));
  // Taken as the difference of two rounded times rather than computed alone, so each sample ends
  // exactly where the next one starts.
  if (SUCCEEDED(r))
    r = echantillon->SetSampleDuration(temps(fin) - temps(debut));
  if (SUCCEEDED(r))
    r = d_->ecrivain->WriteSample(d_->flux, echantillon);
  _liberer(echantillon);
  _liberer(tampon);
  // Advances only for data the writer accepted, so a failed write leaves no hole in the times that
  // follow.
  if (SUCCEEDED(r))
    d_->echantillons = fin;
  return SUCCEEDED(r);
}

bool EncodeurAac::terminer()
{
  if (!d_->ecrivain)
    return false;
  // Finalize writes what a player needs to open the file. The writer is released whatever the
  // result, which closes the file and makes later calls answer false.
  const HRESULT r = d_->ecrivain->Finalize();
  _liberer(d_->ecrivain);
  return SUCCEEDED(r);
}
