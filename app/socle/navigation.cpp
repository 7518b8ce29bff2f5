/*
 * Decides which tabs and views a user gets, and runs the stack of routes that shows them.
 * Navigateur holds the stack and shows its topmost page with the layers above it; closing a route
 * takes it off the stack, records its result and wakes the coroutine that awaits it from the event
 * loop. A route also lists the objects that keep it busy, and while there is one it refuses both
 * back and reload. The shortcuts installed on each window find the route on top by its order
 * number, then call its back step or the reloads registered on its screens.
 */
#include "socle/navigation.h"

#include "api/modeles.h"
#include "socle/mise_en_page.h"
#include "socle/services.h"
#include "socle/session.h"
#include "widgets/icones.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>

Services& services()
{
  static Services s;
  return s;
}

// --- Tabs ---

QString libelleLateral(Onglet o)
{
  switch (o) {
  case Onglet::tableau:
    return QStringLiteral("Tableau de bord");
  case Onglet::taches:
    return QStringLiteral("Mes tâches");
  case Onglet::travaux:
    return QStringLiteral("Production");
  case Onglet::stock:
    return QStringLiteral("Stock");
  case Onglet::vehicules:
    return QStringLiteral("Véhicules");
  case Onglet::magasins:
    return QStringLiteral("Magasins");
  case Onglet::conges:
    return QStringLiteral("Congés");
  case Onglet::export_:
    return QStringLiteral("Export");
  case Onglet::administration:
    return QStringLiteral("Administration");
  case Onglet::alertes:
    return QStringLiteral("Notifications");
  }
  // Leaving out a default case lets the compiler warn about a tab without a label.
  return {};
}

QString libelleBas(Onglet o)
{
  switch (o) {
  case Onglet::tableau:
    return QStringLiteral("tableau");
  case Onglet::taches:
    return QStringLiteral("tâches");
  case Onglet::travaux:
    return QStringLiteral("travaux");
  case Onglet::stock:
    return QStringLiteral("stock");
  case Onglet::vehicules:
    return QStringLiteral("véhicules");
  case Onglet::magasins:
    return QStringLiteral("magasins");
  case Onglet::conges:
    return QStringLiteral("congés");
  case Onglet::export_:
    return QStringLiteral("export");
  case Onglet::administration:
    return QStringLiteral("admin");
  case Onglet::alertes:
    return QStringLiteral("alertes");
  }
  return {};
}

Icone iconeOnglet(Onglet o, bool barreLaterale)
{
  switch (o) {
  case Onglet::tableau:
    return Icone::Tableau;
  case Onglet::taches:
    return Icone::Taches;
  case Onglet::travaux:
    return barreLaterale ? Icone::Colonnes : Icone::Liste;
  case Onglet::stock:
    return Icone::Stock;
  case Onglet::vehicules:
    return Icone::Camion;
  case Onglet::magasins:
    return Icone::Magasin;
  case Onglet::conges:
    return Icone::Parasol;
  case Onglet::export_:
    return Icone::Recu;
  case Onglet::administration:
    return Icone::Bouclier;
  case Onglet::alertes:
    return Icone::Cloche;
  }
  return Icone::Erreur;
}

bool voitTableauDeBord(const Moi& moi)
{
  return moi.est_direction || moi.peut(QStringLiteral("creer_demande"));
}

std::vector<Onglet> ongletsDe(const Moi& moi, bool bureau)
{
  const bool tb = voitTableauDeBord(moi);
  std::vector<Onglet> r;
  if (tb)
    r.push_back(Onglet::tableau);
  r.push_back(Onglet::taches);
  r.push_back(Onglet::travaux);
  if (moi.peut(QStringLiteral("gerer_stock")))
    r.push_back(Onglet::stock);
  if (bureau || !tb)
    r.push_back(Onglet::vehicules);
  if (bureau)
    r.push_back(Onglet::conges);
  if (bureau && moi.peut(QStringLiteral("marquer_facture")))
    r.push_back(Onglet::export_);
  if (bureau && moi.est_direction)
    r.push_back(Onglet::administration);
  r.push_back(Onglet::alertes);
  // Outside desktop mode the shops are added only while fewer than five tabs are in the list. A
  // user without dashboard or stock rights has tasks, production, vehicles and alerts, so shops
  // make five; with the stock right there are five already and shops are left out.
  if (bureau || (!tb && r.size() < 5)) {
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (*it == Onglet::vehicules) {
        // The insertion invalidates the iterators, so the loop must end here.
        r.insert(it + 1, Onglet::magasins);
        break;
      }
    }
  }
  return r;
}

