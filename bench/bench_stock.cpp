// The stock screens at scale: 2 000 articles laid out as the table, then switched to rows by a
// resize; a supplier document of 200 lines, a key press in one line's quantity up to that line
// repainted. The floor is the same key press in a lone number field.
#include "api/client.h"
#include "api/json.h"
#include "api/tenzal.h"
#include "cadre_bench.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_pieces.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "temps_bench.h"
#include "widgets/champs.h"

#include "serveur_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

// Handed to executerAvecServeurBench by main and read by BM_FrappePiece200 to build its client.
QString g_adresse;

// The environment variable wins; an unset or empty one falls back to the settings file beside the
// test server's script. An unreadable file gives an empty string, not an error.
QString motDePasseDemo()
{
  const QByteArray env = qgetenv("TENZAL_MOT_DE_PASSE_DEMO");
  if (!env.isEmpty())
    return QString::fromUtf8(env);
  // Only the file name within the path changes: dir/serveur.py becomes dir/reglages.json.
  QFile f(
      QStringLiteral(TZ_SERVEUR_TEST).replace(QStringLiteral("serveur.py"), QStringLiteral("reglages.json")));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return json::Document::analyser(f.readAll())["mot_de_passe_demo"].texte();
}

// Stock runs from 10 to 409 and repeats after 400 articles: index 1 gives 47, index 11 gives 10 +
// 407 % 400 = 17. The state follows the index alone, every third article being `sous_seuil`,
// whatever its stock: index 3 has 121 against a threshold of 50.
QList<ArticleStock> articles(int n)
{
  json::Ecrit liste = json::Ecrit::liste();
  for (int i = 0; i < n; ++i)
    liste.ajouter(json::Ecrit::objet({{"id", 10000 + i},
                                      {"designation", QStringLiteral("Bâche laminée %1").arg(i)},
                                      {"type_nom", "Bâche"},
                                      {"forme", "rouleau"},
                                      {"unite", "m"},
                                      {"stock", 10.0 + (i * 37) % 400},
                                      {"laize_cm", 137},
                                      {"metrage_m", 50},
                                      {"seuil_alerte", 50},
                                      {"etat", i % 3 ? "ok" : "sous_seuil"},
                                      {"autonomie_jours", 12.5},
                                      {"stock_m2", 171.25},
                                      {"reference", "BL-137"}}));
  const json::Document d = json::Document::analyser(liste.enTexte());
  QList<ArticleStock> r;
  for (const json::Valeur& v : d.racine().elements())
    r << ArticleStock::json(v);
  return r;
}

