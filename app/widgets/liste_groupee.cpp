/*
 * Shows a long grouped list in a scroll area while building widgets mainly for the items near the
 * view. The entries become a flat sequence of elements (head, empty text, group headers, rows, add
 * button), each with a top and a height, and their sum sets the scroll range. Row heights start as
 * estimates by kind and are corrected once a row is placed. Scrolling, resizing and new entries
 * lead to a placing pass, which picks the items in range, measures them, sets their geometry and
 * hides those that left. Row widgets are cached by id, and the ones unplaced longest are destroyed
 * past a reserve.
 */
#include "widgets/liste_groupee.h"

#include "socle/theme.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int margeBas = 32;       // below the last item
constexpr int reserveLignes = 160; // built rows kept beyond the placed ones
// Set on each row by `_ligne` and read back by `_idFocus`, which turns a focused widget into a row
// id.
const char* const proprieteId = "idLigneGroupee";

} // namespace

// An empty `ajouter` means a list without an add button; `construire` is called for each row
// built, so it must be callable. The content widget gets no layout: `_unePasse` sets each geometry
// by hand.
ListeGroupee::ListeGroupee(const OptionsListeGroupee& options, Construire construire, Ajouter ajouter,
                           QWidget* parent)
    : QScrollArea(parent), options_(options), construire_(std::move(construire)), ajouter_(std::move(ajouter))
{
  setObjectName(options_.nom);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuDefilant"));
  setWidget(contenu_);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _placer(); });
}

// The order matters: the elements give the total height, the height gives the scroll range, and
// placing reads both. Rows already built for ids that remain are used again.
void ListeGroupee::definir(const std::vector<Entree>& entrees, const QString& texteVide)
{
  entrees_ = entrees;
  texteVide_ = texteVide;
  _construireElements();
  _appliquerHauteur();
  _placer();
}

// The head becomes a child of the content, which then owns it. The event filter is what tells the
// list that the head's own layout asks for another height.
void ListeGroupee::definirTete(QWidget* tete)
{
  tete_ = tete;
  tete_->setParent(contenu_);
  tete_->installEventFilter(this);
  _construireElements();
  _appliquerHauteur();
  _placerPlusTard();
}

// Zero or less means no limit.
void ListeGroupee::definirLargeurMax(int largeur)
{
  largeurMax_ = largeur;
  largeur_ = -1; // measured again at the next pass
  _placerPlusTard();
}

// Goes over the built rows, hidden ones too. Nothing is measured here: a changed height is noticed
// when the row is next placed.
void ListeGroupee::actualiserLignes()
{
  for (auto it = lignes_.cbegin(); it != lignes_.cend(); ++it)
    preparerLigne(*it, it.key());
}

// Hides the rows at once because `deleteLater` leaves them alive until the event loop runs. The
// heights kept by kind stay, so positions can still be estimated; the rows themselves are built
// again by a later pass.
void ListeGroupee::oublierLignes()
{
  for (QWidget* l : std::as_const(lignes_)) {
    l->hide();
    l->deleteLater();
  }
  lignes_.clear();
  vuesLe_.clear();
  hauteurs_.clear();
}

// Rows of one kind share an estimated height until each is measured. Here there is a single kind,
// so one measured row stands for the others.
int ListeGroupee::genreLigne(qint64) const
{
  return 0;
}

// Called each time a row is placed, before it is measured, so content set here counts in the row's
// height.
void ListeGroupee::preparerLigne(QWidget*, qint64) {}

// --- the items and their heights ---

