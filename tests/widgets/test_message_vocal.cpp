// The voice recorder and player over stand-ins of the platform's audio, with the recordings' clock
// moved by the test; the player's download against the local server.
#include "api/client.h"
#include "api/tenzal.h"
#include "outils/fichiers.h"
#include "socle/services.h"
#include "support/attente.h"
#include "support/audio_test.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"
#include "widgets/message_vocal.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Keeps the error bars that are visible at this moment, so an empty list means no error is on
// screen now. A hidden bar or a plain message does not count. Callers compare the result with a
// one-element list, which makes the same message shown twice a failure too.
QStringList messagesErreur(QWidget* fenetre)
{
  QStringList r;
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible() && b->erreur())
      r << b->texte();
  return r;
}

// Searches the whole subtree, and both the object name and the type T must match, otherwise the
// result is null. Most callers use the pointer straight away, so renaming a widget in the views
// crashes these tests instead of failing a check.
template <typename T = QWidget> T* enfant(QWidget* racine, const char* nom)
{
  return racine->findChild<T*>(QString::fromLatin1(nom));
}

// An absent label and an empty one both give an empty string, so a comparison with QString()
// cannot tell them apart.
QString texte(QWidget* racine, const char* nom)
{
  auto* l = enfant<QLabel>(racine, nom);
  return l ? l->text() : QString();
}

// A recorder in a window, and what its owner received.
struct Banc {
  FenetreTest fenetre{{700, 300}};
  QList<VocalEnregistre> recus;
  // Plain pointer that Banc does not delete. vueFermeeEnCours deletes the view itself and sets
  // this to null, after which bouton() and panneau() must not be called.
  EnregistreurVocal* vue = nullptr;

  Banc()
  {
    // The callback captures this, so a Banc has to stay at its address for as long as the view may
    // hand over a recording. Tests keep it as a local or behind a unique_ptr.
    vue = new EnregistreurVocal([this](const VocalEnregistre& v) { recus << v; },
                                QStringLiteral("Enregistrer un message vocal"));
    fenetre.poser(vue);
  }
  QPushButton* bouton() const { return enfant<QPushButton>(vue, "enregistrerVocal"); }
  QFrame* panneau() const { return enfant<QFrame>(vue, "panneauEnregistrement"); }
};

} // namespace

// One server serves the whole run, while the audio, client and API objects are rebuilt around each
// test function and each data row. Tests set the behaviour they want in audio_->journal, act on
// the widgets, then read in the same journal what the recorder or player asked of the audio.
// Recording time moves when a test adds to audio_->temps, but timers and requests run in real
// time, hence the QTRY_ checks after most clicks.
class TestMessageVocal : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    // A failed check here makes Qt Test skip the test functions, so they can rely on a running
    // server.
    QVERIFY(serveur_->demarre());
  }
  // The order follows the dependencies: the client needs the server's address, Tenzal takes the
  // client by reference, and services() receives a plain pointer to Tenzal.
  void init()
  {
    audio_ = std::make_unique<AudioTest>();
    // The server outlives each test, and several tests compare the exact number of requests, so
    // what an earlier test or row left must go first.
    serveur_->reinitialiser();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    // lecteurDuMessageStocke expects this value back in the Authorization header of the download.
    client_->jeton = QStringLiteral("jeton-vocal");
    tenzal_ = std::make_unique<Tenzal>(*client_);
    services() = Services{nullptr, tenzal_.get(), nullptr};
  }
  void cleanup()
  {
    // Widgets go first, while the services, client and audio they may use still exist. The rest is
    // then taken down in the reverse order of init().
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    // Runs the pending deleteLater() deletions now; otherwise they could happen after the objects
    // below are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared before tenzal_ is reset, so the global services do not keep a pointer to a destroyed
    // object.
    services() = Services{};
    tenzal_.reset();
    client_.reset();
    audio_.reset();
  }

  void enregistrementGarde_data();
  void enregistrementGarde();
  void arretAutomatiqueACinqMinutes();
  void annulerNeDonneRien();
  void refusEtEchecsDuDemarrage_data();
  void refusEtEchecsDuDemarrage();
  void fichierVideOuIllisible_data();
  void fichierVideOuIllisible();
  void vueFermeeEnCours_data();
  void vueFermeeEnCours();
  void pasDeNouvelEnregistrementPendantLArret();

  void lecteurDesOctets();
  void lecteurDuMessageStocke();
  void messageSansDuree();
  void lecteurEchecs_data();
  void lecteurEchecs();
  void deuxMessagesDeMemeNom();

