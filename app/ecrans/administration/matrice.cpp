/*
 * Edits which role holds which right, or receives which notification, in a table of tick boxes. A
 * Chargeur fetches the catalogue and the roles; _construire makes the page, and _appliquer fills
 * it on every load, as a grid or role by role depending on the width. A click changes codes_ and
 * the cell at once, then _envoyer sends the role's whole set, with one request per role at a time;
 * after a failure _relire restores what the server holds. The role form creates, renames or
 * deletes a role, after which the whole matrix reloads.
 */
#include "ecrans/administration/matrice.h"

#include "api/tenzal.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/fiche.h"
#include "ecrans/administration/administration.h"
#include "ecrans/administration/administration_reglages.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

QFrame* _trait(QWidget* parent)
{
  auto* t = new QFrame(parent);
  t->setFixedHeight(1);
  t->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::hex(couleurs::bordure)));
  return t;
}

TexteMultiligne* _libelleLigne(const QString& texte, QWidget* parent)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setObjectName(QStringLiteral("libelleCode"));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size: 15px;"));
  return l;
}

// A row of the role-by-role layout: the whole row toggles its cell.
class _LigneRole : public QAbstractButton {
public:
  _LigneRole(const QString& libelle, _Case* cellule, bool verrou, QWidget* parent) : QAbstractButton(parent)
  {
    // The cell is adopted by the row and made transparent to the mouse, so a click on the box
    // lands on the row, whose clicked signal is the one connected in _parRole.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setEnabled(!verrou);
    if (!verrou)
      setCursor(Qt::PointingHandCursor);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 8, 16, 8);
    rangee->setSpacing(12);
    rangee->addWidget(_libelleLigne(libelle, this), 1);
    cellule->setParent(this);
    cellule->setAttribute(Qt::WA_TransparentForMouseEvents);
    rangee->addWidget(cellule, 0, Qt::AlignVCenter);
    setAccessibleName(libelle);
  }
  // The size is delegated to the layout, height for width included, so a label that wraps on a
  // narrow window makes its row taller.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override { return layout()->heightForWidth(largeur); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    // Only an unlocked row is tinted under the mouse. The separator takes the last pixel line of
    // the row itself, so no extra widget is needed between rows.
    p.fillRect(rect(), isEnabled() && underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
  }
};

} // namespace

// --- a cell ---

_Case::_Case(bool coche, bool verrou, const QString& libelle, QWidget* parent)
    : QAbstractButton(parent), coche_(coche), verrou_(verrou), libelle_(libelle)
{
  // Painting and the accessible name follow coche_, not the button's own checked state, which Qt
  // toggles by itself on a click. What is shown therefore changes only through definirCoche.
  setFixedSize(40, 40);
  setCheckable(true);
  setChecked(coche);
  setEnabled(!verrou);
  setCursor(verrou ? Qt::ArrowCursor : Qt::PointingHandCursor);
  _annoncer();
}

void _Case::definirCoche(bool coche)
{
  if (coche == coche_)
    return;
  // coche_ has to change before _annoncer runs, since the announced text is built from it.
  coche_ = coche;
  setChecked(coche);
  _annoncer();
  update();
}

void _Case::_annoncer()
{
  // The state is part of the name, so it must be rebuilt on each change: "Libellé — rôle" becomes
  // "Libellé — rôle : oui" or "Libellé — rôle : non".
  setAccessibleName(libelle_ + QStringLiteral(" : ") +
                    (coche_ ? QStringLiteral("oui") : QStringLiteral("non")));
}

void _Case::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (verrou_)
    p.setOpacity(0.55);
  const QRect carre(0, 0, 40, 40);
  if (coche_) {
    p.fillRect(carre, QColor::fromRgba(couleurs::primaire));
    // Rendered once, at the first ticked paint, then shared by all cells. It is 22 pixels wide in
    // a cell of 40, hence the offset of 9 on each side.
    static const QPixmap coche = pixmapIcone(Icone::Validation, Qt::white, 22, 2.0);
    p.drawPixmap(QRect(9, 9, 22, 22), coche);
  } else {
    p.fillRect(carre, Qt::white);
    p.setPen(QPen(QColor::fromRgba(couleurs::desactive), 1));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so 39 is
    // passed to outline 40.
    p.drawRect(carre.adjusted(0, 0, -1, -1));
  }
  if (hasFocus()) {
    // Opacity is restored so that the focus frame is not dimmed. With edges at 1 and 39, the
    // two-pixel pen covers 0 to 2 and 38 to 40 and stays inside the cell.
    p.setOpacity(1);
    p.setPen(QPen(QColor::fromRgba(couleurs::texte), 2));
    p.drawRect(carre.adjusted(1, 1, -1, -1));
  }
}

