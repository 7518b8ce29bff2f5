/*
 * Builds the leave form, keeps what the user picks, has the server count the days and sends the
 * result. The constructor fills the state from the leave being changed, the preselected person or
 * the signed-in user, and only then creates the fields from it. Field signals write back into that
 * state; a change of date or half-day also starts a new count. Submitting sends the same state and
 * closes the form with the saved leave. The coroutines hold a QPointer to the form, because it can
 * be destroyed while they wait for the server.
 */
#include "ecrans/conges/formulaire_conge.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The date fields work with date-times while the form keeps plain days. A day becomes its first
// local instant, and no day stays no value.
std::optional<QDateTime> _moment(const std::optional<QDate>& jour)
{
  return jour ? std::optional<QDateTime>(jour->startOfDay()) : std::nullopt;
}

// Dropping the time lets the first and last day be compared by calendar day alone.
std::optional<QDate> _jour(const std::optional<QDateTime>& moment)
{
  return moment ? std::optional<QDate>(moment->date()) : std::nullopt;
}

} // namespace

const std::vector<std::pair<QString, QString>>& FormulaireConge::types()
{
  // Built once at the first call, so the returned reference stays valid. The code goes into type_
  // and to the server; the label is only shown.
  static const std::vector<std::pair<QString, QString>> liste{
      {QStringLiteral("conge_paye"), QStringLiteral("Congé payé")},
      {QStringLiteral("maladie"), QStringLiteral("Maladie")},
      {QStringLiteral("exceptionnel"), QStringLiteral("Exceptionnel")},
      {QStringLiteral("sans_solde"), QStringLiteral("Sans solde")}};
  return liste;
}

FormulaireConge::Textes FormulaireConge::textes(const std::optional<Moi>& moi,
                                                const std::optional<Conge>& conge)
{
  // No user counts as a user without the right to approve.
  const bool approbateur = moi && moi->peut(QStringLiteral("approuver_conges"));
  if (!conge) {
    if (approbateur)
      return {QStringLiteral("Saisir un congé"),
              QStringLiteral("Enregistré approuvé ; la personne concernée est prévenue."),
              QStringLiteral("Enregistrer le congé")};
    return {QStringLiteral("Demander un congé"),
            QStringLiteral("La direction est prévenue et vous répond dans l’application."),
            QStringLiteral("Envoyer la demande")};
  }
  const QString soumission = QStringLiteral("Enregistrer la modification");
  if (approbateur) {
    // A leave that names no person counts as somebody else's; only an id equal to the user's own
    // gives the shorter wording.
    const bool autre = !conge->personne || !moi || conge->personne->id != moi->id;
    if (autre)
      return {QStringLiteral("Modifier le congé de ") + (conge->personne ? conge->personne->nom : QString()),
              QStringLiteral("Le congé garde son état") + QStringLiteral(" ; la personne est prévenue") +
                  QStringLiteral("."),
              soumission};
    return {QStringLiteral("Modifier le congé"),
            QStringLiteral("Le congé garde son état") + QStringLiteral("."), soumission};
  }
  // For a user who cannot approve, changing an approved leave puts it back in waiting, so the
  // subtitle warns of it before the submission.
  if (conge->approuve())
    return {
        QStringLiteral("Modifier le congé"),
        QStringLiteral("Modifié, le congé repasse en attente : la direction devra l’approuver de nouveau."),
        soumission};
  return {QStringLiteral("Modifier le congé"),
          QStringLiteral("La direction est prévenue de la modification."), soumission};
}

