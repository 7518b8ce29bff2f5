#include "widgets/texte.h"

#include <QEvent>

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
