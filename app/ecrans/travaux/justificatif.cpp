/*
 * Shows a job's proof-of-installation document with its sending state, and lets the user open it,
 * share it or record that it was sent. The three actions are coroutines sharing one busy flag, so
 * while one runs the buttons are disabled and a further call returns at once. Each holds a guarded
 * pointer to the widget, because it can be destroyed while a download or request is pending. What
 * is displayed is derived from the stored job in a single refresh, which runs after construction,
 * on a new job and on each change of the busy flag.
 */
#include "ecrans/travaux/justificatif.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SectionJustificatif::SectionJustificatif(const Travail& travail, std::function<QCoro::Task<void>()> recharger,
                                         QWidget* parent)
    : QWidget(parent), travail_(travail), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("sectionJustificatif"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  auto* section = new Section(QStringLiteral("justificatif de pose"), this, 10);
  c->addWidget(section);

  auto* fichier = new QWidget(section);
  auto* ligne = new QHBoxLayout(fichier);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(10);
  auto* icone = new QLabel(fichier);
  icone->setPixmap(pixmapIcone(Icone::Document, QColor::fromRgba(couleurs::erreur), 28, devicePixelRatioF()));
  ligne->addWidget(icone, 0, Qt::AlignTop);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  nom_ = texteFiche(
      {}, fichier,
      QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(theme::hex(couleurs::texte)),
      QStringLiteral("nomJustificatif"));
  textes->addWidget(nom_);
  etat_ = texteFiche({}, fichier, {}, QStringLiteral("etatJustificatif"));
  textes->addWidget(etat_);
  ligne->addLayout(textes, 1);
  section->ajouter(fichier);

  auto* boutons = new QWidget(section);
  auto* rangee = new QHBoxLayout(boutons);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(10);
  voir_ = new QPushButton(QStringLiteral("Voir"), boutons);
  voir_->setObjectName(QStringLiteral("voirJustificatif"));
  voir_->setCursor(Qt::PointingHandCursor);
  voir_->setMinimumHeight(48);
  // The returned task is dropped on purpose: a QCoro task starts immediately and its coroutine
  // carries on without an owner, so failures have to be handled inside it.
  connect(voir_, &QPushButton::clicked, this, [this] { static_cast<void>(_ouvrir()); });
  rangee->addWidget(voir_, 1);
  envoyer_ =
      new QPushButton(qicone(Icone::Partage, Qt::white, 20), QStringLiteral("Envoyer au client"), boutons);
  envoyer_->setObjectName(QStringLiteral("envoyerJustificatif"));
  definirRole(envoyer_, Role::plein);
  envoyer_->setCursor(Qt::PointingHandCursor);
  envoyer_->setMinimumHeight(48);
  connect(envoyer_, &QPushButton::clicked, this, [this] { static_cast<void>(_partager()); });
  rangee->addWidget(envoyer_, 2);
  section->ajouter(boutons);

  noter_ = new QPushButton(QStringLiteral("Déjà envoyé autrement ? Noter l’envoi"), section);
  noter_->setObjectName(QStringLiteral("noterEnvoi"));
  definirRole(noter_, Role::texte);
  noter_->setCursor(Qt::PointingHandCursor);
  connect(noter_, &QPushButton::clicked, this, [this] { static_cast<void>(_noterEnvoi()); });
  auto* ligneNoter = new QWidget(section);
  auto* ln = new QHBoxLayout(ligneNoter);
  ln->setContentsMargins(0, 0, 0, 0);
  // _actualiser hides this button through its parentWidget(), so the parent must be this row; left
  // on the section, it would hide the whole section.
  noter_->setParent(ligneNoter);
  ln->addWidget(noter_);
  ln->addStretch(1);
  section->ajouter(ligneNoter);
  // Must come last, since it dereferences the labels and buttons created above.
  _actualiser();
}

// The author is added only when present with a non-empty name: with "Luc" the sentence ends in "
// par Luc.", otherwise it stops after the date.
QString SectionJustificatif::etatEnvoi(const Justificatif& j)
{
  if (!j.envoye_le)
    return QStringLiteral("Pas encore envoyé au client.");
  QString r = QStringLiteral("Envoyé au client le ") + Format::dateCourte(*j.envoye_le);
  if (j.envoye_par && !j.envoye_par->nom.isEmpty())
    r += QStringLiteral(" par ") + j.envoye_par->nom;
  return r + QLatin1Char('.');
}

