// The work-order form's editing copies of elements and points of sale, and what the form computes
// over them: the distribution of rolls, sheets and machines, the needs, the summary and the
// estimate. Plain data and functions; the form's widgets read and write the drafts.
#pragma once

#include "api/json.h"
#include "api/modeles/couts.h"
#include "api/modeles/element.h"
#include "api/modeles/machine.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "outils/format.h"
#include "outils/repartition.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace formulaire {

// The finishing codes, in their fixed order, with their labels.
struct Finition {
  QString code;
  QString libelle;
};
const std::vector<Finition>& finitions();

// The reference data the form works with, loaded once per opening.
struct References {
  QList<Client> clients; // sorted by name in lower case
  QList<ArticleStock> articles;
  QList<Machine> machines;
  QList<Personne> equipe;
  QList<Fournisseur> fournisseurs;
  std::optional<ReferencesCouts> couts;

  // Clients by their names compared in lower case.
  void trierClients();
  QList<ArticleStock> rouleaux() const; // "rouleau" or "metre"
  QList<ArticleStock> plaques() const;
  const Machine* machine(std::optional<qint64> id) const;
  const ArticleStock* article(std::optional<qint64> id) const;
  // The distribution's own test: a material type with an active non-printable roll.
  bool sansImpression(std::optional<qint64> typeMatiere) const;

  // The material types of the rolls, (id, label) in the order of each type's first roll; the
  // label is that of the type's last roll: "Bâche (au mètre, non imprimée)".
  std::vector<std::pair<qint64, QString>> typesMatiere() const;
  // The plate variants, (key, label) in the order of first appearance: "4|3.0", "Dibond 3 mm".
  std::vector<std::pair<QString, QString>> variantesPlaque() const;
  // The key of a plate type and thickness: "4|3.0", "4|" without a thickness; none without a type.
  static std::optional<QString> cleVariante(std::optional<qint64> type, std::optional<double> epaisseur);

  std::vector<Repartition::Article> articlesRepartition() const;
  std::vector<Repartition::Machine> machinesRepartition() const;
};

Repartition::Article versRepartition(const ArticleStock& a);
Repartition::Machine versRepartition(const Machine& m);

// The set of codes kept in insertion order.
using Codes = QStringList;

// A number read from a typed text, read again only when the text changed.
template <typename T, std::optional<T> (*Lire)(const QString&)> class NombreLu {
public:
  std::optional<T> operator()(const QString& texte) const
  {
    if (!lu_ || texte != texte_) {
      texte_ = texte;
      valeur_ = Lire(texte);
      lu_ = true;
    }
    return valeur_;
  }

private:
  mutable QString texte_;
  mutable std::optional<T> valeur_;
  mutable bool lu_ = false;
};

// The editing copy of one element.
struct Brouillon {
  std::optional<ElementTravail> element; // the saved element; absent for a new draft
  QString designation;
  QString largeur;
  QString hauteur;
  QString quantite = QStringLiteral("1");
  QString notes;
  QString coutSousTraitance;
  std::optional<qint64> typeMatiere;
  std::optional<qint64> typePlaque;
  std::optional<qint64> machine;
  std::optional<double> epaisseurPlaque;
  std::optional<ArticleStock> matiere;
  std::optional<ArticleStock> plaque;
  std::optional<double> metres;
  std::optional<double> plaques;
  bool machineImposee = false;
  Codes finitions;
  bool sousTraitee = false;
  Codes finitionsSousTraitees;
  std::optional<qint64> sousTraitant;

  Brouillon() = default;
  explicit Brouillon(const ElementTravail& e);

  // A new draft from one furniture line taken over from a store.
  static Brouillon repris(const QString& designation, std::optional<double> largeur,
                          std::optional<double> hauteur, qint64 quantite, const QString& notes);

  // "" for an absent value, else the number without group separators.
  static QString nombre(std::optional<double> valeur);
  // The same codes, whatever their order and repeats.
  static bool memes(const QStringList& a, const QStringList& b);

  bool aDetailler() const;    // no dimensions: left to the print brief
  bool sousTraitance() const; // whole piece or some finishing made outside

  std::optional<double> largeurLue() const;
  std::optional<double> hauteurLue() const;
  std::optional<qint64> quantiteLue() const;

  json::Ecrit json(bool couts) const;
  // The changed keys against the saved element (saved drafts only).
  json::Ecrit differences(bool couts, std::optional<qint64> pointDeVente) const;

  Repartition::Element aRepartir(const References& r) const;
  Repartition::ElementEnPlace enPlace() const;

private:
  // Read once per text: every computation of the form reads them for every element.
  NombreLu<double, &Format::lire> largeurLue_;
  NombreLu<double, &Format::lire> hauteurLue_;
  NombreLu<std::int64_t, &Format::lireEntier> quantiteLue_;
};

// The editing copy of one point of sale.
struct BrouillonPdv {
  std::optional<PointDeVente> point;
  QString nom;
  QString adresse;
  QString contact;
  std::optional<MagasinCourt> magasin;
  std::vector<std::shared_ptr<Brouillon>> elements;

  BrouillonPdv() = default;
  explicit BrouillonPdv(const PointDeVente& p, std::vector<std::shared_ptr<Brouillon>> elements = {});

  json::Ecrit json() const;
  json::Ecrit differences() const;
};

using Brouillons = std::vector<std::shared_ptr<Brouillon>>;

// The rights and the job status that decide which drafts can still be edited.
struct Droits {
  bool demande = false;    // "creer_demande"
  bool brief = false;      // "preparer_brief"
  bool couts = false;      // "voir_couts"
  bool montants = false;   // "voir_montants"
  bool devis = false;      // "noter_devis"
  bool production = false; // "imprimer"
};

bool elementsModifiables(const Droits& d, const Travail* travail);
bool ajoutsALImpression(const Droits& d, const Travail* travail);
bool ajoutCorrigeable(const Droits& d, const Travail* travail, const Brouillon& b);
bool modifiable(const Droits& d, const Travail* travail, const Brouillon& b);

// Reruns the distribution and the needs into the drafts.
void calculer(const References& r, const Brouillons& tous, bool repartir, const Droits& d,
              const Travail* travail);

// The estimate of the job's cost price and suggested price.
struct Estimation {
  std::optional<double> coefficient;
  std::optional<double> conseil; // whole dinars
  QStringList manquants;
  double revient = 0;
  bool vide = true;
};

// The suggested price: the product to the millime, then up to the whole dinar.
std::optional<double> prixConseille(double revient, std::optional<double> coefficient);

Estimation estimer(const References& r, const Brouillons& tous, bool pose, const QString& type,
                   const Travail* travail);

// Area in m² of a draft, 0 when its dimensions or quantity do not read.
double surface(const Brouillon& b);
// Whether a draft's machine prints it: not made outside and of a material that is printed.
bool imprime(const References& r, const Brouillon& b);

// The summary figures.
struct TempsMachine {
  Machine machine;
  std::optional<qint64> minutes;
};
struct BesoinResume {
  ArticleStock article;
  double quantite = 0; // rounded to hundredths
  bool suffisant = false;
};
struct Resume {
  double surface = 0;
  std::vector<TempsMachine> machines;
  qint64 minutes = 0;      // print time of the machines with a speed
  QStringList sansVitesse; // nom_court of the machines without one
  qint64 aDetailler = 0;
  std::vector<BesoinResume> rouleaux;
  std::vector<BesoinResume> plaques;
};

qint64 minutesImpression(double surface, double vitesse);
Resume resumer(const References& r, const Brouillons& tous);

} // namespace formulaire
