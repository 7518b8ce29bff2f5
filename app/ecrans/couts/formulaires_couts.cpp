/*
 * Two forms, one for time spent on a job and one for an extra fee, each serving both to add and to
 * correct. The optional record given to the constructor decides which: with one, the fields are
 * pre-filled, a delete button appears and the request goes by the record's id; without one, it
 * goes by the job's id. Saving checks the fields, packs the server call into an Action and hands
 * it to _executer, as deleting does. _executer runs the call while the form is marked busy, then
 * closes the form with the job returned. The busy state also makes saving and deleting return at
 * once.
 */
#include "ecrans/couts/formulaires_couts.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "ecrans/banques.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/choix.h"
#include "widgets/communs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr int longueurNote = 200;

// The entry's text as it is pre-filled: the stored number, never rounded.
QString texteSaisi(std::optional<double> valeur)
{
  return valeur ? Format::saisie(valeur) : QString();
}

} // namespace

// Pairs of code and label. The codes are what the step buttons report, what etapeProbable returns
// and what is sent to the server, so the three must agree. The table is built on the first call
// and lives until exit, which keeps the returned reference valid.
const std::vector<std::pair<QString, QString>>& etapesTemps()
{
  static const std::vector<std::pair<QString, QString>> table{
      {QStringLiteral("infographie"), QStringLiteral("Infographie")},
      {QStringLiteral("impression"), QStringLiteral("Impression")},
      {QStringLiteral("finition"), QStringLiteral("Finition")},
      {QStringLiteral("pose"), QStringLiteral("Pose ou livraison")},
      {QStringLiteral("autre"), QStringLiteral("Autre")},
  };
  return table;
}

// Looks the status up group by group: "bat_client" gives "infographie", while "bat_production"
// gives "impression" despite the shared prefix. A status outside the groups, an empty one
// included, falls through to "autre".
QString etapeProbable(const QString& statut)
{
  static const QStringList infographie{QStringLiteral("bat_a_preparer"), QStringLiteral("bat_client"),
                                       QStringLiteral("brief"), QStringLiteral("brief_a_approuver")};
  static const QStringList impression{QStringLiteral("bat_production"), QStringLiteral("pret_impression"),
                                      QStringLiteral("impression")};
  if (infographie.contains(statut))
    return QStringLiteral("infographie");
  if (impression.contains(statut))
    return QStringLiteral("impression");
  if (statut == u"finition")
    return QStringLiteral("finition");
  if (statut == u"livraison_pose" || statut == u"pose_en_cours")
    return QStringLiteral("pose");
  return QStringLiteral("autre");
}

std::optional<qint64> minutesSaisies(const QString& texte)
{
  const std::optional<double> heures = Format::lire(texte);
  // Written as !(x > 0) rather than x <= 0 so that a NaN is refused too.
  if (!heures || !(*heures > 0))
    return std::nullopt;
  // 1.5 h gives 90 minutes; 0.01 h is 0.6 and becomes 1; 0.008 h is 0.48, becomes 0 and is refused
  // below.
  const double minutes = std::round(*heures * 60); // std::round: halves away from zero
  // Whole minutes the server keeps as an integer; anything that rounds to 0 is no duration.
  if (minutes < 1 || minutes > static_cast<double>(std::numeric_limits<qint32>::max()))
    return std::nullopt;
  // The range check must come before this cast: converting a double that does not fit the integer
  // type is undefined behaviour.
  return static_cast<qint64>(minutes);
}

// --- time entry ---

