// The printing station: the elements of one job to print, count and declare, the start and end of
// the printing step, the change of material and the elements added at printing.
#pragma once

#include "api/modeles.h"
#include "ecrans/production/impression_cartes.h"
#include "ecrans/production/machines.h"
#include "widgets/champs.h"

#include <QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BarreDetail;
class BoutonBrief;
class BoutonPause;
class CorpsFiche;
class Jauge;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class Tenzal;

namespace impression {

// One candidate roll of a change of material.
struct Candidat {
  ArticleStock article;
  std::optional<double> besoin;      // linear metres of the element on that roll
  std::optional<QString> impossible; // why it cannot be chosen
  std::optional<Machine> machine;    // the machine that would print it
};

// The rolls an element may move to, same material type first, each group in the server's order.
std::vector<Candidat> candidats(const ElementTravail& element, const QList<ArticleStock>& articles,
                                const QList<Machine>& machines);
// The consumption a card starts with: the need rounded up to the next half unit, 0 without a need.
double consommationParDefaut(const std::optional<double>& besoin);
// The station's title: "impression", then the machines of the elements.
QString titre(const std::optional<Travail>& travail);
// "<client> · <n> élément<s> sur <total> imprimé<s>".
QString ligneAvancement(const Travail& travail);
// The finished text, after "Envoyé en finition".
QString texteFini(const Travail& travail);
// The instruction of the start panel.
QString consigneDemarrage(const Travail& travail);

// One copy-count send: always ends without error; a declaration waits for the latest of its element.
class Envoi {
public:
  bool fini() const { return fini_; }
  void terminer();
  struct Attente {
    std::shared_ptr<Envoi> envoi;
    bool await_ready() const noexcept { return envoi->fini_; }
    void await_suspend(std::coroutine_handle<> suite) { envoi->suites_.push_back(suite); }
    void await_resume() const noexcept {}
  };

private:
  bool fini_ = false;
  std::vector<std::coroutine_handle<>> suites_;
};
inline Envoi::Attente attendreEnvoi(std::shared_ptr<Envoi> envoi)
{
  return Envoi::Attente{std::move(envoi)};
}

} // namespace impression

// One candidate row of the change of material.
class _ChoixLaize : public _Touchable {
  Q_OBJECT

public:
  _ChoixLaize(const impression::Candidat& candidat, bool actuelle, bool changementMachine, bool choisi,
              QWidget* parent = nullptr);
  const impression::Candidat& candidat() const { return candidat_; }
  bool selectionnable() const { return selectionnable_; }
  bool choisi() const { return choisi_; }
  void definirChoisi(bool choisi);
  QLabel* titre() const { return titre_; }
  QLabel* detail() const { return detail_; }
  QLabel* raison() const { return raison_; }
  QStringList etiquettes() const;

private:
  void _style();

  impression::Candidat candidat_;
  bool selectionnable_;
  bool choisi_;
  QLabel* titre_;
  QLabel* detail_;
  QLabel* raison_ = nullptr;
  QLabel* coche_;
};

// The form of a change of material, closed with the updated job.
class _FormulaireMatiere : public Formulaire {
  Q_OBJECT

public:
  _FormulaireMatiere(ElementTravail element, Travail travail, Tenzal* tenzal, QWidget* parent = nullptr);

  // Loads the candidates again (the retry of the error panel).
  QCoro::Task<void> _charger();
  QCoro::Task<void> _valider();
  void choisir(qint64 article);

  const std::vector<impression::Candidat>& liste() const { return candidats_; }
  bool charge() const { return charge_; }
  QList<_ChoixLaize*> lignes() const { return lignes_; }
  QCheckBox* caseAutres() const { return autres_; }
  std::optional<qint64> choisi() const { return choisi_; }
  // The other unprinted elements on the present material.
  int autresElements() const;

private:
  void _afficher();

  ElementTravail element_;
  Travail travail_;
  Tenzal* tenzal_;
  std::uint64_t generation_ = 0;
  bool charge_ = false;
  std::exception_ptr erreur_;
  std::vector<impression::Candidat> candidats_;
  std::optional<qint64> choisi_;
  bool autresCoches_ = false;
  QWidget* zone_;
  QVBoxLayout* colonne_;
  QList<_ChoixLaize*> lignes_;
  QCheckBox* autres_ = nullptr;
};

class EcranImpression : public QWidget {
  Q_OBJECT

public:
  static constexpr int delaiCompteur = 450; // ms after the last change of a copy count

  explicit EcranImpression(qint64 travail, QWidget* parent = nullptr);
  ~EcranImpression() override;

