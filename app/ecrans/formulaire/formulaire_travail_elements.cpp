/*
 * Builds the cards that edit a work order's elements and stacks them in a list that creates its
 * cards lazily. A card writes each edit straight into the draft it shares with the form, then
 * signals it; figures come back the other way, when the list is given the drafts again with the
 * inputs of each card. The list stores those inputs per row and passes them on when the row comes
 * near the view. Setting a field from the draft raises the same signals as typing, so cards and
 * their subcontracting block ignore edits while they are being filled. Placement runs on one path,
 * entered on resizing, scrolling, showing, layout requests and new lists.
 */
#include "ecrans/formulaire/formulaire_travail_elements.h"

#include "outils/calculs.h"
#include "outils/format.h"
#include "socle/theme.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <set>

namespace formulaire {

namespace {

// Leaves an unchanged label alone, so that refreshing a card whose figures did not move gives no
// reason for a new layout, which the list would answer by measuring the card again.
void _texte(QLabel* l, const QString& t)
{
  if (l->text() != t)
    l->setText(t);
}

// Sets the visibility only when it changes (a hidden child of a shown parent stays hidden).
void _visible(QWidget* w, bool visible)
{
  // isHidden() holds the widget's own state, whereas isVisible() is false for a whole card that is
  // not shown yet. Testing the latter would mistake such children for hidden ones and skip the
  // hide they need.
  if (w->isHidden() == visible)
    w->setVisible(visible);
}

// The label of a text field with or without the red star, as LibelleObligatoire draws it.
void _obligatoire(ChampTexte* champ, bool obligatoire)
{
  // The label's text format doubles as the memory of its state: rich text means the star is there.
  // A field whose label is not a QLabel is left as it is.
  auto* l = qobject_cast<QLabel*>(champ->libelle());
  // The star is the only rich text of a field's label, also when the field was built mandatory.
  if (!l || (l->textFormat() == Qt::RichText) == obligatoire)
    return;
  const QString& libelle = champ->decoration().libelle;
  if (obligatoire) {
    // The plain label becomes HTML here, so it is escaped first: a "<" or "&" in it must still
    // show as itself.
    _texte(l, libelle.toHtmlEscaped() +
                  QStringLiteral("<span style=\"color:%1\"> *</span>").arg(theme::hex(couleurs::erreur)));
    l->setTextFormat(Qt::RichText);
  } else {
    l->setTextFormat(Qt::PlainText);
    _texte(l, libelle);
  }
  // The star is only visual; the accessible name says the same in words, as in "Largeur (cm),
  // obligatoire".
  champ->editeur()->setAccessibleName(obligatoire ? libelle + QStringLiteral(", obligatoire") : libelle);
}

// Keeps the order of finitions(). SousTraitance::actualiser() depends on it, since it matches chip
// number i with finitions()[i].
std::vector<std::pair<QString, QString>> _optionsFinitions()
{
  std::vector<std::pair<QString, QString>> options;
  for (const Finition& f : finitions())
    options.emplace_back(f.code, f.libelle);
  return options;
}

std::vector<QString> _vecteur(const Codes& codes)
{
  return {codes.begin(), codes.end()};
}

// To be filled with the two-argument arg(), which replaces both places in one go: a "%" inside the
// value is then never taken for a placeholder.
const QString _gras = QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>");

} // namespace

// --- CarteElement ---

CarteElement::CarteElement(std::shared_ptr<Brouillon> brouillon, QWidget* parent)
    : QFrame(parent), brouillon_(std::move(brouillon))
{
  // The style sheet below selects by object name, so the white background and the border apply to
  // the card itself and not to the widgets it holds. Renaming the object means changing the
  // selector too.
  setObjectName(QStringLiteral("carteElement"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(
      QStringLiteral("#carteElement { background: white; border: 1px solid %1; }"
                     "QLabel#titreCarte { color: %2; font-size: 15px; font-weight: 600; }"
                     "QPushButton#supprimer { color: %3; }"
                     "QPushButton#supprimer:hover { background: #FDECEA; }")
          .arg(theme::hex(couleurs::bordure), theme::hex(couleurs::primaire), theme::hex(couleurs::erreur)));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 10, 16, 14);
  colonne->setSpacing(10);

  // 1. Header.
  auto* tete = new QHBoxLayout;
  tete->setSpacing(8);
  titre_ = new QLabel(this);
  titre_->setObjectName(QStringLiteral("titreCarte"));
  titre_->setTextFormat(Qt::PlainText);
  tete->addWidget(titre_);
  ajoute_ = new Etiquette(QStringLiteral("ajouté à l’impression"), TonEtiquette::alerte, this);
  ajoute_->setObjectName(QStringLiteral("ajouteALImpression"));
  ajoute_->hide();
  tete->addWidget(ajoute_, 0, Qt::AlignVCenter);
  tete->addStretch(1);
  supprimer_ = new QPushButton(QStringLiteral("Supprimer"), this);
  supprimer_->setObjectName(QStringLiteral("supprimer"));
  definirRole(supprimer_, Role::texte);
  supprimer_->setCursor(Qt::PointingHandCursor);
  supprimer_->hide();
  tete->addWidget(supprimer_);
  colonne->addLayout(tete);

  // 2. Designation.
  designation_ =
      new ChampTexte(decorationChamp(QStringLiteral("Désignation"),
                                     {.exemple = QStringLiteral("Ex. : Bâche façade"), .obligatoire = true}),
                     this);
  designation_->setObjectName(QStringLiteral("designation"));
  mettreMajuscules(designation_, Majuscules::phrases);
  colonne->addWidget(designation_);

  // 3. Dimensions and quantity.
  auto* dimensions = new QHBoxLayout;
  dimensions->setSpacing(10);
  largeur_ = new ChampNombre(QStringLiteral("Largeur (cm)"), {}, this);
  largeur_->setObjectName(QStringLiteral("largeur"));
  hauteur_ = new ChampNombre(QStringLiteral("Hauteur (cm)"), {}, this);
  hauteur_->setObjectName(QStringLiteral("hauteur"));
  quantite_ = new ChampNombre(QStringLiteral("Qté"), {.entier = true, .obligatoire = true}, this);
  quantite_->setObjectName(QStringLiteral("quantite"));
  dimensions->addWidget(largeur_, 2, Qt::AlignTop);
  dimensions->addWidget(hauteur_, 2, Qt::AlignTop);
  dimensions->addWidget(quantite_, 1, Qt::AlignTop);
  colonne->addLayout(dimensions);

  // 4 to 6. Material, plate and machine.
  auto* choix = new QHBoxLayout;
  choix->setSpacing(10);
  matiere_ = new ChampChoix(QStringLiteral("Matière"), false, this);
  matiere_->setObjectName(QStringLiteral("matiere"));
  plaque_ = new ChampChoix(QStringLiteral("Contrecollage sur plaque"), false, this);
  plaque_->setObjectName(QStringLiteral("plaque"));
  machine_ = new ChampChoix(QStringLiteral("Machine"), false, this);
  machine_->setObjectName(QStringLiteral("machine"));
  choix->addWidget(matiere_, 1, Qt::AlignTop);
  choix->addWidget(plaque_, 1, Qt::AlignTop);
  choix->addWidget(machine_, 1, Qt::AlignTop);
  colonne->addLayout(choix);

  // 7. Roll wider than the machine.
  laizeTropLarge_ =
      new TexteMultiligne(QStringLiteral("▲ Laize de la matière trop large pour cette machine."), this);
  laizeTropLarge_->setObjectName(QStringLiteral("laizeTropLarge"));
  laizeTropLarge_->setTextFormat(Qt::PlainText);
  laizeTropLarge_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::alerte)));
  laizeTropLarge_->hide();
  colonne->addWidget(laizeTropLarge_);

  // 8. Finishings.
  libelleFinitions_ = new QLabel(QStringLiteral("Finitions"), this);
  libelleFinitions_->setObjectName(QStringLiteral("libelleFinitions"));
  definirRole(libelleFinitions_, Role::libelle);
  colonne->addWidget(libelleFinitions_);
  finitions_ = new BoutonsChoix<QString>(
      _optionsFinitions(), {}, [this](const QString& code) { _toucherFinition(code); }, false, this);
  finitions_->setObjectName(QStringLiteral("finitions"));
  colonne->addWidget(finitions_);

  // 9. Subcontracting.
  sousTraitance_ = new SousTraitance(brouillon_, this);
  colonne->addWidget(sousTraitance_);

  // 10. Summary.
  // Its parts wrap as whole pieces: labels of one line each are measured once per text, where a
  // wrapped rich-text label would be laid out again at every layout pass.
  resume_ = new QWidget(this);
  resume_->setObjectName(QStringLiteral("resume"));
  new DispositionFlux(resume_, 18, 2);
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  resume_->setSizePolicy(politique);
  // Goes through the addresses of the three members, so that each label is created and stored in
  // its own member by the same code.
  for (QLabel** l : {&resumeSurface_, &resumeMetres_, &resumePlaques_}) {
    *l = new QLabel(resume_);
    definirRole(*l, Role::secondaire);
    (*l)->setTextFormat(Qt::RichText);
    resume_->layout()->addWidget(*l);
  }
  resumeSurface_->setObjectName(QStringLiteral("resumeSurface"));
  resumeMetres_->setObjectName(QStringLiteral("resumeMetres"));
  resumePlaques_->setObjectName(QStringLiteral("resumePlaques"));
  colonne->addWidget(resume_);

  connect(supprimer_, &QPushButton::clicked, this, &CarteElement::suppression);
  // The designation does not go through _ecrire(): it has its own signal, so a listener can tell a
  // changed name from a change to the other fields. A text equal to the draft's is dropped without
  // a signal.
  connect(designation_, &ChampTexte::texteModifie, this, [this](const QString& t) {
    if (enMiseAJour_ || !entrees_.modifiable || brouillon_->designation == t)
      return;
    brouillon_->designation = t;
    Q_EMIT designationModifiee();
  });
  connect(largeur_, &ChampNombre::change, this,
          [this](const QString& t) { _ecrire([&t](Brouillon& b) { b.largeur = t; }); });
  connect(hauteur_, &ChampNombre::change, this,
          [this](const QString& t) { _ecrire([&t](Brouillon& b) { b.hauteur = t; }); });
  connect(quantite_, &ChampNombre::change, this,
          [this](const QString& t) { _ecrire([&t](Brouillon& b) { b.quantite = t; }); });
  connect(matiere_, &ChampChoix::choisi, this, &CarteElement::_choisirMatiere);
  connect(plaque_, &ChampChoix::choisi, this, &CarteElement::_choisirPlaque);
  connect(machine_, &ChampChoix::choisi, this, &CarteElement::_choisirMachine);
  connect(sousTraitance_, &SousTraitance::changement, this, &CarteElement::changement);
}

