/*
 * Shows the administration's list of accounts, the form that creates or edits one, and the dialog
 * that displays a provisional password. A loader fetches accounts and roles together, and
 * `_construire` turns them into a header and clickable rows. A click runs `_ouvrir`, which awaits
 * the form and gets back a `_Resultat`, or nothing if the form was abandoned. It then reloads the
 * list and shows either the password or a confirmation message. The work runs in coroutines, so a
 * widget may be gone after an await and has to be checked before its members are used again.
 */
#include "ecrans/administration/utilisateurs.h"

#include "api/tenzal.h"
#include "ecrans/administration/administration.h"
#include "outils/format.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString _gris()
{
  return theme::hex(couleurs::texteSecondaire);
}

} // namespace

namespace admin {

// A disabled account gets that single mention, whatever its activity or password. Otherwise the
// parts add up: an active account that has never connected and still has its first password reads
// "jamais connecté · mot de passe provisoire".
QString etatCompte(const UtilisateurAdmin& c)
{
  if (!c.is_active)
    return QStringLiteral("compte désactivé");
  QString etat = c.derniere_activite ? QStringLiteral("actif ") + Format::relatif(*c.derniere_activite)
                                     : QStringLiteral("jamais connecté");
  if (c.doit_changer_mot_de_passe)
    etat += QStringLiteral(" · mot de passe provisoire");
  return etat;
}

namespace {

// One account of the list; the whole row opens the form.
class _LigneUtilisateur : public QAbstractButton {
public:
  // `roles` serves only to find the role's name and is not kept. Everything shown is fixed at
  // construction, so a changed account needs a new row, which a reload builds.
  _LigneUtilisateur(const UtilisateurAdmin& c, const QList<RoleAdmin>& roles, QWidget* parent)
      : QAbstractButton(parent)
  {
    setObjectName(QStringLiteral("utilisateur_%1").arg(c.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 12, 12, 12);
    rangee->setSpacing(12);
    rangee->addWidget(new _Initiales(c.initiales, !c.is_active, this), 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(3);
    auto* haut = new QWidget(this);
    auto* flux = new DispositionFlux(haut, 8, 4);
    auto* nom = new QLabel(c.nom, haut);
    nom->setObjectName(QStringLiteral("nomCompte"));
    // Names are typed by people. Plain text stops QLabel from reading one that contains tags as
    // rich text.
    nom->setTextFormat(Qt::PlainText);
    nom->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; color: %1;")
                           .arg(theme::hex(c.is_active ? couleurs::texte : couleurs::texteSecondaire)));
    flux->addWidget(nom);
    // This label also stays when the account has a role whose id is not in `roles`, not only when
    // it has none.
    QString libelleRole = QStringLiteral("sans rôle");
    for (const RoleAdmin& r : roles)
      if (c.role && r.id == *c.role) {
        libelleRole = r.nom.toLower();
        break;
      }
    auto* role = new Pastille(libelleRole, haut);
    role->setObjectName(QStringLiteral("roleCompte"));
    flux->addWidget(role);
    textes->addWidget(haut);
    auto* detail = new QLabel(c.username + QStringLiteral(" · ") + etatCompte(c), this);
    detail->setObjectName(QStringLiteral("detailCompte"));
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(_gris()));
    textes->addWidget(detail);
    rangee->addLayout(textes, 1);
    auto* crayon = new QLabel(this);
    crayon->setPixmap(
        pixmapIcone(Icone::Modifier, QColor::fromRgba(couleurs::texteSecondaire), 20, devicePixelRatioF()));
    rangee->addWidget(crayon, 0, Qt::AlignVCenter);
    // Lets clicks and hovering pass through the labels to the button, so the whole row reacts. The
    // search is recursive and covers the labels inside `haut`, but it sees only existing children:
    // a widget added after this loop would swallow the clicks that land on it.
    for (QWidget* w : findChildren<QWidget*>())
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button has no text of its own, as the labels carry it all, so a screen reader is given
    // the name and the detail line explicitly.
    setAccessibleName(c.nom);
    setAccessibleDescription(detail->text());
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  // The height depends on the width: the name and role flow onto two lines and the detail wraps
  // when the row is narrow.
  int heightForWidth(int largeur) const override { return layout()->heightForWidth(largeur); }

protected:
  // Paints only the background, since the child labels draw themselves on top. Keyboard focus
  // shows as a bar 3 pixels wide on the left edge, because no style draws a focus frame here.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
    if (hasFocus())
      p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
  }
};

} // namespace

// --- the users view ---

_Utilisateurs::_Utilisateurs(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("vueUtilisateurs"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // The lambda captures nothing, so its coroutine does not depend on how long the closure lives.
  // An exception, from the missing service or from a request, travels through the task to whoever
  // awaits it, here the loader.
  const Chargeur<_DonneesUtilisateurs>::Operation charger = []() -> QCoro::Task<_DonneesUtilisateurs> {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    // Both calls are made before the first await, so the two requests overlap instead of following
    // each other. Awaiting each call directly would add up their delays.
    auto comptes = tenzal->utilisateurs();
    auto roles = tenzal->roles();
    _DonneesUtilisateurs d;
    d.comptes = co_await comptes;
    d.roles = co_await roles;
    co_return d;
  };
  // The second function builds the view from the data of a load. Rows and header are therefore
  // made anew from the data and never updated in place.
  chargeur_ = new Chargeur<_DonneesUtilisateurs>(
      charger,
      [this](QWidget* parent, const _DonneesUtilisateurs& d, std::function<void()>) {
        return _construire(parent, d);
      },
      this);
  colonne->addWidget(chargeur_);
}

QWidget* _Utilisateurs::_construire(QWidget* parent, const _DonneesUtilisateurs& d)
{
  // The count and the button at both ends, the button on a line of its own when narrow.
  auto* entete = new QWidget;
  entete->setObjectName(QStringLiteral("teteUtilisateurs"));
  auto* flux = new DispositionFlux(entete, 12, 8);
  flux->definirEtalement(true);
  // The heading counts active accounts only, while the rows below include the disabled ones: with
  // five accounts, two of them disabled, it announces 3 above five rows.
  qint64 actifs = 0;
  for (const UtilisateurAdmin& c : d.comptes)
    actifs += c.is_active ? 1 : 0;
  auto* compte = new QLabel(Format::pluriel(actifs, QStringLiteral("utilisateur")), entete);
  compte->setObjectName(QStringLiteral("compteUtilisateurs"));
  styleTitreSection(compte);
  flux->addWidget(compte);
  auto* ajouter = new QPushButton(qicone(Icone::AjoutPersonne, Qt::white, 20),
                                  QStringLiteral("Ajouter un utilisateur"), entete);
  ajouter->setObjectName(QStringLiteral("ajouterUtilisateur"));
  definirRole(ajouter, Role::plein);
  ajouter->setMinimumHeight(42);
  ajouter->setCursor(Qt::PointingHandCursor);
  connect(ajouter, &QPushButton::clicked, this, [this] { _ouvrir(std::nullopt); });
  flux->addWidget(ajouter);

  std::vector<QWidget*> lignes;
  for (const UtilisateurAdmin& c : d.comptes) {
    auto* ligne = new _LigneUtilisateur(c, d.roles, nullptr);
    // The account is captured by copy: `d` belongs to the loader, and the click comes long after
    // this function has returned.
    connect(ligne, &QAbstractButton::clicked, this, [this, c] { _ouvrir(c); });
    lignes.push_back(ligne);
  }
  // The list's reload callback holds a guarded pointer, so a call that comes after the loader is
  // destroyed does nothing.
  QPointer<Chargeur<_DonneesUtilisateurs>> chargeur(chargeur_);
  return new _Liste(
      entete, lignes,
      [chargeur] {
        if (chargeur)
          static_cast<void>(chargeur->recharger());
      },
      parent);
}

// Runs one opening of the form from start to end; without an account the form creates one.
// `compte` is taken by value because the coroutine goes on after the caller's click handler has
// returned.
QCoro::Task<> _Utilisateurs::_ouvrir(std::optional<UtilisateurAdmin> compte)
{
  QPointer<_Utilisateurs> garde(this);
  // Copied, so the form keeps its own list of roles even if the loader's data is replaced while it
  // is open.
  const QList<RoleAdmin> roles =
      chargeur_->etat().donnees ? chargeur_->etat().donnees->roles : QList<RoleAdmin>{};
  const std::function<QWidget*(QWidget*)> constructeur = [compte, roles](QWidget* couche) {
    return new _FormulaireUtilisateur(compte, roles, couche);
  };
  std::optional<_Resultat> resultat = co_await afficherFormulaire<_Resultat>(this, constructeur);
  // An abandoned form has changed nothing, so there is no reload. `garde` is tested before
  // `chargeur_` is touched, as the view may have been destroyed while the form was open.
  if (!resultat || !garde)
    co_return;
  // Reloading comes first, so the list is refreshed before the password or the message appears. It
  // is an await too, hence the second test of `garde`.
  co_await chargeur_->recharger();
  if (!garde)
    co_return;
  // Creating an account or asking for a new password fills `motDePasse`; saving an edit or
  // disconnecting the devices fills `message` instead. The presence of the password, even an empty
  // one, decides the branch.
  if (resultat->motDePasse) {
    if (resultat->motDePasse->isEmpty()) {
      // An empty password cannot be passed on, and the old one no longer works.
      afficherMessage(
          this,
          QStringLiteral("Le serveur n’a pas donné de mot de passe provisoire : utilisez « Nouveau "
                         "mot de passe provisoire »."),
          true);
    } else {
      // Moved out and then reset, so `resultat`, which lives until this coroutine ends, does not
      // keep the password while the dialog is open.
      QString motDePasse = std::move(*resultat->motDePasse);
      resultat->motDePasse.reset();
      const UtilisateurAdmin compte = resultat->compte;
      co_await afficherMotDePasse(this, compte, std::move(motDePasse));
    }
  } else if (resultat->message) {
    afficherMessage(this, *resultat->message);
  }
}

// --- the account form ---

_FormulaireUtilisateur::_FormulaireUtilisateur(std::optional<UtilisateurAdmin> compte, QList<RoleAdmin> roles,
                                               QWidget* parent)
    : Formulaire(compte ? QStringLiteral("compte") : QStringLiteral("nouvel utilisateur"),
                 OptionsFormulaire{
                     compte ? QString()
                            : QStringLiteral(
                                  "Un mot de passe provisoire est créé : il sera affiché une seule fois."),
                     true, compte ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le compte")},
                 parent),
      compte_(std::move(compte)), roles_(std::move(roles))
{
  setObjectName(QStringLiteral("formulaireUtilisateur"));
  // The parameters have been moved into the members by now, so the body must read `compte_` and
  // `roles_`. `role_` and `actif_` follow the controls from here on, and they are what
  // `_enregistrer` sends.
  if (compte_) {
    role_ = compte_->role;
    actif_ = compte_->is_active;
  }

  auto* noms = new QWidget(this);
  auto* rangee = new QHBoxLayout(noms);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(10);
  prenom_ = new ChampTexte(decorationChamp(QStringLiteral("Prénom"), {.obligatoire = true}), noms);
  prenom_->setObjectName(QStringLiteral("prenom"));
  mettreMajuscules(prenom_, Majuscules::mots);
  nom_ = new ChampTexte(decorationChamp(QStringLiteral("Nom")), noms);
  nom_->setObjectName(QStringLiteral("nom"));
  mettreMajuscules(nom_, Majuscules::mots);
  rangee->addWidget(prenom_, 1);
  rangee->addWidget(nom_, 1);
  ajouterChamp(noms);

  identifiant_ = new ChampTexte(
      decorationChamp(QStringLiteral("Identifiant de connexion"), {.obligatoire = true}), this);
  identifiant_->setObjectName(QStringLiteral("identifiant"));
  // A login is not a word of the language: on a touch keyboard, automatic capitals or suggestions
  // would alter what is typed.
  identifiant_->ligne()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  ajouterChamp(identifiant_);

  telephone_ = new ChampTexte(decorationChamp(QStringLiteral("Téléphone")), this);
  telephone_->setObjectName(QStringLiteral("telephone"));
  telephone_->ligne()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  ajouterChamp(telephone_);

  choixRole_ = new ChampChoix(QStringLiteral("Rôle"), true, this);
  choixRole_->setObjectName(QStringLiteral("role"));
  ChampChoix::Entrees entrees;
  for (const RoleAdmin& r : roles_)
    entrees.emplace_back(valeurId(r.id), r.nom);
  // Without a role, as for a new account, an empty value is passed and `role_` stays unset until
  // someone chooses; `_enregistrer` refuses to go on before that.
  choixRole_->definirEntrees(entrees, role_ ? valeurId(*role_) : QVariant());
  // The loop pairs row `i` of the model with `roles_[i]`. This holds only while the entries are
  // added in the order of `roles_`, with nothing placed before them.
  if (_moi()) {
    // One's own account keeps full rights: the other roles are listed, not choosable.
    if (auto* modele = qobject_cast<QStandardItemModel*>(choixRole_->liste()->model()))
      for (int i = 0; i < roles_.size(); ++i)
        if (!roles_[i].tous_les_droits)
          if (QStandardItem* item = modele->item(i))
            item->setEnabled(false);
  }
  // A value that carries no id leaves the previous choice in place.
  connect(choixRole_, &ChampChoix::choisi, this, [this](const QVariant& v) {
    if (const std::optional<qint64> id = idDe(v))
      role_ = *id;
  });
  ajouterChamp(choixRole_);

  // No switch on one's own account, nor on a new one: `interrupteur_` exists only when editing
  // someone else, and `_enregistrer` works out the active state for the other two cases.
  if (compte_ && !_moi()) {
    interrupteur_ = new LigneInterrupteur(
        QStringLiteral(
            "Compte actif (désactivé : la personne ne peut plus se connecter, son historique reste)"),
        {}, this);
    interrupteur_->setObjectName(QStringLiteral("actif"));
    interrupteur_->titre()->setWordWrap(true);
    interrupteur_->titre()->setStyleSheet(QStringLiteral("font-size: 15px;"));
    interrupteur_->definirEtat(actif_);
    connect(interrupteur_, &LigneInterrupteur::bascule, this, [this](bool actif) { actif_ = actif; });
    ajouterChamp(interrupteur_);
  }

  if (compte_) {
    prenom_->definirTexte(compte_->first_name);
    nom_->definirTexte(compte_->last_name);
    identifiant_->definirTexte(compte_->username);
    telephone_->definirTexte(compte_->telephone);
    motDePasse_ = new QPushButton(qicone(Icone::Cle, QColor::fromRgba(couleurs::primaire), 20),
                                  QStringLiteral("Nouveau mot de passe provisoire"), this);
    motDePasse_->setObjectName(QStringLiteral("nouveauMotDePasse"));
    connect(motDePasse_, &QPushButton::clicked, this, [this] { _nouveauMotDePasse(); });
    ajouterAction(motDePasse_);
    deconnecter_ = new QPushButton(qicone(Icone::Effacement, QColor::fromRgba(couleurs::primaire), 20),
                                   QStringLiteral("Déconnecter tous ses appareils"), this);
    deconnecter_->setObjectName(QStringLiteral("deconnecterAppareils"));
    connect(deconnecter_, &QPushButton::clicked, this, [this] { _deconnecter(); });
    ajouterAction(deconnecter_);
  } else {
    // The login follows the first name at each change until it is typed by hand. This is connected
    // only for a new account, so correcting the first name of an existing one leaves its login
    // alone.
    connect(prenom_, &ChampTexte::texteModifie, this, [this](const QString& prenom) {
      if (!loginTape_)
        identifiant_->definirTexte(proposerIdentifiant(prenom));
    });
    // Focus waits for the next turn of the event loop, as the form is not on screen yet while it
    // is being built. The field is the timer's context, so nothing runs if it is destroyed first.
    QTimer::singleShot(0, prenom_->ligne(), [l = prenom_->ligne()] { l->setFocus(Qt::OtherFocusReason); });
  }
  // `textEdited` is emitted for the user's typing and not when the program sets the text. With
  // `textChanged`, the first proposed login would set the flag and stop the proposals.
  connect(identifiant_->ligne(), &QLineEdit::textEdited, this, [this] { loginTape_ = true; });
  connect(this, &Formulaire::soumettre, this, [this] { _enregistrer(); });
}

// False for a new account and when the session or its user is absent. Ids are compared because the
// login can be changed in this very form.
bool _FormulaireUtilisateur::_moi() const
{
  const Session* session = services().session;
  return compte_ && session && session->moi() && session->moi()->id == compte_->id;
}

// Given to `_executer` as a member pointer by the three requests of the form. The two extra
// buttons exist only when editing, hence the tests.
void _FormulaireUtilisateur::_occuper(bool occupe)
{
  definirOccupe(occupe);
  if (motDePasse_)
    motDePasse_->setEnabled(!occupe);
  if (deconnecter_)
    deconnecter_->setEnabled(!occupe);
}

// Checks the fields, sends them, then closes the form with the result. The first failed check
// shows its message and leaves the form open with what was typed. The last name and the telephone
// may be empty and are then sent as empty strings.
QCoro::Task<> _FormulaireUtilisateur::_enregistrer()
{
  // A second submission while a request runs is dropped; otherwise a double press on creation
  // could send two accounts.
  if (occupe())
    co_return;
  const QString prenom = prenom_->texte().trimmed();
  const QString login = identifiant_->texte().trimmed();
  if (prenom.isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez le prénom."), true);
    co_return;
  }
  if (login.isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez l’identifiant."), true);
    co_return;
  }
  if (!role_) {
    afficherMessage(this, QStringLiteral("Choisissez le rôle."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("first_name"), prenom);
  corps.inserer(QStringLiteral("last_name"), nom_->texte().trimmed());
  corps.inserer(QStringLiteral("username"), login);
  corps.inserer(QStringLiteral("telephone"), telephone_->texte().trimmed());
  corps.inserer(QStringLiteral("role"), static_cast<long long>(*role_));
  // Three cases: a new account is sent as active, one's own keeps the state it was loaded with,
  // and any other takes the state of the switch.
  corps.inserer(QStringLiteral("is_active"), compte_ ? (_moi() ? compte_->is_active : actif_) : true);

  // `resultat` and `corps` live in this coroutine and the request reaches them by reference, which
  // holds because `_executer` is awaited before they go away. The request moves `corps` out, so it
  // can run only once.
  std::optional<_Resultat> resultat;
  const std::function<QCoro::Task<>(Tenzal&)> requete = [this, &corps,
                                                         &resultat](Tenzal& tenzal) -> QCoro::Task<> {
    if (!compte_) {
      auto [cree, motDePasse] = co_await tenzal.creerUtilisateur(std::move(corps));
      resultat = _Resultat{std::move(cree), std::move(motDePasse), std::nullopt};
    } else {
      const qint64 id = compte_->id;
      UtilisateurAdmin modifie = co_await tenzal.modifierUtilisateur(id, std::move(corps));
      // Built before `modifie` is moved into the result on the next line; in the reverse order the
      // name could already be empty.
      const QString message = QStringLiteral("Compte de ") + modifie.nom + QStringLiteral(" enregistré.");
      resultat = _Resultat{std::move(modifie), std::nullopt, message};
    }
  };
  // Nothing of the form is touched after a false answer. Reading `*resultat` below relies on true
  // meaning that the request ran to its end and filled it.
  if (!co_await _executer(this, &_FormulaireUtilisateur::_occuper, requete))
    co_return;
  // Hands the result to the `afficherFormulaire` awaited in `_ouvrir`; the type must stay the one
  // awaited there.
  fermerFormulaire(this, std::move(*resultat));
}

// Asks for confirmation, has the server make a password, then closes the form with it. Fields
// edited but not saved are not sent: the result carries the account as it was loaded.
QCoro::Task<> _FormulaireUtilisateur::_nouveauMotDePasse()
{
  if (occupe() || !compte_)
    co_return;
  // Taken before the first await, while the form surely exists; after the confirmation it tells
  // whether `this` can still be used.
  QPointer<QWidget> garde(this);
  // Named locals: GCC 12 may destroy some temporaries of a co_await operand twice.
  const QString titre = QStringLiteral("Nouveau mot de passe provisoire ?");
  const QString texte =
      compte_->nom +
      QStringLiteral(" sera déconnecté de tous ses appareils et devra se reconnecter avec ce mot de passe.");
  const QString action = QStringLiteral("Donner un mot de passe");
  const bool oui = co_await _confirmer(this, titre, texte, action);
  if (!oui || !_montre(garde))
    co_return;
  std::optional<QString> motDePasse;
  const std::function<QCoro::Task<>(Tenzal&)> requete = [this, &motDePasse](Tenzal& tenzal) -> QCoro::Task<> {
    const qint64 id = compte_->id;
    motDePasse = co_await tenzal.motDePasseProvisoire(id);
  };
  if (!co_await _executer(this, &_FormulaireUtilisateur::_occuper, requete))
    co_return;
  // No message is given: the password alone sends `_ouvrir` to the password dialog.
  fermerFormulaire(this, _Resultat{*compte_, std::move(motDePasse), std::nullopt});
}

// Follows the same steps as `_nouveauMotDePasse`, but the server returns nothing to show, so the
// result carries a message and no password. Unsaved edits are dropped here too.
QCoro::Task<> _FormulaireUtilisateur::_deconnecter()
{
  if (occupe() || !compte_)
    co_return;
  QPointer<QWidget> garde(this);
  const QString titre = QStringLiteral("Déconnecter ") + compte_->nom + QStringLiteral(" ?");
  const QString texte = QStringLiteral(
      "Tous ses téléphones et ordinateurs sont déconnectés (téléphone perdu, changement de poste). "
      "Il pourra se reconnecter avec son mot de passe.");
  const QString action = QStringLiteral("Déconnecter");
  const bool oui = co_await _confirmer(this, titre, texte, action);
  // `oui` is a local of the coroutine and can be read whatever happened to the form, whereas
  // `compte_` is read only once `garde` has been checked.
  if (!oui || !_montre(garde))
    co_return;
  const std::function<QCoro::Task<>(Tenzal&)> requete = [this](Tenzal& tenzal) -> QCoro::Task<> {
    const qint64 id = compte_->id;
    co_await tenzal.deconnecterUtilisateur(id);
  };
  if (!co_await _executer(this, &_FormulaireUtilisateur::_occuper, requete))
    co_return;
  fermerFormulaire(this, _Resultat{*compte_, std::nullopt,
                                   compte_->nom + QStringLiteral(" est déconnecté de tous ses appareils.")});
}

} // namespace admin

// --- the password dialog ---

namespace {

// Shows the login and the password, with a button to copy the password and one to close. The
// cleanup sits in the destructor rather than in the closing button, so it covers each way of
// closing.
class _DialogueMotDePasse : public QWidget {
public:
  _DialogueMotDePasse(const UtilisateurAdmin& compte, const QString& motDePasse, QWidget* parent)
      : QWidget(parent)
  {
    setObjectName(QStringLiteral("dialogueMotDePasse"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 22, 24, 16);
    colonne->setSpacing(0);
    auto* titre = new QLabel(QStringLiteral("Mot de passe provisoire"), this);
    titre->setObjectName(QStringLiteral("titreMotDePasse"));
    definirRole(titre, Role::titrePage);
    colonne->addWidget(titre);
    colonne->addSpacing(14);
    auto* consigne = new TexteMultiligne(QStringLiteral("Communiquez-le à ") + compte.nom +
                                             QStringLiteral(". Il le changera à sa première connexion."),
                                         this);
    consigne->setObjectName(QStringLiteral("consigneMotDePasse"));
    consigne->setTextFormat(Qt::PlainText);
    consigne->setWordWrap(true);
    consigne->setStyleSheet(QStringLiteral("font-size: 15px;"));
    colonne->addWidget(consigne);
    colonne->addSpacing(14);
    auto* identifiant = new LigneValeur(QStringLiteral("Identifiant"), compte.username, true, this);
    identifiant->setObjectName(QStringLiteral("identifiantMotDePasse"));
    colonne->addWidget(identifiant);
    colonne->addSpacing(6);
    motDePasse_ = motDePasse;
    mot_ = new QLabel(motDePasse, this);
    mot_->setObjectName(QStringLiteral("motDePasse"));
    mot_->setTextFormat(Qt::PlainText);
    // The password can also be selected by hand, which on some systems fills the selection
    // clipboard without any use of the copy button.
    mot_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mot_->setAlignment(Qt::AlignCenter);
    mot_->setMinimumHeight(56);
    QFont f = mot_->font();
    f.setPixelSize(22);
    f.setWeight(QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    mot_->setFont(f);
    mot_->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 10px;")
                            .arg(theme::hex(couleurs::teinte), theme::hex(couleurs::texte)));
    colonne->addWidget(mot_);
    colonne->addSpacing(8);
    auto* note = new QLabel(QStringLiteral("Il ne sera plus affiché ensuite."), this);
    note->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(_gris()));
    colonne->addWidget(note);
    colonne->addSpacing(16);
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    boutons->addStretch(1);
    auto* copier = new QPushButton(qicone(Icone::Copier, QColor::fromRgba(couleurs::primaire), 18),
                                   QStringLiteral("Copier"), this);
    copier->setObjectName(QStringLiteral("copierMotDePasse"));
    definirRole(copier, Role::texte);
    auto* note2 = new QPushButton(QStringLiteral("C’est noté"), this);
    note2->setObjectName(QStringLiteral("noteMotDePasse"));
    definirRole(note2, Role::texte);
    boutons->addWidget(copier);
    boutons->addWidget(note2);
    colonne->addLayout(boutons);
    connect(copier, &QPushButton::clicked, this, [this] {
      if (QClipboard* pressePapiers = QGuiApplication::clipboard())
        pressePapiers->setText(mot_->text());
      if (isVisible())
        afficherMessage(this, QStringLiteral("Mot de passe copié"));
    });
    // The label is emptied before closing starts, so the password is off the screen at once.
    // `motDePasse_` keeps its value, as the destructor still needs it for the comparison.
    connect(note2, &QPushButton::clicked, this, [this] {
      mot_->clear();
      fermerFormulaire(this, true);
    });
  }
  // However it closes, the password leaves the clipboards that still hold it (the selection too:
  // the label's text can be selected).
  ~_DialogueMotDePasse() override
  {
    mot_->clear();
    if (QClipboard* pressePapiers = QGuiApplication::clipboard()) {
      for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        // The selection clipboard exists only on some platforms, such as X11; elsewhere this round
        // is skipped.
        if (mode == QClipboard::Selection && !pressePapiers->supportsSelection())
          continue;
        const QString tenu = pressePapiers->text(mode);
        // Cleared only if the content is exactly the password: whatever the user has copied since
        // then stays.
        if (!tenu.isEmpty() && tenu == motDePasse_)
          pressePapiers->clear(mode);
      }
    }
    motDePasse_.fill(QChar(0));
  }

private:
  QLabel* mot_;
  QString motDePasse_; // to recognise it on the clipboard once the label is cleared
};

} // namespace

// Returns once the dialog is closed; the way it was closed does not matter, so the answer is
// ignored.
QCoro::Task<> afficherMotDePasse(QWidget* contexte, UtilisateurAdmin compte, QString motDePasse)
{
  // Capturing by reference works because both parameters were taken by value and live in the
  // coroutine until it ends, after the awaited dialog. With reference parameters, the caller's
  // objects would have to last as long.
  const std::function<QWidget*(QWidget*)> constructeur = [&compte, &motDePasse](QWidget* couche) {
    return new _DialogueMotDePasse(compte, motDePasse, couche);
  };
  // Only the dialog holds the password from here on.
  co_await afficherFormulaire<bool>(contexte, constructeur, true);
  motDePasse.fill(QChar(0));
  motDePasse.clear();
}
