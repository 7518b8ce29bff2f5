// Dialogs, bottom sheets and snack bars: layers inside the main window, never windows of their own.
//
// The host of the layers and of the snack bar is the nearest ancestor of the context that carries the
// property `hoteCouches` = true (the page area, so that the side bar stays clear), else the context's
// window.
#pragma once

#include "socle/navigation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;

// Desktop mode as a context sees it. The frame that decides the mode publishes it as the property
// `modeBureau` (a bool) on one of the context's ancestors; the nearest one wins. Without it, the
// mode follows the width of the context's window: desktop from `largeurBureau` logical pixels on.
inline constexpr int largeurBureau = 1000;
bool estEnModeBureau(const QWidget* contexte);

// The widget that receives the layers and the snack bar of a context; null without a context.
QWidget* hoteCouches(const QWidget* contexte);

// One layer: a veil over its host, and a white panel, either a dialog centred and at most
// `largeurDialogue` wide, or a bottom sheet across the host's width that may take its full height.
// Escape dismisses it (no value) unless it is busy; clicks on the veil are absorbed and do not
// close it, so that a half-filled form is never lost by a stray click. Enter presses its enabled
// confirm button (marked with the property `confirmation`, or a default button). Tab stays inside
// the panel.
//
// Inside the navigator a layer is one of its routes: a page pushed above a dialog covers it, and
// the dialog shows again when that page closes.
class Couche : public Route {
  Q_OBJECT
  Q_PROPERTY(QString forme READ nomForme CONSTANT)

public:
  enum class Forme { Dialogue, Feuille };
  static constexpr int largeurDialogue = 560;

  Couche(QWidget* hote, Forme forme);
  ~Couche() override;

  Forme forme() const { return forme_; }
  QString nomForme() const
  {
    return forme_ == Forme::Dialogue ? QStringLiteral("dialogue") : QStringLiteral("feuille");
  }
  QWidget* panneau() const { return panneau_; }
  QWidget* contenu() const { return contenu_; }
  // Puts the content in the panel (the layer takes ownership) and gives it the focus.
  void definirContenu(QWidget* contenu);

  // Closes the layer with a value (an empty one for a dismissal), which `fermeture` answers.
  // Only the first call counts.
  void fermer(std::any valeur = {});

  // The layer holding a widget, or null.
  static Couche* de(const QWidget* widget);

  // Presses the enabled confirm button of the panel, if it has one; answers whether it did.
  bool confirmer();

protected:
  void congedier() override { fermer(); }
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void paintEvent(QPaintEvent* evenement) override;
  void keyPressEvent(QKeyEvent* evenement) override;
  void mousePressEvent(QMouseEvent* evenement) override;
  bool focusNextPrevChild(bool suivant) override;

private:
  void _placer();

  void _rendreFocus();

  Forme forme_;
  QPointer<QWidget> hote_;
  QPointer<QWidget> focusAvant_; // gets the focus back when the layer closes
  QWidget* panneau_ = nullptr;
  QWidget* contenu_ = nullptr;
};

// Opens a layer over the host of `contexte`: a dialog when `bureau` is true, a bottom sheet
// otherwise. Null without a context.
Couche* ouvrirCouche(QWidget* contexte, bool bureau);

// Closes the layer that holds `depuis` with a value (see afficherFormulaire).
void fermerFormulaire(const QWidget* depuis, std::any valeur = {});

// Opens a form modally and answers the value it closes with, none when it is dismissed. The
// builder makes the form's view for the layer given (its parent). The form is a dialog at most
// 560 px wide in desktop mode, a bottom sheet otherwise; `bureau` forces the choice, and by default
// the mode is `estEnModeBureau(contexte)`. A value of another type than T also answers none.
template <typename T>
QCoro::Task<std::optional<T>> afficherFormulaire(QWidget* contexte,
                                                 std::function<QWidget*(QWidget*)> constructeur,
                                                 std::optional<bool> bureau = std::nullopt)
{
  Couche* couche = ouvrirCouche(contexte, bureau.value_or(estEnModeBureau(contexte)));
  if (!couche)
    co_return std::nullopt;
  couche->definirContenu(constructeur(couche));
  std::any valeur = co_await couche->fermeture();
  if (T* v = std::any_cast<T>(&valeur))
    co_return std::move(*v);
  co_return std::nullopt;
}

// The floating snack bar: an icon, a gap and the text, which wraps.
class BarreMessage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool erreur READ erreur CONSTANT)

public:
  static constexpr int dureeAffichage = 4000; // ms

  BarreMessage(QWidget* hote, const QString& texte, bool erreur);
  bool erreur() const { return erreur_; }
  QString texte() const;

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void paintEvent(QPaintEvent* evenement) override;

private:
  void _placer();
  static int _bas(const QWidget* hote);
  bool erreur_;
  QLabel* texte_;
};

// Marks a bar at the foot of a page (a form's buttons, the tab bar): the snack bar shows above it.
void marquerBarreBas(QWidget* barre);

// Shows a snack bar with the text in the window of `contexte`, replacing the one shown; red with
// an error icon when `erreur`, else dark with a check icon. Nothing without a context.
void afficherMessage(QWidget* contexte, const QString& texte, bool erreur = false);
// Shows a failure as an error snack bar: an ErreurApi's error lines one per line when there are
// two or more, else its message; "Une erreur est survenue." for any other failure.
void afficherErreur(QWidget* contexte, std::exception_ptr echec);
void afficherErreur(QWidget* contexte, const std::exception& echec);
// The text of a failure for a form: an ErreurApi's message, else "Une erreur est survenue.".
QString messageErreur(std::exception_ptr echec);
QString messageErreur(const std::exception& echec);
// The text afficherErreur shows.
QString texteErreur(std::exception_ptr echec);

inline const QString erreurGenerique = QStringLiteral("Une erreur est survenue.");
