/*
 * Builds the sections of the work-order form page and keeps them in step with the form's state.
 * The construire methods create the widgets once and connect them to write into f or a draft; most
 * handlers then call actualiser, and actualiserSections writes the state back into the widgets and
 * shows what the rights allow. The widgets must therefore be built before a refresh, and refs
 * loaded, as the refresh reads it without a test. Parts whose makeup varies are compared with a
 * remembered key and rebuilt only when it changes, so that typing and clicks are not interrupted.
 */
#include "ecrans/formulaire/formulaire_travail_sections.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "outils/format.h"
#include "outils/mobilier.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/alerte_poseurs.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/couches.h"
#include "widgets/icones.h"
#include "widgets/message_vocal.h"
#include "widgets/texte.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace formulaire;

namespace {

// The first text of each pair is the code stored in the form and sent to the server, the second is
// the label. The habillage_pdv code is the very one that parPointDeVente and changerType test for.
const std::vector<std::pair<QString, QString>>& _types()
{
  static const std::vector<std::pair<QString, QString>> types = {
      {QStringLiteral("grand_format"), QStringLiteral("Grand format")},
      {QStringLiteral("habillage_vehicule"), QStringLiteral("Habillage véhicule")},
      {QStringLiteral("plv"), QStringLiteral("PLV")},
      {QStringLiteral("habillage_pdv"), QStringLiteral("Habillage PDV")},
      {QStringLiteral("autre"), QStringLiteral("Autre")},
  };
  return types;
}

// The format is forced to plain text so that a name or designation containing < or & is shown as
// typed and not read as HTML. Passing no role leaves the look to the caller, as for the lines that
// get their own colour.
QLabel* _texte(const QString& texte, QWidget* parent, const QString& nom,
               std::optional<Role> role = Role::secondaire)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(nom);
  l->setTextFormat(Qt::PlainText);
  if (role)
    definirRole(l, *role);
  return l;
}

QLabel* _legende(const QString& texte, QWidget* parent)
{
  return _texte(texte, parent, QStringLiteral("legende"), Role::libelle);
}

QPushButton* _bouton(const QString& texte, QWidget* parent, const QString& nom,
                     std::optional<Icone> icone = {})
{
  auto* b = new QPushButton(texte, parent);
  b->setObjectName(nom);
  b->setCursor(Qt::PointingHandCursor);
  if (icone)
    b->setIcon(qicone(*icone, QColor::fromRgba(couleurs::primaire), 20));
  return b;
}

// One helper for both kinds of field: with lignes at 0 the field has a single line and zone()
// gives nothing to size; above 0 it is a text area that starts at that many lines.
ChampTexte* _champ(const QString& libelle, QWidget* parent, const QString& nom,
                   OptionsDecoration options = {}, int lignes = 0)
{
  auto* c = new ChampTexte(decorationChamp(libelle, options), parent, lignes > 0);
  c->setObjectName(nom);
  if (QPlainTextEdit* zone = c->zone()) {
    // Grows with its text from `lignes` lines to three more, then scrolls.
    auto ajuster = [zone, lignes] {
      const int hauteur = zone->fontMetrics().lineSpacing();
      // A plain text edit's layout gives its document height in lines and not in pixels, hence the
      // multiplication by the line spacing. With lignes at 2, one line of text gives 2, four give
      // 4 and nine stop at 5; 20 pixels are then added around the text.
      const int n =
          std::clamp(static_cast<int>(std::ceil(zone->document()->size().height())), lignes, lignes + 3);
      zone->setFixedHeight(hauteur * n + 20);
    };
    // Called once by hand, as the signal comes only when the document's size changes and the empty
    // field needs its first height. The text area is the connection's context, so the lambda,
    // which holds a bare pointer to it, cannot run after it is gone.
    ajuster();
    QObject::connect(zone->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     zone, ajuster);
  }
  return c;
}

// Date fields work with a QDateTime even when only a day is wanted. startOfDay gives the first
// instant that exists on that day, which matters where a clock change skips midnight. The same
// conversion is used when comparing with the field's value, so an unchanged day compares equal.
std::optional<QDateTime> _moment(const std::optional<QDate>& d)
{
  return d ? std::optional<QDateTime>(d->startOfDay()) : std::nullopt;
}

// Way back from a date field to the form's state: the time part is dropped, and an emptied field
// becomes an absent day.
std::optional<QDate> _jour(const std::optional<QDateTime>& d)
{
  return d ? std::optional<QDate>(d->date()) : std::nullopt;
}

// The new-client sheet.
class _FeuilleClient : public QWidget {
public:
  explicit _FeuilleClient(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("FeuilleClient"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    OptionsFormulaire options;
    options.legende = true;
    options.libelleSoumission = QStringLiteral("Ajouter le client");
    formulaire_ = new Formulaire(QStringLiteral("nouveau client"), options, this);
    colonne->addWidget(formulaire_);
    OptionsDecoration obligatoire;
    obligatoire.obligatoire = true;
    nom_ = _champ(QStringLiteral("Nom du client ou de la société"), formulaire_, QStringLiteral("nom"),
                  obligatoire);
    mettreMajuscules(nom_, Majuscules::mots);
    contact_ = _champ(QStringLiteral("Contact"), formulaire_, QStringLiteral("contact"));
    mettreMajuscules(contact_, Majuscules::mots);
    telephone_ = _champ(QStringLiteral("Téléphone"), formulaire_, QStringLiteral("telephone"));
    telephone_->ligne()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email_ = _champ(QStringLiteral("E-mail"), formulaire_, QStringLiteral("email"));
    email_->ligne()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    adresse_ = _champ(QStringLiteral("Adresse"), formulaire_, QStringLiteral("adresse"));
    for (ChampTexte* c : {nom_, contact_, telephone_, email_, adresse_})
      formulaire_->ajouterChamp(c);
    formulaire_->ajouterChamp(
        _texte(QStringLiteral("Délai de livraison ou de pose après la validation du BAT, en jours "
                              "ouvrables (vide : pas d’échéance automatique)."),
               formulaire_, QStringLiteral("aideDelais"), Role::aide));
    auto* rangee = new QWidget(formulaire_);
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    OptionsNombre entier;
    entier.entier = true;
    nord_ = new ChampNombre(QStringLiteral("Grand Tunis et Nord"), entier, rangee);
    nord_->setObjectName(QStringLiteral("delaiNord"));
    sud_ = new ChampNombre(QStringLiteral("Centre et Sud"), entier, rangee);
    sud_->setObjectName(QStringLiteral("delaiSud"));
    ligne->addWidget(nord_, 1);
    ligne->addWidget(sud_, 1);
    formulaire_->ajouterChamp(rangee);
    // Giving focus to the sheet puts the cursor in the name, the one field that is required here.
    setFocusProxy(nom_->ligne());
    connect(formulaire_, &Formulaire::soumettre, this, [this] { _enregistrer(); });
  }

private:
  static std::optional<qint64> _delai(const QString& texte) { return Format::lireEntier(texte); }

  // Validates, posts the client, then closes the sheet with the new client as its result, which
  // nouveauClient is waiting for. A submission that arrives while one is under way is ignored.
  QCoro::Task<void> _enregistrer()
  {
    if (formulaire_->occupe())
      co_return;
    if (nom_->texte().trimmed().isEmpty()) {
      afficherMessage(this, QStringLiteral("Indiquez le nom du client."), true);
      signalerChamp(nom_);
      co_return;
    }
    const std::optional<qint64> nord = _delai(nord_->texte());
    const std::optional<qint64> sud = _delai(sud_->texte());
    // Blank is allowed and means no automatic deadline, so only a text that is present can be
    // wrong: "" and "0" pass, "-2" and a word are refused. When both delays are wrong, the first
    // one is pointed out.
    const bool nordFaux = !nord_->texte().trimmed().isEmpty() && (!nord || *nord < 0);
    const bool sudFaux = !sud_->texte().trimmed().isEmpty() && (!sud || *sud < 0);
    if (nordFaux || sudFaux) {
      afficherMessage(this, QStringLiteral("Délais en jours ouvrables, en chiffres (ou vides)."), true);
      signalerChamp(nordFaux ? nord_ : sud_);
      co_return;
    }
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      co_return;
    json::Ecrit corps = json::Ecrit::objet();
    corps.inserer(QStringLiteral("nom"), nom_->texte().trimmed());
    corps.inserer(QStringLiteral("contact"), contact_->texte().trimmed());
    corps.inserer(QStringLiteral("telephone"), telephone_->texte().trimmed());
    corps.inserer(QStringLiteral("email"), email_->texte().trimmed());
    corps.inserer(QStringLiteral("adresse"), adresse_->texte().trimmed());
    // A blank delay is sent as an empty value, not as 0, since 0 is a delay that the test above
    // accepts.
    corps.inserer(QStringLiteral("delai_grand_tunis_nord"),
                  nord ? json::Ecrit(static_cast<long long>(*nord)) : json::Ecrit());
    corps.inserer(QStringLiteral("delai_centre_sud"),
                  sud ? json::Ecrit(static_cast<long long>(*sud)) : json::Ecrit());
    // Set only after all the checks, so that none of the early returns leaves the form locked. It
    // is lifted again on failure alone, as success closes the sheet.
    formulaire_->definirOccupe(true);
    // The sheet can be destroyed while the request is under way. After the wait nothing of this
    // object may be touched until the guard has been tested, which is why the exception is put
    // aside and shown only afterwards.
    QPointer<_FeuilleClient> garde(this);
    std::optional<Client> cree;
    std::exception_ptr echec;
    try {
      cree = co_await tenzal->creerClient(std::move(corps));
    } catch (...) {
      echec = std::current_exception();
    }
    if (!garde)
      co_return;
    if (echec) {
      formulaire_->definirOccupe(false);
      afficherErreur(this, echec);
      co_return;
    }
    // Neither a failure nor a destroyed sheet gets this far, so cree holds a value. The std::any
    // must contain a Client, the type that nouveauClient asks afficherFormulaire for.
    fermerFormulaire(this, std::any(*cree));
  }

  Formulaire* formulaire_;
  ChampTexte* nom_;
  ChampTexte* contact_;
  ChampTexte* telephone_;
  ChampTexte* email_;
  ChampTexte* adresse_;
  ChampNombre* nord_;
  ChampNombre* sud_;
};

} // namespace