_FormulaireTemps::_FormulaireTemps(Travail travail, std::optional<TempsPasse> temps, QWidget* parent)
    : QWidget(parent), travail_(std::move(travail)), temps_(std::move(temps))
{
  setObjectName(QStringLiteral("FormulaireTemps"));
  // A stored entry keeps its own step; only a new one gets the step guessed from the job's status.
  etape_ = temps_ ? temps_->etape : etapeProbable(travail_.statut);
  // Without a person on the entry, personne_ stays empty and _enregistrer refuses to save until
  // one is chosen.
  if (temps_ && temps_->personne_detail)
    personne_ = temps_->personne_detail->id;

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  QString sousTitre;
  if (temps_ && temps_->source)
    sousTitre = QStringLiteral("Mesuré automatiquement (") + temps_->note +
                QStringLiteral(") : corrigez-le si besoin (pauses…).");
  formulaire_ = new Formulaire(temps_ ? QStringLiteral("corriger le temps") : QStringLiteral("temps passé"),
                               {.sousTitre = sousTitre, .legende = true}, this);
  colonne->addWidget(formulaire_);

  auto* blocEtape = new QWidget(formulaire_);
  auto* dansEtape = new QVBoxLayout(blocEtape);
  dansEtape->setContentsMargins(0, 0, 0, 0);
  dansEtape->setSpacing(6);
  dansEtape->addWidget(new LibelleObligatoire(QStringLiteral("Étape"), blocEtape));
  // A click only reports its code; _choisirEtape stores it and sets the buttons, so both change
  // together or, while busy, not at all.
  etapes_ = new BoutonsChoix<QString>(
      etapesTemps(), {etape_}, [this](const QString& code) { _choisirEtape(code); }, true, blocEtape);
  etapes_->setObjectName(QStringLiteral("etapes"));
  dansEtape->addWidget(etapes_);
  formulaire_->ajouterChamp(blocEtape);

  personnes_ = new ChampChoix(QStringLiteral("Personne"), true, formulaire_);
  personnes_->setObjectName(QStringLiteral("personne"));
  personnes_->definirAide(QStringLiteral("Son coût horaire dépend de son rôle."));
  connect(personnes_, &ChampChoix::choisi, this, [this](const QVariant& v) { personne_ = idDe(v); });
  formulaire_->ajouterChamp(personnes_);
  // The team is not loaded yet, so this first call sets an empty list; _chargerEquipe calls it
  // again once the people are known.
  _actualiserPersonnes();

  duree_ = new ChampNombre(QStringLiteral("Durée"),
                           {.suffixe = QStringLiteral("h"), .obligatoire = true, .aide = QStringLiteral("Ex. : 1,5 pour 1 h 30")},
                           formulaire_);
  duree_->setObjectName(QStringLiteral("duree"));
  if (temps_) {
    // Kept as a member so that _enregistrer can tell an untouched duration from a retyped one. The
    // field must receive exactly this text for that comparison to hold.
    dureeInitiale_ = Format::nombre(static_cast<double>(temps_->minutes) / 60.0);
    dureeInitiale_ = Format::sansBlancs(dureeInitiale_);
    duree_->definirTexte(dureeInitiale_);
  }
  connect(duree_, &ChampNombre::change, this, [this] { _aideDuree(); });
  formulaire_->ajouterChamp(duree_);
  // The pre-filled text was set before the signal was connected, so the hint is brought up to date
  // by hand.
  _aideDuree();

  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note"), {.aide = QStringLiteral("0/200")}), formulaire_);
  note_->setObjectName(QStringLiteral("note"));
  note_->ligne()->setMaxLength(longueurNote);
  if (temps_)
    note_->definirTexte(temps_->note);
  // Counts with QString::size(), in UTF-16 units, the same measure as the field's maximum length.
  // It is run once below because the stored note is set before the connection.
  const auto compter = [this] {
    if (note_->aide())
      note_->aide()->setText(QStringLiteral("%1/%2").arg(note_->texte().size()).arg(longueurNote));
  };
  connect(note_, &ChampTexte::texteModifie, this, compter);
  formulaire_->ajouterChamp(note_);
  compter();

  if (temps_) {
    supprimer_ = boutonTexte(QStringLiteral("Supprimer ce temps"), Icone::Corbeille, QStringLiteral("supprimerTemps"),
                             formulaire_, couleurs::erreur);
    connect(supprimer_, &QPushButton::clicked, this, &_FormulaireTemps::_supprimer);
    formulaire_->ajouterAction(supprimer_);
  }
  connect(formulaire_, &Formulaire::soumettre, this, &_FormulaireTemps::_enregistrer);
  // Started last: a QCoro task runs at once up to its first suspension and goes on when the
  // returned object is dropped, so the fields it fills must already exist.
  static_cast<void>(_chargerEquipe());
}

QCoro::Task<> _FormulaireTemps::_chargerEquipe()
{
  // The form can be closed while the request is pending. After the co_await, members may be
  // touched only once this pointer is found non-null; the catch branch touches none.
  QPointer<_FormulaireTemps> garde(this);
  QList<Personne> equipe;
  try {
    equipe = co_await services().tenzal->equipe();
  } catch (...) {
    co_return; // the list stays empty
  }
  if (!garde)
    co_return;
  equipe_ = std::move(equipe);
  _actualiserPersonnes();
}

