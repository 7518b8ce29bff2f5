/*
 * Builds the administration screen: a header with one chip per view, and below it the body of the
 * chosen view. A click on a chip goes through choisir(), which builds the new body, swaps it into
 * the layout and discards the old one, so one view exists at a time and keeps nothing between
 * visits. The second half, in the admin namespace, holds pieces for the forms and lists:
 * identifiers derived from names, a confirmation, a guarded request runner, a centred scrolling
 * list and an initials badge.
 */
#include "ecrans/administration/administration.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "ecrans/administration/administration_reglages.h"
#include "ecrans/administration/appareils.h"
#include "ecrans/administration/matrice.h"
#include "ecrans/administration/utilisateurs.h"
#include "plateforme/dialogues.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/couches.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order matters: chips are created in this order, and puce() finds one by using the enum's
// numeric value as index. A new view must take the same position here as in the enum.
constexpr VueAdmin _vues[] = {VueAdmin::utilisateurs, VueAdmin::droits,    VueAdmin::notifications,
                              VueAdmin::couts,        VueAdmin::appareils, VueAdmin::entreprise};

// Plain names for the chips' object names, such as vueAdmin_droits. They are kept apart from the
// displayed labels, which have accents and spaces and may be reworded.
QString _nomVue(VueAdmin vue)
{
  switch (vue) {
  case VueAdmin::utilisateurs:
    return QStringLiteral("utilisateurs");
  case VueAdmin::droits:
    return QStringLiteral("droits");
  case VueAdmin::notifications:
    return QStringLiteral("notifications");
  case VueAdmin::couts:
    return QStringLiteral("couts");
  case VueAdmin::appareils:
    return QStringLiteral("appareils");
  case VueAdmin::entreprise:
    return QStringLiteral("entreprise");
  }
  return {};
}

// Each run of characters outside a–z and 0–9 replaced by one `separateur`.
QString _plier(const QString& texte, QChar separateur)
{
  // Lowercase comes before the accents because the replacement table holds lowercase letters
  // alone. With a dot as separator, " Jean-Éric " gives "jean.eric".
  const QString t = sansAccents(texte.trimmed().toLower());
  QString r;
  r.reserve(t.size());
  // True while inside a run of other characters, so that a run yields a single separator. A run at
  // either end yields one too: "(Chef)" gives "-chef-" with a hyphen.
  bool dansSeparation = false;
  for (const QChar c : t) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      r += c;
      dansSeparation = false;
    } else if (!dansSeparation) {
      r += separateur;
      dansSeparation = true;
    }
  }
  return r;
}

} // namespace

QString libelleVueAdmin(VueAdmin vue)
{
  switch (vue) {
  case VueAdmin::utilisateurs:
    return QStringLiteral("utilisateurs");
  case VueAdmin::droits:
    return QStringLiteral("droits par étape");
  case VueAdmin::notifications:
    return QStringLiteral("notifications");
  case VueAdmin::couts:
    return QStringLiteral("coûts");
  case VueAdmin::appareils:
    return QStringLiteral("appareils connectés");
  case VueAdmin::entreprise:
    return QStringLiteral("entreprise");
  }
  return {};
}

// Replaces the single-character lowercase letters of the table and copies the rest, so "É" stays
// as it is unless the caller lowercases first. The result can be longer than the input: "œ"
// becomes "oe".
QString sansAccents(const QString& texte)
{
  static const std::pair<char16_t, const char16_t*> table[] = {
      {u'à', u"a"}, {u'â', u"a"}, {u'ä', u"a"}, {u'á', u"a"}, {u'ç', u"c"}, {u'é', u"e"}, {u'è', u"e"},
      {u'ê', u"e"}, {u'ë', u"e"}, {u'î', u"i"}, {u'ï', u"i"}, {u'í', u"i"}, {u'ô', u"o"}, {u'ö', u"o"},
      {u'ó', u"o"}, {u'ù', u"u"}, {u'û', u"u"}, {u'ü', u"u"}, {u'ú', u"u"}, {u'ÿ', u"y"}, {u'œ', u"oe"}};
  QString r;
  r.reserve(texte.size());
  for (const QChar c : texte) {
    const char16_t* remplacement = nullptr;
    for (const auto& [lettre, simple] : table)
      if (c.unicode() == lettre) {
        remplacement = simple;
        break;
      }
    if (remplacement)
      r += QString::fromUtf16(remplacement);
    else
      r += c;
  }
  return r;
}