// --- ColonneLignes ---

ColonneLignes::ColonneLignes(int ecart, QWidget* parent) : QWidget(parent), ecart_(ecart)
{
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The column has no QLayout of its own, so its size policy is what tells the parent's layout to
  // call heightForWidth. Without this flag the height of wrapped texts would not follow the width.
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
}

void ColonneLignes::ajouter(QWidget* ligne)
{
  // setParent hides a widget, so it is avoided for a line already created inside the column. In
  // both cases the column becomes the owner; showing the line is left to the caller.
  if (ligne->parentWidget() != this)
    ligne->setParent(this);
  lignes_.push_back(ligne);
  updateGeometry();
}

void ColonneLignes::vider()
{
  // The lines are destroyed at once and not through deleteLater, so this must not be called from a
  // signal sent by one of them.
  for (QWidget* w : lignes_)
    delete w;
  lignes_.clear();
  updateGeometry();
}

// As a vertical box layout measures a widget item.
int ColonneLignes::_hauteur(const QWidget* w, int largeur)
{
  const int h = w->hasHeightForWidth() ? w->heightForWidth(largeur) : w->sizeHint().height();
  // std::clamp requires its lower bound not to exceed the upper one. The inner max guarantees
  // that: with a minimum of 40 and a maximum of 30, the bounds become 40 and 40.
  return std::clamp(h, w->minimumHeight(), std::max(w->minimumHeight(), w->maximumHeight()));
}

// Adds the visible lines and the gaps between them: three lines of 20 with a gap of 8 give 60 + 16
// = 76. A hidden line takes neither height nor gap. This sum must stay in agreement with the walk
// in _placer, or the parent would reserve a different height from the one used.
int ColonneLignes::heightForWidth(int largeur) const
{
  int total = 0;
  int visibles = 0;
  for (const QWidget* w : lignes_) {
    if (w->isHidden())
      continue;
    total += _hauteur(w, largeur);
    ++visibles;
  }
  return visibles > 1 ? total + ecart_ * (visibles - 1) : total;
}

QSize ColonneLignes::sizeHint() const
{
  int largeur = 0;
  for (const QWidget* w : lignes_)
    if (!w->isHidden())
      largeur = std::max(largeur, w->sizeHint().width());
  // The height depends on how the texts wrap, so it is worked out for the present width when there
  // is one, and for the widest line's preferred width otherwise.
  return {largeur, heightForWidth(width() > 0 ? width() : largeur)};
}

QSize ColonneLignes::minimumSizeHint() const
{
  int largeur = 0;
  for (const QWidget* w : lignes_)
    if (!w->isHidden())
      largeur = std::max(largeur, w->minimumSizeHint().width());
  // Only the width is a real minimum. The height is left at 0 here because the one needed depends
  // on the width and is given by heightForWidth.
  return {largeur, 0};
}

bool ColonneLignes::event(QEvent* evenement)
{
  // Qt posts this event to a parent when one of its children changes its size hint, appears or
  // disappears. With no QLayout to answer it, the column places its lines itself, and _placer
  // decides whether the parent has to hear of it.
  if (evenement->type() == QEvent::LayoutRequest) {
    _placer();
    return true;
  }
  const bool r = QWidget::event(evenement);
  if (evenement->type() == QEvent::Show) {
    // No sum of heights is negative, so -1 never matches and _placer is bound to announce the
    // height again.
    hauteurAnnoncee_ = -1; // lines may have changed while the column was hidden, unheard
    _placer();
  }
  return r;
}

void ColonneLignes::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  _placer();
}

// Stacks the visible lines from the top at full width, using the same measure as heightForWidth.
// The gap is added before each visible line except the first, so hidden lines at either end leave
// no blank space.
void ColonneLignes::_placer()
{
  const int largeur = width();
  int y = 0;
  bool premiere = true;
  for (QWidget* w : lignes_) {
    if (w->isHidden())
      continue;
    if (!premiere)
      y += ecart_;
    premiere = false;
    const QRect place(0, y, largeur, _hauteur(w, largeur));
    // Lines already in place are left alone, which spares them needless move and resize events at
    // each refresh.
    if (w->geometry() != place)
      w->setGeometry(place);
    y += place.height();
  }
  // The parent is told only when the total height has changed. A text that changes within the same
  // height, as a price does during typing, thus stays inside the column; and a resize that leaves
  // the height as it was does not start another layout round.
  if (y != hauteurAnnoncee_) {
    hauteurAnnoncee_ = y;
    updateGeometry();
  }
}

// --- the page's column ---

void EcranFormulaireTravail::Etat::construire()
{
  // All the sections are built here once, whatever the user's rights or the job's type, and in the
  // order they are read on the page. Later refreshes only show, hide and fill them, so the
  // pointers set by the construire methods stay usable.
  defilement = new QScrollArea(pile);
  defilement->setObjectName(QStringLiteral("defilementFormulaire"));
  defilement->setWidgetResizable(true);
  defilement->setFrameShape(QFrame::NoFrame);
  auto* contenu = new QWidget(defilement);
  contenu->setObjectName(QStringLiteral("contenuDefilant"));
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 12, 0, 24);
  colonne->setSpacing(12);

  auto* tete = new QWidget(contenu);
  auto* teteColonne = new QVBoxLayout(tete);
  teteColonne->setContentsMargins(16, 0, 16, 0);
  teteColonne->setSpacing(6);
  intro = _texte(QString(), tete, QStringLiteral("introFormulaire"));
  teteColonne->addWidget(intro);
  teteColonne->addWidget(new LegendeObligatoire(tete));
  colonne->addWidget(tete);

  colonne->addWidget(construireDemande(contenu));
  colonne->addWidget(construirePoints(contenu));
  colonne->addWidget(construireElements(contenu));
  colonne->addWidget(construireResume(contenu));
  colonne->addWidget(construireDevis(contenu));
  colonne->addWidget(construireAffectations(contenu));
  colonne->addWidget(construirePose(contenu));
  colonne->addWidget(construireBrief(contenu));
  // Takes up the spare height, so that a short form stays at the top and its sections are not
  // stretched.
  colonne->addStretch(1);
  defilement->setWidget(contenu);
  pile->addWidget(defilement);
}

void EcranFormulaireTravail::Etat::actualiserSections()
{
  // The introduction concerns only a job not yet saved. Its second clause depends on the right to
  // the quote, so the final stop is added after either form.
  if (!o) {
    QString texte = QStringLiteral("Étape 1 · demande du client. Le devis se suit à l’étape 2");
    if (f.droits.devis)
      texte += QStringLiteral(" ; sans devis, le travail passe directement à l’approbation du lancement");
    texte += u'.';
    intro->setText(texte);
  }
  intro->setVisible(!o);

  actualiserDemande();
  // The two sections are alternatives for the same drafts, so just one is shown and refreshed. In
  // a job by points the flat list is not forgotten: actualiserPoints shows it as elements without
  // a point of sale.
  const bool parPoint = f.parPointDeVente();
  sectionPoints->setVisible(parPoint);
  sectionElements->setVisible(!parPoint);
  if (parPoint)
    actualiserPoints();
  else
    actualiserElements();
  // Has to come before the quote section: it works out conseil, which actualiserDevis reads for
  // the advised price.
  actualiserResume();
  sectionDevis->setVisible(f.droits.devis);
  if (f.droits.devis)
    actualiserDevis();
  // One right out of three is enough to show the section; actualiserAffectations then hides the
  // fields that the other rights govern.
  const bool affectations = f.droits.demande || f.droits.brief || f.droits.production;
  sectionAffectations->setVisible(affectations);
  if (affectations)
    actualiserAffectations();
  sectionPose->setVisible(f.droits.demande);
  if (f.droits.demande)
    actualiserPose();
  // Needs a saved job as well as the right, the same condition under which champs sends the file
  // location and the print instructions.
  const bool brief = f.droits.brief && o;
  sectionBrief->setVisible(brief);
  if (brief)
    actualiserBrief();
}

// --- client and request ---

QWidget* EcranFormulaireTravail::Etat::construireDemande(QWidget* parent)
{
  sectionDemande = new Section(QStringLiteral("client et demande"), parent);
  sectionDemande->setObjectName(QStringLiteral("sectionDemande"));
  auto* rangee = new QWidget(sectionDemande);
  auto* ligne = new QHBoxLayout(rangee);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(8);
  client = new ChampChoix(QStringLiteral("Client"), true, rangee);
  client->setObjectName(QStringLiteral("client"));
  ligne->addWidget(client, 1, Qt::AlignBottom);
  plusClient = _bouton(QStringLiteral("+ Client"), rangee, QStringLiteral("plusClient"));
  ligne->addWidget(plusClient, 0, Qt::AlignBottom);
  sectionDemande->ajouter(rangee);
  // The page is the context of this connection, as of the others in these sections, so it ends
  // with the page. The lambda holds a bare this, so the state must live as long as the page can
  // send signals.
  QObject::connect(client, &ChampChoix::choisi, ecran, [this](const QVariant& v) {
    f.saisie.client = idDe(v);
    actualiser();
  });
  QObject::connect(plusClient, &QPushButton::clicked, ecran, [this] { nouveauClient(); });

  OptionsDecoration obligatoire;
  obligatoire.obligatoire = true;
  obligatoire.exemple = QStringLiteral("Ex. : Bâches façade showroom");
  titre = _champ(QStringLiteral("Titre du travail"), sectionDemande, QStringLiteral("titre"), obligatoire);
  mettreMajuscules(titre, Majuscules::phrases);
  // Filled before the signal is connected, so the first text cannot be taken for typing and set
  // off a refresh while the page is still being built.
  titre->definirTexte(f.saisie.titre);
  QObject::connect(titre, &ChampTexte::texteModifie, ecran, [this](const QString& t) {
    f.saisie.titre = t;
    actualiser();
  });
  sectionDemande->ajouter(titre);

  livraison = new ChampDate(QStringLiteral("Livraison souhaitée"), _moment(f.saisie.livraison), false, true,
                            false, sectionDemande);
  livraison->setObjectName(QStringLiteral("livraison"));
  QObject::connect(livraison, &ChampDate::change, ecran, [this](std::optional<QDateTime> v) {
    f.saisie.livraison = _jour(v);
    actualiser();
  });
  sectionDemande->ajouter(livraison);

  delais = _texte(QString(), sectionDemande, QStringLiteral("delais"));
  sectionDemande->ajouter(delais);

  sectionDemande->ajouter(_legende(QStringLiteral("Type"), sectionDemande));
  // The choice goes through changerType and is not written straight into f.saisie.type, because a
  // change of type may have to move drafts or be refused.
  type = new BoutonsChoix<QString>(
      _types(), {f.saisie.type}, [this](const QString& code) { changerType(code); }, true, sectionDemande);
  type->setObjectName(QStringLiteral("type"));
  sectionDemande->ajouter(type);

  sectionDemande->ajouter(_legende(QStringLiteral("Priorité"), sectionDemande));
  std::vector<std::pair<int, QString>> priorites = {
      {0, QStringLiteral("Normale")}, {1, QStringLiteral("Haute")}, {2, QStringLiteral("Urgente")}};
  // The priority is an integer code, 0 to 2, and travels as that number; the labels are only for
  // display.
  priorite = new BoutonsChoix<int>(
      priorites, {f.saisie.priorite},
      [this](const int& p) {
        f.saisie.priorite = p;
        actualiser();
      },
      true, sectionDemande);
  priorite->setObjectName(QStringLiteral("priorite"));
  sectionDemande->ajouter(priorite);

  OptionsDecoration zone;
  zone.alignerEnHaut = true;
  demande = _champ(QStringLiteral("Demande du client"), sectionDemande, QStringLiteral("demande"), zone, 2);
  mettreMajuscules(demande, Majuscules::phrases);
  demande->definirTexte(f.saisie.description);
  QObject::connect(demande, &ChampTexte::texteModifie, ecran, [this](const QString& t) {
    f.saisie.description = t;
    actualiser();
  });
  sectionDemande->ajouter(demande);
  return sectionDemande;
}

