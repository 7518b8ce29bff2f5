// Desktop toasts: the freedesktop notification service on Linux, the native toast library on
// Windows. Only the platform side: which notifications to show, and what a click does, belong
// to the caller.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

// Who shows the toasts.
struct IdentiteToasts {
  QString application = QStringLiteral("Tenzal");
  QString idModele = QStringLiteral("Tenzal.Tenzal.Bureau"); // the application user model id
  QString activateur =
      QStringLiteral("6f4b1d2e-8a3c-4e5f-9b7a-2c1d0e3f4a5b"); // COM class activated on a click
};

// A failure of the desktop's toasts: no service, no library, a toast refused.
class ErreurToasts : public std::runtime_error {
public:
  explicit ErreurToasts(const QString& raison);
  QString raison; // French, for the debug console
};

class Toasts {
public:
  using Clic = std::function<void(const QString& charge)>;

  virtual ~Toasts() = default;

  // Registers the application with the desktop. `surClic` runs on the UI thread with the payload
  // of the toast clicked. Throws ErreurToasts when the desktop has no toasts.
  virtual QCoro::Task<void> initialiser(IdentiteToasts identite, Clic surClic) = 0;
  // Shows one toast: a title, a text (shown as plain text), no buttons or images; a toast of the
  // same id replaces the one shown. Throws ErreurToasts (also before a successful initialisation).
  virtual QCoro::Task<void> afficher(qint64 id, QString titre, QString texte, QString charge) = 0;
  // Removes every toast this process has shown; clicks on them are ignored from then on. Failures
  // are ignored.
  virtual QCoro::Task<void> retirerTout() = 0;

  // The platform's toasts. The object must live as long as the toasts it shows (the whole process).
  static std::unique_ptr<Toasts> systeme();
};

namespace toasts {
// The debug-console lines of desktop toasts: the prefix, then the failure.
inline const char* const prefixeIndisponibles = "Notifications de l'ordinateur indisponibles : ";
inline const char* const prefixeNonAffichees = "Notifications non affichées : ";

// "Notifications de l'ordinateur indisponibles : " followed by the failure.
void signalerIndisponibles(const std::exception& echec);
// "Notifications non affichées : " followed by the failure.
void signalerNonAffichees(const std::exception& echec);
} // namespace toasts
