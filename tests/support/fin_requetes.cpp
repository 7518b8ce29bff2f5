#include "support/fin_requetes.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "socle/services.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

QList<QNetworkReply*> _reponses(ClientApi& client)
{
  return client.reseau()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
}

// Runs the events, the deferred deletions included, until the client holds no reply.
bool _attendreSansReponse(ClientApi& client, QDeadlineTimer limite)
{
  while (true) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (_reponses(client).isEmpty())
      return true;
    if (limite.hasExpired())
      return false;
    QTest::qWait(5);
  }
}

} // namespace

bool requetesTerminees(ClientApi& client)
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return _reponses(client).isEmpty();
}

bool attendreReponsesScriptees(ServeurTest& serveur, ClientApi& client, int limiteMs)
{
  const QDeadlineTimer limite(limiteMs);
  while (true) {
    const ServeurTest::EtatScript e = serveur.etatScript();
    if (e.enAttente == 0 && e.enCours == 0)
      break;
    if (limite.hasExpired())
      return false;
    QTest::qWait(10);
  }
  return _attendreSansReponse(client, limite);
}

void terminerRequetes(ClientApi& client, int limiteMs)
{
  if (_attendreSansReponse(client, QDeadlineTimer(limiteMs)))
    return;
  // Aborting finishes a reply at once; its coroutine goes on with the failure, and may ask again.
  for (int tour = 0; tour < 10 && !_reponses(client).isEmpty(); ++tour) {
    for (QNetworkReply* r : _reponses(client))
      if (r->isRunning())
        r->abort();
    _attendreSansReponse(client, QDeadlineTimer(200));
  }
}

bool attendreReponsesScriptees(ServeurTest& serveur, int limiteMs)
{
  return services().tenzal && attendreReponsesScriptees(serveur, services().tenzal->api, limiteMs);
}

void terminerRequetes(int limiteMs)
{
  if (services().tenzal)
    terminerRequetes(services().tenzal->api, limiteMs);
}
