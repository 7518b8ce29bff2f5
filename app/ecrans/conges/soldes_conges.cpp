/*
 * Shows paid-leave balances at three levels: a card with one person's figures for a year, a list
 * with one row per person, and a sheet opened from a row to change them. A row click starts a
 * coroutine that shows the sheet, waits for it to close, runs the caller's reload and, if asked,
 * goes on to a leave request for that person. The sheet fetches its balance, keeps it with the
 * last error, and rebuilds its body from those two whenever one changes. Its two small forms send
 * a value to the service and close with the balance that comes back, which the sheet takes over
 * without fetching again. Coroutines that outlive a click hold a QPointer and test it after each
 * wait before touching the widget.
 */
#include "ecrans/conges/soldes_conges.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the wrapping labels used below. The object name matters beyond styling: _textes skips
// labels whose name is empty.
TexteMultiligne* _texte(QWidget* parent, const QString& texte, const QString& nom, const QString& style = {})
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(nom);
  l->setWordWrap(true);
  // Names and correction reasons are typed by people, so they are shown literally; left to guess
  // the format, Qt could render a reason containing tags as rich text.
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  return l;
}

// The trailing semicolon is part of the contract: callers append further declarations directly, as
// in _secondaire() followed by " font-size: 12px;".
QString _secondaire()
{
  return QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire));
}

// The caption of the screens: 13 px, medium, spaced letters, secondary colour.
QLabel* _legende(const QString& texte, QWidget* parent, const QString& nom)
{
  auto* l = new QLabel(texte, parent);
  l->setObjectName(nom);
  styleTitreSection(l);
  return l;
}

