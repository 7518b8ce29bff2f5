// The Linux recorder on a test tone instead of the microphone: what it writes, read back from the
// file's own structure (MPEG-4 boxes with the AAC decoder configuration, or the WAV header).
#include "plateforme/audio.h"
#include "support/attente.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

quint32 u32(const QByteArray& o, qsizetype i)
{
  return (quint32(quint8(o[i])) << 24) | (quint32(quint8(o[i + 1])) << 16) | (quint32(quint8(o[i + 2])) << 8) |
         quint32(quint8(o[i + 3]));
}
quint16 u16(const QByteArray& o, qsizetype i)
{
  return quint16((quint8(o[i]) << 8) | quint8(o[i + 1]));
}
quint32 le32(const QByteArray& o, qsizetype i)
{
  return quint32(quint8(o[i])) | (quint32(quint8(o[i + 1])) << 8) | (quint32(quint8(o[i + 2])) << 16) |
         (quint32(quint8(o[i + 3])) << 24);
}
quint16 le16(const QByteArray& o, qsizetype i)
{
  return quint16(quint8(o[i]) | (quint8(o[i + 1]) << 8));
}

// The body of the first box of that type (path of nested boxes) between debut and fin.
std::optional<std::pair<qsizetype, qsizetype>> boite(const QByteArray& o, qsizetype debut, qsizetype fin,
                                                     const QList<QByteArray>& chemin)
{
  qsizetype i = debut;
  while (i + 8 <= fin) {
    const qsizetype taille = u32(o, i);
    if (taille < 8 || i + taille > fin)
      return std::nullopt;
    if (o.mid(i + 4, 4) == chemin.first()) {
      if (chemin.size() == 1)
        return std::pair{i + 8, i + taille};
      return boite(o, i + 8, i + taille, chemin.mid(1));
    }
    i += taille;
  }
  return std::nullopt;
}

struct Audio {
  QByteArray conteneur; // "mp4", "wav"
  int objet = 0;        // AAC: MPEG-4 audio object type (2: LC)
  int canaux = 0;
  int frequence = 0;
  qint64 dureeMs = 0;           // as the header states it
  qint64 dureeEchantillons = 0; // ms that the samples themselves make up (MP4: its time-to-sample table)
  qint64 octetsAudio = 0;
};

