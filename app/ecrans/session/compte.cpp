/*
 * Shows the account sheet as one coroutine: it builds the sheet from a copy of the user's details,
 * wires its buttons, starts reading the version on the side, then waits for the sheet to close.
 * The button handlers run during that wait, so they hold weak pointers to the sheet and to the
 * page it was opened from. Logging out is a chain of steps, each of which can stop it: the
 * confirmation, the closing of the open pages, the closing of the sheet, then the session's own
 * log-out.
 */
#include "ecrans/session/compte.h"

#include "api/client.h"
#include "ecrans/session/connexion.h"
#include "socle/services.h"
#include "socle/navigation.h"
#include "plateforme/lanceur.h"
#include "plateforme/systeme.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/couches.h"
#include "widgets/icones.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The authority part of the base address: a port is kept, the scheme and the path are dropped.
// Without a session the result is empty.
QString hoteServeur()
{
  const QString base = services().session ? services().session->client().adresseBase() : QString();
  return QUrl(base).authority();
}

// Called twice per sheet: first with an empty version so the line has its place at once, then with
// the real one when it has been read.
QString ligneVersion(const QString& version)
{
  return QStringLiteral("Tenzal %1 (%2) · %3").arg(version).arg(buildApplication()).arg(hoteServeur());
}

QPushButton* boutonContour(Icone i, const QString& texte, const QString& nom, QWidget* parent)
{
  auto* b = new QPushButton(qicone(i, QColor(couleurs::primaire), 20), texte, parent);
  b->setObjectName(nom);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// "Se déconnecter ?": true only for the log-out button.
QCoro::Task<bool> confirmerDeconnexion(QWidget* contexte)
{
  // The form is built by the layer that shows it, which supplies the parent. Both buttons answer
  // through fermerFormulaire on w, the root this function returns.
  const std::function<QWidget*(QWidget*)> constructeur = [](QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("confirmationDeconnexion"));
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(24, 24, 24, 20);
    c->setSpacing(12);
    auto* titre = new QLabel(QStringLiteral("Se déconnecter ?"), w);
    definirRole(titre, Role::titrePage);
    c->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Vous ne recevrez plus les notifications sur cet appareil."), w);
    texte->setWordWrap(true);
    c->addWidget(texte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), w);
    annuler->setObjectName(QStringLiteral("annulerDeconnexion"));
    definirRole(annuler, Role::texte);
    auto* confirmer = new QPushButton(QStringLiteral("Se déconnecter"), w);
    confirmer->setObjectName(QStringLiteral("confirmerDeconnexion"));
    definirRole(confirmer, Role::plein);
    QObject::connect(annuler, &QPushButton::clicked, w, [w] { fermerFormulaire(w, false); });
    QObject::connect(confirmer, &QPushButton::clicked, w, [w] { fermerFormulaire(w, true); });
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    c->addLayout(boutons);
    return w;
  };
  // A form closed without either button gives no value, which counts as a refusal.
  const std::optional<bool> reponse = co_await afficherFormulaire<bool>(contexte, constructeur, true);
  co_return reponse.value_or(false);
}

} // namespace

