/*
 * Shows the connected devices and signs one of them out. A single Chargeur fetches the list and
 * hands it to _construire, which makes one row per device, or one empty-state row. The button of a
 * row starts _deconnecter with its own copy of the device. That coroutine asks for confirmation,
 * calls the server and then reloads through the same Chargeur, so the rows follow the server's
 * answer and are not edited in place.
 */
#include "ecrans/administration/appareils.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "ecrans/administration/administration.h"
#include "widgets/icones.h"
#include "outils/format.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

QString titreAppareil(const AppareilConnecte& a)
{
  // A missing user gives the dash and an empty device name gives the generic word, so both sides
  // of the dot are filled: a user "Paul" with an unnamed device reads "Paul · appareil".
  return (a.utilisateur ? a.utilisateur->nom : Format::tiret) + QStringLiteral(" · ") +
         (a.nom.isEmpty() ? QStringLiteral("appareil") : a.nom);
}

QString detailAppareil(const AppareilConnecte& a)
{
  // Only the known parts go into the list, so the join leaves no stray separator; a device with
  // none of them gives an empty string.
  QStringList parties;
  if (a.cree_le)
    parties << QStringLiteral("connecté le ") + Format::dateCourte(*a.cree_le);
  if (a.derniere_activite)
    parties << QStringLiteral("actif ") + Format::relatif(*a.derniere_activite);
  if (a.push)
    parties << QStringLiteral("notifications instantanées");
  return parties.join(QStringLiteral(" · "));
}

namespace {

Icone _icone(const QString& plateforme)
{
  // The comparison is exact and case-sensitive; any other value, an empty one included, falls
  // through to the generic icon.
  if (plateforme == u"android")
    return Icone::Telephone;
  if (plateforme == u"windows")
    return Icone::Ordinateur;
  if (plateforme == u"macos")
    return Icone::Portable;
  return Icone::Appareils;
}

} // namespace

_Appareils::_Appareils(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("vueAppareils"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // The fetch lambda captures nothing, so its coroutine does not depend on the closure staying
  // alive. A missing client is thrown inside the task and reaches whoever awaits it, just like a
  // failed request.
  chargeur_ = new Chargeur<QList<AppareilConnecte>>(
      []() -> QCoro::Task<QList<AppareilConnecte>> {
        Tenzal* tenzal = services().tenzal;
        if (!tenzal)
          throw ErreurApi(erreurGenerique);
        co_return co_await tenzal->appareils();
      },
      [this](QWidget* parent, const QList<AppareilConnecte>& appareils, std::function<void()>) {
        return _construire(parent, appareils);
      },
      this);
  colonne->addWidget(chargeur_);
}

QWidget* _Appareils::_construire(QWidget* parent, const QList<AppareilConnecte>& appareils)
{
  auto* entete = new QLabel(Format::pluriel(appareils.size(), QStringLiteral("appareil connecté"),
                                            QStringLiteral("appareils connectés")));
  entete->setObjectName(QStringLiteral("compteAppareils"));
  styleTitreSection(entete);
  std::vector<QWidget*> lignes;
  if (appareils.isEmpty()) {
    auto* vide = new Vide(QStringLiteral("Aucun appareil connecté."), Icone::Boite);
    vide->setObjectName(QStringLiteral("aucunAppareil"));
    // Vide is built with another icon, replaced here through the label's object name; if the label
    // is not found, the first icon simply stays.
    if (auto* icone = vide->findChild<QLabel*>(QStringLiteral("iconeVide")))
      icone->setPixmap(pixmapIcone(Icone::Appareils, QColor::fromRgba(couleurs::desactive), 48,
                                        icone->devicePixelRatioF()));
    lignes.push_back(vide);
  }
  for (const AppareilConnecte& a : appareils) {
    auto* ligne = new QWidget;
    ligne->setObjectName(QStringLiteral("appareil_%1").arg(a.id));
    ligne->setProperty("plateforme", a.plateforme);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(16, 12, 8, 12);
    rangee->setSpacing(14);
    auto* icone = new QLabel(ligne);
    icone->setObjectName(QStringLiteral("iconeAppareil"));
    icone->setProperty("icone", static_cast<int>(_icone(a.plateforme)));
    icone->setPixmap(pixmapIcone(_icone(a.plateforme), QColor::fromRgba(couleurs::primaire), 24,
                                      ligne->devicePixelRatioF()));
    rangee->addWidget(icone, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* titre = new QLabel(titreAppareil(a), ligne);
    titre->setObjectName(QStringLiteral("titreAppareil"));
    // Device and user names are data: without the plain-text format, QLabel would guess and could
    // render a name containing tags as rich text.
    titre->setTextFormat(Qt::PlainText);
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    textes->addWidget(titre);
    auto* detail = new QLabel(detailAppareil(a), ligne);
    detail->setObjectName(QStringLiteral("detailAppareil"));
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setStyleSheet(
        QStringLiteral("font-size: 13px; color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
    textes->addWidget(detail);
    rangee->addLayout(textes, 1);
    auto* deconnecter = new QPushButton(QStringLiteral("Déconnecter"), ligne);
    deconnecter->setObjectName(QStringLiteral("deconnecter_%1").arg(a.id));
    definirRole(deconnecter, Role::texte);
    deconnecter->setCursor(Qt::PointingHandCursor);
    // The device is captured by value because the reference belongs to a list that may be gone
    // when the button is clicked.
    connect(deconnecter, &QPushButton::clicked, this, [this, a] { _deconnecter(a); });
    rangee->addWidget(deconnecter, 0, Qt::AlignVCenter);
    lignes.push_back(ligne);
  }
  // The callback holds a QPointer, so it does nothing once the loader is destroyed. The returned
  // task is discarded on purpose: a QCoro task starts at once and runs on unawaited.
  QPointer<Chargeur<QList<AppareilConnecte>>> chargeur(chargeur_);
  return new _Liste(
      entete, lignes,
      [chargeur] {
        if (chargeur)
          static_cast<void>(chargeur->recharger());
      },
      parent);
}

QCoro::Task<> _Appareils::_deconnecter(AppareilConnecte a)
{
  // The view can be destroyed while the dialog or the request is pending, so the guard is tested
  // after each of these waits, before any member is used. The device is a by-value parameter and
  // lives in the coroutine frame.
  QPointer<_Appareils> garde(this);
  const QString personne = a.utilisateur ? a.utilisateur->nom : QStringLiteral("la personne");
  // Named locals: GCC 12 may destroy some temporaries of a co_await operand twice.
  const QString titre = QStringLiteral("Déconnecter « ") +
                        (a.nom.isEmpty() ? QStringLiteral("cet appareil") : a.nom) + QStringLiteral(" » ?");
  const QString texte =
      QStringLiteral(
          "Plus personne ne pourra utiliser Tenzal sur cet appareil sans se reconnecter (téléphone perdu "
          "ou volé, départ d’un employé). ") +
      personne + QStringLiteral(" garde son compte.");
  const QString action = QStringLiteral("Déconnecter");
  const bool oui = co_await _confirmer(this, titre, texte, action);
  if (!oui || !garde)
    co_return;
  // C++ forbids co_await inside a catch handler, so the exception is stored and dealt with
  // afterwards, once the guard has shown that the view still exists.
  std::exception_ptr echec;
  try {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    co_await tenzal->deconnecterAppareil(a.id);
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  if (echec) {
    afficherErreur(this, echec);
    co_return;
  }
  afficherMessage(this, QStringLiteral("Appareil déconnecté."));
  co_await chargeur_->recharger();
}

} // namespace admin
