// Recording and playback from data/libaudio.so, loaded beside this library at the first recorder
// or player; without it, a recorder and a player that refuse.
#include "plateforme/audio.h"
#include "plateforme/linux/module_audio.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace {

const QString kSansModule = QStringLiteral("module audio absent");

// Reports that AAC is unavailable and fails at the start, so callers need no null check. The
// reason given to the constructor becomes the error text.
class _EnregistreurAbsent : public EnregistreurAudio {
public:
  explicit _EnregistreurAbsent(QString raison) : raison_(std::move(raison)) {}
  QCoro::Task<bool> micAutorise() override { co_return true; }
  QCoro::Task<bool> aacDisponible() override { co_return false; }
  QCoro::Task<void> demarrer(QString, ConfigurationEnregistrement) override
  {
    // The co_return below makes this function a coroutine, so the error reaches whoever awaits the
    // task instead of leaving the call itself.
    throw ErreurAudio(raison_);
    co_return;
  }
  QCoro::Task<std::optional<QString>> arreter() override { co_return std::nullopt; }
  QCoro::Task<void> annuler() override { co_return; }

private:
  QString raison_;
};

class _LecteurAbsent : public LecteurAudio {
public:
  explicit _LecteurAbsent(QString raison) : raison_(std::move(raison)) {}
  void definirSource(const QString&, const QString&) override { throw ErreurAudio(raison_); }
  void lire() override { throw ErreurAudio(raison_); }
  // Does nothing instead of throwing, since no playback can have begun.
  void pause() override {}

private:
  QString raison_;
};

// A null function pointer goes with a text in erreur; each factory tests just the pointer it
// needs.
struct _Module {
  FonctionEnregistreurAudio enregistreur = nullptr;
  FonctionLecteurAudio lecteur = nullptr;
  QString erreur;
};

// The module, loaded once by its full path beside this library.
const _Module& _module()
{
  // The static is initialised once, even with several threads calling, so a failed load is
  // remembered as well and not tried again.
  static const _Module module = [] {
    _Module m;
#if defined(TZ_MULTIMEDIA)
    Dl_info info{};
    // The address of this very function leads to the binary that holds it, and so to its folder,
    // whatever the working directory is.
    if (!dladdr(reinterpret_cast<const void*>(&_module), &info) || !info.dli_fname) {
      m.erreur = kSansModule;
      return m;
    }
    const QString chemin = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/libaudio.so");
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a recording. The
    // handle is left open because the function pointers below stay in use.
    void* bibliotheque = dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!bibliotheque) {
      m.erreur = kSansModule + QStringLiteral(" : ") + QString::fromLocal8Bit(dlerror());
      return m;
    }
    m.enregistreur = reinterpret_cast<FonctionEnregistreurAudio>(dlsym(bibliotheque, TZ_AUDIO_ENREGISTREUR));
    m.lecteur = reinterpret_cast<FonctionLecteurAudio>(dlsym(bibliotheque, TZ_AUDIO_LECTEUR));
    if (!m.enregistreur || !m.lecteur)
      m.erreur = kSansModule;
#else
    m.erreur = QStringLiteral("application construite sans Qt Multimedia");
#endif
    return m;
  }();
  return module;
}

std::shared_ptr<EnregistreurAudio> _enregistreur(const char* source, const char* encodeurAac)
{
  const _Module& m = _module();
  if (!m.enregistreur)
    return std::make_shared<_EnregistreurAbsent>(m.erreur);
  // The module answers a raw pointer made with new; the shared pointer becomes its owner.
  return std::shared_ptr<EnregistreurAudio>(m.enregistreur(source, encodeurAac));
}

} // namespace

std::shared_ptr<EnregistreurAudio> PlateformeAudio::creerEnregistreur()
{
  return _enregistreur(nullptr, nullptr);
}

std::unique_ptr<LecteurAudio> PlateformeAudio::creerLecteur()
{
  const _Module& m = _module();
  if (!m.lecteur)
    return std::make_unique<_LecteurAbsent>(m.erreur);
  return std::unique_ptr<LecteurAudio>(m.lecteur());
}

std::shared_ptr<EnregistreurAudio> creerEnregistreurDepuisSource(const QString& source, const QString& encodeurAac)
{
  // Both temporary byte arrays live until the call returns, and the module's recorder copies the
  // texts, so no pointer outlasts them.
  return _enregistreur(source.toUtf8().constData(), encodeurAac.toUtf8().constData());
}
