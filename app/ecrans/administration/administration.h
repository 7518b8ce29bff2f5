// The administration screen: six views of the team's accounts, rights, notifications, costs,
// devices and company settings, one at a time under the blue header; and the pieces its views share.
#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class EnTeteBleu;
class OngletEnTete;
class Tenzal;
class QVBoxLayout;

enum class VueAdmin { utilisateurs, droits, notifications, couts, appareils, entreprise };

// The chip label of a view.
QString libelleVueAdmin(VueAdmin vue);

// Each accented lower-case letter of the table by its plain letters ("œ" by "oe"); every other
// character unchanged. Callers lower-case first.
QString sansAccents(const QString& texte);

class EcranAdministration : public QWidget {
  Q_OBJECT
public:
  // `integre`: inside the home tab; otherwise on a pushed page, with a close button.
  EcranAdministration(bool integre, VueAdmin vue, QWidget* parent = nullptr);
  bool integre() const { return integre_; }
  VueAdmin vue() const { return vue_; }
  // Shows that view, built anew.
  void choisir(VueAdmin vue);
  // The view shown.
  QWidget* corps() const { return corps_; }
  EnTeteBleu* entete() const { return entete_; }
  OngletEnTete* puce(VueAdmin vue) const;

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  QWidget* _construireVue(VueAdmin vue);

  bool integre_;
  VueAdmin vue_;
  EnTeteBleu* entete_ = nullptr;
  QLabel* avertissement_ = nullptr;
  std::vector<OngletEnTete*> puces_;
  QVBoxLayout* colonne_ = nullptr;
  QPointer<QWidget> corps_;
};

namespace admin {

// The login proposed for a first name: trimmed, lower-cased, without accents, each run of
// characters outside a–z and 0–9 replaced by one ".".
QString proposerIdentifiant(const QString& prenom);
// The code of a new role: the same folding with "-", one leading and one trailing "-" removed.
QString codeRole(const QString& nom);

// A question with "Annuler" and the action; true only for the action.
QCoro::Task<bool> _confirmer(QWidget* contexte, QString titre, QString texte, QString action);

// Whether a form or dialog is still on screen: its layer exists and has not closed.
bool _montre(const QPointer<QWidget>& vue);

// A form's request: the form busy (`occuper(true)`) while `requete` runs on the facade; when it
// fails and the form is still shown, the form usable again (`occuper(false)`) and the failure
// shown. True when it succeeded and the form is still shown; after false, the form is not touched.
QCoro::Task<bool> _executer(QWidget* formulaire, std::function<void(bool)> occuper,
                            std::function<QCoro::Task<>(Tenzal&)> requete);
template <typename F>
QCoro::Task<bool> _executer(F* formulaire, void (F::*occuper)(bool),
                            std::function<QCoro::Task<>(Tenzal&)> requete)
{
  const std::function<void(bool)> occupe = [formulaire, occuper](bool o) { (formulaire->*occuper)(o); };
  co_return co_await _executer(static_cast<QWidget*>(formulaire), occupe, requete);
}

// The list frame of the users and devices views: one white bordered box holding the header strip
// and the rows, dividers between rows, centred at most 1000 px wide. F5 runs the refresh action.
class _Liste : public QScrollArea {
  Q_OBJECT
public:
  _Liste(QWidget* entete, const std::vector<QWidget*>& lignes, std::function<void()> rafraichir,
         QWidget* parent = nullptr);
  int margeLaterale() const { return marge_; }
  // The side margin for an available width.
  static int margePour(int largeur);
  void rafraichir();

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  std::function<void()> rafraichir_;
  QVBoxLayout* colonne_;
  int marge_ = 16;
};

// The square of a person's initials, dark, or light grey for an inactive account.
class _Initiales : public QLabel {
  Q_OBJECT
public:
  _Initiales(const QString& initiales, bool inactif, QWidget* parent = nullptr);
  bool inactif() const { return inactif_; }

private:
  bool inactif_;
};

} // namespace admin
