// The application entry: the objects that live for the whole process and the root view.
#pragma once

#include "socle/services.h"

#include <QCoroTask>

#include <memory>

class ClientApi;
class Session;
class Tenzal;
class Push;
class TenzalApp;


struct Application {
  std::unique_ptr<ClientApi> client;
  std::unique_ptr<Session> session;
  std::unique_ptr<Tenzal> tenzal;
  std::unique_ptr<Push> push;
  std::unique_ptr<TenzalApp> vue;
  ~Application();
};

// Builds the objects in their order and the root view, then restores the session and starts the
// desktop toasts; the root view is live (showing the start screen) before the restore ends.
#include <QString>

std::unique_ptr<Application> creerApplication(const QString& adresseServeur = {});
QCoro::Task<void> demarrerApplication(Application& application);
