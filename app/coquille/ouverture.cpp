// The bodies of the navigator's "open this" functions and of the views one area embeds from
// another: they build the screens of every area.
#include "socle/navigation.h"

#include "api/modeles.h"
#include "ecrans/administration/administration.h"
#include "ecrans/conges/cartes_conge.h"
#include "ecrans/conges/conges.h"
#include "ecrans/couts/facturation.h"
#include "ecrans/couts/rapport_marges.h"
#include "ecrans/couts/reglages_couts.h"
#include "ecrans/couts/section_cout.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/magasins/choix_magasin.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/magasins/reprise_mobilier.h"
#include "ecrans/production/production.h"
#include "ecrans/session/compte.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_saisies.h"
#include "ecrans/travaux/travaux.h"
#include "ecrans/vehicules/vehicules.h"
#include "socle/services.h"
#include "socle/session.h"

// --- Opening jobs and targets ---

PageTenzal* pageTravail(qint64 travail, Vue vue)
{
  // The page gets a recipe, not a finished widget: the lambda builds the screen under the parent
  // the page hands it. Both captures are by value, so the recipe stays valid after this function
  // has returned.
  return new PageTenzal([travail, vue](QWidget* parent) -> QWidget* {
    switch (vue) {
    case Vue::fiche:
      return new EcranTravail(travail, parent);
    case Vue::brief:
      return new EcranBrief(travail, parent);
    case Vue::impression:
      return new EcranImpression(travail, parent);
    case Vue::pose:
      return new EcranPose(travail, parent);
    }
    // A value outside the four cases falls back to the job screen, so the page never gets a null
    // widget. With no default branch above, the compiler can still warn when a new view is added
    // to the enum.
    return new EcranTravail(travail, parent);
  });
}

// Pushes the job's page and passes on whatever the navigator answers for it. With no navigator
// around the context, the task ends at once with an invalid variant, before any page is allocated.
QCoro::Task<QVariant> ouvrirTravail(QWidget* contexte, qint64 travail, Vue vue)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return QVariant();
  auto* page = pageTravail(travail, vue);
  co_return co_await n->pousserEtAttendre(page);
}

// Opens a tab in one of two ways: vehicles, shops, billing export and administration are pushed as
// pages over the current one, while the default branch switches the main navigation to the tab.
// The navigator is looked up first, so without one even that switch does not happen.
void ouvrirOnglet(QWidget* contexte, Onglet onglet)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    return;
  // Each case that ends in break must fill this in, since the push after the switch uses it
  // unchecked. Cases that open their screen by other means return instead.
  PageTenzal::Constructeur construire;
  switch (onglet) {
  case Onglet::vehicules:
    construire = [](QWidget* parent) { return new EcranVehicules(false, parent); };
    break;
  case Onglet::magasins:
    construire = [](QWidget* parent) { return new EcranMagasins(false, parent); };
    break;
  case Onglet::conges:
    // Nobody waits for this screen's answer, so the task is dropped on purpose; the cast states
    // it.
    static_cast<void>(ouvrirConges(n));
    return;
  case Onglet::export_:
    construire = [](QWidget* parent) { return new EcranExportFacturation(false, parent); };
    break;
  case Onglet::administration:
    construire = [](QWidget* parent) {
      return new EcranAdministration(false, VueAdmin::utilisateurs, parent);
    };
    break;
  default:
    navigation().choisir(onglet);
    return;
  }
  n->pousser(new PageTenzal(construire));
}

void ouvrirCompte(QWidget* contexte)
{
  static_cast<void>(afficherCompte(contexte));
}

// Not a coroutine itself: it hands over the callee's task, and the caller awaits that one
// directly. The other one-line functions returning a task work the same way.
QCoro::Task<QVariant> ouvrirOngletConges(QWidget* contexte, OngletConges onglet)
{
  return ouvrirConges(contexte, onglet);
}

// Without an article the screen is still opened, and receives the empty optional.
void ouvrirStock(QWidget* contexte, std::optional<qint64> article)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    return;
  n->pousser(new PageTenzal([article](QWidget* parent) { return new EcranStock(article, false, parent); }));
}

