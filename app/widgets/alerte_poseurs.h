// The warning shown where an installation is planned when some of its installers are on leave
// that day.
#pragma once

#include "api/modeles.h"

#include <QList>
#include <QWidget>

// One line per leave, in the order given: a warning sign, then the person and the period.
class AlertePoseursEnConge : public QWidget {
  Q_OBJECT

public:
  explicit AlertePoseursEnConge(const QList<Conge>& conges, QWidget* parent = nullptr);

  // The text of one leave's line.
  static QString texte(const Conge& conge);
  QStringList lignes() const;
};
