// The tasks tab and the dashboard with 1 000 jobs, data replaced in place as after a reload:
// from the answer's data to the painted frame, the scroll position checked after each update.
// Twice each: the same answer again, and answers that alternate with a few jobs changed, one gone,
// one new and two swapped.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/production/tableau_de_bord.h"
#include "ecrans/production/taches.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "temps_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

// `variante` 1: ten titles changed, the 500th job gone, a new one at the end, the first two swapped.
json::Ecrit travaux(int n, int debut, int variante = 0)
{
  // Rows come from a list of indices, not straight from the loop: id, reference and title derive
  // from the index, so a job that moves keeps its identity, as it would after a real reload.
  json::Ecrit l = json::Ecrit::liste();
  std::vector<int> ordre;
  for (int i = 0; i < n; ++i)
    if (variante == 0 || i != 500)
      ordre.push_back(i);
  if (variante == 1) {
    // Index n lies past the first answer's range, so its id is new: with n = 1000 and debut =
    // 20000 it is 21000. Index 500 is left out, so the total stays at 1000.
    ordre.push_back(n);
    std::swap(ordre[0], ordre[1]);
  }
  // In variant 1 the titles of indices 7, 107, up to 907 change, ten in all for n = 1000; the
  // other fields depend on the index alone.
  for (int i : ordre)
    l.ajouter(json::Ecrit::objet(
        {{"id", debut + i},
         {"reference", QStringLiteral("TZ-%1").arg(debut + i)},
         {"titre", variante == 1 && i % 100 == 7 ? QStringLiteral("Bâche corrigée %1").arg(i)
                                                 : QStringLiteral("Bâche chantier %1").arg(i)},
         {"client", "Boulangerie Azur"},
         {"statut", "impression"},
         {"statut_libelle", "Impression"},
         {"numero_etape", 6},
         {"date_livraison", "2027-02-10T00:00:00+01:00"},
         {"en_retard", i % 7 == 0}}));
  return l;
}

// The data is written to text and parsed back, so the models are filled through the same json
// reading as an answer. All jobs sit in one group and the other three stay empty.
Taches taches(int n, int variante = 0)
{
  const json::Document d =
      json::Document::analyser(json::Ecrit::objet({{"a_faire", travaux(n, 20000, variante)},
                                                   {"en_cours", json::Ecrit::liste()},
                                                   {"fait", json::Ecrit::liste()},
                                                   {"conges_a_approuver", json::Ecrit::liste()}})
                                   .enTexte());
  return Taches::json(d.racine());
}

TableauDeBord tableauDe(int n, int variante = 0)
{
  // Variant 1 also raises the indicator, from 1000 to 1001, although the list still holds 1000
  // jobs.
  const json::Document d = json::Document::analyser(
      json::Ecrit::objet({{"indicateurs", json::Ecrit::objet({{"en_cours", n + variante}})},
                          {"prioritaires", travaux(n, 40000, variante)}})
          .enTexte());
  return TableauDeBord::json(d.racine());
}

// Publishes a Tenzal through the global services() for as long as it lives, and clears the global
// on destruction so no pointer to a dead member stays behind. `client` must stay declared before
// `tenzal`, which is built from it.
struct Monde {
  ClientApi client{QStringLiteral("http://127.0.0.1:9")};
  Tenzal tenzal{client};
  Monde() { services() = Services{nullptr, &tenzal, nullptr}; }
  ~Monde() { services() = Services{}; }
};

// `suite` must not be empty, and the screen's loader must really be a Chargeur<Donnees>: the
// static_cast below checks nothing at run time.
template <typename Ecran, typename Donnees>
void mesurer(benchmark::State& etat, const std::vector<Donnees>& suite)
{
  const Donnees& donnees = suite.front();
  // Declared before the window so that it is destroyed after it: the screen can still reach the
  // services while it is torn down.
  Monde monde;
  QWidget fenetre;
  fenetre.resize(1280, 800);
  auto* e = new Ecran(&fenetre);
  e->resize(1280, 800);
  fenetre.show();
  cadre::auRepos();
  auto* chargeur = static_cast<Chargeur<Donnees>*>(e->chargeur());
  chargeur->remplacer(donnees);
  if (!cadre::peindre(etat, fenetre, e->defilement()))
    return;
  // Half way down, a jump in either direction can show.
  e->defilement()->verticalScrollBar()->setValue(e->defilement()->verticalScrollBar()->maximum() / 2);
  const int position = e->defilement()->verticalScrollBar()->value();
  Temps temps;
  int perdues = 0;
  std::size_t i = 0;
  for (auto _ : etat) {
    // The first answer is already displayed, so the index moves first: with two answers the order
    // is 1, 0, 1, 0; with one it is always 0.
    const Donnees& suivantes = suite[++i % suite.size()];
    QElapsedTimer chrono;
    chrono.start();
    chargeur->remplacer(suivantes);
    const bool ok = cadre::peindre(etat, fenetre, e->defilement());
    temps.noter(etat, chrono);
    if (e->defilement()->verticalScrollBar()->value() != position)
      ++perdues;
    if (!ok)
      break;
  }
  temps.publier(etat);
  etat.counters["position_perdue"] = perdues;
  // At position 0 the check on the kept position would prove nothing.
  if (position == 0)
    etat.SkipWithError("rien à faire défiler");
}

_DonneesTaches donneesTaches(int variante)
{
  _DonneesTaches d;
  d.taches = taches(1000, variante);
  return d;
}

_DonneesTableau donneesTableau(int variante)
{
  _DonneesTableau d;
  d.tableau = tableauDe(1000, variante);
  return d;
}

void BM_Taches1000(benchmark::State& etat)
{
  mesurer<EcranTaches>(etat, std::vector{donneesTaches(0)});
}
BENCHMARK(BM_Taches1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_Taches1000Changes(benchmark::State& etat)
{
  mesurer<EcranTaches>(etat, std::vector{donneesTaches(0), donneesTaches(1)});
}
// An even count shows each of the two answers 50 times.
BENCHMARK(BM_Taches1000Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_TableauDeBord1000(benchmark::State& etat)
{
  mesurer<EcranTableauDeBord>(etat, std::vector{donneesTableau(0)});
}
BENCHMARK(BM_TableauDeBord1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_TableauDeBord1000Changes(benchmark::State& etat)
{
  mesurer<EcranTableauDeBord>(etat, std::vector{donneesTableau(0), donneesTableau(1)});
}
BENCHMARK(BM_TableauDeBord1000Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
  // Qt picks its platform plugin when the application object is built, so this must come first.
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
