/*
 * Turns the actions the server offers on a job into an instruction, blocking reasons and clickable
 * controls. CadreActionTravail::definir rebuilds the content from the job and user on each call,
 * sparing the upload panel while it still concerns the same job. Static helpers work out what to
 * show from the job and the user, and clicks go back to the job screen through the callbacks in
 * rappels_. The busy flag outlives a rebuild, so it is applied again to the new buttons.
 * CaseBatPret handles its own busy state while its operation runs.
 */
#include "ecrans/travaux/cadre_action.h"

#include "socle/theme.h"
#include "widgets/bat.h"
#include "ecrans/travaux/ecran_travail.h"
#include "outils/format.h"
#include "widgets/actions_flux.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// --- instructions ---

QString consigne(const Travail& t, const QString& code)
{
  // Looked up once for two branches below: the decision on the latest proof changes the wording
  // for both the signature and the brief.
  const std::optional<Bat> bat = t.dernierBat();
  if (code == u"envoyer_devis")
    return QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son montant.");
  if (code == u"valider_devis" || code == u"refuser_devis")
    return QStringLiteral("Le devis ") + t.devis_numero + QStringLiteral(" attend la réponse du client.");
  if (code == u"demander_lancement")
    return QStringLiteral("Le client a validé le devis : demandez à la direction d’approuver le lancement.");
  if (code == u"approuver_lancement" || code == u"refuser_lancement")
    return (t.devis_numero.isEmpty() ? QStringLiteral("Travail sans devis") : QStringLiteral("Le devis est validé par le client")) +
           QStringLiteral(" : approuvez le lancement pour que le BAT soit préparé, ou refusez-le avec un motif.");
  if (code == u"envoyer_bat")
    return QStringLiteral("Préparez le BAT, puis envoyez-le à la production pour l’imprimer.");
  if (code == u"bat_pret")
    return QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le client.");
  if (code == u"valider_bat" || code == u"corriger_bat") {
    // A proof still "en_attente" means the signed photo is in, so confirming is what remains. With
    // no proof, or with another decision, the text asks for the signature and the photo.
    if (bat && bat->decision == u"en_attente")
      return QStringLiteral("La photo du BAT signé est déposée : confirmez la signature du client.");
    return QStringLiteral("Le BAT est imprimé : faites-le signer par le client, puis déposez la photo du BAT signé.");
  }
  if (code == u"envoyer_brief") {
    if (bat && bat->decision == u"valide")
      return QStringLiteral("Le BAT est validé : complétez le brief d’impression puis envoyez-le à la direction.");
    return QStringLiteral("Complétez le brief d’impression puis envoyez-le à la direction.");
  }
  if (code == u"approuver_brief" || code == u"renvoyer_brief" || code == u"refuser_brief") {
    if (t.par_point_de_vente)
      return QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier décidé approuve le "
                            "brief, ou le renvoie pour correction.");
    return QStringLiteral("Le brief attend votre décision.");
  }
  // Names the machines without repeats, in element order: elements on A, B, A give "… lancez
  // l’impression sur A et B.". Elements with no machine name are skipped, and when none has one
  // the " sur" part is dropped.
  if (code == u"demarrer_impression") {
    QStringList machines;
    for (const ElementTravail& e : t.elements)
      if (e.machine_nom_court && !e.machine_nom_court->isEmpty() && !machines.contains(*e.machine_nom_court))
        machines << *e.machine_nom_court;
    QString r = QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression");
    if (!machines.isEmpty())
      r += QStringLiteral(" sur ") + machines.join(QStringLiteral(" et "));
    return r + QLatin1Char('.');
  }
  if (code == u"terminer_impression")
    return QStringLiteral("Impression en cours : cochez les pièces imprimées et la matière utilisée.");
  if (code == u"terminer_finition")
    return QStringLiteral("L’impression est terminée : faites la finition, puis signalez-la terminée.");
  if (code == u"livrer")
    return QStringLiteral("Le travail est prêt : marquez-le livré une fois remis au client.");
  if (code == u"demarrer_pose" || code == u"terminer_pose") {
    QString r = QStringLiteral("Pose ") + (t.date_pose ? Format::rendezVous(*t.date_pose) : QStringLiteral("à planifier"));
    if (!t.lieu_pose.isEmpty())
      r += QStringLiteral(" · ") + t.lieu_pose;
    return r + QLatin1Char('.');
  }
  if (code == u"facturer")
    return QStringLiteral("Le travail est livré : faites la facture hors de l’application, puis notez ses références.");
  // Reached for a code with no branch above, so a new server action still shows a sentence instead
  // of an empty line.
  return QStringLiteral("Une action vous attend sur ce travail.");
}

