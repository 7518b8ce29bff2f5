/*
 * Runs the printing station of one job: it loads the job, shows its elements as cards, and sends
 * counts, declarations, material changes and flow actions to the service. A loaded or answered job
 * enters travail_ through _afficher or _remplacer, which raise revision_; _actualiser then remakes
 * the parts whose key no longer matches what is on screen. Copies, consumption and waste live in
 * maps by element id, apart from the job, so that input can outlast a reload. The screen may close
 * while a coroutine waits, so a QPointer is tested before the screen is touched again.
 */
#include "ecrans/production/impression.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/documents_brief.h"
#include "widgets/sections_travail.h"
#include "widgets/sous_traitance.h"
#include "outils/calculs.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "widgets/actions_flux.h"
#include "widgets/bouton_pause.h"
#include "widgets/boutons.h"
#include "widgets/chargement_ecran.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace {

std::optional<Moi> moiCourant()
{
  // Without a session there is no user, and peut then refuses the right: the controls that depend
  // on it stay hidden or inactive.
  Session* s = services().session;
  return s ? s->moi() : std::nullopt;
}

bool peut(const std::optional<Moi>& moi, const char* droit)
{
  return moi && moi->peut(QString::fromLatin1(droit));
}

QLabel* texte(const QString& t, QWidget* parent, const QString& style, const QString& nom)
{
  auto* l = new TexteMultiligne(t, parent);
  // Titles, names and blocking reasons come from data; plain text keeps a "<" in them from being
  // read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setStyleSheet(style);
  l->setObjectName(nom);
  return l;
}

void poserTexte(QLabel* l, const QString& t)
{
  if (l->text() != t)
    l->setText(t);
}

const ElementTravail* elementDe(const std::optional<Travail>& t, qint64 id)
{
  // The answer points into the job's own list, so it dies when travail_ is replaced. Callers that
  // wait copy what they need from it first.
  if (!t)
    return nullptr;
  for (const ElementTravail& e : t->elements)
    if (e.id == id)
      return &e;
  return nullptr;
}

std::optional<QString> nomPoint(const Travail& t, const ElementTravail& e)
{
  // An element without a point of sale and one whose id is not in the job's list both give no
  // name.
  if (!e.point_de_vente)
    return std::nullopt;
  for (const PointDeVente& p : t.points_de_vente)
    if (p.id == *e.point_de_vente)
      return p.nom;
  return std::nullopt;
}

void vider(QLayout* l)
{
  // takeAt hands over the layout item, so it is deleted here. The widget is deleted later, because
  // a refresh can start from a click on a button inside it, whose signal is then still being
  // handled. Hiding it at once keeps it from showing beside its replacement until then.
  while (QLayoutItem* it = l->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
}

} // namespace

namespace impression {

void Envoi::terminer()
{
  // The end is recorded and the waiting list taken out before anything is resumed. A resumed
  // coroutine runs right here, up to its next wait, and could otherwise change suites_ while it is
  // being walked.
  fini_ = true;
  std::vector<std::coroutine_handle<>> suites;
  suites.swap(suites_);
  for (std::coroutine_handle<> s : suites)
    s.resume();
}

double consommationParDefaut(const std::optional<double>& besoin)
{
  // Rounds the need up to the next half: 2.1 doubles to 4.2, rises to 5 and gives 2.5, while 3.0
  // stays 3.0. A missing, infinite, NaN, zero or negative need gives 0, so the card starts from a
  // usable number.
  const double b = besoin.value_or(0.0);
  if (!std::isfinite(b) || b <= 0)
    return 0.0;
  return std::ceil(b * 2.0) / 2.0;
}

QString titre(const std::optional<Travail>& travail)
{
  // Each machine is named once, in the order the elements first use it, and the whole title is put
  // in lower case. Elements without a machine name add nothing; if none has one, the bare word is
  // used.
  QStringList noms;
  if (travail)
    for (const ElementTravail& e : travail->elements)
      if (e.machine_nom_court && !e.machine_nom_court->isEmpty() && !noms.contains(*e.machine_nom_court))
        noms << *e.machine_nom_court;
  if (noms.isEmpty())
    return QStringLiteral("impression");
  return (QStringLiteral("impression · ") + noms.join(QStringLiteral(" · "))).toLower();
}

QString ligneAvancement(const Travail& t)
{
  qsizetype n = 0;
  for (const ElementTravail& e : t.elements)
    if (e.imprime_le)
      ++n;
  // French takes the plural from 2 on, and the same letter goes on both words: "1 élément sur 3
  // imprimé", but "2 éléments sur 3 imprimés". Zero stays singular.
  const QString s = n >= 2 ? QStringLiteral("s") : QString();
  return QStringLiteral("%1 · %2 élément%3 sur %4 imprimé%3")
      .arg(t.client.nom)
      .arg(n)
      .arg(s)
      .arg(t.elements.size());
}

QString texteFini(const Travail& t)
{
  QStringList libelles;
  for (const ElementTravail& e : t.elements)
    for (const QString& code : e.finitions) {
      // Duplicates are judged on the label, not the code: two elements with the same finishing, or
      // two codes with one label, name it once.
      const QString l = libelleFinition(code);
      if (!libelles.contains(l))
        libelles << l;
    }
  if (libelles.isEmpty())
    return QStringLiteral("L’atelier est prévenu.");
  QString r = QStringLiteral("Les ouvriers de l’atelier sont prévenus : ") +
              libelles.join(QStringLiteral(", ")) + QStringLiteral(" à faire");
  if (t.date_livraison)
    r += QStringLiteral(" avant ") + Format::jour(*t.date_livraison);
  return r + QStringLiteral(".");
}

QString consigneDemarrage(const Travail& t)
{
  // Lists the articles whose need the stock doesn't cover. This text is also part of the key in
  // _actualiserAction, so a change in the shortages remakes the start panel.
  QStringList courts;
  for (const BesoinMatiere& b : t.besoins_matiere)
    if (!b.suffisant)
      courts << b.article.designation;
  if (courts.isEmpty())
    return QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression.");
  return QStringLiteral("Le brief est approuvé, mais le stock est juste : ") +
         courts.join(QStringLiteral(", ")) +
         QStringLiteral(
             ". Au démarrage, les éléments concernés passent sur une laize disponible s’il y en a une.");
}

std::vector<Candidat> candidats(const ElementTravail& e, const QList<ArticleStock>& articles,
                                const QList<Machine>& machines)
{
  // Builds the choices of the material form in two steps: articles that can't suit the element are
  // left out, while those that suit it but fit no machine stay in the list with a reason, so the
  // user sees why they can't be picked.
  const std::vector<Machine> liste(machines.begin(), machines.end());
  std::optional<Machine> presente;
  if (e.machine)
    for (const Machine& m : machines)
      if (m.id == *e.machine) {
        presente = m;
        break;
      }
  std::vector<Candidat> memeType;
  std::vector<Candidat> autres;
  for (const ArticleStock& a : articles) {
    if (a.forme != u"rouleau" && a.forme != u"metre")
      continue;
    // An article without a width can't be measured against a machine. The comparison then drops
    // printable articles for an element without printing, and unprintable ones for an element to
    // print.
    if (!a.laize_cm || a.imprimable == e.sans_impression)
      continue;
    const double laize = *a.laize_cm;
    Candidat c{a, std::nullopt, std::nullopt, std::nullopt};
    if (!e.sans_impression) {
      // An imposed machine is kept even when the roll is too wide, and the candidate is marked
      // impossible: a maximum of 137 refuses a width of 152. When it isn't imposed, the same case
      // looks for another machine instead. A machine with no known maximum counts as 0, so it
      // takes no width.
      if (e.machine_imposee && presente) {
        c.machine = presente;
        if (!(laize <= presente->laize_max_cm.value_or(0.0)))
          c.impossible =
              QStringLiteral("trop large pour ") + presente->nom_court + QStringLiteral(", machine imposée");
      } else if (presente && presente->laize_max_cm.value_or(0.0) >= laize) {
        c.machine = presente;
      } else if (const Machine* m = Calculs::machineSuggeree(
                     liste, laize, [](const Machine& x) { return x.laize_max_cm; })) {
        c.machine = *m;
      } else {
        c.impossible = QStringLiteral("aucune machine ne prend cette laize");
      }
    }
    c.besoin =
        Calculs::metresLineaires(e.largeur_cm, e.hauteur_cm, e.quantite, laize, a.imprimable ? 2.0 : 0.0);
    ((e.type_matiere && a.type && *a.type == *e.type_matiere) ? memeType : autres).push_back(std::move(c));
  }
  // Articles of the element's own material type come first, the others after them; inside each
  // group the order of the stock list is kept.
  memeType.insert(memeType.end(), std::make_move_iterator(autres.begin()),
                  std::make_move_iterator(autres.end()));
  return memeType;
}

} // namespace impression

