#include "socle/mise_en_page.h"

#include "socle/theme.h"

#include <QPainter>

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
  return largeur > 2 * minimum + contenu ? (largeur - contenu) / 2 : minimum;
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
