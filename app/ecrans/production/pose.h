// The installer's page for one job on site: what goes where, how to reach the place and the
// client, the instructions, the photo report, and the start and the finish of the installation
// with its written report.
#pragma once

#include "api/modeles.h"
#include "ecrans/production/pose_photos.h"
#include "plateforme/dialogues.h"
#include "socle/navigation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class BoutonPause;
class ChampTexte;
class CorpsFiche;
class InstructionsPose;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
template <typename T> class BoutonsChoix;

// The route to the installation place: the current point's directions when it has any, else
// directions to the job's installation place; none without either.
std::optional<QString> itinerairePose(const Travail& travail, const std::optional<PointDeVente>& point);

// The client's telephone reduced to its digits and "+" signs, and the "tel:" address made of
// nothing else (empty when there is no number).
QString numeroAppel(const QString& telephone);
QUrl adresseAppel(const QString& telephone);

class EcranPose : public QWidget, public FermetureSurveillee {
  Q_OBJECT

public:
  // The step panel shown.
  enum class Panneau { aucun, termine, demarrer, enCours, autre };

  explicit EcranPose(qint64 travail, QWidget* parent = nullptr);
  ~EcranPose() override;

  qint64 travail() const { return id_; }
  const std::optional<Travail>& travailAffiche() const { return travail_; }
  bool occupe() const { return occupe_; }
  QString rapport() const;
  const std::vector<_Envoi>& envois() const { return envois_; }
  // Files picked and not yet queued: they wait for the previous file of their pick.
  int enAttente() const { return enAttente_; }
  std::optional<qint64> pointChoisi() const { return pointChoisi_; }
  Panneau panneau() const { return panneau_; }

  // Derived from the shown job (none while no job is shown).
  bool termine() const;
  QList<PointDeVente> pointsDeVente() const;
  std::optional<PointDeVente> pointCourant() const;
  bool avantApres() const;
  bool peutAjouter() const;
  bool aDesPhotosApres(std::optional<qint64> point) const;
  // The names of the points still without an after photo ("" for a job without points).
  QStringList photosManquantes() const;

  // Loads the job; the latest load asked wins, and a job answered by an action is newer still.
  QCoro::Task<void> _charger();
  QCoro::Task<void> _transition(QString code, std::optional<json::Ecrit> donnees = std::nullopt);
  QCoro::Task<void> _terminer();
  QCoro::Task<void> _changerPhotosRapport(QString mode);
  QCoro::Task<void> _prendrePhoto(QString moment, std::optional<qint64> point);
  QCoro::Task<void> _envoyer(quint64 envoi);
  QCoro::Task<void> _preparerLot(quint64 lot);
  void _choisirPoint(qint64 point);
  // Closes the page; asks first while photos would not be sent. Answers whether it closed.
  QCoro::Task<bool> _quitter();
  // Closing with every page (a logout, a tab change, the window's close): the same question as
  // leaving the page while photos are queued, failed or being prepared.
  QCoro::Task<bool> peutFermer() override;
  // Photos still queued when an expired session closed the page, kept in memory for that user and
  // job until the same user logs in again in this run (another user's login drops them).
  static int photosGardees(qint64 utilisateur, qint64 travail);
  // Asks whether to send the photos kept for this user and job; answers whether they were queued.
  QCoro::Task<bool> _reprendreGardees();

  // A picked file waiting for its turn to be prepared and sent.
  struct _Brut {
    quint64 lot = 0; // the pick it came with
    QString moment;
    std::optional<qint64> point;
    FichierChoisi fichier;
  };
  // Replaces the page by the job screen, asking first in the same way.
  QCoro::Task<void> _ouvrirFiche();

  // The confirmation's text for that many unsent photos.
  static QString texteQuitter(int photos);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  void _maj(Travail travail);
  void _afficher();
  void _afficherPhotos();
  void _afficherEtape();
  void _montrerErreur();
  QWidget* _enTete();
  QWidget* _raccourcis();
  QWidget* _infos();
  QWidget* _photos(const QString& moment, const QString& titre);
  _Envoi* _envoi(quint64 id);
  int _nonEnvoyees() const;

  qint64 id_;
  std::optional<Travail> travail_;
  std::exception_ptr erreur_;
  std::uint64_t generation_ = 0;
  bool occupe_ = false;
  std::optional<QDateTime> finLe_;
  std::vector<_Envoi> envois_;
  std::vector<_Brut> bruts_;
  quint64 prochainEnvoi_ = 0;
  quint64 prochainLot_ = 0;
  int enAttente_ = 0;
  std::optional<qint64> pointChoisi_;
  Panneau panneau_ = Panneau::aucun;
  bool quitte_ = false;
  std::optional<qint64> utilisateur_; // who opened the page
  bool gardeesProposees_ = false;
  QPointer<QWidget> routeSurveillee_;

  QStackedLayout* pile_;
  QWidget* attente_;
  QPointer<QWidget> panneauErreur_;
  QWidget* vue_;
  QVBoxLayout* vueColonne_;
  QWidget* enTete_ = nullptr;
  CorpsFiche* corps_;
  QWidget* contenu_;
  QWidget* blocInfos_;
  QWidget* blocInstructions_;
  InstructionsPose* instructions_ = nullptr;
  QWidget* blocPoints_;
  QWidget* blocMode_;
  BoutonsChoix<QString>* mode_ = nullptr;
  QWidget* blocAvant_;
  QWidget* blocEtape_; // the panels other than "in progress"
  QWidget* enCours_;   // built once: it holds the report the user types
  QLabel* banniere_;
  QWidget* blocPause_;
  BoutonPause* pause_ = nullptr;
  QWidget* blocApres_;
  QLabel* legendeRapport_;
  ChampTexte* rapport_;
  QPushButton* terminer_;
  QLabel* manque_;
};
