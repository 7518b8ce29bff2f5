// The secure store on Linux: one item of the desktop's Secret Service (org.freedesktop.secrets on
// the session bus) holds the JSON object of all keys. Talks D-Bus directly, asynchronously, with
// the "plain" transfer of the session bus. There is no clear-text fallback of any kind.
#include "plateforme/coffre.h"
#include "plateforme/linux/dbus_linux.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMap>
#include <QObject>

#include <chrono>

namespace secretservice {

// The (oayays) structure of a secret.
struct Secret {
  QDBusObjectPath session;
  QByteArray parametres;
  QByteArray valeur;
  QString typeContenu;
};

// The order of the fields is the wire format: object path, two byte arrays, then a string.
// Changing it breaks the signature the service expects.
QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret)
{
  argument.beginStructure();
  argument << secret.session << secret.parametres << secret.valeur << secret.typeContenu;
  argument.endStructure();
  return argument;
}

// Reads the fields in the order the other operator writes them.
const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret)
{
  argument.beginStructure();
  argument >> secret.session >> secret.parametres >> secret.valeur >> secret.typeContenu;
  argument.endStructure();
  return argument;
}

using Attributs = QMap<QString, QString>;

} // namespace secretservice

// These macros specialise a Qt template and must stand at global scope, which is why the namespace
// is closed here and opened again below.
Q_DECLARE_METATYPE(secretservice::Secret)
Q_DECLARE_METATYPE(secretservice::Attributs)

