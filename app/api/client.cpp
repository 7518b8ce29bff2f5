#include "api/client.h"

#include <QCoroSignal>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifndef TZ_ADRESSE_SERVEUR
#define TZ_ADRESSE_SERVEUR "https://localhost"
#endif

// --- ErreurApi ---

ErreurApi::ErreurApi(QString m, std::optional<int> s, QStringList e)
    : message(std::move(m)), statut(s), erreurs(std::move(e)), utf8_(message.toUtf8())
{
}

namespace {

json::Document documentTolerant(const QString& corps)
{
  try {
    return json::Document::analyser(corps.toUtf8());
  } catch (const json::ErreurLecture&) {
    return {};
  }
}

// A "detail" worth showing: present, not null and not blank.
std::optional<QString> detail(const json::Valeur& objet)
{
  const json::Valeur d = objet["detail"];
  if (d.estNul())
    return std::nullopt;
  const QString texte = d.texteForme();
  if (texte.trimmed().isEmpty())
    return std::nullopt;
  return texte;
}

// A request body that can be read once only. Qt's HTTP layer sends a request again on a new
// connection when the first one closed before any answer; with this body it cannot, and reports
// ContentReSendError instead, so that a POST or PATCH reaches the server at most once.
class CorpsUnique : public QIODevice {
public:
  explicit CorpsUnique(QByteArray octets) : octets_(std::move(octets)) { open(QIODevice::ReadOnly); }

  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  qint64 bytesAvailable() const override { return octets_.size() - lus_ + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return lus_ >= octets_.size() && QIODevice::bytesAvailable() == 0; }

protected:
  qint64 readData(char* donnees, qint64 taille) override
  {
    const qint64 n = std::min(taille, qint64(octets_.size()) - lus_);
    if (n <= 0)
      return lus_ >= octets_.size() ? -1 : 0;
    std::memcpy(donnees, octets_.constData() + lus_, size_t(n));
    lus_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray octets_;
  qint64 lus_ = 0;
};

} // namespace

std::optional<QString> ErreurApi::_message(const QString& corps)
{
  const json::Document doc = documentTolerant(corps);
  if (!doc.racine().estObjet())
    return std::nullopt;
  return detail(doc.racine());
}

ErreurApi ErreurApi::depuisReponse(int statut, const QString& corps)
{
  switch (statut) {
  case 401: return ErreurApi(QStringLiteral("Votre session a expiré : reconnectez-vous."), statut);
  case 403:
    return ErreurApi(_message(corps).value_or(QStringLiteral("Votre rôle ne permet pas cette action.")), statut);
  case 404:
    return ErreurApi(
      _message(corps).value_or(QStringLiteral("Élément introuvable : il a peut-être été supprimé.")), statut);
  case 413: return ErreurApi(QStringLiteral("Fichier trop volumineux."), statut);
  case 429: return ErreurApi(QStringLiteral("Trop de tentatives : patientez une minute."), statut);
  default: break;
  }
  if (statut >= 500)
    return ErreurApi(QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."), statut);

  const json::Document doc = documentTolerant(corps);
  const json::Valeur racine = doc.racine();
  if (!racine.estObjet())
    return ErreurApi(QStringLiteral("Erreur inattendue (%1).").arg(statut), statut);
  QStringList lignes;
  const json::Valeur erreurs = racine["erreurs"];
  if (!erreurs.estNul()) {
    if (!erreurs.estListe())
      throw json::ErreurLecture("« erreurs » n’est pas une liste");
    for (const json::Valeur& e : erreurs.elements())
      lignes << e.texteForme();
  }
  return ErreurApi(detail(racine).value_or(QStringLiteral("Données invalides.")), statut, lignes);
}

// --- ClientApi ---

QString ClientApi::adresseParDefaut()
{
  const QString compilee = QStringLiteral(TZ_ADRESSE_SERVEUR);
#ifdef TZ_DEMO
  // Demo and test builds: the port of the local server that started us, when 8765 was taken.
  // Only the port changes; release builds keep their compiled address.
  const QString port = qEnvironmentVariable("TENZAL_PORT_DEMO").trimmed();
  bool lu = false;
  const int numero = port.toInt(&lu);
  if (lu && numero > 0 && numero < 65536) {
    QUrl url(compilee);
    url.setPort(numero);
    return url.toString();
  }
#endif
  return compilee;
}

ClientApi::ClientApi(const QString& adresseBase, Delais delais)
    : base_(adresseBase), delais_(delais), reseau_(std::make_unique<QNetworkAccessManager>())
{
  while (base_.endsWith(u'/'))
    base_.chop(1);
#ifndef TZ_DEMO
  if (!base_.startsWith(QLatin1String("https://")))
    throw std::invalid_argument("the server address must use https");
#endif
  reseau_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  // The server's answers are never cached on disk, and cookies are not kept.
  reseau_->setCookieJar(nullptr);
}

ClientApi::~ClientApi() = default;

bool ClientApi::peutEtreArrive(std::exception_ptr echec)
{
  if (!echec)
    return false;
  try {
    std::rethrow_exception(echec);
  } catch (const ErreurApi& e) {
    return !e.statut || *e.statut >= 500;
  } catch (const json::ErreurLecture&) {
    return true;
  } catch (...) {
  }
  return false;
}

QUrl ClientApi::uri(const QString& chemin, const ClientApi::Parametres& requete) const
{
  const QString complet = chemin.startsWith(u'/') ? chemin : QStringLiteral("/api/v1/") + chemin;
  QUrl url(base_ + complet);
  if (!requete.empty()) {
    // Every key and value is percent-encoded, "+" included, so the server reads them as given.
    QString q;
    for (const auto& [cle, valeur] : requete) {
      if (!q.isEmpty())
        q += u'&';
      q += QString::fromLatin1(QUrl::toPercentEncoding(cle)) + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(valeur));
    }
    url.setQuery(q, QUrl::StrictMode);
  }
  return url;
}

Entetes ClientApi::entetes() const
{
  Entetes e{{"Accept", "application/json"}, {"Accept-Language", "fr"}};
  if (jeton)
    e.emplace_back("Authorization", "Bearer " + jeton->toUtf8());
  return e;
}

Entetes ClientApi::_entetesJson() const
{
  Entetes e = entetes();
  e.emplace_back("Content-Type", "application/json; charset=utf-8");
  return e;
}

QCoro::Task<ClientApi::Reponse> ClientApi::_executer(Methode methode, QUrl url, Entetes entetes,
                                                     QByteArray corps, std::chrono::milliseconds limite)
{
  QNetworkRequest requete(url);
  requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& [nom, valeur] : entetes)
    requete.setRawHeader(nom, valeur);
  const std::optional<QString> jetonEnvoye = jeton;

