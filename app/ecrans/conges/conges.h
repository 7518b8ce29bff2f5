// Leave.
#pragma once

#include "ecrans/provisoire.h"

#include <QCoroTask>
#include <QVariant>

#include <optional>

struct Moi;

enum class OngletConges { mesConges, absences, planning, aApprouver, soldes };

// The tab of the leave screen that a notification opens.
OngletConges ongletCongesPour(const QString& evenement, const std::optional<Moi>& moi);

class EcranConges : public EcranProvisoire {
  Q_OBJECT
public:
  EcranConges(bool integre, std::optional<OngletConges> onglet, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Congés"), parent), integre_(integre), onglet_(onglet)
  {
    setObjectName(QStringLiteral("EcranConges"));
  }
  bool integre() const { return integre_; }
  std::optional<OngletConges> onglet() const { return onglet_; }

private:
  bool integre_;
  std::optional<OngletConges> onglet_;
};

// Pushes the leave screen on a tab; tabs after the planning need the right to approve leave.
QCoro::Task<QVariant> ouvrirConges(QWidget* contexte, std::optional<OngletConges> onglet = std::nullopt);
