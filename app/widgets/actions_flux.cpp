/*
 * Carries out an action of the production flow on a job, either at once or through a form sheet
 * that collects fields and a comment. executerAction chooses the way; both end in the facade's
 * transition call, then tell the rest of the application to refresh and hand the updated job back
 * to the caller. An empty result stands for blocked, cancelled or failed. The sheet keeps its
 * values in maps keyed by field code, and one method brings the widgets in line with the busy flag
 * and the error text. Widgets can disappear while a request is pending, so they are held by
 * guarded pointers across the waits.
 */
#include "widgets/actions_flux.h"
#include "outils/horloge.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// These codes decide which fields carry the required mark and whether the form shows its legend.
const QSet<QString>& _obligatoires()
{
  static const QSet<QString> codes{QStringLiteral("devis_numero"), QStringLiteral("devis_date"),
                                   QStringLiteral("devis_montant_ht"), QStringLiteral("facture_numero"),
                                   QStringLiteral("facture_date")};
  return codes;
}

// Covers both a missing person and one whose name is empty.
QString _nomOuDefaut(const std::optional<Personne>& p, const QString& defaut)
{
  return p && !p->nom.isEmpty() ? p->nom : defaut;
}

QString _style(QRgb couleur)
{
  return theme::hex(couleur);
}

} // namespace

// Only a primary action without fields and without a required comment can run directly. The fields
// are counted before the filter on rights, so an action whose sole field is a hidden amount still
// opens the sheet.
bool demandeSaisie(const ActionFlux& action)
{
  return !action.champs.isEmpty() || action.commentaire_requis || !action.primaire();
}

// The text explains what follows from the action, with the names found on the job. With no
// salesperson, "refuser_brief" gives "Le travail retourne à la personne commerciale, qui revoit la
// demande avec le client." A code not listed gives no text, and the form then has no subtitle.
std::optional<QString> aideAction(const QString& code, const Travail& travail)
{
  const QString commercial = _nomOuDefaut(travail.commercial, QStringLiteral("la personne commerciale"));
  const QString infographiste = _nomOuDefaut(travail.infographiste, QStringLiteral("l'infographie"));
  if (code == QLatin1String("refuser_devis"))
    return QStringLiteral("Le travail est classé « perdu ». Il pourra être rouvert si le client revient.");
  if (code == QLatin1String("refuser_lancement") || code == QLatin1String("refuser_brief"))
    return QStringLiteral("Le travail retourne à ") + commercial +
           QStringLiteral(", qui revoit la demande avec le client.");
  if (code == QLatin1String("sans_devis"))
    return QStringLiteral("Aucun devis n’est fait : le travail passe directement à l’approbation du "
                          "lancement par la direction.");
  if (code == QLatin1String("corriger_bat"))
    return QStringLiteral("Le BAT retourne à ") + infographiste + QStringLiteral(" avec les corrections du client.");
  if (code == QLatin1String("sans_bat"))
    return QStringLiteral(
        "Aucun BAT n’est envoyé au client : le travail passe directement au brief d’impression.");
  if (code == QLatin1String("renvoyer_brief"))
    return QStringLiteral("Le brief retourne à ") + infographiste + QStringLiteral(", qui reçoit votre motif.");
  if (code == QLatin1String("annuler"))
    return QStringLiteral("Le travail sort du flux de production. La direction pourra le rouvrir, ou le "
                          "remettre à son étape.");
  if (code == QLatin1String("envoyer_devis"))
    return QStringLiteral("Le devis est fait hors de l’application : notez ici ses références.");
  if (code == QLatin1String("facturer"))
    return QStringLiteral(
        "La facture est faite hors de l’application : notez ici ses références. Le travail est clôturé.");
  return std::nullopt;
}

// The job, action and texts are taken by value, since a coroutine's reference parameters could
// outlive their objects across a wait. An empty result does not tell the caller why; the user has
// been shown a message where one applies.
QCoro::Task<std::optional<Travail>> executerAction(QWidget* contexte, Travail travail, ActionFlux action,
                                                   bool feuille, TextesFeuille textes)
{
  // The widget may be destroyed during the request; the guarded pointer then becomes null.
  QPointer<QWidget> garde(contexte);
  // Checked before the choice of way, so a blocked action opens no sheet either. The reasons are
  // shown one per line.
  if (!action.possible()) {
    afficherMessage(contexte, action.blocages.join(QLatin1Char('\n')), true);
    co_return std::nullopt;
  }
  // The caller can force the sheet, even for an action that needs no input.
  if (!feuille && !demandeSaisie(action)) {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      co_return std::nullopt;
    try {
      Travail r = co_await tenzal->transition(travail.id, action.code);
      // Before the test on the widget: the job has changed on the server even if the screen that
      // asked for it is gone.
      actualisation().notifier();
      // A screen hidden in the meantime gets no message, but the updated job is still returned.
      if (garde && garde->isVisible())
        afficherMessage(garde, FeuilleAction::succes);
      co_return r;
    } catch (...) {
      // The exception stops here, so callers need no handler of their own and have only the empty
      // result to deal with.
      if (garde && garde->isVisible())
        afficherErreur(garde, std::current_exception());
      co_return std::nullopt;
    }
  }
  co_return co_await FeuilleAction::ouvrir(contexte, std::move(travail), std::move(action), std::move(textes));
}

