/*
 * Draws the turning indicator and the error panel, and keeps the pages the loader template
 * switches between. The template hands a view to `_poserVue`, which only places it in the stack,
 * then calls `_montrerVue` to bring it forward. The waiting page stays at index 0, while a new
 * error panel is built for each failure shown. The busy button lays the same indicator over a
 * blank icon.
 */
#include "widgets/chargeur.h"

#include "widgets/texte.h"

#include "api/client.h"
#include "socle/theme.h"
#include "widgets/icones.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

// --- Indicateur ---

Indicateur::Indicateur(QWidget* parent, int taille, QColor couleur)
    : QWidget(parent), taille_(taille), couleur_(couleur.isValid() ? couleur : QColor::fromRgba(couleurs::primaire)),
      minuterie_(new QTimer(this))
{
  setObjectName(QStringLiteral("indicateur"));
  setFixedSize(taille, taille);
  setAccessibleName(QStringLiteral("Chargement"));
  // A tick every 16 ms adds 8 degrees: 45 ticks, about 0.72 s, make a full turn.
  minuterie_->setInterval(16);
  connect(minuterie_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void Indicateur::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A tenth of the size, but at least 3: size 36 gives 3.6, size 18 gives 3 instead of 1.8.
  const qreal epaisseur = qMax(3.0, taille_ / 10.0);
  // The pen is centred on its path, so without this inset the ring's outer half would be cut off
  // at the widget's edge.
  const QRectF cadre = QRectF(rect()).adjusted(epaisseur, epaisseur, -epaisseur, -epaisseur);
  // The full ring behind the arc takes the tint for the primary colour; another colour serves as
  // its own ring, made translucent.
  QColor fond = couleur_ == QColor::fromRgba(couleurs::primaire) ? QColor::fromRgba(couleurs::teinte) : couleur_;
  if (fond == couleur_)
    fond.setAlpha(70);
  p.setPen(QPen(fond, epaisseur));
  p.drawEllipse(cadre);
  p.setPen(QPen(couleur_, epaisseur, Qt::SolidLine, Qt::FlatCap));
  // Qt counts sixteenths of a degree, counter-clockwise, so the negated start turns the arc
  // clockwise; its length stays 100 degrees.
  p.drawArc(cadre, -angle_ * 16, 100 * 16);
}

void Indicateur::showEvent(QShowEvent* evenement)
{
  minuterie_->start();
  QWidget::showEvent(evenement);
}

void Indicateur::hideEvent(QHideEvent* evenement)
{
  // A hidden indicator asks for no repaints; `angle_` is kept, so the arc resumes where it
  // stopped.
  minuterie_->stop();
  QWidget::hideEvent(evenement);
}

// --- ErreurChargement ---

ErreurChargement::ErreurChargement(std::exception_ptr echec, std::function<void()> reessayer, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("erreurChargement"));
  QString texte = erreurGenerique;
  // Rethrowing needs a non-null pointer. A null one, or an exception other than `ErreurApi`, keeps
  // the generic text and the error icon.
  if (echec) {
    try {
      std::rethrow_exception(echec);
    } catch (const ErreurApi& e) {
      texte = e.message;
      // An API error without a status counts as offline, which selects the icon below.
      horsLigne_ = !e.statut.has_value();
    } catch (...) {
    }
  }
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(24, 24, 24, 24);
  colonne->setSpacing(12);
  colonne->addStretch(1);
  auto* icone = new QLabel(this);
  icone->setObjectName(QStringLiteral("iconeErreurChargement"));
  icone->setProperty("icone", horsLigne_ ? QStringLiteral("horsLigne") : QStringLiteral("erreur"));
  icone->setPixmap(pixmapIcone(horsLigne_ ? Icone::HorsLigne : Icone::Erreur,
                               QColor::fromRgba(couleurs::texteSecondaire), 40, devicePixelRatioF()));
  icone->setFixedSize(40, 40);
  colonne->addWidget(icone, 0, Qt::AlignHCenter);
  texte_ = new TexteMultiligne(texte, this);
  texte_->setObjectName(QStringLiteral("texteErreurChargement"));
  // Characters that look like markup in an error message are shown as they are.
  texte_->setTextFormat(Qt::PlainText);
  texte_->setWordWrap(true);
  texte_->setAlignment(Qt::AlignCenter);
  colonne->addWidget(texte_);
  auto* bouton = new QPushButton(QStringLiteral("Réessayer"), this);
  bouton->setObjectName(QStringLiteral("reessayer"));
  bouton->setFixedWidth(200);
  connect(bouton, &QPushButton::clicked, this, [reessayer = std::move(reessayer)] {
    // Calling an empty std::function would throw, so without a retry the button does nothing.
    if (reessayer)
      reessayer();
  });
  colonne->addSpacing(4);
  colonne->addWidget(bouton, 0, Qt::AlignHCenter);
  colonne->addStretch(1);
}

