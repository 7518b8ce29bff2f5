/*
 * Polls the user's notifications and shows the new unread ones as desktop toasts, then reacts to
 * clicks on them. demarrer() prepares the toasts and must succeed before a poll displays anything;
 * earlier polls still move the last known id forward. Each toast carries a small JSON text,
 * written by charge() and read back by _lireCharge() on a click, from which _ouvrir() marks the
 * notification read and opens its target. The session ties it together: toasts belong to one user,
 * and a change of user withdraws them. Code after a co_await checks that the object still exists
 * before touching it.
 */
#include "coquille/push.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "plateforme/systeme.h"
#include "plateforme/toasts.h"
#include "socle/session.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The keys written here are those _ouvrir() looks up, so both must change together. An absent
// target is written as JSON null, not left out.
QString charge(const NotificationTenzal& n)
{
  return QString::fromUtf8(json::Ecrit::objet({{"notification", static_cast<long long>(n.id)},
                                               {"evenement", n.evenement},
                                               {"cible_type", n.cibleType ? json::Ecrit(*n.cibleType) : json::Ecrit()},
                                               {"cible_id", n.cibleId ? json::Ecrit(static_cast<long long>(*n.cibleId))
                                                                      : json::Ecrit()}})
                             .enTexte());
}

// Goes through text, so a number and its textual form both work: " 42 " gives 42. A null variant
// gives an empty text, which does not parse, and so no value.
std::optional<qint64> entier(const QVariant& v)
{
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

Push::Push(Tenzal& tenzal, Session& session, QObject* parent) : Push(tenzal, session, Toasts::systeme(), parent) {}

Push::Push(Tenzal& tenzal, Session& session, std::unique_ptr<Toasts> toasts, QObject* parent)
    : QObject(parent), tenzal_(tenzal), session_(session), toasts_(std::move(toasts))
{
  connect(&session_, &Session::change, this, &Push::_surSession);
}

// Defined here and not in the header, where Toasts is just declared: the unique_ptr needs the
// complete type to delete it.
Push::~Push() = default;

// Reads the number after "(Build ": "(Build 19045)" answers true, "(Build 9600)" false. A text
// without that pattern answers false.
bool Push::versionAvecToasts(const QString& versionSysteme)
{
  static const QRegularExpression build(QStringLiteral("\\(Build (\\d+)"));
  const QRegularExpressionMatch m = build.match(versionSysteme);
  return m.hasMatch() && m.captured(1).toLongLong() >= 10240;
}

bool Push::_notificationsSysteme() const
{
#ifdef Q_OS_WIN
  return versionAvecToasts(InfosSysteme::courant().versionSysteme());
#else
  return true; // the desktop's notification service says itself whether it is there
#endif
}

QCoro::Task<void> Push::demarrer()
{
  if (!_notificationsSysteme())
    co_return;
  // The object may be destroyed while a coroutine is suspended or before a click arrives, so both
  // go through this guard.
  QPointer<Push> garde(this);
  // The callback is a local of its own: GCC 12 destroys some temporaries of a co_await operand twice.
  Toasts::Clic clic = [garde](const QString& texte) {
    if (garde)
      garde->_ouvrir(_lireCharge(texte));
  };
  try {
    co_await toasts_->initialiser(IdentiteToasts{}, std::move(clic));
    if (garde)
      initialise_ = true;
  } catch (const std::exception& e) {
    // initialise_ stays false after a failure, so later polls keep counting ids but show no toast.
    toasts::signalerIndisponibles(e);
  }
}

// The toasts of a user who is no longer logged in are taken away.
void Push::_surSession()
{
  // With toasts shown for user 7, a logout (no id) or a login as user 8 clears them, while a
  // change that leaves user 7 logged in does nothing.
  const std::optional<qint64> courant = session_.moi() ? std::optional<qint64>(session_.moi()->id) : std::nullopt;
  if (utilisateurDesToasts_ && utilisateurDesToasts_ != courant) {
    utilisateurDesToasts_.reset();
    toasts_->retirerTout();
  }
}

QCoro::Task<void> Push::notificationsBureau()
{
  if (!session_.moi())
    co_return;
  const qint64 utilisateur = session_.moi()->id;
  // The last id belongs to one user. Forgetting it on a change makes the next answer a first poll
  // again, so the new user's existing notifications do not all pop up.
  if (dernierUtilisateur_ != utilisateur) {
    dernierUtilisateur_ = utilisateur;
    dernierId_.reset();
  }
  QPointer<Push> garde(this);
  try {
    const QList<NotificationTenzal> liste = co_await tenzal_.notifications();
    if (!garde)
      co_return;
    // The previous mark is kept aside for the comparison below, as dernierId_ moves on at once. An
    // empty first list stores 0, not nothing, so whatever comes next counts as new.
    const std::optional<qint64> precedent = dernierId_;
    qint64 plusGrand = precedent.value_or(0);
    for (const NotificationTenzal& n : liste)
      plusGrand = std::max(plusGrand, n.id);
    dernierId_ = plusGrand;
    if (!precedent || !initialise_)
      co_return;
    // A poll that answers after a logout, or for another user, shows nothing.
    if (!session_.moi() || session_.moi()->id != utilisateur)
      co_return;
    // With a previous mark of 10 and a list of 14, 13 (read), 12 and 9, this collects 14 and 12.
    // At most five are taken; the others get no toast later, as the mark has already passed them.
    QList<NotificationTenzal> nouvelles;
    for (const NotificationTenzal& n : liste) {
      if (!n.lue && n.id > *precedent)
        nouvelles << n;
      if (nouvelles.size() == 5)
        break;
    }
    // Shown in the reverse of the list's order: 12, then 14 in that example.
    for (auto it = nouvelles.crbegin(); it != nouvelles.crend(); ++it) {
      co_await toasts_->afficher(it->id, it->titre, it->texte, charge(*it));
      if (!garde)
        co_return;
      utilisateurDesToasts_ = utilisateur;
    }
  } catch (const std::exception& e) {
    toasts::signalerNonAffichees(e);
  }
}

// Anything but a JSON object gives an empty map, which _ouvrir() ignores. A JSON null becomes a
// null variant, so the key stays while its value reads as absent.
QVariantMap Push::_lireCharge(const std::optional<QString>& texte)
{
  QVariantMap r;
  if (!texte || texte->isEmpty())
    return r;
  try {
    const json::Document doc = json::Document::analyser(texte->toUtf8());
    if (!doc.racine().estObjet())
      return r;
    for (const auto& [cle, valeur] : doc.racine().entrees()) {
      const QString nom = QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size()));
      r.insert(nom, valeur.estNul() ? QVariant() : QVariant(valeur.texteForme()));
    }
  } catch (...) {
    // A failure halfway drops the entries already read: the map is complete or empty.
    return {};
  }
  return r;
}

