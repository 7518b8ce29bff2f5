/*
 * Builds the client, the session, the services and the root view in dependency order, takes them
 * down explicitly, and starts them in a separate asynchronous step.
 */
#include "coquille/main.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/app.h"
#include "coquille/plantages.h"
#include "coquille/push.h"
#include "socle/services.h"
#include "socle/session.h"

#include <QLocale>

#ifndef TZ_BUILD
#define TZ_BUILD 50
#endif

long long buildApplication() { return TZ_BUILD; }

Application::~Application()
{
  // The view goes first because it was built on references to the others, and the client last
  // because the session and tenzal were built on it.
  vue.reset();
  push.reset();
  services() = Services{};
  tenzal.reset();
  session.reset();
  client.reset();
}

std::unique_ptr<Application> creerApplication(const QString& adresseServeur)
{
  auto a = std::make_unique<Application>();
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  a->client = adresseServeur.isEmpty() ? std::make_unique<ClientApi>() : std::make_unique<ClientApi>(adresseServeur);
  a->session = std::make_unique<Session>(*a->client);
  a->tenzal = std::make_unique<Tenzal>(*a->client);
  a->push = std::make_unique<Push>(*a->tenzal, *a->session);
  services() = Services{a->session.get(), a->tenzal.get(), a->push.get()};
  Plantages::suivre(*a->session);
  a->vue = std::make_unique<TenzalApp>(*a->session, *a->tenzal, *a->push);
  return a;
}

QCoro::Task<void> demarrerApplication(Application& application)
{
  co_await Plantages::demarrer();
  // Each step waits for the previous one, so push starts only after the session's own start has
  // finished.
  co_await application.session->demarrer();
  co_await application.push->demarrer();
}