private:
  // Members are destroyed from the last to the first, so tenzal_ goes before the client_ it refers
  // to, and the server goes last.
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<AudioTest> audio_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Tenzal> tenzal_;
};

void TestMessageVocal::enregistrementGarde_data()
{
  QTest::addColumn<bool>("aac");
  QTest::addColumn<int>("ecouleMs");
  QTest::addColumn<QString>("affiche");
  QTest::addColumn<QString>("nom");
  QTest::addColumn<qint64>("duree");
  // 65,400 ms holds 65 whole seconds, shown as 1:05 and handed over as 65.
  QTest::newRow("AAC, 1:05") << true << 65'400 << "Enregistrement… 1:05"
                             << "instructions_pose_1767225600000.m4a" << qint64(65);
  // 9,999 ms is cut to 9 seconds, not rounded to 10. Without AAC the encoder and the file
  // extension both change to WAV.
  QTest::newRow("WAV without AAC") << false << 9'999 << "Enregistrement… 0:09"
                                   << "instructions_pose_1767225600000.wav" << qint64(9);
  // Screen and result differ here: 400 ms shows 0:00, yet the duration handed over is raised to 1.
  QTest::newRow("under a second counts 1") << true << 400 << "Enregistrement… 0:00"
                                           << "instructions_pose_1767225600000.m4a" << qint64(1);
}

void TestMessageVocal::enregistrementGarde()
{
  QFETCH(bool, aac);
  QFETCH(int, ecouleMs);
  QFETCH(QString, affiche);
  QFETCH(QString, nom);
  QFETCH(qint64, duree);
  audio_->journal->aac = aac;
  // The first two bytes are not printable text, so the comparison at the end shows that the file
  // is handed over byte for byte. The \x02 escape ends by itself because v is not a hexadecimal
  // digit.
  audio_->journal->contenu = QByteArrayLiteral("\x01\x02voix");
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QCOMPARE(banc.bouton()->text(), QStringLiteral("Enregistrer un message vocal"));
  QVERIFY(!banc.panneau()->isVisible());
  capturer(&banc.fenetre, QStringLiteral("vocal-enregistreur-repos"));

  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  QVERIFY(banc.panneau()->isVisible());
  QVERIFY(!banc.bouton()->isVisible());
  // Can be compared exactly because the recording clock stands still until the test moves it.
  QCOMPARE(texte(banc.vue, "tempsEnregistrement"), QStringLiteral("Enregistrement… 0:00"));
  const JournalAudio& j = *audio_->journal;
  QCOMPARE(j.demarrages, 1);
  QCOMPARE(QFileInfo(j.chemin).fileName(), nom);
  QCOMPARE(QFileInfo(j.chemin).absolutePath(), QFileInfo(fichiers::dossierPrive()).absoluteFilePath());
  QCOMPARE(j.configuration.encodeur, aac ? EncodeurAudio::AacLc : EncodeurAudio::Wav);
  QCOMPARE(j.configuration.debit, 64000);
  QCOMPARE(j.configuration.frequence, 44100);
  QCOMPARE(j.configuration.canaux, 1);

  // The ticker reads the clock of the seam.
  audio_->temps += std::chrono::milliseconds(ecouleMs);
  // Moving the clock changes nothing on screen by itself; the label follows at the next tick, so
  // the check waits. In the 400 ms row the text is already 0:00 and the wait ends at once.
  QTRY_COMPARE(texte(banc.vue, "tempsEnregistrement"), affiche);
  if (ecouleMs > 60'000)
    capturer(&banc.fenetre, QStringLiteral("vocal-enregistreur-en-cours"));

  QTest::mouseClick(enfant<QPushButton>(banc.vue, "terminerEnregistrement"), Qt::LeftButton);
  QTRY_COMPARE(banc.recus.size(), 1);
  QCOMPARE(banc.recus[0].octets, QByteArrayLiteral("\x01\x02voix"));
  QCOMPARE(banc.recus[0].nomFichier, nom);
  QCOMPARE(banc.recus[0].duree, duree);
  QVERIFY(!QFile::exists(j.chemin)); // read, then deleted
  QVERIFY(!banc.vue->enregistre());
  QVERIFY(banc.bouton()->isVisible() && banc.bouton()->isEnabled());
  QVERIFY(messagesErreur(&banc.fenetre).isEmpty());
  // Finishing goes through one stop and no cancellation; annulerNeDonneRien checks the opposite
  // pair.
  QCOMPARE(j.arrets, 1);
  QCOMPARE(j.annulations, 0);
}

void TestMessageVocal::arretAutomatiqueACinqMinutes()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  // One millisecond under five minutes: 299 whole seconds, shown as 4:59, the last value before
  // the automatic stop.
  audio_->temps += 299'999ms;
  // A tick has seen 4:59 and left the recording running.
  QTRY_COMPARE(texte(banc.vue, "tempsEnregistrement"), QStringLiteral("Enregistrement… 4:59"));
  QVERIFY(banc.vue->enregistre()); // not yet
  audio_->temps += 5'000ms;        // the tick comes late: the length is still capped
  QTRY_COMPARE(banc.recus.size(), 1);
  // The clock now stands at 304,999 ms, which would give 304 seconds; the limit brings it down to
  // 300.
  QCOMPARE(banc.recus[0].duree, qint64(300));
  QVERIFY(!banc.vue->enregistre());
  // A "Terminer" that arrives after the limit hands nothing more.
  attendre(banc.vue->_terminer());
  // The ticks' timer is gone: no tick can hand anything more.
  QTRY_VERIFY(!banc.vue->findChild<QTimer*>(QStringLiteral("tickerEnregistrement")));
  // Lets anything still queued run, so that a second hand-over would show in the count below.
  traiterEvenements();
  QCOMPARE(banc.recus.size(), 1);
  QCOMPARE(audio_->journal->arrets, 1);
}

