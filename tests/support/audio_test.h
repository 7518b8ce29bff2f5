// Stand-ins for the platform's recorder and player, and a clock that the test moves; installed for
// as long as the AudioTest lives. What they were asked is kept in a journal that outlives them.
#pragma once

#include "plateforme/audio.h"

#include <QCoroTimer>
#include <QFile>
#include <QPointer>

#include <chrono>
#include <memory>

struct JournalAudio {
  // The recorder's answers.
  bool micAutorise = true;
  bool aac = true;
  bool echecDemarrage = false;
  std::chrono::milliseconds delaiDemarrage{0}; // before the recording runs
  std::chrono::milliseconds delaiArret{0};     // before the stop answers
  bool ecrireFichier = true;                   // at the stop, the file holds `contenu`
  bool arretSansFichier = false;               // the stop answers no file, as after a lost device
  QByteArray contenu = QByteArrayLiteral("voix enregistrée");
  // What the recorder was asked.
  int enregistreurs = 0;
  int demarrages = 0;
  int arrets = 0;
  int annulations = 0;
  QString chemin;
  ConfigurationEnregistrement configuration;

  // The player's answers.
  bool echecSource = false;
  bool echecLecture = false;
  std::optional<qint64> dureeRapportee; // ms, reported when the source is set
  // What the player was asked.
  int lecteurs = 0;
  int lectures = 0;
  int pauses = 0;
  QString source;
  QString typeMime;
  QByteArray octetsSource; // the source file's bytes, read when it was set
};

class EnregistreurTest : public EnregistreurAudio {
public:
  explicit EnregistreurTest(std::shared_ptr<JournalAudio> journal) : journal_(std::move(journal))
  {
    ++journal_->enregistreurs;
  }
  ~EnregistreurTest() override
  {
    if (enCours_)
      QFile::remove(chemin_);
  }

  QCoro::Task<bool> micAutorise() override { co_return journal_->micAutorise; }
  QCoro::Task<bool> aacDisponible() override { co_return journal_->aac; }
  QCoro::Task<void> demarrer(QString chemin, ConfigurationEnregistrement configuration) override
  {
    const std::shared_ptr<JournalAudio> journal = journal_;
    if (journal->delaiDemarrage.count() > 0)
      co_await QCoro::sleepFor(journal->delaiDemarrage);
    if (journal->echecDemarrage)
      throw ErreurAudio(QStringLiteral("micro indisponible"));
    ++journal->demarrages;
    journal->chemin = chemin;
    journal->configuration = configuration;
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
      throw ErreurAudio(fichier.errorString());
    chemin_ = chemin;
    enCours_ = true;
  }
  QCoro::Task<std::optional<QString>> arreter() override
  {
    if (!enCours_)
      co_return std::nullopt;
    enCours_ = false;
    ++journal_->arrets;
    if (journal_->delaiArret.count() > 0) {
      const std::shared_ptr<JournalAudio> journal = journal_;
      co_await QCoro::sleepFor(journal->delaiArret);
    }
    if (journal_->arretSansFichier) {
      QFile::remove(chemin_);
      co_return std::nullopt;
    }
    if (journal_->ecrireFichier) {
      QFile fichier(chemin_);
      if (fichier.open(QIODevice::WriteOnly))
        fichier.write(journal_->contenu);
    } else {
      QFile::remove(chemin_);
    }
    co_return chemin_;
  }
  QCoro::Task<void> annuler() override
  {
    ++journal_->annulations;
    if (enCours_)
      QFile::remove(chemin_);
    enCours_ = false;
    co_return;
  }

private:
  std::shared_ptr<JournalAudio> journal_;
  QString chemin_;
  bool enCours_ = false;
};

class LecteurTest : public LecteurAudio {
public:
  explicit LecteurTest(std::shared_ptr<JournalAudio> journal) : journal_(std::move(journal))
  {
    ++journal_->lecteurs;
  }

  void definirSource(const QString& chemin, const QString& typeMime) override
  {
    if (journal_->echecSource)
      throw ErreurAudio(QStringLiteral("format illisible"));
    journal_->source = chemin;
    journal_->typeMime = typeMime;
    QFile fichier(chemin);
    if (fichier.open(QIODevice::ReadOnly))
      journal_->octetsSource = fichier.readAll();
    if (journal_->dureeRapportee)
      Q_EMIT dureeChange(*journal_->dureeRapportee);
  }
  void lire() override
  {
    if (journal_->echecLecture)
      throw ErreurAudio(QStringLiteral("sortie indisponible"));
    ++journal_->lectures;
    Q_EMIT etatChange(true);
  }
  void pause() override
  {
    ++journal_->pauses;
    Q_EMIT etatChange(false);
  }

  // What the system's player would report while playing.
  void avancer(qint64 position) { Q_EMIT positionChange(position); }
  void finir()
  {
    Q_EMIT etatChange(false);
    Q_EMIT termine();
  }

private:
  std::shared_ptr<JournalAudio> journal_;
};

class AudioTest : public PlateformeAudio {
public:
  AudioTest() : precedente_(PlateformeAudio::installer(this)) {}
  ~AudioTest() override { PlateformeAudio::installer(precedente_); }
  AudioTest(const AudioTest&) = delete;
  AudioTest& operator=(const AudioTest&) = delete;

  std::shared_ptr<EnregistreurAudio> creerEnregistreur() override
  {
    return std::make_shared<EnregistreurTest>(journal);
  }
  std::unique_ptr<LecteurAudio> creerLecteur() override
  {
    auto lecteur = std::make_unique<LecteurTest>(journal);
    dernierLecteur = lecteur.get();
    return lecteur;
  }
  std::chrono::milliseconds horloge() override { return temps; }
  qint64 maintenantMs() override { return epoque; }

  std::shared_ptr<JournalAudio> journal = std::make_shared<JournalAudio>();
  std::chrono::milliseconds temps{5'000'000}; // the steady clock, moved by the test
  qint64 epoque = 1'767'225'600'000;          // 2026-01-01T00:00:00Z
  QPointer<LecteurTest> dernierLecteur;

private:
  PlateformeAudio* precedente_;
};
