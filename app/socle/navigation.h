// Moving around the application: the home tabs, the views of a job, the refresh and current-tab
// notifiers, the navigator with its stack of pages and layers, the ways to open a job, a
// notification's target or another area's screen, and the views one area embeds from another.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <any>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ArticleStock;
struct Conge;
struct ElementRepris;
struct Magasin;
struct MagasinChoisi;
struct Moi;
struct Services;
class Route;
Route* routeDuDessus(const QWidget* fenetre);
struct Travail;

enum class Onglet {
  tableau,
  taches,
  travaux,
  stock,
  vehicules,
  magasins,
  conges,
  export_,
  administration,
  alertes
};
enum class Vue { fiche, brief, impression, pose };
enum class OngletConges { mesConges, absences, planning, aApprouver, soldes };

QString libelleLateral(Onglet onglet); // side-bar label
QString libelleBas(Onglet onglet);     // bottom-bar label
enum class Icone;
Icone iconeOnglet(Onglet onglet, bool barreLaterale);

bool voitTableauDeBord(const Moi& moi);
std::vector<Onglet> ongletsDe(const Moi& moi, bool bureau);
Vue vuePourAction(const QString& action);
Vue vuePourEvenement(const QString& evenement, const std::optional<Moi>& moi);

// "Data changed: every shown list or detail reloads."
class Actualisation : public QObject {
  Q_OBJECT
public:
  void notifier() { Q_EMIT notifie(); }
Q_SIGNALS:
  void notifie();
};
Actualisation& actualisation();

// The current home tab.
class Navigation : public QObject {
  Q_OBJECT
public:
  Onglet courant() const { return courant_; }
  // Resets the tab for a new home screen, and notifies after the next frame.
  void demarrer(const Moi& moi);
  // Chooses a tab; choosing the one shown reloads the data instead.
  void choisir(Onglet onglet);
  // Asks the home screen for the jobs tab with its search open, or showing the jobs of a step.
  void rechercherTravail() { Q_EMIT rechercheTravailDemandee(); }
  void voirProduction(const QString& filtre = QStringLiteral("tous")) { Q_EMIT productionDemandee(filtre); }
Q_SIGNALS:
  void change();
  void rechercheTravailDemandee();
  void productionDemandee(const QString& filtre);

private:
  Onglet courant_ = Onglet::taches;
};
Navigation& navigation();

// The content of a page whose closing would lose work (photos not sent yet) answers whether its
// page may close, asking the user when it must. Closing every page at once goes through it.
class FermetureSurveillee {
public:
  virtual ~FermetureSurveillee() = default;
  // True when the page may close now; false keeps it as it is.
  virtual QCoro::Task<bool> peutFermer() = 0;
};

// One entry of the navigator's stack: an opaque page, or a layer (dialog, sheet) above the page.
class Route : public QWidget {
  Q_OBJECT
public:
  enum class Sorte { Page, Calque };
  explicit Route(Sorte sorte, QWidget* parent = nullptr);
  ~Route() override;
  Sorte sorte() const { return sorte_; }
  // Closes this route with a result (absent when dismissed).
  void fermer(QVariant resultat = {});
  bool estFermee() const { return etat_->finie; }
  // Whether the route may close with the others (a logout, a tab change, the window's close).
  virtual QCoro::Task<bool> peutFermer();

  // Busy while a request of its content runs: the user's ways back (Escape, the back arrow, the
  // mouse's back button, a close button) close nothing, and F5 reloads nothing, until the answer.
  // Each source (a form, a wait) marks it for itself; a source that is destroyed holds it no more.
  void marquerOccupee(QObject* source, bool occupee);
  bool occupee() const;

  // What the user's ways back do: nothing while busy, nor for the first route of a navigator;
  // else the step that the screen put in front (a question before leaving), or the route closes
  // without a value. Answers whether something was done.
  bool retour();
  // Puts a step in front of the ways back; it answers true when it takes over (it asks first),
  // false to let the route close. It ends with `contexte`.
  void definirRetour(QObject* contexte, std::function<bool()> etape);

