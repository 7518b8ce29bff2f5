// What the store bank and the vehicle bank share: the search folding and test, the rows of their
// lists, the chips and page moves of their list screens, the delete and edit runs of their record
// screens, and the request run of their forms.
#pragma once

#include "api/en_fond.h"
#include "api/json.h"
#include "plateforme/dialogues.h"
#include "widgets/chargeur.h"
#include "widgets/couches.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;

namespace banques {

// The folding of the searches: lower case, and the accented letters à â ä á, é è ê ë, î ï í,
// ô ö ò ó, ù û ü ú, ç and ñ to their plain letter; every other character kept.
QString normaliser(const QString& texte);
// The folded words of a search, cut at white space.
QStringList motsRecherche(const QString& recherche);
// Whether every word occurs in the folded searched text; no word, a match.
bool correspond(const QString& texteRecherche, const QStringList& mots);

// Whether the session's current user holds the right; no user, no right.
bool peut(const QString& droit);

// Closes the page holding the widget, as the user's ways back do (not the navigator's only page,
// not while busy).
void fermerPage(QWidget* widget);

// Reloads through `recharger` on the refresh key (F5) while the screen is shown.
void relierRechargement(QWidget* ecran, std::function<void()> recharger);
// The same, and at every refresh notice.
void relierActualisation(QWidget* ecran, std::function<void()> actualiser);

// The column of a record's screen, with the detail bar titled `titre` and its back button.
QVBoxLayout* colonneFiche(QWidget* ecran, const QString& titre);

// The frame of a record's screen: the detail bar with its back button, then the loader of the
// record filling the rest. Its view, a `Vue` made for the screen, is built once and then given
// each record in place (`Vue::definir`). F5 reloads the record.
template <typename Vue, typename T, typename Ecran>
Chargeur<T>* poserFiche(Ecran* ecran, const QString& titre, typename Chargeur<T>::Operation charger)
{
  QVBoxLayout* colonne = colonneFiche(ecran, titre);
  auto* chargeur = new Chargeur<T>(
      std::move(charger),
      [ecran](QWidget* parent, const T& donnees, std::function<void()>) -> QWidget* {
        auto* vue = new Vue(ecran, parent);
        vue->definir(donnees);
        return vue;
      },
      ecran,
      [](QWidget* vue, const T& donnees) {
        static_cast<Vue*>(vue)->definir(donnees);
        return true;
      });
  colonne->addWidget(chargeur, 1);
  relierRechargement(ecran, [chargeur] { static_cast<void>(chargeur->recharger()); });
  return chargeur;
}

// The filter chips of a list: "tous · " with the number of entries, then one chip per row of the
// table (in its order) that at least one entry has, its plural label, " · " and that number.
// The table's rows have `code` and `pluriel`; `code(entree)` gives an entry's code.
template <typename Table, typename Entrees, typename Code>
std::vector<std::pair<QString, QString>> pucesComptees(const Table& table, const Entrees& entrees, Code code)
{
  std::vector<std::pair<QString, QString>> puces{
      {QString(), QStringLiteral("tous · ") + QString::number(entrees.size())}};
  for (const auto& ligne : table) {
    qint64 n = 0;
    for (const auto& e : entrees)
      n += code(e) == ligne.code;
    if (n > 0)
      puces.emplace_back(ligne.code, ligne.pluriel + QStringLiteral(" · ") + QString::number(n));
  }
  return puces;
}

// The searched texts of a list screen's entries, folded on the thread pool after each load, so that
// a long list is shown before they are there; a search that comes first folds them at once.
// `plier` makes the entries of a list; on the pool it reads only the list it is given.
template <typename Donnee, typename Entree> class TextesPlies {
public:
  using Plier = std::vector<Entree> (*)(const QList<Donnee>&);
  explicit TextesPlies(Plier plier) : plier_(plier) {}

  // A new load, of `donnees` (none: nothing to fold). Once the pool has folded them, `prets` runs,
  // unless `ecran` has gone, another load came, or they were folded here meanwhile.
  void charger(QObject* ecran, const std::optional<QList<Donnee>>& donnees, std::function<void()> prets)
  {
    entrees_.clear();
    plies_ = false;
    ++generation_;
    if (donnees)
      static_cast<void>(_plierEnFond(ecran, *donnees, generation_, std::move(prets)));
  }
  // The entries of `donnees`, the list of the last load.
  const std::vector<Entree>& entrees(const QList<Donnee>& donnees)
  {
    if (!plies_) {
      entrees_ = plier_(donnees);
      plies_ = true;
    }
    return entrees_;
  }

private:
  QCoro::Task<> _plierEnFond(QObject* ecran, QList<Donnee> donnees, quint64 generation,
                             std::function<void()> prets)
  {
    QPointer<QObject> garde(ecran);
    // Started outside the await's expression: GCC destroys the temporaries of such an expression
    // twice.
    auto pliage = fond::executer(
        [plier = plier_, donnees] { return std::make_shared<std::vector<Entree>>(plier(donnees)); });
    const auto entrees = co_await std::move(pliage);
    if (!garde || generation != generation_ || plies_)
      co_return;
    entrees_ = std::move(*entrees);
    plies_ = true;
    prets();
  }

  Plier plier_;
  std::vector<Entree> entrees_;
  bool plies_ = false;     // entrees_ hold the list of the last load
  quint64 generation_ = 0; // of the last load
};

// Pushes a page made by `construire` over the screen and answers, once it is closed, the value it
// closed with when that value is a T; nothing without a navigator or once the screen has gone.
QCoro::Task<QVariant> _pousser(QPointer<QWidget> ecran, std::function<QWidget*(QWidget*)> construire);
template <typename T>
QCoro::Task<std::optional<T>> pousserPage(QWidget* ecran, std::function<QWidget*(QWidget*)> construire)
{
  QPointer<QWidget> garde(ecran);
  const QVariant resultat = co_await _pousser(garde, std::move(construire));
  if (!garde || resultat.metaType() != QMetaType::fromType<T>())
    co_return std::nullopt;
  co_return resultat.value<T>();
}

// Pushes a page made by `construire`, then, once it is closed and if the screen is still there,
// runs `ensuite` (a list reloads after a record was seen).
QCoro::Task<> pousserPuis(QWidget* ecran, std::function<QWidget*(QWidget*)> construire,
                          std::function<void()> ensuite);

// A record's deletion: the question; on yes, the request; on success the message and the page
// closed; a failure is shown and the screen stays. Nothing once the screen has gone.
QCoro::Task<> supprimerFiche(QWidget* ecran, QuestionConfirmation question,
                             std::function<QCoro::Task<json::Document>()> requete, QString message);

// A form's request: `occupe(true)` while it runs, and the layer or page holding the form closes
// by none of the user's ways back; a failure is shown and the form stays usable (`occupe(false)`);
// the answer, once the form is usable again, goes to `fin`. Nothing once the form has gone.
template <typename T>
QCoro::Task<> executerRequete(QWidget* formulaire, std::function<void(bool)> occupe,
                              std::function<QCoro::Task<T>()> requete, std::function<void(const T&)> fin)
{
  QPointer<QWidget> garde(formulaire);
  occupe(true);
  marquerOccupation(formulaire, true);
  std::optional<T> resultat;
  try {
    resultat = co_await requete();
  } catch (...) {
    if (garde) {
      marquerOccupation(formulaire, false);
      afficherErreur(formulaire, std::current_exception());
      occupe(false);
    }
    co_return;
  }
  if (!garde)
    co_return;
  marquerOccupation(formulaire, false);
  occupe(false);
  fin(*resultat);
}

// A record's edit page pushed over its screen: once saved, the record it answered is shown in
// place (`Ecran::_remplacer`) with "Fiche enregistrée.". Nothing once the screen has gone.
template <typename T, typename Ecran>
QCoro::Task<> modifierFiche(Ecran* ecran, std::function<QWidget*(QWidget*)> construire)
{
  QPointer<Ecran> garde(ecran);
  const std::optional<T> enregistre = co_await pousserPage<T>(ecran, construire);
  if (!garde || !enregistre)
    co_return;
  ecran->_remplacer(*enregistre);
  afficherMessage(ecran, QStringLiteral("Fiche enregistrée."));
}

// A part of a record edited in a form over its screen: the record it answered is shown in place.
template <typename T, typename Ecran>
QCoro::Task<> formulaireFiche(Ecran* ecran, std::function<QWidget*(QWidget*)> construire)
{
  QPointer<Ecran> garde(ecran);
  const std::optional<T> resultat = co_await afficherFormulaire<T>(ecran, construire);
  if (garde && resultat)
    ecran->_remplacer(*resultat);
}

// The "Modifier la fiche" button of a record's header, at the left of its own row with `haut`
// pixels above it; a click runs `modifier` while `ecran` lives.
QWidget* boutonModifierFiche(QWidget* parent, int haut, QObject* ecran, std::function<void()> modifier);

// The end of a record's view below its files.
struct PiedFiche {
  QString remarques;
  QString styleRemarques;
  QString titreSources;
  QStringList sources;
  QString tracabilite;
  int hautTracabilite = 0;
  QString texteSupprimer;
  QString nomSupprimer;
};
// Lays the end out in `colonne`: the notes' section when there are notes, the sources' section when
// there are sources, the traceability line, and with `modifiable` the delete button, which runs
// `supprimer` while `ecran` lives; then the stretch.
void poserPiedFiche(QVBoxLayout* colonne, QWidget* contenu, const PiedFiche& pied, bool modifiable,
                    QObject* ecran, std::function<void()> supprimer);

// Closes the page holding the form with that value.
void fermerPageAvec(QWidget* formulaire, const QVariant& valeur);

// A row of a bank's list, the whole row being the tap target: the texts' column at the left, then
// what the row adds, then a chevron; the row is white, on the light tint under the mouse, with a
// line under it and a mark at its left while it has the focus.
class LigneBanque : public QAbstractButton {
  Q_OBJECT

public:
  QSize sizeHint() const override;

protected:
  LigneBanque(const QString& nom, const QString& titre, const QString& detail, QWidget* parent);
  QHBoxLayout* rangee() const { return rangee_; }
  QVBoxLayout* textes() const { return textes_; }
  // Once the row's own parts are in: the chevron, and labels that let the taps through.
  void terminer();
  void paintEvent(QPaintEvent* evenement) override;

private:
  QHBoxLayout* rangee_;
  QVBoxLayout* textes_;
};

} // namespace banques
