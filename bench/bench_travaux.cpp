// The jobs tab with 2 000 jobs: from the server's answer (its text) to the first painted frame,
// for the list and for the board, and one scroll frame of each. `Lecture` is the floor: the
// answer read into models, without any widget.
#include "api/json.h"
#include "api/modeles.h"
#include "cadre_bench.h"
#include "ecrans/travaux/ecran_travaux.h"
#include "socle/theme.h"
#include "widgets/carte_travail.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// Must stay a multiple of 8: the board splits it into eight equal columns, 250 jobs each, and so
// holds as many jobs as the list.
constexpr int nombre = 2000;

// Every field derives from `i`, so runs are identical. For 2000: client 2 (2000 % 37), priority 2,
// step 9 (1 + 2000 % 12), delivery on the 13th (1 + 2000 % 28), not late, no installation, and no
// machine, since 2000 % 3 = 2 picks the empty list.
QByteArray carteJson(int i)
{
  const char* machines[] = {"[\"Solvant\"]", "[\"Latex\", \"UV\"]", "[]"};
  // Each arg() fills the lowest marker left, so the calls must follow the numbering; the first one
  // fills all three uses of %1. The day is padded to two digits and stays within 01 to 28.
  return QStringLiteral(
             R"({"id": %1, "reference": "TZ-%1", "titre": "Habillage vitrine %1", "client": "Client %2",
  "type_travail": "grand_format", "priorite": %3, "statut": "impression", "statut_libelle": "Impression",
  "numero_etape": %4, "date_livraison": "2027-01-%5T00:00:00+01:00", "en_retard": %6, "pose_requise": %7,
  "date_pose": null, "machines": %8, "responsable": {"id": 2, "nom": "Karim Trabelsi", "initiales": "KT"},
  "action": {"code": "demarrer_impression", "libelle": "Démarrer"}, "pause": null})")
      .arg(i)
      .arg(i % 37)
      .arg(i % 5 == 0 ? 2 : 0)
      .arg(1 + i % 12)
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
      .arg(i % 11 == 0 ? "true" : "false")
      .arg(i % 3 == 0 ? "true" : "false")
      .arg(QString::fromLatin1(machines[i % 3]))
      .toUtf8();
}

QByteArray listeJson()
{
  QByteArray r = "[";
  for (int i = 0; i < nombre; ++i) {
    if (i)
      r += ',';
    r += carteJson(2000 + i);
  }
  return r + ']';
}

// Ids run on from column to column: column 3 starts at 2000 + 3 × 250 = 2750 and the last job of
// column 7 is 3999, the same range as the list.
QByteArray tableauJson()
{
  QByteArray r = "[";
  for (int c = 0; c < 8; ++c) {
    if (c)
      r += ',';
    r += "{\"nom\": \"Étape " + QByteArray::number(c) + "\", \"role\": \"atelier\", \"travaux\": [";
    for (int i = 0; i < nombre / 8; ++i) {
      if (i)
        r += ',';
      r += carteJson(2000 + c * (nombre / 8) + i);
    }
    r += "]}";
  }
  return r + ']';
}

// Built at the first call and kept for the process, so later turns and cases reuse the same text.
const QByteArray& _liste()
{
  static const QByteArray texte = listeJson();
  return texte;
}

const QByteArray& _tableau()
{
  static const QByteArray texte = tableauJson();
  return texte;
}

// The models are returned by value; the parsed document ends with the function.
QList<TravailCarte> lireListe(const QByteArray& texte)
{
  const json::Document d = json::Document::analyser(texte);
  return modeles::liste(d.racine(), TravailCarte::json);
}

QList<ColonneProduction> lireTableau(const QByteArray& texte)
{
  const json::Document d = json::Document::analyser(texte);
  return modeles::liste(d.racine(), ColonneProduction::json);
}

// The tab's body as the loader holds it: a window of the given size.
struct Fenetre {
  QWidget fenetre;
  // Declared after `fenetre` because its initialiser installs it on that widget, which then owns
  // it.
  QVBoxLayout* colonne = new QVBoxLayout(&fenetre);
  explicit Fenetre(QSize taille)
  {
    // Without margins the view gets the full size of the window.
    colonne->setContentsMargins(0, 0, 0, 0);
    fenetre.resize(taille);
    fenetre.show();
    cadre::auRepos();
  }
};

void BM_LectureListe(benchmark::State& etat)
{
  for (auto _ : etat)
    benchmark::DoNotOptimize(lireListe(_liste()));
  etat.counters["travaux"] = nombre;
}
BENCHMARK(BM_LectureListe)->Unit(benchmark::kMillisecond);

