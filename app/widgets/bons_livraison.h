// Delivery notes of a job: the note form, saving then printing a note, the right to edit them,
// the points already delivered, the one-line summary and the job screen's section.
#pragma once

#include "api/json.h"
#include "api/modeles.h"
#include "widgets/champs.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ChampDate;
class ChampNombre;
class ChampTexte;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Section;

namespace bons_livraison {

// The statuses at which a note may be written.
bool statutLivrable(const QString& statut);
// "editer_bl" and one of the five statuses from finishing to billed.
bool peutEditerBonLivraison(const Moi& moi, const Travail& travail);
// Point-of-sale id → the numbers of the notes that deliver it, newest first; `sauf` left out.
QHash<qint64, QStringList> pointsDejaLivres(const Travail& travail,
                                            const std::optional<BonLivraison>& sauf = std::nullopt);
// What the note delivers, in one line.
QString resumeBonLivraison(const Travail& travail, const BonLivraison& bon);
// Opens the form (a new note without `bon`), then prints the saved note. True once a note was saved.
QCoro::Task<bool> editerBonLivraison(QWidget* contexte, Travail travail,
                                     std::optional<BonLivraison> bon = std::nullopt);
// Downloads the note's PDF and opens it, or saves it to Downloads when the system cannot open it.
QCoro::Task<void> imprimerBonLivraison(QWidget* contexte, BonLivraison bon);

} // namespace bons_livraison

// The note form. A tick, the content choice and the dates update the form in place.
class FormulaireBonLivraison : public Formulaire {
  Q_OBJECT

public:
  FormulaireBonLivraison(const Travail& travail, std::optional<BonLivraison> bon, QWidget* parent = nullptr);

  // A failed check: its message and the field to bring into view (may be null).
  struct Refus {
    QString message;
    QWidget* champ = nullptr;
  };
  std::optional<Refus> _verifier() const;
  // The request body, keys in the server's order.
  json::Ecrit corps() const;
  QCoro::Task<void> _enregistrer();
  // After a creation whose answer was lost: must the job be read back before posting again.
  bool aVerifier() const { return aVerifier_; }

  bool _enBloc() const;
  const QString& contenu() const { return contenu_; }
  const QSet<qint64>& points() const { return points_; }
  const std::optional<QDate>& debut() const { return debut_; }
  const std::optional<QDate>& fin() const { return fin_; }
  void definirContenu(const QString& contenu);
  void definirPoint(qint64 id, bool coche);
  void definirDebut(std::optional<QDate> jour);
  void definirFin(std::optional<QDate> jour);
  void toutBasculer();

  ChampTexte* designation() const { return designation_; }
  ChampNombre* quantite() const { return quantite_; }
  ChampTexte* clientNom() const { return clientNom_; }
  ChampDate* champDebut() const { return champDebut_; }
  ChampDate* champFin() const { return champFin_; }
  QPushButton* boutonTout() const { return tout_; }

private:
  void _actualiserTout();
  void _actualiserContenu();
  void _actualiserDates();
  void _occuper(bool occupe);

  Travail travail_;
  std::optional<BonLivraison> bon_;
  bool occupe_ = false;
  bool aVerifier_ = false;
  // The note the server holds for that client and not known when the form opened, if any.
  QCoro::Task<std::optional<BonLivraison>> _retrouver(QString client);
  QString contenu_;
  QSet<qint64> points_;
  QList<qint64> pointsInitiaux_;
  std::optional<QDate> debut_;
  std::optional<QDate> fin_;

  ChampTexte* designation_;
  ChampNombre* quantite_;
  ChampTexte* clientNom_;
  ChampTexte* matricule_;
  ChampTexte* adresse_;
  ChampTexte* livreur_;
  ChampTexte* plaque_;
  ChampTexte* observations_;
  std::vector<std::pair<qint64, QCheckBox*>> cases_;
  QPushButton* tout_ = nullptr;
  BoutonsChoixBase* choixContenu_ = nullptr;
  QWidget* bloc_ = nullptr;
  QLabel* ligneElements_ = nullptr;
  QWidget* rangeeDates_;
  QHBoxLayout* dates_;
  ChampDate* champDebut_ = nullptr;
  ChampDate* champFin_;
};

// "bons de livraison" on the job screen: the notes with their edit and print buttons, what is
// left to deliver, "Nouveau bon de livraison". `definir` takes a reloaded job in place.
class SectionBonsLivraison : public QWidget {
  Q_OBJECT

public:
  SectionBonsLivraison(const Travail& travail, std::function<QCoro::Task<void>()> recharger,
                       QWidget* parent = nullptr);
  static bool visible(const std::optional<Moi>& moi, const Travail& travail);
  void definir(const Travail& travail);
  QCoro::Task<void> _editer(std::optional<BonLivraison> bon);

private:
  Travail travail_;
  std::function<QCoro::Task<void>()> recharger_;
  Section* section_;
  QWidget* contenu_ = nullptr;
};
