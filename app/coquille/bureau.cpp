/*
 * Switches the window between a narrow layout and a desktop one with a side bar, and keeps that
 * bar in step with the session and the current tab. The frame works out the mode again on each
 * resize and session change, creates or deletes the bar, and tells the open pages only when the
 * mode flips. The bar refreshes its entries on session changes and its selection when the shared
 * navigation changes. A click on an entry first asks the open pages to close, and the shared tab
 * changes only if they agree.
 */
#include "coquille/bureau.h"

#include "api/modeles.h"
#include "ecrans/session/compte.h"
#include "ecrans/formulaire/formulaire_travail.h"
#include "socle/theme.h"
#include "plateforme/systeme.h"
#include "socle/session.h"
#include "widgets/icones.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

// --- Helpers ---

bool installeeParLeStore(const QString& cheminExecutable)
{
  // Lower-casing makes the match ignore case, and the backslashes on both sides demand a whole
  // folder name: "C:\X\WindowsApps\a.exe" matches, "C:\X\WindowsApps2\a.exe" does not.
  return cheminExecutable.toLower().contains(QLatin1String("\\windowsapps\\"));
}

bool installeeParLeStore() { return installeeParLeStore(InfosSysteme::courant().cheminExecutable()); }

// --- CadreBureau ---

CadreBureau::CadreBureau(Session* session, Navigateur* navigateur, QWidget* parent)
    : QWidget(parent), session_(session), navigateur_(navigateur)
{
  setObjectName(QStringLiteral("CadreBureau"));
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(0, 0, 0, 0);
  rangee->setSpacing(0);
  // TenzalApp creates the navigator without a parent, so the frame becomes its owner here. The
  // stretch of 1 below gives it all the width the fixed-width bar leaves.
  navigateur_->setParent(this);
  rangee->addWidget(navigateur_, 1);
  connect(session_, &Session::change, this, &CadreBureau::mettreAJour);
  mettreAJour();
}

CadreBureau* CadreBureau::de(const QWidget* widget)
{
  // The walk starts at the widget itself, so a frame passed in is returned as is, and a null
  // widget gives null.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* c = qobject_cast<const CadreBureau*>(w))
      return const_cast<CadreBureau*>(c);
  return nullptr;
}

void CadreBureau::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  mettreAJour();
}

void CadreBureau::mettreAJour()
{
  const std::optional<Moi>& moi = session_->moi();
  // The user is tested before being dereferenced. Someone who must change their password gets no
  // bar, however wide the window.
  const bool bureau = width() >= largeurBureau && session_->pret() && moi && !moi->doit_changer_mot_de_passe;

  // The side bar belongs to one user; the page area keeps its identity whatever happens to the bar.
  if (barre_ && (!bureau || utilisateurBarre_ != (moi ? moi->id : -1))) {
    // Deleted at once, so the same call can build the next bar. When user 3 gives way to user 5 in
    // a wide window, the bar is replaced here while the mode stays true and no page is told.
    delete barre_;
    barre_ = nullptr;
    utilisateurBarre_ = -1;
  }
  if (bureau && !barre_) {
    barre_ = new BarreLaterale(session_, this);
    utilisateurBarre_ = moi->id;
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, barre_);
    barre_->show();
  }
  // Set before the pages and the signal, so whatever they run already reads the new mode.
  setProperty("modeBureau", bureau);
  // Resizes that stay on one side of the threshold stop here. The member changes before the loop,
  // so a page calling bureau() from appliquerMode gets the new value; routes that are not a
  // PageTenzal are skipped.
  if (bureau != bureau_) {
    bureau_ = bureau;
    for (int i = 0; i < navigateur_->profondeur(); ++i)
      if (auto* page = qobject_cast<PageTenzal*>(navigateur_->route(i)))
        page->appliquerMode(bureau);
    Q_EMIT modeBureauChange(bureau);
  }
}

// --- BarreLaterale ---

