/*
 * Builds the two kinds of element card and the half-step number field that the card of an element
 * still to print uses for consumption and waste. The caller passes a data structure to a card's
 * constructor or to `definir`; the card stores it in `donnees_` and rewrites its labels, controls
 * and enabled states from that copy. User actions go the other way, through the callbacks held in
 * the same structure, so a later `definir` also replaces what the buttons do. An element still to
 * print gets a set of widgets chosen at construction, and `definir` refuses data that would need
 * another set. Refreshes mostly write only what differs, and they emit no change of their own.
 */
#include "ecrans/production/impression_cartes.h"

#include "socle/theme.h"
#include "ecrans/production/machines.h"
#include "widgets/sous_traitance.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Creates an empty or filled wrapping label. Plain text format matters because designations and
// file names come from data: markup in them is shown as typed instead of being rendered.
QLabel* texte(const QString& t, QWidget* parent, const QString& style, const QString& nom)
{
  auto* l = new TexteMultiligne(t, parent);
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

void activer(QWidget* w, bool oui)
{
  if (w->isEnabled() != oui)
    w->setEnabled(oui);
}

// The quantity is added only from two copies up: 1 copy shows the dimensions alone, 3 copies add "
// × 3".
QString taille(const ElementTravail& e)
{
  QString t = Format::dimensions(e.largeur_cm, e.hauteur_cm);
  if (e.quantite >= 2)
    t += QStringLiteral(" × ") + QString::number(e.quantite);
  return t;
}

// Returns a bare declaration that each card puts inside its own class selector; the thicker
// primary colour marks the first card.
QString bordure(bool premier)
{
  return premier ? QStringLiteral("border: 1.5px solid %1;").arg(theme::hex(couleurs::primaire))
                 : QStringLiteral("border: 1px solid %1;").arg(theme::hex(couleurs::bordure));
}

const QString styleLegende =
    QStringLiteral("font-size: 13px; font-weight: 500; letter-spacing: 2.6px; color: %1;")
        .arg(theme::hex(couleurs::primaire));

} // namespace

// --- half-step field ---

_Pas::_Pas(const QString& libelle, const QString& indication, double valeur, bool actif, QWidget* parent)
    : QWidget(parent), texteLibelle_(libelle), indication_(indication), valeur_(valeur), actif_(actif)
{
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(6);
  libelle_ = new QLabel(this);
  libelle_->setObjectName(QStringLiteral("libellePas"));
  // Rich text lets the label and its paler hint share one widget, which is why `_actualiser`
  // escapes both strings.
  libelle_->setTextFormat(Qt::RichText);
  colonne->addWidget(libelle_);
  auto* ligne = new QHBoxLayout;
  ligne->setSpacing(8);
  moins_ = new QPushButton(QStringLiteral("−"), this);
  moins_->setObjectName(QStringLiteral("moins"));
  moins_->setAccessibleName(QStringLiteral("Diminuer de 0,5"));
  moins_->setFixedSize(52, 48);
  moins_->setStyleSheet(QStringLiteral("font-size: 20px; padding: 0px;"));
  champ_ = new QLineEdit(Format::nombre(valeur), this);
  champ_->setObjectName(QStringLiteral("champPas"));
  champ_->setAlignment(Qt::AlignCenter);
  champ_->setMinimumHeight(48);
  champ_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  champ_->setStyleSheet(QStringLiteral("font-size: 20px;"));
  plus_ = new QPushButton(QStringLiteral("+"), this);
  plus_->setObjectName(QStringLiteral("plus"));
  plus_->setAccessibleName(QStringLiteral("Augmenter de 0,5"));
  plus_->setFixedSize(52, 48);
  plus_->setStyleSheet(QStringLiteral("font-size: 20px; padding: 0px;"));
  ligne->addWidget(moins_);
  ligne->addWidget(champ_, 1);
  ligne->addWidget(plus_);
  colonne->addLayout(ligne);
  connect(moins_, &QPushButton::clicked, this, [this] { _pas(-0.5); });
  connect(plus_, &QPushButton::clicked, this, [this] { _pas(0.5); });
  // `textEdited` fires for typing but not for `setText`, so a refresh cannot come back here as a
  // user change. Unreadable or negative text is ignored and `valeur_` keeps the last accepted
  // number. The value is stored before the signal, so a following button step starts from what was
  // typed.
  connect(champ_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const std::optional<double> v = Format::lire(t);
    if (v && *v >= 0) {
      valeur_ = *v;
      Q_EMIT change(*v);
    }
  });
  _actualiser();
}

