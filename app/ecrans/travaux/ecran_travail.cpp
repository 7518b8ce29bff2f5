/*
 * Loads one job by its id, shows it as a column of blocks and runs the operations started from the
 * action frame, the menu or the blocks. _charger and _maj both put a job in travail_ and call
 * _afficher, which fills the holders made by the constructor. Operations end with _maj when they
 * return a job and with _charger when something was merely saved. The counter generation_ settles
 * which answer is the newest, and envoi_ keeps a second action, comment or return from starting
 * while one is under way. The operations are coroutines that may resume after the screen is gone,
 * so they test a QPointer after waiting.
 */
#include "ecrans/travaux/ecran_travail.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/bat.h"
#include "ecrans/travaux/cadre_action.h"
#include "widgets/documents_brief.h"
#include "ecrans/travaux/justificatif.h"
#include "widgets/message_vocal.h"
#include "ecrans/travaux/plaques.h"
#include "ecrans/travaux/retour_etape.h"
#include "widgets/sections_travail.h"
#include "widgets/sous_traitance.h"
#include "widgets/actions_flux.h"
#include "widgets/bons_livraison.h"
#include "widgets/boutons.h"
#include "widgets/chargement_ecran.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

// --- comment sheet ---

QCoro::Task<std::optional<QString>> demanderTexte(QWidget* contexte)
{
  std::function<QWidget*(QWidget*)> construire = [](QWidget* parent) -> QWidget* {
    auto* f = new Formulaire(QStringLiteral("commentaire"), {.libelleSoumission = QStringLiteral("Publier")}, parent);
    f->setObjectName(QStringLiteral("feuilleCommentaire"));
    auto* champ = new ChampTexte(decorationChamp(QStringLiteral("Votre message pour l’équipe"), {.alignerEnHaut = true}), f, true);
    champ->setObjectName(QStringLiteral("message"));
    QPlainTextEdit* zone = champ->zone();
    // The field is between three and six text lines high, plus 16 pixels. With a line spacing of
    // 20 that gives 76 to 136 pixels.
    const int ligne = zone->fontMetrics().lineSpacing();
    zone->setMinimumHeight(3 * ligne + 16);
    zone->setMaximumHeight(6 * ligne + 16);
    f->ajouterChamp(champ);
    f->setFocusProxy(zone);
    QPushButton* publier = f->boutonSoumettre();
    // The signal below reports changes only, so the empty field at opening has to disable the
    // button here.
    publier->setEnabled(false);
    QObject::connect(champ, &ChampTexte::texteModifie, publier,
                     [publier](const QString& t) { publier->setEnabled(!t.trimmed().isEmpty()); });
    // The text is trimmed and tested again at submission: a blank message leaves the sheet open
    // instead of returning an empty string.
    QObject::connect(f, &Formulaire::soumettre, f, [f, champ] {
      const QString texte = champ->texte().trimmed();
      if (!texte.isEmpty())
        fermerFormulaire(f, texte);
    });
    return f;
  };
  co_return co_await afficherFormulaire<QString>(contexte, construire, false);
}

// --- rules ---

bool EcranTravail::estClos(const Travail& t)
{
  return t.statut == u"facture" || t.statut == u"perdu" || t.statut == u"annule";
}

// The closed state is tested first and overrides the rights. After that any one of the four rights
// is enough: a user holding just "imprimer" may edit a job in "finition", but not one in
// "facture".
bool EcranTravail::peutModifier(const Moi& moi, const Travail& t)
{
  if (estClos(t))
    return false;
  for (const char* droit : {"creer_demande", "noter_devis", "preparer_brief", "imprimer"})
    if (moi.peut(QString::fromLatin1(droit)))
      return true;
  return false;
}

// The need is read from the blocking messages of "terminer_finition", by their first words.
// Another wording of that message would make the plates block disappear. A job without this action
// needs no plates.
bool EcranTravail::_plaquesASaisir(const Travail& t)
{
  const std::optional<ActionFlux> a = t.action(u"terminer_finition");
  if (!a)
    return false;
  for (const QString& b : a->blocages)
    if (b.startsWith(QStringLiteral("Saisissez les plaques")))
      return true;
  return false;
}

