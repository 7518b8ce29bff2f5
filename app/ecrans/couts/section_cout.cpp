/*
 * Shows what a job costs as a section of foldable categories, rebuilt whole from travail_ at
 * construction and at each call of definir(). _construire() picks the actual or the estimated
 * figures, turns them into _Categorie blocks holding _LigneModifiable rows, and ties the clicks to
 * coroutines that open a form. The time, expense and subcontracting forms bring back a new Travail
 * that goes to maj_, while the machine costs and the settings end in charger_. The section does
 * not redraw itself after a form: new figures appear when definir() is called. Folding survives a
 * rebuild because deplies_ keeps it by category title.
 */
#include "ecrans/couts/section_cout.h"

#include "widgets/sous_traitance.h"

#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/couts/couts_machines.h"
#include "ecrans/couts/formulaires_couts.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The job screen's subcontracting form, unless a test puts another editor in its place.
SectionCoutDeRevient::EditeurSousTraitance& editeurSousTraitance()
{
  // One editor for the whole process, created at the first call and returned by reference so that
  // definirEditeurSousTraitance() can replace it.
  static SectionCoutDeRevient::EditeurSousTraitance e = [](QWidget* contexte, const Travail& travail,
                                                           const ElementTravail& element) {
    return sous_traitance::modifierSousTraitance(contexte, travail, element);
  };
  return e;
}

const QString rienPourLeMoment = QStringLiteral("Rien pour le moment.");

QLabel* texteGris(const QString& texte, QWidget* parent, const QString& nom)
{
  return texteFiche(texte, parent, styleSecondaire(13), nom);
}

} // namespace

// --- rows ---

_LigneModifiable::_LigneModifiable(const QString& titre, const QString& detail, std::optional<double> montant,
                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action))
{
  // An empty action makes a read-only row: no focus, no hand cursor, no click and no chevron.
  setObjectName(QStringLiteral("ligneCout"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setFocusPolicy(action_ ? Qt::StrongFocus : Qt::NoFocus);
  if (action_) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { action_(); });
  }
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(0, 6, 0, 6);
  rangee->setSpacing(8);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  titre_ = texteFiche(titre, this, QStringLiteral("font-size: 14px;"), QStringLiteral("titreLigne"));
  textes->addWidget(titre_);
  detail_ = texteGris(detail, this, QStringLiteral("detailLigne"));
  detail_->setVisible(!detail.isEmpty());
  textes->addWidget(detail_);
  rangee->addLayout(textes, 1);
  // Only an absent amount reads "coût manquant", in the alert colour; an amount of 0 is a known
  // cost and is formatted like the others.
  montant_ = new QLabel(montant ? Format::montant(montant) : QStringLiteral("coût manquant"), this);
  montant_->setObjectName(QStringLiteral("montantLigne"));
  if (!montant)
    montant_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::alerte)));
  rangee->addWidget(montant_, 0, Qt::AlignVCenter);
  if (action_) {
    auto* chevron = new QLabel(this);
    chevron->setPixmap(pixmapIcone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 18,
                                   devicePixelRatioF()));
    rangee->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  // Mouse events pass through the labels to the button, so a click on a text or on the chevron
  // counts as a click on the row. The loop has to stay after the creation of the last label, or
  // that one would be left out.
  for (QLabel* l : findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Built from the displayed amount, so a missing cost is announced too, as in "Papier, coût
  // manquant".
  setAccessibleName(titre + QStringLiteral(", ") + montant_->text());
}

QString _LigneModifiable::titre() const { return titre_->text(); }
QString _LigneModifiable::detail() const { return detail_->text(); }
QString _LigneModifiable::montant() const { return montant_->text(); }
// The row takes its size from the layout set in the constructor, here and in the two methods
// below, so a label that wraps makes the row taller.
QSize _LigneModifiable::sizeHint() const { return layout()->sizeHint(); }
bool _LigneModifiable::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int _LigneModifiable::heightForWidth(int largeur) const { return layout()->totalHeightForWidth(largeur); }

// Paints only the background, since the child labels draw the texts. The hover tint is kept for
// rows with an action, and a 3-pixel strip on the left marks the keyboard focus.
void _LigneModifiable::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (action_ && underMouse())
    p.fillRect(rect(), QColor::fromRgba(couleurs::teinte));
  if (hasFocus())
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
}

