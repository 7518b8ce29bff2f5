// Desktop mode: the frame around the navigator, the side bar, the reading column, and the small
// layout helpers of the same family.
#pragma once

#include "coquille/navigation.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;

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
// True when the executable runs from the folder of applications installed from the store.
bool installeeParLeStore();
bool installeeParLeStore(const QString& cheminExecutable);

class BarreLaterale;

// Built once around the navigator: decides desktop mode, shows the side bar beside the page area.
class CadreBureau : public QWidget {
  Q_OBJECT
public:
  CadreBureau(Session* session, Navigateur* navigateur, QWidget* parent = nullptr);

  bool bureau() const { return bureau_; }
  Navigateur* navigateur() const { return navigateur_; }
  BarreLaterale* barreLaterale() const { return barre_; }

  static CadreBureau* de(const QWidget* widget);

Q_SIGNALS:
  void modeBureauChange(bool bureau);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void mettreAJour();

  Session* session_;
  Navigateur* navigateur_;
  QPointer<BarreLaterale> barre_;
  qint64 utilisateurBarre_ = -1;
  bool bureau_ = false;
};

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

// The blue side bar of desktop mode: the tabs, "Nouveau travail" and the account.
class BarreLaterale : public QWidget {
  Q_OBJECT
public:
  BarreLaterale(Session* session, QWidget* parent = nullptr);

  // The entry buttons, for tests: one per tab of the user in desktop mode.
  QList<QAbstractButton*> entrees() const;

private:
  void reconstruire();
  void majSelection();
  void aller(Onglet onglet);

  Session* session_;
  QVBoxLayout* liste_ = nullptr;
  QWidget* contenuListe_ = nullptr;
  QLabel* nom_ = nullptr;
  QLabel* role_ = nullptr;
  QPushButton* nouveau_ = nullptr;
  std::vector<std::pair<Onglet, QAbstractButton*>> boutons_;
};