// Rewrites all the request widgets from the state, and enables them by the demande right alone.
// Without that right the values remain readable but fixed, and the button for a new client
// disappears.
void EcranFormulaireTravail::Etat::actualiserDemande()
{
  const bool actif = f.droits.demande;
  ChampChoix::Entrees entrees;
  bool present = false;
  for (const Client& c : refs->clients) {
    entrees.emplace_back(QVariant(static_cast<qlonglong>(c.id)), c.nom);
    present = present || (f.saisie.client && c.id == *f.saisie.client);
  }
  // The job's own client stays shown when the list no longer holds it.
  if (!present && o && f.saisie.client && *f.saisie.client == o->client.id)
    entrees.emplace_back(QVariant(static_cast<qlonglong>(o->client.id)), o->client.nom);
  client->definirEntrees(entrees, valeurId(f.saisie.client));
  client->definirActif(actif);
  plusClient->setVisible(actif);
  titre->definirTexte(f.saisie.titre);
  titre->definirActif(actif);
  // The date is written only when it differs from the one shown, so a refresh caused by another
  // field leaves this one undisturbed. Both sides go through _moment to be comparable.
  if (livraison->valeur() != _moment(f.saisie.livraison))
    livraison->definirValeur(_moment(f.saisie.livraison));
  livraison->definirActif(actif);
  QString texteDelai;
  // The deadline is looked up in the reference list, where ids identify clients, and the search
  // ends at the match. With no client chosen, a client missing from the list or no delay set, the
  // text stays empty and the line is hidden.
  for (const Client& c : refs->clients)
    if (f.saisie.client && c.id == *f.saisie.client) {
      const QString t = texteDelais(c);
      if (!t.isEmpty())
        texteDelai = QStringLiteral("Échéance fixée à la validation du BAT : ") + t + u'.';
      break;
    }
  delais->setText(texteDelai);
  delais->setVisible(!texteDelai.isEmpty());
  type->definirChoisis({f.saisie.type});
  type->definirActif(actif);
  priorite->definirChoisis({f.saisie.priorite});
  priorite->definirActif(actif);
  demande->definirTexte(f.saisie.description);
  demande->definirActif(actif);
}

void EcranFormulaireTravail::Etat::changerType(const QString& code)
{
  // The rights are worked out afresh first, because EtatFormulaire::changerType judges from
  // f.droits whether the elements are frozen. If it refuses, the drafts and the type are unchanged
  // and the user is told why.
  f.droits = droits();
  if (!f.changerType(code)) {
    afficherMessage(
        ecran,
        QStringLiteral("Les éléments sont figés depuis l’envoi du brief : le travail ne peut plus passer "
                       "en habillage PDV ni en sortir."),
        true);
    return;
  }
  actualiser();
}

QCoro::Task<void> EcranFormulaireTravail::Etat::nouveauClient()
{
  // The page may be closed while the sheet is open, hence the guard tested after the wait. An
  // empty result means that the sheet gave no client, and then nothing changes.
  QPointer<EcranFormulaireTravail> garde(ecran);
  std::function<QWidget*(QWidget*)> constructeur = [](QWidget* parent) -> QWidget* {
    return new _FeuilleClient(parent);
  };
  const std::optional<bool> feuille = false;
  std::optional<Client> cree = co_await afficherFormulaire<Client>(ecran, constructeur, feuille);
  if (!garde || !cree || !refs)
    co_return;
  // The new client joins the list in memory, which is sorted again, so no reload is needed. This
  // comes before the refresh, because actualiserDemande looks the chosen id up in that list to
  // show its name.
  refs->clients.append(*cree);
  refs->trierClients();
  f.saisie.client = cree->id;
  actualiser();
}

// --- elements ---

void EcranFormulaireTravail::Etat::brancherCartes(ListeCartes* cartes, std::function<Brouillons&()> liste)
{
  // The list is passed as a function and is asked for at the moment of the deletion, so the
  // handler works on the list as it stands then and holds no reference of its own.
  QObject::connect(cartes, &ListeCartes::changement, ecran, [this] { actualiser(); });
  QObject::connect(cartes, &ListeCartes::suppression, ecran,
                   [this, liste](std::shared_ptr<Brouillon> b) { supprimerElement(liste(), b.get()); });
}

void EcranFormulaireTravail::Etat::supprimerElement(Brouillons& liste, const Brouillon* b)
{
  // Refreshes only when a draft was really taken out. A repeated signal for a draft already gone
  // finds nothing and has no effect.
  if (f.supprimerElement(liste, b))
    actualiser();
}

QWidget* EcranFormulaireTravail::Etat::construireElements(QWidget* parent)
{
  sectionElements = new Section(QStringLiteral("éléments à imprimer"), parent);
  sectionElements->setObjectName(QStringLiteral("sectionElements"));
  introElements = _texte(QString(), sectionElements, QStringLiteral("introElements"));
  sectionElements->ajouter(introElements);
  repartitionElements = new ChoixRepartition(sectionElements);
  repartitionElements->setObjectName(QStringLiteral("repartitionElements"));
  // The same flag is offered in the points section, by repartitionPoints; both write
  // f.saisie.repartir, so the choice survives a change of type.
  QObject::connect(repartitionElements, &ChoixRepartition::bascule, ecran, [this](bool v) {
    f.saisie.repartir = v;
    actualiser();
  });
  sectionElements->ajouter(repartitionElements);
  cartesElements = new ListeCartes(sectionElements);
  cartesElements->setObjectName(QStringLiteral("cartesElements"));
  brancherCartes(cartesElements, [this]() -> Brouillons& { return f.elements; });
  sectionElements->ajouter(cartesElements);
  ajouterElement = _bouton(QStringLiteral("Ajouter un élément"), sectionElements,
                           QStringLiteral("ajouterElement"), Icone::Plus);
  // Adds an empty draft, which the next refresh shows as a card. verifier refuses the form until
  // that draft has a designation or is removed.
  QObject::connect(ajouterElement, &QPushButton::clicked, ecran, [this] {
    f.elements.push_back(std::make_shared<Brouillon>());
    actualiser();
  });
  sectionElements->ajouter(ajouterElement);
  return sectionElements;
}

// Chooses the introduction by the first condition that holds, from the most restricted stage to
// the freest. The order counts: when additions at printing are open, that text must win over the
// "frozen" one, which would also match as the saved elements can no longer be changed.
void EcranFormulaireTravail::Etat::actualiserElements()
{
  const bool modifiables = elementsModifiables();
  const bool ajouts = ajoutsALImpression();
  QString texte;
  if (ajouts)
    texte = QStringLiteral(
        "Le brief est approuvé : ses éléments ne se modifient plus. Un élément ajouté ici part "
        "directement à l’impression, sans repasser par le brief (dimensions et matière "
        "obligatoires) ; il se corrige tant que son impression n’a pas commencé.");
  else if (!modifiables && o)
    texte = QStringLiteral("Le brief est envoyé : les éléments ne se modifient plus. Pour les changer, la "
                           "direction renvoie le brief.");
  else if (o && o->statut == u"brief")
    texte = QStringLiteral("Pour envoyer le brief : dimensions, matière et machine de chaque élément.");
  else if (!f.elements.empty())
    texte = QStringLiteral(
        "Seule la désignation est exigée : dimensions, matière et machine peuvent attendre le brief.");
  else
    texte = QStringLiteral(
        "Facultatif à cette étape : les éléments peuvent être détaillés plus tard, au brief d’impression.");
  introElements->setText(texte);
  repartitionElements->setVisible(modifiables);
  repartitionElements->actualiser(f.saisie.repartir);
  cartesElements->actualiser(f.elements, [this](const Brouillon& b) { return entrees(b); });
  // Adding stays possible in two separate stages: while elements can be modified, and again at
  // printing for additions only. The choice of distribution above is offered in the first stage
  // alone, like its key in champs.
  ajouterElement->setVisible(modifiables || ajouts);
}

// --- points of sale ---