// --- candidate row ---

_ChoixLaize::_ChoixLaize(const impression::Candidat& c, bool actuelle, bool changementMachine, bool choisi,
                         QWidget* parent)
    : _Touchable(parent), candidat_(c), selectionnable_(!actuelle && !c.impossible), choisi_(choisi)
{
  setObjectName(QStringLiteral("choixLaize"));
  setAttribute(Qt::WA_StyledBackground, true);
  setAccessibleName(c.article.designation);
  // The row of the current material and one with an impossibility can't be tapped, so choisir is
  // not reached from them.
  definirTouchable(selectionnable_);
  auto* ligne = new QHBoxLayout(this);
  ligne->setContentsMargins(14, 10, 14, 10);
  ligne->setSpacing(8);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  titre_ = texte(c.article.designation, this,
                 QStringLiteral("font-size: 15px; font-weight: 500; color: %1;")
                     .arg(theme::hex(selectionnable_ ? couleurs::texte : couleurs::texteSecondaire)),
                 QStringLiteral("titreLaize"));
  textes->addWidget(titre_);
  QStringList parties;
  parties << QStringLiteral("stock ") + Format::quantite(c.article.stock, c.article.unite);
  if (c.besoin)
    parties << QStringLiteral("besoin estimé ") + Format::quantite(*c.besoin, QStringLiteral("ml"));
  // The machine is named just when the choice would move the element to another one, which the
  // caller works out in _afficher.
  if (changementMachine && c.machine)
    parties << QStringLiteral("sur ") + c.machine->nom_court;
  detail_ = texte(parties.join(QStringLiteral(" · ")), this,
                  QStringLiteral("font-size: 13px; color: %1;").arg(theme::hex(couleurs::texteSecondaire)),
                  QStringLiteral("detailLaize"));
  textes->addWidget(detail_);
  if (c.impossible) {
    raison_ = texte(*c.impossible, this,
                    QStringLiteral("font-size: 13px; color: %1;").arg(theme::hex(couleurs::erreur)),
                    QStringLiteral("raisonLaize"));
    textes->addWidget(raison_);
  }
  ligne->addLayout(textes, 1);
  // A row gets at most one tag. "actuelle" wins over the stock warning, and an impossible row
  // skips the warning because its reason is already shown. A stock of 8 for a need of 12.5 gets
  // the warning, but the row can still be chosen.
  if (actuelle) {
    ligne->addWidget(new Etiquette(QStringLiteral("actuelle"), TonEtiquette::plein, this), 0,
                     Qt::AlignVCenter);
  } else if (c.besoin && c.article.stock < *c.besoin && !c.impossible) {
    ligne->addWidget(new Etiquette(QStringLiteral("stock insuffisant"), TonEtiquette::alerte, this), 0,
                     Qt::AlignVCenter);
  }
  coche_ = new QLabel(this);
  coche_->setObjectName(QStringLiteral("cocheLaize"));
  coche_->setPixmap(
      pixmapIcone(Icone::Validation, QColor::fromRgba(couleurs::primaire), 22, devicePixelRatioF()));
  ligne->addWidget(coche_, 0, Qt::AlignVCenter);
  // Comes last because it shows or hides coche_, which must exist by then.
  _style();
}

QStringList _ChoixLaize::etiquettes() const
{
  QStringList r;
  for (Etiquette* e : findChildren<Etiquette*>())
    r << e->text();
  return r;
}

void _ChoixLaize::definirChoisi(bool choisi)
{
  choisi_ = choisi;
  _style();
}

void _ChoixLaize::_style()
{
  coche_->setVisible(choisi_);
  setProperty("choisi", choisi_);
  // The rule names the class so that the border stays on the row; a bare declaration would also be
  // applied to the labels inside it.
  setStyleSheet(choisi_ ? QStringLiteral("_ChoixLaize { border: 2px solid %1; background: %2; }")
                              .arg(theme::hex(couleurs::primaire), theme::hex(couleurs::teinte))
                        : QStringLiteral("_ChoixLaize { border: 1px solid %1; background: white; }")
                              .arg(theme::hex(couleurs::bordure)));
}

// --- change of material ---

_FormulaireMatiere::_FormulaireMatiere(ElementTravail element, Travail travail, Tenzal* tenzal,
                                       QWidget* parent)
    : Formulaire(QStringLiteral("changer de matière"),
                 {.sousTitre = QStringLiteral("« %1 » · actuellement %2")
                                   .arg(element.designation, element.matiere_detail
                                                                 ? element.matiere_detail->designation
                                                                 : QStringLiteral("sans matière")),
                  .libelleSoumission = QStringLiteral("Changer de matière")},
                 parent),
      element_(std::move(element)), travail_(std::move(travail)), tenzal_(tenzal)
{
  // The base class is built before the members, so its subtitle has read the element's designation
  // and material before element is moved into element_.
  setObjectName(QStringLiteral("formulaireMatiere"));
  zone_ = new QWidget(this);
  zone_->setObjectName(QStringLiteral("laizes"));
  colonne_ = new QVBoxLayout(zone_);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(8);
  ajouterChamp(zone_);
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_valider()); });
  // The task runs at once up to its first wait and calls _afficher on the way, so zone_ and
  // colonne_ must be ready before this line.
  static_cast<void>(_charger());
}

int _FormulaireMatiere::autresElements() const
{
  // Counts the other unprinted elements on the same article, to offer the change for them too.
  // With no current material the answer is 0, and _afficher relies on that: a count above 0 means
  // matiere_detail is set.
  if (!element_.matiere_detail)
    return 0;
  int b = 0;
  for (const ElementTravail& e : travail_.elements)
    if (e.id != element_.id && !e.imprime_le && e.matiere_detail &&
        e.matiere_detail->id == element_.matiere_detail->id)
      ++b;
  return b;
}