void ListeGroupee::_construireElements()
{
  elements_.clear();
  // At worst each entry opens its own group and takes two elements; the 3 covers the head, the
  // empty text and the add button.
  elements_.reserve(entrees_.size() * (sansEntetes_ ? 1 : 2) + 3);
  if (tete_)
    elements_.push_back({Genre::tete});
  if (entrees_.empty() && !texteVide_.isEmpty())
    elements_.push_back({Genre::vide});
  const QString* groupe = nullptr;
  for (int i = 0; i < static_cast<int>(entrees_.size()); ++i) {
    const Entree& e = entrees_[static_cast<std::size_t>(i)];
    // A header opens when the group differs from the previous entry's, so entries of a group must
    // follow each other: groups A, A, B, A give three headers.
    if (!sansEntetes_ && (!groupe || *groupe != e.groupe)) {
      groupe = &e.groupe;
      elements_.push_back({Genre::entete, 0, i});
    }
    // Widgets and heights are keyed by id, so ids must be unique in the list. The element also
    // keeps the entry's index, which is why new entries require new elements.
    elements_.push_back({Genre::ligne, e.id, i});
  }
  if (ajouter_)
    elements_.push_back({Genre::ajouter});
  _calculerPositions();
}

// Stacks the elements from the top: heights 60, 30 and 50 give tops 0, 60 and 90, and a total of
// 140 + 32 = 172. A negative cached height means not measured yet.
void ListeGroupee::_calculerPositions()
{
  int y = 0;
  for (Element& e : elements_) {
    switch (e.genre) {
    case Genre::tete:
      e.hauteur = _mesurer(tete_);
      break;
    case Genre::vide:
      if (hauteurVide_ < 0) {
        if (!vide_) {
          vide_ = new Vide(texteVide_, options_.iconeVide, contenu_);
          vide_->setObjectName(options_.nomVide);
          vide_->hide();
        }
        vide_->definirTexte(texteVide_);
        hauteurVide_ = _mesurer(vide_);
      }
      e.hauteur = hauteurVide_;
      break;
    case Genre::entete:
      e.hauteur = _hauteurEntete(entrees_[static_cast<std::size_t>(e.entree)].groupe.toLower());
      break;
    case Genre::ligne:
      e.hauteur = _hauteurLigne(e.id);
      break;
    case Genre::ajouter:
      if (hauteurAjouter_ < 0)
        hauteurAjouter_ = _mesurer(_boutonAjouter());
      e.hauteur = hauteurAjouter_;
      break;
    }
    e.y = y;
    y += e.hauteur;
  }
  hauteurTotale_ = y + margeBas;
}

// Looks for the row's own measured height, then for the last one measured of its kind. A height
// stored under another kind is ignored, since the row may have changed kind since.
int ListeGroupee::_hauteurLigne(qint64 id) const
{
  const int genre = genreLigne(id);
  if (const auto it = hauteurs_.constFind(id); it != hauteurs_.cend() && it->genre == genre)
    return it->hauteur;
  if (const auto it = hauteursGenre_.constFind(genre); it != hauteursGenre_.cend())
    return *it;
  // The first row of its kind: built and measured, to stand for the others until they are.
  auto* moi = const_cast<ListeGroupee*>(this);
  QWidget* ligne = moi->_ligne(id);
  moi->preparerLigne(ligne, id);
  const int h = _mesurer(ligne);
  moi->hauteurs_.insert(id, {genre, h});
  moi->hauteursGenre_.insert(genre, h);
  return h;
}

// Prefers the height for the items' width, falls back on the size hint, and keeps the result
// within the widget's own limits. The style is applied first because it can change fonts and
// margins.
int ListeGroupee::_mesurer(QWidget* w) const
{
  w->ensurePolished();
  const int largeur = std::max(1, _largeurItems());
  int h = w->hasHeightForWidth() ? w->heightForWidth(largeur) : -1;
  if (h < 0)
    h = w->sizeHint().height();
  return std::clamp(h, w->minimumHeight(), w->maximumHeight());
}

int ListeGroupee::_largeurItems() const
{
  const int largeur = contenu_->width();
  return largeurMax_ > 0 ? std::min(largeur, largeurMax_) : largeur;
}

