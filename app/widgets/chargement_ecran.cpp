/*
 * Builds the waiting page and the two-page stack of a screen that loads its own record, and sends
 * a failed load to the error panel or to a snack bar.
 */
#include "widgets/chargement_ecran.h"

#include "widgets/chargeur.h"
#include "widgets/couches.h"
#include "widgets/fiche.h"

#include <QStackedLayout>
#include <QVBoxLayout>

QWidget* attenteCentree(QWidget* parent, const QString& nom)
{
  auto* attente = new QWidget(parent);
  attente->setObjectName(nom);
  auto* colonne = new QVBoxLayout(attente);
  colonne->addStretch(1);
  colonne->addWidget(new Indicateur(attente), 0, Qt::AlignCenter);
  colonne->addStretch(1);
  return attente;
}

// The returned pointers own nothing: both pages are children of `pile`, itself a child of `ecran`,
// and go with it.
PileChargement poserPileChargement(QWidget* ecran, QVBoxLayout* colonne, const QString& attente,
                                   const QString& defilement)
{
  auto* pile = new QWidget(ecran);
  PileChargement r;
  r.pile = new QStackedLayout(pile);
  colonne->addWidget(pile, 1);
  r.attente = attenteCentree(pile, attente);
  // Added first, so it becomes the current page; adding the body does not change that.
  r.pile->addWidget(r.attente);
  r.corps = new CorpsFiche(defilement, pile);
  r.pile->addWidget(r.corps);
  return r;
}

void echecChargement(QWidget* ecran, bool rienMontre, std::exception_ptr echec, std::exception_ptr& erreur,
                     const std::function<void()>& montrerErreur)
{
  if (rienMontre) {
    // Stored before the call, as `montrerErreur` takes no argument.
    erreur = echec;
    montrerErreur();
  } else {
    afficherErreur(ecran, echec);
  }
}