FormulaireConge::FormulaireConge(std::optional<Personne> pour, std::optional<Conge> conge, QWidget* parent)
    : QWidget(parent), pourInitial_(std::move(pour)), conge_(std::move(conge))
{
  setObjectName(QStringLiteral("FormulaireConge"));
  if (const Session* s = services().session)
    moi_ = s->moi();
  // The leave being changed wins over the preselected person, who wins over the signed-in user.
  // With none of the three, personne_ stays empty.
  if (conge_) {
    personne_ = conge_->personne ? std::optional<qint64>(conge_->personne->id) : std::nullopt;
    type_ = conge_->type.value_or(QStringLiteral("conge_paye"));
    debut_ = _jour(conge_->debut);
    fin_ = _jour(conge_->fin);
    debutApresMidi_ = conge_->debut_apres_midi;
    finMidi_ = conge_->fin_midi;
  } else if (pourInitial_) {
    personne_ = pourInitial_->id;
  } else if (moi_) {
    personne_ = moi_->id;
  }

  const Textes t = textes(moi_, conge_);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  OptionsFormulaire options;
  options.sousTitre = t.sousTitre;
  options.legende = true;
  options.libelleSoumission = t.soumission;
  formulaire_ = new Formulaire(t.titre, options, this);
  colonne->addWidget(formulaire_);

  // The person can be chosen only while creating. Otherwise pour_ stays null, which _entreesPour
  // and the end of this constructor test for.
  if (!conge_ && _approbateur()) {
    pour_ = new ChampChoix(QStringLiteral("Pour"), true, formulaire_);
    pour_->setObjectName(QStringLiteral("pour"));
    formulaire_->ajouterChamp(pour_);
    connect(pour_, &ChampChoix::choisi, this, [this](const QVariant& v) { personne_ = idDe(v); });
    // Gives the list its first entries at once, before the team has been loaded.
    _entreesPour();
  }

  // The callback reaches the buttons through typesChoix_, set just below once the object exists.
  // The cast back from the base type holds because nothing else is ever stored there.
  auto* choixTypes = new BoutonsChoix<QString>(
      types(), {type_},
      [this](const QString& code) {
        type_ = code;
        static_cast<BoutonsChoix<QString>*>(typesChoix_)->definirChoisis({code});
      },
      true, formulaire_);
  choixTypes->setObjectName(QStringLiteral("typesConge"));
  typesChoix_ = choixTypes;
  formulaire_->ajouterChamp(choixTypes);

  premierJour_ =
      new ChampDate(QStringLiteral("Premier jour"), _moment(debut_), false, true, true, formulaire_);
  premierJour_->setObjectName(QStringLiteral("premierJour"));
  formulaire_->ajouterChamp(premierJour_);
  connect(premierJour_, &ChampDate::change, this, [this](std::optional<QDateTime> v) { _changerDebut(v); });
  apresMidi_ = new QCheckBox(QStringLiteral("À partir de l’après-midi"), formulaire_);
  apresMidi_->setObjectName(QStringLiteral("apresMidi"));
  // Set before the signal is connected, so restoring a saved flag does not start a count of its
  // own.
  apresMidi_->setChecked(debutApresMidi_);
  formulaire_->ajouterChamp(apresMidi_);
  connect(apresMidi_, &QCheckBox::toggled, this, [this](bool v) { _changerDrapeau(true, v); });

  dernierJour_ =
      new ChampDate(QStringLiteral("Dernier jour (inclus)"), _moment(fin_), false, true, true, formulaire_);
  dernierJour_->setObjectName(QStringLiteral("dernierJour"));
  formulaire_->ajouterChamp(dernierJour_);
  connect(dernierJour_, &ChampDate::change, this, [this](std::optional<QDateTime> v) { _changerFin(v); });
  jusquaMidi_ = new QCheckBox(QStringLiteral("Jusqu’à midi"), formulaire_);
  jusquaMidi_->setObjectName(QStringLiteral("jusquaMidi"));
  jusquaMidi_->setChecked(finMidi_);
  formulaire_->ajouterChamp(jusquaMidi_);
  connect(jusquaMidi_, &QCheckBox::toggled, this, [this](bool v) { _changerDrapeau(false, v); });

  decompteLabel_ = new TexteMultiligne(formulaire_);
  decompteLabel_->setObjectName(QStringLiteral("decompte"));
  decompteLabel_->setWordWrap(true);
  decompteLabel_->setTextFormat(Qt::PlainText);
  // Hidden also means that no count is held: texteDecompte reads this state.
  decompteLabel_->hide();
  formulaire_->ajouterChamp(decompteLabel_);

  OptionsDecoration deco;
  deco.alignerEnHaut = true;
  motif_ = new ChampTexte(decorationChamp(QStringLiteral("Motif ou précision"), deco), formulaire_, true);
  motif_->setObjectName(QStringLiteral("motif"));
  // The field grows from two to four lines of text plus 18 pixels: a line spacing of 20 gives a
  // height from 58 to 98.
  const int ligne = motif_->zone()->fontMetrics().lineSpacing();
  motif_->zone()->setMinimumHeight(2 * ligne + 18);
  motif_->zone()->setMaximumHeight(4 * ligne + 18);
  if (conge_)
    motif_->definirTexte(conge_->motif);
  formulaire_->ajouterChamp(motif_);

  connect(formulaire_, &Formulaire::soumettre, this, [this] { static_cast<void>(_valider()); });
  // Started last because a QCoro task runs at once up to its first wait, and these two already use
  // the fields created above. Dropping the returned task does not stop it.
  if (pour_)
    static_cast<void>(_chargerEquipe());
  if (conge_)
    static_cast<void>(_calculer());
}

