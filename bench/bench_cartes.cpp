// The work-order form's element cards: what one keystroke in a width costs with 50 drafts on
// screen. `CalculerEtActualiser` times the recompute that the form runs once per event-loop turn
// (the distribution and needs over every draft, then the update in place of every card);
// `AvecDisposition` goes on to the painted frame (every posted event, layout and paint); `CalculerSeul`
// is the computation without the cards.
#include "cadre_bench.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "socle/theme.h"
#include "widgets/champs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace formulaire;

// Three printed material types and one that is not, 10 rolls each; two plate types of 4 formats;
// four machines; five suppliers.
References references()
{
  References r;
  const double laizes[] = {105, 122, 137, 152, 160, 180, 200, 250, 310, 320};
  const QString noms[] = {QStringLiteral("Bâche"), QStringLiteral("Vinyle"), QStringLiteral("Papier"),
                          QStringLiteral("Magnétique")};
  qint64 id = 1;
  for (qint64 type = 1; type <= 4; ++type)
    for (const double l : laizes) {
      ArticleStock a;
      a.id = id++;
      a.type = type;
      a.type_nom = noms[type - 1];
      a.designation = QStringLiteral("%1 %2").arg(a.type_nom).arg(l);
      a.unite = QStringLiteral("m");
      a.forme = type == 3 ? QStringLiteral("metre") : QStringLiteral("rouleau");
      a.imprimable = type != 4;
      a.laize_cm = l;
      a.stock = 20 + double(id % 7) * 15;
      a.cout_unitaire = 4.5;
      r.articles.append(a);
    }
  const double formats[][2] = {{305, 205}, {250, 125}, {300, 200}, {244, 122}};
  for (qint64 type = 10; type <= 11; ++type)
    for (const auto& f : formats) {
      ArticleStock a;
      a.id = id++;
      a.type = type;
      a.type_nom = type == 10 ? QStringLiteral("Dibond") : QStringLiteral("PVC");
      a.designation = QStringLiteral("%1 %2 × %3").arg(a.type_nom).arg(f[0]).arg(f[1]);
      a.unite = QStringLiteral("plaques");
      a.forme = QStringLiteral("plaque");
      a.largeur_cm = f[0];
      a.hauteur_cm = f[1];
      a.epaisseur_mm = 3;
      a.stock = 40;
      r.articles.append(a);
    }
  const double maxima[] = {137, 160, 250, 320};
  for (qint64 i = 1; i <= 4; ++i) {
    Machine m;
    m.id = i;
    m.nom = m.nom_court = QStringLiteral("Machine %1").arg(i);
    m.laize_max_cm = maxima[i - 1];
    m.vitesse_m2_h = 15.0 * double(i);
    r.machines.append(m);
  }
  for (qint64 i = 1; i <= 5; ++i) {
    Fournisseur f;
    f.id = i;
    f.nom = QStringLiteral("Fournisseur %1").arg(i);
    r.fournisseurs.append(f);
  }
  return r;
}

Brouillons brouillons(int n)
{
  Brouillons liste;
  for (int i = 0; i < n; ++i) {
    auto b = std::make_shared<Brouillon>();
    b->designation = QStringLiteral("Élément %1").arg(i + 1);
    b->largeur = QString::number(60 + (i * 37) % 280);
    b->hauteur = QString::number(40 + (i * 53) % 300);
    b->quantite = QString::number(1 + i % 12);
    b->typeMatiere = 1 + i % 4;
    if (i % 5 == 0) {
      b->typePlaque = 10 + (i / 5) % 2;
      b->epaisseurPlaque = 3;
      b->finitions.append(QStringLiteral("contrecollage"));
    }
    if (i % 7 == 0) {
      b->machine = 1 + i % 4;
      b->machineImposee = true;
    }
    if (i % 9 == 0) {
      b->sousTraitee = true;
      b->sousTraitant = 2;
      b->coutSousTraitance = QStringLiteral("120");
    }
    b->finitions.append(QStringLiteral("oeillets"));
    liste.push_back(b);
  }
  return liste;
}

struct Banc {
  References r = references();
  Droits d;
  Brouillons liste = brouillons(50);
  QScrollArea fenetre;
  ListeCartes* cartes = new ListeCartes;
  QLineEdit* largeur = nullptr;

  Banc()
  {
    d.demande = true;
    d.couts = true;
    fenetre.setWidgetResizable(true);
    fenetre.setWidget(cartes);
    fenetre.resize(1040, 800);
    fenetre.show();
    recalculer();
    QApplication::processEvents();
    largeur = cartes->carte(liste[0].get())->findChild<ChampTexte*>(QStringLiteral("largeur"))->ligne();
  }

  void recalculer()
  {
    calculer(r, liste, false, d, nullptr);
    cartes->actualiser(liste, [this](const Brouillon&) {
      EntreesCarte e;
      e.references = &r;
      e.modifiable = true;
      e.voirCouts = true;
      return e;
    });
  }

  // A width typed into the first card: two values in turn, the second one wider than most rolls.
  void taper(std::int64_t i) { largeur->setText(i % 2 ? QStringLiteral("315") : QStringLiteral("120")); }
};

void BM_CalculerEtActualiser(benchmark::State& etat)
{
  Banc banc;
  std::int64_t i = 0;
  for (auto _ : etat) {
    banc.taper(i++);
    banc.recalculer();
  }
  etat.counters["cartes"] = banc.cartes->nombre();
}
BENCHMARK(BM_CalculerEtActualiser)->Unit(benchmark::kMillisecond);

void BM_AvecDisposition(benchmark::State& etat)
{
  Banc banc;
  cadre::auRepos();
  Temps temps;
  std::int64_t i = 0;
  for (auto _ : etat) {
    const bool ok = cadre::mesurer(etat, temps, banc.fenetre, banc.cartes, [&] {
      banc.taper(i++);
      banc.recalculer();
    });
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_AvecDisposition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The computation alone, for reference.
void BM_CalculerSeul(benchmark::State& etat)
{
  Banc banc;
  for (auto _ : etat)
    calculer(banc.r, banc.liste, false, banc.d, nullptr);
}
BENCHMARK(BM_CalculerSeul)->Unit(benchmark::kMillisecond);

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