  // Everything but a GET is sent once: its body cannot be read a second time, and with its length
  // given Qt streams it rather than keeping a copy it could send again.
  QNetworkReply* brute = nullptr;
  CorpsUnique* unique = nullptr;
  if (methode != Methode::Get) {
    unique = new CorpsUnique(corps);
    requete.setHeader(QNetworkRequest::ContentLengthHeader, qint64(corps.size()));
    requete.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  }
  switch (methode) {
  case Methode::Get: brute = reseau_->get(requete); break;
  case Methode::Post:
    brute = reseau_->sendCustomRequest(requete, "POST", unique);
    break;
  case Methode::Patch:
    brute = reseau_->sendCustomRequest(requete, "PATCH", unique);
    break;
  case Methode::Delete:
    brute = reseau_->sendCustomRequest(requete, "DELETE", unique);
    break;
  }
  if (unique)
    unique->setParent(brute);
  QPointer<QNetworkReply> reponse(brute);
  auto nettoyage = qScopeGuard([reponse] {
    if (reponse)
      reponse->deleteLater();
  });

  // The limit runs until the headers arrive. After them the body is watched over windows of the
  // same length: a window that brings less than 1 KiB is a stall, so that a trickle cannot hold a
  // request open for ever. A precise timer: a coarse one may fire up to 5 % early.
  constexpr qint64 minimumParFenetre = 1024;
  bool expire = false;
  bool entetesRecus = false;
  qint64 recus = 0;        // body bytes so far
  qint64 debutFenetre = 0; // `recus` when the window began
  QTimer minuterie;
  minuterie.setSingleShot(true);
  minuterie.setTimerType(Qt::PreciseTimer);
  QObject::connect(&minuterie, &QTimer::timeout, brute, [&, brute, limite] {
    if (entetesRecus && recus - debutFenetre >= minimumParFenetre) {
      debutFenetre = recus;
      minuterie.start(limite);
      return;
    }
    expire = true;
    brute->abort();
  });
  QObject::connect(brute, &QNetworkReply::metaDataChanged, &minuterie, [&, limite] {
    entetesRecus = true;
    debutFenetre = recus;
    minuterie.start(limite);
  });
  QObject::connect(brute, &QNetworkReply::downloadProgress, &minuterie,
                   [&recus](qint64 octets, qint64) { recus = octets; });
  minuterie.start(limite);

