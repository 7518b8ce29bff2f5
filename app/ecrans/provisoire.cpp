/*
 * Lays out a plain page once, in the constructor: the given title, a fixed line saying the screen
 * is not available yet, and a stretch that keeps both at the top. The title is also stored for
 * titre().
 */
#include "ecrans/provisoire.h"

#include "coquille/theme.h"

#include <QLabel>
#include <QVBoxLayout>

EcranProvisoire::EcranProvisoire(const QString& titre, QWidget* parent) : QWidget(parent), titre_(titre)
{
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(24, 24, 24, 24);
  auto* t = new QLabel(titre, this);
  t->setObjectName(QStringLiteral("titreEcran"));
  t->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600; color: %1;").arg(QColor(couleurs::texte).name()));
  colonne->addWidget(t);
  auto* ligne = new QLabel(QStringLiteral("Cet écran sera disponible dans une prochaine version."), this);
  ligne->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(couleurs::texteSecondaire).name()));
  colonne->addWidget(ligne);
  colonne->addStretch(1);
}
