/*
 * Builds the home of a signed-in user: a stack with one screen per tab, surrounded by an update
 * banner, a bottom tab bar and a floating creation button. A tab choice goes to navigation() and
 * comes back as its change signal, so the display is updated in one place, reconstruire, which
 * also runs on session changes and when the desktop frame changes mode. Two timers, and a return
 * to the foreground, poll the server for the unread count and the published build. The session
 * must already hold a user at construction.
 */
#include "coquille/accueil.h"

#include "api/client.h"
#include "api/tenzal.h"
#include "coquille/bureau.h"
#include "ecrans/administration/administration.h"
#include "ecrans/conges/conges.h"
#include "ecrans/couts/facturation.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/session/notifications.h"
#include "ecrans/production/production.h"
#include "ecrans/stock/stock.h"
#include "ecrans/travaux/travaux.h"
#include "ecrans/vehicules/vehicules.h"
#include "coquille/main.h"
#include "plateforme/lanceur.h"
#include "coquille/push.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/couches.h"
#include "widgets/icones.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The bottom tab bar of a narrow window.
class _BarreNavigation : public QWidget {
public:
  explicit _BarreNavigation(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("BarreNavigation"));
    marquerBarreBas(this);
    setFixedHeight(60);
    auto* rangee = new QHBoxLayout(this);
    // The one-pixel top margin keeps the entries off the border line that paintEvent draws at y =
    // 0.
    rangee->setContentsMargins(0, 1, 0, 0);
    rangee->setSpacing(0);
  }

  // Throws away the previous entries and builds new ones, so selection and badge are fixed for the
  // life of an entry and change only through another call.
  void definir(const std::vector<Onglet>& onglets, Onglet courant, qint64 nonLues,
               const std::function<void(Onglet)>& allerA)
  {
    auto* rangee = static_cast<QHBoxLayout*>(layout());
    // takeAt hands over the layout item but not its widget, so both are deleted; otherwise the old
    // buttons would stay as children of the bar.
    while (QLayoutItem* i = rangee->takeAt(0)) {
      delete i->widget();
      delete i;
    }
    entrees_.clear();
    for (Onglet o : onglets) {
      // The dot is reserved for the alerts tab and needs at least one unread notification.
      auto* e = new EntreeBas(o, o == courant, o == Onglet::alertes && nonLues > 0, nonLues, this);
      connect(e, &QAbstractButton::clicked, this, [allerA, o] { allerA(o); });
      rangee->addWidget(e, 1);
      entrees_.push_back(e);
    }
  }
  QList<QAbstractButton*> entrees() const
  {
    QList<QAbstractButton*> r;
    for (auto* e : entrees_)
      r << e;
    return r;
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), 1), QColor(couleurs::bordure));
  }

private:
  class EntreeBas : public QAbstractButton {
  public:
    EntreeBas(Onglet o, bool choisi, bool point, qint64 nonLues, QWidget* parent)
        : QAbstractButton(parent), onglet_(o), choisi_(choisi), point_(point)
    {
      setObjectName(QStringLiteral("bas_%1").arg(libelleBas(o)));
      setText(libelleBas(o));
      // The checked state is what Qt exposes for the button; painting reads choisi_ instead, so a
      // click alone does not move the highlight.
      setCheckable(true);
      setChecked(choisi);
      setCursor(Qt::PointingHandCursor);
      setAccessibleName(o == Onglet::alertes && nonLues > 0 ? QStringLiteral("alertes, %1 non lues").arg(nonLues)
                                                            : libelleBas(o));
    }
    QSize sizeHint() const override { return {72, 59}; }

  protected:
    void paintEvent(QPaintEvent*) override
    {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor encre = choisi_ ? QColor(couleurs::primaire) : QColor(couleurs::texteSecondaire);
      if (choisi_)
        p.fillRect(QRect(0, 0, width(), 2), QColor(couleurs::primaire));
      // Centres the 22-pixel icon: at a width of 72, x is 25 and the icon covers 25 to 46. The dot
      // then starts at 42 and overlaps its right edge.
      const int x = (width() - 22) / 2;
      p.drawPixmap(x, 9, pixmapIcone(iconeOnglet(onglet_, false), encre, 22, devicePixelRatioF()));
      if (point_)
        p.fillRect(QRect(x + 17, 7, 7, 7), QColor(couleurs::accent));
      QFont f = font();
      f.setPixelSize(11);
      f.setWeight(choisi_ ? QFont::Bold : QFont::Normal);
      p.setFont(f);
      p.setPen(encre);
      p.drawText(QRect(0, 34, width(), 20), Qt::AlignHCenter | Qt::AlignTop, text());
    }

  private:
    Onglet onglet_;
    bool choisi_;
    bool point_;
  };
  std::vector<EntreeBas*> entrees_;
};

