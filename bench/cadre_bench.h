// The frame the user sees: every posted event run (shows, polish, layouts, updates), the window
// painted, then what the turn of the event loop leaves (deferred deletions). The benchmark fails
// unless the widget under test is visible and received its paint event, and, for a scroll, unless
// the scroll bar moved.
#pragma once

#include "temps_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

namespace cadre {

// Counts the paint events the widget under test or any of its descendants receives (a parent
// covered by opaque children gets none of its own).
class _Temoin : public QObject {
public:
  explicit _Temoin(const QWidget* cible) : cible_(cible) {}
  int peints = 0;
  bool eventFilter(QObject* objet, QEvent* e) override
  {
    if (e->type() == QEvent::Paint && objet->isWidgetType()) {
      const auto* w = static_cast<const QWidget*>(objet);
      if (w == cible_ || cible_->isAncestorOf(w))
        ++peints;
    }
    return false;
  }

private:
  const QWidget* cible_;
};

inline void _echec(benchmark::State& etat, const char* pourquoi)
{
  if (!etat.error_occurred())
    etat.SkipWithError(pourquoi);
}

// Runs the turn up to the painted frame of `fenetre`; false (and the benchmark failed) unless
// `cible` was visible and painted (itself or what it holds).
inline bool peindre(benchmark::State& etat, QWidget& fenetre, QWidget* cible)
{
  if (!cible) {
    _echec(etat, "aucun widget à peindre");
    return false;
  }
  // A window just shown paints nothing until the platform exposes it.
  if (fenetre.windowHandle() && !fenetre.windowHandle()->isExposed())
    QCoreApplication::processEvents();
  _Temoin temoin(cible);
  QCoreApplication::instance()->installEventFilter(&temoin);
  // Posted events post others (a show asks a layout, a layout asks updates): a few rounds.
  for (int i = 0; i < 3; ++i)
    QCoreApplication::sendPostedEvents(nullptr, 0);
  if (temoin.peints == 0)
    fenetre.repaint();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::instance()->removeEventFilter(&temoin);
  if (!cible->isVisible()) {
    _echec(etat, "le widget mesuré n’est pas visible");
    return false;
  }
  if (temoin.peints == 0) {
    _echec(etat, "le widget mesuré n’a pas été peint");
    return false;
  }
  return true;
}

// The same, for a scroll: the bar must have left `avant`.
inline bool peindreDefilement(benchmark::State& etat, QWidget& fenetre, QWidget* cible,
                              const QScrollBar* barre, int avant)
{
  if (!peindre(etat, fenetre, cible))
    return false;
  if (barre->value() == avant) {
    _echec(etat, "la barre de défilement n’a pas bougé");
    return false;
  }
  return true;
}

// Brings `w` into the view of the scroll areas that hold it, as a user scrolls to the field.
inline void amenerEnVue(QWidget* w)
{
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* zone = qobject_cast<QScrollArea*>(p))
      zone->ensureWidgetVisible(w);
}

// Idle the loop between iterations, untimed: whatever is still posted.
inline void auRepos()
{
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// One iteration per measure: `action` then the frame, timed, noted in `temps`. Returns false when
// the frame failed.
inline bool mesurer(benchmark::State& etat, Temps& temps, QWidget& fenetre, QWidget* cible,
                    const std::function<void()>& action)
{
  QElapsedTimer chrono;
  chrono.start();
  action();
  const bool ok = peindre(etat, fenetre, cible);
  temps.noter(etat, chrono);
  return ok;
}

// What the user lives through from an action on: the longest time between two returns to the
// event loop (the longest stall) and the time to the first frame painting the widget once the
// action's result is there.
struct Suivi {
  double pireMs = 0;
  double imageMs = -1;
  bool abouti = false;
};

class _PremiereImage : public QObject {
public:
  explicit _PremiereImage(std::function<QWidget*()> cible) : cible_(std::move(cible)) {}
  bool peint = false;
  bool eventFilter(QObject* objet, QEvent* e) override
  {
    if (!peint && e->type() == QEvent::Paint && objet->isWidgetType())
      if (QWidget* c = cible_()) {
        const auto* w = static_cast<const QWidget*>(objet);
        peint = c->isVisible() && (w == c || c->isAncestorOf(w));
      }
    return false;
  }

private:
  std::function<QWidget*()> cible_;
};

// Runs `action` as one turn of the event loop, then the loop until `fini` holds and `cible` (once
// there) was painted after it, for at most `limiteMs`. A zero timer ticks at every return to the
// loop: the time between two ticks is one turn.
inline Suivi suivre(const std::function<void()>& action, const std::function<bool()>& fini,
                    std::function<QWidget*()> cible, int limiteMs = 600000)
{
  Suivi suivi;
  QEventLoop boucle;
  QElapsedTimer chrono;
  _PremiereImage temoin(std::move(cible));
  QCoreApplication::instance()->installEventFilter(&temoin);
  qint64 dernier = 0;
  bool lance = false;
  QTimer tic;
  tic.setInterval(0);
  QObject::connect(&tic, &QTimer::timeout, &boucle, [&] {
    const qint64 maintenant = chrono.nsecsElapsed();
    suivi.pireMs = std::max(suivi.pireMs, static_cast<double>(maintenant - dernier) / 1e6);
    dernier = maintenant;
    if (!lance) {
      lance = true;
      chrono.restart();
      dernier = 0;
      temoin.peint = false;
      action();
      return;
    }
    if (!fini()) {
      temoin.peint = false; // a frame counts once the result is there
      return;
    }
    if (temoin.peint && suivi.imageMs < 0) {
      suivi.imageMs = static_cast<double>(maintenant) / 1e6;
      suivi.abouti = true;
      boucle.quit();
    }
    if (maintenant / 1000000 > limiteMs)
      boucle.quit();
  });
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, &boucle, &QEventLoop::quit);
  chrono.start();
  tic.start();
  limite.start(limiteMs);
  boucle.exec();
  QCoreApplication::instance()->removeEventFilter(&temoin);
  return suivi;
}

} // namespace cadre