// --- the matrix ---

_Matrice::_Matrice(bool droits, QWidget* parent) : QWidget(parent), droits_(droits)
{
  setObjectName(droits ? QStringLiteral("matriceDroits") : QStringLiteral("matriceNotifications"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // Both calls are made before the first co_await, so the two requests can overlap instead of
  // running one after the other. The data is returned only when both have succeeded.
  const Chargeur<_DonneesMatrice>::Operation charger = []() -> QCoro::Task<_DonneesMatrice> {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    auto catalogue = tenzal->catalogue();
    auto roles = tenzal->roles();
    _DonneesMatrice d;
    d.catalogue = co_await catalogue;
    d.roles = co_await roles;
    co_return d;
  };
  // The first callback builds the page. The second refills the existing one, so the scroll area
  // and the reminder settings below the matrix are not rebuilt.
  chargeur_ = new Chargeur<_DonneesMatrice>(
      charger,
      [this](QWidget* parent, const _DonneesMatrice& d, std::function<void()>) {
        return _construire(parent, d);
      },
      this,
      [this](QWidget*, const _DonneesMatrice& d) {
        _appliquer(d);
        return true;
      });
  colonne->addWidget(chargeur_);
}

bool _Matrice::enCours(qint64 role, const QString& code) const
{
  // A cell is pending from its click until the request carrying it has ended, including while it
  // waits in suivantes for its turn.
  return enCours_.contains(_cle(role, code));
}

const QList<EntreeCatalogue>& _Matrice::_lignes() const
{
  // The reference points into donnees_, so it must not be kept across a call to _appliquer, which
  // replaces that data.
  return droits_ ? donnees_.catalogue.droits : donnees_.catalogue.evenements;
}

const RoleAdmin* _Matrice::_trouver(qint64 role) const
{
  // The pointer is into donnees_.roles and lasts until the next _appliquer; null means the role is
  // not in the loaded list.
  for (const RoleAdmin& r : donnees_.roles)
    if (r.id == role)
      return &r;
  return nullptr;
}

QWidget* _Matrice::_construire(QWidget* parent, const _DonneesMatrice& d)
{
  auto* defilement = new QScrollArea(parent);
  defilement->setObjectName(QStringLiteral("defilementMatrice"));
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent: the scroll area takes ownership in setWidget below.
  auto* contenu = new QWidget;
  contenu->setObjectName(QStringLiteral("contenuDefilant"));
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 32);
  colonne->setSpacing(0);

  boite_ = new QFrame(contenu);
  boite_->setObjectName(QStringLiteral("boiteMatrice"));
  boite_->setAttribute(Qt::WA_StyledBackground, true);
  dansBoite_ = new QVBoxLayout(boite_);
  dansBoite_->setSpacing(0);
  auto* entete = new QWidget(boite_);
  auto* enteteColonne = new QVBoxLayout(entete);
  enteteColonne->setContentsMargins(16, 14, 16, 12);
  enteteColonne->setSpacing(4);
  auto* titre = new QLabel(droits_ ? QStringLiteral("qui peut faire quoi")
                                   : QStringLiteral("qui reçoit quelle notification"),
                           entete);
  titre->setObjectName(QStringLiteral("titreMatrice"));
  styleTitreSection(titre);
  enteteColonne->addWidget(titre);
  auto* explication = new TexteMultiligne(
      droits_ ? QStringLiteral(
                    "Cochez une case pour donner ou retirer un droit. La direction garde toujours tous les "
                    "droits.")
              : QStringLiteral(
                    "Notification instantanée sur téléphone et ordinateur. Seules les personnes concernées "
                    "par le travail la reçoivent (le poseur affecté, l’infographiste du travail…)."),
      entete);
  explication->setWordWrap(true);
  explication->setStyleSheet(QStringLiteral("font-size: 14px;"));
  enteteColonne->addWidget(explication);
  dansBoite_->addWidget(entete);
  dansBoite_->addWidget(_trait(boite_));
  colonne->addWidget(boite_);

  colonne->addSpacing(12);
  boutons_ = new QWidget(contenu);
  boutons_->setObjectName(QStringLiteral("boutonsRoles"));
  // The layout attaches itself to boutons_ and is not kept in a variable; _construireBoutons
  // reaches it through boutons_->layout().
  new DispositionFlux(boutons_, 8, 8);
  colonne->addWidget(boutons_);
  if (!droits_) {
    colonne->addSpacing(20);
    rappels_ = new ReglagesRappels(contenu);
    colonne->addWidget(rappels_);
  }
  colonne->addStretch(1);
  defilement->setWidget(contenu);
  // F5 reloads the matrix, as pulling the list down does on a touch screen.
  definirRechargement(defilement, [this] { static_cast<void>(chargeur_->recharger()); });
  // Must come after boite_ and boutons_ are created, because the two methods that fill them return
  // at once when they are null.
  _appliquer(d);
  return defilement;
}

void _Matrice::_appliquer(const _DonneesMatrice& d)
{
  // donnees_ comes first because the builders read it, and the box precedes the buttons because it
  // sets grille_, on which their margins depend. From here codes_ is the current state: clicks
  // change it, while the lists inside donnees_.roles stay as loaded. Requests in flight are not
  // tracked here; each clears its own pending entries when it returns.
  donnees_ = d;
  codes_.clear();
  for (const RoleAdmin& r : donnees_.roles)
    codes_.insert(r.id, droits_ ? r.listeDroits : r.listeNotifications);
  _construireBoite();
  _construireBoutons();
}

void _Matrice::_construireBoite()
{
  if (!boite_)
    return;
  // The same width test stands in resizeEvent; the two must stay identical, or a resize would
  // rebuild without changing layout.
  grille_ = width() >= largeurGrille(static_cast<int>(donnees_.roles.size()));
  // The old cells are about to be deleted, so their pointers must go. The role-by-role layout
  // registers only one role, and leftover keys of the others would dangle.
  cases_.clear();
  if (contenuBoite_) {
    dansBoite_->removeWidget(contenuBoite_);
    // deleteLater acts only when control returns to the event loop, so the old content is hidden
    // now to keep it from showing with the new one.
    contenuBoite_->hide();
    contenuBoite_->deleteLater();
  }
  if (donnees_.roles.isEmpty()) {
    auto* vide = new Vide(QStringLiteral("Aucun rôle pour le moment : créez-en un avec « Nouveau rôle »."),
                          Icone::Bouclier, boite_);
    vide->setObjectName(QStringLiteral("aucunRole"));
    contenuBoite_ = vide;
  } else {
    contenuBoite_ = grille_ ? _grille(boite_) : _parRole(boite_);
  }
  dansBoite_->addWidget(contenuBoite_);
  const int marge = grille_ ? 24 : 0;
  boite_->setContentsMargins(0, 0, 0, 0);
  boite_->setStyleSheet(
      grille_ ? QStringLiteral("QFrame#boiteMatrice { background: white; border: 1px solid %1; }")
                    .arg(theme::hex(couleurs::bordure))
              : QStringLiteral("QFrame#boiteMatrice { background: white; border: none; }"));
  // One pixel of margin in the grid layout keeps the content off the border drawn by the style
  // sheet.
  dansBoite_->setContentsMargins(grille_ ? 1 : 0, grille_ ? 1 : 0, grille_ ? 1 : 0, grille_ ? 1 : 0);
  if (QWidget* contenu = boite_->parentWidget())
    if (auto* colonne = qobject_cast<QVBoxLayout*>(contenu->layout())) {
      // These margins belong to the page around the box: the grid is inset by 24 at the sides and
      // 16 at the top, while the narrow layout runs edge to edge.
      colonne->setContentsMargins(marge, grille_ ? 16 : 0, marge, 32);
    }
}

QWidget* _Matrice::_grille(QWidget* parent)
{
  auto* grille = new QWidget(parent);
  grille->setObjectName(QStringLiteral("grilleMatrice"));
  auto* g = new QGridLayout(grille);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  // One label column plus one per role, and the separators span them all: 4 roles give 5 columns.
  // The label column takes the spare width.
  const int colonnes = static_cast<int>(donnees_.roles.size()) + 1;
  g->setColumnStretch(0, 1);
  auto* action = new QLabel(droits_ ? QStringLiteral("action") : QStringLiteral("événement"), grille);
  QFont f = action->font();
  f.setPixelSize(13);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
  action->setFont(f);
  action->setStyleSheet(
      QStringLiteral("color: %1; padding: 10px 16px;").arg(theme::hex(couleurs::texteSecondaire)));
  g->addWidget(action, 0, 0);
  for (int i = 0; i < donnees_.roles.size(); ++i) {
    const RoleAdmin& r = donnees_.roles[i];
    auto* nom = new QLabel(r.nom.toLower(), grille);
    nom->setObjectName(QStringLiteral("colonneRole"));
    nom->setTextFormat(Qt::PlainText);
    nom->setAlignment(Qt::AlignCenter);
    nom->setWordWrap(true);
    nom->setFixedWidth(96);
    nom->setStyleSheet(QStringLiteral("font-size: 13px; color: %1; padding: 10px 4px;")
                           .arg(theme::hex(couleurs::texteSecondaire)));
    g->setColumnMinimumWidth(i + 1, 96);
    g->addWidget(nom, 0, i + 1);
  }
  g->addWidget(_trait(grille), 1, 0, 1, colonnes);
  // Row 0 holds the headings and row 1 a line; each entry then uses two rows, its cells and a
  // line. The third entry thus sits in row 6 with its line in row 7.
  int ligne = 2;
  for (const EntreeCatalogue& e : _lignes()) {
    auto* libelle = _libelleLigne(e.libelle, grille);
    libelle->setContentsMargins(16, 8, 8, 8);
    g->addWidget(libelle, ligne, 0);
    for (int i = 0; i < donnees_.roles.size(); ++i) {
      const RoleAdmin& r = donnees_.roles[i];
      const bool verrou = _verrou(r);
      // A locked role is shown ticked everywhere, whatever codes_ holds for it.
      auto* cellule = new _Case(verrou || codes_.value(r.id).contains(e.code), verrou,
                                e.libelle + QStringLiteral(" — ") + r.nom, grille);
      cellule->setObjectName(QStringLiteral("case_%1_%2").arg(r.id).arg(e.code));
      // Copied for the lambda, since r and e refer to data that a reload replaces while the cell
      // may still exist.
      const qint64 id = r.id;
      const QString code = e.code;
      connect(cellule, &QAbstractButton::clicked, this, [this, id, code] { _basculer(id, code); });
      g->addWidget(cellule, ligne, i + 1, Qt::AlignCenter);
      cases_.insert(_cle(r.id, e.code), cellule);
    }
    g->addWidget(_trait(grille), ligne + 1, 0, 1, colonnes);
    ligne += 2;
  }
  return grille;
}

QWidget* _Matrice::_parRole(QWidget* parent)
{
  auto* vue = new QWidget(parent);
  vue->setObjectName(QStringLiteral("parRole"));
  auto* colonne = new QVBoxLayout(vue);
  colonne->setContentsMargins(0, 12, 0, 0);
  colonne->setSpacing(0);
  // front() needs at least one role, which _construireBoite has checked. The first role is also
  // the fallback when none was chosen yet or the chosen one no longer exists.
  const RoleAdmin* montre = &donnees_.roles.front();
  for (const RoleAdmin& r : donnees_.roles)
    if (roleChoisi_ && r.id == *roleChoisi_) {
      montre = &r;
      break;
    }
  std::vector<std::pair<qint64, QString>> options;
  for (const RoleAdmin& r : donnees_.roles)
    options.emplace_back(r.id, r.nom.toLower());
  auto* choix = new BoutonsChoix<qint64>(
      options, {montre->id},
      [this](const qint64& id) {
        roleChoisi_ = id;
        // Rebuilt after the tap has returned: the chip belongs to the layout being replaced.
        QMetaObject::invokeMethod(
            this, [this] { _construireBoite(); }, Qt::QueuedConnection);
      },
      true, vue);
  choix->setObjectName(QStringLiteral("choixRole"));
  choix->setContentsMargins(16, 0, 16, 12);
  colonne->addWidget(choix);
  const bool verrou = _verrou(*montre);
  if (verrou) {
    auto* ligne = new QLabel(QStringLiteral("La direction a toujours tous les droits."), vue);
    ligne->setObjectName(QStringLiteral("directionTousDroits"));
    ligne->setStyleSheet(QStringLiteral("font-size: 14px; color: %1; padding: 0px 16px 10px 16px;")
                             .arg(theme::hex(couleurs::texteSecondaire)));
    colonne->addWidget(ligne);
  }
  colonne->addWidget(_trait(vue));
  const qint64 id = montre->id;
  for (const EntreeCatalogue& e : _lignes()) {
    // Built without a parent, as _LigneRole adopts it. Only the shown role's cells enter cases_,
    // so _majCases finds nothing to update for the others.
    auto* cellule = new _Case(verrou || codes_.value(id).contains(e.code), verrou,
                              e.libelle + QStringLiteral(" — ") + montre->nom, nullptr);
    cellule->setObjectName(QStringLiteral("case_%1_%2").arg(id).arg(e.code));
    auto* ligne = new _LigneRole(e.libelle, cellule, verrou, vue);
    ligne->setObjectName(QStringLiteral("ligne_%1_%2").arg(id).arg(e.code));
    const QString code = e.code;
    connect(ligne, &QAbstractButton::clicked, this, [this, id, code] { _basculer(id, code); });
    colonne->addWidget(ligne);
    cases_.insert(_cle(id, e.code), cellule);
  }
  return vue;
}

void _Matrice::_construireBoutons()
{
  if (!boutons_)
    return;
  for (QWidget* w : boutons_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    boutons_->layout()->removeWidget(w);
    w->deleteLater();
  }
  boutons_->setContentsMargins(grille_ ? 0 : 16, 0, grille_ ? 0 : 16, 0);
  for (const RoleAdmin& r : donnees_.roles) {
    // A role holding all rights gets no button, so the form that renames or deletes cannot be
    // opened for it here.
    if (r.tous_les_droits)
      continue;
    auto* bouton = new QPushButton(QStringLiteral("Rôle ") + r.nom.toLower(), boutons_);
    bouton->setObjectName(QStringLiteral("role_%1").arg(r.id));
    bouton->setMinimumHeight(40);
    bouton->setCursor(Qt::PointingHandCursor);
    // Copied so that the form receives the role as it was when the button was made, even if
    // donnees_ has been replaced since.
    const RoleAdmin role = r;
    connect(bouton, &QPushButton::clicked, this, [this, role] { _role(role); });
    boutons_->layout()->addWidget(bouton);
  }
  auto* nouveau = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                                  QStringLiteral("Nouveau rôle"), boutons_);
  nouveau->setObjectName(QStringLiteral("nouveauRole"));
  nouveau->setMinimumHeight(40);
  nouveau->setCursor(Qt::PointingHandCursor);
  connect(nouveau, &QPushButton::clicked, this, [this] { _role(std::nullopt); });
  boutons_->layout()->addWidget(nouveau);
}

