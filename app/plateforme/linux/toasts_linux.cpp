// Desktop toasts on Linux: the freedesktop notification service (org.freedesktop.Notifications on
// the session bus). The default action of a notification is its click.
#include "plateforme/linux/dbus_linux.h"
#include "plateforme/toasts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <algorithm>

namespace notificationsbureau {

namespace {

const QString _service = QStringLiteral("org.freedesktop.Notifications");
const QString _chemin = QStringLiteral("/org/freedesktop/Notifications");
const QString _interface = QStringLiteral("org.freedesktop.Notifications");
const QString _actionParDefaut = QStringLiteral("default");

// Picks the message by D-Bus error name. The first group means that nobody owns the service name
// or that starting it failed, the second that an owner did not answer in time; any other error
// keeps its name and text.
ErreurToasts _erreur(const QDBusMessage& reponse)
{
  const QString nom = reponse.errorName();
  if (nom == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      nom == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      nom.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
    return ErreurToasts(QStringLiteral(
        "aucun service de notifications (org.freedesktop.Notifications) sur le bus de session"));
  if (nom == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      nom == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
    return ErreurToasts(QStringLiteral("le service de notifications ne répond pas"));
  return ErreurToasts(nom + QStringLiteral(" : ") + reponse.errorMessage());
}

QDBusMessage _message(const char* methode, const QList<QVariant>& arguments = {})
{
  QDBusMessage message =
      QDBusMessage::createMethodCall(_service, _chemin, _interface, QString::fromLatin1(methode));
  message.setArguments(arguments);
  return message;
}

// A reply, or the call's failure thrown.
QCoro::Task<QDBusMessage> _appeler(QDBusConnection connexion, QDBusMessage message)
{
  const QDBusMessage reponse = co_await appelDBus(connexion, message);
  // Anything but a reply counts as a failure, so callers read the arguments without testing the
  // message type.
  if (reponse.type() != QDBusMessage::ReplyMessage)
    throw _erreur(reponse);
  co_return reponse;
}

// Servers with "body-markup" read the text as markup: it is escaped to stay plain text.
QString _echapper(const QString& texte)
{
  return texte.toHtmlEscaped();
}

} // namespace

// Links two numberings: the caller's toast ids and the numbers the server gives out. afficher
// fills both tables, the signals look up by server number, and retirerTout empties them. The
// coroutines use members again after their co_await, so the object must outlive a pending call.
class ToastsFreedesktop : public QObject, public Toasts {
  Q_OBJECT

public:
  ~ToastsFreedesktop() override
  {
    // Undoes exactly the two connections made by _suivre, and nothing if initialiser never got
    // that far.
    if (suivi_) {
      connexion_.disconnect(_service, _chemin, _interface, QStringLiteral("ActionInvoked"), this,
                            SLOT(actionInvoquee(uint, QString)));
      connexion_.disconnect(_service, _chemin, _interface, QStringLiteral("NotificationClosed"), this,
                            SLOT(fermee(uint, uint)));
    }
  }

  QCoro::Task<void> initialiser(IdentiteToasts identite, Clic surClic) override
  {
    if (!connexion_.isConnected())
      throw ErreurToasts(QStringLiteral("pas de bus de session D-Bus"));
    // Asked first because it also proves that a server answers: on failure the exception leaves
    // initialise_ and the subscriptions as they were.
    const QDBusMessage capacites = co_await _appeler(connexion_, _message("GetCapabilities"));
    // A reply without arguments gives an empty list, hence no markup and no escaping.
    const QStringList liste = capacites.arguments().value(0).toStringList();
    balisage_ = liste.contains(QStringLiteral("body-markup"));
    application_ = identite.application;
    clic_ = std::move(surClic);
    _suivre();
    initialise_ = true;
  }

  QCoro::Task<void> afficher(qint64 id, QString titre, QString texte, QString charge) override
  {
    if (!initialise_)
      throw ErreurToasts(QStringLiteral("les notifications ne sont pas initialisées"));
    // In the Notify call, 0 asks for a new notification. A toast id still on screen passes its
    // server number instead and is updated in place; one already closed starts afresh.
    uint remplace = 0;
    if (const auto it = parId_.constFind(id); it != parId_.cend() && !parServeur_.value(*it).fermee)
      remplace = *it;
    // The list goes in pairs, action key then label: "default" is the key that actionInvoquee
    // waits for.
    const QStringList actions{_actionParDefaut, QStringLiteral("Ouvrir")};
    // The argument order and types are fixed by the notification specification, so remplace has to
    // stay a uint. Only the body can carry markup, so the title goes unescaped; -1 leaves the
    // display time to the server.
    const QDBusMessage appel =
        _message("Notify", {application_, remplace, QString(), titre, balisage_ ? _echapper(texte) : texte,
                            actions, QVariantMap(), -1});
    const QDBusMessage reponse = co_await _appeler(connexion_, appel);
    const uint numero = reponse.arguments().value(0).toUInt();
    // The server may answer with another number: if toast 7 was 12 and comes back as 15, entry 12
    // is dropped and 15 takes over.
    if (remplace != 0 && remplace != numero)
      parServeur_.remove(remplace);
    parServeur_.insert(numero, Affiche{id, charge, false});
    parId_.insert(id, numero);
  }

  QCoro::Task<void> retirerTout() override
  {
    // The numbers are copied and the tables emptied before the first co_await, since signals can
    // arrive during the waits. A late click on one of these toasts then finds no entry and is
    // ignored.
    QList<uint> ouvertes;
    for (auto it = parServeur_.cbegin(); it != parServeur_.cend(); ++it) {
      if (!it->fermee)
        ouvertes << it.key();
    }
    std::sort(ouvertes.begin(), ouvertes.end()); // in the order they were shown
    parServeur_.clear();
    parId_.clear();
    for (const uint numero : ouvertes) {
      const QDBusMessage appel = _message("CloseNotification", {numero});
      // One notification that cannot be closed must not keep the others open.
      try {
        co_await _appeler(connexion_, appel);
      } catch (const ErreurToasts&) {
      }
    }
  }

private Q_SLOTS:
  void actionInvoquee(uint numero, const QString& action)
  {
    const auto it = parServeur_.constFind(numero);
    if (it == parServeur_.cend() || action != _actionParDefaut || !clic_)
      return;
    // Copied before the call: the callback may show or remove toasts, which can invalidate the
    // iterator.
    const QString charge = it->charge;
    clic_(charge);
  }

  // A closed notification keeps its payload: some servers announce the closing before the click.
  void fermee(uint numero, uint)
  {
    const auto it = parServeur_.find(numero);
    if (it != parServeur_.end())
      it->fermee = true;
  }

private:
  void _suivre()
  {
    // Keeps a second initialiser from connecting the slots twice, which would deliver each click
    // twice.
    if (suivi_)
      return;
    // These connections go by the text of the signature, so renaming the slot or changing its
    // parameters breaks them at run time, not at compile time.
    connexion_.connect(_service, _chemin, _interface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoquee(uint, QString)));
    connexion_.connect(_service, _chemin, _interface, QStringLiteral("NotificationClosed"), this,
                       SLOT(fermee(uint, uint)));
    suivi_ = true;
  }

  struct Affiche {
    qint64 id = 0;
    QString charge;
    bool fermee = false;
  };

  QDBusConnection connexion_ = QDBusConnection::sessionBus();
  bool initialise_ = false;
  bool suivi_ = false;
  bool balisage_ = false;
  QString application_;
  Clic clic_;
  QHash<uint, Affiche> parServeur_; // by the server's number
  QHash<qint64, uint> parId_;       // the server's number of each toast id
};

} // namespace notificationsbureau

// A missing session bus is not reported here but by initialiser, which throws.
std::unique_ptr<Toasts> Toasts::systeme()
{
  return std::make_unique<notificationsbureau::ToastsFreedesktop>();
}

#include "toasts_linux.moc"
