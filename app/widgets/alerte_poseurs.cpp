/*
 * Turns a list of leaves into a column of warnings, an icon and a wrapped sentence for each leave.
 * The constructor does the whole work, taking each sentence from `texte`. The labels are the sole
 * store of the sentences: `lignes` reads them back from the widget tree by object name, so that
 * name must stay the same in both places.
 */
#include "widgets/alerte_poseurs.h"

#include "socle/theme.h"
#include "widgets/icones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AlertePoseursEnConge::AlertePoseursEnConge(const QList<Conge>& conges, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("alertePoseursEnConge"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(2);
  colonne->setAlignment(Qt::AlignTop);
  const QColor couleur = QColor::fromRgba(couleurs::alerte);
  for (const Conge& conge : conges) {
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(6);
    auto* icone = new QLabel(this);
    icone->setObjectName(QStringLiteral("iconeAlerte"));
    icone->setPixmap(pixmapIcone(Icone::Attention, couleur, 18, devicePixelRatioF()));
    icone->setFixedSize(18, 18);
    rangee->addWidget(icone, 0, Qt::AlignTop);
    auto* ligne = new QLabel(texte(conge), this);
    ligne->setObjectName(QStringLiteral("ligneAlerte"));
    ligne->setWordWrap(true);
    ligne->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ligne->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(couleur.name()));
    rangee->addWidget(ligne, 1);
    colonne->addLayout(rangee);
  }
}

// A leave without a person gives a sentence that starts with an empty name. A status other than
// "en_attente" reads as leave already granted.
QString AlertePoseursEnConge::texte(const Conge& conge)
{
  const QString nom = conge.personne ? conge.personne->nom : QString();
  if (conge.statut == QLatin1String("en_attente"))
    return nom + QStringLiteral(" a demandé un congé ce jour-là (") + conge.periode +
           QStringLiteral(", en attente).");
  return nom + QStringLiteral(" est en congé ce jour-là (") + conge.periode + QStringLiteral(").");
}

QStringList AlertePoseursEnConge::lignes() const
{
  QStringList r;
  // The icons are QLabels too; the name filter keeps them out.
  for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("ligneAlerte")))
    r << l->text();
  return r;
}
