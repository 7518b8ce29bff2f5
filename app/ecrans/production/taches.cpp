/*
 * Shows the user's work under three tabs, with leave requests to approve above the cards of the
 * first tab and a grid of machines below them. The loader fetches through _charger, _construire
 * makes the widgets, and _actualiserVue fills them from the data the loader holds. Choosing a tab
 * goes straight to _actualiserVue, so it costs no request. Leave cards and the machine grid are
 * compared by signature, so what has not changed keeps its widget.
 */
#include "ecrans/production/taches.h"

#include "api/tenzal.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/production/blocs_tableau.h"
#include "ecrans/production/chargement.h"
#include "ecrans/production/colonne_cartes.h"
#include "ecrans/production/machines.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"
#include "widgets/boutons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Returns a copy of the user, or nothing when there is no session or nobody is signed in; callers
// must handle the empty case.
std::optional<Moi> moiCourant()
{
  const Session* s = services().session;
  if (s && s->moi())
    return *s->moi();
  return std::nullopt;
}

// The result refers into t, so t must outlive it. A value outside the enum falls back to the first
// list.
const QList<TravailCarte>& travauxDe(const Taches& t, OngletTaches o)
{
  switch (o) {
  case OngletTaches::aFaire: return t.a_faire;
  case OngletTaches::enCours: return t.en_cours;
  case OngletTaches::fait: return t.fait;
  }
  return t.a_faire;
}

ModeCarte modeDe(OngletTaches o)
{
  switch (o) {
  case OngletTaches::aFaire: return ModeCarte::aFaire;
  case OngletTaches::enCours: return ModeCarte::enCours;
  case OngletTaches::fait: return ModeCarte::fait;
  }
  return ModeCarte::aFaire;
}

QString texteVide(OngletTaches o)
{
  switch (o) {
  case OngletTaches::aFaire: return QStringLiteral("Rien à faire pour le moment.\nLes nouvelles tâches arrivent ici.");
  case OngletTaches::enCours: return QStringLiteral("Aucun travail en cours qui vous concerne.");
  case OngletTaches::fait: return QStringLiteral("Rien de terminé ces 7 derniers jours.");
  }
  return {};
}

} // namespace

Vue EcranTaches::_vue(const TravailCarte& t, const std::optional<Moi>& moi)
{
  // An action given with the job wins over its status. Without one, a job in "impression" opens
  // the printing view for a user with the "imprimer" right and the plain sheet for anybody else.
  if (t.action)
    return vuePourAction(t.action->code);
  if (t.statut == QLatin1String("impression") && moi && moi->peut(QStringLiteral("imprimer")))
    return Vue::impression;
  if (t.statut == QLatin1String("pose_en_cours") && moi && moi->peut(QStringLiteral("poser")))
    return Vue::pose;
  return Vue::fiche;
}

bool EcranTaches::_avecMachines(const std::optional<Moi>& moi)
{
  return moi && (moi->peut(QStringLiteral("imprimer")) || moi->peut(QStringLiteral("etat_machines")));
}

// Static, so it holds no pointer to the screen while the replies are awaited.
QCoro::Task<_DonneesTaches> EcranTaches::_charger()
{
  Tenzal* tenzal = services().tenzal;
  // Both calls are made before the wait, so the request for machines does not queue behind the one
  // for tasks.
  QCoro::Task<Taches> taches = tenzal->taches();
  std::optional<QCoro::Task<QList<Machine>>> machines;
  // Without either right the optional stays empty, value_or turns it into an empty list, and
  // _actualiserVue then hides the machine section.
  if (_avecMachines(moiCourant()))
    machines.emplace(tenzal->machines());
  auto [t, m] = co_await production::attendreEnsemble(std::move(taches), std::move(machines));
  co_return _DonneesTaches{std::move(t), m.value_or(QList<Machine>{})};
}

namespace {

// The body's side margins, which centre it at most 900 px wide in the pages' width.
void _centrer(QWidget* ecran, QHBoxLayout* centre)
{
  if (!centre)
    return;
  const int largeur = largeurPages(ecran);
  // 932 is 900 plus two margins of 16, so the margin does not jump at the limit: 932 gives 16, 933
  // gives 33 / 2 = 16, and 1200 gives 150 on each side.
  const int marge = largeur > 932 ? (largeur - 900) / 2 : 16;
  const QMargins marges(marge, 16, marge, 16);
  if (centre->contentsMargins() != marges)
    centre->setContentsMargins(marges);
}

} // namespace

EcranTaches::EcranTaches(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranTaches"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  // The last callback ignores the data it is handed because _actualiserVue reads it back from the
  // loader, whose state must therefore already hold the new data.
  chargeur_ = new Chargeur<_DonneesTaches>(
      [] { return EcranTaches::_charger(); },
      [this](QWidget* p, const _DonneesTaches& d, std::function<void()>) { return _construire(p, d); }, this,
      [this](QWidget*, const _DonneesTaches&) {
        _actualiserVue();
        return true;
      });
  colonne->addWidget(chargeur_);
  // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on without
  // its handle.
  connect(&actualisation(), &Actualisation::notifie, this, [this] { static_cast<void>(_actualiser()); });
  definirRechargement(this, [this] { static_cast<void>(_actualiser()); });
  suivreMiseEnPage(this, [this] { _centrer(this, centre_); }, {}, true);
}

