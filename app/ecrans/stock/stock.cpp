/*
 * Shows the stock of articles in a screen fed by one loader. The first list to arrive builds the
 * header and body in _construire and fills them in _appliquer; a later one goes through _appliquer
 * alone, so the chosen view stays. Chips lead to _choisir and then _majVue, which builds a view
 * when it is first needed and keeps it in a stack. Article rows are plain objects with prepared
 * texts, drawn by a single _CorpsLignes widget, as a table or as a list depending on the width.
 * The dialogs are coroutines that reload the articles afterwards and test a QPointer after each
 * wait, because the screen may be gone by then.
 */
#include "ecrans/stock/stock.h"

#include "api/tenzal.h"
#include "ecrans/stock/stock_parametrage.h"
#include "ecrans/stock/stock_pieces.h"
#include "ecrans/stock/stock_saisies.h"
#include "outils/format.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// --- texts ---

QString texteVueStock(VueStock vue)
{
  // The part before each view's name, "VueStock.", is nine characters long, and _majPuces cuts
  // exactly nine to name a chip: "VueStock.rouleaux" becomes "puce_rouleaux". Changing the prefix
  // changes those object names.
  switch (vue) {
  case VueStock::rouleaux:
    return QStringLiteral("VueStock.rouleaux");
  case VueStock::auMetre:
    return QStringLiteral("VueStock.auMetre");
  case VueStock::plaques:
    return QStringLiteral("VueStock.plaques");
  case VueStock::encres:
    return QStringLiteral("VueStock.encres");
  case VueStock::consommables:
    return QStringLiteral("VueStock.consommables");
  case VueStock::mouvements:
    return QStringLiteral("VueStock.mouvements");
  case VueStock::pieces:
    return QStringLiteral("VueStock.pieces");
  case VueStock::parametrage:
    return QStringLiteral("VueStock.parametrage");
  case VueStock::fournisseurs:
    return QStringLiteral("VueStock.fournisseurs");
  }
  return {};
}

// An empty answer has a meaning of its own: estVueArticles uses it to tell the views that list
// articles from the others. The other strings are compared with ArticleStock::forme, so both must
// be spelled alike.
QString formeDe(VueStock vue)
{
  switch (vue) {
  case VueStock::rouleaux:
    return QStringLiteral("rouleau");
  case VueStock::auMetre:
    return QStringLiteral("metre");
  case VueStock::plaques:
    return QStringLiteral("plaque");
  case VueStock::encres:
    return QStringLiteral("encre");
  case VueStock::consommables:
    return QStringLiteral("unite");
  default:
    return {};
  }
}

// A price is for one piece, so the plural stock unit "plaques" becomes singular; the other units
// are used as they are.
QString uniteDePrix(const ArticleStock& a)
{
  return a.unite == QLatin1String("plaques") ? QStringLiteral("plaque") : a.unite;
}

