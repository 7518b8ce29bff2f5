// The delivery-note form of a job split in 200 points of sale, half of them already on notes: from
// a click on one point's box to the updated form (the ticks, "Tout cocher"), events processed and
// the form painted. The floor is the same click on a lone check box in the same window.
#include "cadre_bench.h"
#include "socle/theme.h"
#include "widgets/bons_livraison.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

Travail travail()
{
  Travail t;
  t.id = 1;
  t.reference = QStringLiteral("TZ-1");
  t.titre = QStringLiteral("Habillage de 200 magasins");
  t.statut = QStringLiteral("livraison_pose");
  t.par_point_de_vente = true;
  t.client.nom = QStringLiteral("Magasins Généraux SA");
  for (int i = 0; i < 200; ++i) {
    PointDeVente p;
    p.id = 1000 + i;
    p.nom = QStringLiteral("Magasin %1").arg(i + 1);
    t.points_de_vente << p;
    for (int j = 0; j < 3; ++j) {
      ElementTravail e;
      e.id = 10000 + i * 3 + j;
      e.designation = QStringLiteral("Élément %1").arg(j + 1);
      e.point_de_vente = p.id;
      t.elements << e;
    }
  }
  for (int n = 0; n < 10; ++n) {
    BonLivraison b;
    b.id = 500 + n;
    b.numero = QStringLiteral("BL-2026-%1").arg(100 + n);
    for (int i = n * 10; i < n * 10 + 10; ++i)
      b.points_de_vente << 1000 + i;
    t.bons_livraison << b;
  }
  return t;
}

// Each click on a box the user sees (brought into view first, untimed), up to the frame.
void cliquer(benchmark::State& etat, QWidget& fenetre, const QList<QCheckBox*>& cases,
             const std::function<bool()>& change)
{
  Temps temps;
  int n = 0;
  for (auto _ : etat) {
    QCheckBox* boite = cases[(n * 37) % cases.size()];
    cadre::amenerEnVue(boite);
    cadre::auRepos();
    const bool ok = cadre::mesurer(etat, temps, fenetre, boite, [boite] { boite->click(); });
    if (!ok)
      break;
    if (change && !change()) {
      etat.SkipWithError("formulaire inchangé");
      break;
    }
    ++n;
  }
  temps.publier(etat);
}

void BM_CocherUnPoint(benchmark::State& etat)
{
  QWidget fenetre;
  fenetre.resize(560, 900);
  auto* c = new QVBoxLayout(&fenetre);
  auto* f = new FormulaireBonLivraison(travail(), std::nullopt, &fenetre);
  c->addWidget(f);
  fenetre.show();
  cadre::auRepos();
  const QList<QCheckBox*> cases = f->findChildren<QCheckBox*>(QStringLiteral("casePoint"));
  if (cases.size() != 200 || !f->boutonTout()) {
    etat.SkipWithError("points introuvables");
    return;
  }
  qsizetype avant = f->points().size();
  cliquer(etat, fenetre, cases, [&] {
    const qsizetype apres = f->points().size();
    const bool change = apres != avant;
    avant = apres;
    return change;
  });
}
BENCHMARK(BM_CocherUnPoint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PlancherUneCase(benchmark::State& etat)
{
  QWidget fenetre;
  fenetre.resize(560, 900);
  auto* c = new QVBoxLayout(&fenetre);
  auto* boite = new QCheckBox(QStringLiteral("Magasin 1"), &fenetre);
  c->addWidget(boite);
  c->addStretch(1);
  fenetre.show();
  cadre::auRepos();
  cliquer(etat, fenetre, {boite}, {});
}
BENCHMARK(BM_PlancherUneCase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
