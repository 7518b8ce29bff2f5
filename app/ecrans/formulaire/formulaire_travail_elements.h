// The work-order form's element cards: one framed card per element draft with its
// subcontracting panel, the list of the cards of one list of drafts, and the distribution switch.
//
// The cards hold no state of their own: every control writes straight into its draft, then emits
// `changement`; the form recomputes once per event-loop turn and calls `actualiser`, which updates
// the widgets in place (a field that has the focus keeps it, with its cursor and selection).
#pragma once

#include "ecrans/formulaire/formulaire_travail_calculs.h"

#include <QFrame>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ChampChoix;
class ChampNombre;
class ChampTexte;
class Etiquette;
class LigneInterrupteur;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
template <typename T> class BoutonsChoix;

namespace formulaire {

// What the form tells a card at each update.
struct EntreesCarte {
  int numero = 1; // position of the draft in its list, from 1
  const References* references = nullptr;
  bool modifiable = false;         // inputs enabled
  bool voirCouts = false;          // "voir_couts": the subcontracting cost input
  bool ajout = false;              // a correctable addition at printing: more required fields
  bool ajouteALImpression = false; // the saved element was added at printing
};

class SousTraitance;

// The card of one element draft.
class CarteElement : public QFrame {
  Q_OBJECT

public:
  explicit CarteElement(std::shared_ptr<Brouillon> brouillon, QWidget* parent = nullptr);

  const std::shared_ptr<Brouillon>& brouillon() const { return brouillon_; }
  // Shows the draft and what the computation wrote into it. The material and plate lists of the
  // reference data are read again only when the card is given another References: the form
  // loads its reference data once.
  void actualiser(const EntreesCarte& e);

Q_SIGNALS:
  // The card wrote into its draft (anything but the designation): the form recomputes.
  void changement();
  // The designation changed; nothing to recompute.
  void designationModifiee();
  // "Supprimer".
  void suppression();

private:
  void _ecrire(const std::function<void(Brouillon&)>& modification);
  void _choisirMatiere(const QVariant& valeur);
  void _choisirPlaque(const QVariant& valeur);
  void _choisirMachine(const QVariant& valeur);
  void _toucherFinition(const QString& code);
  void _actualiserMatiere();
  void _actualiserPlaque();
  void _actualiserMachine();
  void _actualiserResume();

  std::shared_ptr<Brouillon> brouillon_;
  EntreesCarte entrees_;
  bool enMiseAJour_ = false;
  bool premiereMiseAJour_ = true;
  QString cleMachine_;
  // Read from the reference data once per References.
  std::vector<std::pair<QVariant, QString>> entreesMatiere_;
  std::vector<std::pair<QVariant, QString>> entreesPlaque_;
  std::vector<qint64> typesSansImpression_;
  bool sansImpression_ = false; // of the draft's material type, at the last update

  QLabel* titre_;
  Etiquette* ajoute_;
  QPushButton* supprimer_;
  ChampTexte* designation_;
  ChampNombre* largeur_;
  ChampNombre* hauteur_;
  ChampNombre* quantite_;
  ChampChoix* matiere_;
  ChampChoix* plaque_;
  ChampChoix* machine_;
  QLabel* laizeTropLarge_;
  QLabel* libelleFinitions_;
  BoutonsChoix<QString>* finitions_;
  SousTraitance* sousTraitance_;
  QWidget* resume_;
  QLabel* resumeSurface_;
  QLabel* resumeMetres_;
  QLabel* resumePlaques_;
};

// The subcontracting panel of a card.
class SousTraitance : public QFrame {
  Q_OBJECT

public:
  explicit SousTraitance(std::shared_ptr<Brouillon> brouillon, QWidget* parent = nullptr);
  void actualiser(const EntreesCarte& e);

Q_SIGNALS:
  void changement();

private:
  void _ecrire(const std::function<void(Brouillon&)>& modification);

