// The generic loader of list and detail screens: a spinner, then the data through the screen's
// builder or a load-error panel with a retry button; later reloads keep the data on screen.
#pragma once

#include "widgets/couches.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;

// A circular progress indicator, turning while it is visible.
class Indicateur : public QWidget {
  Q_OBJECT

public:
  // `couleur`: the turning arc; the primary colour by default (white on a filled button).
  explicit Indicateur(QWidget* parent = nullptr, int taille = 36, QColor couleur = {});
  QSize sizeHint() const override { return {taille_, taille_}; }

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void showEvent(QShowEvent* evenement) override;
  void hideEvent(QHideEvent* evenement) override;

private:
  int taille_;
  QColor couleur_;
  int angle_ = 0;
  QTimer* minuterie_;
};

// A push button that shows an 18 px spinner in place of its icon while it works, and is disabled
// meanwhile; the text stays where it was.
class BoutonAttente : public QPushButton {
public:
  BoutonAttente(const QIcon& icone, const QString& texte, QColor couleurIndicateur = {},
                QWidget* parent = nullptr);

  void definirOccupe(bool occupe);
  bool occupe() const { return occupe_; }
  Indicateur* indicateur() const { return indicateur_; }

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _placerIndicateur();

  QIcon icone_;
  bool occupe_ = false;
  Indicateur* indicateur_;
};

// The load-error panel: an icon (a crossed-out network for a transport failure, an error sign
// otherwise), the failure's text and an outlined "Réessayer" button that runs the retry.
class ErreurChargement : public QWidget {
  Q_OBJECT

public:
  ErreurChargement(std::exception_ptr echec, std::function<void()> reessayer, QWidget* parent = nullptr);

  bool horsLigne() const { return horsLigne_; }
  QString texte() const;

private:
  bool horsLigne_ = false;
  QLabel* texte_;
};

// What Chargeur shows and its signals; the loading itself is in the template below.
class ChargeurBase : public QWidget {
  Q_OBJECT

public:
  // The builder's view, or null while there is no data.
  QWidget* vue() const { return vue_; }

Q_SIGNALS:
  // After every change of what the loader holds or shows.
  void etatChange();

protected:
  explicit ChargeurBase(QWidget* parent);
  void _poserVue(QWidget* vue);
  void _montrerVue();
  void _montrerIndicateur();
  void _montrerErreur(std::exception_ptr echec, std::function<void()> reessayer);

  std::uint64_t generation_ = 0;

private:
  QStackedLayout* pile_;
  Indicateur* indicateur_;
  QPointer<ErreurChargement> erreur_;
  QPointer<QWidget> vue_;
};

// The state of one loader.
template <typename T> struct ChargeurEtat {
  std::optional<T> donnees;  // the last data loaded or given to `remplacer`
  std::exception_ptr erreur; // the failure of the last load, cleared when a load starts
  bool chargement = true;    // a load is running
};

// Runs its loading operation at once (the spinner shows from the first frame). Only the answer of
// the latest load is applied: an earlier load that ends later is dropped. The loader never reloads
// by itself: the screen calls `recharger` or `remplacer`, or builds a new loader.
template <typename T> class Chargeur : public ChargeurBase {
public:
  using Operation = std::function<QCoro::Task<T>()>;
  using Recharger = std::function<void()>;
  // Makes the view of the data, as a child of `parent`; `recharger` reloads.
  using Constructeur = std::function<QWidget*(QWidget* parent, const T& donnees, Recharger recharger)>;
  // Optional: updates the view in place for new data; answering false asks for a new view.
  using MiseAJour = std::function<bool(QWidget* vue, const T& donnees)>;

  Chargeur(Operation operation, Constructeur constructeur, QWidget* parent = nullptr,
           MiseAJour miseAJour = {})
      : ChargeurBase(parent), operation_(std::move(operation)), constructeur_(std::move(constructeur)),
        miseAJour_(std::move(miseAJour))
  {
    static_cast<void>(recharger());
  }

  const ChargeurEtat<T>& etat() const { return etat_; }

  // Starts a load and answers when it has ended; never raises the load's failure. The data stays
  // on screen meanwhile; a failure with data shown appears as an error snack bar.
  QCoro::Task<> recharger()
  {
    const std::uint64_t generation = ++generation_;
    etat_.chargement = true;
    etat_.erreur = nullptr;
    _afficher(false);
    Operation operation = operation_; // the frame keeps its own copy of the operation
    QPointer<ChargeurBase> garde(this);
    std::optional<T> resultat;
    std::exception_ptr echec;
    try {
      if (!operation)
        throw std::logic_error("Chargeur sans opération");
      resultat.emplace(co_await operation());
    } catch (...) {
      echec = std::current_exception();
    }
    if (!garde || generation != generation_)
      co_return;
    etat_.chargement = false;
    if (resultat) {
      etat_.donnees = std::move(resultat);
      _afficher(true);
      co_return;
    }
    etat_.erreur = echec;
    const bool donneesMontrees = etat_.donnees.has_value();
    _afficher(false);
    if (donneesMontrees)
      afficherErreur(this, echec);
  }

  // Shows the given data at once, without a load; loading and error stay as they are (a load that
  // runs still applies its answer when it ends).
  void remplacer(T donnees)
  {
    etat_.donnees = std::move(donnees);
    _afficher(true);
  }

private:
  void _afficher(bool donneesChangees)
  {
    QPointer<ChargeurBase> garde(this);
    const auto reessayer = [garde] {
      if (garde)
        static_cast<void>(static_cast<Chargeur*>(garde.data())->recharger());
    };
    if (etat_.donnees) {
      if (donneesChangees || !vue()) {
        if (!(vue() && miseAJour_ && miseAJour_(vue(), *etat_.donnees)))
          _poserVue(constructeur_(this, *etat_.donnees, reessayer));
      }
      _montrerVue();
    } else if (etat_.chargement) {
      _montrerIndicateur();
    } else {
      _montrerErreur(etat_.erreur, reessayer);
    }
    Q_EMIT etatChange();
  }

  Operation operation_;
  Constructeur constructeur_;
  MiseAJour miseAJour_;
  ChargeurEtat<T> etat_;
};