  if (!brute->isFinished())
    co_await qCoro(brute, &QNetworkReply::finished);
  minuterie.stop();
  if (!reponse)
    throw ErreurApi(QString::fromUtf8(messages::pasDeConnexion));

  const QNetworkReply::NetworkError erreur = reponse->error();
  const QVariant statutBrut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (expire)
    throw ErreurApi(QString::fromUtf8(messages::tropLong));
  // Network-layer and proxy failures, or no HTTP answer at all. Qt also reports HTTP statuses as
  // errors (400 as a protocol error, 404 as a content error): those are answers, read below.
  const bool transport = erreur != QNetworkReply::NoError &&
                         (erreur < QNetworkReply::ContentAccessDenied || !statutBrut.isValid());
  if (transport) {
    if (erreur == QNetworkReply::TimeoutError)
      throw ErreurApi(QString::fromUtf8(messages::tropLong));
    if (erreur == QNetworkReply::SslHandshakeFailedError)
      throw ErreurApi(QString::fromUtf8(messages::tls));
    throw ErreurApi(QString::fromUtf8(messages::pasDeConnexion));
  }

  Reponse r{statutBrut.toInt(), reponse->readAll(), reponse->rawHeader("Content-Type")};
  if (r.statut < 400)
    co_return r;

  ErreurApi e = ErreurApi::depuisReponse(r.statut, QString::fromUtf8(r.corps));
  // Only a refusal of the token still held ends the session: an answer to a request sent under an
  // older token says nothing of the current one.
  if (e.statut == 401 && jeton && jetonEnvoye == jeton && surExpiration)
    surExpiration();
  throw e;
}

QCoro::Task<json::Document> ClientApi::_envoyer(Methode methode, QUrl url, Entetes entetes, QByteArray corps,
                                                std::chrono::milliseconds limite)
{
  const Reponse r = co_await _executer(methode, std::move(url), std::move(entetes), std::move(corps), limite);
  if (r.statut == 204 || r.corps.isEmpty())
    co_return json::Document{};
  co_return json::Document::analyser(r.corps);
}

QCoro::Task<json::Document> ClientApi::get(QString chemin, Parametres requete)
{
  co_return co_await _envoyer(Methode::Get, uri(chemin, requete), entetes(), {}, delais_.ordinaire);
}

QCoro::Task<json::Document> ClientApi::post(QString chemin, std::optional<json::Ecrit> corps)
{
  const QByteArray texte = corps ? corps->enTexte() : QByteArrayLiteral("{}");
  co_return co_await _envoyer(Methode::Post, uri(chemin), _entetesJson(), texte, delais_.ordinaire);
}

QCoro::Task<json::Document> ClientApi::patch(QString chemin, json::Ecrit corps)
{
  co_return co_await _envoyer(Methode::Patch, uri(chemin), _entetesJson(), corps.enTexte(), delais_.ordinaire);
}

QCoro::Task<json::Document> ClientApi::supprimer(QString chemin)
{
  co_return co_await _envoyer(Methode::Delete, uri(chemin), entetes(), {}, delais_.ordinaire);
}