// Each turn builds a new window, so definir() fills an empty widget every time. Building and
// showing the window stay outside the timer.
void BM_Tableau2000(benchmark::State& etat)
{
  const QList<ArticleStock> liste = articles(2000);
  Temps temps;
  for (auto _ : etat) {
    QWidget fenetre;
    fenetre.resize(1280, 800);
    auto* a = new stock::_Articles(std::nullopt, {}, &fenetre);
    a->resize(1280, 800);
    fenetre.show();
    cadre::auRepos();
    QElapsedTimer chrono;
    chrono.start();
    a->definir(liste);
    // tableau() is tested before use: without a table nothing is painted, the error is recorded
    // and `ok`, being false, ends the loop.
    const bool ok = a->tableau() ? cadre::peindre(etat, fenetre, a->tableau()) : false;
    temps.noter(etat, chrono);
    if (!a->tableau())
      etat.SkipWithError("pas de tableau");
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_Tableau2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_BasculeRedimensionnement2000(benchmark::State& etat)
{
  const QList<ArticleStock> liste = articles(2000);
  Temps temps;
  for (auto _ : etat) {
    QWidget fenetre;
    fenetre.resize(1280, 800);
    auto* a = new stock::_Articles(std::nullopt, {}, &fenetre);
    a->resize(1280, 800);
    fenetre.show();
    a->definir(liste);
    // The table is painted before the timer starts, so the time covers only the switch and not the
    // first filling.
    if (!cadre::peindre(etat, fenetre, a->tableau()))
      break;
    QElapsedTimer chrono;
    chrono.start();
    // Only the inner widget narrows; the window keeps its 1280 pixels.
    a->resize(800, 800); // rows, built at this first switch
    const bool ok = a->liste() ? cadre::peindre(etat, fenetre, a->liste()) : false;
    temps.noter(etat, chrono);
    if (!a->liste())
      etat.SkipWithError("pas de lignes");
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_BasculeRedimensionnement2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Odd indices pair running metres with article 4004, even ones pair units with article 4008. Index
// 100, the line typed into below, reads "Ligne lue 101" with a quantity of 2.
PieceFournisseur piece(int lignes)
{
  json::Ecrit l = json::Ecrit::liste();
  for (int i = 0; i < lignes; ++i)
    l.ajouter(json::Ecrit::objet({{"libelle", QStringLiteral("Ligne lue %1").arg(i + 1)},
                                  {"reference", "BL440-137"},
                                  {"quantite", 2 + i % 5},
                                  {"unite", i % 2 ? "metre_lineaire" : "unite"},
                                  {"montant_ht", 100.0 + i},
                                  {"a_stocker", true},
                                  {"article", i % 2 ? 4004 : 4008}}));
  json::Ecrit p = json::Ecrit::objet({{"id", 4499},
                                      {"type", "bl"},
                                      {"type_libelle", "Bon de livraison"},
                                      {"etat", "a_verifier"},
                                      {"fournisseur", 4101},
                                      {"lignes", l}});
  const json::Document d = json::Document::analyser(p.enTexte());
  return PieceFournisseur::json(d.racine());
}

// Even turns type a 5 and odd turns erase it, so the text never grows by more than one character
// and the field ends as it began after an even number of turns. `champ` receives the keys; `cible`
// is the widget whose repaint is awaited.
void frappe(benchmark::State& etat, QLineEdit* champ, QWidget& fenetre, QWidget* cible)
{
  int n = 0;
  Temps temps;
  cadre::amenerEnVue(cible);
  cadre::auRepos();
  for (auto _ : etat) {
    // Focus and cursor are set again before the timer starts. The cursor has to be at the end,
    // with nothing selected, for Backspace to remove exactly the 5 typed on the turn before.
    champ->setFocus();
    champ->end(false);
    const bool efface = n % 2 == 1;
    const int touche = efface ? Qt::Key_Backspace : Qt::Key_5;
    const QString texte = efface ? QString() : QStringLiteral("5");
    QElapsedTimer chrono;
    chrono.start();
    QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, texte);
    // sendEvent delivers at once, so whatever the field does in direct response to the key is
    // inside the measured time, and the event can live on the stack.
    QApplication::sendEvent(champ, &appui);
    QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &relache);
    const bool ok = cadre::peindre(etat, fenetre, cible);
    temps.noter(etat, chrono);
    if (!ok)
      break;
    ++n;
  }
  temps.publier(etat);
}

// Needs the running server: it signs in and opens a document through a real session. The client,
// session and Tenzal are locals, so services() is cleared on both ways out before they are
// destroyed.
void BM_FrappePiece200(benchmark::State& etat)
{
  ClientApi client(g_adresse);
  Session session(client, std::make_shared<MoteurMemoire>());
  Tenzal tenzal(client);
  services() = Services{&session, &tenzal, nullptr};
  // The sign-in is awaited before the screen is built, since the screen finds its session through
  // services().
  attendre(session.connecter(QStringLiteral("magasinier"), motDePasseDemo()));
  EcranPiece ecran(piece(200));
  ecran.resize(1280, 800);
  ecran.show();
  // Loading advances through the event loop, which is turned until the screen reports itself
  // loaded; the line editors are read only afterwards.
  while (!ecran.charge())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QCoreApplication::processEvents();
  const auto editeurs = ecran.editeurs();
  // The size is tested first, which keeps the access to index 100 within bounds.
  if (editeurs.size() != 200 || !editeurs[100]->champQuantite()) {
    etat.SkipWithError("lignes introuvables");
    services() = Services{};
    return;
  }
  frappe(etat, editeurs[100]->champQuantite()->ligne(), ecran, editeurs[100]);
  services() = Services{};
}
BENCHMARK(BM_FrappePiece200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// Goes through the same frappe() as the document, so the gap between the two results is the cost
// of the surrounding screen.
void BM_FrappeChampSeul(benchmark::State& etat)
{
  QWidget fenetre;
  fenetre.resize(600, 200);
  auto* champ = new ChampNombre(QStringLiteral("Quantité reçue"), {.suffixe = QStringLiteral("m")}, &fenetre);
  champ->resize(300, 80);
  fenetre.show();
  frappe(etat, champ->ligne(), fenetre, champ);
}
BENCHMARK(BM_FrappeChampSeul)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  theme::chargerPolices(QStringLiteral(TZ_ASSETS));
  theme::definirDossierAssets(QStringLiteral(TZ_ASSETS));
  theme::appliquer(application);
  // The helper receives the address variable as well as the arguments, and its result becomes the
  // exit code.
  return executerAvecServeurBench(argc, argv, g_adresse);
}