std::optional<Audio> lireMp4(const QByteArray& o)
{
  if (o.mid(4, 4) != "ftyp")
    return std::nullopt;
  Audio a;
  a.conteneur = "mp4";
  const auto mdhd = boite(o, 0, o.size(), {"moov", "trak", "mdia", "mdhd"});
  const auto stsd = boite(o, 0, o.size(), {"moov", "trak", "mdia", "minf", "stbl", "stsd"});
  const auto mdat = boite(o, 0, o.size(), {"mdat"});
  if (!mdhd || !stsd || !mdat)
    return std::nullopt;
  const qsizetype h = mdhd->first;
  const bool v1 = o[h] == 1;
  const quint32 echelle = u32(o, h + (v1 ? 20 : 12));
  const quint64 duree = v1 ? (quint64(u32(o, h + 24)) << 32 | u32(o, h + 28)) : u32(o, h + 16);
  a.dureeMs = echelle ? qint64(duree * 1000 / echelle) : 0;
  a.octetsAudio = mdat->second - mdat->first;
  // stts: version/flags, count, then (sample count, sample delta) pairs in the media's time scale.
  if (const auto stts = boite(o, 0, o.size(), {"moov", "trak", "mdia", "minf", "stbl", "stts"})) {
    const qsizetype t = stts->first;
    const quint32 entrees = u32(o, t + 4);
    quint64 unites = 0;
    for (quint32 n = 0; n < entrees && t + 8 + 8 * qsizetype(n) + 8 <= stts->second; ++n)
      unites += quint64(u32(o, t + 8 + 8 * n)) * u32(o, t + 12 + 8 * n);
    a.dureeEchantillons = echelle ? qint64(unites * 1000 / echelle) : 0;
  }
  // stsd: version/flags, count, then the sample entry.
  const qsizetype e = stsd->first + 8;
  if (o.mid(e + 4, 4) != "mp4a")
    return std::nullopt;
  const qsizetype corps = e + 8;
  a.canaux = u16(o, corps + 16);
  const auto esds = boite(o, corps + 28, e + u32(o, e), {"esds"});
  if (!esds)
    return std::nullopt;
  // Descriptors after version/flags: find the decoder specific info (tag 5) of MPEG-4 audio (0x40).
  const QByteArray d = o.mid(esds->first + 4, esds->second - esds->first - 4);
  const qsizetype config = d.indexOf(char(0x04));
  if (config < 0)
    return std::nullopt;
  qsizetype k = config + 1;
  while (k < d.size() && (quint8(d[k]) & 0x80))
    ++k;
  ++k;
  if (k >= d.size() || quint8(d[k]) != 0x40)
    return std::nullopt;
  const qsizetype specifique = d.indexOf(char(0x05), k + 13);
  if (specifique < 0)
    return std::nullopt;
  k = specifique + 1;
  while (k < d.size() && (quint8(d[k]) & 0x80))
    ++k;
  ++k;
  if (k + 1 >= d.size())
    return std::nullopt;
  const quint16 asc = quint16((quint8(d[k]) << 8) | quint8(d[k + 1]));
  a.objet = asc >> 11;
  static const int frequences[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  const int indice = (asc >> 7) & 0xF;
  a.frequence = indice < 13 ? frequences[indice] : 0;
  if (((asc >> 3) & 0xF) != a.canaux)
    return std::nullopt; // the configuration and the sample entry disagree
  return a;
}

std::optional<Audio> lireWav(const QByteArray& o)
{
  if (o.size() < 44 || o.left(4) != "RIFF" || o.mid(8, 4) != "WAVE")
    return std::nullopt;
  Audio a;
  a.conteneur = "wav";
  qsizetype i = 12;
  int octetsParSeconde = 0;
  while (i + 8 <= o.size()) {
    const QByteArray id = o.mid(i, 4);
    const qint64 taille = le32(o, i + 4);
    if (id == "fmt ") {
      if (le16(o, i + 8) != 1)
        return std::nullopt; // PCM
      a.canaux = le16(o, i + 10);
      a.frequence = int(le32(o, i + 12));
      octetsParSeconde = int(le32(o, i + 16));
    } else if (id == "data") {
      a.octetsAudio = taille;
    }
    i += 8 + taille + (taille & 1);
  }
  if (!octetsParSeconde)
    return std::nullopt;
  a.dureeMs = a.octetsAudio * 1000 / octetsParSeconde;
  a.dureeEchantillons = a.dureeMs;
  return a;
}

} // namespace

