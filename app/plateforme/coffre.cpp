/*
 * Keeps a few text values as one JSON object behind an engine that loads, replaces or deletes it
 * whole. A change is a read-modify-write spanning several suspensions, so each public operation
 * first awaits `_Tour` and holds a `_FinDeTour` until its body ends. The turn queue and the last
 * printed failure are shared by the process without a lock, so everything must run on one thread.
 * Reads turn failures into an absent value, while writes and removals pass them on.
 */
#include "plateforme/coffre.h"

#include "api/json.h"

#include <QDebug>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <utility>
#include <vector>

ErreurCoffre::ErreurCoffre(Genre genre, const QString& raison)
    : std::runtime_error(raison.toStdString()), genre(genre), raison(raison)
{
}

namespace {

// One operation of the store at a time, in the order they were asked for.
struct _File {
  // Stays true while the turn passes from one operation to a waiting one; it drops only when
  // nobody waits.
  bool occupee = false;
  std::deque<std::coroutine_handle<>> attente;
};

_File& _file()
{
  static _File file;
  return file;
}

struct _Tour {
  bool await_ready() const
  {
    if (_file().occupee)
      return false;
    _file().occupee = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> suite) const { _file().attente.push_back(suite); }
  void await_resume() const {}
};

// Hands the turn to the next waiting operation, on the next turn of the event loop.
struct _FinDeTour {
  _FinDeTour() = default;
  _FinDeTour(const _FinDeTour&) = delete;
  _FinDeTour& operator=(const _FinDeTour&) = delete;
  ~_FinDeTour()
  {
    _File& file = _file();
    if (file.attente.empty()) {
      file.occupee = false;
      return;
    }
    const std::coroutine_handle<> suivante = file.attente.front();
    file.attente.pop_front();
    // `occupee` is still true here, so an operation asked for before the timer fires queues up
    // instead of overtaking `suivante`. Resuming through the event loop also keeps the next
    // operation from running inside this destructor, while the finishing frame is still being
    // unwound.
    QTimer::singleShot(0, [suivante] { suivante.resume(); });
  }
};

// The last failure printed: a failure that repeats is printed once.
QString& _dernierEchec()
{
  static QString texte;
  return texte;
}

void _signaler(const ErreurCoffre& erreur)
{
  const QString ligne = erreur.genre == ErreurCoffre::Genre::Corrompu
                            ? QStringLiteral("Coffre sécurisé illisible, effacé : ") + erreur.raison
                            : QStringLiteral("Coffre sécurisé indisponible : ") + erreur.raison;
  if (ligne == _dernierEchec())
    return;
  _dernierEchec() = ligne;
  qWarning().noquote() << ligne;
}

void _reussite()
{
  // After a success, the same failure counts as new and is printed again.
  _dernierEchec().clear();
}

using Entrees = std::vector<std::pair<QString, QString>>;

// The stored object's text entries. Stored data that is not a JSON object is deleted; a read then
// fails, while a write starts again from an empty object.
QCoro::Task<Entrees> _entrees(MoteurCoffre& moteur, bool pourEcrire)
{
  std::optional<QByteArray> octets;
  try {
    octets = co_await moteur.charger();
  } catch (const ErreurCoffre& erreur) {
    // Data the platform could not decode is already deleted: a write starts afresh.
    if (erreur.genre != ErreurCoffre::Genre::Corrompu || !pourEcrire)
      throw;
    _signaler(erreur);
  }
  if (!octets)
    co_return Entrees{};
  bool objet = false;
  Entrees entrees;
  try {
    const json::Document document = json::Document::analyser(*octets);
    const json::Valeur racine = document.racine();
    objet = racine.estObjet();
    if (objet) {
      for (const auto& [cle, valeur] : racine.entrees()) {
        // Entries that are not text are skipped, so the next rewrite drops them.
        if (valeur.estTexte())
          entrees.emplace_back(QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size())),
                               valeur.texte());
      }
    }
  } catch (const json::ErreurLecture&) {
    // The error may come after `objet` became true, so it is reset and the partly filled list is
    // not returned.
    objet = false;
  }
  if (objet)
    co_return entrees;

  try {
    co_await moteur.effacer();
  } catch (const ErreurCoffre& erreur) {
    // A failed deletion does not stop a write, since saving replaces the stored bytes as a whole.
    _signaler(erreur);
  }
  const ErreurCoffre corrompu(ErreurCoffre::Genre::Corrompu,
                              QStringLiteral("le contenu enregistré n’est pas un objet JSON"));
  _signaler(corrompu);
  if (!pourEcrire)
    throw corrompu;
  co_return Entrees{};
}

QByteArray _texte(const Entrees& entrees)
{
  json::Ecrit objet = json::Ecrit::objet();
  for (const auto& [cle, valeur] : entrees)
    objet.inserer(cle, json::Ecrit(valeur));
  return objet.enTexte();
}

} // namespace

CoffreSecurise::CoffreSecurise() : moteur_(MoteurCoffre::systeme()) {}

CoffreSecurise::CoffreSecurise(std::shared_ptr<MoteurCoffre> moteur) : moteur_(std::move(moteur)) {}

QCoro::Task<std::optional<QString>> CoffreSecurise::lire(QString cle)
{
  // The frame holds its own reference, taken before the first suspension, and uses no member
  // afterwards: the store object may be destroyed while the operation waits.
  const std::shared_ptr<MoteurCoffre> moteur = moteur_;
  co_await _Tour{};
  const _FinDeTour fin;
  try {
    const Entrees entrees = co_await _entrees(*moteur, false);
    _reussite();
    for (const auto& [c, valeur] : entrees) {
      if (c == cle)
        co_return valeur;
    }
    co_return std::nullopt;
  } catch (const ErreurCoffre& erreur) {
    // When the data was not a JSON object, `_entrees` has just printed this same line, and the
    // comparison in `_signaler` drops the repeat.
    _signaler(erreur);
    co_return std::nullopt;
  } catch (const std::exception& erreur) {
    _signaler(ErreurCoffre(ErreurCoffre::Genre::Echec, QString::fromUtf8(erreur.what())));
    co_return std::nullopt;
  }
}

QCoro::Task<void> CoffreSecurise::ecrire(QString cle, QString valeur)
{
  const std::shared_ptr<MoteurCoffre> moteur = moteur_;
  co_await _Tour{};
  const _FinDeTour fin;
  try {
    Entrees entrees = co_await _entrees(*moteur, true);
    bool remplacee = false;
    for (auto& [c, v] : entrees) {
      if (c == cle) {
        v = valeur;
        remplacee = true;
      }
    }
    if (!remplacee)
      entrees.emplace_back(cle, valeur);
    co_await moteur->enregistrer(_texte(entrees));
    _reussite();
  } catch (const ErreurCoffre& erreur) {
    _signaler(erreur);
    throw;
  }
}

QCoro::Task<void> CoffreSecurise::supprimer(QString cle)
{
  const std::shared_ptr<MoteurCoffre> moteur = moteur_;
  co_await _Tour{};
  const _FinDeTour fin;
  try {
    Entrees entrees = co_await _entrees(*moteur, true);
    const auto avant = entrees.size();
    std::erase_if(entrees, [&](const auto& entree) { return entree.first == cle; });
    // Removing one of two entries leaves 1, which differs from 2, so the object is saved; an
    // absent key leaves 2 and saves nothing.
    if (entrees.size() != avant)
      co_await moteur->enregistrer(_texte(entrees));
    _reussite();
  } catch (const ErreurCoffre& erreur) {
    _signaler(erreur);
    throw;
  }
}