Vue vuePourAction(const QString& action)
{
  if (action == QLatin1String("approuver_brief"))
    return Vue::brief;
  if (action == QLatin1String("demarrer_impression") || action == QLatin1String("terminer_impression"))
    return Vue::impression;
  if (action == QLatin1String("demarrer_pose") || action == QLatin1String("terminer_pose"))
    return Vue::pose;
  return Vue::fiche;
}

Vue vuePourEvenement(const QString& evenement, const std::optional<Moi>& moi)
{
  // Management is not counted as a fitter even with the right to fit, so its fitting events open
  // the plain record.
  const bool poseur = moi && moi->peut(QStringLiteral("poser")) && !moi->est_direction;
  if (evenement == QLatin1String("brief_a_approuver") && moi && moi->peut(QStringLiteral("approuver_brief")))
    return Vue::brief;
  if (evenement == QLatin1String("brief_approuve") && moi && moi->peut(QStringLiteral("imprimer")))
    return Vue::impression;
  if (evenement == QLatin1String("pose_planifiee") || evenement == QLatin1String("rappel_pose") ||
      evenement == QLatin1String("pret_livraison") || evenement == QLatin1String("instructions_pose"))
    return poseur ? Vue::pose : Vue::fiche;
  return Vue::fiche;
}

// --- Notifiers ---

Actualisation& actualisation()
{
  static Actualisation a;
  return a;
}

Navigation& navigation()
{
  static Navigation n;
  return n;
}

void Navigation::demarrer(const Moi& moi)
{
  // Both choices are in the list ongletsDe builds: management always gets the dashboard, and the
  // tasks tab is there for everyone.
  courant_ = moi.est_direction ? Onglet::tableau : Onglet::taches;
  // Told on the next event-loop turn, so that code following this call can still connect to the
  // signal.
  QTimer::singleShot(0, this, [this] { Q_EMIT change(); });
}

void Navigation::choisir(Onglet onglet)
{
  // Choosing the tab already shown asks for a refresh instead of a change of page.
  if (onglet == courant_) {
    actualisation().notifier();
    return;
  }
  courant_ = onglet;
  Q_EMIT change();
}

// --- Routes ---

namespace {

// Numbers only grow, so the larger of two belongs to the route opened later. A route gets one when
// built and a fresh one when put on a stack, as it may be built well before it is shown.
quint64 _prochainOrdre()
{
  static quint64 ordre = 0;
  return ++ordre;
}

} // namespace

Route::Route(Sorte sorte, QWidget* parent) : QWidget(parent), sorte_(sorte), ordre_(_prochainOrdre()) {}

Route::~Route()
{
  // Its content, destroyed after this, tells it nothing any more.
  for (const QPointer<QObject>& s : occupations_)
    if (s)
      disconnect(s, &QObject::destroyed, this, &Route::_sourceDetruite);
  // Wakes a coroutine still waiting for a route destroyed without fermer; it receives an empty
  // value. After fermer this does nothing.
  terminer({});
}

void Route::marquerOccupee(QObject* source, bool occupee)
{
  const bool avant = this->occupee();
  // Removes the source's own entry along with the dead ones, so a source marked busy twice still
  // has one entry, and a single call with false releases it. The route stays busy while another
  // source remains.
  std::erase_if(occupations_, [source](const QPointer<QObject>& s) { return !s || s == source; });
  if (source && !occupee)
    disconnect(source, &QObject::destroyed, this, &Route::_sourceDetruite);
  if (occupee && source) {
    occupations_.emplace_back(source);
    connect(source, &QObject::destroyed, this, &Route::_sourceDetruite, Qt::UniqueConnection);
  }
  if (avant != this->occupee())
    Q_EMIT occupationChangee();
}

void Route::_sourceDetruite()
{
  // Told from the event loop: the source's guard is cleared by then.
  QMetaObject::invokeMethod(this, &Route::occupationChangee, Qt::QueuedConnection);
}

bool Route::occupee() const
{
  for (const QPointer<QObject>& s : occupations_)
    if (s)
      return true;
  return false;
}