// --- the sheet ---

QStringList FeuilleAction::_champs(const ActionFlux& action, const std::optional<Moi>& moi)
{
  // Without a session or a current user the right counts as missing, so amounts are hidden by
  // default.
  const bool montants = moi && moi->peut(QStringLiteral("voir_montants"));
  QStringList r;
  // Keeps the order of the action's list, which becomes the order of the fields on the sheet.
  for (const QString& code : action.champs)
    if (montants || !estMontant(code))
      r << code;
  return r;
}

// Answers the comment's label and its example. The caller's own texts, when given, take precedence
// over both in the constructor.
std::pair<QString, QString> FeuilleAction::_motifPour(const ActionFlux& action)
{
  const QString& c = action.code;
  if (c == QLatin1String("renvoyer_brief"))
    return {QStringLiteral("Ce qu’il faut corriger"), QStringLiteral("Ex. : le logo arrière doit être plus grand")};
  if (c == QLatin1String("refuser_brief") || c == QLatin1String("refuser_lancement"))
    return {QStringLiteral("Motif du refus"), QStringLiteral("Ex. : le client veut changer de matière")};
  if (c == QLatin1String("corriger_bat"))
    return {QStringLiteral("Corrections demandées par le client"),
            QStringLiteral("Ex. : agrandir le numéro de téléphone")};
  if (c == QLatin1String("sans_devis"))
    return {QStringLiteral("Pourquoi sans devis ?"),
            QStringLiteral("Ex. : travail interne, garantie, client sous contrat")};
  if (c == QLatin1String("sans_bat"))
    return {QStringLiteral("Pourquoi sans BAT ?"),
            QStringLiteral("Ex. : réimpression à l’identique, fichier fourni par le client")};
  if (c == QLatin1String("refuser_devis"))
    return {QStringLiteral("Motif"), QStringLiteral("Ex. : prix trop élevé, délai trop long")};
  if (c == QLatin1String("annuler"))
    return {QStringLiteral("Motif de l’annulation"), QStringLiteral("Ex. : commande annulée par le client")};
  // Other codes get a neutral label that depends on whether the comment is required, and no
  // example.
  return {action.commentaire_requis ? QStringLiteral("Motif") : QStringLiteral("Commentaire"), QString()};
}

QString FeuilleAction::libelleChamp(const QString& code)
{
  static const QMap<QString, QString> libelles{
      {QStringLiteral("devis_numero"), QStringLiteral("N° du devis")},
      {QStringLiteral("devis_date"), QStringLiteral("Date d'envoi du devis")},
      {QStringLiteral("devis_montant_ht"), QStringLiteral("Montant HT du devis (DT)")},
      {QStringLiteral("facture_numero"), QStringLiteral("N° de facture")},
      {QStringLiteral("facture_date"), QStringLiteral("Date de facturation")},
      {QStringLiteral("facture_montant_ht"), QStringLiteral("Montant HT facturé (DT)")},
      {QStringLiteral("compte_rendu_pose"), QStringLiteral("Compte rendu de pose")},
  };
  // An unknown code serves as its own label, so a new field is still shown, under its raw name.
  return libelles.value(code, code);
}

bool FeuilleAction::champObligatoire(const QString& code)
{
  return _obligatoires().contains(code);
}

