/*
 * Runs the page for installing a job on site: details, photos, report, start and finish.
 * `_charger` and the answers to actions put the job in `travail_`, and `_afficher` redraws from
 * it, keeping the views whose state must last, such as the report field. A picked photo waits in
 * `bruts_`, is prepared by `_preparerLot`, joins `envois_` and is uploaded by `_envoyer`, which
 * reloads the job. Leaving with unsent photos asks first. If the session expires, the destructor
 * stores them in a list shared by the pages, and the same user's next login reopens the page to
 * offer them.
 */
#include "ecrans/production/pose.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/sections_travail.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "plateforme/lanceur.h"
#include "plateforme/photos.h"
#include "widgets/bouton_pause.h"
#include "widgets/chargement_ecran.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/image_protegee.h"
#include "widgets/texte.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb primaire = 0xFF14729A;
constexpr QRgb teinte = 0xFFE6F3F9;

const QString attendezEnvoi = QStringLiteral("Attendez la fin de l’envoi des photos.");

// Adds an empty block to the column, so the order of the calls is the order on the page. The block
// stays hidden until there is something to show in it.
QWidget* _bloc(const QString& nom, QWidget* parent, QVBoxLayout* colonne)
{
  auto* b = new QWidget(parent);
  b->setObjectName(nom);
  auto* c = new QVBoxLayout(b);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(8);
  colonne->addWidget(b);
  b->hide();
  return b;
}

// Puts `vue` (or nothing) in the holder in place of what it held.
void _remplir(QWidget* bloc, QWidget* vue)
{
  QLayout* c = bloc->layout();
  // `takeAt` hands over the layout item, so it is deleted here. The widget goes through
  // `deleteLater` because the rebuild can start from a click inside it: the start button runs
  // `_transition`, which calls `_afficher`, which empties the block holding that very button.
  while (QLayoutItem* it = c->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
  if (vue)
    c->addWidget(vue);
  bloc->setVisible(vue != nullptr);
  if (vue)
    vue->show(); // at once, not at the next turn of the loop
}

QLabel* _texte(const QString& texte, QWidget* parent, const QString& nom)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(nom);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  return l;
}

QPushButton* _bouton(const QString& libelle, const QString& nom, bool plein, QWidget* parent)
{
  auto* b = new QPushButton(libelle, parent);
  b->setObjectName(nom);
  if (plein)
    definirRole(b, Role::plein);
  b->setMinimumHeight(44);
  return b;
}

// The box has no parent yet and takes `w` over; it gets an owner when the caller puts it in a
// layout, as `_remplir` does.
QWidget* _marges(QWidget* w, int horizontale = 16)
{
  auto* boite = new QWidget;
  auto* c = new QVBoxLayout(boite);
  c->setContentsMargins(horizontale, 0, horizontale, 0);
  c->setSpacing(0);
  w->setParent(boite);
  c->addWidget(w);
  return boite;
}

std::optional<Moi> _moi()
{
  Session* s = services().session;
  return s ? s->moi() : std::nullopt;
}

} // namespace

// Keeps digits and plus signs wherever they stand: "+00 12-34 (5)" gives "+0012345". A text with
// neither gives an empty string.
QString numeroAppel(const QString& telephone)
{
  static const QRegularExpression autres(QStringLiteral("[^\\d+]"));
  QString numero = telephone;
  numero.remove(autres);
  // \d takes every Unicode digit: only the ASCII ones go into the address.
  QString r;
  for (QChar c : numero)
    if ((c >= u'0' && c <= u'9') || c == u'+')
      r += c;
  return r;
}

// An empty address is the sign for "no number"; `_raccourcis` then leaves out the call button.
QUrl adresseAppel(const QString& telephone)
{
  const QString numero = numeroAppel(telephone);
  if (numero.isEmpty())
    return {};
  QUrl adresse;
  adresse.setScheme(QStringLiteral("tel"));
  adresse.setPath(numero);
  return adresse;
}

// The route of the point of sale comes first. Without a point, or when the point has no route, the
// job's own place is used; a place made of spaces counts as none.
std::optional<QString> itinerairePose(const Travail& travail, const std::optional<PointDeVente>& point)
{
  if (point)
    if (std::optional<QString> route = itineraireDuPoint(*point))
      return route;
  if (!travail.lieu_pose.trimmed().isEmpty())
    return cartes::itineraireVers(travail.lieu_pose);
  return std::nullopt;
}

// --- the screen ---