// Answers whether the back request was used. A closed or busy route refuses it; otherwise the
// page's own step comes first, and the route is dismissed only when that step is absent or answers
// false.
bool Route::retour()
{
  if (fermeeDeja_ || estFermee() || occupee())
    return false;
  if (etapeRetour_ && contexteRetour_ && etapeRetour_())
    return true;
  // The bottom route is not dismissed, as the navigator would have nothing left to show. Its own
  // back step, tried above, still works.
  if (auto* n = qobject_cast<Navigateur*>(parentWidget()); n && n->route(0) == this)
    return false;
  congedier();
  return true;
}

void Route::definirRetour(QObject* contexte, std::function<bool()> etape)
{
  contexteRetour_ = contexte;
  etapeRetour_ = std::move(etape);
}

// When the focused widget inside this route has been disabled or hidden, the route takes the focus
// itself, so the keyboard stays within the page. Answers false, changing nothing, when the focus
// is elsewhere or still usable.
bool Route::garderPlace()
{
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus == this || !isAncestorOf(focus) || (focus->isEnabled() && focus->isVisible()))
    return false;
  focus->clearFocus(); // also forgets it in the scroll areas between, which would scroll to it
  setFocus(Qt::OtherFocusReason);
  return true;
}

bool Route::focusNextPrevChild(bool suivant)
{
  if (garderPlace())
    return true;
  return QWidget::focusNextPrevChild(suivant);
}

void Route::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  // Done at each show because the route may have moved to another window; a window that has its
  // shortcuts is left as it is.
  installerRaccourcisFenetre(window());
}

void marquerOccupation(QWidget* dans, bool occupee)
{
  if (Route* r = routeDe(dans))
    r->marquerOccupee(dans, occupee);
}

void Route::fermer(QVariant resultat)
{
  if (fermeeDeja_)
    return;
  // Set before anything is told: sommet skips the route from now on, and a slot that calls fermer
  // again returns at once.
  fermeeDeja_ = true;
  // Off the stack first, so that whoever awaits the result sees the navigator as it now is.
  if (auto* n = qobject_cast<Navigateur*>(parentWidget()))
    n->retirer(this);
  terminer(resultat);
  Q_EMIT fermee(resultat);
  // Deletion waits for the event loop, since the call may come from a handler of this route or of
  // one of its children.
  deleteLater();
}

QCoro::Task<bool> Route::peutFermer()
{
  co_return true;
}

void Route::terminer(std::any valeur)
{
  // The first result wins: the destructor's empty value cannot replace the one given by fermer.
  if (etat_->finie)
    return;
  etat_->finie = true;
  etat_->resultat = std::move(valeur);
  _reprendre(etat_);
}

void Route::Fermeture::await_suspend(std::coroutine_handle<> suite) noexcept
{
  // The state holds a single handle, so one coroutine at a time can await a route. If the route
  // closed before the await, the wake-up is queued straight away.
  etat->suite = suite;
  if (etat->finie)
    _reprendre(etat);
}

void Route::_reprendre(const std::shared_ptr<Attente>& etat)
{
  if (!etat->suite)
    return;
  // Queued on the application and not on the route, which may be deleted by then; the captured
  // pointer keeps the state alive. The handle is taken out before the resume, so a second queued
  // call finds none and does nothing.
  QMetaObject::invokeMethod(
      qApp,
      [etat] {
        if (auto suite = std::exchange(etat->suite, {}))
          suite.resume();
      },
      Qt::QueuedConnection);
}

PageTenzal::PageTenzal(const Constructeur& constructeur, bool pleineLargeur)
    : Route(Sorte::Page), pleineLargeur_(pleineLargeur)
{
  setObjectName(QStringLiteral("PageTenzal"));
  setAutoFillBackground(true);
  auto* disposition = new QHBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(0);
  colonne_ = new ColonneLecture(this);
  disposition->addWidget(colonne_);
  contenu_ = constructeur(colonne_);
  static_cast<ColonneLecture*>(colonne_)->definirPage(contenu_);
  appliquerMode(false);
}

QCoro::Task<bool> PageTenzal::peutFermer()
{
  // Content that implements this interface may refuse the closing or ask first; other content lets
  // the page close.
  if (auto* surveillee = dynamic_cast<FermetureSurveillee*>(contenu_))
    co_return co_await surveillee->peutFermer();
  co_return true;
}

