/*
 * Lists the jobs a leave touches, as clickable lines in a dialog. The dialog's coroutine keeps its
 * own copy of the leave and builds one line per job inside a scroll area. Each line composes its
 * text once, then measures and paints it with the same font and margins. A click opens the job
 * through a context widget, which the line holds weakly because it may disappear first.
 */
#include "ecrans/conges/travaux_concernes.h"

#include "socle/navigation.h"
#include "socle/theme.h"
#include "widgets/couches.h"
#include "widgets/icones.h"
#include "widgets/texte.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace conges {

// Only the first character changes, so "demain 9h" gives "Demain 9h" and capitals further on are
// kept.
QString _majuscule(const QString& texte)
{
  if (texte.isEmpty())
    return texte;
  return texte.left(1).toUpper() + texte.mid(1);
}

} // namespace conges

namespace {

constexpr int _icone = 18;
constexpr int _ecart = 8;
constexpr int _marge = 4;

// Used for both measuring and painting: a different font in either place would make the text
// overflow or leave a gap.
QFont _police(const QWidget* w)
{
  QFont f = w->font();
  f.setPixelSize(14);
  return f;
}

int _hauteurTexte(const QFont& police, const QString& texte, int largeur)
{
  const QFontMetrics m(police);
  // The tall rectangle leaves wrapping free to add lines. The width is held to at least 1 because
  // the caller subtracts the icon and gap: a 20 px line would otherwise pass 20 - 18 - 8 = -6.
  const QRect r = m.boundingRect(QRect(0, 0, std::max(1, largeur), 100000), Qt::TextWordWrap, texte);
  return r.height();
}

} // namespace

LigneTravailConcerne::LigneTravailConcerne(const TravailConcerne& travail, QWidget* contexte, QWidget* parent)
    : QAbstractButton(parent), travail_(travail), contexte_(contexte)
{
  setObjectName(QStringLiteral("travailConcerne_%1").arg(travail.id));
  setCursor(Qt::PointingHandCursor);
  // Kept as the button's text, which the size hints, the painting and the accessible name all
  // read.
  setText(texte(travail));
  setAccessibleName(text());
  QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Preferred);
  politique.setHeightForWidth(true);
  setSizePolicy(politique);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The context is checked at click time: once it has been destroyed the pointer is null and the
    // line stands in for it.
    QWidget* ou = contexte_ ? contexte_.data() : this;
    static_cast<void>(ouvrirTravail(ou, travail_.id));
  });
}

QString LigneTravailConcerne::texte(const TravailConcerne& t)
{
  return conges::_majuscule(t.quand) + QStringLiteral(" · ") + t.reference + u' ' + t.titre +
         QStringLiteral(" (") + t.role + u')';
}

int LigneTravailConcerne::heightForWidth(int largeur) const
{
  // The text gets what the icon and gap leave. At 226 px it wraps in 200 px; if it comes out 34 px
  // high, the line is 34 + 2 * 4 = 42 px.
  const int texte = _hauteurTexte(_police(this), text(), largeur - _icone - _ecart);
  return std::max(_icone, texte) + 2 * _marge;
}

QSize LigneTravailConcerne::sizeHint() const
{
  const QFontMetrics m(_police(this));
  // Wide enough for the whole text unwrapped, with 2 px to spare.
  const int largeur = _icone + _ecart + m.horizontalAdvance(text()) + 2;
  return {largeur, heightForWidth(largeur)};
}

QSize LigneTravailConcerne::minimumSizeHint() const
{
  // Narrower than the text on purpose, since wrapping absorbs the lost width: 18 + 8 + 40 = 66 px
  // by 26 px.
  return {_icone + _ecart + 40, _icone + 2 * _marge};
}

void LigneTravailConcerne::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QColor couleur = QColor::fromRgba(couleurs::alerte);
  if (underMouse())
    p.fillRect(rect(), QColor::fromRgba(0x40FDF3D7));
  const QPixmap icone =
      pixmapIcone(pose() ? Icone::Outil : Icone::Camion, couleur, _icone, devicePixelRatioF());
  p.drawPixmap(0, _marge, icone);
  p.setPen(couleur);
  p.setFont(_police(this));
  // Same width as in heightForWidth, so the text wraps at the same words as when it was measured.
  p.drawText(QRect(_icone + _ecart, _marge, width() - _icone - _ecart, height() - 2 * _marge),
             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
  if (hasFocus())
    p.fillRect(QRect(0, height() - 2, width(), 2), QColor::fromRgba(couleurs::primaire));
}

// The leave is taken by value: the coroutine may outlive the caller's object while the dialog is
// open.
QCoro::Task<> signalerTravauxConcernes(QWidget* contexte, Conge conge)
{
  if (conge.travaux_concernes.isEmpty() || !contexte)
    co_return;
  QPointer<QWidget> garde(contexte);
  const QString nom = conge.personne ? conge.personne->nom : QStringLiteral("La personne");
  const QList<TravailConcerne> travaux = conge.travaux_concernes;
  // The builder captures copies and a guarded pointer, so it depends on no local of this
  // coroutine.
  const std::function<QWidget*(QWidget*)> constructeur = [garde, nom, travaux](QWidget* parent) -> QWidget* {
    auto* vue = new QWidget(parent);
    vue->setObjectName(QStringLiteral("dialogueTravauxConcernes"));
    auto* colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(24, 22, 24, 16);
    colonne->setSpacing(12);
    auto* titre = new QLabel(QStringLiteral("Pendant ce congé"), vue);
    titre->setObjectName(QStringLiteral("titreTravauxConcernes"));
    definirRole(titre, Role::titrePage);
    colonne->addWidget(titre);
    auto* defilement = new QScrollArea(vue);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget;
    auto* lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(4);
    auto* phrase = new TexteMultiligne(
        nom + QStringLiteral(" s’occupe de ces travaux : pensez à les confier à quelqu’un d’autre."),
        contenu);
    phrase->setObjectName(QStringLiteral("phraseTravauxConcernes"));
    phrase->setWordWrap(true);
    lignes->addWidget(phrase);
    // The lines get the screen that asked for the dialog as context, not the dialog itself, so a
    // job opens from that screen.
    for (const TravailConcerne& t : travaux)
      lignes->addWidget(new LigneTravailConcerne(t, garde.data(), contenu));
    lignes->addStretch(1);
    defilement->setWidget(contenu);
    colonne->addWidget(defilement, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), vue);
    ok->setObjectName(QStringLiteral("okTravauxConcernes"));
    definirRole(ok, Role::texte);
    ok->setCursor(Qt::PointingHandCursor);
    QObject::connect(ok, &QPushButton::clicked, vue, [vue] { fermerFormulaire(vue, true); });
    boutons->addWidget(ok);
    colonne->addLayout(boutons);
    // Grows by 34 px per job up to a cap, after which the list scrolls: 3 jobs give 170 + 102 =
    // 272 px, 11 would give 544 and stay at 520.
    vue->setMinimumHeight(std::min(520, 170 + 34 * static_cast<int>(travaux.size())));
    return vue;
  };
  const std::optional<bool> dialogue = true;
  static_cast<void>(co_await afficherFormulaire<bool>(contexte, constructeur, dialogue));
}
