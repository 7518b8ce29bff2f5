/*
 * Measures and paints label text that may be wider than the space it gets. TexteMultiligne leaves
 * both jobs to QLabel until a word overflows the column, then measures and draws through
 * _disposer, so the height promised to the layout and the painted lines come from the same
 * computation. TexteLimite instead rewrites its QLabel text from complet_ whenever the text, width
 * or font changes. TexteLigne keeps its text intact and elides it only while painting. The cached
 * heights hold only as long as the font, margins and text they were measured with, so events and a
 * comparison on each question discard them.
 */
#include "widgets/texte.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Lays a plain text out as QPainter's word wrap does (lines one leading apart, each on a whole
// pixel) in the wrap mode given; answers its height, tells whether a line is wider than `largeur`,
// and draws it when a painter is given.
qreal _disposer(const QString& texte, const QFont& police, qreal largeur, QTextOption::WrapMode mode,
                Qt::Alignment alignement, bool* deborde = nullptr, QPainter* p = nullptr,
                QPointF origine = {})
{
  QString t = texte;
  // QTextLayout does not break at a plain newline, only at the line separator character.
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout disposition(t, police);
  QTextOption option(alignement & Qt::AlignHorizontal_Mask);
  option.setWrapMode(mode);
  disposition.setTextOption(option);
  const qreal interligne = QFontMetricsF(police).leading();
  qreal hauteur = -interligne;
  disposition.beginLayout();
  for (QTextLine ligne = disposition.createLine(); ligne.isValid(); ligne = disposition.createLine()) {
    ligne.setLineWidth(largeur);
    hauteur = std::ceil(hauteur + interligne);
    ligne.setPosition({0, hauteur});
    hauteur += ligne.height();
    // Under WordWrap a line exceeds the width only when a single word does; the half pixel absorbs
    // rounding. The flag is only ever raised here, so the caller must pass it in as false.
    if (deborde && ligne.naturalTextWidth() > largeur + 0.5)
      *deborde = true;
  }
  disposition.endLayout();
  if (p)
    disposition.draw(p, origine);
  return std::max<qreal>(hauteur, 0);
}

} // namespace

// --- TexteMultiligne ---

TexteMultiligne::TexteMultiligne(QWidget* parent) : TexteMultiligne(QString(), parent) {}

TexteMultiligne::TexteMultiligne(const QString& texte, QWidget* parent) : QLabel(texte, parent)
{
  setWordWrap(true);
}

