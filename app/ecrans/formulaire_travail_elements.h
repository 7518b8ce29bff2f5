// TEMPORARY STUB (replaced by the cards' merge)
#pragma once
#include "ecrans/formulaire_travail_calculs.h"
#include <QFrame>
#include <functional>
namespace formulaire {
// Keeps only a count of what the form hands over: the list widget records how many drafts it last
// received, and the function that would supply each card's inputs is not called. The choice widget
// accepts its two flags without storing them, so the form can build and refresh both widgets.
struct EntreesCarte {
  int numero = 1;
  const References* references = nullptr;
  bool modifiable = false;
  bool voirCouts = false;
  bool ajout = false;
  bool ajouteALImpression = false;
};
class ChoixRepartition : public QWidget {
  Q_OBJECT
public:
  explicit ChoixRepartition(QWidget* p = nullptr) : QWidget(p) {}
  void actualiser(bool, bool = true) {}
Q_SIGNALS:
  void bascule(bool repartir);
};
class ListeCartes : public QWidget {
  Q_OBJECT
public:
  explicit ListeCartes(QWidget* p = nullptr) : QWidget(p) {}
  void actualiser(const Brouillons& l, const std::function<EntreesCarte(const Brouillon&)>&)
  {
    n_ = int(l.size());
  }
  int nombre() const { return n_; }
Q_SIGNALS:
  void changement();
  void designationModifiee();
  void suppression(std::shared_ptr<formulaire::Brouillon> brouillon);

private:
  int n_ = 0;
};
} // namespace formulaire
