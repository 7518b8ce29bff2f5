/*
 * Shows the production dashboard: a blue header, four figures and blocks for approvals, stages,
 * urgent jobs, absences, machines and stock alerts. The loader fetches the data, has the body
 * built by _construire, and later refreshes go through _remplir, which changes the existing
 * widgets in place. Signatures kept per block tell which ones need refilling, so unchanged blocks
 * are left alone. The header lives outside the loader and is replaced as a whole when the session
 * or the layout mode changes. Blocks move between one column and two as the width crosses 900 px.
 */
#include "ecrans/production/tableau_de_bord.h"

#include "api/tenzal.h"
#include "outils/horloge.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "outils/droits.h"
#include "socle/mise_en_page.h"
#include "ecrans/production/blocs_tableau.h"
#include "ecrans/production/chargement.h"
#include "outils/format.h"
#include "outils/horloge.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns a copy of the logged-in user, or nothing without a session or a user. Callers treat
// nothing as having no rights.
std::optional<Moi> moiCourant()
{
  const Session* s = services().session;
  if (s && s->moi())
    return *s->moi();
  return std::nullopt;
}

} // namespace

namespace tableau {

// The order is a contract: _toucherTuile acts on the index and _Indicateurs::definir matches tiles
// by position. Four tiles come back whatever the data, so a tile added or moved here must be
// followed there.
std::vector<TuileIndicateur> tuiles(const TableauDeBord& t, bool direction)
{
  const Indicateurs& i = t.indicateurs;
  std::vector<TuileIndicateur> r;
  r.push_back({QStringLiteral("Travaux en cours"), i.en_cours,
               i.devis_en_attente >= 1
                   ? QStringLiteral("dont %1 devis en attente du client").arg(i.devis_en_attente)
                   : QStringLiteral("de la demande à la livraison"),
               _Ton::normal});
  r.push_back({QStringLiteral("● En retard"), i.en_retard, QStringLiteral("livraison dépassée"),
               i.en_retard >= 1 ? _Ton::danger : _Ton::normal});
  // Zero counts are left out, and the plural starts at 2: one launch and three briefs give "1
  // lancement · 3 briefs".
  QStringList parts;
  if (i.lancements_a_approuver != 0)
    parts << QStringLiteral("%1 %2").arg(i.lancements_a_approuver).arg(
        i.lancements_a_approuver >= 2 ? QStringLiteral("lancements") : QStringLiteral("lancement"));
  if (i.briefs_a_approuver != 0)
    parts << QStringLiteral("%1 %2").arg(i.briefs_a_approuver).arg(i.briefs_a_approuver >= 2 ? QStringLiteral("briefs")
                                                                                           : QStringLiteral("brief"));
  // The accent tone is kept for management users with something to approve; others see the same
  // count in the normal tone.
  r.push_back({direction ? QStringLiteral("À approuver par vous") : QStringLiteral("À approuver (direction)"),
               i.a_approuver, parts.isEmpty() ? QStringLiteral("rien en attente") : parts.join(QStringLiteral(" · ")),
               direction && i.a_approuver >= 1 ? _Ton::accent : _Ton::normal});
  // The amount needs the right to see it, a value and more than zero. The order of the tests
  // matters, since the optional is read only after it is known to hold a value.
  r.push_back({QStringLiteral("À facturer"), i.a_facturer,
               t.avecMontants && t.a_facturer_ht && *t.a_facturer_ht > 0
                   ? Format::montant(t.a_facturer_ht) + QStringLiteral(" de devis validés")
                   : QStringLiteral("livrés ou posés"),
               _Ton::normal});
  return r;
}

// The role is left out when it equals the first name, whatever the case, so an account named after
// its role does not show it twice. The date is written in French whatever the system's language.
QString ligneUtilisateur(const Moi& moi, const QDate& jour)
{
  QString r = moi.prenom;
  if (moi.prenom.compare(moi.roleNom, Qt::CaseInsensitive) != 0)
    r += QStringLiteral(" — ") + moi.roleNom.toLower();
  return r + QStringLiteral(" · ") + QLocale(QLocale::French).toString(jour, QStringLiteral("dddd d MMMM"));
}

} // namespace tableau

