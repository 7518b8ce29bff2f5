/*
 * Supplies the pieces of a record sheet: wrapping texts, rows that can be pressed, a list of
 * sources, a traceability line and a scrolling body, plus helpers for settings columns and section
 * titles. A row is built, filled with its labels, then finished with terminer, which must come
 * last. A body is renewed in two steps: nouveauContenu gives a hidden widget to fill, and poser
 * swaps it in while keeping the scroll position.
 */
#include "widgets/fiche.h"

#include "socle/theme.h"
#include "outils/format.h"
#include "plateforme/lanceur.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

QLabel* texteFiche(const QString& texte, QWidget* parent, const QString& style, const QString& nom)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  // An empty style or name leaves the label's own setting untouched.
  if (!style.isEmpty())
    l->setStyleSheet(style);
  if (!nom.isEmpty())
    l->setObjectName(nom);
  return l;
}

QString styleSecondaire(int taille)
{
  // A size of 13 gives "font-size: 13px;" after the colour, ready to be passed to texteFiche as
  // its style.
  return QStringLiteral("color: %1; font-size: %2px;").arg(theme::hex(couleurs::texteSecondaire)).arg(taille);
}

// --- rows ---

RangeeFiche::RangeeFiche(bool touchable, QWidget* parent) : QAbstractButton(parent), touchable_(touchable)
{
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // A row that cannot be pressed is skipped by Tab.
  setFocusPolicy(touchable ? Qt::StrongFocus : Qt::NoFocus);
  if (touchable)
    setCursor(Qt::PointingHandCursor);
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(0, 8, 0, 8);
  rangee->setSpacing(10);
  textes_ = new QVBoxLayout;
  textes_->setSpacing(2);
  // The stretch gives the texts all the spare width; the right side keeps to what it needs.
  rangee->addLayout(textes_, 1);
  droite_ = new QHBoxLayout;
  droite_->setSpacing(6);
  rangee->addLayout(droite_);
}

// Call it once the labels are in place: the loop marks those present at that moment. Mouse events
// then pass through them to the row, so a click on a text presses the button. One added later
// would not be covered.
void RangeeFiche::terminer(Icone icone)
{
  if (touchable_) {
    auto* i = new QLabel(this);
    i->setObjectName(QStringLiteral("iconeRangee"));
    i->setPixmap(pixmapIcone(icone, QColor::fromRgba(couleurs::primaire), 20, devicePixelRatioF()));
    droite_->addWidget(i, 0, Qt::AlignVCenter);
  }
  for (QLabel* l : findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize RangeeFiche::sizeHint() const
{
  return layout()->sizeHint();
}

bool RangeeFiche::hasHeightForWidth() const
{
  return layout()->hasHeightForWidth();
}

int RangeeFiche::heightForWidth(int largeur) const
{
  // The answer includes the 8 pixels above and below the texts, and grows as narrower rows wrap
  // them.
  return layout()->totalHeightForWidth(largeur);
}

// QAbstractButton leaves painting to its subclasses. The row draws just its states, a tint under
// the mouse and a 3 pixel band on the left for the focus; the child labels paint themselves on
// top.
void RangeeFiche::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (touchable_ && underMouse())
    p.fillRect(rect(), QColor::fromRgba(couleurs::teinte));
  if (hasFocus())
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
}

// --- sources ---

namespace {

// A source that opens in the platform's launcher, by mouse or keyboard.
class _LienSource : public TexteLimite {
public:
  _LienSource(QUrl adresse, QWidget* parent) : TexteLimite(2, parent), adresse_(std::move(adresse))
  {
    setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(theme::hex(couleurs::primaire)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("lien"));
  }

protected:
  void mouseReleaseEvent(QMouseEvent* evenement) override
  {
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // sliding off before letting go cancels the opening.
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
      static_cast<void>(Lanceur::courant().ouvrir(adresse_)); // a failure is not reported
  }
  void keyPressEvent(QKeyEvent* evenement) override
  {
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter || evenement->key() == Qt::Key_Space)
      static_cast<void>(Lanceur::courant().ouvrir(adresse_));
    else
      TexteLimite::keyPressEvent(evenement);
  }

private:
  // Kept apart from the displayed text, which may be cut short.
  QUrl adresse_;
};

} // namespace

// Lines appear in the order given, and the counter runs over links and plain texts alike: a link
// followed by a text gives source_0 and source_1. An empty list leaves a section with just its
// title.
Section* sectionSources(const QString& titre, const QStringList& lignes, QWidget* parent)
{
  auto* s = new Section(titre, parent, 6);
  s->setObjectName(QStringLiteral("sectionSources"));
  int i = 0;
  for (const QString& ligne : lignes) {
    // Strict parsing makes a malformed line an invalid address instead of repairing it.
    const QUrl adresse(ligne, QUrl::StrictMode);
    const bool lien = Lanceur::estLienWeb(adresse);
    // Two lines at most, the rest cut with "…".
    TexteLimite* l = lien ? new _LienSource(adresse, s) : new TexteLimite(2, s);
    l->setObjectName(QStringLiteral("source_%1").arg(i++));
    l->setProperty("lien", lien);
    if (!lien)
      l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
    l->definirTexte(ligne);
    s->ajouter(l);
  }
  return s;
}

