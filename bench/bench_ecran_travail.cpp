// The job screen: a reload of a large job, from the server's answer (the JSON text) to the
// painted frame: reading the job, updating the blocks in place, laying out and painting.
// 200 elements over 20 points of sale, 300 history events.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/travaux/ecran_travail.h"
#include "socle/services.h"
#include "socle/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

namespace {

// Only the job title and the element designations carry variante, and every id stays the same. Two
// answers thus describe the same job with other texts, "Élément 5 v0" against "Élément 5 v1", so
// passing from one to the other changes elements without adding or removing one.
QByteArray _reponse(int variante)
{
  json::Ecrit points = json::Ecrit::liste();
  for (int p = 0; p < 20; ++p)
    points.ajouter(json::Ecrit::objet({{"id", 100 + p},
                                       {"nom", QStringLiteral("Agence %1").arg(p)},
                                       {"adresse", QStringLiteral("%1 avenue Habib Bourguiba").arg(p + 1)},
                                       {"contact", "M. Amri"},
                                       {"brief_decision", p % 3 ? "en_attente" : "approuve"}}));
  json::Ecrit elements = json::Ecrit::liste();
  // The remainders tie each element to the data around it: 100 + e % 20 gives the ids 100 to 119,
  // exactly those of the points above, ten elements for each. Element 27, for instance, goes to
  // point 107 with quantity 4, machine 1 and material 3.
  for (int e = 0; e < 200; ++e) {
    json::Ecrit finitions = json::Ecrit::liste();
    finitions.ajouter(e % 2 ? "oeillets" : "lamination");
    json::Ecrit sousTraitees = json::Ecrit::liste();
    // A multiple of ten is even, so its finishing above is "lamination": what is subcontracted
    // here is a finishing the element has. The two tests must change together.
    if (e % 10 == 0)
      sousTraitees.ajouter("lamination");
    elements.ajouter(json::Ecrit::objet(
        {{"id", 1000 + e},
         {"designation", QStringLiteral("Élément %1 v%2").arg(e).arg(variante)},
         {"largeur_cm", 100 + e},
         {"hauteur_cm", 80},
         {"quantite", 1 + e % 4},
         {"point_de_vente", 100 + e % 20},
         {"machine_detail",
          json::Ecrit::objet({{"id", 1 + e % 3}, {"nom_court", QStringLiteral("Machine %1").arg(e % 3)}})},
         {"matiere_detail", json::Ecrit::objet({{"id", 1 + e % 5},
                                                {"designation", QStringLiteral("Matière %1").arg(e % 5)},
                                                {"unite", "m2"},
                                                {"stock", 100}})},
         {"finitions", finitions},
         {"finitions_sous_traitees", sousTraitees},
         {"notes", e % 7 ? "" : "Prévoir une marge de 2 cm"}}));
  }
  json::Ecrit historique = json::Ecrit::liste();
  // 1 + h % 28 stays within 28, so the day exists in every month, and each field is padded to two
  // digits. Event 299 gets month 12, day 20, minute 59. The dates don't follow h: event 12 is back
  // in month 1.
  for (int h = 0; h < 300; ++h)
    historique.ajouter(
        json::Ecrit::objet({{"id", 5000 + h},
                            {"type", h % 2 ? "transition" : "commentaire"},
                            {"date", QStringLiteral("2026-%1-%2T10:%3:00+01:00")
                                         .arg(1 + h % 12, 2, 10, QLatin1Char('0'))
                                         .arg(1 + h % 28, 2, 10, QLatin1Char('0'))
                                         .arg(h % 60, 2, 10, QLatin1Char('0'))},
                            {"auteur", json::Ecrit::objet({{"id", 1}, {"nom", "Salma Ben Ameur"}})},
                            {"statut_apres_libelle", "Impression"},
                            {"message", QStringLiteral("Événement %1").arg(h)}}));
  json::Ecrit actions = json::Ecrit::liste();
  actions.ajouter(json::Ecrit::objet({{"code", "demarrer_impression"},
                                      {"libelle", "Démarrer l’impression"},
                                      {"style", "primaire"},
                                      {"champs", json::Ecrit::liste()},
                                      {"blocages", json::Ecrit::liste()}}));
  const json::Ecrit t =
      json::Ecrit::objet({{"id", 1},
                          {"reference", "TZ-1"},
                          {"titre", QStringLiteral("Campagne nationale v%1").arg(variante)},
                          {"client", json::Ecrit::objet({{"id", 1}, {"nom", "Banque Atlas"}})},
                          {"statut", "pret_impression"},
                          {"statut_libelle", "Prêt à imprimer"},
                          {"numero_etape", 9},
                          {"par_point_de_vente", true},
                          {"surface_totale", 320.5},
                          {"points_de_vente", points},
                          {"elements", elements},
                          {"historique", historique},
                          {"actions", actions}});
  return t.enTexte();
}

void BM_RechargementJusquAuCadrePeint(benchmark::State& etat)
{
  ClientApi client(QStringLiteral("http://127.0.0.1:9"));
  Tenzal tenzal(client);
  // services() holds a pointer to the local tenzal, so it is filled before the screen is built and
  // emptied before this function returns.
  services() = Services{nullptr, &tenzal, nullptr};
  QWidget fenetre;
  auto* colonne = new QVBoxLayout(&fenetre);
  colonne->setContentsMargins(0, 0, 0, 0);
  auto* ecran = new EcranTravail(1, &fenetre);
  colonne->addWidget(ecran);
  fenetre.resize(1280, 800);
  fenetre.show();
  // Both texts are built before the loop, so the timed action parses them but never pays for
  // writing them.
  const QByteArray reponses[] = {_reponse(0), _reponse(1)};
  // Variant 1 is put on screen first because the loop starts with index 0: from the first
  // iteration on, each update brings texts other than those shown.
  ecran->_maj(Travail::json(json::Document::analyser(reponses[1]).racine()));
  cadre::auRepos();
  Temps temps;
  int i = 0;
  for (auto _ : etat) {
    const bool ok = cadre::mesurer(etat, temps, fenetre, ecran, [&] {
      // i++ % 2 alternates the two answers. The document is a named local so that it outlives the
      // _maj call that works from its root.
      const json::Document d = json::Document::analyser(reponses[i++ % 2]);
      ecran->_maj(Travail::json(d.racine()));
    });
    cadre::auRepos();
    // Leaving the loop here, rather than returning, still lets the times be published and
    // services() be emptied.
    if (!ok)
      break;
  }
  temps.publier(etat);
  services() = Services{};
}
// The iteration count is fixed, so the library doesn't pick one itself: 100 runs, 50 with each
// variant.
BENCHMARK(BM_RechargementJusquAuCadrePeint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
  // Qt picks its platform plugin while QApplication is constructed, so this must be set before;
  // the windows then need no display.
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
