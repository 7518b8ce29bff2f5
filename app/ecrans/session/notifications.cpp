/*
 * Shows the user's notifications in a list that a loader fetches and rebuilds, and keeps its read
 * marks in step with the session's unread count. Opening a row marks it read on screen at once
 * through lues_, tells the server in the background and goes to the target without waiting. A
 * refresh empties lues_ and relies on the loaded data again. Changes in the session restyle the
 * existing rows instead of rebuilding them.
 */
#include "ecrans/session/notifications.h"

#include "api/tenzal.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "outils/format.h"
#include "socle/theme.h"
#include "socle/services.h"
#include "socle/session.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/boutons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The first matching test wins, so the order matters: a "mention" whose title starts with "Urgent"
// gets the red dot, not the grey ellipsis. The title test is case-sensitive and event codes must
// match exactly. An unknown code falls through to the "!" in the primary colour.
Apparence apparence(const NotificationTenzal& n)
{
  const QString& e = n.evenement;
  auto parmi = [&e](std::initializer_list<const char*> codes) {
    for (const char* c : codes)
      if (e == QLatin1String(c))
        return true;
    return false;
  };
  if (n.titre.startsWith(QLatin1String("Urgent")))
    return {QColor(couleurs::erreur), QStringLiteral("●")};
  if (parmi({"livraison_retard", "machine_panne", "brief_refuse", "lancement_refuse"}))
    return {QColor(couleurs::erreur), QStringLiteral("●")};
  if (parmi({"stock_seuil", "bat_corrections", "brief_renvoye"}))
    return {QColor(couleurs::alerte), QStringLiteral("▲")};
  if (parmi({"devis_valide"}))
    return {QColor(couleurs::texteSecondaire), QStringLiteral("✓")};
  if (parmi({"nouvelle_demande", "pose_planifiee", "instructions_pose"}))
    return {QColor(couleurs::texteSecondaire), QStringLiteral("+")};
  if (parmi({"mention"}))
    return {QColor(couleurs::texteSecondaire), QStringLiteral("…")};
  return {QColor(couleurs::primaire), QStringLiteral("!")};
}

namespace {

// One row: the kind's square, the texts, and the unread dot.
class _Ligne : public QAbstractButton {
public:
  _Ligne(const NotificationTenzal& n, QWidget* parent) : QAbstractButton(parent), notification_(n)
  {
    setObjectName(QStringLiteral("notification_%1").arg(n.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 12, 16, 12);
    rangee->setSpacing(12);
    const Apparence a = apparence(n);
    auto* carre = new QLabel(a.glyphe, this);
    carre->setObjectName(QStringLiteral("glyphe"));
    carre->setFixedSize(28, 28);
    carre->setAlignment(Qt::AlignCenter);
    carre->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: 700;").arg(a.couleur.name()));
    rangee->addWidget(carre, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    titre_ = new QLabel(n.titre, this);
    titre_->setWordWrap(true);
    textes->addWidget(titre_);
    if (!n.texte.isEmpty()) {
      auto* texte = new QLabel(n.texte, this);
      texte->setWordWrap(true);
      texte->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(couleurs::texteSecondaire).name()));
      textes->addWidget(texte);
    }
    // The age and the job reference are both optional; the line is left out when neither exists,
    // and the separator appears only between two values.
    QStringList details;
    if (n.cree_le)
      details << Format::relatif(*n.cree_le);
    if (n.travail_reference)
      details << *n.travail_reference;
    if (!details.isEmpty()) {
      auto* ligne = new QLabel(details.join(QStringLiteral(" · ")), this);
      ligne->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QColor(couleurs::texteSecondaire).name()));
      textes->addWidget(ligne);
    }
    rangee->addLayout(textes, 1);
    point_ = new QWidget(this);
    point_->setFixedSize(8, 8);
    rangee->addWidget(point_, 0, Qt::AlignTop);
    // Lets mouse events pass through the labels to the row, so that a click on a text counts as a
    // click on the button. It must come after the last label is created, since findChildren sees
    // only those that exist.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  const NotificationTenzal& notification() const { return notification_; }