// --- tiles ---

namespace {
struct Couleurs {
  QColor fond, bord, valeur, libelle;
};
// The switch has no default, so the compiler can warn when a new tone is not handled. The normal
// colours after it also serve as the fallback.
Couleurs couleursDe(_Ton ton)
{
  switch (ton) {
  case _Ton::danger: return {Qt::white, QColor(0xD3E4EC), QColor(0xB42318), QColor(0xB42318)};
  case _Ton::accent: return {QColor(0xE6F3F9), QColor(0x14729A), QColor(0x14729A), QColor(0x14729A)};
  case _Ton::normal: break;
  }
  return {Qt::white, QColor(0xD3E4EC), QColor(0x14729A), QColor(0x4D6B78)};
}
} // namespace

_Indicateur::_Indicateur(const TuileIndicateur& t, QWidget* parent) : QAbstractButton(parent), tuile_(t)
{
  setObjectName(QStringLiteral("indicateur"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The tile paints itself, so the text and the accessible name are not drawn from here; they
  // describe the button to assistive tools.
  setText(t.libelle);
  setAccessibleName(QStringLiteral("%1 : %2, %3").arg(t.libelle).arg(t.valeur).arg(t.sousTitre));
  setMinimumHeight(128);
  // Ignoring the width hint lets the grid's stretches alone decide the width, so a long label
  // cannot widen its column.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// An equal tile returns early, so a refresh without changes causes no repaint. The text and
// accessible name have to follow the tile, or assistive tools would read the old figure.
void _Indicateur::definir(const TuileIndicateur& t)
{
  if (t == tuile_)
    return;
  tuile_ = t;
  setText(t.libelle);
  setAccessibleName(QStringLiteral("%1 : %2, %3").arg(t.libelle).arg(t.valeur).arg(t.sousTitre));
  update();
}

QSize _Indicateur::sizeHint() const
{
  return {160, 128};
}

QSize _Indicateur::minimumSizeHint() const
{
  return {80, 128};
}

void _Indicateur::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Couleurs c = couleursDe(tuile_.ton);
  // A thicker border is the only sign of keyboard focus on the tile.
  p.setPen(QPen(c.bord, hasFocus() ? 2 : 1));
  p.setBrush(c.fond);
  // The half pixel inset puts the 1 px border on pixel centres, which keeps it sharp and inside
  // the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  const QRect zone = rect().adjusted(16, 14, -16, -14);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  p.setFont(f);
  p.setPen(c.libelle);
  // The label stays on one line and is cut with an ellipsis, because the figure begins just 22 px
  // below its top.
  p.drawText(zone, Qt::AlignLeft | Qt::AlignTop, QFontMetrics(f).elidedText(tuile_.libelle, Qt::ElideRight, zone.width()));
  QFont v = font();
  v.setPixelSize(38);
  v.setWeight(QFont::Light);
  p.setFont(v);
  p.setPen(c.valeur);
  p.drawText(zone.adjusted(0, 22, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(tuile_.valeur));
  QFont s = font();
  s.setPixelSize(12);
  p.setFont(s);
  p.setPen(QColor(0x4D6B78));
  // Anchored at the bottom, so a subtitle that wraps grows upwards towards the figure.
  p.drawText(zone, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, tuile_.sousTitre);
}

// The number of tiles is fixed here; later calls to definir only change their contents. They start
// two per row until the first resize gives a real width.
_Indicateurs::_Indicateurs(const std::vector<TuileIndicateur>& tuiles, QWidget* parent)
    : QWidget(parent), grille_(new QGridLayout(this))
{
  setObjectName(QStringLiteral("indicateurs"));
  grille_->setContentsMargins(0, 0, 0, 0);
  grille_->setSpacing(12);
  for (const TuileIndicateur& t : tuiles)
    tuiles_ << new _Indicateur(t, this);
  _disposer(2);
}

// Matches by position and stops at the shorter of the two lists, so tiles are neither added nor
// removed.
void _Indicateurs::definir(const std::vector<TuileIndicateur>& tuiles)
{
  for (std::size_t i = 0; i < tuiles.size() && i < std::size_t(tuiles_.size()); ++i)
    tuiles_[qsizetype(i)]->definir(tuiles[i]);
}

// Called on each resize, so it returns at once unless the number per row changes.
void _Indicateurs::_disposer(int parLigne)
{
  if (parLigne == parLigne_)
    return;
  parLigne_ = parLigne;
  for (_Indicateur* t : tuiles_)
    grille_->removeWidget(t);
  // Clears all four possible columns first: going from 4 to 2 per row, columns 2 and 3 would
  // otherwise keep their stretch and hold half the width empty. The 4 must cover the largest
  // number per row in use.
  for (int c = 0; c < 4; ++c)
    grille_->setColumnStretch(c, 0);
  // The tile at index 3 goes to row 1, column 1 with two per row, and to row 0, column 3 with
  // four.
  for (int i = 0; i < tuiles_.size(); ++i)
    grille_->addWidget(tuiles_[i], i / parLigne, i % parLigne);
  for (int c = 0; c < parLigne; ++c)
    grille_->setColumnStretch(c, 1);
}

void _Indicateurs::resizeEvent(QResizeEvent* e)
{
  _disposer(e->size().width() >= 720 ? 4 : 2);
  QWidget::resizeEvent(e);
}

// --- screen ---

QCoro::Task<_DonneesTableau> EcranTableauDeBord::_charger()
{
  Tenzal* tenzal = services().tenzal;
  const std::optional<Moi> moi = moiCourant();
  // QCoro tasks start when they are created, so this request is already under way when the second
  // one is made, and the two are then awaited together.
  QCoro::Task<TableauDeBord> tableau = tenzal->tableauDeBord();
  std::optional<QCoro::Task<Taches>> taches;
  // Only management users ask for the tasks. For others the optional stays empty, and so does
  // aApprouver, which _remplir reads as hiding the approvals block.
  if (moi && moi->est_direction)
    taches.emplace(tenzal->taches());
  auto [t, aFaire] = co_await production::attendreEnsemble(std::move(tableau), std::move(taches));
  _DonneesTableau r{std::move(t), std::nullopt};
  if (aFaire)
    r.aApprouver = std::move(aFaire->a_faire);
  co_return r;
}

EcranTableauDeBord::EcranTableauDeBord(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranTableauDeBord"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  _construireEnTete();
  // The load captures nothing, so it does not depend on the screen while it runs. The second
  // callback ignores its data argument because _construire ends with _remplir, which reads the
  // data from the loader's state.
  chargeur_ = new Chargeur<_DonneesTableau>(
      [] { return EcranTableauDeBord::_charger(); },
      [this](QWidget* p, const _DonneesTableau&, std::function<void()>) { return _construire(p); }, this,
      [this](QWidget*, const _DonneesTableau&) {
        _remplir();
        return true;
      });
  colonne->addWidget(chargeur_, 1);
  // The returned task is dropped on purpose: the coroutine has already started and carries on by
  // itself.
  connect(&actualisation(), &Actualisation::notifie, this, [this] { static_cast<void>(_actualiser()); });
  // The header shows the user's name, the unread count and buttons that depend on rights, all read
  // from the session when it is built, so a session change needs a new header.
  if (Session* s = services().session)
    connect(s, &Session::change, this, [this] { _construireEnTete(); });
  definirRechargement(this, [this] { static_cast<void>(_actualiser()); });
  suivreMiseEnPage(this, [this] {
    // Compares with the mode the header was built for, so a layout notice without a change of mode
    // costs nothing.
    if (bureau_ != estEnModeBureau(this))
      _construireEnTete();
  });
}

QCoro::Task<> EcranTableauDeBord::_actualiser()
{
  co_await chargeur_->recharger();
}

void EcranTableauDeBord::showEvent(QShowEvent* e)
{
  QWidget::showEvent(e);
  // The constructor built the header before the screen was shown, so the mode is checked again now
  // and the header rebuilt if it differs.
  if (bureau_ != estEnModeBureau(this))
    _construireEnTete();
}

// Builds a complete new header and swaps it for the old one, rather than adding and removing
// single buttons. In desktop mode the export, measurement bank and administration buttons are left
// out; without a user, those that depend on rights are missing too.
void EcranTableauDeBord::_construireEnTete()
{
  const bool bureau = estEnModeBureau(this);
  // Remembered for the comparisons in showEvent and in the layout follower.
  bureau_ = bureau;
  auto* nouvelle = new EnTeteBleu(QStringLiteral("tableau de bord"), this);
  nouvelle->setObjectName(QStringLiteral("enteteTableau"));
  const std::optional<Moi> moi = moiCourant();
  if (moi && peutVoirMarges(*moi)) {
    auto* b = boutonEnTete(Icone::Colonnes, QStringLiteral("Rapport des marges"), QStringLiteral("actionMarges"), nouvelle);
    connect(b, &QToolButton::clicked, this, [this] { ouvrirRapportMarges(this); });
    nouvelle->ajouterAction(b);
  }
  if (moi && peutPreparerFacturation(*moi) && !bureau) {
    auto* b = boutonEnTete(Icone::Recu, QStringLiteral("Export pour la facturation"), QStringLiteral("actionExport"),
                           nouvelle);
    connect(b, &QToolButton::clicked, this, [this] { ouvrirOnglet(this, Onglet::export_); });
    nouvelle->ajouterAction(b);
  }
  if (!bureau) {
    auto* b = boutonEnTete(Icone::Plan, QStringLiteral("Banques de mesures"), QStringLiteral("actionBanques"), nouvelle);
    auto* menu = new QMenu(b);
    menu->addAction(QStringLiteral("Banque de véhicules"), this,
                    [this] { ouvrirOnglet(this, Onglet::vehicules); });
    menu->addAction(QStringLiteral("Banque des magasins"), this,
                    [this] { ouvrirOnglet(this, Onglet::magasins); });
    b->setMenu(menu);
    // The button has no action of its own, so a plain press opens the menu.
    b->setPopupMode(QToolButton::InstantPopup);
    nouvelle->ajouterAction(b);
  }
  if (moi && moi->est_direction && !bureau) {
    auto* b = boutonEnTete(Icone::Bouclier, QStringLiteral("Administration"), QStringLiteral("actionAdministration"),
                           nouvelle);
    connect(b, &QToolButton::clicked, this, [this] { ouvrirOnglet(this, Onglet::administration); });
    nouvelle->ajouterAction(b);
  }
  const Session* s = services().session;
  // The count is read once here; it changes on screen only through a rebuild of the header.
  auto* cloche = new Cloche(s ? int(s->nonLues()) : 0, nouvelle);
  cloche->setObjectName(QStringLiteral("cloche"));
  connect(cloche, &QAbstractButton::clicked, this, [this] {
    navigation().choisir(Onglet::alertes);
  });
  auto* actualiser = boutonActualiser(nouvelle);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_actualiser()); });
  nouvelle->ajouterAction(actualiser);
  nouvelle->ajouterAction(cloche);

  auto* utilisateur = new QPushButton(nouvelle);
  utilisateur->setObjectName(QStringLiteral("ligneUtilisateur"));
  utilisateur->setFlat(true);
  utilisateur->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; text-align: left; border: none; padding: 0; }"));
  if (moi)
    utilisateur->setText(tableau::ligneUtilisateur(*moi, horloge::aujourdhui()) + QStringLiteral(" ⌄"));
  connect(utilisateur, &QPushButton::clicked, this, [this] { ouvrirCompte(this); });
  nouvelle->ajouterLigne(utilisateur);
  auto* recherche = new QPushButton(QStringLiteral("Rechercher un travail, un client…"), nouvelle);
  recherche->setObjectName(QStringLiteral("barreRecherche"));
  recherche->setAccessibleName(QStringLiteral("Rechercher un travail ou un client"));
  recherche->setIcon(QIcon(pixmapIcone(Icone::Recherche, QColor(0x4D6B78), 20, devicePixelRatioF())));
  recherche->setFixedHeight(46);
  recherche->setStyleSheet(QStringLiteral(
      "QPushButton { background: white; color: #4D6B78; text-align: left; border: none; border-radius: 8px; padding: 0 12px; }"));
  connect(recherche, &QPushButton::clicked, this, [this] {
    navigation().rechercherTravail();
  });
  nouvelle->ajouterLigne(recherche);

  // The cast relies on the constructor having installed a QVBoxLayout.
  auto* colonne = static_cast<QVBoxLayout*>(layout());
  if (entete_) {
    delete colonne->replaceWidget(entete_, nouvelle); // the old item is ours to delete
    // Deletion waits for the event loop, in case the rebuild runs while a button of the old header
    // is still handling its click.
    entete_->deleteLater();
  } else {
    colonne->insertWidget(0, nouvelle);
  }
  entete_ = nouvelle;
}