// --- "BAT prêt" ---

CaseBatPret::CaseBatPret(std::function<QCoro::Task<void>()> operation, QWidget* parent)
    : QAbstractButton(parent), operation_(std::move(operation))
{
  setObjectName(QStringLiteral("caseBatPret"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("BAT prêt"));
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(12, 10, 12, 10);
  ligne->setSpacing(10);
  case_ = new QCheckBox(this);
  case_->setObjectName(QStringLiteral("case"));
  ligne->addWidget(case_, 0, Qt::AlignTop);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  auto* titre = new QLabel(QStringLiteral("BAT prêt"), this);
  titre->setStyleSheet(QStringLiteral("font-weight: 500;"));
  textes->addWidget(titre);
  auto* sous = new QLabel(QStringLiteral("Le BAT est imprimé : le commercial est prévenu."), this);
  sous->setStyleSheet(styleSecondaire(13));
  sous->setWordWrap(true);
  textes->addWidget(sous);
  ligne->addLayout(textes, 1);
  // The labels cover most of the row; letting mouse events through makes a click on the text reach
  // this button and emit clicked.
  for (QLabel* l : {titre, sous})
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this] { static_cast<void>(_toucher()); });
  // The box itself reacts like the row.
  connect(case_, &QCheckBox::clicked, this, [this] {
    // The checkbox has already flipped itself when clicked arrives. Setting it back to occupe_
    // undoes that, and _toucher then ticks it if an operation really starts.
    case_->setChecked(occupe_);
    static_cast<void>(_toucher());
  });
}

QSize CaseBatPret::sizeHint() const
{
  return layout()->sizeHint();
}

// QAbstractButton leaves painting to its subclasses, so the row draws its own border; the checkbox
// and labels paint themselves on top. The half-pixel inset centres the 1-pixel pen on whole
// pixels, which keeps the straight edges sharp.
void CaseBatPret::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(couleurs::bordure), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Ticks and disables the row, awaits the operation, then puts both back whether it succeeded or
// failed. The tick therefore means "running", not "done"; the next state of the job comes from a
// reload. A second call while one is running returns at once.
QCoro::Task<void> CaseBatPret::_toucher()
{
  if (occupe_)
    co_return;
  QPointer<CaseBatPret> garde(this);
  occupe_ = true;
  case_->setChecked(true);
  setEnabled(false);
  std::exception_ptr echec;
  try {
    if (operation_) {
      // The copy lives in the coroutine frame. A reload during the wait can destroy this row and
      // its operation_, and a coroutine lambda still needs its captures until it finishes.
      std::function<QCoro::Task<void>()> operation = operation_;
      co_await operation();
    }
  } catch (...) {
    echec = std::current_exception();
  }
  // The operation may have led to a rebuild that deleted this row, so members are touched only if
  // the guard still holds. The reset comes before the rethrow so that a failure leaves the row
  // usable.
  if (garde) {
    occupe_ = false;
    case_->setChecked(false);
    setEnabled(true);
  }
  if (echec)
    std::rethrow_exception(echec);
}

// --- the frame ---

QList<ActionFlux> CadreActionTravail::actionsDuCadre(const Travail& t)
{
  QList<ActionFlux> r;
  for (const ActionFlux& a : t.actions)
    if (a.code != u"annuler" && a.code != u"reouvrir")
      r << a;
  return r;
}

// Secondary actions may be blocked without their reasons showing here. If two primary actions are
// blocked by X and by X, Y, the result is X, Y.
QStringList CadreActionTravail::raisons(const Travail& t)
{
  QStringList r;
  for (const ActionFlux& a : actionsDuCadre(t))
    if (a.primaire())
      for (const QString& b : a.blocages)
        if (!r.contains(b))
          r << b;
  return r;
}