// Works in tenths and does not snap to a grid of halves: 1.2 stepped up by 0.5 gives 17 tenths, so
// 1.7 and not 1.5. A step below zero is cut off: 0.3 stepped down gives −2 tenths, and 0 is
// returned.
double _Pas::apresPas(double valeur, double pas)
{
  // A tiny nudge keeps a half that binary arithmetic puts just under .5 on its side.
  const double dixiemes = (valeur + pas) * 10.0;
  // `copysign` gives the nudge the sign of the number, so it pushes away from zero on both sides.
  // For example 17.4999999999 becomes 17.5000000009 and rounds to 18, hence 1.8.
  const double arrondi = std::round(dixiemes + std::copysign(1e-9, dixiemes)) / 10.0;
  return arrondi < 0 ? 0.0 : arrondi;
}

// Only announces the new value and leaves `valeur_` as it was. The owner has to hand the value
// back through `definir`; until then the field shows the old number and another press computes the
// same result again.
void _Pas::_pas(double pas)
{
  Q_EMIT change(apresPas(valeur_, pas));
}

// Replaces the whole state without emitting `change`, so an owner can call it in answer to that
// signal without starting a loop.
void _Pas::definir(const QString& libelle, const QString& indication, double valeur, bool actif)
{
  texteLibelle_ = libelle;
  indication_ = indication;
  valeur_ = valeur;
  actif_ = actif;
  _actualiser();
}

void _Pas::_actualiser()
{
  QString l = QStringLiteral("<span style=\"font-size: 14px; font-weight: 500;\">%1</span>")
                  .arg(texteLibelle_.toHtmlEscaped());
  if (!indication_.isEmpty())
    l += QStringLiteral("<span style=\"font-size: 14px; color: %1;\"> · %2</span>")
             .arg(theme::hex(couleurs::texteSecondaire), indication_.toHtmlEscaped());
  poserTexte(libelle_, l);
  // The minus button is off at 0, where a step could only return 0 again; plus has no upper limit.
  activerGardantFocus(moins_, actif_ && valeur_ > 0);
  activerGardantFocus(plus_, actif_);
  activerGardantFocus(champ_, actif_);
  // A field the user is typing in keeps its text; a step from a button always shows in it.
  if (!champ_->hasFocus()) {
    // Compares numbers rather than strings, so another spelling of the same value is left as
    // typed, and the tolerance absorbs binary rounding. Text that cannot be read is replaced by
    // the stored value.
    const std::optional<double> lu = Format::lire(champ_->text());
    if (!lu || std::abs(*lu - valeur_) > 1e-9)
      champ_->setText(Format::nombre(valeur_));
  }
}

// --- declared element ---

QString _ElementImprime::detail(const ElementTravail& e, const std::optional<QString>& point)
{
  // Collects the parts in display order; whatever is absent is skipped, and the rest is joined
  // with a middle dot at the end.
  QStringList parties;
  if (point)
    parties << *point;
  parties << taille(e);
  if (e.matiere_detail)
    parties << e.matiere_detail->designation;
  if (e.sous_traitee)
    parties << (e.sous_traitant_nom.isEmpty()
                    ? QStringLiteral("reçue du sous-traitant")
                    : QStringLiteral("reçue du sous-traitant ") + e.sous_traitant_nom);
  // Waste is shown only beside a consumption and only above zero: consumption 2.5 with waste 0.5
  // shows both amounts, with waste 0 just the first.
  if (e.consommation) {
    QString c = Format::nombre(e.consommation) + QStringLiteral(" ml");
    if (e.gache && *e.gache > 0)
      c += QStringLiteral(" + ") + Format::nombre(e.gache) + QStringLiteral(" ml de gâche");
    parties << c;
  }
  // Name and time form a single part, separated by a comma. With neither of them the join gives an
  // empty string, which the `removeAll` below drops so that no stray separator remains; a null
  // `QString` compares equal to an empty one there.
  QStringList qui;
  if (e.imprime_par && !e.imprime_par->nom.isEmpty())
    qui << e.imprime_par->nom;
  if (e.imprime_le)
    qui << Format::heure(*e.imprime_le);
  parties << qui.join(QStringLiteral(", "));
  parties.removeAll(QString());
  return parties.join(QStringLiteral(" · "));
}