EcranPose::EcranPose(qint64 travail, QWidget* parent) : QWidget(parent), id_(travail)
{
  setObjectName(QStringLiteral("EcranPose"));
  // The user is noted now because the destructor needs the id once the session has expired, and by
  // then `moi()` is empty.
  if (Session* session = services().session; session && session->moi())
    utilisateur_ = session->moi()->id;
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* pile = new QWidget(this);
  pile_ = new QStackedLayout(pile);
  colonne->addWidget(pile, 1);

  // No job yet: the detail bar, and the spinner or the load-error panel under it.
  attente_ = new QWidget(pile);
  attente_->setObjectName(QStringLiteral("attentePose"));
  auto* ca = new QVBoxLayout(attente_);
  ca->setContentsMargins(0, 0, 0, 0);
  auto* barre = new BarreDetail(QStringLiteral("pose"), {}, attente_);
  barre->setObjectName(QStringLiteral("barrePose"));
  barre->ajouterRetour();
  ca->addWidget(barre);
  ca->addStretch(1);
  ca->addWidget(new Indicateur(attente_), 0, Qt::AlignCenter);
  ca->addStretch(1);
  pile_->addWidget(attente_);

  vue_ = new QWidget(pile);
  vue_->setObjectName(QStringLiteral("vuePose"));
  vueColonne_ = new QVBoxLayout(vue_);
  vueColonne_->setContentsMargins(0, 0, 0, 0);
  vueColonne_->setSpacing(0);
  corps_ = new CorpsFiche(QStringLiteral("defilementPose"), vue_);
  vueColonne_->addWidget(corps_, 1);
  pile_->addWidget(vue_);

  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuPose"));
  auto* blocs = new QVBoxLayout(contenu_);
  blocs->setContentsMargins(0, 12, 0, 24);
  blocs->setSpacing(12);
  blocInfos_ = _bloc(QStringLiteral("blocInfos"), contenu_, blocs);
  blocInstructions_ = _bloc(QStringLiteral("blocInstructions"), contenu_, blocs);
  blocPoints_ = _bloc(QStringLiteral("blocPoints"), contenu_, blocs);
  blocMode_ = _bloc(QStringLiteral("blocMode"), contenu_, blocs);
  blocAvant_ = _bloc(QStringLiteral("blocAvant"), contenu_, blocs);
  blocEtape_ = _bloc(QStringLiteral("blocEtape"), contenu_, blocs);

  // The photo mode: built once, its choice follows the job.
  {
    auto* cm = static_cast<QVBoxLayout*>(blocMode_->layout());
    cm->setContentsMargins(16, 0, 16, 0);
    auto* legende = new QLabel(QStringLiteral("Photos du justificatif"), blocMode_);
    definirRole(legende, Role::libelle);
    cm->addWidget(legende);
    QPointer<EcranPose> garde(this);
    std::vector<std::pair<QString, QString>> options{{QStringLiteral("avant_apres"), QStringLiteral("Avant et après")},
                                                     {QStringLiteral("pose"), QStringLiteral("Photos de pose uniquement")}};
    mode_ = new BoutonsChoix<QString>(
        std::move(options), {},
        [garde](const QString& valeur) {
          if (garde)
            static_cast<void>(garde->_changerPhotosRapport(valeur));
        },
        true, blocMode_);
    mode_->setObjectName(QStringLiteral("modePhotos"));
    cm->addWidget(mode_);
  }

  // In progress: built once, so that the report being typed is never rebuilt.
  enCours_ = new QWidget(contenu_);
  enCours_->setObjectName(QStringLiteral("panneauEnCours"));
  blocs->addWidget(enCours_);
  enCours_->hide();
  {
    auto* c = new QVBoxLayout(enCours_);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    banniere_ = _texte({}, enCours_, QStringLiteral("bannierePose"));
    banniere_->setAttribute(Qt::WA_StyledBackground, true);
    banniere_->setStyleSheet(QStringLiteral("QLabel#bannierePose { background: #E6F3F9; color: #14729A; padding: 10px 16px; font-weight: 500; }"));
    c->addWidget(banniere_);
    blocPause_ = new QWidget(enCours_);
    blocPause_->setObjectName(QStringLiteral("blocPause"));
    auto* cp = new QVBoxLayout(blocPause_);
    cp->setContentsMargins(16, 0, 16, 0);
    c->addWidget(blocPause_);
    blocPause_->hide();
    blocApres_ = new QWidget(enCours_);
    blocApres_->setObjectName(QStringLiteral("blocApres"));
    auto* cap = new QVBoxLayout(blocApres_);
    cap->setContentsMargins(0, 0, 0, 0);
    c->addWidget(blocApres_);
    auto* rapport = new QWidget(enCours_);
    auto* cr = new QVBoxLayout(rapport);
    cr->setContentsMargins(16, 0, 16, 0);
    cr->setSpacing(8);
    legendeRapport_ = new QLabel(rapport);
    legendeRapport_->setObjectName(QStringLiteral("legendeRapport"));
    policeTitreSection(legendeRapport_);
    definirRole(legendeRapport_, Role::secondaire);
    cr->addWidget(legendeRapport_);
    rapport_ = new ChampTexte(
        decorationChamp({}, {.exemple = QStringLiteral("Ex. : pose OK, petit pli reprise côté droit, client satisfait")}),
        rapport, true);
    rapport_->setObjectName(QStringLiteral("rapportPose"));
    if (QPlainTextEdit* zone = rapport_->zone()) {
      // The field grows from three to six lines, plus its margins and frame. With a line of 20 px,
      // a document margin of 4 and a frame of 1, `cadre` is 8 + 2 + 4 = 14, so the height runs
      // from 74 to 134 px.
      const int ligne = zone->fontMetrics().lineSpacing();
      const int cadre = 2 * static_cast<int>(zone->document()->documentMargin()) + 2 * zone->frameWidth() + 4;
      zone->setMinimumHeight(3 * ligne + cadre);
      zone->setMaximumHeight(6 * ligne + cadre);
    }
    cr->addWidget(rapport_);
    terminer_ = _bouton(QStringLiteral("Pose terminée"), QStringLiteral("terminerPose"), true, rapport);
    cr->addWidget(terminer_);
    manque_ = _texte({}, rapport, QStringLiteral("photosManquantes"));
    definirRole(manque_, Role::erreur);
    cr->addWidget(manque_);
    c->addWidget(rapport);
    QPointer<EcranPose> garde(this);
    connect(terminer_, &QPushButton::clicked, this, [garde] {
      if (garde)
        static_cast<void>(garde->_terminer());
    });
  }
  blocs->addStretch(1);
  corps_->poser(contenu_);

  definirRechargement(this, [this] { static_cast<void>(_charger()); });

  // The waiting page is chosen before the load starts; `_afficher` or `_montrerErreur` switches
  // away from it once there is an answer.
  pile_->setCurrentWidget(attente_);
  static_cast<void>(_charger());
}

namespace {

// Photos of an installation whose session expired before they were sent.
struct _PhotosGardees {
  qint64 utilisateur = 0;
  qint64 travail = 0;
  QString reference;
  std::vector<_Envoi> envois;          // prepared
  std::vector<EcranPose::_Brut> bruts; // picked, not prepared yet
};

// One list for the whole program, created at first use and kept in memory, so it outlives the
// pages but not the process. It has no lock: use it from the GUI thread.
std::vector<_PhotosGardees>& _gardees()
{
  static std::vector<_PhotosGardees> g;
  return g;
}

// At the next login: the same user gets the installation pages back, each offering its photos;
// another user drops them all.
void _surveillerConnexion()
{
  // A live `contexte` means that a login is already being watched for, so several pages closing
  // together install one handler. It is a child of the session and dies with it.
  static QPointer<QObject> contexte;
  Session* session = services().session;
  if (contexte || !session)
    return;
  contexte = new QObject(session);
  QObject::connect(session, &Session::change, contexte, [session] {
    // A change that leaves nobody logged in is passed over, and the watch goes on.
    const std::optional<Moi>& moi = session->moi();
    if (!moi)
      return;
    std::vector<_PhotosGardees>& g = _gardees();
    std::erase_if(g, [&moi](const _PhotosGardees& p) { return p.utilisateur != moi->id; });
    // Two pages on the same job may each have stored photos; the job is listed once, so one page
    // opens and `_reprendreGardees` gathers both lots there.
    QList<qint64> travaux;
    for (const _PhotosGardees& p : g)
      if (!travaux.contains(p.travail))
        travaux << p.travail;
    // The handler's own context object cannot be deleted while the handler runs. Once it has gone,
    // the `QPointer` is null and a later expiry can start a new watch.
    if (contexte)
      contexte->deleteLater();
    // After the home screen is built for that user.
    QTimer::singleShot(0, [travaux, utilisateur = moi->id] {
      // The user is tested again because the session may have changed between the signal and this
      // turn of the event loop.
      Session* s = services().session;
      Navigateur* n = cleNavigation();
      if (!s || !s->moi() || s->moi()->id != utilisateur || !n)
        return;
      for (const qint64 travail : travaux)
        n->pousser(new PageTenzal([travail](QWidget* parent) { return new EcranPose(travail, parent); }));
    });
  });
}

} // namespace