void TestMessageVocal::annulerNeDonneRien()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  const QString chemin = audio_->journal->chemin;
  QVERIFY(QFile::exists(chemin));
  QTest::mouseClick(enfant<QPushButton>(banc.vue, "annulerEnregistrement"), Qt::LeftButton);
  // Cancelling ends after the click has returned, so the file is looked for once the journal has
  // recorded the cancellation.
  QTRY_COMPARE(audio_->journal->annulations, 1);
  QVERIFY(!QFile::exists(chemin));
  QVERIFY(!banc.vue->enregistre());
  QVERIFY(banc.bouton()->isVisible());
  QTRY_VERIFY(!banc.vue->findChild<QTimer*>(QStringLiteral("tickerEnregistrement")));
  traiterEvenements();
  QVERIFY(banc.recus.isEmpty());
  // A cancelled recording is discarded without a normal stop, so no file is answered and nothing
  // reaches recus.
  QCOMPARE(audio_->journal->arrets, 0);
  // The recorder is kept for the next recording.
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  QCOMPARE(audio_->journal->enregistreurs, 1);
}

void TestMessageVocal::refusEtEchecsDuDemarrage_data()
{
  QTest::addColumn<bool>("refuse");
  QTest::addColumn<QString>("message");
  QTest::newRow("microphone refused")
      << true << "Autorisez l’accès au micro pour enregistrer un message vocal.";
  QTest::newRow("recording cannot start") << false << "Enregistrement impossible : micro indisponible.";
}