BlocPoint::BlocPoint(std::shared_ptr<BrouillonPdv> point, QWidget* parent)
    : QFrame(parent), point_(std::move(point))
{
  // The style sheet below selects by this name. Labels are QFrames too, so a rule on QFrame alone
  // would also draw a border round each label inside the block.
  setObjectName(QStringLiteral("blocPoint"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QFrame#blocPoint { background: white; border: 1px solid %1; }")
                    .arg(QColor::fromRgba(couleurs::accent).name()));
}

bool EcranFormulaireTravail::Etat::detailsPointsModifiables() const
{
  // Looser than the rule for elements: a point's name, address and contact can be corrected after
  // the elements are frozen, as long as the job is active. Enregistrement::modifier has a branch
  // for that very case.
  return (f.droits.demande || f.droits.brief) && (!o || o->estActif());
}

QWidget* EcranFormulaireTravail::Etat::construirePoints(QWidget* parent)
{
  sectionPoints = new Section(QStringLiteral("points de vente · 0"), parent);
  sectionPoints->setObjectName(QStringLiteral("sectionPoints"));
  introPoints = _texte(QString(), sectionPoints, QStringLiteral("introPoints"));
  sectionPoints->ajouter(introPoints);
  repartitionPoints = new ChoixRepartition(sectionPoints);
  repartitionPoints->setObjectName(QStringLiteral("repartitionPoints"));
  QObject::connect(repartitionPoints, &ChoixRepartition::bascule, ecran, [this](bool v) {
    f.saisie.repartir = v;
    actualiser();
  });
  sectionPoints->ajouter(repartitionPoints);
  auto* conteneur = new QWidget(sectionPoints);
  // Left empty here; actualiserPoints puts one block per draft into it and keeps their order.
  blocs = new QVBoxLayout(conteneur);
  blocs->setContentsMargins(0, 0, 0, 0);
  blocs->setSpacing(12);
  sectionPoints->ajouter(conteneur);
  ajouterPoint = _bouton(QStringLiteral("Ajouter un point de vente"), sectionPoints,
                         QStringLiteral("ajouterPoint"), Icone::Magasin);
  QObject::connect(ajouterPoint, &QPushButton::clicked, ecran, [this] {
    f.points.push_back(std::make_shared<BrouillonPdv>());
    actualiser();
  });
  sectionPoints->ajouter(ajouterPoint);
  avertissementOrphelins =
      _texte(QStringLiteral(
                 "Éléments sans point de vente : supprimez-les, ou recréez-les dans leur point de vente."),
             sectionPoints, QStringLiteral("orphelins"), std::nullopt);
  avertissementOrphelins->setStyleSheet(
      QStringLiteral("color: %1;").arg(QColor::fromRgba(couleurs::alerte).name()));
  sectionPoints->ajouter(avertissementOrphelins);
  cartesOrphelines = new ListeCartes(sectionPoints);
  cartesOrphelines->setObjectName(QStringLiteral("cartesOrphelines"));
  // The section reuses the flat list f.elements: in a job organised by points, whatever is still
  // in that list belongs to none of them.
  brancherCartes(cartesOrphelines, [this]() -> Brouillons& { return f.elements; });
  sectionPoints->ajouter(cartesOrphelines);
  return sectionPoints;
}

BlocPoint* EcranFormulaireTravail::Etat::nouveauBloc(const std::shared_ptr<BrouillonPdv>& p)
{
  // Created without a parent: inserting it into the layout in actualiserPoints gives it one. The
  // shop strip is not built here either, only the slot that actualiserMagasin fills.
  auto* bloc = new BlocPoint(p, nullptr);
  auto* colonne = new QVBoxLayout(bloc);
  colonne->setContentsMargins(12, 12, 12, 12);
  colonne->setSpacing(10);
  auto* tete = new QHBoxLayout;
  bloc->entete = new QLabel(bloc);
  bloc->entete->setObjectName(QStringLiteral("entetePoint"));
  definirRole(bloc->entete, Role::titreSection);
  tete->addWidget(bloc->entete, 1);
  bloc->supprimer = _bouton(QStringLiteral("Supprimer"), bloc, QStringLiteral("supprimerPoint"));
  definirRole(bloc->supprimer, Role::texte);
  bloc->supprimer->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(couleurs::erreur).name()));
  tete->addWidget(bloc->supprimer);
  colonne->addLayout(tete);
  bloc->emplacementMagasin = new QVBoxLayout;
  bloc->emplacementMagasin->setContentsMargins(0, 0, 0, 0);
  colonne->addLayout(bloc->emplacementMagasin);

  OptionsDecoration nom;
  nom.obligatoire = true;
  nom.exemple = QStringLiteral("Ex. : Boutique Centre Ville, Sousse");
  bloc->nom = _champ(QStringLiteral("Point de vente"), bloc, QStringLiteral("nomPoint"), nom);
  mettreMajuscules(bloc->nom, Majuscules::phrases);
  bloc->nom->definirTexte(p->nom);
  colonne->addWidget(bloc->nom);
  bloc->adresse = _champ(QStringLiteral("Adresse"), bloc, QStringLiteral("adressePoint"));
  bloc->adresse->definirTexte(p->adresse);
  colonne->addWidget(bloc->adresse);
  bloc->aideAdresse = _texte(QStringLiteral("Facultative : l’itinéraire suit le lien Maps du magasin."), bloc,
                             QStringLiteral("aideAdresse"), Role::aide);
  colonne->addWidget(bloc->aideAdresse);
  OptionsDecoration contact;
  contact.exemple = QStringLiteral("Nom et téléphone");
  bloc->contact = _champ(QStringLiteral("Contact sur place"), bloc, QStringLiteral("contactPoint"), contact);
  bloc->contact->definirTexte(p->contact);
  colonne->addWidget(bloc->contact);
  bloc->compte = _texte(QString(), bloc, QStringLiteral("comptePoint"), Role::libelle);
  colonne->addWidget(bloc->compte);
  bloc->cartes = new ListeCartes(bloc);
  bloc->cartes->setObjectName(QStringLiteral("cartesPoint"));
  colonne->addWidget(bloc->cartes);
  bloc->ajouter = _bouton(QStringLiteral("Ajouter un élément à ce point de vente"), bloc,
                          QStringLiteral("ajouterElementPoint"), Icone::Plus);
  colonne->addWidget(bloc->ajouter);

  // The handlers hold the draft weakly, so that a block awaiting deletion does not keep a removed
  // draft alive, and a late signal finds nothing to change. While a handler runs, the lock keeps
  // the draft in existence even if it is being taken out of the form.
  std::weak_ptr<BrouillonPdv> faible = p;
  // Removing the point leads to a refresh that disposes of the block holding this very button, so
  // actualiserPoints hides the block and defers its deletion.
  QObject::connect(bloc->supprimer, &QPushButton::clicked, ecran, [this, faible] {
    if (auto point = faible.lock())
      if (f.supprimerPoint(point.get()))
        actualiser();
  });
  // The name refreshes the page at each key press, while the address and contact below are only
  // stored. Of the three, the name is the one that verifier demands.
  QObject::connect(bloc->nom, &ChampTexte::texteModifie, ecran, [this, faible](const QString& t) {
    if (auto point = faible.lock()) {
      point->nom = t;
      actualiser();
    }
  });
  QObject::connect(bloc->adresse, &ChampTexte::texteModifie, ecran, [faible](const QString& t) {
    if (auto point = faible.lock())
      point->adresse = t;
  });
  QObject::connect(bloc->contact, &ChampTexte::texteModifie, ecran, [faible](const QString& t) {
    if (auto point = faible.lock())
      point->contact = t;
  });
  QObject::connect(bloc->ajouter, &QPushButton::clicked, ecran, [this, faible] {
    if (auto point = faible.lock()) {
      point->elements.push_back(std::make_shared<Brouillon>());
      actualiser();
    }
  });
  // Connected directly and not through brancherCartes, because the list of elements is reached
  // through the weak pointer and may no longer exist.
  QObject::connect(bloc->cartes, &ListeCartes::changement, ecran, [this] { actualiser(); });
  QObject::connect(bloc->cartes, &ListeCartes::suppression, ecran,
                   [this, faible](std::shared_ptr<Brouillon> b) {
                     if (auto point = faible.lock())
                       supprimerElement(point->elements, b.get());
                   });
  return bloc;
}

void EcranFormulaireTravail::Etat::actualiserMagasin(BlocPoint* bloc, bool actions)
{
  const auto& m = bloc->point()->magasin;
  const std::optional<qint64> id = m ? std::optional<qint64>(m->id) : std::nullopt;
  // The strip is rebuilt only if another shop is linked or the right to act on it changed.
  // Otherwise it is kept, so a key press elsewhere in the block does not replace its buttons.
  if (bloc->magasin && bloc->magasinAffiche == id && bloc->magasinActions == actions)
    return;
  if (bloc->magasin) {
    // Out of sight at once; deleted once the signal of its own button has returned.
    bloc->magasin->hide();
    bloc->emplacementMagasin->removeWidget(bloc->magasin);
    bloc->magasin->deleteLater();
  }
  bloc->magasin = nullptr;
  bloc->magasinAffiche = id;
  bloc->magasinActions = actions;
  std::weak_ptr<BrouillonPdv> faible = bloc->point();
  // Whether elements may be modified is asked at the click and not when the strip was built, since
  // the strip can stay in place while that answer changes.
  auto choisir = [this, faible] {
    if (auto point = faible.lock())
      choisirMagasin(point, elementsModifiables());
  };
  if (!m) {
    auto* conteneur = new QWidget(bloc);
    auto* l = new QVBoxLayout(conteneur);
    l->setContentsMargins(0, 0, 0, 0);
    if (actions) {
      auto* b = _bouton(QStringLiteral("Choisir dans la banque des magasins"), conteneur,
                        QStringLiteral("choisirMagasin"), Icone::Magasin);
      QObject::connect(b, &QPushButton::clicked, ecran, choisir);
      l->addWidget(b);
    }
    bloc->magasin = conteneur;
  } else {
    auto* bande = new QFrame(bloc);
    bande->setObjectName(QStringLiteral("magasinDuPoint"));
    // Together with the name used in the selector, this makes the tinted background be painted on
    // the strip itself and not on the labels inside it.
    bande->setAttribute(Qt::WA_StyledBackground);
    bande->setStyleSheet(QStringLiteral("QFrame#magasinDuPoint { background: %1; }")
                             .arg(QColor::fromRgba(couleurs::teinte).name()));
    auto* ligne = new QHBoxLayout(bande);
    ligne->setContentsMargins(12, 8, 8, 8);
    ligne->setSpacing(10);
    auto* icone = new QLabel(bande);
    icone->setPixmap(
        pixmapIcone(Icone::Magasin, QColor::fromRgba(couleurs::primaire), 24, bande->devicePixelRatioF()));
    ligne->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* titre = new QLabel(m->titre, bande);
    titre->setObjectName(QStringLiteral("titreMagasin"));
    titre->setTextFormat(Qt::PlainText);
    titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
    textes->addWidget(titre);
    QString sous = QStringLiteral("banque des magasins");
    if (!m->gouvernorat.isEmpty())
      sous += QStringLiteral(" · ") + m->gouvernorat;
    auto* ligneSous = new QLabel(sous, bande);
    ligneSous->setObjectName(QStringLiteral("sousTitreMagasin"));
    ligneSous->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;")
                                 .arg(QColor::fromRgba(couleurs::texteSecondaire).name()));
    textes->addWidget(ligneSous);
    ligne->addLayout(textes, 1);
    if (actions) {
      auto* changer = _bouton(QStringLiteral("Changer"), bande, QStringLiteral("changerMagasin"));
      definirRole(changer, Role::texte);
      QObject::connect(changer, &QPushButton::clicked, ecran, choisir);
      ligne->addWidget(changer);
      auto* retirer = new QToolButton(bande);
      retirer->setObjectName(QStringLiteral("retirerMagasin"));
      definirRole(retirer, Role::icone);
      retirer->setIcon(qicone(Icone::Fermer, QColor::fromRgba(couleurs::texteSecondaire), 20));
      retirer->setToolTip(QStringLiteral("Retirer le magasin"));
      retirer->setAccessibleName(QStringLiteral("Retirer le magasin"));
      retirer->setCursor(Qt::PointingHandCursor);
      retirer->setFixedSize(36, 36);
      // Unlinks the shop but leaves the point's name and elements as they are. The refresh that
      // follows replaces the strip this button sits on, hence the deferred deletion above.
      QObject::connect(retirer, &QToolButton::clicked, ecran, [this, faible] {
        if (auto point = faible.lock()) {
          point->magasin.reset();
          actualiser();
        }
      });
      ligne->addWidget(retirer);
    }
    bloc->magasin = bande;
  }
  bloc->emplacementMagasin->addWidget(bloc->magasin);
  // With neither a shop nor a right to choose one, the strip is an empty widget kept hidden. It is
  // still recorded, so that the test at the top finds a strip and returns early next time.
  bloc->magasin->setVisible(m || actions);
}

