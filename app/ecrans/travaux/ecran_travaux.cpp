/*
 * Shows the jobs in one of two forms, a searchable list or a board with one column per production
 * step, under a header with the mode toggle, the search field and the filter chips. EcranTravaux
 * holds the mode, the filter, two switches and a counter, and cle() turns them into a key. When
 * the key changes, _actualiserCorps replaces the loader, which fetches the data and builds a
 * ListeTravaux or a TableauProduction from it. Both views prepare the content of their cards first
 * and leave the cards to a PileCartes, which asks for heights and widgets by index. A touched card
 * goes back through a callback to _ouvrir.
 */
#include "ecrans/travaux/ecran_travaux.h"

#include "api/tenzal.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"
#include "widgets/boutons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Compared with the column names in compte(), which leaves the jobs of this column out of those in
// progress. The text must match the name received exactly.
const QString _aFacturer = QStringLiteral("À facturer");

QString _drapeau(bool b)
{
  return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A scroll area over the page background that shows its content at full width.
QScrollArea* _defilement(QWidget* parent, Qt::Orientation sens)
{
  auto* d = new QScrollArea(parent);
  d->setFrameShape(QFrame::NoFrame);
  d->setWidgetResizable(true);
  // The direction that does not scroll has its bar switched off; the horizontal area keeps its bar
  // visible at all times.
  if (sens == Qt::Vertical) {
    d->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    d->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  return d;
}

} // namespace

// --- list ---

int ListeTravaux::margeLaterale(int largeurPages)
{
  // Centres a column of largeurMax, with never less than 16 pixels on each side. The threshold
  // avoids a jump: at largeurMax + 32 the margin is 16, and at largeurMax + 33 the integer
  // division 33 / 2 gives 16 as well.
  return largeurPages > largeurMax + 32 ? (largeurPages - largeurMax) / 2 : 16;
}

ListeTravaux::ListeTravaux(const QList<TravailCarte>& travaux, bool recherche, Ouvrir ouvrir, QWidget* parent)
    : QScrollArea(parent), travaux_(travaux)
{
  setObjectName(QStringLiteral("listeTravaux"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuDefilant"));
  colonne_ = new QVBoxLayout(contenu_);
  colonne_->setSpacing(0);
  // The search flag only selects the sentence shown for an empty list. No pile is built in that
  // case, so pile_ has to be tested before use.
  if (travaux.isEmpty()) {
    vide_ = new Vide(recherche ? QStringLiteral("Aucun travail ne correspond.")
                               : QStringLiteral("Aucun travail dans cette vue."),
                     Icone::RechercheBarree, contenu_);
    vide_->setObjectName(QStringLiteral("videTravaux"));
    colonne_->addWidget(vide_);
  } else {
    // Filled before the pile exists, because its height function reads contenus_ by index. From
    // here on travaux_ and contenus_ must keep the same size and order.
    contenus_.reserve(static_cast<std::size_t>(travaux.size()));
    for (const TravailCarte& t : travaux)
      contenus_.push_back(CarteTravail::contenuDe(t, ModeCarte::liste));
    pile_ = new PileCartes(
        12, static_cast<int>(travaux.size()),
        [this](int i, int largeur) { return CarteTravail::hauteurPour(contenus_[static_cast<std::size_t>(i)], largeur); },
        [this, ouvrir](int i, QWidget* parent) -> QWidget* {
          // The id is copied into the card's callback, so a click does not read the list again.
          const qint64 id = travaux_[i].id;
          return new CarteTravail(travaux_[i], ModeCarte::liste, [ouvrir, id] {
            if (ouvrir)
              ouvrir(id);
          }, parent);
        },
        contenu_);
    pile_->setObjectName(QStringLiteral("cartesTravaux"));
    colonne_->addWidget(pile_);
  }
  colonne_->addStretch(1);
  setWidget(contenu_);
  // Gives the margins a first value from the width known now.
  _placer();
  // The margins also follow the pages' width and desktop mode, which settle after this resize.
  suivreMiseEnPage(
      this, [this] { _placer(); }, {}, true);
}

// The cast holds because the pile's builder above creates nothing but CarteTravail. An empty list
// has no pile and gives an empty result.
QList<CarteTravail*> ListeTravaux::cartes() const
{
  QList<CarteTravail*> r;
  if (pile_)
    for (QWidget* w : pile_->cartes())
      r << static_cast<CarteTravail*>(w);
  return r;
}

PileCartes* ListeTravaux::pile() const
{
  return pile_;
}

QMargins ListeTravaux::marges() const
{
  return colonne_->contentsMargins();
}

void ListeTravaux::_placer()
{
  const int cote = margeLaterale(largeurPages(this));
  // Outside desktop mode the last card gets 96 pixels under it instead of 32.
  const int bas = ModeBureau::de(this) ? 32 : 96;
  const QMargins m(cote, 16, cote, bas);
  // Setting margins starts a new layout, so it is done only on a real change; _placer runs at each
  // resize.
  if (colonne_->contentsMargins() != m)
    colonne_->setContentsMargins(m);
}

void ListeTravaux::resizeEvent(QResizeEvent* evenement)
{
  _placer();
  QScrollArea::resizeEvent(evenement);
}

// --- board ---

namespace {

// One column of the board: its heading with the count, then its compact cards.
QWidget* _colonne(const ColonneProduction& c, bool coteACote, const TableauProduction::Ouvrir& ouvrir,
                  QWidget* parent)
{
  // Only the stacked arrangement marks an empty column as pale. Side by side, an empty column
  // looks like the others.
  const bool pale = !coteACote && c.travaux.isEmpty();
  auto* cadre = new QFrame(parent);
  cadre->setObjectName(QStringLiteral("colonneProduction"));
  // Set before the frame is first styled: Qt style sheets do not look at a property again by
  // themselves when it changes later.
  cadre->setProperty("pale", pale);
  cadre->setAccessibleName(c.nom);
  // Colours and fonts of the column and its heading: the theme's rules for these names.
  auto* colonne = new QVBoxLayout(cadre);
  colonne->setContentsMargins(10, 10, 10, 10);
  colonne->setSpacing(10);

  auto* entete = new QWidget(cadre);
  entete->setObjectName(QStringLiteral("enteteColonne"));
  // Read out as one phrase, for example "Impression, 4" for a column of that name with four jobs.
  entete->setAccessibleName(c.nom + QStringLiteral(", ") + QString::number(c.travaux.size()));
  entete->setAccessibleDescription(QStringLiteral("titre"));
  auto* ligne = new QHBoxLayout(entete);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(0);
  auto* nom = new QLabel(entete);
  nom->setObjectName(QStringLiteral("nomColonne"));
  // The name comes with the data, so it is shown as it is, without being read as rich text.
  nom->setTextFormat(Qt::PlainText);
  nom->setText(c.nom + QStringLiteral("  "));
  ligne->addWidget(nom);
  auto* role = new QLabel(entete);
  role->setObjectName(QStringLiteral("roleColonne"));
  role->setTextFormat(Qt::PlainText);
  role->setText(c.role);
  // The role takes the free width, which pushes the count to the right edge.
  ligne->addWidget(role, 1, Qt::AlignBottom);
  auto* badge = new QLabel(QString::number(c.travaux.size()), entete);
  badge->setObjectName(QStringLiteral("nombreColonne"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setMinimumWidth(26);
  ligne->addWidget(badge);
  colonne->addWidget(entete);

  // The pile keeps its two functions after this call has returned, when c may no longer exist.
  // They share one copy of the jobs and one list of contents, however often the functions are
  // copied.
  auto travaux = std::make_shared<const QList<TravailCarte>>(c.travaux);
  auto contenus = std::make_shared<std::vector<CarteEtape::Contenu>>();
  contenus->reserve(static_cast<std::size_t>(c.travaux.size()));
  for (const TravailCarte& t : c.travaux)
    contenus->push_back(CarteEtape::contenuDe(t));
  // Built without a parent, because its place depends on the arrangement: inside a scroll area of
  // its own side by side, or directly in the column when stacked.
  auto* pile = new PileCartes(
      8, static_cast<int>(c.travaux.size()),
      [contenus](int i, int largeur) { return CarteEtape::hauteurPour((*contenus)[static_cast<std::size_t>(i)], largeur); },
      [travaux, ouvrir](int i, QWidget* parent) -> QWidget* {
        const qint64 id = (*travaux)[i].id;
        return new CarteEtape((*travaux)[i], [ouvrir, id] {
          if (ouvrir)
            ouvrir(id);
        }, parent);
      });
  pile->setObjectName(QStringLiteral("cartesColonne"));
  // Side by side, each column has a fixed width and scrolls on its own. Stacked, it takes the
  // height of all its cards and the whole page scrolls.
  if (coteACote) {
    cadre->setFixedWidth(TableauProduction::largeurColonne);
    cadre->setMinimumHeight(420);
    auto* defilement = _defilement(cadre, Qt::Vertical);
    defilement->setObjectName(QStringLiteral("defilementColonne"));
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuDefilant"));
    auto* dans = new QVBoxLayout(contenu);
    // Room under the last card, so that the floating button never covers it.
    dans->setContentsMargins(0, 0, 0, TableauProduction::placeSousColonne);
    // In its place before the cards come: a widget moved into another parent is styled again with
    // all it holds.
    defilement->setWidget(contenu);
    dans->addWidget(pile);
    dans->addStretch(1);
    colonne->addWidget(defilement, 1);
  } else {
    pile->setParent(cadre);
    colonne->addWidget(pile);
  }
  return cadre;
}

} // namespace

// Columns of 3, 0 and 5 jobs with 4 more in "À facturer" give 8. The constructor counts the
// columns as received, before visibles() drops the empty ones.
qint64 TableauProduction::compte(const QList<ColonneProduction>& colonnes)
{
  qint64 n = 0;
  for (const ColonneProduction& c : colonnes)
    if (c.nom != _aFacturer)
      n += c.travaux.size();
  return n;
}

QString TableauProduction::resume(qint64 compte, const QString& filtre)
{
  // The sentence for an empty board is kept for the unfiltered view. With the filter "urgents",
  // zero gives "0 travail en cours"; one is singular too, and the plural starts at two.
  if (compte == 0 && filtre == QLatin1String("tous"))
    return QStringLiteral("Aucun travail en cours.");
  return QString::number(compte) +
         (compte >= 2 ? QStringLiteral(" travaux en cours") : QStringLiteral(" travail en cours"));
}

QList<ColonneProduction> TableauProduction::visibles(const QList<ColonneProduction>& colonnes,
                                                     const QString& filtre)
{
  // Without a filter the empty steps stay, so the whole production line can be seen. With one,
  // only the steps that hold a matching job remain.
  if (filtre == QLatin1String("tous"))
    return colonnes;
  QList<ColonneProduction> r;
  for (const ColonneProduction& c : colonnes)
    if (!c.travaux.isEmpty())
      r << c;
  return r;
}

TableauProduction::TableauProduction(QList<ColonneProduction> colonnes, QString filtre, Ouvrir ouvrir,
                                     QWidget* parent)
    : QWidget(parent), filtre_(std::move(filtre)), ouvrir_(std::move(ouvrir))
{
  setObjectName(QStringLiteral("tableauProduction"));
  compte_ = compte(colonnes);
  visibles_ = visibles(colonnes, filtre_);
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  // The board has not been laid out yet, so its parent's width is the better guess. If it proves
  // wrong, resizeEvent builds the other arrangement.
  coteACote_ = (parent ? parent->width() : width()) >= largeurCote;
  _construire();
}

QString TableauProduction::texteResume() const
{
  return resume_ ? resume_->text() : QString();
}

QList<QWidget*> TableauProduction::colonnes() const
{
  return colonnes_;
}

// Builds everything below vue_ for the current arrangement. It runs again when the width crosses
// the threshold, so whatever it sets must be reset here too; the scroll positions are lost with
// the old view.
void TableauProduction::_construire()
{
  if (vue_) {
    layout()->removeWidget(vue_);
    // Hidden at once, since deleteLater leaves the old view alive until control returns to the
    // event loop and it would otherwise show behind the new one.
    vue_->hide();
    vue_->deleteLater();
  }
  colonnes_.clear();
  // One of these two stays null after the build. eventFilter and the wheel handling rely on
  // horizontal_ being null when the columns are stacked.
  horizontal_ = nullptr;
  vertical_ = nullptr;
  construit_ = true;

  QString texte = resume(compte_, filtre_);
  // The hint needs at least five columns, counted after the empty ones were filtered out.
  if (coteACote_ && visibles_.size() >= 5)
    texte += QStringLiteral(" · faites défiler vers la droite pour voir toutes les étapes");

  vue_ = new QWidget(this);
  auto* colonne = new QVBoxLayout(vue_);
  resume_ = new QLabel(texte);
  resume_->setObjectName(QStringLiteral("resumeTableau"));
  resume_->setWordWrap(true);
  definirRole(resume_, Role::secondaire);
  if (coteACote_) {
    colonne->setContentsMargins(16, 12, 0, 0);
    colonne->setSpacing(10);
    resume_->setParent(vue_);
    colonne->addWidget(resume_);
    horizontal_ = _defilement(vue_, Qt::Horizontal);
    horizontal_->setObjectName(QStringLiteral("defilementEtapes"));
    auto* rangee = new QWidget;
    rangee->setObjectName(QStringLiteral("contenuDefilant"));
    auto* dans = new QHBoxLayout(rangee);
    dans->setContentsMargins(0, 0, 16, 12);
    dans->setSpacing(12);
    horizontal_->setWidget(rangee); // before the columns, which are then styled once
    for (const ColonneProduction& c : std::as_const(visibles_)) {
      QWidget* w = _colonne(c, true, ouvrir_, rangee);
      dans->addWidget(w);
      colonnes_ << w;
    }
    dans->addStretch(1);
    // Wheel events reach a scroll area through its viewport, so the filter goes there and not on
    // the area.
    horizontal_->viewport()->installEventFilter(this);
    colonne->addWidget(horizontal_, 1);
  } else {
    colonne->setContentsMargins(0, 0, 0, 0);
    vertical_ = _defilement(vue_, Qt::Vertical);
    vertical_->setObjectName(QStringLiteral("defilementTableau"));
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuDefilant"));
    auto* dans = new QVBoxLayout(contenu);
    dans->setContentsMargins(16, 12, 16, 96); // room for the floating button
    dans->setSpacing(0);
    vertical_->setWidget(contenu); // before the columns, which are then styled once
    resume_->setParent(contenu);
    dans->addWidget(resume_);
    dans->addSpacing(12);
    for (const ColonneProduction& c : std::as_const(visibles_)) {
      // Space goes between columns, not above the first, which already has the gap under the
      // summary.
      if (!colonnes_.isEmpty())
        dans->addSpacing(10);
      QWidget* w = _colonne(c, false, ouvrir_, contenu);
      dans->addWidget(w);
      colonnes_ << w;
    }
    dans->addStretch(1);
    colonne->addWidget(vertical_, 1);
  }
  layout()->addWidget(vue_);
}

void TableauProduction::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  const bool cote = width() >= largeurCote;
  // Only crossing largeurCote rebuilds the board. Other changes of width are left to the layouts,
  // which keeps the cards and the scroll positions.
  if (cote != coteACote_) {
    coteACote_ = cote;
    _construire();
  }
}

// Turns a vertical wheel movement into a horizontal one. It returns false when there is nothing to
// convert, and the event then follows its normal course.
bool TableauProduction::_faireDefilerEtapes(QWheelEvent* e)
{
  if (!horizontal_ || !horizontal_->isVisible())
    return false;
  const QPoint angle = e->angleDelta();
  const QPoint pixels = e->pixelDelta();
  // Devices that report pixels are read in pixels, the others in wheel angle. A movement with a
  // horizontal part is left to the scroll area, which handles it itself.
  const bool horizontal = pixels.isNull() ? angle.x() != 0 : pixels.x() != 0;
  if (horizontal)
    return false;
  // Turning down gives a negative value, so it is subtracted: from 300, a step of -120 leads to
  // 420. From 50, a step of +120 stops at the minimum.
  const int dy = pixels.isNull() ? angle.y() : pixels.y();
  QScrollBar* barre = horizontal_->horizontalScrollBar();
  // Down the wheel, right the board.
  barre->setValue(std::clamp(barre->value() - dy, barre->minimum(), barre->maximum()));
  // True even when the bar was already at its end: the wheel movement counts as used.
  return true;
}

bool TableauProduction::eventFilter(QObject* objet, QEvent* evenement)
{
  if (horizontal_ && objet == horizontal_->viewport() && evenement->type() == QEvent::Wheel) {
    auto* roue = static_cast<QWheelEvent*>(evenement);
    if (_faireDefilerEtapes(roue)) {
      roue->accept();
      // Returning true keeps the viewport from also handling the event, which would scroll a
      // second time.
      return true;
    }
  }
  return QWidget::eventFilter(objet, evenement);
}

// --- the tab ---

EcranTravaux::EcranTravaux(bool departSurTableau, QWidget* parent)
    : QWidget(parent), departSurTableau_(departSurTableau), parEtape_(departSurTableau)
{
  setObjectName(QStringLiteral("EcranTravaux"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);

  entete_ = new EnTeteBleu(QStringLiteral("travaux"), this);
  Session* session = services().session;
  // Without a session the bell starts at zero and is not updated afterwards.
  cloche_ = new Cloche(session ? static_cast<int>(session->nonLues()) : 0, entete_);
  cloche_->setObjectName(QStringLiteral("cloche"));
  connect(cloche_, &Cloche::clicked, this, [this] {
    navigation().choisir(Onglet::alertes);
  });
  if (session)
    connect(session, &Session::change, this, [this, session] {
      cloche_->definirNombre(static_cast<int>(session->nonLues()));
    });
  auto* actualiser = boutonActualiser(entete_);
  connect(actualiser, &QToolButton::clicked, this, [this] {
    // At most one of the two loaders is non-null, depending on the mode. This refresh reloads
    // inside the existing loader, whereas _relancer replaces the loader.
    if (auto* l = chargeurListe())
      static_cast<void>(l->recharger());
    else if (auto* b = chargeurTableau())
      static_cast<void>(b->recharger());
  });
  entete_->ajouterAction(actualiser);
  entete_->ajouterAction(cloche_);

  // The mode toggle.
  auto* modes = new QWidget(entete_);
  modes->setObjectName(QStringLiteral("modes"));
  auto* dansModes = new QHBoxLayout(modes);
  dansModes->setContentsMargins(0, 0, 0, 0);
  dansModes->setSpacing(0);
  const auto mode = [modes, dansModes](const QString& nom, const QString& libelle) {
    auto* b = new QPushButton(libelle, modes);
    b->setObjectName(nom);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height stays the same with focus: 38 + 2 x 1 pixels of border normally, 36 + 2 x 2 with
    // the thicker one, 40 both times.
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: white; border: 1px solid white; padding: 0px; "
        "min-height: 38px; max-height: 38px; font-weight: 500; }"
        "QPushButton:checked { background: white; color: #14729a; font-weight: 700; }"
        "QPushButton:focus { border: 2px solid white; min-height: 36px; max-height: 36px; }"));
    dansModes->addWidget(b, 1);
    return b;
  };
  modeEtape_ = mode(QStringLiteral("modeEtape"), QStringLiteral("par étape"));
  modeListe_ = mode(QStringLiteral("modeListe"), QStringLiteral("liste"));
  // A click on a checkable button flips it by itself. _definirMode sets both buttons again from
  // parEtape_, so pressing the active mode leaves it checked.
  connect(modeEtape_, &QPushButton::clicked, this, [this] { _definirMode(true); });
  connect(modeListe_, &QPushButton::clicked, this, [this] { _definirMode(false); });
  entete_->ajouterLigne(modes);

  // The search field.
  ligneRecherche_ = new QWidget(entete_);
  auto* dansRecherche = new QHBoxLayout(ligneRecherche_);
  dansRecherche->setContentsMargins(0, 0, 0, 0);
  recherche_ = new QLineEdit(ligneRecherche_);
  recherche_->setObjectName(QStringLiteral("rechercheTravaux"));
  recherche_->setPlaceholderText(QStringLiteral("Référence, titre ou client"));
  recherche_->setAccessibleName(QStringLiteral("Référence, titre ou client"));
  recherche_->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 9px 8px; } "
                                           "QLineEdit:focus { border: none; padding: 9px 8px; }"));
  recherche_->addAction(qicone(Icone::Recherche, QColor::fromRgba(couleurs::texteSecondaire), 20),
                        QLineEdit::LeadingPosition);
  auto* effacer = recherche_->addAction(qicone(Icone::Fermer, QColor::fromRgba(couleurs::texteSecondaire), 20),
                                        QLineEdit::TrailingPosition);
  effacer->setObjectName(QStringLiteral("effacerRecherche"));
  effacer->setToolTip(QStringLiteral("Effacer"));
  effacer->setText(QStringLiteral("Effacer"));
  // The field starts empty and textChanged has not fired yet, so the cross is hidden by hand.
  effacer->setVisible(false);
  connect(effacer, &QAction::triggered, this, [this] {
    recherche_->clear();
    // clear() has just restarted the timer through textChanged. It is stopped after that, not
    // before, so that clearing the field reloads once, at once.
    minuterie_.stop();
    _relancer();
  });
  connect(recherche_, &QLineEdit::textChanged, this, [this, effacer](const QString& texte) {
    effacer->setVisible(!texte.isEmpty());
    // Each keystroke starts the wait again, so a word typed without a pause leads to one request
    // and not one per letter.
    minuterie_.start();
  });
  dansRecherche->addWidget(recherche_);
  entete_->ajouterLigne(ligneRecherche_);
  minuterie_.setSingleShot(true);
  minuterie_.setInterval(attenteRecherche);
  connect(&minuterie_, &QTimer::timeout, this, &EcranTravaux::_relancer);

  // The filter chips.
  defilementPuces_ = new QScrollArea(entete_);
  defilementPuces_->setObjectName(QStringLiteral("pucesTravaux"));
  defilementPuces_->setFrameShape(QFrame::NoFrame);
  defilementPuces_->setWidgetResizable(true);
  // The row of chips can be wider than the window; it still scrolls, but shows no bar in the
  // header.
  defilementPuces_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilementPuces_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilementPuces_->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  rangeePuces_ = new QWidget;
  dansPuces_ = new QHBoxLayout(rangeePuces_);
  dansPuces_->setContentsMargins(0, 0, 0, 0);
  dansPuces_->setSpacing(8);
  defilementPuces_->setWidget(rangeePuces_);
  entete_->ajouterLigne(defilementPuces_);
  racine->addWidget(entete_);

  corps_ = new QVBoxLayout;
  corps_->setContentsMargins(0, 0, 0, 0);
  racine->addLayout(corps_, 1);

  // Pulling the list down, on the desktop.
  definirRechargement(this, [this] {
    if (TableauProduction* t = tableau(); t && t->coteACote())
      return; // the side-by-side board has no pull-to-refresh
    if (auto* l = chargeurListe())
      static_cast<void>(l->recharger());
    else if (auto* b = chargeurTableau())
      static_cast<void>(b->recharger());
  });

  // A change announced by the application goes through _relancer, so the current mode, filter and
  // search text are kept.
  connect(&actualisation(), &Actualisation::notifie, this, &EcranTravaux::_relancer);
  _actualiserEnTete();
  _actualiserCorps();
  // The header is drawn first without machine chips; they are added when the answer comes, without
  // holding up the jobs.
  static_cast<void>(_chargerMachines());
}

