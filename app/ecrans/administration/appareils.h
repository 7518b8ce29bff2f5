// The connected devices of the administration: who is signed in where, and signing one device out.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

template <typename T> class Chargeur;

namespace admin {

// The two lines of a device's row.
QString titreAppareil(const AppareilConnecte& appareil);
QString detailAppareil(const AppareilConnecte& appareil);

class _Appareils : public QWidget {
  Q_OBJECT
public:
  explicit _Appareils(QWidget* parent = nullptr);
  Chargeur<QList<AppareilConnecte>>* chargeur() const { return chargeur_; }
  // Confirms, then signs the device out and reloads.
  QCoro::Task<> _deconnecter(AppareilConnecte appareil);

private:
  QWidget* _construire(QWidget* parent, const QList<AppareilConnecte>& appareils);

  Chargeur<QList<AppareilConnecte>>* chargeur_ = nullptr;
};

} // namespace admin
