/*
 * Shows whether a job is paused as one of two faces, a pause button or a panel with a text and a
 * resume button, and lets a click ask for the other state. Both buttons start _basculer, which
 * sends the request through Tenzal and hands the returned job to rappel_. _actualiser derives what
 * is visible and enabled from travail_ and occupe_, so it must run after either changes. _basculer
 * never writes travail_: the face turns only when definirTravail receives the new job.
 */
#include "widgets/bouton_pause.h"

#include "api/tenzal.h"
#include "outils/format.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

BoutonPause::BoutonPause(Travail travail, Rappel rappel, QWidget* parent)
    : QWidget(parent), travail_(std::move(travail)), rappel_(std::move(rappel))
{
  setObjectName(QStringLiteral("boutonPause"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  pause_ = new QPushButton(qicone(Icone::Pause, QColor::fromRgba(couleurs::primaire), 20),
                           QStringLiteral("Mettre en pause"), this);
  pause_->setObjectName(QStringLiteral("mettreEnPause"));
  pause_->setIconSize(QSize(20, 20));
  pause_->setCursor(Qt::PointingHandCursor);
  // The task is dropped here and runs on by itself; _basculer catches a failed request and shows
  // it.
  connect(pause_, &QPushButton::clicked, this, [this] { static_cast<void>(_basculer()); });
  colonne->addWidget(pause_);

  panneau_ = new QFrame(this);
  panneau_->setObjectName(QStringLiteral("panneauPause"));
  // The id selector keeps the background on the panel alone: a bare QFrame rule would also match
  // the labels inside, since QLabel derives from QFrame.
  panneau_->setStyleSheet(
      QStringLiteral("QFrame#panneauPause { background: %1; }").arg(theme::hex(fondPause)));
  auto* dansPanneau = new QVBoxLayout(panneau_);
  dansPanneau->setContentsMargins(14, 12, 14, 12);
  dansPanneau->setSpacing(10);
  // The pause mark is an icon: the bundled fonts hold no such glyph.
  auto* ligne = new QHBoxLayout;
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(8);
  marque_ = new QLabel(panneau_);
  marque_->setObjectName(QStringLiteral("marquePause"));
  marque_->setPixmap(pixmapIcone(Icone::Pause, QColor::fromRgba(textePause), 18, devicePixelRatioF()));
  ligne->addWidget(marque_, 0, Qt::AlignVCenter);
  texte_ = new TexteMultiligne(panneau_);
  texte_->setObjectName(QStringLiteral("textePause"));
  texte_->setTextFormat(Qt::PlainText);
  texte_->setWordWrap(true);
  texte_->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(theme::hex(textePause)));
  ligne->addWidget(texte_, 1);
  dansPanneau->addLayout(ligne);
  reprendre_ = new QPushButton(qicone(Icone::Lecture, Qt::white, 20), QStringLiteral("Reprendre"), panneau_);
  reprendre_->setObjectName(QStringLiteral("reprendre"));
  definirRole(reprendre_, Role::plein);
  reprendre_->setIconSize(QSize(20, 20));
  reprendre_->setCursor(Qt::PointingHandCursor);
  connect(reprendre_, &QPushButton::clicked, this, [this] { static_cast<void>(_basculer()); });
  dansPanneau->addWidget(reprendre_);
  colonne->addWidget(panneau_);
  _actualiser();
}

void BoutonPause::definirTravail(Travail travail)
{
  travail_ = std::move(travail);
  _actualiser();
}

// Empty without a pause; a pause with no debut gives "En pause : ce temps n’est pas compté.",
// without the "depuis" part.
QString BoutonPause::textePanneau(const Travail& travail)
{
  if (!travail.pause)
    return {};
  QString texte = QStringLiteral("En pause");
  if (travail.pause->debut)
    texte += QStringLiteral(" depuis ") + Format::rendezVous(*travail.pause->debut);
  return texte + QStringLiteral(" : ce temps n’est pas compté.");
}

QPushButton* BoutonPause::bouton() const
{
  return travail_.pause ? reprendre_ : pause_;
}

void BoutonPause::_actualiser()
{
  const bool enPause = travail_.pause.has_value();
  pause_->setVisible(!enPause);
  panneau_->setVisible(enPause);
  texte_->setText(textePanneau(travail_));
  pause_->setEnabled(!occupe_);
  reprendre_->setEnabled(!occupe_);
}

QCoro::Task<void> BoutonPause::_basculer()
{
  if (occupe_)
    co_return;
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  // Read before the wait, because definirTravail may replace travail_ meanwhile and the final
  // message must match the request sent.
  const bool enPause = travail_.pause.has_value();
  const qint64 id = travail_.id;
  // The widget can be destroyed during the wait or by rappel_, so members are touched afterwards
  // only once garde is tested.
  QPointer<BoutonPause> garde(this);
  occupe_ = true;
  _actualiser();
  try {
    Travail r;
    if (enPause)
      r = co_await tenzal->reprendre(id);
    else
      r = co_await tenzal->pause(id);
    // Comes before the garde test so that the change is announced even if this widget is gone.
    actualisation().notifier();
    if (!garde)
      co_return;
    // The owner may rebuild the control with the job: the message goes to the window's host.
    QPointer<QWidget> hote(hoteCouches(this));
    if (rappel_)
      rappel_(r);
    if (hote)
      afficherMessage(hote, enPause ? QStringLiteral("Reprise : le temps est de nouveau compté.")
                                    : QStringLiteral("En pause : ce temps ne sera pas compté."));
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  // Reached after success and after a caught error alike, so the buttons are enabled again in both
  // cases.
  if (garde) {
    occupe_ = false;
    _actualiser();
  }
}
