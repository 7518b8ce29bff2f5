/*
 * Builds three settings panels (company details, automatic reminders, public holidays) and
 * converts hours and dates between field text and the form that is sent. Each panel reads the
 * settings through the Tenzal facade, fills its fields and, on save, sends only its own keys
 * through enregistrerReglages. The reminder and holiday panels start loading in their constructors
 * and refuse to save until charge_ is set, so an unfilled form cannot overwrite stored values. The
 * company panel has its fields built by a Chargeur and places the holiday panel under them. Loads
 * and the hour choice wait without blocking, so they check a QPointer to the panel before touching
 * it again.
 */
#include "ecrans/administration/administration_reglages.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/texte.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reglages {

// Gives both the text shown in an hour field and the value sent on save: (7, 5) becomes "07:05".
// An unset hour gives Format::tiret, which is meant for display only, so the save tests the
// optional before calling this. The numbers are padded but not range-checked.
QString texteHeure(const std::optional<std::pair<qint64, qint64>>& heure)
{
  if (!heure)
    return Format::tiret;
  return QStringLiteral("%1:%2")
      .arg(heure->first, 2, 10, QLatin1Char('0'))
      .arg(heure->second, 2, 10, QLatin1Char('0'));
}

// Writes the day in the form the holiday field shows, 9 March 2027 as "09/03/2027", which iso()
// accepts again when the field is saved.
QString jjmmaaaa(const QDate& date)
{
  return QStringLiteral("%1/%2/%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year());
}

namespace {

// The year comes first and all parts are zero-padded, so 9 March 2027 gives "2027-03-09". This is
// the text iso() returns for both of its accepted notations.
QString _isoJour(const QDate& date)
{
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

// Reads one typed date, day first or ISO, and returns it as yyyy-MM-dd, or nothing when the shape
// or the calendar refuses it. "9/3/2027" gives "2027-03-09"; "2027-03-09T23:30+01:00" gives the
// same day, because the time is checked and then dropped. The patterns are anchored at both ends,
// so a date with other text around it is refused; callers trim first.
std::optional<QString> iso(const QString& piece)
{
  static const QRegularExpression francais(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
  // A date, then optionally a time of day and a zone; the zone does not move the calendar date.
  static const QRegularExpression norme(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T "
                     "](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
  if (const QRegularExpressionMatch m = francais.match(piece); m.hasMatch()) {
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern checks only digit counts, so "31/02/2027" gets this far and is refused here by
    // the calendar.
    if (!d.isValid())
      return std::nullopt;
    return _isoJour(d);
  }
  if (const QRegularExpressionMatch m = norme.match(piece); m.hasMatch()) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
      return std::nullopt;
    // Group 4 is the hour, captured only when a time follows the date. A wrong time refuses the
    // whole piece even though only the day is kept: "2027-03-09T24:00" gives nothing. The zone's
    // digits are matched but not range-checked.
    if (m.hasCaptured(4)) {
      const int h = m.captured(4).toInt();
      const int mn = m.captured(5).toInt();
      // Seconds are optional in the pattern, so "T10:30" counts as 10:30:00.
      const int s = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
      if (h > 23 || mn > 59 || s > 59)
        return std::nullopt;
    }
    return _isoJour(d);
  }
  return std::nullopt;
}

// Cuts at line breaks, commas and semicolons, trims, and drops empty pieces: "09/03/2027;
// 10/03/2027," gives two. A space does not separate, so two dates with only a space between them
// stay one piece, which iso() refuses. Order and duplicates are kept, and blank text gives an
// empty list.
QStringList pieces(const QString& texte)
{
  static const QRegularExpression separateurs(QStringLiteral("[\\n,;]"));
  QStringList r;
  for (const QString& p : texte.split(separateurs)) {
    const QString t = p.trimmed();
    if (!t.isEmpty())
      r << t;
  }
  return r;
}

} // namespace reglages

namespace {

QProgressBar* _progression(QWidget* parent, const QString& nom)
{
  auto* p = new QProgressBar(parent);
  p->setObjectName(nom);
  // An empty range puts Qt's progress bar in its busy state, as the length of a load is not known.
  p->setRange(0, 0);
  p->setTextVisible(false);
  p->setFixedHeight(4);
  p->setStyleSheet(
      QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
          .arg(theme::hex(couleurs::teinte), theme::hex(couleurs::primaire)));
  return p;
}

QLabel* _aide(const QString& texte, QWidget* parent)
{
  return texteFiche(texte, parent, QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
}

// The request that sends those settings keys.
std::function<QCoro::Task<>()> _envoiParametres(json::Ecrit& corps)
{
  // The body is captured by reference and moved out when the request runs. The caller must
  // therefore keep it alive until the request ends, and build a new body for each save; the saving
  // coroutines hold it as a local across their co_await.
  return [&corps]() -> QCoro::Task<> {
    Tenzal* tenzal = services().tenzal;
    // Throwing, rather than returning, makes a missing facade end the request as a failure, so no
    // success message can follow.
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    co_await tenzal->modifierParametres(std::move(corps));
  };
}

// A save button at the left of its own row.
QWidget* _rangeeBouton(QPushButton* bouton, QWidget* parent)
{
  auto* ligne = new QWidget(parent);
  auto* rangee = new QHBoxLayout(ligne);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->addWidget(bouton);
  rangee->addStretch(1);
  return ligne;
}

QPushButton* _bouton(const QString& texte, const QString& nom, QWidget* parent)
{
  auto* b = new QPushButton(texte, parent);
  b->setObjectName(nom);
  definirRole(b, Role::plein);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A read-only field with a clock that runs `choisir` on a click, Space or Return.
class _FiltreHeure : public QObject {
public:
  // The filter is a child of the field it watches, so it is destroyed with the field and nobody
  // has to keep a pointer to it.
  _FiltreHeure(QLineEdit* ligne, std::function<void()> choisir) : QObject(ligne), choisir_(std::move(choisir))
  {
    ligne->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    // Only the left button opens the choice. Returning true keeps the press from the field itself;
    // other buttons and keys, Tab among them, go on to it as usual.
    if (evenement->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton) {
      choisir_();
      return true;
    }
    if (evenement->type() == QEvent::KeyPress) {
      const int touche = static_cast<QKeyEvent*>(evenement)->key();
      if (touche == Qt::Key_Space || touche == Qt::Key_Return || touche == Qt::Key_Enter) {
        choisir_();
        return true;
      }
    }
    return QObject::eventFilter(objet, evenement);
  }

private:
  std::function<void()> choisir_;
};

// The field is read-only, so its text changes only through definirTexte and always comes from a
// stored hour, never from typing. The hour itself is kept by the panel, not read back from here.
ChampTexte* _champHeure(const QString& libelle, const QString& nom, QWidget* parent,
                        std::function<void()> choisir)
{
  auto* champ = new ChampTexte(decorationChamp(libelle), parent);
  champ->setObjectName(nom);
  QLineEdit* ligne = champ->ligne();
  ligne->setReadOnly(true);
  ligne->setProperty("lectureSeule", true);
  ligne->setCursor(Qt::PointingHandCursor);
  ligne->addAction(qicone(Icone::Horloge, QColor::fromRgba(couleurs::texteSecondaire), 20),
                   QLineEdit::TrailingPosition);
  new _FiltreHeure(ligne, std::move(choisir));
  return champ;
}

} // namespace

// --- company details ---

const QStringList ReglagesEntreprise::cles{
    QStringLiteral("entreprise_nom"),       QStringLiteral("entreprise_adresse"),
    QStringLiteral("entreprise_telephone"), QStringLiteral("entreprise_email"),
    QStringLiteral("entreprise_site"),      QStringLiteral("entreprise_matricule_fiscal")};

ReglagesEntreprise::ReglagesEntreprise(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("reglagesEntreprise"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // The first function fetches the settings and the second turns them into widgets. An exception
  // from the fetch is left to the loader, so _construire only ever receives settings that arrived.
  chargeur_ = new Chargeur<Parametres>(
      []() -> QCoro::Task<Parametres> {
        Tenzal* tenzal = services().tenzal;
        if (!tenzal)
          throw ErreurApi(erreurGenerique);
        co_return co_await tenzal->parametres();
      },
      [this](QWidget* parent, const Parametres& p, std::function<void()>) { return _construire(parent, p); },
      this);
  colonne->addWidget(chargeur_);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}

// Makes a new scroll area with the six company fields, filled from the settings, and a new holiday
// panel below. It can run again after a reload, so it replaces the colonne_, champs_, enregistrer_
// and joursFeries_ that the other methods use.
QWidget* ReglagesEntreprise::_construire(QWidget* parent, const Parametres& parametres)
{
  // Matched to cles by position: libelles[i] is the label of cles[i]. A key added, removed or
  // moved in one list needs the same change in the other, or labels end up on the wrong settings
  // and the loop may read past this array.
  static const char16_t* const libelles[] = {u"Raison sociale", u"Adresse",  u"Téléphone",
                                             u"E-mail",         u"Site web", u"Matricule fiscal"};
  QVBoxLayout* colonne = nullptr;
  auto* defilement = defilementReglages(parent, QStringLiteral("defilementEntreprise"), this, 0, &colonne);
  colonne_ = colonne;
  QWidget* contenu = colonne->parentWidget();
  auto* section = new Section(QStringLiteral("coordonnées de l’entreprise"), contenu);
  section->setObjectName(QStringLiteral("sectionEntreprise"));
  section->ajouter(
      _aide(QStringLiteral("Imprimées sur les justificatifs de pose envoyés aux clients."), section));
  // Drops the pointers of an earlier build, so that _enregistrer reads only the fields created
  // below.
  champs_.clear();
  for (int i = 0; i < cles.size(); ++i) {
    auto* champ = new ChampTexte(decorationChamp(QString::fromUtf16(libelles[i])), section);
    champ->setObjectName(cles[i]);
    // These hints only suit an on-screen keyboard to the content; they do not validate, and
    // _enregistrer sends whatever text was entered.
    if (cles[i] == u"entreprise_telephone")
      champ->ligne()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    else if (cles[i] == u"entreprise_email")
      champ->ligne()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    champ->definirTexte(parametres.texte(cles[i]));
    section->ajouter(champ);
    champs_.insert(cles[i], champ);
  }
  enregistrer_ = _bouton(QStringLiteral("Enregistrer"), QStringLiteral("enregistrerEntreprise"), section);
  connect(enregistrer_, &QPushButton::clicked, this, [this] { _enregistrer(); });
  section->ajouter(_rangeeBouton(enregistrer_, section));
  colonne_->addWidget(section);
  colonne_->addSpacing(16);
  // This panel requests the settings by itself in its constructor, so it loads and saves
  // independently of the company fields above it.
  joursFeries_ = new ReglagesJoursFeries(contenu);
  colonne_->addWidget(joursFeries_);
  colonne_->addStretch(1);
  // The scroll area takes ownership of the content here, once its column is complete.
  defilement->setWidget(contenu);
  _placer();
  return defilement;
}

void ReglagesEntreprise::_placer()
{
  centrerColonne(colonne_);
}

// Keeps the column centred when its content widget changes size. colonne_ is tested first because
// events can arrive before _construire has set it, and the event is still passed on to the base
// class.
bool ReglagesEntreprise::eventFilter(QObject* objet, QEvent* evenement)
{
  if (evenement->type() == QEvent::Resize && colonne_ && objet == colonne_->parentWidget())
    _placer();
  return QWidget::eventFilter(objet, evenement);
}

// Sends all six keys at each save, changed or not. A field the user has emptied goes out as empty
// text rather than being left out.
QCoro::Task<> ReglagesEntreprise::_enregistrer()
{
  // enregistrerReglages receives the address of this flag; while it is set, another click sends
  // nothing.
  if (enregistrement_)
    co_return;
  json::Ecrit corps = json::Ecrit::objet();
  for (const QString& cle : cles)
    corps.inserer(cle, champs_.value(cle) ? champs_.value(cle)->texte().trimmed() : QString());
  const std::function<QCoro::Task<>()> requete = _envoiParametres(corps);
  if (co_await enregistrerReglages(this, &enregistrement_, enregistrer_, requete))
    afficherMessage(this, QStringLiteral("Coordonnées enregistrées."));
}

// --- reminders ---

ReglagesRappels::ReglagesRappels(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("reglagesRappels"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  auto* section = new Section(QStringLiteral("rappels automatiques"), this);
  progression_ = _progression(section, QStringLiteral("chargementRappels"));
  section->ajouter(progression_);
  champs_ = new QWidget(section);
  champs_->setObjectName(QStringLiteral("champsRappels"));
  auto* dedans = new QVBoxLayout(champs_);
  dedans->setContentsMargins(0, 0, 0, 0);
  dedans->setSpacing(14);
  auto* rangee = new QWidget(champs_);
  auto* flux = new DispositionFlux(rangee, 16, 12);
  // The hour fields' callbacks hold this guarded pointer, so a click does nothing once the panel
  // is gone. They discard the returned task, and the choice then runs on by itself.
  QPointer<ReglagesRappels> garde(this);
  pose_ = _champHeure(QStringLiteral("Rappel de pose, la veille à"), QStringLiteral("heure_rappel_pose"),
                      rangee, [garde] {
                        if (garde)
                          static_cast<void>(garde->_choisir(true));
                      });
  jours_ =
      new ChampNombre(QStringLiteral("Alerte livraison, jours avant"), OptionsNombre{.entier = true}, rangee);
  jours_->setObjectName(QStringLiteral("jours_alerte_livraison"));
  retards_ = _champHeure(QStringLiteral("Point des retards chaque matin à"),
                         QStringLiteral("heure_point_retards"), rangee, [garde] {
                           if (garde)
                             static_cast<void>(garde->_choisir(false));
                         });
  for (QWidget* w :
       {static_cast<QWidget*>(pose_), static_cast<QWidget*>(jours_), static_cast<QWidget*>(retards_)}) {
    w->setFixedWidth(250);
    flux->addWidget(w);
  }
  dedans->addWidget(rangee);
  enregistrer_ =
      _bouton(QStringLiteral("Enregistrer les rappels"), QStringLiteral("enregistrerRappels"), champs_);
  enregistrer_->setFixedWidth(250);
  enregistrer_->setMinimumHeight(44);
  connect(enregistrer_, &QPushButton::clicked, this, [this] { _enregistrer(); });
  dedans->addWidget(enregistrer_, 0, Qt::AlignLeft);
  // The fields stay hidden until _charger has filled them, so empty values are not mistaken for
  // the stored ones.
  champs_->hide();
  section->ajouter(champs_);
  colonne->addWidget(section);
  _charger();
}

void ReglagesRappels::_actualiser()
{
  pose_->definirTexte(reglages::texteHeure(heurePose_));
  retards_->definirTexte(reglages::texteHeure(heureRetards_));
}

// Fetches the settings once, at construction, and then reveals the form. On failure the error is
// shown and charge_ stays false, which keeps _enregistrer from sending anything.
QCoro::Task<> ReglagesRappels::_charger()
{
  QPointer<ReglagesRappels> garde(this);
  std::optional<Parametres> parametres;
  std::exception_ptr echec;
  try {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    parametres = co_await tenzal->parametres();
  } catch (...) {
    // The exception is kept rather than handled here, because the panel may have been destroyed
    // during the wait; the guard has to be checked before the error can be shown on it.
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  if (echec) {
    afficherErreur(this, echec);
    co_return;
  }
  heurePose_ = parametres->heure(QStringLiteral("heure_rappel_pose"));
  heureRetards_ = parametres->heure(QStringLiteral("heure_point_retards"));
  jours_->definirTexte(parametres->texte(QStringLiteral("jours_alerte_livraison")));
  charge_ = true;
  _actualiser();
  progression_->hide();
  champs_->show();
}

// Serves both hour fields: true edits heurePose_, false heureRetards_. It changes only the panel's
// copy and its display; nothing is sent until _enregistrer runs.
QCoro::Task<> ReglagesRappels::_choisir(bool pose)
{
  QPointer<ReglagesRappels> garde(this);
  const Heure actuelle = pose ? heurePose_ : heureRetards_;
  QTime initiale =
      actuelle ? QTime(static_cast<int>(actuelle->first), static_cast<int>(actuelle->second)) : QTime();
  // An unset hour gives a null QTime, and a stored one out of range, such as (25, 0), an invalid
  // one. Both open the choice at 08:00.
  if (!initiale.isValid())
    initiale = QTime(8, 0);
  const QString titre = pose ? QStringLiteral("Rappel de pose, la veille à")
                             : QStringLiteral("Point des retards chaque matin à");
  const std::function<QWidget*(QWidget*)> constructeur = [titre, initiale](QWidget* couche) {
    return contenuChoixHeure(titre, initiale, couche);
  };
  const std::optional<QTime> choisie = co_await afficherFormulaire<QTime>(this, constructeur, true);
  // A dismissed choice returns nothing and leaves the earlier hour, or its absence, as it was.
  if (!garde || !choisie)
    co_return;
  (pose ? heurePose_ : heureRetards_) = std::pair<qint64, qint64>{choisie->hour(), choisie->minute()};
  _actualiser();
}

QCoro::Task<> ReglagesRappels::_enregistrer()
{
  if (enregistrement_ || !charge_)
    co_return;
  // Empty or unreadable text gives no value and a negative number is refused as well, both with
  // the same message. 0 is accepted.
  const std::optional<qint64> lu = Format::lireEntier(jours_->texte());
  const qint64 jours = lu.value_or(-1);
  if (!lu || jours < 0) {
    afficherMessage(this, QStringLiteral("Indiquez le nombre de jours avant la livraison."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  // An unset hour is left out of the body; texteHeure would otherwise put Format::tiret in it as
  // if it were a time.
  if (heurePose_)
    corps.inserer(QStringLiteral("heure_rappel_pose"), reglages::texteHeure(heurePose_));
  if (heureRetards_)
    corps.inserer(QStringLiteral("heure_point_retards"), reglages::texteHeure(heureRetards_));
  corps.inserer(QStringLiteral("jours_alerte_livraison"), static_cast<long long>(jours));
  const std::function<QCoro::Task<>()> requete = _envoiParametres(corps);
  if (co_await enregistrerReglages(this, &enregistrement_, enregistrer_, requete))
    afficherMessage(this, QStringLiteral("Rappels enregistrés."));
}

// --- public holidays ---

ReglagesJoursFeries::ReglagesJoursFeries(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("reglagesJoursFeries"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  auto* section = new Section(QStringLiteral("jours fériés"), this);
  section->ajouter(_aide(
      QStringLiteral(
          "Les délais de livraison ou de pose des clients (pour un grand client : 4 jours ouvrés dans le "
          "Grand Tunis et le Nord, 5 dans le Centre et le Sud) se comptent du lundi au vendredi, hors "
          "fêtes nationales. Les fêtes religieuses, une date par ligne, sont estimées d’avance : "
          "corrigez-les à l’annonce officielle."),
      section));
  progression_ = _progression(section, QStringLiteral("chargementJoursFeries"));
  section->ajouter(progression_);
  champ_ = new ChampTexte(decorationChamp(QStringLiteral("Fêtes religieuses"),
                                          {.alignerEnHaut = true, .exemple = QStringLiteral("09/03/2027")}),
                          section, true);
  champ_->setObjectName(QStringLiteral("joursFeries"));
  // Room for at least four dates: with a line spacing of 18 px the minimum height is 4 × 18 + 22 =
  // 94 px.
  const int ligne = champ_->zone()->fontMetrics().lineSpacing();
  champ_->zone()->setMinimumHeight(ligne * 4 + 22);
  champ_->hide();
  section->ajouter(champ_);
  enregistrer_ = _bouton(QStringLiteral("Enregistrer les jours fériés"),
                         QStringLiteral("enregistrerJoursFeries"), section);
  connect(enregistrer_, &QPushButton::clicked, this, [this] { _enregistrer(); });
  enregistrer_->hide();
  section->ajouter(_rangeeBouton(enregistrer_, section));
  colonne->addWidget(section);
  _charger();
}

// Replaces the whole text with one date per line. It serves after a load and after a save, and
// drops the time of day. Both callers have already read joursFeries() once inside their guarded
// request, so a malformed list fails there and not here.
void ReglagesJoursFeries::_remplir(const Parametres& parametres)
{
  QStringList lignes;
  for (const QDateTime& jour : parametres.joursFeries())
    lignes << reglages::jjmmaaaa(jour.date());
  champ_->definirTexte(lignes.join(QLatin1Char('\n')));
}

QCoro::Task<> ReglagesJoursFeries::_charger()
{
  QPointer<ReglagesJoursFeries> garde(this);
  std::exception_ptr echec;
  std::optional<Parametres> parametres;
  try {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    parametres = co_await tenzal->parametres();
    static_cast<void>(parametres->joursFeries()); // a list of another kind fails the load
  } catch (...) {
    echec = std::current_exception();
  }
  if (!garde)
    co_return;
  if (echec) {
    afficherErreur(this, echec);
    co_return;
  }
  // Reached only with the panel alive and no failure, so parametres holds a value here.
  _remplir(*parametres);
  charge_ = true;
  progression_->hide();
  champ_->show();
  enregistrer_->show();
}

// Converts every piece before anything is sent, then refills the field from the reply. Typing
// "9/3/2027; 2027-03-10" sends "2027-03-09" and "2027-03-10"; if the reply holds those days, they
// come back as two day-first lines.
QCoro::Task<> ReglagesJoursFeries::_enregistrer()
{
  if (enregistrement_ || !charge_)
    co_return;
  json::Ecrit dates = json::Ecrit::liste();
  // The first unreadable date stops the save and is quoted in the message, so a partial list is
  // never sent. An empty field skips the loop and sends an empty list.
  for (const QString& piece : reglages::pieces(champ_->texte())) {
    const std::optional<QString> jour = reglages::iso(piece);
    if (!jour) {
      afficherMessage(this, QStringLiteral("Date invalide : « ") + piece + QStringLiteral(" » (JJ/MM/AAAA)."),
                      true);
      co_return;
    }
    dates.ajouter(*jour);
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("jours_feries"), std::move(dates));
  std::optional<Parametres> reponse;
  // Both locals are captured by reference; they live in this coroutine's frame, which lasts until
  // the awaited save has finished.
  const std::function<QCoro::Task<>()> requete = [&corps, &reponse]() -> QCoro::Task<> {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    reponse = co_await tenzal->modifierParametres(std::move(corps));
    // Reading the list here makes a malformed reply fail inside the request, before _remplir
    // clears what the user typed.
    static_cast<void>(reponse->joursFeries());
  };
  if (!co_await enregistrerReglages(this, &enregistrement_, enregistrer_, requete))
    co_return;
  // reponse is set by the request, so it may be read only after the save has returned true.
  _remplir(*reponse);
  afficherMessage(this, QStringLiteral("Jours fériés enregistrés."));
}