EcranTaches::~EcranTaches() = default;

QCoro::Task<> EcranTaches::_actualiser()
{
  co_await chargeur_->recharger();
}

// The tab is stored first because _actualiserVue reads it to choose the lists, the card mode and
// the active chip.
void EcranTaches::choisirOnglet(OngletTaches onglet)
{
  onglet_ = onglet;
  _actualiserVue();
}

QWidget* EcranTaches::_construire(QWidget* parent, const _DonneesTaches&)
{
  auto* vue = new QWidget(parent);
  vue_ = vue;
  auto* colonne = new QVBoxLayout(vue);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* entete = new EnTeteBleu(QStringLiteral("mes tâches"), vue);
  const Session* s = services().session;
  cloche_ = new Cloche(s ? int(s->nonLues()) : 0, entete);
  cloche_->setObjectName(QStringLiteral("cloche"));
  connect(cloche_, &QAbstractButton::clicked, this, [this] {
    navigation().choisir(Onglet::alertes);
  });
  auto* actualiser = boutonActualiser(entete);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_actualiser()); });
  entete->ajouterAction(actualiser);
  entete->ajouterAction(cloche_);
  salut_ = new QPushButton(entete);
  salut_->setObjectName(QStringLiteral("salut"));
  salut_->setFlat(true);
  salut_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; text-align: left; border: none; padding: 0; }"));
  connect(salut_, &QPushButton::clicked, this, [this] { ouvrirCompte(this); });
  entete->ajouterLigne(salut_);
  auto* puces = new QWidget(entete);
  auto* rangee = new QHBoxLayout(puces);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(8);
  // _actualiserVue pairs these with exactly three labels, so chips left from an earlier build
  // would make it index past them.
  puces_.clear();
  // This order must match both the enum's values and the labels in _actualiserVue, which finds the
  // active chip by comparing its index with int(onglet_).
  for (OngletTaches o : {OngletTaches::aFaire, OngletTaches::enCours, OngletTaches::fait}) {
    auto* p = new OngletEnTete({}, o == onglet_, puces);
    p->setObjectName(QStringLiteral("puce%1").arg(int(o)));
    connect(p, &OngletEnTete::touche, this, [this, o] { choisirOnglet(o); });
    rangee->addWidget(p);
    puces_ << p;
  }
  rangee->addStretch(1);
  entete->ajouterLigne(puces);
  colonne->addWidget(entete);
  defilement_ = new QScrollArea(vue);
  defilement_->setObjectName(QStringLiteral("defilementTaches"));
  defilement_->setWidgetResizable(true);
  defilement_->setFrameShape(QFrame::NoFrame);
  colonne->addWidget(defilement_, 1);
  // The order matters: the body is placed in defilement_, and _actualiserVue returns early unless
  // the cards exist.
  _construireCorps();
  _actualiserVue();
  return vue;
}

void EcranTaches::_construireCorps()
{
  auto* corps = new QWidget;
  corps->setObjectName(QStringLiteral("corpsTaches"));
  centre_ = new QHBoxLayout(corps);
  auto* interieur = new QWidget(corps);
  interieur->setMaximumWidth(900);
  centre_->addWidget(interieur);
  auto* c = new QVBoxLayout(interieur);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(12);

  conges_ = new QWidget(interieur);
  conges_->setObjectName(QStringLiteral("congesTaches"));
  auto* lignesConges = new QVBoxLayout(conges_);
  lignesConges->setContentsMargins(0, 0, 0, 0);
  lignesConges->setSpacing(12);
  c->addWidget(conges_);

  vide_ = new Vide(QString(), Icone::CercleValide, interieur);
  vide_->setObjectName(QStringLiteral("videTaches"));
  c->addWidget(vide_);

  // The callbacks may outlive the screen; the guard turns null when it is destroyed, and they then
  // do nothing.
  QPointer<EcranTaches> garde(this);
  const auto ouvrir = [garde](const TravailCarte& travail) {
    // The view is chosen at the click, so it follows the rights the user has then.
    if (garde)
      static_cast<void>(ouvrirTravail(garde, travail.id, _vue(travail, moiCourant())));
  };
  cartes_ = new ColonneCartesTravail(12, QStringLiteral("carteTache"), ouvrir, interieur);
  cartes_->setObjectName(QStringLiteral("cartesTaches"));
  c->addWidget(cartes_);

  sectionMachines_ = new QWidget(interieur);
  sectionMachines_->setObjectName(QStringLiteral("sectionMachines"));
  auto* machines = new QVBoxLayout(sectionMachines_);
  machines->setContentsMargins(0, 8, 0, 0);
  machines->setSpacing(12);
  auto* titre = new QLabel(QStringLiteral("machines"), sectionMachines_);
  definirRole(titre, Role::titreSection);
  titre->setObjectName(QStringLiteral("titreMachines"));
  machines->addWidget(titre);
  // The guard is read only before the wait. Code added after it must not count on the captures,
  // which belong to the lambda and not to the coroutine.
  GrilleMachines::Recharger recharger = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->chargeur_->recharger();
  };
  grille_ = new GrilleMachines({}, recharger, sectionMachines_);
  machines->addWidget(grille_);
  c->addWidget(sectionMachines_);
  c->addStretch(1);
  // The scroll area takes ownership of the body, which was made without a parent.
  defilement_->setWidget(corps);
}

