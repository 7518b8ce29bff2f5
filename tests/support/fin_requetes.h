// Waits that end on events rather than after a fixed time: the local server's record of the scripted
// answers it has sent, and the client's replies still open.
#pragma once

class ClientApi;
class ServeurTest;

// Waits until the server has sent whole every scripted answer queued so far (none left waiting for
// its request, none being sent), then until the client has read and handled every answer: the
// check of "a late answer changes nothing" runs once that late answer has been taken in. False
// when that did not happen within `limiteMs`.
bool attendreReponsesScriptees(ServeurTest& serveur, ClientApi& client, int limiteMs = 15000);
// The same for the client of the facade the screens use (`services()`).
bool attendreReponsesScriptees(ServeurTest& serveur, int limiteMs = 15000);

// True once the client holds no reply: every request has ended and the coroutine awaiting it has
// gone on past it.
bool requetesTerminees(ClientApi& client);

// Ends what a test started on the client: lets its requests in flight end (up to `limiteMs`),
// aborts those still open, and runs the events and deferred deletions until every coroutine that
// awaited them has gone on, so that none outlives the test.
void terminerRequetes(ClientApi& client, int limiteMs = 5000);
// The same for the client of the facade the screens use, when one is set (`services()`).
void terminerRequetes(int limiteMs = 5000);