// The window is shared by all turns, but the view is new each time: the timer covers parsing,
// reading the models, building the widget and painting it.
void BM_ListeJusquAuPremierCadre(benchmark::State& etat)
{
  Fenetre f({1280, 800});
  Temps temps;
  for (auto _ : etat) {
    ListeTravaux* vue = nullptr;
    QElapsedTimer chrono;
    chrono.start();
    vue = new ListeTravaux(lireListe(_liste()), false, {}, &f.fenetre);
    f.colonne->addWidget(vue);
    const bool ok = cadre::peindre(etat, f.fenetre, vue);
    temps.noter(etat, chrono);
    // Deleting the view also takes it out of the window and its layout, so the next one has the
    // column to itself. It happens after the time is noted and before the break, so a failed turn
    // cleans up too.
    delete vue;
    cadre::auRepos();
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_ListeJusquAuPremierCadre)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// One wheel notch over the list, then the frame; the list turns back at either end.
void BM_ListeDefilement(benchmark::State& etat)
{
  Fenetre f({1280, 800});
  auto* vue = new ListeTravaux(lireListe(_liste()), false, {}, &f.fenetre);
  f.colonne->addWidget(vue);
  // The list is laid out and painted once before its scroll range is read.
  if (!cadre::peindre(etat, f.fenetre, vue))
    return;
  QScrollBar* barre = vue->verticalScrollBar();
  QWidget* viewport = vue->viewport();
  if (barre->maximum() <= 0)
    return etat.SkipWithError("rien à faire défiler");
  Temps temps;
  int sens = 1;
  for (auto _ : etat) {
    // With `sens` at 1 the list goes down; once the bar reaches its maximum the sign flips, and it
    // flips again at 0. Without this, notches at an end would move nothing.
    if ((sens > 0 && barre->value() >= barre->maximum()) || (sens < 0 && barre->value() <= 0))
      sens = -sens;
    // Taken before the notch, so that peindreDefilement has the old position to compare with the
    // bar.
    const int avant = barre->value();
    QElapsedTimer chrono;
    chrono.start();
    const QPointF ou(200, 200);
    // 120 is one notch in Qt's eighths of a degree; a negative value scrolls down. The event goes
    // to the viewport, where a scroll area receives its wheel events.
    QWheelEvent e(ou, viewport->mapToGlobal(ou), QPoint(), QPoint(0, -120 * sens), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
    const bool ok = cadre::peindreDefilement(etat, f.fenetre, vue, barre, avant);
    temps.noter(etat, chrono);
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_ListeDefilement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_LectureTableau(benchmark::State& etat)
{
  for (auto _ : etat)
    benchmark::DoNotOptimize(lireTableau(_tableau()));
}
BENCHMARK(BM_LectureTableau)->Unit(benchmark::kMillisecond);

// Same course as the list, but the widget awaited is the board's own scroll area, not the whole
// board.
void BM_TableauJusquAuPremierCadre(benchmark::State& etat)
{
  Fenetre f({1280, 800});
  Temps temps;
  for (auto _ : etat) {
    QElapsedTimer chrono;
    chrono.start();
    auto* vue = new TableauProduction(lireTableau(_tableau()), QStringLiteral("tous"), {}, &f.fenetre);
    f.colonne->addWidget(vue);
    const bool ok = cadre::peindre(etat, f.fenetre, vue->defilement());
    temps.noter(etat, chrono);
    delete vue;
    cadre::auRepos();
    if (!ok)
      break;
  }
  // The first board of the process, before any title was measured.
  if (!temps.ms.empty())
    etat.counters["premier_ms"] = temps.ms.front();
  temps.publier(etat);
}
BENCHMARK(BM_TableauJusquAuPremierCadre)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// One wheel notch on the side-by-side board: the board moves sideways, then the frame.
void BM_TableauDefilement(benchmark::State& etat)
{
  Fenetre f({1280, 800});
  auto* vue = new TableauProduction(lireTableau(_tableau()), QStringLiteral("tous"), {}, &f.fenetre);
  f.colonne->addWidget(vue);
  if (!cadre::peindre(etat, f.fenetre, vue->defilement()))
    return;
  QWidget* viewport = vue->defilement()->viewport();
  // The board is measured on its horizontal bar, so the range, the turn at each end and the
  // position before the notch all refer to that one.
  QScrollBar* barre = vue->defilement()->horizontalScrollBar();
  if (barre->maximum() <= 0)
    return etat.SkipWithError("rien à faire défiler");
  Temps temps;
  int sens = 1;
  for (auto _ : etat) {
    if ((sens > 0 && barre->value() >= barre->maximum()) || (sens < 0 && barre->value() <= 0))
      sens = -sens;
    const int avant = barre->value();
    QElapsedTimer chrono;
    chrono.start();
    // The wheel over the board's free space, away from the columns' own lists.
    const QPointF ou(viewport->width() - 4, viewport->height() - 4);
    // The wheel delta is vertical even though the bar watched is horizontal: turning it into a
    // sideways move is part of what is measured.
    QWheelEvent e(ou, viewport->mapToGlobal(ou), QPoint(), QPoint(0, -120 * sens), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
    const bool ok = cadre::peindreDefilement(etat, f.fenetre, vue->defilement(), barre, avant);
    temps.noter(etat, chrono);
    if (!ok)
      break;
  }
  temps.publier(etat);
}
BENCHMARK(BM_TableauDefilement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
  // Set before the application exists, because Qt chooses its platform while constructing it; no
  // display is then needed.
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