void PageTenzal::mousePressEvent(QMouseEvent* evenement)
{
  if (evenement->button() == Qt::BackButton) {
    // The mouse's back button follows the same rules as Escape, and the press is used up even when
    // the route refuses.
    retour();
    return;
  }
  Route::mousePressEvent(evenement);
}

void PageTenzal::appliquerMode(bool bureau)
{
  const bool colonne = bureau && !pleineLargeur_;
  if (mode_ == colonne)
    return;
  mode_ = colonne;
  static_cast<ColonneLecture*>(colonne_)->definirActive(colonne);
}

// --- Navigator ---

namespace {
QPointer<Navigateur>& cle()
{
  static QPointer<Navigateur> n;
  return n;
}
} // namespace

Navigateur* cleNavigation()
{
  return cle().data();
}

Route* routeDe(const QWidget* widget)
{
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* r = qobject_cast<const Route*>(w))
      return const_cast<Route*>(r);
  return nullptr;
}
void definirCleNavigation(Navigateur* navigateur)
{
  cle() = navigateur;
}

Navigateur::Navigateur(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("pages"));
  setProperty("hoteCouches", true); // dialogs and sheets open in the page area, not over the side bar
}

Navigateur::~Navigateur()
{
  // Another navigator may have been registered since, and its entry must stay.
  if (cle() == this)
    cle() = nullptr;
}

Navigateur* Navigateur::de(const QWidget* widget)
{
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* n = qobject_cast<const Navigateur*>(w))
      return const_cast<Navigateur*>(n);
  return nullptr;
}

Navigateur* Navigateur::pour(const QWidget* contexte)
{
  Navigateur* n = contexte ? de(contexte) : nullptr;
  return n ? n : cleNavigation();
}

// Skips destroyed routes and those already closing, so the answer can differ from the last entry
// of the stack.
Route* Navigateur::sommet() const
{
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
    if (*it && !(*it)->fermeeDeja_)
      return *it;
  return nullptr;
}

Route* Navigateur::route(int index) const
{
  return index >= 0 && index < profondeur() ? routes_[static_cast<size_t>(index)].data() : nullptr;
}

void Navigateur::pousser(Route* route)
{
  route->ordre_ = _prochainOrdre();
  route->setParent(this);
  routes_.emplace_back(route);
  // The column mode is set before the page shows, so it does not appear first in the wrong layout.
  if (auto* page = qobject_cast<PageTenzal*>(route))
    page->appliquerMode(ModeBureau::de(this));
  disposer();
  route->show();
  route->raise();
  route->setFocus();
  Q_EMIT pileChangee();
}

QCoro::Task<QVariant> Navigateur::pousserEtAttendre(Route* route)
{
  // Taken before the push, so the closing state is held even if the route closes during it.
  Route::Fermeture fermeture = route->fermeture();
  pousser(route);
  const std::any valeur = co_await fermeture;
  // A route destroyed without a result leaves no QVariant here, and the caller gets an invalid
  // one.
  const QVariant* resultat = std::any_cast<QVariant>(&valeur);
  co_return resultat ? *resultat : QVariant();
}

void Navigateur::remplacer(Route* ancienne, Route* nouvelle)
{
  auto it = std::find(routes_.begin(), routes_.end(), QPointer<Route>(ancienne));
  if (it == routes_.end()) {
    pousser(nouvelle);
    return;
  }
  nouvelle->ordre_ = _prochainOrdre();
  nouvelle->setParent(this);
  *it = nouvelle;
  if (auto* page = qobject_cast<PageTenzal*>(nouvelle))
    page->appliquerMode(ModeBureau::de(this));
  // Marked closed before the signal, so a slot calling fermer has no effect. No result is recorded
  // here: a coroutine awaiting the old route is woken by its destructor, with an empty value.
  ancienne->fermeeDeja_ = true;
  Q_EMIT ancienne->fermee(QVariant());
  ancienne->hide();
  ancienne->deleteLater();
  disposer();
  nouvelle->show();
  nouvelle->raise();
  Q_EMIT pileChangee();
}

void Navigateur::depiler(QVariant resultat)
{
  if (profondeur() <= 1)
    return;
  if (Route* r = sommet())
    r->fermer(std::move(resultat));
}

