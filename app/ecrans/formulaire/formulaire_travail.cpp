/*
 * Builds the page on which a job is entered or corrected, loads the reference lists it needs and
 * saves the result. The first show starts the loading; on success the sections are built, the
 * bottom bar appears and a first recompute runs. Later refreshes re-read the rights, recalculate
 * the drafts and update sections and buttons, all from the shared Etat. A save needs finished
 * loading and no other save under way; it checks the input, then creates or modifies the job.
 * Loading and saving both test a QPointer after awaiting, since the page can be destroyed while a
 * request is pending.
 */
#include "ecrans/formulaire/formulaire_travail.h"

#include "api/client.h"
#include "api/modeles.h"
#include "api/tenzal.h"
#include "ecrans/formulaire/formulaire_travail_calculs.h"
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "ecrans/formulaire/formulaire_travail_enregistrement.h"
#include "ecrans/formulaire/formulaire_travail_sections.h"
#include "outils/format.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/couches.h"
#include "widgets/icones.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formulaire;

QString texteDelais(const Client& client)
{
  const auto& n = client.delai_grand_tunis_nord;
  const auto& s = client.delai_centre_sud;
  if (!n && !s)
    return {};
  QStringList parties;
  if (n)
    parties << QString::number(*n) + QStringLiteral(" jours ouvrables (Grand Tunis, Nord)");
  // The unit is written once, with the first figure: 2 and 4 days give "2 jours ouvrables (Grand
  // Tunis, Nord), 4 (Centre, Sud)", while 4 alone for the south gives "4 jours ouvrables (Centre,
  // Sud)".
  if (s)
    parties << QString::number(*s) + (n ? QString() : QStringLiteral(" jours ouvrables")) +
                   QStringLiteral(" (Centre, Sud)");
  return parties.join(QStringLiteral(", "));
}

// --- the state ---

EcranFormulaireTravail::Etat::Etat(EcranFormulaireTravail* e, std::optional<Travail> travail)
    : ecran(e), o(std::move(travail))
{
  // Points into this object's own optional, so o must keep its job for as long as f is used; null
  // means a new job.
  f.o = o ? &*o : nullptr;
  if (o) {
    f.saisie = Saisie::depuis(*o);
    EtatFormulaire::brouillonsDe(*o, f.elements, f.points);
    if (o->date_pose)
      jourVerifie = QDateTime(QDate(0, 1, 1), QTime(0, 0));
  }
  f.droits = droits();
}

// Null both without a session and with a session that holds no user, so callers have a single test
// to make.
const Moi* EcranFormulaireTravail::Etat::moi() const
{
  const Session* s = services().session;
  return s && s->moi() ? &*s->moi() : nullptr;
}

// Without a user no right is looked up and Droits keeps its defaults. The form works on a copy in
// f.droits, which _actualiser and enregistrer renew so that a change in the session is picked up.
Droits EcranFormulaireTravail::Etat::droits() const
{
  Droits d;
  if (const Moi* m = moi()) {
    d.demande = m->peut(QStringLiteral("creer_demande"));
    d.brief = m->peut(QStringLiteral("preparer_brief"));
    d.couts = m->peut(QStringLiteral("voir_couts"));
    d.montants = m->peut(QStringLiteral("voir_montants"));
    d.devis = m->peut(QStringLiteral("noter_devis"));
    d.production = m->peut(QStringLiteral("imprimer"));
  }
  return d;
}

bool EcranFormulaireTravail::Etat::peut(const QString& droit) const
{
  const Moi* m = moi();
  return m && m->peut(droit);
}

bool EcranFormulaireTravail::Etat::elementsModifiables() const
{
  return formulaire::elementsModifiables(f.droits, f.o);
}

bool EcranFormulaireTravail::Etat::ajoutsALImpression() const
{
  return formulaire::ajoutsALImpression(f.droits, f.o);
}

// The references pointer aims into refs and stays null until loading has succeeded. "modifiable"
// covers ordinary editing as well as additions at printing; "ajout" covers the second case alone.
EntreesCarte EcranFormulaireTravail::Etat::entrees(const Brouillon& b) const
{
  EntreesCarte e;
  e.references = refs ? &*refs : nullptr;
  e.modifiable = formulaire::modifiable(f.droits, f.o, b);
  e.voirCouts = f.droits.couts;
  e.ajout = ajoutCorrigeable(f.droits, f.o, b);
  e.ajouteALImpression = b.element && b.element->ajoute_a_l_impression;
  return e;
}

