// Voice recordings on Windows in AAC, through Media Foundation's encoder fed with a generated tone
// (not a microphone). Under Wine, which has no AAC encoder, the recorder says so, recordings are
// WAV, and asking for AAC leaves nothing on disk; on Windows 10 and later, the file is MPEG-4
// with AAC, mono, 44100 Hz, of the length written.
#include "plateforme/audio.h"
#include "plateforme/windows/encodeur_aac.h"
#include "support/attente.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

bool sousWine()
{
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

quint32 lire32(const QByteArray& o, qsizetype i)
{
  return (quint32(quint8(o[i])) << 24) | (quint32(quint8(o[i + 1])) << 16) | (quint32(quint8(o[i + 2])) << 8) |
         quint32(quint8(o[i + 3]));
}

// The first box at this path of an MPEG-4 file, with its 8-byte header (empty when absent). The
// sample description's children come after its own 8 bytes of version and count.
QByteArray boite(const QByteArray& o, const QList<QByteArray>& chemin)
{
  qsizetype debut = 0;
  qsizetype fin = o.size();
  QByteArray trouvee;
  for (const QByteArray& type : chemin) {
    trouvee.clear();
    for (qsizetype i = debut; i + 8 <= fin;) {
      const qsizetype taille = lire32(o, i);
      if (taille < 8 || i + taille > fin)
        return {};
      if (o.mid(i + 4, 4) == type) {
        trouvee = o.mid(i, taille);
        debut = i + 8 + (type == "stsd" ? 8 : 0);
        fin = i + taille;
        break;
      }
      i += taille;
    }
    if (trouvee.isEmpty())
      return {};
  }
  return trouvee;
}

// A tone of `secondes` at 440 Hz, 16-bit mono.
std::vector<qint16> ton(int frequence, double secondes)
{
  std::vector<qint16> echantillons(static_cast<std::size_t>(frequence * secondes));
  for (std::size_t i = 0; i < echantillons.size(); ++i)
    echantillons[i] = static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / frequence));
  return echantillons;
}

} // namespace

class TestAudioWindows : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The recorder offers AAC exactly where the encoder can be created: never under Wine, always
  // on Windows 10 and later (at 64 kbit/s or the lowest rate the encoder takes above it).
  void encodeurSelonLeSysteme()
  {
    QString raison;
    const int debit = EncodeurAac::debitPossible(44100, 1, 64000, &raison);
    qInfo().noquote() << "débit" << debit << raison;
    if (sousWine()) {
      QCOMPARE(debit, 0);
      QVERIFY(!raison.isEmpty());
    } else {
      QVERIFY2(debit >= 64000, qPrintable(raison));
    }
    const std::shared_ptr<EnregistreurAudio> enregistreur = PlateformeAudio::courante().creerEnregistreur();
    QCOMPARE(attendre(enregistreur->aacDisponible()), debit > 0);
  }

  // Where the encoder cannot be created, asking for AAC fails with a reason and leaves no file,
  // for the encoder and for the recorder; the caller then records WAV.
  void sansEncodeur()
  {
    if (!sousWine())
      QSKIP("ce système a un encodeur AAC");
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("instructions_pose_1.m4a"));
    try {
      EncodeurAac encodeur(chemin, 44100, 1, 64000);
      QFAIL("un encodeur AAC a été créé sous Wine");
    } catch (const ErreurAudio& erreur) {
      QVERIFY2(erreur.raison.startsWith(QStringLiteral("encodeur AAC indisponible : ")), qPrintable(erreur.raison));
    }
    QVERIFY(!QFile::exists(chemin));

    const std::shared_ptr<EnregistreurAudio> enregistreur = PlateformeAudio::courante().creerEnregistreur();
    ConfigurationEnregistrement aac;
    aac.encodeur = EncodeurAudio::AacLc;
    QVERIFY_THROWS_EXCEPTION(ErreurAudio, attendre(enregistreur->demarrer(chemin, aac)));
    QVERIFY(!QFile::exists(chemin));
    QCOMPARE(attendre(enregistreur->arreter()), std::nullopt);
  }

  // Three seconds written in pieces as the microphone gives them: an MPEG-4 file whose one track
  // is AAC (mp4a, MPEG-4 audio), mono, 44100 Hz, lasting three seconds.
  void fichierAac()
  {
    if (sousWine())
      QSKIP("pas d’encodeur AAC sous Wine");
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("instructions_pose_1.m4a"));
    {
      EncodeurAac encodeur(chemin, 44100, 1, 64000);
      const std::vector<qint16> echantillons = ton(44100, 3.0);
      const std::size_t morceau = 44100 / 4;
      for (std::size_t i = 0; i < echantillons.size(); i += morceau) {
        const std::size_t n = std::min(morceau, echantillons.size() - i);
        QVERIFY(encodeur.ecrire(reinterpret_cast<const char*>(echantillons.data() + i), n * sizeof(qint16)));
      }
      QVERIFY(encodeur.terminer());
    }
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QByteArray o = fichier.readAll();
    QCOMPARE(o.mid(4, 4), QByteArray("ftyp"));

    const QByteArray stsd = boite(o, {"moov", "trak", "mdia", "minf", "stbl", "stsd"});
    QVERIFY(stsd.size() > 16 + 36);
    QCOMPARE(stsd.mid(16 + 4, 4), QByteArray("mp4a"));
    const QByteArray entree = stsd.mid(16);
    QCOMPARE(int((quint8(entree[24]) << 8) | quint8(entree[25])), 1);  // channels
    QCOMPARE(lire32(entree, 32) >> 16, 44100u);                          // sample rate, 16.16
    QVERIFY(entree.contains(QByteArray("esds")));
    QVERIFY(entree.mid(entree.indexOf("esds")).contains(char(0x40))); // object type: MPEG-4 audio

    const QByteArray mdhd = boite(o, {"moov", "trak", "mdia", "mdhd"});
    QVERIFY(mdhd.size() >= 32);
    const bool v1 = mdhd[8] == 1;
    const quint32 echelle = lire32(mdhd, v1 ? 28 : 20);
    const quint64 duree = v1 ? (quint64(lire32(mdhd, 32)) << 32 | lire32(mdhd, 36)) : lire32(mdhd, 24);
    QVERIFY(echelle > 0);
    QVERIFY2(std::abs(double(duree) / echelle - 3.0) < 0.1, qPrintable(QString::number(double(duree) / echelle)));
  }
};

QTEST_GUILESS_MAIN(TestAudioWindows)
#include "audio_aac.moc"
