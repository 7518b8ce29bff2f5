// Waits that end on events rather than after a fixed time: the local server's record of the scripted
// answers it has sent, and the client's replies still open.
#pragma once

#include <QString>

class ClientApi;
class ServeurTest;

// Waits until the server has sent whole every scripted answer queued so far (none left waiting for
// its request, none being sent), then until the client has read and handled every answer: the
// check of "a late answer changes nothing" runs once that late answer has been taken in. False
// when that did not happen within `limiteMs`.
bool attendreReponsesScriptees(ServeurTest& serveur, ClientApi& client, int limiteMs = 15000);
// The same for the client of the facade the screens use (`services()`).
bool attendreReponsesScriptees(ServeurTest& serveur, int limiteMs = 15000);

// Runs the events already queued (posted events, timers due, zero-delay timers, deferred
// deletions) without letting time pass: what a gesture set off that needs neither the clock nor the
// network has run.
void traiterEvenements();

// Runs the events, then waits until the client holds no reply: every request that a gesture set off
// has reached the server, been answered and been handled, so that a check that nothing was sent,
// or that nothing changed, is made once it could have failed. False when that did not happen
// within `limiteMs`.
bool attendreRepos(ClientApi& client, int limiteMs = 15000);
// The same for the client of the facade the screens use (`services()`).
bool attendreRepos(int limiteMs = 15000);

// The replies the client holds once the events queued have run: the requests sent and not yet
// answered and handled. -1 without a facade.
// Only those whose path holds `chemin`, when given.
int reponsesOuvertes(ClientApi& client, const QString& chemin = QString());
int reponsesOuvertes(const QString& chemin = QString());

// True once the client holds no reply: every request has ended and the coroutine awaiting it has
// gone on past it.
bool requetesTerminees(ClientApi& client);

// Ends what a test started on the client: lets its requests in flight end (up to `limiteMs`),
// aborts those still open, and runs the events and deferred deletions until every coroutine that
// awaited them has gone on, so that none outlives the test.
void terminerRequetes(ClientApi& client, int limiteMs = 5000);
// The same for the client of the facade the screens use, when one is set (`services()`).
void terminerRequetes(int limiteMs = 5000);