// Stores the queued photos in one case: the session is there but has no user any more. An ordinary
// close, a confirmed departure (`quitte_`), a page opened without a user or an empty queue stores
// nothing.
EcranPose::~EcranPose()
{
  // An expired session closes the page without asking: what was queued stays for that user.
  Session* session = services().session;
  const bool expire = session && !session->moi();
  if (quitte_ || !expire || !utilisateur_ || (envois_.empty() && bruts_.empty()))
    return;
  _PhotosGardees p;
  p.utilisateur = *utilisateur_;
  p.travail = id_;
  p.reference = travail_ ? travail_->reference : QString();
  for (_Envoi& e : envois_) {
    // A failed upload starts afresh, so the photo is not shown as failed when the next page takes
    // it over.
    e.echoue = false;
    p.envois.push_back(std::move(e));
  }
  for (_Brut& b : bruts_)
    p.bruts.push_back(std::move(b));
  _gardees().push_back(std::move(p));
  _surveillerConnexion();
}

int EcranPose::photosGardees(qint64 utilisateur, qint64 travail)
{
  int n = 0;
  for (const _PhotosGardees& p : _gardees())
    if (p.utilisateur == utilisateur && p.travail == travail)
      n += static_cast<int>(p.envois.size() + p.bruts.size());
  return n;
}

// Offers the photos stored for this user and job, and returns true when the user agreed to send
// them. `gardeesProposees_` limits this to one attempt for the page, and the logged-in user must
// still be the one who opened it.
QCoro::Task<bool> EcranPose::_reprendreGardees()
{
  if (gardeesProposees_ || !utilisateur_)
    co_return false;
  gardeesProposees_ = true;
  Session* session = services().session;
  if (!session || !session->moi() || session->moi()->id != *utilisateur_)
    co_return false;
  std::vector<_Envoi> envois;
  std::vector<_Brut> bruts;
  QString reference;
  std::vector<_PhotosGardees>& g = _gardees();
  // The entries leave the shared list before the question is asked, so a refusal drops them and no
  // second page can offer the same photos.
  for (auto it = g.begin(); it != g.end();) {
    if (it->utilisateur == *utilisateur_ && it->travail == id_) {
      reference = it->reference;
      for (_Envoi& e : it->envois)
        envois.push_back(std::move(e));
      for (_Brut& b : it->bruts)
        bruts.push_back(std::move(b));
      it = g.erase(it);
    } else {
      ++it;
    }
  }
  if (envois.empty() && bruts.empty())
    co_return false;
  QPointer<EcranPose> garde(this);
  if (reference.isEmpty() && travail_)
    reference = travail_->reference;
  QuestionConfirmation question;
  question.titre = QStringLiteral("Photos en attente");
  question.texte =
      QStringLiteral("Photos en attente de l’installation ") + reference + QStringLiteral(" : les envoyer ?");
  question.oui = QStringLiteral("Envoyer");
  question.non = QStringLiteral("Ne pas envoyer");
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  if (!garde || !oui)
    co_return false;
  QList<quint64> ids;
  // The ids were given out by another page's counter and could clash with the ones used here, so
  // the photos get new ones.
  for (_Envoi& e : envois) {
    e.id = ++prochainEnvoi_;
    ids << e.id;
    envois_.push_back(std::move(e));
  }
  // The unprepared photos may come from several picks; one new lot number lets a single
  // `_preparerLot` call go through them all.
  const quint64 lot = ++prochainLot_;
  for (_Brut& b : bruts) {
    b.lot = lot;
    bruts_.push_back(std::move(b));
  }
  // Moving the elements out leaves the vector's size as it was, so it still gives the right count.
  enAttente_ += static_cast<int>(bruts.size());
  _afficher();
  // The prepared photos are sent one after the other, then the raw ones are prepared and sent. The
  // page can close during any of these waits, hence the test before the next step.
  for (const quint64 id : ids) {
    if (!garde)
      co_return true;
    co_await _envoyer(id);
  }
  if (garde)
    co_await _preparerLot(lot);
  co_return true;
}

QString EcranPose::rapport() const
{
  return rapport_->texte();
}

// --- derived values ---

bool EcranPose::termine() const
{
  if (!travail_)
    return false;
  // `finLe_` covers a job finished from this page; the state and the delivery date cover one that
  // was already finished when it was loaded.
  return finLe_.has_value() || travail_->statut == QLatin1String("a_facturer") || travail_->livre_le.has_value();
}

QList<PointDeVente> EcranPose::pointsDeVente() const
{
  if (!travail_ || !travail_->par_point_de_vente)
    return {};
  return travail_->points_de_vente;
}

// The chosen point is looked up by id in the job as it now is. If a reload has removed it, or
// nothing was chosen yet, the first point is used; a job without points gives nothing.
std::optional<PointDeVente> EcranPose::pointCourant() const
{
  const QList<PointDeVente> points = pointsDeVente();
  if (points.isEmpty())
    return std::nullopt;
  if (pointChoisi_)
    for (const PointDeVente& p : points)
      if (p.id == *pointChoisi_)
        return p;
  return points.first();
}

bool EcranPose::avantApres() const
{
  return !travail_ || travail_->photosAvantApres();
}

// Photos can be added from the moment the job may be started, not just once it is in progress,
// because the "before" photos come first. The user must also hold the `poser` right.
bool EcranPose::peutAjouter() const
{
  const std::optional<Moi> moi = _moi();
  if (!travail_ || !moi || !moi->peut(QStringLiteral("poser")))
    return false;
  return travail_->action(u"demarrer_pose").has_value() || travail_->statut == QLatin1String("pose_en_cours");
}

// A photo still uploading counts as present, a failed one does not. This lets the finish button
// become active during an upload, and `_terminer` then makes the user wait for its end. Without a
// point, the stored photos of the whole job are searched.
bool EcranPose::aDesPhotosApres(std::optional<qint64> point) const
{
  if (!travail_)
    return false;
  const QList<Photo> stockees =
      point ? travail_->photosDuPoint(*point, u"apres") : travail_->photosDe(u"apres");
  if (!stockees.isEmpty())
    return true;
  for (const _Envoi& e : envois_)
    if (e.moment == QLatin1String("apres") && e.point == point && !e.echoue)
      return true;
  return false;
}

// An empty list means that nothing is missing. A job without points of sale has no name to give,
// so it answers with one empty string; the caller must test the list for emptiness and not rely on
// its text.
QStringList EcranPose::photosManquantes() const
{
  const QList<PointDeVente> points = pointsDeVente();
  if (points.isEmpty())
    return aDesPhotosApres(std::nullopt) ? QStringList() : QStringList{QString()};
  QStringList noms;
  for (const PointDeVente& p : points)
    if (!aDesPhotosApres(p.id))
      noms << p.nom;
  return noms;
}

QString EcranPose::texteQuitter(int photos)
{
  if (photos <= 1)
    return QStringLiteral("1 photo n’est pas encore envoyée : elle sera perdue si vous quittez cette page.");
  return QStringLiteral("%1 photos ne sont pas encore envoyées : elles seront perdues si vous quittez cette page.")
      .arg(photos);
}

namespace {

// The question before leaving with `photos` photos not sent; `oui` leaves.
QuestionConfirmation questionQuitter(int photos, const QString& oui = QStringLiteral("Quitter"))
{
  QuestionConfirmation question;
  question.titre = QStringLiteral("Quitter sans envoyer les photos ?");
  question.texte = EcranPose::texteQuitter(photos);
  question.oui = oui;
  question.non = QStringLiteral("Rester");
  question.danger = true;
  return question;
}

} // namespace