// One hidden label measures the texts, and the result is kept per text. It comes from
// `_nouvelleEntete` like the placed headers, so both are styled alike.
int ListeGroupee::_hauteurEntete(const QString& texte)
{
  if (const auto it = hauteursEntete_.constFind(texte); it != hauteursEntete_.cend())
    return *it;
  if (!mesureEntete_)
    mesureEntete_ = _nouvelleEntete(QString());
  mesureEntete_->setText(texte);
  const int h = _mesurer(mesureEntete_);
  hauteursEntete_.insert(texte, h);
  return h;
}

// The scroll area resizes its content to the viewport but not below the minimum height, so that
// minimum is what makes the list scroll.
void ListeGroupee::_appliquerHauteur()
{
  if (contenu_->minimumHeight() == hauteurTotale_)
    return;
  contenu_->setMinimumHeight(hauteurTotale_);
  // Sized now, so that the scroll bar's range is the new one at once.
  contenu_->resize(viewport()->width(), std::max(hauteurTotale_, viewport()->height()));
}

// --- placing ---

qint64 ListeGroupee::_idFocus() const
{
  // Climbs from the focused widget to the direct child of the content, so focus on a button inside
  // a row still gives that row's id. As -1 stands for no row, ids must not be negative.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w->parentWidget() == contenu_) {
      const QVariant id = w->property(proprieteId);
      return id.isValid() ? id.toLongLong() : -1;
    }
  return -1;
}

void ListeGroupee::_placer()
{
  // A pass can move the scroll bar, whose signal leads back here. The nested call just asks for
  // another pass, so two passes never run inside each other.
  if (enPlacement_) {
    replacer_ = true;
    return;
  }
  enPlacement_ = true;
  int tours = 0;
  do {
    replacer_ = false;
    _unePasse();
  } while (replacer_ && ++tours < 6);
  // Six passes at most, so heights that keep changing cannot loop for ever.
  enPlacement_ = false;
  _oublierAuDela();
}

void ListeGroupee::_placerPlusTard()
{
  // Requests made before the event loop turns are merged into one placement.
  if (placementPrevu_)
    return;
  placementPrevu_ = true;
  QTimer::singleShot(0, this, [this] {
    placementPrevu_ = false;
    _placer();
  });
}