namespace {

QString metres(double cm)
{
  // QString::number ignores the locale and writes a point, which is then turned into a comma: 137
  // cm gives "1,37".
  return QString::number(cm / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString detailArticle(const ArticleStock& a)
{
  // Ink is settled first, by its machine and unit, so the dimension tests below never see it.
  if (a.forme == QLatin1String("encre"))
    return a.machine_nom.value_or(QStringLiteral("machine non précisée")) + QStringLiteral(" · par ") +
           a.unite;
  // A roll of laize 137 cm with a known length reads "rouleau 1,37 × …"; without a length it falls
  // back to "laize 1,37 m". The metre form leaves before the length is looked at.
  if (a.aLaize() && a.laize_cm) {
    const QString l = metres(*a.laize_cm);
    if (a.forme == QLatin1String("metre"))
      return QStringLiteral("au mètre · laize ") + l + QStringLiteral(" m");
    if (!a.metrage_m)
      return QStringLiteral("laize ") + l + QStringLiteral(" m");
    return QStringLiteral("rouleau ") + l + QStringLiteral(" × ") + Format::nombre(a.metrage_m) +
           QStringLiteral(" m");
  }
  // Both sides are needed to print a size, while the thickness is optional. A plate lacking a side
  // ends at the type name below.
  if (a.forme == QLatin1String("plaque") && a.largeur_cm && a.hauteur_cm) {
    QString t = QStringLiteral("plaque ") + Format::dimensions(a.largeur_cm, a.hauteur_cm);
    if (a.epaisseur_mm)
      t += QStringLiteral(" · ") + Format::nombre(a.epaisseur_mm) + QStringLiteral(" mm");
    return t;
  }
  return a.type_nom;
}

// The price is per unit. A roll whose length is known also gets the price of the whole roll, unit
// price times length: 4 DT and 50 m give 200 DT. The tests are on presence, so a price of zero is
// still printed as a price.
QString coutArticle(const ArticleStock& a)
{
  if (!a.cout_unitaire)
    return QStringLiteral("non renseigné");
  QString t = Format::nombre(a.cout_unitaire) + QStringLiteral(" DT HT/") + uniteDePrix(a);
  if (a.forme == QLatin1String("rouleau") && a.metrage_m)
    t += QStringLiteral(" · ") + Format::nombre(*a.cout_unitaire * *a.metrage_m) +
         QStringLiteral(" DT le rouleau");
  return t;
}

QString joursArrondis(double jours)
{
  // std::round takes halves away from zero, so 2.5 days read 3 and 0.4 reads 0; the cast to an
  // integer keeps decimals and exponents out of the text.
  return QString::number(static_cast<qint64>(std::round(jours)));
}

QString texteEtat(const QString& etat)
{
  if (etat == QLatin1String("a_commander"))
    return QStringLiteral("● à commander");
  if (etat == QLatin1String("sous_seuil"))
    return QStringLiteral("▲ sous le seuil");
  // A state not named above reads as ok, and tonEtat falls through to the matching tone; a new
  // state has to be added to both or text and colour will disagree.
  return QStringLiteral("✓ ok");
}

TonEtiquette tonEtat(const QString& etat)
{
  if (etat == QLatin1String("a_commander"))
    return TonEtiquette::danger;
  if (etat == QLatin1String("sous_seuil"))
    return TonEtiquette::alerte;
  return TonEtiquette::succes;
}

Etiquette* etiquetteEtat(const QString& etat, QWidget* parent)
{
  auto* e = new Etiquette(texteEtat(etat), tonEtat(etat), parent);
  e->setObjectName(QStringLiteral("etatArticle"));
  return e;
}

// Works on its own copy of the list. The highlighted article comes first whatever its stock, then
// the larger stocks, then the names: with article 7 highlighted and holding 3, two others holding
// 10 follow it in name order.
QList<ArticleStock> trierArticles(QList<ArticleStock> articles, std::optional<qint64> surligne)
{
  std::stable_sort(articles.begin(), articles.end(),
                   [surligne](const ArticleStock& a, const ArticleStock& b) {
                     // Without a highlighted article both flags are false and the stock decides.
                     const bool sa = surligne && a.id == *surligne;
                     const bool sb = surligne && b.id == *surligne;
                     if (sa != sb)
                       return sa;
                     // The comparison is exact on purpose of order: a tolerance would break the
                     // strict weak ordering that std::stable_sort requires.
                     if (a.stock != b.stock)
                       return a.stock > b.stock;
                     return a.designation < b.designation; // UTF-16 code units, no collation
                   });
  return articles;
}

// Picks the view in two steps: the one that holds the highlighted article if it is in the list,
// otherwise the first in the order below that has at least one article. An empty list gives the
// rolls.
VueStock vueInitiale(const QList<ArticleStock>& articles, std::optional<qint64> surligne)
{
  if (surligne) {
    for (const ArticleStock& a : articles) {
      if (a.id != *surligne)
        continue;
      if (a.forme == QLatin1String("metre"))
        return VueStock::auMetre;
      if (a.forme == QLatin1String("plaque"))
        return VueStock::plaques;
      if (a.forme == QLatin1String("encre"))
        return VueStock::encres;
      if (a.forme == QLatin1String("unite"))
        return VueStock::consommables;
      return VueStock::rouleaux;
    }
  }
  // The order here is the priority: with only plates and inks in stock, plates open.
  for (VueStock v :
       {VueStock::rouleaux, VueStock::auMetre, VueStock::plaques, VueStock::encres, VueStock::consommables}) {
    const QString forme = formeDe(v);
    for (const ArticleStock& a : articles)
      if (a.forme == forme)
        return v;
  }
  return VueStock::rouleaux;
}

// An article without a value counts as zero in the total, so those in stock without a price are
// counted and announced beside it. A value of 100, an unpriced article with 3 in stock and an
// unpriced one with none give a total of 100 and one article without a price.
QString texteValeurStock(const QList<ArticleStock>& articles)
{
  double total = 0;
  qint64 sansPrix = 0;
  for (const ArticleStock& a : articles) {
    total += a.valeur_stock.value_or(0);
    if (!a.cout_unitaire && a.stock > 0)
      ++sansPrix;
  }
  QString t = QStringLiteral("Valeur du stock : ") + Format::montant(total);
  if (sansPrix > 0)
    t += QStringLiteral(" · ") + Format::pluriel(sansPrix, QStringLiteral("article")) +
         QStringLiteral(" sans prix d’achat");
  return t;
}

namespace stock {

namespace {

// Starts from the application's font to keep its family, and sizes in pixels because the row
// layouts below are computed in pixels too.
QFont police(int pixels, QFont::Weight poids = QFont::Normal)
{
  QFont f = QApplication::font();
  f.setPixelSize(pixels);
  f.setWeight(poids);
  return f;
}

// One tone yields two colours: the background when fond is true, the text otherwise. A tone
// outside the list gives an invalid QColor.
QColor couleurTon(TonEtiquette ton, bool fond)
{
  switch (ton) {
  case TonEtiquette::danger:
    return fond ? QColor(0xFD, 0xEC, 0xEA) : QColor::fromRgba(couleurs::erreur);
  case TonEtiquette::alerte:
    return fond ? QColor(0xFD, 0xF3, 0xD7) : QColor::fromRgba(couleurs::alerte);
  case TonEtiquette::succes:
    return fond ? QColor(0xE5, 0xF3, 0xE9) : QColor::fromRgba(couleurs::succes);
  case TonEtiquette::plein:
    return fond ? QColor::fromRgba(couleurs::primaire) : QColor(Qt::white);
  }
  return {};
}

// The state tag drawn at (x, centre y); answers its width.
int peindreEtat(QPainter& p, const QString& etat, int x, int centreY, bool aDroite)
{
  const QFont f = police(12, QFont::Medium);
  const QString texte = texteEtat(etat);
  // The 16 is 8 pixels of padding on each side. _Ligne::peindre and _RangeeTableau::besoins repeat
  // this sum with the same font to reserve the room, so the three must change together.
  const int largeur = QFontMetrics(f).horizontalAdvance(texte) + 16;
  const int hauteur = QFontMetrics(f).height() + 4;
  // With aDroite, x is the right edge: x = 300 and a width of 80 put the tag from 220 to 300.
  // Otherwise x is its left edge.
  const QRect r(aDroite ? x - largeur : x, centreY - hauteur / 2, largeur, hauteur);
  p.fillRect(r, couleurTon(tonEtat(etat), true));
  p.setFont(f);
  p.setPen(couleurTon(tonEtat(etat), false));
  p.drawText(r, Qt::AlignCenter, texte);
  return largeur;
}

void peindreTexte(QPainter& p, const QRect& r, const QString& texte, const QFont& f, QRgb couleur,
                  int alignement)
{
  p.setFont(f);
  p.setPen(QColor::fromRgba(couleur));
  // The text is shortened with the same font it is drawn in, so it stays inside r and ends with an
  // ellipsis when it is too long.
  p.drawText(r, alignement | Qt::AlignVCenter, QFontMetrics(f).elidedText(texte, Qt::ElideRight, r.width()));
}

struct Colonne {
  const char16_t* titre;
  int largeur; // 0: the rest of the row
  bool droite;
};

// The order of this table is shared by the titles, the positions from cellules() and the cell
// numbers used in _RangeeTableau::peindre. The widths are upper limits: a table narrows its
// columns to what its texts need. LargeursColonnes leaves out the first column, so its entry i
// belongs to column i + 1.
const Colonne colonnes[] = {{u"article", 0, false},         {u"stock", 120, true},
                            {u"équivalent", 120, true},     {u"seuil", 90, true},
                            {u"sorti sur 30 j", 110, true}, {u"autonomie", 100, true},
                            {u"état", 150, false}};
constexpr int margeRangee = 16;

constexpr int ecartColonnes = 16; // before a right-aligned text
constexpr int retraitEtat = 16;   // before the state tag

// Titles are measured and painted with this same font; the letter spacing widens them, and
// measuring without it would cut them short.
QFont policeTitres()
{
  QFont f = police(12, QFont::Medium);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  return f;
}

// The x and width of each column for a row width: the first takes what the others leave.
std::vector<std::pair<int, int>> cellules(int largeur, const LargeursColonnes& largeurs)
{
  // The columns are laid from left to right inside the two margins. For a row of 900 and fixed
  // widths adding up to 500, the first column gets 900 - 32 - 500 = 368 and starts at 16, and the
  // second starts at 384.
  int fixes = 0;
  for (const int l : largeurs)
    fixes += l;
  // The first column keeps at least 120 pixels; on a narrower row the last columns then run past
  // the right edge.
  const int reste = std::max(120, largeur - 2 * margeRangee - fixes);
  std::vector<std::pair<int, int>> r;
  int x = margeRangee;
  r.emplace_back(x, reste);
  x += reste;
  for (const int l : largeurs) {
    r.emplace_back(x, l);
    x += l;
  }
  return r;
}

void trait(QPainter& p, const QWidget* w)
{
  p.fillRect(QRect(0, w->height() - 1, w->width(), 1), QColor::fromRgba(couleurs::bordure));
}

QString detailComplet(const ArticleStock& a)
{
  // The reference is joined only when there is one, so no separator is left hanging.
  QStringList parties{detailArticle(a)};
  if (!a.reference.isEmpty())
    parties << QStringLiteral("réf. ") + a.reference;
  return parties.join(QStringLiteral(" · "));
}

} // namespace

const LargeursColonnes& largeursMaximales()
{
  // Computed at the first call and then shared. The i + 1 skips the article column, whose 0 stands
  // for the remaining room and is no limit.
  static const LargeursColonnes l = [] {
    LargeursColonnes r{};
    for (std::size_t i = 0; i < r.size(); ++i)
      r[i] = colonnes[i + 1].largeur;
    return r;
  }();
  return l;
}

// --- painted rows ---

_CorpsLignes::_CorpsLignes(int nombre, int hauteur, Peindre peindre, std::function<void(int)> toucher,
                           QWidget* parent)
    : QWidget(parent), nombre_(nombre), hauteur_(hauteur), peindre_(std::move(peindre)),
      toucher_(std::move(toucher))
{
  // One widget stands for all the rows and hands each to the peindre callback by its index, so a
  // long list costs no widget per row. The count is fixed here; a different list needs a new body.
  setObjectName(QStringLiteral("corpsLignes"));
  // Without tracking, Qt sends move events only while a button is held, and the hover colour would
  // not follow the mouse.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The full height, such as 600 for 10 rows of 60, is what lets the surrounding scroll area know
  // how far it can scroll.
  setFixedHeight(nombre * hauteur);
}

QRect _CorpsLignes::rectangle(int index) const
{
  return {0, index * hauteur_, width(), hauteur_};
}

QSize _CorpsLignes::sizeHint() const
{
  return {320, nombre_ * hauteur_};
}

// The reverse of rectangle(): a height turned into a row number, or -1 outside the rows.
int _CorpsLignes::_index(const QPoint& point) const
{
  const int i = point.y() / hauteur_;
  // The sign is tested on the point itself because integer division truncates towards zero: -5 /
  // 60 is 0 and would pass for the first row.
  return point.y() >= 0 && i < nombre_ ? i : -1;
}

void _CorpsLignes::paintEvent(QPaintEvent* evenement)
{
  QPainter p(this);
  // Only the rows touching the area to repaint are drawn. With rows of 60, an area from 130 to 250
  // gives rows 2 to 4. With no rows the last index is -1 and the loop does not run.
  const QRect zone = evenement->rect();
  const int premier = std::max(0, zone.top() / hauteur_);
  const int dernier = std::min(nombre_ - 1, zone.bottom() / hauteur_);
  for (int i = premier; i <= dernier; ++i)
    peindre_(p, i, rectangle(i), i == survol_);
}

bool _CorpsLignes::event(QEvent* evenement)
{
  // QWidget has no handler of its own for tooltips, so they are caught here. An empty text hides
  // the tip left by another row, and the row's rectangle given to showText makes Qt drop the tip
  // once the mouse leaves that row.
  if (evenement->type() == QEvent::ToolTip) {
    auto* aide = static_cast<QHelpEvent*>(evenement);
    const QString texte = bulle(_index(aide->pos()));
    if (texte.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(aide->globalPos(), texte, this, rectangle(_index(aide->pos())));
    return true;
  }
  return QWidget::event(evenement);
}

void _CorpsLignes::mouseMoveEvent(QMouseEvent* evenement)
{
  const int i = _index(evenement->position().toPoint());
  // A move within the same row costs nothing. On a change, the old row's area is requested before
  // survol_ is overwritten; update() only schedules, so both rows are painted with the new value.
  if (i != survol_) {
    if (survol_ >= 0)
      update(rectangle(survol_));
    survol_ = i;
    if (i >= 0)
      update(rectangle(i));
  }
}

void _CorpsLignes::leaveEvent(QEvent*)
{
  // No move event arrives once the mouse is outside, so the last row would stay tinted without
  // this.
  if (survol_ >= 0)
    update(rectangle(survol_));
  survol_ = -1;
}

void _CorpsLignes::mouseReleaseEvent(QMouseEvent* evenement)
{
  // The row under the release point counts, so letting go above or below the rows does nothing.
  const int i = _index(evenement->position().toPoint());
  if (evenement->button() == Qt::LeftButton && i >= 0 && toucher_)
    toucher_(i);
}

// --- table ---

_RangeeTableau::_RangeeTableau(const ArticleStock& a, bool surligne) : article_(a), surligne_(surligne)
{
  // The texts are prepared once because measuring, the tooltip and every repaint use them. They do
  // not follow later changes to the article: _Articles::definir drops the rows and new ones are
  // built.
  detail_ = detailComplet(a);
  stock_ = Format::quantite(a.stock, a.unite);
  // An empty bobines_ is the sign peindre uses to choose a single line for the stock.
  if (const std::optional<double> b = a.bobines())
    bobines_ = Format::bobines(*b);
  // A dash marks a missing figure, which would otherwise be confused with a real zero.
  equivalent_ = a.stock_m2 ? Format::nombre(a.stock_m2) + QStringLiteral(" m²") : QStringLiteral("—");
  seuil_ = Format::nombre(a.seuil_alerte);
  sortie_ = Format::nombre(a.consommation_30j);
  autonomie_ = a.autonomie_jours
                   ? QStringLiteral("≈ ") + joursArrondis(*a.autonomie_jours) + QStringLiteral(" j")
                   : QStringLiteral("—");
}

QStringList _RangeeTableau::cellules() const
{
  // Same order as the colonnes table, so each text falls under its title.
  return {article_.designation, stock_, equivalent_, seuil_, sortie_, autonomie_, texteEtat(article_.etat)};
}

// Gives the width each column after the first needs to show this row uncut. The fonts must be
// those of peindre, or the widths will not match what is drawn.
LargeursColonnes _RangeeTableau::besoins() const
{
  const QFontMetrics moyen(police(14, QFont::Medium));
  const QFontMetrics normal(police(14));
  const QFontMetrics petit(police(12));
  const QFontMetrics etat(police(12, QFont::Medium));
  // The stock cell may hold two lines, so the wider one decides. The state needs its indent, the
  // tag with 16 of padding, and 8 pixels of room after it.
  return {std::max(moyen.horizontalAdvance(stock_), petit.horizontalAdvance(bobines_)) + ecartColonnes,
          normal.horizontalAdvance(equivalent_) + ecartColonnes,
          normal.horizontalAdvance(seuil_) + ecartColonnes,
          normal.horizontalAdvance(sortie_) + ecartColonnes,
          normal.horizontalAdvance(autonomie_) + ecartColonnes,
          retraitEtat + etat.horizontalAdvance(texteEtat(article_.etat)) + 16 + 8};
}

QString _RangeeTableau::bulle(int largeur, const LargeursColonnes& largeurs) const
{
  // The stock:: qualifier is needed, since inside the class the bare name is the method that
  // returns the texts. The 8 is the gap peindre also leaves to the right of the name.
  const int place = stock::cellules(largeur, largeurs)[0].second - 8;
  const bool coupe =
      QFontMetrics(police(14, QFont::Medium)).horizontalAdvance(article_.designation) > place ||
      QFontMetrics(police(12)).horizontalAdvance(detail_) > place;
  // Both lines are given as soon as one of them is cut; a row shown in full answers an empty
  // string, which means no tooltip.
  return coupe ? article_.designation + u'\n' + detail_ : QString();
}

void _RangeeTableau::peindre(QPainter& p, const QRect& r, bool survol, const LargeursColonnes& largeurs) const
{
  p.fillRect(r, surligne_ || survol ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgba(couleurs::bordure));
  // Positions come from the same function and widths as the titles, which keeps both aligned at
  // any row width.
  const auto c = stock::cellules(r.width(), largeurs);
  const QFont moyen = police(14, QFont::Medium);
  const QFont petit = police(12);
  const int h = r.height();
  const int y = r.top();
  peindreTexte(p, QRect(c[0].first, y + 8, c[0].second - 8, h / 2 - 6), article_.designation, moyen,
               couleurs::texte, Qt::AlignLeft);
  peindreTexte(p, QRect(c[0].first, y + h / 2, c[0].second - 8, h / 2 - 8), detail_, petit,
               couleurs::texteSecondaire, Qt::AlignLeft);
  // Without a reel count the stock is centred on the full height like the other figures; with one,
  // the two lines share the row as the name and its detail do.
  if (bobines_.isEmpty()) {
    peindreTexte(p, QRect(c[1].first, y, c[1].second, h), stock_, moyen, couleurs::texte, Qt::AlignRight);
  } else {
    peindreTexte(p, QRect(c[1].first, y + 8, c[1].second, h / 2 - 6), stock_, moyen, couleurs::texte,
                 Qt::AlignRight);
    peindreTexte(p, QRect(c[1].first, y + h / 2, c[1].second, h / 2 - 8), bobines_, petit,
                 couleurs::texteSecondaire, Qt::AlignRight);
  }
  const QFont normal = police(14);
  peindreTexte(p, QRect(c[2].first, y, c[2].second, h), equivalent_, normal, couleurs::texte, Qt::AlignRight);
  peindreTexte(p, QRect(c[3].first, y, c[3].second, h), seuil_, normal, couleurs::texte, Qt::AlignRight);
  peindreTexte(p, QRect(c[4].first, y, c[4].second, h), sortie_, normal, couleurs::texte, Qt::AlignRight);
  peindreTexte(p, QRect(c[5].first, y, c[5].second, h), autonomie_, normal, couleurs::texte, Qt::AlignRight);
  // The indent keeps the tag away from the autonomy figure, which is aligned right against the
  // edge of this cell.
  peindreEtat(p, article_.etat, c[6].first + retraitEtat, y + h / 2, false);
}

namespace {

// The header row of the table: the column titles, spaced, with a line under them.
class _TitresTableau : public QWidget {
public:
  _TitresTableau(const LargeursColonnes& largeurs, QWidget* parent) : QWidget(parent), largeurs_(largeurs)
  {
    setObjectName(QStringLiteral("titresTableau"));
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    trait(p, this);
    const QFont f = policeTitres();
    const auto c = cellules(width(), largeurs_);
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Colonne& col = colonnes[i];
      // Column 6 is the state: its title takes the same indent as the tags so that both start at
      // the same x.
      const int retrait = i == 6 ? retraitEtat : 0;
      peindreTexte(p, QRect(c[i].first + retrait, 0, c[i].second - retrait, height()),
                   QString::fromUtf16(col.titre), f, couleurs::texteSecondaire,
                   col.droite ? Qt::AlignRight : Qt::AlignLeft);
    }
  }

private:
  // A reference to the array held by the _Tableau, so titles and rows read the same widths. That
  // table has to exist for as long as this widget paints.
  const LargeursColonnes& largeurs_;
};

QLabel* libelleDiscret(const QString& texte, QWidget* parent)
{
  auto* l = new QLabel(texte, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::hex(couleurs::texteSecondaire)));
  return l;
}

// The content is resized to the visible width and there is no horizontal bar, so the rows must fit
// or shorten their texts. The area is returned to allow configuring it where it is created.
QScrollArea* defilement(QScrollArea* zone)
{
  zone->setFrameShape(QFrame::NoFrame);
  zone->setWidgetResizable(true);
  zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return zone;
}

} // namespace

QStringList _Tableau::titres()
{
  QStringList r;
  for (const Colonne& c : colonnes)
    r << QString::fromUtf16(c.titre);
  return r;
}

_Tableau::_Tableau(const QList<ArticleStock>& articles, std::optional<qint64> surligne, Ouvrir ouvrir,
                   QWidget* parent)
    : QScrollArea(parent)
{
  setObjectName(QStringLiteral("tableauArticles"));
  defilement(this);
  auto* contenu = new QWidget;
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(16, 16, 16, 24);
  colonne->setSpacing(8);
  auto* boite = new QFrame(contenu);
  boite->setObjectName(QStringLiteral("boiteTableau"));
  boite->setStyleSheet(QStringLiteral("QFrame#boiteTableau { background: white; border: 1px solid %1; }")
                           .arg(theme::hex(couleurs::bordure)));
  auto* lignes = new QVBoxLayout(boite);
  lignes->setContentsMargins(1, 1, 1, 1);
  lignes->setSpacing(0);
  // The rows are built first: the widths are measured on them and the callbacks below index into
  // them.
  rangees_.reserve(static_cast<std::size_t>(articles.size()));
  for (const ArticleStock& a : articles)
    rangees_.emplace_back(a, surligne && a.id == *surligne);
  const QFontMetrics titre(policeTitres());
  // Each width starts at what its title needs, grows to the widest text of the rows and is then
  // capped. A title needing 70, a widest text of 95 and a limit of 90 give 90.
  for (std::size_t i = 0; i < largeurs_.size(); ++i)
    largeurs_[i] = titre.horizontalAdvance(QString::fromUtf16(colonnes[i + 1].titre)) + ecartColonnes +
                   (i + 1 == largeurs_.size() ? retraitEtat : 0);
  for (const _RangeeTableau& r : rangees_) {
    const LargeursColonnes b = r.besoins();
    for (std::size_t i = 0; i < largeurs_.size(); ++i)
      largeurs_[i] = std::max(largeurs_[i], b[i]);
  }
  // The cap comes last so that one very long text cannot eat the article column; it is shortened
  // when painted.
  for (std::size_t i = 0; i < largeurs_.size(); ++i)
    largeurs_[i] = std::min(largeurs_[i], largeursMaximales()[i]);
  lignes->addWidget(new _TitresTableau(largeurs_, boite));
  // The callbacks capture this and use row numbers, so rangees_ must keep its size for the life of
  // the body, which was told the count once.
  corps_ = new _CorpsLignes(
      static_cast<int>(rangees_.size()), _RangeeTableau::hauteur,
      [this](QPainter& p, int i, const QRect& r, bool survol) {
        rangees_[static_cast<std::size_t>(i)].peindre(p, r, survol, largeurs_);
      },
      [this, ouvrir](int i) {
        if (ouvrir)
          ouvrir(rangees_[static_cast<std::size_t>(i)].article());
      },
      boite);
  corps_->definirBulle(
      [this](int i, int largeur) { return rangees_[static_cast<std::size_t>(i)].bulle(largeur, largeurs_); });
  lignes->addWidget(corps_);
  colonne->addWidget(boite);
  auto* aide = libelleDiscret(
      QStringLiteral(
          "Cliquez sur un article pour une réception, un inventaire, une perte ou son historique."),
      contenu);
  aide->setObjectName(QStringLiteral("aideTableau"));
  colonne->addWidget(aide);
  colonne->addStretch(1);
  setWidget(contenu);
}

// The pointers lead into rangees_ and last no longer than this table, which _Articles replaces at
// each new list.
QList<const _RangeeTableau*> _Tableau::rangees() const
{
  QList<const _RangeeTableau*> r;
  for (const _RangeeTableau& x : rangees_)
    r << &x;
  return r;
}

// --- rows ---

_Ligne::_Ligne(const ArticleStock& a, bool surligne) : article_(a), surligne_(surligne)
{
  QString d;
  // The machine is put first for inks only; other articles start at the threshold.
  if (a.forme == QLatin1String("encre") && a.machine_nom)
    d = *a.machine_nom + QStringLiteral(" · ");
  d += QStringLiteral("seuil ") + Format::quantite(a.seuil_alerte, a.unite);
  if (a.autonomie_jours)
    d += QStringLiteral(" · environ ") + joursArrondis(*a.autonomie_jours) +
         QStringLiteral(" jours de consommation");
  detail_ = d;
  stock_ = Format::quantite(a.stock, a.unite);
  if (const std::optional<double> b = a.bobines())
    bobines_ = Format::bobines(*b);
}

// The row is laid out from the right: state tag, then stock, and the name takes what is left. In a
// row of 400 with a tag of 90 and a stock of 80, the tag ends at 383, the stock spans 201 to 281
// and the name gets 173 pixels from 16.
void _Ligne::peindre(QPainter& p, const QRect& r, bool survol) const
{
  p.fillRect(r, surligne_ || survol ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgba(couleurs::bordure));
  const int h = r.height();
  const int y = r.top();
  const QFont grand = police(17, QFont::Medium);
  const QFont petit = police(12);
  // Must equal the width peindreEtat computes, or the stock would run under the tag or drift away
  // from it.
  const int largeurEtat =
      QFontMetrics(police(12, QFont::Medium)).horizontalAdvance(texteEtat(article_.etat)) + 16;
  const int droite = r.right() - 16;
  peindreEtat(p, article_.etat, droite, y + h / 2, true);
  const int xStock = droite - largeurEtat - 12;
  // Both lines share the width of the wider one, so neither is shortened; the name gives way
  // instead.
  const int largeurStock = std::max(QFontMetrics(grand).horizontalAdvance(stock_),
                                    QFontMetrics(petit).horizontalAdvance(bobines_));
  if (bobines_.isEmpty()) {
    peindreTexte(p, QRect(xStock - largeurStock, y, largeurStock, h), stock_, grand, couleurs::texte,
                 Qt::AlignRight);
  } else {
    peindreTexte(p, QRect(xStock - largeurStock, y + 8, largeurStock, h / 2 - 4), stock_, grand,
                 couleurs::texte, Qt::AlignRight);
    peindreTexte(p, QRect(xStock - largeurStock, y + h / 2 + 2, largeurStock, h / 2 - 10), bobines_, petit,
                 couleurs::texteSecondaire, Qt::AlignRight);
  }
  // The 12 is the gap before the stock and the 16 the left margin. The floor of 40 keeps the width
  // from reaching zero or below in a very narrow row.
  const int largeurTexte = std::max(40, xStock - largeurStock - 12 - 16);
  peindreTexte(p, QRect(16, y + 10, largeurTexte, h / 2 - 8), article_.designation, police(15, QFont::Medium),
               couleurs::texte, Qt::AlignLeft);
  peindreTexte(p, QRect(16, y + h / 2 + 2, largeurTexte, h / 2 - 10), detail_, petit,
               couleurs::texteSecondaire, Qt::AlignLeft);
}

_ListeLignes::_ListeLignes(const QList<ArticleStock>& articles, std::optional<qint64> surligne, Ouvrir ouvrir,
                           QWidget* parent)
    : QScrollArea(parent)
{
  setObjectName(QStringLiteral("listeArticles"));
  defilement(this);
  auto* contenu = new QWidget;
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 24);
  colonne->setSpacing(0);
  lignes_.reserve(static_cast<std::size_t>(articles.size()));
  for (const ArticleStock& a : articles)
    lignes_.emplace_back(a, surligne && a.id == *surligne);
  // As in the table, the body knows rows by number only, so lignes_ stays unchanged once it is
  // made.
  corps_ = new _CorpsLignes(
      static_cast<int>(lignes_.size()), _Ligne::hauteur,
      [this](QPainter& p, int i, const QRect& r, bool survol) {
        lignes_[static_cast<std::size_t>(i)].peindre(p, r, survol);
      },
      [this, ouvrir](int i) {
        if (ouvrir)
          ouvrir(lignes_[static_cast<std::size_t>(i)].article());
      },
      contenu);
  colonne->addWidget(corps_);
  colonne->addStretch(1);
  setWidget(contenu);
}

QList<const _Ligne*> _ListeLignes::lignes() const
{
  QList<const _Ligne*> r;
  for (const _Ligne& x : lignes_)
    r << &x;
  return r;
}

// --- one view of articles ---

_Articles::_Articles(std::optional<qint64> surligne, Recharger recharger, QWidget* parent)
    : QWidget(parent), surligne_(surligne), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("articles"));
  // Holds up to three pages: the table, the list and the empty message. _disposer creates each
  // when it is first needed.
  pile_ = new QStackedLayout(this);
}