namespace {

// Runs while the base class is being built, hence a free function that works only on its
// arguments.
OptionsFormulaire _options(const Travail& travail, const ActionFlux& action, const TextesFeuille& textes,
                           const QStringList& champs)
{
  OptionsFormulaire o;
  // A help text given by the caller wins, even an empty one, which removes the subtitle; the
  // standard text is used only when none was given.
  if (textes.aide)
    o.sousTitre = *textes.aide;
  else if (const std::optional<QString> aide = aideAction(action.code, travail))
    o.sousTitre = *aide;
  // The legend appears as soon as one shown element is required. The list is already filtered, so
  // a hidden field does not bring it up.
  bool legende = action.commentaire_requis;
  for (const QString& c : champs)
    legende = legende || FeuilleAction::champObligatoire(c);
  o.legende = legende;
  o.libelleSoumission = textes.bouton.value_or(action.libelle);
  return o;
}

QString _titre(const ActionFlux& action, const TextesFeuille& textes)
{
  // Only the action's label is put in lower case; a title given by the caller is kept as written.
  return textes.titre.value_or(action.libelle.toLower());
}

std::optional<Moi> _moi()
{
  if (Session* s = services().session)
    return s->moi();
  return std::nullopt;
}

} // namespace

// The base class is initialised before the members, so it reads the job, action and texts before
// they are moved. From there on the body must use the members, because the parameters have been
// emptied.
FeuilleAction::FeuilleAction(Travail travail, ActionFlux action, Tenzal* tenzal, TextesFeuille textes,
                             QWidget* parent)
    : Formulaire(_titre(action, textes), _options(travail, action, textes, _champs(action, _moi())), parent),
      travail_(std::move(travail)), action_(std::move(action)), tenzal_(tenzal), textes_(std::move(textes))
{
  setObjectName(QStringLiteral("feuilleAction"));
  const bool danger = action_.danger();
  // Computed a second time because the member did not exist yet when the base class needed the
  // list.
  champs_ = _champs(action_, _moi());

  // The base form creates these labels; they are found by object name, so a renamed label would be
  // missed without an error.
  titre_ = findChild<QLabel*>(QStringLiteral("titreFormulaire"));
  if (titre_ && danger)
    titre_->setStyleSheet(QStringLiteral("color: %1;").arg(_style(rouge)));
  aide_ = findChild<QLabel*>(QStringLiteral("sousTitreFormulaire"));

  // Initial values of every field of the action, the hidden ones included.
  const QDateTime maintenant = horloge::maintenant();
  QMap<QString, QString> initiales;
  for (const QString& code : action_.champs) {
    if (estDate(code)) {
      dates_[code] = maintenant;
    } else if (code == QLatin1String("devis_numero")) {
      initiales[code] = travail_.devis_numero;
    } else if (code == QLatin1String("facture_numero")) {
      initiales[code] = travail_.facture_numero;
    } else if (code == QLatin1String("compte_rendu_pose")) {
      initiales[code] = travail_.compte_rendu_pose;
    } else if (code == QLatin1String("devis_montant_ht") || code == QLatin1String("facture_montant_ht")) {
      // Up to three decimals, so that an amount confirmed untouched goes back as it is stored.
      initiales[code] = Format::saisie(travail_.devis_montant_ht);
    }
  }

  for (const QString& code : champs_) {
    const QString libelle = libelleChamp(code);
    const bool obligatoire = champObligatoire(code);
    if (estDate(code)) {
      auto* date = new ChampDate(libelle, dates_.value(code), false, true, obligatoire);
      date->setObjectName(QStringLiteral("champ_") + code);
      // Dates run from 1 January 2020 to 365 days after today.
      date->definirBornes(QDate(2020, 1, 1), maintenant.addDays(365).date());
      date->definirEffacable(false);
      connect(date, &ChampDate::change, this, [this, code](std::optional<QDateTime> valeur) {
        // An empty value is ignored and the last date is kept, so a shown date field always has a
        // date to send.
        if (valeur)
          dates_[code] = *valeur;
        _actualiser();
      });
      champsDates_[code] = date;
      ajouterChamp(date);
      continue;
    }
    OptionsDecoration options{.obligatoire = obligatoire};
    // The advised price is shown only when the job carries its costs; the field itself exists only
    // for users allowed to see amounts.
    if (code == QLatin1String("devis_montant_ht") && travail_.couts && travail_.couts->prix_conseille)
      options.aide = QStringLiteral("Prix conseillé : ") + Format::nombre(travail_.couts->prix_conseille->montant) +
                     QStringLiteral(" DT HT");
    const bool long_ = code == QLatin1String("compte_rendu_pose");
    if (long_)
      options.alignerEnHaut = true;
    auto* champ = new ChampTexte(decorationChamp(libelle, options), nullptr, long_);
    champ->setObjectName(QStringLiteral("champ_") + code);
    if (long_) {
      const int ligne = champ->zone()->fontMetrics().lineSpacing();
      // Four lines of text plus 20 px: with a line spacing of 19 px, 96 px.
      champ->zone()->setFixedHeight(4 * ligne + 20);
    } else if (estMontant(code)) {
      // Only a hint for on-screen keyboards. Letters can still be typed, which is why the amount
      // is parsed again on submission.
      champ->ligne()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    champ->definirTexte(initiales.value(code));
    editeurs_[code] = champ;
    ajouterChamp(champ);
  }

  // The comment.
  const auto [libelleDefaut, exempleDefaut] = _motifPour(action_);
  OptionsDecoration options{.alignerEnHaut = true,
                            .exemple = textes_.exemple.value_or(exempleDefaut),
                            .obligatoire = action_.commentaire_requis};
  commentaire_ = new ChampTexte(decorationChamp(textes_.libelle.value_or(libelleDefaut), options), nullptr, true);
  commentaire_->setObjectName(QStringLiteral("commentaire"));
  {
    QPlainTextEdit* zone = commentaire_->zone();
    const int ligne = zone->fontMetrics().lineSpacing();
    const int minimum = action_.commentaire_requis ? 3 : 2;
    // Captured by value, because the function is called long after the constructor's locals are
    // gone.
    const auto ajuster = [zone, ligne, minimum] {
      int lignes = 0;
      // Counts the lines as wrapped on screen, not the paragraphs: one paragraph on three lines
      // and a short one make 4. A paragraph not laid out yet counts as 1.
      for (QTextBlock b = zone->document()->begin(); b.isValid(); b = b.next())
        lignes += b.layout() ? qMax(1, b.layout()->lineCount()) : 1;
      // The field grows with its text up to six lines and then stops. At 19 px a line, 4 lines
      // give 96 px, and 9 lines are held to 134.
      zone->setFixedHeight(qBound(minimum, lignes, 6) * ligne + 20);
    };
    // textChanged is not emitted for the empty field, so the first height has to be set here.
    ajuster();
    connect(zone, &QPlainTextEdit::textChanged, this, ajuster);
  }
  connect(commentaire_, &ChampTexte::texteModifie, this, [this] { _actualiser(); });
  ajouterChamp(commentaire_);

  // The inline error.
  panneauErreur_ = new QFrame;
  panneauErreur_->setObjectName(QStringLiteral("panneauErreur"));
  panneauErreur_->setStyleSheet(
      QStringLiteral("QFrame#panneauErreur { background: %1; }").arg(_style(fondErreur)));
  auto* dansPanneau = new QHBoxLayout(panneauErreur_);
  dansPanneau->setContentsMargins(12, 10, 12, 10);
  texteErreur_ = new TexteMultiligne(panneauErreur_);
  texteErreur_->setObjectName(QStringLiteral("texteErreur"));
  texteErreur_->setWordWrap(true);
  // The message is shown as it is; anything in it that looks like HTML is not interpreted.
  texteErreur_->setTextFormat(Qt::PlainText);
  texteErreur_->setStyleSheet(QStringLiteral("color: %1;").arg(_style(rouge)));
  dansPanneau->addWidget(texteErreur_);
  ajouterChamp(panneauErreur_);

  if (danger) {
    // The sheet's danger rule comes after its general disabled rule with equal weight, so a
    // disabled button would stay red without the rule added below.
    definirRole(boutonSoumettre(), Role::danger);
    // Disabled, it must not look ready.
    boutonSoumettre()->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; border-color: %1; "
                                                    "color: white; }")
                                         .arg(_style(couleurs::desactive)));
  }
  // The task is dropped on purpose: a QCoro task starts at once and runs to its end without being
  // awaited.
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_confirmer()); });
  // Must stay last, since it uses the comment, the error panel and the buttons without testing
  // them.
  _actualiser();
}

