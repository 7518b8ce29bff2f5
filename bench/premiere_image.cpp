// Preloaded into a program under measure: at the first paint of a widget of a shown window (inside
// the widget named by TZ_PREMIERE_CIBLE, when set) it
// prints "PREMIERE <ns of the first paint> <ns of the shown window's first paint> <peak RSS kB>"
// (CLOCK_MONOTONIC) and ends the program.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

long long maintenantNs()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class Guetteur : public QObject {
public:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() != QEvent::Paint || fini_ || !objet->isWidgetType())
      return false;
    if (!cible_.isEmpty()) {
      bool dedans = false;
      for (auto* w = static_cast<QWidget*>(objet); w && !dedans; w = w->parentWidget())
        dedans = w->objectName() == cible_;
      if (!dedans)
        return false;
    }
    const long long t = maintenantNs();
    if (!image_)
      image_ = t; // also a frame drawn into an image while the window is hidden
    if (static_cast<QWidget*>(objet)->window()->isVisible()) {
      fini_ = true;
      const long long image = image_;
      QTimer::singleShot(0, qApp, [image, t] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        std::printf("PREMIERE %lld %lld %ld\n", image, t, r.ru_maxrss);
        std::fflush(stdout);
        std::_Exit(0); // the measure is taken: no teardown
      });
    }
    return false;
  }

private:
  const QString cible_ = qEnvironmentVariable("TZ_PREMIERE_CIBLE");
  long long image_ = 0;
  bool fini_ = false;
};

void installer()
{
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QCoreApplication::instance()->installEventFilter(new Guetteur);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installer)
