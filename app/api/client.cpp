#include "api/client.h"

#include <QCoroSignal>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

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
                                                     QByteArray corps, std::chrono::milliseconds limite,
                                                     QHttpMultiPart* multipart)
{
  QNetworkRequest requete(url);
  requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& [nom, valeur] : entetes)
    requete.setRawHeader(nom, valeur);
  const std::optional<QString> jetonEnvoye = jeton;

  QNetworkReply* brute = nullptr;
  switch (methode) {
  case Methode::Get: brute = reseau_->get(requete); break;
  case Methode::Post:
    brute = multipart ? reseau_->post(requete, multipart) : reseau_->post(requete, corps);
    break;
  case Methode::Patch: brute = reseau_->sendCustomRequest(requete, "PATCH", corps); break;
  case Methode::Delete: brute = reseau_->deleteResource(requete); break;
  }
  if (multipart)
    multipart->setParent(brute);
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

  Reponse r{statutBrut.toInt(), reponse->readAll()};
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
                                                std::chrono::milliseconds limite, QHttpMultiPart* multipart)
{
  const Reponse r = co_await _executer(methode, std::move(url), std::move(entetes), std::move(corps), limite, multipart);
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
  auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [nom, valeur] : champs) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"" + nomDePartie(nom) + "\""));
    part.setBody(valeur.toUtf8());
    multipart->append(part);
  }
  QHttpPart fichier;
  fichier.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QByteArray("form-data; name=\"fichier\"; filename=\"" + nomDePartie(nomFichier) + "\""));
  fichier.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
  fichier.setBody(octets);
  multipart->append(fichier);
  co_return co_await _envoyer(Methode::Post, uri(chemin), entetes(), {}, delais_.long_, multipart);
}

QCoro::Task<QByteArray> ClientApi::telecharger(QString chemin)
{
  const Reponse r = co_await _executer(Methode::Get, uri(chemin), entetes(), {}, delais_.ordinaire);
  co_return r.statut == 204 ? QByteArray{} : r.corps;
}

QCoro::Task<QByteArray> ClientApi::telechargerApres(json::Ecrit corps)
{
  const Reponse r = co_await _executer(Methode::Post, uri(QStringLiteral("facturation/export/")), _entetesJson(),
                                       corps.enTexte(), delais_.ordinaire);
  co_return r.statut == 204 ? QByteArray{} : r.corps;
}

QCoro::Task<json::Document> ClientApi::postLong(QString chemin)
{
  co_return co_await _envoyer(Methode::Post, uri(chemin), _entetesJson(), QByteArrayLiteral("{}"), delais_.long_);
}