// The one flag picks the object name, the icon and the spoken text together, so they cannot
// disagree. The button does nothing until the caller connects it.
QToolButton* _fleche(bool suivante, QWidget* parent, QRgb couleur = couleurs::primaire)
{
  auto* b = new QToolButton(parent);
  b->setObjectName(suivante ? QStringLiteral("anneeSuivante") : QStringLiteral("anneePrecedente"));
  definirRole(b, Role::icone);
  b->setIcon(qicone(suivante ? Icone::ChevronDroite : Icone::ChevronGauche, QColor::fromRgba(couleur), 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(36, 36);
  const QString texte = suivante ? QStringLiteral("Année suivante") : QStringLiteral("Année précédente");
  b->setToolTip(texte);
  b->setAccessibleName(texte);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Gives only the plus, to be put before a formatted number: 2 gets "+", while -3 and 0 get
// nothing. A negative value must therefore bring its own minus from the number formatter.
QString _signe(double v)
{
  return v > 0 ? QStringLiteral("+") : QString();
}

QString _nomPersonne(const std::optional<Personne>& p)
{
  return p ? p->nom : QString();
}

// A label and its value, aligned on their first line.
QWidget* _ligneSolde(const QString& libelle, const QString& valeur, QWidget* parent, const QString& nom)
{
  auto* w = new QWidget(parent);
  w->setObjectName(nom);
  auto* rangee = new QHBoxLayout(w);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(12);
  // Stretch 1 against 0 gives the label the spare width, so a long correction reason wraps while
  // the value keeps its natural width on the right.
  rangee->addWidget(_texte(w, libelle, QStringLiteral("libelleSolde"), _secondaire()), 1, Qt::AlignTop);
  auto* v = new QLabel(valeur, w);
  v->setObjectName(QStringLiteral("valeurSolde"));
  v->setStyleSheet(QStringLiteral("font-weight: 500;"));
  rangee->addWidget(v, 0, Qt::AlignTop);
  return w;
}

// Collects the visible texts under a widget. Visibility is asked relative to the root, so the
// answer is right even before the root itself is on screen; unnamed and empty labels are left out.
QStringList _textes(const QWidget* racine)
{
  QStringList r;
  for (const QLabel* l : racine->findChildren<QLabel*>())
    if (!l->text().isEmpty() && !l->objectName().isEmpty() && l->isVisibleTo(racine))
      r << l->text();
  return r;
}

} // namespace

// French plural by magnitude: only beyond 1 does the word take an s. So 1 and 0.5 give "restant",
// 1.5 gives "restants", and an overdrawn -2 also gives "restants".
QString texteRestant(double restant)
{
  return joursConge(restant) +
         (std::abs(restant) > 1 ? QStringLiteral(" restants") : QStringLiteral(" restant"));
}

// --- CarteSolde ---

CarteSolde::CarteSolde(const SoldeConges& s, std::function<void(int)> changerAnnee, QWidget* parent)
    : QFrame(parent)
{
  setObjectName(QStringLiteral("carteSolde"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule
  // would also draw the border around the labels inside the card.
  setStyleSheet(QStringLiteral("QFrame#carteSolde { background: white; border: 1px solid %1; }")
                    .arg(theme::hex(couleurs::bordure)));
  // Maximum makes the hinted height an upper limit, so a tall parent does not stretch the card.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 12, 12, 14);
  colonne->setSpacing(6);
  auto* tete = new QHBoxLayout;
  tete->addWidget(
      _legende(QStringLiteral("congé payé ") + QString::number(s.annee), this, QStringLiteral("titreSolde")),
      1);
  // An empty function means the year cannot be changed from here, and the arrows are not created.
  // The person's sheet uses the card that way.
  if (changerAnnee) {
    auto* precedente = _fleche(false, this);
    auto* suivante = _fleche(true, this);
    // The function is captured by value, since the constructor's parameter is gone by the time an
    // arrow is clicked.
    connect(precedente, &QToolButton::clicked, this, [changerAnnee] { changerAnnee(-1); });
    connect(suivante, &QToolButton::clicked, this, [changerAnnee] { changerAnnee(+1); });
    tete->addWidget(precedente);
    tete->addWidget(suivante);
  }
  colonne->addLayout(tete);
  // A remaining figure is worth showing once there is an entitlement or a non-zero correction.
  // With no entitlement and a correction of 3, the figure appears and the entitlement line reads
  // "non réglé"; with neither, the message in the other branch replaces both. SoldesConges::figure
  // applies the same condition.
  const bool regle = s.droit.has_value() || s.corrections != 0;
  if (regle) {
    auto* restant = new QLabel(texteRestant(s.restant), this);
    restant->setObjectName(QStringLiteral("restant"));
    restant->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 500; color: %1;")
                               .arg(theme::hex(s.restant < 0 ? couleurs::erreur : couleurs::primaire)));
    colonne->addWidget(restant);
    colonne->addWidget(_ligneSolde(QStringLiteral("Droit annuel"),
                                   s.droit ? joursConge(*s.droit) : QStringLiteral("non réglé"), this,
                                   QStringLiteral("ligneDroit")));
    // Corrections can go either way, hence the test against 0 rather than above it; pending days
    // further down are shown only when positive.
    if (s.corrections != 0)
      colonne->addWidget(_ligneSolde(QStringLiteral("Corrections"),
                                     _signe(s.corrections) + joursConge(s.corrections), this,
                                     QStringLiteral("ligneCorrections")));
    colonne->addWidget(_ligneSolde(QStringLiteral("Approuvés (pris ou à venir)"), joursConge(s.approuves),
                                   this, QStringLiteral("ligneApprouves")));
    if (s.en_attente > 0)
      colonne->addWidget(_ligneSolde(QStringLiteral("En attente de réponse"), joursConge(s.en_attente), this,
                                     QStringLiteral("ligneEnAttente")));
  } else {
    colonne->addWidget(_texte(this, QStringLiteral("Droit annuel pas encore réglé par la direction."),
                              QStringLiteral("droitNonRegle"),
                              QStringLiteral("font-size: 16px; font-weight: 500;")));
    // Pending days alone also bring out the approved line, so the two can be compared: 0 approved
    // and 2 pending shows both lines, 3 approved and 0 pending only the first, 0 and 0 none.
    if (s.approuves > 0 || s.en_attente > 0)
      colonne->addWidget(_ligneSolde(QStringLiteral("Approuvés (pris ou à venir)"), joursConge(s.approuves),
                                     this, QStringLiteral("ligneApprouves")));
    if (s.en_attente > 0)
      colonne->addWidget(_ligneSolde(QStringLiteral("En attente de réponse"), joursConge(s.en_attente), this,
                                     QStringLiteral("ligneEnAttente")));
  }
  colonne->addSpacing(4);
  colonne->addWidget(
      _texte(this,
             QStringLiteral("Droit crédité au 1er janvier. Jours de travail du lundi au samedi, hors "
                            "dimanches et jours fériés. Les jours non pris ne passent pas à l'année "
                            "suivante."),
             QStringLiteral("noteSolde"), _secondaire() + QStringLiteral(" font-size: 12px;")));
}

QStringList CarteSolde::lignes() const
{
  return _textes(this);
}

// --- the forms of the sheet ---

namespace {

// Form for the yearly entitlement, counted from the given year onwards. It closes with the
// SoldeConges returned by the service, the type that _reglerDroit waits for; the two must stay the
// same.
class _FormulaireDroit : public QWidget {
public:
  _FormulaireDroit(const Personne& personne, int annee, std::optional<double> droit, QWidget* parent)
      : QWidget(parent), personne_(personne), annee_(annee)
  {
    setObjectName(QStringLiteral("FormulaireDroit"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    OptionsFormulaire options;
    options.legende = true;
    options.sousTitre =
        QStringLiteral("Crédité au 1er janvier, à partir de ") + QString::number(annee) +
        QStringLiteral(" et pour les années suivantes. Les jours non pris ne sont pas reportés.");
    options.libelleSoumission = QStringLiteral("Enregistrer");
    formulaire_ = new Formulaire(QStringLiteral("Droit annuel · ") + personne.nom, options, this);
    colonne->addWidget(formulaire_);
    OptionsNombre o;
    o.suffixe = QStringLiteral("jours");
    o.obligatoire = true;
    o.autofocus = true;
    jours_ = new ChampNombre(QStringLiteral("Jours de congé payé par an"), o, formulaire_);
    jours_->setObjectName(QStringLiteral("joursDroit"));
    // The field starts from the current entitlement, so changing it means editing the old number;
    // the optional is empty when none has been set.
    jours_->definirTexte(Format::saisie(droit));
    formulaire_->ajouterChamp(jours_);
    // Focus given to the form as a whole goes on to the number's line edit.
    setFocusProxy(jours_->ligne());
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // Nobody is left to receive an exception, which is why _valider catches those of the call
    // itself.
    connect(formulaire_, &Formulaire::soumettre, this, [this] { static_cast<void>(_valider()); });
  }
  bool hasHeightForWidth() const override { return true; }
  // Height and hint are passed on from the inner form, so the subtitle's wrapping is taken into
  // account at whatever width the container offers.
  int heightForWidth(int largeur) const override { return formulaire_->heightForWidth(largeur); }
  QSize sizeHint() const override { return formulaire_->sizeHint(); }

private:
  QCoro::Task<> _valider()
  {
    // A second submit while the first is still waiting for its answer is ignored, so the value is
    // not sent twice.
    if (formulaire_->occupe())
      co_return;
    const std::optional<double> jours = Format::lire(jours_->texte());
    // Zero is accepted here, as an entitlement of no days, whereas the correction form refuses it.
    // The isfinite test is needed for NaN, which would get past the "below 0" comparison.
    if (!jours || !std::isfinite(*jours) || *jours < 0) {
      afficherMessage(this, QStringLiteral("Indiquez le nombre de jours par an."), true);
      jours_->ligne()->setFocus();
      co_return;
    }
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      co_return;
    // Taken before the wait, because the form can be destroyed while the request is running. After
    // the co_await nothing of the object may be used until this pointer has been tested.
    QPointer<_FormulaireDroit> garde(this);
    formulaire_->definirOccupe(true);
    try {
      SoldeConges solde = co_await tenzal->reglerDroitConges(personne_.id, annee_, *jours);
      if (!garde)
        co_return;
      formulaire_->definirOccupe(false);
      fermerFormulaire(this, solde);
    } catch (...) {
      if (!garde)
        co_return;
      // On failure the form stays open with what was typed, and clearing the busy state lets the
      // user submit again.
      afficherErreur(this, std::current_exception());
      formulaire_->definirOccupe(false);
    }
  }

  Personne personne_;
  int annee_;
  Formulaire* formulaire_;
  ChampNombre* jours_;
};

// Form for a one-off correction to a year's balance. The user types a positive number and picks a
// direction; the sign is applied only when sending. Like the entitlement form, it closes with the
// updated SoldeConges.
class _FormulaireCorrection : public QWidget {
public:
  _FormulaireCorrection(const Personne& personne, int annee, QWidget* parent)
      : QWidget(parent), personne_(personne), annee_(annee)
  {
    setObjectName(QStringLiteral("FormulaireCorrection"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    OptionsFormulaire options;
    options.legende = true;
    options.sousTitre =
        personne.nom + QStringLiteral(" · par exemple les congés déjà pris cette année avant l’application.");
    options.libelleSoumission = QStringLiteral("Enregistrer la correction");
    formulaire_ =
        new Formulaire(QStringLiteral("Corriger le solde ") + QString::number(annee), options, this);
    colonne->addWidget(formulaire_);
    // The preselected value true must match the initial value of retirer_, otherwise the button
    // shown and the sign sent would differ until the first tap. The callback uses sens_ and
    // motif_, the latter created further down, so it must not run before the constructor has
    // reached that point.
    sens_ = new BoutonsChoix<bool>(
        {{true, QStringLiteral("Retirer des jours")}, {false, QStringLiteral("Ajouter des jours")}}, {true},
        [this](const bool& retirer) {
          retirer_ = retirer;
          sens_->definirChoisis({retirer});
          motif_->ligne()->setPlaceholderText(retirer ? QStringLiteral("Congés pris avant l’application")
                                                      : QStringLiteral("Jour accordé"));
        },
        true, formulaire_);
    sens_->setObjectName(QStringLiteral("sensCorrection"));
    formulaire_->ajouterChamp(sens_);
    OptionsNombre o;
    o.suffixe = QStringLiteral("jours");
    o.obligatoire = true;
    jours_ = new ChampNombre(QStringLiteral("Jours"), o, formulaire_);
    jours_->setObjectName(QStringLiteral("joursCorrection"));
    formulaire_->ajouterChamp(jours_);
    OptionsDecoration d;
    d.obligatoire = true;
    d.exemple = QStringLiteral("Congés pris avant l’application");
    d.aide = QStringLiteral("0/200");
    motif_ = new ChampTexte(decorationChamp(QStringLiteral("Motif"), d), formulaire_);
    motif_->setObjectName(QStringLiteral("motifCorrection"));
    // The limit of 200 is repeated in the initial help text and in the counter below; the three
    // have to change together.
    motif_->ligne()->setMaxLength(200);
    // Rewrites the counter at each edit: a reason of 12 characters shows "12/200". The help label
    // is tested first because the field may have none.
    connect(motif_, &ChampTexte::texteModifie, this, [this](const QString& t) {
      if (motif_->aide())
        motif_->aide()->setText(QString::number(t.size()) + QStringLiteral("/200"));
    });
    formulaire_->ajouterChamp(motif_);
    connect(formulaire_, &Formulaire::soumettre, this, [this] { static_cast<void>(_valider()); });
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override { return formulaire_->heightForWidth(largeur); }
  QSize sizeHint() const override { return formulaire_->sizeHint(); }

private:
  QCoro::Task<> _valider()
  {
    if (formulaire_->occupe())
      co_return;
    const std::optional<double> jours = Format::lire(jours_->texte());
    // Written as "not above 0" so that 0 is refused along with negative numbers: the direction
    // comes from the buttons, and a minus typed here would reverse it.
    if (!jours || !std::isfinite(*jours) || !(*jours > 0)) {
      afficherMessage(this, QStringLiteral("Indiquez le nombre de jours."), true);
      jours_->ligne()->setFocus();
      co_return;
    }
    // Trimmed before the test, so a reason made only of spaces counts as missing; the trimmed text
    // is also what gets sent.
    const QString motif = motif_->texte().trimmed();
    if (motif.isEmpty()) {
      afficherMessage(this, QStringLiteral("Le motif est obligatoire."), true);
      motif_->ligne()->setFocus();
      co_return;
    }
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      co_return;
    QPointer<_FormulaireCorrection> garde(this);
    formulaire_->definirOccupe(true);
    // The direction becomes the sign: 5 days with "Retirer" is sent as -5, with "Ajouter" as 5.
    // Worked out before the wait, so nothing is read from the form afterwards.
    const double envoyes = retirer_ ? -*jours : *jours;
    try {
      SoldeConges solde = co_await tenzal->corrigerSoldeConges(personne_.id, annee_, motif, envoyes);
      if (!garde)
        co_return;
      formulaire_->definirOccupe(false);
      fermerFormulaire(this, solde);
    } catch (...) {
      if (!garde)
        co_return;
      afficherErreur(this, std::current_exception());
      formulaire_->definirOccupe(false);
    }
  }

  Personne personne_;
  int annee_;
  // True removes days, false adds them. Changed only by the callback of the direction buttons.
  bool retirer_ = true;
  Formulaire* formulaire_;
  BoutonsChoix<bool>* sens_;
  ChampNombre* jours_;
  ChampTexte* motif_;
};

// One row of the balances tab; the whole row is the tap target.
class _LigneSoldes : public QAbstractButton {
public:
  _LigneSoldes(const SoldeConges& s, QWidget* parent) : QAbstractButton(parent)
  {
    // A balance may come without its person; the row is then named with id 0, keeps the plain
    // arrow cursor and is not connected to anything by the list.
    setObjectName(QStringLiteral("ligneSoldes_%1").arg(s.personne ? s.personne->id : 0));
    setCursor(s.personne ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setAccessibleName(_nomPersonne(s.personne));
    auto* rangee = new QHBoxLayout(this);
    // paintEvent draws the separator in the bottom pixel, so 11 below leaves the same 10 free
    // pixels as above.
    rangee->setContentsMargins(16, 10, 10, 11);
    rangee->setSpacing(10);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* nom = new QLabel(_nomPersonne(s.personne), this);
    nom->setObjectName(QStringLiteral("nomSolde"));
    nom->setStyleSheet(QStringLiteral("font-weight: 500;"));
    textes->addWidget(nom);
    textes->addWidget(_texte(this, SoldesConges::detail(s), QStringLiteral("detailSolde"),
                             _secondaire() + QStringLiteral(" font-size: 13px;")));
    rangee->addLayout(textes, 1);
    auto* figure = new QLabel(SoldesConges::figure(s), this);
    figure->setObjectName(QStringLiteral("figureSolde"));
    // Red needs a balance that is really displayed. With no entitlement and no correction the
    // figure is a dash, and it keeps the normal colour even if restant is negative.
    figure->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: 600; color: %1;")
            .arg(theme::hex(s.restant < 0 && (s.droit || s.corrections != 0) ? couleurs::erreur
                                                                             : couleurs::primaire)));
    rangee->addWidget(figure, 0, Qt::AlignVCenter);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(pixmapIcone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 20));
    rangee->addWidget(chevron, 0, Qt::AlignVCenter);
    // Lets presses on the text, the figure or the chevron go to the button itself. It has to come
    // after the last label is created, since it handles those that exist at this moment.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  // The detail line wraps, so the row's height depends on its width. Both answers come from the
  // layout, and the list can give a narrow row a second line of detail.
  bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
  int heightForWidth(int l) const override { return layout()->heightForWidth(l); }

protected:
  // A QAbstractButton draws nothing by itself. The background goes first, then the separator, then
  // the 3-pixel focus bar at the left edge, which would be covered if it were painted earlier.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
    if (hasFocus())
      p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
  }
};

} // namespace

// --- SoldesConges ---

QString SoldesConges::detail(const SoldeConges& s)
{
  // Parts with nothing to say are dropped before joining, so no stray separator is left. An
  // entitlement of 25, corrections of 2, 5 approved and none pending reads "droit 25 · corrections
  // +2 · approuvés 5".
  QStringList parties;
  parties << (s.droit ? QStringLiteral("droit ") + Format::nombre(*s.droit)
                      : QStringLiteral("droit à régler"));
  if (s.corrections != 0)
    parties << QStringLiteral("corrections ") + _signe(s.corrections) + Format::nombre(s.corrections);
  parties << QStringLiteral("approuvés ") + Format::nombre(s.approuves);
  if (s.en_attente > 0)
    parties << QStringLiteral("en attente ") + Format::nombre(s.en_attente);
  return parties.join(QStringLiteral(" · "));
}

// A dash stands for "not settled yet", as opposed to a balance of 0, which is shown as "0 jour".
// The plural follows the magnitude, as in texteRestant: 1 jour, 1.5 jours, -2 jours.
QString SoldesConges::figure(const SoldeConges& s)
{
  if (!s.droit && s.corrections == 0)
    return Format::tiret;
  return Format::nombre(s.restant) +
         (std::abs(s.restant) > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

SoldesConges::SoldesConges(const QList<SoldeConges>& soldes, int annee, std::function<void(int)> changerAnnee,
                           Recharger recharger, DemanderPour demanderPour, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("soldesConges"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(10);
  auto* tete = new QHBoxLayout;
  tete->addWidget(_legende(QStringLiteral("soldes de congé payé ") + QString::number(annee), this,
                           QStringLiteral("titreSoldes")),
                  1);
  auto* precedente = _fleche(false, this);
  auto* suivante = _fleche(true, this);
  // The arrows are present here whether or not a function was given, so the test is made at the
  // click; calling an empty std::function would throw.
  connect(precedente, &QToolButton::clicked, this, [changerAnnee] {
    if (changerAnnee)
      changerAnnee(-1);
  });
  connect(suivante, &QToolButton::clicked, this, [changerAnnee] {
    if (changerAnnee)
      changerAnnee(+1);
  });
  tete->addWidget(precedente);
  tete->addWidget(suivante);
  colonne->addLayout(tete);
  colonne->addWidget(
      _texte(this,
             QStringLiteral("Touchez une personne pour régler son droit annuel, corriger son solde "
                            "(congés pris avant l’application…) ou saisir un congé."),
             QStringLiteral("aideSoldes"), _secondaire()));
  auto* liste = new QWidget(this);
  auto* lignes = new QVBoxLayout(liste);
  lignes->setContentsMargins(0, 0, 0, 0);
  lignes->setSpacing(0);
  for (const SoldeConges& s : soldes) {
    auto* ligne = new _LigneSoldes(s, liste);
    lignes->addWidget(ligne);
    // The row is already in the layout at this point: a balance without a person is still listed,
    // but a click on it does nothing.
    if (!s.personne)
      continue;
    // Copied because s refers into the caller's list, which may no longer exist when the row is
    // clicked.
    const Personne personne = *s.personne;
    connect(ligne, &QAbstractButton::clicked, this, [this, personne, annee, recharger, demanderPour] {
      static_cast<void>(_ouvrir(ancreConges(this), personne, annee, recharger, demanderPour));
    });
  }
  colonne->addWidget(liste);
}

// Parameters are taken by value so they live in the coroutine's frame across the waits. The body
// uses no member of the list, which matters because the reload may replace the list while this is
// still running; only the anchor is tested.
QCoro::Task<> SoldesConges::_ouvrir(QPointer<QWidget> ancre, Personne personne, int annee,
                                    Recharger recharger, DemanderPour demanderPour)
{
  if (!ancre)
    co_return;
  const std::function<QWidget*(QWidget*)> constructeur = [personne, annee](QWidget* parent) -> QWidget* {
    return new FicheSoldeConges(personne, annee, parent);
  };
  // The sheet closes with true when "Saisir un congé" is pressed, and with no value from its
  // "Fermer" button.
  const std::optional<bool> saisir = co_await afficherFormulaire<bool>(ancre, constructeur);
  if (!ancre)
    co_return;
  // Reloads however the sheet was closed, because the entitlement, the corrections or a leave may
  // have been changed while it was open.
  if (recharger)
    co_await recharger();
  // The anchor is tested again since the reload was another wait, during which it may have been
  // destroyed. The request comes after the reload, not alongside it.
  if (ancre && saisir && *saisir && demanderPour)
    co_await demanderPour(personne);
}

// --- FicheSoldeConges ---

namespace {

// The sheet's scrolling column, as tall as its content.
class _Colonne : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // QScrollArea caps its own hint to a limited size, which would make a long sheet scroll even
  // with room to spare. Asking the content gives its full height; the base hint serves only while
  // there is no content.
  QSize sizeHint() const override
  {
    const QWidget* w = widget();
    return w ? QSize(w->sizeHint().width(), w->sizeHint().height()) : QScrollArea::sizeHint();
  }
  bool hasHeightForWidth() const override { return true; }
  // Answers for the content's layout, as a scroll area does not do so itself. Wrapped texts thus
  // get their real height at the offered width, or the layout's plain hint when nothing in it
  // wraps.
  int heightForWidth(int largeur) const override
  {
    const QWidget* w = widget();
    if (!w || !w->layout())
      return QScrollArea::sizeHint().height();
    return w->layout()->hasHeightForWidth() ? w->layout()->heightForWidth(largeur)
                                            : w->layout()->sizeHint().height();
  }
};

} // namespace

FicheSoldeConges::FicheSoldeConges(const Personne& personne, int annee, QWidget* parent)
    : QWidget(parent), personne_(personne), annee_(annee)
{
  setObjectName(QStringLiteral("FicheSoldeConges"));
  setProperty("ancreConges", true);
  // Announces that the height depends on the width, so the container's layout consults
  // heightForWidth below.
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* defilement = new _Colonne(this);
  defilement->setObjectName(QStringLiteral("defilementFiche"));
  defilement->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so texts wrap instead of running off the side;
  // this matters all the more with the horizontal bar switched off.
  defilement->setWidgetResizable(true);
  defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  contenu_ = new QVBoxLayout(contenu);
  contenu_->setContentsMargins(20, 20, 20, 20);
  contenu_->setSpacing(12);
  auto* titre = _texte(
      contenu, personne.nom, QStringLiteral("titreFiche"),
      QStringLiteral("font-size: 22px; font-weight: 300; color: %1;").arg(theme::hex(couleurs::primaire)));
  contenu_->addWidget(titre);
  erreurLabel_ = _texte(contenu, {}, QStringLiteral("erreurFiche"),
                        QStringLiteral("color: %1;").arg(theme::hex(couleurs::erreur)));
  erreurLabel_->hide();
  contenu_->addWidget(erreurLabel_);
  // Also marks a place in the column: _actualiser inserts the body just after it, so the order
  // stays title, error, indicator, body, close button.
  auto* indicateur = new Indicateur(contenu);
  indicateur_ = indicateur;
  contenu_->addWidget(indicateur, 0, Qt::AlignHCenter);
  auto* fermer = new QPushButton(QStringLiteral("Fermer"), contenu);
  fermer->setObjectName(QStringLiteral("fermerFiche"));
  connect(fermer, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
  contenu_->addWidget(fermer);
  contenu_->addStretch(1);
  defilement->setWidget(contenu);
  racine->addWidget(defilement);
  defilement_ = defilement;
  // Loading starts last, because its result goes through _actualiser, which uses the labels, the
  // indicator and the column set up above.
  static_cast<void>(charger());
}

int FicheSoldeConges::heightForWidth(int largeur) const
{
  return defilement_->heightForWidth(largeur);
}

QSize FicheSoldeConges::sizeHint() const
{
  // The height is worked out for the same 480 pixels that are proposed as the width, so the two
  // agree once texts have wrapped.
  return {480, heightForWidth(480)};
}

// Runs at opening and again after a leave shown in the sheet has changed. If a reload fails, the
// previous balance is kept, so the error appears above the old figures rather than in place of
// them.
QCoro::Task<> FicheSoldeConges::charger()
{
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<FicheSoldeConges> garde(this);
  try {
    SoldeConges solde = co_await tenzal->soldeConges(personne_.id, annee_);
    if (!garde)
      co_return;
    solde_ = std::move(solde);
    // A successful load clears the error of an earlier attempt; otherwise its message would stay
    // above the new figures.
    erreur_ = nullptr;
  } catch (...) {
    if (!garde)
      co_return;
    erreur_ = std::current_exception();
  }
  _actualiser();
}

// Brings the sheet in line with solde_ and erreur_, the only two inputs. The body is thrown away
// and built anew each time, so nothing may keep a pointer to its widgets across a call.
void FicheSoldeConges::_actualiser()
{
  QWidget* contenu = contenu_->parentWidget();
  // Visible only before the first answer. During a later reload solde_ still holds the old
  // balance, so the figures stay up without an indicator.
  indicateur_->setVisible(!solde_ && !erreur_);
  erreurLabel_->setVisible(erreur_ != nullptr);
  if (erreur_)
    erreurLabel_->setText(messageErreur(erreur_));
  // The call may come from something started inside this very body, such as a leave card reporting
  // a change, so the old widgets are not deleted on the spot.
  if (corps_) {
    corps_->hide();
    corps_->setParent(nullptr); // out of the tree now, deleted once its events are done
    corps_->deleteLater();
    corps_ = nullptr;
  }
  if (solde_) {
    corps_ = new QWidget(contenu);
    corps_->setObjectName(QStringLiteral("corpsFiche"));
    auto* colonne = new QVBoxLayout(corps_);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    const SoldeConges& s = *solde_;
    colonne->addWidget(new CarteSolde(s, {}, corps_));
    // The note appears only when the entitlement comes from another year: a sheet for 2025 with an
    // entitlement set in 2023 says "Droit réglé en 2023", and one set in 2025 says nothing.
    if (s.droit && s.droit_regle_en && *s.droit_regle_en != annee_)
      colonne->addWidget(_texte(corps_,
                                QStringLiteral("Droit réglé en ") + QString::number(*s.droit_regle_en) +
                                    QStringLiteral(", valable pour les années suivantes."),
                                QStringLiteral("droitRegleEn"), _secondaire()));
    auto* boutons = new QWidget(corps_);
    auto* flux = new DispositionFlux(boutons, 8, 8);
    // Captures by reference, which is fine only because it is called within this function. The
    // click handlers below capture this instead, as they run long after the locals are gone.
    auto bouton = [&](Icone icone, const QString& texte, const QString& nom) {
      auto* b = new QPushButton(qicone(icone, QColor::fromRgba(couleurs::primaire), 20), texte, boutons);
      b->setObjectName(nom);
      b->setCursor(Qt::PointingHandCursor);
      flux->addWidget(b);
      return b;
    };
    auto* droit =
        bouton(Icone::Calendrier,
               s.droit ? QStringLiteral("Changer le droit annuel") : QStringLiteral("Régler le droit annuel"),
               QStringLiteral("reglerDroit"));
    auto* corriger =
        bouton(Icone::MiseAJour, QStringLiteral("Corriger le solde"), QStringLiteral("corrigerSolde"));
    auto* saisir = bouton(Icone::Plus, QStringLiteral("Saisir un congé"), QStringLiteral("saisirConge"));
    connect(droit, &QPushButton::clicked, this, [this] { static_cast<void>(_reglerDroit()); });
    connect(corriger, &QPushButton::clicked, this, [this] { static_cast<void>(_corriger()); });
    // Closes the sheet with true, which SoldesConges::_ouvrir reads as a wish to enter a leave;
    // the request itself is opened there, once the sheet is gone.
    connect(saisir, &QPushButton::clicked, this, [this] { fermerFormulaire(this, true); });
    colonne->addWidget(boutons);
    if (!s.corrections_detail.isEmpty()) {
      colonne->addWidget(_legende(QStringLiteral("corrections ") + QString::number(annee_), corps_,
                                  QStringLiteral("titreCorrections")));
      int i = 0;
      for (const CorrectionConges& c : s.corrections_detail) {
        // The author and the date are optional, so the label grows from the reason: reason alone,
        // then " · " and the name, then ", " and the short date.
        QString libelle = c.motif;
        if (c.par)
          libelle += QStringLiteral(" · ") + c.par->nom;
        if (c.le)
          libelle += QStringLiteral(", ") + Format::dateCourte(*c.le);
        const QString valeur = _signe(c.jours) + Format::nombre(c.jours) +
                               (std::abs(c.jours) > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
        // The counter gives the rows distinct object names, correction_0, correction_1 and so on,
        // in the order received.
        colonne->addWidget(_ligneSolde(libelle, valeur, corps_, QStringLiteral("correction_%1").arg(i++)));
      }
    }
    if (!s.conges.isEmpty()) {
      colonne->addWidget(_legende(QStringLiteral("congés ") + QString::number(annee_), corps_,
                                  QStringLiteral("titreCongesFiche")));
      // The callback may be called after the sheet has been closed, so it holds a QPointer and not
      // this. While the sheet exists, it reloads it, which also replaces the cards that were given
      // the callback.
      QPointer<FicheSoldeConges> garde(this);
      const ApresChangementConge apres = [garde]() -> QCoro::Task<> {
        if (garde)
          co_await garde->charger();
      };
      for (const Conge& c : s.conges)
        colonne->addWidget(new CarteConge(c, apres, corps_));
    }
    contenu_->insertWidget(contenu_->indexOf(indicateur_) + 1, corps_);
  }
  // The sheet's hint follows its content, which has just changed; without this the container would
  // keep the height it worked out before.
  updateGeometry();
}

// Opens the entitlement form and takes over its result. Person, year and entitlement are copied
// first, so the builder does not depend on the sheet, which may disappear during the wait.
QCoro::Task<> FicheSoldeConges::_reglerDroit()
{
  QPointer<FicheSoldeConges> garde(this);
  const Personne personne = personne_;
  const int annee = annee_;
  const std::optional<double> droit = solde_ ? solde_->droit : std::nullopt;
  const std::function<QWidget*(QWidget*)> constructeur = [personne, annee,
                                                          droit](QWidget* parent) -> QWidget* {
    return new _FormulaireDroit(personne, annee, droit, parent);
  };
  std::optional<SoldeConges> nouveau = co_await afficherFormulaire<SoldeConges>(this, constructeur);
  // No value means the form was closed without saving, so the current figures are left as they
  // are.
  if (!garde || !nouveau)
    co_return;
  // The service has answered with the full updated balance, so it replaces the old one directly
  // and no second fetch is made.
  solde_ = std::move(nouveau);
  _actualiser();
}

// Same course as _reglerDroit, except that the form starts empty: a correction is added to the
// others rather than replacing an earlier value.
QCoro::Task<> FicheSoldeConges::_corriger()
{
  QPointer<FicheSoldeConges> garde(this);
  const Personne personne = personne_;
  const int annee = annee_;
  const std::function<QWidget*(QWidget*)> constructeur = [personne, annee](QWidget* parent) -> QWidget* {
    return new _FormulaireCorrection(personne, annee, parent);
  };
  std::optional<SoldeConges> nouveau = co_await afficherFormulaire<SoldeConges>(this, constructeur);
  if (!garde || !nouveau)
    co_return;
  solde_ = std::move(nouveau);
  _actualiser();
}
