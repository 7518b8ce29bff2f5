/*
 * Shows the leave screen, as a home tab or a pushed page, with a row of chips that choose which
 * tab fills one scrolling column. A loader runs the requests, then builds the page once or
 * refreshes the one in place; both paths end in the header update and the tab fill, which read the
 * loader's last data. Changing tab needs no new load of the screen, while a change of year, a
 * saved leave, a pull on the list or a refresh notice goes back through the loader. Callbacks that
 * may outlive the screen hold a guarded pointer and do nothing once it is gone.
 */
#include "ecrans/conges/conges.h"

#include "api/tenzal.h"
#include "ecrans/conges/cartes_conge.h"
#include "ecrans/conges/formulaire_conge.h"
#include "ecrans/conges/planning_conges.h"
#include "ecrans/conges/soldes_conges.h"
#include "ecrans/conges/travaux_concernes.h"
#include "widgets/boutons.h"
#include "outils/horloge.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/texte.h"
#include "widgets/boutons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using conges::_majuscule;

// Picks the tab to open for a notification. A leave request leads to the approval tab only for a
// user who holds the right; for anyone else the same event falls through to the last line and
// opens their own leaves, as does an unknown event.
OngletConges ongletCongesPour(const QString& evenement, const std::optional<Moi>& moi)
{
  if (evenement == QLatin1String("conge_demande") && moi && moi->peut(QStringLiteral("approuver_conges")))
    return OngletConges::aApprouver;
  if (evenement == QLatin1String("absence_demain"))
    return OngletConges::absences;
  return OngletConges::mesConges;
}

namespace {

const QString _droit = QStringLiteral("approuver_conges");

// Gives a copy of the signed-in user, or none when there is no session service, so callers test
// one optional for both cases.
std::optional<Moi> _moi()
{
  const Session* s = services().session;
  return s ? s->moi() : std::nullopt;
}

QLabel* _legende(const QString& texte, QWidget* parent, const QString& nom)
{
  auto* l = new QLabel(texte, parent);
  l->setObjectName(nom);
  styleTitreSection(l);
  return l;
}

// Plain text is forced so that a text containing tags or angle brackets is shown as typed instead
// of being rendered as rich text.
TexteMultiligne* _texte(QWidget* parent, const QString& texte, const QString& nom, const QString& style = {})
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(nom);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  return l;
}

// The tab's scrolling list; pulling it down from its top (a drag or the wheel) asks a reload.
class _ListeTirable : public QScrollArea {
public:
  // Called once per completed pull; it may be left empty, and both call sites test it first.
  std::function<void()> tirer;

  // The press and release of a drag arrive at the viewport, not at the scroll area itself, hence
  // the filter on it.
  explicit _ListeTirable(QWidget* parent) : QScrollArea(parent) { viewport()->installEventFilter(this); }

protected:
  void wheelEvent(QWheelEvent* e) override
  {
    // Upward wheel movement counts only while the list is already at its top. A common mouse sends
    // 120 per notch, so three notches reach 360, ask one reload and restart the count at zero. Any
    // wheel event that is not upward, or that comes while the list is scrolled, clears the sum, so
    // separate small movements do not add up to a reload.
    if (verticalScrollBar()->value() == 0 && e->angleDelta().y() > 0) {
      cumul_ += e->angleDelta().y();
      if (cumul_ >= 3 * 120) {
        cumul_ = 0;
        if (tirer)
          tirer();
      }
    } else {
      cumul_ = 0;
    }
    QScrollArea::wheelEvent(e);
  }

  bool eventFilter(QObject* objet, QEvent* e) override
  {
    if (objet == viewport()) {
      if (e->type() == QEvent::MouseButtonPress) {
        // The start of a drag is kept only when the press happens at the top of the list.
        // Elsewhere it is cleared, so the release that follows is ignored and an ordinary drag
        // lower down cannot reload.
        depart_ = verticalScrollBar()->value() == 0
                      ? std::optional<int>(static_cast<QMouseEvent*>(e)->position().y())
                      : std::nullopt;
      } else if (e->type() == QEvent::MouseButtonRelease && depart_) {
        // Positive when the pointer moved down: a press at 40 and a release at 120 give 80, just
        // enough to reload; a release at 119 is not. The start is cleared before the callback
        // runs, so one press gives at most one reload.
        const double tire = static_cast<QMouseEvent*>(e)->position().y() - *depart_;
        depart_.reset();
        if (tire >= 80 && tirer)
          tirer();
      }
    }
    // The events are only observed, so they go on to the base class, whose own viewport handling
    // keeps working.
    return QScrollArea::eventFilter(objet, e);
  }

private:
  int cumul_ = 0;
  std::optional<double> depart_;
};

} // namespace