bool FormulaireConge::hasHeightForWidth() const
{
  return true;
}

// The inner form can answer alone because the layout around it has no margins.
int FormulaireConge::heightForWidth(int largeur) const
{
  return formulaire_->heightForWidth(largeur);
}

QSize FormulaireConge::sizeHint() const
{
  return formulaire_->sizeHint();
}

bool FormulaireConge::_approbateur() const
{
  return moi_ && moi_->peut(QStringLiteral("approuver_conges"));
}

QString FormulaireConge::texteDecompte() const
{
  // isHidden looks at the label's own state, so the text is also returned while the form itself is
  // not on screen yet.
  return decompteLabel_->isHidden() ? QString() : decompteLabel_->text();
}

void FormulaireConge::_entreesPour()
{
  if (!pour_)
    return;
  ChampChoix::Entrees entrees;
  // Keeps an id from being listed twice: a preselected person who is also the user, both with id
  // 7, gives one entry.
  QList<qint64> vus;
  auto ajouter = [&](qint64 id, const QString& nom) {
    if (vus.contains(id))
      return;
    vus << id;
    entrees.emplace_back(valeurId(id), moi_ && id == moi_->id ? nom + QStringLiteral(" (moi)") : nom);
  };
  auto dansEquipe = [this](qint64 id) {
    for (const Personne& p : equipe_)
      if (p.id == id)
        return true;
    return false;
  };
  // The user and the preselected person come first only while the team lacks them; once it has
  // them, they keep their place in its order.
  if (moi_ && !dansEquipe(moi_->id))
    ajouter(moi_->id, moi_->nom);
  if (pourInitial_ && !dansEquipe(pourInitial_->id))
    ajouter(pourInitial_->id, pourInitial_->nom);
  for (const Personne& p : equipe_)
    ajouter(p.id, p.nom);
  // Passing personne_ again keeps the current choice when the list is rebuilt.
  pour_->definirEntrees(entrees, valeurId(personne_));
}

QCoro::Task<> FormulaireConge::_chargerEquipe()
{
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<FormulaireConge> garde(this);
  try {
    QList<Personne> equipe = co_await tenzal->equipe();
    // The form may have closed during the wait, so no member is touched before this test.
    if (!garde)
      co_return;
    equipe_ = std::move(equipe);
    _entreesPour();
  } catch (...) {
    // the list keeps the current user and the preselected person
  }
}

