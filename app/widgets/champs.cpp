/*
 * Implements the fields of a form, the date and time pickers, the wrapping rows of chips and the
 * scrolling column that holds them. ChampTexte wraps a one-line or a multi-line editor; the number
 * field inherits from it and the date field contains one. Edits leave as signals, and refused
 * fields are marked through a dynamic property that the style reads after a repolish. Opening a
 * picker and saving settings are coroutines, so they check after a wait that their widget still
 * exists before touching it.
 */
#include "widgets/champs.h"
#include "outils/horloge.h"

#include "widgets/choix.h"
#include "widgets/communs.h"

#include "outils/format.h"
#include "socle/theme.h"
#include "widgets/couches.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rich text needs the colour as a string, so the theme's numeric colour becomes "#rrggbb"; name()
// leaves the alpha out.
QString _rouge()
{
  return QColor::fromRgba(couleurs::erreur).name();
}

} // namespace

// --- decoration ---

Decoration decorationChamp(const QString& libelle, const OptionsDecoration& options)
{
  Decoration d;
  // The cast selects the base part of Decoration, so the assignment copies the options alone and
  // the label is filled in after it.
  static_cast<OptionsDecoration&>(d) = options;
  d.libelle = libelle;
  return d;
}

LibelleObligatoire::LibelleObligatoire(const QString& libelle, QWidget* parent)
    : QLabel(parent), libelle_(libelle)
{
  setObjectName(QStringLiteral("libelleObligatoire"));
  definirRole(this, Role::libelle);
  setTextFormat(Qt::RichText);
  // The label is escaped because the whole text is parsed as HTML: a "<" in it would otherwise
  // start a tag. The accessible name keeps the raw label and says in words what the star shows.
  setText(libelle.toHtmlEscaped() + QStringLiteral("<span style=\"color:%1\"> *</span>").arg(_rouge()));
  setAccessibleName(libelle + QStringLiteral(", obligatoire"));
}

LegendeObligatoire::LegendeObligatoire(QWidget* parent) : QLabel(parent)
{
  setObjectName(QStringLiteral("legendeObligatoire"));
  setTextFormat(Qt::RichText);
  setText(QStringLiteral("<span style=\"color:%1\">* </span>champ obligatoire").arg(_rouge()));
  setAccessibleName(QStringLiteral("Les champs marqués d’une étoile sont obligatoires"));
}

// --- ChampTexte ---

ChampTexte::ChampTexte(const Decoration& decoration, QWidget* parent, bool plusieursLignes)
    : QWidget(parent), decoration_(decoration)
{
  // One editor is created, ligne_ or zone_, and the other pointer stays null. The accessors below
  // test ligne_ to know which kind they have.
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(4);
  if (decoration.obligatoire) {
    libelle_ = new LibelleObligatoire(decoration.libelle, this);
  } else {
    auto* l = new QLabel(decoration.libelle, this);
    l->setObjectName(QStringLiteral("libelleChamp"));
    definirRole(l, Role::libelle);
    // Without a fixed format, QLabel guesses, and a label that looks like markup would be rendered
    // as such.
    l->setTextFormat(Qt::PlainText);
    libelle_ = l;
  }
  // A hidden widget takes no room in the column, so a field without a label begins at its editor.
  libelle_->setVisible(!decoration.libelle.isEmpty());
  colonne->addWidget(libelle_);

  if (plusieursLignes) {
    zone_ = new QPlainTextEdit(this);
    zone_->setObjectName(QStringLiteral("editeur"));
    zone_->setPlaceholderText(decoration.exemple);
    // Tab leaves the editor for the next field instead of typing a tab character, as in the
    // one-line fields.
    zone_->setTabChangesFocus(true);
    zone_->setAccessibleName(decoration.obligatoire ? decoration.libelle + QStringLiteral(", obligatoire")
                                                    : decoration.libelle);
    connect(zone_, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT texteModifie(zone_->toPlainText()); });
    colonne->addWidget(zone_);
  } else {
    ligne_ = new QLineEdit(this);
    ligne_->setObjectName(QStringLiteral("editeur"));
    ligne_->setPlaceholderText(decoration.exemple);
    ligne_->setAccessibleName(decoration.obligatoire ? decoration.libelle + QStringLiteral(", obligatoire")
                                                     : decoration.libelle);
    connect(ligne_, &QLineEdit::textChanged, this, &ChampTexte::texteModifie);
    colonne->addWidget(ligne_);
    if (!decoration.suffixe.isEmpty()) {
      // The suffix is a child of the line edit and sits in no layout, so it is placed by hand, now
      // and again when the filter sees the line resized or shown.
      suffixe_ = new QLabel(decoration.suffixe, ligne_);
      suffixe_->setObjectName(QStringLiteral("suffixe"));
      definirRole(suffixe_, Role::secondaire);
      // Clicks pass through to the line edit, so pressing on the suffix still puts the cursor in
      // the field.
      suffixe_->setAttribute(Qt::WA_TransparentForMouseEvents);
      ligne_->installEventFilter(this);
      _placerSuffixe();
    }
  }
  if (!decoration.aide.isEmpty()) {
    aide_ = new TexteMultiligne(decoration.aide, this);
    aide_->setObjectName(QStringLiteral("aideChamp"));
    definirRole(aide_, Role::aide);
    colonne->addWidget(aide_);
  }
}