void _Matrice::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // Resizes can arrive before the first load has built the page.
  if (!boite_)
    return;
  const bool grille = width() >= largeurGrille(static_cast<int>(donnees_.roles.size()));
  // Rebuilding only when the threshold is crossed avoids recreating all the cells at each step of
  // a window drag. The buttons follow because their margins depend on grille_.
  if (grille != grille_) {
    _construireBoite();
    _construireBoutons();
  }
}

void _Matrice::_majCases(qint64 role)
{
  const RoleAdmin* r = _trouver(role);
  if (!r)
    return;
  const bool verrou = _verrou(*r);
  const QStringList& codes = codes_[role];
  // The cells are brought in line with codes_; a cell that is not on screen gives null and is
  // skipped.
  for (const EntreeCatalogue& e : _lignes())
    if (_Case* c = cases_.value(_cle(role, e.code)))
      c->definirCoche(verrou || codes.contains(e.code));
}

void _Matrice::_basculer(qint64 role, const QString& code)
{
  // A click is ignored when the role is unknown or locked, when this cell is still pending, or
  // when the role is being read back after a failure.
  const RoleAdmin* r = _trouver(role);
  if (!r || _verrou(*r))
    return;
  const QString k = _cle(role, code);
  if (enCours_.contains(k))
    return;
  Envoi& envoi = envois_[role];
  if (envoi.relecture)
    return;
  QStringList& codes = codes_[role];
  // removeAll also drops duplicates the server may have sent, so one click is enough to clear a
  // code.
  if (codes.contains(code))
    codes.removeAll(code);
  else
    codes.append(code);
  enCours_.insert(k);
  if (_Case* c = cases_.value(k))
    c->definirCoche(codes.contains(code));
  if (envoi.actif) {
    // One request per role at a time: this one goes with the next, as the role's whole set.
    envoi.suivantes.insert(k);
    return;
  }
  // Both fields are set before the call because _envoyer starts running inside it. Example:
  // ticking A sends {A}; ticking B and C meanwhile puts them in suivantes; when the first request
  // returns, a single second one carries the set with A, B and C.
  envoi.actif = true;
  envoi.envoyees = {k};
  _envoyer(role);
}