bool TexteMultiligne::_brut() const
{
  if (!wordWrap() || text().isEmpty())
    return false;
  return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

int TexteMultiligne::_extraLargeur() const
{
  // The difference between the widget and its contents rectangle is the frame and margins, which
  // do not depend on the current width, so the result also serves for widths merely being asked
  // about.
  int extra = width() - contentsRect().width() + 2 * margin();
  if (indent() > 0 && (alignment() & (Qt::AlignLeft | Qt::AlignRight)))
    extra += indent();
  return extra;
}

int TexteMultiligne::_extraHauteur() const
{
  int extra = height() - contentsRect().height() + 2 * margin();
  if (indent() > 0 && (alignment() & (Qt::AlignTop | Qt::AlignBottom)))
    extra += indent();
  return extra;
}

void TexteMultiligne::_verifier() const
{
  // Changing these properties sends none of the events that event() watches, so they are compared
  // at each question.
  if (textFormat() != format_ || margin() != marge_ || indent() != retrait_ || text() != texte_) {
    _oublier();
    texte_ = text();
    format_ = textFormat();
    marge_ = margin();
    retrait_ = indent();
  }
}

// Keeps two widths in turn: after 200 and 300, asking for 250 replaces 200. The reference points
// into that cache, so a later call may overwrite what it shows.
const TexteMultiligne::Hauteur& TexteMultiligne::_pour(int largeur) const
{
  _verifier();
  for (const Hauteur& h : hauteurs_)
    if (h.largeur == largeur)
      return h;
  Hauteur& h = hauteurs_[prochaine_];
  prochaine_ = (prochaine_ + 1) % 2;
  h = {largeur, 0, false};
  if (_brut()) {
    const qreal interieur = std::max(1, largeur - _extraLargeur());
    // The first pass only looks for a word that does not fit; the second, costlier in total,
    // measures with breaks inside words and runs only when one was found.
    _disposer(text(), font(), interieur, QTextOption::WordWrap, alignment(), &h.coupe);
    if (h.coupe)
      h.hauteur = static_cast<int>(std::ceil(_disposer(
                      text(), font(), interieur, QTextOption::WrapAtWordBoundaryOrAnywhere, alignment()))) +
                  _extraHauteur();
  }
  // Without an overflowing word QLabel will paint the text, so its own height is the right one.
  if (!h.coupe)
    h.hauteur = QLabel::heightForWidth(largeur);
  return h;
}

int TexteMultiligne::heightForWidth(int largeur) const
{
  if (!wordWrap())
    return QLabel::heightForWidth(largeur);
  return _pour(largeur).hauteur;
}

QSize TexteMultiligne::sizeHint() const
{
  const QSize s = QLabel::sizeHint();
  if (!_brut())
    return s;
  // Caps the preferred width at about 80 average characters: at 7 pixels each and no extra, a hint
  // of 900 becomes 560, with the height recomputed for 560.
  const int plafond = fontMetrics().averageCharWidth() * 80 + _extraLargeur();
  return s.width() <= plafond ? s : QSize(plafond, heightForWidth(plafond));
}

QSize TexteMultiligne::minimumSizeHint() const
{
  const QSize s = QLabel::minimumSizeHint();
  if (!_brut())
    return s;
  // As QLabel's: one line high; only the width of the longest word is no longer asked.
  const int plafond = fontMetrics().averageCharWidth() * 8 + _extraLargeur();
  return s.width() <= plafond ? s : QSize(plafond, s.height());
}

void TexteMultiligne::paintEvent(QPaintEvent* evenement)
{
  if (!_brut() || !_pour(width()).coupe) {
    QLabel::paintEvent(evenement);
    return;
  }
  QPainter p(this);
  drawFrame(&p);
  QRect zone = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  if (indent() > 0) {
    if (alignment() & Qt::AlignLeft)
      zone.setLeft(zone.left() + indent());
    if (alignment() & Qt::AlignRight)
      zone.setRight(zone.right() - indent());
  }
  const Qt::Alignment alignement = QStyle::visualAlignment(layoutDirection(), alignment());
  const qreal hauteur =
      _disposer(text(), font(), zone.width(), QTextOption::WrapAtWordBoundaryOrAnywhere, alignement);
  qreal y = zone.top();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: a zone of 40 rows from 0
  // with a text 30 high gives 39 + 1 - 30 = 10.
  if (alignement & Qt::AlignBottom)
    y = zone.bottom() + 1 - hauteur;
  else if (alignement & Qt::AlignVCenter)
    y = zone.top() + (zone.height() - hauteur) / 2;
  p.setClipRect(contentsRect());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  // A text taller than the zone starts at its top, so the clipping takes the last lines and not
  // the first.
  _disposer(text(), font(), zone.width(), QTextOption::WrapAtWordBoundaryOrAnywhere, alignement, nullptr, &p,
            QPointF(zone.left(), std::max<qreal>(y, zone.top())));
}

bool TexteMultiligne::event(QEvent* evenement)
{
  switch (evenement->type()) {
  case QEvent::Polish: // a style sheet's font and margins reach the label here
  case QEvent::FontChange:
  case QEvent::StyleChange:
  case QEvent::ContentsRectChange:
  case QEvent::LayoutDirectionChange:
    // Forgotten before QLabel handles the event, so that a height asked meanwhile is measured
    // afresh.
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
  // The hint depends on the whole text, which can change while the lines shown stay the same and
  // setText is skipped.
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
  // Newlines become spaces, so only wrapping uses up the allowed lines.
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
  // setText makes the layout ask again, which can lead back here through a resize; an unchanged
  // result stops there.
  if (text() != montre)
    setText(montre);
  coupe_ = coupe;
  setToolTip(coupe ? complet_ : QString());
}

int TexteLimite::heightForWidth(int largeur) const
{
  bool coupe = false;
  // An empty text still takes the height of one line.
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
  // A zero minimum width lets the layout shrink the label freely, since its text is cut again at
  // each resize.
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

// --- TexteLigne ---

TexteLigne::TexteLigne(QWidget* parent) : TexteLigne(QString(), parent) {}

TexteLigne::TexteLigne(const QString& texte, QWidget* parent) : QLabel(texte, parent)
{
  setTextFormat(Qt::PlainText);
}

QSize TexteLigne::minimumSizeHint() const
{
  QSize s = QLabel::minimumSizeHint();
  if (wordWrap() || text().isEmpty())
    return s;
  const int extra = width() - contentsRect().width() + 2 * margin() + std::max(0, indent());
  // Lowers the minimum but never raises it: if QLabel asks 200 and the sample takes 30 plus 8 of
  // extra, the result is 38, while a shorter text keeps its own width.
  s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026")) + extra));
  return s;
}

bool TexteLigne::coupe() const
{
  if (wordWrap() || text().isEmpty())
    return false;
  const int place = contentsRect().width() - 2 * margin() - std::max(0, indent());
  return fontMetrics().horizontalAdvance(text()) > place;
}

void TexteLigne::paintEvent(QPaintEvent* evenement)
{
  // A new text repaints the label without necessarily resizing it, so the tooltip is brought up to
  // date here as well.
  _bulle();
  if (!coupe()) {
    QLabel::paintEvent(evenement);
    return;
  }
  QPainter p(this);
  drawFrame(&p);
  QRect zone = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  if (indent() > 0)
    zone.setLeft(zone.left() + indent());
  const QString coupee = fontMetrics().elidedText(text(), Qt::ElideRight, zone.width());
  style()->drawItemText(&p, zone, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), coupee, foregroundRole());
}

void TexteLigne::resizeEvent(QResizeEvent* evenement)
{
  QLabel::resizeEvent(evenement);
  _bulle();
}

bool TexteLigne::event(QEvent* evenement)
{
  // Updated before QLabel shows the tooltip, so that it matches the present text and width.
  if (evenement->type() == QEvent::ToolTip)
    _bulle();
  return QLabel::event(evenement);
}

void TexteLigne::_bulle()
{
  if (coupe()) {
    // A tooltip already present while bulleAuto_ is false is left alone; one placed here follows
    // the text and is removed once the text fits.
    if (toolTip().isEmpty() || (bulleAuto_ && toolTip() != text())) {
      setToolTip(text());
      bulleAuto_ = true;
    }
  } else if (bulleAuto_) {
    setToolTip({});
    bulleAuto_ = false;
  }
}