void Push::_ouvrir(const QVariantMap& charge)
{
  if (charge.isEmpty())
    return;
  // A toast of a user who is no longer logged in opens nothing.
  if (!session_.moi() || (utilisateurDesToasts_ && *utilisateurDesToasts_ != session_.moi()->id))
    return;
  if (const std::optional<qint64> id = entier(charge.value(QStringLiteral("notification")))) {
    QList<qint64> ids;
    ids.append(*id);
    // A lambda without captures, given everything as parameters: these live in the coroutine's
    // frame, whereas captures would vanish with the temporary closure at the first suspension. A
    // failure is swallowed, and the target opens without waiting for the request.
    [](Tenzal& tenzal, QPointer<Session> session, QList<qint64> ids) -> QCoro::Task<void> {
      try {
        const qint64 nonLues = co_await tenzal.lireNotifications(ids);
        if (session)
          session->majNonLues(nonLues);
      } catch (...) {
      }
    }(tenzal_, &session_, ids);
  }
  const QString evenement = charge.value(QStringLiteral("evenement")).toString();
  const QVariant type = charge.value(QStringLiteral("cible_type"));
  const std::optional<QString> cibleType = type.isNull() ? std::nullopt : std::optional<QString>(type.toString());
  ouvrirCible(evenement, entier(charge.value(QStringLiteral("cible_id"))), cibleType);
}