void ListeGroupee::_unePasse()
{
  const int largeur = contenu_->width();
  // Row, empty-text and add-button heights depend on the width, so they are dropped and the
  // positions computed again before anything is picked.
  if (largeur != largeur_) {
    largeur_ = largeur;
    hauteurs_.clear();
    hauteursGenre_.clear();
    hauteurVide_ = -1;
    hauteurAjouter_ = -1;
    _calculerPositions();
    _appliquerHauteur();
  }
  ++passe_;
  QScrollBar* barre = verticalScrollBar();
  const int haut = barre->value();
  const int hauteurVue = viewport()->height();
  // Half a view on each side, at least 200 pixels: a view 600 high scrolled to 1000 places the
  // items between 700 and 1900.
  const int marge = std::max(hauteurVue / 2, 200);
  const int debut = haut - marge;
  const int fin = haut + hauteurVue + marge;
  const qint64 idFocus = _idFocus();

  // The first item at the top of the view stays where it is when heights above it change.
  int ancre = -1;
  int decalage = 0;
  std::vector<std::pair<std::size_t, QWidget*>> choisis;
  bool change = false;
  int entetes = 0;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    // The anchor is the first item whose bottom is below the top of the view; `decalage` is zero
    // or negative when its top is cut off.
    if (ancre < 0 && e.y + e.hauteur > haut) {
      ancre = static_cast<int>(i);
      decalage = e.y - haut;
    }
    // The head is always placed: it holds fields that keep their focus and state.
    const bool dedans = e.genre == Genre::tete || (e.y + e.hauteur >= debut && e.y <= fin);
    // The row holding the focus stays placed even far out of range, because hiding it would take
    // its focus away.
    if (!dedans && !(e.genre == Genre::ligne && e.id == idFocus))
      continue;
    QWidget* w = nullptr;
    switch (e.genre) {
    case Genre::tete:
      w = tete_;
      break;
    case Genre::vide:
      vide_->definirTexte(texteVide_);
      w = vide_;
      break;
    case Genre::entete: {
      // Header labels are reused by their rank among the headers placed in this pass, not tied to
      // a group, so the text is set each time.
      QLabel* entete = _entete(entetes++);
      entete->setText(entrees_[static_cast<std::size_t>(e.entree)].groupe.toLower());
      w = entete;
      break;
    }
    case Genre::ligne:
      w = _ligne(e.id);
      preparerLigne(w, e.id);
      // Stamps the row with the pass number, by which `_oublierAuDela` finds the rows unplaced
      // longest.
      vuesLe_[e.id] = passe_;
      break;
    case Genre::ajouter:
      w = _boutonAjouter();
      break;
    }
    const int h = _mesurer(w);
    if (h != e.hauteur) {
      change = true;
      e.hauteur = h;
      switch (e.genre) {
      case Genre::tete:
        break;
      case Genre::vide:
        hauteurVide_ = h;
        break;
      case Genre::entete:
        hauteursEntete_.insert(entrees_[static_cast<std::size_t>(e.entree)].groupe.toLower(), h);
        break;
      case Genre::ligne: {
        const int genre = genreLigne(e.id);
        hauteurs_.insert(e.id, {genre, h});
        hauteursGenre_.insert(genre, h);
        break;
      }
      case Genre::ajouter:
        hauteurAjouter_ = h;
        break;
      }
    } else if (e.genre == Genre::ligne) {
      // Stores the height even when the estimate was right, so that a later estimate for the kind
      // no longer moves this row.
      hauteurs_.insert(e.id, {genreLigne(e.id), h});
    }
    choisis.emplace_back(i, w);
  }
  if (change) {
    _calculerPositions();
    _appliquerHauteur();
    // With the view at 500 and the anchor at 480, `decalage` is -20; if heights above grow by 30,
    // the anchor goes to 510 and the bar to 530, so the picture does not jump. At the very top the
    // bar stays at 0.
    if (ancre >= 0 && haut > 0)
      barre->setValue(elements_[static_cast<std::size_t>(ancre)].y - decalage);
    // The items were picked with the old positions, so others may now be in range.
    replacer_ = true;
  }

  QSet<QWidget*> places;
  places.reserve(static_cast<qsizetype>(choisis.size()));
  const int largeurItems = _largeurItems();
  const int gauche = (largeur - largeurItems) / 2;
  for (const auto& [i, w] : choisis) {
    const Element& e = elements_[i];
    const QRect cadre(gauche, e.y, largeurItems, e.hauteur);
    if (w->geometry() != cadre)
      w->setGeometry(cadre);
    // `isHidden` and not `!isVisible`: while the list itself is not shown, its children are not
    // visible even when they were asked to show.
    if (w->isHidden())
      w->show();
    places.insert(w);
  }
  // Hides what the previous pass placed and this one did not. The pointers are guarded because a
  // row may have been deleted in between.
  for (const QPointer<QWidget>& w : std::as_const(places_))
    if (w && !places.contains(w))
      w->hide();
  places_.clear();
  for (QWidget* w : std::as_const(places))
    places_ << w;
}

void ListeGroupee::_oublierAuDela()
{
  // A cheap first test: `places_` also counts headers and the like, so the exact count of unplaced
  // rows comes below.
  if (lignes_.size() <= reserveLignes + places_.size())
    return;
  QSet<QWidget*> places;
  for (const QPointer<QWidget>& w : std::as_const(places_))
    if (w)
      places.insert(w);
  std::vector<std::pair<quint64, qint64>> candidats; // (last placed, id)
  for (auto it = lignes_.cbegin(); it != lignes_.cend(); ++it)
    if (!places.contains(*it))
      candidats.emplace_back(vuesLe_.value(it.key()), it.key());
  const std::size_t garder = reserveLignes;
  if (candidats.size() <= garder)
    return;
  // Oldest pass first; a row built but never placed counts as 0 and goes before the others. With
  // 200 unplaced rows, 40 are destroyed.
  std::sort(candidats.begin(), candidats.end());
  const std::size_t jeter = candidats.size() - garder;
  for (std::size_t i = 0; i < jeter; ++i) {
    const qint64 id = candidats[i].second;
    QWidget* l = lignes_.take(id);
    vuesLe_.remove(id);
    hauteurs_.remove(id);
    l->hide();
    l->deleteLater();
  }
}