EcranTravaux::~EcranTravaux()
{
  minuterie_.stop();
}

// Identifies what the body shows, as in "etapes/3/urgents" or "liste/3/tous/true/false". The
// search text is not part of it, so a new search has to step compteur_ to be seen. The board's key
// leaves out the two switches because they do not apply to it.
QString EcranTravaux::cle() const
{
  if (parEtape_)
    return QStringLiteral("etapes/%1/%2").arg(compteur_).arg(filtre_);
  return QStringLiteral("liste/%1/%2/%3/%4").arg(compteur_).arg(filtre_, _drapeau(mesTravaux_), _drapeau(tousAussi_));
}

Chargeur<QList<TravailCarte>>* EcranTravaux::chargeurListe() const
{
  // parEtape_ stands for the real type of the loader, and the cast relies on it. After a change of
  // mode, _actualiserCorps must run before anything calls this method or the next one.
  return parEtape_ ? nullptr : static_cast<Chargeur<QList<TravailCarte>>*>(chargeur_.data());
}

Chargeur<QList<ColonneProduction>>* EcranTravaux::chargeurTableau() const
{
  return parEtape_ ? static_cast<Chargeur<QList<ColonneProduction>>*>(chargeur_.data()) : nullptr;
}

ListeTravaux* EcranTravaux::liste() const
{
  // Null while the loader has no view yet, and also when its view is the board or something other
  // than a list.
  return chargeur_ ? qobject_cast<ListeTravaux*>(chargeur_->vue()) : nullptr;
}

