// The page area's geometry: desktop mode, the width left to pages, centring margins, and the
// reading column that holds a page in desktop mode.
#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include "widgets/couches.h" // largeurBureau, estEnModeBureau

#include <functional>
#include <vector>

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

// Makes `contenu`, an item of the row `centre`, a column as wide as its maximum width allows (the
// whole row when narrower), centred in the row: an aligned item would only be as wide as its content.
void etirerColonne(QBoxLayout* centre, QWidget* contenu);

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

// Follows what a widget's layout depends on: desktop mode, the widget's width class (between the
// `paliers` given, in px of its own width) and the width left to pages. After any resize of the
// widget or its window, a change of desktop mode or when it shows again, it tells once per
// event-loop turn:
// - `modeChange` when desktop mode or the width class is not what it last told;
// - `change` when that or the widget's or the pages' width is not what it last told.
// A hidden widget is told when it shows. The follower is a child of the widget.
class SuiviMiseEnPage : public QObject {
  Q_OBJECT

public:
  explicit SuiviMiseEnPage(QWidget* widget, std::vector<int> paliers = {});

  bool bureau() const { return bureau_; }
  // 0 below the first step, 1 from it up to the second, and so on.
  int classe() const { return classe_; }
  // Reads the layout again now and tells what changed.
  void verifier();

Q_SIGNALS:
  void modeChange();
  void change();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _plus_tard();
  void _suivreFenetre();

  QWidget* widget_;
  QPointer<QWidget> fenetre_;
  QPointer<QWidget> cadre_; // the ancestor that publishes desktop mode
  std::vector<int> paliers_;
  bool bureau_ = false;
  int classe_ = 0;
  int largeur_ = -1;
  int largeurPages_ = -1;
  bool prevu_ = false;
};

// Calls `disposer` each time the widget's desktop mode or width class changes (see
// SuiviMiseEnPage); with `aChaqueLargeur`, after every change of width too.
SuiviMiseEnPage* suivreMiseEnPage(QWidget* widget, std::function<void()> disposer,
                                  std::vector<int> paliers = {}, bool aChaqueLargeur = false);