// `enAttente_` is used and not the size of `bruts_`, because a photo being prepared has already
// left `bruts_` and would go uncounted. Failed uploads stay in `envois_` and count too.
int EcranPose::_nonEnvoyees() const
{
  return static_cast<int>(envois_.size()) + enAttente_;
}

// The pointer leads into a vector and is void once a photo is added or removed. Code that resumes
// after a wait must therefore look the photo up again by its id.
_Envoi* EcranPose::_envoi(quint64 id)
{
  for (_Envoi& e : envois_)
    if (e.id == id)
      return &e;
  return nullptr;
}

// --- loading ---

QCoro::Task<void> EcranPose::_charger()
{
  const std::function<QCoro::Task<Travail>()> requete = [tenzal = services().tenzal, id = id_] {
    return tenzal->travail(id);
  };
  // A later load, or a job answered by an action meanwhile, is newer: this answer is dropped.
  const std::function<void(Travail)> afficher = [this](Travail travail) {
    const bool premier = !travail_;
    // The report is filled from the first job received, and only into an empty field: later loads
    // leave alone what the user is typing.
    if (!travail_ && rapport_->texte().isEmpty())
      rapport_->definirTexte(travail.compte_rendu_pose);
    travail_ = std::move(travail);
    erreur_ = nullptr;
    _afficher();
    if (premier)
      static_cast<void>(_reprendreGardees());
  };
  const std::function<void(std::exception_ptr)> echouer = [this](std::exception_ptr echec) {
    echecChargement(this, !travail_, echec, erreur_, [this] { _montrerErreur(); });
  };
  co_await chargerDernier(this, &generation_, requete, afficher, echouer);
}

void EcranPose::_maj(Travail travail)
{
  // Raising the number makes a load already under way outdated, so its older answer cannot replace
  // the job set here.
  ++generation_;
  travail_ = std::move(travail);
  erreur_ = nullptr;
  _afficher();
}

void EcranPose::_montrerErreur()
{
  // A new panel is built for the latest error, and the previous one, if there is one, is deleted
  // first, which also takes it out of the stack. `_afficher` removes the panel once a job arrives.
  delete panneauErreur_;
  auto* page = new QWidget(this);
  panneauErreur_ = page;
  page->setObjectName(QStringLiteral("pageErreurPose"));
  auto* c = new QVBoxLayout(page);
  c->setContentsMargins(0, 0, 0, 0);
  auto* barre = new BarreDetail(QStringLiteral("pose"), {}, page);
  barre->ajouterRetour();
  auto* actualiser = boutonActualiser(barre, false);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_charger()); });
  barre->ajouterAction(actualiser);
  c->addWidget(barre);
  QPointer<EcranPose> garde(this);
  auto* erreur = new ErreurChargement(
      erreur_,
      [garde] {
        if (!garde)
          return;
        // The panel stays until the load ends.
        static_cast<void>(garde->_charger());
      },
      page);
  erreur->setObjectName(QStringLiteral("erreurPose"));
  c->addWidget(erreur, 1);
  pile_->addWidget(page);
  pile_->setCurrentWidget(page);
}

// --- layout ---

void EcranPose::_afficher()
{
  // Redraws the page from `travail_`, `envois_`, `occupe_` and the chosen point, so a change to
  // one of them is followed by a call here. Without a job there is nothing to draw and the waiting
  // or error page stays.
  if (!travail_)
    return;
  const Travail& t = *travail_;
  const std::optional<Moi> moi = _moi();
  const bool poseur = moi && moi->peut(QStringLiteral("poser"));
  if (panneauErreur_) {
    panneauErreur_->hide();
    panneauErreur_->deleteLater();
    panneauErreur_ = nullptr;
  }
  pile_->setCurrentWidget(vue_);

  QWidget* enTete = _enTete();
  if (enTete_) {
    delete vueColonne_->replaceWidget(enTete_, enTete); // the old item is ours to delete
    enTete_->hide();
    enTete_->deleteLater();
  } else {
    vueColonne_->insertWidget(0, enTete);
  }
  enTete_ = enTete;
  enTete_->show();

  // Shortcuts and information.
  {
    auto* boite = new QWidget;
    auto* c = new QVBoxLayout(boite);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    if (QWidget* r = _raccourcis())
      c->addWidget(r);
    c->addWidget(_infos());
    _remplir(blocInfos_, boite);
  }

  // Instructions: one view kept, so that a voice message playing goes on.
  if (InstructionsPose::presentes(t)) {
    if (!instructions_) {
      auto* section = new Section({}, blocInstructions_);
      section->setObjectName(QStringLiteral("sectionInstructions"));
      instructions_ = new InstructionsPose(t);
      section->ajouter(instructions_);
      blocInstructions_->layout()->addWidget(section);
    } else {
      instructions_->definir(t);
    }
    blocInstructions_->show();
  } else {
    blocInstructions_->hide();
  }

  // Photo mode.
  const bool modeVisible = poseur && !termine() && t.estActif();
  blocMode_->setVisible(modeVisible);
  // A job without a stored mode is shown as "avant_apres".
  mode_->definirChoisis({t.photos_rapport.isEmpty() ? QStringLiteral("avant_apres") : t.photos_rapport});
  mode_->definirActif(!occupe_);

  _afficherPhotos();
  _afficherEtape();
}

QWidget* EcranPose::_photos(const QString& moment, const QString& titre)
{
  const std::optional<PointDeVente> courant = pointCourant();
  const Travail& t = *travail_;
  QString titreComplet = titre;
  if (courant)
    titreComplet += QStringLiteral(" · ") + courant->nom;
  const QList<Photo> stockees = courant ? t.photosDuPoint(courant->id, moment) : t.photosDe(moment);
  // These pointers lead into `envois_` and hold until the vector changes. Adding or removing a
  // photo is followed by `_afficher`, which builds a new strip from new pointers.
  std::vector<const _Envoi*> envois;
  const std::optional<qint64> point = courant ? std::optional<qint64>(courant->id) : std::nullopt;
  for (const _Envoi& e : envois_)
    if (e.moment == moment && e.point == point)
      envois.push_back(&e);
  QPointer<EcranPose> garde(this);
  std::function<void()> ajouter;
  if (peutAjouter())
    ajouter = [garde, moment, point] {
      if (garde)
        static_cast<void>(garde->_prendrePhoto(moment, point));
    };
  std::function<void(quint64)> reessayer = [garde](quint64 id) {
    if (!garde)
      return;
    // The retry works on failed photos only. `_envoyer` clears the failure mark at once, so a
    // second tap does not send the photo twice.
    if (_Envoi* e = garde->_envoi(id); e && e->echoue)
      static_cast<void>(garde->_envoyer(id));
  };
  auto* bande = new _Photos(titreComplet, stockees, envois, ajouter, reessayer);
  bande->setObjectName(moment == QLatin1String("avant") ? QStringLiteral("photosAvant") : QStringLiteral("photosApres"));
  return bande;
}