class TestEnregistrementGst : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void enregistrement_data()
  {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("encodeur");
    QTest::addColumn<int>("attente");   // ms of recording before the stop
    QTest::addColumn<int>("dureeFixe"); // ms of a source that ends by itself, else 0
    QTest::addColumn<QByteArray>("conteneur");

    const QString tonalite = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440");
    QTest::newRow("aac, arrêt en cours") << tonalite << QStringLiteral("avenc_aac") << 2000 << 0 << QByteArray("mp4");
    // 100 buffers of 882 frames at 44100 Hz: 2 s, then the source ends before the stop.
    QTest::newRow("aac, source finie") << tonalite + QStringLiteral(" samplesperbuffer=882 num-buffers=100")
                                       << QStringLiteral("avenc_aac") << 2600 << 2000 << QByteArray("mp4");
    QTest::newRow("wav sans encodeur") << tonalite << QStringLiteral("encodeur_absent") << 1500 << 0
                                       << QByteArray("wav");
  }
  void enregistrement()
  {
#if defined(_WIN32) || !defined(TZ_MULTIMEDIA)
    QSKIP("enregistreur GStreamer de Linux");
#else
    QFETCH(QString, source);
    QFETCH(QString, encodeur);
    QFETCH(int, attente);
    QFETCH(int, dureeFixe);
    QFETCH(QByteArray, conteneur);

    const std::shared_ptr<EnregistreurAudio> enregistreur = creerEnregistreurDepuisSource(source, encodeur);
    const bool aac = attendre(enregistreur->aacDisponible());
    QCOMPARE(aac, conteneur == "mp4");
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(aac ? QStringLiteral("essai.m4a") : QStringLiteral("essai.wav"));
    ConfigurationEnregistrement configuration;
    configuration.encodeur = aac ? EncodeurAudio::AacLc : EncodeurAudio::Wav;
    attendre(enregistreur->demarrer(chemin, configuration));
    QElapsedTimer chrono;
    chrono.start();
    QTest::qWait(attente); // the length of the recording itself
    const qint64 ecoule = chrono.elapsed();
    const std::optional<QString> fichier = attendre(enregistreur->arreter());
    QCOMPARE(fichier, std::optional<QString>(chemin));

    QFile f(chemin);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    const std::optional<Audio> lu = conteneur == "mp4" ? lireMp4(octets) : lireWav(octets);
    QVERIFY2(lu, "fichier illisible");
    QCOMPARE(lu->conteneur, conteneur);
    QCOMPARE(lu->canaux, 1);
    QCOMPARE(lu->frequence, 44100);
    if (conteneur == "mp4")
      QCOMPARE(lu->objet, 2); // AAC-LC
    // The length the file states is the one its samples make up (one AAC frame of 1024 samples
    // aside); a source of fixed length gives its own, a live one at most the time it ran, however
    // slow the machine.
    QVERIFY2(
        std::abs(lu->dureeMs - lu->dureeEchantillons) <= 30,
        qPrintable(
            QStringLiteral("durée %1 ms, échantillons %2 ms").arg(lu->dureeMs).arg(lu->dureeEchantillons)));
    if (dureeFixe)
      QVERIFY2(std::abs(lu->dureeMs - dureeFixe) <= 60,
               qPrintable(QStringLiteral("durée %1 ms, attendue %2 ms").arg(lu->dureeMs).arg(dureeFixe)));
    else
      QVERIFY2(
          lu->dureeMs >= 500 && lu->dureeMs <= ecoule + 250,
          qPrintable(QStringLiteral("durée %1 ms, enregistré pendant %2 ms").arg(lu->dureeMs).arg(ecoule)));
    if (conteneur == "mp4") {
      // 64000 bit/s: the audio bytes over the duration.
      const double debit = double(lu->octetsAudio) * 8000.0 / double(lu->dureeMs);
      QVERIFY2(debit > 40000 && debit < 80000, qPrintable(QStringLiteral("débit %1 bit/s").arg(debit)));
    }
#endif
  }

  void annulerEfface()
  {
#if defined(_WIN32) || !defined(TZ_MULTIMEDIA)
    QSKIP("enregistreur GStreamer de Linux");
#else
    const std::shared_ptr<EnregistreurAudio> enregistreur =
        creerEnregistreurDepuisSource(QStringLiteral("audiotestsrc is-live=true"));
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("essai.m4a"));
    attendre(enregistreur->demarrer(chemin, ConfigurationEnregistrement{}));
    QTRY_VERIFY(QFile::exists(chemin)); // the recording is being written
    attendre(enregistreur->annuler());
    QVERIFY(!QFile::exists(chemin));
    QCOMPARE(attendre(enregistreur->arreter()), std::nullopt);
#endif
  }

  void sourceInvalideRefusee()
  {
#if defined(_WIN32) || !defined(TZ_MULTIMEDIA)
    QSKIP("enregistreur GStreamer de Linux");
#else
    const std::shared_ptr<EnregistreurAudio> enregistreur =
        creerEnregistreurDepuisSource(QStringLiteral("element_qui_n_existe_pas"));
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("essai.m4a"));
    QVERIFY_THROWS_EXCEPTION(ErreurAudio, attendre(enregistreur->demarrer(chemin, ConfigurationEnregistrement{})));
    QVERIFY(!QFile::exists(chemin));
#endif
  }
};

QTEST_GUILESS_MAIN(TestEnregistrementGst)
#include "test_enregistrement_gst.moc"