// One shared, modifiable set of periods. The constructor reads it when starting the timers, so a
// change reaches only an Accueil created afterwards.
Accueil::Intervalles& Accueil::intervalles()
{
  static Intervalles i;
  return i;
}

Accueil::Accueil(Session& session, Tenzal& tenzal, Push& push, QWidget* parent)
    : QWidget(parent), session_(session), tenzal_(tenzal), push_(push)
{
  setObjectName(QStringLiteral("Accueil"));
  // Dereferenced without a test: a session with no user must not get here. The three values below
  // are read once, whereas reconstruire derives the tab list from the current user each time.
  const Moi& moi = *session_.moi();
  utilisateur_ = moi.id;
  tableau_ = voitTableauDeBord(moi);
  peutCreer_ = moi.peut(QStringLiteral("creer_demande"));

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  pile_ = new QStackedWidget(this);
  colonne->addWidget(pile_, 1);

  banniere_ = new QPushButton(qicone(Icone::MiseAJour, Qt::white),
                              QStringLiteral("Nouvelle version de Tenzal disponible"), this);
  banniere_->setObjectName(QStringLiteral("banniereMiseAJour"));
  banniere_->setCursor(Qt::PointingHandCursor);
  banniere_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 10px "
                                          "16px; text-align: left; }")
                             .arg(QColor(couleurs::texte).name()));
  auto* installer = new QLabel(QStringLiteral("Installer"), banniere_);
  installer->setStyleSheet(QStringLiteral("color: white; font-weight: 600; background: transparent;"));
  // The label lies over the button, so it lets mouse events through and a click on it still
  // triggers the banner.
  installer->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* rangeeBanniere = new QHBoxLayout(banniere_);
  rangeeBanniere->setContentsMargins(16, 0, 16, 0);
  rangeeBanniere->addStretch(1);
  rangeeBanniere->addWidget(installer);
  connect(banniere_, &QPushButton::clicked, this, &Accueil::_installer);
  banniere_->hide();
  colonne->addWidget(banniere_);

  barreBas_ = new _BarreNavigation(this);
  colonne->addWidget(barreBas_);

  flottant_ = new QPushButton(qicone(Icone::Plus, Qt::white), QStringLiteral("Nouveau travail"), this);
  flottant_->setObjectName(QStringLiteral("nouveauTravailFlottant"));
  flottant_->setCursor(Qt::PointingHandCursor);
  flottant_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 12px "
                                          "18px; font-weight: 600; }")
                             .arg(QColor(couleurs::primaire).name()));
  connect(flottant_, &QPushButton::clicked, this, [this] {
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<Accueil> moi) -> QCoro::Task<void> {
      co_await nouveauTravail(moi);
      actualisation().notifier();
    }(this);
  });
  flottant_->hide();

  // Started before its signals are connected, so nothing it emits here can call reconstruire
  // early; the first build is the explicit call at the end.
  navigation().demarrer(moi);
  connect(&navigation(), &Navigation::change, this, &Accueil::reconstruire);
  connect(&navigation(), &Navigation::rechercheTravailDemandee, this, &Accueil::rechercherTravail);
  connect(&navigation(), &Navigation::productionDemandee, this, [this](const QString& filtre) { voirProduction(filtre); });
  connect(&session_, &Session::change, this, &Accueil::reconstruire);
  // reprise_ remembers that the application left the active state. Going inactive then active
  // refreshes once; an activation with no departure before it does nothing.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
    if (etat != Qt::ApplicationActive) {
      reprise_ = true;
      return;
    }
    if (!reprise_)
      return;
    reprise_ = false;
    actualisation().notifier();
    _verifierNotifications();
    _verifierMiseAJour();
  });

  connect(&notifications_, &QTimer::timeout, this, [this] { _verifierNotifications(); });
  connect(&miseAJour_, &QTimer::timeout, this, [this] { _verifierMiseAJour(); });
  notifications_.start(intervalles().notifications);
  miseAJour_.start(intervalles().miseAJour);

  // After the first frame: the update check and the first, silent toast poll.
  QTimer::singleShot(0, this, [this] {
    _verifierMiseAJour();
    push_.notificationsBureau();
  });
  reconstruire();
}

