// Crash-tracking hooks keyed by the user. Tracking is never enabled: no report is ever sent.
#pragma once

#include <QCoroTask>

#include <optional>

class Session;

class Plantages {
public:
  static inline bool active = false;
  static inline std::optional<qint64> dernierUtilisateur;

  static QCoro::Task<void> demarrer() { co_return; }
  // Follows the session: the user id is recorded on each change while tracking is enabled.
  static void suivre(Session& session);
};
