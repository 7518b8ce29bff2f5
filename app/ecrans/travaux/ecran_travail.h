// The job screen: one job loaded from the server with its header, the action frame and its
// sections, the "Plus d’actions" menu and the comment sheet. A reload updates the blocks in place.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class BarreDetail;
class CadreActionTravail;
class CorpsFiche;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SectionBonsLivraison;
class SectionCoutDeRevient;
class SectionElements;
class SectionHistorique;
class SectionJustificatif;
class SectionPlaques;
class SectionPose;

// Asks for a text in a bottom sheet ("commentaire"): the trimmed text, none when closed otherwise.
QCoro::Task<std::optional<QString>> demanderTexte(QWidget* contexte);

class EcranTravail : public QWidget {
  Q_OBJECT

public:
  // One entry of the menu; a divider has an empty value.
  struct EntreeMenu {
    QString valeur;
    QString libelle;
    bool danger = false;
    bool separateur() const { return valeur.isEmpty(); }
  };

  explicit EcranTravail(qint64 travail, QWidget* parent = nullptr);
  ~EcranTravail() override;

  qint64 travail() const { return id_; }
  const std::optional<Travail>& travailAffiche() const { return travail_; }
  bool erreurAffichee() const { return static_cast<bool>(erreur_); }

  static bool peutModifier(const Moi& moi, const Travail& travail);
  static bool _plaquesASaisir(const Travail& travail);
  static bool estClos(const Travail& travail);

  // Loads the job again; completes when this load has ended. The latest load asked wins.
  QCoro::Task<void> _charger();
  // Shows a job answered by the server; it counts as newer than every load asked before.
  void _maj(const std::optional<Travail>& travail);

  // The menu's entries as they would be built now.
  QList<EntreeMenu> entreesMenu() const;
  void _choisir(const QString& valeur);
  QCoro::Task<void> _agir(ActionFlux action);
  QCoro::Task<void> _commenter();
  QCoro::Task<void> _revenir();

  QToolButton* boutonMenu() const { return boutonMenu_; }
  CadreActionTravail* cadre() const { return cadre_; }
  // A flow action, return or comment sent from the frame or the menu is waiting for its answer:
  // the frame's actions and the menu are disabled until then.
  bool envoiEnCours() const { return envoi_; }
  SectionPose* sectionPose() const { return pose_; }
  SectionJustificatif* sectionJustificatif() const { return justificatif_; }
  SectionBonsLivraison* sectionBonsLivraison() const { return bons_; }
  SectionPlaques* sectionPlaques() const { return plaques_; }
  QWidget* contenu() const { return contenu_; }

private:
  QCoro::Task<void> _modifier();
  QCoro::Task<void> _nouveauBonLivraison();
  std::function<QCoro::Task<void>()> _rechargement();
  QCoro::Task<void> _sousTraiter(ElementTravail element);
  QCoro::Task<void> _ouvrirVue(int vue);
  void _ouvrirMenu();
  void _afficher();
  void _montrerErreur();
  QWidget* _remplacer(QWidget* emplacement, QWidget* vue);
  void _occuperEnvoi(bool occupe);

  qint64 id_;
  std::optional<Travail> travail_;
  std::exception_ptr erreur_;
  std::uint64_t generation_ = 0;
  bool envoi_ = false;

  BarreDetail* barre_;
  QToolButton* boutonMenu_;
  QStackedLayout* pile_;
  QWidget* attente_;
  QPointer<QWidget> panneauErreur_;
  CorpsFiche* corps_;
  QWidget* contenu_;
  // One holder per block, in order; a holder is hidden when its block is absent.
  QWidget* enTete_;
  CadreActionTravail* cadre_;
  QWidget* emplacementJustificatif_;
  SectionJustificatif* justificatif_ = nullptr;
  QWidget* emplacementBons_;
  SectionBonsLivraison* bons_ = nullptr;
  QWidget* emplacementPlaques_;
  SectionPlaques* plaques_ = nullptr;
  QWidget* elements_;
  QWidget* matiere_;
  QWidget* emplacementCout_;
  QWidget* cout_ = nullptr; // the cost price block, built by the shell
  QWidget* brief_;
  SectionPose* pose_ = nullptr;
  QWidget* emplacementPose_;
  QWidget* devis_;
  QWidget* historique_;
  SectionHistorique* sectionHistorique_ = nullptr;
  SectionElements* sectionElements_ = nullptr;
};
