// The printing station with 100 elements: a copy tap ("+") and a typed consumption, each up to the
// repainted frame (the cards updated in place, layout and painting); and a reload, from the
// server's answer (the JSON text) to the painted frame.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "ecrans/production/impression.h"
#include "socle/services.h"
#include "socle/theme.h"

#include "cadre_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

namespace {

// variante reaches only the title and the designations; ids, quantities and machines are the same
// in every answer.
QByteArray _reponse(int variante)
{
  json::Ecrit elements = json::Ecrit::liste();
  // e % 4 sets both the quantity and the copies already printed: element 3 starts with 1 copy of
  // 4, while elements 0 to 2 start with none.
  for (int e = 0; e < 100; ++e) {
    json::Ecrit finitions = json::Ecrit::liste();
    finitions.ajouter(e % 2 ? "oeillets" : "lamination");
    json::Ecrit element = json::Ecrit::objet(
        {{"id", 1000 + e},
         {"designation", QStringLiteral("Élément %1 v%2").arg(e).arg(variante)},
         {"largeur_cm", 100 + e},
         {"hauteur_cm", 80},
         {"quantite", 1 + e % 4},
         {"exemplaires_imprimes", e % 4 == 3 ? 1 : 0},
         {"besoin_matiere", 1.2 + e % 5},
         {"machine", 1 + e % 2},
         {"machine_detail",
          json::Ecrit::objet({{"id", 1 + e % 2}, {"nom_court", e % 2 ? "Latex" : "Solvant"}})},
         {"matiere_detail", json::Ecrit::objet({{"id", 1 + e % 5},
                                                {"designation", QStringLiteral("Bâche %1").arg(e % 5)},
                                                {"unite", "ml"},
                                                {"stock", 100}})},
         {"finitions", finitions},
         {"fichier", QStringLiteral("element_%1.pdf").arg(e)}});
    // Ten elements (9, 19, up to 99) also carry a print time and a consumption; the others lack
    // both keys altogether.
    if (e % 10 == 9) {
      element.inserer(QStringLiteral("imprime_le"), json::Ecrit("2026-12-19T09:00:00+01:00"));
      element.inserer(QStringLiteral("consommation"), json::Ecrit(2.5));
    }
    elements.ajouter(element);
  }
  json::Ecrit actions = json::Ecrit::liste();
  actions.ajouter(json::Ecrit::objet({{"code", "terminer_impression"},
                                      {"libelle", "Terminer l’impression"},
                                      {"style", "primaire"},
                                      {"champs", json::Ecrit::liste()},
                                      {"blocages", json::Ecrit::liste()}}));
  const json::Ecrit t =
      json::Ecrit::objet({{"id", 1},
                          {"reference", "TZ-1"},
                          {"titre", QStringLiteral("Campagne nationale v%1").arg(variante)},
                          {"client", json::Ecrit::objet({{"id", 1}, {"nom", "Banque Atlas"}})},
                          {"statut", "impression"},
                          {"statut_libelle", "Impression"},
                          {"numero_etape", 9},
                          {"elements", elements},
                          {"actions", actions}});
  return t.enTexte();
}

// Member order matters: tenzal is built on client, and destruction runs in reverse, so the window
// and the screen it owns go before tenzal and client.
struct Station {
  ClientApi client{QStringLiteral("http://127.0.0.1:9")};
  Tenzal tenzal{client};
  QWidget fenetre;
  EcranImpression* ecran = nullptr;

  // services() is filled before the screen is created, and variant 0 is shown so that every
  // benchmark starts from a filled station.
  Station()
  {
    services() = Services{nullptr, &tenzal, nullptr};
    auto* colonne = new QVBoxLayout(&fenetre);
    colonne->setContentsMargins(0, 0, 0, 0);
    ecran = new EcranImpression(1, &fenetre);
    colonne->addWidget(ecran);
    fenetre.resize(1280, 800);
    fenetre.show();
    ecran->_afficher(Travail::json(json::Document::analyser(_reponse(0)).racine()));
    cadre::auRepos();
  }
  // The destructor's body runs before the members are destroyed, so services() no longer points to
  // tenzal when tenzal goes.
  ~Station() { services() = Services{}; }
  // Each iteration's action up to the frame, timed.
  void mesurer(benchmark::State& etat, const std::function<void()>& action)
  {
    // One Temps gathers all the iterations of a call. A failed measure ends the loop, but what was
    // noted is still published.
    Temps temps;
    for (auto _ : etat) {
      const bool ok = cadre::mesurer(etat, temps, fenetre, ecran, action);
      cadre::auRepos();
      if (!ok)
        break;
    }
    temps.publier(etat);
  }
};

void BM_TapPlusJusquAuCadrePeint(benchmark::State& etat)
{
  Station s;
  // ++n % 3 gives 1, 2, 0, 1 and so on, so the count changes at every tap. Element 1001 has
  // quantity 2 and starts at 0, so these values stay within its range and the first tap is already
  // a change.
  qint64 n = 0;
  // The same element each time: its timer starts again and never sends meanwhile.
  s.mesurer(etat, [&] { s.ecran->_compter(1001, ++n % 3); });
}
BENCHMARK(BM_TapPlusJusquAuCadrePeint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ConsommationSaisieJusquAuCadrePeint(benchmark::State& etat)
{
  Station s;
  // The typed value goes from 1.5 to 4.5 in steps of 0.5, then back to 1.5 at the eighth
  // iteration: two successive entries always differ. Element 1002 has no consumption in the
  // answer, so the first entry is new as well.
  int i = 0;
  s.mesurer(etat, [&] { s.ecran->_consommer(1002, 1.5 + (i++ % 7) * 0.5); });
}
BENCHMARK(BM_ConsommationSaisieJusquAuCadrePeint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_RechargementJusquAuCadrePeint(benchmark::State& etat)
{
  Station s;
  // Variants 1 and 2 are used because the station already shows variant 0; the first reload
  // therefore changes the texts too, and the alternation keeps that true afterwards.
  const QByteArray reponses[] = {_reponse(1), _reponse(2)};
  int i = 0;
  s.mesurer(etat, [&] {
    // Parsing is inside the action, so it counts in the measure; d must live until _afficher
    // returns.
    const json::Document d = json::Document::analyser(reponses[i++ % 2]);
    s.ecran->_afficher(Travail::json(d.racine()));
  });
}
BENCHMARK(BM_RechargementJusquAuCadrePeint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

} // namespace

int main(int argc, char** argv)
{
  // Set before QApplication is constructed, since that is when Qt chooses its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  // Initialize reads the benchmark library's own flags, such as a filter, from the arguments, so
  // it comes before the run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
