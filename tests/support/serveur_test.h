// The local test server, started by a test: scripted answers and recorded requests.
#pragma once

#include "api/json.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct RequeteRecue {
  QString methode;
  QString chemin; // path and query, as sent
  std::vector<std::pair<QString, QString>> entetes; // in the order received
  QByteArray corps;

  QString entete(const QString& nom) const; // first value, case-insensitive; empty when absent
};

class ServeurTest {
public:
  struct Options {
    QString certificat; // PEM paths: TLS when given
    QString cle;
    QString donnees;    // fixture folder; the default fixtures when empty
  };

  ServeurTest();
  explicit ServeurTest(const Options& options);
  ~ServeurTest();

  bool demarre() const { return port_ > 0; }
  quint16 port() const { return port_; }
  QString adresse() const; // http(s)://127.0.0.1:port

  // Queues answers: a JSON list of objects with "statut", "entetes", "corps" or "json",
  // "delai" (ms before the headers), "bloquer_corps" (ms of stall after half the body),
  // "goutte" ({"octets": n, "ms": t}: the body n bytes at a time, t ms apart), "chemin" (regex on
  // the path), "requete" (regex on the whole query string, or an object of parameters that must
  // have those values, null for an absent one), "repeter" (kept for every matching request).
  void scripter(const QByteArray& listeJson);
  void scripter(const json::Ecrit& liste) { scripter(liste.enTexte()); }
  // Replaces or adds fixture values: {"path/": value}.
  void donnees(const json::Ecrit& objet);
  std::vector<RequeteRecue> requetes();
  void reinitialiser();

  // The server's record of its scripted answers.
  struct EtatScript {
    int envoyees = 0;  // sent whole since the last reset
    int enCours = 0;   // being sent (a delay, a stall)
    int enAttente = 0; // queued, waiting for their request ("repeter" ones aside)
  };
  EtatScript etatScript();

private:
  QByteArray controle(const QByteArray& methode, const QByteArray& chemin, const QByteArray& corps = {});

  std::unique_ptr<QProcess> processus_;
  quint16 port_ = 0;
  bool tls_ = false;
};

// A self-signed certificate and key made now with openssl, in a temporary folder.
struct CertificatTest {
  CertificatTest();
  ~CertificatTest();
  QString certificat;
  QString cle;
  QString dossier;
};