  qint64 travail() const { return id_; }
  const std::optional<Travail>& travailAffiche() const { return travail_; }
  bool erreurAffichee() const { return static_cast<bool>(erreur_); }
  bool occupe() const { return occupe_; }
  bool fini() const { return fini_; }
  std::optional<qint64> copies(qint64 element) const;
  std::optional<double> consommation(qint64 element) const;
  std::optional<double> gache(qint64 element) const;
  bool compteurEnAttente(qint64 element) const { return minuteries_.count(element) > 0; }

  QCoro::Task<void> _charger();
  // Takes a loaded job: the per-element values follow it.
  void _afficher(const Travail& travail);
  void _compter(qint64 element, qint64 copies);
  void _consommer(qint64 element, double valeur);
  void _gacher(qint64 element, double valeur);
  std::shared_ptr<impression::Envoi> _envoyerCompteur(qint64 element);
  QCoro::Task<void> _marquerImprime(qint64 element);
  QCoro::Task<void> _marquerRecue(qint64 element);
  // A declaration on an element: the screen busy while `declarer` sends it (false when the screen
  // went in the meantime); then every list reloads, the job is read again and `message` shown with
  // the element's designation. A failure is shown; nothing once the screen has gone.
  QCoro::Task<void> _declarer(qint64 element, QString message,
                              std::function<QCoro::Task<bool>(Tenzal*)> declarer);
  QCoro::Task<void> _annuler(qint64 element);
  QCoro::Task<void> _agir(ActionFlux action);
  QCoro::Task<void> _ajouterElement();
  QCoro::Task<void> _changerMatiere(qint64 element);

  BarreDetail* barre() const { return barre_; }
  QWidget* contenu() const { return contenu_; }
  QList<_ElementImprime*> cartesImprimees() const;
  QList<_ElementAImprimer*> cartesAImprimer() const;
  _ElementAImprimer* carte(qint64 element) const;
  _ElementImprime* carteImprimee(qint64 element) const;
  QPushButton* boutonAjouter() const { return ajouter_; }
  QPushButton* boutonRetour() const { return retour_; }
  QWidget* zoneAction() const { return action_; }
  QWidget* zoneFin() const { return fin_; }

private:
  void _actualiser();
  void _actualiserEnTete();
  void _actualiserAction();
  void _actualiserCartes();
  void _actualiserFin();
  void _montrerErreur();
  // Shows a job that an action or a change answered: newer than every load asked before.
  void _remplacer(const Travail& travail);
  // Sends one count; a failure puts back the count known from the server while the screen is shown.
  static QCoro::Task<void> _envoyer(QPointer<EcranImpression> garde, Tenzal* tenzal, qint64 element, qint64 n,
                                    qint64 connu, std::shared_ptr<impression::Envoi> envoi);

  qint64 id_;
  Tenzal* tenzal_;
  std::optional<Travail> travail_;
  std::exception_ptr erreur_;
  std::uint64_t generation_ = 0;
  bool fini_ = false;
  bool occupe_ = false;
  bool actionEnCours_ = false; // a flow action sent, waiting for its answer
  std::map<qint64, qint64> copies_;
  std::map<qint64, double> consommations_;
  std::map<qint64, double> gaches_;
  std::map<qint64, QTimer*> minuteries_;
  std::map<qint64, std::shared_ptr<impression::Envoi>> envois_;

  BarreDetail* barre_;
  BoutonBrief* brief_;
  QStackedLayout* pile_;
  QWidget* attente_;
  QPointer<QWidget> panneauErreur_;
  CorpsFiche* corps_;
  QWidget* contenu_;
  // header
  QWidget* etiquettes_;
  QLabel* urgent_;
  QLabel* livraison_;
  QLabel* titre_;
  QLabel* avancement_;
  Jauge* jauge_;
  QWidget* emplacementTemps_;
  QString cleTemps_;
  // action area
  QWidget* action_;
  QString cleAction_;
  QPointer<BoutonPause> pause_;
  std::uint64_t revisionPause_ = 0; // the job the pause button was last given
  // cards
  QVBoxLayout* cartes_;
  std::map<qint64, _ElementImprime*> imprimees_;
  std::map<qint64, _ElementAImprimer*> aImprimer_;
  // What each card was last given: a card whose inputs are the same is left alone.
  struct Cle {
    std::uint64_t revision = 0;
    int position = 0;
    bool premier = false;
    bool actif = false;
    bool lien = false;
    qint64 copies = 0;
    double consommation = 0;
    double gache = 0;
    bool operator==(const Cle&) const = default;
  };
  std::map<qint64, Cle> cles_;
  std::uint64_t revision_ = 0;         // one more at every job taken
  std::uint64_t revisionAffichee_ = 0; // the job the header and title show
  // below the cards
  QPushButton* ajouter_;
  QWidget* fin_;
  QString cleFin_;
  QPushButton* retour_;
};
