/*
 * Holds the shared behaviour of the bank screens: folding and matching search text, reloading,
 * pushing and closing pages, deleting a record, and laying out common parts. The typed search is
 * folded by the same function as the entries, so matching comes down to a plain substring test.
 * The functions that wait for a page, a dialog or a request are coroutines that keep the screen in
 * a QPointer, because it may be destroyed during the wait. LigneBanque is the base of the list
 * rows: a subclass fills the layouts made by its constructor, then calls `terminer`.
 */
#include "ecrans/banques.h"

#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/icones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace banques {

namespace {

// Lists small letters only, so the text must be lower-cased first. One UTF-16 unit gives one unit:
// a ligature such as œ, which would need two letters, comes back unchanged.
char16_t sansAccent(char16_t c)
{
  switch (c) {
  case u'à':
  case u'â':
  case u'ä':
  case u'á':
    return u'a';
  case u'é':
  case u'è':
  case u'ê':
  case u'ë':
    return u'e';
  case u'î':
  case u'ï':
  case u'í':
    return u'i';
  case u'ô':
  case u'ö':
  case u'ò':
  case u'ó':
    return u'o';
  case u'ù':
  case u'û':
  case u'ü':
  case u'ú':
    return u'u';
  case u'ç':
    return u'c';
  case u'ñ':
    return u'n';
  default:
    return c;
  }
}

} // namespace

// Folded for every entry of a bank at each load: plain ASCII text, the common case, in one pass
// without the full Unicode lower-casing.
QString normaliser(const QString& texte)
{
  const qsizetype n = texte.size();
  const QChar* source = texte.constData();
  // The buffer starts with undefined content: the loop has to write every position before `r` is
  // returned.
  QString r(n, Qt::Uninitialized);
  QChar* cible = r.data();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = source[i].unicode();
    if (c >= 0x80) { // a letter beyond ASCII: the full lower-casing, then the accents
      // Starts again from `texte` and drops what the loop has written so far: "Épicerie" leaves at
      // i = 0, becomes "épicerie", then "epicerie".
      r = texte.toLower();
      for (QChar& l : r)
        l = QChar(sansAccent(l.unicode()));
      return r;
    }
    // In ASCII a capital lies 32 below its small letter: A is 65 and a is 97.
    cible[i] = QChar(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
  }
  return r;
}