void EcranPose::_afficherPhotos()
{
  const Travail& t = *travail_;
  const QList<PointDeVente> points = pointsDeVente();
  if (!points.isEmpty()) {
    QPointer<EcranPose> garde(this);
    const std::optional<PointDeVente> courant = pointCourant();
    std::function<bool(std::optional<qint64>)> test = [garde](std::optional<qint64> p) {
      return garde && garde->aDesPhotosApres(p);
    };
    auto* choix = new _ChoixPointDeVente(points, courant ? std::optional<qint64>(courant->id) : std::nullopt, test,
                                         [garde](qint64 p) {
                                           if (garde)
                                             garde->_choisirPoint(p);
                                         });
    choix->setObjectName(QStringLiteral("choixPoint"));
    _remplir(blocPoints_, choix);
  } else {
    _remplir(blocPoints_, nullptr);
  }
  _remplir(blocAvant_, t.photosAvantApres() ? _photos(QStringLiteral("avant"), QStringLiteral("1 · photos avant pose")) : nullptr);
}

// Draws one of four steps, tested in this order: finished, ready to start, in progress, anything
// else. "Finished" comes first because `finLe_` is set as soon as the server accepts the end,
// whatever actions the job still lists.
void EcranPose::_afficherEtape()
{
  const Travail& t = *travail_;
  const std::optional<Moi> moi = _moi();
  const bool poseur = moi && moi->peut(QStringLiteral("poser"));
  const std::optional<PointDeVente> courant = pointCourant();
  const bool aa = t.photosAvantApres();
  QPointer<EcranPose> garde(this);

  if (termine()) {
    panneau_ = Panneau::termine;
    // The time shown is the end noted by this page, else the delivery date, else the current time.
    const QDateTime fin = finLe_ ? *finLe_ : t.livre_le ? *t.livre_le : QDateTime::currentDateTime();
    auto* boite = new QWidget;
    auto* c = new QVBoxLayout(boite);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    const QString commercial = t.commercial ? t.commercial->nom : QStringLiteral("Le commercial");
    auto* confirmation = new Confirmation(
        QStringLiteral("Pose terminée à ") + Format::heure(fin),
        QStringLiteral("Photos et compte rendu envoyés. ") + commercial +
            QStringLiteral(" reçoit une notification : le travail passe « à facturer » et le justificatif de pose est prêt."));
    confirmation->setObjectName(QStringLiteral("poseTerminee"));
    c->addWidget(_marges(confirmation));
    const QList<Photo> apres = courant ? t.photosDuPoint(courant->id, u"apres") : t.photosDe(u"apres");
    if (!apres.isEmpty()) {
      QString titre = aa ? QStringLiteral("photos après pose") : QStringLiteral("photos de pose");
      if (courant)
        titre += QStringLiteral(" · ") + courant->nom;
      auto* bande = new _Photos(titre, apres, {}, {}, {});
      bande->setObjectName(QStringLiteral("photosFinales"));
      c->addWidget(bande);
    }
    _remplir(blocEtape_, boite);
    enCours_->hide();
    return;
  }

  if (t.action(u"demarrer_pose")) {
    panneau_ = Panneau::demarrer;
    auto* boite = new QWidget;
    auto* c = new QVBoxLayout(boite);
    c->setContentsMargins(16, 0, 16, 0);
    c->setSpacing(8);
    if (!aa) {
      auto* aide = _texte(QStringLiteral("Les photos de pose se prennent une fois la pose démarrée."), boite,
                          QStringLiteral("aideDemarrer"));
      definirRole(aide, Role::secondaire);
      c->addWidget(aide);
    }
    auto* demarrer = _bouton(QStringLiteral("Démarrer la pose"), QStringLiteral("demarrerPose"), true, boite);
    demarrer->setEnabled(!occupe_);
    connect(demarrer, &QPushButton::clicked, demarrer, [garde] {
      if (garde)
        static_cast<void>(garde->_transition(QStringLiteral("demarrer_pose")));
    });
    c->addWidget(demarrer);
    _remplir(blocEtape_, boite);
    enCours_->hide();
    return;
  }

  if (t.statut == QLatin1String("pose_en_cours")) {
    panneau_ = Panneau::enCours;
    _remplir(blocEtape_, nullptr);
    QString banniere = QStringLiteral("● Pose en cours");
    if (t.pose_debut)
      banniere += QStringLiteral(" depuis ") + Format::heure(*t.pose_debut);
    banniere += QStringLiteral(" — ") + (t.commercial ? t.commercial->nom : QStringLiteral("le bureau")) +
                QStringLiteral(" voit l’avancement en direct.");
    banniere_->setText(banniere);
    if (poseur) {
      // The pause button is created once and then given the new job, so that a redraw does not
      // replace it.
      if (!pause_) {
        pause_ = new BoutonPause(t, [garde](const Travail& r) {
          if (garde)
            garde->_maj(r);
        });
        pause_->setObjectName(QStringLiteral("pausePose"));
        blocPause_->layout()->addWidget(pause_);
      } else {
        pause_->definirTravail(t);
      }
    }
    blocPause_->setVisible(poseur);
    QLayout* ca = blocApres_->layout();
    // The strip is replaced as in `_remplir`, with `deleteLater` for the same reason: the redraw
    // may come from a tap in the old strip.
    while (QLayoutItem* it = ca->takeAt(0)) {
      if (QWidget* w = it->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete it;
    }
    QWidget* bande = _photos(QStringLiteral("apres"),
                             aa ? QStringLiteral("2 · photos après pose") : QStringLiteral("1 · photos de pose"));
    ca->addWidget(bande);
    bande->show();
    // The steps are numbered on the page: with "before" photos the report is step 3, after two
    // strips; without them it is step 2.
    legendeRapport_->setText((aa ? QStringLiteral("3") : QStringLiteral("2")) + QStringLiteral(" · compte rendu"));
    const bool offert = t.action(u"terminer_pose").has_value();
    const QStringList manquantes = photosManquantes();
    terminer_->setVisible(offert);
    // The button shows when the job offers the action, and becomes active when no request is
    // running and no photo is missing.
    terminer_->setEnabled(!occupe_ && manquantes.isEmpty());
    if (offert && !manquantes.isEmpty()) {
      const QString quoi = aa ? QStringLiteral("après pose") : QStringLiteral("de pose");
      // With points A and B and photos for A alone, the text names B. Without points it names
      // nothing, since the list then holds just an empty string.
      manque_->setText(pointsDeVente().isEmpty()
                           ? QStringLiteral("Ajoutez au moins une photo %1.").arg(quoi)
                           : QStringLiteral("Ajoutez au moins une photo %1 pour : %2.").arg(quoi, manquantes.join(QStringLiteral(", "))));
      manque_->show();
    } else {
      manque_->hide();
    }
    enCours_->show();
    return;
  }

  panneau_ = Panneau::autre;
  auto* cadre = new CadreAction;
  cadre->setObjectName(QStringLiteral("autreEtape"));
  cadre->ajouter(_texte(QStringLiteral("Ce travail est à l’étape « ") + t.statut_libelle + QStringLiteral(" »."), cadre,
                        QStringLiteral("texteEtape")));
  auto* ouvrir = _bouton(QStringLiteral("Ouvrir la fiche du travail"), QStringLiteral("ouvrirFiche"), false, cadre);
  connect(ouvrir, &QPushButton::clicked, ouvrir, [garde] {
    if (garde)
      static_cast<void>(garde->_ouvrirFiche());
  });
  cadre->ajouter(ouvrir);
  _remplir(blocEtape_, _marges(cadre));
  enCours_->hide();
}

QWidget* EcranPose::_enTete()
{
  const Travail& t = *travail_;
  const std::optional<Moi> moi = _moi();
  auto* bande = new QFrame;
  bande->setObjectName(QStringLiteral("enTetePose"));
  bande->setAttribute(Qt::WA_StyledBackground, true);
  bande->setStyleSheet(QStringLiteral("QFrame#enTetePose { background: #14729A; } QFrame#enTetePose QLabel { color: white; }"));
  auto* c = new QVBoxLayout(bande);
  c->setContentsMargins(8, 4, 16, 14);
  c->setSpacing(4);
  auto* ligne = new QHBoxLayout;
  ligne->setSpacing(4);
  auto* retour = new QToolButton(bande);
  retour->setObjectName(QStringLiteral("retourPose"));
  definirRole(retour, Role::icone);
  retour->setIcon(qicone(Icone::Retour, Qt::white, 24));
  retour->setIconSize({24, 24});
  retour->setFixedSize(44, 44);
  retour->setToolTip(QStringLiteral("Retour"));
  retour->setAccessibleName(QStringLiteral("Retour"));
  QPointer<EcranPose> garde(this);
  connect(retour, &QToolButton::clicked, retour, [garde] {
    if (garde)
      static_cast<void>(garde->_quitter());
  });
  ligne->addWidget(retour);
  QString quand = QStringLiteral("pose");
  if (t.date_pose)
    quand += QStringLiteral(" · ") + Format::rendezVous(*t.date_pose);
  auto* rdv = new QLabel(bande);
  rdv->setObjectName(QStringLiteral("rendezVousPose"));
  rdv->setTextFormat(Qt::PlainText);
  rdv->setText(quand);
  // The tooltip is more than a help text: `eventFilter` reads the full date line back from it to
  // shorten it again.
  rdv->setToolTip(quand);
  rdv->setMinimumWidth(40);
  // With an ignored width the label takes what is left and does not push the reference out of the
  // row or widen the page; 40 px is the least it gets.
  rdv->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont fr = rdv->font();
  fr.setPixelSize(14);
  fr.setWeight(QFont::Medium);
  rdv->setFont(fr);
  ligne->addWidget(rdv, 1);
  auto* reference = new QLabel(t.reference, bande);
  reference->setObjectName(QStringLiteral("referencePose"));
  reference->setTextFormat(Qt::PlainText);
  ligne->addWidget(reference);
  c->addLayout(ligne);
  auto* titre = _texte(t.titre, bande, QStringLiteral("titrePose"));
  QFont ft = titre->font();
  ft.setPixelSize(24);
  ft.setWeight(QFont::DemiBold);
  titre->setFont(ft);
  titre->setContentsMargins(8, 0, 0, 0);
  c->addWidget(titre);
  QString client = t.client.nom;
  QStringList avec;
  // The user is left out of the team list: for a team of A and B, A reads "avec B". Without a
  // logged-in user the whole team is named.
  for (const Personne& p : t.poseurs)
    if (!moi || p.id != moi->id)
      avec << p.nom;
  if (!avec.isEmpty())
    client += QStringLiteral(" · avec ") + avec.join(QStringLiteral(", "));
  auto* ligneClient = _texte(client, bande, QStringLiteral("clientPose"));
  ligneClient->setContentsMargins(8, 0, 0, 0);
  c->addWidget(ligneClient);
  // The date line is cut with an ellipsis to the width it gets.
  rdv->installEventFilter(this);
  return bande;
}

QWidget* EcranPose::_raccourcis()
{
  const Travail& t = *travail_;
  const QUrl appel = adresseAppel(t.client.telephone);
  const std::optional<QString> route = itinerairePose(t, pointCourant());
  if (appel.isEmpty() && !route)
    return nullptr;
  auto* rangee = new QWidget;
  rangee->setObjectName(QStringLiteral("raccourcisPose"));
  auto* l = new QHBoxLayout(rangee);
  l->setContentsMargins(16, 0, 16, 0);
  l->setSpacing(8);
  if (!appel.isEmpty()) {
    auto* b = _bouton(QStringLiteral("Appeler le client"), QStringLiteral("appelerClient"), false, rangee);
    b->setIcon(qicone(Icone::Telephone, QColor::fromRgba(primaire), 20));
    connect(b, &QPushButton::clicked, b, [appel] { Lanceur::courant().ouvrir(appel); });
    l->addWidget(b, 1);
  }
  if (route) {
    auto* b = _bouton(QStringLiteral("Itinéraire"), QStringLiteral("itinerairePose"), false, rangee);
    b->setIcon(qicone(Icone::Carte, QColor::fromRgba(primaire), 20));
    // The link is copied into the click handler, because `route` ends with this call while the
    // button stays.
    const QString lien = *route;
    connect(b, &QPushButton::clicked, b, [lien] { static_cast<void>(cartes::ouvrirMaps(lien)); });
    l->addWidget(b, 1);
  }
  return rangee;
}

QWidget* EcranPose::_infos()
{
  const Travail& t = *travail_;
  const std::optional<PointDeVente> courant = pointCourant();
  // With a current point, only the items of that point are listed; otherwise those of the whole
  // job.
  const QList<ElementTravail> elements = courant ? t.elementsDe(courant->id) : t.elements;
  auto* section = new Section;
  section->setObjectName(QStringLiteral("infosPose"));
  auto ligne = [section](const QString& nom, const QString& libelle, const QString& valeur) {
    auto* l = new LigneValeur(libelle, valeur, true);
    l->setObjectName(nom);
    section->ajouter(l);
  };
  if (courant) {
    ligne(QStringLiteral("infoPoint"), QStringLiteral("Point de vente"), courant->nom);
    if (courant->magasin_detail) {
      QString magasin = courant->magasin_detail->titre;
      if (!courant->magasin_detail->gouvernorat.isEmpty())
        magasin += QStringLiteral(" · ") + courant->magasin_detail->gouvernorat;
      ligne(QStringLiteral("infoMagasin"), QStringLiteral("Magasin"), magasin);
    }
    if (!courant->adresse.isEmpty())
      ligne(QStringLiteral("infoAdresse"), QStringLiteral("Adresse"), courant->adresse);
    if (!courant->contact.isEmpty())
      ligne(QStringLiteral("infoSurPlace"), QStringLiteral("Sur place"), courant->contact);
  } else if (!t.lieu_pose.isEmpty()) {
    ligne(QStringLiteral("infoLieu"), QStringLiteral("Lieu"), t.lieu_pose);
  }
  if (!t.vehicule.isEmpty())
    ligne(QStringLiteral("infoVehicule"), QStringLiteral("Véhicule"), t.vehicule);
  if (!elements.isEmpty()) {
    QStringList lignes;
    QStringList matieres;
    for (const ElementTravail& e : elements) {
      // The quantity is written when it is above one: 3 puts "3 " before the designation, 1 adds
      // nothing.
      QString l = e.quantite > 1 ? QString::number(e.quantite) + QLatin1Char(' ') : QString();
      l += e.designation + QLatin1Char(' ') + Format::dimensions(e.largeur_cm, e.hauteur_cm);
      lignes << l;
      if (e.matiere_detail && !matieres.contains(e.matiere_detail->designation))
        matieres << e.matiere_detail->designation;
    }
    ligne(QStringLiteral("infoAPoser"), QStringLiteral("À poser"), lignes.join(QLatin1Char('\n')));
    if (!matieres.isEmpty())
      ligne(QStringLiteral("infoMatiere"), QStringLiteral("Matière"), matieres.join(QStringLiteral(", ")));
  }
  if (!t.client.contact.isEmpty())
    ligne(QStringLiteral("infoContact"), QStringLiteral("Contact"), t.client.contact);
  return section;
}

// Shortens the date line again when its label is resized or shown. It starts from the full text in
// the tooltip, not from the text on display: a line already cut could not grow back when the page
// widens. The event still goes on to the label.
bool EcranPose::eventFilter(QObject* objet, QEvent* evenement)
{
  if (evenement->type() == QEvent::Resize || evenement->type() == QEvent::Show)
    if (auto* l = qobject_cast<QLabel*>(objet); l && l->objectName() == QLatin1String("rendezVousPose"))
      l->setText(l->fontMetrics().elidedText(l->toolTip(), Qt::ElideRight, std::max(0, l->width())));
  return QWidget::eventFilter(objet, evenement);
}

// The route is looked up here because the page is not yet inside one during its constructor.
// `routeSurveillee_` keeps the handler from being installed again at a later show.
void EcranPose::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  // Escape and the mouse's back button ask first while photos are not sent.
  if (!routeSurveillee_)
    if (Route* r = routeDe(this)) {
      routeSurveillee_ = r;
      r->definirRetour(this, [this] {
        // With nothing queued, false leaves the closing to the route. Otherwise true holds it back
        // while `_quitter` asks, and `quitte_` prevents a second question over the first.
        if (_nonEnvoyees() == 0)
          return false;
        if (!quitte_)
          static_cast<void>(_quitter());
        return true;
      });
    }
}

