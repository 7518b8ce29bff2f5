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
#include <QScrollArea>
#include <QScrollBar>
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

} // namespace cadre
