/*
 * Draws a month of leave as a grid, one row per person and one column per day, and lets the user
 * move between months. The tab gives its loader an operation that reads the month held in mois_
 * and a function that builds a new grid from the answer. The grid works out its rows, their
 * positions and the half-day cells once, in its constructor. The name column and the scrolling day
 * area only read those tables, so painting, tooltips and clicks agree. The tables must be complete
 * before these two widgets are created, because their size comes from them.
 */
#include "ecrans/conges/planning_conges.h"

#include "api/tenzal.h"
#include "outils/horloge.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace planning;

namespace {

// A fixed French locale keeps day initials and month names the same whatever the language of the
// machine.
const QLocale& _fr()
{
  static const QLocale fr(QLocale::French, QLocale::France);
  return fr;
}

// The size is in pixels, like the bands and rows the text is drawn in.
QFont _police(const QWidget* w, int taille, QFont::Weight poids = QFont::Normal)
{
  QFont f = w->font();
  f.setPixelSize(taille);
  f.setWeight(poids);
  return f;
}

} // namespace

// The day area: the header line, then per line a role filler or the person's cells.
class _ZoneJours : public QWidget {
public:
  explicit _ZoneJours(GrillePlanning* grille) : QWidget(grille), grille_(grille)
  {
    setObjectName(QStringLiteral("zoneJours"));
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A planning without days still gives a width of one pixel.
    setFixedSize(std::max(1, grille->nombreJours() * largeurJour), grille->hauteur_);
    setMouseTracking(false);
  }

  // The person's index and the day's index under a point, or none.
  std::optional<std::pair<int, int>> sous(const QPoint& p) const
  {
    // The negative side is refused before the division, which rounds towards zero and would turn a
    // point just left of the area into day 0.
    if (p.y() < hauteurEntete || p.x() < 0)
      return std::nullopt;
    const int jour = p.x() / largeurJour;
    if (jour >= grille_->nombreJours())
      return std::nullopt;
    const int y = p.y() - hauteurEntete;
    // Role and person rows differ in height, so the row is searched for rather than computed. The
    // lower bound is included and the upper one is not, so a shared edge belongs to the row below.
    for (const GrillePlanning::Ligne& l : grille_->lignes_)
      if (y >= l.y && y < l.y + l.hauteur)
        return l.role ? std::nullopt : std::optional<std::pair<int, int>>({l.personne, jour});
    return std::nullopt;
  }

protected:
  bool event(QEvent* e) override
  {
    if (e->type() == QEvent::ToolTip) {
      auto* aide = static_cast<QHelpEvent*>(e);
      QString texte;
      const QPoint p = aide->pos();
      // Over the header the tooltip is the text of the day's holiday; over a cell it is the text
      // of the leave, also on a day off.
      if (p.y() < hauteurEntete) {
        const int jour = p.x() / largeurJour;
        if (jour >= 0 && jour < grille_->nombreJours())
          texte = grille_->entetes_[static_cast<std::size_t>(jour)].infobulle;
      } else if (const auto c = sous(p)) {
        const GrillePlanning::Case& k = grille_->caseDe(c->first, c->second);
        if (k.conge)
          texte = k.texte;
      }
      // Hiding matters when the pointer goes from a cell with a leave to an empty one: the old
      // text would otherwise linger.
      if (texte.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
      } else {
        QToolTip::showText(aide->globalPos(), texte, this);
      }
      return true;
    }
    return QWidget::event(e);
  }