void TestMessageVocal::refusEtEchecsDuDemarrage()
{
  QFETCH(bool, refuse);
  QFETCH(QString, message);
  // Exactly one thing fails in each row. With refuse true the microphone is denied and the start
  // itself is left able to work; with refuse false the microphone is granted and the start fails.
  audio_->journal->micAutorise = !refuse;
  audio_->journal->echecDemarrage = !refuse;
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_COMPARE(messagesErreur(&banc.fenetre), QStringList{message});
  QVERIFY(!banc.vue->enregistre());
  // The starting state must end on failure as well: vueFermeeEnCours shows that the button is
  // disabled while it lasts.
  QVERIFY(!banc.vue->demarrage());
  QVERIFY(banc.bouton()->isVisible() && banc.bouton()->isEnabled());
  QCOMPARE(audio_->journal->demarrages, 0);
}

void TestMessageVocal::fichierVideOuIllisible_data()
{
  QTest::addColumn<bool>("ecrire");
  QTest::addColumn<bool>("sansFichier");
  // With contenu cleared, this row writes a file of zero bytes. The next one writes none, and the
  // third writes one but the stop does not answer with it. All three must end with the same
  // message.
  QTest::newRow("empty file") << true << false;
  QTest::newRow("no file") << false << false;
  QTest::newRow("recorder stopped by itself, no file answered") << true << true;
}

void TestMessageVocal::fichierVideOuIllisible()
{
  QFETCH(bool, ecrire);
  QFETCH(bool, sansFichier);
  audio_->journal->ecrireFichier = ecrire;
  audio_->journal->arretSansFichier = sansFichier;
  audio_->journal->contenu.clear();
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  audio_->temps += 3s;
  QTest::mouseClick(enfant<QPushButton>(banc.vue, "terminerEnregistrement"), Qt::LeftButton);
  QTRY_COMPARE(messagesErreur(&banc.fenetre),
               QStringList{QStringLiteral("Le message vocal n’a pas pu être enregistré.")});
  QVERIFY(banc.recus.isEmpty());
  // Matters most in the third row, where a file was written although the stop named none: it still
  // has to be removed.
  QVERIFY(!QFile::exists(audio_->journal->chemin));
  QVERIFY(banc.bouton()->isVisible());
}

void TestMessageVocal::vueFermeeEnCours_data()
{
  QTest::addColumn<bool>("pendantLeDemarrage");
  QTest::newRow("while the microphone opens") << true;
  QTest::newRow("while recording") << false;
}

// Whatever the view was doing, its recording is discarded and nothing reaches the owner.
void TestMessageVocal::vueFermeeEnCours()
{
  QFETCH(bool, pendantLeDemarrage);
  // The delay keeps the start pending long enough for the view to be deleted in the middle of it.
  // The other row starts without delay and waits until recording runs.
  audio_->journal->delaiDemarrage = pendantLeDemarrage ? 150ms : 0ms;
  auto banc = std::make_unique<Banc>();
  QVERIFY(banc->fenetre.montrer());
  QTest::mouseClick(banc->bouton(), Qt::LeftButton);
  if (pendantLeDemarrage) {
    // Checked without waiting: the click itself must set the starting state and disable the
    // button, before the microphone answers.
    QVERIFY(banc->vue->demarrage());
    QVERIFY(!banc->bouton()->isEnabled());
  } else {
    QTRY_VERIFY(banc->vue->enregistre());
  }
  // Deleting a child widget also takes it out of its parent, so the window will not delete it a
  // second time.
  delete banc->vue; // the owner goes away with it
  banc->vue = nullptr;
  QTRY_COMPARE(audio_->journal->annulations, 1);
  // Holds in both rows: a start still pending when the view goes away completes, then is
  // cancelled, which leaves one start and one cancellation.
  QCOMPARE(audio_->journal->demarrages, 1);
  QVERIFY(!QFile::exists(audio_->journal->chemin));
  traiterEvenements();
  QVERIFY(banc->recus.isEmpty());
  QVERIFY(messagesErreur(&banc->fenetre).isEmpty());
}

