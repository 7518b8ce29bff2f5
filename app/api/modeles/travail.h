// The full work order and the records that only it holds: the customer, the flow actions and
// returns, the history, proofs, photos, the completion proof, voice instructions and the
// print-time estimate.
#pragma once

#include "api/modeles/conge.h"
#include "api/modeles/couts.h"
#include "api/modeles/element.h"
#include "api/modeles/personne.h"

namespace modeles {
// The urgency rule of jobs and job cards: urgent priority, at a step from 1 to 11.
bool urgent(qint64 priorite, const std::optional<qint64>& numeroEtape);
} // namespace modeles

// The customer of a job.
struct Client {
  qint64 id = 0;
  QString nom;
  QString contact;
  QString telephone;
  QString adresse;
  QString matricule_fiscal;
  std::optional<qint64> delai_grand_tunis_nord; // working days after proof validation
  std::optional<qint64> delai_centre_sud;

  static Client json(const json::Valeur& v);
};

// A flow action offered on the job now.
struct ActionFlux {
  QString code;
  QString libelle;
  QString style; // "primaire", "danger", or a secondary style
  bool commentaire_requis = false;
  QStringList champs;
  QStringList blocages;

  static ActionFlux json(const json::Valeur& v);

  bool possible() const;
  // Only "primaire" is a primary action (an absent style reads as "primaire"); "danger" and every
  // other value, the empty one included, are secondary.
  bool primaire() const { return style == u"primaire"; }
  bool danger() const { return style == u"danger"; }
};

// An earlier step the job can be sent back to.
struct EtapePrecedente {
  QString statut;
  QString libelle;
  qint64 etape = 0;
  bool precedente = false;
  QStringList blocages;

  static EtapePrecedente json(const json::Valeur& v);

  bool possible() const;
};

// One line of the history.
struct Evenement {
  QString type;
  std::optional<QDateTime> date;
  std::optional<Personne> auteur;
  QString statut_apres;
  QString statut_apres_libelle;
  QString message;

  static Evenement json(const json::Valeur& v);
};

// One version of a proof.
struct Bat {
  qint64 version = 1;
  QString decision;
  QString motif;
  std::optional<Personne> cree_par;
  std::optional<QDateTime> cree_le;
  QString url;
  QString nom_fichier;

  static Bat json(const json::Valeur& v);

  bool estImage() const;
};

// An installation photo.
struct Photo {
  qint64 id = 0;
  QString moment; // "avant" or "apres"
  QString url;
  std::optional<qint64> point_de_vente;

  static Photo json(const json::Valeur& v);
};

// The completion proof document.
struct Justificatif {
  std::optional<QDateTime> envoye_le;
  std::optional<Personne> envoye_par;
  QString url;
  QString nom_fichier;

  static Justificatif json(const json::Valeur& v);
};

// Voice installation instructions.
struct MessageVocal {
  QString url;
  QString nom_fichier;
  std::optional<qint64> duree; // seconds

  static MessageVocal json(const json::Valeur& v);
};

// The print-time estimate of one machine.
struct TempsMachine {
  QString machine;
  std::optional<qint64> minutes;
  std::optional<qint64> restant_minutes;

  static TempsMachine json(const json::Valeur& v);
};

// The server's print-time estimate of a job.
struct TempsImpression {
  qint64 minutes = 0;
  qint64 restant_minutes = 0;
  QList<TempsMachine> par_machine;
  QStringList sans_vitesse;
  qint64 elements_non_estimes = 0;

  // The estimate when the value is an object, absent for anything else.
  static std::optional<TempsImpression> ou(const json::Valeur& v);
};

// A work order.
struct Travail {
  qint64 id = 0;
  QString reference;
  QString titre;
  Client client;
  qint64 priorite = 0; // 0 normal, 1 high, 2 urgent
  QString description;
  QString statut;
  QString statut_libelle;
  std::optional<qint64> numero_etape; // 1 to 13; absent or 0 once closed
  std::optional<QDateTime> date_livraison;
  bool en_retard = false;
  std::optional<Personne> commercial;
  std::optional<Personne> infographiste;
  std::optional<Personne> responsable_production;
  QString devis_numero;
  std::optional<double> devis_montant_ht;
  QString facture_numero;
  QString emplacement_fichiers;
  QString instructions_impression;
  bool pose_requise = false;
  QString lieu_pose;
  std::optional<QDateTime> date_pose;
  QList<Personne> poseurs;
  QList<Conge> poseurs_en_conge;
  QString vehicule;
  QString instructions_pose;
  std::optional<MessageVocal> instructions_pose_vocal;
  std::optional<CoutsTravail> couts;
  std::optional<modeles::Pause> pause;
  std::optional<QDateTime> pose_debut;
  QString compte_rendu_pose;
  std::optional<QDateTime> livre_le;
  double surface_totale = 0;
  QList<ElementTravail> elements;
  QList<Bat> bats;
  QList<Photo> photos;
  std::optional<Justificatif> justificatif;
  QList<BesoinMatiere> besoins_matiere;
  QList<ActionFlux> actions;
  QList<Evenement> historique;
  QList<EtapePrecedente> retours;
  QString type_travail;
  std::optional<QDateTime> devis_date;
  bool par_point_de_vente = false;
  QList<PointDeVente> points_de_vente;
  QString photos_rapport; // "avant_apres" or "pose"
  bool repartir_laizes = false;
  std::optional<TempsImpression> temps_impression;
  QList<BonLivraison> bons_livraison;

  static Travail json(const json::Valeur& v);

  bool elementsModifiables() const;
  bool elementsAjoutables() const;
  bool estActif() const;
  bool urgent() const;
  bool photosAvantApres() const;
  // The proof of the highest version, the first in list order among equals.
  std::optional<Bat> dernierBat() const;
  std::optional<ActionFlux> action(QStringView code) const;
  QList<Photo> photosDe(QStringView moment) const;
  QList<Photo> photosDuPoint(qint64 point, QStringView moment) const;
  QList<ElementTravail> elementsDe(qint64 point) const;
};