// Rebuilds the choices from equipe_ and selects personne_ only if that person is among them;
// otherwise the field shows no selection.
void _FormulaireTemps::_actualiserPersonnes()
{
  ChampChoix::Entrees entrees;
  bool connue = false;
  for (const Personne& p : equipe_) {
    entrees.emplace_back(valeurId(p.id), p.nom);
    connue = connue || (personne_ && *personne_ == p.id);
  }
  personnes_->definirEntrees(entrees, connue ? valeurId(personne_) : QVariant());
}

// Parses with the same function as _enregistrer, so the hint shows the minutes that a newly typed
// text would be saved as. Text that gives no duration brings the example back.
void _FormulaireTemps::_aideDuree()
{
  const std::optional<qint64> minutes = minutesSaisies(duree_->texte());
  const QString aide = minutes ? QStringLiteral("Soit ") + Format::minutes(*minutes)
                               : QStringLiteral("Ex. : 1,5 pour 1 h 30");
  if (duree_->aide())
    duree_->aide()->setText(aide);
}

void _FormulaireTemps::_choisirEtape(const QString& code)
{
  if (formulaire_->occupe())
    return;
  etape_ = code;
  etapes_->definirChoisis({code});
}

void _FormulaireTemps::_definirOccupe(bool occupe)
{
  formulaire_->definirOccupe(occupe);
  // Null for a new entry, which has nothing to delete.
  if (supprimer_)
    supprimer_->setEnabled(!occupe);
}

void _FormulaireTemps::_enregistrer()
{
  if (formulaire_->occupe())
    return;
  if (!personne_) {
    afficherMessage(this, QStringLiteral("Choisissez la personne."), true);
    return;
  }
  std::optional<qint64> minutes = minutesSaisies(duree_->texte());
  if (!minutes) {
    afficherMessage(this, QStringLiteral("Indiquez la durée en heures (ex. 1,5 pour 1 h 30)."), true);
    return;
  }
  // 100 minutes is 1.666… hours, which no finite decimal text holds exactly. If the text is
  // unchanged, the stored count is sent back, so correcting only the note or the step cannot shift
  // the duration.
  if (temps_ && duree_->texte() == dureeInitiale_)
    minutes = temps_->minutes; // the stored minutes, not their rounded hours
  // All four fields are sent, for a correction as well as for a new entry, not just those that
  // changed.
  json::Ecrit corps = json::Ecrit::objet({{"etape", etape_},
                                          {"personne", *personne_},
                                          {"minutes", *minutes},
                                          {"note", note_->texte().trimmed()}});
  Tenzal* tenzal = services().tenzal;
  Action action;
  // The lambdas hold the service pointer and copies of the id and body, not the form, so the
  // request itself reads nothing from the widgets.
  if (temps_)
    action = [tenzal, id = temps_->id, corps] { return tenzal->modifierTemps(id, corps); };
  else
    action = [tenzal, id = travail_.id, corps] { return tenzal->ajouterTemps(id, corps); };
  static_cast<void>(_executer(std::move(action), QStringLiteral("Temps enregistré.")));
}

void _FormulaireTemps::_supprimer()
{
  if (!temps_ || formulaire_->occupe())
    return;
  Tenzal* tenzal = services().tenzal;
  Action action = [tenzal, id = temps_->id] { return tenzal->supprimerTemps(id); };
  static_cast<void>(_executer(std::move(action), QStringLiteral("Temps supprimé.")));
}

// Both parameters are taken by value because the coroutine outlives the caller's statement;
// references would dangle after the first suspension. On success the message comes before the
// closing, as both calls need this form.
QCoro::Task<> _FormulaireTemps::_executer(Action action, QString succes)
{
  std::function<void(bool)> occupe = [this](bool oui) { _definirOccupe(oui); };
  std::function<void(const Travail&)> fin = [this, succes](const Travail& t) {
    afficherMessage(this, succes);
    fermerFormulaire(this, t);
  };
  co_await banques::executerRequete<Travail>(this, std::move(occupe), std::move(action), std::move(fin));
}

// --- fee ---