QWidget* ChampTexte::editeur() const
{
  return ligne_ ? static_cast<QWidget*>(ligne_) : static_cast<QWidget*>(zone_);
}

QString ChampTexte::texte() const
{
  return ligne_ ? ligne_->text() : zone_->toPlainText();
}

void ChampTexte::definirTexte(const QString& texte)
{
  // Setting an equal text again would move the cursor and drop the undo history, and the
  // multi-line editor would also report a change that did not happen.
  if (texte == this->texte())
    return;
  if (ligne_)
    ligne_->setText(texte);
  else
    zone_->setPlainText(texte);
}

void ChampTexte::definirActif(bool actif)
{
  editeur()->setEnabled(actif);
  libelle_->setEnabled(actif);
}

void ChampTexte::_placerSuffixe()
{
  if (!suffixe_ || !ligne_)
    return;
  suffixe_->adjustSize();
  const int largeur = suffixe_->sizeHint().width();
  suffixe_->setGeometry(ligne_->width() - largeur - 12, 0, largeur, ligne_->height());
  ligne_->setTextMargins(0, 0, largeur + 6, 0);
}

bool ChampTexte::eventFilter(QObject* objet, QEvent* evenement)
{
  // The event is observed, not consumed: the base class returns false and the line edit still
  // handles its own resize or show.
  if (objet == ligne_ && (evenement->type() == QEvent::Resize || evenement->type() == QEvent::Show))
    _placerSuffixe();
  return QWidget::eventFilter(objet, evenement);
}

// --- refused field ---

void signalerChamp(QWidget* champ, const QString& erreur)
{
  if (!champ)
    return;
  // The mark and the focus go to the inner editor of a composite field; a widget of another type
  // is its own editor.
  QWidget* editeur = champ;
  auto* texte = qobject_cast<ChampTexte*>(champ);
  auto* choix = qobject_cast<ChampChoix*>(champ);
  if (texte)
    editeur = texte->editeur();
  else if (choix)
    editeur = choix->liste();
  // The walk goes up from the field and stops at the nearest scroll area, so outer ones are not
  // moved.
  for (QWidget* p = champ->parentWidget(); p; p = p->parentWidget())
    if (auto* zone = qobject_cast<QScrollArea*>(p)) {
      // Positions settled first; the field ends clear of the snack bar that tells why.
      if (QLayout* l = zone->widget() ? zone->widget()->layout() : nullptr)
        l->activate();
      zone->ensureWidgetVisible(champ, 24, 96);
      break;
    }
  // Done outside the test below, so a second refusal for another reason replaces the message while
  // the mark and its connection stay as they are.
  if (choix)
    choix->definirErreur(erreur);
  if (!editeur->property("erreur").toBool()) {
    editeur->setProperty("erreur", true);
    theme::repolir(editeur);
    // The mark goes at the user's next change of the field.
    auto* garde = new QObject(editeur);
    // The guard object is the context of the connection, so deleting it disconnects the lambda. It
    // is a child of the editor and goes with it; the weak pointer covers a choice field that is
    // destroyed first.
    QPointer<ChampChoix> liste(choix);
    auto effacer = [editeur, garde, liste] {
      editeur->setProperty("erreur", false);
      theme::repolir(editeur);
      if (liste)
        liste->definirErreur({});
      // Deleted later, not at once, because this code runs inside a signal delivered through that
      // very object.
      garde->deleteLater();
    };
    if (texte)
      QObject::connect(texte, &ChampTexte::texteModifie, garde, effacer);
    else if (choix)
      QObject::connect(choix, &ChampChoix::choisi, garde, effacer);
  }
  editeur->setFocus(Qt::OtherFocusReason);
}

// --- ChampNombre ---

namespace {

Decoration _decorationNombre(const QString& libelle, const OptionsNombre& o)
{
  return decorationChamp(libelle, {.aide = o.aide, .obligatoire = o.obligatoire, .suffixe = o.suffixe});
}

} // namespace

