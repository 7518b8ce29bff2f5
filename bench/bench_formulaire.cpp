// Typing into a work-order form of 50 elements: the time from a key press in an element's width to
// the updated summary (distribution, needs, estimate and every section), against the local server's
// reference data.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "coquille/services.h"
#include "coquille/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "coquille/theme.h"
#include "widgets/champs.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <QCoroTask>

#include <chrono>

namespace {

QString g_adresse;

QString motDePasseDemo()
{
  const QByteArray env = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
  if (!env.isEmpty())
    return QString::fromUtf8(env);
  QFile f(
      QStringLiteral(TZ_SERVEUR_TEST).replace(QStringLiteral("serveur.py"), QStringLiteral("reglages.json")));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return json::Document::analyser(f.readAll())["mot_de_passe_demo"].texte();
}

// A job in its request step with 50 elements over two materials.
Travail travail()
{
  json::Ecrit elements = json::Ecrit::liste();
  for (int i = 0; i < 50; ++i)
    elements.ajouter(json::Ecrit::objet({{"id", 1000 + i},
                                         {"designation", QStringLiteral("Élément %1").arg(i + 1)},
                                         {"largeur_cm", 80.0 + 7 * (i % 9)},
                                         {"hauteur_cm", 60.0 + 11 * (i % 5)},
                                         {"quantite", 1 + i % 3},
                                         {"type_matiere", 1 + i % 2},
                                         {"finitions", json::Ecrit::liste({"oeillets"})},
                                         {"notes", ""}}));
  json::Ecrit t = json::Ecrit::objet({{"id", 7},
                                      {"reference", "T-26-0007"},
                                      {"titre", "Cinquante éléments"},
                                      {"client", json::Ecrit::objet({{"id", 12}, {"nom", "Maison Zitouna"}})},
                                      {"type_travail", "grand_format"},
                                      {"statut", "demande"},
                                      {"pose_requise", true},
                                      {"elements", elements}});
  const json::Document d = json::Document::analyser(t.enTexte());
  return Travail::json(d.racine());
}

void BM_FrappeJusquAuResume(benchmark::State& etat)
{
  ClientApi client(g_adresse);
  Session session(client, std::make_shared<MoteurMemoire>());
  Tenzal tenzal(client);
  services() = Services{&session, &tenzal, nullptr};
  attendre(session.connecter(QStringLiteral("demo"), motDePasseDemo()));

  EcranFormulaireTravail formulaire(travail());
  formulaire.resize(1280, 800);
  formulaire.show();
  while (!formulaire.chargee())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QCoreApplication::processEvents();
  QList<QLineEdit*> largeurs;
  for (auto* carte : formulaire.findChildren<formulaire::CarteElement*>())
    if (auto* c = carte->findChild<ChampTexte*>(QStringLiteral("largeur")))
      largeurs << c->ligne();
  if (largeurs.size() != 50) {
    etat.SkipWithError("cartes introuvables");
    return;
  }
  int actualisations = 0;
  QObject::connect(&formulaire, &EcranFormulaireTravail::actualise, [&] { ++actualisations; });

  int n = 0;
  for (auto _ : etat) {
    QLineEdit* champ = largeurs[n % 50];
    champ->setFocus();
    champ->end(false);
    const bool efface = (n / 50) % 2 == 1;
    const int touche = efface ? Qt::Key_Backspace : Qt::Key_5;
    const QString texte = efface ? QString() : QStringLiteral("5");
    const int avant = actualisations;
    QElapsedTimer chrono;
    chrono.start();
    QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &appui);
    QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &relache);
    while (actualisations == avant)
      QCoreApplication::processEvents();
    etat.SetIterationTime(static_cast<double>(chrono.nsecsElapsed()) / 1e9);
    ++n;
  }
  services() = Services{};
}
BENCHMARK(BM_FrappeJusquAuResume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  return executerAvecServeurBench(argc, argv, g_adresse);
}