QString texteTracabilite(const std::optional<QDateTime>& creeLe, const std::optional<Personne>& creePar,
                         const std::optional<QDateTime>& modifieLe, const std::optional<Personne>& modifiePar)
{
  // The parts are joined only when present: both give "Ajouté le … par … · modifié le … par …",
  // and neither gives an empty string. An addition can be shown without its author.
  QStringList parties;
  if (creeLe) {
    QString t = QStringLiteral("Ajouté le ") + Format::dateCourte(*creeLe);
    if (creePar)
      t += QStringLiteral(" par ") + creePar->nom;
    parties << t;
  }
  // A change needs both its date and its author to be mentioned.
  if (modifieLe && modifiePar)
    parties << QStringLiteral("modifié le ") + Format::dateCourte(*modifieLe) + QStringLiteral(" par ") + modifiePar->nom;
  return parties.join(QStringLiteral(" · "));
}

// --- body ---

CorpsFiche::CorpsFiche(const QString& nom, QWidget* parent) : QScrollArea(parent)
{
  setObjectName(nom);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The frame stays for the life of the body; contents are exchanged inside it, so the scroll area
  // keeps the same widget.
  cadre_ = new QWidget;
  cadre_->setObjectName(QStringLiteral("cadreFiche"));
  colonne_ = new QVBoxLayout(cadre_);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(0);
  setWidget(cadre_);
}

QWidget* CorpsFiche::nouveauContenu()
{
  auto* contenu = new QWidget(cadre_);
  // Hidden explicitly, so that showing the frame does not reveal it half filled; poser shows it.
  contenu->hide();
  return contenu;
}

void CorpsFiche::poser(QWidget* contenu)
{
  // Read before the swap, because taking the old content out can shorten the scroll range and lose
  // the position. The content passed in must not be null.
  const int position = verticalScrollBar()->value();
  // The previous content goes once the event that replaced it has returned: a section of it may
  // be the one that asked for the change.
  if (contenu_ && contenu_ != contenu) {
    // Out of the layout and hidden now, the old content takes no room while its deletion is
    // pending.
    colonne_->removeWidget(contenu_);
    contenu_->hide();
    contenu_->deleteLater();
  }
  contenu_ = contenu;
  if (contenu->parentWidget() != cadre_)
    contenu->setParent(cadre_);
  colonne_->addWidget(contenu);
  contenu->show();
  colonne_->activate();
  setWidgetResizable(true); // sizes the frame and the scroll bars now, for the position below
  // The scroll bar limits the value to its new range: a position of 500 becomes 300 if the new
  // content scrolls no further.
  verticalScrollBar()->setValue(position);
}

QScrollArea* defilementReglages(QWidget* parent, const QString& nom, QObject* filtre, int espacement,
                                QVBoxLayout** colonne)
{
  auto* defilement = new QScrollArea(parent);
  defilement->setObjectName(nom);
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  contenu->setObjectName(QStringLiteral("contenuDefilant"));
  *colonne = new QVBoxLayout(contenu);
  (*colonne)->setSpacing(espacement);
  (*colonne)->setContentsMargins(16, 16, 16, 32);
  // The filter sees the events of the scrolled content, its resizes included, rather than those of
  // the scroll area.
  contenu->installEventFilter(filtre);
  return defilement;
}

void centrerColonne(QVBoxLayout* colonne, int largeur)
{
  if (!colonne || !colonne->parentWidget())
    return;
  // The width available is the scrolled content's, a scroll bar left out.
  const int w = colonne->parentWidget()->width();
  // For a column of 600, a content 1000 wide gets margins of 200, and one 620 wide the usual 16.
  // The threshold of 632 leaves no jump, since at 633 the halved remainder is 16 as well.
  const int marge = w > largeur + 32 ? (w - largeur) / 2 : 16;
  // Setting margins invalidates the layout, so an unchanged value is skipped to spare a new pass
  // on each call.
  if (colonne->contentsMargins().left() != marge)
    colonne->setContentsMargins(marge, 16, marge, 32);
}

void policeTitreSection(QLabel* label)
{
  // Starts from the label's current font, so the family is kept.
  QFont f = label->font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 2.6);
  label->setFont(f);
}

void styleTitreSection(QLabel* label)
{
  policeTitreSection(label);
  // The style sheet names only the colour, so the font set just before stays in force.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
}