// Closes without asking; fermerTout asks first. The loop advances because fermer takes the route
// off the stack, while an entry whose route was destroyed elsewhere is popped by hand.
void Navigateur::depilerJusquauPremier()
{
  while (profondeur() > 1) {
    Route* r = routes_.back();
    if (!r) {
      routes_.pop_back();
      continue;
    }
    r->fermer();
  }
}

QCoro::Task<bool> Navigateur::peutToutFermer()
{
  // One question at a time: a second request made while a page is still asking the user is
  // answered no.
  if (question_)
    co_return false;
  QPointer<Navigateur> garde(this);
  question_ = true;
  // A copy, because the stack may change during an await. Its weak pointers turn null for routes
  // deleted meanwhile, and those are skipped.
  const std::vector<QPointer<Route>> routes = routes_;
  bool oui = true;
  for (auto it = routes.rbegin(); oui && it != routes.rend(); ++it) {
    if (!garde)
      co_return false;
    Route* r = *it;
    // The bottom route is not asked, since fermerTout leaves it open. The others are asked from
    // the top down, until one refuses.
    if (!r || (!routes_.empty() && r == routes_.front()))
      continue;
    oui = co_await r->peutFermer();
  }
  if (garde)
    question_ = false;
  co_return oui&& garde;
}

QCoro::Task<bool> Navigateur::fermerTout()
{
  QPointer<Navigateur> garde(this);
  const bool oui = co_await peutToutFermer();
  // The navigator may have been destroyed while the pages were asking, so it is checked before its
  // stack is touched.
  if (!oui || !garde)
    co_return false;
  depilerJusquauPremier();
  co_return true;
}

void Navigateur::retirer(Route* route)
{
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [route](const QPointer<Route>& r) { return !r || r == route; }),
                routes_.end());
  route->hide();
  disposer();
  // Hiding the closed route leaves the keyboard without a place, so the route now on top takes the
  // focus.
  if (Route* s = sommet())
    s->setFocus();
  Q_EMIT pileChangee();
}

void Navigateur::disposer()
{
  // The topmost page and the layers above it are visible; everything below that page is hidden.
  int premierVisible = 0;
  // For a stack of page A, page B and layer C this stops at index 1: A is hidden, then B and C are
  // shown and raised in that order, so C ends on top. Without a page the index stays 0 and all
  // show.
  for (int i = profondeur() - 1; i >= 0; --i) {
    Route* r = route(i);
    if (r && r->sorte() == Route::Sorte::Page) {
      premierVisible = i;
      break;
    }
  }
  for (int i = 0; i < profondeur(); ++i) {
    Route* r = route(i);
    if (!r)
      continue;
    r->setGeometry(rect());
    r->setVisible(i >= premierVisible);
    if (i >= premierVisible)
      r->raise();
  }
  // Whatever else the page area holds (the snack bar) stays above the routes.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!qobject_cast<Route*>(w) && w->isVisible())
      w->raise();
}

void Navigateur::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  disposer();
}

bool Navigateur::event(QEvent* event)
{
  // Desktop mode is published by an ancestor, so it is read again when the navigator gets another
  // parent or is shown.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    const bool bureau = ModeBureau::de(this);
    for (const auto& r : routes_)
      if (auto* page = qobject_cast<PageTenzal*>(r.data()))
        page->appliquerMode(bureau);
  }
  return QWidget::event(event);
}

// --- Busy routes ---

std::vector<Route*> routesOccupees(const QWidget* fenetre)
{
  std::vector<Route*> r;
  if (!fenetre)
    return r;
  // The search also reaches routes in child dialogs, which are windows of their own; comparing
  // window() leaves those out.
  for (Route* route : fenetre->findChildren<Route*>())
    if (!route->estFermee() && route->window() == fenetre && route->occupee())
      r.push_back(route);
  return r;
}

namespace {

// Woken once, from the event loop. The awaiter refers to this state, which its frame holds.
struct _Reveil {
  bool fini = false;
  std::coroutine_handle<> suite;
  // Called before the await, it only sets `fini`, and await_ready then avoids the suspension.
  // Called after, it queues the resume: resuming inside the signal would run the coroutine, and
  // end its connections, in the middle of the emission. The handle is copied because this state
  // lives in the coroutine's frame.
  void reveiller()
  {
    if (fini)
      return;
    fini = true;
    if (suite)
      QMetaObject::invokeMethod(
          qApp, [s = suite] { s.resume(); }, Qt::QueuedConnection);
  }
  struct Attente {
    _Reveil* etat;
    bool await_ready() const noexcept { return etat->fini; }
    void await_suspend(std::coroutine_handle<> h) noexcept { etat->suite = h; }
    void await_resume() const noexcept {}
  };
  Attente attendre() { return Attente{this}; }
};

} // namespace

