/*
 * Records a voice message from the microphone and plays one back, as two independent widgets. The
 * recorder is idle, starting, recording or ending, as told by demarrage_, debut_ and arret_; its
 * coroutines change these and then call _actualiser, which redraws from them. A finished recording
 * is read into memory, its file removed, and the bytes handed to the owner. The player prepares
 * its audio object at the first play, then follows that object's signals. Either widget can be
 * destroyed during an await, so the coroutines that use members afterwards hold a QPointer and
 * test it first.
 */
#include "widgets/message_vocal.h"

#include "api/tenzal.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "plateforme/audio.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/communs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString _microRefuse = QStringLiteral("Autorisez l’accès au micro pour enregistrer un message vocal.");
const QString _microIndisponible = QStringLiteral("Enregistrement impossible : micro indisponible.");
const QString _nonEnregistre = QStringLiteral("Le message vocal n’a pas pu être enregistré.");
const QString _lectureImpossible = QStringLiteral("Lecture du message vocal impossible.");

// Ends a recording left running by a view that has gone, in the background.
QCoro::Task<void> _annulerEnFond(std::shared_ptr<EnregistreurAudio> enregistreur)
{
  // Nobody awaits this task, so a failure has no one to be reported to and stops here. The
  // parameter keeps the recorder alive in the coroutine's frame until the cancellation ends.
  try {
    co_await enregistreur->annuler();
  } catch (...) {
  }
}

} // namespace

// --- recorder ---

EnregistreurVocal::EnregistreurVocal(Rappel rappel, const QString& libelle, QWidget* parent)
    : QWidget(parent), rappel_(std::move(rappel))
{
  setObjectName(QStringLiteral("enregistreurVocal"));
  // With Maximum, the size hint is the upper limit of the height: a taller parent does not stretch
  // the widget.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  bouton_ = new QPushButton(qicone(Icone::Micro, QColor::fromRgba(couleurs::primaire), 20), libelle, this);
  bouton_->setObjectName(QStringLiteral("enregistrerVocal"));
  bouton_->setIconSize(QSize(20, 20));
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QPushButton::clicked, this, [this] { _demarrer(); });
  colonne->addWidget(bouton_);

  panneau_ = new QFrame(this);
  panneau_->setObjectName(QStringLiteral("panneauEnregistrement"));
  // The selector names the panel so that the labels and buttons inside do not take its background.
  panneau_->setStyleSheet(QStringLiteral("QFrame#panneauEnregistrement { background: #FDECEA; }"));
  auto* dansPanneau = new QVBoxLayout(panneau_);
  dansPanneau->setContentsMargins(14, 12, 14, 12);
  dansPanneau->setSpacing(10);
  auto* ligne = new QHBoxLayout;
  ligne->setSpacing(10);
  auto* point = new QLabel(panneau_);
  point->setObjectName(QStringLiteral("pointEnregistrement"));
  point->setFixedSize(12, 12);
  // A radius of 6 px, half the side of the 12 px square, turns the label into a disc.
  point->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 6px;").arg(theme::hex(couleurs::erreur)));
  ligne->addWidget(point, 0, Qt::AlignVCenter);
  temps_ = new QLabel(panneau_);
  temps_->setObjectName(QStringLiteral("tempsEnregistrement"));
  temps_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(theme::hex(couleurs::erreur)));
  ligne->addWidget(temps_, 1);
  dansPanneau->addLayout(ligne);
  auto* boutons = new QHBoxLayout;
  boutons->setSpacing(8);
  boutons->addStretch(1);
  annuler_ = new QPushButton(QStringLiteral("Annuler"), panneau_);
  annuler_->setObjectName(QStringLiteral("annulerEnregistrement"));
  definirRole(annuler_, Role::texte);
  annuler_->setCursor(Qt::PointingHandCursor);
  connect(annuler_, &QPushButton::clicked, this, [this] { _arreter(false); });
  boutons->addWidget(annuler_);
  terminer_ = new QPushButton(qicone(Icone::Stop, Qt::white, 18), QStringLiteral("Terminer"), panneau_);
  terminer_->setObjectName(QStringLiteral("terminerEnregistrement"));
  definirRole(terminer_, Role::plein);
  terminer_->setCursor(Qt::PointingHandCursor);
  connect(terminer_, &QPushButton::clicked, this, [this] { _terminer(); });
  boutons->addWidget(terminer_);
  dansPanneau->addLayout(boutons);
  colonne->addWidget(panneau_);

  // The button and the panel both exist from here on; this first call hides the panel, as nothing
  // is being recorded.
  _actualiser();
}

