/*
 * Draws job summaries as single button widgets, and keeps alive only the cards of a long column
 * that are near the visible area. `contenuDe` first turns a job into the exact texts, tags and
 * colours to show; one static layout routine per card type then walks that content from top to
 * bottom, either measuring it (null painter) or painting it. Because both passes run the same
 * code, the height given to a layout matches what is drawn. `hauteurPour` offers that measure
 * without a card, which suits the height callback of `PileCartes`. Fonts and text widths sit in
 * unlocked function statics, so this code belongs on the GUI thread.
 */
#include "widgets/carte_travail.h"

#include "socle/theme.h"
#include "outils/format.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int _margeH = 16;
constexpr int _margeV = 14;

// The fonts of the cards, built once from the application's font.
struct Polices {
  QFont petite;  // first line: small, letter-spaced
  QFont titre;
  QFont secondaire;
  QFont echeanceRetard;
  QFont puce;    // tags and pills
  QFont retard;  // "● en retard", weight 600
  QFont initiales;
  QFont titreEtape; // the title of the compact card
  // Their metrics, measured once.
  QFontMetrics mPetite{QFont()}, mTitre{QFont()}, mSecondaire{QFont()}, mEcheanceRetard{QFont()},
      mPuce{QFont()}, mRetard{QFont()}, mTitreEtape{QFont()};
};

// Built at the first call, so the application and its font must be ready by then; a font changed
// later is not picked up. Several fonts are copies of an earlier one, which makes the order
// matter: `echeanceRetard` and `retard` start from `secondaire` once its size is set, and
// `titreEtape` from `titre`, keeping its weight and changing only the size. The metrics come last,
// as each is a snapshot of its finished font.
const Polices& _polices()
{
  static const Polices p = [] {
    Polices r;
    const QFont base = theme::police();
    r.petite = base;
    r.petite.setPixelSize(12);
    r.petite.setWeight(QFont::DemiBold);
    r.petite.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    r.titre = base;
    r.titre.setPixelSize(17);
    r.titre.setWeight(QFont::Medium);
    r.secondaire = base;
    r.secondaire.setPixelSize(13);
    r.echeanceRetard = r.secondaire;
    r.echeanceRetard.setWeight(QFont::Medium);
    r.puce = base;
    r.puce.setPixelSize(12);
    r.puce.setWeight(QFont::Medium);
    r.retard = r.secondaire;
    r.retard.setPixelSize(12);
    r.retard.setWeight(QFont::DemiBold);
    r.initiales = base;
    r.initiales.setPixelSize(12);
    r.initiales.setWeight(QFont::DemiBold);
    r.titreEtape = r.titre;
    r.titreEtape.setPixelSize(15);
    r.mPetite = QFontMetrics(r.petite);
    r.mTitre = QFontMetrics(r.titre);
    r.mSecondaire = QFontMetrics(r.secondaire);
    r.mEcheanceRetard = QFontMetrics(r.echeanceRetard);
    r.mPuce = QFontMetrics(r.puce);
    r.mRetard = QFontMetrics(r.retard);
    r.mTitreEtape = QFontMetrics(r.titreEtape);
    return r;
  }();
  return p;
}

std::pair<QRgb, QRgb> _couleursTon(TonEtiquette ton)
{
  switch (ton) {
  case TonEtiquette::danger:
    return {couleurs::erreur, 0xFFFDECEA};
  case TonEtiquette::alerte:
    return {couleurs::alerte, 0xFFFDF3D7};
  case TonEtiquette::succes:
    return {couleurs::succes, 0xFFE5F3E9};
  case TonEtiquette::plein:
    return {couleurs::blanc, couleurs::primaire};
  }
  // Reached by the tones the switch does not name: plain text on the light tint.
  return {couleurs::texte, couleurs::teinte};
}

// A tag or a pill: its text in a small tinted box, 2 px above and below, 8 px at the sides. Their
// texts are few (machines, "pose", the tags): each is measured once.
// The width of a compact card's title on one line, kept by text: a board made again (a reload, a
// filter, another width) measures its titles once.
int _largeurTitreEtape(const QString& titre)
{
  static QHash<QString, int> largeurs;
  auto i = largeurs.constFind(titre);
  if (i == largeurs.constEnd()) {
    // A bound on memory: past 8000 titles the whole table is dropped and fills again as titles are
    // asked for. Clearing comes before the insertion, so the iterator read below stays valid.
    if (largeurs.size() > 8000)
      largeurs.clear();
    i = largeurs.insert(titre, _polices().mTitreEtape.horizontalAdvance(titre));
  }
  return *i;
}

