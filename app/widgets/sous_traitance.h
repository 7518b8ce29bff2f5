// Subcontracting of an element: the finishing tables, the one-line summary, who may edit it fully,
// and the form that sends only what changed.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The finishing choices in their fixed order (code, label); also the order in which codes are sent.
const std::vector<std::pair<QString, QString>>& choixFinitions();
// The finishing codes and their lower-case labels, as the summaries show them.
const std::vector<std::pair<QString, QString>>& libellesFinitions();
// The lower-case label of a code; the code itself when the table lacks it.
QString libelleFinition(const QString& code);

namespace sous_traitance {

// "<subcontractor or sous-traitant à choisir> · <pièce entière + finishes>".
QString detailSousTraitance(const ElementTravail& element);
// The subcontracting of an element may be edited fully: the elements are no longer editable on the
// work-order form and the user has "creer_demande" or "preparer_brief".
bool complet(const std::optional<Moi>& moi, const Travail& travail);
// The changes that the form would send, keys only when they differ from the element: the
// finishes compared as sets and sent in table order, the cost as text with 3 decimals or null.
// `erreur` receives the message when nothing may be sent.
struct Saisie {
  QStringList finitions;
  std::optional<qint64> sousTraitant;
  QString montant;
};
std::optional<json::Ecrit> changements(const ElementTravail& element, const Saisie& saisie, bool complet, bool couts,
                                       QString* erreur);
// Opens the form on the element; answers the reloaded job after a save, none otherwise. When the
// change is saved but the reload fails, the form says it is saved, shows the failure, closes with
// none and calls `recharger` so that the caller loads the job again.
QCoro::Task<std::optional<Travail>> modifierSousTraitance(QWidget* contexte, Travail travail, ElementTravail element,
                                                          std::function<void()> recharger = {});

} // namespace sous_traitance

class ChampChoix;
class ChampNombre;
class Formulaire;
class QVBoxLayout;

// The form: the finishes done by the subcontractor, the subcontractor, the cost.
class FormulaireSousTraitance : public QWidget {
  Q_OBJECT

public:
  FormulaireSousTraitance(Travail travail, ElementTravail element, std::function<void()> recharger,
                          QWidget* parent = nullptr);
  static bool complet(const std::optional<Moi>& moi, const Travail& travail)
  {
    return sous_traitance::complet(moi, travail);
  }
  bool _estSousTraite() const { return element_.sous_traitee || !finitions_.isEmpty(); }
  Formulaire* formulaire() const { return formulaire_; }
  const QStringList& finitions() const { return finitions_; }
  void basculer(const QString& code);
  void choisirSousTraitant(std::optional<qint64> id);
  QCoro::Task<void> _enregistrer();
  QCoro::Task<void> _nouveauSousTraitant();

private:
  QCoro::Task<void> _chargerFournisseurs();
  void _construire();

  Travail travail_;
  ElementTravail element_;
  std::function<void()> recharger_;
  std::optional<Moi> moi_;
  bool complet_ = false;
  bool couts_ = false;
  QStringList finitions_;
  std::optional<qint64> sousTraitant_;
  QString montant_;
  std::optional<QList<Fournisseur>> fournisseurs_;
  Formulaire* formulaire_ = nullptr;
  QWidget* corps_ = nullptr;
};
