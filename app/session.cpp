/*
 * Keeps the logged-in user and the API client's token in step with a secure store, so that a login
 * can outlast the program. Login and refresh both end in _majMoi, which updates memory, emits
 * `change` and then writes the store; logout and an expired login go through _oublier, which
 * clears memory first and the store after. At start, the stored token and user are put back before
 * the server is asked, so the program can open offline. A store that fails is logged or passed
 * over, and the session then lives in memory alone.
 */
#include "session.h"

#include "api/client.h"
#include "plateforme/coffre.h"
#include "plateforme/systeme.h"

#include <QDebug>
#include <QPointer>

namespace {

const QString cleJeton = QStringLiteral("jeton");
const QString cleMoi = QStringLiteral("moi");

// The computer's name, or "Appareil" when it cannot be read within two seconds.
QCoro::Task<QString> nomAppareil()
{
  try {
    QString nom = systeme::nomOrdinateur().trimmed();
    co_return nom.isEmpty() ? QStringLiteral("Appareil") : nom;
  } catch (...) {
    co_return QStringLiteral("Appareil");
  }
}

// The user object as the server sent it: a whole body, or one key of it.
QString texteUtilisateur(const json::Document& doc, std::string_view cle = {})
{
  // The text is kept as received rather than rebuilt from the parsed user, so fields that the
  // parsing does not read are stored too.
  const QByteArray source = cle.empty() ? doc.source().trimmed() : json::texteSource(doc.source(), cle);
  if (!source.isEmpty())
    return QString::fromUtf8(source);
  const json::Valeur v = cle.empty() ? doc.racine() : doc[cle];
  return QString::fromStdString(v.enJson());
}

// Bodies are built outside the coroutines: GCC 12 mishandles braced lists of literals in a coroutine frame.
json::Ecrit corpsConnexion(const QString& identifiant, const QString& motDePasse, const QString& appareil)
{
  // Only the login name is trimmed: a space at either end of a password is sent as typed.
  return json::Ecrit::objet({{"identifiant", identifiant.trimmed()},
                             {"mot_de_passe", motDePasse},
                             {"appareil", appareil},
                             {"plateforme", "windows"}});
}

json::Ecrit corpsMotDePasse(const QString& actuel, const QString& nouveau)
{
  return json::Ecrit::objet({{"actuel", actuel}, {"nouveau", nouveau}});
}

} // namespace

Session::Session(ClientApi& client, QObject* parent) : Session(client, CoffreSecurise::systeme(), parent) {}

Session::Session(ClientApi& client, std::unique_ptr<CoffreSecurise> coffre, QObject* parent)
    : QObject(parent), client_(client), coffre_(coffre ? std::move(coffre) : CoffreSecurise::systeme())
{
  // The task returned by _oublier is dropped, but its body runs up to its first await at the call,
  // so the token and the user are gone from memory when the callback returns.
  QPointer<Session> garde(this);
  client_.surExpiration = [garde] {
    if (garde)
      garde->_oublier(QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));
  };
}

Session::~Session()
{
  // The destructor writes to the client, which must therefore outlive the session.
  client_.surExpiration = nullptr;
}

void Session::majNonLues(qint64 nombre)
{
  if (nombre == nonLues_)
    return;
  nonLues_ = nombre;
  Q_EMIT change();
}

QCoro::Task<void> Session::_majMoi(Moi moi)
{
  // Copied before the move below, because the store is written after `moi` has been emptied.
  const QString texte = moi.source;
  nonLues_ = moi.notifications_non_lues;
  moi_ = std::move(moi);
  Q_EMIT change();
  try {
    co_await coffre_->ecrire(cleMoi, texte);
  } catch (const std::exception& e) {
    // The session stays in memory: the next start will ask for a login again.
    qWarning().noquote() << "Coffre sécurisé indisponible, session gardée en mémoire :" << e.what();
  }
}

QCoro::Task<void> Session::_oublier(std::optional<QString> message)
{
  client_.jeton.reset();
  moi_.reset();
  nonLues_ = 0;
  message_ = std::move(message);
  Q_EMIT change();
  try {
    // The token goes first: demarrer reads the stored user only when it finds a token, so a user
    // left behind restores nothing.
    co_await coffre_->supprimer(cleJeton);
    co_await coffre_->supprimer(cleMoi);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Coffre sécurisé indisponible :" << e.what();
  }
}