namespace {

// One entry of the side bar: icon, label, and the unread badge of the notifications entry.
class Entree : public QAbstractButton {
public:
  Entree(Icone icone, const QString& libelle, QWidget* parent)
      : QAbstractButton(parent), icone_(icone), libelle_(libelle)
  {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    // Requests a repaint when the pointer enters or leaves, which the underMouse() branch of
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    majAccessibilite();
  }
  void definirBadge(const QString& badge)
  {
    badge_ = badge;
    majAccessibilite();
    update();
  }
  const QString& badge() const { return badge_; }
  QSize sizeHint() const override { return {largeurBarreLaterale, 40}; }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool choisi = isChecked();
    if (choisi)
      p.fillRect(rect(), Qt::white);
    else if (underMouse())
      p.fillRect(rect(), QColor(255, 255, 255, 28));
    const QColor encre = choisi ? QColor(couleurs::primaire) : QColor(Qt::white);
    p.drawPixmap(16, (height() - 20) / 2, pixmapIcone(icone_, encre, 20, devicePixelRatioF()));
    QFont f = font();
    f.setWeight(choisi ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(encre);
    // Right limit of the label, moved left when there is a badge. At a width of 240 it starts at
    // 228; a 20 px badge begins at 208, the limit becomes 200, and the label gets 152 px instead
    // of 180.
    int droite = width() - 12;
    if (!badge_.isEmpty()) {
      const QFontMetrics fm(f);
      // At least 20 px wide: text of 7 px would give 17 and is raised to 20, text of 21 px gives
      // 31.
      const int l = std::max(20, fm.horizontalAdvance(badge_) + 10);
      const QRect r(droite - l, (height() - 20) / 2, l, 20);
      p.fillRect(r, choisi ? QColor(couleurs::primaire) : QColor(Qt::white));
      p.setPen(choisi ? QColor(Qt::white) : QColor(couleurs::primaire));
      p.drawText(r, Qt::AlignCenter, badge_);
      p.setPen(encre);
      droite = r.left() - 8;
    }
    p.drawText(QRect(48, 0, droite - 48, height()), Qt::AlignVCenter | Qt::AlignLeft, libelle_);
  }

private:
  void majAccessibilite()
  {
    setText(libelle_);
    // A badge of "3" adds ", 3 non lues" to the label. Both values go through one arg() call, so a
    // percent sign in the label is not taken for a placeholder.
    setAccessibleName(badge_.isEmpty() ? libelle_ : QStringLiteral("%1, %2 non lues").arg(libelle_, badge_));
  }
  Icone icone_;
  QString libelle_;
  QString badge_;
};

} // namespace

BarreLaterale::BarreLaterale(Session* session, QWidget* parent) : QWidget(parent), session_(session)
{
  setObjectName(QStringLiteral("BarreLaterale"));
  setFixedWidth(largeurBarreLaterale);
  // Without this attribute a QWidget subclass does not paint its style sheet background. The
  // selector by object name keeps the colour off the child widgets.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#BarreLaterale { background: %1; }").arg(QColor(couleurs::primaire).name()));

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  // Header: the logo and the product's line.
  auto* entete = new QHBoxLayout;
  entete->setContentsMargins(16, 20, 16, 16);
  entete->setSpacing(12);
  auto* logo = new QLabel(this);
  logo->setFixedSize(36, 36);
  logo->setPixmap(theme::logo(36, devicePixelRatioF()));
  entete->addWidget(logo);
  auto* titre = new QLabel(QStringLiteral("gestion atelier"), this);
  titre->setStyleSheet(QStringLiteral("color: white; font-size: 13px; letter-spacing: 1px;"));
  entete->addWidget(titre, 1);
  colonne->addLayout(entete);

  // Decided once, when the bar is built: reconstruire does not touch this button.
  if (session_->moi() && session_->moi()->peut(QStringLiteral("creer_demande"))) {
    nouveau_ = new QPushButton(qicone(Icone::Plus, Qt::white), QStringLiteral("Nouveau travail"), this);
    nouveau_->setObjectName(QStringLiteral("nouveauTravailLateral"));
    nouveau_->setCursor(Qt::PointingHandCursor);
    nouveau_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid "
                                           "white; padding: 8px; margin: 0 16px 12px 16px; }"
                                           "QPushButton:hover { background: rgba(255,255,255,0.12); }"));
    connect(nouveau_, &QPushButton::clicked, this, [] {
      Navigateur* n = cleNavigation();
      if (!n)
        return;
      // The navigator is a parameter, not a capture: parameters are copied into the coroutine's
      // frame, while captures would vanish with the temporary lambda at the first suspension.
      [](Navigateur* n) -> QCoro::Task<void> {
        co_await nouveauTravail(n);
        actualisation().notifier();
      }(n);
    });
    colonne->addWidget(nouveau_);
  }

  auto* defilement = new QScrollArea(this);
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  defilement->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  contenuListe_ = new QWidget;
  contenuListe_->setAutoFillBackground(false);
  contenuListe_->setStyleSheet(QStringLiteral("background: transparent;"));
  liste_ = new QVBoxLayout(contenuListe_);
  liste_->setContentsMargins(0, 0, 0, 0);
  liste_->setSpacing(2);
  // Keeps the entries packed at the top; reconstruire inserts them before this stretch.
  liste_->addStretch(1);
  defilement->setWidget(contenuListe_);
  colonne->addWidget(defilement, 1);

  auto* trait = new QFrame(this);
  trait->setFixedHeight(1);
  trait->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
  colonne->addWidget(trait);

  // Footer: the account.
  auto* pied = new QPushButton(this);
  pied->setObjectName(QStringLiteral("compteLateral"));
  pied->setFlat(true);
  pied->setCursor(Qt::PointingHandCursor);
  pied->setMinimumHeight(56);
  pied->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                     "QPushButton:hover { background: rgba(255,255,255,0.12); }"));
  auto* rangeePied = new QHBoxLayout(pied);
  rangeePied->setContentsMargins(16, 8, 12, 8);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(0);
  nom_ = new QLabel(pied);
  nom_->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
  role_ = new QLabel(pied);
  role_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8); font-size: 12px;"));
  textes->addWidget(nom_);
  textes->addWidget(role_);
  rangeePied->addLayout(textes, 1);
  auto* chevron = new QLabel(pied);
  chevron->setPixmap(pixmapIcone(Icone::ChevronHaut, Qt::white, 18));
  rangeePied->addWidget(chevron);
  connect(pied, &QPushButton::clicked, this, [] {
    if (Navigateur* n = cleNavigation())
      afficherCompte(n);
  });
  colonne->addWidget(pied);

  connect(session_, &Session::change, this, &BarreLaterale::reconstruire);
  connect(&navigation(), &Navigation::change, this, &BarreLaterale::majSelection);
  reconstruire();
}