// Creates the widgets empty and leaves the contents to the final _remplir, so the first display
// and each refresh share one path.
QWidget* EcranTableauDeBord::_construire(QWidget* parent)
{
  defilement_ = new QScrollArea(parent);
  defilement_->setObjectName(QStringLiteral("defilementTableau"));
  defilement_->setWidgetResizable(true);
  defilement_->setFrameShape(QFrame::NoFrame);
  // Uses the loader's width because the new scroll area has not been laid out yet.
  large_ = chargeur_->width() >= 900;

  auto* corps = new QWidget;
  corps->setObjectName(QStringLiteral("corpsTableau"));
  corps_ = new QVBoxLayout(corps);
  corps_->setSpacing(0);
  // Empty data is enough here: it yields the same four tiles, and _remplir sets their real values.
  // The widgets then stay for good, which keeps the index captured by each click handler valid.
  tuiles_ = new _Indicateurs(tableau::tuiles(TableauDeBord{}, false), corps);
  for (int i = 0; i < tuiles_->tuiles().size(); ++i)
    connect(tuiles_->tuiles()[i], &QAbstractButton::clicked, this, [this, i] { _toucherTuile(i); });
  corps_->addWidget(tuiles_);
  corps_->addSpacing(16);
  auto* zone = new QWidget(corps);
  auto* deux = new QHBoxLayout(zone);
  deux->setContentsMargins(0, 0, 0, 0);
  deux->setSpacing(16);
  // Each column ends with a stretch; _disposer inserts its blocks before it, so they stay at the
  // top.
  auto colonne = [zone, deux](const QString& nom) {
    auto* w = new QWidget(zone);
    w->setObjectName(nom);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addStretch(1); // top-aligned
    // Two equal columns when wide.
    deux->addWidget(w, 1);
    return w;
  };
  // All three columns share one row, but hidden widgets take no room in a layout, so _disposer
  // switches between two columns and one just by showing and hiding them.
  gauche_ = colonne(QStringLiteral("colonneGauche"));
  droite_ = colonne(QStringLiteral("colonneDroite"));
  unique_ = colonne(QStringLiteral("colonneUnique"));
  corps_->addWidget(zone);
  corps_->addStretch(1);

  // Blocks keep this callback and may call it late; the guarded pointer turns the call into
  // nothing once the screen is gone.
  QPointer<EcranTableauDeBord> garde(this);
  RechargerTableau recharger = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->chargeur_->recharger();
  };
  // The blocks start in the common area and get their column from _disposer. The approvals block
  // is not made here, since _remplir creates it only when there is approval data.
  etapes_ = blocParEtape({}, zone);
  urgents_ = blocUrgents({}, zone);
  absents_ = blocAbsents({}, 0, recharger, zone);
  machines_ = blocMachines({}, recharger, zone);
  alertes_ = blocAlertesStock({}, zone);
  for (Bloc* b : {etapes_, absents_, machines_, alertes_})
    b->vider(); // filled by the first data
  // A starting value that differs from an empty signature, so the first fill also runs for empty
  // lists; otherwise a block just cleared could be taken as up to date and stay blank. The urgent
  // block has no signature here and updates itself.
  signatureApprobations_ = signatureEtapes_ = signatureAbsents_ = signatureMachines_ = signatureAlertes_ =
      QStringLiteral("\n");
  defilement_->setWidget(corps);
  // Has to come last, because it needs the scroll area, the body and the blocks to exist.
  _remplir();
  return defilement_;
}