void EcranFormulaireTravail::Etat::actualiserPoints()
{
  // E covers the elements and the set of points, P the details of each point. After the brief has
  // been sent E can be false with P still true, and a block then shows editable fields without its
  // delete button.
  const bool E = elementsModifiables();
  const bool P = detailsPointsModifiables();
  const bool ajouts = ajoutsALImpression();
  sectionPoints->titre()->setText(QStringLiteral("points de vente · %1").arg(f.points.size()));
  QString texte;
  if (ajouts)
    texte = QStringLiteral(
        "Le brief est approuvé : ses éléments ne se modifient plus. Un élément ajouté ici part directement à "
        "l’impression, sans repasser par le brief (dimensions et matière obligatoires) ; il se corrige tant "
        "que son "
        "impression n’a pas commencé. Nom, adresse et contact des points de vente restent corrigeables.");
  else if (E || !o)
    texte =
        QStringLiteral("Ajoutez chaque point de vente puis ses éléments à imprimer. Seuls le nom du point de "
                       "vente et la désignation des éléments sont exigés à la demande.");
  else
    texte = QStringLiteral("Le brief est envoyé : les éléments ne se modifient plus. Nom, adresse et contact "
                           "restent corrigeables.");
  introPoints->setText(texte);
  repartitionPoints->setVisible(E);
  repartitionPoints->actualiser(f.saisie.repartir);

  // Blocks keyed by their draft: the removed ones go, the others keep their inputs.
  for (auto i = blocsParPoint.begin(); i != blocsParPoint.end();) {
    // A block goes when its draft is no longer in the form, or when its widget was destroyed
    // elsewhere, which the QPointer shows as null. Deletion is deferred because the refresh may
    // come from a button inside the block; the erase hands back the next iterator, so no entry is
    // skipped.
    const bool garde =
        std::any_of(f.points.begin(), f.points.end(), [&](const auto& p) { return p.get() == i->first; });
    if (!garde || !i->second) {
      if (i->second) {
        i->second->hide();
        blocs->removeWidget(i->second);
        i->second->deleteLater();
      }
      i = blocsParPoint.erase(i);
    } else {
      ++i;
    }
  }
  int index = 0;
  for (const auto& p : f.points) {
    // Looking up an unknown draft inserts a null entry, which is then filled with a new block.
    // Known drafts get their existing block, with its cursor and selection.
    QPointer<BlocPoint>& entree = blocsParPoint[p.get()];
    if (!entree)
      entree = nouveauBloc(p);
    BlocPoint* b = entree;
    // A block is moved only if it is out of place. When the first of three is deleted, the loop
    // above has already taken it out of the layout, so the others stand at 0 and 1 and neither is
    // touched.
    if (blocs->indexOf(b) != index) {
      blocs->removeWidget(b);
      blocs->insertWidget(index, b);
    }
    b->show();
    b->entete->setText(QStringLiteral("point de vente %1").arg(index + 1));
    b->supprimer->setVisible(E);
    actualiserMagasin(b, P);
    b->nom->definirTexte(p->nom);
    b->nom->definirActif(P);
    b->adresse->definirTexte(p->adresse);
    b->adresse->definirActif(P);
    // The help about the Maps link makes sense only when a shop is linked.
    b->aideAdresse->setVisible(p->magasin.has_value());
    b->contact->definirTexte(p->contact);
    b->contact->definirActif(P);
    b->compte->setText(QStringLiteral("éléments à imprimer · %1").arg(p->elements.size()));
    b->cartes->actualiser(p->elements, [this](const Brouillon& x) { return entrees(x); });
    b->ajouter->setVisible(E || (ajouts && p->point.has_value())); // at printing, to saved points only
    ++index;
  }
  ajouterPoint->setVisible(E);
  // The warning and the cards appear only if the flat list holds something, which in a job by
  // points means elements attached to none.
  avertissementOrphelins->setVisible(!f.elements.empty());
  cartesOrphelines->setVisible(!f.elements.empty());
  cartesOrphelines->actualiser(f.elements, [this](const Brouillon& x) { return entrees(x); });
}

