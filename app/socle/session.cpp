#include "socle/session.h"

#include "api/client.h"
#include "plateforme/coffre.h"
#include "plateforme/systeme.h"
#include "widgets/image_protegee.h"

#include <QCoroSignal>
#include <QDebug>
#include <QTimer>
#include <QPointer>

namespace {

const QString cleJeton = QString::fromLatin1(coffre::cleJeton);
const QString cleMoi = QString::fromLatin1(coffre::cleMoi);

// The first of two answers: the computer's name, or the end of the wait.
class _Course : public QObject {
  Q_OBJECT
public:
  std::optional<QString> nom;
  bool finie = false;
  void finir(std::optional<QString> n = std::nullopt)
  {
    if (finie)
      return;
    finie = true;
    nom = std::move(n);
    Q_EMIT fin();
  }
Q_SIGNALS:
  void fin();
};

QCoro::Task<void> _lireNom(QPointer<_Course> course)
{
  std::optional<QString> nom;
  try {
    nom = co_await InfosSysteme::courant().nomOrdinateur();
  } catch (...) {
  }
  if (course)
    course->finir(std::move(nom));
}

// The computer's name, or "Appareil" when it cannot be read within two seconds.
QCoro::Task<QString> nomAppareil()
{
  auto* course = new _Course;
  QTimer::singleShot(dureeNomAppareil(), course, [course] { course->finir(); });
  _lireNom(course);
  if (!course->finie)
    co_await qCoro(course, &_Course::fin);
  const QString nom = course->nom.value_or(QString()).trimmed();
  course->deleteLater();
  co_return nom.isEmpty() ? QStringLiteral("Appareil") : nom;
}

// Bodies are built outside the coroutines: GCC 12 mishandles braced lists of literals in a coroutine frame.
json::Ecrit corpsConnexion(const QString& identifiant, const QString& motDePasse, const QString& appareil)
{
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

int& dureeNomAppareil()
{
  static int duree = 2000;
  return duree;
}

Session::Session(ClientApi& client, QObject* parent)
    : QObject(parent), client_(client), coffre_(std::make_unique<CoffreSecurise>())
{
  installerExpiration();
}

Session::Session(ClientApi& client, std::shared_ptr<MoteurCoffre> moteur, QObject* parent)
    : QObject(parent), client_(client), coffre_(std::make_unique<CoffreSecurise>(std::move(moteur)))
{
  installerExpiration();
}

void Session::installerExpiration()
{
  QPointer<Session> garde(this);
  client_.surExpiration = [garde] {
    if (garde)
      garde->_oublier(QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));
  };
}

Session::~Session()
{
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
  const QString texte = moi.source;
  // Pictures fetched for another user are not shown to this one.
  if (!moi_ || moi_->id != moi.id)
    ImageProtegee::viderCache();
  nonLues_ = moi.notifications_non_lues;
  moi_ = std::move(moi);
  Q_EMIT change();
  co_await _enregistrer(cleMoi, texte);
}

// A store that cannot be written keeps the session in memory; the store has said why on the
// debug console, and the next start asks for a login again.
QCoro::Task<void> Session::_enregistrer(QString cle, QString valeur)
{
  try {
    co_await coffre_->ecrire(cle, valeur);
  } catch (const ErreurCoffre&) {
  }
}

QCoro::Task<void> Session::_oublier(std::optional<QString> message)
{
  client_.jeton.reset();
  moi_.reset();
  ImageProtegee::viderCache();
  nonLues_ = 0;
  message_ = std::move(message);
  Q_EMIT change();
  try {
    co_await coffre_->supprimer(cleJeton);
    co_await coffre_->supprimer(cleMoi);
  } catch (const ErreurCoffre&) {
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
  co_await _enregistrer(cleJeton, jeton.texte());
  message_.reset();

  const json::Valeur utilisateur = reponse["utilisateur"];
  std::exception_ptr echec;
  try {
    if (!utilisateur.estObjet())
      throw json::ErreurLecture("réponse de connexion sans utilisateur");
    co_await _majMoi(Moi::json(reponse.source(), "utilisateur"));
  } catch (...) {
    echec = std::current_exception();
  }
  if (echec) {
    // A login that cannot be completed leaves no token behind.
    client_.jeton.reset();
    try {
      co_await coffre_->supprimer(cleJeton);
    } catch (const ErreurCoffre&) {
    }
    std::rethrow_exception(echec);
  }
}

QCoro::Task<void> Session::rafraichir()
{
  const json::Document reponse = co_await client_.get(QStringLiteral("moi/"));
  if (!reponse.racine().estObjet())
    throw json::ErreurLecture("réponse « moi » qui n’est pas un objet");
  co_await _majMoi(Moi::json(reponse.source()));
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
      jeton = co_await coffre_->lire(cleJeton);
    } catch (...) {
    }
    if (jeton) {
      client_.jeton = *jeton;
      try {
        const std::optional<QString> texte = co_await coffre_->lire(cleMoi);
        if (texte) {
          Moi moi = Moi::json(texte->toUtf8());
          nonLues_ = moi.notifications_non_lues;
          moi_ = std::move(moi);
        }
      } catch (...) {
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
      if (!moi_ && client_.jeton) {
        message_ = QStringLiteral("Serveur injoignable. Vérifiez la connexion puis reconnectez-vous.");
        client_.jeton.reset();
      }
    }
  } catch (...) {
  }
  pret_ = true;
  Q_EMIT change();
}

#include "session.moc"