  // Awaits the closing; answers the value it closed with (a QVariant for `fermer`; empty when
  // dismissed or destroyed without closing). The awaiting coroutine is resumed from the event
  // loop, never inside `fermer`, and also when the route is destroyed, so it is never left waiting.
  struct Attente {
    std::any resultat;
    bool finie = false;
    std::coroutine_handle<> suite;
  };
  struct Fermeture {
    std::shared_ptr<Attente> etat;
    bool await_ready() const noexcept { return etat->finie && !etat->suite; }
    void await_suspend(std::coroutine_handle<> suite) noexcept;
    std::any await_resume() { return std::move(etat->resultat); }
  };
  Fermeture fermeture() { return Fermeture{etat_}; }

Q_SIGNALS:
  void fermee(QVariant resultat);
  // The route may have become busy or free (also after a source that held it was destroyed).
  void occupationChangee();

protected:
  // Ends the wait with that value; only the first value counts.
  void terminer(std::any valeur);
  // Closes without a value, as a dismissal does.
  virtual void congedier() { fermer(); }
  // A control that becomes disabled (or hidden) while it has the focus hands it to its route, so
  // that the page stays where it is, rather than to the next field, which the page would scroll to.
  bool focusNextPrevChild(bool suivant) override;
  bool garderPlace();
  void showEvent(QShowEvent* evenement) override;

private:
  static void _reprendre(const std::shared_ptr<Attente>& etat);
  void _sourceDetruite();

  Sorte sorte_;
  quint64 ordre_ = 0; // when it came on top, to find the top route of a window
  std::vector<QPointer<QObject>> occupations_;
  QPointer<QObject> contexteRetour_;
  std::function<bool()> etapeRetour_;
  bool fermeeDeja_ = false;
  std::shared_ptr<Attente> etat_ = std::make_shared<Attente>();
  friend class Navigateur;
  friend Route* routeDuDessus(const QWidget* fenetre);
};

// A full page pushed on the navigator: centred in the reading column in desktop mode unless it
// asks for the full width.
class PageTenzal : public Route {
  Q_OBJECT
public:
  using Constructeur = std::function<QWidget*(QWidget* parent)>;
  PageTenzal(const Constructeur& constructeur, bool pleineLargeur = false);
  QWidget* contenu() const { return contenu_; }
  bool pleineLargeur() const { return pleineLargeur_; }
  void appliquerMode(bool bureau);
  // Its content's answer, when the content watches its closing.
  QCoro::Task<bool> peutFermer() override;

protected:
  // The mouse's back button is one of the ways back (Escape is the window's).
  void mousePressEvent(QMouseEvent* evenement) override;

private:
  QWidget* contenu_ = nullptr;
  QWidget* colonne_ = nullptr;
  bool pleineLargeur_;
  std::optional<bool> mode_;
};

// The stack of pages and layers. Pages hide the routes below them; layers show the page under them.
class Navigateur : public QWidget {
  Q_OBJECT
public:
  explicit Navigateur(QWidget* parent = nullptr);
  ~Navigateur() override;

  void pousser(Route* route);
  // Pushes and completes with the route's result when it closes.
  QCoro::Task<QVariant> pousserEtAttendre(Route* route);
  // Replaces `ancienne` (closed without result) by `nouvelle` at the same place.
  void remplacer(Route* ancienne, Route* nouvelle);
  void depiler(QVariant resultat = {});
  // Closes every route above the first.
  void depilerJusquauPremier();
  // Asks every route above the first, the top one first, whether it may close: false at the first
  // refusal (and while another such question is open), and nothing is closed.
  QCoro::Task<bool> peutToutFermer();
  // Closes every route above the first once each has agreed; answers whether it closed them.
  QCoro::Task<bool> fermerTout();

  int profondeur() const { return static_cast<int>(routes_.size()); }
  Route* sommet() const;
  Route* route(int index) const;

  // The nearest navigator above a widget.
  static Navigateur* de(const QWidget* widget);
  // The navigator of a context, else the application's (null without either).
  static Navigateur* pour(const QWidget* contexte);

Q_SIGNALS:
  void pileChangee();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void retirer(Route* route);
  void disposer();
  friend class Route;
  std::vector<QPointer<Route>> routes_;
  bool question_ = false;
};

// The route that holds a widget, or null.
Route* routeDe(const QWidget* widget);

// Marks the route that holds `dans` busy or no more, on behalf of `dans` (nothing outside a route).
void marquerOccupation(QWidget* dans, bool occupee);

