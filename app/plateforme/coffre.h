// The secure per-user store of the session: a few text values under text keys, kept by the
// platform (the desktop's Secret Service on Linux, a file protected with the Windows data
// protection on Windows) as one JSON object of all keys.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace coffre {
inline const char* const cleJeton = "jeton";
inline const char* const cleMoi = "moi";
} // namespace coffre

// A failure of the secure store. Distinct from the server's errors, so that a caller can keep a
// session in memory when only the store failed.
class ErreurCoffre : public std::runtime_error {
public:
  enum class Genre {
    Indisponible, // no store on this desktop: no session bus, no Secret Service
    Verrouille,   // the collection is locked and was not unlocked, or cannot be created
    Corrompu,     // the stored data could not be decoded (it has been deleted)
    Echec,        // any other failure (refused, input/output, time-out)
  };

  ErreurCoffre(Genre genre, const QString& raison);

  Genre genre;
  QString raison; // French, for the debug console
};

// What a platform keeps: the bytes of the JSON object of all keys, in one place.
class MoteurCoffre {
public:
  virtual ~MoteurCoffre() = default;
  // The stored bytes, absent when nothing is stored. Throws ErreurCoffre.
  virtual QCoro::Task<std::optional<QByteArray>> charger() = 0;
  // Replaces the stored bytes as a whole. Throws ErreurCoffre.
  virtual QCoro::Task<void> enregistrer(QByteArray octets) = 0;
  // Forgets the stored bytes; nothing stored is not a failure. Throws ErreurCoffre.
  virtual QCoro::Task<void> effacer() = 0;

  // The platform's store.
  static std::unique_ptr<MoteurCoffre> systeme();
};

// The store as the session uses it. Operations run on the UI thread, one at a time across the
// process (a write never interleaves with another read-modify-write).
//
// A failure prints one line on the debug console ("Coffre sécurisé indisponible : ..."), once for
// as long as the same failure repeats; callers print nothing more.
class CoffreSecurise {
public:
  CoffreSecurise(); // the platform's store
  explicit CoffreSecurise(std::shared_ptr<MoteurCoffre> moteur);

  // The text under `cle`; absent when there is none or when the read fails in any way. Data that
  // is not a JSON object is deleted (and reads as absent).
  QCoro::Task<std::optional<QString>> lire(QString cle);
  // Sets `cle` and rewrites the whole object. Throws ErreurCoffre.
  QCoro::Task<void> ecrire(QString cle, QString valeur);
  // Removes `cle`; rewrites only when it was there. Throws ErreurCoffre.
  QCoro::Task<void> supprimer(QString cle);

private:
  std::shared_ptr<MoteurCoffre> moteur_;
};