// --- widgets ---

QWidget* ListeGroupee::_ligne(qint64 id)
{
  // `ligne` refers to the slot inside `lignes_`, so `construire_` must not build or drop other
  // rows of this list while it runs. It must return a widget whose parent is the content, or
  // `_idFocus` would not recognise the row.
  QWidget*& ligne = lignes_[id];
  if (!ligne) {
    ligne = construire_(id, contenu_);
    ligne->setProperty(proprieteId, id);
    ligne->hide();
  }
  return ligne;
}

QLabel* ListeGroupee::_entete(int index)
{
  while (entetes_.size() <= index)
    entetes_ << _nouvelleEntete(options_.nomEntete);
  return entetes_[index];
}

QLabel* ListeGroupee::_nouvelleEntete(const QString& nom)
{
  auto* entete = new QLabel(contenu_);
  entete->setObjectName(nom);
  // Group names are shown as they are, without being read as rich text.
  entete->setTextFormat(Qt::PlainText);
  styleTitreSection(entete);
  entete->setContentsMargins(16, 16, 16, 6);
  entete->hide();
  return entete;
}

// Built at first need. The button sits in a wrapper so that its margins count in the measured
// height.
QWidget* ListeGroupee::_boutonAjouter()
{
  if (!boutonAjouter_) {
    auto* ajouter = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                                    options_.libelleAjouter);
    ajouter->setObjectName(options_.nomAjouter);
    ajouter->setCursor(Qt::PointingHandCursor);
    connect(ajouter, &QPushButton::clicked, this, [this] { ajouter_(); });
    boutonAjouter_ = new QWidget(contenu_);
    auto* dansMarge = new QHBoxLayout(boutonAjouter_);
    dansMarge->setContentsMargins(16, 16, 16, 0);
    dansMarge->addWidget(ajouter);
    boutonAjouter_->hide();
  }
  return boutonAjouter_;
}

// --- events ---

bool ListeGroupee::viewportEvent(QEvent* evenement)
{
  // A change of height alone also matters, as it changes which items are in range. The pass is put
  // off because the scroll area has not handled the resize yet.
  if (evenement->type() == QEvent::Resize)
    _placerPlusTard();
  return QScrollArea::viewportEvent(evenement);
}

bool ListeGroupee::eventFilter(QObject* objet, QEvent* evenement)
{
  const bool r = QScrollArea::eventFilter(objet, evenement);
  if (objet == tete_ && evenement->type() == QEvent::LayoutRequest)
    _placerPlusTard(); // its height is measured again
  // Only a new width counts: `_appliquerHauteur` resizes the content too, and its height changes
  // need no new measure.
  if (objet == contenu_ && evenement->type() == QEvent::Resize && contenu_->width() != largeur_) {
    // The placed items take the new width at once; their heights are measured again right after.
    for (const QPointer<QWidget>& w : std::as_const(places_))
      if (w)
        w->resize(_largeurItems(), w->height());
    _placerPlusTard();
  }
  return r;
}