// --- categories ---

namespace {

// The clickable title bar of a category. It sets no layout itself: _Categorie installs one right
// after creating it.
class _EnTeteCategorie : public QAbstractButton {
public:
  explicit _EnTeteCategorie(QWidget* parent) : QAbstractButton(parent)
  {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  }
  // Both size methods dereference layout(), so they must not be called before a layout has been
  // installed on the header.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    if (underMouse())
      p.fillRect(rect(), QColor::fromRgba(couleurs::teinte));
    if (hasFocus())
      p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
  }
};

} // namespace

_Categorie::_Categorie(const QString& titre, const BilanCout& bilan, std::optional<QList<QWidget*>> lignes,
                       QWidget* action, bool deplie, QWidget* parent)
    : QWidget(parent), deplie_(deplie)
{
  // The accessible name does double duty: SectionCoutDeRevient::categorie() finds a category by
  // comparing it with the title.
  setObjectName(QStringLiteral("categorie"));
  setAccessibleName(titre);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(4);

  entete_ = new _EnTeteCategorie(this);
  entete_->setObjectName(QStringLiteral("enteteCategorie"));
  auto* ligne = new QHBoxLayout(entete_);
  ligne->setContentsMargins(0, 6, 0, 6);
  ligne->setSpacing(6);
  fleche_ = new QLabel(entete_);
  ligne->addWidget(fleche_, 0, Qt::AlignVCenter);
  auto* libelle = new QLabel(titre, entete_);
  libelle->setObjectName(QStringLiteral("titreCategorie"));
  ligne->addWidget(libelle, 1);
  // The ▲ after the total marks an incomplete sum, the same sign that opens the list of missing
  // costs at the bottom of the section.
  total_ = new QLabel(Format::montant(bilan.total) + (bilan.complet ? QString() : QStringLiteral(" ▲")), entete_);
  total_->setObjectName(QStringLiteral("totalCategorie"));
  total_->setStyleSheet(QStringLiteral("font-weight: 500;"));
  ligne->addWidget(total_, 0, Qt::AlignVCenter);
  // As in the rows, the labels let the mouse through so that the whole header folds and unfolds
  // the category.
  for (QLabel* l : entete_->findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  entete_->setAccessibleName(titre + QStringLiteral(", ") + total_->text());
  connect(entete_, &QAbstractButton::clicked, this, &_Categorie::basculer);
  colonne->addWidget(entete_);

  corps_ = new QWidget(this);
  corps_->setObjectName(QStringLiteral("corpsCategorie"));
  auto* dansCorps = new QVBoxLayout(corps_);
  dansCorps->setContentsMargins(26, 0, 0, 4);
  dansCorps->setSpacing(0);
  QList<QWidget*> rangees;
  // No list and an empty list differ: without a list, read-only rows are made from bilan.lignes; a
  // given list is used as it is, and if it is empty the body says "Rien pour le moment." even when
  // the balance has lines.
  if (lignes) {
    rangees = *lignes;
  } else {
    for (const LigneCout& l : bilan.lignes)
      rangees << new _LigneModifiable(l.libelle, detailLigneCout(l), l.montant, {}, corps_);
  }
  if (rangees.isEmpty())
    dansCorps->addWidget(texteGris(rienPourLeMoment, corps_, QStringLiteral("rienCategorie")));
  // Rows passed in were created under another parent. Moving them under corps_ makes them fold
  // with it and lets lignes() find them, as it looks at direct children only.
  for (QWidget* r : rangees) {
    r->setParent(corps_);
    dansCorps->addWidget(r);
  }
  if (action) {
    action->setParent(corps_);
    dansCorps->addWidget(action, 0, Qt::AlignLeft);
  }
  colonne->addWidget(corps_);
  // The starting state is applied directly, without emitting bascule, so building a category does
  // not report a change.
  corps_->setVisible(deplie_);
  fleche_->setPixmap(pixmapIcone(deplie_ ? Icone::ChevronHaut : Icone::ChevronBas,
                                 QColor::fromRgba(couleurs::texteSecondaire), 20, devicePixelRatioF()));
}

void _Categorie::basculer()
{
  // The signal goes out last, once the body and the arrow match the new state; the section uses it
  // to remember the folding.
  deplie_ = !deplie_;
  corps_->setVisible(deplie_);
  fleche_->setPixmap(pixmapIcone(deplie_ ? Icone::ChevronHaut : Icone::ChevronBas,
                                 QColor::fromRgba(couleurs::texteSecondaire), 20, devicePixelRatioF()));
  Q_EMIT bascule(deplie_);
}

QString _Categorie::total() const { return total_->text(); }

QList<_LigneModifiable*> _Categorie::lignes() const
{
  return corps_->findChildren<_LigneModifiable*>(Qt::FindDirectChildrenOnly);
}

// --- texts ---

QString detailLigneCout(const LigneCout& ligne)
{
  // Joins up to three parts with " · ": the quantity, the unit cost, the free detail. Hours are
  // shown as minutes, rounded because the cast alone would truncate: 0.33 h gives 19.8, so 20
  // minutes and not 19.
  QStringList parties;
  if (ligne.unite == u"h")
    parties << Format::minutes(static_cast<qint64>(std::round(ligne.quantite * 60)));
  else if (!ligne.unite.isEmpty())
    parties << Format::quantite(ligne.quantite, ligne.unite);
  // The unit cost appears only when there is a unit to divide by and no free detail, which takes
  // its place. For the unit "plaques" the suffix is the singular, "DT/plaque".
  if (ligne.cout_unitaire && !ligne.unite.isEmpty() && ligne.detail.isEmpty()) {
    const QString unite = ligne.unite == u"plaques" ? QStringLiteral("plaque") : ligne.unite;
    parties << Format::nombre(ligne.cout_unitaire) + QStringLiteral(" DT/") + unite;
  }
  if (!ligne.detail.isEmpty())
    parties << ligne.detail;
  // A part that came out empty would leave a stray separator in the joined text.
  parties.removeAll(QString());
  return parties.join(QStringLiteral(" · "));
}

QStringList coutsManquants(const QList<const BilanCout*>& blocs)
{
  // Merges the lists without duplicates, in order of first appearance: [papier, encre] then
  // [encre, colle] gives papier, encre, colle. The pointers must not be null.
  QStringList r;
  for (const BilanCout* b : blocs)
    for (const QString& t : b->sans_cout)
      if (!r.contains(t))
        r << t;
  return r;
}

// --- section ---

void SectionCoutDeRevient::definirEditeurSousTraitance(EditeurSousTraitance editeur)
{
  // Takes effect for every section. An empty editor makes the subcontracting rows built afterwards
  // read-only; rows already clickable look the editor up again when clicked.
  editeurSousTraitance() = std::move(editeur);
}

SectionCoutDeRevient::SectionCoutDeRevient(Travail travail, std::function<void(const Travail&)> maj,
                                           std::function<void()> charger, QWidget* parent)
    : QWidget(parent), travail_(std::move(travail)), maj_(std::move(maj)), charger_(std::move(charger))
{
  setObjectName(QStringLiteral("SectionCoutDeRevient"));
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->addStretch(1); // a taller room leaves the space under the section
  _construire();
}

void SectionCoutDeRevient::definir(const Travail& travail)
{
  // Calls neither maj_ nor charger_, so the owner can call it from maj_ without starting a loop.
  travail_ = travail;
  _construire();
}

_Categorie* SectionCoutDeRevient::categorie(const QString& titre) const
{
  // Searches the current content only, so a replaced section still waiting for its deletion is not
  // found. Titles depend on the mode: "Main-d’œuvre" exists with actual costs, "Main-d’œuvre
  // prévue" and "Temps déjà passés" with estimated ones.
  if (!contenu_)
    return nullptr;
  for (_Categorie* c : contenu_->findChildren<_Categorie*>())
    if (c->accessibleName() == titre)
      return c;
  return nullptr;
}

void SectionCoutDeRevient::_construire()
{
  // Hiding takes the old content out of view and out of the layout at once, while deleteLater()
  // keeps its widgets valid until control returns to the event loop, so a handler still running in
  // one of them does not lose its object.
  if (contenu_) {
    contenu_->hide();
    contenu_->deleteLater();
  }
  // A job without costs is drawn from a default CoutsTravail instead of being skipped, so its
  // categories and add buttons remain available.
  const CoutsTravail couts = travail_.couts.value_or(CoutsTravail{});
  // Decides the whole section: the balances read, the titles, the categories present and the
  // closing note.
  const bool reel = couts.reel();
  auto* section = new Section(QStringLiteral("coût de revient"), this, 10);
  contenu_ = section;

  // Cost price, margin, suggested price.
  const PrixRevient& retenu = reel ? couts.total.reel : couts.total.estime;
  auto* prix = new LigneValeur(QStringLiteral("Prix de revient ") + (reel ? QStringLiteral("réel") : QStringLiteral("estimé")) +
                                   (retenu.complet ? QString() : QStringLiteral(" (incomplet)")),
                               Format::montant(retenu.montant), true, section);
  prix->setObjectName(QStringLiteral("prixRevient"));
  section->ajouter(prix);
  // The sentence under the margin follows m.base and m.cout, not the mode of the section. A base
  // other than "facture" reads as a quote, and a cost other than "reel" as estimated.
  if (couts.marge) {
    const MargeTravail& m = *couts.marge;
    auto* marge = new LigneValeur(QStringLiteral("Marge"),
                                  Format::montant(m.montant) + QStringLiteral(" · ") + Format::nombre(m.taux) +
                                      QStringLiteral(" %"),
                                  false, section);
    marge->setObjectName(QStringLiteral("marge"));
    section->ajouter(marge);
    section->ajouter(texteGris((m.base == u"facture" ? QStringLiteral("Facture ") : QStringLiteral("Devis ")) +
                                   Format::montant(m.prix_ht) + QStringLiteral(" \u2212 prix de revient ") +
                                   (m.cout == u"reel" ? QStringLiteral("réel") : QStringLiteral("estimé")) +
                                   QStringLiteral("."),
                               section, QStringLiteral("texteMarge")));
  }
  // Once actual costs have taken over, the first estimate stays visible for comparison, unless it
  // is zero.
  if (reel && couts.total.estime.montant > 0)
    section->ajouter(texteGris(QStringLiteral("Estimé au départ : ") + Format::montant(couts.total.estime.montant) +
                                   QStringLiteral("."),
                               section, QStringLiteral("estimeDepart")));
  // Offered only while the costs are estimated. The price, the coefficient and the margin rate are
  // shown as received; nothing is computed here.
  if (!reel && couts.prix_conseille) {
    const PrixConseille& p = *couts.prix_conseille;
    auto* conseille = new LigneValeur(QStringLiteral("Prix conseillé"), Format::montant(p.montant), false, section);
    conseille->setObjectName(QStringLiteral("prixConseille"));
    section->ajouter(conseille);
    section->ajouter(texteGris(QStringLiteral("Prix de revient estimé \u00D7 ") + Format::nombre(p.coefficient) +
                                   QStringLiteral(" (coefficient du type de travail), soit ") +
                                   Format::nombre(p.taux_marge) + QStringLiteral(" % de marge visée") +
                                   (p.complet ? QString() : QStringLiteral(" ; estimation incomplète")) +
                                   QStringLiteral("."),
                               section, QStringLiteral("textePrixConseille")));
  }
  auto* trait = new QFrame(section);
  trait->setFrameShape(QFrame::HLine);
  trait->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::bordure)));
  section->ajouter(trait);

  QPointer<SectionCoutDeRevient> garde(this);
  const auto ajouterCategorie = [&](const QString& titre, const BilanCout& bilan, std::optional<QList<QWidget*>> lignes,
                                    QWidget* action) {
    // A title absent from deplies_ starts folded. The state goes by title, so "Main-d’œuvre
    // prévue" and "Main-d’œuvre" each keep their own.
    auto* c = new _Categorie(titre, bilan, std::move(lignes), action, deplies_[titre], section);
    // The title is captured by copy because this connection outlives the call that receives it by
    // reference.
    connect(c, &_Categorie::bascule, this, [this, titre](bool deplie) { deplies_[titre] = deplie; });
    section->ajouter(c);
  };
  const auto bouton = [&](const QString& libelle, const QString& nom, std::optional<Icone> icone,
                          std::function<void()> action) {
    // boutonTexte() is given an icon in every case, so a button without one gets the plus first
    // and loses it just after.
    QPushButton* b = boutonTexte(libelle, icone.value_or(Icone::Plus), nom, section);
    if (!icone)
      b->setIcon({});
    connect(b, &QPushButton::clicked, this, std::move(action));
    return b;
  };

  const BilanCout& matieres = reel ? couts.matieres.reel : couts.matieres.estime;
  const BilanCout& impression = reel ? couts.impression.reel : couts.impression.estime;
  ajouterCategorie(QStringLiteral("Matières"), matieres, std::nullopt, nullptr);

  // Without a session moi is empty, and the two buttons that depend on the user are not created.
  // The const reference keeps the temporary alive until the end of the method.
  const std::optional<Moi>& moi = services().session ? services().session->moi() : std::optional<Moi>();
  QWidget* machines = nullptr;
  // Here and in the other click actions the returned Task is dropped on purpose: the coroutine
  // carries on by itself and handles its own result.
  if (moi && moi->peut(QStringLiteral("voir_couts")))
    machines = bouton(QStringLiteral("Coûts au m² des machines"), QStringLiteral("coutsMachines"), std::nullopt,
                      [this] { static_cast<void>(_machines()); });
  ajouterCategorie(QStringLiteral("Encre et machine"), impression, std::nullopt, machines);

  // Planned labour exists only beside an estimate; with actual costs, the category of recorded
  // times below takes the title "Main-d’œuvre".
  if (!reel) {
    QWidget* parametres = nullptr;
    if (moi && moi->est_direction)
      parametres = bouton(QStringLiteral("Temps standards et coefficients"), QStringLiteral("parametresCouts"),
                          std::nullopt, [this] { static_cast<void>(_parametres()); });
    ajouterCategorie(QStringLiteral("Main-d’œuvre prévue"), couts.main_oeuvre_prevue, std::nullopt, parametres);
  }

  QList<QWidget*> temps;
  for (qsizetype i = 0; i < couts.temps.size(); ++i) {
    const TempsPasse& t = couts.temps[i];
    // The person's name comes first, then the role, and "?" when the entry has neither.
    QString nom = QStringLiteral("?");
    if (t.personne_detail)
      nom = t.personne_detail->nom;
    else if (t.role)
      nom = *t.role;
    QString detail = Format::minutes(t.minutes);
    if (t.source)
      detail += QStringLiteral(" mesurées");
    if (!t.note.isEmpty())
      detail += QStringLiteral(" · ") + t.note;
    // The amounts are matched by position: line i of main_oeuvre belongs to time i, so both lists
    // must keep the same order. With three times and two lines, the third row shows "coût
    // manquant" instead of reading past the end.
    const std::optional<double> montant =
        couts.main_oeuvre.lignes.size() > i ? couts.main_oeuvre.lignes[i].montant : std::nullopt;
    // The entry is copied into the action because couts is a local that is gone by the time of the
    // click.
    temps << new _LigneModifiable(t.etape_libelle + QStringLiteral(" · ") + nom, detail, montant,
                                  [this, t] { static_cast<void>(_temps(t)); }, section);
  }
  ajouterCategorie(reel ? QStringLiteral("Main-d’œuvre") : QStringLiteral("Temps déjà passés"), couts.main_oeuvre,
                   temps,
                   bouton(QStringLiteral("Ajouter du temps"), QStringLiteral("ajouterTemps"), Icone::Plus,
                          [this] { static_cast<void>(_temps(std::nullopt)); }));

  // The rows come from the elements of the job and carry each element's own cost, while the
  // category total comes from couts.sous_traitance.
  QList<QWidget*> sousTraites;
  for (const ElementTravail& e : travail_.elements) {
    if (!e.estSousTraite())
      continue;
    // The finishes by their labels, as the subcontracting form names them.
    const QString detail = sous_traitance::detailSousTraitance(e);
    // Left empty when there is no editor, which gives a row that cannot be clicked.
    std::function<void()> action;
    if (editeurSousTraitance())
      action = [this, e] { static_cast<void>(_sousTraitance(e)); };
    sousTraites << new _LigneModifiable(e.designation, detail, e.cout_sous_traitance_ht, action, section);
  }
  // Unlike the other categories, this one disappears when it has no rows, since nothing can be
  // added from here.
  if (!sousTraites.isEmpty())
    ajouterCategorie(QStringLiteral("Sous-traitance"), couts.sous_traitance, sousTraites, nullptr);

  // Expenses have no estimated variant: the same list and total serve in both modes.
  QList<QWidget*> frais;
  for (const FraisDivers& f : couts.frais_divers)
    frais << new _LigneModifiable(f.libelle, {}, f.montant_ht, [this, f] { static_cast<void>(_frais(f)); }, section);
  ajouterCategorie(QStringLiteral("Frais divers"), couts.frais, frais,
                   bouton(QStringLiteral("Ajouter un frais"), QStringLiteral("ajouterFrais"), Icone::Plus,
                          [this] { static_cast<void>(_frais(std::nullopt)); }));

  // Labour is taken from the balance of the current mode. With an estimate, a recorded time
  // without a cost is therefore marked on its own row but not gathered here.
  const QStringList manquants = coutsManquants(
      {&matieres, &impression, reel ? &couts.main_oeuvre : &couts.main_oeuvre_prevue, &couts.sous_traitance});
  if (!manquants.isEmpty())
    section->ajouter(texteFiche(QStringLiteral("▲ À renseigner : ") + manquants.join(QStringLiteral(", ")) +
                                    QStringLiteral("."),
                                section, QStringLiteral("color: %1; font-size: 14px;").arg(theme::hex(couleurs::alerte)),
                                QStringLiteral("coutsManquants")));
  section->ajouter(texteGris(
      reel ? QStringLiteral("Réel : sorties de stock, surfaces imprimées, temps mesurés ou saisis.")
           : QStringLiteral("Estimé d’après les éléments ; le réel remplace l’estimé dès le début de l’impression."),
      section, QStringLiteral("noteCouts")));
  // Position 0 keeps the section above the stretch added in the constructor, and above the old
  // content if it has not been deleted yet.
  colonne_->insertWidget(0, section);
}