// --- LigneAbsence ---

QString LigneAbsence::textePeriode(const Conge& c)
{
  return _majuscule(c.periode) + QStringLiteral(" · ") + joursConge(c.jours);
}

// Builds the row from its own copy of the leave. A leave without a person still gets a row, with
// "?" for the initials and an empty name; the type is left out when missing or empty, and a
// pending leave gets other colours and a tag.
LigneAbsence::LigneAbsence(const Conge& conge, QWidget* parent) : QWidget(parent), conge_(conge)
{
  setObjectName(QStringLiteral("ligneAbsence_%1").arg(conge.id));
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(0, 4, 0, 4);
  rangee->setSpacing(12);
  const bool attente = conge.enAttente();
  auto* initiales = new QLabel(conge.personne ? conge.personne->initiales : QStringLiteral("?"), this);
  initiales->setObjectName(QStringLiteral("initialesAbsence"));
  initiales->setFixedSize(36, 36);
  initiales->setAlignment(Qt::AlignCenter);
  initiales->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 600;")
                               .arg(attente ? QStringLiteral("#FDF3D7") : theme::hex(couleurs::teinte),
                                    attente ? theme::hex(couleurs::alerte) : theme::hex(couleurs::primaire)));
  rangee->addWidget(initiales, 0, Qt::AlignTop);
  auto* colonne = new QVBoxLayout;
  colonne->setSpacing(2);
  auto* tete = new QWidget(this);
  auto* flux = new DispositionFlux(tete, 8, 4);
  auto* nom = new QLabel(conge.personne ? conge.personne->nom : QString(), tete);
  nom->setObjectName(QStringLiteral("nomAbsence"));
  nom->setStyleSheet(QStringLiteral("font-weight: 500;"));
  flux->addWidget(nom);
  if (conge.type_libelle && !conge.type_libelle->isEmpty()) {
    auto* type = new QLabel(*conge.type_libelle, tete);
    type->setObjectName(QStringLiteral("typeAbsence"));
    type->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
    flux->addWidget(type);
  }
  if (attente) {
    auto* e = new Etiquette(QStringLiteral("en attente"), TonEtiquette::alerte, tete);
    e->setObjectName(QStringLiteral("enAttenteAbsence"));
    flux->addWidget(e);
  }
  colonne->addWidget(tete);
  colonne->addWidget(_texte(this, textePeriode(conge), QStringLiteral("periodeAbsence"),
                            QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire))));
  rangee->addLayout(colonne, 1);
}

// Reads the texts back from the labels actually built, so it reflects what the row shows. Empty
// labels are skipped, such as the name of a leave without a person.
QStringList LigneAbsence::lignes() const
{
  QStringList r;
  for (const QLabel* l : findChildren<QLabel*>())
    if (!l->text().isEmpty())
      r << l->text();
  return r;
}

// --- EcranConges ---

EcranConges::EcranConges(bool integre, std::optional<OngletConges> onglet, QWidget* parent)
    : QWidget(parent), integre_(integre), ongletInitial_(onglet), annee_(horloge::aujourdhui().year())
{
  setObjectName(QStringLiteral("EcranConges"));
  // Flags this screen as the widget on which the cards run their dialogs and reloads. A reload
  // replaces the cards but not the screen, so a step under way keeps its support.
  setProperty("ancreConges", true);
  const std::optional<Moi> moi = _moi();
  // The right is read once here and decides which tabs, chips and buttons this screen offers for
  // its whole life.
  approbateur_ = moi && moi->peut(_droit);
  onglet_ = onglet.value_or(OngletConges::mesConges);
  // The comparison relies on the order of the enum: the tabs reserved for approvers come after the
  // planning. A new tab open to everyone must therefore be placed before them, or these tests must
  // change.
  if (!approbateur_ && onglet_ > OngletConges::planning)
    onglet_ = OngletConges::mesConges;
  // A notice that arrives before the loader exists is harmless: the refresh does nothing then, and
  // the first load will fetch current data anyway.
  connect(&actualisation(), &Actualisation::notifie, this, &EcranConges::actualiser);

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  // The home tab loads when it is first shown; a pushed page at once.
  if (!integre_)
    _demarrer();
}