namespace {

// A header parameter value that cannot break out of its quotes.
QByteArray nomDePartie(const QString& nom)
{
  QByteArray s = nom.toUtf8();
  s.replace('\\', "\\\\");
  s.replace('"', "%22");
  s.replace('\r', "%0D");
  s.replace('\n', "%0A");
  return s;
}

} // namespace

QCoro::Task<json::Document> ClientApi::envoyerFichier(QString chemin, QString nomFichier, QByteArray octets,
                                                      Parametres champs)
{
  // The multipart body is built here, so that it goes through the same send-once path.
  QByteArray limite = "tz-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                      QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  QByteArray corps;
  const auto partie = [&](const QByteArray& entetesPartie, const QByteArray& contenu) {
    corps += "--" + limite + "\r\n" + entetesPartie + "\r\n" + contenu + "\r\n";
  };
  for (const auto& [nom, valeur] : champs)
    partie("Content-Disposition: form-data; name=\"" + nomDePartie(nom) + "\"\r\n", valeur.toUtf8());
  partie("Content-Disposition: form-data; name=\"fichier\"; filename=\"" + nomDePartie(nomFichier) +
             "\"\r\nContent-Type: application/octet-stream\r\n",
         octets);
  corps += "--" + limite + "--\r\n";
  Entetes e = entetes();
  e.emplace_back("Content-Type", "multipart/form-data; boundary=" + limite);
  co_return co_await _envoyer(Methode::Post, uri(chemin), std::move(e), std::move(corps), delais_.long_);
}

void ClientApi::verifierContenu(Contenu attendu, const QByteArray& octets, const QByteArray& typeContenu)
{
  if (attendu == Contenu::Quelconque)
    return;
  const QByteArray type = typeContenu.split(';').constFirst().trimmed().toLower();
  // A page or an API answer in place of the document: an error page, a proxy's page, "{"ok":true}".
  const bool typeRefuse = type == "text/html" || type == "application/xhtml+xml" ||
                          type == "application/json" || type.endsWith("+json");
  bool bon = !octets.isEmpty() && !typeRefuse;
  if (bon) {
    switch (attendu) {
    case Contenu::Quelconque:
      break;
    case Contenu::Pdf:
      bon = octets.startsWith("%PDF-");
      break;
    case Contenu::Xlsx:
      bon = octets.startsWith(QByteArray("PK\x03\x04", 4));
      break;
    case Contenu::Csv: {
      QByteArray debut = octets.left(512);
      if (debut.startsWith("\xEF\xBB\xBF"))
        debut.remove(0, 3);
      debut = debut.trimmed();
      const QByteArray minuscules = debut.toLower();
      bon = !debut.isEmpty() && !octets.contains('\0') && !minuscules.startsWith("<!doctype") &&
            !minuscules.startsWith("<html") && !minuscules.startsWith("<?xml") && !debut.startsWith('{') &&
            !debut.startsWith('[');
      break;
    }
    }
  }
  if (!bon)
    throw json::ErreurLecture("the download is not of the kind expected");
}

QCoro::Task<QByteArray> ClientApi::telecharger(QString chemin, Contenu attendu)
{
  const Reponse r = co_await _executer(Methode::Get, uri(chemin), entetes(), {}, delais_.ordinaire);
  const QByteArray octets = r.statut == 204 ? QByteArray{} : r.corps;
  verifierContenu(attendu, octets, r.type);
  co_return octets;
}

QCoro::Task<QByteArray> ClientApi::telechargerApres(json::Ecrit corps)
{
  const Reponse r = co_await _executer(Methode::Post, uri(QStringLiteral("facturation/export/")),
                                       _entetesJson(), corps.enTexte(), delais_.ordinaire);
  const QByteArray octets = r.statut == 204 ? QByteArray{} : r.corps;
  verifierContenu(Contenu::Xlsx, octets, r.type);
  co_return octets;
}

QCoro::Task<json::Document> ClientApi::postLong(QString chemin)
{
  co_return co_await _envoyer(Methode::Post, uri(chemin), _entetesJson(), QByteArrayLiteral("{}"), delais_.long_);
}