QCoro::Task<void> _FormulaireMatiere::_charger()
{
  // Numbers this load. If a retry starts another one before the answers arrive, the older load
  // finds a different number and leaves the form untouched.
  const std::uint64_t generation = ++generation_;
  charge_ = false;
  erreur_ = nullptr;
  _afficher();
  QPointer<_FormulaireMatiere> garde(this);
  Tenzal* tenzal = tenzal_;
  std::exception_ptr echec;
  QList<ArticleStock> articles;
  QList<Machine> machines;
  try {
    // Both requests leave together; the form waits for both.
    QCoro::Task<QList<ArticleStock>> tacheArticles = tenzal->articles();
    QCoro::Task<QList<Machine>> tacheMachines = tenzal->machinesActives();
    // The two waits have separate catches, so a failure of the first doesn't skip the second. When
    // both fail, the first failure is the one reported.
    std::exception_ptr premier;
    try {
      articles = co_await std::move(tacheArticles);
    } catch (...) {
      premier = std::current_exception();
    }
    try {
      machines = co_await std::move(tacheMachines);
    } catch (...) {
      if (!premier)
        premier = std::current_exception();
    }
    if (premier)
      std::rethrow_exception(premier);
  } catch (...) {
    echec = std::current_exception();
  }
  // The guard is tested before generation_, which is a member and can't be read once the form is
  // gone.
  if (!garde || generation != generation_)
    co_return;
  if (echec) {
    erreur_ = echec;
  } else {
    candidats_ = impression::candidats(element_, articles, machines);
    charge_ = true;
  }
  _afficher();
}

void _FormulaireMatiere::choisir(qint64 article)
{
  // The choice is kept by article id, not by row, so rows remade by _afficher can show it again.
  choisi_ = article;
  for (_ChoixLaize* l : lignes_)
    l->definirChoisi(l->candidat().article.id == article);
}

void _FormulaireMatiere::_afficher()
{
  // Remakes the zone for one of three states: failed, still loading, or loaded. The rows and the
  // checkbox are about to be deleted, so the pointers to them are dropped here, before an early
  // return could leave them behind.
  vider(colonne_);
  lignes_.clear();
  autres_ = nullptr;
  if (erreur_) {
    QPointer<_FormulaireMatiere> garde(this);
    auto* panneau = new ErreurChargement(
        erreur_,
        [garde] {
          if (garde)
            static_cast<void>(garde->_charger());
        },
        zone_);
    panneau->setObjectName(QStringLiteral("erreurLaizes"));
    colonne_->addWidget(panneau);
    return;
  }
  if (!charge_) {
    auto* i = new Indicateur(zone_);
    i->setObjectName(QStringLiteral("chargementLaizes"));
    colonne_->addWidget(i, 0, Qt::AlignCenter);
    return;
  }
  const std::optional<qint64> presente =
      element_.matiere_detail ? std::optional<qint64>(element_.matiere_detail->id) : std::nullopt;
  // The current material alone is no choice: a list holding nothing else gives the message. For an
  // element without material, a single candidate is enough to show the list.
  bool autre = false;
  for (const impression::Candidat& c : candidats_)
    if (!presente || c.article.id != *presente)
      autre = true;
  if (!autre) {
    colonne_->addWidget(texte(QStringLiteral("Aucune autre laize en stock pour cette matière."), zone_,
                              QStringLiteral("font-size: 15px;"), QStringLiteral("aucuneLaize")));
  } else {
    for (const impression::Candidat& c : candidats_) {
      const bool actuelle = presente && c.article.id == *presente;
      // A candidate's machine counts as a change when it differs from the element's, and also when
      // the element has none yet.
      const bool machine = c.machine && (!element_.machine || c.machine->id != *element_.machine);
      auto* l = new _ChoixLaize(c, actuelle, machine, choisi_ && *choisi_ == c.article.id, zone_);
      const qint64 id = c.article.id;
      connect(l, &_Touchable::touche, this, [this, id] { choisir(id); });
      lignes_ << l;
      colonne_->addWidget(l);
    }
  }
  const int b = autresElements();
  if (b > 0) {
    autres_ = new QCheckBox(
        QStringLiteral("Aussi pour ") +
            Format::pluriel(b, QStringLiteral("autre élément"), QStringLiteral("autres éléments")) +
            QStringLiteral(" pas encore imprimé") + (b >= 2 ? QStringLiteral("s") : QString()) +
            QStringLiteral(" sur ") + element_.matiere_detail->designation,
        zone_);
    autres_->setObjectName(QStringLiteral("autresElements"));
    // The tick is kept in autresCoches_ because the box is remade with the zone. _valider reads
    // the member, which also holds when no box is shown.
    autres_->setChecked(autresCoches_);
    connect(autres_, &QCheckBox::toggled, this, [this](bool oui) { autresCoches_ = oui; });
    colonne_->addWidget(autres_);
  }
}

QCoro::Task<void> _FormulaireMatiere::_valider()
{
  if (occupe())
    co_return;
  if (!choisi_) {
    afficherMessage(this, QStringLiteral("Choisissez la nouvelle matière."), true);
    co_return;
  }
  // The busy state blocks a second press until the answer comes. It is lifted on failure, where
  // the form stays open with its choice for another try; on success the form closes, so it is not
  // lifted.
  definirOccupe(true);
  QPointer<_FormulaireMatiere> garde(this);
  std::optional<Travail> r;
  try {
    r = co_await tenzal_->changerMatiere(element_.id, *choisi_, autresCoches_);
  } catch (...) {
    if (garde) {
      definirOccupe(false);
      afficherErreur(this, std::current_exception());
    }
    co_return;
  }
  // The job sent back by the service becomes the form's result, which _changerMatiere uses to
  // refresh the station without another load.
  if (garde)
    fermerFormulaire(this, *r);
}

// --- the station ---