// A tab can be shown many times; the loader's existence is the mark that loading has begun, so
// later showings start nothing.
void EcranConges::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  if (!chargeur_)
    _demarrer();
}

// Creates the loader with its three callbacks: fetch the data, build the page, refresh the page.
// Each one captures a guarded pointer rather than the screen itself, because a request can finish
// after the screen is destroyed.
void EcranConges::_demarrer()
{
  QPointer<EcranConges> garde(this);
  Chargeur<DonneesConges>::Operation operation = [garde]() -> QCoro::Task<DonneesConges> {
    if (!garde)
      throw std::runtime_error("écran fermé");
    return garde->_charger();
  };
  Chargeur<DonneesConges>::Constructeur constructeur =
      [garde](QWidget* parent, const DonneesConges& d, Chargeur<DonneesConges>::Recharger) -> QWidget* {
    return garde ? garde->_construirePage(parent, d) : new QWidget(parent);
  };
  Chargeur<DonneesConges>::MiseAJour miseAJour = [garde](QWidget* vue, const DonneesConges& d) {
    // False says the view could not be refreshed in place, either because the screen is gone or
    // because the view is not the page last built here. Otherwise the header and tab are updated
    // and the page, with its scroll area, is kept.
    if (!garde || vue != garde->page_)
      return false;
    garde->_actualiserEntete(d);
    garde->_remplirOnglet();
    return true;
  };
  chargeur_ = new Chargeur<DonneesConges>(operation, constructeur, this, miseAJour);
  chargeur_->setObjectName(QStringLiteral("chargeurConges"));
  layout()->addWidget(chargeur_);
}

EcranConges::~EcranConges() = default;

// Fetches what the tabs need for the current year. Without a service or a user it throws rather
// than returning empty data, which would look like a person with no leave.
QCoro::Task<DonneesConges> EcranConges::_charger()
{
  Tenzal* tenzal = services().tenzal;
  const std::optional<Moi> moi = _moi();
  if (!tenzal || !moi)
    throw std::runtime_error("aucun utilisateur");
  const bool approbateur = moi->peut(_droit);
  const int annee = annee_;
  // All requests leave at once; the load fails as a whole.
  QCoro::Task<SoldeConges> solde = tenzal->soldeConges(moi->id, annee);
  QCoro::Task<QList<Conge>> absences = tenzal->absences(approbateur);
  // These two requests exist only for an approver. For others the optionals stay empty and the
  // matching lists in the result too, which is consistent with their tabs not being offered.
  std::optional<QCoro::Task<QList<Conge>>> enAttente;
  std::optional<QCoro::Task<QList<SoldeConges>>> soldes;
  if (approbateur) {
    enAttente.emplace(tenzal->congesAApprouver());
    soldes.emplace(tenzal->soldesConges(annee));
  }
  DonneesConges d;
  // An exception from any of these waits leaves the function before the result is returned, so a
  // partly filled result never reaches the page.
  d.solde = co_await std::move(solde);
  d.absences = co_await std::move(absences);
  if (enAttente)
    d.enAttente = co_await std::move(*enAttente);
  if (soldes)
    d.soldes = co_await std::move(*soldes);
  co_return d;
}

// The planning is given a wider column than the other tabs, 1240 against 900; the side margin is
// derived from that and the available width, with its fraction dropped.
int EcranConges::margePour(int largeur, OngletConges onglet)
{
  const int colonne = onglet == OngletConges::planning ? 1240 : 900;
  return static_cast<int>(margeLaterale(largeur, colonne));
}