// Creates the widgets without their texts, then lets `definir` fill them, so first display and
// later updates share one path. That call has to stay last because it writes to the title, the
// tag, the detail line and the menu action.
_ElementImprime::_ElementImprime(DonneesImprime donnees, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("elementImprime"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The class selector keeps the border on the card itself; a declaration without one would also
  // apply to the child widgets.
  setStyleSheet(QStringLiteral("_ElementImprime { background: white; %1 }").arg(bordure(false)));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 12, 8, 12);
  colonne->setSpacing(4);
  auto* haut = new QHBoxLayout;
  haut->setSpacing(8);
  titre_ =
      texte({}, this, QStringLiteral("font-size: 16px; font-weight: 500;"), QStringLiteral("titreElement"));
  haut->addWidget(titre_, 1);
  etiquette_ = new Etiquette({}, TonEtiquette::succes, this);
  etiquette_->setObjectName(QStringLiteral("etiquetteImprime"));
  haut->addWidget(etiquette_, 0, Qt::AlignTop);
  options_ = new QToolButton(this);
  options_->setObjectName(QStringLiteral("optionsElement"));
  definirRole(options_, Role::icone);
  options_->setToolTip(QStringLiteral("Options"));
  options_->setAccessibleName(QStringLiteral("Options"));
  options_->setIcon(qicone(Icone::PointsVerticaux, QColor::fromRgba(couleurs::texteSecondaire), 22));
  options_->setFixedSize(36, 36);
  options_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(options_);
  annulerAction_ = menu->addAction(QString());
  annulerAction_->setObjectName(QStringLiteral("annulerDeclaration"));
  options_->setMenu(menu);
  // The callback is looked up when the menu entry is chosen, not when the connection is made, so
  // the one from the latest `definir` runs. The test is needed because calling an empty
  // `std::function` throws.
  connect(annulerAction_, &QAction::triggered, this, [this] {
    if (donnees_.annuler)
      donnees_.annuler();
  });
  haut->addWidget(options_, 0, Qt::AlignTop);
  colonne->addLayout(haut);
  detail_ = texte({}, this,
                  QStringLiteral("font-size: 14px; color: %1;").arg(theme::hex(couleurs::texteSecondaire)),
                  QStringLiteral("detailElement"));
  colonne->addWidget(detail_);
  definir(std::move(donnees));
}

QLabel* _ElementImprime::etiquette() const
{
  // The member is declared as a plain `QWidget`, so this cast holds only as long as the widget
  // created in the constructor is a `QLabel`.
  return static_cast<QLabel*>(etiquette_);
}

void _ElementImprime::definir(DonneesImprime donnees)
{
  donnees_ = std::move(donnees);
  // Refers to the stored copy, since the parameter has just been moved from.
  const ElementTravail& e = donnees_.element;
  poserTexte(titre_, QString::number(donnees_.position) + QStringLiteral(". ") + e.designation);
  // `arg` replaces both occurrences of the marker, so a quantity of 3 reads "✓ 3 / 3".
  poserTexte(etiquette(), QStringLiteral("✓ %1 / %1").arg(e.quantite));
  poserTexte(detail_, detail(e, donnees_.point));
  annulerAction_->setText(e.sous_traitee ? QStringLiteral("Annuler la réception")
                                         : QStringLiteral("Annuler l’impression"));
  const bool menu = static_cast<bool>(donnees_.annuler);
  // `isVisibleTo` asks whether the button would show if the card did. Plain `isVisible` would be
  // false for every card not yet on screen and could not tell whether the button had been hidden
  // on purpose.
  if (options_->isVisibleTo(this) != menu)
    options_->setVisible(menu);
}

// --- element to print ---