// The zero delay lets the current event handler return before the action runs.
void EcranFormulaireTravail::Etat::apresImage(std::function<void()> action)
{
  QTimer::singleShot(0, ecran, std::move(action)); // dropped with the screen
}

// --- the page ---

EcranFormulaireTravail::EcranFormulaireTravail(std::optional<Travail> travail, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Etat>(this, std::move(travail)))
{
  setObjectName(QStringLiteral("EcranFormulaireTravail"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  Etat& e = *d_;
  e.barre = new BarreDetail(e.o ? QStringLiteral("modifier le travail") : QStringLiteral("nouveau travail"),
                            e.o ? e.o->reference : QString(), this);
  e.barre->ajouterRetour();
  colonne->addWidget(e.barre);

  // The first widget added becomes the current one, so the page opens on the waiting indicator;
  // _charger then switches to the form or to the error panel.
  e.pile = new QStackedWidget(this);
  auto* attente = new QWidget(e.pile);
  auto* centre = new QVBoxLayout(attente);
  centre->addStretch(1);
  centre->addWidget(new Indicateur(attente), 0, Qt::AlignHCenter);
  centre->addStretch(1);
  e.pile->addWidget(attente);
  colonne->addWidget(e.pile, 1);

  e.barreBoutons = new QFrame(this);
  marquerBarreBas(e.barreBoutons);
  e.barreBoutons->setObjectName(QStringLiteral("barreBoutons"));
  e.barreBoutons->setAttribute(Qt::WA_StyledBackground);
  e.barreBoutons->setStyleSheet(
      QStringLiteral("QFrame#barreBoutons { background: white; border-top: 1px solid %1; }")
          .arg(QColor::fromRgba(couleurs::bordure).name()));
  auto* boutons = new QVBoxLayout(e.barreBoutons);
  boutons->setContentsMargins(16, 12, 16, 12);
  boutons->setSpacing(8);
  e.principal = new QPushButton(e.barreBoutons);
  e.principal->setObjectName(QStringLiteral("enregistrer"));
  definirRole(e.principal, Role::plein);
  e.principal->setCursor(Qt::PointingHandCursor);
  e.secondaire = new QPushButton(e.barreBoutons);
  e.secondaire->setObjectName(QStringLiteral("enregistrerAutrement"));
  e.secondaire->setCursor(Qt::PointingHandCursor);
  boutons->addWidget(e.principal);
  boutons->addWidget(e.secondaire);
  // The arrangement is tested at the moment of the click, with the test that also chose the
  // button's label.
  connect(e.principal, &QPushButton::clicked, this, [this] {
    const bool devis = d_->dispositionDevisEnvoye();
    enregistrer(devis, false);
  });
  // When the quote is ready this button saves the plain request, so both flags are false;
  // otherwise it saves without a quote and sansDevis is true.
  connect(e.secondaire, &QPushButton::clicked, this, [this] {
    const bool devis = d_->dispositionDevisEnvoye();
    enregistrer(false, !devis);
  });
  // Stays hidden until the lists are loaded, as enregistrer does nothing before that.
  e.barreBoutons->hide();
  colonne->addWidget(e.barreBoutons);
}

// Defined here because unique_ptr needs the complete Etat type to delete it.
EcranFormulaireTravail::~EcranFormulaireTravail() = default;

bool EcranFormulaireTravail::chargee() const
{
  return d_->chargement == Etat::Chargement::pret;
}

bool EcranFormulaireTravail::enCours() const
{
  return d_->enCours;
}

void EcranFormulaireTravail::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  // A widget can be shown many times; the flag keeps the loading to the first. The task is not
  // awaited here and runs on by itself.
  if (!d_->chargementLance) {
    d_->chargementLance = true;
    _charger();
  }
}

QCoro::Task<void> EcranFormulaireTravail::_charger()
{
  // Must be tested after the awaits and before any member is touched again.
  QPointer<EcranFormulaireTravail> garde(this);
  Tenzal* tenzal = services().tenzal;
  const bool couts = d_->f.droits.couts;
  std::exception_ptr echec;
  References r;
  try {
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    // The four calls are made before the first await, so the requests can overlap instead of
    // queuing behind each other.
    auto clients = tenzal->clients();
    auto articles = tenzal->articles();
    auto machines = tenzal->machinesActives();
    auto equipe = tenzal->equipe();
    // A failure here gives an empty supplier list rather than failing the whole page. The client
    // is passed as a parameter because parameters are copied into the coroutine's frame, whereas
    // captures would die with the temporary lambda.
    auto fournisseurs = [](Tenzal* t) -> QCoro::Task<QList<Fournisseur>> {
      try {
        co_return co_await t->fournisseurs();
      } catch (...) {
        co_return QList<Fournisseur>{};
      }
    }(tenzal);
    r.clients = co_await clients;
    r.articles = co_await articles;
    r.machines = co_await machines;
    r.equipe = co_await equipe;
    r.fournisseurs = co_await fournisseurs;
    // Cost data is requested only with the right to see it. A failure leaves r.couts empty, and
    // the estimate then goes without labour and coefficient.
    if (couts) {
      try {
        r.couts = co_await tenzal->referencesCouts();
      } catch (...) {
        r.couts.reset();
      }
    }
    r.trierClients();
  } catch (...) {
    // Kept for later, so that the test on the screen comes first for success and failure alike.
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  Etat& e = *d_;
  if (echec) {
    e.chargement = Etat::Chargement::echec;
    auto* panneau = new ErreurChargement(
        echec,
        [this] {
          if (Route* route = routeDe(this))
            route->fermer();
        },
        e.pile);
    panneau->setObjectName(QStringLiteral("erreurChargement"));
    e.pile->addWidget(panneau);
    e.pile->setCurrentWidget(panneau);
    co_return;
  }
  // refs and the state must be set before the calls below: _actualiser dereferences refs and
  // returns at once in any state but pret.
  e.refs = std::move(r);
  e.chargement = Etat::Chargement::pret;
  e.construire();
  e.pile->setCurrentWidget(e.defilement);
  e.barreBoutons->show();
  _actualiser();
}

void EcranFormulaireTravail::demanderActualisation()
{
  if (d_->actualisationDemandee)
    return;
  d_->actualisationDemandee = true;
  QMetaObject::invokeMethod(this, &EcranFormulaireTravail::_actualiser, Qt::QueuedConnection);
}

void EcranFormulaireTravail::_actualiser()
{
  Etat& e = *d_;
  // Lowered before the work, so a change made during this pass can queue another one.
  e.actualisationDemandee = false;
  if (e.chargement != Etat::Chargement::pret)
    return;
  // The order counts: calculer uses the rights to decide which drafts it may redistribute, and the
  // sections and buttons come after the figures are settled.
  e.f.droits = e.droits();
  const Brouillons tous = e.f.tousLesElements();
  calculer(*e.refs, tous, e.f.saisie.repartir, e.f.droits, e.f.o);
  e.actualiserSections();
  e.actualiserBoutons();
  Q_EMIT actualise();
}

// --- the bottom bar ---

bool EcranFormulaireTravail::Etat::dispositionDevisEnvoye() const
{
  const Saisie& s = f.saisie;
  const bool pret = !s.devisNumero.trimmed().isEmpty() && s.devisDate.has_value();
  // The amount is required only from users who may see amounts: a number and a date are enough
  // without that right, but not with it.
  return !o && f.droits.devis && pret && (!f.droits.montants || !s.devisMontant.trimmed().isEmpty());
}

void EcranFormulaireTravail::Etat::actualiserBoutons()
{
  if (dispositionDevisEnvoye()) {
    principal->setText(QStringLiteral("Enregistrer et marquer le devis envoyé"));
    secondaire->setText(QStringLiteral("Enregistrer la demande"));
    secondaire->show();
  } else {
    principal->setText(o ? QStringLiteral("Enregistrer les modifications")
                         : QStringLiteral("Enregistrer la demande"));
    secondaire->setText(QStringLiteral("Enregistrer sans devis"));
    // Offered only while the quote number is blank; a number typed without its date hides this
    // choice.
    secondaire->setVisible(!o && f.droits.devis && f.saisie.devisNumero.trimmed().isEmpty());
  }
  principal->setEnabled(!enCours);
  secondaire->setEnabled(!enCours);
}

// --- the save ---

QWidget* EcranFormulaireTravail::Etat::champRefuse(const formulaire::ChampRefuse& champ) const
{
  if (champ.nom.isEmpty())
    return nullptr;
  // The search narrows to one card or one point of sale, so that a field of the same name
  // elsewhere is not picked.
  QWidget* dans = ecran;
  if (champ.element) {
    dans = nullptr;
    // The card may not be built yet: its list builds it.
    for (auto* liste : ecran->findChildren<formulaire::ListeCartes*>())
      if (formulaire::CarteElement* carte = liste->carte(champ.element))
        dans = carte;
  } else if (champ.point) {
    dans = nullptr;
    for (auto* bloc : ecran->findChildren<formulaire::BlocPoint*>())
      if (bloc->point().get() == champ.point)
        dans = bloc;
  }
  if (!dans)
    return nullptr;
  // Asks whether the field would show with the page, so a hidden field is passed over while one
  // merely scrolled out of view still counts.
  for (QWidget* w : dans->findChildren<QWidget*>(champ.nom))
    if (w->isVisibleTo(ecran))
      return w;
  return nullptr;
}

QCoro::Task<void> EcranFormulaireTravail::enregistrer(bool devisEnvoye, bool sansDevis)
{
  Etat& e = *d_;
  // Also stops a second click that arrives before the first save has ended, which would post the
  // job twice.
  if (e.enCours || e.chargement != Etat::Chargement::pret)
    co_return;
  QPointer<EcranFormulaireTravail> garde(this);
  e.f.droits = e.droits();
  formulaire::ChampRefuse champ;
  // An empty text means the input is accepted; otherwise champ tells which field to point at.
  const QString refus = verifier(e.f, champ);
  if (!refus.isEmpty()) {
    afficherMessage(this, refus, true);
    signalerChamp(e.champRefuse(champ), refus);
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  e.enCours = true;
  e.actualiserBoutons();
  // Looked up before the request, while the form is still in its page.
  Navigateur* navigateur = Navigateur::de(this);
  // Messages after the form is gone go to the navigator.
  QWidget* contexte = navigateur ? static_cast<QWidget*>(navigateur) : parentWidget();
  std::exception_ptr echec;
  if (!e.o) {
    std::optional<Travail> cree;
    try {
      cree = co_await e.enr.creer(*tenzal, e.f, sansDevis, devisEnvoye);
    } catch (...) {
      echec = std::current_exception();
    }
    // e refers into d_, which dies with the screen, so this test precedes any use of it.
    if (!garde)
      co_return;
    if (echec && e.enr.enregistreSansFiche) {
      // Recorded all the same: the form closes so that it is not posted twice.
      actualisation().notifier();
      if (Route* route = routeDe(this))
        route->fermer();
      if (contexte)
        afficherMessage(contexte, messageTravailIllisible, true);
      co_return;
    }
    // The form stays open with its input, and the buttons come back for another try.
    if (echec) {
      afficherErreur(this, echec);
      e.enCours = false;
      e.actualiserBoutons();
      co_return;
    }
    const qint64 id = cree->id;
    auto* page = pageTravail(id);
    Route* route = routeDe(this);
    QString message;
    bool rouge = false;
    // The job is recorded even when echecVocal holds a text, so its page opens all the same, with
    // that text shown in red.
    if (!e.enr.echecVocal.isEmpty()) {
      message = e.enr.echecVocal;
      rouge = true;
    } else if (sansDevis) {
      message = QStringLiteral("Travail ") + cree->reference +
                QStringLiteral(" enregistré sans devis : lancement à approuver");
    } else {
      message = QStringLiteral("Travail ") + cree->reference + QStringLiteral(" enregistré");
    }
    // Without a navigator or a route nothing takes the new page over, so it is deleted here.
    if (navigateur && route)
      navigateur->remplacer(route, page);
    else
      delete page;
    if (contexte)
      afficherMessage(contexte, message, rouge);
    co_return;
  }

  qint64 ajouts = 0;
  try {
    ajouts = co_await e.enr.modifier(*tenzal, e.f);
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  // Reset before the error test because the form stays open after a failure.
  e.enCours = false;
  e.actualiserBoutons();
  if (echec) {
    afficherErreur(this, echec);
    co_return;
  }
  const QString message = ajouts == 0 ? QStringLiteral("Modifications enregistrées")
                                      : Format::pluriel(ajouts, QStringLiteral("élément ajouté"),
                                                        QStringLiteral("éléments ajoutés")) +
                                            QStringLiteral(" à l’impression : la production est prévenue");
  if (contexte)
    afficherMessage(contexte, message);
  // This value is the answer modifierTravail is waiting for.
  if (Route* route = routeDe(this))
    route->fermer(true);
}

// --- entry points ---

QCoro::Task<void> nouveauTravail(QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return;
  auto* page =
      new PageTenzal([](QWidget* parent) { return new EcranFormulaireTravail(std::nullopt, parent); });
  co_await n->pousserEtAttendre(page);
}

QCoro::Task<bool> modifierTravail(QWidget* contexte, const Travail& travail)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return false;
  // The job is captured by copy, so the page does not depend on the caller's reference.
  auto* page =
      new PageTenzal([travail](QWidget* parent) { return new EcranFormulaireTravail(travail, parent); });
  const QVariant resultat = co_await n->pousserEtAttendre(page);
  // A page closed without a valid answer counts as not saved.
  co_return resultat.isValid() && resultat.toBool();
}
