/*
 * Builds one input row per plate material of a job and books the typed amounts in stock, one
 * request per row. The rows in lignes_ are made once, in the constructor, from totaux. Their
 * enregistree flag then steers the rest: _enregistrer skips booked rows, _verifier finds booked
 * ones in the stock journal, and _marquer sets the flag and locks the row. When the outcome of a
 * request is in doubt, aVerifier_ sends the next save through _verifier first. The coroutines can
 * outlive the widget, so after an await its members are touched only once garde has been tested.
 */
#include "ecrans/travaux/plaques.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The first element with a given plate id opens an entry and later ones add to it: 0.5 of A, 1 of
// B and 0.75 of A give A 1.25, then B 1. Elements without a plate are skipped. A missing estimate
// counts as 0 but still opens the entry, so the plate gets its row.
std::vector<std::pair<ArticleCourt, double>> SectionPlaques::totaux(const Travail& travail)
{
  std::vector<std::pair<ArticleCourt, double>> r;
  for (const ElementTravail& e : travail.elements) {
    if (!e.plaque_detail)
      continue;
    const double estime = e.plaques_estimees.value_or(0);
    auto it =
        std::find_if(r.begin(), r.end(), [&](const auto& p) { return p.first.id == e.plaque_detail->id; });
    if (it == r.end())
      r.emplace_back(*e.plaque_detail, estime);
    else
      it->second += estime;
  }
  return r;
}

// Scales to hundredths, adds a half and takes the floor: 0.375 becomes 37.5, then 38, then 0.38. A
// negative half also goes up, so -0.375 gives -0.37.
double SectionPlaques::arrondi(double valeur)
{
  return std::floor(valeur * 100 + 0.5) / 100;
}

SectionPlaques::SectionPlaques(const Travail& travail, std::function<QCoro::Task<void>()> recharger,
                               QWidget* parent)
    : QWidget(parent), travail_(travail), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("sectionPlaques"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  auto* section = new Section(QStringLiteral("plaques utilisées"), this, 10);
  c->addWidget(section);
  section->ajouter(texteFiche(
      QStringLiteral("Indiquez les plaques réellement utilisées, en fraction de plaque quand le reste "
                     "retourne au stock (0,5 pour une demi-plaque ; un reste de moins de 30 cm ne se "
                     "garde pas)."),
      section, styleSecondaire(14), QStringLiteral("explicationPlaques")));
  for (const auto& [plaque, total] : totaux(travail)) {
    auto* rangee = new QWidget(section);
    rangee->setObjectName(QStringLiteral("plaque_%1").arg(plaque.id));
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    ligne->addWidget(
        texteFiche(plaque.designation, rangee,
                   QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::texte)),
                   QStringLiteral("designationPlaque")),
        1);
    auto* coche = new QLabel(rangee);
    coche->setObjectName(QStringLiteral("plaqueEnregistree"));
    coche->setPixmap(
        pixmapIcone(Icone::Validation, QColor::fromRgba(couleurs::succes), 22, devicePixelRatioF()));
    coche->setToolTip(QStringLiteral("Enregistrée"));
    coche->hide();
    ligne->addWidget(coche);
    auto* champ = new ChampTexte(decorationChamp({}, {.suffixe = QStringLiteral("pl.")}), rangee);
    champ->setObjectName(QStringLiteral("quantitePlaque"));
    champ->setFixedWidth(96);
    champ->ligne()->setAlignment(Qt::AlignCenter);
    champ->ligne()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ->ligne()->setAccessibleName(plaque.designation);
    champ->definirTexte(Format::saisie(arrondi(total)));
    ligne->addWidget(champ);
    section->ajouter(rangee);
    // _enregistrer and _marquer name a row by its position in lignes_, so the order must not
    // change while a batch is running.
    lignes_.push_back(Ligne{plaque, champ, coche, false});
  }
  bouton_ = new QPushButton(QStringLiteral("Enregistrer les plaques"), section);
  bouton_->setObjectName(QStringLiteral("enregistrerPlaques"));
  definirRole(bouton_, Role::plein);
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QPushButton::clicked, this, [this] { static_cast<void>(_enregistrer()); });
  section->ajouter(bouton_);
}

// The rows are not rebuilt from the new job; only the id used by the next save or check can
// change.
void SectionPlaques::definir(const Travail& travail)
{
  travail_ = travail;
}

void SectionPlaques::_occuper(bool occupe)
{
  occupe_ = occupe;
  marquerOccupation(this, occupe); // the job page stays until the plates are booked
  bouton_->setEnabled(!occupe);
}

void SectionPlaques::_marquer(std::size_t index)
{
  Ligne& l = lignes_[index];
  l.enregistree = true;
  l.champ->definirActif(false);
  l.coche->show();
}

// Chooses between the two ways out of a failed request: false lets the user save again at once,
// true makes _enregistrer go through _verifier first.
bool SectionPlaques::peutEtreArrive(std::exception_ptr echec)
{
  return ClientApi::peutEtreArrive(echec);
}

