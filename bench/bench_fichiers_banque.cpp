// A file bank of 40 photos of 2400 × 1800 px, as the picker sends them. `Decoder*` time decoding one
// picture at the size it is shown (a 96 px thumbnail, the full-screen page, the 1200 px cap)
// against the full decode as the floor; `BanqueALEcran` times showing the whole bank from the
// cache and reports the memory it holds: the cached bytes plus every decoded picture.
#include "socle/theme.h"
#include "widgets/fichiers_banque.h"
#include "widgets/image_protegee.h"

#include "cadre_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int nombrePhotos = 40;

// A picture with what a photo has: gradients, edges, fine texture; JPEG at quality 82.
QByteArray photo(int graine, int bruit)
{
  QImage image(2400, 1800, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 2400, 1800);
  g.setColorAt(0, QColor::fromHsv((graine * 37) % 360, 120, 220));
  g.setColorAt(1, QColor::fromHsv((graine * 37 + 120) % 360, 200, 60));
  p.fillRect(image.rect(), g);
  QRandomGenerator hasard(static_cast<quint32>(graine));
  for (int i = 0; i < 400; ++i) {
    p.setPen(QPen(QColor::fromRgb(hasard.generate()), 1 + hasard.bounded(12)));
    p.drawLine(hasard.bounded(2400), hasard.bounded(1800), hasard.bounded(2400), hasard.bounded(1800));
  }
  p.end();
  // Sensor-like noise.
  for (int y = 0; y < image.height(); ++y) {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int n = static_cast<int>(hasard.bounded(2 * bruit + 1)) - bruit;
      const QRgb c = ligne[x];
      ligne[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                      std::clamp(qBlue(c) + n, 0, 255));
    }
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG", 82);
  return octets;
}

// The bank's photos, with a strong sensor noise (about 1.4 MB each, a pessimistic case).
const std::vector<QByteArray>& photos()
{
  static const std::vector<QByteArray> liste = [] {
    std::vector<QByteArray> r;
    for (int i = 0; i < nombrePhotos; ++i)
      r.push_back(photo(i, 8));
    return r;
  }();
  return liste;
}

// One photo by noise: 8 as above, 0 for a clean picture (a smaller file, as most phones give).
const QByteArray& photoBruit(int bruit)
{
  static const QByteArray nette = photo(100, 0);
  return bruit == 0 ? nette : photos()[0];
}

double p99(const std::vector<double>& v)
{
  std::vector<double> tri = v;
  std::sort(tri.begin(), tri.end());
  return tri.empty() ? 0 : tri[std::min(tri.size() - 1, static_cast<std::size_t>(0.99 * double(tri.size())))];
}

void decoder(benchmark::State& etat, QSize boite, Ajustement ajustement)
{
  const QByteArray& octets = photoBruit(static_cast<int>(etat.range(0)));
  QSize taille;
  for (auto _ : etat) {
    const QImage image = ImageProtegee::decoder(octets, ImageProtegee::largeurDecodage, boite, ajustement);
    taille = image.size();
    benchmark::DoNotOptimize(image.constBits());
  }
  etat.counters["largeur"] = taille.width();
  etat.counters["hauteur"] = taille.height();
  etat.counters["Ko"] = octets.size() / 1024.0;
}

void BM_DecoderVignette(benchmark::State& etat)
{
  decoder(etat, {96, 96}, Ajustement::couvrir);
}
void BM_DecoderPleinEcran(benchmark::State& etat)
{
  decoder(etat, {1280, 740}, Ajustement::contenir);
}
void BM_Decoder1200(benchmark::State& etat)
{
  decoder(etat, {}, Ajustement::contenir);
}

// The floor: the whole picture decoded at its own size.
void BM_DecodageComplet(benchmark::State& etat)
{
  const QByteArray& octets = photoBruit(static_cast<int>(etat.range(0)));
  for (auto _ : etat) {
    QImage image = QImage::fromData(octets);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_BanqueALEcran(benchmark::State& etat)
{
  QList<FichierVehicule> fichiers;
  for (int i = 0; i < nombrePhotos; ++i) {
    FichierVehicule f;
    f.id = 1 + i;
    f.type = QStringLiteral("photo");
    f.nom_fichier = QStringLiteral("photo_%1.jpg").arg(i + 1);
    f.est_image = true;
    f.url = QStringLiteral("medias/banc/%1.jpg").arg(i + 1);
    fichiers << f;
  }
  double memoire = 0;
  Temps temps;
  for (auto _ : etat) {
    ImageProtegee::viderCache();
    for (int i = 0; i < nombrePhotos; ++i)
      ImageProtegee::memoriser(fichiers[i].url, photos()[static_cast<std::size_t>(i)]);
    QWidget fenetre;
    fenetre.resize(1280, 800);
    auto* colonne = new QVBoxLayout(&fenetre);
    fenetre.show();
    cadre::auRepos();

    QElapsedTimer chrono;
    chrono.start();
    auto* section = new SectionFichiersBanque(fichiers, true, QStringLiteral("Banc"), QStringLiteral("Photo"),
                                              OperationsBanqueAny{}, &fenetre);
    colonne->addWidget(section);
    // Until every thumbnail is decoded and drawn.
    for (;;) {
      QApplication::processEvents();
      bool enCours = false;
      for (ImageProtegee* v : section->vignettes())
        enCours = enCours || v->decodageEnCours();
      if (!enCours)
        break;
      QThread::yieldCurrentThread();
    }
    const bool ok = cadre::peindre(etat, fenetre, section);
    temps.noter(etat, chrono);
    if (!ok)
      break;

    qint64 octets = ImageProtegee::octetsEnCache();
    for (ImageProtegee* v : section->vignettes())
      octets += v->image().sizeInBytes();
    memoire = double(octets) / (1024.0 * 1024.0);
  }
  temps.publier(etat);
  etat.counters["Mo_cache_et_images"] = memoire;
  etat.counters["Mo_cache"] = double(ImageProtegee::octetsEnCache()) / (1024.0 * 1024.0);
}

BENCHMARK(BM_DecoderVignette)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", p99);
BENCHMARK(BM_DecoderPleinEcran)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", p99);
BENCHMARK(BM_Decoder1200)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", p99);
BENCHMARK(BM_DecodageComplet)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p99", p99);
BENCHMARK(BM_BanqueALEcran)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  photoBruit(0); // made once, before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