TableauProduction* EcranTravaux::tableau() const
{
  return chargeur_ ? qobject_cast<TableauProduction*>(chargeur_->vue()) : nullptr;
}

QList<OngletEnTete*> EcranTravaux::puces() const
{
  return puces_;
}

void EcranTravaux::rechercher()
{
  // The search field is hidden in board mode, so the list comes first. The focus is set on the
  // next turn of the event loop, once the field has become visible.
  _definirMode(false);
  QPointer<QLineEdit> champ(recherche_);
  QTimer::singleShot(0, this, [champ] {
    if (champ)
      champ->setFocus(Qt::OtherFocusReason);
  });
}

void EcranTravaux::afficherParEtape(const QString& filtre)
{
  parEtape_ = true;
  filtre_ = filtre;
  // The step makes the board load again even when this filter was already the one shown.
  ++compteur_;
  _actualiserEnTete();
  _actualiserCorps();
}

void EcranTravaux::_relancer()
{
  // A new number gives a new key, which forces a new loader and a new request although the mode
  // and the filter are unchanged.
  ++compteur_;
  _actualiserCorps();
}

void EcranTravaux::_choisirFiltre(const QString& code)
{
  filtre_ = code;
  ++compteur_;
  _actualiserEnTete();
  _actualiserCorps();
}