// While a recording is being ended, the button is back but cannot start another on the same recorder.
void TestMessageVocal::pasDeNouvelEnregistrementPendantLArret()
{
  // Keeps the stop pending for 200 ms, so the moment when the button is visible but still disabled
  // can be observed.
  audio_->journal->delaiArret = 200ms;
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  audio_->temps += 2s;
  QTest::mouseClick(enfant<QPushButton>(banc.vue, "terminerEnregistrement"), Qt::LeftButton);
  QTRY_VERIFY(banc.bouton()->isVisible());
  QVERIFY(!banc.bouton()->isEnabled());
  // Called directly because a disabled button ignores clicks. The call must return without a
  // second start, so the count below stays at 1.
  attendre(banc.vue->_demarrer());
  QCOMPARE(audio_->journal->demarrages, 1);
  QTRY_COMPARE(banc.recus.size(), 1);
  QCOMPARE(banc.recus[0].duree, qint64(2));
  // The button becomes usable again by the time the recording has been handed over, and the click
  // below starts the second one.
  QVERIFY(banc.bouton()->isEnabled());
  QVERIFY(messagesErreur(&banc.fenetre).isEmpty());
  QTest::mouseClick(banc.bouton(), Qt::LeftButton);
  QTRY_VERIFY(banc.vue->enregistre());
  QCOMPARE(audio_->journal->demarrages, 2);
}