namespace {

// None when there is no session, and also when the session has no user.
std::optional<Moi> _moi()
{
  Session* s = services().session;
  return s ? s->moi() : std::nullopt;
}

// The holder gets its layout at once because _remplacer uses it without a test. It stays hidden
// until a view is put in it, so an absent block leaves no gap in the column.
QWidget* _emplacement(const QString& nom, QWidget* parent, QVBoxLayout* colonne)
{
  auto* w = new QWidget(parent);
  w->setObjectName(nom);
  auto* c = new QVBoxLayout(w);
  c->setContentsMargins(0, 0, 0, 0);
  colonne->addWidget(w);
  w->hide();
  return w;
}

} // namespace

// --- screen ---

EcranTravail::EcranTravail(qint64 travail, QWidget* parent) : QWidget(parent), id_(travail)
{
  setObjectName(QStringLiteral("EcranTravail"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  // The title is empty until _afficher sets the job's reference.
  barre_ = new BarreDetail({}, {}, this);
  barre_->setObjectName(QStringLiteral("barreTravail"));
  barre_->definirDebut(boutonRetour(this, barre_));
  boutonMenu_ = boutonEnTete(Icone::PointsVerticaux, QStringLiteral("Plus d’actions"), QStringLiteral("menuTravail"), barre_);
  // The bar is white: the dots take its text colour.
  boutonMenu_->setIcon(qicone(Icone::PointsVerticaux, QColor::fromRgba(couleurs::texteSecondaire), 24));
  connect(boutonMenu_, &QToolButton::clicked, this, &EcranTravail::_ouvrirMenu);
  auto* actualiser = boutonActualiser(barre_, false);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_charger()); });
  barre_->ajouterAction(actualiser);
  barre_->ajouterAction(boutonMenu_);
  colonne->addWidget(barre_);

  const PileChargement pile = poserPileChargement(this, colonne, QStringLiteral("attenteTravail"),
                                                  QStringLiteral("defilementTravail"));
  pile_ = pile.pile;
  attente_ = pile.attente;
  corps_ = pile.corps;
  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuTravail"));
  auto* blocs = new QVBoxLayout(contenu_);
  blocs->setContentsMargins(0, 0, 0, 24);
  blocs->setSpacing(12);
  enTete_ = _emplacement(QStringLiteral("blocEnTete"), contenu_, blocs);
  // The callbacks hold this guarded pointer rather than the screen itself. It reads null once the
  // screen is destroyed, and a late call then does nothing.
  QPointer<EcranTravail> garde(this);
  RappelsCadre rappels;
  rappels.agir = [garde](ActionFlux a) -> QCoro::Task<void> {
    if (garde)
      co_await garde->_agir(std::move(a));
  };
  rappels.completer = [garde] {
    if (garde)
      static_cast<void>(garde->_modifier());
  };
  // A lambda's captures stay in the lambda and are not copied into its coroutine, so nothing
  // captured is read after the co_await.
  rappels.charger = [garde]() -> QCoro::Task<void> {
    if (garde)
      co_await garde->_charger();
  };
  cadre_ = new CadreActionTravail(std::move(rappels), contenu_);
  cadre_->hide();
  blocs->addWidget(cadre_);
  emplacementJustificatif_ = _emplacement(QStringLiteral("blocJustificatif"), contenu_, blocs);
  emplacementBons_ = _emplacement(QStringLiteral("blocBonsLivraison"), contenu_, blocs);
  emplacementPlaques_ = _emplacement(QStringLiteral("blocPlaques"), contenu_, blocs);
  elements_ = _emplacement(QStringLiteral("blocElements"), contenu_, blocs);
  matiere_ = _emplacement(QStringLiteral("blocMatiere"), contenu_, blocs);
  emplacementCout_ = _emplacement(QStringLiteral("blocCout"), contenu_, blocs);
  brief_ = _emplacement(QStringLiteral("blocBrief"), contenu_, blocs);
  emplacementPose_ = _emplacement(QStringLiteral("blocPose"), contenu_, blocs);
  devis_ = _emplacement(QStringLiteral("blocDevis"), contenu_, blocs);
  historique_ = _emplacement(QStringLiteral("blocHistorique"), contenu_, blocs);
  blocs->addStretch(1);
  corps_->poser(contenu_);
  pile_->setCurrentWidget(attente_);

  // The task is dropped on purpose: a QCoro task starts when it is called and goes on without
  // being awaited.
  connect(&actualisation(), &Actualisation::notifie, this, [this] { static_cast<void>(_charger()); });
  if (Session* s = services().session)
    connect(s, &Session::change, this, [this] {
      // Other rights can show or hide blocks, so the job already loaded is drawn again without a
      // request. Before the first answer there is nothing to draw.
      if (travail_)
        _afficher();
    });
  definirRechargement(this, [this] { static_cast<void>(_charger()); });
  static_cast<void>(_charger());
}

