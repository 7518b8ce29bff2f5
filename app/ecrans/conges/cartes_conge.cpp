/*
 * Shows leaves as cards and runs the actions on them: editing and cancelling from CarteConge,
 * approving and refusing from CarteCongeAApprouver, whose compact form only opens the leave
 * screen. Each action is a coroutine given its own copies of the leave and of the callback, plus a
 * QPointer to an anchor widget above the card, so that it can go on when a reload destroys the
 * card. It asks through a form or the reason dialog, sends the request, shows a message and last
 * awaits `apres`; an abandoned dialog or a failed request ends it before `apres`.
 */
#include "ecrans/conges/cartes_conge.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/conges/conges.h"
#include "ecrans/conges/formulaire_conge.h"
#include "ecrans/conges/travaux_concernes.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using conges::_majuscule;

namespace {

// Plain text, so that a reason typed with "<b>" shows as typed and is not read as markup. The
// object name also matters to `_textes`, which skips labels without one.
TexteMultiligne* _texte(QWidget* parent, const QString& texte, const QString& nom, const QString& style = {})
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(nom);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  return l;
}

QString _couleur(QRgb c)
{
  return QStringLiteral("color: %1;").arg(theme::hex(c));
}

// A missing label and an empty one both fall back to "Congé".
QString _type(const Conge& c)
{
  return c.type_libelle && !c.type_libelle->isEmpty() ? *c.type_libelle : QStringLiteral("Congé");
}

QString _nom(const std::optional<Personne>& p)
{
  return p ? p->nom : QString();
}

QString _guillemets(const QString& texte)
{
  return QStringLiteral("« ") + texte + QStringLiteral(" »");
}

// Nothing without a session or a signed-in user, so callers compare optionals and not bare ids.
std::optional<qint64> _moi()
{
  const Session* s = services().session;
  if (s && s->moi())
    return s->moi()->id;
  return std::nullopt;
}

// Leaves out empty, unnamed and hidden labels, the icon's for instance. Visibility is taken
// relative to `racine`, so the texts are also found before the card itself is on screen.
QStringList _textes(const QWidget* racine)
{
  QStringList r;
  for (const QLabel* l : racine->findChildren<QLabel*>())
    if (!l->text().isEmpty() && !l->objectName().isEmpty() && l->isVisibleTo(racine))
      r << l->text();
  return r;
}

// The bordered white box of both cards.
void _cadre(QFrame* f, QRgb bordure)
{
  // The style names the frame by its object name, which must therefore be set before this call.
  // Without that selector the border would also apply to the labels inside, since a QLabel is a
  // QFrame.
  f->setAttribute(Qt::WA_StyledBackground, true);
  f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                       .arg(f->objectName(), theme::hex(bordure)));
  // The Maximum policy keeps a card from growing beyond its content when the list has height to
  // spare.
  f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

} // namespace

// A status other than these three, "annule" included, shows the label that came with the leave, in
// lower case. The object name is the same whichever widget is made.
QWidget* etiquetteStatutConge(const Conge& conge, QWidget* parent)
{
  QWidget* w = nullptr;
  if (conge.statut == QLatin1String("en_attente"))
    w = new Etiquette(QStringLiteral("en attente"), TonEtiquette::alerte, parent);
  else if (conge.statut == QLatin1String("approuve"))
    w = new Etiquette(QStringLiteral("approuvé"), TonEtiquette::succes, parent);
  else if (conge.statut == QLatin1String("refuse"))
    w = new Etiquette(QStringLiteral("refusé"), TonEtiquette::danger, parent);
  else
    w = new Pastille(conge.statut_libelle.toLower(), parent);
  w->setObjectName(QStringLiteral("statutConge"));
  return w;
}

