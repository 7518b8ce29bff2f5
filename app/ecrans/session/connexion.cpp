/*
 * Runs the login form and the password change form, which share the same pattern. Input is checked
 * locally first; then the screen is marked busy and a detached coroutine calls the session, and
 * its outcome is written back if the screen still exists. Both screens hold the session by
 * reference, so it must outlive them and their pending calls. On success the login screen opens
 * nothing itself, and the compulsory password screen does not close itself; the optional one
 * closes its page and leaves a message on the page below.
 */
#include "ecrans/session/connexion.h"

#include "api/client.h"
#include "socle/navigation.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/couches.h"
#include "widgets/icones.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Rethrows the stored exception so that the catch clauses can sort it by type: an ErreurApi gives
// its own message, anything else a general sentence. The pointer must not be null, as rethrowing a
// null one is undefined; callers test it first.
QString texteEchec(std::exception_ptr echec)
{
  try {
    std::rethrow_exception(echec);
  } catch (const ErreurApi& e) {
    return e.message;
  } catch (...) {
    return QStringLiteral("Une erreur est survenue.");
  }
}

// The field shows what is typed; password fields must set their echo mode after this call.
QLineEdit* champ(QWidget* parent, const QString& nom, const QString& texteIndicatif)
{
  auto* c = new QLineEdit(parent);
  c->setObjectName(nom);
  c->setPlaceholderText(texteIndicatif);
  c->setMinimumHeight(40);
  return c;
}

// These labels share one object name, so it serves to style them as a group, not to find a
// particular one.
QLabel* libelle(const QString& texte, QWidget* parent)
{
  auto* l = new QLabel(texte, parent);
  l->setObjectName(QStringLiteral("libelleChamp"));
  return l;
}

} // namespace

// Starts hidden, so a screen without a message leaves no empty box. Setting the text does not
// reveal it: the owner must also show it.
_Alerte::_Alerte(QWidget* parent) : QLabel(parent)
{
  setWordWrap(true);
  hide();
}

// --- Login ---