_FormulaireFrais::_FormulaireFrais(Travail travail, std::optional<FraisDivers> frais, QWidget* parent)
    : QWidget(parent), travail_(std::move(travail)), frais_(std::move(frais))
{
  setObjectName(QStringLiteral("FormulaireFrais"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  formulaire_ = new Formulaire(frais_ ? QStringLiteral("modifier le frais") : QStringLiteral("frais divers"),
                               {.legende = true}, this);
  colonne->addWidget(formulaire_);

  libelle_ = new ChampTexte(decorationChamp(QStringLiteral("Libellé"),
                                            {.exemple = QStringLiteral("Ex. : location nacelle, transport"),
                                             .obligatoire = true}),
                            formulaire_);
  libelle_->setObjectName(QStringLiteral("libelle"));
  mettreMajuscules(libelle_, Majuscules::phrases);
  if (frais_)
    libelle_->definirTexte(frais_->libelle);
  formulaire_->ajouterChamp(libelle_);

  montant_ = new ChampNombre(QStringLiteral("Montant HT"), {.suffixe = QStringLiteral("DT"), .obligatoire = true},
                             formulaire_);
  montant_->setObjectName(QStringLiteral("montant"));
  if (frais_)
    montant_->definirTexte(texteSaisi(frais_->montant_ht));
  formulaire_->ajouterChamp(montant_);

  if (frais_) {
    supprimer_ = boutonTexte(QStringLiteral("Supprimer ce frais"), Icone::Corbeille, QStringLiteral("supprimerFrais"),
                             formulaire_, couleurs::erreur);
    connect(supprimer_, &QPushButton::clicked, this, &_FormulaireFrais::_supprimer);
    formulaire_->ajouterAction(supprimer_);
  }
  connect(formulaire_, &Formulaire::soumettre, this, &_FormulaireFrais::_enregistrer);
}

// Run by _executer's callback around the request. The delete button exists only when a stored fee
// was given.
void _FormulaireFrais::_definirOccupe(bool occupe)
{
  formulaire_->definirOccupe(occupe);
  if (supprimer_)
    supprimer_->setEnabled(!occupe);
}

void _FormulaireFrais::_enregistrer()
{
  if (formulaire_->occupe())
    return;
  const QString libelle = libelle_->texte().trimmed();
  // The label was trimmed first, so one made only of spaces counts as empty.
  if (libelle.isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez le libellé du frais."), true);
    return;
  }
  const std::optional<double> montant = Format::lire(montant_->texte());
  // Zero is accepted here, unlike a duration: 0 passes, -5 is refused.
  if (!montant || *montant < 0) {
    afficherMessage(this, QStringLiteral("Indiquez le montant HT."), true);
    return;
  }
  Tenzal* tenzal = services().tenzal;
  // The trimmed label and the amount are copied into the lambda, so later typing cannot alter the
  // request.
  Action action;
  if (frais_)
    action = [tenzal, id = frais_->id, libelle, m = *montant] { return tenzal->modifierFrais(id, libelle, m); };
  else
    action = [tenzal, id = travail_.id, libelle, m = *montant] { return tenzal->ajouterFrais(id, libelle, m); };
  static_cast<void>(_executer(std::move(action), QStringLiteral("Frais enregistré.")));
}

void _FormulaireFrais::_supprimer()
{
  if (!frais_ || formulaire_->occupe())
    return;
  // The deletion also returns the job, which lets it share _executer with saving.
  Tenzal* tenzal = services().tenzal;
  Action action = [tenzal, id = frais_->id] { return tenzal->supprimerFrais(id); };
  static_cast<void>(_executer(std::move(action), QStringLiteral("Frais supprimé.")));
}

QCoro::Task<> _FormulaireFrais::_executer(Action action, QString succes)
{
  std::function<void(bool)> occupe = [this](bool oui) { _definirOccupe(oui); };
  std::function<void(const Travail&)> fin = [this, succes](const Travail& t) {
    afficherMessage(this, succes);
    fermerFormulaire(this, t);
  };
  co_await banques::executerRequete<Travail>(this, std::move(occupe), std::move(action), std::move(fin));
}

// The inner form's height is the whole height, since the layout around it has no margins.
int _FormulaireTemps::heightForWidth(int largeur) const
{
  return formulaire_->heightForWidth(largeur);
}

// The height is computed for the dialog's width, not for the width returned beside it, because
// wrapped content changes height with width.
QSize _FormulaireTemps::sizeHint() const
{
  return {formulaire_->sizeHint().width(), formulaire_->heightForWidth(Couche::largeurDialogue)};
}

int _FormulaireFrais::heightForWidth(int largeur) const
{
  return formulaire_->heightForWidth(largeur);
}

QSize _FormulaireFrais::sizeHint() const
{
  return {formulaire_->sizeHint().width(), formulaire_->heightForWidth(Couche::largeurDialogue)};
}