QString _ElementAImprimer::detail(const ElementTravail& e, const std::optional<QString>& point)
{
  QStringList parties;
  if (point)
    parties << *point;
  parties << taille(e);
  if (e.matiere_detail)
    parties << e.matiere_detail->designation;
  if (e.sans_impression)
    parties << QStringLiteral("non imprimée");
  if (e.sous_traitee)
    parties << (e.sous_traitant_nom.isEmpty() ? QStringLiteral("sous-traitée")
                                              : QStringLiteral("sous-traitée chez ") + e.sous_traitant_nom);
  // All finishes make up one part, joined with plus signs; a code that is also in the
  // subcontracted list gets its own mention, so mixed work can be told apart.
  if (!e.finitions.isEmpty()) {
    QStringList f;
    for (const QString& code : e.finitions)
      f << (e.finitions_sous_traitees.contains(code)
                ? libelleFinition(code) + QStringLiteral(" (sous-traitée)")
                : libelleFinition(code));
    parties << f.join(QStringLiteral(" + "));
  }
  if (e.ajoute_a_l_impression)
    parties << QStringLiteral("ajouté à l’impression");
  parties.removeAll(QString());
  return parties.join(QStringLiteral(" · "));
}

// A subcontracted element ignores the count, since it is received as a whole. Otherwise the text
// follows what is left: quantity 5 with 2 copies done announces 3 more, and 5 or above offers the
// declaration.
QString _ElementAImprimer::texteBouton(const ElementTravail& e, qint64 copies)
{
  if (e.sous_traitee)
    return e.quantite >= 2 ? QStringLiteral("✓ Reçue du sous-traitant (%1 ex.)").arg(e.quantite)
                           : QStringLiteral("✓ Reçue du sous-traitant");
  if (copies >= e.quantite)
    return QStringLiteral("✓ Marquer imprimé");
  return QStringLiteral("Encore ") + Format::pluriel(e.quantite - copies, QStringLiteral("exemplaire")) +
         QStringLiteral(" à imprimer");
}

// Builds the key compared by `definir`. It must cover each condition the constructor uses to
// choose widgets: subcontracted or not, tick box or counter, stock line or none. The exact
// quantity is left out on purpose of the key: going from 2 to 5 keeps the card, going from 1 to 2
// asks for a new one.
QString _ElementAImprimer::_forme(const ElementTravail& e)
{
  return QStringLiteral("%1|%2|%3")
      .arg(e.sous_traitee)
      .arg(e.quantite <= 1)
      .arg(e.matiere_detail.has_value());
}

