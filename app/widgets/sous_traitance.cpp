/*
 * Edits the subcontracting of one job element: which finishes go out, to which supplier and at
 * what cost before tax. A form keeps the user's choices in working fields apart from the element
 * it was given, and its body is rebuilt from those fields when a choice changes what must be
 * shown. On saving, a plain function compares the fields with the element and yields either an
 * error text or a map of the differences. That map goes to the server, the job is read again, and
 * the fresh job becomes the result of the dialog. Two flags set from the session before the first
 * build, full editing and access to costs, decide both what is shown and what may be sent.
 */
#include "widgets/sous_traitance.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

// The order here matters: the chips follow it, and so does the list of codes sent on saving. The
// list is built on the first call and lives until the program ends, so the reference stays valid.
const std::vector<std::pair<QString, QString>>& choixFinitions()
{
  static const std::vector<std::pair<QString, QString>> liste = {
      {QStringLiteral("oeillets"), QStringLiteral("Œillets")},
      {QStringLiteral("ourlet"), QStringLiteral("Ourlet / soudure")},
      {QStringLiteral("fourreaux"), QStringLiteral("Fourreaux")},
      {QStringLiteral("lamination"), QStringLiteral("Lamination")},
      {QStringLiteral("decoupe"), QStringLiteral("Découpe à la forme")},
      {QStringLiteral("echenillage"), QStringLiteral("Échenillage / transfert")},
      {QStringLiteral("contrecollage"), QStringLiteral("Contrecollage")},
      {QStringLiteral("assemblage"), QStringLiteral("Assemblage des lés")},
  };
  return liste;
}

// Lowercase labels for use inside a sentence, keyed by the same codes as choixFinitions. A code
// added there needs an entry here too, or libelleFinition shows the raw code.
const std::vector<std::pair<QString, QString>>& libellesFinitions()
{
  static const std::vector<std::pair<QString, QString>> liste = {
      {QStringLiteral("oeillets"), QStringLiteral("œillets")},
      {QStringLiteral("ourlet"), QStringLiteral("ourlet / soudure")},
      {QStringLiteral("fourreaux"), QStringLiteral("fourreaux")},
      {QStringLiteral("lamination"), QStringLiteral("lamination")},
      {QStringLiteral("decoupe"), QStringLiteral("découpe à la forme")},
      {QStringLiteral("echenillage"), QStringLiteral("échenillage")},
      {QStringLiteral("contrecollage"), QStringLiteral("contrecollage")},
      {QStringLiteral("assemblage"), QStringLiteral("assemblage des lés")},
  };
  return liste;
}

// Falls back to the code itself, so a finish unknown to this list still appears in the texts.
QString libelleFinition(const QString& code)
{
  for (const auto& [c, l] : libellesFinitions())
    if (c == code)
      return l;
  return code;
}