// The gate for the card's edits other than the designation. Nothing is written while actualiser()
// fills the fields, or the form would be told of changes nobody made, nor when the card is
// read-only. The modification runs before the function returns, so callers may capture their
// arguments by reference.
void CarteElement::_ecrire(const std::function<void(Brouillon&)>& modification)
{
  if (enMiseAJour_ || !entrees_.modifiable)
    return;
  modification(*brouillon_);
  Q_EMIT changement();
}

void CarteElement::_choisirMatiere(const QVariant& valeur)
{
  _ecrire([&](Brouillon& b) {
    b.typeMatiere = idDe(valeur);
    // A material that is not printed needs no machine.
    if (b.typeMatiere && std::find(typesSansImpression_.begin(), typesSansImpression_.end(),
                                   *b.typeMatiere) != typesSansImpression_.end()) {
      // The machine and its imposed flag go together: a flag left on without a machine would make
      // the card announce an imposed machine that does not exist. The types tested are those
      // cached at the last change of references.
      b.machine.reset();
      b.machineImposee = false;
    }
  });
}

// Turns the key of a plate variant back into a type and a thickness. "4|3.0" gives type 4 and
// thickness 3.0; "4|" gives type 4 with no thickness, because the empty text does not read as a
// number.
void CarteElement::_choisirPlaque(const QVariant& valeur)
{
  _ecrire([&](Brouillon& b) {
    // The entry "Aucun" carries an invalid QVariant. It clears the plate, but the contrecollage
    // finishing stays for the user to remove.
    if (!valeur.isValid()) {
      b.typePlaque.reset();
      b.epaisseurPlaque.reset();
      return;
    }
    const QString cle = valeur.toString();
    const qsizetype barre = cle.indexOf(QLatin1Char('|'));
    bool ok = false;
    const qint64 type = cle.left(barre).toLongLong(&ok);
    // A key whose type does not read leaves the draft as it was, because nothing has been assigned
    // yet at this point.
    if (!ok)
      return;
    b.typePlaque = type;
    const QString epaisseur = barre < 0 ? QString() : cle.mid(barre + 1);
    bool lue = false;
    const double e = epaisseur.toDouble(&lue);
    b.epaisseurPlaque = lue ? std::optional<double>(e) : std::nullopt;
    // Mounting on a plate implies this finishing. The test keeps the code from being listed twice
    // when another plate is chosen.
    if (!b.finitions.contains(QStringLiteral("contrecollage")))
      b.finitions.append(QStringLiteral("contrecollage"));
  });
}