// --- the screen ---

EcranAdministration::EcranAdministration(bool integre, VueAdmin vue, QWidget* parent)
    : QWidget(parent), integre_(integre), vue_(vue)
{
  setObjectName(QStringLiteral("EcranAdministration"));
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(0);
  entete_ = new EnTeteBleu(QStringLiteral("administration"), this);
  // The view shown reloads, as F5 does.
  auto* actualiser = boutonActualiser(entete_);
  // The body is looked up at the click, not captured, because choisir() replaces it.
  connect(actualiser, &QToolButton::clicked, this, [this] {
    if (corps_)
      rechargerEcran(corps_);
  });
  entete_->ajouterAction(actualiser);
  // Embedded in another screen, there is no page of its own to leave, hence no close button.
  if (!integre_) {
    auto* fermer = boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"),
                                QStringLiteral("fermerAdministration"), entete_);
    connect(fermer, &QToolButton::clicked, this, [this] {
      // Goes back only when the enclosing route is a page; in any other kind of route the click
      // does nothing.
      if (Route* route = routeDe(this); route && route->sorte() == Route::Sorte::Page)
        route->retour();
    });
    entete_->ajouterAction(fermer);
  }
  auto* avertissement = new TexteMultiligne(
      QStringLiteral("Réservé à la direction. Les changements s’appliquent immédiatement à toute l’équipe."),
      entete_);
  avertissement->setObjectName(QStringLiteral("avertissementAdministration"));
  // Kept for resizeEvent(), which sets its height again for each new width.
  avertissement_ = avertissement;
  avertissement->setWordWrap(true);
  avertissement->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::teinte)));
  entete_->ajouterLigne(avertissement);

  auto* defilement = new QScrollArea(entete_);
  defilement->setObjectName(QStringLiteral("pucesAdministration"));
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  defilement->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* rangee = new QWidget;
  rangee->setObjectName(QStringLiteral("contenuDefilant"));
  auto* puces = new QHBoxLayout(rangee);
  puces->setContentsMargins(0, 0, 0, 0);
  puces->setSpacing(8);
  for (const VueAdmin v : _vues) {
    auto* puce = new OngletEnTete(libelleVueAdmin(v), v == vue_, rangee);
    puce->setObjectName(QStringLiteral("vueAdmin_") + _nomVue(v));
    // The view is captured by value: the loop variable is gone by the time of the click.
    connect(puce, &OngletEnTete::touche, this, [this, v] { choisir(v); });
    puces->addWidget(puce);
    puces_.push_back(puce);
  }
  puces->addStretch(1);
  defilement->setWidget(rangee);
  // Measured once the chips are in the row; earlier, the size hint would not count them.
  defilement->setFixedHeight(rangee->sizeHint().height() + 10);
  entete_->ajouterLigne(defilement);
  colonne_->addWidget(entete_);
  // The first body is built directly, since the chips were created with the right one already
  // active. The stretch of 1 gives it all the height the header leaves.
  corps_ = _construireVue(vue_);
  colonne_->addWidget(corps_, 1);
}

void EcranAdministration::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // The header keeps a fixed height: the wrapped warning asks for the lines it needs.
  const int largeur = evenement->size().width() - 32;
  // A widget 400 pixels wide leaves 368 for the text, and the label is fixed at the height its
  // lines need there. A width of zero or less is skipped, as no sensible height follows from it.
  if (avertissement_ && largeur > 0)
    avertissement_->setFixedHeight(avertissement_->heightForWidth(largeur));
}

// Does no range check: the argument must be one of the views in _vues.
OngletEnTete* EcranAdministration::puce(VueAdmin vue) const
{
  return puces_[static_cast<std::size_t>(vue)];
}