QCoro::Task<> SectionCoutDeRevient::_temps(std::optional<TempsPasse> temps)
{
  // No value means a new time, a value means editing that one. The section may be destroyed while
  // the form is open, so after the wait garde is tested before maj_, which is a member, is read.
  QPointer<SectionCoutDeRevient> garde(this);
  // The form works on a copy, since definir() may replace travail_ while it is open.
  const Travail travail = travail_;
  std::function<QWidget*(QWidget*)> construire = [travail, temps](QWidget* parent) {
    return new _FormulaireTemps(travail, temps, parent);
  };
  const std::optional<Travail> r = co_await afficherFormulaire<Travail>(this, construire);
  // An empty result leaves the job as it is and maj_ is not called.
  if (garde && r && maj_)
    maj_(*r);
}

QCoro::Task<> SectionCoutDeRevient::_frais(std::optional<FraisDivers> frais)
{
  // Same course as _temps(): an absent value adds an expense, and garde protects the access to
  // maj_ after the wait.
  QPointer<SectionCoutDeRevient> garde(this);
  const Travail travail = travail_;
  std::function<QWidget*(QWidget*)> construire = [travail, frais](QWidget* parent) {
    return new _FormulaireFrais(travail, frais, parent);
  };
  const std::optional<Travail> r = co_await afficherFormulaire<Travail>(this, construire);
  if (garde && r && maj_)
    maj_(*r);
}