namespace sous_traitance {

// Gives, for a supplier named Atlas, a whole piece and the code "oeillets": "Atlas · pièce entière
// + œillets". Without a supplier name, a prompt to choose one takes its place.
QString detailSousTraitance(const ElementTravail& e)
{
  QStringList parties;
  if (e.sous_traitee)
    parties << QStringLiteral("pièce entière");
  for (const QString& code : e.finitions_sous_traitees)
    parties << libelleFinition(code).toLower();
  const QString qui = e.sous_traitant_nom.isEmpty() ? QStringLiteral("sous-traitant à choisir") : e.sous_traitant_nom;
  return qui + QStringLiteral(" · ") + parties.join(QStringLiteral(" + "));
}

// Decides between the full form and the one limited to a summary and the cost. It is false while
// the job's elements can still be modified or when no user is known; otherwise one of the two
// permissions is enough.
bool complet(const std::optional<Moi>& moi, const Travail& travail)
{
  if (travail.elementsModifiables() || !moi)
    return false;
  return moi->peut(QStringLiteral("creer_demande")) || moi->peut(QStringLiteral("preparer_brief"));
}

// Compares the input with the element and writes just the differences. No value means the input
// was refused and the reason is in erreur, which may be null; an empty map means there is nothing
// to save. On success erreur is cleared.
std::optional<json::Ecrit> changements(const ElementTravail& e, const Saisie& s, bool complet, bool couts, QString* erreur)
{
  // Judged on the finishes as entered, not as stored: taking the last one back from an element
  // that is not wholly subcontracted makes this false. With full editing, neither the supplier nor
  // the cost is then sent, just the emptied list.
  const bool sousTraite = e.sous_traitee || !s.finitions.isEmpty();
  const bool coutModifiable = couts && (!complet || sousTraite);
  const QString texte = s.montant.trimmed();
  const std::optional<double> lu = texte.isEmpty() ? std::nullopt : Format::lire(texte);
  // Kept apart from a failed reading: an empty field is a valid way to remove the cost, while text
  // that gives no number is refused.
  const bool vide = texte.isEmpty();
  const double montant = lu.value_or(0.0);
  if (coutModifiable && !vide && (!lu || montant < 0)) {
    if (erreur)
      *erreur = QStringLiteral("Montant HT illisible.");
    return std::nullopt;
  }
  json::Ecrit carte = json::Ecrit::objet();
  if (complet) {
    if (sousTraite && !s.sousTraitant) {
      if (erreur)
        *erreur = QStringLiteral("Choisissez le sous-traitant.");
      return std::nullopt;
    }
    // Clicking adds codes in any order, so the list is put back in the order of choixFinitions
    // before it is sent.
    QStringList ordonnees;
    for (const auto& [code, libelle] : choixFinitions())
      if (s.finitions.contains(code))
        ordonnees << code;
    // Compared as sets, so a different order alone does not count as a change.
    const QSet<QString> avant(e.finitions_sous_traitees.begin(), e.finitions_sous_traitees.end());
    const QSet<QString> apres(ordonnees.begin(), ordonnees.end());
    if (avant != apres) {
      json::Ecrit liste = json::Ecrit::liste();
      for (const QString& c : ordonnees)
        liste.ajouter(c);
      carte.inserer(QStringLiteral("finitions_sous_traitees"), liste);
    }
    if (sousTraite && s.sousTraitant != e.sous_traitant)
      carte.inserer(QStringLiteral("sous_traitant"), static_cast<long long>(*s.sousTraitant));
  }
  // With 12.5 stored, an entry read as 12.5 sends nothing and 20 sends the text "20.000". Emptying
  // the field sends null, but only if a cost was stored. An entry of 0 where none was stored is a
  // change and sends "0.000".
  const bool avait = e.cout_sous_traitance_ht.has_value();
  const bool change = vide ? avait : (!avait || e.cout_sous_traitance_ht.value_or(0.0) != montant);
  if (coutModifiable && change) {
    if (!vide)
      carte.inserer(QStringLiteral("cout_sous_traitance_ht"), QString::number(montant, 'f', 3));
    else
      carte.inserer(QStringLiteral("cout_sous_traitance_ht"), nullptr);
  }
  if (erreur)
    erreur->clear();
  return carte;
}

} // namespace sous_traitance

// --- the form ---

FormulaireSousTraitance::FormulaireSousTraitance(Travail travail, ElementTravail element, std::function<void()> recharger,
                                                 QWidget* parent)
    : QWidget(parent), travail_(std::move(travail)), element_(std::move(element)), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("FormulaireSousTraitance"));
  if (Session* session = services().session)
    moi_ = session->moi();
  complet_ = sous_traitance::complet(moi_, travail_);
  couts_ = moi_ && moi_->peut(QStringLiteral("voir_couts"));
  // These are working copies; element_ keeps the values as received, which changements needs as
  // its point of comparison.
  finitions_ = element_.finitions_sous_traitees;
  sousTraitant_ = element_.sous_traitant;
  montant_ = Format::saisie(element_.cout_sous_traitance_ht);
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  formulaire_ = new Formulaire(QStringLiteral("sous-traitance"), {}, this);
  c->addWidget(formulaire_);
  // The changing fields sit in a widget of their own, so _construire can empty it without touching
  // the rest of the Formulaire.
  corps_ = new QWidget(formulaire_);
  corps_->setObjectName(QStringLiteral("corpsSousTraitance"));
  new QVBoxLayout(corps_);
  corps_->layout()->setContentsMargins(0, 0, 0, 0);
  formulaire_->ajouterChamp(corps_);
  connect(formulaire_, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
  // The form is shown at once without suppliers; when they arrive, _chargerFournisseurs builds the
  // body a second time.
  _construire();
  if (complet_)
    static_cast<void>(_chargerFournisseurs());
}

QCoro::Task<void> FormulaireSousTraitance::_chargerFournisseurs()
{
  // The form may be destroyed while the request is under way, so no member may be touched after
  // the wait until this pointer is checked.
  QPointer<FormulaireSousTraitance> garde(this);
  QList<Fournisseur> liste;
  try {
    liste = co_await services().tenzal->fournisseurs();
  } catch (...) {
    // A failed load counts as an empty list, which ends the loading hint and leaves the current
    // supplier selectable.
    liste.clear();
  }
  if (!garde)
    co_return;
  fournisseurs_ = liste;
  _construire();
}

void FormulaireSousTraitance::basculer(const QString& code)
{
  if (finitions_.contains(code))
    finitions_.removeAll(code);
  else
    finitions_ << code;
  // Rebuilds because the supplier and cost fields appear or vanish with the first or last finish.
  _construire();
}