namespace secretservice {

namespace {

const QString _service = QStringLiteral("org.freedesktop.secrets");
const QString _racine = QStringLiteral("/org/freedesktop/secrets");
const QString _iService = QStringLiteral("org.freedesktop.Secret.Service");
const QString _iCollection = QStringLiteral("org.freedesktop.Secret.Collection");
const QString _iItem = QStringLiteral("org.freedesktop.Secret.Item");
const QString _iSession = QStringLiteral("org.freedesktop.Secret.Session");
const QString _iPrompt = QStringLiteral("org.freedesktop.Secret.Prompt");

// How the item of the store is found again.
Attributs _attributs()
{
  return {{QStringLiteral("application"), QStringLiteral("Tenzal")},
          {QStringLiteral("coffre"), QStringLiteral("secure_storage")}};
}

// A prompt the user answers (unlocking a collection, creating one) has this long.
constexpr std::chrono::minutes _delaiInvite{5};

// Turns a D-Bus error name into the kind of failure callers act on. Any name beginning with
// "org.freedesktop.DBus.Error.Spawn." counts as an absent service, while an unknown name becomes
// Echec with its name and message kept. enregistrer() relies on IsLocked giving Verrouille to
// decide on its second attempt.
ErreurCoffre _erreur(const QString& nom, const QString& message)
{
  using Genre = ErreurCoffre::Genre;
  if (nom == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      nom == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      nom.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")) ||
      nom == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
    return ErreurCoffre(
        Genre::Indisponible,
        QStringLiteral("aucun service de secrets (org.freedesktop.secrets) sur le bus de session"));
  if (nom == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
    return ErreurCoffre(Genre::Verrouille, QStringLiteral("le trousseau est verrouillé"));
  if (nom == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      nom == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
    return ErreurCoffre(Genre::Echec, QStringLiteral("le service de secrets ne répond pas"));
  return ErreurCoffre(Genre::Echec, nom + QStringLiteral(" : ") + message);
}

// Checked at the start of each operation, so a missing session bus is reported as Indisponible
// before any call is built.
QDBusConnection _connexion()
{
  QDBusConnection connexion = QDBusConnection::sessionBus();
  if (!connexion.isConnected())
    throw ErreurCoffre(ErreurCoffre::Genre::Indisponible, QStringLiteral("pas de bus de session D-Bus"));
  return connexion;
}

// Only builds the call; _appeler() sends it. Callers keep the message in a local variable first,
// as the note on appelDBus() requires.
QDBusMessage _message(const QString& chemin, const QString& interface, const char* methode,
                      const QList<QVariant>& arguments = {})
{
  QDBusMessage message =
      QDBusMessage::createMethodCall(_service, chemin, interface, QString::fromLatin1(methode));
  message.setArguments(arguments);
  return message;
}

// A reply, or the call's failure thrown.
QCoro::Task<QDBusMessage> _appeler(QDBusConnection connexion, QDBusMessage message)
{
  const QDBusMessage reponse = co_await appelDBus(connexion, message);
  if (reponse.type() != QDBusMessage::ReplyMessage)
    throw _erreur(reponse.errorName(), reponse.errorMessage());
  co_return reponse;
}

// An index past the end gives an invalid variant and so a default value of T instead of a failed
// assertion. A missing object path thus comes out empty, which _vide() takes as none.
template <typename T> T _argument(const QDBusMessage& reponse, int index)
{
  return qdbus_cast<T>(reponse.arguments().value(index));
}

// The Secret Service writes "/" where there is no object, for example when no prompt is needed.
// The empty path covers an argument that was absent.
bool _vide(const QDBusObjectPath& chemin)
{
  return chemin.path().isEmpty() || chemin.path() == QLatin1String("/");
}

} // namespace

// Receives the end of one prompt.
class Invite : public QObject {
  Q_OBJECT
public:
  bool fini = false;
  // Starts as true so that a prompt which never reports back is not mistaken for an accepted one.
  bool ignoree = true;
  QDBusVariant resultat;

public Q_SLOTS:
  // The fields are filled before the signal goes out, because the signal resumes the coroutine in
  // _inviter(), which reads them straight away.
  void termine(bool ignoreeParUtilisateur, const QDBusVariant& valeur)
  {
    fini = true;
    ignoree = ignoreeParUtilisateur;
    resultat = valeur;
    Q_EMIT termineeSignal();
  }

Q_SIGNALS:
  void termineeSignal();
};

namespace {

// Follows the Completed signal of one prompt.
void _suivre(QDBusConnection connexion, const QString& chemin, Invite* invite, bool suivre)
{
  // The text must match the slot's declaration, since Qt looks it up by name at run time.
  // Connecting and disconnecting share it so that the second undoes exactly the first.
  const char* const fente = SLOT(termine(bool, QDBusVariant));
  if (suivre)
    connexion.connect(_service, chemin, _iPrompt, QStringLiteral("Completed"), invite, fente);
  else
    connexion.disconnect(_service, chemin, _iPrompt, QStringLiteral("Completed"), invite, fente);
}

// Runs a prompt when the service asks for one; answers its result. A dismissed prompt fails.
QCoro::Task<QDBusVariant> _inviter(QDBusConnection connexion, QDBusObjectPath chemin, QString refus)
{
  Invite invite;
  // Subscribed before Prompt is called: the Completed signal may come before the reply to that
  // call, and would otherwise be lost.
  _suivre(connexion, chemin.path(), &invite, true);
  try {
    const QDBusMessage appel = _message(chemin.path(), _iPrompt, "Prompt", {QString()});
    co_await _appeler(connexion, appel);
    // The signal may already have arrived while the reply was awaited; waiting for it then would
    // last the full five minutes. When the delay runs out the wait simply ends, with fini still
    // false.
    if (!invite.fini)
      co_await qCoro(&invite, &Invite::termineeSignal, _delaiInvite);
  } catch (...) {
    // The receiver is a local of this coroutine, so the subscription is withdrawn on the failing
    // path too before the exception goes on.
    _suivre(connexion, chemin.path(), &invite, false);
    throw;
  }
  _suivre(connexion, chemin.path(), &invite, false);
  // A delay that ran out and a prompt the user dismissed give the same failure, with the text
  // chosen by the caller.
  if (!invite.fini || invite.ignoree)
    throw ErreurCoffre(ErreurCoffre::Genre::Verrouille, refus);
  co_return invite.resultat;
}

// A session of the service, closed when the operation ends.
class Session {
public:
  Session(QDBusConnection connexion, QDBusObjectPath chemin) : connexion_(connexion), chemin_(chemin) {}
  // A copy would close the same session a second time from its own destructor.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session()
  {
    // A destructor cannot await, so Close is sent without waiting for the answer, and a failure to
    // close goes unnoticed.
    connexion_.asyncCall(
        QDBusMessage::createMethodCall(_service, chemin_.path(), _iSession, QStringLiteral("Close")));
  }
  const QDBusObjectPath& chemin() const { return chemin_; }

private:
  QDBusConnection connexion_;
  QDBusObjectPath chemin_;
};

// The reply holds the algorithm's output first and the session path second, hence index 1. The
// caller must put the path in a Session for it to be closed.
QCoro::Task<QDBusObjectPath> _ouvrirSession(QDBusConnection connexion)
{
  const QDBusMessage appel =
      _message(_racine, _iService, "OpenSession",
               {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
  const QDBusMessage reponse = co_await _appeler(connexion, appel);
  co_return _argument<QDBusObjectPath>(reponse, 1);
}

// The unlocked items of the store (unlocking them when they all are locked).
QCoro::Task<QList<QDBusObjectPath>> _elements(QDBusConnection connexion)
{
  const QDBusMessage recherche =
      _message(_racine, _iService, "SearchItems", {QVariant::fromValue(_attributs())});
  const QDBusMessage reponse = co_await _appeler(connexion, recherche);
  QList<QDBusObjectPath> ouverts = _argument<QList<QDBusObjectPath>>(reponse, 0);
  const QList<QDBusObjectPath> verrouilles = _argument<QList<QDBusObjectPath>>(reponse, 1);
  // One open item is enough: with one open and two locked, the open one is answered without
  // disturbing the user. With both lists empty nothing matches, and the empty list tells callers
  // so.
  if (!ouverts.isEmpty() || verrouilles.isEmpty())
    co_return ouverts;

  const QDBusMessage appel = _message(_racine, _iService, "Unlock", {QVariant::fromValue(verrouilles)});
  const QDBusMessage deverrouillage = co_await _appeler(connexion, appel);
  // Unlock answers the items it could open at once, then the path of a prompt for the others. The
  // two sets are added together: one opened at once and two after the prompt give three.
  ouverts = _argument<QList<QDBusObjectPath>>(deverrouillage, 0);
  const auto invite = _argument<QDBusObjectPath>(deverrouillage, 1);
  if (!_vide(invite)) {
    const QDBusVariant resultat = co_await _inviter(
        connexion, invite, QStringLiteral("le trousseau est verrouillé et n’a pas été ouvert"));
    ouverts += qdbus_cast<QList<QDBusObjectPath>>(resultat.variant());
  }
  // Locked items did exist, so an empty list here must be an error; answering it would look like a
  // store that holds nothing.
  if (ouverts.isEmpty())
    throw ErreurCoffre(ErreurCoffre::Genre::Verrouille, QStringLiteral("le trousseau est verrouillé"));
  co_return ouverts;
}

// The default collection, created when there is none.
QCoro::Task<QDBusObjectPath> _collection(QDBusConnection connexion)
{
  const QDBusMessage lecture = _message(_racine, _iService, "ReadAlias", {QStringLiteral("default")});
  const QDBusMessage alias = co_await _appeler(connexion, lecture);
  const auto chemin = _argument<QDBusObjectPath>(alias, 0);
  // The alias answers "/" when no default collection exists, and only then is one created.
  if (!_vide(chemin))
    co_return chemin;

  const QVariantMap proprietes{
      {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Trousseau par défaut")}};
  const QDBusMessage appel =
      _message(_racine, _iService, "CreateCollection", {proprietes, QStringLiteral("default")});
  const QDBusMessage creation = co_await _appeler(connexion, appel);
  const auto creee = _argument<QDBusObjectPath>(creation, 0);
  // The service either creates the collection at once and names it, or leaves that path empty and
  // gives a prompt at index 1 whose result is the path.
  if (!_vide(creee))
    co_return creee;
  const QDBusVariant resultat = co_await _inviter(connexion, _argument<QDBusObjectPath>(creation, 1),
                                                  QStringLiteral("le trousseau n’a pas pu être créé"));
  const auto cheminCree = qdbus_cast<QDBusObjectPath>(resultat.variant());
  // An accepted prompt can still carry no usable path; stopping here keeps an empty path from
  // being used as the target of CreateItem.
  if (_vide(cheminCree))
    throw ErreurCoffre(ErreurCoffre::Genre::Verrouille, QStringLiteral("le trousseau n’a pas pu être créé"));
  co_return cheminCree;
}

// Asks the service to unlock one object and follows the prompt if there is one. Normal return
// means no call failed and no prompt was dismissed; the list of unlocked objects is not examined.
QCoro::Task<void> _deverrouiller(QDBusConnection connexion, QDBusObjectPath objet)
{
  const QList<QDBusObjectPath> objets{objet};
  const QDBusMessage appel = _message(_racine, _iService, "Unlock", {QVariant::fromValue(objets)});
  const QDBusMessage reponse = co_await _appeler(connexion, appel);
  const auto invite = _argument<QDBusObjectPath>(reponse, 1);
  if (!_vide(invite))
    co_await _inviter(connexion, invite, QStringLiteral("le trousseau est verrouillé et n’a pas été ouvert"));
}

// The reply holds just a prompt path, hence index 0. The deletion is complete at once when that
// path is "/", otherwise when the user accepts.
QCoro::Task<void> _supprimerElement(QDBusConnection connexion, QDBusObjectPath element)
{
  const QDBusMessage appel = _message(element.path(), _iItem, "Delete");
  const QDBusMessage reponse = co_await _appeler(connexion, appel);
  const auto invite = _argument<QDBusObjectPath>(reponse, 0);
  if (!_vide(invite))
    co_await _inviter(connexion, invite, QStringLiteral("la suppression a été refusée"));
}

// Qt cannot put these types in a D-Bus message, or read them back, until they are registered. The
// static runs the registration once, however many engines are made.
void _enregistrerTypes()
{
  static const bool fait = [] {
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<Attributs>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    return true;
  }();
  Q_UNUSED(fait);
}

// Loads, replaces or deletes the whole stored value as one block of bytes. No session or item path
// is kept between operations, so each one searches again and sees changes made elsewhere on the
// desktop.
class MoteurSecretService : public MoteurCoffre {
public:
  MoteurSecretService() { _enregistrerTypes(); }

  QCoro::Task<std::optional<QByteArray>> charger() override
  {
    const QDBusConnection connexion = _connexion();
    // The session must outlive the GetSecret call that names it. As a local of the coroutine it
    // closes when the operation ends, whether by a value or an exception.
    const Session session(connexion, co_await _ouvrirSession(connexion));
    const QList<QDBusObjectPath> elements = co_await _elements(connexion);
    // No value means that nothing was ever found to read; a locked or unreachable store throws
    // instead, so callers can tell the two apart.
    if (elements.isEmpty())
      co_return std::nullopt;
    const QDBusMessage appel =
        _message(elements.first().path(), _iItem, "GetSecret", {QVariant::fromValue(session.chemin())});
    const QDBusMessage reponse = co_await _appeler(connexion, appel);
    co_return _argument<Secret>(reponse, 0).valeur;
  }

  // Overwrites the first item found, or creates one when there is none. The secret carries the
  // path of the session, which therefore has to be opened first.
  QCoro::Task<void> enregistrer(QByteArray octets) override
  {
    const QDBusConnection connexion = _connexion();
    const Session session(connexion, co_await _ouvrirSession(connexion));
    const Secret secret{session.chemin(), {}, octets, QStringLiteral("text/plain; charset=utf8")};
    const QList<QDBusObjectPath> elements = co_await _elements(connexion);
    if (!elements.isEmpty()) {
      const QDBusMessage appel =
          _message(elements.first().path(), _iItem, "SetSecret", {QVariant::fromValue(secret)});
      // The new value is written before any copy is deleted, so a failure here leaves the old
      // items as they were.
      co_await _appeler(connexion, appel);
      // One item only: copies left by an older write are dropped.
      for (qsizetype i = 1; i < elements.size(); ++i) {
        // The value is already stored at this point, so a copy that cannot be deleted does not
        // make the save fail.
        try {
          co_await _supprimerElement(connexion, elements.at(i));
        } catch (const ErreurCoffre&) {
        }
      }
      co_return;
    }

    const QDBusObjectPath collection = co_await _collection(connexion);
    const QVariantMap proprietes{
        {QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("Tenzal")},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(_attributs())}};
    // The final true asks the service to replace an item with the same attributes, which avoids a
    // duplicate if one appeared since the search.
    const QDBusMessage appel = _message(collection.path(), _iCollection, "CreateItem",
                                        {proprietes, QVariant::fromValue(secret), true});
    // Declared outside the try because co_await is not allowed in a catch block; the unlocking has
    // to happen after it.
    QDBusMessage creation;
    try {
      creation = co_await _appeler(connexion, appel);
    } catch (const ErreurCoffre& erreur) {
      // Only a locked collection is worth a second attempt; other failures go straight to the
      // caller.
      if (erreur.genre != ErreurCoffre::Genre::Verrouille)
        throw;
      creation = QDBusMessage();
    }
    // An empty message is not a ReplyMessage, so it marks the locked case. The collection is then
    // unlocked and the same call sent once more; a second failure is thrown.
    if (creation.type() != QDBusMessage::ReplyMessage) {
      co_await _deverrouiller(connexion, collection);
      creation = co_await _appeler(connexion, appel);
    }
    // Index 0 is the new item and index 1 a prompt. While a prompt is pending the item is not yet
    // stored, so the save has to wait for it.
    const auto invite = _argument<QDBusObjectPath>(creation, 1);
    if (!_vide(invite))
      co_await _inviter(connexion, invite, QStringLiteral("l’enregistrement a été refusé"));
  }

  // Needs no session, since no secret is transferred. Nothing found means nothing to do, and
  // unlike the clean-up in enregistrer(), the first deletion that fails stops the loop and is
  // thrown.
  QCoro::Task<void> effacer() override
  {
    const QDBusConnection connexion = _connexion();
    const QList<QDBusObjectPath> elements = co_await _elements(connexion);
    for (const QDBusObjectPath& element : elements)
      co_await _supprimerElement(connexion, element);
  }
};

} // namespace

} // namespace secretservice

std::unique_ptr<MoteurCoffre> MoteurCoffre::systeme()
{
  return std::make_unique<secretservice::MoteurSecretService>();
}

#include "coffre_linux.moc"
