/*
 * Shows what the jobs invoiced in a period earned, and exports the same period as CSV. The screen
 * turns a period chip or a picked range into two dates; from these it labels its header, and a
 * loader keyed on them asks the API for the report. The loader's build step makes a scrolling
 * content widget that keeps its own copy of the report, so changing the view only rebuilds the
 * rows from that copy, with no new request.
 */
#include "ecrans/couts/rapport_marges.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The order must match codesPeriodes, which the constructor reads with the same index.
const std::vector<std::pair<PeriodeMarges, QString>> periodesMarges{
    {PeriodeMarges::mois, QStringLiteral("ce mois")},
    {PeriodeMarges::moisPrecedent, QStringLiteral("mois dernier")},
    {PeriodeMarges::annee, QStringLiteral("cette année")},
    {PeriodeMarges::anneePrecedente, QStringLiteral("année dernière")},
    {PeriodeMarges::autre, QStringLiteral("période…")},
};

// One code for each entry of periodesMarges, in the same order. They end up in object names such
// as "periode_annee"; a period added above but not here would shift the names or read past the
// end.
const char* const codesPeriodes[] = {"mois", "moisPrecedent", "annee", "anneePrecedente", "autre"};

const std::vector<std::pair<VueMarges, QString>> vuesMarges{
    {VueMarges::mois, QStringLiteral("par mois")},
    {VueMarges::client, QStringLiteral("par client")},
    {VueMarges::type, QStringLiteral("par type")},
    {VueMarges::travaux, QStringLiteral("travaux")},
};

QString styleTexte(int taille, QRgb couleur, int poids = 400)
{
  return QStringLiteral("font-size: %1px; color: %2; font-weight: %3;")
      .arg(taille)
      .arg(theme::hex(couleur))
      .arg(poids);
}

QString jourCourt(QDate jour)
{
  return Format::dateCourte(QDateTime(jour, QTime(0, 0)));
}

// Only the first character changes: "janvier" gives "Janvier". An empty text comes back as it is.
QString majuscule(const QString& texte)
{
  return texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1);
}

// The rate is already in per cent, so 35 is written as 35 with no scaling.
QString pourcent(double taux)
{
  return Format::nombre(taux) + QStringLiteral(" %");
}

// The rate bar: the gauge filled to the rate, empty without one.
Jauge* barreTaux(std::optional<double> taux, QWidget* parent)
{
  // The gauge takes a fraction: a rate of 35 gives 0.35, and a missing rate is drawn as 0.
  auto* j = new Jauge(taux ? *taux / 100.0 : 0.0, 6, QColor::fromRgba(couleurs::accent), parent);
  j->setObjectName(QStringLiteral("barreTaux"));
  return j;
}

// A title at the left and the margin at the right, red for a loss.
QHBoxLayout* ligneTitre(const QString& titre, const QString& nomTitre, std::optional<double> taux,
                        double marge, QWidget* parent)
{
  auto* rangee = new QHBoxLayout;
  rangee->setSpacing(12);
  // The title has stretch 1 and the margin 0, so spare width goes to the title and the amount
  // stays at the right edge.
  rangee->addWidget(texteFiche(titre, parent, styleTexte(16, couleurs::texte, 500), nomTitre), 1);
  auto* resultat = new QLabel(resultatMarge(taux, marge), parent);
  resultat->setObjectName(QStringLiteral("resultat"));
  resultat->setAlignment(Qt::AlignRight | Qt::AlignTop);
  resultat->setStyleSheet(styleTexte(15, marge < 0 ? couleurs::erreur : couleurs::texte, 500));
  // The loss is also a dynamic property, so it can be read without parsing the text or the colour.
  resultat->setProperty("perte", marge < 0);
  rangee->addWidget(resultat, 0, Qt::AlignTop);
  return rangee;
}