// Only the width depends on the text, so the height of any one chip stands for them all. A text 40
// px wide in a font 15 px high gives a box of 56 by 19.
QSize _taillePuce(const QString& texte)
{
  static QHash<QString, int> largeurs;
  const QFontMetrics& fm = _polices().mPuce;
  auto i = largeurs.constFind(texte);
  if (i == largeurs.constEnd()) {
    if (largeurs.size() > 2000)
      largeurs.clear();
    i = largeurs.insert(texte, fm.horizontalAdvance(texte));
  }
  return {*i + 16, fm.height() + 4};
}

void _peindrePuce(QPainter* p, QPoint ou, const QString& texte, QRgb encre, QRgb fond)
{
  const QSize t = _taillePuce(texte);
  const QRect r(ou, t);
  p->fillRect(r, QColor::fromRgba(fond));
  p->setFont(_polices().puce);
  p->setPen(QColor::fromRgba(encre));
  p->drawText(r, Qt::AlignCenter, texte);
}

struct Puce {
  QString texte;
  QRgb encre;
  QRgb fond;
};

// Lays chips out left to right from `x0`, wrapping within `largeur`; answers the height used.
int _fluxPuces(QPainter* p, const std::vector<Puce>& puces, int x0, int y0, int largeur, int ecart)
{
  if (puces.empty())
    return 0;
  int x = x0;
  int y = y0;
  int hauteurLigne = 0;
  for (const Puce& c : puces) {
    const QSize t = _taillePuce(c.texte);
    // The test `x > x0` keeps the first chip of a line where it is even if it is wider than
    // `largeur`; without it, such a chip would leave an empty line above itself. For chips of 40
    // px, a width of 100 and a gap of 6, the first two start at 0 and 46, and the third would end
    // at 132, so it opens a new line.
    if (x > x0 && x + t.width() > x0 + largeur) {
      x = x0;
      y += hauteurLigne + ecart;
      hauteurLigne = 0;
    }
    if (p)
      _peindrePuce(p, QPoint(x, y), c.texte, c.encre, c.fond);
    x += t.width() + ecart;
    hauteurLigne = std::max(hauteurLigne, t.height());
  }
  // The last line adds its height but no gap: two lines of 19 px with a gap of 6 give 44.
  return y + hauteurLigne - y0;
}

std::vector<Puce> _puces(const QStringList& textes)
{
  std::vector<Puce> r;
  for (const QString& t : textes)
    r.push_back({t, couleurs::primaire, couleurs::teinte});
  return r;
}

void _peindreFond(QPainter& p, QAbstractButton* b)
{
  const QRect r = b->rect();
  // Pressed wins over hovered, and hovered over plain white.
  p.fillRect(r, b->isDown() ? QColor::fromRgba(couleurs::bordure)
                            : b->underMouse() ? QColor::fromRgba(0xFFF7FBFD) : QColor(Qt::white));
  p.setPen(QColor::fromRgba(couleurs::bordure));
  // A one-pixel outline is drawn one pixel past the rectangle's width and height, so both are
  // reduced to keep the right and bottom edges inside the widget.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  // Painted last, so the keyboard focus mark covers the left border.
  if (b->hasFocus())
    p.fillRect(QRect(0, 0, 3, r.height()), QColor::fromRgba(couleurs::primaire));
}

} // namespace

QString libelleAction(const QString& code)
{
  static const QHash<QString, QString> libelles{
      {QStringLiteral("envoyer_devis"), QStringLiteral("devis à envoyer")},
      {QStringLiteral("valider_devis"), QStringLiteral("réponse du client au devis")},
      {QStringLiteral("demander_lancement"), QStringLiteral("lancement à demander")},
      {QStringLiteral("approuver_lancement"), QStringLiteral("lancement à approuver")},
      {QStringLiteral("envoyer_bat"), QStringLiteral("bat à préparer")},
      {QStringLiteral("bat_pret"), QStringLiteral("bat à imprimer")},
      {QStringLiteral("valider_bat"), QStringLiteral("bat à faire signer")},
      {QStringLiteral("envoyer_brief"), QStringLiteral("brief d'impression à préparer")},
      {QStringLiteral("approuver_brief"), QStringLiteral("brief à approuver")},
      {QStringLiteral("demarrer_impression"), QStringLiteral("à imprimer")},
      {QStringLiteral("terminer_impression"), QStringLiteral("impression en cours")},
      {QStringLiteral("terminer_finition"), QStringLiteral("finition à faire")},
      {QStringLiteral("livrer"), QStringLiteral("à livrer")},
      {QStringLiteral("demarrer_pose"), QStringLiteral("pose à faire")},
      {QStringLiteral("terminer_pose"), QStringLiteral("pose en cours")},
      {QStringLiteral("facturer"), QStringLiteral("à facturer")},
  };
  const auto i = libelles.constFind(code);
  if (i != libelles.constEnd())
    return *i;
  QString r = code;
  r.replace(QLatin1Char('_'), QLatin1Char(' '));
  return r;
}

