// Desktop mode: the frame around the navigator and the blue side bar.
#pragma once

#include "socle/mise_en_page.h"
#include "socle/navigation.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;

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
  QCoro::Task<void> aller(Onglet onglet);

  Session* session_;
  QVBoxLayout* liste_ = nullptr;
  QWidget* contenuListe_ = nullptr;
  QLabel* nom_ = nullptr;
  QLabel* role_ = nullptr;
  QPushButton* nouveau_ = nullptr;
  std::vector<std::pair<Onglet, QAbstractButton*>> boutons_;
};