void SectionJustificatif::definir(const Travail& travail)
{
  travail_ = travail;
  _actualiser();
}

void SectionJustificatif::_actualiser()
{
  // A job without a document falls back to a default one, so the labels can still be filled.
  const Justificatif j = travail_.justificatif.value_or(Justificatif{});
  nom_->setText(j.nom_fichier);
  etat_->setText(etatEnvoi(j));
  etat_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                           .arg(theme::hex(j.envoye_le ? couleurs::succes : couleurs::texteSecondaire)));
  Session* session = services().session;
  const std::optional<Moi> moi = session ? session->moi() : std::nullopt;
  // Offered only while no sending date exists and a signed-in user holds the permission; no
  // session or no user hides the row.
  noter_->parentWidget()->setVisible(!j.envoye_le && moi &&
                                     moi->peut(QStringLiteral("envoyer_justificatif")));
  voir_->setEnabled(!occupe_);
  envoyer_->setEnabled(!occupe_);
  noter_->setEnabled(!occupe_);
}

void SectionJustificatif::_occuper(bool occupe)
{
  // Set before _actualiser, which reads it to enable or disable the buttons.
  occupe_ = occupe;
  marquerOccupation(this, occupe);
  _actualiser();
}

QCoro::Task<void> SectionJustificatif::_ouvrir()
{
  if (occupe_ || !travail_.justificatif)
    co_return;
  QPointer<SectionJustificatif> garde(this);
  // A copy, because definir may replace travail_ while the coroutine is suspended.
  const Justificatif j = *travail_.justificatif;
  _occuper(true);
  try {
    const QByteArray octets = co_await services().tenzal->fichier(j.url);
    // When opening reports failure, the bytes already downloaded go to sharing instead, without
    // subject or message.
    if (!co_await fichiers::ouvrirFichier(octets, j.nom_fichier))
      co_await fichiers::partagerFichier(octets, j.nom_fichier);
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (garde)
    _occuper(false);
}

QCoro::Task<void> SectionJustificatif::_partager()
{
  if (occupe_ || !travail_.justificatif)
    co_return;
  QPointer<SectionJustificatif> garde(this);
  const Justificatif j = *travail_.justificatif;
  // Both texts are built before the first suspension, so nothing is read from the widget once it
  // may be gone.
  const QString sujet = QStringLiteral("Justificatif de pose ") + travail_.reference;
  const QString texte = QStringLiteral("Bonjour, veuillez trouver ci-joint le justificatif de pose « ") +
                        travail_.titre + QStringLiteral(" ».");
  _occuper(true);
  try {
    const QByteArray octets = co_await services().tenzal->fichier(j.url);
    co_await fichiers::partagerFichier(octets, j.nom_fichier, sujet, texte);
    if (garde)
      afficherMessage(this, QStringLiteral("Justificatif enregistré dans Téléchargements : joignez-le à "
                                           "votre e-mail, puis notez l’envoi."));
  } catch (...) {
    if (garde)
      afficherErreur(this, std::current_exception());
  }
  if (garde)
    _occuper(false);
}

QCoro::Task<void> SectionJustificatif::_noterEnvoi()
{
  if (occupe_)
    co_return;
  QPointer<SectionJustificatif> garde(this);
  // Copied into the coroutine so that the reload can still run if the widget is destroyed during
  // the request.
  std::function<QCoro::Task<void>()> recharger = recharger_;
  // Disabled from the press until the answer and the reload: a second press posts nothing.
  _occuper(true);
  try {
    co_await services().tenzal->justificatifEnvoye(travail_.id);
  } catch (...) {
    if (garde) {
      afficherErreur(this, std::current_exception());
      _occuper(false);
    }
    // A failed request skips the reload and the confirmation; the buttons are already enabled
    // again for another try.
    co_return;
  }
  if (recharger)
    co_await recharger();
  // Checked again after the reload, which is another suspension during which the widget may
  // disappear.
  if (garde) {
    _occuper(false);
    afficherMessage(this, QStringLiteral("Envoi du justificatif noté"));
  }
}
