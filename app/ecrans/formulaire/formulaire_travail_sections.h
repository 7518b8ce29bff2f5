// The work-order form's state and its sections, shared by the form's sources only.
#pragma once

#include "api/modeles.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/formulaire/formulaire_travail_calculs.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "ecrans/formulaire/formulaire_travail_enregistrement.h"
#include "widgets/champs.h"

#include <QPointer>
#include <QRgb>

#include <functional>
#include <map>

class BarreDetail;
class EnregistreurVocal;
class ChampChoix;
class LigneInterrupteur;
class LigneValeur;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class Section;
struct Moi;

namespace formulaire {

// Widgets one below the other at the column's width, `ecart` px apart, as a vertical box layout
// without margins places them. A change inside a line places the lines again; the layouts above
// hear of it only when the column's height for its width changed, so that a new value in a line
// does not lay out the whole page again.
class ColonneLignes : public QWidget {
public:
  explicit ColonneLignes(int ecart, QWidget* parent = nullptr);

  void ajouter(QWidget* ligne);
  void vider(); // the lines are deleted
  int nombre() const { return static_cast<int>(lignes_.size()); }
  QWidget* ligne(int i) const { return lignes_[static_cast<std::size_t>(i)]; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;

protected:
  bool event(QEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;

private:
  static int _hauteur(const QWidget* w, int largeur);
  void _placer();

  int ecart_;
  std::vector<QWidget*> lignes_;
  int hauteurAnnoncee_ = -1; // the height the layouts above were last told of
};

// One point of sale's block: its header, store strip, texts and element cards.
class BlocPoint : public QFrame {
  Q_OBJECT

public:
  BlocPoint(std::shared_ptr<BrouillonPdv> point, QWidget* parent);
  const std::shared_ptr<BrouillonPdv>& point() const { return point_; }

  QLabel* entete = nullptr;
  QPushButton* supprimer = nullptr;
  QWidget* magasin = nullptr; // the store strip, rebuilt when the store changes
  QVBoxLayout* emplacementMagasin = nullptr;
  std::optional<qint64> magasinAffiche; // the store the strip shows, while `magasin` exists
  bool magasinActions = false;
  ChampTexte* nom = nullptr;
  ChampTexte* adresse = nullptr;
  QLabel* aideAdresse = nullptr;
  ChampTexte* contact = nullptr;
  QLabel* compte = nullptr;
  ListeCartes* cartes = nullptr;
  QPushButton* ajouter = nullptr;

private:
  std::shared_ptr<BrouillonPdv> point_;
};

} // namespace formulaire

struct EcranFormulaireTravail::Etat {
  Etat(EcranFormulaireTravail* ecran, std::optional<Travail> travail);

  // The shown widget of a refused field, or null.
  QWidget* champRefuse(const formulaire::ChampRefuse& champ) const;

  EcranFormulaireTravail* ecran;
  std::optional<Travail> o;
  formulaire::EtatFormulaire f;
  enum class Chargement { enCours, echec, pret };
  Chargement chargement = Chargement::enCours;
  bool chargementLance = false;
  std::optional<formulaire::References> refs;
  QList<Conge> congesPoseurs;
  std::optional<QDateTime> jourVerifie;
  bool verificationPrevue = false;
  bool enCours = false;
  bool actualisationDemandee = false;
  formulaire::Enregistrement enr;

  const Moi* moi() const;
  formulaire::Droits droits() const;
  bool peut(const QString& droit) const;
  bool elementsModifiables() const;
  bool ajoutsALImpression() const;
  formulaire::EntreesCarte entrees(const formulaire::Brouillon& b) const;
  bool dispositionDevisEnvoye() const;
  // Runs `action` after the current frame, while the form lives.
  void apresImage(std::function<void()> action);
  void actualiser() { ecran->demanderActualisation(); }

  // The page.
  BarreDetail* barre = nullptr;
  QStackedWidget* pile = nullptr;
  QScrollArea* defilement = nullptr;
  QWidget* barreBoutons = nullptr;
  QPushButton* principal = nullptr;
  QPushButton* secondaire = nullptr;

  void construire();
  void actualiserSections();
  void actualiserBoutons();

  // Intro.
  QLabel* intro = nullptr;