void TestMessageVocal::lecteurDesOctets()
{
  // Eight seconds on purpose, against the 7 stored in the recording, so the displayed time tells
  // which of the two lengths is in use.
  audio_->journal->dureeRapportee = 8'000;
  FenetreTest fenetre({700, 200});
  const VocalEnregistre vocal{QByteArrayLiteral("RIFF-octets"), QStringLiteral("instructions_pose_1.wav"), 7};
  LecteurVocal* vue = LecteurVocal::enregistrement(vocal);
  fenetre.poser(vue);
  QVERIFY(fenetre.montrer());
  // A fresh recording is identified by its file name; a stored message, in lecteurDuMessageStocke,
  // by its URL.
  QCOMPARE(vue->cle(), QStringLiteral("instructions_pose_1.wav"));
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:07"));
  QCOMPARE(texte(vue, "tempsVocal"), QStringLiteral("0:07"));
  auto* bouton = enfant<QToolButton>(vue, "basculerVocal");
  QCOMPARE(bouton->toolTip(), QStringLiteral("Écouter le message vocal"));
  capturer(&fenetre, QStringLiteral("vocal-lecteur-repos"));

  QTest::mouseClick(bouton, Qt::LeftButton);
  QTRY_VERIFY(vue->enLecture());
  const JournalAudio& j = *audio_->journal;
  QCOMPARE(j.lecteurs, 1);
  QCOMPARE(j.octetsSource, vocal.octets);
  QCOMPARE(j.typeMime, QStringLiteral("audio/wav"));
  QCOMPARE(QFileInfo(j.source).fileName(), QStringLiteral("instructions_pose_1.wav"));
  // The bytes are played from a copy written in the private folder; the end of this test checks
  // that it goes away with the view.
  QVERIFY(j.source.startsWith(fichiers::dossierPrive()));
  QCOMPARE(bouton->toolTip(), QStringLiteral("Pause"));
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:00 / 0:08")); // the player's own length wins
  audio_->dernierLecteur->avancer(4'000);
  // 4,000 ms out of the reported 8,000 gives 0.5. No wait is needed, as the view follows the
  // position change at once.
  QCOMPARE(vue->fraction(), 0.5);
  QCOMPARE(texte(vue, "tempsVocal"), QStringLiteral("0:04 / 0:08"));
  capturer(&fenetre, QStringLiteral("vocal-lecteur-en-lecture"));

  QTest::mouseClick(bouton, Qt::LeftButton); // pause
  QCOMPARE(j.pauses, 1);
  QVERIFY(!vue->enLecture());
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:04 / 0:08")); // a position above zero stays shown
  QTest::mouseClick(bouton, Qt::LeftButton);                  // the same player again
  QTRY_COMPARE(j.lectures, 2);
  QCOMPARE(j.lecteurs, 1);
  audio_->dernierLecteur->finir();
  QVERIFY(!vue->enLecture());
  QCOMPARE(vue->position(), qint64(0));
  // At the end the position returns to 0 and the text falls back to the length alone. It reads
  // 0:08 and not 0:07, because the length reported by the player is kept.
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:08"));
  QCOMPARE(vue->fraction(), 0.0);
  QVERIFY(messagesErreur(&fenetre).isEmpty());

  // The path is copied before the view is deleted, to look for the file afterwards.
  const QString copie = j.source;
  delete vue;
  QVERIFY(!QFile::exists(copie));
}

void TestMessageVocal::lecteurDuMessageStocke()
{
  // The literal is cut in two because a hexadecimal escape takes as many digits as it can: \x20
  // followed directly by ftyp would swallow the f. QByteArrayLiteral keeps the zero bytes, which a
  // conversion from a plain C string would stop at.
  const QByteArray audio = QByteArrayLiteral("\x00\x00\x00\x20"
                                             "ftypM4A message");
  // The path is a pattern: in the raw string \\. is JSON for \. and matches a literal dot. The
  // body travels in base64 because it holds zero bytes.
  serveur_->scripter(
      QByteArray(R"([{"chemin": "/media/vocal/12\\.m4a", "type": "audio/mp4", "corps_b64": ")") +
      audio.toBase64() + "\"}]");
  FenetreTest fenetre({700, 200});
  MessageVocal message;
  message.url = QStringLiteral("/media/vocal/12.m4a");
  message.duree = 12;
  LecteurVocal* vue = LecteurVocal::message(message);
  fenetre.poser(vue);
  QVERIFY(fenetre.montrer());
  QCOMPARE(vue->cle(), message.url);
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:12"));
  QCOMPARE(serveur_->requetes().size(), std::size_t(0)); // nothing downloaded before the first play

  auto* bouton = enfant<QToolButton>(vue, "basculerVocal");
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTRY_VERIFY(vue->enLecture());
  const JournalAudio& j = *audio_->journal;
  QCOMPARE(j.octetsSource, audio);
  QCOMPARE(QFileInfo(j.source).fileName(), QStringLiteral("message.m4a")); // the default name
  QCOMPARE(j.typeMime, QStringLiteral("audio/mp4"));
  // Two clicks, pause then play again; the second play must use what was already downloaded, as
  // the request count shows.
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTRY_COMPARE(j.lectures, 2);

  const std::vector<RequeteRecue> requetes = serveur_->requetes();
  QCOMPARE(requetes.size(), std::size_t(1)); // downloaded once
  QCOMPARE(requetes[0].methode, QStringLiteral("GET"));
  QCOMPARE(requetes[0].chemin, QStringLiteral("/media/vocal/12.m4a"));
  QCOMPARE(requetes[0].entete(QStringLiteral("Authorization")), QStringLiteral("Bearer jeton-vocal"));
}

// A stored message without a duration shows no time until the player reports one.
void TestMessageVocal::messageSansDuree()
{
  audio_->journal->dureeRapportee = 42'000;
  serveur_->scripter(QByteArray(R"([{"chemin": "/media/vocal/13\\.m4a", "type": "audio/mp4", "corps_b64": ")") +
                     QByteArrayLiteral("ftypM4A").toBase64() + "\"}]");
  FenetreTest fenetre({700, 200});
  MessageVocal message;
  message.url = QStringLiteral("/media/vocal/13.m4a");
  LecteurVocal* vue = LecteurVocal::message(message);
  fenetre.poser(vue);
  QVERIFY(fenetre.montrer());
  // The duration was left unset, and the view shows nothing rather than 0:00.
  QCOMPARE(vue->texteTemps(), QString());
  QCOMPARE(texte(vue, "tempsVocal"), QString());
  QTest::mouseClick(enfant<QToolButton>(vue, "basculerVocal"), Qt::LeftButton);
  QTRY_VERIFY(vue->enLecture());
  QCOMPARE(vue->texteTemps(), QStringLiteral("0:00 / 0:42"));
}

void TestMessageVocal::lecteurEchecs_data()
{
  QTest::addColumn<QString>("cas");
  QTest::newRow("download refused") << "404";
  QTest::newRow("empty download") << "vide";
  QTest::newRow("unreadable file") << "source";
  QTest::newRow("no output") << "lecture";
}

// A failure shows the message; the next tap tries again, download included.
void TestMessageVocal::lecteurEchecs()
{
  QFETCH(QString, cas);
  const QByteArray bon = QByteArrayLiteral("m4a");
  // The scripted list has two answers for one path, the first tap getting the first. It is
  // replaced by a bad one for 404 and vide; for source and lecture the download succeeds and the
  // audio flags below make the failure.
  QByteArray premier = R"({"chemin": "/media/v\\.m4a", "corps_b64": ")" + bon.toBase64() + "\"}";
  if (cas == u"404")
    premier = R"({"chemin": "/media/v\\.m4a", "statut": 404, "json": {"detail": "Introuvable."}})";
  else if (cas == u"vide")
    premier = R"({"chemin": "/media/v\\.m4a", "corps": ""})";
  serveur_->scripter(QByteArray("[") + premier + R"(, {"chemin": "/media/v\\.m4a", "corps_b64": ")" +
                     bon.toBase64() + "\"}]");
  audio_->journal->echecSource = cas == u"source";
  audio_->journal->echecLecture = cas == u"lecture";

  FenetreTest fenetre({700, 200});
  // std::nullopt means no bytes are at hand, so the player has to download from the URL.
  LecteurVocal* vue =
      new LecteurVocal(QStringLiteral("/media/v.m4a"), std::nullopt, QStringLiteral("v.m4a"), 4);
  fenetre.poser(vue);
  QVERIFY(fenetre.montrer());
  auto* bouton = enfant<QToolButton>(vue, "basculerVocal");
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTRY_COMPARE(messagesErreur(&fenetre), QStringList{QStringLiteral("Lecture du message vocal impossible.")});
  QVERIFY(!vue->enLecture());
  // The loading state must be over and the button visible, otherwise the second tap below could
  // not try again.
  QVERIFY(!vue->chargement());
  QVERIFY(bouton->isVisible());
  capturer(&fenetre, QStringLiteral("vocal-lecteur-echec"));

  audio_->journal->echecSource = false;
  audio_->journal->echecLecture = false;
  QTest::mouseClick(bouton, Qt::LeftButton);
  QTRY_VERIFY(vue->enLecture());
  QCOMPARE(audio_->journal->octetsSource, bon);
  // A player that failed to prepare was dropped and its download done again; one that was
  // prepared but could not start is kept.
  const std::size_t attendues = cas == u"lecture" ? 1 : 2;
  // For 404 and vide the count is 2 as well: the first download gave nothing to play, so the
  // second tap asks again.
  QCOMPARE(serveur_->requetes().size(), attendues);
}

