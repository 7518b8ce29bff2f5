// The vehicle bank: its code tables, the search folding and test, and the list screen.
#pragma once

#include "api/modeles.h"
#include "ecrans/banques.h"
#include "widgets/communs.h"
#include "widgets/liste_groupee.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QMetaType>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

template <typename T> class Chargeur;
class QLabel;
class ChampRecherche;
class RangeePuces;
class QToolButton;

Q_DECLARE_METATYPE(Vehicule)

namespace vehicules {
using banques::normaliser; // the banks' search folding
} // namespace vehicules

// (code, label) pairs in display order.
using TableCodes = std::vector<std::pair<QString, QString>>;

struct CategorieVehicule {
  QString code;
  QString libelle;
  QString pluriel; // the filter chips' word
};

const std::vector<CategorieVehicule>& categoriesVehicule();
const TableCodes& fiabilitesVehicule();
// The body panels; the first eight are the standard ones, the last, "autre", is named by the user.
const TableCodes& piecesVehicule();

// The label of the first row with that code, else the code itself.
QString libelleDe(const TableCodes& table, const QString& code);
QString libelleCategorie(const QString& code);
TonEtiquette tonFiabilite(const QString& code);

// Whether every word of the search occurs in the vehicle's make, model, generation, years, body,
// version and, with `avecJumeaux`, twin models, case and accents aside. A blank search matches.
bool vehiculeCorrespond(const VehiculeResume& vehicule, const QString& recherche, bool avecJumeaux = true);
// The same test in two steps, for a list searched at each keystroke.
QString texteRechercheVehicule(const VehiculeResume& vehicule, bool avecJumeaux);
QStringList motsRechercheVehicule(const QString& recherche);

// One vehicle of the list; the whole row is the tap target.
class _LigneVehicule : public banques::LigneBanque {
  Q_OBJECT

public:
  explicit _LigneVehicule(const VehiculeResume& vehicule, QWidget* parent = nullptr);
  const VehiculeResume& vehicule() const { return vehicule_; }
  static QString detailDe(const VehiculeResume& vehicule);
  // Shows or hides the line that says the vehicle was found through its twin models.
  void definirParJumeaux(bool parJumeaux);
  bool parJumeaux() const;

private:
  VehiculeResume vehicule_;
  QLabel* jumeaux_ = nullptr;
};

// The list grouped by make, in the server's order.
class _ListeVehicules : public ListeGroupee {
  Q_OBJECT

public:
  using Ouvrir = std::function<void(qint64 vehicule)>;

  _ListeVehicules(Ouvrir ouvrir, Ajouter ajouter, QWidget* parent = nullptr);
  // Shows these vehicles (already filtered) for that search; `parJumeaux` gives, by id, the rows
  // found only through their twin models.
  void definir(const QList<VehiculeResume>& vehicules, const QString& recherche,
               const QSet<qint64>& parJumeaux);
  // Every shown vehicle's row, built when it was not (see `ListeGroupee::lignesMontrees`).
  QList<_LigneVehicule*> lignes();

protected:
  int genreLigne(qint64 id) const override;
  void preparerLigne(QWidget* ligne, qint64 id) override;

private:
  Ouvrir ouvrir_;
  // The entries of the last call, for the rows still to build: found from where the last one was,
  // as rows are mostly built in the list's order (a hash rebuilt at each key cost more).
  const VehiculeResume& _vehicule(qint64 id);
  QList<VehiculeResume> vehicules_;
  qsizetype suivant_ = 0;
  QSet<qint64> parJumeaux_; // of the last call
};

// The vehicle bank: the tab of the home screen when `integre`, else a page with a close button.
class EcranVehicules : public QWidget {
  Q_OBJECT

public:
  explicit EcranVehicules(bool integre, QWidget* parent = nullptr);
  bool integre() const { return integre_; }

  Chargeur<QList<VehiculeResume>>* chargeur() const { return chargeur_; }
  ChampRecherche* recherche() const { return recherche_; }
  _ListeVehicules* liste() const;
  RangeePuces* puces() const { return puces_; }
  // The chosen category; empty for all.
  QString categorie() const { return categorie_; }

  void _ouvrir(qint64 id);
  void _nouveau();
  void _actualiser();
  void _choisirCategorie(const QString& code);

protected:
  void resizeEvent(QResizeEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;

private:
  // A loaded vehicle with its searched texts, folded once per load.
  struct Entree {
    VehiculeResume vehicule;
    QString texte; // with the twin models
    QString sansJumeaux;
  };
  QCoro::Task<> _creer();
  void _donneesChargees();
  static std::vector<Entree> _entrees(const QList<VehiculeResume>& vehicules);
  void _filtrer();
  void _actualiserMode();
  bool _peutModifier() const;

  bool integre_;
  EnTeteBleu* entete_ = nullptr;
  QLabel* explication_ = nullptr;
  QToolButton* magasins_ = nullptr;
  ChampRecherche* recherche_ = nullptr;
  RangeePuces* puces_ = nullptr;
  Chargeur<QList<VehiculeResume>>* chargeur_ = nullptr;
  banques::TextesPlies<VehiculeResume, Entree> textes_{&EcranVehicules::_entrees};
  QString categorie_;
};
