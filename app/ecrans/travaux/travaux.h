// Jobs: the jobs tab, the job screen and the brief approval screen.
#pragma once

#include "ecrans/provisoire.h"

class EcranTravaux : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranTravaux(bool departSurTableau, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Production"), parent), departSurTableau_(departSurTableau)
  {
    setObjectName(QStringLiteral("EcranTravaux"));
  }
  bool departSurTableau() const { return departSurTableau_; }
  // List mode, then the keyboard focus on the search field.
  void rechercher() {}
  // The board by production step with a filter: "tous", "urgents", "pose" or a machine code.
  void afficherParEtape(const QString& filtre) { filtre_ = filtre; }
  QString filtre() const { return filtre_; }

private:
  bool departSurTableau_;
  QString filtre_;
};

class EcranTravail : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranTravail(qint64 travail, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Travail"), parent), travail_(travail)
  {
    setObjectName(QStringLiteral("EcranTravail"));
  }
  qint64 travail() const { return travail_; }

private:
  qint64 travail_;
};

class EcranBrief : public EcranProvisoire {
  Q_OBJECT
public:
  explicit EcranBrief(qint64 travail, QWidget* parent = nullptr)
      : EcranProvisoire(QStringLiteral("Brief d’impression"), parent), travail_(travail)
  {
    setObjectName(QStringLiteral("EcranBrief"));
  }
  qint64 travail() const { return travail_; }

private:
  qint64 travail_;
};