bool _Articles::videMontre() const
{
  return vide_ && pile_->currentWidget() == vide_;
}

void _Articles::definir(const QList<ArticleStock>& articles)
{
  // The sorted list is kept because a later change of width may need to build the other
  // presentation from it.
  tries_ = trierArticles(articles, surligne_);
  for (QWidget* w : {static_cast<QWidget*>(tableau_.data()), static_cast<QWidget*>(liste_.data())})
    if (w) {
      // Taken out of the stack at once but deleted later, so an event handler of the old page that
      // is still running can finish.
      pile_->removeWidget(w);
      w->deleteLater();
    }
  // A QPointer clears itself only at the real deletion, which has not happened yet. Without these
  // resets _disposer would take the old pages for current ones and show outdated articles.
  tableau_ = nullptr;
  liste_ = nullptr;
  _disposer();
}

void _Articles::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // The width decides between table and list, so the choice is made again at each resize; once
  // both exist this only switches the page.
  _disposer();
}

void _Articles::_disposer()
{
  if (tries_.isEmpty()) {
    // The empty page does not depend on the articles, so it is built once and outlives the calls
    // to definir.
    if (!vide_) {
      auto* zone = defilement(new QScrollArea(this));
      zone->setObjectName(QStringLiteral("videArticles"));
      auto* v =
          new Vide(QStringLiteral("Aucun article de ce type.\nAjoutez-en dans « paramétrage des articles »."),
                   Icone::Stock, zone);
      zone->setWidget(v);
      vide_ = zone;
      pile_->addWidget(vide_);
    }
    pile_->setCurrentWidget(vide_);
    return;
  }
  QPointer<_Articles> garde(this);
  // The rows call this from a click, where nothing can wait. The task is dropped on purpose: a
  // QCoro coroutine runs on without it.
  Ouvrir ouvrir = [garde](const ArticleStock& a) {
    if (garde)
      static_cast<void>(garde->_ouvrir(a));
  };
  // The presentation not in use is kept, so crossing the width limit back and forth does not
  // rebuild it.
  if (tableauPour(width())) {
    if (!tableau_) {
      tableau_ = new _Tableau(tries_, surligne_, ouvrir, this);
      pile_->addWidget(tableau_);
    }
    pile_->setCurrentWidget(tableau_);
  } else {
    if (!liste_) {
      liste_ = new _ListeLignes(tries_, surligne_, ouvrir, this);
      pile_->addWidget(liste_);
    }
    pile_->setCurrentWidget(liste_);
  }
}