// Two stored messages both called "message.m4a" never share the temporary copy.
void TestMessageVocal::deuxMessagesDeMemeNom()
{
  serveur_->scripter(QByteArray(R"([{"chemin": "/media/a\\.m4a", "corps": "premier"},)"
                                R"( {"chemin": "/media/b\\.m4a", "corps": "second"}])"));
  FenetreTest fenetre({700, 300});
  MessageVocal a, b;
  a.url = QStringLiteral("/media/a.m4a");
  b.url = QStringLiteral("/media/b.m4a");
  LecteurVocal* premier = LecteurVocal::message(a);
  LecteurVocal* second = LecteurVocal::message(b);
  fenetre.poser(premier);
  fenetre.poser(second);
  QVERIFY(fenetre.montrer());
  QTest::mouseClick(enfant<QToolButton>(premier, "basculerVocal"), Qt::LeftButton);
  QTRY_VERIFY(premier->enLecture());
  // The journal holds the latest source, so the first path is saved before the second player
  // replaces it.
  const QString sourcePremier = audio_->journal->source;
  QTest::mouseClick(enfant<QToolButton>(second, "basculerVocal"), Qt::LeftButton);
  QTRY_VERIFY(second->enLecture());
  QVERIFY(audio_->journal->source != sourcePremier);
  // Different paths are not enough: the first copy must still hold its own bytes after the second
  // player has written its own. The first view is still alive here, so its copy has not been
  // removed.
  QFile f(sourcePremier);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArrayLiteral("premier"));
}

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// it; without that include its meta-object would be undefined at link time.
QTEST_MAIN(TestMessageVocal)
#include "test_message_vocal.moc"
