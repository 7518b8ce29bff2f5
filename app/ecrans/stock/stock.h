// Stock.
#pragma once

#include "ecrans/provisoire.h"

#include <optional>

class EcranStock : public EcranProvisoire {
  Q_OBJECT
public:
  EcranStock(std::optional<qint64> article, bool integre, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Stock"), parent), article_(article), integre_(integre)
  {
    setObjectName(QStringLiteral("EcranStock"));
  }
  std::optional<qint64> article() const { return article_; }
  bool integre() const { return integre_; }

private:
  std::optional<qint64> article_;
  bool integre_;
};