QCoro::Task<void> EcranFormulaireTravail::Etat::choisirMagasin(std::shared_ptr<BrouillonPdv> point,
                                                               bool modifiables)
{
  // Several waits follow, during which the page may close or the point be removed. The guard
  // covers the page; the point was passed as a shared pointer by value, so the draft stays valid
  // until the end.
  QPointer<EcranFormulaireTravail> garde(ecran);
  const std::optional<qint64> client = f.saisie.client;
  std::optional<MagasinChoisi> choix = co_await ouvrirChoixMagasin(ecran, client);
  if (!garde || !choix)
    co_return;
  const MagasinCourt s = MagasinCourt::resume(choix->magasin);
  const QString nom = point->nom.trimmed();
  // A name the user typed is kept, a name that came from the previous shop is not. With shop "A"
  // linked and the name still "A", choosing "B" renames the point "B"; had the name been "Corner",
  // it would stay "Corner". An empty name always takes the shop's title.
  const bool garderNom = !nom.isEmpty() && (!point->magasin || nom != point->magasin->titre);
  if (!garderNom)
    point->nom = s.titre;
  point->magasin = s;
  actualiser();
  // Linking a shop is a detail of the point and is done by now. Taking over its furniture would
  // add elements, so it stops here when these cannot be modified.
  if (!modifiables)
    co_return;

  // Gathers the records to read in full: the shop itself if it has measured furniture, and the
  // chosen enseigne if there is one. When neither applies there is nothing to offer, and the user
  // is told to enter the elements by hand.
  QList<qint64> aLire;
  if (mobilierMesure(choix->magasin) > 0)
    aLire << choix->magasin.id;
  if (choix->enseigne)
    aLire << choix->enseigne->id;
  if (aLire.isEmpty()) {
    afficherMessage(ecran, QStringLiteral("Mobilier de ") + s.titre +
                               QStringLiteral(" pas encore mesuré : saisissez les éléments à la main."));
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QList<Magasin> lus;
  std::optional<QList<ElementRepris>> repris;
  std::exception_ptr echec;
  try {
    for (qint64 id : aLire) {
      Magasin m = co_await tenzal->magasin(id);
      lus << m;
    }
    // Tested inside the try as well, because the page can close during the reads above and the
    // next dialog needs it as its parent.
    if (garde)
      repris = co_await ouvrirRepriseMobilier(ecran, lus);
  } catch (...) {
    echec = std::current_exception();
  }
  // The page is tested before the error, since showing the error needs the page too.
  if (!garde)
    co_return;
  if (echec) {
    afficherErreur(ecran, echec);
    co_return;
  }
  if (!repris || repris->isEmpty())
    co_return;
  // Blank new drafts give way to the furniture taken over.
  Brouillons gardes;
  for (const auto& b : point->elements) {
    // A saved element never counts as blank, even with empty texts: dropping it here would take it
    // off the form without queuing its deletion. For a new draft only the designation and the two
    // sizes are looked at, so one named "Vitrine" without sizes is kept.
    const bool vide = !b->element && b->designation.trimmed().isEmpty() && b->largeur.trimmed().isEmpty() &&
                      b->hauteur.trimmed().isEmpty();
    if (!vide)
      gardes.push_back(b);
  }
  for (const ElementRepris& r : *repris)
    gardes.push_back(std::make_shared<Brouillon>(
        Brouillon::repris(r.designation, r.largeur, r.hauteur, r.quantite, r.notes)));
  // The kept drafts come first, in their former order, followed by those taken over. The list is
  // swapped in one go, after the last wait.
  point->elements = std::move(gardes);
  actualiser();
  afficherMessage(ecran, Format::pluriel(repris->size(), QStringLiteral("élément repris"),
                                         QStringLiteral("éléments repris")) +
                             QStringLiteral(" de la banque."));
}

// --- summary and quote ---

QWidget* EcranFormulaireTravail::Etat::construireResume(QWidget* parent)
{
  sectionResume = new Section(QStringLiteral("résumé"), parent);
  sectionResume->setObjectName(QStringLiteral("sectionResume"));
  // The summary changes with nearly all input, so it sits in a ColonneLignes, which bothers the
  // section around it only when its height changes.
  lignesResume = new ColonneLignes(8, sectionResume);
  sectionResume->ajouter(lignesResume);
  return sectionResume;
}

void EcranFormulaireTravail::Etat::actualiserResume()
{
  // The whole job is measured, flat elements and points together, so the summary is the same
  // whichever way they are organised.
  const Brouillons tous = f.tousLesElements();
  const Resume r = resumer(*refs, tous);
  const Estimation est = estimer(*refs, tous, f.saisie.pose, f.saisie.type, f.o);
  // Kept in the state for the quote section, which shows it and copies it into the amount on
  // request.
  conseil = est.conseil;

  // What the summary shows, line by line; the widgets follow it in place.
  std::vector<LigneResume> lignes;
  // These helpers only describe the lines; no widget is touched until the description is complete
  // and can be compared with the one on screen.
  auto valeur = [&](const QString& nom, const QString& libelle, const QString& v) {
    lignes.push_back({LigneResume::Genre::valeur, nom, libelle, v, 0});
  };
  auto texte = [&](const QString& nom, const QString& t, QRgb couleur = 0) {
    lignes.push_back({LigneResume::Genre::texte, nom, t, {}, couleur});
  };
  valeur(QStringLiteral("surfaceTotale"), QStringLiteral("Surface totale"),
         Format::nombre(r.surface) + QStringLiteral(" m²"));
  if (f.parPointDeVente())
    valeur(QStringLiteral("nombrePoints"), QStringLiteral("Points de vente"),
           QString::number(f.points.size()));
  if (r.minutes > 0) {
    QString v = Format::minutes(r.minutes);
    // The split by machine is given only from two machines on, as with one it would repeat the
    // total. Machines without a time are left out of it.
    if (r.machines.size() >= 2) {
      QStringList parties;
      for (const formulaire::TempsMachine& t : r.machines)
        if (t.minutes)
          parties << t.machine.nom_court + u' ' + Format::minutes(*t.minutes);
      v += QStringLiteral(" (") + parties.join(QStringLiteral(" · ")) + u')';
    }
    // The estimate is marked incomplete when some machine has no speed set, since its share is
    // then missing; the machines concerned are named on the line that follows. If no time at all
    // could be worked out, only that second line appears.
    valeur(QStringLiteral("impressionEstimee"),
           QStringLiteral("Impression estimée") +
               (r.sansVitesse.isEmpty() ? QString() : QStringLiteral(" (incomplète)")),
           v);
  }
  if (!r.sansVitesse.isEmpty())
    texte(QStringLiteral("vitesseARegler"),
          QStringLiteral("Vitesse d’impression à régler : ") + r.sansVitesse.join(QStringLiteral(", ")) +
              QStringLiteral(" (état de la machine)."),
          couleurs::texteSecondaire);
  if (r.aDetailler > 0)
    texte(QStringLiteral("aDetailler"), Format::pluriel(r.aDetailler, QStringLiteral("élément")) +
                                            QStringLiteral(" sans dimensions : à détailler au brief."));
  // Costs need their own right, and an estimate with nothing in it is not shown. Missing data does
  // not hide the figure: it is marked incomplete and the gaps are listed underneath.
  if (f.droits.couts && !est.vide) {
    valeur(QStringLiteral("prixRevient"),
           QStringLiteral("Prix de revient estimé") +
               (est.manquants.isEmpty() ? QString() : QStringLiteral(" (incomplet)")),
           Format::montant(est.revient));
    if (est.conseil)
      valeur(QStringLiteral("prixConseille"),
             QStringLiteral("Prix conseillé (× ") + Format::nombre(est.coefficient) + u')',
             Format::montant(est.conseil));
    if (!est.manquants.isEmpty())
      texte(QStringLiteral("aRenseigner"),
            QStringLiteral("À renseigner : ") + est.manquants.join(QStringLiteral(", ")) + u'.',
            couleurs::texteSecondaire);
  }
  auto qte = [](double q, const QString& unite) {
    return Format::quantite(q, unite == u"plaques" ? QStringLiteral("plaque") : unite);
  };
  // The verdict of a need decides both its text and its colour: the colour is stored with the line
  // and so takes part in the comparison below.
  auto besoin = [&](const BesoinResume& b) {
    QString t = (b.suffisant ? QStringLiteral("✓") : QStringLiteral("●")) + QStringLiteral(" ≈ ") +
                qte(b.quantite, b.article.unite) + QStringLiteral(" · stock ") +
                qte(b.article.stock, b.article.unite);
    if (!b.suffisant)
      t += QStringLiteral(" · insuffisant");
    lignes.push_back({LigneResume::Genre::besoin, QStringLiteral("besoin"), b.article.designation, t,
                      b.suffisant ? couleurs::succes : couleurs::erreur});
  };
  for (const BesoinResume& b : r.rouleaux)
    besoin(b);
  for (const BesoinResume& b : r.plaques)
    besoin(b);
  if (!o)
    texte(QStringLiteral("etapeSuivante"),
          QStringLiteral("À l’enregistrement, le travail passe en « demande ». Quand le "
                         "devis est envoyé, il passe à l’étape 2."),
          couleurs::texteSecondaire);

  // The rows can be reused when their number is the same and each has the same kind, name and
  // colour as before; texts may differ. Colour is included because it is set as a style when a row
  // is built: an article passing from sufficient to short rebuilds the summary, while a new
  // surface only changes a text.
  bool memeForme = lignes.size() == lignesAffichees.size();
  for (std::size_t i = 0; memeForme && i < lignes.size(); ++i)
    memeForme = lignes[i].genre == lignesAffichees[i].genre && lignes[i].nom == lignesAffichees[i].nom &&
                lignes[i].couleur == lignesAffichees[i].couleur;
  if (!memeForme) {
    lignesResume->vider();
    QWidget* parent = lignesResume;
    for (const LigneResume& l : lignes) {
      QWidget* w = nullptr;
      if (l.genre == LigneResume::Genre::valeur) {
        w = new LigneValeur(l.libelle, l.valeur, true, parent);
      } else if (l.genre == LigneResume::Genre::texte) {
        w = _texte(l.libelle, parent, QString(), std::nullopt);
        if (l.couleur)
          w->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(l.couleur).name()));
      } else {
        w = new QWidget(parent);
        auto* colonne = new QVBoxLayout(w);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(2);
        colonne->addWidget(_texte(l.libelle, w, QStringLiteral("designationBesoin"), std::nullopt));
        auto* etat = _texte(l.valeur, w, QStringLiteral("etatBesoin"), std::nullopt);
        etat->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(l.couleur).name()));
        colonne->addWidget(etat);
      }
      w->setObjectName(l.nom);
      lignesResume->ajouter(w);
      // A child added to a parent that is already visible stays hidden until it is shown, and the
      // column ignores hidden lines when it measures.
      w->show();
    }
  } else {
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      QWidget* w = lignesResume->ligne(static_cast<int>(i));
      const LigneResume& l = lignes[i];
      if (l.genre == LigneResume::Genre::valeur) {
        // The cast relies on the comparison above: the row at this position was built for the same
        // kind of line, so its class is known. A new kind needs a branch both here and in the
        // building part.
        auto* v = static_cast<LigneValeur*>(w);
        if (v->libelle()->text() != l.libelle)
          v->libelle()->setText(l.libelle);
        v->definirValeur(l.valeur);
      } else if (l.genre == LigneResume::Genre::texte) {
        static_cast<QLabel*>(w)->setText(l.libelle);
      } else {
        // The two labels are found by the names given when the row was built, and the result is
        // used without a test, so the names must match in both places.
        w->findChild<QLabel*>(QStringLiteral("designationBesoin"))->setText(l.libelle);
        w->findChild<QLabel*>(QStringLiteral("etatBesoin"))->setText(l.valeur);
      }
    }
  }
  // Becomes the reference for the next refresh. It has to be stored after the widgets were brought
  // up to date, as it describes what they now show.
  lignesAffichees = std::move(lignes);
}

QWidget* EcranFormulaireTravail::Etat::construireDevis(QWidget* parent)
{
  sectionDevis = new Section(QStringLiteral("devis (suivi uniquement)"), parent);
  sectionDevis->setObjectName(QStringLiteral("sectionDevis"));
  OptionsDecoration numero;
  numero.exemple = QStringLiteral("Ex. : D-2026-121");
  devisNumero = _champ(QStringLiteral("N° du devis"), sectionDevis, QStringLiteral("devisNumero"), numero);
  devisNumero->definirTexte(f.saisie.devisNumero);
  QObject::connect(devisNumero, &ChampTexte::texteModifie, ecran, [this](const QString& t) {
    f.saisie.devisNumero = t;
    actualiser();
  });
  sectionDevis->ajouter(devisNumero);
  devisDate = new ChampDate(QStringLiteral("Envoyé le"), _moment(f.saisie.devisDate), false, true, false,
                            sectionDevis);
  devisDate->setObjectName(QStringLiteral("devisDate"));
  QObject::connect(devisDate, &ChampDate::change, ecran, [this](std::optional<QDateTime> v) {
    f.saisie.devisDate = _jour(v);
    actualiser();
  });
  sectionDevis->ajouter(devisDate);
  devisMontant = new ChampNombre(QStringLiteral("Montant HT (DT)"), {}, sectionDevis);
  devisMontant->setObjectName(QStringLiteral("devisMontant"));
  devisMontant->ligne()->setPlaceholderText(QStringLiteral("Ex. : 1380,000"));
  // The amount is kept as the text typed and is converted only when the form is checked or sent,
  // so a half-typed number is not rewritten under the cursor.
  devisMontant->definirTexte(f.saisie.devisMontant);
  QObject::connect(devisMontant, &ChampTexte::texteModifie, ecran, [this](const QString& t) {
    f.saisie.devisMontant = t;
    actualiser();
  });
  sectionDevis->ajouter(devisMontant);
  // The advised price changes at each key press in an element: its row tells the section only
  // when its height changed.
  auto* colonneConseil = new ColonneLignes(0, sectionDevis);
  ligneConseil = colonneConseil;
  auto* rangee = new QWidget(colonneConseil);
  auto* ligne = new QHBoxLayout(rangee);
  ligne->setContentsMargins(0, 0, 0, 0);
  texteConseil = new QLabel(rangee);
  texteConseil->setObjectName(QStringLiteral("texteConseil"));
  ligne->addWidget(texteConseil, 1);
  auto* reprendre = _bouton(QStringLiteral("Reprendre"), rangee, QStringLiteral("reprendreConseil"));
  definirRole(reprendre, Role::texte);
  // Reads the advised price at the click, so it takes the latest estimate and does nothing if
  // there is none any more. The price replaces the typed amount as text, and the refresh puts it
  // into the field.
  QObject::connect(reprendre, &QPushButton::clicked, ecran, [this] {
    if (!conseil)
      return;
    f.saisie.devisMontant = Brouillon::nombre(conseil);
    actualiser();
  });
  ligne->addWidget(reprendre);
  colonneConseil->ajouter(rangee);
  sectionDevis->ajouter(ligneConseil);
  return sectionDevis;
}