_ElementAImprimer::_ElementAImprimer(DonneesAImprimer donnees, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("elementAImprimer"));
  setAttribute(Qt::WA_StyledBackground, true);
  setFocusPolicy(Qt::ClickFocus); // takes the focus from a step button that can go no further
  // Refers to the parameter, because `donnees_` is still at its defaults while the widgets are
  // built; it must not be read after the move at the end.
  const ElementTravail& e = donnees.element;
  forme_ = _forme(e);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(16, 14, 16, 16);
  colonne->setSpacing(10);
  legende_ = texte({}, this, styleLegende, QStringLiteral("legendeElement"));
  colonne->addWidget(legende_);
  auto* entete = new QVBoxLayout;
  entete->setSpacing(4);
  titre_ = texte({}, this, QStringLiteral("font-size: 18px;"), QStringLiteral("titreElement"));
  entete->addWidget(titre_);
  detail_ = texte({}, this,
                  QStringLiteral("font-size: 14px; color: %1;").arg(theme::hex(couleurs::texteSecondaire)),
                  QStringLiteral("detailElement"));
  entete->addWidget(detail_);
  fichier_ = texte({}, this, QStringLiteral("font-size: 13px;"), QStringLiteral("fichierElement"));
  entete->addWidget(fichier_);
  colonne->addLayout(entete);

  // A subcontracted element gets none of the widgets in this block. Their pointers stay null, and
  // `_actualiser` returns before it reaches them.
  if (!e.sous_traitee) {
    ligneMachine_ = new QWidget(this);
    auto* lm = new QHBoxLayout(ligneMachine_);
    lm->setContentsMargins(0, 0, 0, 0);
    pastille_ = new Pastille({}, ligneMachine_);
    pastille_->setObjectName(QStringLiteral("machineElement"));
    lm->addWidget(pastille_);
    lm->addStretch(1);
    matiere_ = boutonTexte(QStringLiteral("Changer de matière"), Icone::MiseAJour,
                           QStringLiteral("changerMatiere"), ligneMachine_);
    connect(matiere_, &QPushButton::clicked, this, [this] {
      if (donnees_.changerMatiere)
        donnees_.changerMatiere();
    });
    lm->addWidget(matiere_);
    colonne->addWidget(ligneMachine_);

    if (e.quantite <= 1) {
      ligneCase_ = new _Touchable(this);
      ligneCase_->setObjectName(QStringLiteral("ligneImprime"));
      ligneCase_->setStyleSheet(
          QStringLiteral("_Touchable { border: 1px solid %1; }").arg(theme::hex(couleurs::bordure)));
      auto* lc = new QHBoxLayout(ligneCase_);
      lc->setContentsMargins(12, 10, 12, 10);
      caseCochee_ = new QCheckBox(QStringLiteral("Imprimé (1 exemplaire)"), ligneCase_);
      caseCochee_->setObjectName(QStringLiteral("caseImprime"));
      lc->addWidget(caseCochee_);
      lc->addStretch(1);
      // `clicked` comes from the user only, whereas `toggled` would also fire when `_actualiser`
      // calls `setChecked`, and a refresh would then be reported as a count.
      connect(caseCochee_, &QCheckBox::clicked, this, [this](bool coche) {
        if (donnees_.actif && donnees_.compter)
          donnees_.compter(coche ? 1 : 0);
      });
      // The whole row acts as the tick box. It derives the new state from the stored count, not
      // from the box: 0 copies reports 1, and 1 reports 0.
      connect(ligneCase_, &_Touchable::touche, this, [this] {
        if (donnees_.actif && donnees_.compter)
          donnees_.compter(donnees_.copies < 1 ? 1 : 0);
      });
      colonne->addWidget(ligneCase_);
    } else {
      auto* l = texte(QStringLiteral("Exemplaires imprimés"), this, QStringLiteral("font-size: 14px;"),
                      QStringLiteral("libelleExemplaires"));
      colonne->addWidget(l);
      // Starts at zero and inactive; the `_actualiser` call at the end of the constructor gives it
      // the real count and state.
      compteur_ = new Compteur(0, static_cast<int>(e.quantite), false, this);
      connect(compteur_, &Compteur::change, this, [this](int n) {
        // The limit is read from the current data, so a quantity changed by a later `definir`
        // applies without reconnecting.
        if (donnees_.actif && donnees_.compter)
          donnees_.compter(std::clamp<qint64>(n, 0, donnees_.element.quantite));
      });
      colonne->addWidget(compteur_);
    }
    // Label, hint and active state are left blank here because the unit and the estimate are set
    // at each refresh.
    consommation_ = new _Pas({}, {}, donnees.consommation, false, this);
    consommation_->setObjectName(QStringLiteral("consommation"));
    connect(consommation_, &_Pas::change, this, [this](double v) {
      if (donnees_.consommer)
        donnees_.consommer(v);
    });
    colonne->addWidget(consommation_);
    gache_ = new _Pas({}, {}, donnees.gache, false, this);
    gache_->setObjectName(QStringLiteral("gache"));
    connect(gache_, &_Pas::change, this, [this](double v) {
      if (donnees_.gacher)
        donnees_.gacher(v);
    });
    colonne->addWidget(gache_);
    if (e.matiere_detail) {
      stock_ = new TexteMultiligne(this);
      stock_->setObjectName(QStringLiteral("ligneStock"));
      stock_->setTextFormat(Qt::RichText);
      stock_->setWordWrap(true);
      colonne->addWidget(stock_);
    }
  }
  confirmer_ = new QPushButton(this);
  confirmer_->setObjectName(QStringLiteral("confirmerElement"));
  definirRole(confirmer_, Role::plein);
  confirmer_->setStyleSheet(QStringLiteral("font-size: 17px;"));
  confirmer_->setMinimumHeight(48);
  connect(confirmer_, &QPushButton::clicked, this, [this] {
    if (donnees_.confirmer)
      donnees_.confirmer();
  });
  colonne->addWidget(confirmer_);
  // The move comes after the last use of `e`, and `_actualiser` must follow it since it reads only
  // `donnees_`.
  donnees_ = std::move(donnees);
  _actualiser();
}

// On false nothing in the card has changed, callbacks included, so the caller has to replace the
// card to show the new data.
bool _ElementAImprimer::definir(DonneesAImprimer donnees)
{
  if (_forme(donnees.element) != forme_)
    return false;
  donnees_ = std::move(donnees);
  _actualiser();
  return true;
}

