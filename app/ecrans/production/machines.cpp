/*
 * Shows the printing machines as cards and opens two sheets on them, one to change a machine's
 * state, note and speed, one to list its inks and parts. The page's loader fetches the machines
 * and builds a grid; a card just emits signals, and the grid answers them by opening a sheet. When
 * the state sheet reports a saved change, the grid runs the reload action it was given, which
 * makes the loader fetch again. The requests run in coroutines, so code that resumes after one
 * checks a `QPointer` before it touches a widget that may have closed.
 */
#include "ecrans/production/machines.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/session.h"
#include "outils/droits.h"
#include "socle/navigation.h"
#include "socle/theme.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb primaire = 0xFF14729A;
constexpr QRgb bordure = 0xFFD3E4EC;
constexpr QRgb teinte = 0xFFE6F3F9;
constexpr QRgb secondaire = 0xFF4D6B78;
constexpr QRgb rouge = 0xFFB42318;

// `name()` gives the `#rrggbb` form and leaves out the alpha byte: 0xFF14729A becomes "#14729a",
// ready for a style sheet.
QString couleur(QRgb c)
{
  return QColor::fromRgb(c).name();
}

// Plain text is forced because the texts come from data: a machine name holding markup must show
// as typed, not be read as rich text.
QLabel* etiquette(const QString& t, QWidget* parent, const QString& style, const QString& nom = {})
{
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(style);
  if (!nom.isEmpty())
    l->setObjectName(nom);
  return l;
}

std::optional<Moi> moiCourant()
{
  const Session* s = services().session;
  if (s && s->moi())
    return *s->moi();
  return std::nullopt;
}

} // namespace

namespace machines {

// The card shows `carte` after its bullet and the state sheet shows `choix` on a row. Taking both
// from here, with their shared colour, keeps the two views in agreement.
PresentationEtat presentation(const QString& statut)
{
  if (statut == QLatin1String("panne"))
    return {QStringLiteral("en panne"), QStringLiteral("En panne"), 0xFFB42318};
  if (statut == QLatin1String("maintenance"))
    return {QStringLiteral("en maintenance"), QStringLiteral("En maintenance"), 0xFF7A5200};
  return {QStringLiteral("opérationnelle"), QStringLiteral("Opérationnelle"), 0xFF1E7A3C};
}

QList<ArticleStock> encresDe(const QList<ArticleStock>& articles, qint64 machine)
{
  QList<ArticleStock> r;
  for (const ArticleStock& a : articles)
    if (a.forme == QLatin1String("encre") && a.machine && *a.machine == machine)
      r << a;
  // Code-unit order puts "Zinc" before "encre" and "Écrou" after both. The stable sort leaves
  // articles of equal designation in the order received.
  std::stable_sort(r.begin(), r.end(),
                   [](const ArticleStock& a, const ArticleStock& b) { return a.designation < b.designation; });
  return r;
}

// `isSpace` also matches no-break spaces, which a number format may put between groups: "1 200"
// becomes "1200". The field is read back with `Format::lire` on saving.
QString vitesseInitiale(std::optional<double> vitesse)
{
  if (!vitesse)
    return {};
  QString t;
  for (QChar c : Format::nombre(vitesse))
    if (!c.isSpace())
      t += c;
  return t;
}

} // namespace machines

// --- tappable box ---

_Touchable::_Touchable(QWidget* parent) : QFrame(parent) {}

