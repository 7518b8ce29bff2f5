/*
 * Copies the logged-in user's id, or none, from the session into a static field, at once and on
 * each change, while tracking is active.
 */
#include "coquille/plantages.h"

#include "socle/session.h"

namespace {
void maj(const Session& session)
{
  const std::optional<qint64> id = session.moi() ? std::optional<qint64>(session.moi()->id) : std::nullopt;
  if (!Plantages::active || id == Plantages::dernierUtilisateur)
    return;
  Plantages::dernierUtilisateur = id;
}
} // namespace

void Plantages::suivre(Session& session)
{
  QObject::connect(&session, &Session::change, &session, [&session] { maj(session); });
  maj(session);
}