void EcranTravaux::_definirMode(bool parEtape)
{
  // The counter is not stepped here: pressing the mode already shown gives the same key, and the
  // body is kept. A real change of mode alters the start of the key, which is enough to load.
  parEtape_ = parEtape;
  _actualiserEnTete();
  _actualiserCorps();
}

void EcranTravaux::_basculerMesTravaux()
{
  // The switch keeps its value while the board is shown and applies again when the list comes
  // back.
  mesTravaux_ = !mesTravaux_;
  ++compteur_;
  _actualiserEnTete();
  _actualiserCorps();
}

void EcranTravaux::_basculerTousAussi()
{
  tousAussi_ = !tousAussi_;
  ++compteur_;
  _actualiserEnTete();
  _actualiserCorps();
}

QCoro::Task<void> EcranTravaux::_chargerMachines()
{
  Tenzal* tenzal = services().tenzal;
  // Without the service the chips stay as the constructor drew them.
  if (!tenzal)
    co_return;
  QPointer<EcranTravaux> garde(this);
  try {
    QList<Machine> machines = co_await tenzal->machinesActives();
    // The screen may have been closed during the request, so it is tested before its members are
    // touched.
    if (!garde)
      co_return;
    machines_ = std::move(machines);
    _actualiserEnTete();
  } catch (...) {
    // No machine chip.
  }
}

