// The notifications tab: the user's notifications, a tap sets one read and opens its target.
#pragma once

#include "api/modeles.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <vector>

template <typename T> class Chargeur;
class EnTeteBleu;
class QPushButton;

struct Apparence {
  QColor couleur;
  QString glyphe;
};
// The colour and glyph that tell a notification's kind.
Apparence apparence(const NotificationTenzal& notification);

class EcranNotifications : public QWidget {
  Q_OBJECT
public:
  explicit EcranNotifications(QWidget* parent = nullptr);

  void _ouvrir(const NotificationTenzal& notification);
  QCoro::Task<void> _toutLire();
  void _actualiser();

  Chargeur<QList<NotificationTenzal>>* chargeur() const { return chargeur_; }
  bool afficheeLue(const NotificationTenzal& notification) const;

private:
  QWidget* construireListe(QWidget* parent, const QList<NotificationTenzal>& notifications);
  void majEnTete();
  void majLignes();

  EnTeteBleu* entete_ = nullptr;
  QPushButton* toutLire_ = nullptr;
  Chargeur<QList<NotificationTenzal>>* chargeur_ = nullptr;
  QSet<qint64> lues_;
};