// The flag, the cursor and the focus policy change together: without focus, a box that is not
// tappable is skipped by Tab and gets no keys.
void _Touchable::definirTouchable(bool oui)
{
  touchable_ = oui;
  setCursor(oui ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(oui ? Qt::StrongFocus : Qt::NoFocus);
}

// A tap counts at release and inside the box, so pressing and then dragging out cancels it. Other
// releases go to the base class, which ignores them and so lets them pass to the parent.
void _Touchable::mouseReleaseEvent(QMouseEvent* e)
{
  if (touchable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    Q_EMIT touche();
    return;
  }
  QFrame::mouseReleaseEvent(e);
}

void _Touchable::keyPressEvent(QKeyEvent* e)
{
  if (touchable_ && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    Q_EMIT touche();
    return;
  }
  QFrame::keyPressEvent(e);
}

// --- card ---

_CarteMachine::_CarteMachine(const Machine& m, bool tap, bool encres, QWidget* parent)
    : _Touchable(parent), machine_(m)
{
  setObjectName(QStringLiteral("carteMachine"));
  // The type selector limits the border to the card: a `QLabel` is a `QFrame` too, and a rule
  // without selector would frame the labels inside.
  setStyleSheet(QStringLiteral("_CarteMachine { background: white; border: 1px solid %1; border-radius: 8px; }")
                    .arg(couleur(bordure)));
  definirTouchable(tap);
  const machines::PresentationEtat etat = machines::presentation(m.statut);
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(14, 12, 14, 12);
  c->setSpacing(4);
  c->addWidget(etiquette(m.nom_court, this, QStringLiteral("font-size: 15px; font-weight: 500;"),
                         QStringLiteral("nomMachine")));
  c->addWidget(etiquette(QStringLiteral("● ") + etat.carte, this,
                         QStringLiteral("font-size: 13px; color: %1;").arg(couleur(etat.couleur)),
                         QStringLiteral("etatMachine")));
  // A note left over from an earlier state does not show once the machine is "ok" or has no state.
  // An unlisted state still shows its note, although `presentation` calls it operational.
  if (!m.note_statut.isEmpty() && m.statut != QLatin1String("ok") && !m.statut.isEmpty()) {
    auto* note = etiquette({}, this, QStringLiteral("font-size: 13px; color: %1;").arg(couleur(secondaire)),
                           QStringLiteral("noteMachine"));
    note->setWordWrap(true);
    // Two lines at most: the text is cut by its length, the label by its height.
    const QString t = m.note_statut.size() > 90 ? m.note_statut.left(89) + QStringLiteral("…") : m.note_statut;
    // A note of 90 characters shows whole; one of 91 becomes 89 plus the ellipsis, 90 again. The
    // tooltip carries the uncut text.
    note->setText(t);
    note->setToolTip(m.note_statut);
    note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 4);
    c->addWidget(note);
  }
  c->addWidget(
      etiquette(QString::number(m.file_attente), this,
                QStringLiteral("font-size: 22px; font-weight: 300; color: %1;").arg(couleur(primaire)),
                QStringLiteral("fileMachine")));
  // French uses the singular for zero as well as one, hence `<= 1`.
  c->addWidget(etiquette(m.file_attente <= 1 ? QStringLiteral("travail en file d'attente")
                                             : QStringLiteral("travaux en file d'attente"),
                         this, QStringLiteral("font-size: 12px;"), QStringLiteral("libelleFile")));
  if (m.minutes_en_file && *m.minutes_en_file > 0)
    c->addWidget(etiquette(QStringLiteral("≈ ") + Format::minutes(*m.minutes_en_file) +
                               QStringLiteral(" d’impression"),
                           this, QStringLiteral("font-size: 12px;"), QStringLiteral("minutesMachine")));
  // The button handles its own click, so opening the inks does not also count as a tap on the
  // card. Without the flag `encres_` stays null, and `boutonEncres()` returns null.
  if (encres) {
    encres_ = new QPushButton(qicone(Icone::Goutte, QColor::fromRgb(primaire), 18),
                              QStringLiteral("encres et pièces"), this);
    encres_->setObjectName(QStringLiteral("boutonEncres"));
    encres_->setMinimumHeight(36);
    connect(encres_, &QPushButton::clicked, this, &_CarteMachine::encres);
    c->addSpacing(4);
    c->addWidget(encres_);
  }
  c->addStretch(1);
}

// --- grid ---

GrilleMachines::GrilleMachines(QList<Machine> machines, Recharger recharger, QWidget* parent)
    : QWidget(parent), grille_(new QGridLayout(this)), recharger_(std::move(recharger))
{
  setObjectName(QStringLiteral("grilleMachines"));
  grille_->setContentsMargins(0, 0, 0, 0);
  grille_->setHorizontalSpacing(8);
  grille_->setVerticalSpacing(8);
  grille_->setColumnStretch(0, 1);
  grille_->setColumnStretch(1, 1);
  definirMachines(std::move(machines));
}