namespace {

// Event filter that turns a typed lowercase letter into its capital at the start of a word or of a
// sentence, depending on the mode. It works on key presses, so pasted text and text set by code
// stay as they are.
class _Majuscules : public QObject {
public:
  _Majuscules(Majuscules majuscules, QObject* parent) : QObject(parent), majuscules_(majuscules) {}

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override
  {
    if (evenement->type() != QEvent::KeyPress)
      return false;
    const auto* touche = static_cast<QKeyEvent*>(evenement);
    const QString t = touche->text();
    // One lowercase character is required, which leaves out digits, arrows, Backspace and letters
    // typed with Shift. Combinations with Ctrl, Alt or Meta pass through, so shortcuts keep
    // working.
    if (t.size() != 1 || !t[0].isLower() ||
        (touche->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      return false;
    // Start of a sentence: the start of the text, or after ".", "!" or "?" and a space.
    static const QRegularExpression debutPhrase(QStringLiteral("(^\\s*|[.!?]\\s+)$"));
    static const QRegularExpression debutMot(QStringLiteral("(^|\\s)$"));
    // With "Bonjour. " before the cursor both patterns match and "a" becomes "A"; with "Bonjour "
    // only the word pattern does.
    const QRegularExpression& debut = majuscules_ == Majuscules::phrases ? debutPhrase : debutMot;
    if (auto* ligne = qobject_cast<QLineEdit*>(objet)) {
      if (ligne->isReadOnly())
        return false;
      // The typed letter will replace a selection, so what counts is the text before the start of
      // the selection, wherever the cursor stands in it.
      const int position = ligne->hasSelectedText() ? ligne->selectionStart() : ligne->cursorPosition();
      if (!debut.match(ligne->text().left(position)).hasMatch())
        return false;
      // insert replaces the selection as typing would. Returning true then stops the original key
      // press; otherwise the lowercase letter would be typed as well.
      ligne->insert(t.toUpper());
      return true;
    }
    if (auto* zone = qobject_cast<QPlainTextEdit*>(objet)) {
      if (zone->isReadOnly())
        return false;
      // selectionStart equals the cursor position when nothing is selected, so one call covers
      // both cases here.
      const int position = zone->textCursor().selectionStart();
      if (!debut.match(zone->toPlainText().left(position)).hasMatch())
        return false;
      zone->insertPlainText(t.toUpper());
      return true;
    }
    return false;
  }

private:
  Majuscules majuscules_;
};

} // namespace

void mettreMajuscules(ChampTexte* champ, Majuscules majuscules)
{
  // The field must not be null: its editor is used at once, and the field owns the filter, which
  // lives as long as it does.
  champ->editeur()->installEventFilter(new _Majuscules(majuscules, champ));
}

// A text field whose text is read as a number on request. Text changes are passed on as change
// without being parsed first, so a listener has to call valeur and deal with an empty result.
ChampNombre::ChampNombre(const QString& libelle, const OptionsNombre& options, QWidget* parent)
    : ChampTexte(_decorationNombre(libelle, options), parent), entier_(options.entier),
      autofocus_(options.autofocus)
{
  setObjectName(QStringLiteral("champNombre"));
  // These hints choose the layout of an on-screen keyboard. They refuse nothing typed on a
  // physical one, which is why the text still has to be parsed.
  ligne()->setInputMethodHints(options.entier ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
  definirActif(options.actif);
  connect(this, &ChampTexte::texteModifie, this, &ChampNombre::change);
}

std::optional<double> ChampNombre::valeur() const
{
  // No number is stored: each call parses the current text, so the result cannot lag behind what
  // the field shows.
  return Format::lire(texte());
}

void ChampNombre::showEvent(QShowEvent* evenement)
{
  ChampTexte::showEvent(evenement);
  // The flag is cleared on the first show, so coming back to the page does not steal the focus
  // again. The zero timer waits for the event loop, after the window has finished showing, and is
  // dropped if the line is deleted before that.
  if (autofocus_) {
    autofocus_ = false;
    QTimer::singleShot(0, ligne(), [l = ligne()] { l->setFocus(Qt::OtherFocusReason); });
  }
}

// --- date and time pickers ---

namespace {

// The content of a picker layer: a control above "Annuler" and "OK".
class _Choix : public QWidget {
public:
  // valeur is called at the click on "OK" and not before, so it reads the final state of the
  // control. "Annuler" closes the layer without passing a value.
  _Choix(const QString& titre, QWidget* controle, std::function<std::any()> valeur, QWidget* parent)
      : QWidget(parent)
  {
    setObjectName(QStringLiteral("choix"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 16);
    colonne->setSpacing(14);
    auto* t = new QLabel(titre, this);
    definirRole(t, Role::titreSection);
    colonne->addWidget(t);
    // The control now belongs to this widget, so the raw pointer that valeur captures stays good
    // for as long as the "OK" button exists.
    controle->setParent(this);
    colonne->addWidget(controle);
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annulerChoix"));
    definirRole(annuler, Role::texte);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("validerChoix"));
    definirRole(ok, Role::plein);
    ok->setDefault(true);
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    colonne->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
    connect(ok, &QPushButton::clicked, this,
            [this, valeur = std::move(valeur)] { fermerFormulaire(this, valeur()); });
  }
};

} // namespace

// --- ChampDate ---

ChampDate::ChampDate(const QString& libelle, std::optional<QDateTime> valeur, bool avecHeure, bool actif,
                     bool obligatoire, QWidget* parent)
    : QWidget(parent), libelle_(libelle), valeur_(std::move(valeur)), avecHeure_(avecHeure), actif_(actif)
{
  // The truth is in valeur_; the read-only line shows a text that _actualiser derives from it. The
  // user changes the value through the pickers or the clear button, which both end in _appliquer.
  setObjectName(QStringLiteral("champDate"));
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  champ_ = new ChampTexte(decorationChamp(libelle, {.obligatoire = obligatoire}), this);
  disposition->addWidget(champ_);
  QLineEdit* ligne = champ_->ligne();
  ligne->setReadOnly(true);
  ligne->setProperty("lectureSeule", true);
  ligne->setCursor(Qt::PointingHandCursor);
  // The line edit receives the clicks and keys, not this widget, so the picker is opened from a
  // filter on it.
  ligne->installEventFilter(this);

  calendrier_ = new QLabel(ligne);
  calendrier_->setObjectName(QStringLiteral("iconeCalendrier"));
  // The icon lets clicks through to the line, which opens the picker. The clear button takes its
  // own clicks, so clearing does not open it.
  calendrier_->setAttribute(Qt::WA_TransparentForMouseEvents);
  calendrier_->setFixedSize(20, 20);
  effacer_ = new QToolButton(ligne);
  effacer_->setObjectName(QStringLiteral("effacer"));
  definirRole(effacer_, Role::icone);
  effacer_->setToolTip(QStringLiteral("Effacer"));
  effacer_->setAccessibleName(QStringLiteral("Effacer"));
  effacer_->setIcon(qicone(Icone::Fermer, QColor::fromRgba(couleurs::texteSecondaire), 20));
  effacer_->setIconSize(QSize(20, 20));
  effacer_->setFixedSize(28, 28);
  effacer_->setCursor(Qt::ArrowCursor);
  connect(effacer_, &QToolButton::clicked, this, [this] { _appliquer(std::nullopt); });
  ligne->setTextMargins(0, 0, 30, 0);
  _actualiser();
}

QString ChampDate::texte() const
{
  return champ_->texte();
}

void ChampDate::definirValeur(std::optional<QDateTime> valeur)
{
  // Sets the value silently: change is emitted by _appliquer, so a page can load its data here
  // without hearing it back as a user's edit.
  valeur_ = std::move(valeur);
  _actualiser();
}

void ChampDate::definirActif(bool actif)
{
  actif_ = actif;
  _actualiser();
}

void ChampDate::definirBornes(QDate premiere, QDate derniere)
{
  // The first date must not be later than the last, because choisir passes both to qBound. They
  // apply from the next opening of the picker, and the current value is not compared with them.
  bornes_ = std::pair(premiere, derniere);
}

void ChampDate::definirEffacable(bool effacable)
{
  effacable_ = effacable;
  _actualiser();
}

QDate ChampDate::premiereDate(const QDateTime& maintenant)
{
  // The default range follows the current year: for a moment in 2025 it runs from 1 January 2023
  // to 1 January 2028, the end coming from derniereDate.
  return QDate(maintenant.date().year() - 2, 1, 1);
}

QDate ChampDate::derniereDate(const QDateTime& maintenant)
{
  return QDate(maintenant.date().year() + 3, 1, 1);
}

// Brings the text, the enabled state and the icons in line with the members. It has to run after a
// change of state and also when the line is resized or shown, since the icons are in no layout.
void ChampDate::_actualiser()
{
  QString texte;
  if (valeur_)
    texte = avecHeure_ ? Format::dateCourte(*valeur_) + QStringLiteral(" à ") + Format::heure(*valeur_)
                       : Format::dateCourte(*valeur_);
  champ_->definirTexte(texte);
  champ_->definirActif(actif_);
  champ_->ligne()->setAccessibleDescription(texte);
  // The clear button and the calendar icon share the right end of the line, so one is shown
  // exactly when the other is hidden. A disabled or empty field has nothing to clear and shows the
  // calendar.
  const bool effacable = effacable_ && valeur_.has_value() && actif_;
  effacer_->setVisible(effacable);
  calendrier_->setVisible(!effacable);
  // Drawn again on each call because the colour depends on the enabled state and the sharpness on
  // the pixel ratio of the current screen.
  calendrier_->setPixmap(pixmapIcone(
      Icone::Calendrier, QColor::fromRgba(actif_ ? couleurs::texteSecondaire : couleurs::desactive), 20,
      devicePixelRatioF()));
  QLineEdit* ligne = champ_->ligne();
  const int h = ligne->height();
  calendrier_->move(ligne->width() - 20 - 10, (h - 20) / 2);
  effacer_->move(ligne->width() - 28 - 6, (h - 28) / 2);
}

void ChampDate::_appliquer(std::optional<QDateTime> valeur)
{
  // The value is copied here and moved into the signal after it. The member and the display are up
  // to date before the slots run.
  definirValeur(valeur);
  Q_EMIT change(std::move(valeur));
}

bool ChampDate::eventFilter(QObject* objet, QEvent* evenement)
{
  if (objet == champ_->ligne()) {
    switch (evenement->type()) {
    case QEvent::Resize:
    case QEvent::Show:
      _actualiser();
      break;
    case QEvent::MouseButtonPress:
      // The coroutine starts at once and its task is dropped on purpose: a QCoro task goes on
      // without its handle. A press while a picker is open ends at the first test in choisir.
      if (actif_ && static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton)
        static_cast<void>(choisir());
      // The press is swallowed for the other buttons and for a disabled field too, so the line
      // edit does not place a cursor or begin a selection.
      return true;
    case QEvent::KeyPress: {
      const int touche = static_cast<QKeyEvent*>(evenement)->key();
      if (actif_ && (touche == Qt::Key_Space || touche == Qt::Key_Return || touche == Qt::Key_Enter)) {
        static_cast<void>(choisir());
        return true;
      }
      // Other keys go on to the line edit, so Tab still moves the focus.
      break;
    }
    default:
      break;
    }
  }
  return QWidget::eventFilter(objet, evenement);
}

QCoro::Task<> ChampDate::choisir()
{
  // choixEnCours_ covers both layers, date then time, so a second click or key opens nothing more.
  // Each exit below that finds the field alive has to reset it, or the field would not open again.
  if (!actif_ || choixEnCours_)
    co_return;
  choixEnCours_ = true;
  QPointer<ChampDate> garde(this);
  const QDateTime maintenant = horloge::maintenant();
  const QDate premiere = bornes_ ? bornes_->first : premiereDate(maintenant);
  const QDate derniere = bornes_ ? bornes_->second : derniereDate(maintenant);
  QDate initiale = valeur_ ? valeur_->date() : maintenant.date();
  // The starting day must lie within the calendar's range: with a range ending on 1 January 2028,
  // a value of 5 March 2029 opens the calendar on 1 January 2028.
  initiale = qBound(premiere, initiale, derniere);
  // A local copy, like the dates above: the [=] lambdas then capture plain values and do not reach
  // into the field.
  const QString titre = libelle_;

  // Builders are named locals: GCC 12 may destroy some temporaries of a co_await operand twice.
  const std::function<QWidget*(QWidget*)> constructeurDate = [=](QWidget* couche) {
    auto* calendrier = new QCalendarWidget;
    calendrier->setObjectName(QStringLiteral("calendrier"));
    calendrier->setLocale(QLocale(QLocale::French, QLocale::France));
    calendrier->setFirstDayOfWeek(Qt::Monday);
    calendrier->setGridVisible(false);
    calendrier->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendrier->setDateRange(premiere, derniere);
    calendrier->setSelectedDate(initiale);
    calendrier->setMinimumHeight(260);
    // Qt paints Saturday and Sunday in red by default; the ordinary text colour makes them look
    // like the other days.
    QTextCharFormat jours;
    jours.setForeground(QColor::fromRgba(couleurs::texte));
    calendrier->setWeekdayTextFormat(Qt::Saturday, jours);
    calendrier->setWeekdayTextFormat(Qt::Sunday, jours);
    // The names are those Qt gives to the arrow buttons inside QCalendarWidget. If one is not
    // found, the calendar simply keeps its own arrow.
    if (auto* precedent = calendrier->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
      precedent->setIcon(qicone(Icone::Retour, Qt::white, 20));
    // The forward arrow is the back arrow turned by 180 degrees.
    if (auto* suivant = calendrier->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
      suivant->setIcon(qicone(Icone::Retour, Qt::white, 20).pixmap(20).transformed(QTransform().rotate(180)));
    return new _Choix(
        titre, calendrier, [calendrier] { return std::any(calendrier->selectedDate()); }, couche);
  };
  const std::optional<QDate> date = co_await afficherFormulaire<QDate>(this, constructeurDate, true);
  // The field may have been destroyed while the layer was open. From then on no member may be
  // touched, choixEnCours_ included.
  if (!garde)
    co_return;
  // A cancelled choice, or a page hidden in the meantime, leaves the value as it was and emits
  // nothing.
  if (!date || !isVisible()) {
    choixEnCours_ = false;
    co_return;
  }
  if (!avecHeure_) {
    // Reset before _appliquer emits change, so a slot that opens the picker again is not turned
    // away.
    choixEnCours_ = false;
    _appliquer(QDateTime(*date, QTime(0, 0)));
    co_return;
  }
  // Seconds are dropped: a value of 14:35:20 opens the time picker at 14:35. Without a value it
  // opens at 09:00.
  const QTime heureInitiale = valeur_ ? QTime(valeur_->time().hour(), valeur_->time().minute()) : QTime(9, 0);
  const std::function<QWidget*(QWidget*)> constructeurHeure = [=](QWidget* couche) {
    return contenuChoixHeure(titre, heureInitiale, couche);
  };
  const std::optional<QTime> heure = co_await afficherFormulaire<QTime>(this, constructeurHeure, true);
  if (!garde)
    co_return;
  choixEnCours_ = false;
  // Cancelling the time drops the date chosen just before as well; the old value stays whole.
  if (!heure || !isVisible())
    co_return;
  _appliquer(QDateTime(*date, QTime(heure->hour(), heure->minute())));
}

QWidget* contenuChoixHeure(const QString& titre, QTime initiale, QWidget* couche)
{
  auto* choix = new QTimeEdit;
  choix->setObjectName(QStringLiteral("choixHeure"));
  choix->setDisplayFormat(QStringLiteral("HH:mm"));
  choix->setTime(initiale);
  // Stepping up from 23 hours goes on to 00 instead of stopping there.
  choix->setWrapping(true);
  return new _Choix(
      titre, choix, [choix] { return std::any(choix->time()); }, couche);
}

// Runs a save request with the view marked busy and the button disabled. The result is true if the
// request ended without an exception and the view still exists. vue and enCours must not be null,
// and the flag has to last as long as the view, since it is written again after the wait; bouton
// may be null.
QCoro::Task<bool> enregistrerReglages(QWidget* vue, bool* enCours, QPushButton* bouton,
                                      std::function<QCoro::Task<>()> requete)
{
  QPointer<QWidget> garde(vue);
  QPointer<QPushButton> b(bouton);
  *enCours = true;
  // The page stays (and the window's close waits) until the answer.
  marquerOccupation(vue, true);
  // Disabled with the focus, the button would hand it on to the first field, text selected: the
  // view holds it meanwhile, and gives it back.
  QPointer<QWidget> refuge;
  if (b) {
    // Asked before the button is disabled, because disabling it takes the focus away.
    const bool avaitFocus = b->hasFocus();
    activerGardantFocus(b, false);
    if (avaitFocus)
      refuge = QApplication::focusWidget();
  }
  // The exception is kept rather than handled in the catch block, so success and failure share the
  // same clean-up before the error is shown.
  std::exception_ptr echec;
  try {
    co_await requete();
  } catch (...) {
    echec = std::current_exception();
  }
  // When the view is gone, the flag may be gone with it, so neither is written.
  if (!garde)
    co_return false;
  *enCours = false;
  marquerOccupation(vue, false);
  if (b) {
    b->setEnabled(true);
    // The focus returns to the button if it is still where it was parked. A user who has moved to
    // another widget in the meantime keeps that place.
    if (refuge && refuge->hasFocus())
      b->setFocus(Qt::OtherFocusReason);
  }
  if (echec) {
    afficherErreur(vue, echec);
    co_return false;
  }
  co_return true;
}

// --- DispositionFlux ---

DispositionFlux::DispositionFlux(QWidget* parent, int ecartH, int ecartV)
    : QLayout(parent), ecartH_(ecartH), ecartV_(ecartV)
{
  // A layout that sets its items from left to right and starts a new line when the width runs out,
  // so its height depends on its width. _disposer does the work, both for measuring and for
  // placing.
  setContentsMargins(0, 0, 0, 0);
}

DispositionFlux::~DispositionFlux()
{
  // QLayout leaves its items to the subclass that stores them. Deleting a widget's item does not
  // delete the widget, which belongs to its parent.
  for (QLayoutItem* item : items_)
    delete item;
}

void DispositionFlux::addItem(QLayoutItem* item)
{
  items_.push_back(item);
}

QLayoutItem* DispositionFlux::itemAt(int index) const
{
  // Qt walks a layout by raising the index until it gets null, so an index past the end is a
  // normal call.
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* DispositionFlux::takeAt(int index)
{
  if (index < 0 || index >= count())
    return nullptr;
  // The item leaves the list without being deleted: from here on the caller owns it.
  QLayoutItem* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

int DispositionFlux::heightForWidth(int largeur) const
{
  // Layouts ask again and again for the same widths while they settle.
  for (const auto& [l, h] : hauteurs_)
    if (l == largeur)
      return h;
  // A dry run: nothing moves, and the zero height of the rectangle does not matter because lines
  // are broken by width alone.
  const int hauteur = _disposer(QRect(0, 0, largeur, 0), false);
  // The cache is a small ring. prochaine_ points at the slot to overwrite next, so the oldest
  // measure is the first to go.
  hauteurs_[prochaine_] = {largeur, hauteur};
  prochaine_ = (prochaine_ + 1) % hauteurs_.size();
  return hauteur;
}

void DispositionFlux::invalidate()
{
  // A width of -1 marks an empty slot, as real widths are not negative. Without this reset,
  // heights measured before an item changed would still be returned.
  hauteurs_.fill({-1, 0});
  QLayout::invalidate();
}

QSize DispositionFlux::minimumSize() const
{
  QSize taille;
  // Items can stand one per line, so the minimum width is that of the widest item, not the sum.
  for (QLayoutItem* item : items_)
    taille = taille.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return taille + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DispositionFlux::sizeHint() const
{
  int largeur = 0;
  int hauteur = 0;
  for (QLayoutItem* item : items_) {
    const QSize s = item->sizeHint().expandedTo(item->minimumSize());
    // The preferred size is everything on a single line, with no gap before the first item: items
    // 50 and 70 wide with a gap of 8 give 128, before the margins.
    largeur += (largeur ? ecartH_ : 0) + s.width();
    hauteur = qMax(hauteur, s.height());
  }
  const QMargins m = contentsMargins();
  return {largeur + m.left() + m.right(), hauteur + m.top() + m.bottom()};
}

void DispositionFlux::setGeometry(const QRect& rect)
{
  QLayout::setGeometry(rect);
  _disposer(rect, true);
}

// Switches between lines packed to the left and lines spread over the full width. The measured
// heights go too, since an item that is too wide may grow taller to fit its text in spread mode
// alone.
void DispositionFlux::definirEtalement(bool etaler)
{
  etaler_ = etaler;
  invalidate();
}

// Breaks the items into lines and returns the total height, margins included; it moves them if
// appliquer is true. Measuring and placing share this loop so that they break lines alike. Packed
// items are placed as they come, while a spread line is collected first, because its free space is
// known once it is complete.
int DispositionFlux::_disposer(const QRect& rect, bool appliquer) const
{
  const QMargins m = contentsMargins();
  const QRect zone = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = zone.x();
  int y = zone.y();
  int hauteurLigne = 0;
  std::vector<std::pair<QLayoutItem*, QSize>> ligne;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty())
      continue;
    QSize s = item->sizeHint().expandedTo(item->minimumSize());
    // An item wider than the zone would overflow even on a line of its own, so it is cut to the
    // zone and kept at least 1 wide.
    if (s.width() > zone.width()) {
      s.setWidth(qMax(1, zone.width()));
      if (etaler_ && item->hasHeightForWidth()) // a text wraps to the room there is
        s.setHeight(item->heightForWidth(s.width()));
    }
    // QRect::right() is one less than the true edge, hence the + 1. In a zone 200 wide, an item at
    // x = 108 stays if it is 92 wide and wraps if it is 93. The first test keeps an item that
    // opens a line from wrapping and leaving an empty line behind.
    if (x > zone.x() && x + s.width() > zone.right() + 1) {
      if (appliquer && etaler_)
        _placerLigne(ligne, zone, y, hauteurLigne);
      ligne.clear();
      x = zone.x();
      y += hauteurLigne + ecartV_;
      hauteurLigne = 0;
    }
    if (appliquer && !etaler_)
      item->setGeometry(QRect(QPoint(x, y), s));
    ligne.emplace_back(item, s);
    x += s.width() + ecartH_;
    hauteurLigne = qMax(hauteurLigne, s.height());
  }
  // The loop places a line when the next one begins, so the last line is still waiting here.
  if (appliquer && etaler_)
    _placerLigne(ligne, zone, y, hauteurLigne);
  return y + hauteurLigne - rect.y() + m.bottom();
}

void DispositionFlux::_placerLigne(const std::vector<std::pair<QLayoutItem*, QSize>>& ligne,
                                   const QRect& zone, int y, int hauteur) const
{
  if (ligne.empty())
    return;
  int occupe = 0;
  for (const auto& [item, s] : ligne)
    occupe += s.width();
  const int intervalles = static_cast<int>(ligne.size()) - 1;
  // In a zone 201 wide, three items of 50 with a gap of 8 leave 201 - 150 - 16 = 35 to share
  // between two intervals.
  const int reste = std::max(0, zone.width() - occupe - intervalles * ecartH_);
  int x = zone.x();
  for (int i = 0; i < static_cast<int>(ligne.size()); ++i) {
    const auto& [item, s] = ligne[static_cast<std::size_t>(i)];
    // Items lower than the line are centred in its height.
    item->setGeometry(QRect(QPoint(x, y + (hauteur - s.height()) / 2), s));
    x += s.width() + ecartH_;
    // The pixels left by the division go to the first intervals: 35 over two gives 18 then 17, so
    // the items start at 0, 76 and 151 and the last ends exactly at 201. A lone item has no
    // interval and stays on the left.
    if (intervalles > 0)
      x += reste / intervalles + (i < reste % intervalles ? 1 : 0);
  }
}

// --- BoutonsChoixBase ---

BoutonsChoixBase::BoutonsChoixBase(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("boutonsChoix"));
  // The layout installs itself on the widget it is given, which then owns it, so the pointer is
  // not kept.
  new DispositionFlux(this, 8, 8);
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
}

// Creates one checkable chip per label. The position in the list is the index reported by touche
// and accepted by puce; numbering starts at 0 on each call, so a second call would repeat indices.
void BoutonsChoixBase::_construire(const QStringList& libelles)
{
  for (int i = 0; i < libelles.size(); ++i) {
    auto* puce = new QPushButton(libelles[i], this);
    puce->setObjectName(QStringLiteral("puce%1").arg(i));
    definirRole(puce, Role::puce);
    puce->setCheckable(true);
    puce->setMinimumHeight(40);
    puce->setAccessibleName(libelles[i]);
    connect(puce, &QPushButton::clicked, this, [this, i, puce] {
      // The chip shows the screen's selection, not its own toggling.
      puce->setChecked(puce->property("choisi").toBool());
      // The internal hook runs before the signal, so slots on touche find its effects in place.
      _toucher(i);
      Q_EMIT touche(i);
    });
    layout()->addWidget(puce);
    puces_.push_back(puce);
  }
}

QPushButton* BoutonsChoixBase::puce(int index) const
{
  return index >= 0 && index < nombre() ? puces_[static_cast<std::size_t>(index)] : nullptr;
}

void BoutonsChoixBase::_marquer(int index, bool choisi)
{
  QPushButton* p = puce(index);
  if (!p)
    return;
  // Polishing again is costly (style sheet and layout): only when the mark changes.
  const QVariant avant = p->property("choisi");
  // A property that was never set also reads as false. Testing isValid lets the first call write
  // the mark even when choisi is false.
  if (avant.isValid() && avant.toBool() == choisi)
    return;
  p->setProperty("choisi", choisi);
  p->setChecked(choisi);
  theme::repolir(p);
}

void BoutonsChoixBase::definirActif(bool actif)
{
  for (QPushButton* p : puces_)
    p->setEnabled(actif);
}

// --- Formulaire ---

Formulaire::Formulaire(const QString& titre, const OptionsFormulaire& options, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("formulaire"));
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
  // No layout of its own: a layout around the column would answer for this widget's height, and
  // the layer holding the form would be measured by it instead of by heightForWidth.
  defilement_ = new QScrollArea(this);
  // The content takes the width of the viewport, so long texts wrap. This is needed because the
  // horizontal bar is switched off.
  defilement_->setWidgetResizable(true);
  defilement_->setFrameShape(QFrame::NoFrame);
  defilement_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilement_->setFocusPolicy(Qt::NoFocus); // the fields take the focus, the column follows it

  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuDefilant"));
  auto* colonne = new QVBoxLayout(contenu_);
  colonne->setContentsMargins(24, 24, 24, 20);
  colonne->setSpacing(6);

  auto* t = new TexteMultiligne(titre, contenu_);
  t->setObjectName(QStringLiteral("titreFormulaire"));
  t->setWordWrap(true);
  colonne->addWidget(t);
  if (!options.sousTitre.isEmpty()) {
    auto* st = new TexteMultiligne(options.sousTitre, contenu_);
    st->setObjectName(QStringLiteral("sousTitreFormulaire"));
    st->setWordWrap(true);
    colonne->addWidget(st);
  }
  if (options.legende)
    colonne->addWidget(new LegendeObligatoire(contenu_));
  colonne->addSpacing(10);

  // The fields have a layout of their own inside the column, so those added later still land
  // between the heading and the buttons.
  champs_ = new QVBoxLayout;
  champs_->setSpacing(10);
  colonne->addLayout(champs_);
  colonne->addSpacing(18);

  // The submit button, the extra actions and "Annuler", 8 apart.
  actions_ = new QVBoxLayout;
  actions_->setSpacing(8);
  colonne->addLayout(actions_);
  soumettre_ = new QPushButton(options.libelleSoumission, contenu_);
  soumettre_->setObjectName(QStringLiteral("soumettre"));
  definirRole(soumettre_, Role::plein);
  // The property is just a mark on the button; nothing in this class reads it.
  soumettre_->setProperty("confirmation", true); // Enter in its layer presses it
  actions_->addWidget(soumettre_);
  annuler_ = new QPushButton(QStringLiteral("Annuler"), contenu_);
  annuler_->setObjectName(QStringLiteral("annuler"));
  actions_->addWidget(annuler_);
  // Spare height gathers below the buttons instead of spreading between the fields.
  colonne->addStretch(1);
  defilement_->setWidget(contenu_);
  contenu_->installEventFilter(this);

  connect(soumettre_, &QPushButton::clicked, this, &Formulaire::soumettre);
  connect(annuler_, &QPushButton::clicked, this, [this] {
    fermerFormulaire(this);
    Q_EMIT annule();
  });
}

void Formulaire::ajouterChamp(QWidget* champ)
{
  champ->setParent(contenu_);
  champs_->addWidget(champ);
  listeChamps_.push_back(champ);
  // A field may bring several focusable children, so the whole chain is rebuilt after each
  // addition.
  _ordonnerTabulation();
}

void Formulaire::ajouterAction(QWidget* action)
{
  action->setParent(contenu_);
  // Inserted just before "Annuler", which stays last however many actions are added, while the
  // actions keep the order of the calls.
  actions_->insertWidget(actions_->indexOf(annuler_), action);
  listeActions_.push_back(action);
  _ordonnerTabulation();
}

// Tab goes through the fields in their order, then the submit button, the actions and "Annuler".
void Formulaire::_ordonnerTabulation()
{
  QList<QWidget*> ordre;
  // Collects the widget itself and then its descendants, keeping those that Tab can reach. A
  // composite field thus adds its inner editor even if its outer widget takes no focus.
  const auto ajouterDe = [&ordre](QWidget* racine) {
    if (racine->focusPolicy() & Qt::TabFocus)
      ordre << racine;
    for (QWidget* w : racine->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus)
        ordre << w;
  };
  for (QWidget* c : listeChamps_)
    ajouterDe(c);
  ajouterDe(soumettre_);
  for (QWidget* a : listeActions_)
    ajouterDe(a);
  ajouterDe(annuler_);
  // setTabOrder links two widgets at a time, so the chain is made of neighbouring pairs from first
  // to last: A to B, then B to C.
  for (qsizetype i = 1; i < ordre.size(); ++i)
    QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

void Formulaire::definirOccupe(bool occupe)
{
  // The label is saved on the change to busy only, as a repeated call would save the waiting text
  // instead. On the way back it is restored if the button still shows that text, so a label set in
  // the meantime is kept.
  if (occupe && !occupe_)
    libelleSoumission_ = soumettre_->text();
  else if (!occupe && occupe_ && soumettre_->text() == enregistrement)
    soumettre_->setText(libelleSoumission_);
  occupe_ = occupe;
  if (occupe)
    soumettre_->setText(enregistrement);
  soumettre_->setEnabled(!occupe);
  annuler_->setEnabled(!occupe);
  // The layer or page holding the form stays until the answer.
  marquerOccupation(this, occupe);
}

bool Formulaire::eventFilter(QObject* objet, QEvent* evenement)
{
  // The column's needs changed (a field shown, a text set): whoever holds the form measures again.
  if (objet == contenu_ && evenement->type() == QEvent::LayoutRequest)
    updateGeometry();
  return QWidget::eventFilter(objet, evenement);
}

void Formulaire::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // No layout manages the scroll area, so it is fitted to the form here.
  defilement_->setGeometry(rect());
}

QSize Formulaire::sizeHint() const
{
  // The size hint of a QScrollArea is capped, so the full size of the content is given instead.
  return contenu_->sizeHint();
}

bool Formulaire::hasHeightForWidth() const
{
  return true;
}

int Formulaire::heightForWidth(int largeur) const
{
  // Measured as if the scroll bar showed: a bar shown for a moment narrows the column, and the
  // texts that wrap again then still fit without it.
  QLayout* l = contenu_->layout();
  // For a width of 400 and a bar of 14, the content is measured at 386. The margins belong to the
  // column's layout and are part of the total height.
  const int colonne = qMax(1, largeur - defilement_->verticalScrollBar()->sizeHint().width());
  const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(colonne) : l->totalSizeHint().height();
  return h + 1; // the scroll area shows its bar unless the room is strictly larger than the content
}

QSize Formulaire::minimumSizeHint() const
{
  // The form can be squeezed far below the size of its content, since the scroll area keeps the
  // rest within reach.
  return {200, 120};
}