void EcranFormulaireTravail::Etat::actualiserDevis()
{
  devisNumero->definirTexte(f.saisie.devisNumero);
  if (devisDate->valeur() != _moment(f.saisie.devisDate))
    devisDate->definirValeur(_moment(f.saisie.devisDate));
  // The amount has a right of its own within the quote: it is hidden here under the same condition
  // that keeps its key out of champs.
  devisMontant->setVisible(f.droits.montants);
  devisMontant->definirTexte(f.saisie.devisMontant);
  // Both rights are needed: the advised price comes from the costs, and its button writes into the
  // amount field. A missing price hides the row as well.
  const bool avecConseil = f.droits.couts && f.droits.montants && conseil;
  ligneConseil->setVisible(avecConseil);
  if (avecConseil) {
    const QString texte = QStringLiteral("Prix conseillé : ") + Format::montant(conseil);
    // Setting a label's text can trigger a new layout, so it is done only if the text really
    // changed.
    if (texteConseil->text() != texte)
      texteConseil->setText(texte);
  }
}

// --- people ---

QWidget* EcranFormulaireTravail::Etat::construireAffectations(QWidget* parent)
{
  sectionAffectations = new Section(QStringLiteral("affectations"), parent);
  sectionAffectations->setObjectName(QStringLiteral("sectionAffectations"));
  // The three fields differ only in the member of Saisie they write, passed as a pointer to
  // member. The inner lambda copies that pointer, because the helper's parameter is gone by the
  // time a choice is made.
  auto choix = [&](const QString& libelle, const QString& nom, std::optional<qint64> Saisie::*champ) {
    auto* c = new ChampChoix(libelle, false, sectionAffectations);
    c->setObjectName(nom);
    QObject::connect(c, &ChampChoix::choisi, ecran, [this, champ](const QVariant& v) {
      f.saisie.*champ = idDe(v);
      actualiser();
    });
    sectionAffectations->ajouter(c);
    return c;
  };
  commercial = choix(QStringLiteral("Commercial"), QStringLiteral("commercial"), &Saisie::commercial);
  infographiste =
      choix(QStringLiteral("Infographiste"), QStringLiteral("infographiste"), &Saisie::infographiste);
  responsable = choix(QStringLiteral("Responsable de l’impression"), QStringLiteral("responsable"),
                      &Saisie::responsable);
  return sectionAffectations;
}

void EcranFormulaireTravail::Etat::actualiserAffectations()
{
  // Lists the people who hold the role, plus the one now assigned even if that person's role has
  // changed; otherwise the current choice would vanish from its own list. The first entry carries
  // an empty value and serves to clear the assignment.
  auto remplir = [this](ChampChoix* c, bool visible, const QString& role, std::optional<qint64> courant) {
    c->setVisible(visible);
    if (!visible)
      return;
    ChampChoix::Entrees entrees;
    entrees.emplace_back(QVariant(), QStringLiteral("— à définir —"));
    for (const Personne& p : refs->equipe)
      if (p.role == role || (courant && p.id == *courant))
        entrees.emplace_back(QVariant(static_cast<qlonglong>(p.id)), p.nom);
    c->definirEntrees(entrees, valeurId(courant));
  };
  // Each field follows the right under which champs sends its key: commercial with demande,
  // infographiste with brief, responsable with production.
  remplir(commercial, f.droits.demande, QStringLiteral("commercial"), f.saisie.commercial);
  remplir(infographiste, f.droits.brief, QStringLiteral("infographiste"), f.saisie.infographiste);
  remplir(responsable, f.droits.production, QStringLiteral("production"), f.saisie.responsable);
}

// --- installation ---

QWidget* EcranFormulaireTravail::Etat::construirePose(QWidget* parent)
{
  sectionPose = new Section(QStringLiteral("pose"), parent);
  sectionPose->setObjectName(QStringLiteral("sectionPose"));
  pose = new LigneInterrupteur(QStringLiteral("Pose à prévoir chez le client"), {}, sectionPose);
  pose->setObjectName(QStringLiteral("pose"));
  QObject::connect(pose, &LigneInterrupteur::bascule, ecran, [this](bool v) {
    f.saisie.pose = v;
    actualiser();
  });
  sectionPose->ajouter(pose);

  // Everything that depends on the installation is in one container, so the switch hides or shows
  // it in a single step.
  detailsPose = new QWidget(sectionPose);
  detailsPose->setObjectName(QStringLiteral("detailsPose"));
  auto* colonne = new QVBoxLayout(detailsPose);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(10);
  OptionsDecoration lieu;
  lieu.exemple = QStringLiteral("Adresse du chantier");
  lieuPose = _champ(QStringLiteral("Lieu"), detailsPose, QStringLiteral("lieuPose"), lieu);
  lieuPose->definirTexte(f.saisie.lieuPose);
  // The place, the vehicle and the instructions are stored without a refresh; verifier has no rule
  // about them.
  QObject::connect(lieuPose, &ChampTexte::texteModifie, ecran,
                   [this](const QString& t) { f.saisie.lieuPose = t; });
  colonne->addWidget(lieuPose);
  datePose =
      new ChampDate(QStringLiteral("Date et heure"), f.saisie.datePose, true, true, false, detailsPose);
  datePose->setObjectName(QStringLiteral("datePose"));
  QObject::connect(datePose, &ChampDate::change, ecran, [this](std::optional<QDateTime> v) {
    f.saisie.datePose = v;
    actualiser();
  });
  colonne->addWidget(datePose);
  colonne->addWidget(_legende(QStringLiteral("Photos du justificatif de pose"), detailsPose));
  std::vector<std::pair<QString, QString>> modes = {
      {QStringLiteral("avant_apres"), QStringLiteral("Avant et après")},
      {QStringLiteral("pose"), QStringLiteral("Photos de pose uniquement")}};
  photos = new BoutonsChoix<QString>(
      modes, {f.saisie.photosRapport},
      [this](const QString& m) {
        f.saisie.photosRapport = m;
        actualiser();
      },
      true, detailsPose);
  photos->setObjectName(QStringLiteral("photosRapport"));
  colonne->addWidget(photos);
  colonne->addWidget(_legende(QStringLiteral("Poseurs"), detailsPose));
  // An empty layout that holds the place of the installers' buttons, which are replaced whenever
  // their labels change. The alert and the voice message below have similar slots, so a rebuilt
  // part returns to the same position.
  emplacementPoseurs = new QVBoxLayout;
  emplacementPoseurs->setContentsMargins(0, 0, 0, 0);
  colonne->addLayout(emplacementPoseurs);
  emplacementAlerte = new QVBoxLayout;
  emplacementAlerte->setContentsMargins(0, 0, 0, 0);
  colonne->addLayout(emplacementAlerte);
  OptionsDecoration v;
  v.exemple = QStringLiteral("Marque, modèle, immatriculation");
  vehicule = _champ(QStringLiteral("Véhicule (si habillage)"), detailsPose, QStringLiteral("vehicule"), v);
  vehicule->definirTexte(f.saisie.vehicule);
  QObject::connect(vehicule, &ChampTexte::texteModifie, ecran,
                   [this](const QString& t) { f.saisie.vehicule = t; });
  colonne->addWidget(vehicule);
  OptionsDecoration zone;
  zone.alignerEnHaut = true;
  zone.exemple = QStringLiteral("Accès, fixation, matériel, contact sur place…");
  instructionsPose = _champ(QStringLiteral("Instructions de pose"), detailsPose,
                            QStringLiteral("instructionsPose"), zone, 2);
  mettreMajuscules(instructionsPose, Majuscules::phrases);
  instructionsPose->definirTexte(f.saisie.instructionsPose);
  QObject::connect(instructionsPose, &ChampTexte::texteModifie, ecran,
                   [this](const QString& t) { f.saisie.instructionsPose = t; });
  colonne->addWidget(instructionsPose);
  emplacementVocal = new QVBoxLayout;
  emplacementVocal->setContentsMargins(0, 0, 0, 0);
  colonne->addLayout(emplacementVocal);
  sectionPose->ajouter(detailsPose);
  return sectionPose;
}