// The article is taken by value: it lives in the coroutine's frame, whereas the row it came from
// may be deleted by a reload while the dialog is open.
QCoro::Task<> _Articles::_ouvrir(ArticleStock article)
{
  QPointer<_Articles> garde(this);
  const bool change = co_await afficherArticle(this, article);
  // After the wait this widget may no longer exist, hence the guard first. A dialog that changed
  // nothing causes no reload.
  if (garde && change && garde->recharger_)
    co_await garde->recharger_();
}

// --- header ---

_ValeurStock::_ValeurStock(QWidget* parent) : QLabel(parent)
{
  setObjectName(QStringLiteral("valeurStock"));
  setWordWrap(true);
  setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::teinte)));
}

void _ValeurStock::definir(const QList<ArticleStock>& articles)
{
  setText(texteValeurStock(articles));
}

_BoutonEnTete::_BoutonEnTete(Icone icone, const QString& libelle, bool plein, QWidget* parent)
    : QPushButton(libelle, parent)
{
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(40);
  // The icon takes the colour of the text: primary on the filled white button, white on the
  // transparent one.
  setIcon(qicone(icone, plein ? QColor::fromRgba(couleurs::primaire) : QColor(Qt::white), 20));
  setIconSize({20, 20});
  setProperty("plein", plein);
  setStyleSheet(
      plein ? QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid white; "
                             "font-weight: 500; padding: 8px 14px; }")
                  .arg(theme::hex(couleurs::primaire))
            : QStringLiteral("QPushButton { background: transparent; color: white; border: 1px solid white; "
                             "font-weight: 500; padding: 8px 14px; }"
                             "QPushButton:hover { background: rgba(255, 255, 255, 40); }"));
}

} // namespace stock

