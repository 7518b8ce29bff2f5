// Typing into a work-order form of 50 elements: the time from a key press in an element's width to
// the updated summary (distribution, needs, estimate and every section) and its painted frame,
// against the local server's reference data.
//
// BM_Frappe/N: each key press alone (the form idle before it), in the width of an element of a
// form of N elements, up to the repainted frame: the recomputation, the layout it asks and the
// paint of the visible part. Reported: median and 99th percentile in ms.
// BM_Ouverture/N: a form of N elements built, loaded and painted, up to its first frame.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "widgets/champs.h"

#include "cadre_bench.h"
#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <vector>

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

// A job in its request step with n elements over two materials.
Travail travail(int n = 50)
{
  json::Ecrit elements = json::Ecrit::liste();
  for (int i = 0; i < n; ++i)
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

// The form's list of element cards: the one that holds the job's elements.
formulaire::ListeCartes* listeElements(QWidget& formulaire)
{
  formulaire::ListeCartes* r = nullptr;
  for (auto* l : formulaire.findChildren<formulaire::ListeCartes*>())
    if (!r || l->nombre() > r->nombre())
      r = l;
  return r;
}

// The width field of the element at place i, its card built when it was not (as a user scrolls to it).
QLineEdit* largeur(formulaire::ListeCartes* liste, int i)
{
  formulaire::CarteElement* carte = liste->carte(liste->brouillon(i).get());
  auto* champ = carte ? carte->findChild<ChampTexte*>(QStringLiteral("largeur")) : nullptr;
  return champ ? champ->ligne() : nullptr;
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
  formulaire::ListeCartes* liste = listeElements(formulaire);
  if (!liste || liste->nombre() != 50) {
    etat.SkipWithError("cartes introuvables");
    return;
  }
  int actualisations = 0;
  QObject::connect(&formulaire, &EcranFormulaireTravail::actualise, [&] { ++actualisations; });

  Temps temps;
  int n = 0;
  for (auto _ : etat) {
    QLineEdit* champ = largeur(liste, n % 50);
    if (!champ) {
      etat.SkipWithError("largeur introuvable");
      break;
    }
    champ->setFocus();
    champ->end(false);
    cadre::amenerEnVue(champ);
    cadre::auRepos();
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
    const bool ok = cadre::peindre(etat, formulaire, champ);
    temps.noter(etat, chrono);
    if (!ok)
      break;
    ++n;
  }
  temps.publier(etat);
  services() = Services{};
}
BENCHMARK(BM_FrappeJusquAuResume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void connecter(Session& session, Tenzal& tenzal)
{
  services() = Services{&session, &tenzal, nullptr};
  attendre(session.connecter(QStringLiteral("demo"), motDePasseDemo()));
}

void BM_Frappe(benchmark::State& etat)
{
  const int n = static_cast<int>(etat.range(0));
  ClientApi client(g_adresse);
  Session session(client, std::make_shared<MoteurMemoire>());
  Tenzal tenzal(client);
  connecter(session, tenzal);

  EcranFormulaireTravail formulaire(travail(n));
  formulaire.resize(1280, 800);
  formulaire.show();
  while (!formulaire.chargee())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  cadre::auRepos();
  formulaire::ListeCartes* liste = listeElements(formulaire);
  if (!liste || liste->nombre() != n) {
    etat.SkipWithError("cartes introuvables");
    return;
  }
  int actualisations = 0;
  QObject::connect(&formulaire, &EcranFormulaireTravail::actualise, [&] { ++actualisations; });

  Temps temps;
  int k = 0;
  for (auto _ : etat) {
    // Cards spread over the whole form, the focused one in view as a user sees it.
    QLineEdit* champ = largeur(liste, (k * 7) % n);
    if (!champ) {
      etat.SkipWithError("largeur introuvable");
      break;
    }
    champ->setFocus();
    champ->end(false);
    cadre::amenerEnVue(champ);
    cadre::auRepos();
    const bool efface = (k / n) % 2 == 1;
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
    const bool ok = cadre::peindre(etat, formulaire, champ);
    temps.noter(etat, chrono);
    if (!ok)
      break;
    ++k;
  }
  temps.publier(etat);
  services() = Services{};
}
BENCHMARK(BM_Frappe)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);

void BM_Ouverture(benchmark::State& etat)
{
  const int n = static_cast<int>(etat.range(0));
  ClientApi client(g_adresse);
  Session session(client, std::make_shared<MoteurMemoire>());
  Tenzal tenzal(client);
  connecter(session, tenzal);
  const Travail t = travail(n);
  Temps temps;
  for (auto _ : etat) {
    QElapsedTimer chrono;
    chrono.start();
    bool ok = false;
    {
      EcranFormulaireTravail formulaire(t);
      formulaire.resize(1280, 800);
      formulaire.show();
      while (!formulaire.chargee())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      ok = cadre::peindre(etat, formulaire, &formulaire); // the opened page, as far as it shows
      temps.noter(etat, chrono);
    }
    cadre::auRepos();
    if (!ok)
      break;
  }
  temps.publier(etat);
  services() = Services{};
}
BENCHMARK(BM_Ouverture)
    ->Arg(50)
    ->Arg(200)
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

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