void FormulaireSousTraitance::choisirSousTraitant(std::optional<qint64> id)
{
  sousTraitant_ = id;
}

void FormulaireSousTraitance::_construire()
{
  auto* c = static_cast<QVBoxLayout*>(corps_->layout());
  // takeAt hands over the layout item, which must be deleted here. The widget is deleted later
  // because the rebuild can come from the click of one of these very chips; it is hidden at once
  // so that old and new fields are not seen together.
  while (QLayoutItem* it = c->takeAt(0)) {
    if (QWidget* w = it->widget())
      w->deleteLater(), w->hide();
    delete it;
  }
  c->setSpacing(10);
  c->addWidget(texteFiche(element_.designation, corps_, QStringLiteral("font-size: 16px; font-weight: 500;"),
                          QStringLiteral("designation")));
  if (complet_) {
    if (element_.sous_traitee)
      c->addWidget(texteFiche(QStringLiteral("Pièce entière faite chez le sous-traitant."), corps_, styleSecondaire(13),
                              QStringLiteral("pieceEntiere")));
    c->addWidget(texteFiche(QStringLiteral("Finitions faites chez le sous-traitant"), corps_, {}, QStringLiteral("libelleFinitions")));
    auto* puces = new QWidget(corps_);
    puces->setObjectName(QStringLiteral("finitions"));
    auto* flux = new DispositionFlux(puces, 6, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    for (const auto& [code, libelle] : choixFinitions()) {
      auto* b = new QPushButton(libelle, puces);
      b->setObjectName(QStringLiteral("finition_") + code);
      b->setCheckable(true);
      b->setChecked(finitions_.contains(code));
      definirRole(b, Role::puce);
      b->setProperty("choisi", finitions_.contains(code));
      b->setCursor(Qt::PointingHandCursor);
      const QString cc = code;
      connect(b, &QPushButton::clicked, this, [this, cc] { basculer(cc); });
      flux->addWidget(b);
    }
    c->addWidget(puces);
    c->addWidget(texteFiche(QStringLiteral("Une finition que l’élément n’avait pas s’y ajoute ; rendue à l’atelier, elle reste "
                                           "une finition de l’élément."),
                            corps_, styleSecondaire(13), QStringLiteral("noteFinitions")));
    if (_estSousTraite()) {
      auto* choix = new ChampChoix(QStringLiteral("Sous-traitant"), true, corps_);
      choix->setObjectName(QStringLiteral("sousTraitant"));
      choix->definirAide(fournisseurs_ ? QStringLiteral("Parmi les fournisseurs") : QStringLiteral("Chargement des fournisseurs…"));
      ChampChoix::Entrees entrees{{QVariant(), QStringLiteral("— à choisir —")}};
      // While the list is loading, or if it lacks the chosen supplier, that supplier gets an entry
      // of its own under the element's stored name. Otherwise the selection below would match no
      // entry.
      bool connu = false;
      if (fournisseurs_)
        for (const Fournisseur& f : *fournisseurs_)
          connu = connu || (sousTraitant_ && f.id == *sousTraitant_);
      if (sousTraitant_ && !connu)
        entrees.emplace_back(QVariant::fromValue(*sousTraitant_), element_.sous_traitant_nom);
      if (fournisseurs_)
        for (const Fournisseur& f : *fournisseurs_)
          entrees.emplace_back(QVariant::fromValue(f.id), f.nom);
      choix->definirEntrees(entrees, sousTraitant_ ? QVariant::fromValue(*sousTraitant_) : QVariant());
      connect(choix, &ChampChoix::choisi, this, [this](const QVariant& v) {
        choisirSousTraitant(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
      });
      c->addWidget(choix);
      if (moi_ && moi_->peut(QStringLiteral("gerer_stock"))) {
        auto* nouveau = boutonTexte(QStringLiteral("Nouveau sous-traitant"), Icone::Plus, QStringLiteral("nouveauSousTraitant"), corps_);
        connect(nouveau, &QPushButton::clicked, this, [this] { static_cast<void>(_nouveauSousTraitant()); });
        c->addWidget(nouveau, 0, Qt::AlignLeft);
      }
    }
  } else {
    c->addWidget(texteFiche(sous_traitance::detailSousTraitance(element_), corps_, styleSecondaire(13), QStringLiteral("resume")));
  }
  // The same condition as coutModifiable in changements, so the field is shown exactly when its
  // value can be sent.
  if (couts_ && (!complet_ || _estSousTraite())) {
    auto* champ = new ChampNombre(QStringLiteral("Coût HT de la sous-traitance"), {.suffixe = QStringLiteral("DT")}, corps_);
    champ->setObjectName(QStringLiteral("coutSousTraitance"));
    champ->definirTexte(montant_);
    // The text is stored at each change, so an amount already typed survives a rebuild of the
    // body.
    connect(champ, &ChampNombre::change, this, [this](const QString& t) { montant_ = t; });
    c->addWidget(champ);
  }
}

// Asks for a name in a second form, creates the supplier, then selects it in this one. A dismissed
// form or a blank name creates nothing.
QCoro::Task<void> FormulaireSousTraitance::_nouveauSousTraitant()
{
  QPointer<FormulaireSousTraitance> garde(this);
  std::function<QWidget*(QWidget*)> construire = [](QWidget* parent) -> QWidget* {
    auto* f = new Formulaire(QStringLiteral("Nouveau sous-traitant"), {.libelleSoumission = QStringLiteral("Créer")}, parent);
    auto* nom = new ChampTexte(decorationChamp(QStringLiteral("Nom du sous-traitant"), {.aide = QStringLiteral("Ajouté aux fournisseurs")}), f);
    nom->setObjectName(QStringLiteral("nomSousTraitant"));
    mettreMajuscules(nom, Majuscules::mots);
    f->ajouterChamp(nom);
    QObject::connect(f, &Formulaire::soumettre, f, [f, nom] { fermerFormulaire(f, nom->texte().trimmed()); });
    return f;
  };
  const std::optional<QString> nom = co_await afficherFormulaire<QString>(this, construire, true);
  if (!garde || !nom || nom->isEmpty())
    co_return;
  try {
    json::Ecrit carte = json::Ecrit::objet();
    carte.inserer(QStringLiteral("nom"), *nom);
    const Fournisseur f = co_await services().tenzal->enregistrerFournisseur(std::nullopt, carte);
    if (!garde)
      co_return;
    // The list may not have loaded yet, in which case it starts with just the new supplier.
    // Sorting ignores case.
    QList<Fournisseur> liste = fournisseurs_.value_or(QList<Fournisseur>{});
    liste << f;
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Fournisseur& a, const Fournisseur& b) { return a.nom.toLower() < b.nom.toLower(); });
    fournisseurs_ = liste;
    sousTraitant_ = f.id;
    _construire();
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
}

// Saves in two steps, the change and then the reading of the job, whose failures are handled
// differently: the first leaves the form open with its input, the second closes it.
QCoro::Task<void> FormulaireSousTraitance::_enregistrer()
{
  // Stops a second submission while the first request is still running.
  if (formulaire_->occupe())
    co_return;
  QString erreur;
  const std::optional<json::Ecrit> carte =
      sous_traitance::changements(element_, {finitions_, sousTraitant_, montant_}, complet_, couts_, &erreur);
  if (!carte) {
    afficherMessage(this, erreur, true);
    co_return;
  }
  if (carte->cles().empty()) {
    fermerFormulaire(this);
    co_return;
  }
  const bool coutSeul = carte->cles().size() == 1 && carte->cles().front() == u"cout_sous_traitance_ht";
  const QString succes = coutSeul ? QStringLiteral("Coût de sous-traitance enregistré.") : QStringLiteral("Sous-traitance enregistrée.");
  QPointer<FormulaireSousTraitance> garde(this);
  formulaire_->definirOccupe(true);
  try {
    co_await services().tenzal->sousTraitance(element_.id, *carte);
  } catch (...) {
    if (garde) {
      formulaire_->definirOccupe(false);
      afficherErreur(this, std::current_exception());
    }
    co_return;
  }
  // Saved: a failed reload is told as such, never as a failed save.
  std::optional<Travail> recharge;
  // Held so that its text can still be shown once the form has been closed.
  std::exception_ptr echec;
  try {
    recharge = co_await services().tenzal->travail(travail_.id);
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  if (recharge) {
    afficherMessage(this, succes);
    fermerFormulaire(this, *recharge);
    co_return;
  }
  // The host and the callback are taken before closing, since the form and its members must not be
  // relied on afterwards.
  QWidget* hote = hoteCouches(this);
  std::function<void()> recharger = recharger_;
  fermerFormulaire(this);
  afficherMessage(hote, succes + QStringLiteral(" ") + texteErreur(echec), true);
  if (recharger)
    recharger();
}

namespace sous_traitance {

// Answers the job as read again after saving. There is no value when nothing was changed or when
// the reading failed; in that last case recharger is called instead, if given.
QCoro::Task<std::optional<Travail>> modifierSousTraitance(QWidget* contexte, Travail travail, ElementTravail element,
                                                          std::function<void()> recharger)
{
  std::function<QWidget*(QWidget*)> construire = [travail, element, recharger](QWidget* parent) -> QWidget* {
    return new FormulaireSousTraitance(travail, element, recharger, parent);
  };
  co_return co_await afficherFormulaire<Travail>(contexte, construire);
}

} // namespace sous_traitance