// None until a page is built, and also while that page is hidden, so a caller does not mistake the
// margin of an unseen page for the current one.
std::optional<int> EcranConges::margeActuelle() const
{
  if (!colonne_ || !page_ || !page_->isVisible())
    return std::nullopt;
  return colonne_->contentsMargins().left();
}

// Builds the header, the chips and the empty scrolling column, storing each in its member before
// the two calls at the end, which fill them through those members. Callable again: whatever
// belongs to an earlier page is reset on the way.
QWidget* EcranConges::_construirePage(QWidget* parent, const DonneesConges& d)
{
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("pageConges"));
  auto* colonne = new QVBoxLayout(page);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  entete_ = new EnTeteBleu(QStringLiteral("congés"), page);
  auto* actualiser = boutonActualiser(entete_);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(recharger()); });
  entete_->ajouterAction(actualiser);
  if (approbateur_) {
    auto* ajouter = boutonEnTete(Icone::Plus, QStringLiteral("Saisir un congé pour quelqu’un"),
                                 QStringLiteral("saisirPourQuelquun"), entete_);
    connect(ajouter, &QToolButton::clicked, this, [this] { static_cast<void>(demander()); });
    entete_->ajouterAction(ajouter);
  }
  if (!integre_) {
    auto* fermer =
        boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermerConges"), entete_);
    connect(fermer, &QToolButton::clicked, this, [this] {
      if (Route* r = routeDe(this))
        r->retour();
    });
    entete_->ajouterAction(fermer);
  }
  auto* puces = new QWidget(entete_);
  puces->setObjectName(QStringLiteral("pucesConges"));
  auto* flux = new DispositionFlux(puces, 8, 8);
  // A rebuilt page has its own chips; keeping the old entries would leave pointers to widgets of
  // the previous page.
  puces_.clear();
  std::vector<OngletConges> onglets{OngletConges::mesConges, OngletConges::absences, OngletConges::planning};
  if (approbateur_) {
    onglets.push_back(OngletConges::aApprouver);
    onglets.push_back(OngletConges::soldes);
  }
  // Indexed by the numeric value of the tab, so the names must stay in the order of the enum, with
  // one entry per tab.
  static const char* const noms[] = {"mesConges", "absences", "planning", "aApprouver", "soldes"};
  for (OngletConges o : onglets) {
    // Created without text; the header update at the end of this method writes the label and its
    // count.
    auto* puce = new OngletEnTete(QString(), o == onglet_, puces);
    puce->setObjectName(QStringLiteral("onglet_") + QLatin1String(noms[static_cast<int>(o)]));
    connect(puce, &OngletEnTete::touche, this, [this, o] { choisirOnglet(o); });
    flux->addWidget(puce);
    puces_.emplace_back(o, puce);
  }
  entete_->ajouterLigne(puces);
  puces->installEventFilter(this);
  colonne->addWidget(entete_);

  auto* liste = new _ListeTirable(page);
  liste->setObjectName(QStringLiteral("listeConges"));
  liste->setFrameShape(QFrame::NoFrame);
  liste->setWidgetResizable(true);
  liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPointer<EcranConges> garde(this);
  liste->tirer = [garde] {
    if (garde)
      garde->actualiser();
  };
  // Made without a parent because the scroll area takes ownership of it in setWidget.
  auto* interieur = new QWidget;
  interieur->setObjectName(QStringLiteral("contenuDefilant"));
  colonne_ = new QVBoxLayout(interieur);
  colonne_->setSpacing(0);
  liste->setWidget(interieur);
  defilement_ = liste;
  colonne->addWidget(liste, 1);
  page_ = page;
  // The column of this page is new and empty. Without this reset, a rebuild while the planning is
  // chosen could be taken for a planning already in place and leave the tab unfilled.
  ongletConstruit_.reset();
  _actualiserEntete(d);
  _remplirOnglet();
  return page;
}