QCoro::Task<> SectionCoutDeRevient::_sousTraitance(ElementTravail element)
{
  // Tested again at the click, because the editor may have been replaced by an empty one since the
  // row was built.
  if (!editeurSousTraitance())
    co_return;
  QPointer<SectionCoutDeRevient> garde(this);
  const std::optional<Travail> r = co_await editeurSousTraitance()(this, travail_, element);
  if (garde && r && maj_)
    maj_(*r);
}

QCoro::Task<> SectionCoutDeRevient::_machines()
{
  QPointer<SectionCoutDeRevient> garde(this);
  std::function<QWidget*(QWidget*)> construire = [](QWidget* parent) { return new _FormulaireCoutsMachines(parent); };
  // This form answers with a bool and no updated job, so the figures have to be loaded again
  // through charger_, and only when the answer is true.
  const std::optional<bool> r = co_await afficherFormulaire<bool>(this, construire);
  if (garde && r && *r && charger_)
    charger_();
}

QCoro::Task<> SectionCoutDeRevient::_parametres()
{
  QPointer<SectionCoutDeRevient> garde(this);
  // The settings open only where a Navigateur is found for this widget; otherwise the click does
  // nothing.
  if (!Navigateur::pour(this))
    co_return;
  // The wait gives no result, so the job is reloaded after every return, whether or not a setting
  // has changed.
  co_await ouvrirReglagesCouts(this);
  if (garde && charger_)
    charger_();
}