EcranTravail::~EcranTravail() = default;

QCoro::Task<void> EcranTravail::_charger()
{
  const std::function<QCoro::Task<Travail>()> requete = [id = id_] { return services().tenzal->travail(id); };
  // A later load, or a job given meanwhile, is newer: this answer is dropped.
  const std::function<void(Travail)> afficher = [this](Travail travail) {
    travail_ = std::move(travail);
    erreur_ = nullptr;
    _afficher();
  };
  // The helper is told whether a job is already on screen, since a failed refresh and a failed
  // first load leave the user with different things to look at.
  const std::function<void(std::exception_ptr)> echouer = [this](std::exception_ptr echec) {
    echecChargement(this, !travail_, echec, erreur_, [this] { _montrerErreur(); });
  };
  co_await chargerDernier(this, &generation_, requete, afficher, echouer);
}

void EcranTravail::_maj(const std::optional<Travail>& travail)
{
  // Operations pass on their result as it comes. None changes nothing: the job, the counter and
  // the blocks stay as they are.
  if (!travail)
    return;
  // Without this step, a load asked before the operation could end after it and put the older
  // state of the job back on screen.
  ++generation_;
  travail_ = travail;
  erreur_ = nullptr;
  _afficher();
}

void EcranTravail::_montrerErreur()
{
  // Deleting a null QPointer does nothing, so the first failure needs no test. A second failure
  // replaces the panel instead of adding another page to the stack.
  delete panneauErreur_;
  QPointer<EcranTravail> garde(this);
  panneauErreur_ = new ErreurChargement(
      erreur_,
      [garde] {
        if (!garde)
          return;
        // The error is cleared before the new load, so erreurAffichee() is false during the retry.
        // The panel itself stays in the stack, behind the waiting page, until the next result.
        garde->erreur_ = nullptr;
        garde->pile_->setCurrentWidget(garde->attente_);
        static_cast<void>(garde->_charger());
      },
      this);
  panneauErreur_->setObjectName(QStringLiteral("erreurTravail"));
  pile_->addWidget(panneauErreur_);
  pile_->setCurrentWidget(panneauErreur_);
}

