// The login state of the application: restore at start, login, refresh, expiry and logout, with the
// token and the current user kept in the platform's secure store.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

class ClientApi;
class CoffreSecurise;
class MoteurCoffre;

// How long a login waits for the computer's name, in ms (tests shorten it).
int& dureeNomAppareil();

class Session : public QObject {
  Q_OBJECT
public:
  // Over the platform's secure store, or over the given backend.
  explicit Session(ClientApi& client, QObject* parent = nullptr);
  Session(ClientApi& client, std::shared_ptr<MoteurCoffre> moteur, QObject* parent = nullptr);
  ~Session() override;

  ClientApi& client() const { return client_; }
  const std::optional<Moi>& moi() const { return moi_; }
  bool pret() const { return pret_; }
  qint64 nonLues() const { return nonLues_; }
  const std::optional<QString>& message() const { return message_; }

  QCoro::Task<void> demarrer();
  QCoro::Task<void> connecter(QString identifiant, QString motDePasse);
  QCoro::Task<void> rafraichir();
  QCoro::Task<void> changerMotDePasse(QString actuel, QString nouveau);
  QCoro::Task<void> deconnecter();
  void majNonLues(qint64 nombre);

Q_SIGNALS:
  void change();

private:
  QCoro::Task<void> _oublier(std::optional<QString> message = std::nullopt);
  void installerExpiration();
  QCoro::Task<void> _majMoi(Moi moi);
  QCoro::Task<void> _enregistrer(QString cle, QString valeur);

  ClientApi& client_;
  std::unique_ptr<CoffreSecurise> coffre_;
  std::optional<Moi> moi_;
  bool pret_ = false;
  qint64 nonLues_ = 0;
  std::optional<QString> message_;
};
