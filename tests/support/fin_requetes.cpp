/*
 * Lets tests wait for network work to settle by watching the client's open replies instead of
 * sleeping for a fixed time. Replies are found as children of the client's network manager, and
 * count as handled once their deferred deletion has run, which is why the waits deliver those
 * deletions themselves. The overloads without a client use the facade in services().
 */
#include "support/fin_requetes.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "socle/services.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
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
    // Deferred deletions need this explicit call: the plain one above may leave them queued when
    // no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (_reponses(client).isEmpty())
      return true;
    // Checked after the look at the replies, so even a limit of zero gets one look.
    if (limite.hasExpired())
      return false;
    QTest::qWait(5);
  }
}

} // namespace

void traiterEvenements()
{
  // Handling one event may queue another, so several rounds follow a short chain of them.
  for (int tour = 0; tour < 5; ++tour) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bool attendreRepos(ClientApi& client, int limiteMs)
{
  traiterEvenements();
  const bool fini = _attendreSansReponse(client, QDeadlineTimer(limiteMs));
  traiterEvenements();
  // Looks again because the events just run may have sent a new request.
  return fini && _reponses(client).isEmpty();
}

bool attendreRepos(int limiteMs)
{
  return services().tenzal && attendreRepos(services().tenzal->api, limiteMs);
}

int reponsesOuvertes(ClientApi& client, const QString& chemin)
{
  traiterEvenements();
  int n = 0;
  for (const QNetworkReply* r : _reponses(client))
    n += r->url().path().contains(chemin);
  return n;
}

int reponsesOuvertes(const QString& chemin)
{
  return services().tenzal ? reponsesOuvertes(services().tenzal->api, chemin) : -1;
}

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
  // The same deadline covers both waits: if the server took 4 s of 15, the client has 11 left.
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
    // Each round gives the resumed coroutines up to 200 ms; ten rounds add about two seconds at
    // most to limiteMs.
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