// Tab and back-tab go from row to row in the list's order, building and placing the next one.
bool ListeGroupee::focusNextPrevChild(bool suivant)
{
  const qint64 id = _idFocus();
  // Stays -1 when the focus is outside the rows, or in a row whose id has left the entries; the
  // default focus order then applies.
  const int index = id >= 0 ? _indexDe(id) : -1;
  QWidget* focus = QApplication::focusWidget();
  QWidget* courante = index >= 0 ? lignes_.value(id) : nullptr;
  if (courante && focus != courante) {
    // From a button of the row: back to the row, or on past the row's other buttons.
    if (!suivant) {
      courante->setFocus(Qt::BacktabFocusReason);
      return true;
    }
    for (QWidget* w = focus->nextInFocusChain(); w != courante && courante->isAncestorOf(w);
         w = w->nextInFocusChain())
      if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
        return QScrollArea::focusNextPrevChild(suivant);
  } else if (courante && suivant) {
    // From the row itself: to its first button, when it has one.
    for (QWidget* w = courante->nextInFocusChain(); courante->isAncestorOf(w); w = w->nextInFocusChain())
      if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
        return QScrollArea::focusNextPrevChild(suivant);
  }
  if (index >= 0) {
    const int autre = index + (suivant ? 1 : -1);
    if (autre >= 0 && autre < static_cast<int>(entrees_.size())) {
      // `ligne` scrolls to the neighbour and builds it if needed; Qt's own focus chain could not
      // reach a row that does not exist yet.
      if (QWidget* w = ligne(entrees_[static_cast<std::size_t>(autre)].id)) {
        w->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    } else if (suivant && boutonAjouter_ && ajouter_) {
      // Past the last row, Tab goes to the add button. Back-tab from the first row is left to the
      // default order.
      if (auto* b = boutonAjouter_->findChild<QPushButton*>()) {
        ensureWidgetVisible(boutonAjouter_);
        b->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  }
  return QScrollArea::focusNextPrevChild(suivant);
}

// --- reading ---

int ListeGroupee::_indexDe(qint64 id) const
{
  for (std::size_t i = 0; i < entrees_.size(); ++i)
    if (entrees_[i].id == id)
      return static_cast<int>(i);
  return -1;
}

// Null for an id that is not in the list. Otherwise the view may scroll: with a view 600 high at
// 0, a row at 900 of height 50 moves the bar to 350.
QWidget* ListeGroupee::ligne(qint64 id)
{
  const auto it = std::find_if(elements_.cbegin(), elements_.cend(),
                               [id](const Element& e) { return e.genre == Genre::ligne && e.id == id; });
  if (it == elements_.cend())
    return nullptr;
  // Brought into view: the item's top, or its bottom when it is below the view.
  QScrollBar* barre = verticalScrollBar();
  const int haut = barre->value();
  if (it->y < haut)
    barre->setValue(it->y);
  else if (it->y + it->hauteur > haut + viewport()->height())
    barre->setValue(it->y + it->hauteur - viewport()->height());
  // Needed when the bar did not move and so sent no signal. During a running placement this just
  // asks for another pass.
  _placer();
  return lignes_.value(id);
}

// Builds and prepares a row for each entry, placed or not, which is costly on a long list. Rows
// beyond the reserve are destroyed after a later placement, so the pointers must not be kept.
QList<QWidget*> ListeGroupee::lignesMontrees()
{
  QList<QWidget*> r;
  r.reserve(static_cast<qsizetype>(entrees_.size()));
  for (const Entree& e : entrees_) {
    QWidget* l = _ligne(e.id);
    preparerLigne(l, e.id);
    r << l;
  }
  return r;
}

QList<qint64> ListeGroupee::idsMontres() const
{
  QList<qint64> r;
  r.reserve(static_cast<qsizetype>(entrees_.size()));
  for (const Entree& e : entrees_)
    r << e.id;
  return r;
}

// Reads the elements and not the labels, so headers out of view are included, in lower case as
// displayed.
QStringList ListeGroupee::entetes() const
{
  QStringList r;
  for (const Element& e : elements_)
    if (e.genre == Genre::entete)
      r << entrees_[static_cast<std::size_t>(e.entree)].groupe.toLower();
  return r;
}

// Empty as soon as there are entries, even if a text was given for the empty list.
QString ListeGroupee::texteVide() const
{
  return entrees_.empty() ? texteVide_ : QString();
}