EcranImpression::EcranImpression(qint64 travail, QWidget* parent)
    : QWidget(parent), id_(travail), tenzal_(services().tenzal)
{
  setObjectName(QStringLiteral("EcranImpression"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  barre_ = new BarreDetail(QStringLiteral("impression"), {}, this);
  barre_->setObjectName(QStringLiteral("barreImpression"));
  barre_->definirDebut(::boutonRetour(this, barre_));
  brief_ = new BoutonBrief(std::nullopt, barre_);
  auto* actualiser = boutonActualiser(barre_, false);
  connect(actualiser, &QToolButton::clicked, this, [this] { static_cast<void>(_charger()); });
  barre_->ajouterAction(actualiser);
  barre_->ajouterAction(brief_);
  colonne->addWidget(barre_);

  const PileChargement pile = poserPileChargement(this, colonne, QStringLiteral("attenteImpression"),
                                                  QStringLiteral("defilementImpression"));
  pile_ = pile.pile;
  attente_ = pile.attente;
  corps_ = pile.corps;
  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuImpression"));
  auto* blocs = new QVBoxLayout(contenu_);
  blocs->setContentsMargins(0, 0, 0, 24);
  blocs->setSpacing(12);

  // header
  auto* entete = new QFrame(contenu_);
  entete->setObjectName(QStringLiteral("enTeteImpression"));
  entete->setAttribute(Qt::WA_StyledBackground, true);
  entete->setStyleSheet(
      QStringLiteral("QFrame#enTeteImpression { background: white; border-bottom: 1px solid %1; }")
          .arg(theme::hex(couleurs::bordure)));
  auto* ce = new QVBoxLayout(entete);
  ce->setContentsMargins(16, 14, 16, 16);
  ce->setSpacing(6);
  etiquettes_ = new QWidget(entete);
  auto* le = new QHBoxLayout(etiquettes_);
  le->setContentsMargins(0, 0, 0, 0);
  le->setSpacing(8);
  urgent_ = new Etiquette(QStringLiteral("urgent"), TonEtiquette::danger, etiquettes_);
  urgent_->setObjectName(QStringLiteral("etiquetteUrgent"));
  le->addWidget(urgent_);
  livraison_ = texte({}, etiquettes_, {}, QStringLiteral("livraison"));
  livraison_->setWordWrap(false);
  le->addWidget(livraison_);
  le->addStretch(1);
  ce->addWidget(etiquettes_);
  titre_ = texte({}, entete, QStringLiteral("font-size: 24px;"), QStringLiteral("titreTravail"));
  ce->addWidget(titre_);
  avancement_ = texte(
      {}, entete, QStringLiteral("font-size: 14px; color: %1;").arg(theme::hex(couleurs::texteSecondaire)),
      QStringLiteral("avancement"));
  ce->addWidget(avancement_);
  jauge_ = new Jauge(0, 6, QColor::fromRgba(couleurs::primaire), entete);
  jauge_->setObjectName(QStringLiteral("jaugeImpression"));
  ce->addWidget(jauge_);
  emplacementTemps_ = new QWidget(entete);
  emplacementTemps_->setObjectName(QStringLiteral("tempsImpression"));
  auto* lt = new QVBoxLayout(emplacementTemps_);
  lt->setContentsMargins(0, 4, 0, 0);
  emplacementTemps_->hide();
  ce->addWidget(emplacementTemps_);
  blocs->addWidget(entete);

  auto* corpsCartes = new QWidget(contenu_);
  auto* cc = new QVBoxLayout(corpsCartes);
  cc->setContentsMargins(16, 0, 16, 0);
  cc->setSpacing(12);
  action_ = new QWidget(corpsCartes);
  action_->setObjectName(QStringLiteral("zoneAction"));
  auto* la = new QVBoxLayout(action_);
  la->setContentsMargins(0, 0, 0, 0);
  // The zones for the action, the added element, the end and the return button start hidden. Which
  // of them show depends on the job, so _actualiser decides once there is one.
  action_->hide();
  cc->addWidget(action_);
  auto* cartes = new QWidget(corpsCartes);
  cartes->setObjectName(QStringLiteral("cartesImpression"));
  cartes_ = new QVBoxLayout(cartes);
  cartes_->setContentsMargins(0, 0, 0, 0);
  cartes_->setSpacing(10);
  cc->addWidget(cartes);
  ajouter_ = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                             QStringLiteral("Ajouter un élément"), corpsCartes);
  ajouter_->setObjectName(QStringLiteral("ajouterElement"));
  ajouter_->setMinimumHeight(44);
  ajouter_->hide();
  connect(ajouter_, &QPushButton::clicked, this, [this] { static_cast<void>(_ajouterElement()); });
  cc->addWidget(ajouter_);
  fin_ = new QWidget(corpsCartes);
  fin_->setObjectName(QStringLiteral("zoneFin"));
  auto* lf = new QVBoxLayout(fin_);
  lf->setContentsMargins(0, 0, 0, 0);
  fin_->hide();
  cc->addWidget(fin_);
  retour_ = new QPushButton(QStringLiteral("Retour"), corpsCartes);
  retour_->setObjectName(QStringLiteral("boutonRetourFini"));
  retour_->setMinimumHeight(44);
  retour_->hide();
  connect(retour_, &QPushButton::clicked, this, [this] {
    if (Route* r = routeDe(this))
      r->retour();
  });
  cc->addWidget(retour_);
  blocs->addWidget(corpsCartes);
  blocs->addStretch(1);
  corps_->poser(contenu_);
  pile_->setCurrentWidget(attente_);

  // A change of session can change the user's rights. Raising revision_ makes the card keys
  // differ, so the cards are filled again with the new rights. Before the first job there is
  // nothing to refresh, and _afficher will read the rights itself.
  if (Session* s = services().session)
    connect(s, &Session::change, this, [this] {
      ++revision_;
      if (travail_)
        _actualiser();
    });
  definirRechargement(this, [this] { static_cast<void>(_charger()); });
  // Started last: the load runs at once up to its first wait, and its outcome is shown in the
  // widgets built above.
  static_cast<void>(_charger());
}

EcranImpression::~EcranImpression()
{
  // A count still waiting for its timer is sent now: the printer's last taps are kept. The
  // answers go nowhere.
  std::vector<std::pair<qint64, qint64>> restants;
  // An entry in minuteries_ means that a count was tapped but not sent yet. The counts are
  // gathered and the timers stopped before anything is sent.
  for (const auto& [id, minuterie] : minuteries_) {
    minuterie->stop();
    const auto c = copies_.find(id);
    restants.emplace_back(id, c != copies_.end() ? c->second : 0);
  }
  minuteries_.clear();
  // The facade of now: none once the application has let its services go.
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    return;
  for (const auto& [id, n] : restants) {
    const ElementTravail* e = elementDe(travail_, id);
    // The empty guard tells _envoyer that there is no screen: a failure then restores no count and
    // shows no message. The tracker is a fresh one because nobody waits for this send.
    static_cast<void>(
        _envoyer({}, tenzal, id, n, e ? e->exemplaires_imprimes : 0, std::make_shared<impression::Envoi>()));
  }
}

std::optional<qint64> EcranImpression::copies(qint64 element) const
{
  // An unknown element gives no value, which is different from a count of 0.
  const auto i = copies_.find(element);
  return i == copies_.end() ? std::nullopt : std::optional<qint64>(i->second);
}

std::optional<double> EcranImpression::consommation(qint64 element) const
{
  const auto i = consommations_.find(element);
  return i == consommations_.end() ? std::nullopt : std::optional<double>(i->second);
}

std::optional<double> EcranImpression::gache(qint64 element) const
{
  const auto i = gaches_.find(element);
  return i == gaches_.end() ? std::nullopt : std::optional<double>(i->second);
}

// --- loading ---

QCoro::Task<void> EcranImpression::_charger()
{
  // The request is itself a coroutine that reads its captures after waiting. Holding the function
  // in a local variable keeps those captures alive in this frame until the load has ended. A
  // missing service is raised as an exception, so it takes the path of a failed request.
  const std::function<QCoro::Task<Travail>()> requete = [tenzal = tenzal_,
                                                         id = id_]() -> QCoro::Task<Travail> {
    if (!tenzal)
      throw std::runtime_error("sans service");
    co_return co_await tenzal->travail(id);
  };
  // A later load, or a job answered meanwhile, is newer: this answer is dropped.
  const std::function<void(Travail)> afficher = [this](Travail travail) { _afficher(travail); };
  const std::function<void(std::exception_ptr)> echouer = [this](std::exception_ptr echec) {
    echecChargement(this, !travail_, echec, erreur_, [this] { _montrerErreur(); });
  };
  co_await chargerDernier(this, &generation_, requete, afficher, echouer);
}

void EcranImpression::_afficher(const Travail& travail)
{
  travail_ = travail;
  ++revision_;
  erreur_ = nullptr;
  for (const ElementTravail& e : travail_->elements) {
    // A running timer means taps the service hasn't received, so the local count stays; otherwise
    // the job's count replaces it. With 3 printed on the service and 5 tapped but unsent, a reload
    // keeps 5.
    if (!minuteries_.count(e.id))
      copies_[e.id] = e.exemplaires_imprimes;
    // The default is put in just when there is no entry, so a reload keeps what the printer typed.
    // A need of 2.1 starts at 2.5; once changed to 3, it stays 3. _changerMatiere erases the entry
    // when it wants a new default.
    if (!consommations_.count(e.id))
      consommations_[e.id] = impression::consommationParDefaut(e.besoin_matiere);
    if (!gaches_.count(e.id))
      gaches_[e.id] = 0.0;
  }
  _actualiser();
  pile_->setCurrentWidget(corps_);
  if (panneauErreur_)
    panneauErreur_->deleteLater();
}

void EcranImpression::_remplacer(const Travail& travail)
{
  // Raising generation_ makes a load still under way out of date, so it can't put an older job
  // over this one. Nothing is redrawn here: the caller calls _actualiser once its other state is
  // set, as _agir does with fini_.
  ++generation_;
  ++revision_;
  travail_ = travail;
  erreur_ = nullptr;
}

void EcranImpression::_montrerErreur()
{
  // A panel still in the pile is shown again rather than stacking a second one.
  if (panneauErreur_) {
    pile_->setCurrentWidget(panneauErreur_);
    return;
  }
  QPointer<EcranImpression> garde(this);
  panneauErreur_ = new ErreurChargement(
      erreur_,
      [garde] {
        if (garde)
          static_cast<void>(garde->_charger());
      },
      this);
  panneauErreur_->setObjectName(QStringLiteral("erreurImpression"));
  pile_->addWidget(panneauErreur_);
  pile_->setCurrentWidget(panneauErreur_);
}

// --- building ---

void EcranImpression::_actualiser()
{
  // The title, the brief and the header depend on the job alone, so they wait for a new revision.
  // The action, card and end zones also depend on counts and busy flags, which change without one;
  // they are checked at every call and compare their own keys.
  const bool nouveau = revisionAffichee_ != revision_ || !travail_;
  if (nouveau) {
    barre_->definirTitre(impression::titre(travail_));
    barre_->definirLegende(travail_ ? travail_->reference : QString());
    brief_->definir(travail_);
  }
  if (!travail_)
    return;
  if (nouveau)
    _actualiserEnTete();
  revisionAffichee_ = revision_;
  _actualiserAction();
  _actualiserCartes();
  _actualiserFin();
}

void EcranImpression::_actualiserEnTete()
{
  const Travail& t = *travail_;
  const bool urgent = t.urgent();
  urgent_->setVisible(urgent);
  livraison_->setVisible(t.date_livraison.has_value());
  if (t.date_livraison) {
    poserTexte(livraison_, QStringLiteral("livraison ") + Format::jour(*t.date_livraison));
    const QString style =
        QStringLiteral("font-size: 14px; color: %1;")
            .arg(theme::hex(urgent || t.en_retard ? couleurs::erreur : couleurs::texteSecondaire));
    // Setting a style sheet makes Qt work out the widget's style again, so an unchanged one is not
    // set.
    if (livraison_->styleSheet() != style)
      livraison_->setStyleSheet(style);
  }
  etiquettes_->setVisible(urgent || t.date_livraison);
  poserTexte(titre_, t.titre);
  poserTexte(avancement_, impression::ligneAvancement(t));
  qsizetype n = 0;
  for (const ElementTravail& e : t.elements)
    if (e.imprime_le)
      ++n;
  // A job without elements gives an empty gauge rather than 0 divided by 0.
  jauge_->definirFraction(
      t.elements.isEmpty() ? 0.0 : static_cast<double>(n) / static_cast<double>(t.elements.size()));
  const bool temps =
      t.temps_impression && !t.temps_impression->par_machine.isEmpty() && n < t.elements.size();
  // The key joins the displayed value and whether printing has begun, the two things given to the
  // widget. It stays empty when there is no estimate or nothing is left to print, and an empty key
  // leaves the place cleared and hidden.
  QString cle;
  if (temps)
    cle = TempsImpressionEstime::valeur(*t.temps_impression, n > 0) + QString::number(n > 0);
  if (cle != cleTemps_) {
    cleTemps_ = cle;
    vider(emplacementTemps_->layout());
    if (temps)
      emplacementTemps_->layout()->addWidget(
          new TempsImpressionEstime(*t.temps_impression, n > 0, emplacementTemps_));
  }
  emplacementTemps_->setVisible(temps);
}

void EcranImpression::_actualiserAction()
{
  const Travail& t = *travail_;
  const std::optional<Moi> moi = moiCourant();
  const bool imprimer = peut(moi, "imprimer");
  const std::optional<ActionFlux> demarrer = t.action(u"demarrer_impression");
  // The key names the panel to show and the text in it; the first case that holds wins. A finished
  // job shows its confirmation even if the service offers another action. A job in printing seen
  // by a user without the right to print matches no case, and the zone is hidden.
  QString cle;
  if (fini_)
    cle = QStringLiteral("fini|") + impression::texteFini(t);
  else if (demarrer)
    cle = QStringLiteral("demarrer|") + impression::consigneDemarrage(t) + demarrer->blocages.join(u'|');
  else if (t.statut == u"impression" && imprimer)
    cle = QStringLiteral("pause");
  else if (t.statut != u"impression")
    cle = QStringLiteral("etape|") + t.statut_libelle;
  // The pause button is kept across refreshes and handed the job when the revision has moved. Taps
  // on the counters refresh this zone too, and they would otherwise reach the button each time for
  // nothing.
  if (cle == QStringLiteral("pause") && cleAction_ == cle && pause_) {
    if (revisionPause_ != revision_)
      pause_->definirTravail(t);
    revisionPause_ = revision_;
    return;
  }
  if (cle == cleAction_)
    return;
  cleAction_ = cle;
  QLayout* l = action_->layout();
  vider(l);
  // The old button is on its way to deletion after vider; keeping the pointer would let the
  // shortcut above use it.
  pause_ = nullptr;
  QPointer<EcranImpression> garde(this);
  if (fini_) {
    auto* c = new Confirmation(QStringLiteral("Envoyé en finition"), impression::texteFini(t), action_);
    c->setObjectName(QStringLiteral("envoyeEnFinition"));
    l->addWidget(c);
  } else if (demarrer) {
    auto* cadre = new CadreAction(QStringLiteral("prêt à imprimer"), action_);
    cadre->setObjectName(QStringLiteral("cadreDemarrage"));
    cadre->ajouter(texte(impression::consigneDemarrage(t), cadre, QStringLiteral("font-size: 15px;"),
                         QStringLiteral("consigneDemarrage")));
    for (const QString& b : demarrer->blocages)
      cadre->ajouter(texte(QStringLiteral("▲ ") + b, cadre,
                           QStringLiteral("color: %1;").arg(theme::hex(couleurs::alerte)),
                           QStringLiteral("blocage")));
    auto* bouton = new QPushButton(QStringLiteral("Démarrer l'impression"), cadre);
    bouton->setObjectName(QStringLiteral("demarrerImpression"));
    // actionEnCours_ is not part of the key. A panel made during a request takes its state here,
    // and _agir switches the buttons that already exist.
    bouton->setEnabled(!actionEnCours_);
    definirRole(bouton, Role::plein);
    bouton->setMinimumHeight(48);
    const ActionFlux a = *demarrer;
    connect(bouton, &QPushButton::clicked, this, [garde, a] {
      if (garde)
        static_cast<void>(garde->_agir(a));
    });
    cadre->ajouter(bouton);
    l->addWidget(cadre);
  } else if (cle == QStringLiteral("pause")) {
    revisionPause_ = revision_;
    // The answer of a pause or a restart is a whole job: it replaces the current one and makes
    // older loads out of date.
    pause_ = new BoutonPause(
        t,
        [garde](const Travail& nouveau) {
          if (!garde)
            return;
          garde->_remplacer(nouveau);
          garde->_actualiser();
        },
        action_);
    l->addWidget(pause_);
  } else if (t.statut != u"impression") {
    auto* cadre = new CadreAction({}, action_);
    cadre->setObjectName(QStringLiteral("cadreEtape"));
    cadre->ajouter(texte(QStringLiteral("Ce travail est à l’étape « %1 ».").arg(t.statut_libelle), cadre,
                         QStringLiteral("font-size: 15px;"), QStringLiteral("texteEtape")));
    l->addWidget(cadre);
  }
  action_->setVisible(!cle.isEmpty());
}

void EcranImpression::_actualiserCartes()
{
  const Travail& t = *travail_;
  const std::optional<Moi> moi = moiCourant();
  const bool imprimer = peut(moi, "imprimer");
  const bool enImpression = t.statut == u"impression";
  const bool pret = t.statut == u"pret_impression";
  QPointer<EcranImpression> garde(this);
  // Fills ordre with the cards to show, printed elements first and the rest after them. A card
  // whose key is unchanged is left alone. The two sets note which cards are still wanted; the
  // loops below remove the others.
  std::vector<QWidget*> ordre;
  std::set<qint64> vusImprimes;
  std::set<qint64> vusAImprimer;
  if (!fini_) {
    for (qsizetype i = 0; i < t.elements.size(); ++i) {
      const ElementTravail& e = t.elements[i];
      if (!e.imprime_le)
        continue;
      // A reference into the map: assigning carte stores the new card under the element's id.
      _ElementImprime*& carte = imprimees_[e.id];
      // The position is the place in the whole job, not in the printed group. If the second of
      // three elements is printed, its card comes first but still says 2, followed by 1 and 3. The
      // zeros stand for counts that this kind of card doesn't show.
      const Cle cle{revision_, static_cast<int>(i + 1), false, false, imprimer && enImpression, 0, 0, 0};
      if (!carte || cles_[e.id] != cle) {
        DonneesImprime d{e, static_cast<int>(i + 1), nomPoint(t, e), {}};
        if (cle.lien) {
          const qint64 id = e.id;
          d.annuler = [garde, id] {
            if (garde)
              static_cast<void>(garde->_annuler(id));
          };
        }
        if (carte)
          carte->definir(std::move(d));
        else
          carte = new _ElementImprime(std::move(d), cartes_->parentWidget());
        cles_[e.id] = cle;
      }
      vusImprimes.insert(e.id);
      ordre.push_back(carte);
    }
    bool premier = true;
    for (qsizetype i = 0; i < t.elements.size(); ++i) {
      const ElementTravail& e = t.elements[i];
      if (e.imprime_le)
        continue;
      const qint64 id = e.id;
      const auto c = copies_.find(id);
      const auto m = consommations_.find(id);
      const auto g = gaches_.find(id);
      // Holds what the card depends on, so a tap from 4 to 5 copies refills that card and leaves
      // the others. Confirming needs a job in printing; changing the material is also possible
      // when it is ready to print, but not for a subcontracted element. occupe_ turns both off
      // while a declaration is under way.
      const Cle cle{revision_,
                    static_cast<int>(i + 1),
                    premier,
                    imprimer && enImpression && !occupe_,
                    imprimer && (pret || enImpression) && !occupe_ && !e.sous_traitee,
                    c != copies_.end() ? c->second : e.exemplaires_imprimes,
                    m != consommations_.end() ? m->second : 0.0,
                    g != gaches_.end() ? g->second : 0.0};
      premier = false;
      _ElementAImprimer*& carte = aImprimer_[id];
      if (carte && cles_[id] == cle) {
        vusAImprimer.insert(id);
        ordre.push_back(carte);
        continue;
      }
      cles_[id] = cle;
      DonneesAImprimer d;
      d.element = e;
      d.position = cle.position;
      d.point = nomPoint(t, e);
      d.premier = cle.premier;
      d.actif = cle.actif;
      d.copies = cle.copies;
      d.consommation = cle.consommation;
      d.gache = cle.gache;
      d.compter = [garde, id](qint64 n) {
        if (garde)
          garde->_compter(id, n);
      };
      d.consommer = [garde, id](double v) {
        if (garde)
          garde->_consommer(id, v);
      };
      d.gacher = [garde, id](double v) {
        if (garde)
          garde->_gacher(id, v);
      };
      // A subcontracted element is confirmed as received, the others as printed; the second path
      // also sends consumption and waste.
      const bool recue = e.sous_traitee;
      d.confirmer = [garde, id, recue] {
        if (!garde)
          return;
        if (recue)
          static_cast<void>(garde->_marquerRecue(id));
        else
          static_cast<void>(garde->_marquerImprime(id));
      };
      if (cle.lien)
        d.changerMatiere = [garde, id] {
          if (garde)
            static_cast<void>(garde->_changerMatiere(id));
        };
      // d is passed as a copy because a card may refuse an update. It is then dropped, the map
      // entry is emptied through the reference, and a new card is made from the same d.
      if (carte && !carte->definir(d)) {
        carte->hide();
        carte->deleteLater();
        carte = nullptr;
      }
      if (!carte)
        carte = new _ElementAImprimer(std::move(d), cartes_->parentWidget());
      vusAImprimer.insert(id);
      ordre.push_back(carte);
    }
  }
  // Cards of elements gone (or moved to the other kind) go.
  for (auto it = imprimees_.begin(); it != imprimees_.end();) {
    // An element that passes from one kind to the other is missing from its old set, so its old
    // card goes. Once fini_ is set both sets are empty and no card is left.
    if (!it->second || !vusImprimes.count(it->first)) {
      if (it->second) {
        it->second->hide();
        it->second->deleteLater();
      }
      it = imprimees_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = aImprimer_.begin(); it != aImprimer_.end();) {
    if (!it->second || !vusAImprimer.count(it->first)) {
      if (it->second) {
        it->second->hide();
        it->second->deleteLater();
      }
      it = aImprimer_.erase(it);
    } else {
      ++it;
    }
  }
  // Both kinds share cles_ by element id, so a key is dropped when neither map holds a card for
  // it.
  for (auto it = cles_.begin(); it != cles_.end();)
    it = (imprimees_.count(it->first) || aImprimer_.count(it->first)) ? std::next(it) : cles_.erase(it);
  // The layout is refilled when the number or order of the cards differs. A tap on a counter
  // usually changes neither, and the cards then keep their places in the layout. Deleting the
  // items taken out leaves the widgets alive, and show() is needed for cards made after their
  // parent was shown.
  bool memeOrdre = cartes_->count() == static_cast<int>(ordre.size());
  for (int i = 0; memeOrdre && i < cartes_->count(); ++i)
    memeOrdre = cartes_->itemAt(i)->widget() == ordre[static_cast<std::size_t>(i)];
  if (!memeOrdre) {
    while (QLayoutItem* it = cartes_->takeAt(0))
      delete it;
    for (QWidget* w : ordre) {
      cartes_->addWidget(w);
      w->show();
    }
  }
}

void EcranImpression::_actualiserFin()
{
  const Travail& t = *travail_;
  const std::optional<Moi> moi = moiCourant();
  const bool ajout = !fini_ && t.elementsAjoutables() &&
                     (peut(moi, "creer_demande") || peut(moi, "preparer_brief")) && !occupe_;
  ajouter_->setVisible(ajout);
  bool resteAImprimer = false;
  bool sousTraite = false;
  for (const ElementTravail& e : t.elements) {
    resteAImprimer = resteAImprimer || !e.imprime_le;
    sousTraite = sousTraite || e.sous_traitee;
  }
  const std::optional<ActionFlux> terminer = t.action(u"terminer_impression");
  QString cle;
  // The finish action is offered once no element is left to print, even if the service already
  // lists it. The key joins its label with 0 or 1 for the presence of a subcontracted element,
  // since that changes the sentence shown.
  if (!fini_ && terminer && !resteAImprimer)
    cle = terminer->libelle + QString::number(sousTraite);
  if (cle != cleFin_) {
    cleFin_ = cle;
    vider(fin_->layout());
    if (!cle.isEmpty()) {
      auto* cadre = new CadreAction({}, fin_);
      cadre->setObjectName(QStringLiteral("cadreFin"));
      cadre->ajouter(texte(sousTraite
                               ? QStringLiteral("Tous les éléments sont imprimés ou reçus du sous-traitant.")
                               : QStringLiteral("Tous les éléments sont imprimés."),
                           cadre, QStringLiteral("font-size: 15px;"), QStringLiteral("texteFin")));
      auto* bouton = new QPushButton(terminer->libelle, cadre);
      bouton->setObjectName(QStringLiteral("terminerImpression"));
      bouton->setEnabled(!actionEnCours_);
      definirRole(bouton, Role::plein);
      bouton->setMinimumHeight(48);
      QPointer<EcranImpression> garde(this);
      const ActionFlux a = *terminer;
      connect(bouton, &QPushButton::clicked, this, [garde, a] {
        if (garde)
          static_cast<void>(garde->_agir(a));
      });
      cadre->ajouter(bouton);
      fin_->layout()->addWidget(cadre);
    }
  }
  fin_->setVisible(!cle.isEmpty());
  retour_->setVisible(fini_);
}

QList<_ElementImprime*> EcranImpression::cartesImprimees() const
{
  // Read from the layout rather than from the map, so the cards come in the order they have on
  // screen.
  QList<_ElementImprime*> r;
  for (int i = 0; i < cartes_->count(); ++i)
    if (auto* c = qobject_cast<_ElementImprime*>(cartes_->itemAt(i)->widget()))
      r << c;
  return r;
}

QList<_ElementAImprimer*> EcranImpression::cartesAImprimer() const
{
  QList<_ElementAImprimer*> r;
  for (int i = 0; i < cartes_->count(); ++i)
    if (auto* c = qobject_cast<_ElementAImprimer*>(cartes_->itemAt(i)->widget()))
      r << c;
  return r;
}

_ElementAImprimer* EcranImpression::carte(qint64 element) const
{
  const auto i = aImprimer_.find(element);
  return i == aImprimer_.end() ? nullptr : i->second;
}

_ElementImprime* EcranImpression::carteImprimee(qint64 element) const
{
  const auto i = imprimees_.find(element);
  return i == imprimees_.end() ? nullptr : i->second;
}

// --- copies, consumption, waste ---

void EcranImpression::_compter(qint64 element, qint64 n)
{
  // The new count shows at once, and the request leaves when no tap has come for delaiCompteur.
  // start() restarts a running timer, so five quick taps send one request with the last count.
  copies_[element] = n;
  _actualiser();
  QTimer*& minuterie = minuteries_[element];
  if (!minuterie) {
    minuterie = new QTimer(this);
    minuterie->setSingleShot(true);
    minuterie->setInterval(delaiCompteur);
    connect(minuterie, &QTimer::timeout, this,
            [this, element] { static_cast<void>(_envoyerCompteur(element)); });
  }
  minuterie->start();
}

void EcranImpression::_consommer(qint64 element, double valeur)
{
  consommations_[element] = valeur;
  _actualiser();
}

void EcranImpression::_gacher(qint64 element, double valeur)
{
  gaches_[element] = valeur;
  _actualiser();
}

std::shared_ptr<impression::Envoi> EcranImpression::_envoyerCompteur(qint64 element)
{
  // Removing the timer marks the count as sent: _afficher may take the job's count again, and
  // _envoyer no longer sees a newer one waiting. It is deleted later because this can run from its
  // own timeout signal.
  if (const auto m = minuteries_.find(element); m != minuteries_.end()) {
    m->second->stop();
    m->second->deleteLater();
    minuteries_.erase(m);
  }
  const auto c = copies_.find(element);
  const qint64 n = c != copies_.end() ? c->second : 0;
  const ElementTravail* e = elementDe(travail_, element);
  auto envoi = std::make_shared<impression::Envoi>();
  // Recorded before the send starts, since _envoyer runs at once. The latest entry is how a
  // failing send finds out whether another one has followed it, and _marquerImprime waits on it.
  envois_[element] = envoi;
  static_cast<void>(
      _envoyer(QPointer<EcranImpression>(this), tenzal_, element, n, e ? e->exemplaires_imprimes : 0, envoi));
  return envoi;
}

QCoro::Task<void> EcranImpression::_envoyer(QPointer<EcranImpression> garde, Tenzal* tenzal, qint64 element,
                                            qint64 n, qint64 connu, std::shared_ptr<impression::Envoi> envoi)
{
  // Works from its arguments, not from members, because the destructor also starts it and the
  // answer may come after the screen is gone.
  try {
    if (tenzal)
      co_await tenzal->exemplaires(element, n);
  } catch (...) {
    if (garde) {
      // A count changed since this send left is newer: it stays, and its own send follows.
      const auto dernier = garde->envois_.find(element);
      // A failure puts back the last count known from the job, unless a newer one exists. From 3
      // to 5, a failed send returns to 3; if the printer has tapped 6 meanwhile, a timer or a
      // later send exists and 6 stays.
      const bool plusRecent = garde->minuteries_.count(element) > 0 ||
                              (dernier != garde->envois_.end() && dernier->second != envoi);
      if (!plusRecent) {
        garde->copies_[element] = connu;
        garde->_actualiser();
      }
      afficherErreur(garde, std::current_exception());
    }
  }
  // Reached after success and failure alike, so a declaration waiting for this count goes on in
  // both cases.
  envoi->terminer();
}

// --- declarations ---

QCoro::Task<void> EcranImpression::_declarer(qint64 element, QString message,
                                             std::function<QCoro::Task<bool>(Tenzal*)> declarer)
{
  const ElementTravail* e = elementDe(travail_, element);
  if (!e || occupe_)
    co_return;
  // Copied now because _charger replaces the job, and e with it, before the message is shown.
  const QString designation = e->designation;
  QPointer<EcranImpression> garde(this);
  Tenzal* tenzal = tenzal_;
  // Set before the first wait: it blocks a second declaration, and the refresh shows the cards as
  // inactive.
  occupe_ = true;
  _actualiser();
  try {
    // A false answer means the screen closed before anything was declared, so there is no state
    // left to restore.
    if (!co_await declarer(tenzal))
      co_return;
    // Notified before the guard is tested: the declaration went through, and that holds even if
    // this screen has closed.
    actualisation().notifier();
    if (!garde)
      co_return;
    co_await _charger();
    if (garde)
      afficherMessage(this, message.arg(designation));
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (!garde)
    co_return;
  // Reached after a failure too, so the cards become active again and the printer can retry.
  occupe_ = false;
  _actualiser();
}

QCoro::Task<void> EcranImpression::_marquerImprime(qint64 element)
{
  const std::function<QCoro::Task<bool>(Tenzal*)> declarer = [this,
                                                              element](Tenzal* tenzal) -> QCoro::Task<bool> {
    QPointer<EcranImpression> garde(this);
    // The pending count is sent now instead of at the end of its delay, and its end is awaited, so
    // it doesn't reach the service after the declaration. An earlier send still under way is
    // awaited in the same way.
    if (minuteries_.count(element))
      _envoyerCompteur(element);
    if (const auto i = envois_.find(element); i != envois_.end()) {
      std::shared_ptr<impression::Envoi> envoi = i->second;
      co_await impression::attendreEnvoi(envoi);
    }
    if (!garde)
      co_return false;
    // Consumption and waste are read after the wait, from the values held at that moment. The
    // screen must still exist for this, hence the guard just above.
    const auto c = consommations_.find(element);
    const auto g = gaches_.find(element);
    const double consommation = c != consommations_.end() ? c->second : 0.0;
    const double gache = g != gaches_.end() ? g->second : 0.0;
    co_await tenzal->marquerImprime(element, consommation, gache);
    co_return true;
  };
  co_await _declarer(element, QStringLiteral("« %1 » imprimé, stock mis à jour"), declarer);
}

QCoro::Task<void> EcranImpression::_marquerRecue(qint64 element)
{
  const std::function<QCoro::Task<bool>(Tenzal*)> declarer = [element](Tenzal* tenzal) -> QCoro::Task<bool> {
    co_await tenzal->marquerRecue(element);
    co_return true;
  };
  co_await _declarer(element, QStringLiteral("« %1 » reçue du sous-traitant"), declarer);
}

QCoro::Task<void> EcranImpression::_annuler(qint64 element)
{
  const ElementTravail* e = elementDe(travail_, element);
  if (!e)
    co_return;
  // The question depends on the element: a reception is cancelled without a word about stock,
  // while cancelling a print warns that the material goes back and the width may change. It is
  // filled before the dialogue opens, while e is still valid.
  QuestionConfirmation question;
  if (e->sous_traitee) {
    question.titre = QStringLiteral("Annuler la réception ?");
    question.texte = QStringLiteral("« %1 » repasse à recevoir du sous-traitant.").arg(e->designation);
  } else {
    question.titre = QStringLiteral("Annuler l’impression ?");
    question.texte =
        QStringLiteral("« %1 » repasse à imprimer et la matière saisie est remise en stock. Si sa laize "
                       "manque en stock, il passe sur une laize disponible.")
            .arg(e->designation);
  }
  question.oui = QStringLiteral("Oui, annuler");
  question.non = QStringLiteral("Non");
  QPointer<EcranImpression> garde(this);
  Tenzal* tenzal = tenzal_;
  const bool oui = co_await Dialogues::courant().confirmer(this, question);
  if (!garde || !oui)
    co_return;
  try {
    co_await tenzal->annulerImpression(element);
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
    co_return;
  }
  if (!garde)
    co_return;
  // The tapped count belongs to the cancelled print. Without an entry the card uses the job's
  // count, and the reload below fills it in again.
  copies_.erase(element);
  co_await _charger();
}

// --- flow actions, added elements, material ---

QCoro::Task<void> EcranImpression::_agir(ActionFlux action)
{
  if (!travail_ || actionEnCours_)
    co_return;
  QPointer<EcranImpression> garde(this);
  // A copy, because travail_ may be replaced by a load while the action waits.
  const Travail t = *travail_;
  const QString code = action.code;
  // One press, one request: the start and finish buttons wait for the answer.
  const auto boutons = [this](bool actifs) {
    // Looked up by name at each use: a refresh during the wait may have remade the panels, and
    // kept pointers would then be stale.
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->objectName() == u"demarrerImpression" || b->objectName() == u"terminerImpression")
        b->setEnabled(actifs);
  };
  actionEnCours_ = true;
  boutons(false);
  const std::optional<Travail> r = co_await executerAction(this, t, action);
  if (!garde)
    co_return;
  actionEnCours_ = false;
  boutons(true);
  // Without an answered job the screen stays as it was, with its buttons active again.
  if (!r)
    co_return;
  _remplacer(*r);
  // Set between the replacement and the refresh, so that one pass removes the cards and shows the
  // confirmation and the return button. Another action, such as the start, leaves it false.
  fini_ = code == u"terminer_impression";
  _actualiser();
}

QCoro::Task<void> EcranImpression::_ajouterElement()
{
  if (!travail_ || occupe_)
    co_return;
  QPointer<EcranImpression> garde(this);
  const Travail t = *travail_;
  const bool enregistre = co_await ouvrirFormulaireTravail(this, t);
  // A form closed without saving changed nothing, so there is no notice and no reload.
  if (!garde || !enregistre)
    co_return;
  actualisation().notifier();
  co_await _charger();
}

QCoro::Task<void> EcranImpression::_changerMatiere(qint64 element)
{
  const ElementTravail* e = elementDe(travail_, element);
  if (!e || occupe_)
    co_return;
  QPointer<EcranImpression> garde(this);
  // The form gets its own copies of the element and the job, since a reload behind it may replace
  // travail_.
  const ElementTravail el = *e;
  const Travail t = *travail_;
  Tenzal* tenzal = tenzal_;
  std::function<QWidget*(QWidget*)> construire = [el, t, tenzal](QWidget* parent) -> QWidget* {
    return new _FormulaireMatiere(el, t, tenzal, parent);
  };
  const std::optional<Travail> r = co_await afficherFormulaire<Travail>(this, construire);
  if (!garde || !r)
    co_return;
  actualisation().notifier();
  // Notes the material of each element before the answer is taken in, because the change may cover
  // more than the tapped one. An id that is not in the table reads as no material.
  QHash<qint64, std::optional<qint64>> avant;
  for (const ElementTravail& x : travail_->elements)
    avant.insert(x.id, x.matiere_detail ? std::optional<qint64>(x.matiere_detail->id) : std::nullopt);
  int changes = 0;
  for (const ElementTravail& x : r->elements) {
    const std::optional<qint64> apres =
        x.matiere_detail ? std::optional<qint64>(x.matiere_detail->id) : std::nullopt;
    if (apres != avant.value(x.id)) {
      // The typed consumption was for the old material. Erasing it before _afficher lets the new
      // need give the default: an entry of 3 with a new need of 4.2 becomes 4.5. Elements whose
      // material is the same keep their entry.
      consommations_.erase(x.id);
      ++changes;
    }
  }
  ++generation_; // the answered job is newer than any load asked before
  _afficher(*r);
  afficherMessage(
      this, changes < 2
                ? QStringLiteral("Matière changée, notée dans l’historique.")
                : QStringLiteral("Matière changée sur %1 éléments, notée dans l’historique.").arg(changes));
}