// Writes the chip texts and marks the active one. The absences count takes approved leaves only:
// with three approved and two pending in the list it reads "absences · 3", though the tab shows
// all five.
void EcranConges::_actualiserEntete(const DonneesConges& d)
{
  qsizetype approuves = 0;
  for (const Conge& c : d.absences)
    if (c.approuve())
      ++approuves;
  for (auto& [o, puce] : puces_) {
    QString texte;
    switch (o) {
    case OngletConges::mesConges:
      texte = QStringLiteral("mes congés");
      break;
    case OngletConges::absences:
      texte = QStringLiteral("absences · ") + QString::number(approuves);
      break;
    case OngletConges::planning:
      texte = QStringLiteral("planning");
      break;
    case OngletConges::aApprouver:
      texte = QStringLiteral("à approuver · ") + QString::number(d.enAttente.size());
      break;
    case OngletConges::soldes:
      texte = QStringLiteral("soldes");
      break;
    }
    puce->setText(texte);
    puce->setAccessibleName(texte);
    puce->definirActif(o == onglet_);
  }
}

// A reserved tab asked for by a user without the right is ignored and the current one stays.
// Otherwise the chips are updated first, then the content is rebuilt from the data already loaded.
void EcranConges::choisirOnglet(OngletConges onglet)
{
  if (!approbateur_ && onglet > OngletConges::planning)
    return;
  onglet_ = onglet;
  for (auto& [o, puce] : puces_)
    puce->definirActif(o == onglet_);
  _remplirOnglet();
}

// Replaces the content of the column with the chosen tab. It returns early without loaded data, so
// the loader must have stored its data before it builds or refreshes the page.
void EcranConges::_remplirOnglet()
{
  if (!colonne_ || !chargeur_ || !chargeur_->etat().donnees)
    return;
  const DonneesConges& d = *chargeur_->etat().donnees;
  // The planning loads its own data: a reload of the screen keeps it.
  if (onglet_ == OngletConges::planning && ongletConstruit_ == OngletConges::planning && contenu_)
    return;
  QWidget* interieur = colonne_->parentWidget();
  if (contenu_) {
    colonne_->removeWidget(contenu_);
    contenu_->hide();
    contenu_->setParent(nullptr); // out of the tree now, deleted once its events are done
    contenu_->deleteLater();
  }
  // The old content has already been taken out; what remains is the stretch added by the previous
  // fill. Deleting it here keeps the stretches from piling up at each change of tab.
  while (QLayoutItem* item = colonne_->takeAt(0))
    delete item;
  QWidget* vue = nullptr;
  switch (onglet_) {
  case OngletConges::mesConges:
    vue = _mesConges(interieur, d);
    break;
  case OngletConges::absences:
    vue = _absences(interieur, d);
    break;
  case OngletConges::planning:
    vue = new OngletPlanning(interieur);
    break;
  case OngletConges::aApprouver:
    vue = _aApprouver(interieur, d);
    break;
  case OngletConges::soldes: {
    QPointer<EcranConges> garde(this);
    SoldesConges::Recharger recharger = [garde]() -> QCoro::Task<> {
      if (garde)
        co_await garde->recharger();
    };
    SoldesConges::DemanderPour pour = [garde](Personne p) -> QCoro::Task<> {
      if (garde)
        co_await garde->demander(p);
    };
    // The balances tab does not reload by itself: changes of year, reloads and new leaves for a
    // person are handed back to this screen, which owns the year and the loader.
    vue = new SoldesConges(
        d.soldes, annee_,
        [garde](int pas) {
          if (garde)
            garde->changerAnnee(pas);
        },
        recharger, pour, interieur);
    break;
  }
  }
  colonne_->addWidget(vue);
  // Takes the spare height, so a short tab stays at the top instead of being spread over the page.
  colonne_->addStretch(1);
  vue->show();
  contenu_ = vue;
  ongletConstruit_ = onglet_;
  // The side margins depend on the tab as well as on the width, so they are recomputed after a
  // change of tab, not only on a resize.
  _placerColonne();
}

void EcranConges::_placerColonne()
{
  if (!colonne_)
    return;
  const int marge = margePour(width(), onglet_);
  colonne_->setContentsMargins(marge, 16, marge, 32);
}