EcranConnexion::EcranConnexion(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
  // A style sheet rule can find the screen by this name, but a QWidget subclass paints a
  // background from a style sheet only with the attribute set below. The two go together.
  setObjectName(QStringLiteral("EcranConnexion"));
  // Its look, and that of its parts, is in the application's style sheet.
  setAttribute(Qt::WA_StyledBackground, true);

  auto* defilement = new QScrollArea(this);
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->addWidget(defilement);

  // Built in the viewport, under its final style: setWidget neither reparents nor restyles it.
  auto* contenu = new QWidget(defilement->viewport());
  auto* centre = new QHBoxLayout(contenu);
  centre->setContentsMargins(16, 32, 16, 32);
  auto* colonneW = new QWidget(contenu);
  // The column is offered ten parts in twelve of the width, then held between 280 and 400 px. With
  // about 960 px available its share would be 800, so it stops at 400 and the two side stretches
  // split the rest.
  colonneW->setMaximumWidth(400);
  colonneW->setMinimumWidth(280);
  centre->addStretch(1);
  centre->addWidget(colonneW, 10);
  centre->addStretch(1);
  auto* colonne = new QVBoxLayout(colonneW);
  colonne->setSpacing(16);
  colonne->addStretch(1);

  auto* logo = new QLabel(colonneW);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setPixmap(theme::logo(132, devicePixelRatioF()));
  colonne->addWidget(logo, 0, Qt::AlignHCenter);
  auto* sousTitre = new QLabel(QStringLiteral("gestion de production"), colonneW);
  sousTitre->setAlignment(Qt::AlignCenter);
  sousTitre->setObjectName(QStringLiteral("sousTitreConnexion"));
  colonne->addWidget(sousTitre);

  auto* carte = new QFrame(colonneW);
  carte->setObjectName(QStringLiteral("carteConnexion"));
  auto* formulaire = new QVBoxLayout(carte);
  formulaire->setContentsMargins(24, 24, 24, 24);
  formulaire->setSpacing(10);

  alerteSession_ = new _Alerte(carte);
  alerteSession_->setObjectName(QStringLiteral("alerteSession"));
  formulaire->addWidget(alerteSession_);

  formulaire->addWidget(libelle(QStringLiteral("Identifiant"), carte));
  identifiant_ = champ(carte, QStringLiteral("identifiant"), QString());
  // Keeps an on-screen keyboard from capitalising or completing the identifier, which would change
  // what the user meant to type.
  identifiant_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
  formulaire->addWidget(identifiant_);

  formulaire->addWidget(libelle(QStringLiteral("Mot de passe"), carte));
  motDePasse_ = champ(carte, QStringLiteral("motDePasse"), QString());
  motDePasse_->setEchoMode(QLineEdit::Password);
  motDePasse_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  oeil_ = motDePasse_->addAction(qicone(Icone::Oeil, QColor(couleurs::texteSecondaire), 20),
                                 QLineEdit::TrailingPosition);
  oeil_->setObjectName(QStringLiteral("oeil"));
  // masque_ starts true, in line with the Password echo mode set above. Each press flips it, then
  // derives the echo mode, icon and tooltip from it so that the three cannot disagree. The tooltip
  // names what the next press will do.
  connect(oeil_, &QAction::triggered, this, [this] {
    masque_ = !masque_;
    motDePasse_->setEchoMode(masque_ ? QLineEdit::Password : QLineEdit::Normal);
    oeil_->setIcon(qicone(masque_ ? Icone::Oeil : Icone::OeilBarre, QColor(couleurs::texteSecondaire), 20));
    oeil_->setToolTip(masque_ ? QStringLiteral("Afficher le mot de passe")
                              : QStringLiteral("Masquer le mot de passe"));
  });
  oeil_->setToolTip(QStringLiteral("Afficher le mot de passe"));
  formulaire->addWidget(motDePasse_);

  alerteLocale_ = new _Alerte(carte);
  alerteLocale_->setObjectName(QStringLiteral("alerteLocale"));
  formulaire->addWidget(alerteLocale_);

  bouton_ = new QPushButton(QStringLiteral("Se connecter"), carte);
  bouton_->setObjectName(QStringLiteral("seConnecter"));
  definirRole(bouton_, Role::plein);
  bouton_->setMinimumHeight(44);
  // A layout inside the button centres the indicator over it. majOccupe empties the button's text
  // while the indicator shows, so the two do not overlap.
  auto* dansBouton = new QHBoxLayout(bouton_);
  dansBouton->setContentsMargins(0, 0, 0, 0);
  progression_ = new Indicateur(bouton_, 18, Qt::white);
  progression_->setObjectName(QStringLiteral("progressionConnexion"));
  progression_->hide();
  dansBouton->addWidget(progression_, 0, Qt::AlignCenter);
  formulaire->addSpacing(6);
  formulaire->addWidget(bouton_);
  colonne->addWidget(carte);

  auto* oubli =
      new QLabel(QStringLiteral("Identifiant ou mot de passe oublié : demandez à la direction."), colonneW);
  oubli->setAlignment(Qt::AlignCenter);
  oubli->setWordWrap(true);
  oubli->setObjectName(QStringLiteral("oubliConnexion"));
  colonne->addWidget(oubli);
  colonne->addStretch(1);
  defilement->setWidget(contenu);

  // Enter in the first field moves on to the password; Enter there submits, like the button.
  connect(identifiant_, &QLineEdit::returnPressed, motDePasse_, [this] { motDePasse_->setFocus(); });
  connect(motDePasse_, &QLineEdit::returnPressed, this, &EcranConnexion::_connecter);
  connect(bouton_, &QPushButton::clicked, this, &EcranConnexion::_connecter);
  // The session's message can change while this screen is open. The direct call that follows
  // covers a message that was already there before the connection was made.
  connect(&session_, &Session::change, this, &EcranConnexion::majAlertes);
  majAlertes();
  identifiant_->setFocus();
}

// Shows at most one of the two alerts, the local error taking precedence. With a session message
// and a failed attempt, only the failure is visible; when the next attempt resets erreur_, the
// session message comes back if the session still holds it.
void EcranConnexion::majAlertes()
{
  alerteSession_->setVisible(session_.message().has_value() && !erreur_);
  alerteSession_->setText(session_.message().value_or(QString()));
  alerteLocale_->setVisible(erreur_.has_value());
  alerteLocale_->setText(erreur_.value_or(QString()));
}

// Disabling the button blocks clicks but not Enter in the password field, which is why _connecter
// tests occupe_ itself.
void EcranConnexion::majOccupe()
{
  bouton_->setEnabled(!occupe_);
  bouton_->setText(occupe_ ? QString() : QStringLiteral("Se connecter"));
  progression_->setVisible(occupe_);
}