void CarteElement::_choisirMachine(const QVariant& valeur)
{
  _ecrire([&](Brouillon& b) {
    // Choosing a machine by hand imposes it; choosing the automatic entry clears both the machine
    // and the flag, which leaves the choice to the distribution.
    b.machine = idDe(valeur);
    b.machineImposee = b.machine.has_value();
  });
}

void CarteElement::_toucherFinition(const QString& code)
{
  _ecrire([&code](Brouillon& b) {
    if (b.finitions.contains(code)) {
      b.finitions.removeAll(code);
      // A finishing taken off the element also leaves the subcontracted ones. Its chip in that
      // block is about to be hidden, so the user could no longer switch it off there.
      b.finitionsSousTraitees.removeAll(code);
    } else {
      b.finitions.append(code);
    }
  });
}

// Brings the whole card in line with the draft and the given inputs. The order counts: inputs and
// cached choices first, then the unprinted flag, then the parts that read them.
void CarteElement::actualiser(const EntreesCarte& e)
{
  // References are compared by address, so new data must come in a new object for the choices to
  // be rebuilt. The first call counts as a change even with null references, otherwise the lists
  // would lack their "no choice" entries.
  const bool referencesChangees = premiereMiseAJour_ || e.references != entrees_.references;
  entrees_ = e;
  premiereMiseAJour_ = false;
  // Stays on until the last line of the function. A return added in between must clear it, or the
  // card would ignore the user's edits from then on.
  enMiseAJour_ = true;
  const Brouillon& b = *brouillon_;
  const bool m = e.modifiable;

  _texte(titre_, QStringLiteral("élément %1").arg(e.numero));
  _visible(ajoute_, e.ajouteALImpression);
  _visible(supprimer_, m);

  designation_->definirTexte(b.designation);
  designation_->definirActif(m);
  largeur_->definirTexte(b.largeur);
  hauteur_->definirTexte(b.hauteur);
  quantite_->definirTexte(b.quantite);
  // The dimensions become mandatory only for an addition; the quantity was built mandatory and
  // keeps its star.
  for (ChampNombre* c : {largeur_, hauteur_}) {
    _obligatoire(c, e.ajout);
    c->definirActif(m);
  }
  quantite_->definirActif(m);

  if (referencesChangees) {
    // The machine list is cached under a key that knows nothing of the references. Clearing it
    // forces _actualiserMachine() to rebuild the names from the new ones.
    cleMachine_.clear();
    entreesMatiere_ = {{QVariant(), QStringLiteral("— à choisir —")}};
    entreesPlaque_ = {{QVariant(), QStringLiteral("Aucun")}};
    typesSansImpression_.clear();
    if (const References* r = e.references) {
      for (const auto& [id, libelle] : r->typesMatiere())
        entreesMatiere_.emplace_back(valeurId(id), libelle);
      for (const auto& [cle, libelle] : r->variantesPlaque())
        entreesPlaque_.emplace_back(cle, libelle);
      // Worked out once per set of references, since it goes through the stock articles while the
      // test below runs at each update of the card.
      for (const std::int64_t t : Repartition::typesSansImpression(r->articlesRepartition()))
        typesSansImpression_.push_back(t);
    }
  }
  // Set before the three calls that follow: the material's help text and the machine's visibility
  // both read it.
  sansImpression_ = b.typeMatiere && std::find(typesSansImpression_.begin(), typesSansImpression_.end(),
                                               *b.typeMatiere) != typesSansImpression_.end();
  _actualiserMatiere();
  _actualiserPlaque();
  _actualiserMachine();

  const Machine* machine = e.references ? e.references->machine(b.machine) : nullptr;
  // Both widths must be known, and the comparison is strict: a 160 cm roll on a machine that takes
  // 160 raises no warning, a 161 cm roll does.
  _visible(laizeTropLarge_, b.matiere && b.matiere->laize_cm && machine && machine->laize_max_cm &&
                                *b.matiere->laize_cm > *machine->laize_max_cm);

  const std::vector<QString> choisies = _vecteur(b.finitions);
  if (finitions_->choisis() != choisies)
    finitions_->definirChoisis(choisies);
  finitions_->definirActif(m);
  libelleFinitions_->setEnabled(m);

  sousTraitance_->actualiser(e);
  _actualiserResume();
  enMiseAJour_ = false;
}

// Shows the type the user asked for and, in the help text, what the stock gave for it. typeMatiere
// is the request and matiere the article retained; a request without an article is reported as an
// error, except for a subcontracted piece, which takes nothing from the stock.
void CarteElement::_actualiserMatiere()
{
  const Brouillon& b = *brouillon_;
  matiere_->definirEntrees(entreesMatiere_, valeurId(b.typeMatiere));
  matiere_->definirObligatoire(entrees_.ajout && !b.sousTraitee);
  matiere_->definirActif(entrees_.modifiable);

  const bool sansImpression = sansImpression_;
  QString aide;
  QString erreur;
  if (b.sousTraitee) {
    aide = QStringLiteral("Chez le sous-traitant : indication, sans laize du stock");
  } else if (!b.typeMatiere) {
    aide = QStringLiteral("Choisissez le type : la laize est choisie automatiquement");
  } else {
    QStringList parties;
    // The width is held in centimetres and shown in metres: 320 is passed on to the formatting as
    // 3.2.
    if (b.matiere && b.matiere->laize_cm)
      parties << QStringLiteral("Laize retenue : %1 m").arg(Format::nombre(*b.matiere->laize_cm / 100));
    if (sansImpression)
      parties << QStringLiteral("non imprimée, sans machine d’impression");
    aide = parties.join(QStringLiteral(" · "));
    if (!b.matiere)
      erreur = sansImpression ? QStringLiteral("Aucune laize en stock")
                              : QStringLiteral("Aucune laize en stock pour cette machine");
  }
  matiere_->definirAide(aide);
  matiere_->definirErreur(erreur);
}

