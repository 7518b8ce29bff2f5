// The print brief as documents: the PDF opened in the system's viewer, the workbook saved to
// Downloads under a free name; and the menu button that offers both.
#pragma once

#include "api/modeles.h"

#include <QCoroTask>
#include <QToolButton>

#include <optional>

namespace documents_brief {

inline const QString valeurPdf = QStringLiteral("brief_pdf");
inline const QString valeurExcel = QStringLiteral("brief_excel");

// "Brief <reference>.<extension>", as written to disk (forbidden signs become "_").
QString nomDocument(const Travail& travail, const QString& extension);
// Starts the document of a menu value without waiting; false, doing nothing, without a job or for
// another value.
bool choisirBrief(QWidget* contexte, const QString& valeur, const std::optional<Travail>& travail);
QCoro::Task<void> imprimerBrief(QWidget* contexte, Travail travail);
QCoro::Task<void> exporterBriefExcel(QWidget* contexte, Travail travail);

} // namespace documents_brief

// The printer menu button of the brief and printing screens; enabled once a job is given.
class BoutonBrief : public QToolButton {
  Q_OBJECT

public:
  explicit BoutonBrief(const std::optional<Travail>& travail, QWidget* parent = nullptr);
  void definir(const std::optional<Travail>& travail);

private:
  std::optional<Travail> travail_;
};
