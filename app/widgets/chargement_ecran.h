// A screen's own loads of its record: the wait it shows first, the latest load winning, and where
// a failure goes.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class CorpsFiche;
class QStackedLayout;
class QVBoxLayout;

// The wait of a screen: an indicator in the middle of a page named `nom`.
QWidget* attenteCentree(QWidget* parent, const QString& nom);

// The stack of a screen that loads its record, filling the rest of `colonne`: the wait (named
// `attente`) shown first, then the scrolling body (named `defilement`).
struct PileChargement {
  QStackedLayout* pile;
  QWidget* attente;
  CorpsFiche* corps;
};
PileChargement poserPileChargement(QWidget* ecran, QVBoxLayout* colonne, const QString& attente,
                                   const QString& defilement);

// A load's failure: kept in `erreur` and shown by `montrerErreur` (the error panel) while nothing
// is shown yet (`rienMontre`), else shown in a snack bar over what is shown.
void echecChargement(QWidget* ecran, bool rienMontre, std::exception_ptr echec, std::exception_ptr& erreur,
                     const std::function<void()>& montrerErreur);

// One load, the latest asked winning: `*generation` is counted up and `requete` awaited; when the
// screen is still there and no later load or answer came meanwhile (`*generation` unchanged), the
// record goes to `afficher`, or the failure to `echouer`.
template <typename T>
QCoro::Task<> chargerDernier(QWidget* ecran, std::uint64_t* generation,
                             std::function<QCoro::Task<T>()> requete, std::function<void(T)> afficher,
                             std::function<void(std::exception_ptr)> echouer)
{
  const std::uint64_t demandee = ++*generation;
  QPointer<QWidget> garde(ecran);
  std::optional<T> resultat;
  std::exception_ptr echec;
  try {
    resultat = co_await requete();
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde || demandee != *generation)
    co_return;
  if (resultat)
    afficher(std::move(*resultat));
  else
    echouer(echec);
}