// --- actions ---

QCoro::Task<void> EcranPose::_transition(QString code, std::optional<json::Ecrit> donnees)
{
  // The service, the id and the arguments are held by the coroutine, so the request can finish
  // after the page has gone. `occupe_` disables the buttons in the meantime, which the first
  // `_afficher` makes visible.
  QPointer<EcranPose> garde(this);
  Tenzal* tenzal = services().tenzal;
  const qint64 id = id_;
  occupe_ = true;
  _afficher();
  std::optional<Travail> reponse;
  try {
    const QString commentaire;
    reponse = co_await tenzal->transition(id, code, commentaire, donnees);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
  }
  if (reponse) {
    // The lists elsewhere follow even when this page has gone.
    actualisation().notifier();
    if (garde) {
      if (code == QLatin1String("terminer_pose"))
        finLe_ = QDateTime::currentDateTime();
      // Cleared before `_maj`, which redraws, so that the new step appears with active buttons.
      // The block at the end does the same after a failure.
      garde->occupe_ = false;
      _maj(std::move(*reponse));
      if (code == QLatin1String("demarrer_pose"))
        afficherMessage(this, QStringLiteral("Pose démarrée : l’équipe voit l’avancement"));
    }
  }
  if (garde) {
    occupe_ = false;
    _afficher();
  }
}