  void mouseMoveEvent(QMouseEvent* e) override
  {
    const auto c = sous(e->position().toPoint());
    setCursor(c && grille_->caseDe(c->first, c->second).conge ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }

  void mouseReleaseEvent(QMouseEvent* e) override
  {
    if (e->button() != Qt::LeftButton)
      return;
    // A click shows the same text as the tooltip, for those who cannot hover. A role row or a cell
    // without leave does nothing.
    if (const auto c = sous(e->position().toPoint())) {
      const GrillePlanning::Case& k = grille_->caseDe(c->first, c->second);
      if (k.conge)
        afficherMessage(this, k.texte);
    }
  }

  void paintEvent(QPaintEvent* e) override
  {
    QPainter p(this);
    const QRect zone = e->rect();
    const QColor blanc(Qt::white);
    const QColor ligne = QColor::fromRgba(couleurs::bordure);
    const QColor chomeC = QColor::fromRgba(chome);
    const QColor teinte = QColor::fromRgba(teinteRole);
    const QColor secondaire = QColor::fromRgba(couleurs::texteSecondaire);
    const int n = grille_->nombreJours();
    // Only the columns touched by the exposed area are drawn. If a column were 30 pixels wide, an
    // area from x 95 to 190 would give columns 3 to 6.
    const int premier = std::max(0, zone.left() / largeurJour);
    const int dernier = std::min(n - 1, zone.right() / largeurJour);
    const QFont initiale = _police(this, 11);
    const QFont numero = _police(this, 13, QFont::DemiBold);
    // Header line.
    if (zone.top() < hauteurEntete) {
      for (int j = premier; j <= dernier; ++j) {
        const GrillePlanning::Entete& t = grille_->entetes_[static_cast<std::size_t>(j)];
        const QRect r(j * largeurJour, 0, largeurJour, hauteurEntete);
        p.fillRect(r, t.fond);
        // The header entry keeps no date, so today is recognised by the background that entete
        // gave it. That colour must stay distinct from the other header backgrounds.
        const bool jourJ = t.fond == QColor::fromRgba(aujourdhui);
        p.setFont(initiale);
        p.setPen(jourJ ? blanc : secondaire);
        p.drawText(QRect(r.left(), 4, largeurJour, 16), Qt::AlignHCenter | Qt::AlignBottom, t.initiale);
        p.setFont(numero);
        p.setPen(t.texte);
        p.drawText(QRect(r.left(), 20, largeurJour, 18), Qt::AlignHCenter | Qt::AlignTop, t.numero);
        // Each cell draws only its right and bottom edge, so neighbours never double a line.
        p.fillRect(QRect(r.right(), 0, 1, hauteurEntete), ligne);
        p.fillRect(QRect(r.left(), hauteurEntete - 1, largeurJour, 1), ligne);
      }
    }
    // Lines.
    for (const GrillePlanning::Ligne& l : grille_->lignes_) {
      const int haut = hauteurEntete + l.y;
      if (haut > zone.bottom() || haut + l.hauteur < zone.top())
        continue;
      // This exit must come before cases_ is read: a role row has -1 as its person index.
      if (l.role) {
        p.fillRect(QRect(zone.left(), haut, zone.width(), l.hauteur), teinte);
        continue;
      }
      const std::vector<GrillePlanning::Case>& cases = grille_->cases_[static_cast<std::size_t>(l.personne)];
      for (int j = premier; j <= dernier; ++j) {
        const GrillePlanning::Case& k = cases[static_cast<std::size_t>(j)];
        const QRect r(j * largeurJour, haut, largeurJour, l.hauteur);
        p.fillRect(r, k.travaille ? blanc : chomeC);
        // The last pixel column is the grid line, and the halves share the rest. With 33 usable
        // pixels, the left half takes 16 and the right one 17.
        const int moitie = (largeurJour - 1) / 2;
        // Leaves 6 pixels free above the colour, then 6 below it and 1 for the line: in a row 40
        // pixels high, the colour is 27 high.
        const QRect contenu(r.left(), r.top() + 6, largeurJour - 1, l.hauteur - 13);
        // A half without colour lets the day's background show; two coloured halves touch and read
        // as one full day.
        if (k.gauche)
          p.fillRect(QRect(contenu.left(), contenu.top(), moitie, contenu.height()), *k.gauche);
        if (k.droite)
          p.fillRect(
              QRect(contenu.left() + moitie, contenu.top(), contenu.width() - moitie, contenu.height()),
              *k.droite);
        p.fillRect(QRect(r.right(), r.top(), 1, l.hauteur), ligne);
        p.fillRect(QRect(r.left(), r.bottom(), largeurJour, 1), ligne);
      }
    }
  }

private:
  GrillePlanning* grille_;
};

// The name column: the corner, then per line the role name or the person's name.
class _ColonneNoms : public QWidget {
public:
  explicit _ColonneNoms(GrillePlanning* grille) : QWidget(grille), grille_(grille)
  {
    setObjectName(QStringLiteral("colonneNoms"));
    // Takes the same total height as the day area, so that names and cells stay level.
    setFixedSize(grille->largeurNoms_, grille->hauteur_);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    const QColor ligne = QColor::fromRgba(couleurs::bordure);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(width() - 1, 0, 1, hauteurEntete), ligne);
    p.fillRect(QRect(0, hauteurEntete - 1, width(), 1), ligne);
    const QFont role = _police(this, 13);
    const QFont nom = _police(this, 14);
    p.setPen(QColor::fromRgba(couleurs::texteSecondaire));
    for (const GrillePlanning::Ligne& l : grille_->lignes_) {
      const QRect r(0, hauteurEntete + l.y, width(), l.hauteur);
      if (l.role)
        p.fillRect(r, QColor::fromRgba(teinteRole));
      // The font is set before the text is measured, because the elision below uses the painter's
      // current font.
      p.setFont(l.role ? role : nom);
      const QRect texte = r.adjusted(10, 0, -6, 0);
      p.drawText(texte, Qt::AlignVCenter | Qt::AlignLeft,
                 QFontMetrics(p.font()).elidedText(l.texte, Qt::ElideRight, texte.width()));
      // Role rows get no lines here either, so their tint runs on unbroken into the day area.
      if (!l.role) {
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), ligne);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ligne);
      }
    }
  }