bool EcranConges::eventFilter(QObject* objet, QEvent* evenement)
{
  // The chips wrap: their row is as tall as their lines at its width.
  if (evenement->type() == QEvent::Resize && objet->objectName() == QLatin1String("pucesConges")) {
    auto* puces = static_cast<QWidget*>(objet);
    const int hauteur = puces->layout()->heightForWidth(puces->width());
    // Setting the height causes another resize, which comes back through this filter. The
    // comparison ends that loop as soon as the height fits the lines.
    if (hauteur > 0 && puces->minimumHeight() != hauteur)
      puces->setMinimumHeight(hauteur);
  }
  return QWidget::eventFilter(objet, evenement);
}

void EcranConges::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  _placerColonne();
}

QWidget* EcranConges::_mesConges(QWidget* parent, const DonneesConges& d)
{
  auto* vue = new QWidget(parent);
  vue->setObjectName(QStringLiteral("mesConges"));
  auto* colonne = new QVBoxLayout(vue);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(12);
  QPointer<EcranConges> garde(this);
  colonne->addWidget(new CarteSolde(
      d.solde,
      [garde](int pas) {
        if (garde)
          garde->changerAnnee(pas);
      },
      vue));
  auto* demande = new QPushButton(qicone(Icone::CalendrierValide, Qt::white, 20),
                                  QStringLiteral("Demander un congé"), vue);
  demande->setObjectName(QStringLiteral("demanderConge"));
  definirRole(demande, Role::plein);
  demande->setCursor(Qt::PointingHandCursor);
  connect(demande, &QPushButton::clicked, this, [this] { static_cast<void>(demander()); });
  colonne->addWidget(demande);
  colonne->addSpacing(4);
  // The year comes from the loaded balance and not from the screen's own field, which moves before
  // the new data arrive, so the title matches the cards under it.
  colonne->addWidget(_legende(QStringLiteral("mes congés ") + QString::number(d.solde.annee), vue,
                              QStringLiteral("titreMesConges")));
  if (d.solde.conges.isEmpty()) {
    auto* vide = new Vide(QStringLiteral("Aucun congé cette année."), Icone::Parasol, vue);
    vide->setObjectName(QStringLiteral("videMesConges"));
    colonne->addWidget(vide);
    return vue;
  }
  auto* cartes = new QVBoxLayout;
  cartes->setSpacing(10);
  // The card awaits this, so its own sequence ends after the reload is over. If the screen has
  // been closed meanwhile it completes at once.
  const ApresChangementConge apres = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->recharger();
  };
  for (const Conge& c : d.solde.conges)
    cartes->addWidget(new CarteConge(c, apres, vue));
  colonne->addLayout(cartes);
  return vue;
}

QWidget* EcranConges::_absences(QWidget* parent, const DonneesConges& d)
{
  auto* vue = new QWidget(parent);
  vue->setObjectName(QStringLiteral("absences"));
  auto* colonne = new QVBoxLayout(vue);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(8);
  const QDateTime aujourdhui = horloge::aujourdhui().startOfDay();
  QList<const Conge*> enCours;
  QList<const Conge*> aVenir;
  for (const Conge& c : d.absences)
    (c.debut && !(*c.debut > aujourdhui) ? enCours : aVenir).append(&c);
  // Adds a title and its block of rows. The block is created even for an empty list and then holds
  // the replacement sentence, so both sections stay visible.
  auto section = [&](const QString& titre, const QString& nom, const QList<const Conge*>& liste,
                     const QString& vide) {
    colonne->addWidget(_legende(titre, vue, nom));
    auto* bloc = new QWidget(vue);
    bloc->setObjectName(nom + QStringLiteral("_liste"));
    auto* lignes = new QVBoxLayout(bloc);
    lignes->setContentsMargins(0, 0, 0, 8);
    lignes->setSpacing(6);
    for (const Conge* c : liste)
      lignes->addWidget(new LigneAbsence(*c, bloc));
    if (liste.isEmpty())
      lignes->addWidget(_texte(bloc, vide, nom + QStringLiteral("_vide"),
                               QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire))));
    colonne->addWidget(bloc);
  };
  section(QStringLiteral("absents aujourd'hui"), QStringLiteral("absentsAujourdhui"), enCours,
          QStringLiteral("Personne n'est en congé aujourd'hui."));
  section(QStringLiteral("à venir · 30 jours"), QStringLiteral("aVenir"), aVenir,
          QStringLiteral("Aucun congé prévu."));
  if (approbateur_)
    colonne->addWidget(_texte(
        vue, QStringLiteral("Les demandes en attente sont marquées : elles ne sont pas encore accordées."),
        QStringLiteral("noteAbsences"),
        QStringLiteral("color: %1; font-size: 12px;").arg(theme::hex(couleurs::texteSecondaire))));
  return vue;
}

