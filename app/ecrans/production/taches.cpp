#include "ecrans/production/taches.h"

#include "api/tenzal.h"
#include "coquille/accueil.h"
#include "coquille/bureau.h"
#include "coquille/services.h"
#include "coquille/session.h"
#include "ecrans/conges/cartes_conge.h"
#include "ecrans/production/machines.h"
#include "ecrans/session/compte.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

std::optional<Moi> moiCourant()
{
  const Session* s = services().session;
  if (s && s->moi())
    return *s->moi();
  return std::nullopt;
}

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

QCoro::Task<_DonneesTaches> EcranTaches::_charger()
{
  Tenzal* tenzal = services().tenzal;
  const bool avecMachines = _avecMachines(moiCourant());
  // Both requests start before either is awaited.
  QCoro::Task<Taches> taches = tenzal->taches();
  std::optional<QCoro::Task<QList<Machine>>> machines;
  if (avecMachines)
    machines.emplace(tenzal->machines());
  _DonneesTaches r;
  std::exception_ptr echec;
  try {
    r.taches = co_await std::move(taches);
  } catch (...) {
    echec = std::current_exception();
  }
  if (machines) {
    try {
      r.machines = co_await std::move(*machines);
    } catch (...) {
      if (!echec)
        echec = std::current_exception();
    }
  }
  if (echec)
    std::rethrow_exception(echec);
  co_return r;
}

EcranTaches::EcranTaches(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranTaches"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  chargeur_ = new Chargeur<_DonneesTaches>(
      [] { return EcranTaches::_charger(); },
      [this](QWidget* p, const _DonneesTaches& d, std::function<void()>) { return _construire(p, d); }, this,
      [this](QWidget*, const _DonneesTaches&) {
        _actualiserVue();
        return true;
      });
  colonne->addWidget(chargeur_);
  connect(&actualisation(), &Actualisation::notifie, this, [this] { static_cast<void>(_actualiser()); });
  auto* f5 = new QShortcut(QKeySequence(QKeySequence::Refresh), this);
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, [this] { static_cast<void>(_actualiser()); });
}

EcranTaches::~EcranTaches() = default;

QCoro::Task<> EcranTaches::_actualiser()
{
  co_await chargeur_->recharger();
}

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
    if (Accueil* a = Accueil::de(this))
      a->allerA(Onglet::alertes);
  });
  entete->ajouterAction(cloche_);
  const std::optional<Moi> moi = moiCourant();
  auto* salut = new QPushButton(entete);
  salut->setObjectName(QStringLiteral("salut"));
  salut->setFlat(true);
  salut->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; text-align: left; border: none; padding: 0; }"));
  if (moi)
    salut->setText(QStringLiteral("Bonjour ") + moi->prenom + QStringLiteral(" — ") + moi->roleNom.toLower() +
                   QStringLiteral(" ⌄"));
  connect(salut, &QPushButton::clicked, this, [this] { static_cast<void>(afficherCompte(this)); });
  entete->ajouterLigne(salut);
  auto* puces = new QWidget(entete);
  auto* rangee = new QHBoxLayout(puces);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(8);
  puces_.clear();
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
  _actualiserVue();
  return vue;
}

void EcranTaches::_actualiserVue()
{
  const auto& donnees = chargeur_ ? chargeur_->etat().donnees : std::nullopt;
  if (!donnees || !defilement_)
    return;
  const Taches& t = donnees->taches;
  const QStringList libelles{QStringLiteral("à faire · %1").arg(t.a_faire.size() + t.conges_a_approuver.size()),
                             QStringLiteral("en cours · %1").arg(t.en_cours.size()),
                             QStringLiteral("fait · %1").arg(t.fait.size())};
  for (int i = 0; i < puces_.size(); ++i) {
    puces_[i]->setText(libelles[i]);
    puces_[i]->definirActif(int(onglet_) == i);
  }
  if (cloche_ && services().session)
    cloche_->definirNombre(int(services().session->nonLues()));

  // The body is built again; the scroll position stays.
  const int position = defilement_->verticalScrollBar()->value();
  auto* corps = new QWidget;
  corps->setObjectName(QStringLiteral("corpsTaches"));
  auto* centre = new QHBoxLayout(corps);
  const int largeur = largeurPages(this);
  const int marge = largeur > 932 ? (largeur - 900) / 2 : 16;
  centre->setContentsMargins(marge, 16, marge, 16);
  auto* interieur = new QWidget(corps);
  interieur->setMaximumWidth(900);
  centre->addWidget(interieur);
  auto* c = new QVBoxLayout(interieur);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(12);
  QPointer<EcranTaches> garde(this);
  ApresChangementConge recharger = [garde]() -> QCoro::Task<> {
    if (garde)
      co_await garde->chargeur_->recharger();
  };
  int conges = 0;
  if (onglet_ == OngletTaches::aFaire)
    for (const Conge& conge : t.conges_a_approuver) {
      auto* carte = new CarteCongeAApprouver(conge, recharger, true, interieur);
      c->addWidget(carte);
      ++conges;
    }
  const QList<TravailCarte>& travaux = travauxDe(t, onglet_);
  if (travaux.isEmpty() && conges == 0) {
    auto* vide = new Vide(texteVide(onglet_), Icone::CercleValide, interieur);
    vide->setObjectName(QStringLiteral("videTaches"));
    c->addWidget(vide);
  }
  const std::optional<Moi> moi = moiCourant();
  for (const TravailCarte& travail : travaux) {
    const qint64 id = travail.id;
    const Vue vue = _vue(travail, moi);
    auto ouvrir = [garde, id, vue] {
      if (garde)
        static_cast<void>(ouvrirTravail(garde, id, vue));
    };
    auto* carte = new CarteTravail(travail, modeDe(onglet_), ouvrir, interieur);
    carte->setObjectName(QStringLiteral("carteTache"));
    c->addWidget(carte);
  }
  if (!donnees->machines.isEmpty()) {
    auto* titre = new QLabel(QStringLiteral("machines"), interieur);
    titre->setProperty("role", QStringLiteral("titreSection"));
    titre->setObjectName(QStringLiteral("titreMachines"));
    c->addSpacing(8);
    c->addWidget(titre);
    GrilleMachines::Recharger r = recharger;
    c->addWidget(new GrilleMachines(donnees->machines, r, interieur));
  }
  c->addStretch(1);
  QWidget* ancien = defilement_->takeWidget();
  defilement_->setWidget(corps);
  if (ancien)
    ancien->deleteLater();
  corps->adjustSize();
  defilement_->verticalScrollBar()->setValue(position);
  corps_ = corps;
}
