// The home screen of a logged-in user: the tabs, the periodic checks, the update banner, and on a
// narrow window the bottom bar and the floating "Nouveau travail" button.
#pragma once

#include "socle/navigation.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>

class QStackedWidget;
class QPushButton;
class EcranTravaux;
class Session;
class Tenzal;
class Push;
class _BarreNavigation;

class Accueil : public QWidget {
  Q_OBJECT
public:
  struct Intervalles {
    int notifications = 60000;
    int miseAJour = 3600000;
  };
  // The periodic checks' intervals (tests shorten them).
  static Intervalles& intervalles();

  Accueil(Session& session, Tenzal& tenzal, Push& push, QWidget* parent = nullptr);
  ~Accueil() override;

  qint64 utilisateur() const { return utilisateur_; }

  void allerA(Onglet onglet);
  void rechercherTravail();
  void voirProduction(const QString& filtre = QStringLiteral("tous"));

  // The home screen above a widget, for the screens inside the tabs.
  static Accueil* de(const QWidget* widget);

  // For tests and the screens: what is shown.
  std::vector<Onglet> onglets() const { return onglets_; }
  Onglet ongletAffiche() const { return affiche_; }
  QWidget* ecran(Onglet onglet) const;
  bool banniereVisible() const;
  bool barreBasVisible() const;
  bool boutonFlottantVisible() const;

  QCoro::Task<void> _verifierNotifications();
  QCoro::Task<void> _verifierMiseAJour();

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void reconstruire();
  void placerBoutonFlottant();
  void suivreCadre();
  void _installer();

  Session& session_;
  Tenzal& tenzal_;
  Push& push_;
  qint64 utilisateur_;
  bool tableau_ = false;
  bool peutCreer_ = false;
  bool nouvelleVersion_ = false;
  bool reprise_ = false;
  QTimer notifications_;
  QTimer miseAJour_;
  QStackedWidget* pile_ = nullptr;
  QPushButton* banniere_ = nullptr;
  _BarreNavigation* barreBas_ = nullptr;
  QPushButton* flottant_ = nullptr;
  std::map<Onglet, QPointer<QWidget>> ecrans_;
  std::vector<Onglet> onglets_;
  Onglet affiche_ = Onglet::taches;
  QPointer<QObject> cadreSuivi_;
};
