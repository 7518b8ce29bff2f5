// The brief approval screen: a manager reviews the print brief of a job at "brief_a_approuver"
// (summary, last proof, elements by point of sale, material needs, the designer's instructions)
// and approves it, sends it back or refuses it, as a whole or point of sale by point of sale.
// A decision that ends the step shows a result panel in place of the job.
#pragma once

#include "api/modeles.h"
#include "widgets/actions_flux.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class BoutonBrief;
class QStackedLayout;
template <typename T> class Chargeur;

class EcranBrief : public QWidget {
  Q_OBJECT

public:
  // The result panel's texts.
  struct Resultat {
    QString titre;
    QString message;
  };
  // What a decision on one point of sale means for the brief.
  struct AnalysePoint {
    bool dernier = false;         // it is the last point to decide
    QStringList aCorriger;        // names of the points to correct, this one last
    std::optional<QString> texte; // the sheet's explanation; none: sent at once
  };

  explicit EcranBrief(qint64 travail, QWidget* parent = nullptr);
  ~EcranBrief() override;

  qint64 travail() const { return id_; }
  // The job shown, none while loading or once the result is shown.
  std::optional<Travail> travailAffiche() const;
  // The last job loaded, kept for the brief-documents button.
  const std::optional<Travail>& dernierTravail() const { return dernier_; }
  const std::optional<Resultat>& resultat() const { return resultat_; }
  bool occupe() const { return occupe_; }
  Chargeur<Travail>* chargeur() const { return chargeur_; }
  BoutonBrief* boutonBrief() const { return boutonBrief_; }

  // The job's actions hold "approuver_brief", blocked or not.
  static bool decidable(const Travail& travail);
  // Split by point of sale, with at least one point.
  static bool parPoint(const Travail& travail);
  // The designations of the articles whose need is not covered, in the job's order.
  static QStringList matieresManquantes(const Travail& travail);
  // The distinct short names of the elements' machines, in element order.
  static QStringList machines(const Travail& travail);
  // The sheet texts of a whole-brief decision.
  static TextesFeuille textesFeuille(const Travail& travail, const QString& code);
  // The result of a whole-brief decision, from the job as it was before.
  static std::optional<Resultat> resultatDecision(const Travail& avant, const QString& code);
  static Resultat _approuve(const Travail& travail);
  static AnalysePoint _analyser(const Travail& travail, const PointDeVente& point, const QString& decision);
  // The intro's third line: who sent the brief and when, and the client's signed proof.
  static QString ligneEnvoi(const Travail& travail);
  // "A / N points de vente approuvés[ · K à corriger]".
  static QString avancement(const Travail& travail);

  // Runs a whole-brief action through the flow-action sheet.
  QCoro::Task<void> _decider(QString code);
  // Decides one point of sale, through its sheet when the decision needs one.
  QCoro::Task<void> _deciderPoint(PointDeVente point, QString decision);
  // Replaces this page by the job screen of the same job.
  void _ouvrirFiche();

private:
  void _apresChargement();
  void _montrerResultat(Resultat resultat);
  void _actualiserOccupe();

  qint64 id_;
  std::optional<Travail> dernier_;
  std::optional<Resultat> resultat_;
  bool occupe_ = false;
  BoutonBrief* boutonBrief_;
  QStackedLayout* pile_;
  Chargeur<Travail>* chargeur_ = nullptr;
  QPointer<QWidget> panneauResultat_;
};