// Deleting a card also takes it out of the layout and drops its connections. The cards go at once,
// not by `deleteLater`, so the caller must not be running inside one of their events.
void GrilleMachines::definirMachines(QList<Machine> liste)
{
  for (_CarteMachine* c : cartes_)
    delete c;
  cartes_.clear();
  const std::optional<Moi> moi = moiCourant();
  const bool etat = moi && moi->peut(QStringLiteral("etat_machines"));
  const bool encres = moi && peutMettreEnMachine(*moi);
  int i = 0;
  for (const Machine& m : liste) {
    auto* carte = new _CarteMachine(m, etat, encres, this);
    // The machine is captured by value because `liste` is gone by the time of a tap. The returned
    // task can be dropped: a QCoro task starts at the call and runs on without its handle.
    if (etat)
      connect(carte, &_Touchable::touche, this, [this, m] { static_cast<void>(_changer(m)); });
    if (encres)
      connect(carte, &_CarteMachine::encres, this, [this, m] { static_cast<void>(afficherEncresMachine(this, m)); });
    // Cards fill the grid row by row: index 2 goes to row 1, column 0 and index 3 to row 1, column
    // 1.
    grille_->addWidget(carte, i / 2, i % 2);
    cartes_ << carte;
    ++i;
  }
}

QCoro::Task<> GrilleMachines::_changer(Machine machine)
{
  QPointer<GrilleMachines> garde(this);
  const bool change = co_await changerEtatMachine(this, std::move(machine));
  if (!garde || !change || !recharger_)
    co_return;
  // A local copy must hold the action while it runs. The reload can replace this grid, and
  // `recharger_` with it, and a coroutine lambda keeps its captures in the lambda object, not in
  // the coroutine's frame.
  Recharger recharger = recharger_;
  co_await recharger();
}

// --- choice row ---

_Choix::_Choix(const QString& libelle, QRgb c, QWidget* parent) : QAbstractButton(parent)
{
  setCheckable(true);
  // The rows do not exclude one another by themselves: `_FeuilleEtat::_actualiser` checks the one
  // that matches the state. A click on the checked row unchecks it first, and that call checks it
  // again.
  setAutoExclusive(false);
  setText(libelle);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* r = new QHBoxLayout(this);
  r->setContentsMargins(14, 10, 14, 10);
  r->setSpacing(10);
  auto* point = etiquette(QStringLiteral("●"), this, QStringLiteral("color: %1;").arg(couleur(c)));
  auto* texte = etiquette(libelle, this, QStringLiteral("font-size: 16px;"));
  coche_ = etiquette(QStringLiteral("✓"), this,
                     QStringLiteral("font-size: 16px; color: %1;").arg(couleur(primaire)));
  for (QLabel* l : {point, texte, coche_})
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  r->addWidget(point);
  r->addWidget(texte, 1);
  r->addWidget(coche_);
  connect(this, &QAbstractButton::toggled, coche_, &QWidget::setVisible);
  // A button starts unchecked and `toggled` fires on a change alone, so the tick is hidden by hand
  // the first time.
  coche_->setVisible(false);
}

QSize _Choix::sizeHint() const
{
  return layout()->sizeHint().expandedTo({0, 48});
}

void _Choix::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool choisi = isChecked();
  const qreal bord = choisi ? 2 : 1;
  p.setPen(QPen(QColor::fromRgb(choisi ? primaire : bordure), bord));
  p.setBrush(QColor::fromRgb(choisi ? teinte : 0xFFFFFFFF));
  p.drawRoundedRect(QRectF(rect()).adjusted(bord / 2, bord / 2, -bord / 2, -bord / 2), 8, 8);
}

// --- state sheet ---