void EcranConnexion::_connecter()
{
  if (occupe_)
    return;
  // Trimming applies to this test alone: an identifier of three spaces counts as empty, while a
  // password of three spaces counts as filled in, since spaces may belong to it.
  if (identifiant_->text().trimmed().isEmpty() || motDePasse_->text().isEmpty()) {
    erreur_ = QStringLiteral("Saisissez votre identifiant et votre mot de passe.");
    majAlertes();
    return;
  }
  // Set before the coroutine starts, because it runs straight away up to its first suspension. Set
  // afterwards, the flag could overwrite the reset done by a call that finished at once, and the
  // form would stay locked.
  occupe_ = true;
  erreur_.reset();
  majAlertes();
  majOccupe();
  // Everything the coroutine needs comes as parameters, which live in its frame; captures would be
  // lost with the temporary lambda. The texts are copies, so edits made during the call have no
  // effect on it. The screen is a weak pointer, as it may be destroyed before the answer.
  [](QPointer<EcranConnexion> ecran, Session& session, QString identifiant,
     QString motDePasse) -> QCoro::Task<void> {
    // Holding the failure lets success and failure share the same ending, where the form is always
    // unlocked if it still exists. Nobody awaits this task, so an exception that escaped would
    // reach no one.
    std::exception_ptr echec;
    try {
      co_await session.connecter(identifiant, motDePasse);
    } catch (...) {
      echec = std::current_exception();
    }
    if (!ecran)
      co_return;
    if (echec)
      ecran->erreur_ = texteEchec(echec);
    ecran->occupe_ = false;
    ecran->majAlertes();
    ecran->majOccupe();
  }(this, session_, identifiant_->text(), motDePasse_->text());
}

// --- Password change ---

EcranMotDePasse::EcranMotDePasse(Session& session, bool obligatoire, QWidget* parent)
    : QWidget(parent), session_(session), obligatoire_(obligatoire)
{
  setObjectName(QStringLiteral("EcranMotDePasse"));
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  // The back bar belongs to the optional change. The compulsory one offers no way back here, but a
  // log-out button further down.
  if (!obligatoire_) {
    auto* barre = new BarreDetail(QStringLiteral("mot de passe"), QString(), this);
    barre->ajouterRetour();
    racine->addWidget(barre);
  }

  auto* defilement = new QScrollArea(this);
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  racine->addWidget(defilement, 1);
  // Built in the viewport, under its final style: setWidget neither reparents nor restyles it.
  auto* contenu = new QWidget(defilement->viewport());
  auto* centre = new QHBoxLayout(contenu);
  auto* colonneW = new QWidget(contenu);
  colonneW->setMaximumWidth(480);
  centre->addStretch(1);
  centre->addWidget(colonneW, 10);
  centre->addStretch(1);
  auto* colonne = new QVBoxLayout(colonneW);
  colonne->setContentsMargins(8, 24, 8, 24);
  colonne->setSpacing(10);

  if (obligatoire_) {
    // Without a known user the greeting is shown with no first name.
    const QString prenom = session_.moi() ? session_.moi()->prenom.toLower() : QString();
    auto* bienvenue = new QLabel(QStringLiteral("bienvenue ") + prenom, colonneW);
    bienvenue->setObjectName(QStringLiteral("bienvenue"));
    bienvenue->setStyleSheet(QStringLiteral("color: %1; font-size: 30px; font-weight: 300;")
                                 .arg(QColor(couleurs::primaire).name()));
    colonne->addWidget(bienvenue);
    auto* explication = new QLabel(
        QStringLiteral(
            "Choisissez votre mot de passe personnel. Le mot de passe provisoire ne servira plus."),
        colonneW);
    explication->setWordWrap(true);
    colonne->addWidget(explication);
    colonne->addSpacing(8);
  }

  // Captures the layout and column by reference, which is sound because it is called only inside
  // this constructor. Each call appends a label and its field, so the order of the calls is the
  // order on screen.
  auto ajouterChamp = [&](const QString& titre, const QString& nom) {
    colonne->addWidget(libelle(titre, colonneW));
    auto* c = champ(colonneW, nom, QString());
    c->setEchoMode(QLineEdit::Password);
    c->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    colonne->addWidget(c);
    return c;
  };
  actuel_ = ajouterChamp(obligatoire_ ? QStringLiteral("Mot de passe provisoire")
                                      : QStringLiteral("Mot de passe actuel"),
                         QStringLiteral("actuel"));
  nouveau_ = ajouterChamp(QStringLiteral("Nouveau mot de passe"), QStringLiteral("nouveau"));
  auto* aide = new QLabel(QStringLiteral("8 caractères au moins, pas uniquement des chiffres"), colonneW);
  aide->setStyleSheet(
      QStringLiteral("color: %1; font-size: 12px;").arg(QColor(couleurs::texteSecondaire).name()));
  colonne->addWidget(aide);
  confirmation_ =
      ajouterChamp(QStringLiteral("Nouveau mot de passe, encore une fois"), QStringLiteral("confirmation"));

  erreur_ = new _Alerte(colonneW);
  erreur_->setObjectName(QStringLiteral("erreurMotDePasse"));
  colonne->addWidget(erreur_);

  enregistrer_ = new QPushButton(QStringLiteral("Enregistrer le mot de passe"), colonneW);
  enregistrer_->setObjectName(QStringLiteral("enregistrerMotDePasse"));
  definirRole(enregistrer_, Role::plein);
  enregistrer_->setMinimumHeight(44);
  colonne->addSpacing(6);
  colonne->addWidget(enregistrer_);
  // In the optional form deconnecter_ stays null, so code that uses it must test it first, as
  // majEtat does.
  if (obligatoire_) {
    deconnecter_ = new QPushButton(QStringLiteral("Ce n’est pas mon compte : se déconnecter"), colonneW);
    deconnecter_->setObjectName(QStringLiteral("pasMonCompte"));
    definirRole(deconnecter_, Role::texte);
    colonne->addWidget(deconnecter_);
    connect(deconnecter_, &QPushButton::clicked, this, [this] { session_.deconnecter(); });
  }
  colonne->addStretch(1);
  defilement->setWidget(contenu);

  // Enter walks through the fields in order: current, new, confirmation, then _valider.
  connect(actuel_, &QLineEdit::returnPressed, nouveau_, [this] { nouveau_->setFocus(); });
  connect(nouveau_, &QLineEdit::returnPressed, confirmation_, [this] { confirmation_->setFocus(); });
  connect(confirmation_, &QLineEdit::returnPressed, this, &EcranMotDePasse::_valider);
  connect(enregistrer_, &QPushButton::clicked, this, &EcranMotDePasse::_valider);
  actuel_->setFocus();
}

