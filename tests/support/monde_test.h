// The whole application over the local server, with a secure store in memory: the root view in a
// 1280 × 800 window, and the session, facade and toast service it was built with.
#pragma once

#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/accueil.h"
#include "coquille/app.h"
#include "coquille/bureau.h"
#include "coquille/push.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fin_requetes.h"

#include <QTest>

struct Monde {
  explicit Monde(const QString& adresse)
      : client(adresse), session(client, std::make_shared<MoteurMemoire>()), tenzal(client), push(tenzal, session)
  {
    services() = Services{&session, &tenzal, &push};
    vue = std::make_unique<TenzalApp>(session, tenzal, push);
    vue->resize(1280, 800);
    vue->show();
  }
  // Ends what the test started: its requests in flight, then the screens (which may send a last
  // request as they close), so that no coroutine outlives the test.
  ~Monde()
  {
    terminerRequetes(client);
    vue.reset();
    terminerRequetes(client);
    services() = Services{};
  }
  QString ecran() const { return vue->racine()->ecran() ? vue->racine()->ecran()->objectName() : QString(); }
  bool barreLaterale() const { return vue->cadre()->barreLaterale() && vue->cadre()->barreLaterale()->isVisible(); }
  Accueil* accueil() const { return qobject_cast<Accueil*>(vue->racine()->ecran()); }
  void connecter(const QString& identifiant)
  {
    attendre(session.connecter(identifiant, QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }

  ClientApi client;
  Session session;
  Tenzal tenzal;
  Push push;
  std::unique_ptr<TenzalApp> vue;
};

