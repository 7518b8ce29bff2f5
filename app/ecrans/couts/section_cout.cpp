#include "ecrans/couts/section_cout.h"

#include "widgets/communs.h"

#include <QVBoxLayout>

SectionCoutDeRevient::SectionCoutDeRevient(Travail travail, std::function<void(const Travail&)>, std::function<void()>,
                                           QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("sectionCout"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  c->addWidget(new Section(QStringLiteral("coût de revient"), this));
  definir(travail);
}

void SectionCoutDeRevient::definir(const Travail&) {}
