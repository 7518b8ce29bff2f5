// Voice installation instructions: the recorder, which records one message from the microphone
// and hands it to its owner, and the player of a stored message or of one just recorded.
#pragma once

#include "api/modeles.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EnregistreurAudio;
class Indicateur;
class Jauge;
class LecteurAudio;
class QFrame;
class QLabel;
class QPushButton;
class QTemporaryDir;
class QTimer;
class QToolButton;

// A message just recorded, kept by the owner until it is uploaded.
struct VocalEnregistre {
  QByteArray octets;  // never empty
  QString nomFichier; // "instructions_pose_<ms since the epoch>.m4a", or ".wav"
  qint64 duree = 1;   // whole seconds, 1 to 300
};

// Idle: an outlined button with a microphone and the owner's label. Recording: a tinted panel with
// the elapsed time, "Annuler" and "Terminer"; at five minutes it finishes by itself.
class EnregistreurVocal : public QWidget {
  Q_OBJECT

public:
  using Rappel = std::function<void(const VocalEnregistre&)>;
  static constexpr std::chrono::milliseconds intervalle{250};
  static constexpr qint64 dureeMaximale = 300; // seconds

  EnregistreurVocal(Rappel rappel, const QString& libelle, QWidget* parent = nullptr);
  ~EnregistreurVocal() override;

  void definirLibelle(const QString& libelle);
  bool enregistre() const { return debut_.has_value(); }
  bool demarrage() const { return demarrage_; }

  // Starts a recording (the button).
  QCoro::Task<void> _demarrer();
  // Ends it, keeping it (handed to the owner) or discarding it.
  QCoro::Task<void> _arreter(bool garder);
  // "Terminer": ends it and keeps it.
  QCoro::Task<void> _terminer();

private:
  void _tic();
  void _actualiser();

  Rappel rappel_;
  std::shared_ptr<EnregistreurAudio> enregistreur_; // created at the first recording
  QTimer* ticker_ = nullptr;                        // present while recording
  std::optional<std::chrono::milliseconds> debut_;  // present while recording
  std::chrono::milliseconds ecoule_{0};
  bool demarrage_ = false;
  bool arret_ = false; // a recording is being ended: no new one until it is

  QPushButton* bouton_;
  QFrame* panneau_;
  QLabel* temps_;
  QPushButton* annuler_;
  QPushButton* terminer_;
};

// One row on a light tint: play or pause, "Message vocal" over a gauge, the position and the
// length. A stored message is downloaded with the bearer token at the first play, once.
class LecteurVocal : public QWidget {
  Q_OBJECT

public:
  // Either the bytes or the server path must be given.
  LecteurVocal(std::optional<QString> url, std::optional<QByteArray> octets, QString nomFichier,
               std::optional<qint64> duree, QWidget* parent = nullptr);
  ~LecteurVocal() override;

  // The player of a stored message, keyed by its url.
  static LecteurVocal* message(const MessageVocal& message, QWidget* parent = nullptr);
  // The player of a message just recorded, keyed by the recording's file name.
  static LecteurVocal* enregistrement(const VocalEnregistre& vocal, QWidget* parent = nullptr);

  // What tells this player's message apart: a new key calls for a new player.
  QString cle() const { return url_ ? *url_ : nomFichier_; }
  bool chargement() const { return chargement_; }
  bool enLecture() const { return enLecture_; }
  qint64 position() const { return position_; }
  // The length shown, in milliseconds: the player's, else the given one.
  std::optional<qint64> total() const;
  // The gauge's fraction.
  double fraction() const;
  QString texteTemps() const;

  // Plays or pauses (the button).
  QCoro::Task<void> _basculer();

private:
  QCoro::Task<std::unique_ptr<LecteurAudio>> _preparer();
  void _actualiser();

  std::optional<QString> url_;
  std::optional<QByteArray> octets_;
  QString nomFichier_;
  std::optional<qint64> duree_; // seconds

  std::unique_ptr<QTemporaryDir> dossier_; // holds the player's temporary copy
  std::unique_ptr<LecteurAudio> lecteur_;
  bool chargement_ = false;
  bool enLecture_ = false;
  qint64 position_ = 0;                // ms
  std::optional<qint64> dureeLecteur_; // ms, as the player reports it

  Indicateur* indicateur_;
  QToolButton* bouton_;
  Jauge* jauge_;
  QLabel* temps_;
};