private:
  GrillePlanning* grille_;
};

GrillePlanning::Entete GrillePlanning::entete(const JourPlanning& jour, const QDate& aujourdhuiDate)
{
  Entete e;
  // Converted to local time before the day is taken: in a zone one hour ahead of UTC, 23:00 UTC on
  // the 2nd is already the 3rd.
  const QDate d = jour.date.toLocalTime().date();
  e.initiale = _fr().dayName(d.dayOfWeek(), QLocale::ShortFormat).left(1).toUpper();
  e.numero = QString::number(d.day());
  // Today's colours win over those of a day off.
  if (d == aujourdhuiDate) {
    e.fond = QColor::fromRgba(aujourdhui);
    e.texte = Qt::white;
  } else {
    e.fond = jour.travaille ? QColor(Qt::white) : QColor::fromRgba(chome);
    e.texte = QColor::fromRgba(couleurs::texte);
  }
  e.infobulle = jour.ferie;
  return e;
}

GrillePlanning::Periode GrillePlanning::periode(const Conge& conge, const QString& nom)
{
  Periode p;
  // A missing date leaves an invalid QDate, and a period with one covers no day at all.
  if (conge.debut)
    p.debut = conge.debut->toLocalTime().date();
  if (conge.fin)
    p.fin = conge.fin->toLocalTime().date();
  // Halves are numbered 0 for the morning and 1 for the afternoon. demiDebut is the first half
  // taken on the first day, demiFin the last half taken on the last day.
  p.demiDebut = conge.debut_apres_midi ? 1 : 0;
  p.demiFin = conge.fin_midi ? 0 : 1;
  p.approuve = conge.approuve();
  QStringList parties{nom};
  // An absent or empty kind is left out, so the joined text has no doubled separator.
  if (conge.type_libelle && !conge.type_libelle->isEmpty())
    parties << *conge.type_libelle;
  parties << conge.periode;
  if (conge.enAttente())
    parties << QStringLiteral("demande en attente");
  p.texte = parties.join(QStringLiteral(" · "));
  return p;
}

bool GrillePlanning::Periode::couvre(const QDate& jour, int demi) const
{
  if (!debut.isValid() || !fin.isValid())
    return false;
  // The halves count only on the two end days. From the 3rd in the afternoon to the 5th at noon,
  // demiDebut is 1 and demiFin 0: the 3rd has only half 1, the 4th both, the 5th only half 0. A
  // leave of a single day has to pass both tests on that date.
  const bool apresDebut = jour == debut ? demiDebut <= demi : debut < jour;
  const bool avantFin = jour == fin ? demi <= demiFin : jour < fin;
  return apresDebut && avantFin;
}