  // Client and request.
  Section* sectionDemande = nullptr;
  ChampChoix* client = nullptr;
  QPushButton* plusClient = nullptr;
  ChampTexte* titre = nullptr;
  ChampDate* livraison = nullptr;
  QLabel* delais = nullptr;
  BoutonsChoix<QString>* type = nullptr;
  BoutonsChoix<int>* priorite = nullptr;
  ChampTexte* demande = nullptr;
  QWidget* construireDemande(QWidget* parent);
  void actualiserDemande();
  void changerType(const QString& code);
  QCoro::Task<void> nouveauClient();

  // Elements.
  Section* sectionElements = nullptr;
  QLabel* introElements = nullptr;
  formulaire::ChoixRepartition* repartitionElements = nullptr;
  formulaire::ListeCartes* cartesElements = nullptr;
  QPushButton* ajouterElement = nullptr;
  QWidget* construireElements(QWidget* parent);
  void actualiserElements();
  void brancherCartes(formulaire::ListeCartes* cartes, std::function<formulaire::Brouillons&()> liste);
  void supprimerElement(formulaire::Brouillons& liste, const formulaire::Brouillon* b);

  // Points of sale.
  Section* sectionPoints = nullptr;
  QLabel* introPoints = nullptr;
  formulaire::ChoixRepartition* repartitionPoints = nullptr;
  QVBoxLayout* blocs = nullptr;
  std::map<const formulaire::BrouillonPdv*, QPointer<formulaire::BlocPoint>> blocsParPoint;
  QPushButton* ajouterPoint = nullptr;
  QLabel* avertissementOrphelins = nullptr;
  formulaire::ListeCartes* cartesOrphelines = nullptr;
  QWidget* construirePoints(QWidget* parent);
  void actualiserPoints();
  bool detailsPointsModifiables() const;
  formulaire::BlocPoint* nouveauBloc(const std::shared_ptr<formulaire::BrouillonPdv>& p);
  void actualiserMagasin(formulaire::BlocPoint* bloc, bool actions);
  QCoro::Task<void> choisirMagasin(std::shared_ptr<formulaire::BrouillonPdv> point, bool modifiables);

  // Summary and quote.
  Section* sectionResume = nullptr;
  formulaire::ColonneLignes* lignesResume = nullptr;
  struct LigneResume {
    enum class Genre { valeur, texte, besoin };
    Genre genre;
    QString nom;
    QString libelle;
    QString valeur;
    QRgb couleur;
  };
  std::vector<LigneResume> lignesAffichees;
  Section* sectionDevis = nullptr;
  ChampTexte* devisNumero = nullptr;
  ChampDate* devisDate = nullptr;
  ChampNombre* devisMontant = nullptr;
  QWidget* ligneConseil = nullptr;
  QLabel* texteConseil = nullptr;
  std::optional<double> conseil;
  QWidget* construireResume(QWidget* parent);
  void actualiserResume();
  QWidget* construireDevis(QWidget* parent);
  void actualiserDevis();

  // People, installation, brief.
  Section* sectionAffectations = nullptr;
  ChampChoix* commercial = nullptr;
  ChampChoix* infographiste = nullptr;
  ChampChoix* responsable = nullptr;
  QWidget* construireAffectations(QWidget* parent);
  void actualiserAffectations();

  Section* sectionPose = nullptr;
  LigneInterrupteur* pose = nullptr;
  QWidget* detailsPose = nullptr;
  ChampTexte* lieuPose = nullptr;
  ChampDate* datePose = nullptr;
  BoutonsChoix<QString>* photos = nullptr;
  QVBoxLayout* emplacementPoseurs = nullptr;
  BoutonsChoix<qint64>* poseurs = nullptr;
  QStringList libellesPoseurs;
  QVBoxLayout* emplacementAlerte = nullptr;
  QWidget* alerte = nullptr;
  QString cleAlerte;
  ChampTexte* vehicule = nullptr;
  ChampTexte* instructionsPose = nullptr;
  QVBoxLayout* emplacementVocal = nullptr;
  QWidget* vocal = nullptr;
  EnregistreurVocal* enregistreur = nullptr;
  QString cleVocal;
  QWidget* construirePose(QWidget* parent);
  void actualiserPose();
  QCoro::Task<void> verifierCongesPose();
  const MessageVocal* vocalExistant() const;
  void actualiserVocal();

  Section* sectionBrief = nullptr;
  ChampTexte* emplacement = nullptr;
  ChampTexte* instructions = nullptr;
  QWidget* construireBrief(QWidget* parent);
  void actualiserBrief();
};
