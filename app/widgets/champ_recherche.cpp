/*
 * Builds a search line edit whose clear action and signal both hang on textChanged: a click on the
 * action empties the text, and the same handler then hides the action and reports the change.
 */
#include "widgets/champ_recherche.h"

#include "socle/theme.h"
#include "widgets/icones.h"

#include <QAction>

ChampRecherche::ChampRecherche(const QString& exemple, const QString& nom, QWidget* parent) : QLineEdit(parent)
{
  setObjectName(nom);
  setPlaceholderText(exemple);
  setStyleSheet(QStringLiteral("QLineEdit#%1 { background: white; border: none; padding: 10px 8px; }").arg(nom));
  setMinimumHeight(44);
  auto* loupe = addAction(qicone(Icone::Recherche, QColor::fromRgba(couleurs::texteSecondaire), 20),
                          QLineEdit::LeadingPosition);
  loupe->setObjectName(QStringLiteral("loupe"));
  effacer_ = addAction(qicone(Icone::Fermer, QColor::fromRgba(couleurs::texteSecondaire), 20),
                       QLineEdit::TrailingPosition);
  effacer_->setObjectName(QStringLiteral("effacer"));
  effacer_->setToolTip(QStringLiteral("Effacer"));
  // The handler below runs when the text changes, so the action has to start hidden while the
  // field is empty.
  effacer_->setVisible(false);
  connect(effacer_, &QAction::triggered, this, [this] { clear(); });
  connect(this, &QLineEdit::textChanged, this, [this](const QString& texte) {
    effacer_->setVisible(!texte.isEmpty());
    Q_EMIT change();
  });
}
