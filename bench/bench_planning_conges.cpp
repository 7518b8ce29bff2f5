// The leave planning of one month: 80 people in 8 roles with 150 leaves, from the server's answer
// to the painted grid. `ReponseAGrillePeinte` reads the answer, builds the grid (the cells of every
// person and day), lays it out and paints what a 1240 × 800 window shows of it, the first frame;
// `GrilleEntierePeinte` paints the whole grid (about 3000 px tall) instead; `LectureSeule` is the
// reading alone, the floor of the same path.
#include "api/json.h"
#include "socle/theme.h"
#include "ecrans/conges/planning_conges.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QByteArray reponse()
{
  json::Ecrit jours = json::Ecrit::liste();
  const QDate premier(2026, 3, 1);
  for (int j = 0; j < premier.daysInMonth(); ++j) {
    const QDate d = premier.addDays(j);
    const bool ferie = d.day() == 20;
    jours.ajouter(json::Ecrit::objet({{"date", d.toString(Qt::ISODate)},
                                      {"ferie", ferie ? "Fête de l’indépendance" : ""},
                                      {"travaille", d.dayOfWeek() != 7 && !ferie}}));
  }
  json::Ecrit personnes = json::Ecrit::liste();
  for (int i = 0; i < 80; ++i)
    personnes.ajouter(json::Ecrit::objet({{"id", 1000 + i},
                                          {"nom", QStringLiteral("Personne numéro %1").arg(i)},
                                          {"initiales", "PN"},
                                          {"role", "poseur"},
                                          {"role_nom", QStringLiteral("Rôle %1").arg(i / 10)}}));
  json::Ecrit conges = json::Ecrit::liste();
  for (int k = 0; k < 150; ++k) {
    const int personne = (k * 37) % 80;
    const QDate debut = premier.addDays((k * 11) % 28);
    const QDate fin = debut.addDays(k % 4);
    conges.ajouter(json::Ecrit::objet(
        {{"id", 5000 + k},
         {"personne", json::Ecrit::objet({{"id", 1000 + personne},
                                          {"nom", QStringLiteral("Personne numéro %1").arg(personne)}})},
         {"type", "conge_paye"},
         {"type_libelle", "Congé payé"},
         {"debut", debut.toString(Qt::ISODate)},
         {"fin", fin.toString(Qt::ISODate)},
         {"debut_apres_midi", k % 3 == 0},
         {"fin_midi", k % 5 == 0},
         {"periode", QStringLiteral("du %1 au %2 mars").arg(debut.day()).arg(fin.day())},
         {"jours", 2.5},
         {"statut", k % 4 == 0 ? "en_attente" : "approuve"}}));
  }
  return json::Ecrit::objet(
             {{"du", "2026-03-01"}, {"jours", jours}, {"personnes", personnes}, {"conges", conges}})
      .enTexte();
}

void peindre(benchmark::State& etat, bool entiere)
{
  const QByteArray texte = reponse();
  QWidget fenetre;
  fenetre.resize(1280, 3200);
  fenetre.setProperty("modeBureau", true);
  auto* colonne = new QVBoxLayout(&fenetre);
  fenetre.show();
  QImage image(1240, entiere ? 3200 : 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : etat) {
    const json::Document document = json::Document::analyser(texte);
    const PlanningConges planning = PlanningConges::json(document.racine());
    auto* grille = new GrillePlanning(planning, &fenetre);
    colonne->addWidget(grille);
    colonne->activate();
    grille->resize(grille->sizeHint().expandedTo(QSize(1240, grille->sizeHint().height())));
    {
      QPainter p(&image);
      grille->render(&p, QPoint(), QRegion(0, 0, image.width(), image.height()));
    }
    benchmark::DoNotOptimize(image.constBits());
    etat.PauseTiming();
    delete grille;
    etat.ResumeTiming();
  }
}
void BM_ReponseAGrillePeinte(benchmark::State& etat)
{
  peindre(etat, false);
}

void BM_GrilleEntierePeinte(benchmark::State& etat)
{
  peindre(etat, true);
}
BENCHMARK(BM_GrilleEntierePeinte)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReponseAGrillePeinte)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) {
      std::vector<double> t = v;
      std::sort(t.begin(), t.end());
      return t[static_cast<std::size_t>(0.99 * static_cast<double>(t.size() - 1))];
    });

void BM_LectureSeule(benchmark::State& etat)
{
  const QByteArray texte = reponse();
  for (auto _ : etat) {
    const json::Document document = json::Document::analyser(texte);
    const PlanningConges planning = PlanningConges::json(document.racine());
    benchmark::DoNotOptimize(planning.conges.size());
  }
}
BENCHMARK(BM_LectureSeule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
