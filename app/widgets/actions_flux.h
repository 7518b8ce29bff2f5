// Running a production-flow action: the one entry point `executerAction`, which shows why a blocked
// action cannot run, posts an action that needs no input at once, and otherwise opens the input
// sheet `FeuilleAction` with the action's fields and comment. The server decides what each action
// does; the client only gathers what the action asks for.
#pragma once

#include "api/modeles.h"
#include "widgets/champs.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>

#include <optional>
#include <utility>

class ChampTexte;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Tenzal;

// Texts with which a caller replaces the sheet's defaults; each one given replaces its place.
// An empty `exemple` that is given shows no example at all.
struct TextesFeuille {
  std::optional<QString> titre;   // default: the action's label in lower case
  std::optional<QString> aide;    // default: aideAction(code, job)
  std::optional<QString> libelle; // the comment's label; default: FeuilleAction::_motifPour
  std::optional<QString> exemple; // the comment's example; default: FeuilleAction::_motifPour
  std::optional<QString> bouton;  // the confirm button; default: the action's label
};

// Runs one flow action of the job for the user, from a view (`contexte`, used for the messages and
// to find the layer host). Answers the updated job, or none when the action was blocked, failed or
// was abandoned. `feuille` opens the sheet even for an action that needs no input. Every success
// notifies `actualisation()` exactly once, also when the view has gone meanwhile.
QCoro::Task<std::optional<Travail>> executerAction(QWidget* contexte, Travail travail, ActionFlux action,
                                                   bool feuille = false, TextesFeuille textes = {});

// Whether the action needs the sheet: it has fields, requires a comment, or is not "primaire".
bool demandeSaisie(const ActionFlux& action);

// The help text of an action for the job, or none.
std::optional<QString> aideAction(const QString& code, const Travail& travail);

// The input sheet of one action: always a bottom sheet, also in desktop mode. It closes its layer
// with the updated `Travail` after a successful request, with nothing when cancelled.
class FeuilleAction : public Formulaire {
  Q_OBJECT

public:
  static constexpr QRgb rouge = 0xFFB42318;
  static constexpr QRgb fondErreur = 0xFFFDECEA;
  inline static const QString montantInvalide =
      QStringLiteral("Montant invalide : saisissez un nombre, par exemple 2450 ou 2450,500.");
  inline static const QString succes = QStringLiteral("Étape mise à jour pour toute l’équipe");

  FeuilleAction(Travail travail, ActionFlux action, Tenzal* tenzal, TextesFeuille textes = {},
                QWidget* parent = nullptr);

  // Opens the sheet over the layer host of `contexte` and answers what it closes with.
  static QCoro::Task<std::optional<Travail>> ouvrir(QWidget* contexte, Travail travail, ActionFlux action,
                                                    TextesFeuille textes = {});

  // The action's field codes that are shown and sent, in order: the amounts ("…_montant_ht") only
  // for a user with the right "voir_montants".
  static QStringList _champs(const ActionFlux& action, const std::optional<Moi>& moi);
  // The comment's label and example ("" for none).
  static std::pair<QString, QString> _motifPour(const ActionFlux& action);
  // The label of a field code (the code itself when it has none), and whether it is required.
  static QString libelleChamp(const QString& code);
  static bool champObligatoire(const QString& code);
  static bool estDate(const QString& code) { return code.endsWith(QLatin1String("_date")); }
  static bool estMontant(const QString& code) { return code.endsWith(QLatin1String("_montant_ht")); }

  const Travail& travail() const { return travail_; }
  const ActionFlux& action() const { return action_; }
  const QStringList& champs() const { return champs_; }
  // A required comment still blank: the confirm button stays disabled.
  bool _bloque() const;
  // The inline error, empty when there is none.
  QString erreur() const;

  QLabel* titre() const { return titre_; }
  QLabel* aide() const { return aide_; }
  ChampTexte* commentaire() const { return commentaire_; }
  // The control of a visible field: a ChampDate for a date, else a ChampTexte.
  QWidget* champ(const QString& code) const;
  QPushButton* boutonConfirmer() const { return boutonSoumettre(); }

  // Reads the fields, sends the action and closes the sheet on success.
  QCoro::Task<void> _confirmer();

private:
  void _actualiser();

  Travail travail_;
  ActionFlux action_;
  Tenzal* tenzal_;
  TextesFeuille textes_;
  QStringList champs_;
  QMap<QString, ChampTexte*> editeurs_;
  QMap<QString, QDateTime> dates_;
  QMap<QString, ChampDate*> champsDates_;
  QString erreur_;

  QLabel* titre_ = nullptr;
  QLabel* aide_ = nullptr;
  ChampTexte* commentaire_ = nullptr;
  QFrame* panneauErreur_ = nullptr;
  QLabel* texteErreur_ = nullptr;
};