void EcranTableauDeBord::resizeEvent(QResizeEvent* e)
{
  QWidget::resizeEvent(e);
  const bool large = chargeur_->width() >= 900;
  // Only crossing the 900 px limit does any work. The refill is then cheap, as unchanged
  // signatures skip the contents and leave just margins and placement.
  if (defilement_ && large != large_) {
    large_ = large;
    _remplir(); // margins and columns
  }
}

// The index is the position in tableau::tuiles: 1 is late jobs, 2 approvals, 3 invoicing. Index 0,
// jobs in progress, takes the default and opens the unfiltered production list.
void EcranTableauDeBord::_toucherTuile(int index)
{
  const std::optional<Moi> moi = moiCourant();
  const bool direction = moi && moi->est_direction;
  switch (index) {
  case 1:
    navigation().voirProduction(QStringLiteral("urgents"));
    return;
  case 2:
    if (direction)
      navigation().choisir(Onglet::taches);
    else
      navigation().voirProduction();
    return;
  case 3:
    // Users without the invoicing right get the production list instead of the export page.
    if (moi && peutPreparerFacturation(*moi)) {
      if (estEnModeBureau(this))
        navigation().choisir(Onglet::export_);
      else
        ouvrirOnglet(this, Onglet::export_);
    } else {
      navigation().voirProduction();
    }
    return;
  default:
    navigation().voirProduction();
  }
}