Accueil::~Accueil() = default;

// Starts with the widget itself and climbs its parents; gives null for a null widget or one
// outside any Accueil.
Accueil* Accueil::de(const QWidget* widget)
{
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* a = qobject_cast<const Accueil*>(w))
      return const_cast<Accueil*>(a);
  return nullptr;
}

QWidget* Accueil::ecran(Onglet onglet) const
{
  auto it = ecrans_.find(onglet);
  return it == ecrans_.end() ? nullptr : it->second.data();
}

// These three test isHidden rather than isVisible, so they report the element's own setting even
// while the window is not shown.
bool Accueil::banniereVisible() const { return !banniere_->isHidden(); }
bool Accueil::barreBasVisible() const { return !barreBas_->isHidden(); }
bool Accueil::boutonFlottantVisible() const { return !flottant_->isHidden(); }

void Accueil::allerA(Onglet onglet) { navigation().choisir(onglet); }

void Accueil::rechercherTravail()
{
  // The tab is selected first so that the search opens on the displayed screen. Without a works
  // tab for this user, the cast gives null and no search starts.
  allerA(Onglet::travaux);
  if (auto* t = qobject_cast<EcranTravaux*>(ecran(Onglet::travaux)))
    t->rechercher();
}

void Accueil::voirProduction(const QString& filtre)
{
  // Unlike the search, the filter is applied before the switch, so the screen already has it when
  // it appears.
  if (auto* t = qobject_cast<EcranTravaux*>(ecran(Onglet::travaux)))
    t->afficherParEtape(filtre);
  allerA(Onglet::travaux);
}

bool Accueil::event(QEvent* event)
{
  // The enclosing frame can only be found once this widget sits inside it, hence the new attempt
  // at each reparenting or show.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
    suivreCadre();
  return QWidget::event(event);
}

void Accueil::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  placerBoutonFlottant();
}

void Accueil::suivreCadre()
{
  CadreBureau* cadre = CadreBureau::de(this);
  // A frame already followed is skipped, which avoids a second connection and a needless rebuild
  // at each show.
  if (!cadre || cadreSuivi_ == cadre)
    return;
  cadreSuivi_ = cadre;
  connect(cadre, &CadreBureau::modeBureauChange, this, &Accueil::reconstruire);
  reconstruire();
}