// Only a recording in progress has to be ended here. One still opening is cancelled by _demarrer
// when it finds the widget gone, and one already ending has had debut_ cleared by _arreter, which
// goes on with its own reference to the recorder.
EnregistreurVocal::~EnregistreurVocal()
{
  if (ticker_)
    ticker_->stop();
  // A running recording is discarded; nothing goes to the owner.
  if (enregistreur_ && debut_)
    _annulerEnFond(std::move(enregistreur_));
}

void EnregistreurVocal::definirLibelle(const QString& libelle)
{
  bouton_->setText(libelle);
}

// Asks for the microphone, chooses an encoder and opens the recording; debut_ is set only after
// that, so the panel never appears for a recording that failed to open. Refusal and failure both
// reach the end, where demarrage_ is cleared and the button is enabled again.
QCoro::Task<void> EnregistreurVocal::_demarrer()
{
  // The same recorder object serves successive recordings, so a new one must wait until the last
  // is neither opening, running nor ending.
  if (demarrage_ || arret_ || debut_)
    co_return;
  QPointer<EnregistreurVocal> garde(this);
  demarrage_ = true;
  _actualiser();
  PlateformeAudio& audio = PlateformeAudio::courante();
  try {
    if (!enregistreur_)
      enregistreur_ = audio.creerEnregistreur();
    // A reference of its own: if the widget goes during an await, enregistreur_ goes with it, and
    // the recorder is still needed to cancel what was opened.
    const std::shared_ptr<EnregistreurAudio> enregistreur = enregistreur_;
    const bool autorise = co_await enregistreur->micAutorise();
    if (!garde)
      co_return;
    if (!autorise) {
      afficherMessage(this, _microRefuse, true);
    } else {
      const bool aac = co_await enregistreur->aacDisponible();
      if (!garde)
        co_return;
      // The extension must match the encoder set below. This name is also the one the owner
      // receives in VocalEnregistre.
      const QString nom = QStringLiteral("instructions_pose_") + QString::number(audio.maintenantMs()) +
                          (aac ? QStringLiteral(".m4a") : QStringLiteral(".wav"));
      const QString chemin = QDir(fichiers::dossierPrive()).filePath(nom);
      ConfigurationEnregistrement configuration;
      configuration.encodeur = aac ? EncodeurAudio::AacLc : EncodeurAudio::Wav;
      co_await enregistreur->demarrer(chemin, configuration);
      if (!garde) {
        // The view closed while the microphone was opening: nobody will stop this recording.
        co_await enregistreur->annuler();
        co_return;
      }
      debut_ = audio.horloge();
      // Otherwise the panel would show the previous recording's length until the first tick.
      ecoule_ = 0ms;
      ticker_ = new QTimer(this);
      ticker_->setObjectName(QStringLiteral("tickerEnregistrement"));
      ticker_->setInterval(intervalle);
      connect(ticker_, &QTimer::timeout, this, &EnregistreurVocal::_tic);
      ticker_->start();
    }
  } catch (...) {
    if (garde)
      afficherMessage(this, _microIndisponible, true);
  }
  if (garde) {
    demarrage_ = false;
    _actualiser();
  }
}

void EnregistreurVocal::_tic()
{
  if (!debut_)
    return;
  // Measured from the start rather than by adding 250 ms per tick, so late ticks do not make the
  // display drift.
  ecoule_ = PlateformeAudio::courante().horloge() - *debut_;
  _actualiser();
  // The limit is noticed at the first tick at or after 300 s, perhaps at 300.1 s; _arreter brings
  // the reported length back to 300.
  if (ecoule_ >= std::chrono::seconds(dureeMaximale))
    _terminer();
}