// A row of the month, client and type views: title line, rate bar, then the details joined by
// dots. Incomplete jobs add a last part only when there are some: 1 gives "▲ 1 incomplet", 2 gives
// "▲ 2 incomplets".
QWidget* ligneGroupe(const GroupeMarge& g, QWidget* parent)
{
  auto* ligne = new QWidget(parent);
  ligne->setObjectName(QStringLiteral("groupe"));
  auto* colonne = new QVBoxLayout(ligne);
  colonne->setContentsMargins(16, 0, 16, 0);
  colonne->setSpacing(0);
  colonne->addLayout(
      ligneTitre(majuscule(g.libelle), QStringLiteral("libelleGroupe"), g.taux, g.marge, ligne));
  colonne->addSpacing(6);
  colonne->addWidget(barreTaux(g.taux, ligne));
  colonne->addSpacing(4);
  QStringList parties{Format::pluriel(g.nombre, QStringLiteral("travail"), QStringLiteral("travaux")),
                      QStringLiteral("CA ") + Format::montant(g.chiffre_affaires),
                      QStringLiteral("revient ") + Format::montant(g.prix_revient)};
  if (g.incomplets > 0)
    parties << QStringLiteral("▲ ") + QString::number(g.incomplets) +
                   (g.incomplets >= 2 ? QStringLiteral(" incomplets") : QStringLiteral(" incomplet"));
  colonne->addWidget(texteFiche(parties.join(QStringLiteral(" · ")), ligne, styleSecondaire(13),
                                QStringLiteral("detailGroupe")));
  return ligne;
}

// One invoiced job: a tap, Enter or Space opens its sheet.
class _LigneTravailMarge : public QAbstractButton {
public:
  _LigneTravailMarge(const TravailMarge& t, QWidget* parent) : QAbstractButton(parent), id_(t.id)
  {
    setObjectName(QStringLiteral("travail_%1").arg(t.id));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(t.titre);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Goes with the overrides below: the row is as tall as its layout needs at the given width, so
    // a text that takes more lines makes the row taller.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 4, 16, 4);
    colonne->setSpacing(0);
    colonne->addLayout(ligneTitre(t.titre, QStringLiteral("titreTravail"), t.taux, t.marge, this));
    QStringList haut;
    // Empty parts are dropped before the join, so no separator is left hanging. The invoice date
    // joins them only when it is known.
    for (const QString& p : {t.client, t.reference})
      if (!p.isEmpty())
        haut << p;
    if (t.facture_date)
      haut << QStringLiteral("facturé le ") + Format::dateCourte(*t.facture_date);
    colonne->addWidget(texteFiche(haut.join(QStringLiteral(" · ")), this, styleSecondaire(13),
                                  QStringLiteral("clientTravail")));
    colonne->addSpacing(6);
    colonne->addWidget(barreTaux(t.taux, this));
    colonne->addSpacing(4);
    QStringList bas;
    if (!t.type_libelle.isEmpty())
      bas << t.type_libelle;
    // Unlike the job type, the revenue is always listed: without an amount the line says so in
    // words.
    bas << QStringLiteral("CA ") + (t.chiffre_affaires ? Format::montant(t.chiffre_affaires)
                                                       : QStringLiteral("montant manquant"));
    bas << QStringLiteral("revient ") + Format::montant(t.prix_revient);
    if (!t.complet)
      bas << QStringLiteral("▲ incomplet");
    colonne->addWidget(texteFiche(bas.join(QStringLiteral(" · ")), this, styleSecondaire(13),
                                  QStringLiteral("detailTravail")));
    // Mouse events pass through the labels to the row, so a press anywhere counts as one on the
    // button. findChildren sees only the labels that exist now, so this stays after the last one
    // is added.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { static_cast<void>(ouvrirTravail(this, id_)); });
  }