// Can be called repeatedly: it reconciles the existing screens with the tabs now allowed. Without
// a user it leaves everything as it was.
void Accueil::reconstruire()
{
  const std::optional<Moi>& moi = session_.moi();
  if (!moi)
    return;
  const bool bureau = ModeBureau::de(this);
  const std::vector<Onglet> onglets = ongletsDe(*moi, bureau);

  // Tabs that stay keep their screen; the others are made or dropped.
  for (auto it = ecrans_.begin(); it != ecrans_.end();) {
    if (std::find(onglets.begin(), onglets.end(), it->first) == onglets.end()) {
      delete it->second.data();
      // erase returns the next entry, so the iterator advances by itself only when the tab is
      // kept.
      it = ecrans_.erase(it);
    } else {
      ++it;
    }
  }
  for (Onglet o : onglets) {
    if (ecran(o))
      continue;
    QWidget* e = nullptr;
    switch (o) {
    case Onglet::tableau: e = new EcranTableauDeBord(pile_); break;
    case Onglet::taches: e = new EcranTaches(pile_); break;
    case Onglet::travaux: e = new EcranTravaux(tableau_, pile_); break;
    case Onglet::stock: e = new EcranStock(std::nullopt, true, pile_); break;
    case Onglet::vehicules: e = new EcranVehicules(true, pile_); break;
    case Onglet::magasins: e = new EcranMagasins(true, pile_); break;
    case Onglet::conges: e = new EcranConges(true, std::nullopt, pile_); break;
    case Onglet::export_: e = new EcranExportFacturation(true, pile_); break;
    case Onglet::administration: e = new EcranAdministration(true, VueAdmin::utilisateurs, pile_); break;
    case Onglet::alertes: e = new EcranNotifications(pile_); break;
    }
    pile_->addWidget(e);
    ecrans_[o] = e;
  }
  onglets_ = onglets;
  const Onglet courant = navigation().courant();
  // Falls back to the first tab when the chosen one is not in the list, without changing the
  // choice held by navigation(). The tab list must therefore not be empty.
  affiche_ = std::find(onglets.begin(), onglets.end(), courant) != onglets.end() ? courant : onglets.front();
  pile_->setCurrentWidget(ecran(affiche_));

  banniere_->setVisible(nouvelleVersion_);
  barreBas_->setVisible(!bureau);
  if (!bureau)
    barreBas_->definir(onglets, affiche_, session_.nonLues(), [this](Onglet o) { allerA(o); });
  flottant_->setVisible(!bureau && peutCreer_ && (affiche_ == Onglet::tableau || affiche_ == Onglet::travaux));
  placerBoutonFlottant();
}

// Must follow any change of the button's visibility, since a hidden button is not placed. With a
// stack at the origin, 360 wide, right() is 359, so a 150-wide button goes to x = 193. Raising it
// keeps it above the stack.
void Accueil::placerBoutonFlottant()
{
  if (flottant_->isHidden())
    return;
  flottant_->adjustSize();
  const QRect zone = pile_->geometry();
  flottant_->move(zone.right() - flottant_->width() - 16, zone.bottom() - flottant_->height() - 16);
  flottant_->raise();
}

QCoro::Task<void> Accueil::_verifierNotifications()
{
  QPointer<Accueil> garde(this);
  try {
    const qint64 nombre = co_await tenzal_.compteurNotifications();
    if (!garde)
      co_return;
    // Only a rise refreshes the screens and shows toasts: from 3 to 5 does, from 5 to 2 merely
    // stores 2. The count is stored last, so if the toasts throw, the next poll still sees the
    // rise.
    if (nombre > session_.nonLues()) {
      actualisation().notifier();
      co_await push_.notificationsBureau();
      if (!garde)
        co_return;
    }
    session_.majNonLues(nombre);
  } catch (...) {
    // Background checks are silent: the next tick tries again.
  }
}

QCoro::Task<void> Accueil::_verifierMiseAJour()
{
  // Polling ends for good once a newer build is known, and never starts for a store installation.
  if (nouvelleVersion_ || installeeParLeStore())
    co_return;
  QPointer<Accueil> garde(this);
  try {
    const std::optional<VersionPubliee> v = co_await tenzal_.versionPubliee();
    const qint64 build = v ? v->buildPour(QStringLiteral("windows")).value_or(0) : 0;
    // The flag is tested again after the wait because the timer, startup and resume checks can
    // overlap. An absent version or Windows build counts as 0.
    if (garde && build > buildApplication() && !nouvelleVersion_) {
      nouvelleVersion_ = true;
      reconstruire();
    }
  } catch (...) {
  }
}

void Accueil::_installer()
{
  // Installing means opening the server's download page through the launcher, and only if the
  // address counts as a web link; otherwise the click does nothing.
  const QUrl page(tenzal_.api.adresseBase() + QStringLiteral("/telecharger/"));
  if (Lanceur::estLienWeb(page))
    Lanceur::courant().ouvrir(page);
}