QString ErreurChargement::texte() const
{
  return texte_->text();
}

// --- ChargeurBase ---

ChargeurBase::ChargeurBase(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("chargeur"));
  pile_ = new QStackedLayout(this);
  pile_->setContentsMargins(0, 0, 0, 0);
  auto* attente = new QWidget(this);
  attente->setObjectName(QStringLiteral("pageChargement"));
  auto* centre = new QVBoxLayout(attente);
  indicateur_ = new Indicateur(attente);
  centre->addWidget(indicateur_, 0, Qt::AlignCenter);
  // The first page gets index 0, which `_montrerIndicateur` relies on; later pages are appended
  // after it.
  pile_->addWidget(attente);
}

void ChargeurBase::_poserVue(QWidget* vue)
{
  // A builder may return the view already held; it is then neither removed here nor added twice
  // below.
  if (vue_ && vue_ != vue) {
    pile_->removeWidget(vue_);
    vue_->hide();
    vue_->deleteLater(); // the old view may be running the handler that asked for this
  }
  vue_ = vue;
  if (vue && pile_->indexOf(vue) < 0)
    pile_->addWidget(vue);
}

void ChargeurBase::_montrerVue()
{
  // Null when no view was given or when it has been destroyed; the current page then stays.
  if (vue_)
    pile_->setCurrentWidget(vue_);
}

void ChargeurBase::_montrerIndicateur()
{
  pile_->setCurrentIndex(0);
}

void ChargeurBase::_montrerErreur(std::exception_ptr echec, std::function<void()> reessayer)
{
  if (erreur_) {
    pile_->removeWidget(erreur_);
    erreur_->hide();
    // Deferred because a retry that fails at once can get here from inside this panel's own click
    // handler.
    erreur_->deleteLater();
  }
  erreur_ = new ErreurChargement(std::move(echec), std::move(reessayer), this);
  pile_->addWidget(erreur_);
  pile_->setCurrentWidget(erreur_);
}

// --- BoutonAttente ---

BoutonAttente::BoutonAttente(const QIcon& icone, const QString& texte, QColor couleurIndicateur,
                             QWidget* parent)
    : QPushButton(icone, texte, parent), icone_(icone)
{
  setIconSize(QSize(20, 20));
  indicateur_ = new Indicateur(this, 18, couleurIndicateur);
  indicateur_->setObjectName(QStringLiteral("indicateurBouton"));
  // Clicks on the indicator go to the button beneath it.
  indicateur_->setAttribute(Qt::WA_TransparentForMouseEvents);
  indicateur_->hide();
}

void BoutonAttente::resizeEvent(QResizeEvent* evenement)
{
  QPushButton::resizeEvent(evenement);
  _placerIndicateur();
}

// Where the style draws the icon: icon and text centred together, 4 px apart.
void BoutonAttente::_placerIndicateur()
{
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect contenu = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const int largeur = iconSize().width() + 4 + fontMetrics().horizontalAdvance(text());
  // With contents at (10, 5) sized 200 x 30, a 20 px icon and a 76 px text, `largeur` is 100 and
  // the icon starts at (60, 10).
  const QRect icone(contenu.x() + (contenu.width() - largeur) / 2,
                    contenu.y() + (contenu.height() - iconSize().height()) / 2, iconSize().width(),
                    iconSize().height());
  // QRect's integer centre of that icon is (69, 19), so the 18 px indicator starts at (61, 11),
  // leaving 1 px on each side.
  indicateur_->setGeometry(QRect(QPoint(0, 0), QSize(18, 18)).translated(icone.center() - QPoint(8, 8)));
}

void BoutonAttente::definirOccupe(bool occupe)
{
  if (occupe == occupe_)
    return;
  occupe_ = occupe;
  setEnabled(!occupe);
  if (occupe) {
    QPixmap vide(iconSize());
    vide.fill(Qt::transparent);
    setIcon(QIcon(vide)); // keeps the text in place
  } else {
    // `icone_` still holds the constructor's icon, since the blank one went only to the button.
    setIcon(icone_);
  }
  // Recomputed before showing, as the position depends on the text, which may have changed since
  // the last resize.
  _placerIndicateur();
  indicateur_->setVisible(occupe);
}