// --- the screen ---

namespace {

// With no session or no user loaded the answer is no, so what depends on a right stays hidden
// until the right is known.
bool droit(const QString& code)
{
  const Session* s = services().session;
  return s && s->moi() && s->moi()->peut(code);
}

// The order is that of the chips. A label ending in a separator gets the number of articles
// appended by _majPuces, as in "rouleaux · 12"; the others are shown as they stand.
const std::pair<VueStock, const char16_t*> libellesVues[] = {
    {VueStock::rouleaux, u"rouleaux · "},         {VueStock::auMetre, u"au mètre · "},
    {VueStock::plaques, u"plaques · "},           {VueStock::encres, u"encres · "},
    {VueStock::consommables, u"consommables · "}, {VueStock::mouvements, u"mouvements"},
    {VueStock::pieces, u"factures et BL"},        {VueStock::parametrage, u"paramétrage des articles"},
    {VueStock::fournisseurs, u"fournisseurs"}};

bool estVueArticles(VueStock v)
{
  return !formeDe(v).isEmpty();
}

} // namespace

EcranStock::EcranStock(std::optional<qint64> article, bool integre, QWidget* parent)
    : QWidget(parent), article_(article), integre_(integre)
{
  setObjectName(QStringLiteral("EcranStock"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  chargeur_ = new Chargeur<QList<ArticleStock>>(
      [] { return services().tenzal->articles(); },
      [this](QWidget* parent, const QList<ArticleStock>& articles, std::function<void()>) -> QWidget* {
        // The order matters: _appliquer uses the label, value and button pointers without testing
        // them, and _construire is what sets them.
        _construire(parent);
        _appliquer(articles);
        return corps_;
      },
      this,
      [this](QWidget*, const QList<ArticleStock>& articles) {
        // Refills the existing body, which keeps the views already built and the one chosen.
        _appliquer(articles);
        return true;
      });
  colonne->addWidget(chargeur_);
  // The desktop's form of pulling the list down (Escape is the window's way back).
  definirRechargement(this, [this] { _actualiserAvecVue(); });
  // The layout may change before the first list has arrived, when the note does not exist yet.
  suivreMiseEnPage(this, [this] {
    if (note_)
      note_->setVisible(ModeBureau::de(this));
  });
  connect(&actualisation(), &Actualisation::notifie, this, &EcranStock::_actualiser);
  if (services().session)
    connect(services().session, &Session::change, this, [this] {
      // Rights may differ after a session change, so the articles already held are applied again
      // without a new request. Before the body exists there is nothing to update.
      if (corps_)
        _appliquer(articles_);
    });
}

EcranStock::~EcranStock() = default;

void EcranStock::_actualiser()
{
  // Starts the reload without waiting, for signals and buttons; _recharger is the form to use when
  // the next step needs the new list.
  static_cast<void>(chargeur_->recharger());
}

void EcranStock::_actualiserAvecVue()
{
  _actualiser();
  // The view shown under the header (movements, documents, types, suppliers) reloads its own list,
  // with its filter; the article views follow the articles.
  if (QWidget* vue = vueCourante(); vue && !qobject_cast<stock::_Articles*>(vue))
    rechargerEcran(vue);
}

QCoro::Task<> EcranStock::_recharger()
{
  co_await chargeur_->recharger();
}

void EcranStock::_construire(QWidget* parent)
{
  corps_ = new QWidget(parent);
  corps_->setObjectName(QStringLiteral("corpsStock"));
  auto* colonne = new QVBoxLayout(corps_);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  entete_ = new EnTeteBleu(QStringLiteral("stock"), corps_);
  auto* actualiser = boutonActualiser(entete_);
  connect(actualiser, &QToolButton::clicked, this, &EcranStock::_actualiserAvecVue);
  entete_->ajouterAction(actualiser);
  // A screen embedded in another has no route of its own to leave, so it gets no close button.
  if (!integre_) {
    auto* fermer = boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), entete_);
    connect(fermer, &QToolButton::clicked, this, [this] {
      if (Route* r = routeDe(this))
        r->retour();
    });
    entete_->ajouterAction(fermer);
  }
  note_ = new QLabel(
      QStringLiteral("Rouleaux et matières au mètre en mètres linéaires, plaques à l’unité. Les sorties "
                     "se font automatiquement à l’impression ; encres et pièces des machines, à chaque "
                     "mise en machine."),
      entete_);
  note_->setObjectName(QStringLiteral("noteStock"));
  note_->setWordWrap(true);
  note_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::teinte)));
  entete_->ajouterLigne(note_);
  valeur_ = new stock::_ValeurStock(entete_);
  entete_->ajouterLigne(valeur_);

  boutons_ = new QWidget(entete_);
  boutons_->setObjectName(QStringLiteral("boutonsStock"));
  auto* flux = new DispositionFlux(boutons_, 8, 8);
  auto* reception = new stock::_BoutonEnTete(Icone::Plus, QStringLiteral("Réception"), true, boutons_);
  reception->setObjectName(QStringLiteral("reception"));
  connect(reception, &QPushButton::clicked, this, [this] { static_cast<void>(_reception()); });
  flux->addWidget(reception);
  auto* facture = new stock::_BoutonEnTete(Icone::Recu, QStringLiteral("Facture / BL"), false, boutons_);
  facture->setObjectName(QStringLiteral("factureBl"));
  connect(facture, &QPushButton::clicked, this, [this] { static_cast<void>(_facture()); });
  flux->addWidget(facture);
  auto* inventaire = new stock::_BoutonEnTete(Icone::Taches, QStringLiteral("Inventaire"), false, boutons_);
  inventaire->setObjectName(QStringLiteral("inventaire"));
  connect(inventaire, &QPushButton::clicked, this, [this] { static_cast<void>(_inventaire()); });
  flux->addWidget(inventaire);
  entete_->ajouterLigne(boutons_);

  auto* zonePuces = zonePuces_ = new QScrollArea(entete_);
  zonePuces->setObjectName(QStringLiteral("pucesStock"));
  zonePuces->setFrameShape(QFrame::NoFrame);
  zonePuces->setWidgetResizable(true);
  zonePuces->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  zonePuces->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The area's own resize events are needed to decide whether the chips still fit; see
  // eventFilter.
  zonePuces->installEventFilter(this);
  zonePuces->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  rangeePuces_ = new QWidget;
  dansPuces_ = new QHBoxLayout(rangeePuces_);
  dansPuces_->setContentsMargins(0, 0, 0, 0);
  dansPuces_->setSpacing(8);
  // The stretch stays last and pushes the chips to the left, which is why _majPuces inserts by
  // position and does not append.
  dansPuces_->addStretch(1);
  zonePuces->setWidget(rangeePuces_);
  entete_->ajouterLigne(zonePuces);
  colonne->addWidget(entete_);

  auto* zoneVues = new QWidget(corps_);
  zoneVues->setObjectName(QStringLiteral("vuesStock"));
  vues_ = new QStackedLayout(zoneVues);
  colonne->addWidget(zoneVues, 1);
}

