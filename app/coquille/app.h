// The root view: the desktop frame around the navigator, whose first page chooses between the
// start screen, the login screen, the forced password change and the home screen.
#pragma once

#include "socle/navigation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class Session;
class Tenzal;
class Push;
class CadreBureau;

class Racine : public Route {
  Q_OBJECT
public:
  Racine(Session& session, Tenzal& tenzal, Push& push);
  QWidget* ecran() const { return ecran_; }

private:
  void choisir();

  Session& session_;
  Tenzal& tenzal_;
  Push& push_;
  QPointer<QWidget> ecran_;
  enum class Etat { Aucun, Demarrage, Connexion, MotDePasse, Accueil } etat_ = Etat::Aucun;
  qint64 utilisateur_ = -1;
};

// The start screen: the accent colour and the logo.
class Demarrage : public QWidget {
  Q_OBJECT
public:
  explicit Demarrage(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

class TenzalApp : public QWidget {
  Q_OBJECT
public:
  TenzalApp(Session& session, Tenzal& tenzal, Push& push, QWidget* parent = nullptr);
  ~TenzalApp() override;

  Navigateur* navigateur() const { return navigateur_; }
  CadreBureau* cadre() const { return cadre_; }
  Racine* racine() const { return racine_; }

  // The window's close (its button, Alt+F4, the system's): while a page or layer is saving, the
  // close waits for the answer, and is given up when the save did not succeed (its layer is still
  // open, or an error shows); then every open page is asked. True once they agreed, and from then
  // on the window closes without asking again.
  QCoro::Task<bool> demanderFermeture();
  bool fermetureEnAttente() const { return enAttente_; }
  static const QString texteFermetureEnAttente;
  static const QString texteFermetureAbandonnee;
  bool fermetureAccordee() const { return fermetureAccordee_; }

protected:
  void closeEvent(QCloseEvent* evenement) override;

private:
  bool fermetureAccordee_ = false;
  bool enAttente_ = false;
  Navigateur* navigateur_;
  CadreBureau* cadre_;
  Racine* racine_;
};