// Needs four things together: a blocking reason, a known user, the right to edit this job, and a
// primary action among the three that wait for job details to be filled in.
bool CadreActionTravail::offreCompleter(const Travail& t, const std::optional<Moi>& moi)
{
  if (raisons(t).isEmpty() || !moi || !EcranTravail::peutModifier(*moi, t))
    return false;
  for (const ActionFlux& a : actionsDuCadre(t))
    if (a.primaire() &&
        (a.code == u"envoyer_devis" || a.code == u"demander_lancement" || a.code == u"envoyer_brief"))
      return true;
  return false;
}

bool CadreActionTravail::offreDepot(const Travail& t, const std::optional<Moi>& moi)
{
  return t.statut == u"bat_client" && moi && moi->peut(QStringLiteral("noter_bat_client"));
}

// The fixed labels are tested first because those actions open a screen or panel rather than act
// directly. For the others, "…" tells the user that input will be asked before anything is sent.
QString CadreActionTravail::_libelleBouton(const ActionFlux& a)
{
  if (a.code == u"approuver_brief")
    return QStringLiteral("Examiner le brief et décider");
  if (a.code == u"terminer_impression")
    return QStringLiteral("Ouvrir l'impression");
  if (a.code == u"demarrer_pose" || a.code == u"terminer_pose")
    return QStringLiteral("Ouvrir la pose");
  if (demandeSaisie(a))
    return a.libelle + QStringLiteral("…");
  return a.libelle;
}