QList<QAbstractButton*> BarreLaterale::entrees() const
{
  QList<QAbstractButton*> r;
  for (const auto& [o, b] : boutons_)
    r << b;
  return r;
}

void BarreLaterale::reconstruire()
{
  const std::optional<Moi>& moi = session_->moi();
  // The old content stays when nobody is logged in; CadreBureau removes the bar on that same
  // signal.
  if (!moi)
    return;
  const QString nom = moi->nom.isEmpty() ? moi->username : moi->nom;
  nom_->setText(nom_->fontMetrics().elidedText(nom, Qt::ElideRight, largeurBarreLaterale - 60));
  nom_->setToolTip(nom);
  role_->setText(moi->roleNom.toLower());

  const std::vector<Onglet> onglets = ongletsDe(*moi, true);
  // Comparing sizes first keeps the index within boutons_. Identical tabs keep their widgets, so a
  // change of unread count alone only updates the badge; any difference in content or order
  // rebuilds the whole list.
  bool memes = onglets.size() == boutons_.size();
  for (size_t i = 0; memes && i < onglets.size(); ++i)
    memes = boutons_[i].first == onglets[i];
  if (!memes) {
    // The vector holds raw pointers, so the buttons are deleted before it is cleared. Deletion
    // also takes them out of the layout, which makes position 0 the top again.
    for (auto& [o, b] : boutons_)
      delete b;
    boutons_.clear();
    int position = 0;
    for (Onglet o : onglets) {
      auto* e = new Entree(iconeOnglet(o, true), libelleLateral(o), contenuListe_);
      e->setObjectName(QStringLiteral("entree_%1").arg(libelleBas(o)));
      connect(e, &QAbstractButton::clicked, this, [this, o] { static_cast<void>(aller(o)); });
      liste_->insertWidget(position++, e);
      boutons_.emplace_back(o, e);
    }
  }
  // Zero unread gives an empty string, which hides the badge. The cast holds because boutons_ is
  // filled only above, with Entree objects.
  for (auto& [o, b] : boutons_)
    if (o == Onglet::alertes)
      static_cast<Entree*>(b)->definirBadge(session_->nonLues() > 0 ? QString::number(session_->nonLues()) : QString());
  majSelection();
}

void BarreLaterale::majSelection()
{
  // When the current tab has no entry, the first one is checked instead. With entries A, B and C,
  // current tab B checks B, and current tab D checks A.
  bool present = false;
  for (const auto& [o, b] : boutons_)
    present = present || o == navigation().courant();
  for (size_t i = 0; i < boutons_.size(); ++i) {
    const bool choisi = present ? boutons_[i].first == navigation().courant() : i == 0;
    boutons_[i].second->setChecked(choisi);
  }
}

QCoro::Task<void> BarreLaterale::aller(Onglet onglet)
{
  majSelection(); // a checkable entry toggles itself on click: the selection follows the tab only
  Navigateur* n = cleNavigation();
  if (!n)
    co_return;
  // The pages above the tab close first, each agreeing (photos not sent yet are asked about).
  QPointer<BarreLaterale> garde(this);
  // A refusal leaves the tab as it was, with the selection already put back above. The bar may be
  // deleted during this wait, so the guard is tested before members are used again; the tab change
  // itself needs only the copied parameter.
  const bool ferme = co_await n->fermerTout();
  if (!ferme)
    co_return;
  navigation().choisir(onglet);
  if (garde)
    majSelection();
}