void EcranFormulaireTravail::Etat::actualiserPose()
{
  pose->definirEtat(f.saisie.pose);
  detailsPose->setVisible(f.saisie.pose);
  // With installation off, the hidden fields keep what they held and no leave check is started.
  // The typed values also stay in the state, so switching back on brings them back, although
  // champs sends them blank meanwhile.
  if (!f.saisie.pose)
    return;
  lieuPose->definirTexte(f.saisie.lieuPose);
  if (datePose->valeur() != f.saisie.datePose)
    datePose->definirValeur(f.saisie.datePose);
  photos->definirChoisis({f.saisie.photosRapport});

  // The last leave of each person is the one shown.
  auto conge = [this](qint64 personne) -> const Conge* {
    const Conge* trouve = nullptr;
    for (const Conge& c : congesPoseurs)
      if (c.personne && c.personne->id == personne)
        trouve = &c;
    return trouve;
  };
  std::vector<std::pair<qint64, QString>> options;
  QStringList libelles;
  // Offers those with the role poseur, and also anyone already chosen, so that a person whose role
  // has changed can still be seen and unticked.
  for (const Personne& p : refs->equipe) {
    if (p.role != u"poseur" && !f.saisie.poseurs.contains(p.id))
      continue;
    QString libelle = p.nom;
    if (const Conge* c = conge(p.id))
      libelle += QStringLiteral(" · ") +
                 (c->enAttente() ? QStringLiteral("congé demandé") : QStringLiteral("en congé"));
    options.emplace_back(p.id, libelle);
    // The id is part of the key because two people can have the same name: "4=Name" and "9=Name"
    // must not pass for the same button.
    libelles << QString::number(p.id) + u'=' + libelle;
  }
  // The buttons are rebuilt when a person, a label or the order changed, for instance when a leave
  // comes to light. In other cases the same buttons stay and only the ticks are updated below.
  if (!poseurs || libelles != libellesPoseurs) {
    if (poseurs) {
      // The refresh may come from a click on one of these buttons, so the old widget is hidden and
      // deleted later. Its object name is cleared at once, so that a search by name finds only the
      // new widget.
      poseurs->hide();
      poseurs->setObjectName(QString());
      poseurs->deleteLater();
    }
    // Built with nothing ticked, as the selection is always set from the state afterwards. The
    // handler works as a switch: an id that is present is removed, an absent one is appended.
    poseurs = new BoutonsChoix<qint64>(
        options, {},
        [this](const qint64& id) {
          if (f.saisie.poseurs.contains(id))
            f.saisie.poseurs.removeAll(id);
          else
            f.saisie.poseurs.append(id);
          actualiser();
        },
        true, detailsPose);
    poseurs->setObjectName(QStringLiteral("poseurs"));
    emplacementPoseurs->addWidget(poseurs);
    poseurs->show();
    libellesPoseurs = libelles;
  }
  poseurs->definirChoisis(std::vector<qint64>(f.saisie.poseurs.begin(), f.saisie.poseurs.end()));

  // Collects the leaves of the chosen installers only. The key is made of the leave ids, such as
  // "7,12", in the order the people were chosen; an empty key stands for no alert, and an
  // unchanged key leaves the alert on screen as it is.
  QList<Conge> enConge;
  QStringList cle;
  for (qint64 id : f.saisie.poseurs)
    if (const Conge* c = conge(id)) {
      enConge << *c;
      cle << QString::number(c->id);
    }
  const QString nouvelleCle = cle.join(u',');
  if (nouvelleCle != cleAlerte) {
    if (alerte) {
      alerte->hide();
      alerte->setObjectName(QString());
      alerte->deleteLater();
    }
    alerte = nullptr;
    if (!enConge.isEmpty()) {
      auto* bloc = new AlertePoseursEnConge(enConge, detailsPose);
      alerte = bloc;
      emplacementAlerte->addWidget(bloc);
      bloc->show();
    }
    cleAlerte = nouvelleCle;
  }
  vehicule->definirTexte(f.saisie.vehicule);
  instructionsPose->definirTexte(f.saisie.instructionsPose);
  actualiserVocal();

  // One leave check per installation moment, after the frame.
  if (jourVerifie != f.saisie.datePose && !verificationPrevue) {
    verificationPrevue = true;
    apresImage([this] {
      verificationPrevue = false;
      if (f.saisie.pose && jourVerifie != f.saisie.datePose)
        verifierCongesPose();
    });
  }
}

QCoro::Task<void> EcranFormulaireTravail::Etat::verifierCongesPose()
{
  const std::optional<QDateTime> moment = f.saisie.datePose;
  // Noted before the request goes out, so that refreshes during the wait do not ask again for the
  // same moment.
  jourVerifie = moment;
  // Without a date there is nothing to ask the server: the leaves found for an earlier date are
  // forgotten, and the refresh takes their labels and the alert away.
  if (!moment) {
    congesPoseurs.clear();
    actualiser();
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<EcranFormulaireTravail> garde(ecran);
  // Requests for leave still pending are asked for only on behalf of a user who may approve leave.
  const bool enAttente = peut(QStringLiteral("approuver_conges"));
  const QDate jour = moment->date();
  QList<Conge> reponse;
  try {
    reponse = co_await tenzal->absences(enAttente, jour, jour);
  } catch (...) {
    // A failed check is treated as an empty answer, with no message: the leave warning is an aid
    // and does not hold up the form.
    reponse.clear();
  }
  // An answer for a date that has since been replaced is thrown away; the refresh that came with
  // the new date arranges its own check.
  if (!garde || f.saisie.datePose != moment)
    co_return;
  QList<Conge> couvrants;
  // The server was asked about a whole day, while an installation has an hour, so each leave is
  // tested again against the exact moment.
  for (const Conge& c : reponse)
    if (c.couvre(*moment))
      couvrants << c;
  congesPoseurs = couvrants;
  actualiser();
}

// Points into the job itself, so the result is valid only as long as o and its message are left in
// place; it is fetched again at each refresh. A message marked for removal counts as absent,
// although it stays on the server until the form is saved.
const MessageVocal* EcranFormulaireTravail::Etat::vocalExistant() const
{
  if (f.vocalSupprime || !o || !o->instructions_pose_vocal)
    return nullptr;
  return &*o->instructions_pose_vocal;
}

void EcranFormulaireTravail::Etat::actualiserVocal()
{
  // The recording made here stands in place of the saved message.
  const MessageVocal* existant = vocalExistant();
  // Identifies what is to be played: the prefix separates a local recording from a saved message,
  // and the rest tells one recording or address from another. It stays empty when there is
  // neither.
  QString cle;
  if (f.vocal)
    cle = QStringLiteral("enregistrement:") + f.vocal->nomFichier;
  else if (existant)
    cle = QStringLiteral("message:") + existant->url;
  const QString libelle = cle.isEmpty() ? QStringLiteral("Enregistrer un message vocal")
                                        : QStringLiteral("Réenregistrer le message vocal");
  // The recorder is created once and kept through later refreshes; only its label changes. It is
  // added to the slot before any player.
  if (!enregistreur) {
    // The new recording replaces the one before it. vocalSupprime is left as it is, which makes no
    // difference to the save, as enregistrerVocal looks for a recording first.
    enregistreur = new EnregistreurVocal(
        [this](const VocalEnregistre& v) {
          f.vocal = v;
          actualiser();
        },
        libelle, detailsPose);
    enregistreur->setObjectName(QStringLiteral("enregistreurVocal"));
    emplacementVocal->addWidget(enregistreur);
    enregistreur->show();
  }
  enregistreur->definirLibelle(libelle);
  // An unchanged key means that the player on screen is already the right one. Rebuilding it at
  // each refresh would cut off a message being listened to.
  if (cle == cleVocal)
    return;
  cleVocal = cle;
  if (vocal) {
    vocal->hide();
    vocal->setObjectName(QString());
    // The names of the inner widgets are cleared too, since the old row exists until the event
    // loop deletes it, and its delete button would otherwise still be found under the same name as
    // the new one.
    for (QWidget* w : vocal->findChildren<QWidget*>())
      w->setObjectName(QString());
    vocal->deleteLater();
    vocal = nullptr;
  }
  if (cle.isEmpty())
    return;
  auto* ligne = new QWidget(detailsPose);
  ligne->setObjectName(QStringLiteral("messageVocal"));
  auto* rangee = new QHBoxLayout(ligne);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(8);
  // The saved message can be dereferenced here: the key is not empty, so if there is no recording
  // there must be a saved message.
  LecteurVocal* lecteur =
      f.vocal ? LecteurVocal::enregistrement(*f.vocal, ligne) : LecteurVocal::message(*existant, ligne);
  rangee->addWidget(lecteur, 1);
  auto* supprimer = new QToolButton(ligne);
  supprimer->setObjectName(QStringLiteral("supprimerVocal"));
  definirRole(supprimer, Role::icone);
  supprimer->setIcon(qicone(Icone::Fermer, QColor::fromRgba(couleurs::erreur), 22));
  supprimer->setToolTip(QStringLiteral("Supprimer le message vocal"));
  supprimer->setAccessibleName(QStringLiteral("Supprimer le message vocal"));
  supprimer->setCursor(Qt::PointingHandCursor);
  supprimer->setFixedSize(40, 40);
  // Drops the recording and also marks the saved message for removal, so the old message does not
  // reappear when its replacement is deleted. Nothing is sent to the server until the form is
  // saved.
  QObject::connect(supprimer, &QToolButton::clicked, ecran, [this] {
    f.vocal.reset();
    f.vocalSupprime = true;
    actualiser();
  });
  rangee->addWidget(supprimer);
  // Position 0 puts the player above the recorder, which already occupies the slot.
  emplacementVocal->insertWidget(0, ligne);
  ligne->show();
  vocal = ligne;
}

// --- print brief ---

QWidget* EcranFormulaireTravail::Etat::construireBrief(QWidget* parent)
{
  sectionBrief = new Section(QStringLiteral("brief d'impression"), parent);
  sectionBrief->setObjectName(QStringLiteral("sectionBrief"));
  OptionsDecoration chemin;
  // Backslashes are doubled in the source, so the example is displayed as a network path that
  // begins with two of them.
  chemin.exemple = QStringLiteral("Ex. : \\\\SERVEUR\\Clients\\Nom du client\\Définitifs");
  emplacement = _champ(QStringLiteral("Emplacement des fichiers définitifs"), sectionBrief,
                       QStringLiteral("emplacement"), chemin);
  emplacement->definirTexte(f.saisie.emplacement);
  // Stored without a refresh. For an element added at printing, verifier refuses the form as long
  // as this field is blank, so its value must reach the state at each key press.
  QObject::connect(emplacement, &ChampTexte::texteModifie, ecran,
                   [this](const QString& t) { f.saisie.emplacement = t; });
  sectionBrief->ajouter(emplacement);
  OptionsDecoration zone;
  zone.alignerEnHaut = true;
  zone.exemple = QStringLiteral("Mode, profil couleur, passes, sens de la bobine…");
  // A text area that shows three lines when empty and grows to six at most, as set by _champ.
  instructions = _champ(QStringLiteral("Instructions d’impression"), sectionBrief,
                        QStringLiteral("instructions"), zone, 3);
  mettreMajuscules(instructions, Majuscules::phrases);
  instructions->definirTexte(f.saisie.instructions);
  QObject::connect(instructions, &ChampTexte::texteModifie, ecran,
                   [this](const QString& t) { f.saisie.instructions = t; });
  sectionBrief->ajouter(instructions);
  return sectionBrief;
}

// Reached only for a saved job and a user with the brief right; in other cases the section is
// hidden and its fields keep their earlier texts.
void EcranFormulaireTravail::Etat::actualiserBrief()
{
  emplacement->definirTexte(f.saisie.emplacement);
  instructions->definirTexte(f.saisie.instructions);
}