// Opens the sheet on a layer above the given widget and waits until that layer closes.
QCoro::Task<std::optional<Travail>> FeuilleAction::ouvrir(QWidget* contexte, Travail travail,
                                                          ActionFlux action, TextesFeuille textes)
{
  Couche* couche = ouvrirCouche(contexte, false);
  if (!couche)
    co_return std::nullopt;
  auto* feuille = new FeuilleAction(std::move(travail), std::move(action), services().tenzal,
                                    std::move(textes), couche);
  couche->definirContenu(feuille);
  // The comment takes the keyboard only when it is required and alone.
  const bool focusCommentaire = feuille->action().commentaire_requis && feuille->champs().isEmpty();
  if (focusCommentaire)
    feuille->commentaire()->zone()->setFocus(Qt::OtherFocusReason);
  else if (feuille->champs().isEmpty())
    couche->setFocus(Qt::OtherFocusReason);
  std::any valeur = co_await couche->fermeture();
  // Only a successful submission closes the layer with a job inside. Any other closing value makes
  // the cast answer null, which is treated as a cancellation.
  if (Travail* t = std::any_cast<Travail>(&valeur))
    co_return std::move(*t);
  co_return std::nullopt;
}

bool FeuilleAction::_bloque() const
{
  // A comment made only of spaces counts as empty.
  return action_.commentaire_requis && commentaire_->texte().trimmed().isEmpty();
}