QCoro::Task<bool> ouvrirMiseEnMachine(QWidget* contexte, const ArticleStock& article)
{
  return stock_saisies::mettreEnMachine(contexte, article);
}

void ouvrirRapportMarges(QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    return;
  n->pousser(new PageTenzal(
      [](QWidget* parent) -> QWidget* { return new EcranRapportMarges(std::nullopt, parent); }));
}

QCoro::Task<QVariant> ouvrirReglagesCouts(QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n)
    co_return QVariant();
  // Opens the whole administration screen on its costs view. The false makes it a page of its own,
  // with a close button in its header.
  auto* page =
      new PageTenzal([](QWidget* parent) { return new EcranAdministration(false, VueAdmin::couts, parent); });
  co_return co_await n->pousserEtAttendre(page);
}

QCoro::Task<bool> ouvrirFormulaireTravail(QWidget* contexte, const Travail& travail)
{
  return modifierTravail(contexte, travail);
}

QCoro::Task<std::optional<MagasinChoisi>> ouvrirChoixMagasin(QWidget* contexte, std::optional<qint64> client)
{
  return choisirMagasin(contexte, client);
}

QCoro::Task<std::optional<QList<ElementRepris>>> ouvrirRepriseMobilier(QWidget* contexte,
                                                                       const QList<Magasin>& magasins)
{
  return choisirMobilierAReprendre(contexte, magasins);
}

// Opens what a notification points at, for instance after a click on a toast. It needs a
// navigator, a target id and a logged-in user; if one of them is missing, nothing opens.
void ouvrirCible(const QString& evenement, std::optional<qint64> cibleId,
                 const std::optional<QString>& cibleType, QWidget* contexte)
{
  Navigateur* n = Navigateur::pour(contexte);
  if (!n || !cibleId)
    return;
  Session* session = services().session;
  if (!session || !session->moi())
    return;
  // A missing type becomes an empty text, which matches no branch below, so it ends like an
  // unknown type: nothing opens.
  const QString type = cibleType.value_or(QString());
  if (type == QLatin1String("travail")) {
    // The same job can open on different views: the event and the user choose, which is why the
    // user was checked above. The navigator found here serves as the context for the next call.
    ouvrirTravail(n, *cibleId, vuePourEvenement(evenement, session->moi()));
  } else if (type == QLatin1String("article")) {
    ouvrirStock(n, *cibleId);
  } else if (type == QLatin1String("machine")) {
    n->pousser(new PageTenzal([](QWidget* parent) { return new EcranMachines(parent); }));
  } else if (type == QLatin1String("conge")) {
    // The tab to open is likewise chosen from the event and the user; the target id is not passed
    // on.
    ouvrirConges(n, ongletCongesPour(evenement, session->moi()));
  }
}

// --- Views embedded across areas ---

QWidget* vueReglagesCouts(QWidget* parent)
{
  return new ReglagesCouts(parent);
}

// The block is created without a parent, so the caller must put it in a layout or otherwise own
// it. Both callbacks are moved into it.
QWidget* blocCoutTravail(const Travail& travail, std::function<void(const Travail&)> maj,
                         std::function<void()> charger)
{
  return new SectionCoutDeRevient(travail, std::move(maj), std::move(charger));
}

// The caller knows the block just as a QWidget. The cast finds the real type again, and a null
// pointer or another kind of widget is left alone.
void actualiserBlocCout(QWidget* bloc, const Travail& travail)
{
  if (auto* section = qobject_cast<SectionCoutDeRevient*>(bloc))
    section->definir(travail);
}

QWidget* carteCongeAApprouver(const Conge& conge, std::function<QCoro::Task<>()> apres, QWidget* parent)
{
  return new CarteCongeAApprouver(conge, std::move(apres), true, parent);
}

QWidget* ligneAbsence(const Conge& conge, QWidget* parent)
{
  return new LigneAbsence(conge, parent);
}
