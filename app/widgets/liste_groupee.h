// A scrolling list of rows grouped by a heading: a heading each time the group changes from one row
// to the next, the empty state when there is no row, and an add button at the end when there is an
// add action. Rows are kept from one call to the next (a row is built once per id until
// `oublierLignes`), so that a search typed at each keystroke only shows and hides them.
#pragma once

#include "widgets/icones.h"

#include <QHash>
#include <QScrollArea>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;
class Vide;

struct OptionsListeGroupee {
  QString nom;             // objectName of the list
  QString nomEntete;       // objectName of the headings
  QString nomVide;         // objectName of the empty state
  Icone iconeVide = Icone::Boite;
  QString libelleAjouter;  // the add button's label
  QString nomAjouter;      // objectName of the add button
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

  // Shows these rows in order, or the empty state with that text when there is none.
  void definir(const std::vector<Entree>& entrees, const QString& texteVide);
  // New data: the rows kept so far are dropped, to be built again from the next rows shown.
  void oublierLignes();

  QList<QWidget*> lignesMontrees() const;
  QStringList entetes() const;
  QString texteVide() const; // empty when there are rows

private:
  QWidget* _ligne(qint64 id);
  QLabel* _entete(int index);

  OptionsListeGroupee options_;
  Construire construire_;
  Ajouter ajouter_;
  QWidget* contenu_;
  QVBoxLayout* colonne_;
  QHash<qint64, QWidget*> lignes_; // by id
  QList<QLabel*> entetes_;          // reused in order
  Vide* vide_ = nullptr;
  QWidget* boutonAjouter_ = nullptr;
};