// Puts each block in the column and at the rank for the current width. Running it again without a
// change of width moves nothing.
void EcranTableauDeBord::_disposer()
{
  if (!corps_)
    return;
  auto ranger = [](QWidget* colonne, std::initializer_list<Bloc*> blocs) {
    auto* v = static_cast<QVBoxLayout*>(colonne->layout());
    // Counts only the blocks that exist, so a missing approvals block leaves no gap in the ranks.
    int i = 0;
    for (Bloc* b : blocs) {
      if (!b)
        continue; // the approvals, for management users only
      // indexOf gives -1 for a block in another column, so this catches both a wrong column and a
      // wrong rank. Blocks already in place are not touched, because setParent would hide them.
      // Going wide with approvals present, the stages block moves from rank 2 of the single column
      // to rank 1 of the left one.
      if (v->indexOf(b) != i) {
        v->removeWidget(b);
        b->setParent(colonne);
        v->insertWidget(i, b);
      }
      ++i;
    }
  };
  if (large_) {
    ranger(gauche_, {approbations_, etapes_});
    ranger(droite_, {absents_, urgents_, machines_, alertes_});
  } else {
    ranger(unique_, {approbations_, absents_, etapes_, urgents_, machines_, alertes_});
  }
  gauche_->setVisible(large_);
  droite_->setVisible(large_);
  unique_->setVisible(!large_);
}

