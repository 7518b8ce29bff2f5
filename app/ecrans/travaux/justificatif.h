// The proof of installation of a job: open it, save it to send it to the client, note that it
// was sent.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class SectionJustificatif : public QWidget {
  Q_OBJECT

public:
  // Built only for a job that has a proof document.
  SectionJustificatif(const Travail& travail, std::function<QCoro::Task<void>()> recharger,
                      QWidget* parent = nullptr);
  // Takes a reloaded job in place.
  void definir(const Travail& travail);

  // The sending state under the file name.
  static QString etatEnvoi(const Justificatif& justificatif);

  bool occupe() const { return occupe_; }
  QLabel* etat() const { return etat_; }
  QPushButton* boutonVoir() const { return voir_; }
  QPushButton* boutonEnvoyer() const { return envoyer_; }
  QPushButton* boutonNoter() const { return noter_; }

  QCoro::Task<void> _ouvrir();
  QCoro::Task<void> _partager();
  QCoro::Task<void> _noterEnvoi();

private:
  void _occuper(bool occupe);
  void _actualiser();

  Travail travail_;
  std::function<QCoro::Task<void>()> recharger_;
  bool occupe_ = false;
  QLabel* nom_;
  QLabel* etat_;
  QPushButton* voir_;
  QPushButton* envoyer_;
  QPushButton* noter_;
};