QString FeuilleAction::erreur() const
{
  return erreur_;
}

QWidget* FeuilleAction::champ(const QString& code) const
{
  // The two maps share no code. A field that is not on the sheet gives a null pointer.
  if (ChampDate* d = champsDates_.value(code))
    return d;
  return editeurs_.value(code);
}

// Sets each widget from the state, so it must be called after any change of the busy flag, the
// error or the comment.
void FeuilleAction::_actualiser()
{
  QPushButton* bouton = boutonSoumettre();
  bouton->setText(occupe() ? QStringLiteral("Enregistrement…") : textes_.bouton.value_or(action_.libelle));
  bouton->setEnabled(!occupe() && !_bloque());
  boutonAnnuler()->setEnabled(!occupe());
  texteErreur_->setText(erreur_);
  panneauErreur_->setVisible(!erreur_.isEmpty());
  commentaire_->definirActif(!occupe());
  for (ChampTexte* e : std::as_const(editeurs_))
    e->definirActif(!occupe());
  for (ChampDate* d : std::as_const(champsDates_))
    d->definirActif(!occupe());
}

QCoro::Task<void> FeuilleAction::_confirmer()
{
  // Tested again here, so that a second submission during a request does not send the transition
  // twice.
  if (occupe() || _bloque())
    co_return;
  json::Ecrit donnees = json::Ecrit::objet();
  // Goes through the shown fields only: an amount hidden from the user is not sent at all.
  for (const QString& code : champs_) {
    if (estDate(code)) {
      donnees.inserer(code, envoi::jour(dates_.value(code).date()));
      continue;
    }
    const QString texte = editeurs_.value(code)->texte().trimmed();
    // An empty field is left out of the request rather than sent as an empty text.
    if (texte.isEmpty())
      continue;
    if (estMontant(code)) {
      const std::optional<double> montant = Format::lire(texte);
      // Nothing has been sent and the form is not busy yet, so leaving here lets the user correct
      // the amount, where the cursor is placed. The error stays on show until the next submission
      // that gets past these checks.
      if (!montant) {
        erreur_ = montantInvalide;
        _actualiser();
        if (QWidget* e = editeurs_.value(code)->editeur())
          e->setFocus(Qt::OtherFocusReason);
        co_return;
      }
      donnees.inserer(code, envoi::decimales(*montant, 3));
      continue;
    }
    donnees.inserer(code, texte);
  }

  // Set before the wait, so that the buttons and fields are locked while the request runs.
  definirOccupe(true);
  erreur_.clear();
  _actualiser();
  QPointer<FeuilleAction> garde(this);
  Tenzal* tenzal = tenzal_ ? tenzal_ : services().tenzal;
  // Copied to the coroutine, so that the call does not depend on members of a sheet that may be
  // destroyed meanwhile.
  const qint64 id = travail_.id;
  const QString code = action_.code;
  const QString commentaire = commentaire_->texte();
  try {
    // Thrown inside the try, so a missing facade is shown in the error panel like a failed
    // request.
    if (!tenzal)
      throw std::runtime_error("aucune façade");
    Travail r = co_await tenzal->transition(id, code, commentaire, std::move(donnees));
    actualisation().notifier();
    // From here on no member may be used if the sheet is gone. The refresh comes before this test
    // because the change has already been made.
    if (!garde)
      co_return;
    // Looked up before closing, as the sheet may not survive it. The message goes to the host,
    // which stays on screen.
    QWidget* contexte = hoteCouches(this);
    QPointer<QWidget> hote(contexte);
    // The value must hold exactly a Travail, the type that ouvrir tries to read from the closed
    // layer.
    fermerFormulaire(this, std::any(std::move(r)));
    if (hote)
      afficherMessage(hote, succes);
  } catch (...) {
    if (!garde)
      co_return;
    // Unlocks the form with what was typed still in place, so the user can try again.
    definirOccupe(false);
    erreur_ = messageErreur(std::current_exception());
    _actualiser();
  }
}