void FormulaireConge::_changerDebut(std::optional<QDateTime> jour)
{
  debut_ = _jour(jour);
  // The last day follows when it is empty or falls before the first: moving the first day to the
  // 10th turns a last day of the 5th into the 10th, while the 12th stays.
  if (debut_ && (!fin_ || *fin_ < *debut_))
    fin_ = debut_;
  _actualiserPeriode();
  static_cast<void>(_calculer());
}

void FormulaireConge::_changerFin(std::optional<QDateTime> jour)
{
  fin_ = _jour(jour);
  _actualiserPeriode();
  static_cast<void>(_calculer());
}

// The first argument tells which flag changes, not its value. The dates stay as they are, so only
// the count is redone.
void FormulaireConge::_changerDrapeau(bool apresMidi, bool valeur)
{
  (apresMidi ? debutApresMidi_ : finMidi_) = valeur;
  static_cast<void>(_calculer());
}

void FormulaireConge::_actualiserPeriode()
{
  premierJour_->definirValeur(_moment(debut_));
  dernierJour_->definirValeur(_moment(fin_));
}

QCoro::Task<> FormulaireConge::_calculer()
{
  // Taken before any early exit, so that clearing a date also makes an answer still on its way out
  // of date.
  const std::uint64_t numero = ++numeroDecompte_;
  if (!debut_ || !fin_) {
    decompte_.reset();
    decompteLabel_->hide();
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<FormulaireConge> garde(this);
  std::optional<DecompteConge> resultat;
  try {
    resultat = co_await tenzal->decompteConge(*debut_, *fin_, debutApresMidi_, finMidi_);
  } catch (...) {
  }
  // If a second change starts count 2 while count 1 is waiting, the answer to 1 finds
  // numeroDecompte_ at 2 and is dropped.
  if (!garde || numero != numeroDecompte_)
    co_return;
  decompte_ = resultat;
  // A failed call leaves no result, and the line is hidden rather than showing the count of an
  // earlier period.
  if (!decompte_) {
    decompteLabel_->hide();
    co_return;
  }
  const bool erreur = !decompte_->erreur.isEmpty();
  decompteLabel_->setText(
      erreur ? decompte_->erreur
             : decompte_->texte +
                   QStringLiteral(" de travail (lundi au samedi, hors dimanches et jours fériés)"));
  decompteLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;")
                                    .arg(theme::hex(erreur ? couleurs::erreur : couleurs::primaire)));
  decompteLabel_->show();
}

void FormulaireConge::_definirOccupe(bool occupe)
{
  occupe_ = occupe;
  formulaire_->definirOccupe(occupe);
}

QCoro::Task<> FormulaireConge::_valider()
{
  // Ignores a second submission while the first is still waiting for the server.
  if (occupe_)
    co_return;
  if (!debut_ || !fin_) {
    afficherMessage(this, QStringLiteral("Indiquez le premier et le dernier jour du congé."), true);
    co_return;
  }
  Tenzal* tenzal = services().tenzal;
  if (!tenzal)
    co_return;
  QPointer<FormulaireConge> garde(this);
  _definirOccupe(true);
  const QString motif = motif_->texte();
  std::optional<Conge> enregistre;
  try {
    if (conge_) {
      enregistre =
          co_await tenzal->modifierConge(conge_->id, *debut_, debutApresMidi_, *fin_, finMidi_, motif, type_);
    } else {
      // A leave for oneself is sent without a person: user 7 choosing 7 sends none, choosing 9
      // sends 9.
      std::optional<qint64> personne = personne_;
      if (moi_ && personne == moi_->id)
        personne.reset();
      enregistre =
          co_await tenzal->demanderConge(*debut_, debutApresMidi_, *fin_, finMidi_, motif, personne, type_);
    }
  } catch (...) {
    // After a failure the form stays open with its input and can be submitted again.
    if (garde) {
      afficherErreur(this, std::current_exception());
      _definirOccupe(false);
    }
    co_return;
  }
  if (!garde)
    co_return;
  _definirOccupe(false);
  // The leave is present here, since a failed call has already returned above.
  fermerFormulaire(this, *enregistre);
}