void EcranTravaux::_actualiserEnTete()
{
  modeEtape_->setChecked(parEtape_);
  modeListe_->setChecked(!parEtape_);
  ligneRecherche_->setVisible(!parEtape_);

  // The same chips as shown: only their states change, and the focus stays where it is.
  QStringList structure{parEtape_ ? QStringLiteral("etapes") : QStringLiteral("liste")};
  // The mode and the machines decide which chips exist and what they say: "urgents" reads "urgents
  // et retards" on the board. Any difference here leads to a full rebuild below.
  for (const Machine& m : std::as_const(machines_))
    structure << m.code + u'/' + m.nom_court;
  if (structure == structurePuces_) {
    for (OngletEnTete* p : std::as_const(puces_)) {
      const QString nom = p->objectName();
      if (nom == QLatin1String("mesTravaux"))
        p->definirActif(mesTravaux_);
      else if (nom == QLatin1String("tousAussi"))
        p->definirActif(tousAussi_);
      else
        p->definirActif(nom.mid(7) == filtre_);
    }
    return;
  }
  structurePuces_ = structure;
  for (OngletEnTete* p : std::as_const(puces_)) {
    dansPuces_->removeWidget(p);
    p->hide();
    p->deleteLater();
  }
  puces_.clear();
  // The chips have left the layout by now. What remains is the stretch of the previous build,
  // which would otherwise pile up before the new chips.
  while (QLayoutItem* item = dansPuces_->takeAt(0))
    delete item;
  const auto ajouter = [this](const QString& nom, const QString& libelle, bool actif, std::function<void()> action) {
    auto* p = new OngletEnTete(libelle, actif, rangeePuces_);
    // The update path above finds the chip's role by this name, so both places must use the same
    // names.
    p->setObjectName(nom);
    connect(p, &OngletEnTete::touche, this, std::move(action));
    dansPuces_->addWidget(p);
    puces_ << p;
  };
  const auto filtre = [this, &ajouter](const QString& code, const QString& libelle) {
    ajouter(QStringLiteral("filtre_") + code, libelle, filtre_ == code, [this, code] { _choisirFiltre(code); });
  };
  // Three fixed filters come first, then one per machine under the machine's code. A code equal to
  // a fixed one would light both chips.
  filtre(QStringLiteral("tous"), QStringLiteral("tous"));
  filtre(QStringLiteral("urgents"), parEtape_ ? QStringLiteral("urgents et retards") : QStringLiteral("urgents"));
  filtre(QStringLiteral("pose"), QStringLiteral("avec pose"));
  for (const Machine& m : std::as_const(machines_))
    filtre(m.code, m.nom_court);
  // The board gets no chip for these two switches, since its request takes only the filter.
  if (!parEtape_) {
    ajouter(QStringLiteral("mesTravaux"), QStringLiteral("mes travaux"), mesTravaux_,
            [this] { _basculerMesTravaux(); });
    ajouter(QStringLiteral("tousAussi"), QStringLiteral("clôturés aussi"), tousAussi_,
            [this] { _basculerTousAussi(); });
  }
  dansPuces_->addStretch(1);
  int hauteur = 0;
  for (OngletEnTete* p : std::as_const(puces_)) {
    p->ensurePolished(); // its size comes from the style sheet
    hauteur = std::max(hauteur, p->sizeHint().height());
  }
  // The area follows its tallest chip, with two pixels to spare: chips of 34 pixels give a height
  // of 36.
  defilementPuces_->setFixedHeight(hauteur + 2);
}