// The routes of a window (pages and layers, not closed) that are busy.
std::vector<Route*> routesOccupees(const QWidget* fenetre);
// Completes once no route of the window is busy (at once when none is), or when the window goes.
QCoro::Task<> attendreFinOccupations(QWidget* fenetre);

// The route on top in a window: the top of its navigator, or a layer opened over it later; null
// when none is shown.
Route* routeDuDessus(const QWidget* fenetre);

// The window's own keys, wherever the focus is in it: Escape is a way back of the top route, and
// F5 reloads the shown screen (not while the top route is busy). Installed once per window, by
// the routes and the screens that reload.
void installerRaccourcisFenetre(QWidget* fenetre);

// Runs what F5 runs for the screens shown in `ecran` (its own reload, else those of the outermost
// screens inside it that have one), for a refresh button of a header that several views share.
// Answers whether one ran.
bool rechargerEcran(QWidget* ecran);

// Gives a screen its reload, which F5 runs while the screen is shown in the page on top (the
// outermost such screen of that page). `recharger` ends with the screen.
void definirRechargement(QWidget* ecran, std::function<void()> recharger);

// The application's navigator, for code outside the page stack (side bar, toasts).
Navigateur* cleNavigation();
void definirCleNavigation(Navigateur* navigateur);

// Pushes the screen of a view of a job; completes when its page closes.
QCoro::Task<QVariant> ouvrirTravail(QWidget* contexte, qint64 travail, Vue vue = Vue::fiche);
// The page of a view of a job, to push or to put in the place of another route.
PageTenzal* pageTravail(qint64 travail, Vue vue = Vue::fiche);
// Pushes the screen of a home tab as a page of its own, with its close button (vehicles, stores,
// leave on the user's own, billing export, administration on its users); any other tab is chosen
// instead.
void ouvrirOnglet(QWidget* contexte, Onglet onglet);
// Opens the current user's account sheet.
void ouvrirCompte(QWidget* contexte);
// Pushes the leave screen on one of its tabs; completes when its page closes.
QCoro::Task<QVariant> ouvrirOngletConges(QWidget* contexte, OngletConges onglet);
// Pushes the stock screen, on an item when given.
void ouvrirStock(QWidget* contexte, std::optional<qint64> article = std::nullopt);
// Opens the form that puts an ink item in a machine; true once it is saved.
QCoro::Task<bool> ouvrirMiseEnMachine(QWidget* contexte, const ArticleStock& article);
// Pushes the margin report.
void ouvrirRapportMarges(QWidget* contexte);
// Pushes the administration on its cost settings; completes when its page closes.
QCoro::Task<QVariant> ouvrirReglagesCouts(QWidget* contexte);
// Opens the work-order form on a job; true once it is saved.
QCoro::Task<bool> ouvrirFormulaireTravail(QWidget* contexte, const Travail& travail);
// Pushes the store chooser for a client; answers the choice, none when the page is left without one.
QCoro::Task<std::optional<MagasinChoisi>> ouvrirChoixMagasin(QWidget* contexte, std::optional<qint64> client);
// Opens the furniture picker over stores (the chosen one first, then its brand-wide entry); answers
// the chosen elements (maybe none), none when it is cancelled.
QCoro::Task<std::optional<QList<ElementRepris>>> ouvrirRepriseMobilier(QWidget* contexte,
                                                                       const QList<Magasin>& magasins);

// Views of one area that another embeds, built by the shell.
// The cost settings, as the administration shows them.
QWidget* vueReglagesCouts(QWidget* parent);
// The cost price block of a job's screen: `maj` takes the job the block changed, `charger` reloads
// it; `actualiserBlocCout` updates the block in place from a reloaded job.
QWidget* blocCoutTravail(const Travail& travail, std::function<void(const Travail&)> maj,
                         std::function<void()> charger);
void actualiserBlocCout(QWidget* bloc, const Travail& travail);
// The compact card of a leave waiting for a decision: a tap opens the leave screen, then awaits
// `apres`.
QWidget* carteCongeAApprouver(const Conge& conge, std::function<QCoro::Task<>()> apres, QWidget* parent);
// The line of one absent person, as the leave screen shows it.
QWidget* ligneAbsence(const Conge& conge, QWidget* parent);
// Opens the target of a notification; does nothing without a navigator, an id or a user.
void ouvrirCible(const QString& evenement, std::optional<qint64> cibleId,
                 const std::optional<QString>& cibleType, QWidget* contexte = nullptr);
