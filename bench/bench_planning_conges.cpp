// The leave planning of one month: 80 people in 8 roles with 150 leaves, from the server's answer
// to the painted grid. `ReponseAGrillePeinte` reads the answer, builds the grid (the cells of every
// person and day), lays it out and paints what a 1280 × 800 window shows of it, the first frame;
// `GrilleEntierePeinte` paints the whole grid (about 3000 px tall) in a window that holds it;
// `LectureSeule` is the reading alone, the floor of the same path.
#include "api/json.h"
#include "cadre_bench.h"
#include "ecrans/conges/planning_conges.h"
#include "socle/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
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

// The grid in a scrolled page of a window 800 px tall (its first frame) or as tall as the whole
// grid, each iteration up to the painted frame.
void peindre(benchmark::State& etat, bool entiere)
{
  const QByteArray texte = reponse();
  QWidget fenetre;
  fenetre.resize(1280, entiere ? 3300 : 800);
  fenetre.setProperty("modeBureau", true);
  auto* colonne = new QVBoxLayout(&fenetre);
  colonne->setContentsMargins(0, 0, 0, 0);
  auto* page = new QScrollArea(&fenetre);
  page->setWidgetResizable(true);
  colonne->addWidget(page);
  fenetre.show();
  cadre::auRepos();
  Temps temps;
  for (auto _ : etat) {
    GrillePlanning* grille = nullptr;
    const bool ok = cadre::mesurer(etat, temps, fenetre, page, [&] {
      const json::Document document = json::Document::analyser(texte);
      const PlanningConges planning = PlanningConges::json(document.racine());
      grille = new GrillePlanning(planning, &fenetre);
      page->setWidget(grille);
    });
    if (ok && entiere && grille->height() > page->viewport()->height()) {
      etat.SkipWithError("la grille dépasse la fenêtre");
      break;
    }
    delete page->takeWidget();
    cadre::auRepos();
    if (!ok)
      break;
  }
  temps.publier(etat);
}

void BM_ReponseAGrillePeinte(benchmark::State& etat)
{
  peindre(etat, false);
}
BENCHMARK(BM_ReponseAGrillePeinte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_GrilleEntierePeinte(benchmark::State& etat)
{
  peindre(etat, true);
}
BENCHMARK(BM_GrilleEntierePeinte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
