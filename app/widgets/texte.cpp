#include "widgets/texte.h"

#include <QEvent>
#include <QTextLayout>

#include <algorithm>

TexteMultiligne::TexteMultiligne(QWidget* parent) : TexteMultiligne(QString(), parent) {}

TexteMultiligne::TexteMultiligne(const QString& texte, QWidget* parent) : QLabel(texte, parent)
{
  setWordWrap(true);
}

int TexteMultiligne::heightForWidth(int largeur) const
{
  if (!wordWrap())
    return QLabel::heightForWidth(largeur);
  if (textFormat() != format_ || margin() != marge_ || indent() != retrait_ || text() != texte_) {
    _oublier();
    texte_ = text();
    format_ = textFormat();
    marge_ = margin();
    retrait_ = indent();
  }
  for (const Hauteur& h : hauteurs_)
    if (h.largeur == largeur)
      return h.hauteur;
  Hauteur& h = hauteurs_[prochaine_];
  prochaine_ = (prochaine_ + 1) % 2;
  h = {largeur, QLabel::heightForWidth(largeur)};
  return h.hauteur;
}

bool TexteMultiligne::event(QEvent* evenement)
{
  switch (evenement->type()) {
  case QEvent::Polish: // a style sheet's font and margins reach the label here
  case QEvent::FontChange:
  case QEvent::StyleChange:
  case QEvent::ContentsRectChange:
  case QEvent::LayoutDirectionChange:
    _oublier();
    break;
  default:
    break;
  }
  return QLabel::event(evenement);
}

void TexteMultiligne::_oublier() const
{
  for (Hauteur& h : hauteurs_)
    h = {};
}

// --- TexteLimite ---

TexteLimite::TexteLimite(int lignes, QWidget* parent) : QLabel(parent), lignes_(std::max(1, lignes))
{
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TexteLimite::definirTexte(const QString& texte)
{
  if (texte == complet_ && !text().isEmpty())
    return;
  complet_ = texte;
  _couper();
  updateGeometry();
}

QStringList TexteLimite::_lignes(int largeur, bool* coupe) const
{
  QStringList r;
  *coupe = false;
  const QRect marges = contentsRect();
  largeur = std::max(1, largeur - (width() - marges.width()) - 2 * margin());
  const QFontMetrics mesure(font());
  QString reste = complet_;
  reste.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout mise(reste, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  mise.setTextOption(option);
  mise.beginLayout();
  for (int n = 0; n < lignes_; ++n) {
    QTextLine ligne = mise.createLine();
    if (!ligne.isValid())
      break;
    ligne.setLineWidth(largeur);
    if (n == lignes_ - 1) {
      const QString fin = reste.mid(ligne.textStart());
      const QString coupee = mesure.elidedText(fin, Qt::ElideRight, largeur);
      *coupe = coupee != fin;
      r << coupee;
    } else {
      r << reste.mid(ligne.textStart(), ligne.textLength()).trimmed();
    }
  }
  mise.endLayout();
  return r;
}

void TexteLimite::_couper()
{
  bool coupe = false;
  const QStringList l = _lignes(width(), &coupe);
  const QString montre = l.join(QLatin1Char('\n'));
  if (text() != montre)
    setText(montre);
  coupe_ = coupe;
  setToolTip(coupe ? complet_ : QString());
}

int TexteLimite::heightForWidth(int largeur) const
{
  bool coupe = false;
  const qsizetype n = std::max<qsizetype>(1, _lignes(largeur, &coupe).size());
  const QMargins m = contentsMargins();
  return static_cast<int>(n) * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize TexteLimite::sizeHint() const
{
  const int largeur = std::min(fontMetrics().horizontalAdvance(complet_) + 2, 320);
  return {largeur, heightForWidth(width() > 0 ? width() : largeur)};
}

QSize TexteLimite::minimumSizeHint() const
{
  return {0, fontMetrics().lineSpacing()};
}

bool TexteLimite::event(QEvent* evenement)
{
  const bool r = QLabel::event(evenement);
  if (evenement->type() == QEvent::FontChange || evenement->type() == QEvent::Polish)
    _couper();
  return r;
}

void TexteLimite::resizeEvent(QResizeEvent* evenement)
{
  QLabel::resizeEvent(evenement);
  _couper();
}
