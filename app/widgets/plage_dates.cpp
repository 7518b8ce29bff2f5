/*
 * Lets the user give a first and a last day, typed in two fields or picked in a calendar, and
 * closes the form with that range. The fields' text is the source: a pick only writes into them,
 * and _actualiser reads them back into jourDebut_ and jourFin_ and refreshes the summary, the
 * selected day and the marks. finDemandee_ tells which end the next pick sets, and focus on a
 * field changes it. Refusals with a message wait for valider, which relies on plage for the
 * checks.
 */
#include "widgets/plage_dates.h"
#include "outils/horloge.h"

#include "socle/theme.h"
#include "widgets/champs.h"
#include "widgets/couches.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <any>

namespace {

// A fixed locale, so that day and month names are in French whatever the system's language.
const QLocale& _francais()
{
  static const QLocale francais(QLocale::French, QLocale::France);
  return francais;
}

// Always two digits for day and month: ten characters, which fits the fields' limit and which
// lireJour reads back.
QString _court(QDate jour)
{
  return jour.toString(QStringLiteral("dd/MM/yyyy"));
}

QString _enLettres(std::optional<QDate> jour)
{
  return jour ? _francais().toString(*jour, QStringLiteral("dddd d MMMM yyyy")) : QStringLiteral("…");
}

} // namespace

// A missing end is written as an ellipsis, so a half-entered range still reads as a sentence: "du
// lundi 4 mai 2026 au …".
QString plageEnToutesLettres(std::optional<QDate> debut, std::optional<QDate> fin)
{
  return QStringLiteral("du ") + _enLettres(debut) + QStringLiteral(" au ") + _enLettres(fin);
}

