/*
 * Computes the widths and margins of the page area, and tells widgets when the layout they depend
 * on has changed. ColonneLecture either gives its page all the room or centres it between two
 * border lines. SuiviMiseEnPage filters the events of its widget, of the window and of the
 * ancestor that publishes desktop mode, gathers them into one check on the next event-loop turn,
 * and signals only a difference from the values it holds.
 */
#include "socle/mise_en_page.h"

#include "socle/theme.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

// --- Helpers ---

int largeurPages(const QWidget* widget)
{
  const QWidget* fenetre = widget ? widget->window() : nullptr;
  const int largeur = fenetre ? fenetre->width() : 0;
  return ModeBureau::de(widget) ? largeur - largeurBarreLaterale : largeur;
}

double margeLaterale(double largeur, double contenu, double minimum)
{
  // With a content of 600 and a minimum of 16, a width of 1000 exceeds 632 and gives (1000 - 600)
  // / 2 = 200; a width of 620 gives 16.
  return largeur > 2 * minimum + contenu ? (largeur - contenu) / 2 : minimum;
}

void etirerColonne(QBoxLayout* centre, QWidget* contenu)
{
  const int i = centre ? centre->indexOf(contenu) : -1;
  if (i < 0)
    return;
  centre->setAlignment(contenu, {});
  // The column takes the room first, up to its maximum; the two stretches share the rest.
  centre->setStretch(i, 1000);
  // The stretch after the column goes in first, because inserting at `i` moves the column to i +
  // 1.
  centre->insertStretch(i + 1, 1);
  centre->insertStretch(i, 1);
}

// --- ColonneLecture ---

ColonneLecture::ColonneLecture(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ColonneLecture"));
}

void ColonneLecture::definirPage(QWidget* page)
{
  page_ = page;
  if (page_) {
    page_->setParent(this);
    page_->show();
  }
  // Called by hand to place the page at once; the handler never reads its event, so null will do.
  resizeEvent(nullptr);
}

void ColonneLecture::definirActive(bool active)
{
  active_ = active;
  resizeEvent(nullptr);
  update();
}

void ColonneLecture::resizeEvent(QResizeEvent*)
{
  if (!page_)
    return;
  if (!active_) {
    page_->setGeometry(rect());
    return;
  }
  // Two pixels are kept for the border lines. At 1200 px the page is 1040 wide from x = 80; at 800
  // px it is 798 wide from x = 1.
  const int largeur = std::min(width() - 2, largeurColonneLecture);
  const int x = (width() - largeur) / 2;
  page_->setGeometry(x, 0, largeur, height());
}

void ColonneLecture::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(couleurs::fond));
  if (active_ && page_) {
    const QRect g = page_->geometry();
    p.fillRect(QRect(g.left() - 1, 0, 1, height()), QColor(couleurs::bordure));
    p.fillRect(QRect(g.right() + 1, 0, 1, height()), QColor(couleurs::bordure));
  }
}

// --- SuiviMiseEnPage ---

SuiviMiseEnPage::SuiviMiseEnPage(QWidget* widget, std::vector<int> paliers)
    : QObject(widget), widget_(widget), paliers_(std::move(paliers))
{
  setObjectName(QStringLiteral("suiviMiseEnPage"));
  std::sort(paliers_.begin(), paliers_.end());
  widget_->installEventFilter(this);
  bureau_ = ModeBureau::de(widget_);
  const int w = widget_->width();
  // Counts the steps at or below the width, which needs the sort above: with steps 600 and 900,
  // 599 gives 0, 600 gives 1 and 900 gives 2.
  classe_ = int(std::upper_bound(paliers_.begin(), paliers_.end(), w) - paliers_.begin());
  _suivreFenetre();
}

void SuiviMiseEnPage::_suivreFenetre()
{
  QWidget* fenetre = widget_->window();
  if (fenetre != fenetre_) {
    if (fenetre_)
      fenetre_->removeEventFilter(this);
    fenetre_ = fenetre;
    if (fenetre_ && fenetre_ != widget_)
      fenetre_->installEventFilter(this);
  }
  QWidget* cadre = nullptr;
  for (QWidget* w = widget_->parentWidget(); w && !cadre; w = w->parentWidget())
    if (w->property("modeBureau").isValid())
      cadre = w;
  if (cadre != cadre_) {
    // The frame can be the window itself; one filter then serves both, and removing it here would
    // cut off the window's events.
    if (cadre_ && cadre_ != fenetre_)
      cadre_->removeEventFilter(this);
    cadre_ = cadre;
    if (cadre_ && cadre_ != fenetre_)
      cadre_->installEventFilter(this);
  }
}

bool SuiviMiseEnPage::eventFilter(QObject* objet, QEvent* evenement)
{
  switch (evenement->type()) {
  case QEvent::Resize:
  case QEvent::Show:
  case QEvent::ParentChange:
    _plus_tard();
    break;
  case QEvent::DynamicPropertyChange:
    if (objet != widget_)
      _plus_tard();
    break;
  default:
    break;
  }
  return QObject::eventFilter(objet, evenement);
}

void SuiviMiseEnPage::_plus_tard()
{
  if (prevu_)
    return;
  prevu_ = true;
  // The frame decides desktop mode in its own resize, after the window's: read it once both ran.
  QTimer::singleShot(0, this, [this] {
    prevu_ = false;
    verifier();
  });
}

void SuiviMiseEnPage::verifier()
{
  _suivreFenetre();
  // Returns before the stored values change, so the difference is still there to be told on the
  // next Show.
  if (!widget_->isVisible())
    return; // told when it shows
  const bool bureau = ModeBureau::de(widget_);
  const int w = widget_->width();
  const int classe = int(std::upper_bound(paliers_.begin(), paliers_.end(), w) - paliers_.begin());
  const int pages = largeurPages(widget_);
  const bool mode = bureau != bureau_ || classe != classe_;
  const bool largeur = w != largeur_ || pages != largeurPages_;
  // Stored before the signals, so a slot that calls verifier again finds nothing new and does not
  // loop.
  bureau_ = bureau;
  classe_ = classe;
  largeur_ = w;
  largeurPages_ = pages;
  if (mode)
    Q_EMIT modeChange();
  if (mode || largeur)
    Q_EMIT change();
}

SuiviMiseEnPage* suivreMiseEnPage(QWidget* widget, std::function<void()> disposer, std::vector<int> paliers,
                                  bool aChaqueLargeur)
{
  auto* suivi = new SuiviMiseEnPage(widget, std::move(paliers));
  QObject::connect(suivi, aChaqueLargeur ? &SuiviMiseEnPage::change : &SuiviMiseEnPage::modeChange, widget,
                   std::move(disposer));
  return suivi;
}