QCoro::Task<void> EnregistreurVocal::_terminer()
{
  co_await _arreter(true);
}

// Stops the clock and clears the recording state before the first await, then either cancels or
// reads the file back for the owner. A call with no recording running returns early and has no
// effect on the owner.
QCoro::Task<void> EnregistreurVocal::_arreter(bool garder)
{
  if (ticker_) {
    ticker_->stop();
    // Not deleted at once: at the time limit this runs inside the timer's own timeout signal,
    // through _tic and _terminer.
    ticker_->deleteLater();
    ticker_ = nullptr;
  }
  // Cleared before anything is awaited: a second "Terminer", or the five-minute tick, finds no
  // recording and hands nothing more to the owner.
  const std::optional<std::chrono::milliseconds> debut = debut_;
  debut_.reset();
  _actualiser();
  const std::shared_ptr<EnregistreurAudio> enregistreur = enregistreur_;
  if (!enregistreur || !debut)
    co_return;
  QPointer<EnregistreurVocal> garde(this);
  // Set after the early return above, which would otherwise leave the button disabled for good.
  arret_ = true;
  _actualiser();
  if (!garder) {
    co_await enregistreur->annuler();
    if (garde) {
      arret_ = false;
      _actualiser();
    }
    co_return;
  }
  // Read before the await, so that the time taken to close the file is not counted in the message.
  const std::chrono::milliseconds fin = PlateformeAudio::courante().horloge();
  std::optional<QString> chemin;
  try {
    chemin = co_await enregistreur->arreter();
    if (!chemin)
      throw ErreurAudio(QStringLiteral("aucun fichier d’enregistrement"));
    QFile fichier(*chemin);
    if (!fichier.open(QIODevice::ReadOnly))
      throw ErreurAudio(fichier.errorString());
    const QByteArray octets = fichier.readAll();
    fichier.close();
    // The bytes are in memory, so the file is no longer needed, whether they prove empty or reach
    // the owner.
    QFile::remove(*chemin);
    if (octets.isEmpty())
      throw ErreurAudio(QStringLiteral("enregistrement vide"));
    // Truncated to whole seconds, then held within 1 to 300: 400 ms gives 0, raised to 1; 42,900
    // ms gives 42; 300,100 ms gives 300.
    const qint64 secondes = std::clamp<qint64>((fin - *debut).count() / 1000, 1, dureeMaximale);
    const VocalEnregistre vocal{octets, QFileInfo(*chemin).fileName(), secondes};
    if (garde && rappel_)
      rappel_(vocal);
  } catch (...) {
    // For a failure before the removal above, such as a file that cannot be opened. If the file
    // has already gone, this merely returns false.
    if (chemin)
      QFile::remove(*chemin);
    if (garde)
      afficherMessage(this, _nonEnregistre, true);
  }
  if (garde) {
    arret_ = false;
    _actualiser();
  }
}

// Button and panel exclude each other according to debut_. While a recording opens or ends, the
// button is the one shown, but disabled.
void EnregistreurVocal::_actualiser()
{
  const bool enCours = debut_.has_value();
  bouton_->setVisible(!enCours);
  bouton_->setEnabled(!demarrage_ && !arret_);
  panneau_->setVisible(enCours);
  const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(ecoule_).count();
  temps_->setText(QStringLiteral("Enregistrement… ") + Format::duree(secondes));
}

// --- player ---

