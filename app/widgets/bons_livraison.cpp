/*
 * Creates, edits, lists and prints the delivery notes of a job. The section rebuilds its rows from
 * the job in `definir`; its buttons lead to `editerBonLivraison`, which opens the form, waits for
 * the saved note and prints it, after which the section runs the caller's reload. The form gathers
 * its starting values first, builds its fields from them, and on submit goes through `_verifier`,
 * `corps` and the request. `points_`, `debut_`, `fin_` and `contenu_` hold the choices, so methods
 * that change them also bring the widgets into line. A creation whose outcome is uncertain is
 * looked up on the server before another is sent.
 */
#include "widgets/bons_livraison.h"
#include "outils/horloge.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace bons_livraison {

// The job statuses in which a delivery note may be made or changed. An empty or unlisted status
// answers false.
bool statutLivrable(const QString& statut)
{
  for (const char16_t* s : {u"finition", u"livraison_pose", u"pose_en_cours", u"a_facturer", u"facture"})
    if (statut == QStringView(s))
      return true;
  return false;
}

// The user's right and the job's status must both allow it: someone with the right still cannot
// edit a note while the job has an earlier status.
bool peutEditerBonLivraison(const Moi& moi, const Travail& travail)
{
  return moi.peut(QStringLiteral("editer_bl")) && statutLivrable(travail.statut);
}

// Maps a point of sale to the numbers of the notes it is on; a point on no note has no entry,
// which callers test with `contains`. `sauf` leaves out the note being edited, so that it does not
// count as an earlier delivery of its own points.
QHash<qint64, QStringList> pointsDejaLivres(const Travail& travail, const std::optional<BonLivraison>& sauf)
{
  QHash<qint64, QStringList> r;
  // Walks the notes from last to first, so the numbers under a point come in the reverse of the
  // job's order: with notes B then A both holding point 1, the entry reads A, B.
  for (qsizetype i = travail.bons_livraison.size() - 1; i >= 0; --i) {
    const BonLivraison& bon = travail.bons_livraison[i];
    if (sauf && bon.id == sauf->id)
      continue;
    for (qint64 point : bon.points_de_vente)
      r[point] << bon.numero;
  }
  return r;
}

QString resumeBonLivraison(const Travail& travail, const BonLivraison& bon)
{
  if (!travail.par_point_de_vente)
    return bon.enBloc() ? QStringLiteral("en bloc : %1 × %2").arg(bon.designation).arg(bon.quantite)
                        : QStringLiteral("détail des éléments");
  QStringList noms;
  // Goes through the job's points rather than the note's ids, so names come in the job's order and
  // an id the job no longer has is neither counted nor named. A note with ids 3, 1 and 9 on a job
  // with points 1, 2 and 3 counts two and names 1, then 3.
  for (const PointDeVente& p : travail.points_de_vente)
    if (bon.points_de_vente.contains(p.id))
      noms << p.nom;
  return Format::pluriel(noms.size(), QStringLiteral("point")) + QStringLiteral(" de vente : ") +
         noms.join(QStringLiteral(", "));
}

// Answers true once a note was saved and its printing has been tried, so the caller's reload
// starts after the print. A failed download or opening is reported by `imprimerBonLivraison` and
// still gives true. False means the form closed without a note or the view has gone.
QCoro::Task<bool> editerBonLivraison(QWidget* contexte, Travail travail, std::optional<BonLivraison> bon)
{
  QPointer<QWidget> garde(contexte);
  std::function<QWidget*(QWidget*)> construire = [travail, bon](QWidget* parent) -> QWidget* {
    return new FormulaireBonLivraison(travail, bon, parent);
  };
  const std::optional<BonLivraison> enregistre =
      co_await afficherFormulaire<BonLivraison>(contexte, construire);
  // `contexte` is a plain pointer and may dangle after the wait, so the guard is tested before it
  // is passed on.
  if (!enregistre || !garde)
    co_return false;
  co_await imprimerBonLivraison(contexte, *enregistre);
  co_return true;
}