QStringList motsRecherche(const QString& recherche)
{
  // Static, so the pattern is compiled once. With the Unicode option, `\s` also cuts at white
  // space beyond ASCII, such as a no-break space.
  static const QRegularExpression blancs(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  // "  Café  Lyon " gives "cafe" and "lyon". A blank search gives an empty list, which
  // `correspond` accepts for every text.
  return normaliser(recherche).split(blancs, Qt::SkipEmptyParts);
}

// The words may occur in any order and inside longer words: "lyon" and "caf" both match "cafe de
// lyon". The test is case-sensitive, so both sides must already be folded.
bool correspond(const QString& texteRecherche, const QStringList& mots)
{
  for (const QString& mot : mots)
    if (!texteRecherche.contains(mot))
      return false;
  return true;
}

bool peut(const QString& droit)
{
  Session* session = services().session;
  return session && session->moi() && session->moi()->peut(droit);
}

void fermerPage(QWidget* widget)
{
  if (Route* route = routeDe(widget))
    route->retour();
}

// Call it once per screen: each call adds another button and another connection.
void relierRechargement(QWidget* ecran, std::function<void()> recharger)
{
  // Passed as a copy, because `recharger` is moved into the button's connection further down.
  definirRechargement(ecran, recharger);
  // The record's detail bar shows the same reload.
  if (auto* barre = ecran->findChild<BarreDetail*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The bar is looked for among the direct children only, so `colonneFiche` must have run
    // before; a screen without a bar just gets the key.
    QToolButton* actualiser = boutonActualiser(barre, false);
    QObject::connect(actualiser, &QToolButton::clicked, ecran, std::move(recharger));
    barre->ajouterAction(actualiser);
  }
}

void relierActualisation(QWidget* ecran, std::function<void()> actualiser)
{
  relierRechargement(ecran, actualiser);
  // The screen is the context of the connection, which therefore ends with it even though the
  // notifier lives on.
  QObject::connect(&actualisation(), &Actualisation::notifie, ecran, actualiser);
}

QVBoxLayout* colonneFiche(QWidget* ecran, const QString& titre)
{
  auto* colonne = new QVBoxLayout(ecran);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(titre, {}, ecran);
  barre->definirDebut(boutonRetour(ecran, barre));
  colonne->addWidget(barre);
  return colonne;
}

// The untyped half of `pousserPage`. An invalid QVariant stands for a missing screen or navigator,
// and the caller's type test turns it into "nothing".
QCoro::Task<QVariant> _pousser(QPointer<QWidget> ecran, std::function<QWidget*(QWidget*)> construire)
{
  Navigateur* navigateur = ecran ? Navigateur::pour(ecran) : nullptr;
  if (!navigateur)
    co_return QVariant();
  auto* page = new PageTenzal(construire);
  const QVariant resultat = co_await navigateur->pousserEtAttendre(page);
  co_return resultat;
}

QCoro::Task<> pousserPuis(QWidget* ecran, std::function<QWidget*(QWidget*)> construire,
                          std::function<void()> ensuite)
{
  // Taken before the wait: the raw pointer could not tell afterwards that the screen was
  // destroyed.
  QPointer<QWidget> garde(ecran);
  Navigateur* navigateur = Navigateur::pour(ecran);
  if (!navigateur)
    co_return;
  auto* page = new PageTenzal(construire);
  // The value the page closes with is ignored: `ensuite` runs however the page was left.
  co_await navigateur->pousserEtAttendre(page);
  if (garde)
    ensuite();
}

QCoro::Task<> supprimerFiche(QWidget* ecran, QuestionConfirmation question,
                             std::function<QCoro::Task<json::Document>()> requete, QString message)
{
  QPointer<QWidget> garde(ecran);
  const bool oui = co_await Dialogues::courant().confirmer(ecran, question);
  if (!garde || !oui)
    co_return;
  // The request runs only after a yes. Once it has been sent, the loss of the screen stops the
  // messages and the closing, not the deletion.
  try {
    co_await requete();
  } catch (...) {
    if (garde)
      afficherErreur(ecran, std::current_exception());
    co_return;
  }
  if (!garde)
    co_return;
  // Shown before the page closes, while the screen given as its context surely exists.
  afficherMessage(ecran, message);
  if (Route* r = routeDe(ecran))
    r->fermer();
}

QWidget* boutonModifierFiche(QWidget* parent, int haut, QObject* ecran, std::function<void()> modifier)
{
  auto* w = new QWidget(parent);
  auto* marge = new QHBoxLayout(w);
  marge->setContentsMargins(0, haut, 0, 0);
  auto* bouton = new QPushButton(qicone(Icone::Modifier, QColor::fromRgba(couleurs::primaire), 20),
                                 QStringLiteral("Modifier la fiche"), w);
  bouton->setObjectName(QStringLiteral("modifierFiche"));
  bouton->setCursor(Qt::PointingHandCursor);
  QObject::connect(bouton, &QPushButton::clicked, ecran, std::move(modifier));
  marge->addWidget(bouton);
  marge->addStretch(1);
  return w;
}

void poserPiedFiche(QVBoxLayout* colonne, QWidget* contenu, const PiedFiche& pied, bool modifiable,
                    QObject* ecran, std::function<void()> supprimer)
{
  if (!pied.remarques.isEmpty()) {
    auto* remarques = new Section(QStringLiteral("remarques"), contenu);
    remarques->setObjectName(QStringLiteral("sectionRemarques"));
    remarques->ajouter(
        texteFiche(pied.remarques, remarques, pied.styleRemarques, QStringLiteral("remarques")));
    colonne->addWidget(remarques);
  }
  if (!pied.sources.isEmpty())
    colonne->addWidget(sectionSources(pied.titreSources, pied.sources, contenu));
  auto* tracabilite = texteFiche(pied.tracabilite, contenu, styleSecondaire(), QStringLiteral("tracabilite"));
  tracabilite->setContentsMargins(16, pied.hautTracabilite, 16, 0);
  colonne->addWidget(tracabilite);
  if (modifiable) {
    auto* bouton =
        boutonTexte(pied.texteSupprimer, Icone::Corbeille, pied.nomSupprimer, contenu, couleurs::erreur);
    QObject::connect(bouton, &QPushButton::clicked, ecran, std::move(supprimer));
    auto* marge = new QHBoxLayout;
    marge->setContentsMargins(8, 0, 16, 0);
    marge->addWidget(bouton);
    marge->addStretch(1);
    colonne->addLayout(marge);
  }
  // Takes the height left over, so that the parts of a short record stay together at the top.
  colonne->addStretch(1);
}

// Calls `fermer` directly to hand over the value, where `fermerPage` goes through `retour`.
// Outside a route it does nothing.
void fermerPageAvec(QWidget* formulaire, const QVariant& valeur)
{
  if (Route* r = routeDe(formulaire))
    r->fermer(valeur);
}

// --- rows ---

LigneBanque::LigneBanque(const QString& nom, const QString& titre, const QString& detail, QWidget* parent)
    : QAbstractButton(parent)
{
  setObjectName(nom);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setMinimumHeight(60);
  // The button has no text of its own, its words being in child labels, so a screen reader needs
  // the name and description given here.
  setAccessibleName(titre);
  setAccessibleDescription(detail);
  rangee_ = new QHBoxLayout(this);
  rangee_->setContentsMargins(16, 10, 10, 11);
  rangee_->setSpacing(10);
  textes_ = new QVBoxLayout;
  textes_->setSpacing(2);
  // The stretch of 1 gives the texts the spare width and pushes what is added later to the right
  // edge.
  rangee_->addLayout(textes_, 1);
}

// To be called once and last: the chevron goes to the end of the row as it stands, and only the
// labels that exist by now are made to let the mouse through.
void LigneBanque::terminer()
{
  auto* chevron = new QLabel(this);
  chevron->setPixmap(pixmapIcone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 20));
  rangee_->addWidget(chevron, 0, Qt::AlignVCenter);
  for (QLabel* l : findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// With the Minimum vertical policy this is also the least height: a layout asking for 45 pixels
// gives 60, one asking for 84 gives 84.
QSize LigneBanque::sizeHint() const
{
  QSize s = layout()->sizeHint();
  return {s.width(), std::max(60, s.height())};
}

// Each fill covers the one before: the background, the bottom line, then the 3-pixel focus mark
// over the left end of that line. The child labels paint themselves on top afterwards.
void LigneBanque::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
  if (hasFocus())
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
}

} // namespace banques