namespace cartes_travail {

bool urgent(const TravailCarte& t)
{
  // The step is optional: a job without one is never urgent, whatever its priority, and the test
  // before the dereference must stay.
  return t.priorite >= 2 && t.numero_etape && *t.numero_etape <= 11;
}

bool livraisonCompte(const TravailCarte& t)
{
  return t.date_livraison && t.numero_etape && *t.numero_etape <= 11;
}

} // namespace cartes_travail

// --- CarteTravail ---

std::optional<QString> CarteTravail::echeance(const TravailCarte& t)
{
  // The appointment is shown only while the job is in one of the two installation statuses. Before
  // that, a job with an appointment already set still shows its delivery day; past step 11,
  // outside those statuses, it shows nothing.
  if (t.pose_requise && t.date_pose &&
      (t.statut == QLatin1String("livraison_pose") || t.statut == QLatin1String("pose_en_cours")))
    return QStringLiteral("Pose ") + Format::rendezVous(*t.date_pose);
  if (cartes_travail::livraisonCompte(t))
    return QStringLiteral("Livraison ") + Format::jour(*t.date_livraison);
  return std::nullopt;
}

// The single place where the four modes differ. A finished job (`fait`) keeps its first line,
// title and subtitle but gets no tags, pills or due line, so neither lateness nor urgency appears
// on it.
CarteTravail::Contenu CarteTravail::contenuDe(const TravailCarte& t, ModeCarte mode)
{
  Contenu c;
  const QString statut = t.statut_libelle.toLower();
  switch (mode) {
  case ModeCarte::aFaire:
    // A job with no pending action falls back to its status, so the line does not depend on an
    // action being there.
    c.premiereLigne = t.action ? libelleAction(t.action->code) : statut;
    break;
  case ModeCarte::enCours:
    c.premiereLigne = statut;
    break;
  case ModeCarte::fait:
    c.premiereLigne = QStringLiteral("fait · ") + statut;
    break;
  case ModeCarte::liste:
    c.premiereLigne = t.numero_etape ? QStringLiteral("étape ") + QString::number(*t.numero_etape) +
                                           QStringLiteral(" · ") + statut
                                     : statut;
    break;
  }
  const bool fait = mode == ModeCarte::fait;
  c.couleurPremiereLigne = fait ? couleurs::succes : couleurs::primaire;
  const bool urgent = cartes_travail::urgent(t);
  if (!fait) {
    if (t.pause)
      c.etiquettes.emplace_back(QStringLiteral("en pause"), TonEtiquette::alerte);
    // Lateness hides the urgent tag, so a card has at most one red tag, placed after the amber one
    // of a pause. The due line further down turns red in either case.
    if (t.en_retard)
      c.etiquettes.emplace_back(QStringLiteral("en retard"), TonEtiquette::danger);
    else if (urgent)
      c.etiquettes.emplace_back(QStringLiteral("urgent"), TonEtiquette::danger);
  }
  c.titre = t.titre;
  c.sousTitre = t.client + QStringLiteral(" · ") + t.reference;
  c.barre = mode == ModeCarte::liste;
  if (!fait) {
    c.pastilles = t.machines;
    if (t.pose_requise)
      c.pastilles << QStringLiteral("pose");
    c.echeance = echeance(t);
    c.echeanceEnRetard = t.en_retard || urgent;
  }
  return c;
}