// Shows a full decision card for each pending request, or a placeholder when there are none. Each
// card receives the reload, which also brings the count on the chip up to date after a decision.
QWidget* EcranConges::_aApprouver(QWidget* parent, const DonneesConges& d)
{
  auto* vue = new QWidget(parent);
  vue->setObjectName(QStringLiteral("aApprouver"));
  auto* colonne = new QVBoxLayout(vue);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(12);
  if (d.enAttente.isEmpty()) {
    auto* vide = new Vide(QStringLiteral("Aucune demande de congé en attente."), Icone::CercleValide, vue);
    vide->setObjectName(QStringLiteral("videAApprouver"));
    colonne->addWidget(vide);
    return vue;
  }
  QPointer<EcranConges> garde(this);
  const ApresChangementConge apres = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->recharger();
  };
  for (const Conge& c : d.enAttente)
    colonne->addWidget(new CarteCongeAApprouver(c, apres, false, vue));
  return vue;
}

// The year must move before the reload, since the load reads it when it starts: from 2026, a step
// of -1 requests 2025.
void EcranConges::changerAnnee(int pas)
{
  annee_ += pas;
  actualiser();
}

// Starts a reload without waiting for it, for signals and callbacks that cannot await.
void EcranConges::actualiser()
{
  if (chargeur_)
    static_cast<void>(chargeur_->recharger());
}

// The awaitable form, for callers that must continue only after the new data are in place.
QCoro::Task<> EcranConges::recharger()
{
  if (chargeur_)
    co_await chargeur_->recharger();
}

// Runs the form, the message, the follow-up on the jobs concerned and the reload, in that order.
// The person is captured by value because the builder may run after the caller's argument is gone.
QCoro::Task<> EcranConges::demander(std::optional<Personne> pour)
{
  QPointer<EcranConges> garde(this);
  const std::function<QWidget*(QWidget*)> constructeur = [pour](QWidget* parent) -> QWidget* {
    return new FormulaireConge(pour, std::nullopt, parent);
  };
  const std::optional<Conge> enregistre = co_await afficherFormulaire<Conge>(this, constructeur);
  // No leave means nothing was saved, so there is nothing to announce or reload. The guard is
  // tested as well because the screen may have been destroyed while the form was open.
  if (!enregistre || !garde)
    co_return;
  afficherMessage(this, enregistre->enAttente() ? QStringLiteral("Demande envoyée à la direction")
                                                : QStringLiteral("Congé enregistré"));
  co_await signalerTravauxConcernes(this, *enregistre);
  // Tested again, since the previous wait can also outlast the screen.
  if (garde)
    garde->actualiser();
}

// Pushes the screen as a page of its own and resumes when that page is left, returning its result.
// With no navigator to be found from the context, it returns an empty value at once.
QCoro::Task<QVariant> ouvrirConges(QWidget* contexte, std::optional<OngletConges> onglet)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return QVariant();
  const std::optional<Moi> moi = _moi();
  const bool approbateur = moi && moi->peut(_droit);
  OngletConges choisi = onglet.value_or(OngletConges::mesConges);
  // Settles on a tab the user may see before the page is created; a reserved tab without the right
  // becomes the user's own leaves.
  if (choisi > OngletConges::planning && !approbateur)
    choisi = OngletConges::mesConges;
  // False means not embedded: the screen starts loading in its constructor and its header carries
  // a close button.
  auto* page = new PageTenzal([choisi](QWidget* parent) { return new EcranConges(false, choisi, parent); });
  co_return co_await n->pousserEtAttendre(page);
}
