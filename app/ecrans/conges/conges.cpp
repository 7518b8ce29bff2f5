#include "ecrans/conges/conges.h"

#include "api/modeles.h"
#include "coquille/navigation.h"
#include "coquille/services.h"
#include "coquille/session.h"

OngletConges ongletCongesPour(const QString& evenement, const std::optional<Moi>& moi)
{
  if (evenement == QLatin1String("conge_demande") && moi && moi->peut(QStringLiteral("approuver_conges")))
    return OngletConges::aApprouver;
  if (evenement == QLatin1String("absence_demain"))
    return OngletConges::absences;
  return OngletConges::mesConges;
}

QCoro::Task<QVariant> ouvrirConges(QWidget* contexte, std::optional<OngletConges> onglet)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return QVariant();
  const Session* session = services().session;
  const bool approuve = session && session->moi() && session->moi()->peut(QStringLiteral("approuver_conges"));
  OngletConges choisi = onglet.value_or(OngletConges::mesConges);
  if (choisi > OngletConges::planning && !approuve)
    choisi = OngletConges::mesConges;
  auto* page = new PageTenzal([choisi](QWidget* parent) { return new EcranConges(false, choisi, parent); });
  co_return co_await n->pousserEtAttendre(page);
}
