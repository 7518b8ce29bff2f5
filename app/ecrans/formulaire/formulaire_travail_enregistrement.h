// Validation of the work-order form and its save: a new job in one request, an existing one by the
// keys, elements and points of sale that changed. What a failed attempt created is remembered, so
// that a further attempt creates nothing twice.
#pragma once

#include "ecrans/formulaire/formulaire_travail_calculs.h"
#include "widgets/message_vocal.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>

#include <map>
#include <set>
#include <stdexcept>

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

// A voice message recorded in the form and not yet uploaded.
using Vocal = VocalEnregistre;

// Everything the save reads of the form.
struct EtatFormulaire {
  const Travail* o = nullptr; // the job as the form received it; null for a new job
  Droits droits;
  Saisie saisie;
  Brouillons elements;
  Points points;
  QList<qint64> elementsSupprimes;
  QList<qint64> pointsSupprimes;
  std::optional<Vocal> vocal;
  bool vocalSupprime = false;

  // The drafts of a job as the form opens it: its points of sale when it is organised by them,
  // and the elements that belong to no point.
  static void brouillonsDe(const Travail& t, Brouillons& elements, Points& points);

  Brouillons tousLesElements() const;
  bool parPointDeVente() const { return saisie.type == u"habillage_pdv"; }

  // Takes a draft out of `liste` (the form's elements or a point's); a saved one is queued for
  // deletion. Answers the draft removed, or null.
  std::shared_ptr<Brouillon> supprimerElement(Brouillons& liste, const Brouillon* b);
  // Takes a point draft out; queues the saved point and the saved elements that were not
  // saved under it.
  std::shared_ptr<BrouillonPdv> supprimerPoint(const BrouillonPdv* p);
  // A type chosen by the user; false when it would move the elements in or out of points of
  // sale while they are frozen (nothing changes then). `retires` receives the point drafts
  // that the change dropped.
  bool changerType(const QString& code);
};

// The field a refusal is about: its object name in the form, and the point or element draft whose
// block or card holds it (none for the job's own fields).
struct ChampRefuse {
  QString nom;
  const BrouillonPdv* point = nullptr;
  const Brouillon* element = nullptr;
};

// The first message that refuses the form, or an empty text.
QString verifier(const EtatFormulaire& f);
QString verifier(const EtatFormulaire& f, ChampRefuse& champ);
// The job keys the user may send, in their order.
json::Ecrit champs(const EtatFormulaire& f);
// The keys of `champs` whose value differs from the saved job.
json::Ecrit differences(const EtatFormulaire& f);
// The body of a new job.
json::Ecrit corpsCreation(const EtatFormulaire& f, bool sansDevis);

// A create that the server accepted but whose answer could not be read.
struct TravailIllisible : std::runtime_error {
  TravailIllisible() : std::runtime_error("travail enregistré, réponse illisible") {}
};

inline const QString messageTravailIllisible =
    QStringLiteral("Le travail a été enregistré, mais sa fiche n’a pas pu être affichée : retrouvez-le dans "
                   "la liste des travaux.");

class Enregistrement {
public:
  // A new job: created once, then the quote-sent transition when asked. Throws TravailIllisible
  // when the server accepted the job but its answer cannot be read.
  QCoro::Task<Travail> creer(Tenzal& tenzal, const EtatFormulaire& f, bool sansDevis, bool devisEnvoye);
  // An existing job; answers the number of elements added at printing.
  QCoro::Task<qint64> modifier(Tenzal& tenzal, const EtatFormulaire& f);

  // Remembered across attempts for as long as the form lives.
  std::set<const Brouillon*> elementsCrees;
  std::map<const BrouillonPdv*, qint64> pointsCrees;
  std::optional<Travail> travailCree;
  bool vocalEnvoye = false;
  bool enregistreSansFiche = false; // created, answer unreadable: nothing more is sent
  // The failure of the voice upload after a new job was created ("" when none).
  QString echecVocal;

  // Uploads or removes the voice installation instructions of job `id`.
  static QCoro::Task<void> enregistrerVocal(Tenzal& tenzal, const EtatFormulaire& f, qint64 id);

private:
  QCoro::Task<void> enregistrerElements(Tenzal& tenzal, const EtatFormulaire& f, const Brouillons& liste,
                                        std::optional<qint64> point);
};

} // namespace formulaire
