/*
 * Shows a choice from a list of values and an on/off setting, and reports what the user picks.
 * State flows one way: the screen pushes entries, current value and messages in through the
 * setters, which stay silent, and a user's action comes back as `choisi` or `bascule`. ChampChoix
 * keeps its (value, text) pairs in `entrees_`, in the same order as the rows of the combo box, so
 * that a row index is enough to find a value. LigneInterrupteur wraps an Interrupteur, which
 * paints itself from its checked, enabled and focus states, and passes clicks on the row to it.
 */
#include "widgets/choix.h"

#include "socle/theme.h"
#include "widgets/texte.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

// --- ChampChoix ---

QVariant valeurId(std::optional<qint64> id)
{
  // No id becomes an invalid QVariant, so that "none" stays distinct from an id of 0.
  return id ? QVariant(static_cast<qlonglong>(*id)) : QVariant();
}

std::optional<qint64> idDe(const QVariant& valeur)
{
  // Validity decides, not the value: a valid 0 comes back as the id 0, and only an invalid variant
  // gives nullopt.
  return valeur.isValid() ? std::optional<qint64>(valeur.toLongLong()) : std::nullopt;
}

ChampChoix::ChampChoix(const QString& libelle, bool obligatoire, QWidget* parent)
    : QWidget(parent), texteLibelle_(libelle), obligatoire_(obligatoire)
{
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(4);
  libelle_ = new QLabel(this);
  libelle_->setObjectName(QStringLiteral("libelleChamp"));
  definirRole(libelle_, Role::libelle);
  libelle_->setVisible(!libelle.isEmpty());
  colonne->addWidget(libelle_);
  liste_ = new QComboBox(this);
  liste_->setObjectName(QStringLiteral("liste"));
  // The size hint comes from a length of 8 characters instead of the longest entry, so a long text
  // cannot widen the form. The Expanding policy then lets the list fill the width there is.
  liste_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  liste_->setMinimumContentsLength(8);
  liste_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  colonne->addWidget(liste_);
  aide_ = new TexteMultiligne(this);
  aide_->setObjectName(QStringLiteral("aideChamp"));
  definirRole(aide_, Role::aide);
  aide_->hide();
  colonne->addWidget(aide_);
  erreur_ = new TexteMultiligne(this);
  erreur_->setObjectName(QStringLiteral("erreurChamp"));
  erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(couleurs::erreur).name()));
  erreur_->hide();
  colonne->addWidget(erreur_);
  _libeller();
  // `activated` fires for the user's choices and not for setCurrentIndex, so refreshing the field
  // never emits `choisi` from here. It also fires when the user picks the entry that was already
  // current.
  connect(liste_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(entrees_.size()))
      Q_EMIT choisi(entrees_[static_cast<std::size_t>(index)].first);
  });
}

void ChampChoix::_libeller()
{
  // The red star needs rich text, so the label is escaped first: a "<" in it would otherwise be
  // read as a tag. The accessible name says the requirement in words.
  if (obligatoire_) {
    libelle_->setTextFormat(Qt::RichText);
    libelle_->setText(
        texteLibelle_.toHtmlEscaped() +
        QStringLiteral("<span style=\"color:%1\"> *</span>").arg(QColor::fromRgba(couleurs::erreur).name()));
    liste_->setAccessibleName(texteLibelle_ + QStringLiteral(", obligatoire"));
  } else {
    libelle_->setTextFormat(Qt::PlainText);
    libelle_->setText(texteLibelle_);
    liste_->setAccessibleName(texteLibelle_);
  }
}

void ChampChoix::definirEntrees(const Entrees& entrees, const QVariant& courant)
{
  // Clearing and refilling moves the current index several times, as the first item added to an
  // empty list becomes current. Blocking keeps these passing states from listeners connected to
  // the combo box through `liste()`.
  const QSignalBlocker bloque(liste_);
  if (entrees != entrees_) {
    entrees_ = entrees;
    liste_->clear();
    for (const auto& [valeur, texte] : entrees_)
      liste_->addItem(texte);
  }
  // The first entry equal to `courant` wins; without a match the index stays -1 and the list shows
  // no selection. An invalid `courant` matches an entry whose value is invalid too, which is how a
  // "none" entry gets selected.
  int index = -1;
  for (std::size_t i = 0; i < entrees_.size(); ++i)
    if (entrees_[i].first == courant) {
      index = static_cast<int>(i);
      break;
    }
  // After a refill the list stands on row 0, so a `courant` found in the second entry moves it to
  // 1. When nothing changed, the list is not touched.
  if (liste_->currentIndex() != index)
    liste_->setCurrentIndex(index);
}

void ChampChoix::definirObligatoire(bool obligatoire)
{
  if (obligatoire == obligatoire_)
    return;
  obligatoire_ = obligatoire;
  _libeller();
}

void ChampChoix::definirAide(const QString& aide)
{
  // The text is set only when it differs, which spares a new layout on repeated refreshes; an
  // empty text hides the line so that it takes no room.
  if (aide_->text() != aide)
    aide_->setText(aide);
  aide_->setVisible(!aide.isEmpty());
}

void ChampChoix::definirErreur(const QString& erreur)
{
  if (erreur_->text() != erreur)
    erreur_->setText(erreur);
  erreur_->setVisible(!erreur.isEmpty());
}

void ChampChoix::definirActif(bool actif)
{
  // `choisir` reads this enabled state as well, so a disabled field also refuses choices made from
  // code.
  liste_->setEnabled(actif);
  libelle_->setEnabled(actif);
}