QCoro::Task<> attendreFinOccupations(QWidget* fenetre)
{
  QPointer<QWidget> garde(fenetre);
  while (garde) {
    // Looked up again after each wake-up, since one route becoming free says nothing of the
    // others, and new ones may have become busy.
    const std::vector<Route*> occupees = routesOccupees(garde);
    if (occupees.empty())
      co_return;
    // Declared before `lien` and so destroyed after it: no connection can reach a state that is
    // gone.
    _Reveil reveil;
    QObject lien; // the connections end with this turn
    const auto reveiller = [&reveil] { reveil.reveiller(); };
    for (Route* r : occupees) {
      QObject::connect(r, &Route::occupationChangee, &lien, reveiller);
      QObject::connect(r, &QObject::destroyed, &lien, reveiller);
    }
    // The window's destruction wakes the wait too; `garde` is then null and the loop ends.
    QObject::connect(garde, &QObject::destroyed, &lien, reveiller);
    co_await reveil.attendre();
  }
}

// --- The window's keys ---

Route* routeDuDessus(const QWidget* fenetre)
{
  if (!fenetre)
    return nullptr;
  Route* dessus = nullptr;
  for (Route* r : fenetre->findChildren<Route*>()) {
    if (r->fermeeDeja_ || r->estFermee() || !r->isVisible() || r->window() != fenetre)
      continue;
    // Within a navigator only its top route counts; among those and the routes outside any
    // navigator, the highest order wins. A page numbered 4 under a dialog numbered 7 gives the
    // dialog.
    if (auto* n = qobject_cast<Navigateur*>(r->parentWidget()); n && n->sommet() != r)
      continue;
    if (!dessus || r->ordre_ > dessus->ordre_)
      dessus = r;
  }
  return dessus;
}

namespace {

// A screen's reload, kept on the screen.
class _Rechargement : public QObject {
public:
  _Rechargement(QWidget* ecran, std::function<void()> recharger)
      : QObject(ecran), ecran_(ecran), recharger_(std::move(recharger))
  {
    setObjectName(QStringLiteral("rechargement"));
    // The screen may be shown in another window later, so each Show makes sure that its current
    // window has the shortcuts.
    ecran->installEventFilter(this);
  }
  QWidget* ecran() const { return ecran_; }
  void recharger() const
  {
    if (recharger_)
      recharger_();
  }

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (objet == ecran_ && evenement->type() == QEvent::Show)
      installerRaccourcisFenetre(ecran_->window());
    return QObject::eventFilter(objet, evenement);
  }

private:
  QWidget* ecran_;
  std::function<void()> recharger_;
};

// The page whose screens F5 reloads: the page under the layers on top; null for the window itself.
QWidget* _pageMontree(QWidget* fenetre, Route* dessus)
{
  if (!dessus)
    return fenetre;
  if (dessus->sorte() == Route::Sorte::Page)
    return dessus;
  if (auto* n = qobject_cast<Navigateur*>(dessus->parentWidget()))
    for (int i = n->profondeur() - 1; i >= 0; --i)
      if (Route* r = n->route(i); r && r->sorte() == Route::Sorte::Page)
        return r;
  // A layer outside a navigator covers the route that contains its parent, so that route is the
  // one to reload.
  if (Route* sous = routeDe(dessus->parentWidget()))
    return sous;
  return fenetre;
}

