#include "coquille/app.h"

#include "coquille/bureau.h"
#include "coquille/accueil.h"
#include "ecrans/session/connexion.h"
#include "socle/theme.h"
#include "socle/session.h"
#include "widgets/couches.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

Racine::Racine(Session& session, Tenzal& tenzal, Push& push)
    : Route(Sorte::Page), session_(session), tenzal_(tenzal), push_(push)
{
  setObjectName(QStringLiteral("Racine"));
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  connect(&session_, &Session::change, this, &Racine::choisir);
  choisir();
}

void Racine::choisir()
{
  Etat etat;
  const std::optional<Moi>& moi = session_.moi();
  if (!session_.pret())
    etat = Etat::Demarrage;
  else if (!moi)
    etat = Etat::Connexion;
  else if (moi->doit_changer_mot_de_passe)
    etat = Etat::MotDePasse;
  else
    etat = Etat::Accueil;
  const qint64 utilisateur = moi ? moi->id : -1;
  // The home screen is kept while the same user stays logged in.
  if (etat == etat_ && (etat != Etat::Accueil || utilisateur == utilisateur_) && ecran_)
    return;
  // Nobody logged in any more (or another user): nothing opened for the last one stays above.
  if (etat_ == Etat::Accueil)
    if (auto* navigateur = qobject_cast<Navigateur*>(parentWidget()))
      navigateur->depilerJusquauPremier();
  etat_ = etat;
  utilisateur_ = utilisateur;
  delete ecran_.data();
  switch (etat) {
  case Etat::Aucun:
  case Etat::Demarrage: ecran_ = new Demarrage(this); break;
  case Etat::Connexion: ecran_ = new EcranConnexion(session_, this); break;
  case Etat::MotDePasse: ecran_ = new EcranMotDePasse(session_, true, this); break;
  case Etat::Accueil: ecran_ = new Accueil(session_, tenzal_, push_, this); break;
  }
  layout()->addWidget(ecran_);
  ecran_->show();
}

Demarrage::Demarrage(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("Demarrage"));
}

void Demarrage::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(couleurs::accent));
  const int cote = std::min({width() / 2, height() / 2, 200});
  const QPixmap logo = theme::logo(cote, devicePixelRatioF());
  if (!logo.isNull())
    p.drawPixmap((width() - cote) / 2, (height() - cote) / 2, logo);
}

TenzalApp::TenzalApp(Session& session, Tenzal& tenzal, Push& push, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("TenzalApp"));
  setWindowTitle(QStringLiteral("Tenzal"));
  navigateur_ = new Navigateur;
  definirCleNavigation(navigateur_);
  cadre_ = new CadreBureau(&session, navigateur_, this);
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->addWidget(cadre_);
  racine_ = new Racine(session, tenzal, push);
  navigateur_->pousser(racine_);
}

TenzalApp::~TenzalApp() = default;

const QString TenzalApp::texteFermetureEnAttente =
    QStringLiteral("Un enregistrement est en cours : la fenêtre se fermera dès qu’il sera terminé.");
const QString TenzalApp::texteFermetureAbandonnee =
    QStringLiteral("La fenêtre reste ouverte : l’enregistrement n’a pas abouti.");

QCoro::Task<bool> TenzalApp::demanderFermeture()
{
  if (fermetureAccordee_)
    co_return true;
  QPointer<TenzalApp> garde(this);
  if (enAttente_) {
    // Asked again while waiting: the close is already on its way.
    afficherMessage(this, texteFermetureEnAttente);
    co_return false;
  }
  if (const std::vector<Route*> occupees = routesOccupees(this); !occupees.empty()) {
    // Never quit in the middle of a save: wait for its answer.
    std::vector<QPointer<Route>> calques;
    for (Route* r : occupees)
      if (r->sorte() == Route::Sorte::Calque)
        calques.emplace_back(r);
    enAttente_ = true;
    afficherMessage(this, texteFermetureEnAttente);
    co_await attendreFinOccupations(this);
    if (!garde)
      co_return false;
    enAttente_ = false;
    // A failed save keeps its layer open with what was typed, or shows its error: the window stays.
    bool echec = false;
    for (const QPointer<Route>& r : calques)
      echec = echec || (r && !r->estFermee());
    bool erreurMontree = false;
    for (const BarreMessage* b : findChildren<BarreMessage*>())
      erreurMontree = erreurMontree || (!b->isHidden() && b->erreur());
    if (echec || erreurMontree) {
      if (!erreurMontree)
        afficherMessage(this, texteFermetureAbandonnee);
      co_return false;
    }
  }
  const bool oui = co_await navigateur_->peutToutFermer();
  if (!garde)
    co_return false;
  fermetureAccordee_ = oui;
  co_return oui;
}

void TenzalApp::closeEvent(QCloseEvent* evenement)
{
  if (fermetureAccordee_) {
    QWidget::closeEvent(evenement);
    return;
  }
  // Asked first; the window closes once every page agreed.
  evenement->ignore();
  [](QPointer<TenzalApp> app) -> QCoro::Task<void> {
    if (!app)
      co_return;
    const bool oui = co_await app->demanderFermeture();
    // Closed again from the event loop: a close asked inside closeEvent would be ignored.
    if (oui && app)
      QTimer::singleShot(0, app, [app] {
        if (app)
          app->close();
      });
  }(this);
}
