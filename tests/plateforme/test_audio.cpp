// The platform's own recorder and player, as far as a machine without sound card lets them run:
// a WAV file's length, a missing file, a recording without microphone.
#include "plateforme/audio.h"
#include "support/attente.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if defined(TZ_MULTIMEDIA) && !defined(_WIN32)
#include <QAudioDevice>
#include <QMediaDevices>
#endif

namespace {

// One second of silence: 8000 Hz, mono, 16 bits.
QByteArray wavSilence()
{
  // 8000 samples of 2 bytes each make 16000 bytes for the second.
  const quint32 donnees = 16000;
  QByteArray o;
  // Writes the lowest byte first whatever the host's byte order, as WAV requires: 8000 (0x1F40)
  // becomes 40 1F 00 00.
  auto u32 = [&o](quint32 v) {
    for (int i = 0; i < 4; ++i)
      o.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&o](quint16 v) {
    o.append(static_cast<char>(v & 0xFF));
    o.append(static_cast<char>(v >> 8));
  };
  o.append("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header give 36, so 16036 here.
  u32(36 + donnees);
  o.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  o.append("data");
  u32(donnees);
  o.append(QByteArray(donnees, '\0'));
  return o;
}

} // namespace

class TestAudio : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void dureeDUnWav()
  {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("silence.wav"));
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(wavSilence());
    f.close();
    std::unique_ptr<LecteurAudio> lecteur = PlateformeAudio::courante().creerLecteur();
    // The spy is connected before the source is set, so a duration announced during that call is
    // still recorded.
    QSignalSpy durees(lecteur.get(), &LecteurAudio::dureeChange);
    try {
      lecteur->definirSource(chemin, QStringLiteral("audio/wav"));
    } catch (const ErreurAudio& e) {
      QSKIP(qPrintable(QStringLiteral("pas de lecture audio ici : ") + e.raison));
    }
    // Returns the first positive duration signalled, or 0 while there is none, so an early zero
    // does not end the wait.
    const auto longue = [&durees] {
      for (const QList<QVariant>& d : durees)
        if (d.at(0).toLongLong() > 0)
          return d.at(0).toLongLong();
      return qint64(0);
    };
    // Keeps the event loop running while it polls, which lets queued signals arrive.
    QTRY_VERIFY_WITH_TIMEOUT(longue() > 0, 5000);
    // Accepts 980 to 1020 ms.
    QVERIFY(std::abs(longue() - 1000) <= 20);
  }

  void fichierAbsent()
  {
    std::unique_ptr<LecteurAudio> lecteur = PlateformeAudio::courante().creerLecteur();
    QVERIFY_THROWS_EXCEPTION(ErreurAudio, lecteur->definirSource(QStringLiteral("/nulle/part/absent.wav"),
                                                                 QStringLiteral("audio/wav")));
  }

  void enregistrementSansMicro()
  {
#if defined(TZ_MULTIMEDIA) && !defined(_WIN32)
    // With a microphone present the recording could start, and the refusal expected below would
    // not come.
    if (!QMediaDevices::defaultAudioInput().isNull())
      QSKIP("un micro est branché");
#endif
    const std::shared_ptr<EnregistreurAudio> enregistreur = PlateformeAudio::courante().creerEnregistreur();
    qInfo("AAC : %s",
          attendre(enregistreur->aacDisponible()) ? "oui" : "non"); // answers, whatever the encoders
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("essai.wav"));
    bool refuse = false;
    try {
      ConfigurationEnregistrement configuration;
      configuration.encodeur = EncodeurAudio::Wav;
      // Both the call and the wait sit inside the try, so a refusal counts whether it is thrown at
      // once or through the awaited result.
      attendre(enregistreur->demarrer(chemin, configuration));
    } catch (const ErreurAudio&) {
      refuse = true;
    }
    QVERIFY(refuse);
    // After a refused start, stopping must yield no recording, cancelling must not throw, and no
    // file may remain.
    QCOMPARE(attendre(enregistreur->arreter()), std::nullopt);
    attendre(enregistreur->annuler());
    QVERIFY(!QFile::exists(chemin));
  }
};

QTEST_GUILESS_MAIN(TestAudio)
#include "test_audio.moc"