  std::shared_ptr<Brouillon> brouillon_;
  bool enMiseAJour_ = false;
  bool modifiable_ = false;
  LigneInterrupteur* sousTraitee_;
  QLabel* libelleFinitions_;
  BoutonsChoix<QString>* finitions_;
  ChampChoix* sousTraitant_;
  ChampNombre* cout_;
};

// The distribution switch row: "Répartir sur plusieurs laizes".
class ChoixRepartition : public QWidget {
  Q_OBJECT

public:
  explicit ChoixRepartition(QWidget* parent = nullptr);
  void actualiser(bool repartir, bool modifiable = true);
  LigneInterrupteur* ligne() const { return ligne_; }

Q_SIGNALS:
  void bascule(bool repartir);

private:
  void _sousTitre(bool repartir);
  LigneInterrupteur* ligne_;
};

// The cards of one list of drafts, keyed by draft identity: a card is kept across updates (with
// its inputs and focus), moved when the list is reordered, numbered by its place in the list;
// the cards of drafts that left the list are deleted later (deleteLater). Cards are 10 px apart.
//
// Only the cards near the view of the scroll area that holds the list are built (and the first
// few, always); the other drafts are kept as data, at the height of a card measured at the same
// width, until they come near the view, get the focus or are asked for. An update reaches the
// built cards in view at once; the built cards out of view are brought up to date when they
// come back into view, or are asked for. A list outside any scroll area builds every card.
//
// The list places its cards itself and keeps each card's height for the width: a change inside
// one card measures that card again and moves the ones below it, and the form's layout hears of
// it only when the list's own height changes; it then reads the kept total.
class ListeCartes : public QWidget {
  Q_OBJECT

public:
  explicit ListeCartes(QWidget* parent = nullptr);

  // `entrees` gives each draft's inputs; the number is set from the draft's place in `liste`.
  void actualiser(const Brouillons& liste, const std::function<EntreesCarte(const Brouillon&)>& entrees);
  // The card of a draft of the list, built and brought up to date when it was not; null for a
  // draft that is not in the list.
  CarteElement* carte(const Brouillon* b);
  int nombre() const { return static_cast<int>(lignes_.size()); }
  // The draft at a place of the list, from 0.
  const std::shared_ptr<Brouillon>& brouillon(int i) const
  {
    return lignes_[static_cast<std::size_t>(i)].brouillon;
  }
  // The cards built so far.
  int construites() const { return static_cast<int>(cartes_.size()); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

Q_SIGNALS:
  void changement();
  void designationModifiee();
  void suppression(std::shared_ptr<formulaire::Brouillon> brouillon);

protected:
  bool event(QEvent* evenement) override;
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;
  bool focusNextPrevChild(bool suivant) override;

private:
  // A card's height at up to two widths, and its size hints; `valide` false once it changed.
  struct Mesure {
    bool valide = false;
    bool indications = false; // `indication` and `minimum` measured
    int largeurs[2] = {-1, -1};
    int hauteurs[2] = {0, 0};
    QSize indication;
    QSize minimum;
  };
  // One draft of the list, its card when built.
  struct Ligne {
    std::shared_ptr<Brouillon> brouillon;
    CarteElement* carte = nullptr;
    EntreesCarte entrees;
    bool aJour = false; // the card shows the last inputs
  };
  Mesure& _mesure(const CarteElement* c) const;
  const Mesure& _indications(const CarteElement* c) const;
  int _hauteur(const CarteElement* c, int largeur) const;
  int _hauteurLigne(const Ligne& l, int largeur) const;
  int _estimation(int largeur) const;
  void _invalider(const CarteElement* c);
  void _placer();
  void _placerPlusTard();
  void _suivreZone();
  QRect _vue() const;
  CarteElement* _construire(std::size_t i);
  void _mettreAJour(std::size_t i);
  int _indexDe(const QWidget* w) const;
  QWidget* _premierChamp(QWidget* carte, bool suivant) const;

  static constexpr int ecart_ = 10;
  static constexpr std::size_t toujours_ = 8; // the first cards, always built
  std::vector<Ligne> lignes_;
  std::map<const Brouillon*, std::size_t> index_;
  std::map<const Brouillon*, CarteElement*> cartes_;
  mutable std::map<const CarteElement*, Mesure> mesures_;
  // The total height at up to two widths; -1: to add up again.
  mutable int largeursTotal_[2] = {-1, -1};
  mutable int hauteursTotal_[2] = {0, 0};
  int hauteurPlacee_ = -1;     // the total the form's layout was last told of
  QPointer<QScrollArea> zone_; // the scroll area that holds the list
  QMetaObject::Connection defilement_;
  bool placementPrevu_ = false;
  bool enPlacement_ = false;
};

} // namespace formulaire
