// Desktop toasts of the user's new unread notifications; a click sets one read and opens its target.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

class Tenzal;
class Session;
class Toasts;

class Push : public QObject {
  Q_OBJECT
public:
  // Over the platform's toasts, or over the given ones.
  Push(Tenzal& tenzal, Session& session, QObject* parent = nullptr);
  Push(Tenzal& tenzal, Session& session, std::unique_ptr<Toasts> toasts, QObject* parent = nullptr);
  ~Push() override;

  QCoro::Task<void> demarrer();
  // One poll: the first for a user only learns which notifications exist. Never throws.
  QCoro::Task<void> notificationsBureau();

  bool initialise() const { return initialise_; }
  std::optional<qint64> dernierId() const { return dernierId_; }

  // Whether a system of that version text has toasts (Windows 10, build 10240, and later).
  static bool versionAvecToasts(const QString& versionSysteme);
  static QVariantMap _lireCharge(const std::optional<QString>& charge);
  void _ouvrir(const QVariantMap& charge);

private:
  bool _notificationsSysteme() const;
  void _surSession();

  Tenzal& tenzal_;
  Session& session_;
  std::unique_ptr<Toasts> toasts_;
  bool initialise_ = false;
  std::optional<qint64> dernierId_;
  std::optional<qint64> dernierUtilisateur_;
  std::optional<qint64> utilisateurDesToasts_; // the user whose toasts are shown
};
