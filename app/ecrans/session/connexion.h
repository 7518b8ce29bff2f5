// The login screen and the password change screen.
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include <QLabel>

// Two forms that act on a shared Session held by reference, which must outlive them. Each keeps a
// busy flag that refuses a second submission while a call is pending, and refreshes its widgets
// from its state after each change.
class QLineEdit;
class QPushButton;
class Session;

// A message in the error red on a light red box.
class _Alerte : public QLabel {
  Q_OBJECT
public:
  explicit _Alerte(QWidget* parent = nullptr);
};

class EcranConnexion : public QWidget {
  Q_OBJECT
public:
  explicit EcranConnexion(Session& session, QWidget* parent = nullptr);

  void _connecter();

private:
  void majAlertes();
  void majOccupe();

  Session& session_;
  QLineEdit* identifiant_ = nullptr;
  QLineEdit* motDePasse_ = nullptr;
  QAction* oeil_ = nullptr;
  _Alerte* alerteSession_ = nullptr;
  _Alerte* alerteLocale_ = nullptr;
  QPushButton* bouton_ = nullptr;
  QWidget* progression_ = nullptr;
  bool occupe_ = false;
  // Must match the echo mode of motDePasse_.
  bool masque_ = true;
  // Local failure text; while set, it hides the session's message.
  std::optional<QString> erreur_;
};

class EcranMotDePasse : public QWidget {
  Q_OBJECT
public:
  EcranMotDePasse(Session& session, bool obligatoire, QWidget* parent = nullptr);
  bool obligatoire() const { return obligatoire_; }

  void _valider();

private:
  void majEtat();

  Session& session_;
  bool obligatoire_;
  QLineEdit* actuel_ = nullptr;
  QLineEdit* nouveau_ = nullptr;
  QLineEdit* confirmation_ = nullptr;
  _Alerte* erreur_ = nullptr;
  QPushButton* enregistrer_ = nullptr;
  // Null unless obligatoire_ is true.
  QPushButton* deconnecter_ = nullptr;
  bool occupe_ = false;
};