  // The sizes come from the inner layout, since the content is child widgets and not the button's
  // own text or icon.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override { return layout()->heightForWidth(largeur); }

protected:
  // QAbstractButton leaves painting to its subclasses, so the row draws its own states: a
  // background under the mouse or while pressed, and a focus frame inset by 1 px so that the 2 px
  // pen stays inside the widget.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    if (underMouse() || isDown())
      p.fillRect(rect(), QColor::fromRgba(couleurs::fond));
    if (hasFocus()) {
      p.setPen(QPen(QColor::fromRgba(couleurs::primaire), 2));
      p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }
  // The background depends on underMouse(), so entering and leaving each ask for a repaint.
  void enterEvent(QEnterEvent* e) override
  {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override
  {
    update();
    QAbstractButton::leaveEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override
  {
    // Return and the keypad's Enter become a click here; other keys, Space included, go to the
    // base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }

private:
  qint64 id_;
};

// A tile: the label, the value, an optional third line.
QFrame* tuile(const QString& nom, const QString& libelle, const QString& valeur, const QString& troisieme,
              QWidget* parent)
{
  auto* cadre = new QFrame(parent);
  cadre->setObjectName(nom);
  // The border is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
  // would frame the labels inside the tile too. So `nom` has to work as a style sheet id.
  cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                           .arg(nom, theme::hex(couleurs::bordure)));
  // Ignored drops the width hint: a long amount cannot widen its column, and the equal stretches
  // set in _disposer decide the widths.
  cadre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* colonne = new QVBoxLayout(cadre);
  colonne->setContentsMargins(14, 14, 14, 14);
  colonne->setSpacing(0);
  colonne->addWidget(texteFiche(libelle, cadre, styleSecondaire(13), QStringLiteral("libelleTuile")));
  colonne->addSpacing(4);
  auto* v = texteFiche(valeur, cadre, styleTexte(22, couleurs::texte, 300), QStringLiteral("valeurTuile"));
  colonne->addWidget(v);
  if (!troisieme.isEmpty())
    colonne->addWidget(texteFiche(troisieme, cadre, styleSecondaire(13), QStringLiteral("ligneTuile")));
  // Keeps the texts at the top when a neighbour with a third line makes the row taller.
  colonne->addStretch(1);
  cadre->setAccessibleName(libelle + QStringLiteral(" : ") + valeur);
  return cadre;
}

// The loaded report: the tiles, the warning, the view chips, the rows of the view and the note,
// in a column whose side margins follow the available width.
class _ContenuMarges : public QScrollArea {
public:
  _ContenuMarges(const RapportMarges& rapport, VueMarges vue, EcranRapportMarges* ecran, QWidget* parent)
      : QScrollArea(parent), rapport_(rapport)
  {
    setObjectName(QStringLiteral("contenuMarges"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corps = new QWidget(this);
    corps->setObjectName(QStringLiteral("contenuDefilant"));
    colonne_ = new QVBoxLayout(corps);
    // The parent's width is a first estimate, taken before this area is laid out; viewportEvent
    // corrects the margin on a later resize.
    marge_ = margeRapport(parent ? parent->width() : 0);
    colonne_->setContentsMargins(marge_, 16, marge_, 24);
    colonne_->setSpacing(0);
    // An empty period ends here. The tiles, view chips and section stay null, and definirVue
    // relies on that to do nothing.
    if (rapport_.totaux.nombre == 0) {
      colonne_->addWidget(
          new Vide(QStringLiteral("Aucun travail facturé sur cette période."), Icone::Graphique, corps));
      colonne_->addStretch(1);
      setWidget(corps);
      return;
    }
    const GroupeMarge& t = rapport_.totaux;
    // The tiles get the width left between the side margins, so they can pick their columns before
    // the first layout. A parent of 1000 px leaves 968 and gives four per row; 750 px leaves 718
    // and gives two.
    indicateurs_ = new _IndicateursMarges(t, std::max(0, (parent ? parent->width() : 0) - 2 * marge_), corps);
    colonne_->addWidget(indicateurs_);
    if (t.incomplets > 0) {
      colonne_->addSpacing(10);
      auto* avertissement =
          texteFiche(QStringLiteral("▲ ") +
                         Format::pluriel(t.incomplets, QStringLiteral("travail"), QStringLiteral("travaux")) +
                         QStringLiteral(" avec un coût ou un montant manquant : marge surestimée."),
                     corps, styleTexte(14, couleurs::alerte), QStringLiteral("avertissementMarges"));
      avertissement->setContentsMargins(16, 0, 16, 0);
      colonne_->addWidget(avertissement);
    }
    colonne_->addSpacing(16);
    // A tap goes to the screen rather than straight to definirVue: _choisirVue records the view
    // for later reports, then calls back into this widget.
    vues_ = new BoutonsChoix<VueMarges>(
        vuesMarges, {vue}, [ecran](const VueMarges& v) { ecran->_choisirVue(v); }, true, corps);
    vues_->setObjectName(QStringLiteral("vuesMarges"));
    vues_->setContentsMargins(16, 0, 16, 0);
    colonne_->addWidget(vues_);
    colonne_->addSpacing(12);
    // The section's place in the column, spacings counted: 4 without the warning, 6 with the
    // warning and its spacing.
    indexSection_ = colonne_->count();
    section_ = _section(vue, corps);
    colonne_->addWidget(section_);
    colonne_->addSpacing(8);
    auto* note = texteFiche(
        QStringLiteral("Chiffre d’affaires : montant facturé HT (à défaut, celui du devis). Prix de "
                       "revient : matières, encre et machine, main-d’œuvre et frais divers."),
        corps, styleSecondaire(13), QStringLiteral("noteMarges"));
    note->setContentsMargins(16, 0, 16, 0);
    colonne_->addWidget(note);
    colonne_->addStretch(1);
    setWidget(corps);
  }

  int marge() const { return marge_; }

  void definirVue(VueMarges vue)
  {
    if (!section_)
      return;
    // Brings the chips in line even when the change did not come from them.
    vues_->definirChoisis({vue});
    Section* nouvelle = _section(vue, widget());
    // The new section goes in at the old one's index and pushes it down by one. Deleting the old
    // one takes its item out of the layout, so the note returns to its place and indexSection_
    // stays right for the next change.
    colonne_->insertWidget(indexSection_, nouvelle);
    delete section_; // the view chips that asked for it are outside
    section_ = nouvelle;
  }

protected:
  bool viewportEvent(QEvent* e) override
  {
    // The viewport's width counts, not the whole area's, as it leaves out a visible vertical
    // scroll bar. The event still goes on to QScrollArea, which needs it to resize the content.
    if (e->type() == QEvent::Resize)
      _ajuster(static_cast<QResizeEvent*>(e)->size().width());
    return QScrollArea::viewportEvent(e);
  }

private:
  void _ajuster(int largeur)
  {
    const int marge = margeRapport(largeur);
    // Resizes that keep the margin, such as those between widths up to 1032, cause no new layout
    // here.
    if (marge == marge_)
      return;
    marge_ = marge;
    colonne_->setContentsMargins(marge_, 16, marge_, 24);
  }

  // Makes the rows of one view afresh from rapport_. `groupes` stays null for the job view, and
  // that selects the branch with the tappable rows.
  Section* _section(VueMarges vue, QWidget* parent) const
  {
    auto* section = new Section(QString(), parent, 10);
    section->setObjectName(QStringLiteral("lignesMarges"));
    const QList<GroupeMarge>* groupes = nullptr;
    switch (vue) {
    case VueMarges::mois:
      groupes = &rapport_.par_mois;
      break;
    case VueMarges::client:
      groupes = &rapport_.par_client;
      break;
    case VueMarges::type:
      groupes = &rapport_.par_type;
      break;
    case VueMarges::travaux:
      break;
    }
    if (groupes) {
      for (const GroupeMarge& g : *groupes)
        section->ajouter(ligneGroupe(g, section));
    } else {
      // Jobs are listed in the reverse of the order received, while groups keep theirs.
      for (auto it = rapport_.travaux.crbegin(); it != rapport_.travaux.crend(); ++it)
        section->ajouter(new _LigneTravailMarge(*it, section));
    }
    return section;
  }

  // A copy, because definirVue builds rows from it long after the constructor has returned.
  RapportMarges rapport_;
  QVBoxLayout* colonne_ = nullptr;
  _IndicateursMarges* indicateurs_ = nullptr;
  BoutonsChoix<VueMarges>* vues_ = nullptr;
  Section* section_ = nullptr;
  int indexSection_ = 0;
  int marge_ = 16;
};

} // namespace

// Both ends are included, and the current periods stop at today. On 15 March 2025, `mois` gives 1
// to 15 March, `moisPrecedent` 1 to 28 February, `annee` 1 January to 15 March and
// `anneePrecedente` the whole of 2024. `plage` is read only for `autre`.
PlageJours datesMarges(PeriodeMarges periode, QDate aujourdhui, std::optional<PlageJours> plage)
{
  const QDate premierDuMois(aujourdhui.year(), aujourdhui.month(), 1);
  switch (periode) {
  case PeriodeMarges::mois:
    return {premierDuMois, aujourdhui};
  case PeriodeMarges::moisPrecedent: {
    // Stepping from the 1st gives the right ends whatever the length of the months. In January it
    // gives 1 to 31 December of the year before.
    const QDate debut = premierDuMois.addMonths(-1);
    return {debut, premierDuMois.addDays(-1)};
  }
  // Shares the return after the switch with `autre` when no range is given.
  case PeriodeMarges::annee:
    break;
  case PeriodeMarges::anneePrecedente:
    return {QDate(aujourdhui.year() - 1, 1, 1), QDate(aujourdhui.year() - 1, 12, 31)};
  case PeriodeMarges::autre:
    if (plage)
      return *plage;
    break;
  }
  return {QDate(aujourdhui.year(), 1, 1), aujourdhui};
}

QString resultatMarge(std::optional<double> taux, double marge)
{
  // A margin of 0 is not a loss. The amount drops its sign because the word already tells it; the
  // rate keeps its own.
  QString r = marge < 0 ? QStringLiteral("▼ perte ") : QString();
  r += Format::montant(std::abs(marge));
  if (taux)
    r += QStringLiteral(" · ") + pourcent(*taux);
  return r;
}

QString nomCsvMarges(const PlageJours& plage)
{
  // A slash in a file name would be taken for a folder separator, so the dates are written with
  // hyphens.
  const auto jour = [](QDate d) { return jourCourt(d).replace(QLatin1Char('/'), QLatin1Char('-')); };
  return QStringLiteral("Marges du ") + jour(plage.first) + QStringLiteral(" au ") + jour(plage.second) +
         QStringLiteral(".csv");
}

int margeRapport(int largeur)
{
  // Example: 1400 px gives (1400 - 1000) / 2 = 200 on each side. At 1032 both branches would give
  // 16, so the margin does not jump at the threshold.
  return largeur > 1032 ? (largeur - 1000) / 2 : 16;
}

// --- tiles ---

_IndicateursMarges::_IndicateursMarges(const GroupeMarge& totaux, int largeur, QWidget* parent)
    : QWidget(parent), grille_(new QGridLayout(this))
{
  setObjectName(QStringLiteral("indicateursMarges"));
  grille_->setContentsMargins(16, 0, 16, 0);
  grille_->setSpacing(8);
  tuiles_.push_back(tuile(
      QStringLiteral("tuileChiffre"), QStringLiteral("Chiffre d’affaires HT"),
      Format::montant(totaux.chiffre_affaires),
      Format::pluriel(totaux.nombre, QStringLiteral("travail facturé"), QStringLiteral("travaux facturés")),
      this));
  tuiles_.push_back(tuile(QStringLiteral("tuileRevient"), QStringLiteral("Prix de revient"),
                          Format::montant(totaux.prix_revient), {}, this));
  tuiles_.push_back(
      tuile(QStringLiteral("tuileMarge"), QStringLiteral("Marge"), Format::montant(totaux.marge), {}, this));
  // A missing rate shows Format::tiret, since 0 % would read as a real result.
  tuiles_.push_back(tuile(QStringLiteral("tuileTaux"), QStringLiteral("Taux de marge"),
                          totaux.taux ? pourcent(*totaux.taux) : Format::tiret,
                          QStringLiteral("du chiffre d’affaires"), this));
  // Comes last because it places the tiles gathered above.
  _disposer(tuilesParLigne(largeur));
}

void _IndicateursMarges::_disposer(int parLigne)
{
  // parLigne_ starts at 0, so the first call always places the tiles. Later ones stop here unless
  // the number per row changes, which spares a new layout at each resize.
  if (parLigne == parLigne_)
    return;
  parLigne_ = parLigne;
  // removeWidget only takes a tile out of the grid; it stays a child of this widget and is placed
  // again below.
  for (QWidget* t : tuiles_)
    grille_->removeWidget(t);
  // A column keeps its stretch when its widgets leave. Going from four to two per row, columns 2
  // and 3 would otherwise hold on to a share of the width while empty.
  for (int c = 0; c < 4; ++c)
    grille_->setColumnStretch(c, 0);
  // Tiles fill the rows in order: with two per row, tile 3 goes to row 1, column 1.
  for (int i = 0; i < static_cast<int>(tuiles_.size()); ++i)
    grille_->addWidget(tuiles_[static_cast<std::size_t>(i)], i / parLigne, i % parLigne);
  for (int c = 0; c < parLigne; ++c)
    grille_->setColumnStretch(c, 1);
}

void _IndicateursMarges::resizeEvent(QResizeEvent* evenement)
{
  _disposer(tuilesParLigne(evenement->size().width()));
  QWidget::resizeEvent(evenement);
}

// --- the screen ---

EcranRapportMarges::EcranRapportMarges(std::optional<QDate> aujourdhui, QWidget* parent)
    : QWidget(parent), aujourdhui_(aujourdhui)
{
  setObjectName(QStringLiteral("EcranRapportMarges"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  entete_ = new EnTeteBleu(QStringLiteral("marges"), this);
  exporter_ = boutonEnTete(Icone::Telechargement, QStringLiteral("Exporter pour un tableur"),
                           QStringLiteral("exporterMarges"), entete_);
  // Dropping the task does not stop the export: a QCoro coroutine runs on after its task object is
  // gone.
  connect(exporter_, &QToolButton::clicked, this, [this] { static_cast<void>(_exporter()); });
  auto* actualiser = boutonActualiser(entete_);
  // chargeur_ is read at the time of the click, since _nouveauChargeur replaces it when the dates
  // change.
  connect(actualiser, &QToolButton::clicked, this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  entete_->ajouterAction(actualiser);
  entete_->ajouterAction(exporter_);
  QToolButton* fermer =
      boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), entete_);
  connect(fermer, &QToolButton::clicked, this, [this] {
    if (Route* r = routeDe(this))
      r->retour();
  });
  entete_->ajouterAction(fermer);
  sousTitre_ =
      texteFiche(QString(), entete_, styleTexte(15, couleurs::teinte), QStringLiteral("sousTitreMarges"));
  entete_->ajouterLigne(sousTitre_);

  // The period chips scroll sideways when the window is narrow.
  auto* defilePuces = new QScrollArea(entete_);
  defilePuces->setObjectName(QStringLiteral("periodesMarges"));
  defilePuces->setFrameShape(QFrame::NoFrame);
  defilePuces->setWidgetResizable(true);
  defilePuces->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilePuces->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilePuces->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* puces = new QWidget(defilePuces);
  auto* rangee = new QHBoxLayout(puces);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(8);
  for (std::size_t i = 0; i < periodesMarges.size(); ++i) {
    const auto& [periode, libelle] = periodesMarges[i];
    auto* p = new OngletEnTete(libelle, periode == periode_, puces);
    p->setObjectName(QStringLiteral("periode_") + QLatin1String(codesPeriodes[i]));
    // The period is copied into the lambda, so each chip keeps its own. The "autre" chip opens the
    // picker even when it is already active, which lets the range be changed.
    connect(p, &OngletEnTete::touche, this, [this, periode = periode] {
      if (periode == PeriodeMarges::autre)
        static_cast<void>(_choisirPlage());
      else
        _choisirPeriode(periode);
    });
    rangee->addWidget(p);
    puces_.emplace_back(periode, p);
  }
  rangee->addStretch(1);
  defilePuces->setWidget(puces);
  defilePuces->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns on the background fill of its widget, so this has to come after
  // it for the header's colour to show through.
  puces->setAutoFillBackground(false);
  // Measured once all chips are in, so the area is as tall as the chips need.
  defilePuces->setFixedHeight(puces->sizeHint().height());
  entete_->ajouterLigne(defilePuces);
  colonne->addWidget(entete_);

  place_ = new QVBoxLayout;
  place_->setContentsMargins(0, 0, 0, 0);
  colonne->addLayout(place_, 1);

  definirRechargement(this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  // These two use the subtitle, the chips, the export button and place_, so they come after all of
  // them.
  _actualiserEnTete();
  _nouveauChargeur();
}

// Follows the same order as a change of period: set the state, refresh the header, then let
// _nouveauChargeur decide whether the dates call for a new report.
void EcranRapportMarges::definirAujourdhui(QDate jour)
{
  aujourdhui_ = jour;
  _actualiserEnTete();
  _nouveauChargeur();
}

// Redraws the header from the state alone. It has to be called after each change of the day, the
// period, the range or exporte_.
void EcranRapportMarges::_actualiserEnTete()
{
  const PlageJours d = dates();
  sousTitre_->setText(QStringLiteral("Travaux facturés du ") + jourCourt(d.first) + QStringLiteral(" au ") +
                      jourCourt(d.second));
  for (auto& [periode, p] : puces_)
    p->definirActif(periode == periode_);
  exporter_->setEnabled(!exporte_);
}

void EcranRapportMarges::_nouveauChargeur()
{
  const PlageJours d = dates();
  // Different periods can give the same dates: on 20 January, `mois` and `annee` both run from 1
  // to 20 January, so switching between them keeps the loaded report.
  const QString cle = envoi::jour(d.first) + QLatin1Char(',') + envoi::jour(d.second);
  if (chargeur_ && cle == cleChargeur_)
    return; // same dates: the report stays
  cleChargeur_ = cle;
  if (chargeur_) {
    place_->removeWidget(chargeur_);
    // Destroyed only once control is back in the event loop, so any of its code still on the stack
    // can finish.
    chargeur_->deleteLater();
  }
  chargeur_ =
      new Chargeur<RapportMarges>([this] { return _charger(); },
                                  [this](QWidget* parent, const RapportMarges& rapport, auto) -> QWidget* {
                                    // vue_ is read when the report is built, so a view chosen
                                    // during the load is respected.
                                    return new _ContenuMarges(rapport, vue_, this, parent);
                                  },
                                  this);
  chargeur_->setObjectName(QStringLiteral("chargeurMarges"));
  place_->addWidget(chargeur_, 1);
}

QCoro::Task<RapportMarges> EcranRapportMarges::_charger()
{
  const PlageJours d = dates();
  co_return co_await services().tenzal->rapportMarges(d.first, d.second);
}

void EcranRapportMarges::_choisirPeriode(PeriodeMarges periode)
{
  periode_ = periode;
  _actualiserEnTete();
  _nouveauChargeur();
}

QCoro::Task<> EcranRapportMarges::_choisirPlage()
{
  // The screen can be destroyed while the picker is open; the pointer then turns null and no
  // member may be touched.
  QPointer<EcranRapportMarges> garde(this);
  const QDate jour = aujourdhui();
  // The earliest day is 1 January five years back: in 2025, 1 January 2020. The latest is today.
  OptionsPlage options{QDate(jour.year() - 5, 1, 1), jour, dates(), QStringLiteral("Factures du… au…")};
  const std::optional<PlageJours> choisie = co_await choisirPlageDates(this, std::move(options));
  // Without a choice, the period, the range and the report stay as they were.
  if (!garde || !choisie)
    co_return;
  plage_ = *choisie;
  periode_ = PeriodeMarges::autre;
  _actualiserEnTete();
  _nouveauChargeur();
}

void EcranRapportMarges::_choisirVue(VueMarges vue)
{
  // Recorded first, so the next report built starts with this view even if none is shown now.
  vue_ = vue;
  if (chargeur_)
    if (auto* contenu = dynamic_cast<_ContenuMarges*>(chargeur_->vue()))
      contenu->definirVue(vue);
}

QCoro::Task<> EcranRapportMarges::_exporter()
{
  // One export at a time; the flag also greys the button through _actualiserEnTete.
  if (exporte_)
    co_return;
  QPointer<EcranRapportMarges> garde(this);
  // Dates and file name are fixed before the first wait, so changing the period meanwhile cannot
  // give the file another period's name.
  const PlageJours d = dates();
  const QString nom = nomCsvMarges(d);
  const std::optional<QString> sujet = QStringLiteral("Rapport des marges");
  exporte_ = true;
  _actualiserEnTete();
  try {
    const QByteArray octets = co_await services().tenzal->rapportMargesCsv(d.first, d.second);
    co_await fichiers::partagerFichier(octets, nom, sujet);
  } catch (...) {
    // Errors stop here so that the code below still runs and frees the button. The message needs a
    // living screen.
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (!garde)
    co_return;
  exporte_ = false;
  _actualiserEnTete();
}

int EcranRapportMarges::margeLaterale() const
{
  if (chargeur_)
    if (auto* contenu = dynamic_cast<_ContenuMarges*>(chargeur_->vue()))
      return contenu->marge();
  return 16;
}