void EcranStock::_appliquer(const QList<ArticleStock>& articles)
{
  articles_ = articles;
  // Rights are read again at each call because this also runs when the session changes.
  gerer_ = droit(QStringLiteral("gerer_stock"));
  couts_ = droit(QStringLiteral("voir_couts"));
  // The starting view is worked out once; later lists respect what the user has chosen.
  if (!vue_)
    vue_ = vueInitiale(articles, article_);
  // These three views need the right to manage stock. If it is missing or was withdrawn while one
  // was open, the movements take their place. This must come before the chips, which mark the
  // active view, and before _majVue.
  if (!gerer_ &&
      (*vue_ == VueStock::pieces || *vue_ == VueStock::parametrage || *vue_ == VueStock::fournisseurs))
    vue_ = VueStock::mouvements;
  note_->setVisible(ModeBureau::de(this));
  valeur_->setVisible(couts_);
  valeur_->definir(articles);
  boutons_->setVisible(gerer_);
  _majPuces();
  // The article views already built follow the new list.
  for (auto& [v, w] : vuesConstruites_)
    if (auto* a = qobject_cast<stock::_Articles*>(w.data())) {
      // Every article view built so far is refilled, including hidden ones, so coming back to it
      // shows current figures. A view already destroyed is skipped, as qobject_cast of a null
      // pointer gives null.
      QList<ArticleStock> deLaForme;
      const QString forme = formeDe(v);
      for (const ArticleStock& x : articles)
        if (x.forme == forme)
          deLaForme << x;
      a->definir(deLaForme);
    }
  _majVue();
}