_FeuilleEtat::_FeuilleEtat(Machine machine, Tenzal* tenzal, QWidget* parent)
    : Formulaire(QStringLiteral("état · ") + machine.nom_court.toLower(), {}, parent), machine_(std::move(machine)),
      tenzal_(tenzal), statut_(machine_.statut.isEmpty() ? QStringLiteral("ok") : machine_.statut)
{
  // `machine` has been moved into `machine_` by now, so the body reads `machine_`. `statut_` was
  // also set from it, with an empty state taken as "ok"; this relies on `machine_` being declared
  // before `statut_`.
  setObjectName(QStringLiteral("feuilleEtat"));
  if (auto* titre = findChild<QLabel*>(QStringLiteral("titreFormulaire")))
    titre->setStyleSheet(QStringLiteral("color: %1;").arg(couleur(primaire)));
  auto* rangees = new QWidget(this);
  auto* colonne = new QVBoxLayout(rangees);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(8);
  for (const QString& v : {QStringLiteral("ok"), QStringLiteral("maintenance"), QStringLiteral("panne")}) {
    const machines::PresentationEtat p = machines::presentation(v);
    auto* c = new _Choix(p.choix, p.couleur, rangees);
    c->setObjectName(QStringLiteral("choix_") + v);
    connect(c, &QAbstractButton::clicked, this, [this, v] { choisir(v); });
    colonne->addWidget(c);
    choix_.append({v, c});
  }
  ajouterChamp(rangees);

  auto* blocNote = new QWidget(this);
  blocNote->setObjectName(QStringLiteral("blocNote"));
  auto* cn = new QVBoxLayout(blocNote);
  cn->setContentsMargins(0, 0, 0, 0);
  cn->setSpacing(2);
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Précision (facultatif)"),
                                         {.exemple = QStringLiteral("Ex. : tête bouchée, technicien appelé")}),
                         blocNote);
  note_->setObjectName(QStringLiteral("note"));
  note_->ligne()->setMaxLength(200);
  note_->definirTexte(machine_.note_statut.left(200));
  compteur_ = etiquette({}, blocNote, styleSecondaire(12), QStringLiteral("compteurNote"));
  compteur_->setAlignment(Qt::AlignRight);
  connect(note_, &ChampTexte::texteModifie, this, [this](const QString& t) {
    compteur_->setText(QStringLiteral("%1/200").arg(t.size()));
  });
  // The text was set before the connection above existed, so the first count is written here.
  compteur_->setText(QStringLiteral("%1/200").arg(note_->texte().size()));
  cn->addWidget(note_);
  cn->addWidget(compteur_);
  ajouterChamp(blocNote);

  vitesse_ = new ChampTexte(
      decorationChamp(QStringLiteral("Vitesse d’impression (m²/h)"),
                      {.aide = QStringLiteral("En production courante : sert à estimer le temps d’impression des travaux"),
                       .suffixe = QStringLiteral("m²/h")}),
      this);
  vitesse_->setObjectName(QStringLiteral("vitesse"));
  vitesse_->ligne()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  vitesse_->definirTexte(machines::vitesseInitiale(machine_.vitesse_m2_h));
  ajouterChamp(vitesse_);

  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
  _actualiser();
}

_Choix* _FeuilleEtat::choix(const QString& statut) const
{
  for (const auto& [v, c] : choix_)
    if (v == statut)
      return c;
  return nullptr;
}

void _FeuilleEtat::choisir(const QString& statut)
{
  statut_ = statut;
  _actualiser();
}

// Derives the rows, the note's visibility and the submit button from `statut_`, so a change of
// state sets that field and then calls this. `setChecked` does not emit `clicked`, so it does not
// lead back to `choisir`.
void _FeuilleEtat::_actualiser()
{
  for (const auto& [v, c] : choix_)
    c->setChecked(v == statut_);
  const bool ok = statut_ == QLatin1String("ok");
  // Hiding the block keeps its text: going to "ok" and back brings the note back, while saving
  // under "ok" sends an empty one.
  if (QWidget* bloc = findChild<QWidget*>(QStringLiteral("blocNote")))
    bloc->setVisible(!ok);
  const bool panne = statut_ == QLatin1String("panne");
  boutonSoumettre()->setText(panne ? QStringLiteral("Signaler la panne") : QStringLiteral("Enregistrer"));
  definirRole(boutonSoumettre(), panne ? Role::danger : Role::plein);
  // Qt does not apply style sheet rules again when a property they select on changes; unpolishing
  // and polishing makes the button take the look of its new role.
  boutonSoumettre()->style()->unpolish(boutonSoumettre());
  boutonSoumettre()->style()->polish(boutonSoumettre());
}

// Checks the speed, sends the change, then closes the sheet with the result `true`. The busy flag
// turns away a second submit during the request, and is lifted on failure so that the user can try
// again in the same sheet.
QCoro::Task<> _FeuilleEtat::_enregistrer()
{
  if (occupe())
    co_return;
  const QString texte = vitesse_->texte().trimmed();
  std::optional<double> vitesse = texte.isEmpty() ? std::nullopt : Format::lire(texte);
  // An empty field is accepted. Text that does not parse, zero, a negative or an infinite number
  // is refused before the sheet becomes busy: "45" goes on, "0" stops here.
  if (!texte.isEmpty() && !(vitesse && std::isfinite(*vitesse) && *vitesse > 0)) {
    afficherMessage(this, machines::vitesseInvalide, true);
    co_return;
  }
  definirOccupe(true);
  const QString statut = statut_;
  const QString note = statut == QLatin1String("ok") ? QString() : note_->texte().trimmed();
  // A speed equal to the stored one is not sent: with 45 stored and 45 in the field, `vitesse` is
  // emptied.
  if (vitesse && machine_.vitesse_m2_h && *vitesse == *machine_.vitesse_m2_h)
    vitesse.reset();
  QPointer<_FeuilleEtat> garde(this);
  // The window is noted now because the final message comes after the sheet has been closed.
  QPointer<QWidget> fenetre(window());
  try {
    co_await tenzal_->changerEtatMachine(machine_.id, statut, note, vitesse);
  } catch (...) {
    if (garde) {
      definirOccupe(false);
      afficherErreur(this, std::current_exception());
    }
    co_return;
  }
  if (!garde)
    co_return;
  fermerFormulaire(this, std::any(true));
  afficherMessage(fenetre, statut == QLatin1String("panne")
                               ? QStringLiteral("Panne signalée : la direction et la production sont prévenues.")
                               : QStringLiteral("État de la machine mis à jour."));
}