QCoro::Task<> _Matrice::_envoyer(qint64 role)
{
  QPointer<_Matrice> garde(this);
  const QString cle = droits_ ? QStringLiteral("droits") : QStringLiteral("notifications");
  for (;;) {
    // The list is read from codes_ on each turn, so it includes the clicks made during the
    // previous request. The body is rebuilt as well, because it is moved into the call.
    json::Ecrit liste = json::Ecrit::liste();
    for (const QString& code : codes_.value(role))
      liste.ajouter(code);
    json::Ecrit corps = json::Ecrit::objet();
    corps.inserer(cle, std::move(liste));
    std::exception_ptr echec;
    try {
      Tenzal* tenzal = services().tenzal;
      if (!tenzal)
        throw ErreurApi(erreurGenerique);
      const std::optional<qint64> id = role;
      co_await tenzal->enregistrerRole(id, std::move(corps));
    } catch (...) {
      echec = std::current_exception();
    }
    if (!garde)
      co_return;
    // Looked up after the wait rather than held across it, as clicks on other roles may insert
    // into envois_ in the meantime.
    Envoi& envoi = envois_[role];
    for (const QString& k : std::as_const(envoi.envoyees))
      enCours_.remove(k);
    envoi.envoyees.clear();
    if (echec) {
      // What the server kept is unknown here: read the role back rather than guess.
      for (const QString& k : std::as_const(envoi.suivantes))
        enCours_.remove(k);
      envoi.suivantes.clear();
      envoi.actif = false;
      envoi.relecture = true;
      afficherErreur(this, echec);
      co_await _relire(role);
      co_return;
    }
    if (envoi.suivantes.isEmpty()) {
      envoi.actif = false;
      co_return;
    }
    // The waiting keys become the ones in flight; the clear puts the moved-from set in a known
    // empty state for the next clicks.
    envoi.envoyees = std::move(envoi.suivantes);
    envoi.suivantes.clear();
  }
}

