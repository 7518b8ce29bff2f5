// The job's cost section.
#pragma once

#include "api/modeles.h"

#include <QWidget>

#include <functional>

// A widget that takes a job and two callbacks at construction; definir hands it another job later.
class SectionCoutDeRevient : public QWidget {
  Q_OBJECT

public:
  SectionCoutDeRevient(Travail travail, std::function<void(const Travail&)> maj, std::function<void()> charger,
                       QWidget* parent = nullptr);
  void definir(const Travail& travail);
};