// The factory captures the machine and the service by value, since it is handed over to another
// function. Closing the sheet without saving leaves no value, which becomes `false`.
QCoro::Task<bool> changerEtatMachine(QWidget* contexte, Machine machine)
{
  Tenzal* tenzal = services().tenzal;
  std::function<QWidget*(QWidget*)> c = [machine, tenzal](QWidget* p) { return new _FeuilleEtat(machine, tenzal, p); };
  const std::optional<bool> r = co_await afficherFormulaire<bool>(contexte, std::move(c), false);
  co_return r.value_or(false);
}

// --- inks sheet ---

_FeuilleEncres::_FeuilleEncres(Machine machine, Tenzal* tenzal, QWidget* parent)
    : QWidget(parent), machine_(std::move(machine)), tenzal_(tenzal)
{
  setObjectName(QStringLiteral("feuilleEncres"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(20, 20, 20, 12);
  c->setSpacing(10);
  c->addWidget(
      etiquette(QStringLiteral("encres et pièces · ") + machine_.nom_court.toLower(), this,
                QStringLiteral("color: %1; font-size: 13px; letter-spacing: 1px;").arg(couleur(primaire)),
                QStringLiteral("titreEncres")));
  c->addWidget(
      texteFiche(QStringLiteral("Touchez ce que vous venez de mettre en machine : cartouche, tête ou "
                                "cartouche de maintenance changée, bouteille ou bidon versé."),
                 this));
  zone_ = new QVBoxLayout;
  zone_->setContentsMargins(0, 0, 0, 0);
  zone_->setSpacing(0);
  c->addLayout(zone_, 1);
  auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
  fermer->setObjectName(QStringLiteral("fermerEncres"));
  connect(fermer, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
  c->addWidget(fermer);
  // The task runs up to its first wait inside the constructor, so the spinner is in place before
  // the sheet is shown.
  static_cast<void>(_charger());
}

QList<_Touchable*> _FeuilleEncres::lignes() const
{
  return contenu_ ? contenu_->findChildren<_Touchable*>(QStringLiteral("ligneEncre")) : QList<_Touchable*>{};
}

// Shows a spinner, fetches the articles, then replaces the spinner with an error, an empty view or
// the rows. A call takes a new number: if load 1 answers after load 2 has begun, 1 differs from
// `generation_` and its answer is dropped.
QCoro::Task<> _FeuilleEncres::_charger()
{
  const std::uint64_t generation = ++generation_;
  delete contenu_;
  contenu_ = new QWidget(this);
  auto* attente = new QVBoxLayout(contenu_);
  attente->addWidget(new Indicateur(contenu_), 0, Qt::AlignCenter);
  zone_->addWidget(contenu_);
  QPointer<_FeuilleEncres> garde(this);
  QList<ArticleStock> articles;
  // A failure is kept as text so that the test below covers it as well: an outdated load shows
  // neither its rows nor its error.
  QString echec;
  try {
    articles = machines::encresDe(co_await tenzal_->articles(), machine_.id);
  } catch (...) {
    echec = messageErreur(std::current_exception());
  }
  if (!garde || generation != generation_)
    co_return;
  delete contenu_;
  contenu_ = new QWidget(this);
  auto* c = new QVBoxLayout(contenu_);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  if (!echec.isEmpty()) {
    c->addWidget(texteFiche(echec, contenu_, {}, QStringLiteral("erreurEncres")));
  } else if (articles.isEmpty()) {
    auto* vide =
        new Vide(QStringLiteral("Aucune encre ni pièce pour cette machine.\nAjoutez-les dans Stock → "
                                "paramétrage des articles."),
                 Icone::Goutte, contenu_);
    vide->setObjectName(QStringLiteral("videEncres"));
    c->addWidget(vide);
  } else {
    for (int i = 0; i < articles.size(); ++i) {
      const ArticleStock a = articles[i];
      auto* ligne = new _Touchable(contenu_);
      ligne->setObjectName(QStringLiteral("ligneEncre"));
      ligne->definirTouchable(true);
      // The line separates rows, so the last one has none. The `#ligneEncre` selector keeps it off
      // the labels inside.
      ligne->setStyleSheet(i + 1 < articles.size()
                               ? QStringLiteral("#ligneEncre { border-bottom: 1px solid %1; }").arg(couleur(bordure))
                               : QString());
      auto* r = new QHBoxLayout(ligne);
      r->setContentsMargins(0, 10, 0, 10);
      auto* textes = new QVBoxLayout;
      textes->setSpacing(2);
      textes->addWidget(etiquette(a.designation, ligne, QStringLiteral("font-size: 15px; font-weight: 500;"),
                                  QStringLiteral("designation")));
      textes->addWidget(etiquette(QStringLiteral("en stock : ") + Format::quantite(a.stock, a.unite), ligne,
                                  styleSecondaire(13), QStringLiteral("enStock")));
      r->addLayout(textes, 1);
      Etiquette* e = nullptr;
      if (a.etat == QLatin1String("a_commander"))
        e = new Etiquette(QStringLiteral("● à commander"), TonEtiquette::danger, ligne);
      else if (a.etat == QLatin1String("sous_seuil"))
        e = new Etiquette(QStringLiteral("▲ sous le seuil"), TonEtiquette::alerte, ligne);
      else
        e = new Etiquette(QStringLiteral("✓ ok"), TonEtiquette::succes, ligne);
      e->setObjectName(QStringLiteral("etatEncre"));
      r->addWidget(e, 0, Qt::AlignVCenter);
      connect(ligne, &_Touchable::touche, this, [this, a] { static_cast<void>(_mettre(a)); });
      c->addWidget(ligne);
    }
  }
  c->addStretch(1);
  zone_->addWidget(contenu_);
}

// Loads the list again when something was put on the machine, so that the rows show the new stock;
// a cancelled entry leaves them as they are.
QCoro::Task<> _FeuilleEncres::_mettre(ArticleStock article)
{
  QPointer<_FeuilleEncres> garde(this);
  const bool fait = co_await ouvrirMiseEnMachine(this, article);
  if (garde && fait)
    co_await _charger();
}

QCoro::Task<void> afficherEncresMachine(QWidget* contexte, Machine machine)
{
  Tenzal* tenzal = services().tenzal;
  QWidget* hote = hoteCouches(contexte);
  // The sheet may take 85 % of its host's height, for instance 850 of 1000 px; 600 px is used when
  // there is no host.
  const int hauteur = hote ? hote->height() * 85 / 100 : 600;
  std::function<QWidget*(QWidget*)> c = [machine, tenzal, hauteur](QWidget* p) {
    auto* f = new _FeuilleEncres(machine, tenzal, p);
    f->setMaximumHeight(hauteur);
    return f;
  };
  co_await afficherFormulaire<bool>(contexte, std::move(c), false);
}

// --- page ---

EcranMachines::EcranMachines(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranMachines"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(QStringLiteral("machines"), {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  auto* actualiser = boutonActualiser(barre, false);
  connect(actualiser, &QToolButton::clicked, this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  barre->ajouterAction(actualiser);
  colonne->addWidget(barre);
  // The first function fetches, the second builds the view from the list received. Its unnamed
  // last argument is not used, because the grid gets its own reload action below.
  chargeur_ = new Chargeur<QList<Machine>>(
      [] { return services().tenzal->machines(); },
      [this](QWidget* parent, const QList<Machine>& liste, std::function<void()>) -> QWidget* {
        auto* defilement = new QScrollArea(parent);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        auto* interieur = new QWidget(defilement);
        auto* c = new QVBoxLayout(interieur);
        c->setContentsMargins(16, 16, 16, 16);
        // The grid may run the action after the page has gone, so the action holds a guarded
        // pointer instead of `this` and then does nothing.
        QPointer<EcranMachines> garde(this);
        GrilleMachines::Recharger recharger = [garde]() -> QCoro::Task<> {
          if (garde)
            co_await garde->chargeur_->recharger();
        };
        c->addWidget(new GrilleMachines(liste, recharger, interieur));
        c->addStretch(1);
        defilement->setWidget(interieur);
        return defilement;
      },
      this);
  colonne->addWidget(chargeur_, 1);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}