// Refuses to finish while a photo is queued, being prepared, uploading or failed. The finish
// button does not cover this, since a running upload already counts there as a photo. The report
// is sent without its outer spaces.
QCoro::Task<void> EcranPose::_terminer()
{
  if (_nonEnvoyees() > 0) {
    afficherMessage(this, attendezEnvoi, true);
    co_return;
  }
  const json::Ecrit donnees = json::Ecrit::objet({{QStringLiteral("compte_rendu_pose"), json::Ecrit(rapport().trimmed())}});
  const QString code = QStringLiteral("terminer_pose");
  co_await _transition(code, donnees);
}

// Stores the chosen photo mode on the job. After a failure `travail_` still has the old mode, and
// the last `_afficher` sets the choice back to it.
QCoro::Task<void> EcranPose::_changerPhotosRapport(QString mode)
{
  QPointer<EcranPose> garde(this);
  Tenzal* tenzal = services().tenzal;
  const qint64 id = id_;
  occupe_ = true;
  _afficher();
  try {
    const json::Ecrit carte = json::Ecrit::objet({{QStringLiteral("photos_rapport"), json::Ecrit(mode)}});
    Travail t = co_await tenzal->modifierTravail(id, carte);
    if (garde) {
      occupe_ = false;
      _maj(std::move(t));
    }
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
  }
  if (garde) {
    occupe_ = false;
    _afficher();
  }
}

// The whole page is redrawn because the route, the information, the photo strips and the
// missing-photo text depend on the point.
void EcranPose::_choisirPoint(qint64 point)
{
  pointChoisi_ = point;
  _afficher();
}

// The moment and the point are fixed at the tap: if the user turns to another point while the
// picker is open, the photos still go to the first one. Closing either dialog without a choice
// ends the call with nothing queued.
QCoro::Task<void> EcranPose::_prendrePhoto(QString moment, std::optional<qint64> point)
{
  QPointer<EcranPose> garde(this);
  const std::optional<SourcePhoto> source = co_await choisirSourcePhoto(this);
  if (!garde || !source)
    co_return;
  std::vector<FichierChoisi> fichiers;
  try {
    const bool plusieurs = *source == SourcePhoto::fichier;
    fichiers = co_await Dialogues::courant().choisirImages(this, plusieurs);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
    co_return;
  }
  if (!garde || fichiers.empty())
    co_return;
  // Picked files wait in `bruts_` until their turn: what an expired session closes stays kept.
  const quint64 lot = ++prochainLot_;
  for (FichierChoisi& fichier : fichiers)
    bruts_.push_back(_Brut{lot, moment, point, std::move(fichier)});
  enAttente_ += static_cast<int>(fichiers.size());
  co_await _preparerLot(lot);
}