// Brings the whole body up to date with the loader's latest data: margins, figures, changed
// blocks, placement, then visibility. It is also called when the width class changes, with the
// same data.
void EcranTableauDeBord::_remplir()
{
  const auto& donnees = chargeur_->etat().donnees;
  // Returns without effect before the first data or before the body is built.
  if (!donnees || !defilement_ || !corps_)
    return;
  const TableauDeBord& t = donnees->tableau;
  const std::optional<Moi> moi = moiCourant();
  const bool direction = moi && moi->est_direction;
  // Everything is updated in place: the widgets stay, and so does the scroll position.
  const QMargins marges = large_ ? QMargins(24, 20, 24, 32) : QMargins(16, 16, 16, 96);
  // Set only when different, since new margins would trigger a fresh layout.
  if (corps_->contentsMargins() != marges)
    corps_->setContentsMargins(marges);
  tuiles_->definir(tableau::tuiles(t, direction));

  QPointer<EcranTableauDeBord> garde(this);
  RechargerTableau recharger = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->chargeur_->recharger();
  };
  // Refills a block only when its signature has changed, storing the new one first. An untouched
  // block keeps its widgets as they are, so whatever its filling depends on has to be part of the
  // signature.
  auto actualiser = [](Bloc* bloc, QString& ancienne, const QString& nouvelle, const auto& remplir) {
    if (nouvelle == ancienne)
      return;
    ancienne = nouvelle;
    bloc->vider();
    remplir();
  };
  const bool montants = moi && moi->peut(QStringLiteral("voir_montants"));
  // Created at the first approval data and then kept; if a later load brings none, it is emptied
  // and hidden rather than deleted.
  if (donnees->aApprouver && !approbations_) {
    approbations_ = blocAApprouver({}, unique_);
    approbations_->vider();
  }
  if (approbations_) {
    const QList<TravailCarte> aucune;
    const QList<TravailCarte>& aApprouver = donnees->aApprouver ? *donnees->aApprouver : aucune;
    // The right to see amounts is part of the signature, so gaining or losing it refills the block
    // even when the cards are the same: the prefix goes from "0" to "1".
    actualiser(approbations_, signatureApprobations_, QString::number(montants) + blocs::signature(aApprouver),
               [&] { remplirAApprouver(approbations_, aApprouver); });
  }
  actualiser(etapes_, signatureEtapes_, blocs::signature(t.etapes), [&] { remplirParEtape(etapes_, t.etapes); });
  actualiserUrgents(urgents_, t.prioritaires);
  // The number of leaves to approve is shown beside the absences, so it counts in the signature as
  // well.
  actualiser(absents_, signatureAbsents_, QString::number(t.conges_a_approuver) + blocs::signature(t.absents),
             [&] { remplirAbsents(absents_, t.absents, t.conges_a_approuver, recharger); });
  const bool etat = moi && moi->peut(QStringLiteral("etat_machines"));
  // The prefix carries the right over machine states, so a change of that right alone also refills
  // the block.
  actualiser(machines_, signatureMachines_, QString::number(etat) + blocs::signature(t.machines),
             [&] { remplirMachines(machines_, t.machines, recharger); });
  actualiser(alertes_, signatureAlertes_, blocs::signature(t.alertes_stock),
             [&] { remplirAlertesStock(alertes_, t.alertes_stock); });
  _disposer();
  // After the move between columns, which hides what it moves.
  for (Bloc* b : {etapes_, absents_, machines_, alertes_})
    b->setVisible(true);
  // Visibility follows the presence of the list, not its length: a management user with nothing to
  // approve still sees the block.
  if (approbations_)
    approbations_->setVisible(donnees->aApprouver.has_value());
  // The urgent block, by contrast, disappears when its list is empty.
  urgents_->setVisible(!t.prioritaires.isEmpty());
}