// Choosing the view already shown is not filtered out: its body is rebuilt from scratch, like any
// other.
void EcranAdministration::choisir(VueAdmin vue)
{
  vue_ = vue;
  for (const VueAdmin v : _vues)
    puce(v)->definirActif(v == vue);
  // The new body exists before the old one leaves, so it can take over the same place in the
  // layout.
  QWidget* nouveau = _construireVue(vue);
  if (corps_) {
    delete colonne_->replaceWidget(corps_, nouveau); // the old item is ours to delete
    corps_->hide();
    // Hidden at once but deleted later from the event loop, so that a handler of the old body
    // still running can finish.
    corps_->deleteLater();
  } else {
    colonne_->addWidget(nouveau, 1);
  }
  corps_ = nouveau;
  // A child created under a parent already on screen starts hidden.
  corps_->show();
}

QWidget* EcranAdministration::_construireVue(VueAdmin vue)
{
  switch (vue) {
  case VueAdmin::utilisateurs:
    return new admin::_Utilisateurs(this);
  case VueAdmin::droits:
    // Rights and notifications share one widget; the flag picks which of the two it handles.
    return new admin::_Matrice(true, this);
  case VueAdmin::notifications:
    return new admin::_Matrice(false, this);
  case VueAdmin::couts:
    return vueReglagesCouts(this);
  case VueAdmin::appareils:
    return new admin::_Appareils(this);
  case VueAdmin::entreprise:
    return new ReglagesEntreprise(this);
  }
  // For a value outside the enum: a blank widget, so that callers can use the result without a
  // null check.
  return new QWidget(this);
}

// --- shared pieces ---

