// The page area's geometry: desktop mode, the width left to pages, centring margins, and the
// reading column that holds a page in desktop mode.
#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/couches.h" // largeurBureau, estEnModeBureau

// Desktop mode from `largeurBureau` px of window width, with a user logged in who need not change
// the password.
constexpr int largeurBarreLaterale = 232;
constexpr int largeurColonneLecture = 1040;

namespace ModeBureau {
// The desktop-mode flag of the nearest frame above the widget (the frame publishes it as the
// property "modeBureau").
inline bool de(const QWidget* widget) { return estEnModeBureau(widget); }
} // namespace ModeBureau

// The window width minus the side bar in desktop mode, else the window width.
int largeurPages(const QWidget* widget);
// The side margin that centres a content of `contenu` px in `largeur` px.
double margeLaterale(double largeur, double contenu, double minimum = 16);

// A column at most 1040 px wide centred on the page background, with a line on each side.
class ColonneLecture : public QWidget {
  Q_OBJECT
public:
  explicit ColonneLecture(QWidget* parent = nullptr);
  void definirPage(QWidget* page);
  void definirActive(bool active);
  bool active() const { return active_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QPointer<QWidget> page_;
  bool active_ = false;
};