void EcranStock::_majPuces()
{
  // Deleting a chip also takes it out of its layout. The deletion is immediate, so this must not
  // be called from a chip's own signal: a click goes to _choisir, which only changes the active
  // mark.
  for (auto& [v, p] : puces_)
    delete p;
  puces_.clear();
  for (const auto& [v, libelle] : libellesVues) {
    QString texte = QString::fromUtf16(libelle);
    if (estVueArticles(v)) {
      const QString forme = formeDe(v);
      const auto n = std::count_if(articles_.begin(), articles_.end(),
                                   [&forme](const ArticleStock& a) { return a.forme == forme; });
      // These two forms lose their chip when no article has them; rolls, plates and consumables
      // keep theirs with a 0.
      if (n == 0 && (v == VueStock::auMetre || v == VueStock::encres))
        continue;
      texte += QString::number(n);
    } else if (!gerer_ && v != VueStock::mouvements) {
      // Without the right to manage, the movements are the one view left besides the articles, in
      // step with the fallback in _appliquer.
      continue;
    }
    auto* puce = new OngletEnTete(texte, v == vue_, rangeePuces_);
    puce->setObjectName(QStringLiteral("puce_") + texteVueStock(v).mid(9));
    const VueStock vue = v;
    connect(puce, &OngletEnTete::touche, this, [this, vue] { _choisir(vue); });
    // The number of chips placed so far is the position just before the stretch: the first goes to
    // 0, the second to 1. A skipped view leaves no hole.
    dansPuces_->insertWidget(static_cast<int>(puces_.size()), puce);
    puces_.emplace_back(v, puce);
  }
  _majHauteurPuces();
}