// Runs the reloads of the shown screens in `dans` that no other of them holds; those of a layer
// above `route` (or of any layer, without a route) are left out. Answers whether one ran.
bool _rechargerDans(QWidget* dans, Route* route)
{
  std::vector<const _Rechargement*> montres;
  for (const QObject* o : dans->findChildren<QObject*>(QStringLiteral("rechargement"))) {
    // The class has no Q_OBJECT, so qobject_cast cannot tell it apart; the object name only
    // narrows the search.
    const auto* r = dynamic_cast<const _Rechargement*>(o);
    if (!r)
      continue;
    QWidget* ecran = r->ecran();
    if (!ecran->isVisible())
      continue;
    // In the page itself, not in a layer above it.
    Route* sienne = routeDe(ecran);
    // With a route, only screens whose nearest route is that one are kept; without, screens
    // directly in a layer are dropped.
    if (!route ? sienne && sienne->sorte() == Route::Sorte::Calque : sienne != route)
      continue;
    montres.push_back(r);
  }
  // Weak pointers, because running one reload may destroy the screens of the next ones.
  std::vector<QPointer<const _Rechargement>> dehors;
  for (const _Rechargement* r : montres) {
    // A screen inside another shown one is left to the outer screen's reload, so its data is not
    // loaded twice.
    bool dedans = false;
    for (const _Rechargement* autre : montres)
      dedans = dedans || (autre != r && autre->ecran()->isAncestorOf(r->ecran()));
    if (!dedans)
      dehors.emplace_back(r);
  }
  for (const QPointer<const _Rechargement>& r : dehors)
    if (r)
      r->recharger();
  return !dehors.empty();
}

void _recharger(QWidget* fenetre)
{
  Route* dessus = routeDuDessus(fenetre);
  if (dessus && dessus->occupee())
    return;
  QWidget* page = _pageMontree(fenetre, dessus);
  // _pageMontree answers either the window or a Route, which is what makes the cast valid.
  _rechargerDans(page, page == fenetre ? nullptr : static_cast<Route*>(page));
}

// While a list is open, Escape is the list's: the windows' shortcut leaves it the key.
class _EchapAuxListes : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    // Accepting a ShortcutOverride makes Qt send the key as an ordinary key press to the focused
    // widget instead of firing the shortcut.
    if (evenement->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()) {
      auto* touche = static_cast<QKeyEvent*>(evenement);
      if (touche->key() == Qt::Key_Escape && touche->modifiers() == Qt::NoModifier)
        touche->accept();
    }
    return QObject::eventFilter(objet, evenement);
  }
};

} // namespace

void installerRaccourcisFenetre(QWidget* fenetre)
{
  // The named shortcut serves as the mark of a window already equipped: this runs at every show,
  // and a second Escape shortcut would make the key ambiguous.
  if (!fenetre ||
      fenetre->findChild<QShortcut*>(QStringLiteral("raccourciRetour"), Qt::FindDirectChildrenOnly))
    return;
  // The filter sits on the application, so one is enough for all windows.
  if (!qApp->findChild<QObject*>(QStringLiteral("echapAuxListes"), Qt::FindDirectChildrenOnly)) {
    auto* filtre = new _EchapAuxListes(qApp);
    filtre->setObjectName(QStringLiteral("echapAuxListes"));
    qApp->installEventFilter(filtre);
  }
  auto* retour = new QShortcut(QKeySequence(Qt::Key_Escape), fenetre);
  retour->setObjectName(QStringLiteral("raccourciRetour"));
  retour->setContext(Qt::WindowShortcut);
  QObject::connect(retour, &QShortcut::activated, fenetre, [fenetre] {
    // An open list (a drop-down's, a completer's, a calendar's) closes alone, as a popup does.
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // A drop-down's popup is a child of its combo box, which must close it itself to keep its
      // own state right.
      if (auto* liste = qobject_cast<QComboBox*>(popup->parentWidget()))
        liste->hidePopup();
      else
        popup->close();
      return;
    }
    if (Route* r = routeDuDessus(fenetre))
      r->retour();
  });
  auto* recharger = new QShortcut(QKeySequence(QKeySequence::Refresh), fenetre);
  recharger->setObjectName(QStringLiteral("raccourciRecharger"));
  recharger->setContext(Qt::WindowShortcut);
  QObject::connect(recharger, &QShortcut::activated, fenetre, [fenetre] { _recharger(fenetre); });
}

bool rechargerEcran(QWidget* ecran)
{
  if (!ecran)
    return false;
  Route* route = routeDe(ecran);
  // Reloading is refused while the route is busy, as it is for the shortcut.
  if (route && route->occupee())
    return false;
  return _rechargerDans(ecran, route);
}

void definirRechargement(QWidget* ecran, std::function<void()> recharger)
{
  new _Rechargement(ecran, std::move(recharger));
  // A screen already visible will get no Show event for now, so its window is equipped here.
  if (ecran->isVisible())
    installerRaccourcisFenetre(ecran->window());
}