void CarteElement::_actualiserPlaque()
{
  const Brouillon& b = *brouillon_;
  // Stays invalid, the value of the entry "Aucun", unless the draft's key is found among the
  // entries. Both sides take their keys in the form cleVariante() gives, so "4|3.0" matches as
  // plain text.
  QVariant courant;
  if (const std::optional<QString> cle = References::cleVariante(b.typePlaque, b.epaisseurPlaque))
    for (const auto& [valeur, libelle] : entreesPlaque_)
      if (valeur == QVariant(*cle))
        courant = valeur;
  plaque_->definirEntrees(entreesPlaque_, courant);
  plaque_->definirActif(entrees_.modifiable);

  QString aide;
  if (b.sousTraitee && b.typePlaque)
    aide = QStringLiteral("Chez le sous-traitant : sans plaque du stock");
  else if (b.plaque && b.plaque->largeur_cm)
    aide =
        QStringLiteral("Format retenu : ") + Format::dimensions(b.plaque->largeur_cm, b.plaque->hauteur_cm);
  plaque_->definirAide(aide);
  // No error for a subcontracted piece: its plate does not come from the stock, so the lack of a
  // retained format means nothing there.
  plaque_->definirErreur(!b.sousTraitee && b.typePlaque && !b.plaque ? QStringLiteral("Aucun format en stock")
                                                                     : QString());
}

// Visibility, state and help text are set at each call; the entries are rebuilt only when their
// key changes.
void CarteElement::_actualiserMachine()
{
  const Brouillon& b = *brouillon_;
  const References* r = entrees_.references;
  _visible(machine_, !b.sousTraitee && !sansImpression_);
  machine_->definirActif(entrees_.modifiable);
  machine_->definirAide(b.machineImposee ? QStringLiteral("Imposée : la laize est choisie pour cette machine")
                                         : QString());

  // The entries follow the machine and whether it is imposed, and nothing else.
  const QString cle = QStringLiteral("machine-%1-%2")
                          .arg(b.machine ? QString::number(*b.machine) : QString())
                          .arg(b.machineImposee ? 1 : 0);
  // Machine 7 proposed by the distribution gives "machine-7-0", the same machine imposed
  // "machine-7-1", and no machine "machine--0". The flag is part of the key because it changes the
  // label of the automatic entry and which entry is selected.
  if (cle == cleMachine_)
    return;
  cleMachine_ = cle;
  const Machine* proposee = r ? r->machine(b.machine) : nullptr;
  // While nothing is imposed, the automatic entry names the machine the draft currently holds, so
  // the user sees the proposal without having to impose it.
  ChampChoix::Entrees entrees = {{QVariant(), b.machineImposee || !proposee
                                                  ? QStringLiteral("Automatique (selon la laize)")
                                                  : QStringLiteral("Automatique · ") + proposee->nom}};
  // An imposed machine that is no longer active stays shown under its saved name.
  if (b.machineImposee && b.machine && !proposee) {
    QString nom = QStringLiteral("Machine %1").arg(*b.machine);
    // The saved name is used only if the saved element is on this very machine; after a change of
    // machine it would name the wrong one, and the number is shown instead.
    if (b.element && b.element->machine == b.machine && b.element->machine_nom_court &&
        !b.element->machine_nom_court->isEmpty())
      nom = *b.element->machine_nom_court;
    entrees.emplace_back(valeurId(b.machine), nom);
  }
  if (r)
    for (const Machine& m : r->machines)
      entrees.emplace_back(valeurId(m.id), m.nom);
  // A proposed machine must not be selected in the list, though the draft holds its id: the
  // selection would then read as a choice made by the user.
  machine_->definirEntrees(entrees, b.machineImposee ? valeurId(b.machine) : QVariant());
}

void CarteElement::_actualiserResume()
{
  const Brouillon& b = *brouillon_;
  const QString fort = theme::hex(couleurs::texte);
  if (b.aDetailler())
    _texte(resumeSurface_, QStringLiteral("Dimensions à préciser au brief"));
  else
    _texte(resumeSurface_, QStringLiteral("Surface ") +
                               _gras.arg(fort, Format::nombre(Calculs::surface(b.largeurLue(), b.hauteurLue(),
                                                                               b.quantiteLue())) +
                                                   QStringLiteral(" m²")));
  // Without a value the label is hidden and its old text is simply left in place; it is written
  // again before it next shows.
  _visible(resumeMetres_, b.metres.has_value());
  if (b.metres)
    _texte(resumeMetres_,
           QStringLiteral("Matière ") +
               _gras.arg(fort, QStringLiteral("≈ ") + Format::nombre(b.metres) + QStringLiteral(" ml")));
  _visible(resumePlaques_, b.plaques.has_value());
  if (b.plaques)
    _texte(resumePlaques_,
           QStringLiteral("Plaques ") + _gras.arg(fort, QStringLiteral("≈ ") + Format::nombre(b.plaques)));
}

// --- SousTraitance ---

