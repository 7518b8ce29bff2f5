// The work-order form: one page on which a job is created or corrected. Everything stays in memory
// until the save.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/modeles/travail.h"

// Opens the form for a new job; completes when its page closes.
QCoro::Task<void> nouveauTravail(QWidget* contexte);
// Opens the form on an existing job; answers true when the form saved.
QCoro::Task<bool> modifierTravail(QWidget* contexte, const Travail& travail);

// The client's delivery lead times, or an empty text when it has none.
QString texteDelais(const Client& client);

class EcranFormulaireTravail : public QWidget {
  Q_OBJECT

public:
  explicit EcranFormulaireTravail(std::optional<Travail> travail, QWidget* parent = nullptr);
  ~EcranFormulaireTravail() override;

  // Asks for one recompute of the derived figures and one update of every section, at the next
  // turn of the event loop, however many changes come before it.
  void demanderActualisation();
  bool chargee() const;
  bool enCours() const;

  // The save, as the bottom bar's buttons run it.
  QCoro::Task<void> enregistrer(bool devisEnvoye = false, bool sansDevis = false);

  struct Etat;

Q_SIGNALS:
  // After each update of the sections (tests and benchmarks wait for it).
  void actualise();

protected:
  void showEvent(QShowEvent* evenement) override;

private:
  void _actualiser();
  QCoro::Task<void> _charger();

  std::unique_ptr<Etat> d_;
};