QCoro::Task<> _Matrice::_relire(qint64 role)
{
  QPointer<_Matrice> garde(this);
  // The optional separates a failed read, which leaves it empty, from a successful read of an
  // empty list. The failure is swallowed here and handled below by the full reload.
  std::optional<QList<RoleAdmin>> roles;
  try {
    Tenzal* tenzal = services().tenzal;
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    roles = co_await tenzal->roles();
  } catch (...) {
  }
  if (!garde)
    co_return;
  // Clicks on this role are accepted again from here, whether or not the read succeeded.
  envois_[role].relecture = false;
  if (!roles) {
    // The roles could not be read: the whole matrix loads again (its failure shows).
    co_await chargeur_->recharger();
    co_return;
  }
  for (const RoleAdmin& r : *roles)
    if (r.id == role) {
      codes_[role] = droits_ ? r.listeDroits : r.listeNotifications;
      break;
    }
  _majCases(role);
}

QCoro::Task<> _Matrice::_role(std::optional<RoleAdmin> role)
{
  QPointer<_Matrice> garde(this);
  const std::function<QWidget*(QWidget*)> constructeur = [role](QWidget* couche) {
    return new _FormulaireRole(role, couche);
  };
  const std::optional<bool> change = co_await afficherFormulaire<bool>(this, constructeur);
  // Closing the form without a result, or with false, changes nothing. After true everything
  // reloads, since a created, renamed or deleted role alters the columns, the choices and the
  // buttons.
  if (!garde || !change || !*change)
    co_return;
  co_await chargeur_->recharger();
}