namespace admin {

QString proposerIdentifiant(const QString& prenom)
{
  return _plier(prenom, u'.');
}

// "Chef d'équipe (atelier)" folds to "chef-d-equipe-atelier-" and ends as "chef-d-equipe-atelier".
// Removing one hyphen at each end is enough, since a run never yields more. A name without any
// letter or digit gives an empty code, which callers must expect.
QString codeRole(const QString& nom)
{
  QString code = _plier(nom, u'-');
  if (code.startsWith(u'-'))
    code.remove(0, 1);
  if (code.endsWith(u'-'))
    code.chop(1);
  return code;
}

// The texts are taken by value: a coroutine keeps its parameters across suspension, while
// references could outlive the caller's strings.
QCoro::Task<bool> _confirmer(QWidget* contexte, QString titre, QString texte, QString action)
{
  QuestionConfirmation question;
  question.titre = std::move(titre);
  question.texte = std::move(texte);
  question.oui = std::move(action);
  question.non = QStringLiteral("Annuler");
  co_return co_await Dialogues::courant().confirmer(contexte, std::move(question));
}

// False once the widget is destroyed or its layer closed. A widget outside any layer counts as
// shown for as long as it exists.
bool _montre(const QPointer<QWidget>& vue)
{
  if (!vue)
    return false;
  Couche* couche = Couche::de(vue);
  return !couche || !couche->estFermee();
}

// Runs a form's request and answers true only if it succeeded and the form is still shown. The
// form is marked busy first and released on failure, with the error displayed. After a success it
// stays busy: the caller decides what follows.
QCoro::Task<bool> _executer(QWidget* formulaire, std::function<void(bool)> occuper,
                            std::function<QCoro::Task<>(Tenzal&)> requete)
{
  QPointer<QWidget> garde(formulaire);
  occuper(true);
  std::exception_ptr echec;
  try {
    Tenzal* tenzal = services().tenzal;
    // A missing service is thrown like a failed request, so both take the same way out.
    if (!tenzal)
      throw ErreurApi(erreurGenerique);
    co_await requete(*tenzal);
  } catch (...) {
    // Stored rather than handled here, because the form may have gone during the request and that
    // must be checked first.
    echec = std::current_exception();
  }
  // With the form gone, neither occuper nor the error display is called, as they could touch
  // destroyed widgets; a failure is then dropped silently.
  if (!_montre(garde))
    co_return false;
  if (echec) {
    occuper(false);
    afficherErreur(formulaire, echec);
    co_return false;
  }
  co_return true;
}

// Frames a header and its rows in one white box inside a scroll area. The widgets passed in are
// given new parents here, so the list owns them from then on and the caller must not delete them.
_Liste::_Liste(QWidget* entete, const std::vector<QWidget*>& lignes, std::function<void()> rafraichir,
               QWidget* parent)
    : QScrollArea(parent), rafraichir_(std::move(rafraichir))
{
  setObjectName(QStringLiteral("listeAdmin"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  contenu->setObjectName(QStringLiteral("contenuDefilant"));
  colonne_ = new QVBoxLayout(contenu);
  colonne_->setContentsMargins(16, 16, 16, 32);
  colonne_->setSpacing(0);
  auto* boite = new QFrame(contenu);
  boite->setObjectName(QStringLiteral("boiteListe"));
  boite->setAttribute(Qt::WA_StyledBackground, true);
  boite->setStyleSheet(QStringLiteral("QFrame#boiteListe { background: white; border: 1px solid %1; }")
                           .arg(theme::hex(couleurs::bordure)));
  auto* dedans = new QVBoxLayout(boite);
  dedans->setContentsMargins(1, 1, 1, 1);
  dedans->setSpacing(0);
  auto trait = [boite] {
    auto* t = new QFrame(boite);
    t->setFixedHeight(1);
    t->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::hex(couleurs::bordure)));
    return t;
  };
  auto* bandeau = new QWidget(boite);
  bandeau->setObjectName(QStringLiteral("enteteListe"));
  auto* bandeauLigne = new QVBoxLayout(bandeau);
  bandeauLigne->setContentsMargins(16, 12, 16, 12);
  entete->setParent(bandeau);
  bandeauLigne->addWidget(entete);
  dedans->addWidget(bandeau);
  dedans->addWidget(trait());
  // One line goes under the header and one between rows, none after the last: three rows make
  // three lines.
  bool premiere = true;
  for (QWidget* ligne : lignes) {
    if (!premiere)
      dedans->addWidget(trait());
    premiere = false;
    ligne->setParent(boite);
    dedans->addWidget(ligne);
  }
  colonne_->addWidget(boite);
  // Takes up the spare height, so a short list stays at the top at its natural size.
  colonne_->addStretch(1);
  setWidget(contenu);
  // The bar shows only while there is something to scroll (rows that wrap may leave it on otherwise).
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
    setVerticalScrollBarPolicy(maximum > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  });
  definirRechargement(this, [this] { _Liste::rafraichir(); });
}

// Keeps the box at most 1000 pixels wide and centred: 1400 gives margins of 200. The threshold is
// 1000 plus twice the minimum of 16, so the margin does not jump there: 1032 and 1033 both give
// 16.
int _Liste::margePour(int largeur)
{
  return largeur > 1032 ? (largeur - 1000) / 2 : 16;
}

void _Liste::rafraichir()
{
  if (rafraichir_)
    rafraichir_();
}

void _Liste::resizeEvent(QResizeEvent* evenement)
{
  const int marge = margePour(evenement->size().width());
  // The margins are set only when they differ, which spares a new layout on most steps of a
  // resize. The second test compares with the layout itself, in case marge_ already holds the
  // value but the layout does not.
  if (marge != marge_ || colonne_->contentsMargins().left() != marge) {
    marge_ = marge;
    colonne_->setContentsMargins(marge, 16, marge, 32);
  }
  QScrollArea::resizeEvent(evenement);
}

_Initiales::_Initiales(const QString& initiales, bool inactif, QWidget* parent)
    : QLabel(initiales, parent), inactif_(inactif)
{
  setObjectName(QStringLiteral("initiales"));
  setFixedSize(36, 36);
  setAlignment(Qt::AlignCenter);
  // Initials come from names, so markup characters in them must be displayed and not interpreted.
  setTextFormat(Qt::PlainText);
  setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 13px; font-weight: 500;")
                    .arg(theme::hex(inactif ? couleurs::desactive : couleurs::texte)));
}

} // namespace admin
