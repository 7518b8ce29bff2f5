// The store bank: its vocabulary (formats, furniture short codes, dimension texts, the search
// test), the search field and the store list shared by its pages, and the bank screen.
#pragma once

#include "api/modeles.h"
#include "ecrans/banques.h"
#include "outils/mobilier.h"
#include "widgets/champ_recherche.h"
#include "widgets/liste_groupee.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QHash>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

template <typename T> class Chargeur;
class QLabel;
class RangeePuces;

// --- vocabulary ---

struct FormatMagasin {
  QString code;
  QString libelle;
  QString pluriel; // the filter chips' word
};
const std::vector<FormatMagasin>& formatsMagasin();

struct TypeMobilier {
  QString code;
  QString libelle;
  QString sigle;
  QString pluriel;
  bool agence; // offered for an agency (else for the other stores)
};
const std::vector<TypeMobilier>& typesMobilier();
// Whether a furniture type is offered for a store of that kind.
bool typeOffert(const QString& type, bool agence);
// The title of a furniture section: "têtes de gondole (TG)", "vitrines".
QString titreSectionMobilier(const QString& type);
// The five fixed retail-chain names offered as brands.
const QStringList& enseignesFixes();
// The brands offered when a store is created: the fixed ones and every loaded brand (an empty one
// included), each once, in code-unit order.
QStringList enseignesSuggerees(const QList<MagasinResume>& magasins);
// The labelled dimension texts of a piece: one per part for "tg" and "ac", one line for "cp"
// ("L × l × h"), "vitrine" and "mur" ("L × h"); none for another type. A text is absent when
// nothing of its line is measured.
std::vector<std::pair<QString, std::optional<QString>>> cotesParPartie(const MobilierMagasin& piece);

// The label of a store format ("hypermarche" -> "Hypermarché"); an unknown code unchanged.
QString libelleFormat(const QString& format);
// The short code of a furniture type ("tg" -> "TG", "vitrine" -> "Vitrine"); an unknown type unchanged.
QString sigleMobilier(const QString& type);
// The label of a furniture type ("cp" -> "Cache-palette (CP)"); an unknown type unchanged.
QString libelleMobilier(const QString& type);
// The measured values of those keys, "?" for the ones not measured, joined by " × " and followed
// by " cm"; absent when none is measured.
std::optional<QString> cotes(const MobilierMagasin& piece, const QStringList& cles);
// Whether every word of the search occurs in the store's brand, name, governorate and format
// label, case and accents aside. A blank search matches every store.
bool magasinCorrespond(const MagasinResume& magasin, const QString& recherche);
// The same test in two steps, for a list searched at each keystroke: the store's searched text,
// folded once, and the folded words of the search.
QString texteRecherche(const MagasinResume& magasin);
using banques::correspond;
using banques::motsRecherche;

// --- the views of the store pages ---

// The search field of the store pages.
class ChampRechercheMagasins : public ChampRecherche {
  Q_OBJECT

public:
  explicit ChampRechercheMagasins(QWidget* parent = nullptr);
};

// One store of the list; the whole row is the tap target.
class LigneMagasin : public banques::LigneBanque {
  Q_OBJECT

public:
  explicit LigneMagasin(const MagasinResume& magasin, QWidget* parent = nullptr);
  const MagasinResume& magasin() const { return magasin_; }
  // The texts of the row, for the tests and for accessibility.
  static QString titreDe(const MagasinResume& magasin);
  static QString detailDe(const MagasinResume& magasin);

private:
  MagasinResume magasin_;
};

// The scrolling store list: a heading each time the brand changes, one row per store, the empty
// state, and the add button when there is an add action. A store's row is built once per data.
class ListeMagasins : public ListeGroupee {
  Q_OBJECT

public:
  using Ouvrir = std::function<void(qint64 magasin)>;

  ListeMagasins(Ouvrir ouvrir, Ajouter ajouter = {}, QWidget* parent = nullptr);
  // Shows these stores (already filtered, in their order) for that search.
  void definir(const QList<MagasinResume>& magasins, const QString& recherche);
  // Every shown store's row, built when it was not (see `ListeGroupee::lignesMontrees`).
  QList<LigneMagasin*> lignes();

private:
  Ouvrir ouvrir_;
  // The entries of the last call, for the rows still to build: found from where the last one was,
  // as rows are mostly built in the list's order (a hash rebuilt at each key cost more).
  const MagasinResume& _magasin(qint64 id);
  QList<MagasinResume> magasins_;
  qsizetype suivant_ = 0;
};

// --- the bank screen ---

// The store bank: the tab of the home screen when `integre`, else a page with a close button.
class EcranMagasins : public QWidget {
  Q_OBJECT

public:
  explicit EcranMagasins(bool integre, QWidget* parent = nullptr);
  bool integre() const { return integre_; }

  Chargeur<QList<MagasinResume>>* chargeur() const { return chargeur_; }
  ChampRechercheMagasins* recherche() const { return recherche_; }
  ListeMagasins* liste() const;
  RangeePuces* puces() const { return puces_; }
  QString format() const { return format_; } // the format filter; empty for all
  const QStringList& enseignes() const { return enseignes_; }

  void _ouvrir(qint64 id);
  void _nouveau();
  void _actualiser();
  void _choisirFormat(const QString& format);

private:
  struct Entree {
    MagasinResume magasin;
    QString texte; // searched text, folded once per load
  };
  QCoro::Task<> _creer();
  void _donneesChargees();
  static std::vector<Entree> _entrees(const QList<MagasinResume>& magasins);
  void _filtrer();
  bool _peutModifier() const;

  bool integre_;
  QLabel* explication_ = nullptr;
  ChampRechercheMagasins* recherche_ = nullptr;
  RangeePuces* puces_ = nullptr;
  Chargeur<QList<MagasinResume>>* chargeur_ = nullptr;
  banques::TextesPlies<MagasinResume, Entree> textes_{&EcranMagasins::_entrees};
  QString format_;
  QStringList enseignes_;
};