// Prepares and uploads the photos of one pick, one at a time. The search starts over in each
// round, because during a wait another pick may have changed `bruts_`; the lot number keeps the
// two apart.
QCoro::Task<void> EcranPose::_preparerLot(quint64 lot)
{
  QPointer<EcranPose> garde(this);
  for (;;) {
    if (!garde)
      co_return; // the page has gone: the rest of the pick is not sent
    // An expired session: the rest waits for the same user's next login.
    if (Session* session = services().session; !session || !session->moi())
      co_return;
    auto it = std::find_if(bruts_.begin(), bruts_.end(), [lot](const _Brut& b) { return b.lot == lot; });
    if (it == bruts_.end())
      co_return;
    // The photo leaves `bruts_` before the wait, but `enAttente_` still counts it until it is
    // prepared.
    _Brut brut = std::move(*it);
    bruts_.erase(it);
    const QString moment = brut.moment;
    const std::optional<qint64> point = brut.point;
    // A name that comes with a Windows path is cut to its last part: "C:\photos\a.png" gives
    // "a.png". A name without a backslash stays whole.
    const QString segment = brut.fichier.nom.split(u'\\').last();
    const bool png = photos::estPng(segment);
    std::optional<QByteArray> octets = co_await photos::preparer(std::move(brut.fichier.octets), png);
    if (!garde)
      co_return;
    // The count goes down here and the photo enters `envois_` below with no wait between, so
    // `_nonEnvoyees` does not show a moment with one photo too few. A refused photo just leaves
    // the count, and the next one follows.
    --enAttente_;
    if (!octets) {
      afficherMessage(this, photos::messageRefus({segment}), true);
      _afficher();
      continue;
    }
    _Envoi envoi;
    envoi.id = ++prochainEnvoi_;
    envoi.moment = moment;
    envoi.octets = std::move(*octets);
    // A PNG keeps its name; another picture is named after its moment and the time in
    // milliseconds, such as "avant_1700000000000.jpg".
    envoi.nom = png ? segment
                    : moment + u'_' + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jpg");
    envoi.point = point;
    const quint64 id = envoi.id;
    const QByteArray apercu = envoi.octets;
    envois_.push_back(std::move(envoi));
    _afficher();
    // The preview is decoded alongside the upload. If the upload ends first, the photo is no
    // longer in the queue and the image is dropped.
    decoderApercu(apercu).then([garde, id](QImage image) {
      if (!garde)
        return;
      if (_Envoi* e = garde->_envoi(id)) {
        e->apercu = std::move(image);
        garde->_afficher();
      }
    });
    // Waiting here sends the photos of a pick in turn. `_envoyer` handles its own errors, so one
    // failed upload does not stop the rest.
    co_await _envoyer(id);
  }
}

// Uploads one queued photo. On success it leaves the queue and the job is reloaded; on failure it
// stays there, marked, and the strip's retry calls this again. An id no longer in the queue does
// nothing.
QCoro::Task<void> EcranPose::_envoyer(quint64 id)
{
  QPointer<EcranPose> garde(this);
  _Envoi* envoi = _envoi(id);
  if (!envoi)
    co_return;
  envoi->echoue = false;
  _afficher();
  Tenzal* tenzal = services().tenzal;
  const qint64 travail = id_;
  // The values are copied out because `envoi` may point nowhere once the upload has let other code
  // change the vector.
  const QString moment = envoi->moment;
  const QByteArray octets = envoi->octets;
  const QString nom = envoi->nom;
  const std::optional<qint64> point = envoi->point;
  std::optional<Photo> photo;
  // Read before the upload, so that the comparison afterwards shows whether the image cache has
  // changed hands meanwhile.
  const std::uint64_t epoque = ImageProtegee::epoqueCache();
  try {
    photo = co_await tenzal->ajouterPhoto(travail, moment, octets, nom, point);
  } catch (...) {
    if (!garde)
      co_return;
    if (_Envoi* e = _envoi(id))
      e->echoue = true;
    afficherErreur(this, std::current_exception());
    _afficher();
    co_return;
  }
  // Stored: its thumbnail shows from these bytes, without a download, even once the page has gone;
  // but not for the next user when the one who sent it has gone meanwhile.
  if (epoque == ImageProtegee::epoqueCache())
    ImageProtegee::memoriser(photo->url, octets);
  if (!garde)
    co_return;
  std::erase_if(envois_, [id](const _Envoi& e) { return e.id == id; });
  // The answered photo shows at once; the reload brings the job as the server now has it.
  if (travail_) {
    // A load that ended during the upload may already have brought this photo; the test on id and
    // address keeps it from showing twice.
    bool connue = false;
    for (const Photo& p : travail_->photos)
      connue = connue || (p.id == photo->id && p.url == photo->url);
    if (!connue)
      travail_->photos << *photo;
  }
  _afficher();
  co_await _charger();
}

// Asks when photos are unsent, then closes the route. `quitte_` has two uses: it is true while the
// question is open, which turns away a second call, and it stays true once leaving is settled,
// which tells the destructor to store nothing.
QCoro::Task<bool> EcranPose::_quitter()
{
  QPointer<EcranPose> garde(this);
  if (quitte_)
    co_return false;
  const int n = _nonEnvoyees();
  if (n > 0) {
    const QuestionConfirmation question = questionQuitter(n);
    quitte_ = true; // one question at a time
    const bool oui = co_await Dialogues::courant().confirmer(this, question);
    if (!garde)
      co_return false;
    quitte_ = false;
    if (!oui)
      co_return false;
  }
  quitte_ = true;
  if (Route* r = routeDe(this))
    r->fermer();
  co_return true;
}

// Answers whether the page may close, without closing it as `_quitter` does. If a question is
// already open or the page is leaving, it asks nothing and agrees only when no photo is unsent. A
// page that vanished during the question has nothing left to hold back.
QCoro::Task<bool> EcranPose::peutFermer()
{
  QPointer<EcranPose> garde(this);
  if (quitte_)
    co_return !_nonEnvoyees(); // a question is already open
  const int n = _nonEnvoyees();
  if (n == 0)
    co_return true;
  const QuestionConfirmation question = questionQuitter(n);
  quitte_ = true; // one question at a time
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  if (!garde)
    co_return true;
  // Confirmed: the page closes with the others, and nothing is kept.
  quitte_ = oui;
  co_return oui;
}

// Puts the job's full page in place of this one, so going back does not return here. Unsent photos
// would be lost by this, hence the same question, with a button that names the action.
QCoro::Task<void> EcranPose::_ouvrirFiche()
{
  QPointer<EcranPose> garde(this);
  if (quitte_)
    co_return;
  const int n = _nonEnvoyees();
  if (n > 0) {
    const QuestionConfirmation question = questionQuitter(n, QStringLiteral("Ouvrir la fiche"));
    quitte_ = true;
    const bool oui = co_await Dialogues::courant().confirmer(this, question);
    if (!garde)
      co_return;
    quitte_ = false;
    if (!oui)
      co_return;
  }
  // Looked up after the question, since the page may have moved or left its route in the meantime.
  // Without a navigator as the route's parent nothing happens, and the page stays usable because
  // `quitte_` is still false.
  Route* route = routeDe(this);
  Navigateur* n2 = route ? qobject_cast<Navigateur*>(route->parentWidget()) : nullptr;
  if (!route || !n2)
    co_return;
  // Set before the replacement, so that the page's end is taken as a settled departure: no further
  // question, and nothing stored for a later login.
  quitte_ = true;
  const qint64 id = id_;
  n2->remplacer(route, pageTravail(id));
}
