// Desktop toasts on Windows: the native toast library, loaded by name at run time from the folder
// of the `app` library. Without it (or without one of its entries) the initialisation fails and
// the application runs without toasts.
#include "plateforme/toasts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSet>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The C interface expected of the toast library. Texts are UTF-16 and NUL-terminated; every
// entry answers 0 on success, else an HRESULT. The click callback may run on any thread of the
// library; the payload it gives is only valid during the call.
extern "C" {
typedef void(__cdecl* TzToastsClic)(void* contexte, const wchar_t* charge);
typedef int32_t(__cdecl* TzToastsInitialiser)(const wchar_t* application, const wchar_t* idModele,
                                              const wchar_t* activateur, TzToastsClic clic, void* contexte);
typedef int32_t(__cdecl* TzToastsAfficher)(int64_t id, const wchar_t* titre, const wchar_t* texte,
                                           const wchar_t* charge);
typedef int32_t(__cdecl* TzToastsRetirerTout)(void);
}

namespace {

const wchar_t* const _bibliotheque = L"tenzal_toasts.dll";

QString _code(int32_t code)
{
  return QStringLiteral("0x%1").arg(static_cast<quint32>(code), 8, 16, QLatin1Char('0'));
}

// The folder of this library (app.so), where the toast library is shipped.
std::wstring _dossierApp()
{
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&_dossierApp), &module))
    return {};
  std::vector<wchar_t> tampon(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0)
      return {};
    if (n < tampon.size()) {
      std::wstring chemin(tampon.data(), n);
      const std::size_t barre = chemin.find_last_of(L"\\/");
      return barre == std::wstring::npos ? std::wstring() : chemin.substr(0, barre);
    }
    if (tampon.size() >= 32768)
      return {};
    tampon.resize(tampon.size() * 2);
  }
}

// Takes the library's clicks to the UI thread. A click on a toast taken away by retirerTout (one
// still in the library, or already on its way to the UI thread) is dropped there.
class PontClics : public QObject {
public:
  Toasts::Clic clic;
  QSet<QString> retirees; // payloads of the toasts taken away, on the UI thread

  static void __cdecl recevoir(void* contexte, const wchar_t* charge)
  {
    auto* pont = static_cast<PontClics*>(contexte);
    const QString texte = charge ? QString::fromWCharArray(charge) : QString();
    // The bridge is never deleted (see ~ToastsWindows).
    QMetaObject::invokeMethod(
        pont,
        [pont, texte] {
          if (pont->clic && !pont->retirees.contains(texte))
            pont->clic(texte);
        },
        Qt::QueuedConnection);
  }
};

class ToastsWindows : public Toasts {
public:
  ToastsWindows()
  {
    pont_ = new PontClics;
    if (QCoreApplication::instance())
      pont_->moveToThread(QCoreApplication::instance()->thread());
  }

  // The library may still hold the bridge: it is left alive, without a callback.
  ~ToastsWindows() override { pont_->clic = nullptr; }

  QCoro::Task<void> initialiser(IdentiteToasts identite, Clic surClic) override
  {
    _charger();
    const std::wstring application = identite.application.toStdWString();
    const std::wstring idModele = identite.idModele.toStdWString();
    const std::wstring activateur = identite.activateur.toStdWString();
    pont_->clic = std::move(surClic);
    const int32_t code =
        initialiser_(application.c_str(), idModele.c_str(), activateur.c_str(), &PontClics::recevoir, pont_);
    if (code != 0) {
      pont_->clic = nullptr;
      throw ErreurToasts(QStringLiteral("initialisation refusée par la bibliothèque de notifications (") +
                         _code(code) + QStringLiteral(")"));
    }
    initialise_ = true;
    co_return;
  }

  QCoro::Task<void> afficher(qint64 id, QString titre, QString texte, QString charge) override
  {
    if (!initialise_)
      throw ErreurToasts(QStringLiteral("les notifications ne sont pas initialisées"));
    const std::wstring t = titre.toStdWString();
    const std::wstring x = texte.toStdWString();
    const std::wstring c = charge.toStdWString();
    const int32_t code = afficher_(id, t.c_str(), x.c_str(), c.c_str());
    if (code != 0)
      throw ErreurToasts(QStringLiteral("notification refusée par Windows (") + _code(code) +
                         QStringLiteral(")"));
    pont_->retirees.remove(charge);
    affichees_.insert(charge);
    co_return;
  }

  QCoro::Task<void> retirerTout() override
  {
    if (!initialise_)
      co_return;
    retirerTout_();
    pont_->retirees.unite(affichees_);
    affichees_.clear();
    co_return;
  }

private:
  void _charger()
  {
    if (initialiser_)
      return;
    const std::wstring dossier = _dossierApp();
    const std::wstring chemin =
        dossier.empty() ? std::wstring(_bibliotheque) : dossier + L"\\" + _bibliotheque;
    // Only from the application's own folder and the system's: never the current directory.
    module_ = LoadLibraryExW(chemin.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module_)
      throw ErreurToasts(QStringLiteral("bibliothèque ") + QString::fromWCharArray(_bibliotheque) +
                         QStringLiteral(" introuvable (erreur Windows ") + QString::number(GetLastError()) +
                         QStringLiteral(")"));
    initialiser_ = reinterpret_cast<TzToastsInitialiser>(
        reinterpret_cast<void*>(GetProcAddress(module_, "tz_toasts_initialiser")));
    afficher_ = reinterpret_cast<TzToastsAfficher>(
        reinterpret_cast<void*>(GetProcAddress(module_, "tz_toasts_afficher")));
    retirerTout_ = reinterpret_cast<TzToastsRetirerTout>(
        reinterpret_cast<void*>(GetProcAddress(module_, "tz_toasts_retirer_tout")));
    if (!initialiser_ || !afficher_ || !retirerTout_) {
      initialiser_ = nullptr;
      FreeLibrary(module_);
      module_ = nullptr;
      throw ErreurToasts(QStringLiteral("bibliothèque ") + QString::fromWCharArray(_bibliotheque) +
                         QStringLiteral(" incomplète"));
    }
  }

  HMODULE module_ = nullptr;
  TzToastsInitialiser initialiser_ = nullptr;
  TzToastsAfficher afficher_ = nullptr;
  TzToastsRetirerTout retirerTout_ = nullptr;
  PontClics* pont_ = nullptr;
  bool initialise_ = false;
  QSet<QString> affichees_; // payloads of the toasts shown since the last retirerTout
};

} // namespace

std::unique_ptr<Toasts> Toasts::systeme()
{
  return std::make_unique<ToastsWindows>();
}
