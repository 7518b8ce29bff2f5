// The dashboard's blocks: approvals, jobs per step, urgent jobs, absents, machines, stock alerts.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QFrame>

#include <functional>

class QVBoxLayout;

using RechargerTableau = std::function<QCoro::Task<>()>;

// A white panel with a thin border, a small letter-spaced title and its children.
class Bloc : public QFrame {
  Q_OBJECT
public:
  Bloc(const QString& titre, int espacement, QWidget* parent = nullptr);
  void ajouter(QWidget* enfant);
  // Drops every child but the title.
  void vider();
  QString titre() const { return titre_; }

private:
  QString titre_;
  int espacement_;
  QVBoxLayout* colonne_;
};

namespace blocs {
// "<client> · <reference>", then " · " and the quote amount when the user may see amounts.
QString ligneClient(const TravailCarte& travail, bool voirMontants);
// The first line of an approval row.
QString premiereLigne(const TravailCarte& travail);
// "● <state><laize>" of a machine row.
QString etatMachine(const Machine& machine);
// The bold part after "En file : ".
QString enFile(const Machine& machine);
// The label of the absents' button for requests to approve.
QString demandesConges(qint64 n);
// The reference count of the step gauges: the largest count, at least 1.
qint64 reference(const QList<EtapeCompte>& etapes);

// What a block or card shows of its data, as one text: equal texts show the same, so a view is
// made again only when its text changed.
QString signature(const Conge& conge);
QString signature(const QList<Conge>& conges);
QString signature(const QList<Machine>& machines);
QString signature(const QList<TravailCarte>& approbations);
QString signature(const QList<EtapeCompte>& etapes);
QString signature(const QList<ArticleStock>& articles);
} // namespace blocs

class ColonneCartesTravail;

// Each block is made by its `bloc…` function; `remplir…` fills an emptied block again and
// `actualiserUrgents` updates the urgent cards in place.
void remplirAApprouver(Bloc* bloc, const QList<TravailCarte>& travaux);
void remplirParEtape(Bloc* bloc, const QList<EtapeCompte>& etapes);
void remplirAbsents(Bloc* bloc, const QList<Conge>& absents, qint64 aApprouver, RechargerTableau recharger);
void remplirMachines(Bloc* bloc, const QList<Machine>& machines, RechargerTableau recharger);
void remplirAlertesStock(Bloc* bloc, const QList<ArticleStock>& articles);
void actualiserUrgents(Bloc* bloc, const QList<TravailCarte>& travaux);

Bloc* blocAApprouver(const QList<TravailCarte>& travaux, QWidget* parent);
Bloc* blocParEtape(const QList<EtapeCompte>& etapes, QWidget* parent);
Bloc* blocUrgents(const QList<TravailCarte>& travaux, QWidget* parent);
Bloc* blocAbsents(const QList<Conge>& absents, qint64 aApprouver, RechargerTableau recharger, QWidget* parent);
Bloc* blocMachines(const QList<Machine>& machines, RechargerTableau recharger, QWidget* parent);
Bloc* blocAlertesStock(const QList<ArticleStock>& articles, QWidget* parent);