void _ElementAImprimer::_actualiser()
{
  const ElementTravail& e = donnees_.element;
  const QString style =
      QStringLiteral("_ElementAImprimer { background: white; %1 }").arg(bordure(donnees_.premier));
  // Setting a style sheet makes Qt restyle the card and its children, so it is done only when the
  // border really changes.
  if (styleSheet() != style)
    setStyleSheet(style);
  poserTexte(legende_, e.sous_traitee     ? QStringLiteral("à recevoir du sous-traitant")
                       : donnees_.premier ? QStringLiteral("à imprimer maintenant")
                                          : QStringLiteral("à imprimer ensuite"));
  poserTexte(titre_, QString::number(donnees_.position) + QStringLiteral(". ") + e.designation);
  poserTexte(detail_, detail(e, donnees_.point));
  poserTexte(fichier_, QStringLiteral("Fichier : ") + e.fichier);
  // The two sides are equal exactly when the visibility is wrong: shown with no file name, or
  // hidden with one.
  if (fichier_->isVisibleTo(this) == e.fichier.isEmpty())
    fichier_->setVisible(!e.fichier.isEmpty());
  if (confirmer_->text() != texteBouton(e, donnees_.copies))
    confirmer_->setText(texteBouton(e, donnees_.copies));
  // Reception depends only on the active flag, with no count to reach. The return is required, as
  // everything below uses widgets this kind of card does not have.
  if (e.sous_traitee) {
    activer(confirmer_, donnees_.actif);
    return;
  }
  const bool machine = e.machine_nom_court && !e.machine_nom_court->isEmpty();
  const bool lien = static_cast<bool>(donnees_.changerMatiere);
  // The row stays as long as either of its halves has something to show, so an element without a
  // machine name can still offer the change of material.
  ligneMachine_->setVisible(machine || lien);
  pastille_->setVisible(machine);
  if (machine)
    poserTexte(pastille_, *e.machine_nom_court);
  matiere_->setVisible(lien);
  // At most one of the counter and the tick box exists, depending on the quantity at construction,
  // hence the two null tests.
  if (compteur_)
    compteur_->definir(static_cast<int>(donnees_.copies), static_cast<int>(e.quantite), donnees_.actif);
  if (caseCochee_) {
    caseCochee_->setChecked(donnees_.copies > 0);
    activer(caseCochee_, donnees_.actif);
    ligneCase_->definirTouchable(donnees_.actif);
  }
  // Without material details the unit falls back to "ml", and both number fields share it.
  const QString unite = e.matiere_detail ? e.matiere_detail->unite : QStringLiteral("ml");
  consommation_->definir(QStringLiteral("Matière consommée (%1)").arg(unite),
                         e.besoin_matiere ? QStringLiteral("estimé ") + Format::nombre(e.besoin_matiere)
                                          : QString(),
                         donnees_.consommation, donnees_.actif);
  gache_->definir(QStringLiteral("Gâche (%1)").arg(unite), {}, donnees_.gache, donnees_.actif);
  if (stock_ && e.matiere_detail) {
    const ArticleCourt& m = *e.matiere_detail;
    // Previews the stock once this element is declared: 10 in stock with 2.5 consumed and 0.5
    // wasted leaves 7, while 2 in stock leaves −1, shown in the error colour.
    const double reste = m.stock - donnees_.consommation - donnees_.gache;
    const QString couleurReste =
        reste < 0 ? QStringLiteral(" color: %1;").arg(theme::hex(couleurs::erreur)) : QString();
    // The label is rich text, so the inserted texts are escaped. Passing the four values in one
    // `arg` call also keeps a percent marker inside a designation from being replaced by the next
    // value.
    poserTexte(stock_,
               QStringLiteral("Stock %1 : <span style=\"font-weight: 600;\">%2</span> → "
                              "<span style=\"font-weight: 600;%3\">%4</span>")
                   .arg(m.designation.toHtmlEscaped(), Format::quantite(m.stock, m.unite).toHtmlEscaped(),
                        couleurReste, Format::quantite(reste, m.unite).toHtmlEscaped()));
    stock_->setProperty("negatif", reste < 0);
  }
  // Confirming needs the active flag and the full count. A negative stock preview does not block
  // it; it only changes the line above.
  activer(confirmer_, donnees_.actif && donnees_.copies >= e.quantite);
}