// The parameter is moved into `travail_` first, and the content is then computed from the member,
// no longer from the emptied parameter. This relies on `travail_` being declared before `contenu_`
// in the class.
CarteTravail::CarteTravail(TravailCarte travail, ModeCarte mode, std::function<void()> toucher, QWidget* parent)
    : QAbstractButton(parent), travail_(std::move(travail)), mode_(mode), contenu_(contenuDe(travail_, mode))
{
  setObjectName(QStringLiteral("carteTravail"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Fixed);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
  _appliquer();
  if (toucher)
    connect(this, &QAbstractButton::clicked, this, std::move(toucher));
}

bool CarteTravail::definir(TravailCarte travail, ModeCarte mode)
{
  Contenu contenu = contenuDe(travail, mode);
  // Read before `travail_` is replaced. The step shown by the bar is not a field of `Contenu`, so
  // it is compared separately below.
  const std::optional<qint64> etapeAvant = travail_.numero_etape;
  travail_ = std::move(travail);
  mode_ = mode;
  // The stored job and mode are already the new ones here, even when false is returned:
  // `travail()` gives the latest summary although nothing on screen changed.
  if (contenu == contenu_ && (!barre_ || etapeAvant == travail_.numero_etape))
    return false;
  contenu_ = std::move(contenu);
  _appliquer();
  // The cached heights belong to the old content. They have to go before `updateGeometry`, after
  // which a layout may ask for the height again.
  hauteurs_.oublier();
  updateGeometry();
  // If the width and height stay the same, no resize event follows, so the bar is placed here, at
  // the card's real width.
  if (barre_)
    _disposer(width(), nullptr);
  update();
  return true;
}

// Brings what lives outside the painting in line with `contenu_`: the accessible texts, since the
// drawn ones are invisible to a screen reader, and the step bar, which is a real child widget
// made, updated or deleted as the mode requires.
void CarteTravail::_appliquer()
{
  QStringList texte{contenu_.premiereLigne};
  for (const auto& [e, ton] : contenu_.etiquettes)
    texte << e;
  texte << contenu_.titre << contenu_.sousTitre << contenu_.pastilles;
  if (contenu_.echeance)
    texte << *contenu_.echeance;
  setText(contenu_.titre);
  setAccessibleName(contenu_.titre);
  setAccessibleDescription(texte.join(QStringLiteral(", ")));
  if (contenu_.barre) {
    // A missing step, or one of zero or less, reaches the bar as no step.
    std::optional<int> etape;
    if (travail_.numero_etape && *travail_.numero_etape > 0)
      etape = static_cast<int>(*travail_.numero_etape);
    if (barre_) {
      barre_->definir(etape, true, 13);
    } else {
      barre_ = new BarreEtapes(etape, true, 13, this);
      // The bar lies over the button and would otherwise take the clicks and hover meant for the
      // card.
      barre_->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A child added to a parent that is already visible stays hidden until it is shown.
      barre_->show();
    }
  } else if (barre_) {
    delete barre_;
    // Reset at once, because the layout, `resizeEvent` and `definir` take a non-null pointer to
    // mean that the bar exists.
    barre_ = nullptr;
  }
}

int CarteTravail::_disposer(int largeur, QPainter* p) const
{
  QRect barre;
  const int h = _disposerContenu(contenu_, largeur, p, &barre);
  // The bar is moved on measuring passes only: changing a child's geometry while its parent is
  // painting would ask for more painting.
  if (barre_ && !p)
    barre_->setGeometry(barre);
  return h;
}

int CarteTravail::hauteurPour(const Contenu& contenu, int largeur)
{
  return _disposerContenu(contenu, largeur, nullptr, nullptr);
}

// Walks down the card with `y` as the running top. Each step of `y` has to stay outside the `if
// (p)` blocks, or measuring and painting would disagree. With lines of 15, 20 and 16 px and no
// optional part, the height is 14 + 15 + 6 + 20 + 2 + 16 + 14 = 87; the step bar adds 10 + 6,
// giving 103.
int CarteTravail::_disposerContenu(const Contenu& contenu_, int largeur, QPainter* p, QRect* barre)
{
  const Polices& f = _polices();
  // The floor of 40 keeps the eliding and wrapping widths positive when a layout tries a very
  // narrow card.
  const int w = std::max(40, largeur - 2 * _margeH);
  int y = _margeV;

  // First line and its tags.
  const QFontMetrics& fmPetite = f.mPetite;
  int largeurTags = 0;
  for (const auto& [e, ton] : contenu_.etiquettes)
    largeurTags += _taillePuce(e).width() + 6;
  const int hauteurTag = contenu_.etiquettes.empty() ? 0 : _taillePuce(QStringLiteral("x")).height();
  const int hLigne = std::max(fmPetite.height(), hauteurTag);
  if (p) {
    // The tags are never shortened; the text gives way. In a line of 388 px with one tag of 70,
    // `largeurTags` is 76 and the text gets at most 310. The tag then starts 8 px after it, at
    // 318, and ends exactly at 388.
    const QString texte =
        fmPetite.elidedText(contenu_.premiereLigne, Qt::ElideRight, std::max(10, w - largeurTags - 2));
    p->setFont(f.petite);
    p->setPen(QColor::fromRgba(contenu_.couleurPremiereLigne));
    p->drawText(QRect(_margeH, y, w, hLigne), Qt::AlignLeft | Qt::AlignVCenter, texte);
    int x = _margeH + fmPetite.horizontalAdvance(texte) + 8;
    for (const auto& [e, ton] : contenu_.etiquettes) {
      const auto [encre, fond] = _couleursTon(ton);
      _peindrePuce(p, QPoint(x, y + (hLigne - hauteurTag) / 2), e, encre, fond);
      x += _taillePuce(e).width() + 6;
    }
  }
  y += hLigne + 6;

  // Title and "client · reference".
  const QFontMetrics& fmTitre = f.mTitre;
  if (p) {
    p->setFont(f.titre);
    p->setPen(QColor::fromRgba(couleurs::texte));
    p->drawText(QRect(_margeH, y, w, fmTitre.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmTitre.elidedText(contenu_.titre, Qt::ElideRight, w));
  }
  y += fmTitre.height() + 2;
  const QFontMetrics& fmSec = f.mSecondaire;
  if (p) {
    p->setFont(f.secondaire);
    p->setPen(QColor::fromRgba(couleurs::texteSecondaire));
    p->drawText(QRect(_margeH, y, w, fmSec.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmSec.elidedText(contenu_.sousTitre, Qt::ElideRight, w));
  }
  y += fmSec.height();

  if (contenu_.barre) {
    y += 10;
    if (barre)
      *barre = QRect(_margeH, y, w, 6);
    y += 6;
  }
  if (!contenu_.pastilles.isEmpty()) {
    y += 10;
    y += _fluxPuces(p, _puces(contenu_.pastilles), _margeH, y, w, 6);
  }
  if (contenu_.echeance) {
    y += 10;
    const QFont& police = contenu_.echeanceEnRetard ? f.echeanceRetard : f.secondaire;
    const QFontMetrics& fm = contenu_.echeanceEnRetard ? f.mEcheanceRetard : f.mSecondaire;
    if (p) {
      p->setFont(police);
      p->setPen(QColor::fromRgba(contenu_.echeanceEnRetard ? couleurs::erreur : couleurs::texteSecondaire));
      p->drawText(QRect(_margeH, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  fm.elidedText(*contenu_.echeance, Qt::ElideRight, w));
    }
    y += fm.height();
  }
  return y + _margeV;
}

int CarteTravail::heightForWidth(int largeur) const
{
  // An answer found in the cache runs no layout at all, which is why this call cannot be relied on
  // to place the step bar.
  return hauteurs_.pour(largeur, [this](int l) { return _disposer(l, nullptr); });
}

QSize CarteTravail::sizeHint() const
{
  return {420, heightForWidth(420)};
}

QSize CarteTravail::minimumSizeHint() const
{
  return {160, heightForWidth(160)};
}

void CarteTravail::resizeEvent(QResizeEvent* evenement)
{
  QAbstractButton::resizeEvent(evenement);
  // Places the bar for the width just received, whatever width was last measured.
  if (barre_)
    _disposer(width(), nullptr);
}

void CarteTravail::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  _peindreFond(p, this);
  _disposer(width(), &p);
}

// --- CarteEtape ---

CarteEtape::Contenu CarteEtape::contenuDe(const TravailCarte& t)
{
  Contenu c;
  c.reference = t.reference;
  std::optional<QString> date;
  // Keeps the first five characters, the day and month. The date then goes to a single place:
  // inside the lateness text of a late job, or alone in `date`, which stays empty when the job is
  // late.
  if (cartes_travail::livraisonCompte(t))
    date = Format::dateCourte(*t.date_livraison).left(5);
  if (t.en_retard)
    c.retard = QStringLiteral("● en retard") + (date ? QStringLiteral(" · ") + *date : QString());
  else
    c.date = date;
  c.titre = t.titre;
  c.client = t.client;
  // Unlike the full card, this one shows the urgent tag even on a late job, since lateness has its
  // own text at the top right.
  if (cartes_travail::urgent(t))
    c.etiquettes.emplace_back(QStringLiteral("urgent"), TonEtiquette::danger);
  if (t.pause)
    c.etiquettes.emplace_back(QStringLiteral("en pause"), TonEtiquette::alerte);
  c.pastilles = t.machines;
  if (t.pose_requise)
    c.pastilles << QStringLiteral("pose");
  c.responsable = t.responsable;
  return c;
}

CarteEtape::CarteEtape(TravailCarte travail, std::function<void()> toucher, QWidget* parent)
    : QAbstractButton(parent), travail_(std::move(travail)), contenu_(contenuDe(travail_))
{
  setObjectName(QStringLiteral("carteEtape"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Fixed);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
  // The content of this card is fixed for its lifetime, so the accessible description is composed
  // once here, and the cached heights never need to be forgotten.
  QStringList texte{contenu_.reference};
  if (contenu_.retard)
    texte << *contenu_.retard;
  if (contenu_.date)
    texte << *contenu_.date;
  texte << contenu_.titre << contenu_.client;
  for (const auto& [e, ton] : contenu_.etiquettes)
    texte << e;
  texte << contenu_.pastilles;
  if (contenu_.responsable)
    texte << contenu_.responsable->nom;
  setText(contenu_.titre);
  setAccessibleName(contenu_.titre);
  setAccessibleDescription(texte.join(QStringLiteral(", ")));
  if (toucher)
    connect(this, &QAbstractButton::clicked, this, std::move(toucher));
}

int CarteEtape::_disposer(int largeur, QPainter* p, QRect* rectCarre) const
{
  return _disposerContenu(contenu_, largeur, p, rectCarre);
}

int CarteEtape::hauteurPour(const Contenu& contenu, int largeur)
{
  return _disposerContenu(contenu, largeur, nullptr, nullptr);
}

// Same double use as in the full card: a null painter measures. The content is const, but its two
// mutable title measures are filled along the way, so a second layout of the same `Contenu` object
// is cheaper.
int CarteEtape::_disposerContenu(const Contenu& contenu_, int largeur, QPainter* p, QRect* rectCarre)
{
  constexpr int marge = 12;
  constexpr int cote = 28;
  const Polices& f = _polices();
  const int w = std::max(40, largeur - 2 * marge);
  int y = 10;

  // Reference, then the lateness or the date at the right.
  const QFontMetrics& fmSec = f.mSecondaire;
  const QFontMetrics& fmRetard = f.mRetard;
  // Takes the taller of the two fonts even when the job is not late, so the first row has the same
  // height on every card.
  const int hLigne = std::max(fmSec.height(), fmRetard.height());
  if (p) {
    int droite = 0;
    if (contenu_.retard) {
      droite = fmRetard.horizontalAdvance(*contenu_.retard);
      p->setFont(f.retard);
      p->setPen(QColor::fromRgba(rouge));
      p->drawText(QRect(marge, y, w, hLigne), Qt::AlignRight | Qt::AlignVCenter, *contenu_.retard);
    } else if (contenu_.date) {
      droite = fmSec.horizontalAdvance(*contenu_.date);
      p->setFont(f.secondaire);
      p->setPen(QColor::fromRgba(couleurs::texteSecondaire));
      p->drawText(QRect(marge, y, w, hLigne), Qt::AlignRight | Qt::AlignVCenter, *contenu_.date);
    }
    p->setFont(f.secondaire);
    p->setPen(QColor::fromRgba(couleurs::texteSecondaire));
    // The right-hand text is drawn whole and the reference takes what is left. A card of 224 px
    // has 200 px inside; with a lateness of 110 px, the reference is cut to 82.
    p->drawText(QRect(marge, y, w, hLigne), Qt::AlignLeft | Qt::AlignVCenter,
                fmSec.elidedText(contenu_.reference, Qt::ElideRight, std::max(10, w - droite - 8)));
  }
  y += hLigne + 4;

  // Title, on up to three lines.
  const QFont& titre = f.titreEtape;
  const QFontMetrics& fmTitre = f.mTitreEtape;
  // Most titles hold on one line: measured without a text layout.
  if (contenu_.largeurTitre < 0)
    contenu_.largeurTitre = _largeurTitreEtape(contenu_.titre);
  int hTitre = fmTitre.height();
  // A title wider than the card is wrapped and counted for three lines at most. Below 120 px three
  // lines are assumed: the minimum width of 120 leaves 96 px inside, so `minimumSizeHint` takes
  // this shortcut. From 120 px up the true wrapped height is computed, and kept for the last width
  // only.
  if (contenu_.largeurTitre > w) {
    if (w < 120) {
      // Not a card's width (a layout's first guess): estimated, without a text layout.
      hTitre = 3 * fmTitre.lineSpacing();
    } else {
      if (contenu_.titreMesure.first != w)
        contenu_.titreMesure = {
            w, std::min(fmTitre.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, contenu_.titre).height(),
                        3 * fmTitre.lineSpacing())};
      hTitre = contenu_.titreMesure.second;
    }
  }
  if (p) {
    p->setFont(titre);
    p->setPen(QColor::fromRgba(couleurs::texte));
    p->save();
    // Cuts the text at the measured height, so the fourth line of a long title does not run into
    // the client's name.
    p->setClipRect(QRect(marge, y, w, hTitre));
    p->drawText(QRect(marge, y, w, hTitre + fmTitre.lineSpacing()), Qt::TextWordWrap, contenu_.titre);
    p->restore();
  }
  y += std::max(hTitre, fmTitre.height()) + 2;
  if (p) {
    p->setFont(f.secondaire);
    p->setPen(QColor::fromRgba(couleurs::texteSecondaire));
    p->drawText(QRect(marge, y, w, fmSec.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmSec.elidedText(contenu_.client, Qt::ElideRight, w));
  }
  y += fmSec.height() + 8;

  // Tags and pills at the left, the person's square at the right.
  std::vector<Puce> puces;
  for (const auto& [e, ton] : contenu_.etiquettes) {
    const auto [encre, fond] = _couleursTon(ton);
    puces.push_back({e, encre, fond});
  }
  for (const Puce& c : _puces(contenu_.pastilles))
    puces.push_back(c);
  // The square takes 28 px and a gap of 8 from the chips: 200 px inside leave 164 for them. The
  // row is then as high as the taller of the two, and of no height when there is neither chip nor
  // person.
  const int largeurPuces = contenu_.responsable ? w - cote - 8 : w;
  const int hPuces = _fluxPuces(p, puces, marge, y, largeurPuces, 4);
  const int hRangee = std::max(hPuces, contenu_.responsable ? cote : 0);
  if (contenu_.responsable) {
    const QRect r(marge + w - cote, y, cote, cote);
    // Written only when there is a person, so the caller's rectangle otherwise stays empty.
    if (rectCarre)
      *rectCarre = r;
    if (p) {
      p->fillRect(r, QColor::fromRgba(carre));
      p->setFont(f.initiales);
      p->setPen(Qt::white);
      p->drawText(r, Qt::AlignCenter, contenu_.responsable->initiales);
    }
  }
  y += hRangee;
  return y + 10;
}

int CarteEtape::heightForWidth(int largeur) const
{
  return hauteurs_.pour(largeur, [this](int l) { return _disposer(l, nullptr); });
}

QSize CarteEtape::sizeHint() const
{
  return {224, heightForWidth(224)};
}

QSize CarteEtape::minimumSizeHint() const
{
  return {120, heightForWidth(120)};
}

QRect CarteEtape::rectResponsable() const
{
  QRect r;
  // Runs a measuring pass to find the square, so its place is computed by the same code that
  // paints it.
  _disposer(width(), nullptr, &r);
  return r;
}

bool CarteEtape::event(QEvent* evenement)
{
  if (evenement->type() == QEvent::ToolTip) {
    auto* aide = static_cast<QHelpEvent*>(evenement);
    // The square's rectangle is given to the tooltip as well, so that it closes when the pointer
    // leaves the square and not only the card.
    if (contenu_.responsable && rectResponsable().contains(aide->pos()))
      QToolTip::showText(aide->globalPos(), contenu_.responsable->nom, this, rectResponsable());
    else
      QToolTip::hideText();
    // The event is consumed here, whether or not a name was shown.
    return true;
  }
  return QAbstractButton::event(evenement);
}

void CarteEtape::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  _peindreFond(p, this);
  _disposer(width(), &p);
}

// --- PileCartes ---

PileCartes::PileCartes(int ecart, int nombre, Hauteur hauteur, Fabrique fabrique, QWidget* parent)
    : QWidget(parent), ecart_(ecart), nombre_(nombre), hauteur_(std::move(hauteur)), fabrique_(std::move(fabrique))
{
  // Not fixed: a fixed height would cap the pile at its size hint, and a layout giving it the
  // taller height of its width would centre it in that space.
  QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
}

// Gives the top of each card and, as one extra last entry, the total height. The reference points
// into a ring of four slots: it holds until four other widths have been computed, so it should not
// be stored.
const std::vector<int>& PileCartes::_positions(int largeur) const
{
  for (const Positions& p : positions_)
    if (p.largeur == largeur)
      return p.hauts;
  Positions& p = positions_[prochaines_];
  prochaines_ = (prochaines_ + 1) % nombrePositions;
  p.largeur = largeur;
  p.hauts.assign(static_cast<std::size_t>(nombre_) + 1, 0);
  int y = 0;
  for (int i = 0; i < nombre_; ++i) {
    p.hauts[static_cast<std::size_t>(i)] = y;
    y += hauteur_(i, largeur) + ecart_;
  }
  // The gap added after the last card is taken back. Two cards of 100 and 80 px with a gap of 12
  // give 0, 112 and 192.
  p.hauts[static_cast<std::size_t>(nombre_)] = nombre_ > 0 ? y - ecart_ : 0;
  return p.hauts;
}

int PileCartes::heightForWidth(int largeur) const
{
  return hauteurs_.pour(largeur, [this](int l) { return _positions(l).back(); });
}

QSize PileCartes::sizeHint() const
{
  // Laid out at a width only when asked for that width: a guess until then.
  if (width() > 0)
    return {width(), heightForWidth(width())};
  for (const Positions& p : positions_)
    if (p.largeur > 0)
      return {p.largeur, p.hauts.back()};
  // Before any width is known, 100 px per card stand in, without calling the height callback.
  return {420, nombre_ * 100};
}

QSize PileCartes::minimumSizeHint() const
{
  return {120, 0};
}

QList<QWidget*> PileCartes::cartes() const
{
  QList<QWidget*> r;
  // The map is sorted by index, so the list comes out from top to bottom.
  for (const auto& [i, w] : cartes_)
    r << w;
  return r;
}

QWidget* PileCartes::carte(int index) const
{
  const auto i = cartes_.find(index);
  return i == cartes_.end() ? nullptr : i->second;
}

// Run again at each show and resize, because the pile may have been given another parent
// meanwhile. Only the nearest scroll area above counts, and finding the same one again returns
// early, which avoids connecting its signals twice.
void PileCartes::_suivreDefilement()
{
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* zone = qobject_cast<QAbstractScrollArea*>(w)) {
      if (zone == zone_)
        return;
      if (zone_)
        disconnect(zone_->verticalScrollBar(), nullptr, this, nullptr);
      zone_ = zone;
      connect(zone->verticalScrollBar(), &QScrollBar::valueChanged, this, &PileCartes::_materialiser);
      // The range moves too when the content or the viewport changes size, and that can uncover
      // cards without any scrolling.
      connect(zone->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PileCartes::_materialiser);
      return;
    }
  }
}

// Makes the set of card widgets match the visible part: those still wanted move from `cartes_` to
// `gardees`, missing ones are made, and what remains in `cartes_` at the end is out of range.
// Without a scroll area above, the whole pile counts as visible and every card is made.
void PileCartes::_materialiser()
{
  const int largeur = width();
  if (largeur <= 0)
    return;
  const std::vector<int>& pos = _positions(largeur);
  // The part of the pile that can be seen, and a margin above and below.
  QRect vue = rect();
  if (zone_) {
    QWidget* viewport = zone_->viewport();
    // The viewport's corner is expressed in the pile's coordinates. Scrolled down by 1000 px with
    // a viewport 600 px high, the view spans 1000 to 1599, and the margin widens it to 600 to
    // 1999.
    vue = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()) & rect();
  }
  const int haut = vue.top() - marge;
  const int bas = vue.bottom() + marge;
  // The first card ending below `haut`, the last starting above `bas`.
  const auto debut = std::upper_bound(pos.begin(), pos.end() - 1, haut);
  // The search stops at the first card starting after `haut`, and the one before it may still
  // reach into the range. With a card every 112 px and `haut` at 600, card 6 starts at 672, so the
  // loop begins at card 5, at 560; it ends with card 17, at 1904. The total height is left out of
  // the search because it is not the top of a card.
  int premier = std::max(0, static_cast<int>(debut - pos.begin()) - 1);
  std::map<int, QWidget*> gardees;
  for (int i = premier; i < nombre_ && pos[static_cast<std::size_t>(i)] <= bas; ++i) {
    QWidget* w = nullptr;
    const auto deja = cartes_.find(i);
    if (deja != cartes_.end()) {
      w = deja->second;
      cartes_.erase(deja);
    } else {
      w = fabrique_(i, this);
      w->show();
    }
    const int y = pos[static_cast<std::size_t>(i)];
    // The next top includes the gap, which is subtracted except for the last card, whose next
    // entry is the total without a gap. In the example of 0, 112 and 192, this gives back 100 and
    // 80.
    const int h = pos[static_cast<std::size_t>(i) + 1] - y - (i + 1 < nombre_ ? ecart_ : 0);
    const QRect g(0, y, largeur, h);
    if (w->geometry() != g)
      w->setGeometry(g);
    gardees.emplace(i, w);
  }
  // The cards scrolled far away go, unless one holds the keyboard.
  for (auto& [i, w] : cartes_) {
    // Destroying the focused card would lose the user's place in the keyboard order. It stays in
    // the map, and goes at a later pass once the focus has moved.
    if (w->hasFocus()) {
      gardees.emplace(i, w);
      continue;
    }
    // Hidden at once, as the deletion waits for the event loop; waiting also avoids destroying a
    // card while one of its own handlers may still be running.
    w->hide();
    w->deleteLater();
  }
  cartes_ = std::move(gardees);
}

void PileCartes::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // The scroll area has to be known before the cards are made, otherwise the first pass would take
  // the whole pile as visible.
  _suivreDefilement();
  _materialiser();
}

void PileCartes::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  _suivreDefilement();
  _materialiser();
}
