/*
 * Fetches a job's brief as a PDF or a workbook and hands the bytes to the file helpers, telling
 * the user how it went through snack bars. The menu button passes the chosen entry's value to a
 * dispatcher, which starts the matching coroutine and does not wait for it. The widget that asked
 * may be destroyed during a wait, so the coroutines check a guarded pointer before they report.
 */
#include "widgets/documents_brief.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "widgets/communs.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace documents_brief {

QString nomDocument(const Travail& travail, const QString& extension)
{
  // The whole name is cleaned, extension included, as the reference is free to contain signs a
  // file name cannot.
  return fichiers::nomNettoye(QStringLiteral("Brief ") + travail.reference + QLatin1Char('.') + extension);
}

bool choisirBrief(QWidget* contexte, const QString& valeur, const std::optional<Travail>& travail)
{
  if (!travail)
    return false;
  if (valeur == valeurPdf) {
    // Dropping the task does not stop it: a QCoro task starts at once and runs on without its
    // handle. True therefore means started, and the coroutine reports its own failures.
    static_cast<void>(imprimerBrief(contexte, *travail));
    return true;
  }
  if (valeur == valeurExcel) {
    static_cast<void>(exporterBriefExcel(contexte, *travail));
    return true;
  }
  return false;
}

// The job is taken by value so that the coroutine keeps its own copy; a reference could dangle
// once the caller has returned from the first wait.
QCoro::Task<void> imprimerBrief(QWidget* contexte, Travail travail)
{
  QPointer<QWidget> garde(contexte);
  afficherMessage(contexte, QStringLiteral("Préparation du brief…"));
  try {
    const QByteArray octets = co_await services().tenzal->briefPdf(travail.id);
    const QString nom = nomDocument(travail, QStringLiteral("pdf"));
    const bool ouvert = co_await fichiers::ouvrirFichier(octets, nom);
    // With the context gone there is nowhere to report, and the fallback copy is not made either.
    if (!garde)
      co_return;
    if (ouvert) {
      afficherMessage(contexte, QStringLiteral("Brief ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
    } else {
      // No viewer: the copy in Downloads replaces the preparation message, named as saved.
      const QString chemin = co_await fichiers::montrerDansTelechargements(octets, nom);
      if (garde)
        afficherMessage(contexte, QStringLiteral("Brief enregistré dans Téléchargements : ") +
                                      QFileInfo(chemin).fileName());
    }
  } catch (...) {
    // Nobody awaits this task when it comes from the menu, so a failure has to be shown here or it
    // would go unnoticed.
    if (garde)
      afficherErreur(contexte, std::current_exception());
  }
}

QCoro::Task<void> exporterBriefExcel(QWidget* contexte, Travail travail)
{
  QPointer<QWidget> garde(contexte);
  afficherMessage(contexte, QStringLiteral("Préparation du classeur…"));
  try {
    const QByteArray octets = co_await services().tenzal->briefExcel(travail.id);
    const QString chemin = co_await fichiers::exporterFichier(octets, nomDocument(travail, QStringLiteral("xlsx")),
                                                              QStringLiteral("Brief ") + travail.reference);
    if (!garde)
      co_return;
    // An empty path gets no confirmation; the preparation message then simply runs out.
    if (!chemin.isEmpty())
      afficherMessage(contexte, QStringLiteral("Brief enregistré dans Téléchargements : ") + QFileInfo(chemin).fileName());
  } catch (...) {
    if (garde)
      afficherErreur(contexte, std::current_exception());
  }
}

} // namespace documents_brief

BoutonBrief::BoutonBrief(const std::optional<Travail>& travail, QWidget* parent) : QToolButton(parent)
{
  setObjectName(QStringLiteral("boutonBrief"));
  definirRole(this, Role::icone);
  // The app bars of pushed pages are white: the icon takes the bar's text colour.
  setIcon(qicone(Icone::Imprimante, QColor::fromRgba(couleurs::texteSecondaire), 24));
  setToolTip(QStringLiteral("Imprimer ou exporter le brief"));
  setAccessibleName(toolTip());
  // A plain click opens the menu, as the button has no action of its own.
  setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menuBrief"));
  menu->addAction(qicone(Icone::Imprimante, Qt::black, 18), QStringLiteral("Imprimer le brief"))
      ->setData(documents_brief::valeurPdf);
  menu->addAction(qicone(Icone::Tableau, Qt::black, 18), QStringLiteral("Brief en Excel"))->setData(documents_brief::valeurExcel);
  // The job is read when an entry is chosen, so the menu follows the latest call to definir. The
  // data set on the entries must be the values choisirBrief compares with, otherwise the choice
  // does nothing.
  connect(menu, &QMenu::triggered, this,
          [this](QAction* a) { documents_brief::choisirBrief(this, a->data().toString(), travail_); });
  setMenu(menu);
  definir(travail);
}

// Without a job the button is disabled, which also keeps its menu from opening.
void BoutonBrief::definir(const std::optional<Travail>& travail)
{
  travail_ = travail;
  setEnabled(travail.has_value());
}