// Derives the buttons from occupe_; call it after every change of that flag. Logging out is
// blocked too while a change is being saved.
void EcranMotDePasse::majEtat()
{
  enregistrer_->setEnabled(!occupe_);
  enregistrer_->setText(occupe_ ? QStringLiteral("Enregistrement…")
                                : QStringLiteral("Enregistrer le mot de passe"));
  if (deconnecter_)
    deconnecter_->setEnabled(!occupe_);
}

void EcranMotDePasse::_valider()
{
  if (occupe_)
    return;
  // Only the first failing test is reported, in field order. With a current password present,
  // "abc1234" is refused for its 7 characters before any comparison; "abcd1234" confirmed as
  // "abcd1235" passes the length test and fails the match. size() counts UTF-16 units, so a
  // character outside the basic plane counts as two. A refusal by the session arrives later,
  // through texteEchec.
  std::optional<QString> erreur;
  if (actuel_->text().isEmpty())
    erreur = obligatoire_ ? QStringLiteral("Saisissez le mot de passe provisoire reçu de la direction.")
                          : QStringLiteral("Saisissez votre mot de passe actuel.");
  else if (nouveau_->text().size() < 8)
    erreur = QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères.");
  else if (nouveau_->text() != confirmation_->text())
    erreur = QStringLiteral("Les deux saisies du nouveau mot de passe sont différentes.");
  if (erreur) {
    erreur_->setText(*erreur);
    erreur_->show();
    return;
  }
  // The earlier error is hidden at once, so it cannot be taken for the result of this new attempt.
  occupe_ = true;
  erreur_->hide();
  majEtat();
  // Same arrangement as in _connecter: parameters instead of captures, and a weak pointer to the
  // screen.
  [](QPointer<EcranMotDePasse> ecran, Session& session, QString actuel,
     QString nouveau) -> QCoro::Task<void> {
    std::exception_ptr echec;
    try {
      co_await session.changerMotDePasse(actuel, nouveau);
    } catch (...) {
      echec = std::current_exception();
    }
    if (!ecran)
      co_return;
    // Unlocked before the outcome is examined, so that after a failure the user can correct the
    // fields and try again.
    ecran->occupe_ = false;
    ecran->majEtat();
    if (echec) {
      ecran->erreur_->setText(texteEchec(echec));
      ecran->erreur_->show();
      co_return;
    }
    // In the compulsory case the work here ends with the form unlocked; leaving the screen is not
    // decided in this class.
    if (!ecran->obligatoire_) {
      // The page closes, and the message shows on the page below it.
      Navigateur* n = Navigateur::de(ecran);
      // The page below must be found before this one closes, while the depth still counts it: at
      // depth 3 the top route is 2 and the one below is 1. At depth 1 there is none, and no
      // message is shown. The weak pointer covers its destruction during the closing.
      QPointer<QWidget> dessous = n && n->profondeur() >= 2 ? n->route(n->profondeur() - 2) : nullptr;
      if (Route* page = routeDe(ecran))
        page->fermer();
      if (dessous)
        afficherMessage(dessous,
                        QStringLiteral("Mot de passe changé. Vos autres appareils sont déconnectés."));
    }
  }(this, session_, actuel_->text(), nouveau_->text());
}