// The chip row scrolls sideways: its bar takes room only when the chips do not fit.
void EcranStock::_majHauteurPuces()
{
  if (!zonePuces_)
    return;
  // Chips needing 900 in an area of 700 overflow, so the bar's height is added: 36 + 2 + 12 + 4 =
  // 54 for chips of 36 and a bar of 12. In an area of 1000 the height is 38.
  const bool deborde = rangeePuces_->sizeHint().width() > zonePuces_->width();
  const int h = rangeePuces_->sizeHint().height() + 2 +
                (deborde ? zonePuces_->horizontalScrollBar()->sizeHint().height() + 4 : 0);
  // Setting the height resizes the area, which leads back here through eventFilter; the test ends
  // that loop once the height is right.
  if (zonePuces_->height() != h)
    zonePuces_->setFixedHeight(h);
}

bool EcranStock::eventFilter(QObject* objet, QEvent* evenement)
{
  // Put off to the next turn of the event loop, because changing the height during a resize would
  // disturb the layout being computed. With this as context, the call is dropped if the screen is
  // deleted first.
  if (objet == zonePuces_ && evenement->type() == QEvent::Resize)
    QTimer::singleShot(0, this, [this] { _majHauteurPuces(); });
  return QWidget::eventFilter(objet, evenement);
}

QList<OngletEnTete*> EcranStock::puces() const
{
  QList<OngletEnTete*> r;
  for (const auto& [v, p] : puces_)
    r << p;
  return r;
}

QWidget* EcranStock::vueCourante() const
{
  // There is no stack before the first list has been loaded.
  return vues_ ? vues_->currentWidget() : nullptr;
}

void EcranStock::_choisir(VueStock vue)
{
  vue_ = vue;
  for (auto& [v, p] : puces_)
    p->definirActif(v == vue);
  _majVue();
}

void EcranStock::_majVue()
{
  // Nothing can be shown until the body is built and a view has been settled.
  if (!vues_ || !vue_)
    return;
  const VueStock v = *vue_;
  // Points at the stored QPointer itself, so that the entry can be emptied in place. It leads into
  // vuesConstruites_ and is invalid after an insertion, which is why the building branch returns
  // without using it again.
  QPointer<QWidget>* trouvee = nullptr;
  for (auto& [cle, w] : vuesConstruites_)
    if (cle == v && w)
      trouvee = &w;
  // The document list is rebuilt whenever the document counter has grown.
  if (trouvee && v == VueStock::pieces && piecesConstruites_ != compteurPieces_) {
    // Emptying the entry at once makes the search above skip it from now on, although the widget
    // is deleted later; the fresh list gets an entry of its own.
    vues_->removeWidget(*trouvee);
    (*trouvee)->deleteLater();
    *trouvee = nullptr;
    trouvee = nullptr;
  }
  if (!trouvee) {
    QPointer<EcranStock> garde(this);
    // The captured guard belongs to the lambda object and not to the coroutine's frame. It is read
    // before the wait and not after, so the wait does not depend on the view that holds the
    // lambda.
    auto recharger = [garde]() -> QCoro::Task<> {
      if (garde)
        co_await garde->_recharger();
    };
    QWidget* w = nullptr;
    if (estVueArticles(v)) {
      auto* a = new stock::_Articles(article_, recharger, this);
      QList<ArticleStock> deLaForme;
      const QString forme = formeDe(v);
      for (const ArticleStock& x : articles_)
        if (x.forme == forme)
          deLaForme << x;
      // Filled before it has its final size; the first resize lets the view choose again between
      // table and list.
      a->definir(deLaForme);
      w = a;
    } else if (v == VueStock::mouvements) {
      w = new JournalStock(std::nullopt, this);
    } else if (v == VueStock::pieces) {
      w = new ListePieces(recharger, this);
      // Remembers the counter this list was built for, so it is reused until _facture raises it.
      piecesConstruites_ = compteurPieces_;
    } else if (v == VueStock::parametrage) {
      w = new ParametrageStock(recharger, this);
    } else {
      w = new ListeFournisseurs(this);
    }
    w->setProperty("vueStock", texteVueStock(v));
    vues_->addWidget(w);
    vuesConstruites_.emplace_back(v, w);
    vues_->setCurrentWidget(w);
    return;
  }
  vues_->setCurrentWidget(*trouvee);
}

QCoro::Task<> EcranStock::_reception()
{
  QPointer<EcranStock> garde(this);
  const bool fait = co_await receptionner(this, articles_);
  // The reload waits for the dialog's answer and is skipped when nothing was received.
  if (garde && fait)
    co_await garde->_recharger();
}

QCoro::Task<> EcranStock::_facture()
{
  QPointer<EcranStock> garde(this);
  const std::optional<bool> r = co_await lirePiece(this);
  // No value means there is nothing to follow up: neither a reload nor a rebuilt document list.
  if (!garde || !r)
    co_return;
  if (*r)
    co_await garde->_recharger();
  // The reload is a second wait during which the screen may have been closed, so the guard is
  // tested again.
  if (!garde)
    co_return;
  // Raised before any view is shown, because _majVue compares it to decide whether the document
  // list must be rebuilt. If that list is not on screen, it is rebuilt the next time it is opened.
  ++garde->compteurPieces_;
  // An answer of false brings the user to the documents. After true the current view stays, and it
  // is refreshed only if it is the document list.
  if (!*r)
    garde->_choisir(VueStock::pieces);
  else if (garde->vue_ == VueStock::pieces)
    garde->_majVue();
}

QCoro::Task<> EcranStock::_inventaire()
{
  QPointer<EcranStock> garde(this);
  Navigateur* navigateur = Navigateur::pour(this);
  if (!navigateur)
    co_return;
  // A copy goes into the lambda, so the page works on the list as it was when opened, even if the
  // screen reloads meanwhile.
  const QList<ArticleStock> articles = articles_;
  auto* page = new PageTenzal([articles](QWidget* parent) { return new EcranInventaire(articles, parent); });
  co_await navigateur->pousserEtAttendre(page);
  // The page hands back no result here, so the articles are reloaded each time it closes.
  if (garde)
    co_await garde->_recharger();
}
