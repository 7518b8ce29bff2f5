// Validation of the work-order form and its save: a new job in one request, an existing one by the
// keys, elements and points of sale that changed. What a failed attempt created is remembered, so
// that a further attempt creates nothing twice.
#pragma once

#include "ecrans/formulaire_travail_calculs.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>

#include <map>
#include <set>

class Tenzal;

namespace formulaire {

// The job's own fields as the form edits them.
struct Saisie {
  QString titre;
  QString description;
  QString devisNumero;
  QString devisMontant;
  QString lieuPose;
  QString vehicule;
  QString emplacement;
  QString instructions;
  QString instructionsPose;
  std::optional<qint64> client;
  QString type = QStringLiteral("grand_format");
  int priorite = 0;
  std::optional<QDate> livraison;
  std::optional<QDate> devisDate;
  std::optional<qint64> commercial;
  std::optional<qint64> infographiste;
  std::optional<qint64> responsable;
  bool pose = false;
  std::optional<QDateTime> datePose;
  QList<qint64> poseurs;
  QString photosRapport = QStringLiteral("avant_apres");
  bool repartir = false;

  static Saisie depuis(const Travail& t);
};

using Points = std::vector<std::shared_ptr<BrouillonPdv>>;

// Everything the save reads of the form.
struct EtatFormulaire {
  const Travail* o = nullptr; // the job as the form received it; null for a new job
  Droits droits;
  Saisie saisie;
  Brouillons elements;
  Points points;
  QList<qint64> elementsSupprimes;
  QList<qint64> pointsSupprimes;

  Brouillons tousLesElements() const;
  bool parPointDeVente() const { return saisie.type == u"habillage_pdv"; }
};

// The first message that refuses the form, or an empty text.
QString verifier(const EtatFormulaire& f);
// The job keys the user may send, in their order.
json::Ecrit champs(const EtatFormulaire& f);
// The keys of `champs` whose value differs from the saved job.
json::Ecrit differences(const EtatFormulaire& f);
// The body of a new job.
json::Ecrit corpsCreation(const EtatFormulaire& f, bool sansDevis);

class Enregistrement {
public:
  // A new job: created once, then the quote-sent transition when asked.
  QCoro::Task<Travail> creer(Tenzal& tenzal, const EtatFormulaire& f, bool sansDevis, bool devisEnvoye);
  // An existing job; answers the number of elements added at printing.
  QCoro::Task<qint64> modifier(Tenzal& tenzal, const EtatFormulaire& f);

  // Remembered across attempts for as long as the form lives.
  std::set<const Brouillon*> elementsCrees;
  std::map<const BrouillonPdv*, qint64> pointsCrees;
  std::optional<Travail> travailCree;

private:
  QCoro::Task<void> enregistrerElements(Tenzal& tenzal, const EtatFormulaire& f, const Brouillons& liste,
                                        std::optional<qint64> point);
};

} // namespace formulaire