QCoro::Task<void> Session::connecter(QString identifiant, QString motDePasse)
{
  const QString appareil = co_await nomAppareil();
  const json::Document reponse =
    co_await client_.post(QStringLiteral("auth/connexion/"), corpsConnexion(identifiant, motDePasse, appareil));
  const json::Valeur jeton = reponse["jeton"];
  if (!jeton.estTexte())
    throw json::ErreurLecture("réponse de connexion sans jeton");
  client_.jeton = jeton.texte();
  // Remembers whether the token reached the store, so that a failed login deletes only what it
  // wrote.
  bool enregistre = true;
  try {
    co_await coffre_->ecrire(cleJeton, jeton.texte());
  } catch (const std::exception& e) {
    enregistre = false;
    qWarning().noquote() << "Coffre sécurisé indisponible, session gardée en mémoire :" << e.what();
  }
  message_.reset();

  const json::Valeur utilisateur = reponse["utilisateur"];
  // A handler cannot contain co_await, so the exception is kept here and the clean-up runs after
  // the try block.
  std::exception_ptr echec;
  try {
    if (!utilisateur.estObjet())
      throw json::ErreurLecture("réponse de connexion sans utilisateur");
    Moi moi = Moi::json(utilisateur);
    moi.source = texteUtilisateur(reponse, "utilisateur");
    co_await _majMoi(std::move(moi));
  } catch (...) {
    echec = std::current_exception();
  }
  if (echec) {
    // A login that cannot be completed leaves no token behind.
    client_.jeton.reset();
    if (enregistre) {
      // A failure to delete is swallowed so that the caller gets the error that stopped the login.
      try {
        co_await coffre_->supprimer(cleJeton);
      } catch (...) {
      }
    }
    std::rethrow_exception(echec);
  }
}

// Throws on a server error or a body that is not an object, before _majMoi runs, so the user
// already in memory stays in place.
QCoro::Task<void> Session::rafraichir()
{
  const json::Document reponse = co_await client_.get(QStringLiteral("moi/"));
  if (!reponse.racine().estObjet())
    throw json::ErreurLecture("réponse « moi » qui n’est pas un objet");
  Moi moi = Moi::json(reponse.racine());
  moi.source = texteUtilisateur(reponse);
  co_await _majMoi(std::move(moi));
}

QCoro::Task<void> Session::changerMotDePasse(QString actuel, QString nouveau)
{
  co_await client_.post(QStringLiteral("moi/mot-de-passe/"), corpsMotDePasse(actuel, nouveau));
  co_await rafraichir();
}

QCoro::Task<void> Session::deconnecter()
{
  try {
    co_await client_.post(QStringLiteral("auth/deconnexion/"), json::Ecrit::objet());
  } catch (const ErreurApi&) {
    // The login is forgotten anyway.
  }
  co_await _oublier();
}

QCoro::Task<void> Session::demarrer()
{
  try {
    std::optional<QString> jeton;
    try {
      // A store that cannot be read counts as one without a token: the start then ends logged out.
      jeton = co_await coffre_->lire(cleJeton);
    } catch (...) {
    }
    if (jeton) {
      client_.jeton = *jeton;
      try {
        const std::optional<QString> texte = co_await coffre_->lire(cleMoi);
        if (texte) {
          const json::Document doc = json::Document::analyser(texte->toUtf8());
          if (!doc.racine().estObjet())
            throw json::ErreurLecture("utilisateur enregistré qui n’est pas un objet");
          Moi moi = Moi::json(doc.racine());
          moi.source = *texte;
          nonLues_ = moi.notifications_non_lues;
          moi_ = std::move(moi);
        }
      } catch (...) {
        // A damaged user record is dropped but the token stays, since the refresh below can still
        // bring the user.
        moi_.reset();
      }

      bool refuse = false;
      try {
        co_await rafraichir();
      } catch (const ErreurApi& e) {
        refuse = e.statut == 401;
        // Any other server error: the offline start, with the stored user if there is one.
      } catch (...) {
        // An answer of the wrong shape: keep what the store gave, as for a server out of reach.
      }
      if (refuse)
        co_await _oublier();
      // Neither the server nor the store gave a user. The token leaves memory but not the store,
      // so the next start can try it again. After a refusal _oublier has already cleared the
      // token, and this message is not set.
      if (!moi_ && client_.jeton) {
        message_ = QStringLiteral("Serveur injoignable. Vérifiez la connexion puis reconnectez-vous.");
        client_.jeton.reset();
      }
    }
  } catch (...) {
  }
  // Reached whatever failed above, so whoever waits for the session to be ready is told in every
  // case.
  pret_ = true;
  Q_EMIT change();
}
