/*
 * Runs the test server as a Python child process and drives it over HTTP. The constructor learns
 * the port from the child's standard output; until that succeeds port_ stays 0 and demarre() is
 * false. Scripts, fixtures, resets and records all go through controle(), which opens a new
 * connection for each call and blocks until the answer is in. The server's state lives in the
 * child, so it is lost when the ServeurTest is destroyed.
 */
#include "support/serveur_test.h"

#include <QDir>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

QString RequeteRecue::entete(const QString& nom) const
{
  for (const auto& [k, v] : entetes)
    if (k.compare(nom, Qt::CaseInsensitive) == 0)
      return v;
  return {};
}

ServeurTest::ServeurTest() : ServeurTest(Options{}) {}

ServeurTest::ServeurTest(const Options& options) : processus_(std::make_unique<QProcess>())
{
  QStringList arguments{QStringLiteral(TZ_SERVEUR_TEST), QStringLiteral("--surveiller-stdin")};
  if (!options.certificat.isEmpty()) {
    arguments << QStringLiteral("--certificat") << options.certificat << QStringLiteral("--cle") << options.cle;
    tls_ = true;
  }
  if (!options.donnees.isEmpty())
    arguments << QStringLiteral("--donnees") << options.donnees;
  // Errors go straight to the test's own error output, while standard output stays readable here
  // for the port line.
  processus_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The server keeps the machine's clock when the test runs under a faked one (libfaketime), whose
  // preloaded library disturbs Python's threads.
  QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
  environnement.remove(QStringLiteral("LD_PRELOAD"));
  processus_->setProcessEnvironment(environnement);
  processus_->start(QStringLiteral(TZ_PYTHON), arguments);
  if (!processus_->waitForStarted(10000))
    return;
  QByteArray ligne;
  // The line may come in pieces, so they are gathered until a newline. The wait also ends when the
  // process exits or stays silent for 10 s.
  while (!ligne.contains('\n') && processus_->waitForReadyRead(10000))
    ligne += processus_->readAllStandardOutput();
  // "PORT 40123" gives 40123; a value that is not a number gives 0, which counts as not started.
  if (ligne.startsWith("PORT "))
    port_ = static_cast<quint16>(ligne.mid(5).trimmed().toUInt());
}

ServeurTest::~ServeurTest()
{
  if (processus_->state() != QProcess::NotRunning) {
    // Closing its standard input asks the child to end by itself; it is killed if it is still
    // running 2 s later.
    processus_->closeWriteChannel();
    if (!processus_->waitForFinished(2000)) {
      processus_->kill();
      processus_->waitForFinished(2000);
    }
  }
}

QString ServeurTest::adresse() const
{
  return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

// A blocking request of its own, so that the control channel never runs the test's event loop.
QByteArray ServeurTest::controle(const QByteArray& methode, const QByteArray& chemin, const QByteArray& corps)
{
  std::unique_ptr<QTcpSocket> socket;
  if (tls_) {
    auto* ssl = new QSslSocket;
    ssl->setPeerVerifyMode(QSslSocket::VerifyNone); // the test's own certificate, for control only
    ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
    // Ownership passes before the first return, so a failed handshake still frees the socket. The
    // raw pointer remains for the calls that QTcpSocket lacks.
    socket.reset(ssl);
    if (!ssl->waitForEncrypted(5000))
      return {};
  } else {
    socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), port_);
    if (!socket->waitForConnected(5000))
      return {};
  }
  // "Connection: close" lets the read loop below end when the server hangs up, instead of after 5
  // s of silence.
  socket->write(methode + ' ' + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(corps.size()) + "\r\n\r\n" + corps);
  socket->waitForBytesWritten(5000);
  QByteArray reponse;
  while (socket->waitForReadyRead(5000))
    reponse += socket->readAll();
  reponse += socket->readAll();
  // The status line and headers are dropped. Callers get the same empty result for a failed
  // connection, an incomplete answer and an empty body.
  const int fin = reponse.indexOf("\r\n\r\n");
  return fin < 0 ? QByteArray{} : reponse.mid(fin + 4);
}

void ServeurTest::scripter(const QByteArray& listeJson) { controle("POST", "/__test__/script", listeJson); }

void ServeurTest::donnees(const json::Ecrit& objet) { controle("POST", "/__test__/donnees", objet.enTexte()); }

void ServeurTest::reinitialiser() { controle("POST", "/__test__/reinitialiser"); }

std::vector<RequeteRecue> ServeurTest::requetes()
{
  std::vector<RequeteRecue> r;
  const json::Document doc = json::Document::analyser(controle("GET", "/__test__/requetes"));
  for (const json::Valeur& v : doc.racine().elements()) {
    RequeteRecue q;
    q.methode = v["methode"].texte();
    q.chemin = v["chemin"].texte();
    // Headers come as [name, value] pairs rather than an object, which keeps their order and any
    // repeated name.
    for (const json::Valeur& e : v["entetes"].elements())
      q.entetes.emplace_back(e[size_t{0}].texte(), e[size_t{1}].texte());
    // The body travels in base64 because JSON text cannot carry arbitrary bytes.
    q.corps = QByteArray::fromBase64(v["corps"].texte().toLatin1());
    r.push_back(std::move(q));
  }
  return r;
}

ServeurTest::EtatScript ServeurTest::etatScript()
{
  EtatScript e;
  const QByteArray texte = controle("GET", "/__test__/envoyees");
  if (texte.isEmpty()) {
    e.enAttente = -1; // no answer from the server: never taken as done
    return e;
  }
  const json::Document doc = json::Document::analyser(texte);
  // "envoyees" is a list, counted here by its size, whereas the other two fields are already
  // numbers.
  e.envoyees = static_cast<int>(doc["envoyees"].taille());
  e.enCours = static_cast<int>(doc["en_cours"].entier());
  e.enAttente = static_cast<int>(doc["en_attente"].entier());
  return e;
}

CertificatTest::CertificatTest()
{
  QTemporaryDir tmp;
  // The QTemporaryDir is local to the constructor: with automatic removal on, the folder would
  // vanish on return, before a server could read the files. The destructor removes it instead.
  tmp.setAutoRemove(false);
  dossier = tmp.path();
  certificat = dossier + QStringLiteral("/cert.pem");
  cle = dossier + QStringLiteral("/cle.pem");
  QProcess openssl;
  // "-nodes" writes the key without a passphrase, so loading it never prompts. The call blocks for
  // up to 30 s while the key is generated.
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), cle, QStringLiteral("-out"), certificat});
  openssl.waitForFinished(30000);
}

CertificatTest::~CertificatTest() { QDir(dossier).removeRecursively(); }