GrillePlanning::Case GrillePlanning::caseJour(const std::vector<const Periode*>& conges, const QDate& jour,
                                              bool travaille)
{
  Case c;
  c.travaille = travaille;
  const Periode* conge = nullptr;
  // The first leave in the list that includes the day gives the cell its text and colours, so the
  // order received from the server matters. Both end days are included.
  for (const Periode* k : conges)
    if (k->debut.isValid() && k->fin.isValid() && !(jour < k->debut) && !(k->fin < jour)) {
      conge = k;
      break;
    }
  if (!conge)
    return c;
  c.conge = true;
  c.texte = conge->texte;
  // A day off inside a leave keeps the text for the tooltip and the click, but gets no colour, so
  // it still looks like a day off.
  if (!travaille)
    return c;
  const QColor couleur = QColor::fromRgba(conge->approuve ? approuve : enAttente);
  if (conge->couvre(jour, 0))
    c.gauche = couleur;
  if (conge->couvre(jour, 1))
    c.droite = couleur;
  return c;
}

GrillePlanning::GrillePlanning(const PlanningConges& planning, QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("grillePlanning"));
  largeurNoms_ = estEnModeBureau(parent ? parent : this) ? 150 : 96;
  // Read once, so that all the headers are compared with the same day.
  const QDate aujourdhuiDate = horloge::aujourdhui();
  entetes_.reserve(static_cast<std::size_t>(planning.jours.size()));
  for (const JourPlanning& j : planning.jours)
    entetes_.push_back(entete(j, aujourdhuiDate));

  // Same order as planning.jours: one day index serves entetes_, dates and each row of cases_.
  std::vector<QDate> dates;
  dates.reserve(static_cast<std::size_t>(planning.jours.size()));
  for (const JourPlanning& j : planning.jours)
    dates.push_back(j.date.toLocalTime().date());
  // Each leave worked out once; the tooltip names the person as the lines do.
  QHash<qint64, QString> noms;
  for (const PersonnePlanning& p : planning.personnes)
    noms.insert(p.personne.id, p.personne.nom);
  periodes_.reserve(static_cast<std::size_t>(planning.conges.size()));
  // A leave without a person has no row and is skipped. The leave's own name is used when the
  // person is not among the planning's rows.
  for (const Conge& c : planning.conges)
    if (c.personne)
      periodes_.push_back(periode(c, noms.value(c.personne->id, c.personne->nom)));
  // Addresses are taken only now that periodes_ has stopped growing, since a reallocation would
  // leave them dangling. This loop skips the same leaves as the one above, which keeps k in step:
  // for a leave, one without a person and another leave, k takes 0 and 1.
  QHash<qint64, std::vector<const Periode*>> parPersonne;
  {
    std::size_t k = 0;
    for (const Conge& c : planning.conges)
      if (c.personne)
        parPersonne[c.personne->id].push_back(&periodes_[k++]);
  }

  // Starts without a value rather than with an empty string, so the first person opens a role row
  // even when the role's name is empty.
  std::optional<QString> role;
  int y = 0;
  lignePersonne_.assign(static_cast<std::size_t>(planning.personnes.size()), -1);
  cases_.resize(static_cast<std::size_t>(planning.personnes.size()));
  for (int i = 0; i < planning.personnes.size(); ++i) {
    const PersonnePlanning& p = planning.personnes[i];
    // Only the previous person's role is compared, so the people are expected grouped by role. An
    // order A, A, B, A would give three role rows.
    if (!role || *role != p.role_nom) {
      role = p.role_nom;
      lignes_.push_back(Ligne{true, p.role_nom.toLower(), -1, y, hauteurRole});
      y += hauteurRole;
    }
    // Role rows shift the numbering: under a first role row, person 0 is on row 1. rectCase needs
    // this table to find the row again.
    lignePersonne_[static_cast<std::size_t>(i)] = static_cast<int>(lignes_.size());
    lignes_.push_back(Ligne{false, p.personne.nom, i, y, hauteurPersonne});
    y += hauteurPersonne;
    // A person without leave gets an empty list, and caseJour then gives plain cells.
    const std::vector<const Periode*> conges = parPersonne.value(p.personne.id);
    std::vector<Case>& ligne = cases_[static_cast<std::size_t>(i)];
    ligne.reserve(dates.size());
    for (std::size_t j = 0; j < dates.size(); ++j)
      ligne.push_back(caseJour(conges, dates[j], planning.jours[static_cast<qsizetype>(j)].travaille));
  }
  // Row positions are counted from below the header, so its height is added here and wherever a
  // row is drawn or searched.
  hauteur_ = hauteurEntete + y;

  auto* rangee = new QHBoxLayout(this);
  // The one-pixel margin leaves room for the border that paintEvent draws.
  rangee->setContentsMargins(1, 1, 1, 1);
  rangee->setSpacing(0);
  // From here on the child widgets read the tables and hauteur_, so everything above has to be
  // done first.
  rangee->addWidget(new _ColonneNoms(this), 0, Qt::AlignTop);
  defilement_ = new QScrollArea(this);
  defilement_->setObjectName(QStringLiteral("defilementJours"));
  defilement_->setFrameShape(QFrame::NoFrame);
  defilement_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilement_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The day area keeps its own fixed size and scrolls sideways, instead of being squeezed to the
  // width available.
  defilement_->setWidgetResizable(false);
  jours_ = new _ZoneJours(this);
  defilement_->setWidget(jours_);
  // Room for the horizontal bar is always reserved, so it does not cover the last person when it
  // appears.
  const int barre = defilement_->horizontalScrollBar()->sizeHint().height();
  defilement_->setFixedHeight(hauteur_ + barre);
  defilement_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  defilement_->setMaximumWidth(jours_->width() + 2);
  // The days follow the names at once; what the column has left stays white after them.
  rangee->addWidget(defilement_, 1000, Qt::AlignTop);
  rangee->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GrillePlanning::paintEvent(QPaintEvent*)
{
  // The white box and its border line, drawn here rather than by a style sheet: one grid is built
  // per month shown.
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(QColor::fromRgba(couleurs::bordure));
  // An outline drawn with a one-pixel pen is one pixel larger than its rectangle; without the
  // reduction the right and bottom edges would fall outside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Nothing is checked here: the indexes must follow the planning's people and days, as those
// returned by sous do.
const GrillePlanning::Case& GrillePlanning::caseDe(int personne, int jour) const
{
  return cases_[static_cast<std::size_t>(personne)][static_cast<std::size_t>(jour)];
}

// The rectangle is in the coordinates of the day area, where the first day starts at x 0, not in
// those of the whole grid.
QRect GrillePlanning::rectCase(int personne, int jour) const
{
  const Ligne& l = lignes_[static_cast<std::size_t>(lignePersonne_[static_cast<std::size_t>(personne)])];
  return {jour * largeurJour, hauteurEntete + l.y, largeurJour, l.hauteur};
}

// --- the tab ---

namespace {

QWidget* _legende(QRgb couleur, const QString& texte, QWidget* parent)
{
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("legendePlanning"));
  auto* r = new QHBoxLayout(w);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(6);
  auto* carre = new QLabel(w);
  carre->setFixedSize(14, 14);
  carre->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(couleur)));
  r->addWidget(carre);
  auto* t = new QLabel(texte, w);
  t->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::texteSecondaire)));
  r->addWidget(t);
  w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return w;
}