// Reads day, month and a four-digit year separated by a slash, a dot or a hyphen, with spaces
// allowed around the separators: "3-7.2026" is 3 July 2026. The Unicode option widens the spaces
// accepted, no-break ones included, while the digits stay 0 to 9.
std::optional<QDate> lireJour(const QString& texte)
{
  static const QRegularExpression forme(
      QStringLiteral("^([0-9]{1,2})\\s*[/.-]\\s*([0-9]{1,2})\\s*[/.-]\\s*([0-9]{4})$"),
      QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch m = forme.match(texte.trimmed());
  if (!m.hasMatch())
    return std::nullopt;
  // The pattern checks only the shape: "31/02/2026" matches it and is turned down here, as no such
  // day exists.
  const QDate jour(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!jour.isValid())
    return std::nullopt;
  return jour;
}

PlageDates::PlageDates(const OptionsPlage& options, QWidget* parent) : QWidget(parent), options_(options)
{
  setObjectName(QStringLiteral("plageDates"));
  // The first bound is settled before the last, which is compared with it. Afterwards premiere is
  // never later than derniere, as qBound and the calendar's range require.
  if (!options_.premiere.isValid())
    options_.premiere = QDate(1900, 1, 1);
  if (!options_.derniere.isValid() || options_.derniere < options_.premiere)
    options_.derniere = std::max(options_.premiere, QDate(2999, 12, 31));
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The wrapped texts need more height when the widget is narrower, so the parent layout must ask
  // heightForWidth.
  politique.setHeightForWidth(true);
  setSizePolicy(politique);

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(20, 20, 20, 16);
  colonne->setSpacing(12);
  titre_ = new TexteMultiligne(options_.aide, this);
  titre_->setObjectName(QStringLiteral("aidePlage"));
  titre_->setWordWrap(true);
  titre_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 20px; font-weight: 600;").arg(theme::hex(couleurs::primaire)));
  colonne->addWidget(titre_);

  auto* champs = new QHBoxLayout;
  champs->setSpacing(12);
  debut_ =
      new ChampTexte(decorationChamp(QStringLiteral("Du"), {.exemple = QStringLiteral("jj/mm/aaaa")}), this);
  debut_->setObjectName(QStringLiteral("debutPlage"));
  fin_ =
      new ChampTexte(decorationChamp(QStringLiteral("Au"), {.exemple = QStringLiteral("jj/mm/aaaa")}), this);
  fin_->setObjectName(QStringLiteral("finPlage"));
  for (ChampTexte* c : {debut_, fin_}) {
    // Just enough for "jj/mm/aaaa"; spaces around the separators count too.
    c->ligne()->setMaxLength(10);
    c->ligne()->installEventFilter(this);
    champs->addWidget(c, 1);
    connect(c, &ChampTexte::texteModifie, this, [this] { _actualiser(); });
    connect(c->ligne(), &QLineEdit::returnPressed, this, [this] { valider(); });
  }
  colonne->addLayout(champs);

  resume_ = new TexteMultiligne(this);
  resume_->setObjectName(QStringLiteral("resumePlage"));
  resume_->setWordWrap(true);
  definirRole(resume_, Role::secondaire);
  colonne->addWidget(resume_);

  calendrier_ = new QCalendarWidget(this);
  calendrier_->setObjectName(QStringLiteral("calendrierPlage"));
  calendrier_->setLocale(_francais());
  calendrier_->setFirstDayOfWeek(Qt::Monday);
  calendrier_->setGridVisible(false);
  calendrier_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendrier_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendrier_->setDateRange(options_.premiere, options_.derniere);
  calendrier_->setMinimumHeight(250);
  QTextCharFormat jours;
  jours.setForeground(QColor::fromRgba(couleurs::texte));
  // Qt shows weekend days in red by default; here they look like the others.
  calendrier_->setWeekdayTextFormat(Qt::Saturday, jours);
  calendrier_->setWeekdayTextFormat(Qt::Sunday, jours);
  // This name and the two looked up below are internal to Qt's calendar. If one is not found, that
  // part simply keeps its default look or behaviour.
  if (auto* precedent = calendrier_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
    precedent->setIcon(qicone(Icone::ChevronGauche, Qt::white, 20));
    precedent->setToolTip(QStringLiteral("Mois précédent"));
    precedent->setAccessibleName(QStringLiteral("Mois précédent"));
  }
  if (auto* suivant = calendrier_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
    suivant->setIcon(qicone(Icone::ChevronDroite, Qt::white, 20));
    suivant->setToolTip(QStringLiteral("Mois suivant"));
    suivant->setAccessibleName(QStringLiteral("Mois suivant"));
  }
  // The calendar's clicked signal comes from the mouse; the filter lets the keyboard pick days
  // too.
  if (auto* vue = calendrier_->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview")))
    vue->installEventFilter(this);
  connect(calendrier_, &QCalendarWidget::clicked, this, &PlageDates::toucherJour);
  colonne->addWidget(calendrier_);

  erreur_ = new TexteMultiligne(this);
  erreur_->setObjectName(QStringLiteral("erreurPlage"));
  erreur_->setWordWrap(true);
  definirRole(erreur_, Role::erreur);
  erreur_->hide();
  colonne->addWidget(erreur_);

  auto* boutons = new QHBoxLayout;
  boutons->setSpacing(8);
  boutons->addStretch(1);
  annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
  annuler_->setObjectName(QStringLiteral("annulerPlage"));
  definirRole(annuler_, Role::texte);
  valider_ = new QPushButton(QStringLiteral("OK"), this);
  valider_->setObjectName(QStringLiteral("validerPlage"));
  definirRole(valider_, Role::plein);
  boutons->addWidget(annuler_);
  boutons->addWidget(valider_);
  colonne->addLayout(boutons);
  connect(annuler_, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
  connect(valider_, &QPushButton::clicked, this, [this] { valider(); });

  if (options_.initiale) {
    // Each end is brought within the bounds, then the two are put in order. With bounds of 1
    // January and 31 December 2026, an initial 5 March 2027 to 10 February 2026 becomes 10
    // February to 31 December 2026.
    const QDate a = qBound(options_.premiere, options_.initiale->first, options_.derniere);
    const QDate b = qBound(options_.premiere, options_.initiale->second, options_.derniere);
    _ecrire(debut_, std::min(a, b));
    _ecrire(fin_, std::max(a, b));
  }
  _actualiser();
  // Comes after _actualiser, which selects the last day when there is one: the calendar should
  // open on the first day, or on today, kept within the bounds, when there is none.
  calendrier_->setSelectedDate(
      jourDebut_.value_or(qBound(options_.premiere, horloge::aujourdhui(), options_.derniere)));
  setFocusProxy(debut_->ligne());
}

// Returns the range only if both days are readable, within the bounds and in order; equal days are
// accepted. Otherwise the first problem met goes to refus, which may be null when the caller needs
// no message.
std::optional<PlageJours> PlageDates::plage(QString* refus) const
{
  const auto refuser = [&](const QString& texte) -> std::optional<PlageJours> {
    if (refus)
      *refus = texte;
    return std::nullopt;
  };
  const auto lire = [&](ChampTexte* champ, const QString& quoi, QString& probleme) -> std::optional<QDate> {
    const QString texte = champ->texte().trimmed();
    if (texte.isEmpty()) {
      probleme = QStringLiteral("Indiquez la date ") + quoi + QStringLiteral(".");
      return std::nullopt;
    }
    const std::optional<QDate> jour = lireJour(texte);
    if (!jour) {
      probleme = QStringLiteral("Date ") + quoi + QStringLiteral(" illisible : écrivez-la jj/mm/aaaa.");
      return std::nullopt;
    }
    if (*jour < options_.premiere || *jour > options_.derniere) {
      probleme = QStringLiteral("La date ") + quoi + QStringLiteral(" doit être comprise entre le ") +
                 _court(options_.premiere) + QStringLiteral(" et le ") + _court(options_.derniere) +
                 QStringLiteral(".");
      return std::nullopt;
    }
    return jour;
  };
  QString probleme;
  // The words "de début" and "de fin" are more than wording: valider looks for "de fin" in the
  // refusal to choose the field to flag, so they must change together.
  const std::optional<QDate> debut = lire(debut_, QStringLiteral("de début"), probleme);
  if (!debut)
    return refuser(probleme);
  const std::optional<QDate> fin = lire(fin_, QStringLiteral("de fin"), probleme);
  if (!fin)
    return refuser(probleme);
  if (*fin < *debut)
    return refuser(QStringLiteral("La date de fin ne peut pas précéder la date de début."));
  if (refus)
    refus->clear();
  return PlageJours{*debut, *fin};
}

bool PlageDates::valider()
{
  QString refus;
  const std::optional<PlageJours> p = plage(&refus);
  if (p) {
    // The value must be a PlageJours, the type choisirPlageDates asks the form for.
    fermerFormulaire(this, std::any(*p));
    return true;
  }
  erreur_->setText(refus);
  erreur_->show();
  // The first day is checked first: a refusal that names the last day is the second field's.
  signalerChamp(refus.contains(QStringLiteral("de fin")) ? fin_ : debut_, refus);
  return false;
}

// Picks alternate between the two ends. From a fresh form, the 12th sets the start and the 20th
// the end; the 15th then moves the start and keeps the 20th, and an 18th would move the end.
// Picking the same day twice gives a one-day range.
void PlageDates::toucherJour(QDate jour)
{
  if (!jour.isValid() || jour < options_.premiere || jour > options_.derniere)
    return;
  // A day before the current start cannot be an end, so it becomes the new start and the end is
  // still awaited.
  if (!finDemandee_ || !jourDebut_ || jour < *jourDebut_) {
    _ecrire(debut_, jour);
    // An end earlier than the new start is emptied rather than left to form a reversed range.
    if (jourFin_ && *jourFin_ < jour)
      _ecrire(fin_, std::nullopt);
    finDemandee_ = true;
  } else {
    _ecrire(fin_, jour);
    finDemandee_ = false;
  }
}

bool PlageDates::eventFilter(QObject* objet, QEvent* evenement)
{
  // Entering a field makes the next calendar pick go to that field's end.
  if (evenement->type() == QEvent::FocusIn) {
    if (objet == debut_->ligne())
      finDemandee_ = false;
    else if (objet == fin_->ligne())
      finDemandee_ = true;
  } else if (evenement->type() == QEvent::KeyPress && qobject_cast<QAbstractItemView*>(objet)) {
    const auto* touche = static_cast<QKeyEvent*>(evenement);
    if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter || touche->key() == Qt::Key_Space) {
      // The key acts like a click on the selected day, and returning true keeps the view from
      // handling it as well.
      toucherJour(calendrier_->selectedDate());
      return true;
    }
  }
  return QWidget::eventFilter(objet, evenement);
}

void PlageDates::_ecrire(ChampTexte* champ, std::optional<QDate> jour)
{
  champ->definirTexte(jour ? _court(*jour) : QString());
}

void PlageDates::_actualiser()
{
  // Applies the same bounds as plage but without a message: a day still being typed, such as
  // "12/0", just counts as absent.
  const auto lu = [this](ChampTexte* champ) -> std::optional<QDate> {
    const std::optional<QDate> jour = lireJour(champ->texte());
    if (jour && *jour >= options_.premiere && *jour <= options_.derniere)
      return jour;
    return std::nullopt;
  };
  const std::optional<QDate> debut = lu(debut_);
  const std::optional<QDate> fin = lu(fin_);
  // Compared with the previous reading so that the calendar moves only to a day that has just
  // changed; when both have, the last day wins.
  const bool debutChange = debut != jourDebut_;
  const bool finChange = fin != jourFin_;
  jourDebut_ = debut;
  jourFin_ = fin;
  resume_->setText(plageEnToutesLettres(jourDebut_, jourFin_));
  erreur_->hide();
  erreur_->clear();
  // The calendar follows a day typed in full.
  if (finChange && jourFin_ && calendrier_->selectedDate() != *jourFin_)
    calendrier_->setSelectedDate(*jourFin_);
  else if (debutChange && jourDebut_ && calendrier_->selectedDate() != *jourDebut_)
    calendrier_->setSelectedDate(*jourDebut_);
  _marquerCalendrier();
}

void PlageDates::_marquerCalendrier()
{
  std::optional<PlageJours> voulue;
  // Without an end, or with one before the start, only the start is marked, as a one-day range.
  if (jourDebut_)
    voulue = PlageJours{*jourDebut_, jourFin_ && *jourFin_ >= *jourDebut_ ? *jourFin_ : *jourDebut_};
  // Marking takes one call per day of the range, so it is skipped when the range is unchanged.
  if (voulue == marquee_)
    return;
  calendrier_->setDateTextFormat(QDate(), QTextCharFormat()); // forgets every day's mark
  marquee_ = voulue;
  if (!voulue)
    return;
  QTextCharFormat dedans;
  dedans.setBackground(QColor::fromRgba(couleurs::teinte));
  dedans.setForeground(QColor::fromRgba(couleurs::texte));
  QTextCharFormat bout;
  bout.setBackground(QColor::fromRgba(couleurs::primaire));
  bout.setForeground(Qt::white);
  bout.setFontWeight(QFont::DemiBold);
  // Covers only the days strictly between the ends: from the 12th to the 15th, it marks the 13th
  // and 14th, and the ends get their own format below. For a one-day range the loop does not run.
  for (QDate d = voulue->first.addDays(1); d < voulue->second; d = d.addDays(1))
    calendrier_->setDateTextFormat(d, dedans);
  calendrier_->setDateTextFormat(voulue->first, bout);
  calendrier_->setDateTextFormat(voulue->second, bout);
}

int PlageDates::heightForWidth(int largeur) const
{
  return layout()->hasHeightForWidth() ? layout()->heightForWidth(largeur) : layout()->sizeHint().height();
}

QSize PlageDates::sizeHint() const
{
  // At least 360 wide, but never beyond the dialog width; the height is then computed for that
  // width, since the texts wrap.
  const int largeur = std::min(Couche::largeurDialogue, std::max(360, layout()->sizeHint().width()));
  return {largeur, heightForWidth(largeur)};
}

QCoro::Task<std::optional<PlageJours>> choisirPlageDates(QWidget* contexte, OptionsPlage options)
{
  // The options are copied into the function, so building the form does not depend on this
  // coroutine's parameter.
  const std::function<QWidget*(QWidget*)> construire = [options](QWidget* couche) {
    return new PlageDates(options, couche);
  };
  co_return co_await afficherFormulaire<PlageJours>(contexte, construire);
}