// Downloads the note's PDF and tries to open it in a reader; where that is not possible, the same
// bytes are offered through sharing, without a second download.
QCoro::Task<void> imprimerBonLivraison(QWidget* contexte, BonLivraison bon)
{
  QPointer<QWidget> garde(contexte);
  afficherMessage(contexte, QStringLiteral("Préparation du bon de livraison…"));
  try {
    const QByteArray octets = co_await services().tenzal->fichier(bon.url, ClientApi::Contenu::Pdf);
    const bool ouvert = co_await fichiers::ouvrirFichier(octets, bon.nom_fichier);
    if (!garde)
      co_return;
    if (ouvert) {
      afficherMessage(
          contexte,
          QStringLiteral(
              "Bon de livraison ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
      co_return;
    }
    // The preparation message would otherwise stay up behind the sharing step. Hiding acts at
    // once, while `deleteLater` leaves the deletion to the event loop.
    for (BarreMessage* b : contexte->window()->findChildren<BarreMessage*>()) {
      b->hide();
      b->deleteLater();
    }
    co_await fichiers::partagerFichier(octets, bon.nom_fichier,
                                       QStringLiteral("Bon de livraison ") + bon.numero);
  } catch (...) {
    if (garde)
      afficherErreur(contexte, std::current_exception());
  }
}

} // namespace bons_livraison

// --- form ---

namespace {

// A whole number typed, or none (a decimal, letters, nothing).
std::optional<qint64> _entier(const QString& texte)
{
  return Format::lireEntier(texte);
}

// The date fields work with a QDateTime, the form with a plain day: this sets the day at midnight
// and `_jour` drops the time again. An absent date stays absent both ways.
std::optional<QDateTime> _moment(const std::optional<QDate>& jour)
{
  return jour ? std::optional<QDateTime>(QDateTime(*jour, QTime(0, 0))) : std::nullopt;
}

std::optional<QDate> _jour(const std::optional<QDateTime>& moment)
{
  return moment ? std::optional<QDate>(moment->date()) : std::nullopt;
}

// A check box whose whole line is the tap target.
class _Case : public QCheckBox {
public:
  using QCheckBox::QCheckBox;

protected:
  // QCheckBox by default reacts on its indicator and text; the override extends this to the empty
  // space to the right of a short name.
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// A multi-line field whose height is bounded in lines of its own font, plus 16 pixels. With a line
// spacing of 18, limits of 1 and 3 lines give 34 to 70 pixels.
ChampTexte* _zone(const QString& libelle, int minLignes, int maxLignes, QWidget* parent)
{
  auto* champ = new ChampTexte(decorationChamp(libelle, {.alignerEnHaut = true}), parent, true);
  QPlainTextEdit* zone = champ->zone();
  const int ligne = zone->fontMetrics().lineSpacing();
  zone->setMinimumHeight(minLignes * ligne + 16);
  zone->setMaximumHeight(maxLignes * ligne + 16);
  return champ;
}

OptionsFormulaire _options(const Travail& t)
{
  OptionsFormulaire o;
  o.sousTitre = t.reference + QStringLiteral(" · ") + t.titre;
  o.legende = true;
  o.libelleSoumission = QStringLiteral("Enregistrer et imprimer");
  return o;
}

QString _titre(const std::optional<BonLivraison>& bon)
{
  return bon ? QStringLiteral("bon de livraison ") + bon->numero : QStringLiteral("bon de livraison");
}

} // namespace

FormulaireBonLivraison::FormulaireBonLivraison(const Travail& travail, std::optional<BonLivraison> bon,
                                               QWidget* parent)
    : Formulaire(_titre(bon), _options(travail), parent), travail_(travail), bon_(std::move(bon))
{
  // Reads the members from here on, not the parameters: `bon` has been moved into `bon_`. The
  // title could still use it because the base class is built before the members.
  const Travail& t = travail_;
  const BonLivraison* e = bon_ ? &*bon_ : nullptr;
  // Serves a new note only, which takes its driver and plate from the first note in the job's
  // list.
  const BonLivraison* premier = t.bons_livraison.isEmpty() ? nullptr : &t.bons_livraison.first();

  // Initial values.
  contenu_ =
      e ? (e->enBloc() ? QStringLiteral("bloc") : QStringLiteral("elements")) : QStringLiteral("elements");
  if (e) {
    for (qint64 id : e->points_de_vente)
      points_.insert(id);
  } else {
    // A new note proposes what is still to be delivered: with points 1, 2 and 3 and point 1 on a
    // note, 2 and 3 start ticked. If nothing is left, no box is ticked and `_verifier` refuses
    // until the user picks a point.
    const QHash<qint64, QStringList> livres = bons_livraison::pointsDejaLivres(t);
    for (const PointDeVente& p : t.points_de_vente)
      if (!livres.contains(p.id))
        points_.insert(p.id);
  }
  // A split job ticks only its own points: an id the job no longer has is neither shown nor sent.
  if (t.par_point_de_vente) {
    QSet<qint64> siens;
    for (const PointDeVente& p : t.points_de_vente)
      if (points_.contains(p.id))
        siens.insert(p.id);
    // `_actualiserTout` and `toutBasculer` compare sizes to see whether the whole job is ticked,
    // which works because `points_` holds no foreign id.
    points_ = siens;
  }
  // A job not split by point of sale sends this selection as it starts (the form does not show it).
  if (e) {
    // Taken as it stands, in the note's own order, so that saving an edited note does not change a
    // selection the user cannot see.
    pointsInitiaux_ = e->points_de_vente;
  } else {
    for (const PointDeVente& p : t.points_de_vente)
      if (points_.contains(p.id))
        pointsInitiaux_ << p.id;
  }
  // A new note, or one without a start date, starts today.
  debut_ = e && e->date_du ? e->date_du->date() : horloge::aujourdhui();
  fin_ = e ? _jour(e->date_au) : std::nullopt;

  designation_ = new ChampTexte(
      decorationChamp(QStringLiteral("Désignation"),
                      {.exemple = QStringLiteral("Enseigne lumineuse 200 × 60 cm"), .obligatoire = true}),
      this);
  designation_->setObjectName(QStringLiteral("designation"));
  // A new note starts with the job's title as its designation, which the user can overwrite.
  designation_->definirTexte(e ? e->designation : t.titre);
  quantite_ = new ChampNombre(QStringLiteral("Quantité livrée"), {.entier = true, .obligatoire = true}, this);
  quantite_->setObjectName(QStringLiteral("quantite"));
  quantite_->definirTexte(e ? QString::number(e->quantite) : QStringLiteral("1"));

  // 1. What is delivered.
  if (t.par_point_de_vente) {
    // Hidden but still created, because `corps` reads both fields for either kind of job. An
    // edited note thus sends back the designation and quantity it came with.
    designation_->hide();
    quantite_->hide();
    auto* legende = new QLabel(QStringLiteral("Points de vente livrés"), this);
    legende->setObjectName(QStringLiteral("legendePoints"));
    legende->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 500;")
                               .arg(theme::hex(couleurs::texteSecondaire)));
    ajouterChamp(legende);
    ajouterChamp(texteFiche(QStringLiteral("Chacun s’imprime avec le détail de ses éléments."), this,
                            styleSecondaire(13), QStringLiteral("notePoints")));
    // Passing `bon_` leaves the edited note out, so its own points are not marked as already
    // delivered by it.
    const QHash<qint64, QStringList> autres = bons_livraison::pointsDejaLivres(t, bon_);
    auto* liste = new QWidget(this);
    liste->setObjectName(QStringLiteral("pointsLivres"));
    auto* colonne = new QVBoxLayout(liste);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    const QString styleAlerte = QStringLiteral("color: %1;").arg(theme::hex(couleurs::alerte));
    cases_.reserve(static_cast<std::size_t>(t.points_de_vente.size()));
    for (const PointDeVente& p : t.points_de_vente) {
      auto* rangee = new QWidget(liste);
      rangee->setObjectName(QStringLiteral("point_%1").arg(p.id));
      auto* c = new QVBoxLayout(rangee);
      c->setContentsMargins(0, 0, 0, 0);
      c->setSpacing(0);
      auto* boite = new _Case(p.nom, rangee);
      boite->setObjectName(QStringLiteral("casePoint"));
      // Ticked before the signal is connected, so the starting state does not run `definirPoint`
      // while the form is still being built.
      boite->setChecked(points_.contains(p.id));
      // The lambda runs long after the loop, so it captures a copy of the id, not the loop's
      // reference.
      const qint64 id = p.id;
      connect(boite, &QCheckBox::toggled, this, [this, id](bool coche) { definirPoint(id, coche); });
      c->addWidget(boite);
      QString detail = Format::pluriel(t.elementsDe(p.id).size(), QStringLiteral("élément"));
      const QStringList deja = autres.value(p.id);
      // A point that is already on another note is marked in the warning colour but can still be
      // ticked.
      if (!deja.isEmpty())
        detail += QStringLiteral(" · déjà sur ") + deja.join(QStringLiteral(", "));
      auto* sous = new QLabel(detail, rangee);
      sous->setObjectName(QStringLiteral("detailPoint"));
      sous->setTextFormat(Qt::PlainText);
      sous->setContentsMargins(26, 0, 0, 0);
      if (deja.isEmpty())
        definirRole(sous, Role::secondaire);
      else
        sous->setStyleSheet(styleAlerte);
      sous->setProperty("dejaLivre", !deja.isEmpty());
      c->addWidget(sous);
      colonne->addWidget(rangee);
      cases_.emplace_back(p.id, boite);
    }
    ajouterChamp(liste);
    // With a single point its own box does the same job, so no button is made; `_actualiserTout`
    // checks for that.
    if (t.points_de_vente.size() >= 2) {
      tout_ = new QPushButton(this);
      tout_->setObjectName(QStringLiteral("toutCocher"));
      definirRole(tout_, Role::texte);
      tout_->setCursor(Qt::PointingHandCursor);
      connect(tout_, &QPushButton::clicked, this, [this] { toutBasculer(); });
      auto* ligne = new QWidget(this);
      auto* l = new QHBoxLayout(ligne);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(tout_);
      l->addStretch(1);
      ajouterChamp(ligne);
      _actualiserTout();
    }
  } else {
    std::vector<std::pair<QString, QString>> options{
        {QStringLiteral("elements"), QStringLiteral("détail des éléments")},
        {QStringLiteral("bloc"), QStringLiteral("tout le travail en bloc")}};
    auto* choix = new BoutonsChoix<QString>(
        std::move(options), {contenu_}, [this](const QString& v) { definirContenu(v); }, true, this);
    choix->setObjectName(QStringLiteral("choixContenu"));
    choixContenu_ = choix;
    ajouterChamp(choix);
    bloc_ = new QWidget(this);
    bloc_->setObjectName(QStringLiteral("champsBloc"));
    auto* cb = new QVBoxLayout(bloc_);
    cb->setContentsMargins(0, 0, 0, 0);
    cb->setSpacing(10);
    // Both fields move into one container, so that showing or hiding `bloc_` is enough to switch
    // them together. Their text remains readable for `corps` while hidden.
    designation_->setParent(bloc_);
    quantite_->setParent(bloc_);
    cb->addWidget(designation_);
    cb->addWidget(quantite_);
    ajouterChamp(bloc_);
    const qsizetype n = t.elements.size();
    QStringList noms;
    // At most five names are listed: seven elements give five names and "…", three give three
    // names and a full stop. The count in front still covers the whole list.
    for (qsizetype i = 0; i < n && i < 5; ++i)
      noms << t.elements[i].designation;
    const QString ligne = Format::pluriel(n, QStringLiteral("élément")) + QStringLiteral(" imprimé") +
                          (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" : ") +
                          noms.join(QStringLiteral(", ")) +
                          (n <= 5 ? QStringLiteral(".") : QStringLiteral("…"));
    ligneElements_ = texteFiche(ligne, this, styleSecondaire(13), QStringLiteral("ligneElements"));
    ajouterChamp(ligneElements_);
    _actualiserContenu();
  }

  // 2 to 4. The client.
  clientNom_ =
      new ChampTexte(decorationChamp(QStringLiteral("Intitulé du client"), {.obligatoire = true}), this);
  clientNom_->setObjectName(QStringLiteral("clientNom"));
  clientNom_->definirTexte(e ? e->client_nom : t.client.nom);
  ajouterChamp(clientNom_);
  matricule_ = new ChampTexte(decorationChamp(QStringLiteral("Matricule fiscal du client")), this);
  matricule_->setObjectName(QStringLiteral("matricule"));
  matricule_->definirTexte(e ? e->client_matricule_fiscal : t.client.matricule_fiscal);
  ajouterChamp(matricule_);
  adresse_ = _zone(QStringLiteral("Adresse de livraison"), 1, 3, this);
  adresse_->setObjectName(QStringLiteral("adresse"));
  // For a new note the installation site comes before the client's own address, which is used when
  // no site is given.
  adresse_->definirTexte(e ? e->adresse_livraison
                           : (!t.lieu_pose.isEmpty() ? t.lieu_pose : t.client.adresse));
  ajouterChamp(adresse_);

  // 5. The dates.
  rangeeDates_ = new QWidget(this);
  rangeeDates_->setObjectName(QStringLiteral("rangeeDates"));
  dates_ = new QHBoxLayout(rangeeDates_);
  dates_->setContentsMargins(0, 0, 0, 0);
  dates_->setSpacing(12);
  // The end field is created first; `_actualiserDates` then puts the start field to its left with
  // `insertWidget(0, …)`, and needs this row and its layout to exist.
  champFin_ =
      new ChampDate(QStringLiteral("au (facultatif)"), _moment(fin_), false, true, false, rangeeDates_);
  champFin_->setObjectName(QStringLiteral("dateAu"));
  champFin_->definirEffacable(false);
  // Goes through `definirFin` rather than setting `fin_` directly, because the start field's label
  // depends on whether there is an end.
  connect(champFin_, &ChampDate::change, this, [this](std::optional<QDateTime> v) { definirFin(_jour(v)); });
  dates_->addWidget(champFin_, 1);
  _actualiserDates();
  ajouterChamp(rangeeDates_);

  // 6 to 8.
  livreur_ = new ChampTexte(
      decorationChamp(QStringLiteral("Conducteur / livreur"), {.aide = QStringLiteral("Nom, n° de CIN")}),
      this);
  livreur_->setObjectName(QStringLiteral("livreur"));
  livreur_->definirTexte(e ? e->livreur : (premier ? premier->livreur : QString()));
  ajouterChamp(livreur_);
  plaque_ = new ChampTexte(
      decorationChamp(QStringLiteral("N° de plaque du véhicule"), {.exemple = QStringLiteral("245 TU 1234")}),
      this);
  plaque_->setObjectName(QStringLiteral("immatriculation"));
  plaque_->definirTexte(e ? e->immatriculation : (premier ? premier->immatriculation : QString()));
  ajouterChamp(plaque_);
  observations_ = _zone(QStringLiteral("Observations"), 1, 4, this);
  observations_->setObjectName(QStringLiteral("observations"));
  observations_->definirTexte(e ? e->observations : QString());
  ajouterChamp(observations_);

  // The task runs on its own with nobody awaiting it, so `_enregistrer` has to show request errors
  // itself.
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

// A job split by point of sale is not treated as a block, even if the edited note left "bloc" in
// `contenu_`.
bool FormulaireBonLivraison::_enBloc() const
{
  return !travail_.par_point_de_vente && contenu_ == u"bloc";
}

// Ignores a split job, which has no such choice, and values other than the two known ones, so
// `contenu_` keeps a value that `corps` can send.
void FormulaireBonLivraison::definirContenu(const QString& contenu)
{
  if (travail_.par_point_de_vente || (contenu != u"bloc" && contenu != u"elements"))
    return;
  contenu_ = contenu;
  _actualiserContenu();
}

void FormulaireBonLivraison::_actualiserContenu()
{
  if (choixContenu_)
    static_cast<BoutonsChoix<QString>*>(choixContenu_)->definirChoisis({contenu_});
  if (bloc_)
    bloc_->setVisible(contenu_ == u"bloc");
  if (ligneElements_)
    ligneElements_->setVisible(contenu_ != u"bloc");
}

void FormulaireBonLivraison::definirPoint(qint64 id, bool coche)
{
  // Nothing to do when the set already agrees.
  if (coche == points_.contains(id))
    return;
  if (coche)
    points_.insert(id);
  else
    points_.remove(id);
  for (auto& [point, boite] : cases_)
    if (point == id && boite->isChecked() != coche) {
      // Reached when the change did not come from the box itself. Signals are blocked so that
      // `setChecked` does not call back into this method.
      const QSignalBlocker bloque(boite);
      boite->setChecked(coche);
    }
  _actualiserTout();
}

// Ticks the rest unless the whole job is ticked: with 2 of 3 points the result is 3, with 3 of 3
// it is none.
void FormulaireBonLivraison::toutBasculer()
{
  const bool tous = points_.size() == travail_.points_de_vente.size();
  points_.clear();
  if (!tous)
    for (const PointDeVente& p : travail_.points_de_vente)
      points_.insert(p.id);
  for (auto& [point, boite] : cases_) {
    // `points_` is already final here; the boxes only follow, and must not report their change
    // through `definirPoint`.
    const QSignalBlocker bloque(boite);
    boite->setChecked(points_.contains(point));
  }
  _actualiserTout();
}

void FormulaireBonLivraison::_actualiserTout()
{
  if (!tout_)
    return;
  const QString libelle = points_.size() == travail_.points_de_vente.size() ? QStringLiteral("Tout décocher")
                                                                            : QStringLiteral("Tout cocher");
  if (tout_->text() != libelle)
    tout_->setText(libelle);
}

// An absent day is accepted here and refused later by `_verifier`.
void FormulaireBonLivraison::definirDebut(std::optional<QDate> jour)
{
  debut_ = jour;
  if (champDebut_)
    champDebut_->definirValeur(_moment(debut_));
}

void FormulaireBonLivraison::definirFin(std::optional<QDate> jour)
{
  // Read before `fin_` changes. Moving the end from one day to another leaves the start field
  // alone; only gaining or losing an end changes its label.
  const bool avant = fin_.has_value();
  fin_ = jour;
  champFin_->definirValeur(_moment(fin_));
  if (avant != fin_.has_value())
    _actualiserDates();
}

// The start field's label follows whether there is an end date: the field is made again then.
void FormulaireBonLivraison::_actualiserDates()
{
  const QString libelle = fin_ ? QStringLiteral("Livraison du") : QStringLiteral("Livraison le");
  // The label is kept as a property on the field, so an unchanged label keeps the existing widget.
  if (champDebut_ && champDebut_->property("libelle").toString() == libelle)
    return;
  // Noted before the deletion, since keyboard focus inside the old field would go with it; the new
  // field receives it below.
  const bool focus = champDebut_ && champDebut_->isAncestorOf(QApplication::focusWidget());
  // The first call has no field yet, and deleting a null pointer does nothing. Deletion also takes
  // the old field out of the layout, leaving the first place free.
  delete champDebut_;
  champDebut_ = new ChampDate(libelle, _moment(debut_), false, !occupe_, true, rangeeDates_);
  champDebut_->setObjectName(QStringLiteral("dateDu"));
  champDebut_->setProperty("libelle", libelle);
  champDebut_->definirEffacable(false);
  // The connection went with the old field, so it is made again for each new one.
  connect(champDebut_, &ChampDate::change, this, [this](std::optional<QDateTime> v) { debut_ = _jour(v); });
  dates_->insertWidget(0, champDebut_, 1);
  if (focus)
    champDebut_->setFocus();
}

// Returns the first refusal, going down the form, with the field to point out, or none when the
// form can be sent. The order matters at the end: the comparison of the two dates reads `debut_`,
// which the check before it has shown to be present.
std::optional<FormulaireBonLivraison::Refus> FormulaireBonLivraison::_verifier() const
{
  if (travail_.par_point_de_vente && points_.isEmpty())
    return Refus{QStringLiteral("Choisissez au moins un point de vente livré."),
                 cases_.empty() ? nullptr : cases_.front().second};
  if (_enBloc() && designation_->texte().trimmed().isEmpty())
    return Refus{QStringLiteral("Indiquez ce qui est livré (désignation)."), designation_};
  // Text that is not a whole number counts as 0, so an empty field, "2,5" and "0" are refused
  // alike.
  if (_enBloc() && _entier(quantite_->texte()).value_or(0) < 1)
    return Refus{QStringLiteral("La quantité livrée doit être d’au moins 1."), quantite_};
  if (clientNom_->texte().trimmed().isEmpty())
    return Refus{QStringLiteral("Indiquez l’intitulé du client."), clientNom_};
  if (!debut_)
    return Refus{QStringLiteral("Indiquez la date de livraison."), champDebut_};
  // An end on the same day as the start passes; `corps` then sends it as no end.
  if (fin_ && *fin_ < *debut_)
    return Refus{QStringLiteral("La fin de la livraison ne peut pas précéder son début."), champFin_};
  return std::nullopt;
}

// Builds the request body shared by creation and modification. Texts are trimmed here, the same
// way `_verifier` trims the ones it tests.
json::Ecrit FormulaireBonLivraison::corps() const
{
  json::Ecrit c = json::Ecrit::objet();
  c.inserer(QStringLiteral("contenu"), travail_.par_point_de_vente ? QStringLiteral("elements") : contenu_);
  c.inserer(QStringLiteral("designation"), designation_->texte().trimmed());
  // `_verifier` checks the quantity for a block only, so for a note by elements an unreadable
  // quantity is sent as 1.
  c.inserer(QStringLiteral("quantite"), static_cast<long long>(_entier(quantite_->texte()).value_or(1)));
  json::Ecrit points = json::Ecrit::liste();
  if (travail_.par_point_de_vente) {
    // Follows the job's order, because a QSet has no order of its own.
    for (const PointDeVente& p : travail_.points_de_vente)
      if (points_.contains(p.id))
        points.ajouter(static_cast<long long>(p.id));
  } else {
    for (qint64 id : pointsInitiaux_)
      points.ajouter(static_cast<long long>(id));
  }
  c.inserer(QStringLiteral("points_de_vente"), std::move(points));
  c.inserer(QStringLiteral("client_nom"), clientNom_->texte().trimmed());
  c.inserer(QStringLiteral("client_matricule_fiscal"), matricule_->texte().trimmed());
  c.inserer(QStringLiteral("adresse_livraison"), adresse_->texte().trimmed());
  c.inserer(QStringLiteral("date_du"), debut_ ? json::Ecrit(envoi::jour(*debut_)) : json::Ecrit());
  // A delivery from the 12th to the 12th is a single day: the end goes out as an empty value. From
  // the 12th to the 14th, both days are sent.
  c.inserer(QStringLiteral("date_au"),
            fin_ && debut_ && *fin_ != *debut_ ? json::Ecrit(envoi::jour(*fin_)) : json::Ecrit());
  c.inserer(QStringLiteral("livreur"), livreur_->texte().trimmed());
  c.inserer(QStringLiteral("immatriculation"), plaque_->texte().trimmed());
  c.inserer(QStringLiteral("observations"), observations_->texte().trimmed());
  return c;
}

// Keeps the form's own flag in step with the base class. `_enregistrer` uses the flag to drop a
// second submit, and `_actualiserDates` reads it when it makes a field.
void FormulaireBonLivraison::_occuper(bool occupe)
{
  occupe_ = occupe;
  definirOccupe(occupe);
}

// Checks the form, sends the note and closes the form with the saved one. After each wait the
// guard is tested before a member is touched, because the form may have been closed and destroyed
// meanwhile. A failure leaves the form open with its input and ends the busy state.
QCoro::Task<void> FormulaireBonLivraison::_enregistrer()
{
  if (occupe_)
    co_return;
  if (const std::optional<Refus> refus = _verifier()) {
    afficherMessage(this, refus->message, true);
    if (refus->champ)
      signalerChamp(refus->champ);
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<FormulaireBonLivraison> garde(this);
  // The body and the client's name are taken together before the first wait, so the name given to
  // `_retrouver` is the one being sent.
  json::Ecrit c = corps();
  const QString client = clientNom_->texte().trimmed();
  _occuper(true);
  std::optional<BonLivraison> enregistre;
  // A creation that may have reached the server is first looked for on the job: a retry never
  // creates the note twice.
  if (!bon_ && aVerifier_) {
    std::exception_ptr echec;
    try {
      enregistre = co_await _retrouver(client);
    } catch (...) {
      echec = std::current_exception();
    }
    if (!garde)
      co_return;
    // Without an answer it is still unknown whether the earlier creation arrived. Nothing is sent
    // and `aVerifier_` stays set, so the next submit looks again.
    if (echec) {
      _occuper(false);
      afficherErreur(this, echec);
      co_return;
    }
    // The server has answered: either the note is there and closes the form, or it is not and the
    // creation below goes ahead.
    aVerifier_ = false;
    if (enregistre) {
      fermerFormulaire(this, *enregistre);
      co_return;
    }
  }
  // The error is carried out of the handler because C++ does not allow `co_await` inside a catch
  // block, and `_retrouver` may have to be awaited next.
  std::exception_ptr echec;
  try {
    // A modification names its note by id, so repeating it adds no second note and it needs no
    // lookup.
    if (bon_)
      enregistre = co_await tenzal->modifierBonLivraison(bon_->id, std::move(c));
    else
      enregistre = co_await tenzal->creerBonLivraison(travail_.id, std::move(c));
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  if (echec && !bon_ && ClientApi::peutEtreArrive(echec)) {
    // Set before the lookup, so that it remains set if the lookup fails as well.
    aVerifier_ = true;
    try {
      enregistre = co_await _retrouver(client);
      if (garde)
        aVerifier_ = false;
    } catch (...) {
    }
    if (!garde)
      co_return;
    if (enregistre) {
      fermerFormulaire(this, *enregistre);
      co_return;
    }
  }
  if (echec) {
    _occuper(false);
    afficherErreur(this, echec);
    co_return;
  }
  // Without `echec` the request has returned, so `enregistre` holds a note.
  fermerFormulaire(this, *enregistre);
}

// Loads the job afresh and looks for a note that the form's copy of the job did not have and that
// bears the same trimmed client name. If the form knew notes 4 and 5 and the server now has 4, 5
// and 6, only 6 can match. Answers none when nothing matches; a failed request throws to the
// caller.
QCoro::Task<std::optional<BonLivraison>> FormulaireBonLivraison::_retrouver(QString client)
{
  const Travail t = co_await services().tenzal->travail(travail_.id);
  std::optional<BonLivraison> trouve;
  for (const BonLivraison& b : t.bons_livraison) {
    const bool connu = std::any_of(travail_.bons_livraison.begin(), travail_.bons_livraison.end(),
                                   [&b](const BonLivraison& a) { return a.id == b.id; });
    if (!connu && b.client_nom.trimmed() == client)
      trouve = b; // the latest such note
  }
  co_return trouve;
}

// --- section ---

bool SectionBonsLivraison::visible(const std::optional<Moi>& moi, const Travail& travail)
{
  // Existing notes are shown even to someone who cannot edit them. Without notes the section
  // appears only for a user who could create one, so a missing user then hides it.
  return !travail.bons_livraison.isEmpty() || (moi && bons_livraison::peutEditerBonLivraison(*moi, travail));
}

SectionBonsLivraison::SectionBonsLivraison(const Travail& travail,
                                           std::function<QCoro::Task<void>()> recharger, QWidget* parent)
    : QWidget(parent), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("sectionBonsLivraison"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  section_ = new Section(QStringLiteral("bons de livraison"), this);
  c->addWidget(section_);
  contenu_ = new QWidget(section_);
  auto* colonne = new QVBoxLayout(contenu_);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(10);
  section_->ajouter(contenu_);
  definir(travail);
}

// Throws away the rows and builds them again from the given job, so it serves both the first
// display and a reload. The section frame and its container stay.
void SectionBonsLivraison::definir(const Travail& travail)
{
  travail_ = travail;
  const Travail& t = travail_;
  QLayout* colonne = contenu_->layout();
  // `takeAt` only detaches an item from the layout; the widget and the item each have to be
  // deleted.
  while (QLayoutItem* it = colonne->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  Session* session = services().session;
  const std::optional<Moi> moi = session ? session->moi() : std::nullopt;
  // Without a session or a user the list becomes read-only: the rows and their print buttons
  // remain, while editing and creation are left out.
  const bool editer = moi && bons_livraison::peutEditerBonLivraison(*moi, t);
  QPointer<SectionBonsLivraison> garde(this);

  if (t.bons_livraison.isEmpty()) {
    const QString texte =
        t.par_point_de_vente
            ? QStringLiteral("Aucun bon de livraison. Choisissez les points de vente livrés : chacun "
                             "s’imprime avec ses éléments.")
            : QStringLiteral(
                  "Aucun bon de livraison. Tout le travail en bloc, ou le détail des éléments imprimés.");
    colonne->addWidget(texteFiche(texte, contenu_, styleSecondaire(14), QStringLiteral("aucunBon")));
  }
  for (const BonLivraison& bon : t.bons_livraison) {
    auto* rangee = new QWidget(contenu_);
    rangee->setObjectName(QStringLiteral("bon_%1").arg(bon.id));
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(10);
    auto* icone = new QLabel(rangee);
    icone->setPixmap(
        pixmapIcone(Icone::Camion, QColor::fromRgba(couleurs::primaire), 22, devicePixelRatioF()));
    ligne->addWidget(icone, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texteFiche(
        bon.numero, rangee,
        QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(theme::hex(couleurs::texte)),
        QStringLiteral("numeroBon")));
    // The dates and the summary are present on each line; the driver and the plate join only when
    // filled in, so no empty part is left between the dots.
    QStringList parties{QStringLiteral("livraison ") + bon.dates, bons_livraison::resumeBonLivraison(t, bon)};
    if (!bon.livreur.isEmpty())
      parties << bon.livreur;
    if (!bon.immatriculation.isEmpty())
      parties << bon.immatriculation;
    textes->addWidget(texteFiche(parties.join(QStringLiteral(" · ")), rangee, styleSecondaire(13),
                                 QStringLiteral("ligneBon")));
    ligne->addLayout(textes, 1);
    auto bouton = [rangee, ligne](Icone i, const QString& infobulle, const QString& nom) {
      auto* b = new QToolButton(rangee);
      b->setObjectName(nom);
      definirRole(b, Role::icone);
      b->setIcon(qicone(i, QColor::fromRgba(couleurs::primaire), 22));
      b->setIconSize(QSize(22, 22));
      b->setFixedSize(40, 40);
      b->setToolTip(infobulle);
      // The button shows an icon without text, so the tooltip's words also serve screen readers.
      b->setAccessibleName(infobulle);
      b->setCursor(Qt::PointingHandCursor);
      ligne->addWidget(b, 0, Qt::AlignVCenter);
      return b;
    };
    if (editer) {
      QToolButton* modifier =
          bouton(Icone::Modifier, QStringLiteral("Modifier ") + bon.numero, QStringLiteral("modifierBon"));
      // The note is captured by value: the next `definir` replaces `travail_`, and a reference
      // into it would dangle.
      connect(modifier, &QToolButton::clicked, this, [garde, bon] {
        if (garde)
          static_cast<void>(garde->_editer(bon));
      });
    }
    // Printing does not depend on `editer`, so each row offers it.
    QToolButton* imprimer =
        bouton(Icone::Document, QStringLiteral("Imprimer ") + bon.numero, QStringLiteral("imprimerBon"));
    connect(imprimer, &QToolButton::clicked, this, [garde, bon] {
      if (garde)
        static_cast<void>(bons_livraison::imprimerBonLivraison(garde, bon));
    });
    colonne->addWidget(rangee);
  }
  if (t.par_point_de_vente && !t.bons_livraison.isEmpty()) {
    const QHash<qint64, QStringList> livres = bons_livraison::pointsDejaLivres(t);
    // Counts the job's points that no note covers: with five points and three of them on notes,
    // two remain. A point on several notes is counted once, since the map has one entry per point.
    qint64 restants = 0;
    for (const PointDeVente& p : t.points_de_vente)
      if (!livres.contains(p.id))
        ++restants;
    const QString texte = restants > 0
                              ? Format::pluriel(restants, QStringLiteral("point")) +
                                    QStringLiteral(" de vente sans bon de livraison.")
                              : QStringLiteral("Tous les points de vente sont sur un bon de livraison.");
    colonne->addWidget(texteFiche(texte, contenu_, styleSecondaire(13), QStringLiteral("resteALivrer")));
  }
  if (editer) {
    auto* nouveau = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                                    QStringLiteral("Nouveau bon de livraison"), contenu_);
    nouveau->setObjectName(QStringLiteral("nouveauBon"));
    nouveau->setCursor(Qt::PointingHandCursor);
    connect(nouveau, &QPushButton::clicked, this, [garde] {
      // No note given means a creation.
      if (garde)
        static_cast<void>(garde->_editer(std::nullopt));
    });
    colonne->addWidget(nouveau);
  }
}

QCoro::Task<void> SectionBonsLivraison::_editer(std::optional<BonLivraison> bon)
{
  QPointer<SectionBonsLivraison> garde(this);
  // Passes a copy, because a reload during the dialog may replace `travail_`.
  const Travail t = travail_;
  const bool enregistre = co_await bons_livraison::editerBonLivraison(this, t, std::move(bon));
  if (!garde || !enregistre || !recharger_)
    co_return;
  // The reload may destroy this section and `recharger_` with it; the local copy keeps the
  // callable alive until its task has finished.
  std::function<QCoro::Task<void>()> recharger = recharger_;
  co_await recharger();
}
