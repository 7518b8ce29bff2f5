/*
 * Uploads a photo or PDF of a signed proof for a job and opens a stored proof through the system.
 * In the upload panel a click runs `_fichier`, which picks and checks the file and hands its bytes
 * to `_envoyer`; that sends them with the note, then runs the caller's reload and reports the
 * version. `occupe_` ties the two together: `_envoyer` sets it through `_occuper`, and `_fichier`
 * does nothing while it stands. The proof button is independent of the panel and fetches its bytes
 * when pressed.
 */
#include "widgets/bat.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "plateforme/dialogues.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

const QStringList& extensionsBat()
{
  static const QStringList liste{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("webp")};
  return liste;
}

bool extensionBatAcceptee(const QString& nom)
{
  // What follows the last dot counts: "scan.v2.PDF" gives "pdf" and passes, while "pdf" has no dot
  // and is refused.
  const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
  return point >= 0 && extensionsBat().contains(nom.mid(point + 1).toLower());
}

// --- upload ---

DepotBat::DepotBat(const Travail& travail, std::function<QCoro::Task<void>()> recharger, QWidget* parent)
    : QWidget(parent), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("depotBat"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(8);
  explication_ = texteFiche({}, this, styleSecondaire(14), QStringLiteral("explicationBat"));
  c->addWidget(explication_);
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note (facultatif)")), this);
  note_->setObjectName(QStringLiteral("noteBat"));
  c->addWidget(note_);
  bouton_ = new QPushButton(qicone(Icone::Envoi, QColor::fromRgba(couleurs::primaire), 20),
                            QStringLiteral("Choisir la photo ou le PDF"), this);
  bouton_->setObjectName(QStringLiteral("choisirBat"));
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QPushButton::clicked, this, [this] { static_cast<void>(_fichier()); });
  c->addWidget(bouton_);
  progression_ = new QProgressBar(this);
  // An empty range makes Qt draw a moving busy bar, since no upload percentage is known here.
  progression_->setRange(0, 0);
  progression_->setTextVisible(false);
  progression_->setMaximumHeight(4);
  progression_->hide();
  c->addWidget(progression_);
  definir(travail);
}

void DepotBat::definir(const Travail& travail)
{
  travail_ = travail;
  const std::optional<Bat> bat = travail.dernierBat();
  // Once the latest proof has been decided, the text asks for a new picture again, as it does when
  // there is none.
  if (bat && bat->decision == u"en_attente")
    explication_->setText(QStringLiteral("Photo du BAT signé déposée (v%1). Pour la remplacer, déposez-en une autre.").arg(bat->version));
  else
    explication_->setText(QStringLiteral("Photo du BAT signé par le client : prenez-la ou joignez-la (image ou PDF)."));
}

void DepotBat::_occuper(bool occupe)
{
  occupe_ = occupe;
  marquerOccupation(this, occupe);
  note_->definirActif(!occupe);
  bouton_->setEnabled(!occupe);
  progression_->setVisible(occupe);
}

QCoro::Task<void> DepotBat::_fichier()
{
  if (occupe_)
    co_return;
  // The panel can be destroyed while the dialog is open; the guard tells whether `this` may still
  // be used after the wait.
  QPointer<DepotBat> garde(this);
  std::optional<FichierChoisi> fichier;
  try {
    fichier = co_await Dialogues::courant().ouvrirFichier(this, QStringLiteral("Photo ou scan du BAT signé"), extensionsBat());
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
    co_return;
  }
  // No file means the user cancelled, which is not an error and shows no message.
  if (!garde || !fichier)
    co_return;
  // The dialog's filter is not trusted: the name is checked again.
  if (!extensionBatAcceptee(fichier->nom)) {
    afficherMessage(this, refus, true);
    co_return;
  }
  co_await _envoyer(std::move(fichier->octets), fichier->nom);
}

QCoro::Task<void> DepotBat::_envoyer(QByteArray octets, QString nom)
{
  QPointer<DepotBat> garde(this);
  _occuper(true);
  try {
    const Bat bat = co_await services().tenzal->deposerBat(travail_.id, std::move(octets), nom, note_->texte().trimmed());
    // Cleared as soon as the upload has succeeded and before the reload, so a failing reload does
    // not leave a note that was already sent.
    if (garde)
      note_->definirTexte({});
    if (recharger_) {
      std::function<QCoro::Task<void>()> recharger = recharger_;
      co_await recharger();
    }
    if (garde)
      afficherMessage(this, QStringLiteral("Photo du BAT signé déposée (v%1)").arg(bat.version));
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (garde)
    _occuper(false);
}

// --- proof button ---

BoutonBat::BoutonBat(const Bat& bat, QWidget* parent)
    : BoutonAttente(qicone(Icone::Oeil, QColor::fromRgba(couleurs::primaire), 20),
                    QStringLiteral("Voir le BAT v%1").arg(bat.version), {}, parent),
      bat_(bat)
{
  setObjectName(QStringLiteral("boutonBat"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QPushButton::clicked, this, [this] { static_cast<void>(_ouvrir()); });
}

QCoro::Task<void> BoutonBat::_ouvrir()
{
  // A second press during the download is dropped, so one file is fetched and opened at a time.
  if (occupe())
    co_return;
  QPointer<BoutonBat> garde(this);
  definirOccupe(true);
  try {
    const QByteArray octets = co_await services().tenzal->fichier(bat_.url);
    const QString nom = bat_.nom_fichier.isEmpty() ? QStringLiteral("BAT v%1.pdf").arg(bat_.version) : bat_.nom_fichier;
    co_await fichiers::ouvrirFichier(octets, nom);
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (garde)
    definirOccupe(false);
}