  // Can be called again on a live row: weight, dot and accessible description are all set for both
  // states. The dot turns transparent instead of being hidden, so the texts keep their width.
  void definirLue(bool lue)
  {
    QFont f = titre_->font();
    f.setWeight(lue ? QFont::Normal : QFont::Bold);
    titre_->setFont(f);
    titre_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(couleurs::texte).name()));
    point_->setStyleSheet(lue ? QStringLiteral("background: transparent;")
                              : QStringLiteral("background: %1;").arg(QColor(couleurs::accent).name()));
    setAccessibleDescription(lue ? QString() : QStringLiteral("non lue"));
    lue_ = lue;
  }
  bool lue() const { return lue_; }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  // QAbstractButton leaves painting to its subclasses. Only the background is drawn here; the
  // child widgets paint themselves on top.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), underMouse() ? QColor(couleurs::teinte) : QColor(Qt::white));
  }

private:
  NotificationTenzal notification_;
  QLabel* titre_ = nullptr;
  QWidget* point_ = nullptr;
  bool lue_ = false;
};

// The list at most 900 px wide and centred, rows separated by dividers.
class _Liste : public QScrollArea {
public:
  explicit _Liste(QWidget* parent) : QScrollArea(parent)
  {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    contenu_ = new QWidget;
    colonne_ = new QVBoxLayout(contenu_);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(0);
    setWidget(contenu_);
    // The margins follow the pages' width and desktop mode, which settle after a resize.
    suivreMiseEnPage(
        this, [this] { _placer(); }, {}, true);
  }
  QVBoxLayout* colonne() const { return colonne_; }

protected:
  void resizeEvent(QResizeEvent* event) override
  {
    QScrollArea::resizeEvent(event);
    _placer();
  }

private:
  void _placer()
  {
    // The margins bring the list down to 900 px but never squeeze it below 320. For pages 1300 px
    // wide, marge is 200; a 1300 px viewport allows up to 490, so 200 is used. If the viewport is
    // only 600, the limit is 140, which leaves 320. Below 320 the margin is 0.
    const int largeur = largeurPages(this);
    const int marge = largeur > 900 ? (largeur - 900) / 2 : 0;
    const int disponible = viewport()->width();
    const int m = std::min(marge, std::max(0, (disponible - 320) / 2));
    // Margins are written only when they differ, to avoid a needless new layout on each resize.
    if (colonne_->contentsMargins() != QMargins(m, 0, m, 0))
      colonne_->setContentsMargins(m, 0, m, 0);
  }

  QWidget* contenu_;
  QVBoxLayout* colonne_;
};

} // namespace

EcranNotifications::EcranNotifications(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranNotifications"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  entete_ = new EnTeteBleu(QStringLiteral("notifications"), this);
  toutLire_ = new QPushButton(QStringLiteral("tout marquer lu"), entete_);
  toutLire_->setObjectName(QStringLiteral("toutMarquerLu"));
  toutLire_->setCursor(Qt::PointingHandCursor);
  toutLire_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid white; "
                                          "padding: 6px 12px; }"));
  connect(toutLire_, &QPushButton::clicked, this, [this] { _toutLire(); });
  auto* actualiser = boutonActualiser(entete_);
  connect(actualiser, &QToolButton::clicked, this, &EcranNotifications::_actualiser);
  entete_->ajouterAction(actualiser);
  entete_->ajouterAction(toutLire_);
  colonne->addWidget(entete_);

  // The first function fetches the list, the second builds its view; recharger goes through them
  // again.
  chargeur_ = new Chargeur<QList<NotificationTenzal>>(
    [] { return services().tenzal->notifications(); },
    [this](QWidget* parent, const QList<NotificationTenzal>& liste, std::function<void()>) {
      return construireListe(parent, liste);
    },
    this);
  colonne->addWidget(chargeur_, 1);

  connect(&actualisation(), &Actualisation::notifie, this, &EcranNotifications::_actualiser);
  // The unread count can change outside this screen, so both the button and the rows follow the
  // session.
  if (services().session)
    connect(services().session, &Session::change, this, [this] {
      majEnTete();
      majLignes();
    });
  majEnTete();
}

