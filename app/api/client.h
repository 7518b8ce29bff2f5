// The one HTTP client of the server, and the error of every server call.
#pragma once

#include "api/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;

// A failure of a server call, with a French message ready to show.
class ErreurApi : public std::exception {
public:
  ErreurApi(QString message, std::optional<int> statut = std::nullopt, QStringList erreurs = {});

  QString message;
  std::optional<int> statut; // absent for transport failures
  QStringList erreurs;       // the server's error lines

  // The error for an answer whose status is 400 or more. Throws json::ErreurLecture when the
  // body's "erreurs" is present but not a list.
  static ErreurApi depuisReponse(int statut, const QString& corps);

  const char* what() const noexcept override { return utf8_.constData(); }

private:
  static std::optional<QString> _message(const QString& corps);
  QByteArray utf8_;
};

// Headers, in the order they are sent.
using Entetes = std::vector<std::pair<QByteArray, QByteArray>>;

// Time limits until an answer's headers: ordinary requests, and uploads and long POSTs.
struct DelaisApi {
  std::chrono::milliseconds ordinaire{30000};
  std::chrono::milliseconds long_{180000};
};

class ClientApi {
public:
  using Delais = DelaisApi;
  // Query parameters, in the order they are sent.
  using Parametres = std::vector<std::pair<QString, QString>>;

  // The address compiled into the application.
  static QString adresseParDefaut();

  // `adresseBase`: scheme and host, no path. http:// is refused outside demo and test builds.
  explicit ClientApi(const QString& adresseBase = adresseParDefaut(), Delais delais = {});
  ~ClientApi();
  ClientApi(const ClientApi&) = delete;
  ClientApi& operator=(const ClientApi&) = delete;

  std::optional<QString> jeton;        // bearer token; absent while nobody is logged in
  std::function<void()> surExpiration; // called when the server refuses the token held

  QCoro::Task<json::Document> get(QString chemin, Parametres requete = {});
  QCoro::Task<json::Document> post(QString chemin, std::optional<json::Ecrit> corps = std::nullopt);
  QCoro::Task<json::Document> patch(QString chemin, json::Ecrit corps);
  QCoro::Task<json::Document> supprimer(QString chemin);
  // Multipart POST: one text field per `champs` entry, then the file part "fichier".
  QCoro::Task<json::Document> envoyerFichier(QString chemin, QString nomFichier, QByteArray octets,
                                             Parametres champs = {});
  // What a download must hold. Anything else (an HTML page, a JSON answer, nothing) is refused
  // as an unreadable answer (json::ErreurLecture), before the caller writes anything.
  enum class Contenu { Quelconque, Pdf, Xlsx, Csv };
  // Raw bytes of a GET: a path, or a server-relative file address.
  QCoro::Task<QByteArray> telecharger(QString chemin, Contenu attendu = Contenu::Quelconque);
  // Raw bytes of the billing export POST, an XLSX workbook.
  QCoro::Task<QByteArray> telechargerApres(json::Ecrit corps);
  // Throws json::ErreurLecture when the bytes (and the Content-Type, when given) are not of
  // that kind.
  static void verifierContenu(Contenu attendu, const QByteArray& octets, const QByteArray& typeContenu);
  // POST "{}" with the long time limit.
  QCoro::Task<json::Document> postLong(QString chemin);

  // Whether a failed change may still have been carried out by the server: no answer (connection
  // cut, time-out), a server error, or a success whose body could not be read. A retry must then
  // first ask the server what it holds.
  static bool peutEtreArrive(std::exception_ptr echec);

  QUrl uri(const QString& chemin, const Parametres& requete = {}) const;
  Entetes entetes() const;

  const QString& adresseBase() const { return base_; }
  QNetworkAccessManager* reseau() const { return reseau_.get(); }

private:
  enum class Methode { Get, Post, Patch, Delete };
  struct Reponse {
    int statut = 0;
    QByteArray corps;
    QByteArray type; // Content-Type, as sent
  };

  QCoro::Task<Reponse> _executer(Methode methode, QUrl url, Entetes entetes, QByteArray corps,
                                 std::chrono::milliseconds limite);
  QCoro::Task<json::Document> _envoyer(Methode methode, QUrl url, Entetes entetes, QByteArray corps,
                                       std::chrono::milliseconds limite);
  Entetes _entetesJson() const;

  QString base_;
  Delais delais_;
  std::unique_ptr<QNetworkAccessManager> reseau_;
};

namespace messages {
inline const char* const pasDeConnexion = "Pas de connexion au serveur. Vérifiez le réseau puis réessayez.";
inline const char* const tropLong = "Le serveur met trop de temps à répondre. Réessayez.";
inline const char* const tls = "Connexion sécurisée impossible avec le serveur.";
} // namespace messages