QToolButton* _fleche(bool suivant, QWidget* parent)
{
  auto* b = new QToolButton(parent);
  b->setObjectName(suivant ? QStringLiteral("moisSuivant") : QStringLiteral("moisPrecedent"));
  definirRole(b, Role::icone);
  b->setIcon(qicone(suivant ? Icone::ChevronDroite : Icone::ChevronGauche,
                    QColor::fromRgba(couleurs::primaire), 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(36, 36);
  const QString texte = suivant ? QStringLiteral("Mois suivant") : QStringLiteral("Mois précédent");
  b->setToolTip(texte);
  // The button has only an icon, so a screen reader needs this name.
  b->setAccessibleName(texte);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

} // namespace

OngletPlanning::OngletPlanning(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("planningConges"));
  const QDate aujourdhuiDate = horloge::aujourdhui();
  // mois_ is kept on the first of the month; only its month and year matter.
  mois_ = QDate(aujourdhuiDate.year(), aujourdhuiDate.month(), 1);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(12);
  auto* tete = new QHBoxLayout;
  titre_ = new QLabel(this);
  titre_->setObjectName(QStringLiteral("titrePlanning"));
  styleTitreSection(titre_);
  tete->addWidget(titre_, 1);
  auto* precedent = _fleche(false, this);
  auto* suivant = _fleche(true, this);
  connect(precedent, &QToolButton::clicked, this, [this] { changerMois(-1); });
  connect(suivant, &QToolButton::clicked, this, [this] { changerMois(+1); });
  tete->addWidget(precedent);
  tete->addWidget(suivant);
  colonne->addLayout(tete);

  // The operation is handed to the loader, so it holds a guarded pointer rather than a plain one
  // to the tab.
  QPointer<OngletPlanning> garde(this);
  // The month is read when the operation runs, not when it is created, so changing mois_ and
  // reloading is enough. This lambda is not itself a coroutine: it returns the service's task, and
  // the exception leaves at the call.
  Chargeur<PlanningConges>::Operation operation = [garde]() -> QCoro::Task<PlanningConges> {
    Tenzal* tenzal = services().tenzal;
    if (!garde || !tenzal)
      throw std::runtime_error("planning sans écran");
    return tenzal->planningConges(garde->mois_);
  };
  // The grid belongs to the parent it receives, and its content never changes: other data means
  // another grid.
  Chargeur<PlanningConges>::Constructeur constructeur = [](QWidget* parent, const PlanningConges& p,
                                                           Chargeur<PlanningConges>::Recharger) -> QWidget* {
    return new GrillePlanning(p, parent);
  };
  titre_->setText(QStringLiteral("planning · ") + _fr().toString(mois_, QStringLiteral("MMMM yyyy")));
  chargeur_ = new Chargeur<PlanningConges>(operation, constructeur, this);
  chargeur_->setObjectName(QStringLiteral("chargeurPlanning"));
  colonne->addWidget(chargeur_);

  auto* legendes = new QWidget(this);
  auto* flux = new DispositionFlux(legendes, 16, 6);
  // The legend uses the same colour constants as the cells, so a change to one of them reaches
  // both.
  flux->addWidget(_legende(approuve, QStringLiteral("congé approuvé"), legendes));
  flux->addWidget(_legende(enAttente, QStringLiteral("demande en attente"), legendes));
  flux->addWidget(_legende(chome, QStringLiteral("dimanche ou jour férié"), legendes));
  colonne->addWidget(legendes);
  auto* note = new TexteMultiligne(
      QStringLiteral("Une demi-case : demi-journée (matin à gauche, après-midi à droite)."), this);
  note->setObjectName(QStringLiteral("notePlanning"));
  note->setWordWrap(true);
  note->setStyleSheet(
      QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::texteSecondaire)));
  colonne->addWidget(note);
  colonne->addStretch(1);
  // The tab is the receiver, so Qt drops the connection when it is destroyed. A notification
  // reloads the month on display.
  connect(&actualisation(), &Actualisation::notifie, this, &OngletPlanning::actualiser);
}

OngletPlanning::~OngletPlanning() = default;

void OngletPlanning::changerMois(int pas)
{
  // Adding months carries over the year: December plus 1 gives 1 January of the next year, January
  // minus 1 gives 1 December of the year before.
  mois_ = QDate(mois_.year(), mois_.month(), 1).addMonths(pas);
  // The title changes at once, without waiting for the new month's data.
  titre_->setText(QStringLiteral("planning · ") + _fr().toString(mois_, QStringLiteral("MMMM yyyy")));
  actualiser();
}

void OngletPlanning::actualiser()
{
  // The task is left to run by itself; nothing here waits for its end.
  if (chargeur_)
    static_cast<void>(chargeur_->recharger());
}
