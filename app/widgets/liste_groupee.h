// A scrolling list of rows grouped by a heading: a heading each time the group changes from one row
// to the next, the empty state when there is no row, and an add button at the end when there is an
// add action.
//
// Only the items in or near the viewport have widgets placed: the list knows every item's height
// (a row's measured height, else the measured height of a row of its kind, a heading's by its
// text), gives the content the full height, and places the visible items as it scrolls. A row is
// built once per id when it first comes near the viewport, and kept while it was shown lately, so
// that a search typed at each keystroke mostly places rows already built; the least recently
// shown beyond a small reserve are dropped.
#pragma once

#include "widgets/icones.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

class QLabel;
class Vide;

struct OptionsListeGroupee {
  QString nom;       // objectName of the list
  QString nomEntete; // objectName of the headings
  QString nomVide;   // objectName of the empty state
  Icone iconeVide = Icone::Boite;
  QString libelleAjouter; // the add button's label
  QString nomAjouter;     // objectName of the add button
};

class ListeGroupee : public QScrollArea {
  Q_OBJECT

public:
  using Ajouter = std::function<void()>;
  // Builds the row of an id, as a child of the parent given.
  using Construire = std::function<QWidget*(qint64 id, QWidget* parent)>;

  struct Entree {
    qint64 id;
    QString groupe; // the heading's text
  };

  ListeGroupee(const OptionsListeGroupee& options, Construire construire, Ajouter ajouter = {},
               QWidget* parent = nullptr);

  // Shows these rows in order, or the empty state with that text when there is none (no empty
  // state for an empty text).
  void definir(const std::vector<Entree>& entrees, const QString& texteVide);
  // Without headings, the rows follow one another whatever their group (before `definir`).
  void definirSansEntetes(bool sans) { sansEntetes_ = sans; }
  // A widget above the items that scrolls with them (filters, a summary), measured at each pass.
  void definirTete(QWidget* tete);
  // The items (the head too) at most that wide, centred; 0 for the full width.
  void definirLargeurMax(int largeur);
  // The built rows brought up to date again (`preparerLigne`), after a change of what they show.
  void actualiserLignes();
  // New data: the rows kept so far are dropped, to be built again from the next rows shown.
  void oublierLignes();

  // The rows of every shown entry, in order; the ones not built yet are built (and left unplaced
  // when they are far from the viewport).
  QList<QWidget*> lignesMontrees();
  // The shown entries' ids, in order, and their number: no row is built for them.
  QList<qint64> idsMontres() const;
  qsizetype nombreLignes() const { return static_cast<qsizetype>(entrees_.size()); }
  // The row of a shown entry, built and scrolled into view; null when the id is not shown.
  QWidget* ligne(qint64 id);
  QStringList entetes() const;
  QString texteVide() const; // empty when there are rows

protected:
  // Rows may have kinds of different heights (a row showing an extra line): the kind of an id.
  virtual int genreLigne(qint64 id) const;
  // Brings a built row up to date before it is measured and placed.
  virtual void preparerLigne(QWidget* ligne, qint64 id);

  bool viewportEvent(QEvent* evenement) override;
  bool eventFilter(QObject* objet, QEvent* evenement) override;
  bool focusNextPrevChild(bool suivant) override;

private:
  enum class Genre { tete, vide, entete, ligne, ajouter };
  struct Element {
    Genre genre;
    qint64 id = 0;   // a row's
    int entree = -1; // a row's index in entrees_, or a heading's first row
    int y = 0;
    int hauteur = 0;
  };

  void _construireElements();
  void _calculerPositions();
  void _placer();
  void _placerPlusTard();
  void _unePasse();
  void _appliquerHauteur();
  qint64 _idFocus() const;
  int _hauteurLigne(qint64 id) const;
  int _mesurer(QWidget* w) const;
  int _largeurItems() const;
  int _hauteurEntete(const QString& texte);
  QWidget* _ligne(qint64 id);
  QLabel* _entete(int index);
  QLabel* _nouvelleEntete(const QString& nom);
  QWidget* _boutonAjouter();
  void _oublierAuDela();
  int _indexDe(qint64 id) const;

  OptionsListeGroupee options_;
  Construire construire_;
  Ajouter ajouter_;
  QWidget* contenu_;
  std::vector<Entree> entrees_;
  QString texteVide_;
  std::vector<Element> elements_;
  int hauteurTotale_ = 0;

  QHash<qint64, QWidget*> lignes_; // built, by id
  QHash<qint64, quint64> vuesLe_;  // the placing pass a built row was last placed at
  quint64 passe_ = 0;
  struct Mesure {
    int genre;
    int hauteur;
  };
  QHash<qint64, Mesure> hauteurs_; // measured at largeur_
  QHash<int, int> hauteursGenre_;  // a measured row of each kind, at largeur_
  int largeur_ = -1;
  QHash<QString, int> hauteursEntete_; // by text
  QList<QLabel*> entetes_;             // reused in order of the placed headings
  QLabel* mesureEntete_ = nullptr;     // never shown: measures the headings
  Vide* vide_ = nullptr;
  QWidget* boutonAjouter_ = nullptr;
  QWidget* tete_ = nullptr;
  int largeurMax_ = 0;
  bool sansEntetes_ = false;
  QList<QPointer<QWidget>> places_; // the widgets placed by the last pass
  int hauteurVide_ = -1;
  int hauteurAjouter_ = -1;
  bool enPlacement_ = false;
  bool placementPrevu_ = false;
  bool replacer_ = false;
};