LecteurVocal::LecteurVocal(std::optional<QString> url, std::optional<QByteArray> octets, QString nomFichier,
                           std::optional<qint64> duree, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), octets_(std::move(octets)), nomFichier_(std::move(nomFichier)),
      duree_(duree)
{
  setObjectName(QStringLiteral("lecteurVocal"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // A QWidget subclass needs this attribute to paint the background given by its style sheet.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("LecteurVocal { background: %1; }").arg(theme::hex(couleurs::teinte)));
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(8, 6, 14, 6);
  rangee->setSpacing(10);

  // The busy indicator and the button share this fixed cell and _actualiser shows one at a time,
  // so the row does not shift when loading starts or ends.
  auto* boite = new QWidget(this);
  boite->setFixedSize(48, 48);
  auto* dansBoite = new QHBoxLayout(boite);
  dansBoite->setContentsMargins(0, 0, 0, 0);
  indicateur_ = new Indicateur(boite, 28);
  indicateur_->setObjectName(QStringLiteral("chargementVocal"));
  dansBoite->addWidget(indicateur_, 0, Qt::AlignCenter);
  bouton_ = new QToolButton(boite);
  bouton_->setObjectName(QStringLiteral("basculerVocal"));
  definirRole(bouton_, Role::icone);
  bouton_->setIconSize(QSize(36, 36));
  bouton_->setFixedSize(48, 48);
  bouton_->setCursor(Qt::PointingHandCursor);
  connect(bouton_, &QToolButton::clicked, this, [this] { _basculer(); });
  dansBoite->addWidget(bouton_, 0, Qt::AlignCenter);
  rangee->addWidget(boite);

  auto* milieu = new QVBoxLayout;
  milieu->setSpacing(6);
  auto* legende = new QLabel(QStringLiteral("Message vocal"), this);
  legende->setObjectName(QStringLiteral("legendeVocal"));
  legende->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(theme::hex(couleurs::primaire)));
  milieu->addWidget(legende);
  jauge_ = new Jauge(0, 4, QColor::fromRgba(0xFF1C90BF), this);
  jauge_->setObjectName(QStringLiteral("jaugeVocal"));
  milieu->addWidget(jauge_);
  rangee->addLayout(milieu, 1);

  temps_ = new QLabel(this);
  temps_->setObjectName(QStringLiteral("tempsVocal"));
  temps_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::hex(couleurs::primaire)));
  // The text grows from the length alone to position and length once playing; the reserved width
  // limits how much the gauge gives way.
  temps_->setMinimumWidth(84);
  temps_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rangee->addWidget(temps_);

  _actualiser();
}

LecteurVocal::~LecteurVocal()
{
  lecteur_.reset(); // before its file goes with the folder
}

// Carries no bytes, so the first play downloads them. The fallback name matters because the name
// also determines the MIME type given to the player.
LecteurVocal* LecteurVocal::message(const MessageVocal& message, QWidget* parent)
{
  return new LecteurVocal(message.url, std::nullopt,
                          message.nom_fichier.isEmpty() ? QStringLiteral("message.m4a") : message.nom_fichier,
                          message.duree, parent);
}

LecteurVocal* LecteurVocal::enregistrement(const VocalEnregistre& vocal, QWidget* parent)
{
  return new LecteurVocal(std::nullopt, vocal.octets, vocal.nomFichier, vocal.duree, parent);
}

// The player's own length wins once it is positive; zero counts as not known yet. The given one is
// in seconds, so 42 becomes 42,000 ms.
std::optional<qint64> LecteurVocal::total() const
{
  if (dureeLecteur_ && *dureeLecteur_ > 0)
    return dureeLecteur_;
  if (duree_)
    return *duree_ * 1000;
  return std::nullopt;
}

// At 10,500 ms of 42,000 the gauge is at 0.25. An unknown or zero length gives 0 instead of a
// division by zero, and the clamp covers a position beyond a length rounded down.
double LecteurVocal::fraction() const
{
  const std::optional<qint64> t = total();
  if (!t || *t < 1)
    return 0;
  return std::clamp(static_cast<double>(position_) / static_cast<double>(*t), 0.0, 1.0);
}

QString LecteurVocal::texteTemps() const
{
  const std::optional<qint64> t = total();
  // A message paused partway still shows its position; at rest at the start, only the length
  // appears, or nothing when it is unknown.
  if (enLecture_ || position_ > 0) {
    QString texte = Format::duree(position_ / 1000);
    if (t)
      texte += QStringLiteral(" / ") + Format::duree(*t / 1000);
    return texte;
  }
  return t ? Format::duree(*t / 1000) : QString();
}