// A row counts as read if the server said so, if it was opened here since the last refresh, or if
// nothing is unread any more. The last case clears the marks when the count drops to zero, without
// reloading. Without a session, rows are shown as read.
bool EcranNotifications::afficheeLue(const NotificationTenzal& n) const
{
  const Session* session = services().session;
  return n.lue || lues_.contains(n.id) || !session || session->nonLues() == 0;
}

QWidget* EcranNotifications::construireListe(QWidget* parent, const QList<NotificationTenzal>& notifications)
{
  auto* liste = new _Liste(parent);
  if (notifications.empty()) {
    liste->colonne()->addWidget(new Vide(QStringLiteral("Aucune notification pour le moment."), Icone::Cloche, liste));
    liste->colonne()->addStretch(1);
    return liste;
  }
  bool premiere = true;
  // Dividers go before each row but the first: three notifications give two lines.
  for (const NotificationTenzal& n : notifications) {
    if (!premiere) {
      auto* trait = new QFrame(liste);
      trait->setFixedHeight(1);
      trait->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(couleurs::bordure).name()));
      liste->colonne()->addWidget(trait);
    }
    premiere = false;
    auto* ligne = new _Ligne(n, liste);
    ligne->definirLue(afficheeLue(n));
    // The row holds its own copy of the notification, so the handler does not depend on the loaded
    // list.
    connect(ligne, &QAbstractButton::clicked, this, [this, ligne] { _ouvrir(ligne->notification()); });
    liste->colonne()->addWidget(ligne);
  }
  liste->colonne()->addStretch(1);
  return liste;
}

void EcranNotifications::majEnTete()
{
  const Session* session = services().session;
  toutLire_->setVisible(session && session->nonLues() > 0);
}

void EcranNotifications::majLignes()
{
  // There is no view to update until the loader has built one.
  if (!chargeur_->vue())
    return;
  // _Ligne has no Q_OBJECT, so findChildren cannot search for it by type; the buttons are listed
  // and sorted out with dynamic_cast.
  for (auto* l : chargeur_->vue()->findChildren<QAbstractButton*>()) {
    if (auto* ligne = dynamic_cast<_Ligne*>(l))
      ligne->definirLue(afficheeLue(ligne->notification()));
  }
}

void EcranNotifications::_actualiser()
{
  // Cleared before reloading, so that local marks do not hide the state the server returns.
  lues_.clear();
  chargeur_->recharger();
}

void EcranNotifications::_ouvrir(const NotificationTenzal& n)
{
  // A notification already read, or already marked here, sends nothing again; the target still
  // opens.
  if (!n.lue && !lues_.contains(n.id)) {
    lues_.insert(n.id);
    majLignes();
    QList<qint64> ids;
    ids.append(n.id);
    // The failure is swallowed because the reading mark must not hinder navigation. The row then
    // stays shown as read until the next refresh. The count is written to the session even if this
    // screen has closed.
    [](QList<qint64> ids) -> QCoro::Task<void> {
      try {
        const qint64 nonLues = co_await services().tenzal->lireNotifications(ids);
        if (services().session)
          services().session->majNonLues(nonLues);
      } catch (...) {
      }
    }(ids);
  }
  // Without a cibleId, the job's identifier serves as the target.
  ouvrirCible(n.evenement, n.cibleId ? n.cibleId : n.travail, n.cibleType, this);
}

// Calls lireNotifications without identifiers, stores the count it returns, then reloads. After
// the first wait the screen may be gone: the session is still updated, while the reload and the
// error message need garde.
QCoro::Task<void> EcranNotifications::_toutLire()
{
  QPointer<EcranNotifications> garde(this);
  std::exception_ptr echec;
  try {
    const qint64 nonLues = co_await services().tenzal->lireNotifications();
    if (services().session)
      services().session->majNonLues(nonLues);
    if (garde)
      co_await garde->chargeur_->recharger();
  } catch (...) {
    echec = std::current_exception();
  }
  if (echec && garde)
    afficherErreur(garde, echec);
}