// Empties the holder, then shows it with the new view or hides it when there is none. The old view
// is deleted at once, so a caller that keeps a pointer to it must replace that pointer or set it
// to null.
QWidget* EcranTravail::_remplacer(QWidget* emplacement, QWidget* vue)
{
  QLayout* c = emplacement->layout();
  // takeAt hands over the layout item, and deleting the item does not delete its widget: both have
  // to go.
  while (QLayoutItem* it = c->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  if (vue)
    c->addWidget(vue);
  emplacement->setVisible(vue != nullptr);
  return vue;
}

void EcranTravail::_afficher()
{
  if (!travail_)
    return;
  // This refers to the stored job itself, so travail_ must not be replaced while the method runs.
  const Travail& t = *travail_;
  const std::optional<Moi> moi = _moi();
  barre_->definirTitre(t.reference);
  // Painting is held back while blocks are swapped, so the column appears once, complete. No
  // return may be added before updates are switched on again near the end.
  contenu_->setUpdatesEnabled(false);
  _remplacer(enTete_, new EnTeteTravail(t));
  cadre_->definir(t, moi);

  // The blocks that change data keep their widget across reloads.
  if (t.justificatif) {
    if (!justificatif_)
      justificatif_ = static_cast<SectionJustificatif*>(
          _remplacer(emplacementJustificatif_, new SectionJustificatif(t, _rechargement())));
    else
      justificatif_->definir(t);
  } else if (justificatif_) {
    _remplacer(emplacementJustificatif_, nullptr);
    // _remplacer has just deleted the widget. With the pointer left set, the next reload would
    // call definir on a dead object instead of building a new section.
    justificatif_ = nullptr;
  }
  if (SectionBonsLivraison::visible(moi, t)) {
    if (!bons_)
      bons_ = static_cast<SectionBonsLivraison*>(
          _remplacer(emplacementBons_, new SectionBonsLivraison(t, _rechargement())));
    else
      bons_->definir(t);
  } else if (bons_) {
    _remplacer(emplacementBons_, nullptr);
    bons_ = nullptr;
  }
  // The status alone is not enough. Once a reload brings no blocking message about plates, the
  // section goes away even though the job is still in "finition".
  if (t.statut == u"finition" && _plaquesASaisir(t)) {
    if (!plaques_)
      plaques_ = static_cast<SectionPlaques*>(
          _remplacer(emplacementPlaques_, new SectionPlaques(t, _rechargement())));
    else
      plaques_->definir(t);
  } else if (plaques_) {
    _remplacer(emplacementPlaques_, nullptr);
    plaques_ = nullptr;
  }

  QPointer<EcranTravail> garde(this);
  // Left empty when the job is closed or the user may not subcontract, and the section is told
  // which case applies. When definir returns false the rows cannot be kept, and a new section
  // takes the place of the old one.
  SectionElements::SousTraiter sousTraiter;
  if (!estClos(t) && sous_traitance::complet(moi, t))
    sousTraiter = [garde](const ElementTravail& e) {
      if (garde)
        static_cast<void>(garde->_sousTraiter(e));
    };
  // The elements keep their rows while the job shows the same blocks: only the texts change.
  if (!sectionElements_ || !sectionElements_->definir(t, static_cast<bool>(sousTraiter)))
    sectionElements_ =
        static_cast<SectionElements*>(_remplacer(elements_, new SectionElements(t, {}, sousTraiter)));
  _remplacer(matiere_, t.besoins_matiere.isEmpty() ? nullptr : new SectionMatiere(t));

  if (t.couts) {
    if (!cout_) {
      // The block has two ways back: it hands over a changed job, shown through _maj without a
      // request, or it asks for a reload.
      cout_ = blocCoutTravail(
          t,
          [garde](const Travail& n) {
            if (garde)
              garde->_maj(n);
          },
          [garde] {
            if (garde)
              static_cast<void>(garde->_charger());
          });
      _remplacer(emplacementCout_, cout_);
    } else {
      actualiserBlocCout(cout_, t);
    }
  } else if (cout_) {
    _remplacer(emplacementCout_, nullptr);
    cout_ = nullptr;
  }

  _remplacer(brief_, new SectionBrief(t));
  if (t.pose_requise) {
    if (!pose_) {
      pose_ = new SectionPose(t);
      _remplacer(emplacementPose_, pose_);
    } else {
      pose_->definir(t);
    }
  } else if (pose_) {
    _remplacer(emplacementPose_, nullptr);
    pose_ = nullptr;
  }
  // Any one of these rights shows the quote block; without a known user it is left out.
  const bool devis = moi && (moi->peut(QStringLiteral("noter_devis")) || moi->peut(QStringLiteral("marquer_facture")) ||
                             moi->peut(QStringLiteral("voir_montants")));
  _remplacer(devis_, devis ? new SectionDevis(t) : nullptr);
  // The history keeps its rows: only the texts that changed are set again.
  if (sectionHistorique_)
    sectionHistorique_->definir(t);
  else
    sectionHistorique_ =
        static_cast<SectionHistorique*>(_remplacer(historique_, new SectionHistorique(t, [garde] {
                                                     if (garde)
                                                       static_cast<void>(garde->_commenter());
                                                   })));
  contenu_->setUpdatesEnabled(true);
  pile_->setCurrentWidget(corps_);
  if (panneauErreur_)
    panneauErreur_->deleteLater();
}

// --- menu ---

QList<EcranTravail::EntreeMenu> EcranTravail::entreesMenu() const
{
  QList<EntreeMenu> r;
  const std::optional<Moi> moi = _moi();
  // Editing needs the job, the user and a right. The comment entry is added in every case, even
  // before the job has loaded, since sending one takes no more than the id.
  if (travail_ && moi && peutModifier(*moi, *travail_))
    r << EntreeMenu{QStringLiteral("modifier"), QStringLiteral("Modifier le travail")};
  r << EntreeMenu{QStringLiteral("commentaire"), QStringLiteral("Ajouter un commentaire")};
  if (!travail_)
    return r;
  if (moi && bons_livraison::peutEditerBonLivraison(*moi, *travail_))
    r << EntreeMenu{QStringLiteral("bon_livraison"), QStringLiteral("Éditer un bon de livraison")};
  // Of the job's flow actions, the menu takes just these two and keeps their order and danger
  // mark. They are collected first because the dividers depend on whether there are some.
  QList<EntreeMenu> actions;
  for (const ActionFlux& a : travail_->actions)
    if (a.code == u"annuler" || a.code == u"reouvrir")
      actions << EntreeMenu{a.code, a.libelle, a.danger()};
  if (!travail_->elements.isEmpty()) {
    r << EntreeMenu{};
    r << EntreeMenu{documents_brief::valeurPdf, QStringLiteral("Imprimer le brief")};
    r << EntreeMenu{documents_brief::valeurExcel, QStringLiteral("Brief en Excel")};
    // The second divider is added only when something follows it. A job with elements but no
    // returns or actions ends on "Brief en Excel", not on a line.
    if (!travail_->retours.isEmpty() || !actions.isEmpty())
      r << EntreeMenu{};
  }
  if (!travail_->retours.isEmpty())
    r << EntreeMenu{QStringLiteral("revenir"), QStringLiteral("Revenir à une étape précédente")};
  r << actions;
  return r;
}

void EcranTravail::_ouvrirMenu()
{
  auto* menu = new MenuActions(this);
  menu->setObjectName(QStringLiteral("menuPlusDActions"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const EntreeMenu& e : entreesMenu()) {
    if (e.separateur()) {
      menu->addSeparator();
      continue;
    }
    QAction* a = nullptr;
    if (e.valeur == documents_brief::valeurPdf)
      a = menu->addAction(qicone(Icone::Document, QColor::fromRgba(couleurs::texte), 18), e.libelle);
    else if (e.valeur == documents_brief::valeurExcel)
      a = menu->addAction(qicone(Icone::Tableau, QColor::fromRgba(couleurs::texte), 18), e.libelle);
    else
      a = menu->addAction(e.libelle);
    // The value stored here is what _choisir receives, so a new entry needs a branch there or the
    // code of a flow action.
    a->setData(e.valeur);
    a->setObjectName(QStringLiteral("entree_") + e.valeur);
    MenuActions::marquerDanger(a, e.danger);
  }
  connect(menu, &QMenu::triggered, this, [this](QAction* a) { _choisir(a->data().toString()); });
  // popup returns at once; the choice arrives later through the signal connected above.
  menu->popup(boutonMenu_->mapToGlobal(QPoint(0, boutonMenu_->height())));
}

// The flag, the frame and the menu button change together here. Setting envoi_ elsewhere would let
// the buttons disagree with it.
void EcranTravail::_occuperEnvoi(bool occupe)
{
  envoi_ = occupe;
  cadre_->definirOccupe(occupe);
  boutonMenu_->setEnabled(!occupe);
}

void EcranTravail::_choisir(const QString& valeur)
{
  // The menu may have been opened before the sending began, so disabling its button is not enough.
  if (envoi_)
    return;
  if (documents_brief::choisirBrief(this, valeur, travail_))
    return;
  if (valeur == u"commentaire") {
    static_cast<void>(_commenter());
    return;
  }
  if (!travail_)
    return;
  if (valeur == u"modifier") {
    static_cast<void>(_modifier());
    return;
  }
  if (valeur == u"bon_livraison") {
    static_cast<void>(_nouveauBonLivraison());
    return;
  }
  if (valeur == u"revenir") {
    static_cast<void>(_revenir());
    return;
  }
  // The action is looked up again in the current job. If a reload withdrew it while the menu was
  // open, the choice does nothing.
  if (const std::optional<ActionFlux> a = travail_->action(valeur))
    static_cast<void>(_agir(*a));
}

// --- operations ---

QCoro::Task<void> EcranTravail::_commenter()
{
  if (envoi_)
    co_return;
  QPointer<EcranTravail> garde(this);
  _occuperEnvoi(true);
  // Runs at each way out of the coroutine, so a closed sheet or a failed request also frees the
  // menu and the frame. It goes through garde because the screen may be gone by then.
  const auto fin = qScopeGuard([garde] {
    if (garde)
      garde->_occuperEnvoi(false);
  });
  const std::optional<QString> texte = co_await demanderTexte(this);
  if (!garde || !texte)
    co_return;
  try {
    co_await services().tenzal->commenter(id_, *texte);
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
    co_return;
  }
  if (!garde)
    co_return;
  // The reload comes before the message, so that the history already holds the comment when its
  // addition is announced.
  co_await _charger();
  if (garde)
    afficherMessage(this, QStringLiteral("Commentaire ajouté à l’historique"));
}

QCoro::Task<void> EcranTravail::_modifier()
{
  if (!travail_)
    co_return;
  QPointer<EcranTravail> garde(this);
  // A copy, because a reload can replace travail_ while the form is open.
  const Travail t = *travail_;
  const bool enregistre = co_await ouvrirFormulaireTravail(this, t);
  if (garde && enregistre)
    co_await _charger();
}

QCoro::Task<void> EcranTravail::_nouveauBonLivraison()
{
  if (!travail_)
    co_return;
  QPointer<EcranTravail> garde(this);
  const Travail t = *travail_;
  const bool enregistre = co_await bons_livraison::editerBonLivraison(this, t);
  if (garde && enregistre)
    co_await _charger();
}

QCoro::Task<void> EcranTravail::_revenir()
{
  if (!travail_ || envoi_)
    co_return;
  QPointer<EcranTravail> garde(this);
  _occuperEnvoi(true);
  const auto fin = qScopeGuard([garde] {
    if (garde)
      garde->_occuperEnvoi(false);
  });
  const Travail t = *travail_;
  const std::optional<Travail> r = co_await revenirEnArriere(this, t);
  // None, when no return was made, leaves the screen unchanged.
  if (garde)
    _maj(r);
}

std::function<QCoro::Task<void>()> EcranTravail::_rechargement()
{
  QPointer<EcranTravail> garde(this);
  return [garde]() -> QCoro::Task<void> {
    if (garde)
      co_await garde->_charger();
  };
}

QCoro::Task<void> EcranTravail::_ouvrirVue(int vue)
{
  QPointer<EcranTravail> garde(this);
  co_await ouvrirTravail(this, id_, static_cast<Vue>(vue));
  // The job may have moved on in the other view, so it is loaded again once that call ends.
  if (garde)
    co_await _charger();
}

QCoro::Task<void> EcranTravail::_agir(ActionFlux action)
{
  // The reference stays valid across the waits: action is taken by value and lives in the
  // coroutine's frame.
  const QString& code = action.code;
  // These four codes send nothing from here: each opens the view where the step is done. They are
  // therefore handled before the test on envoi_.
  if (code == u"approuver_brief") {
    co_await _ouvrirVue(static_cast<int>(Vue::brief));
    co_return;
  }
  if (code == u"terminer_impression") {
    co_await _ouvrirVue(static_cast<int>(Vue::impression));
    co_return;
  }
  if (code == u"demarrer_pose" || code == u"terminer_pose") {
    co_await _ouvrirVue(static_cast<int>(Vue::pose));
    co_return;
  }
  if (!travail_ || envoi_)
    co_return;
  QPointer<EcranTravail> garde(this);
  // One press, one request: nothing else is sent from the frame or the menu until the answer.
  _occuperEnvoi(true);
  const auto fin = qScopeGuard([garde] {
    if (garde)
      garde->_occuperEnvoi(false);
  });
  const Travail t = *travail_;
  const std::optional<Travail> r = co_await executerAction(this, t, action);
  if (!garde)
    co_return;
  // Released before the next view opens. Left to the scope guard alone, the frame and the menu
  // would stay disabled until the call for that view ended.
  _occuperEnvoi(false);
  _maj(r);
  // Printing continues in its own view, but only if the action returned a job.
  if (r && code == u"demarrer_impression")
    co_await _ouvrirVue(static_cast<int>(Vue::impression));
}

// The element is taken by value, since its row can be rebuilt while the sheet is open.
QCoro::Task<void> EcranTravail::_sousTraiter(ElementTravail element)
{
  if (!travail_)
    co_return;
  QPointer<EcranTravail> garde(this);
  std::function<void()> recharger = [garde] {
    if (garde)
      static_cast<void>(garde->_charger());
  };
  const Travail t = *travail_;
  const std::optional<Travail> r = co_await sous_traitance::modifierSousTraitance(this, t, element, recharger);
  if (garde)
    _maj(r);
}