SousTraitance::SousTraitance(std::shared_ptr<Brouillon> brouillon, QWidget* parent)
    : QFrame(parent), brouillon_(std::move(brouillon))
{
  setObjectName(QStringLiteral("sousTraitance"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#sousTraitance { background: %1; }").arg(theme::hex(couleurs::fond)));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(12, 10, 12, 12);
  colonne->setSpacing(8);

  sousTraitee_ = new LigneInterrupteur(QStringLiteral("Pièce sous-traitée"), {}, this);
  sousTraitee_->setObjectName(QStringLiteral("sousTraitee"));
  colonne->addWidget(sousTraitee_);

  libelleFinitions_ = new QLabel(QStringLiteral("Finitions sous-traitées"), this);
  libelleFinitions_->setObjectName(QStringLiteral("libelleFinitionsSousTraitees"));
  definirRole(libelleFinitions_, Role::libelle);
  colonne->addWidget(libelleFinitions_);
  // One chip per finishing; those the element does not have are hidden.
  finitions_ = new BoutonsChoix<QString>(
      _optionsFinitions(), {},
      [this](const QString& code) {
        // Toggles the code in the subcontracted finishings only. The element's own list is changed
        // by the card, in _toucherFinition().
        _ecrire([&code](Brouillon& b) {
          if (b.finitionsSousTraitees.contains(code))
            b.finitionsSousTraitees.removeAll(code);
          else
            b.finitionsSousTraitees.append(code);
        });
      },
      false, this);
  finitions_->setObjectName(QStringLiteral("finitionsSousTraitees"));
  colonne->addWidget(finitions_);

  auto* ligne = new QHBoxLayout;
  ligne->setSpacing(10);
  sousTraitant_ = new ChampChoix(QStringLiteral("Sous-traitant"), false, this);
  sousTraitant_->setObjectName(QStringLiteral("sousTraitant"));
  ligne->addWidget(sousTraitant_, 1, Qt::AlignTop);
  // The help starts as a blank; actualiser() later writes the real text into the label that aide()
  // returns.
  cout_ = new ChampNombre(QStringLiteral("Coût de la sous-traitance"),
                          {.suffixe = QStringLiteral("DT HT"), .aide = QStringLiteral(" ")}, this);
  cout_->setObjectName(QStringLiteral("coutSousTraitance"));
  ligne->addWidget(cout_, 1, Qt::AlignTop);
  colonne->addLayout(ligne);

  connect(sousTraitee_, &LigneInterrupteur::bascule, this,
          [this](bool actif) { _ecrire([actif](Brouillon& b) { b.sousTraitee = actif; }); });
  connect(sousTraitant_, &ChampChoix::choisi, this,
          [this](const QVariant& v) { _ecrire([&v](Brouillon& b) { b.sousTraitant = idDe(v); }); });
  connect(cout_, &ChampNombre::change, this,
          [this](const QString& t) { _ecrire([&t](Brouillon& b) { b.coutSousTraitance = t; }); });
}

// The same gate as the card's, with this block's own flags, because its fields are filled
// separately. The signal is passed on by the card, so the form hears one kind of change whichever
// part was edited.
void SousTraitance::_ecrire(const std::function<void(Brouillon&)>& modification)
{
  if (enMiseAJour_ || !modifiable_)
    return;
  modification(*brouillon_);
  Q_EMIT changement();
}

void SousTraitance::actualiser(const EntreesCarte& e)
{
  enMiseAJour_ = true;
  modifiable_ = e.modifiable;
  const Brouillon& b = *brouillon_;
  const bool m = e.modifiable;

  sousTraitee_->definirEtat(b.sousTraitee);
  sousTraitee_->definirSousTitre(
      b.sousTraitee
          ? QStringLiteral(
                "Faite chez le sous-traitant : ni laize du stock, ni machine ; marquée reçue à l’impression.")
          : QStringLiteral("Imprimée à l’atelier."));
  sousTraitee_->definirModifiable(m);

  _visible(libelleFinitions_, !b.finitions.isEmpty());
  _visible(finitions_, !b.finitions.isEmpty());
  const std::vector<Finition>& liste = finitions();
  // Relies on the chips being in the order of finitions(), from which they were built. Chips are
  // hidden rather than removed, which keeps the numbers in step when finishings come and go.
  for (int i = 0; i < finitions_->nombre(); ++i)
    _visible(finitions_->puce(i), b.finitions.contains(liste[static_cast<std::size_t>(i)].code));
  const std::vector<QString> choisies = _vecteur(b.finitionsSousTraitees);
  if (finitions_->choisis() != choisies)
    finitions_->definirChoisis(choisies);
  finitions_->definirActif(m);
  libelleFinitions_->setEnabled(m);

  const bool sousTraitance = b.sousTraitance();
  _visible(sousTraitant_, sousTraitance);
  // The two fields are brought up to date only while they are shown. A change that makes them
  // appear comes through this same function, so they cannot show up with old content.
  if (sousTraitance) {
    // Gives the reference below an empty list to bind to when there are no references, without
    // copying the suppliers when there are.
    const QList<Fournisseur> aucun;
    const QList<Fournisseur>& fournisseurs = e.references ? e.references->fournisseurs : aucun;
    sousTraitant_->definirObligatoire(e.ajout);
    sousTraitant_->definirAide(
        fournisseurs.isEmpty() ? QStringLiteral("Ajoutez d’abord le sous-traitant aux fournisseurs (stock)")
                               : QStringLiteral("Parmi les fournisseurs ; exigé à l’envoi du brief"));
    ChampChoix::Entrees entrees = {{QVariant(), QStringLiteral("— à choisir —")}};
    const bool connu = std::any_of(fournisseurs.begin(), fournisseurs.end(),
                                   [&b](const Fournisseur& f) { return b.sousTraitant == f.id; });
    // Applies when the draft names a supplier that the list lacks. Without an added entry the
    // field would have nothing to show for the saved id. The saved name is preferred, with a
    // general label when it is empty.
    if (b.sousTraitant && !connu) {
      // A subcontractor that is no longer among the suppliers stays selectable.
      const QString nom = b.element && !b.element->sous_traitant_nom.isEmpty()
                              ? b.element->sous_traitant_nom
                              : QStringLiteral("Sous-traitant");
      entrees.emplace_back(valeurId(b.sousTraitant), nom);
    }
    for (const Fournisseur& f : fournisseurs)
      entrees.emplace_back(valeurId(f.id), f.nom);
    sousTraitant_->definirEntrees(entrees, valeurId(b.sousTraitant));
    sousTraitant_->definirActif(m);
  }

  _visible(cout_, sousTraitance && e.voirCouts);
  if (sousTraitance && e.voirCouts) {
    cout_->definirTexte(b.coutSousTraitance);
    cout_->definirActif(m);
    _texte(cout_->aide(),
           m ? QStringLiteral("Compté dans le prix de revient ; se corrige aussi plus tard depuis la fiche")
             : QStringLiteral("Se corrige depuis la fiche (bouton « Sous-traitance » de l’élément)"));
  }
  enMiseAJour_ = false;
}

// --- ChoixRepartition ---

ChoixRepartition::ChoixRepartition(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("choixRepartition"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  ligne_ = new LigneInterrupteur(QStringLiteral("Répartir sur plusieurs laizes"), {}, this);
  ligne_->setObjectName(QStringLiteral("repartir"));
  colonne->addWidget(ligne_);
  _sousTitre(false);
  // The subtitle changes at once, before the signal, so the line already describes the new mode
  // while the form computes.
  connect(ligne_, &LigneInterrupteur::bascule, this, [this](bool repartir) {
    _sousTitre(repartir);
    Q_EMIT bascule(repartir);
  });
}

void ChoixRepartition::actualiser(bool repartir, bool modifiable)
{
  ligne_->definirEtat(repartir);
  _sousTitre(repartir);
  ligne_->definirModifiable(modifiable);
}

void ChoixRepartition::_sousTitre(bool repartir)
{
  ligne_->definirSousTitre(
      repartir ? QStringLiteral(
                     "Chaque élément sur la laize ou le format disponible qui consomme le moins de matière.")
               : QStringLiteral(
                     "Une seule laize par matière pour tout le travail : pas de changement de rouleau."));
}

// --- ListeCartes ---

ListeCartes::ListeCartes(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("listeCartes"));
  // The list has no QLayout of its own, so this policy is what makes the layout around it ask
  // heightForWidth().
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
}

// Gives the card of a draft, built and up to date even far from the view, or null when the draft
// is not in the list. Callers can then scroll to it or move the focus into it.
CarteElement* ListeCartes::carte(const Brouillon* b)
{
  const auto p = index_.find(b);
  if (p == index_.end())
    return nullptr;
  const std::size_t i = p->second;
  const bool nouvelle = !lignes_[i].carte;
  CarteElement* c = nouvelle ? _construire(i) : lignes_[i].carte;
  _mettreAJour(i);
  if (nouvelle)
    _placer(); // its place, before anyone scrolls to it
  return c;
}

ListeCartes::Mesure& ListeCartes::_mesure(const CarteElement* c) const
{
  // A measure is marked invalid rather than erased, then emptied here at its next use. A card that
  // changes several times before a layout is thus measured once.
  Mesure& m = mesures_[c];
  if (!m.valide) {
    m = Mesure{};
    m.valide = true;
  }
  return m;
}

// The size hints are asked only by the form's layout: a card's height for the list's width is
// measured without them (a hint at another width would drop the layouts' kept height).
const ListeCartes::Mesure& ListeCartes::_indications(const CarteElement* c) const
{
  Mesure& m = _mesure(c);
  if (!m.indications) {
    m.indications = true;
    m.indication = c->sizeHint();
    m.minimum = c->minimumSizeHint();
  }
  return m;
}

// As a vertical box layout measures a widget item.
int ListeCartes::_hauteur(const CarteElement* c, int largeur) const
{
  Mesure& m = _mesure(c);
  // The last two widths are remembered, newest first. A layout that hesitates between two widths,
  // with and without a scroll bar for instance, then finds both heights ready instead of laying
  // the card out again each time.
  for (int k = 0; k < 2; ++k)
    if (m.largeurs[k] == largeur)
      return m.hauteurs[k];
  int h = c->hasHeightForWidth() ? c->heightForWidth(largeur) : _indications(c).indication.height();
  // std::clamp requires its upper bound not to be below the lower one; the inner max guarantees
  // it, and lets the minimum win if a card's limits ever cross.
  h = std::clamp(h, c->minimumHeight(), std::max(c->minimumHeight(), c->maximumHeight()));
  m.largeurs[1] = m.largeurs[0];
  m.hauteurs[1] = m.hauteurs[0];
  m.largeurs[0] = largeur;
  m.hauteurs[0] = h;
  return h;
}

// A draft without its card counts at the height of the first built card at that width.
int ListeCartes::_estimation(int largeur) const
{
  for (const Ligne& l : lignes_)
    if (l.carte && !l.carte->isHidden())
      return _hauteur(l.carte, largeur);
  // With no card built there is nothing to go by. _placer() copes with it: the first card it
  // builds gives the estimate for the rows below, within the same pass.
  return 0;
}

int ListeCartes::_hauteurLigne(const Ligne& l, int largeur) const
{
  return l.carte ? _hauteur(l.carte, largeur) : _estimation(largeur);
}

void ListeCartes::_invalider(const CarteElement* c)
{
  const auto m = mesures_.find(c);
  if (m != mesures_.end())
    m->second.valide = false;
  // The list's total includes this card, so its two remembered widths go as well; -1 marks an
  // empty slot.
  largeursTotal_[0] = largeursTotal_[1] = -1;
}

int ListeCartes::heightForWidth(int largeur) const
{
  for (int k = 0; k < 2; ++k)
    if (largeursTotal_[k] == largeur)
      return hauteursTotal_[k];
  int total = 0;
  int visibles = 0;
  for (const Ligne& l : lignes_) {
    // A hidden card counts neither for its height nor for its gap: three rows of which one is
    // hidden give two heights and one gap. Rows without a card do count, at the estimated height,
    // so the scroll bar covers the whole list from the start.
    if (l.carte && l.carte->isHidden())
      continue;
    total += _hauteurLigne(l, largeur);
    ++visibles;
  }
  if (visibles > 1)
    total += ecart_ * (visibles - 1);
  largeursTotal_[1] = largeursTotal_[0];
  hauteursTotal_[1] = hauteursTotal_[0];
  largeursTotal_[0] = largeur;
  hauteursTotal_[0] = total;
  return total;
}

QSize ListeCartes::sizeHint() const
{
  int largeur = 0;
  for (const auto& [b, c] : cartes_)
    if (!c->isHidden())
      largeur = std::max(largeur, _indications(c).indication.width());
  // Before the list has a width of its own, the widest card's hint stands in for it.
  return {largeur, heightForWidth(width() > 0 ? width() : largeur)};
}

QSize ListeCartes::minimumSizeHint() const
{
  int largeur = 0;
  for (const auto& [b, c] : cartes_)
    if (!c->isHidden())
      largeur = std::max(largeur, _indications(c).minimum.width());
  return {largeur, 0};
}

bool ListeCartes::eventFilter(QObject* objet, QEvent* evenement)
{
  // A resized viewport changes which rows are in view without resizing the list itself. The
  // placement is put off to a posted event, so it does not run in the middle of the viewport's own
  // resizing.
  if (zone_ && objet == zone_->viewport()) {
    if (evenement->type() == QEvent::Resize)
      _placerPlusTard();
    return QWidget::eventFilter(objet, evenement);
  }
  switch (evenement->type()) {
  case QEvent::LayoutRequest: // the card's own layout changed: it is measured again
  case QEvent::ShowToParent:
  case QEvent::HideToParent:
    if (auto* c = qobject_cast<CarteElement*>(objet); c && c->parentWidget() == this) {
      _invalider(c);
      // Showing or hiding a card moves those below it, so the list posts itself the request that
      // event() turns into a placement. The events are never swallowed here: the card still
      // receives them.
      if (evenement->type() != QEvent::LayoutRequest)
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    break;
  default:
    break;
  }
  return QWidget::eventFilter(objet, evenement);
}

bool ListeCartes::event(QEvent* evenement)
{
  if (evenement->type() == QEvent::LayoutRequest) {
    _placer();
    return true;
  }
  const bool r = QWidget::event(evenement);
  if (evenement->type() == QEvent::Show)
    _placer(); // cards may have changed while the list was hidden, unheard
  return r;
}

void ListeCartes::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  _placer();
}

void ListeCartes::_placerPlusTard()
{
  // Requests made before the posted event is handled are merged into one; _placer() clears the
  // flag when it starts.
  if (placementPrevu_)
    return;
  placementPrevu_ = true;
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Follows the scroll area that holds the list: its scrolling and its size bring cards into view.
void ListeCartes::_suivreZone()
{
  // Looked up again at each placement, because the list may have been moved under another parent
  // since. The nearest scroll area wins.
  QScrollArea* zone = nullptr;
  for (QWidget* p = parentWidget(); p && !zone; p = p->parentWidget())
    zone = qobject_cast<QScrollArea*>(p);
  if (zone && !zone->viewport()->isAncestorOf(this))
    zone = nullptr; // in the area's frame, not its content: everything is built
  if (zone == zone_)
    return;
  if (zone_)
    zone_->viewport()->removeEventFilter(this);
  // On the first call the connection is still empty and disconnect() does nothing. Later it stops
  // the former area's scroll bar from driving this list.
  disconnect(defilement_);
  zone_ = zone;
  if (!zone)
    return;
  zone->viewport()->installEventFilter(this);
  defilement_ = connect(zone->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _placer(); });
}

// The part of the list in view of its scroll area, with one view above and one below; the whole
// list outside a scroll area; nothing while the list is not shown.
QRect ListeCartes::_vue() const
{
  if (!zone_)
    return {0, 0, std::max(width(), 1), std::numeric_limits<int>::max() / 2};
  // The invalid rectangle makes _placer() build only the first rows it keeps ready and refresh the
  // card that holds the focus, instead of working for a list nobody sees.
  if (!isVisible())
    return {};
  const QWidget* vue = zone_->viewport();
  // The viewport's top left corner in the list's coordinates. Scrolled down by 1000 with a
  // viewport 600 high, the view starts at 400 and is 1800 high. mapFrom() needs the viewport to be
  // an ancestor of the list, which _suivreZone() has checked.
  const QPoint origine = mapFrom(vue, QPoint(0, 0));
  return {origine.x(), origine.y() - vue->height(), vue->width(), 3 * vue->height()};
}

CarteElement* ListeCartes::_construire(std::size_t i)
{
  Ligne& l = lignes_[i];
  auto* c = new CarteElement(l.brouillon, this);
  c->installEventFilter(this);
  connect(c, &CarteElement::changement, this, &ListeCartes::changement);
  connect(c, &CarteElement::designationModifiee, this, &ListeCartes::designationModifiee);
  connect(c, &CarteElement::suppression, this, [this, c] { Q_EMIT suppression(c->brouillon()); });
  // The map is keyed by the draft's bare address. The card holds a share of the draft, so that
  // address cannot be reused by another draft while the entry exists.
  cartes_.emplace(l.brouillon.get(), c);
  l.carte = c;
  l.aJour = false;
  _mettreAJour(i);
  // A child created under a parent that is already visible stays hidden until it is shown, and
  // _placer() skips hidden cards.
  c->show();
  largeursTotal_[0] = largeursTotal_[1] = -1;
  return c;
}

void ListeCartes::_mettreAJour(std::size_t i)
{
  Ligne& l = lignes_[i];
  if (!l.carte || l.aJour)
    return;
  l.aJour = true;
  l.carte->actualiser(l.entrees);
  // Done after the update, since new texts or parts shown and hidden may change the card's height.
  _invalider(l.carte);
}

// Cards one below the other at their height for the list's width; the drafts near the view get
// their cards built and brought up to date first, then only the cards whose place changed are
// moved. The form's layout is told when the total changed.
void ListeCartes::_placer()
{
  // Building, showing and moving cards can lead back here through events and scrolling. The nested
  // call is dropped; the passes below already count the places again after a change.
  if (enPlacement_)
    return;
  enPlacement_ = true;
  placementPrevu_ = false;
  _suivreZone();
  const int largeur = width();
  const QRect vue = _vue();
  const QWidget* focus = QApplication::focusWidget();
  std::vector<int> ys(lignes_.size(), 0);
  // A card built or updated may take another height: the places are counted again.
  for (int passe = 0; passe < 4; ++passe) {
    bool change = false;
    int y = 0;
    bool premiere = true;
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
      Ligne& l = lignes_[i];
      if (l.carte && l.carte->isHidden())
        continue;
      if (!premiere)
        y += ecart_;
      premiere = false;
      ys[i] = y;
      int h = _hauteurLigne(l, largeur);
      // With a view from 400 to 2199, a row at 300 that is 100 high ends just above it and is left
      // alone; at 101 it counts. The card with the focus is kept up to date wherever it is, since
      // the user may be typing in it.
      const bool enVue = i < toujours_ || (vue.isValid() && y <= vue.bottom() && y + h > vue.top()) ||
                         (l.carte && focus && l.carte->isAncestorOf(focus));
      if (enVue && (!l.carte || !l.aJour)) {
        if (l.carte)
          _mettreAJour(i);
        else
          _construire(i);
        change = true;
        // Measured again so the rows below start from the real height in this same pass, not from
        // the estimate.
        h = _hauteurLigne(l, largeur);
      }
      y += h;
    }
    if (!change)
      break;
  }
  for (std::size_t i = 0; i < lignes_.size(); ++i) {
    CarteElement* c = lignes_[i].carte;
    if (!c || c->isHidden())
      continue;
    const QRect place(0, ys[i], largeur, _hauteur(c, largeur));
    if (c->geometry() != place)
      c->setGeometry(place);
  }
  const int total = heightForWidth(largeur);
  // updateGeometry() makes the surrounding layout run again, which may resize the list and come
  // back here. Comparing with the last total told is what brings this exchange to an end.
  if (total != hauteurPlacee_) {
    hauteurPlacee_ = total;
    updateGeometry();
  }
  enPlacement_ = false;
}

// Takes the new list of drafts and the inputs for each, reusing the cards of the drafts that
// remain, so that a field being typed in is not replaced under the user.
void ListeCartes::actualiser(const Brouillons& liste,
                             const std::function<EntreesCarte(const Brouillon&)>& entrees)
{
  std::vector<Ligne> lignes;
  lignes.reserve(liste.size());
  std::map<const Brouillon*, std::size_t> index;
  for (const std::shared_ptr<Brouillon>& b : liste) {
    // Null and repeated drafts are skipped, and numbers follow the rows kept: a, null, a, b gives
    // a number 1 and b number 2.
    if (!b || index.count(b.get()))
      continue;
    Ligne l;
    l.brouillon = b;
    const auto c = cartes_.find(b.get());
    l.carte = c == cartes_.end() ? nullptr : c->second;
    l.entrees = entrees ? entrees(*b) : EntreesCarte{};
    l.entrees.numero = static_cast<int>(lignes.size()) + 1;
    index.emplace(b.get(), lignes.size());
    lignes.push_back(std::move(l));
  }

  // Cards of drafts that left the list go after this turn.
  for (auto p = cartes_.begin(); p != cartes_.end();) {
    if (index.count(p->first)) {
      ++p;
      continue;
    }
    CarteElement* c = p->second;
    // The filter goes before the hide, so that hiding the card does not post a new placement for
    // it. Deletion waits for the event loop because this call may come from a signal of the card
    // itself, such as its delete button.
    c->removeEventFilter(this);
    c->hide();
    disconnect(c, nullptr, this, nullptr);
    mesures_.erase(c);
    c->deleteLater();
    p = cartes_.erase(p);
  }

  // The same drafts in the same order keep the remembered total; a card updated later drops it
  // through _invalider(). Added, removed or moved drafts drop it here.
  bool changee = lignes.size() != lignes_.size();
  for (std::size_t i = 0; !changee && i < lignes.size(); ++i)
    changee = lignes[i].brouillon != lignes_[i].brouillon;
  // The rows and their index are replaced together, before any placement, because the index holds
  // positions in exactly this vector.
  lignes_ = std::move(lignes);
  index_ = std::move(index);
  if (changee)
    largeursTotal_[0] = largeursTotal_[1] = -1;
  // The cards in view now, the others when they come into view.
  _placer();
}

// The card (a direct child) that holds `w`, as its draft's place; -1 outside the cards.
int ListeCartes::_indexDe(const QWidget* w) const
{
  // Climbs until the parent is the list. Outside the list it ends on null, for which the cast
  // gives null too.
  while (w && w->parentWidget() != this)
    w = w->parentWidget();
  const auto* c = qobject_cast<const CarteElement*>(w);
  if (!c)
    return -1;
  const auto p = index_.find(c->brouillon().get());
  return p == index_.end() ? -1 : static_cast<int>(p->second);
}

namespace {

bool _prendLeFocus(const QWidget* w)
{
  // A widget with a focus proxy is passed over: the proxy is the one that takes the focus, and it
  // is met on its own in the chain.
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy();
}

} // namespace

// The first field of a card that Tab reaches (the last one for back-tab).
QWidget* ListeCartes::_premierChamp(QWidget* carte, bool suivant) const
{
  QWidget* trouve = nullptr;
  for (QWidget* w = carte->nextInFocusChain(); w != carte && carte->isAncestorOf(w);
       w = w->nextInFocusChain())
    if (_prendLeFocus(w)) {
      // Going forward, the first match ends the search. Going back, each match replaces the one
      // before, so the card's last field remains when the chain leaves the card.
      trouve = w;
      if (suivant)
        break;
    }
  return trouve;
}

// Tab and back-tab go from card to card in the list's order, building the next card when it was
// not; past the last card (or before the first), on to what follows (or precedes) the list.
bool ListeCartes::focusNextPrevChild(bool suivant)
{
  // Qt's focus chain follows the order in which widgets were created, and cards are created as
  // they come into view. Left to itself, Tab could jump from the first card to one far below.
  QWidget* focus = QApplication::focusWidget();
  const int i = focus ? _indexDe(focus) : -1;
  if (i < 0)
    return QWidget::focusNextPrevChild(suivant);
  CarteElement* c = lignes_[static_cast<std::size_t>(i)].carte;
  const auto pas = [suivant](QWidget* w) {
    return suivant ? w->nextInFocusChain() : w->previousInFocusChain();
  };
  // While the card still has a field in the wanted direction, Qt's own step is right. The list
  // takes over only at the card's edge.
  for (QWidget* w = pas(focus); w != focus && c->isAncestorOf(w); w = pas(w))
    if (_prendLeFocus(w))
      return QWidget::focusNextPrevChild(suivant);
  for (int j = i + (suivant ? 1 : -1); j >= 0 && j < nombre(); j += suivant ? 1 : -1) {
    const Ligne& l = lignes_[static_cast<std::size_t>(j)];
    if (l.carte && l.carte->isHidden())
      continue;
    // Builds the card if it was never in view, places it and brings it up to date, so it has real
    // fields to look through. A card where nothing takes the focus, such as a read-only one, is
    // passed over for the next.
    CarteElement* autre = carte(l.brouillon.get());
    if (QWidget* w = _premierChamp(autre, suivant)) {
      // Scrolling comes before the focus; it also places the list again, so the neighbouring cards
      // are ready when the user goes on.
      if (zone_)
        zone_->ensureWidgetVisible(w);
      // The reason tells the field it was reached by keyboard; a line edit then selects its
      // content, as with an ordinary Tab.
      w->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // Out of the list: the next field that is not one of the cards'.
  for (QWidget* w = pas(focus); w && w != focus; w = pas(w))
    if (!isAncestorOf(w) && _prendLeFocus(w) && w->window() == window()) {
      w->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  return QWidget::focusNextPrevChild(suivant);
}

} // namespace formulaire