QCoro::Task<void> LecteurVocal::_basculer()
{
  if (chargement_)
    co_return;
  if (enLecture_) {
    // enLecture_ is left alone here: it changes when the player reports its new state through
    // etatChange.
    if (lecteur_)
      lecteur_->pause();
    co_return;
  }
  QPointer<LecteurVocal> garde(this);
  chargement_ = true;
  _actualiser();
  try {
    if (!lecteur_) {
      std::unique_ptr<LecteurAudio> lecteur = co_await _preparer();
      if (!garde)
        co_return;
      // Stored only once fully prepared: after a failure in _preparer, lecteur_ stays null and the
      // next press prepares again. Once set, later plays go straight to lire.
      lecteur_ = std::move(lecteur);
    }
    lecteur_->lire();
  } catch (...) {
    if (garde)
      afficherMessage(this, _lectureImpossible, true);
  }
  if (garde) {
    chargement_ = false;
    _actualiser();
  }
}

// Takes the bytes from memory if there are any, else from the server, and gives the player a
// private copy on disk. Failures are thrown for _basculer to show; a null result means only that
// the widget has gone, which _basculer checks before using it.
QCoro::Task<std::unique_ptr<LecteurAudio>> LecteurVocal::_preparer()
{
  QPointer<LecteurVocal> garde(this);
  QByteArray octets;
  if (octets_) {
    octets = *octets_;
  } else if (url_ && !url_->isEmpty() && services().tenzal) {
    octets = co_await services().tenzal->fichier(*url_);
    if (!garde)
      co_return std::unique_ptr<LecteurAudio>();
  } else {
    throw ErreurAudio(QStringLiteral("aucun message à lire"));
  }
  if (octets.isEmpty())
    throw ErreurAudio(QStringLiteral("message vide"));

  std::unique_ptr<LecteurAudio> lecteur = PlateformeAudio::courante().creerLecteur();
  // Connected before definirSource, so that nothing the player emits while loading, such as its
  // length, is missed.
  connect(lecteur.get(), &LecteurAudio::etatChange, this, [this](bool enLecture) {
    enLecture_ = enLecture;
    _actualiser();
  });
  connect(lecteur.get(), &LecteurAudio::positionChange, this, [this](qint64 position) {
    position_ = position;
    _actualiser();
  });
  connect(lecteur.get(), &LecteurAudio::dureeChange, this, [this](qint64 duree) {
    dureeLecteur_ = duree;
    _actualiser();
  });
  connect(lecteur.get(), &LecteurAudio::termine, this, [this] {
    // Back to the start, which empties the gauge; once enLecture_ is false too, the label shows
    // the length alone.
    position_ = 0;
    _actualiser();
  });
  connect(lecteur.get(), &LecteurAudio::echec, this, [this](const QString&) {
    enLecture_ = false;
    _actualiser();
    afficherMessage(this, _lectureImpossible, true);
  });

  // A folder of its own, new at each attempt (the copy of one that failed goes with its folder):
  // two players of messages with the same name never share a file.
  dossier_ = std::make_unique<QTemporaryDir>(fichiers::dossierPrive() + QStringLiteral("/lecture-XXXXXX"));
  if (!dossier_->isValid())
    throw ErreurAudio(QStringLiteral("dossier temporaire impossible à créer : ") + dossier_->errorString());
  // One cleaned name serves for both the copy and the MIME type, so the two agree.
  const QString nom = fichiers::nomNettoye(nomFichier_);
  const QString chemin = fichiers::copieTemporaire(octets, nom, dossier_->path());
  lecteur->definirSource(chemin, fichiers::typeMime(nom));
  co_return lecteur;
}

void LecteurVocal::_actualiser()
{
  indicateur_->setVisible(chargement_);
  bouton_->setVisible(!chargement_);
  const QColor primaire = QColor::fromRgba(couleurs::primaire);
  bouton_->setIcon(qicone(enLecture_ ? Icone::Pause : Icone::Lecture, primaire, 36));
  const QString aide = enLecture_ ? QStringLiteral("Pause") : QStringLiteral("Écouter le message vocal");
  bouton_->setToolTip(aide);
  bouton_->setAccessibleName(aide);
  jauge_->definirFraction(fraction());
  temps_->setText(texteTemps());
}