CadreActionTravail::CadreActionTravail(RappelsCadre rappels, QWidget* parent)
    : QWidget(parent), rappels_(std::move(rappels))
{
  setObjectName(QStringLiteral("cadreTravail"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  cadre_ = new CadreAction(QStringLiteral("à vous de jouer"), this);
  c->addWidget(cadre_);
  haut_ = new QWidget;
  haut_->setObjectName(QStringLiteral("hautCadre"));
  // _vider casts the layout of haut_ and bas_ to QVBoxLayout without a check, so both need one
  // before the first definir.
  new QVBoxLayout(haut_);
  cadre_->ajouter(haut_);
  bas_ = new QWidget;
  bas_->setObjectName(QStringLiteral("actionsCadre"));
  new QVBoxLayout(bas_);
  cadre_->ajouter(bas_);
}

namespace {

// Empties a container and returns its layout ready for refilling. Widgets are hidden now but
// deleted later, because the rebuild may be started by a signal from one of them; the layout items
// belong to the caller after takeAt and are deleted here.
QVBoxLayout* _vider(QWidget* w)
{
  auto* c = static_cast<QVBoxLayout*>(w->layout());
  while (QLayoutItem* it = c->takeAt(0)) {
    if (QWidget* e = it->widget()) {
      e->hide();
      e->deleteLater();
    }
    delete it;
  }
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(10);
  return c;
}

} // namespace

void CadreActionTravail::definir(const Travail& t, const std::optional<Moi>& moi)
{
  const QList<ActionFlux> actions = actionsDuCadre(t);
  setVisible(!actions.isEmpty());
  // Must come before _vider, which would otherwise hide the panel and schedule its deletion along
  // with the rest.
  if (depot_)
    haut_->layout()->removeWidget(depot_); // kept with its note and focus
  QVBoxLayout* h = _vider(haut_);
  QVBoxLayout* b = _vider(bas_);
  if (actions.isEmpty()) {
    // depot_ is a QPointer, so it becomes null by itself on deletion, and deleting a null one does
    // nothing.
    delete depot_;
    return;
  }
  QList<ActionFlux> primaires, secondaires;
  for (const ActionFlux& a : actions)
    (a.primaire() ? primaires : secondaires) << a;
  // The instruction follows the first primary action, or the first secondary one when there is no
  // primary. The early return above guarantees that one of the two lists has an entry.
  const QString code = !primaires.isEmpty() ? primaires.first().code : secondaires.first().code;
  h->addWidget(texteFiche(consigne(t, code), haut_, QStringLiteral("font-size: 15px;"), QStringLiteral("consigne")));
  const QStringList r = raisons(t);
  if (!r.isEmpty()) {
    auto* panneau = new QFrame(haut_);
    panneau->setObjectName(QStringLiteral("raisons"));
    panneau->setStyleSheet(QStringLiteral("#raisons { background: #fdf3d7; border-radius: 8px; }"));
    auto* pc = new QVBoxLayout(panneau);
    pc->setContentsMargins(12, 10, 12, 10);
    pc->setSpacing(4);
    for (const QString& raison : r)
      pc->addWidget(texteFiche(QStringLiteral("▲ ") + raison, panneau, QStringLiteral("color: #7a5200; font-size: 14px;"),
                               QStringLiteral("raison")));
    h->addWidget(panneau);
  }
  if (offreDepot(t, moi)) {
    // A panel left from another job would carry over its note. Deleting it clears depot_, so the
    // next test creates a new one.
    if (depot_ && depot_->travail() != t.id) {
      delete depot_;
    }
    if (!depot_) {
      depot_ = new DepotBat(t, rappels_.charger, haut_);
    } else {
      depot_->definir(t);
    }
    h->addWidget(depot_);
    depot_->show();
  } else {
    delete depot_;
  }
  if (offreCompleter(t, moi)) {
    auto* completer = new QPushButton(qicone(Icone::Modifier, QColor::fromRgba(couleurs::primaire), 20),
                                      QStringLiteral("Compléter le travail"), bas_);
    completer->setObjectName(QStringLiteral("completerTravail"));
    completer->setCursor(Qt::PointingHandCursor);
    connect(completer, &QPushButton::clicked, this, [this] {
      if (rappels_.completer)
        rappels_.completer();
    });
    b->addWidget(completer);
  }
  for (const ActionFlux& a : primaires) {
    if (a.code == u"bat_pret") {
      // The operation can outlive this frame, so it checks the guard when it runs and keeps its
      // own copy of agir across the wait.
      QPointer<CadreActionTravail> garde(this);
      auto* boite = new CaseBatPret(
          [garde, a]() -> QCoro::Task<void> {
            if (garde && garde->rappels_.agir) {
              std::function<QCoro::Task<void>(ActionFlux)> agir = garde->rappels_.agir;
              co_await agir(a);
            }
          },
          bas_);
      b->addWidget(boite);
      continue;
    }
    auto* bouton = new QPushButton(_libelleBouton(a), bas_);
    // The "action_" prefix is what _appliquerOccupe looks for; a button named otherwise, such as
    // "completerTravail", stays enabled while a change is being sent.
    bouton->setObjectName(QStringLiteral("action_") + a.code);
    definirRole(bouton, Role::plein);
    bouton->setCursor(Qt::PointingHandCursor);
    connect(bouton, &QPushButton::clicked, this, [this, a] {
      if (rappels_.agir)
        static_cast<void>(rappels_.agir(a));
    });
    b->addWidget(bouton);
  }
  for (const ActionFlux& a : secondaires) {
    auto* bouton = new QPushButton(a.libelle + QStringLiteral("…"), bas_);
    bouton->setObjectName(QStringLiteral("action_") + a.code);
    bouton->setCursor(Qt::PointingHandCursor);
    if (a.danger())
      bouton->setStyleSheet(QStringLiteral("color: #b42318; border: 1px solid #b42318;"));
    connect(bouton, &QPushButton::clicked, this, [this, a] {
      if (rappels_.agir)
        static_cast<void>(rappels_.agir(a));
    });
    b->addWidget(bouton);
  }
  // New buttons start enabled, so a rebuild during a pending change would let the user act twice
  // without this.
  _appliquerOccupe();
}

void CadreActionTravail::definirOccupe(bool occupe)
{
  occupe_ = occupe;
  _appliquerOccupe();
}

void CadreActionTravail::_appliquerOccupe()
{
  for (QPushButton* bouton : bas_->findChildren<QPushButton*>())
    if (bouton->objectName().startsWith(QLatin1String("action_")))
      bouton->setEnabled(!occupe_);
}