QCoro::Task<void> afficherCompte(QWidget* contexte)
{
  Session* session = services().session;
  // Without a page, a session or a logged-in user the task completes at once and no sheet appears.
  if (!contexte || !session || !session->moi())
    co_return;
  // The handlers below use this page after the sheet has begun to close; by then it may have been
  // destroyed, which the QPointer shows as null.
  QPointer<QWidget> origine(contexte);
  // A copy taken at opening: the labels keep these values even if the session's user changes while
  // the sheet is up.
  const Moi moi = *session->moi();

  // A bottom sheet in every mode.
  Couche* feuille = ouvrirCouche(contexte, false);
  if (!feuille)
    co_return;
  feuille->setObjectName(QStringLiteral("feuilleCompte"));
  auto* contenu = new QWidget(feuille);
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(24, 20, 24, 16);
  colonne->setSpacing(10);

  auto* titre = new QLabel(QStringLiteral("mon compte"), contenu);
  titre->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; letter-spacing: 2px;")
                           .arg(QColor(couleurs::texteSecondaire).name()));
  colonne->addWidget(titre);
  auto* nom = new QLabel(moi.nom.isEmpty() ? moi.username : moi.nom, contenu);
  nom->setObjectName(QStringLiteral("nomCompte"));
  nom->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
  colonne->addWidget(nom);
  auto* role = new QLabel(moi.roleNom + QStringLiteral(" · identifiant ") + moi.username, contenu);
  role->setObjectName(QStringLiteral("roleCompte"));
  definirRole(role, Role::secondaire);
  colonne->addWidget(role);
  colonne->addSpacing(6);

  auto* conges =
      boutonContour(Icone::Parasol, QStringLiteral("Mes congés"), QStringLiteral("mesConges"), contenu);
  auto* motDePasse = boutonContour(Icone::Cadenas, QStringLiteral("Changer mon mot de passe"),
                                   QStringLiteral("changerMotDePasse"), contenu);
  auto* deconnexion = boutonContour(Icone::Deconnexion, QStringLiteral("Se déconnecter"),
                                    QStringLiteral("seDeconnecter"), contenu);
  colonne->addWidget(conges);
  colonne->addWidget(motDePasse);
  colonne->addWidget(deconnexion);
  colonne->addSpacing(6);

  // Provisional text without the version; the coroutine at the end of this function replaces it.
  auto* version = new QLabel(ligneVersion(QString()), contenu);
  version->setObjectName(QStringLiteral("ligneVersion"));
  version->setAlignment(Qt::AlignCenter);
  definirRole(version, Role::secondaire);
  colonne->addWidget(version);
  auto* confidentialite = new QPushButton(QStringLiteral("Confidentialité"), contenu);
  confidentialite->setObjectName(QStringLiteral("confidentialite"));
  definirRole(confidentialite, Role::texte);
  colonne->addWidget(confidentialite, 0, Qt::AlignHCenter);
  feuille->definirContenu(contenu);

  QPointer<Couche> garde(feuille);
  // The sheet is closed first, and the tab is then opened from the page underneath, since the
  // sheet cannot serve as the starting point once it is closing.
  QObject::connect(conges, &QPushButton::clicked, feuille, [garde, origine] {
    if (garde)
      garde->fermer();
    if (origine)
      ouvrirOnglet(origine, Onglet::conges);
  });
  // Passing false opens the optional form of the password screen: with a back bar, and without the
  // log-out button of the compulsory one.
  QObject::connect(motDePasse, &QPushButton::clicked, feuille, [garde, origine] {
    if (garde)
      garde->fermer();
    Navigateur* n = Navigateur::pour(origine);
    if (n && services().session) {
      Session* s = services().session;
      n->pousser(new PageTenzal([s](QWidget* parent) { return new EcranMotDePasse(*s, false, parent); }));
    }
  });
  QObject::connect(deconnexion, &QPushButton::clicked, feuille, [garde] {
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<Couche> garde) -> QCoro::Task<void> {
      if (!garde)
        co_return;
      // The sheet can disappear while the question is open, so garde is tested again after the
      // wait.
      const bool oui = co_await confirmerDeconnexion(garde);
      if (!oui || !garde)
        co_return;
      // Every open page may refuse (photos not sent yet): then nothing closes.
      if (Navigateur* n = Navigateur::pour(garde)) {
        const bool ferme = co_await n->fermerTout();
        if (!ferme)
          co_return;
      }
      if (garde)
        garde->fermer();
      // Comes last, once the pages have agreed to close. It still runs if the sheet vanished with
      // them, as the user has already confirmed.
      if (services().session)
        co_await services().session->deconnecter();
    }(garde);
  });
  QObject::connect(confidentialite, &QPushButton::clicked, feuille, [] {
    const QUrl page(services().session->client().adresseBase() + QStringLiteral("/confidentialite/"));
    if (Lanceur::estLienWeb(page))
      Lanceur::courant().ouvrir(page);
  });

  // The version, read each time the sheet opens.
  [](QPointer<QLabel> ligne) -> QCoro::Task<void> {
    // Stays empty if the read throws; the line then keeps its first text, with the build and the
    // host. The sheet does not wait for this read, hence the test that the label still exists.
    std::optional<QString> v;
    try {
      v = co_await InfosSysteme::courant().versionExecutable();
    } catch (...) {
    }
    if (ligne && v)
      ligne->setText(ligneVersion(*v));
  }(version);

  // Keeps the caller's await pending for as long as the sheet is open; the handlers above do their
  // work in the meantime.
  co_await feuille->fermeture();
}
