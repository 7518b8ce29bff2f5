// The installation photos: writing again a 12-megapixel camera photo (4000 × 3000 JPEG) within
// 2400 × 2400 as JPEG of quality 82, the work done off the UI thread for each file picked; and,
// as the floor, decoding the same photo alone. A large PNG screenshot brought down too.
#include "plateforme/photos.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

// A photo-like picture: gradients and fine detail, so that the JPEG is as heavy as a real one.
QByteArray photo(QSize taille, const char* format)
{
  QImage image(taille, QImage::Format_RGB32);
  quint32 graine = 12345;
  for (int y = 0; y < taille.height(); ++y) {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < taille.width(); ++x) {
      graine = graine * 1664525u + 1013904223u;
      const int bruit = static_cast<int>(graine >> 28);
      ligne[x] = qRgb((x * 255 / taille.width() + bruit) & 255, (y * 255 / taille.height() + bruit) & 255,
                      ((x ^ y) & 63) + 96);
    }
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QImageWriter ecrivain(&tampon, format);
  ecrivain.setQuality(92);
  ecrivain.write(image);
  return octets;
}

const QByteArray& photo12Mpx()
{
  static const QByteArray octets = photo({4000, 3000}, "jpeg");
  return octets;
}

void Reencoder12Mpx(benchmark::State& etat)
{
  const QByteArray& source = photo12Mpx();
  std::size_t sortie = 0;
  for (auto _ : etat) {
    const std::optional<QByteArray> r = photos::reencoder(source, false);
    sortie = r ? static_cast<std::size_t>(r->size()) : 0;
    benchmark::DoNotOptimize(sortie);
  }
  etat.counters["entree_ko"] = static_cast<double>(source.size()) / 1024;
  etat.counters["sortie_ko"] = static_cast<double>(sortie) / 1024;
}
BENCHMARK(Reencoder12Mpx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: decoding the full photo, nothing else.
void DecoderSeul12Mpx(benchmark::State& etat)
{
  const QByteArray& source = photo12Mpx();
  for (auto _ : etat) {
    QImage image = QImage::fromData(source);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(DecoderSeul12Mpx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ReencoderPng(benchmark::State& etat)
{
  static const QByteArray source = photo({3840, 2160}, "png");
  std::size_t sortie = 0;
  for (auto _ : etat) {
    const std::optional<QByteArray> r = photos::reencoder(source, true);
    sortie = r ? static_cast<std::size_t>(r->size()) : 0;
    benchmark::DoNotOptimize(sortie);
  }
  etat.counters["entree_ko"] = static_cast<double>(source.size()) / 1024;
  etat.counters["sortie_ko"] = static_cast<double>(sortie) / 1024;
}
BENCHMARK(ReencoderPng)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