QVariant ChampChoix::valeur() const
{
  // Returns an invalid variant when nothing is selected, the same result as for a selected entry
  // whose value is invalid.
  const int i = liste_->currentIndex();
  if (i < 0 || i >= static_cast<int>(entrees_.size()))
    return {};
  return entrees_[static_cast<std::size_t>(i)].first;
}

void ChampChoix::choisir(int index)
{
  // An index out of range or a disabled list is ignored without a signal, since a user could not
  // make that choice either.
  if (index < 0 || index >= static_cast<int>(entrees_.size()) || !liste_->isEnabled())
    return;
  {
    // The combo box stays silent while it moves; `choisi` then goes out once, even if `index` was
    // already current.
    const QSignalBlocker bloque(liste_);
    liste_->setCurrentIndex(index);
  }
  Q_EMIT choisi(entrees_[static_cast<std::size_t>(index)].first);
}

// --- Interrupteur ---

Interrupteur::Interrupteur(QWidget* parent) : QAbstractButton(parent)
{
  setObjectName(QStringLiteral("interrupteur"));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void Interrupteur::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At 44 × 26 the track is 40 × 16, and a radius of half its height, 8, makes its ends half
  // circles.
  const QRectF piste(2, 5, width() - 4, height() - 10);
  const bool actif = isEnabled();
  QColor fond = isChecked() ? QColor::fromRgba(couleurs::primaire) : QColor::fromRgba(couleurs::bordure);
  if (!actif)
    fond = isChecked() ? QColor::fromRgba(couleurs::desactive) : QColor::fromRgba(couleurs::teinte);
  p.setPen(Qt::NoPen);
  p.setBrush(fond);
  p.drawRoundedRect(piste, piste.height() / 2, piste.height() / 2);
  if (hasFocus()) { // its one focus mark: a ring around the track
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(couleurs::primaire), 2));
    const QRectF anneau = piste.adjusted(-1, -1, 1, 1);
    p.drawRoundedRect(anneau, anneau.height() / 2, anneau.height() / 2);
  }
  // The knob is 22 across at a height of 26: it starts at x = 1 when off and at 44 - 22 - 1 = 21
  // when on, which leaves 1 pixel at either side.
  const qreal d = height() - 4;
  const qreal x = isChecked() ? width() - d - 1 : 1;
  p.setBrush(QColor::fromRgba(couleurs::blanc));
  p.setPen(QPen(QColor::fromRgba(isChecked() && actif ? couleurs::primaire : couleurs::desactive), 1));
  p.drawEllipse(QRectF(x, 2, d, d));
}

// --- LigneInterrupteur ---

LigneInterrupteur::LigneInterrupteur(const QString& titre, const QString& sousTitre, QWidget* parent)
    : QWidget(parent)
{
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(12);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  titre_ = new TexteMultiligne(titre, this);
  titre_->setObjectName(QStringLiteral("titreInterrupteur"));
  titre_->setTextFormat(Qt::PlainText);
  textes->addWidget(titre_);
  sousTitre_ = new TexteMultiligne(sousTitre, this);
  sousTitre_->setObjectName(QStringLiteral("sousTitreInterrupteur"));
  definirRole(sousTitre_, Role::secondaire);
  sousTitre_->setTextFormat(Qt::PlainText);
  sousTitre_->setVisible(!sousTitre.isEmpty());
  textes->addWidget(sousTitre_);
  ligne->addLayout(textes, 1);
  interrupteur_ = new Interrupteur(this);
  interrupteur_->setAccessibleName(titre);
  ligne->addWidget(interrupteur_, 0, Qt::AlignVCenter);
  // Uses `clicked` and not `toggled`: `clicked` comes after the user's toggling and carries the
  // new state, while setChecked does not emit it.
  connect(interrupteur_, &QAbstractButton::clicked, this, [this](bool etat) { Q_EMIT bascule(etat); });
}

void LigneInterrupteur::definirEtat(bool actif)
{
  // Keeps `toggled` from reaching listeners connected to the switch itself when the screen sets
  // the state.
  const QSignalBlocker bloque(interrupteur_);
  interrupteur_->setChecked(actif);
}

void LigneInterrupteur::definirSousTitre(const QString& texte)
{
  if (sousTitre_->text() != texte)
    sousTitre_->setText(texte);
  sousTitre_->setVisible(!texte.isEmpty());
}

// The cursor test lets the first call through even if the switch already has the wanted state,
// because the row has no cursor of its own until then.
void LigneInterrupteur::definirModifiable(bool modifiable)
{
  // Setting a cursor sends its change event even when it is the same one.
  if (modifiable == interrupteur_->isEnabled() && testAttribute(Qt::WA_SetCursor))
    return;
  interrupteur_->setEnabled(modifiable);
  setCursor(modifiable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool LigneInterrupteur::etat() const
{
  return interrupteur_->isChecked();
}

void LigneInterrupteur::mouseReleaseEvent(QMouseEvent* evenement)
{
  // A left release on the switch is taken by the button and does not reach the row, so one click
  // cannot toggle twice. The position test drops a press that was dragged off the row, and
  // `click()` leads to `bascule` by the same path as a direct click.
  if (evenement->button() == Qt::LeftButton && interrupteur_->isEnabled() &&
      rect().contains(evenement->pos()))
    interrupteur_->click();
  QWidget::mouseReleaseEvent(evenement);
}