// In French the plural starts above 1: 0.5 and 1 take "jour", 1.5 takes "jours". The absolute
// value serves negative balances: -2 takes "jours".
QString joursConge(double jours)
{
  return Format::nombre(jours) + (std::abs(jours) > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

// Finds the widget that the dialogs and messages of an action hang on: the nearest one, starting
// with `depuis` itself, whose "ancreConges" property is true, or else the window. A card must not
// serve as its own anchor when a reload can replace it. Null gives null.
QWidget* ancreConges(QWidget* depuis)
{
  for (QWidget* w = depuis; w; w = w->parentWidget())
    if (w->property("ancreConges").toBool())
      return w;
  return depuis ? depuis->window() : nullptr;
}

// --- reason dialog ---

namespace {

// The content of the reason dialog: a form with a single text field. It closes with the trimmed
// text, and refuses to close on an empty one when the reason is mandatory.
class _Motif : public QWidget {
public:
  _Motif(const QString& titre, const QString& sousTitre, const QString& libelle, bool obligatoire,
         const QString& soumission, const QString& texte, QWidget* parent)
      : QWidget(parent), obligatoire_(obligatoire)
  {
    setObjectName(QStringLiteral("dialogueMotif"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    OptionsFormulaire options;
    options.sousTitre = sousTitre;
    options.legende = obligatoire;
    options.libelleSoumission = soumission;
    formulaire_ = new Formulaire(titre, options, this);
    colonne->addWidget(formulaire_);
    OptionsDecoration deco;
    deco.alignerEnHaut = true;
    deco.obligatoire = obligatoire;
    champ_ = new ChampTexte(decorationChamp(libelle, deco), formulaire_, true);
    champ_->setObjectName(QStringLiteral("motif"));
    // Between two and four lines of text, plus 18 pixels: with a line spacing of 20, from 58 to 98
    // pixels.
    const int ligne = champ_->zone()->fontMetrics().lineSpacing();
    champ_->zone()->setMinimumHeight(2 * ligne + 18);
    champ_->zone()->setMaximumHeight(4 * ligne + 18);
    if (!texte.isEmpty())
      champ_->definirTexte(texte);
    formulaire_->ajouterChamp(champ_);
    // Focus given to the dialog lands in the text area, so the user can type at once.
    setFocusProxy(champ_->zone());
    connect(formulaire_, &Formulaire::soumettre, this, [this] {
      // Trimmed before the test, so a reason made of spaces counts as empty.
      const QString texte = champ_->texte().trimmed();
      if (obligatoire_ && texte.isEmpty()) {
        afficherMessage(this, QStringLiteral("Le motif est obligatoire."), true);
        champ_->zone()->setFocus();
        return;
      }
      // An optional reason left blank closes with an empty string, which is still an answer,
      // unlike leaving the dialog.
      fermerFormulaire(this, texte);
    });
  }
  // The form fills the dialog without margins, so its height for a given width and its size hint
  // are those of the dialog.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override { return formulaire_->heightForWidth(largeur); }
  QSize sizeHint() const override { return formulaire_->sizeHint(); }

private:
  bool obligatoire_;
  Formulaire* formulaire_;
  ChampTexte* champ_;
};

} // namespace

// Answers nothing when the dialog is left, and an empty string when it is submitted without an
// optional reason. Callers must test the optional and not whether the text is empty.
QCoro::Task<std::optional<QString>> demanderMotif(QWidget* contexte, QString soumission, QString libelle,
                                                  bool obligatoire, QString sousTitre, QString titre,
                                                  QString texte)
{
  // Held in a named variable, so that it lasts for the whole wait, with its own copies of the
  // texts.
  const std::function<QWidget*(QWidget*)> constructeur = [=](QWidget* parent) -> QWidget* {
    return new _Motif(titre, sousTitre, libelle, obligatoire, soumission, texte, parent);
  };
  co_return co_await afficherFormulaire<QString>(contexte, constructeur);
}

// --- CarteConge ---

QString CarteConge::ligneDecision(const Conge& c)
{
  // An approval gets no line when nobody is recorded as deciding, or when the person decided on
  // their own leave. A refusal or a cancellation keeps its line without a name.
  if (c.statut == QLatin1String("approuve")) {
    if (!c.decide_par || (c.personne && c.decide_par->id == c.personne->id))
      return {};
    return QStringLiteral("Approuvé par ") + c.decide_par->nom;
  }
  if (c.statut == QLatin1String("refuse"))
    return QStringLiteral("Refusé") +
           (c.decide_par ? QStringLiteral(" par ") + c.decide_par->nom : QString());
  if (c.statut == QLatin1String("annule"))
    return QStringLiteral("Annulé") +
           (c.annule_par ? QStringLiteral(" par ") + c.annule_par->nom : QString());
  return {};
}

// A cancelled leave shows the reason for the cancellation, even if a reply had been given earlier.
// An empty note gives an empty string, for which the card adds no line.
QString CarteConge::ligneNote(const Conge& c)
{
  const QString note = c.statut == QLatin1String("annule") ? c.motif_annulation : c.reponse;
  return note.isEmpty() ? QString() : _guillemets(note);
}

QString CarteConge::ligneModification(const Conge& c)
{
  if (c.modifications.isEmpty())
    return {};
  // Only the last change of the list is shown. Without a date, just the "le" part is left out.
  const ModificationConge& m = c.modifications.last();
  QString t = QStringLiteral("Modifié");
  if (m.le)
    t += QStringLiteral(" le ") + Format::dateCourte(*m.le);
  return t + QStringLiteral(" par ") + m.par + QStringLiteral(" · avant : ") + m.avant;
}

CarteConge::CarteConge(const Conge& conge, ApresChangementConge apres, QWidget* parent)
    : QFrame(parent), conge_(conge), apres_(std::move(apres))
{
  // Set before `_cadre`, which builds its style from this name.
  setObjectName(QStringLiteral("carteConge_%1").arg(conge.id));
  _cadre(this, couleurs::bordure);
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(14, 12, 10, 12);
  rangee->setSpacing(8);
  auto* colonne = new QVBoxLayout;
  colonne->setSpacing(4);
  auto* tete = new QWidget(this);
  auto* flux = new DispositionFlux(tete, 8, 4);
  auto* type = new QLabel(_type(conge), tete);
  type->setObjectName(QStringLiteral("typeConge"));
  type->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 500;"));
  flux->addWidget(type);
  flux->addWidget(etiquetteStatutConge(conge, tete));
  colonne->addWidget(tete);
  colonne->addWidget(_texte(this, _majuscule(conge.periode) + QStringLiteral(" · ") + joursConge(conge.jours),
                            QStringLiteral("periodeConge"), _couleur(couleurs::texteSecondaire)));
  if (!conge.motif.isEmpty())
    colonne->addWidget(_texte(this, _guillemets(conge.motif), QStringLiteral("motifConge")));
  if (const QString d = ligneDecision(conge); !d.isEmpty())
    colonne->addWidget(_texte(this, d, QStringLiteral("decisionConge"), _couleur(couleurs::texteSecondaire)));
  if (const QString n = ligneNote(conge); !n.isEmpty())
    colonne->addWidget(_texte(this, n, QStringLiteral("noteConge")));
  if (const QString m = ligneModification(conge); !m.isEmpty())
    colonne->addWidget(_texte(this, m, QStringLiteral("modificationConge"),
                              _couleur(couleurs::texteSecondaire) + QStringLiteral(" font-size: 12px;")));
  rangee->addLayout(colonne, 1);
  // The leave's own flags decide which buttons exist; with neither, the card has no column of
  // actions.
  if (conge.peut_modifier || conge.peut_annuler) {
    auto* actions = new QVBoxLayout;
    actions->setSpacing(2);
    if (conge.peut_modifier) {
      modifier_ = new QPushButton(QStringLiteral("Modifier"), this);
      modifier_->setObjectName(QStringLiteral("modifierConge"));
      definirRole(modifier_, Role::texte);
      modifier_->setCursor(Qt::PointingHandCursor);
      // The anchor is looked up at the click and not in the constructor, when the card may not yet
      // be in its final place.
      connect(modifier_, &QPushButton::clicked, this,
              [this] { static_cast<void>(_modifier(ancreConges(this), conge_, apres_)); });
      actions->addWidget(modifier_);
    }
    if (conge.peut_annuler) {
      annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
      annuler_->setObjectName(QStringLiteral("annulerConge"));
      definirRole(annuler_, Role::texte);
      annuler_->setCursor(Qt::PointingHandCursor);
      connect(annuler_, &QPushButton::clicked, this,
              [this] { static_cast<void>(_annuler(ancreConges(this), conge_, apres_)); });
      actions->addWidget(annuler_);
    }
    actions->addStretch(1);
    rangee->addLayout(actions);
  }
}

QStringList CarteConge::lignes() const
{
  return _textes(this);
}

// The parameters are taken by value because the coroutine outlives the click, and possibly the
// card that started it.
QCoro::Task<> CarteConge::_modifier(QPointer<QWidget> ancre, Conge conge, ApresChangementConge apres)
{
  if (!ancre)
    co_return;
  const std::function<QWidget*(QWidget*)> constructeur = [conge](QWidget* parent) -> QWidget* {
    return new FormulaireConge(std::nullopt, conge, parent);
  };
  const std::optional<Conge> modifie = co_await afficherFormulaire<Conge>(ancre, constructeur);
  if (!modifie || !ancre)
    co_return;
  // `conge` is still the leave as it was before the form: approved then and pending now means that
  // the change has undone the approval, and the user is told so.
  afficherMessage(ancre, conge.approuve() && modifie->enAttente()
                             ? QStringLiteral("Congé modifié : la direction doit l’approuver de nouveau")
                             : QStringLiteral("Congé modifié"));
  // Awaited before the reload, so that the two do not overlap. The anchor is tested again
  // afterwards, as it may have gone during this wait too.
  co_await signalerTravauxConcernes(ancre, *modifie);
  if (ancre && apres)
    co_await apres();
}

// Asks for a reason, sends the cancellation, then reloads. Leaving the dialog cancels nothing.
QCoro::Task<> CarteConge::_annuler(QPointer<QWidget> ancre, Conge conge, ApresChangementConge apres)
{
  if (!ancre)
    co_return;
  const std::optional<qint64> moi = _moi();
  const std::optional<qint64> personne =
      conge.personne ? std::optional<qint64>(conge.personne->id) : std::nullopt;
  // The reason is mandatory when cancelling someone else's leave: for person 7, user 7 may leave
  // it blank and user 3 may not. A leave without a person counts as someone else's for any
  // signed-in user.
  const bool autre = personne != moi;
  const QString sousTitre = _type(conge) + u' ' + conge.periode;
  const std::optional<QString> texte = co_await demanderMotif(
      ancre, QStringLiteral("Annuler le congé"),
      autre ? QStringLiteral("Motif (transmis à la personne)") : QStringLiteral("Motif (facultatif)"), autre,
      sousTitre, QStringLiteral("Annuler ce congé ?"));
  // Tests the optional only: an empty reason goes on to the request.
  if (!texte || !ancre)
    co_return;
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  try {
    static_cast<void>(co_await tenzal->annulerConge(conge.id, *texte));
  } catch (...) {
    // The error is shown inside the handler, where `current_exception` still gives the failure of
    // the request.
    if (ancre)
      afficherErreur(ancre, std::current_exception());
    co_return;
  }
  // By now the cancellation has gone through; without the anchor only the message and the reload
  // are dropped.
  if (!ancre)
    co_return;
  afficherMessage(ancre, QStringLiteral("Congé annulé"));
  if (apres)
    co_await apres();
}

// --- CarteCongeAApprouver ---

QString CarteCongeAApprouver::ligneSolde(const QString& annee, const std::optional<double>& jours)
{
  // A missing value is not zero: it says that the year's entitlement is not set, whereas zero days
  // gives the ordinary balance line.
  if (!jours)
    return QStringLiteral("droit ") + annee + QStringLiteral(" pas encore réglé");
  return QStringLiteral("solde ") + annee + QStringLiteral(" après ce congé : ") + joursConge(*jours);
}

QString CarteCongeAApprouver::ligneCollegue(const Conge& c)
{
  return QStringLiteral("Aussi en congé") +
         (c.enAttente() ? QStringLiteral(" (demande en attente)") : QString()) + QStringLiteral(" : ") +
         _nom(c.personne) + QStringLiteral(", ") + c.periode;
}

// Builds the common top part, then stops there for a compact card, which is itself the click
// target; the full card goes on with the balances, the absent colleagues, the affected works and
// the two buttons.
CarteCongeAApprouver::CarteCongeAApprouver(const Conge& conge, ApresChangementConge apres, bool compact,
                                           QWidget* parent)
    : QFrame(parent), conge_(conge), apres_(std::move(apres)), compact_(compact)
{
  setObjectName(QStringLiteral("carteCongeAApprouver_%1").arg(conge.id));
  _cadre(this, couleurs::primaire);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(14, 12, 14, 12);
  colonne->setSpacing(4);
  auto* tete = new QHBoxLayout;
  tete->setSpacing(8);
  auto* icone = new QLabel(this);
  icone->setPixmap(
      pixmapIcone(Icone::Parasol, QColor::fromRgba(couleurs::primaire), 20, devicePixelRatioF()));
  icone->setFixedSize(20, 20);
  tete->addWidget(icone, 0, Qt::AlignTop);
  tete->addWidget(_texte(this, QStringLiteral("Congé à approuver · ") + _nom(conge.personne),
                         QStringLiteral("titreCongeAApprouver"),
                         QStringLiteral("font-size: 17px; font-weight: 500;")),
                  1);
  colonne->addLayout(tete);
  colonne->addWidget(_texte(this,
                            _type(conge) + QStringLiteral(" · ") + conge.periode + QStringLiteral(" · ") +
                                joursConge(conge.jours),
                            QStringLiteral("periodeConge"), _couleur(couleurs::texteSecondaire)));
  if (!conge.motif.isEmpty())
    colonne->addWidget(_texte(this, _guillemets(conge.motif), QStringLiteral("motifConge")));
  // The focus policy lets the keyboard reach the card and `keyPressEvent` open it. The two buttons
  // are not made in this form, hence the pointer tests in `_definirOccupe`.
  if (compact) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Congé à approuver · ") + _nom(conge.personne));
    return;
  }
  // Numbers the object names from 0, as in "soldeApres_0" and "soldeApres_1"; it restarts for the
  // colleagues.
  int i = 0;
  for (const auto& [annee, jours] : conge.solde_apres.entrees) {
    // Only a known balance below zero turns to the error colour: -2 does, while 0 and a missing
    // value do not.
    const bool negatif = jours && *jours < 0;
    colonne->addWidget(_texte(this, ligneSolde(annee, jours), QStringLiteral("soldeApres_%1").arg(i++),
                              _couleur(negatif ? couleurs::erreur : couleurs::texteSecondaire)));
  }
  i = 0;
  for (const Conge& c : conge.collegues_absents)
    colonne->addWidget(_texte(this, ligneCollegue(c), QStringLiteral("collegueAbsent_%1").arg(i++),
                              _couleur(couleurs::alerte)));
  if (!conge.travaux_concernes.isEmpty()) {
    colonne->addWidget(_texte(this, QStringLiteral("Pendant ce congé :"), QStringLiteral("pendantConge"),
                              _couleur(couleurs::alerte)));
    for (const TravailConcerne& t : conge.travaux_concernes)
      colonne->addWidget(new LigneTravailConcerne(t, nullptr, this));
  }
  colonne->addSpacing(6);
  auto* boutons = new QHBoxLayout;
  boutons->setSpacing(10);
  refuser_ = new QPushButton(QStringLiteral("Refuser"), this);
  refuser_->setObjectName(QStringLiteral("refuserConge"));
  refuser_->setCursor(Qt::PointingHandCursor);
  approuver_ = new QPushButton(QStringLiteral("Approuver"), this);
  approuver_->setObjectName(QStringLiteral("approuverConge"));
  definirRole(approuver_, Role::plein);
  approuver_->setCursor(Qt::PointingHandCursor);
  boutons->addWidget(refuser_, 1);
  boutons->addWidget(approuver_, 1);
  colonne->addLayout(boutons);
  // The card is passed apart from the anchor: it serves only to disable its buttons, while the
  // anchor carries the dialog and the messages.
  connect(refuser_, &QPushButton::clicked, this,
          [this] { static_cast<void>(_decider(this, ancreConges(this), conge_, apres_, false)); });
  connect(approuver_, &QPushButton::clicked, this,
          [this] { static_cast<void>(_decider(this, ancreConges(this), conge_, apres_, true)); });
}

// The work lines are added after all the labels, whatever their place on the card.
QStringList CarteCongeAApprouver::lignes() const
{
  QStringList r = _textes(this);
  for (const LigneTravailConcerne* l : findChildren<LigneTravailConcerne*>())
    r << l->text();
  return r;
}

// Keeps a second decision from starting on this card while the request of the first is running.
void CarteCongeAApprouver::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  if (refuser_)
    refuser_->setEnabled(!occupe);
  if (approuver_)
    approuver_->setEnabled(!occupe);
}

void CarteCongeAApprouver::mouseReleaseEvent(QMouseEvent* evenement)
{
  QFrame::mouseReleaseEvent(evenement);
  // The release must fall inside the card, so dragging out before letting go opens nothing. On a
  // full card only the buttons act.
  if (compact_ && evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
    static_cast<void>(_ouvrir(ancreConges(this), apres_));
}

// Gives a compact card the keys of a button. Other keys, and all keys on a full card, go to the
// base class.
void CarteCongeAApprouver::keyPressEvent(QKeyEvent* evenement)
{
  if (compact_ && (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter ||
                   evenement->key() == Qt::Key_Space)) {
    static_cast<void>(_ouvrir(ancreConges(this), apres_));
    return;
  }
  QFrame::keyPressEvent(evenement);
}

QCoro::Task<> CarteCongeAApprouver::_ouvrir(QPointer<QWidget> ancre, ApresChangementConge apres)
{
  if (!ancre)
    co_return;
  // The result is dropped on purpose: decisions may have been taken on that screen, so the reload
  // follows however it was closed.
  static_cast<void>(co_await ouvrirConges(ancre, OngletConges::aApprouver));
  if (ancre && apres)
    co_await apres();
}

// Runs one decision from the question to the reload. `carte` may become null at any wait without
// stopping it; losing `ancre` before the request ends the run, and losing it during the request
// drops only the message and the reload.
QCoro::Task<> CarteCongeAApprouver::_decider(QPointer<CarteCongeAApprouver> carte, QPointer<QWidget> ancre,
                                             Conge conge, ApresChangementConge apres, bool approuver)
{
  if (!ancre)
    co_return;
  const QString sousTitre =
      _nom(conge.personne) + QStringLiteral(" · ") + _type(conge) + u' ' + conge.periode;
  const QString soumission = approuver ? QStringLiteral("Approuver") : QStringLiteral("Refuser");
  const QString libelle =
      approuver ? QStringLiteral("Commentaire (facultatif)") : QStringLiteral("Motif du refus");
  const QString titre =
      approuver ? QStringLiteral("Approuver ce congé ?") : QStringLiteral("Refuser ce congé ?");
  // A reason whose sending failed is offered again, so that a retry does not retype it. The screen
  // keeps it: a reload may replace the card meanwhile.
  const QByteArray garde = QByteArrayLiteral("motifNonEnvoye_") + (approuver ? "approuver_" : "refuser_") +
                           QByteArray::number(conge.id);
  // The property name holds both the decision and the leave, as in "motifNonEnvoye_refuser_12", so
  // a refusal's text never comes up as an approval's comment. With nothing kept, the property
  // reads as an empty string and the field starts empty.
  const std::optional<QString> texte =
      co_await demanderMotif(ancre, soumission, libelle, !approuver, sousTitre, titre,
                             ancre->property(garde.constData()).toString());
  // The decision typed belongs to the screen: it is still sent when a reload replaced the card.
  if (!texte || !ancre)
    co_return;
  // Stored before the request is tried, so that each failing path below leaves the text in place
  // for the next attempt.
  ancre->setProperty(garde.constData(), *texte);
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  // The buttons are disabled only once the answer is in, for the length of the request.
  if (carte)
    carte->_definirOccupe(true);
  try {
    if (approuver)
      static_cast<void>(co_await tenzal->approuverConge(conge.id, *texte));
    else
      static_cast<void>(co_await tenzal->refuserConge(conge.id, *texte));
  } catch (...) {
    if (ancre)
      afficherErreur(ancre, std::current_exception());
    // The card stays after a failure, so its buttons must work again for a retry.
    if (carte)
      carte->_definirOccupe(false);
    co_return;
  }
  // Also released on success and before the reload, since the card may still be there afterwards.
  if (carte)
    carte->_definirOccupe(false);
  if (!ancre)
    co_return;
  // An invalid QVariant removes the dynamic property: once sent, the text must not come up again
  // for this leave.
  ancre->setProperty(garde.constData(), QVariant());
  afficherMessage(ancre, approuver ? QStringLiteral("Congé approuvé") : QStringLiteral("Congé refusé"));
  if (apres)
    co_await apres();
}