void EcranTravaux::_ouvrir(qint64 travail)
{
  static_cast<void>(ouvrirTravail(this, travail));
}

void EcranTravaux::_actualiserCorps()
{
  const QString cle = this->cle();
  // The same key keeps the loader with its view and scroll position. This lets callers ask for an
  // update without checking whether something changed.
  if (chargeur_ && cle == cleCorps_)
    return;
  cleCorps_ = cle;
  if (chargeur_) {
    corps_->removeWidget(chargeur_);
    chargeur_->hide();
    // Deletion waits for the event loop, because the change may come from a signal raised inside
    // the old view.
    chargeur_->deleteLater();
  }
  QPointer<EcranTravaux> garde(this);
  const auto ouvrir = [garde](qint64 id) {
    if (garde)
      garde->_ouvrir(id);
  };
  ChargeurBase* nouveau = nullptr;
  if (parEtape_) {
    // Copied, so that the request, its later reloads and the view all keep the filter this loader
    // was created with, whatever filtre_ becomes.
    const QString filtre = filtre_;
    nouveau = new Chargeur<QList<ColonneProduction>>(
        [filtre]() -> QCoro::Task<QList<ColonneProduction>> {
          Tenzal* tenzal = services().tenzal;
          if (!tenzal)
            throw std::logic_error("aucune façade");
          return tenzal->production(filtre);
        },
        [filtre, ouvrir](QWidget* parent, const QList<ColonneProduction>& colonnes,
                         std::function<void()>) -> QWidget* {
          return new TableauProduction(colonnes, filtre, ouvrir, parent);
        },
        this);
  } else {
    const QString filtre = filtre_;
    const bool mes = mesTravaux_;
    const bool tous = tousAussi_;
    // Unlike the filter, the search text is read when a request starts. A refresh during the
    // typing delay therefore already uses the new text.
    QPointer<QLineEdit> champ(recherche_);
    nouveau = new Chargeur<QList<TravailCarte>>(
        [filtre, mes, tous, champ]() -> QCoro::Task<QList<TravailCarte>> {
          Tenzal* tenzal = services().tenzal;
          if (!tenzal)
            throw std::logic_error("aucune façade");
          return tenzal->travaux(filtre, mes, champ ? champ->text() : QString(), tous);
        },
        [champ, ouvrir](QWidget* parent, const QList<TravailCarte>& travaux, std::function<void()>) -> QWidget* {
          // The view learns only whether a search is active, which decides the wording of an empty
          // list.
          return new ListeTravaux(travaux, champ && !champ->text().isEmpty(), ouvrir, parent);
        },
        this);
  }
  nouveau->setObjectName(parEtape_ ? QStringLiteral("chargeurTableau") : QStringLiteral("chargeurListe"));
  // The loader stored here has the type that parEtape_ announces, which chargeurListe() and
  // chargeurTableau() depend on.
  chargeur_ = nouveau;
  corps_->addWidget(nouveau);
}