// --- the role form ---

_FormulaireRole::_FormulaireRole(std::optional<RoleAdmin> role, QWidget* parent)
    : Formulaire(role ? QStringLiteral("rôle") : QStringLiteral("nouveau rôle"),
                 OptionsFormulaire{
                     role ? Format::pluriel(role->nb_utilisateurs, QStringLiteral("personne"))
                          : QStringLiteral("Ses droits et ses notifications se cochent ensuite dans les "
                                           "tableaux."),
                     true, role ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le rôle")},
                 parent),
      role_(std::move(role))
{
  // The base class has read role for its title and options before role_ took it over by move; from
  // here on only role_ may be read.
  setObjectName(QStringLiteral("formulaireRole"));
  nom_ = new ChampTexte(decorationChamp(QStringLiteral("Nom du rôle"), {.obligatoire = true}), this);
  nom_->setObjectName(QStringLiteral("nomRole"));
  mettreMajuscules(nom_, Majuscules::phrases);
  ajouterChamp(nom_);
  description_ = new ChampTexte(decorationChamp(QStringLiteral("Description")), this);
  description_->setObjectName(QStringLiteral("descriptionRole"));
  ajouterChamp(description_);
  if (role_) {
    nom_->definirTexte(role_->nom);
    description_->definirTexte(role_->description);
    // Deletion is offered only for a role that nobody holds; otherwise the button is not created,
    // which is why _occuper tests the pointer.
    if (role_->nb_utilisateurs == 0) {
      supprimer_ = new QPushButton(QStringLiteral("Supprimer ce rôle"), this);
      supprimer_->setObjectName(QStringLiteral("supprimerRole"));
      connect(supprimer_, &QPushButton::clicked, this, [this] { _supprimer(); });
      ajouterAction(supprimer_);
    }
  } else {
    // The focus is requested on the next turn of the event loop, after the constructor has
    // finished. The field is the timer's context object, so nothing runs if it is destroyed first.
    QTimer::singleShot(0, nom_->ligne(), [l = nom_->ligne()] { l->setFocus(Qt::OtherFocusReason); });
  }
  connect(this, &Formulaire::soumettre, this, [this] { _enregistrer(); });
}

void _FormulaireRole::_occuper(bool occupe)
{
  definirOccupe(occupe);
  if (supprimer_)
    supprimer_->setEnabled(!occupe);
}

QCoro::Task<> _FormulaireRole::_enregistrer()
{
  // Stops a second submission while a request is running.
  if (occupe())
    co_return;
  const QString nom = nom_->texte().trimmed();
  if (nom.isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez le nom du rôle."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("nom"), nom);
  corps.inserer(QStringLiteral("description"), description_->texte().trimmed());
  // The code is derived from the name at creation only; renaming a role sends no code.
  if (!role_)
    corps.inserer(QStringLiteral("code"), codeRole(nom));
  // corps is captured by reference, which holds because this coroutine's frame outlives the
  // awaited call. It is moved out, so the request can run only once. The lambda is kept in a local
  // for the same reason: its captures must outlive its own coroutine.
  const std::function<QCoro::Task<>(Tenzal&)> requete = [this, &corps](Tenzal& tenzal) -> QCoro::Task<> {
    const std::optional<qint64> id = role_ ? std::optional<qint64>(role_->id) : std::nullopt;
    co_await tenzal.enregistrerRole(id, std::move(corps));
  };
  if (!co_await _executer(this, &_FormulaireRole::_occuper, requete))
    co_return;
  afficherMessage(this,
                  role_ ? QStringLiteral("Rôle enregistré.")
                        : QStringLiteral("Rôle « ") + nom + QStringLiteral(" » créé : cochez ses droits."));
  // The value true is the result _role awaits before it reloads the matrix.
  fermerFormulaire(this, true);
}

QCoro::Task<> _FormulaireRole::_supprimer()
{
  // The user count is tested again here, so the rule does not rest on the button's absence alone.
  if (occupe() || !role_ || role_->nb_utilisateurs != 0)
    co_return;
  const std::function<QCoro::Task<>(Tenzal&)> requete = [this](Tenzal& tenzal) -> QCoro::Task<> {
    const qint64 id = role_->id;
    co_await tenzal.supprimerRole(id);
  };
  if (!co_await _executer(this, &_FormulaireRole::_occuper, requete))
    co_return;
  afficherMessage(this, QStringLiteral("Rôle « ") + role_->nom + QStringLiteral(" » supprimé."));
  fermerFormulaire(this, true);
}

} // namespace admin