QCoro::Task<bool> SectionPlaques::_verifier()
{
  QPointer<SectionPlaques> garde(this);
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return false;
  // Copied to the coroutine, like recharger below, because the reload may delete this section and
  // its members.
  const qint64 travail = travail_.id;
  // The job as the server now has it: a reload that drops the blocking reason removes the section.
  std::function<QCoro::Task<void>()> recharger = recharger_;
  if (recharger)
    co_await recharger();
  // The value has no meaning once the section is gone: _enregistrer tests its own garde before it
  // reads the result.
  if (!garde)
    co_return true;
  for (std::size_t i = 0; i < lignes_.size(); ++i) {
    if (lignes_[i].enregistree)
      continue;
    const qint64 article = lignes_[i].plaque.id;
    PageMouvements page;
    try {
      page = co_await tenzal->mouvements(article, 1, QStringLiteral("sortie"));
    } catch (...) {
      if (garde)
        afficherErreur(this, std::current_exception());
      // aVerifier_ is left set, so the next save checks again before sending; rows already marked
      // stay marked.
      co_return false;
    }
    if (!garde)
      co_return true;
    for (const MouvementStock& m : page.mouvements) {
      // The note is the same constant that _enregistrer sends, which tells these bookings from
      // other withdrawals of the same plate for the same job.
      if (m.travail && m.travail->id == travail && m.article.id == article && m.note == noteConsommation) {
        _marquer(i);
        break;
      }
    }
  }
  // Cleared only after every row left has been looked up.
  aVerifier_ = false;
  co_return true;
}

QCoro::Task<void> SectionPlaques::_enregistrer()
{
  if (occupe_)
    co_return;
  QPointer<SectionPlaques> garde(this);
  if (aVerifier_) {
    _occuper(true);
    const bool verifie = co_await _verifier();
    if (!garde)
      co_return;
    // Released so that the input check below can stop with the section usable. Nothing is awaited
    // before it is taken again for the batch.
    _occuper(false);
    if (!verifie)
      co_return;
  }
  // Every line still to book is checked before the first request.
  struct Envoi {
    std::size_t index;
    qint64 article;
    QString quantite;
  };
  std::vector<Envoi> envois;
  for (std::size_t i = 0; i < lignes_.size(); ++i) {
    const Ligne& l = lignes_[i];
    if (l.enregistree)
      continue;
    // A row whose estimate was 0 is refused as it stands, so its amount has to be typed.
    const std::optional<double> q = Format::lire(l.champ->texte());
    if (!q || *q <= 0) {
      afficherMessage(this, QStringLiteral("Indiquez le nombre de plaques de %1.").arg(l.plaque.designation),
                      true);
      signalerChamp(l.champ);
      co_return;
    }
    envois.push_back(Envoi{i, l.plaque.id, envoi::decimales(*q, 2)});
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  // Found while the section still exists: it carries the final message if the section is deleted
  // during the batch.
  QPointer<QWidget> page(routeDe(this) ? static_cast<QWidget*>(routeDe(this)) : window());
  std::function<QCoro::Task<void>()> recharger = recharger_;
  const QString chemin = QStringLiteral("travaux/%1/consommations/").arg(travail_.id);
  _occuper(true);
  // Lines are sent one after the other; a line booked is marked at once, so that saving again
  // after a failure sends only the others. The batch goes on if the section closes meanwhile.
  for (const Envoi& e : envois) {
    json::Ecrit corps = json::Ecrit::objet();
    corps.inserer(QStringLiteral("article"), static_cast<long long>(e.article));
    corps.inserer(QStringLiteral("quantite"), e.quantite);
    corps.inserer(QStringLiteral("note"), noteConsommation);
    // The failure is kept and handled after the try block because C++ forbids co_await inside a
    // catch handler, and the check needs one.
    std::exception_ptr echec;
    try {
      co_await tenzal->api.post(chemin, std::move(corps));
    } catch (...) {
      echec = std::current_exception();
    }
    if (echec) {
      if (!garde)
        co_return;
      if (!peutEtreArrive(echec)) {
        afficherErreur(this, echec);
        _occuper(false);
        co_return;
      }
      // The line may be booked: the server is asked before the user can save again.
      aVerifier_ = true;
      const bool verifie = co_await _verifier();
      if (!garde) {
        // The reload removed the section: the server holds every plate.
        if (page)
          afficherMessage(page, QStringLiteral("Plaques enregistrées et sorties du stock"));
        co_return;
      }
      if (verifie) {
        // With three rows, the first booked and the second in doubt, the check may mark the
        // second. The third is still unsent, so the error is shown and the next save sends the
        // third alone.
        const bool toutes =
            std::all_of(lignes_.begin(), lignes_.end(), [](const Ligne& l) { return l.enregistree; });
        if (toutes)
          afficherMessage(this, QStringLiteral("Plaques enregistrées et sorties du stock"));
        else
          afficherErreur(this, echec);
      }
      _occuper(false);
      co_return;
    }
    if (garde)
      _marquer(e.index);
  }
  // Every line is booked: the plates are announced whatever the reload gives (it shows its own
  // failure first).
  if (recharger)
    co_await recharger();
  QWidget* contexte = garde ? static_cast<QWidget*>(garde.data()) : page.data();
  if (contexte)
    afficherMessage(contexte, QStringLiteral("Plaques enregistrées et sorties du stock"));
  if (garde)
    _occuper(false);
}