void EcranTaches::_actualiserConges(const QList<Conge>& liste)
{
  QPointer<EcranTaches> garde(this);
  std::function<QCoro::Task<>()> recharger = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->chargeur_->recharger();
  };
  // A card stays while its leave shows the same; the others are made again.
  QList<std::pair<QString, QWidget*>> anciennes = std::move(cartesConges_);
  // A moved-from list has no guaranteed content, so it is emptied before being refilled.
  cartesConges_.clear();
  auto* lignes = static_cast<QVBoxLayout*>(conges_->layout());
  for (const Conge& conge : liste) {
    const QString signature = blocs::signature(conge);
    QWidget* carte = nullptr;
    for (auto i = anciennes.begin(); i != anciennes.end(); ++i)
      if (i->first == signature) {
        carte = i->second;
        // Taking the match out lets two leaves with equal signatures keep a card each, and leaves
        // only outdated cards in the list. The erase invalidates the iterator, hence the break.
        anciennes.erase(i);
        break;
      }
    if (!carte) {
      carte = carteCongeAApprouver(conge, recharger, conges_);
      // A child created under a parent already on screen stays hidden until shown.
      carte->show();
    }
    cartesConges_.append({signature, carte});
  }
  for (const auto& [signature, carte] : anciennes) {
    // Deletion waits for the event loop, so the card is hidden now to free its place.
    carte->hide();
    carte->deleteLater(); // its own request may still be ending
  }
  // Outdated cards are still in the layout here. Going from A, B, C to B, C, the first pass gives
  // B, A, C and the second B, C, A, so A drifts to the end until it is deleted.
  for (int i = 0; i < cartesConges_.size(); ++i)
    if (lignes->indexOf(cartesConges_[i].second) != i) {
      lignes->removeWidget(cartesConges_[i].second);
      lignes->insertWidget(i, cartesConges_[i].second);
    }
  conges_->setVisible(!cartesConges_.isEmpty());
}

void EcranTaches::_actualiserVue()
{
  // The conditional yields a copy, which the reference keeps alive to the end of the method; t and
  // travaux point into it.
  const auto& donnees = chargeur_ ? chargeur_->etat().donnees : std::nullopt;
  if (!donnees || !defilement_ || !cartes_)
    return;
  const Taches& t = donnees->taches;
  // Leaves count as things to do: three jobs and two leaves give "à faire · 5".
  const QStringList libelles{QStringLiteral("à faire · %1").arg(t.a_faire.size() + t.conges_a_approuver.size()),
                             QStringLiteral("en cours · %1").arg(t.en_cours.size()),
                             QStringLiteral("fait · %1").arg(t.fait.size())};
  for (int i = 0; i < puces_.size(); ++i) {
    puces_[i]->setText(libelles[i]);
    puces_[i]->definirActif(int(onglet_) == i);
  }
  if (cloche_ && services().session)
    cloche_->definirNombre(int(services().session->nonLues()));
  const std::optional<Moi> moi = moiCourant();
  if (salut_) {
    const QString salut = moi ? QStringLiteral("Bonjour ") + moi->prenom + QStringLiteral(" — ") +
                                    moi->roleNom.toLower() + QStringLiteral(" ⌄")
                              : QString();
    if (salut_->text() != salut)
      salut_->setText(salut);
  }

  // The body stays: its parts are updated in place, so the scroll position stays too.
  _centrer(this, centre_);
  // Must run before the empty message is decided, since that reads cartesConges_. The other tabs
  // pass an empty list, which drops the cards; they are made again on return.
  _actualiserConges(onglet_ == OngletTaches::aFaire ? t.conges_a_approuver : QList<Conge>{});
  const QList<TravailCarte>& travaux = travauxDe(t, onglet_);
  vide_->definirTexte(texteVide(onglet_));
  // Leaves alone are enough to keep the message hidden.
  vide_->setVisible(travaux.isEmpty() && cartesConges_.isEmpty());
  cartes_->definir(travaux, modeDe(onglet_));
  const QString signature = blocs::signature(donnees->machines);
  // The grid is handed the machines only when their signature changes, so a tab change leaves it
  // untouched.
  if (signature != signatureMachines_) {
    signatureMachines_ = signature;
    grille_->definirMachines(donnees->machines);
  }
  sectionMachines_->setVisible(!donnees->machines.isEmpty());
}
