/*
 * Builds the dialogs and pages through which stock is read and changed: an article's sheet, the
 * forms for a loss, a count, a put-on-machine, settings and a reception, the inventory of many
 * articles and the journal of movements. The sheet changes nothing itself: it closes with a short
 * code, and afficherArticle opens the form or page that matches it. Each form checks its fields,
 * sends one request through stock::executer and closes with true, which comes back to the caller
 * as the result. Coroutines that touch their widget after a wait hold it in a QPointer, since it
 * may be destroyed meanwhile. JournalStock loads page by page and numbers its loads, so that a
 * late answer is dropped.
 */
#include "ecrans/stock/stock_saisies.h"

#include "api/tenzal.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_communs.h"
#include "ecrans/stock/stock_pieces.h"
#include "outils/droits.h"
#include "outils/format.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "widgets/boutons.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using stock::bouton;
using stock::texte;

// Shows a form that closes with a bool and waits for it. A form closed without a value gives
// false, so callers can't tell a cancelled form from one that answered false; true comes only from
// a form that closed with true.
QCoro::Task<bool> formulaireBool(QWidget* contexte, std::function<QWidget*(QWidget*)> constructeur)
{
  const std::optional<bool> r = co_await afficherFormulaire<bool>(contexte, std::move(constructeur));
  co_return r.value_or(false);
}

// A whole number typed in a field, every white space ignored.
std::optional<qint64> entier(const QString& t)
{
  return Format::lireEntier(t);
}

QString motifPertes()
{
  return QStringLiteral("Motif (rouleau abîmé, plaque cassée…)");
}

} // namespace

namespace stock_saisies {

// The builder captures the article by value, so it does not depend on this coroutine's parameter
// when the form is made.
QCoro::Task<bool> mettreEnMachine(QWidget* contexte, ArticleStock article)
{
  std::function<QWidget*(QWidget*)> c = [article](QWidget* p) { return new stock::_FormulaireMiseEnMachine(article, p); };
  co_return co_await formulaireBool(contexte, std::move(c));
}

} // namespace stock_saisies

// Runs in two steps: the sheet closes with a code, then the form for that code opens on the same
// context. The result is the second form's, so true means that its request succeeded; closing the
// sheet, or an unknown code, gives false. The codes compared here must stay equal to those given
// to action() in _FicheArticle.
QCoro::Task<bool> afficherArticle(QWidget* contexte, ArticleStock article)
{
  // The context may be destroyed while the sheet is open, so it is held weakly and tested before
  // it serves as parent for the next form.
  QPointer<QWidget> garde(contexte);
  std::function<QWidget*(QWidget*)> fiche = [article](QWidget* p) { return new stock::_FicheArticle(article, p); };
  const std::optional<QString> code = co_await afficherFormulaire<QString>(contexte, std::move(fiche));
  if (!garde || !code)
    co_return false;
  if (*code == QLatin1String("machine"))
    co_return co_await stock_saisies::mettreEnMachine(garde, article);
  if (*code == QLatin1String("reception")) {
    // A list of one article makes the reception form show a plain title instead of a drop-down,
    // because the article is already chosen.
    QList<ArticleStock> un{article};
    co_return co_await receptionner(garde, un, article);
  }
  if (*code == QLatin1String("inventaire")) {
    std::function<QWidget*(QWidget*)> c = [article](QWidget* p) { return new stock::_FormulaireInventaire(article, p); };
    co_return co_await formulaireBool(garde, std::move(c));
  }
  if (*code == QLatin1String("perte")) {
    std::function<QWidget*(QWidget*)> c = [article](QWidget* p) { return new stock::_FormulairePerte(article, p); };
    co_return co_await formulaireBool(garde, std::move(c));
  }
  if (*code == QLatin1String("reglages")) {
    std::function<QWidget*(QWidget*)> c = [article](QWidget* p) { return new stock::_FormulaireArticle(article, p); };
    co_return co_await formulaireBool(garde, std::move(c));
  }
  if (*code == QLatin1String("mouvements")) {
    if (Navigateur* n = Navigateur::pour(garde)) {
      auto* page = new PageTenzal([article](QWidget* p) { return new EcranMouvements(article, p); });
      // Waits until the page is left. Nothing is read back from it, hence the false that follows.
      co_await n->pousserEtAttendre(page);
    }
    co_return false;
  }
  co_return false;
}

// Opens the reception form on the given article or, when none is given, on the first of the list.
// An empty list is refused with a message before front() is called, which needs at least one
// element.
QCoro::Task<bool> receptionner(QWidget* contexte, QList<ArticleStock> articles, std::optional<ArticleStock> article)
{
  if (articles.isEmpty()) {
    afficherMessage(contexte, QStringLiteral("Aucun article : ajoutez-en dans « paramétrage des articles »."), true);
    co_return false;
  }
  const ArticleStock premier = article.value_or(articles.front());
  std::function<QWidget*(QWidget*)> c = [articles, premier](QWidget* p) {
    return new stock::_FormulaireReception(articles, premier, p);
  };
  co_return co_await formulaireBool(contexte, std::move(c));
}

namespace stock {

// False when there is no session or no signed-in user, so a screen built in that state hides what
// depends on the right.
bool droitCourant(const QString& code)
{
  const Session* s = services().session;
  return s && s->moi() && s->moi()->peut(code);
}

// --- the sheet ---

_FicheArticle::_FicheArticle(const ArticleStock& a, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ficheArticle"));
  // The rights are read once, while the sheet is built; a change of rights while it is open does
  // not alter its buttons.
  const bool gerer = droitCourant(QStringLiteral("gerer_stock"));
  const bool couts = droitCourant(QStringLiteral("voir_couts"));
  const Session* s = services().session;
  // Put-on-machine is offered only for an article of the "encre" form, and then only to a user for
  // whom peutMettreEnMachine agrees. The flag also decides below which button is the filled one.
  const bool machine =
      a.forme == QLatin1String("encre") && s && s->moi() && peutMettreEnMachine(*s->moi());

  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(20, 20, 20, 16);
  colonne->setSpacing(8);
  auto* titre = texte(a.designation, this, QStringLiteral("font-size: 20px; font-weight: 500;"));
  titre->setObjectName(QStringLiteral("designation"));
  colonne->addWidget(titre);
  QStringList detail{detailArticle(a)};
  // An empty reference is left out, so that the line does not end with a bare "réf.".
  if (!a.reference.isEmpty())
    detail << QStringLiteral("réf. ") + a.reference;
  auto* d = texte(detail.join(QStringLiteral(" · ")), this, styleSecondaire(14));
  d->setObjectName(QStringLiteral("detail"));
  colonne->addWidget(d);
  auto* rangee = new QHBoxLayout;
  rangee->setSpacing(12);
  auto* stock = texte(Format::quantite(a.stock, a.unite), this,
                      QStringLiteral("color: %1; font-size: 34px; font-weight: 300;").arg(theme::hex(couleurs::primaire)));
  stock->setObjectName(QStringLiteral("stock"));
  stock->setWordWrap(false);
  rangee->addWidget(stock);
  rangee->addWidget(etiquetteEtat(a.etat, this), 0, Qt::AlignVCenter);
  rangee->addStretch(1);
  colonne->addLayout(rangee);

  // Adds one label and value row at the end of the column; the order of the calls is therefore the
  // order on screen. It captures by reference, so it must not outlive this constructor.
  auto valeur = [&](const QString& libelle, const QString& v) {
    auto* l = new LigneValeur(libelle, v, false, this);
    l->setObjectName(QStringLiteral("valeur"));
    colonne->addWidget(l);
  };
  if (a.forme == QLatin1String("encre"))
    valeur(QStringLiteral("Machine"), a.machine_nom.value_or(QStringLiteral("non précisée")));
  // This row appears only when the article yields a number of reels; the length written after it
  // is that of one reel.
  if (const std::optional<double> b = a.bobines())
    valeur(QStringLiteral("En bobines"),
           Format::bobines(*b) + QStringLiteral(" de ") + Format::nombre(a.metrage_m) + QStringLiteral(" m"));
  if (a.stock_m2)
    valeur(QStringLiteral("Équivalent"), Format::nombre(a.stock_m2) + QStringLiteral(" m²"));
  valeur(QStringLiteral("Seuil d’alerte"), Format::quantite(a.seuil_alerte, a.unite));
  valeur(QStringLiteral("Sorti (30 jours)"), Format::quantite(a.consommation_30j, a.unite));
  // The autonomy is absent when it can't be computed, and the row then says so instead of showing
  // a number.
  valeur(QStringLiteral("Autonomie"), a.autonomie_jours ? QStringLiteral("environ ") + joursArrondis(*a.autonomie_jours) +
                                                              QStringLiteral(" jours")
                                                        : QStringLiteral("pas de consommation récente"));
  // Purchase cost and stock value appear only with the right to see costs, and the value only when
  // the article has one.
  if (couts) {
    valeur(QStringLiteral("Coût d’achat"), coutArticle(a));
    if (a.valeur_stock)
      valeur(QStringLiteral("Valeur du stock"), Format::montant(a.valeur_stock));
  }

  colonne->addSpacing(8);
  // Ties a button to a code: a click closes the sheet with that code. The code is captured by
  // value because the click comes long after the constructor has returned.
  auto action = [this](QPushButton* b, const QString& code) {
    connect(b, &QPushButton::clicked, this, [this, code] { fermerFormulaire(this, code); });
  };
  if (machine) {
    auto* b = bouton(QStringLiteral("Mise en machine"), QStringLiteral("machine"), Role::plein, this);
    b->setIcon(qicone(Icone::MiseAJour, Qt::white, 20));
    action(b, QStringLiteral("machine"));
    colonne->addWidget(b);
  }
  if (gerer) {
    // Only one button of the sheet is filled. Reception takes that role when put-on-machine is
    // absent, and steps back to the default look when it is there; the icon colour follows, white
    // on a filled button and the primary colour otherwise.
    auto* r = bouton(QStringLiteral("Réception fournisseur"), QStringLiteral("reception"),
                     machine ? std::nullopt : std::optional<Role>(Role::plein), this);
    r->setIcon(qicone(Icone::Plus, machine ? QColor::fromRgba(couleurs::primaire) : QColor(Qt::white), 20));
    action(r, QStringLiteral("reception"));
    colonne->addWidget(r);
    auto* deux = new QHBoxLayout;
    deux->setSpacing(8);
    auto* inv = bouton(QStringLiteral("Inventaire"), QStringLiteral("inventaire"), {}, this);
    action(inv, QStringLiteral("inventaire"));
    auto* perte = bouton(QStringLiteral("Gâche ou perte"), QStringLiteral("perte"), {}, this);
    action(perte, QStringLiteral("perte"));
    deux->addWidget(inv, 1);
    deux->addWidget(perte, 1);
    colonne->addLayout(deux);
    // The label mentions the price only with the right to see costs, in step with the settings
    // form, which then has a cost field.
    auto* reglages = bouton(couts ? QStringLiteral("Prix, seuil, référence et fournisseur")
                                  : QStringLiteral("Seuil, référence et fournisseur"),
                            QStringLiteral("reglages"), {}, this);
    action(reglages, QStringLiteral("reglages"));
    colonne->addWidget(reglages);
  }
  auto* historique = bouton(QStringLiteral("Historique des mouvements"), QStringLiteral("mouvements"), {}, this);
  historique->setIcon(qicone(Icone::Horloge, QColor::fromRgba(couleurs::primaire), 20));
  action(historique, QStringLiteral("mouvements"));
  colonne->addWidget(historique);
  auto* fermer = bouton(QStringLiteral("Fermer"), QStringLiteral("fermerFiche"), Role::texte, this);
  // Closing without a value leaves afficherArticle without a code, so no form follows.
  connect(fermer, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
  colonne->addWidget(fermer);
}

// Collects the texts of the buttons found under the sheet, so it reflects the rights applied at
// construction. The close button is part of the list.
QStringList _FicheArticle::actions() const
{
  QStringList r;
  for (QPushButton* b : findChildren<QPushButton*>())
    r << b->text();
  return r;
}

// --- supplier chooser ---

_ChoixFournisseur::_ChoixFournisseur(std::optional<qint64> id, Changement changement, QWidget* parent)
    : QWidget(parent), id_(id), changement_(std::move(changement))
{
  setObjectName(QStringLiteral("choixFournisseur"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  champ_ = new ChampChoix(QStringLiteral("Fournisseur"), false, this);
  champ_->setObjectName(QStringLiteral("fournisseur"));
  colonne->addWidget(champ_);
  connect(champ_, &ChampChoix::choisi, this, [this](const QVariant& v) {
    id_ = idDe(v);
    if (changement_)
      changement_(id_);
  });
  _remplir();
  static_cast<void>(_charger());
}

// Loads the suppliers in the background. A failure is swallowed on purpose: the list stays empty,
// the drop-down keeps only its dash and the form around it can still be submitted, because the
// supplier is optional.
QCoro::Task<> _ChoixFournisseur::_charger()
{
  QPointer<_ChoixFournisseur> garde(this);
  QList<Fournisseur> liste;
  try {
    liste = co_await services().tenzal->fournisseurs();
  } catch (...) {
  }
  // The chooser can vanish during the load, for example when the reception form makes a new one
  // for another article.
  if (!garde)
    co_return;
  garde->fournisseurs_ = liste;
  garde->charge_ = true;
  garde->_remplir();
}

// Rebuilds the entries and selects the current supplier only if the list holds it. With id_ at 7
// and a list of 3 and 5, the dash is shown while this method leaves id_ at 7; so before the load
// ends, or after it failed, the initial supplier is not lost.
void _ChoixFournisseur::_remplir()
{
  // The first entry has a null value and means no supplier.
  ChampChoix::Entrees entrees{{QVariant(), QStringLiteral("—")}};
  bool present = false;
  for (const Fournisseur& f : fournisseurs_) {
    entrees.emplace_back(valeurId(f.id), f.nom);
    present = present || (id_ && f.id == *id_);
  }
  champ_->definirEntrees(entrees, present ? valeurId(id_) : QVariant());
}

// --- loss ---

_FormulairePerte::_FormulairePerte(const ArticleStock& a, QWidget* parent)
    : Formulaire(QStringLiteral("gâche ou perte"),
                 {.sousTitre = a.designation + QStringLiteral(" · hors impression (la gâche d’impression se saisit à "
                                                              "l’impression)"),
                  .legende = true,
                  .libelleSoumission = QStringLiteral("Retirer du stock")},
                 parent),
      article_(a)
{
  setObjectName(QStringLiteral("formulairePerte"));
  quantite_ = new ChampNombre(QStringLiteral("Quantité perdue"),
                              {.suffixe = a.unite, .autofocus = true, .obligatoire = true}, this);
  quantite_->setObjectName(QStringLiteral("quantite"));
  ajouterChamp(quantite_);
  note_ = new ChampTexte(decorationChamp(motifPertes()), this);
  note_->setObjectName(QStringLiteral("note"));
  ajouterChamp(note_);
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

// Checks the quantity, sends the loss, then closes with true. Unreadable text, zero and negative
// numbers are refused before any request; the sign is never typed, since the form already says
// that stock is removed.
QCoro::Task<> _FormulairePerte::_enregistrer()
{
  // A second submission while the first is still running is ignored, so the same loss is not sent
  // twice.
  if (occupe())
    co_return;
  const std::optional<double> q = Format::lire(quantite_->texte());
  if (!q || *q <= 0) {
    afficherMessage(this, QStringLiteral("Indiquez la quantité perdue."), true);
    co_return;
  }
  QPointer<_FormulairePerte> garde(this);
  // The request is a named local rather than a temporary: a lambda coroutine reads its captures
  // from the closure object, which must therefore live until the request ends. Kept here, it stays
  // in this coroutine's frame with q, which it captures by reference. The other forms follow the
  // same pattern.
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    co_await services().tenzal->declarerPerte(article_.id, note_->texte(), *q);
  };
  // On false nothing more is done and the form stays open with its fields as typed. The lines
  // after it use garde without a test, so they count on true being returned only while the form
  // exists.
  if (!co_await stock::executer(this, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Perte enregistrée : ") + Format::quantite(*q, garde->article_.unite) +
                             QStringLiteral("."));
  fermerFormulaire(garde, true);
}

// --- single inventory ---

namespace {

// Compares with a tolerance because stocks are doubles: 0.1 + 0.2 differs from 0.3 by about
// 5.6e-17, which must read as no gap.
bool _sansEcart(double difference)
{
  return std::abs(difference) < 1e-9;
}

} // namespace

// Counted minus computed stock: with 40 in stock, a typed 37,5 gives −2.5. Text that can't be read
// gives no value, which is not the same as a gap of zero.
std::optional<double> _FormulaireInventaire::difference(const ArticleStock& a, const QString& t)
{
  const std::optional<double> v = Format::lire(t);
  if (!v)
    return std::nullopt;
  return *v - a.stock;
}

// Words the gap for the label, empty when the text can't be read. The sign is written apart from
// the absolute value so that a shortage shows a true minus sign: −2.5 becomes "−" followed by the
// formatted 2.5.
QString _FormulaireInventaire::ecart(const ArticleStock& a, const QString& t)
{
  const std::optional<double> difference = _FormulaireInventaire::difference(a, t);
  if (!difference)
    return {};
  const double d = *difference;
  if (_sansEcart(d))
    return QStringLiteral("Aucun écart.");
  return QStringLiteral("Écart : ") + (d > 0 ? QStringLiteral("+") : QStringLiteral("−")) +
         Format::quantite(std::abs(d), a.unite);
}

_FormulaireInventaire::_FormulaireInventaire(const ArticleStock& a, QWidget* parent)
    : Formulaire(QStringLiteral("inventaire"),
                 {.sousTitre = a.designation + QStringLiteral(" · stock calculé ") + Format::quantite(a.stock, a.unite),
                  .legende = true,
                  .libelleSoumission = QStringLiteral("Enregistrer l’inventaire")},
                 parent),
      article_(a)
{
  setObjectName(QStringLiteral("formulaireInventaire"));
  compte_ = new ChampNombre(QStringLiteral("Stock compté"), {.suffixe = a.unite, .autofocus = true, .obligatoire = true},
                            this);
  compte_->setObjectName(QStringLiteral("compte"));
  ajouterChamp(compte_);
  ecart_ = texte(QString(), this);
  ecart_->setObjectName(QStringLiteral("ecart"));
  ecart_->hide();
  ajouterChamp(ecart_);
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note")), this);
  note_->setObjectName(QStringLiteral("note"));
  ajouterChamp(note_);
  // Runs at each keystroke. The label is hidden while the text is unreadable, takes the success
  // colour when there is no gap and the alert colour otherwise; the test is the one ecart() uses,
  // so colour and words agree.
  connect(compte_, &ChampNombre::change, this, [this](const QString& t) {
    const std::optional<double> d = difference(article_, t);
    ecart_->setVisible(d.has_value());
    ecart_->setText(ecart(article_, t));
    ecart_->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(theme::hex(d && _sansEcart(*d) ? couleurs::succes : couleurs::alerte)));
  });
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

QCoro::Task<> _FormulaireInventaire::_enregistrer()
{
  if (occupe())
    co_return;
  const std::optional<double> v = Format::lire(compte_->texte());
  // Zero is accepted here, unlike in the loss form: an empty shelf is a valid count. Only
  // unreadable or negative input is refused.
  if (!v || *v < 0) {
    afficherMessage(this, QStringLiteral("Indiquez le stock compté."), true);
    co_return;
  }
  QPointer<_FormulaireInventaire> garde(this);
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    co_await services().tenzal->inventorier(article_.id, *v, note_->texte());
  };
  if (!co_await stock::executer(this, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Inventaire enregistré : ") + Format::quantite(*v, garde->article_.unite) +
                             QStringLiteral("."));
  fermerFormulaire(garde, true);
}

// --- put-on-machine ---

_FormulaireMiseEnMachine::_FormulaireMiseEnMachine(const ArticleStock& a, QWidget* parent)
    : Formulaire(QStringLiteral("mise en machine"),
                 {.sousTitre = a.designation + (a.machine_nom ? QStringLiteral(" · ") + *a.machine_nom : QString()) +
                               QStringLiteral(" · en stock : ") + Format::quantite(a.stock, a.unite),
                  .legende = true,
                  .libelleSoumission = QStringLiteral("Retirer du stock")},
                 parent),
      article_(a)
{
  setObjectName(QStringLiteral("formulaireMiseEnMachine"));
  auto* aide = texte(QStringLiteral("Cartouche, tête ou cartouche de maintenance changée, bouteille ou bidon versé : "
                                    "notez-le à chaque fois."),
                     this, styleSecondaire(14));
  ajouterChamp(aide);
  quantite_ = new ChampNombre(QStringLiteral("Quantité"), {.suffixe = a.unite, .obligatoire = true}, this);
  quantite_->setObjectName(QStringLiteral("quantite"));
  // Starts at 1, so that the usual case of a single item can be submitted without typing.
  quantite_->definirTexte(QStringLiteral("1"));
  ajouterChamp(quantite_);
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note (facultatif, ex. tête n° 3, bac de récupération vidé)")),
                         this);
  note_->setObjectName(QStringLiteral("note"));
  ajouterChamp(note_);
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

QCoro::Task<> _FormulaireMiseEnMachine::_enregistrer()
{
  if (occupe())
    co_return;
  const std::optional<double> q = Format::lire(quantite_->texte());
  if (!q || *q <= 0) {
    afficherMessage(this, QStringLiteral("Indiquez la quantité mise en machine."), true);
    co_return;
  }
  QPointer<_FormulaireMiseEnMachine> garde(this);
  // Filled by the request below and read after it. It lives in this coroutine's frame, which makes
  // the capture by reference valid across the wait.
  ArticleStock r;
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    r = co_await services().tenzal->mettreEnMachine(article_.id, note_->texte(), *q);
  };
  if (!co_await stock::executer(this, requete))
    co_return;
  // The remaining stock and the unit come from the server's answer, not from article_, which still
  // holds the stock from when the form was opened.
  afficherMessage(garde, QStringLiteral("Mise en machine notée : ") + Format::quantite(*q, r.unite) +
                             QStringLiteral(". Reste ") + Format::quantite(r.stock, r.unite) +
                             QStringLiteral(" en stock."));
  fermerFormulaire(garde, true);
}

// --- settings ---

QString _saisie(std::optional<double> valeur)
{
  if (!valeur)
    return {};
  static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
  // The four fixed decimals guarantee a point in the text, which protects the zeros of whole
  // numbers: for 100 the match starts at the point of "100.0000", not inside "100".
  QString t = QString::number(*valeur, 'f', 4);
  const QRegularExpressionMatch m = zeros.match(t);
  if (m.hasMatch())
    t.remove(m.capturedStart(), m.capturedLength());
  return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

_FormulaireArticle::_FormulaireArticle(const ArticleStock& a, QWidget* parent)
    : Formulaire(QStringLiteral("réglages de l’article"), {.sousTitre = a.designation, .legende = true}, parent),
      article_(a), coutInitial_(_saisie(a.cout_unitaire)), fournisseur_(a.fournisseur)
{
  setObjectName(QStringLiteral("formulaireArticle"));
  // Without the right to see costs there is no cost field and cout_ stays null; _majAide and
  // _enregistrer test for that.
  if (droitCourant(QStringLiteral("voir_couts"))) {
    cout_ = new ChampNombre(QStringLiteral("Coût d’achat HT par ") + uniteDePrix(a),
                            {.suffixe = QStringLiteral("DT"), .aide = QStringLiteral(" ")}, this);
    cout_->setObjectName(QStringLiteral("cout"));
    // The text comes from coutInitial_, the same string that _enregistrer compares with later, so
    // an untouched field counts as unchanged.
    cout_->definirTexte(coutInitial_);
    connect(cout_, &ChampNombre::change, this, [this] { _majAide(); });
    ajouterChamp(cout_);
    _majAide();
  }
  seuil_ = new ChampNombre(QStringLiteral("Seuil d’alerte"), {.suffixe = a.unite, .obligatoire = true}, this);
  seuil_->setObjectName(QStringLiteral("seuil"));
  // Blanks are removed from the formatted number because this text goes into a field to be edited.
  seuil_->definirTexte(Format::sansBlancs(Format::nombre(a.seuil_alerte)));
  ajouterChamp(seuil_);
  reference_ = new ChampTexte(decorationChamp(QStringLiteral("Référence fournisseur")), this);
  reference_->setObjectName(QStringLiteral("reference"));
  reference_->definirTexte(a.reference);
  ajouterChamp(reference_);
  // fournisseur_ starts as the article's supplier and changes only on a choice. If the list is
  // never touched, or failed to load, the present supplier is sent back unchanged.
  ajouterChamp(new _ChoixFournisseur(
      fournisseur_, [this](std::optional<qint64> id) { fournisseur_ = id; }, this));
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

// For a roll with a known length, translates the cost per metre into the price of a roll: 9 DT
// with a length of 50 m gives 450 DT. In the other cases, including an unreadable cost, the help
// falls back to the general sentence.
void _FormulaireArticle::_majAide()
{
  if (!cout_ || !cout_->aide())
    return;
  const std::optional<double> c = Format::lire(cout_->texte());
  if (article_.forme == QLatin1String("rouleau") && article_.metrage_m && c)
    cout_->aide()->setText(QStringLiteral("Soit ") + Format::nombre(*c * *article_.metrage_m) +
                           QStringLiteral(" DT le rouleau. Recalculé à chaque réception avec prix."));
  else
    cout_->aide()->setText(QStringLiteral("Recalculé à chaque réception avec prix (coût moyen pondéré)."));
}

// Sends the threshold, the reference and the supplier each time, but the cost only if its text was
// edited.
QCoro::Task<> _FormulaireArticle::_enregistrer()
{
  if (occupe())
    co_return;
  const std::optional<double> seuil = Format::lire(seuil_->texte());
  if (!seuil || *seuil < 0) {
    afficherMessage(this, QStringLiteral("Indiquez le seuil d’alerte."), true);
    co_return;
  }
  const QString texteCout = cout_ ? cout_->texte().trimmed() : coutInitial_;
  // The comparison is on the text, not on the number. A stored cost of 9.123456 shows as "9,1235";
  // left alone, it is not sent, so the rounding for display does not overwrite the finer value.
  const bool coutChange = cout_ && texteCout != coutInitial_;
  const std::optional<double> cout = Format::lire(texteCout);
  // An emptied cost is allowed and means that the cost is to be removed; only a changed text that
  // is unreadable or negative is refused.
  if (coutChange && !texteCout.isEmpty() && (!cout || *cout < 0)) {
    afficherMessage(this, QStringLiteral("Coût d’achat illisible : saisissez un nombre, par exemple 9,5."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("seuil_alerte"), envoi::decimales(*seuil, 2));
  corps.inserer(QStringLiteral("reference"), reference_->texte().trimmed());
  // The key is sent even without a supplier, with a null value, which is how choosing the dash
  // reaches the server.
  corps.inserer(QStringLiteral("fournisseur"),
                fournisseur_ ? json::Ecrit(static_cast<long long>(*fournisseur_)) : json::Ecrit());
  // An empty text is sent as null, another one as a number with four decimals. Dereferencing cout
  // is valid here because a changed, non-empty text has passed the check above.
  if (coutChange)
    corps.inserer(QStringLiteral("cout_unitaire"),
                  texteCout.isEmpty() ? json::Ecrit() : json::Ecrit(envoi::decimales(*cout, 4)));
  QPointer<_FormulaireArticle> garde(this);
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    // The body is moved out, so this request can be run only once.
    co_await services().tenzal->modifierArticle(article_.id, std::move(corps));
  };
  if (!co_await stock::executer(this, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Article mis à jour."));
  fermerFormulaire(garde, true);
}

// --- reception ---

_FormulaireReception::_FormulaireReception(QList<ArticleStock> articles, ArticleStock article, QWidget* parent)
    : Formulaire(QStringLiteral("réception fournisseur"),
                 {.legende = true, .libelleSoumission = QStringLiteral("Enregistrer la réception")}, parent),
      articles_(std::move(articles)), article_(std::move(article)), fournisseur_(article_.fournisseur),
      voirCouts_(droitCourant(QStringLiteral("voir_couts")))
{
  setObjectName(QStringLiteral("formulaireReception"));
  if (articles_.size() < 2) {
    auto* titre = texte(article_.designation, this, QStringLiteral("font-size: 16px; font-weight: 500;"));
    titre->setObjectName(QStringLiteral("titreArticle"));
    ajouterChamp(titre);
  } else {
    auto* choix = new ChampChoix(QStringLiteral("Article"), false, this);
    choix->setObjectName(QStringLiteral("article"));
    // A copy is sorted for display, and articles_ keeps the order it was given in. The stable sort
    // leaves articles with the same designation in that order.
    QList<ArticleStock> tries = articles_;
    std::stable_sort(tries.begin(), tries.end(),
                     [](const ArticleStock& a, const ArticleStock& b) { return a.designation < b.designation; });
    ChampChoix::Entrees entrees;
    for (const ArticleStock& a : tries)
      entrees.emplace_back(valeurId(a.id), a.designation);
    choix->definirEntrees(entrees, valeurId(article_.id));
    connect(choix, &ChampChoix::choisi, this, [this](const QVariant& v) {
      if (const std::optional<qint64> id = idDe(v))
        _choisirArticle(*id);
    });
    ajouterChamp(choix);
  }
  auto* zone = new QWidget(this);
  zoneArticle_ = new QVBoxLayout(zone);
  zoneArticle_->setContentsMargins(0, 0, 0, 0);
  zoneArticle_->setSpacing(10);
  ajouterChamp(zone);
  // Made once here and then put back by each _construireArticle, which must not delete it.
  entree_ = texte(QString(), this, QStringLiteral("font-weight: 500;"));
  entree_->setObjectName(QStringLiteral("entree"));
  auto* zoneF = new QWidget(this);
  zoneFournisseur_ = new QVBoxLayout(zoneF);
  zoneFournisseur_->setContentsMargins(0, 0, 0, 0);
  // The quantity takes the focus at once only when there is no article to choose first.
  focusQuantite_ = articles_.size() < 2;
  _construireArticle();
  // Made after the article's fields, so that Tab goes from the quantity on to them.
  document_ = new ChampTexte(decorationChamp(QStringLiteral("N° de bon de livraison ou de facture")), this);
  document_->setObjectName(QStringLiteral("document"));
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note")), this);
  note_->setObjectName(QStringLiteral("note"));
  ajouterChamp(zoneF);
  ajouterChamp(document_);
  ajouterChamp(note_);
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

// Switches the form to another article. Choosing the current one again does nothing, and an
// unknown id is ignored. The new article's supplier replaces the current one only if it has one,
// so a supplier already picked is kept otherwise. The typed texts are not cleared.
void _FormulaireReception::_choisirArticle(qint64 id)
{
  for (const ArticleStock& a : articles_)
    if (a.id == id) {
      if (a.id == article_.id)
        return;
      article_ = a;
      if (a.fournisseur)
        fournisseur_ = a.fournisseur;
      _construireArticle();
      return;
    }
}

// The fields that depend on the chosen article and the mode, made again when either changes.
void _FormulaireReception::_construireArticle()
{
  // takeAt hands over the layout item, so it is deleted here. Its widget is hidden at once but
  // destroyed later, because this method can run from a callback of the very mode buttons being
  // replaced. entree_ is spared for reuse, and the two number fields are handled just below.
  while (QLayoutItem* item = zoneArticle_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != entree_ && w != prix_ && w != nombre_) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (QWidget* w : {static_cast<QWidget*>(nombre_), static_cast<QWidget*>(prix_)})
    if (w) {
      w->hide();
      w->deleteLater();
    }
  // The pointers are cleared before anything is rebuilt: prix_ stays null when costs are hidden,
  // and _actualiser tests it. mode_ stays null for an article that has no choice of mode.
  nombre_ = nullptr;
  prix_ = nullptr;
  mode_ = nullptr;
  // A roll without a known length can't be converted from a count to metres, so it gets no choice
  // of mode and is entered as a quantity.
  const bool aRouleaux = article_.forme == QLatin1String("rouleau") && article_.metrage_m;
  if (aRouleaux) {
    std::vector<std::pair<bool, QString>> options{
        {true, QStringLiteral("en rouleaux de ") + Format::nombre(article_.metrage_m) + QStringLiteral(" m")},
        {false, QStringLiteral("en mètres")}};
    mode_ = new BoutonsChoix<bool>(options, {rouleaux_}, [this](const bool& r) {
      // Only a real change rebuilds the fields; choosing the active mode again would needlessly
      // replace the field being used.
      if (r == rouleaux_)
        return;
      rouleaux_ = r;
      _construireArticle();
    }, true, this);
    mode_->setObjectName(QStringLiteral("mode"));
    zoneArticle_->addWidget(mode_);
  }
  const bool parRouleaux = _parRouleaux();
  if (parRouleaux) {
    nombre_ = new ChampNombre(QStringLiteral("Nombre de rouleaux"),
                              {.entier = true, .autofocus = focusQuantite_, .obligatoire = true}, this);
    // The text is set before the change signal is connected, so filling the field does not run the
    // handler below. Rolls and quantity each have their own stored text: after 3 rolls, a switch
    // to metres and back shows 3 again.
    nombre_->definirTexte(texteRouleaux_);
  } else {
    nombre_ =
        new ChampNombre(article_.forme == QLatin1String("metre") ? QStringLiteral("Mètres linéaires reçus")
                                                                 : QStringLiteral("Quantité reçue"),
                        {.suffixe = article_.unite, .autofocus = focusQuantite_, .obligatoire = true}, this);
    nombre_->definirTexte(texteQuantite_);
  }
  nombre_->setObjectName(QStringLiteral("quantite"));
  // Only the first build may take the focus; a later one must not pull it away from the drop-down
  // or the mode buttons.
  focusQuantite_ = false;
  // Stores the text where the current mode expects it. The computations read these stored texts
  // rather than the fields, which are replaced at each rebuild.
  connect(nombre_, &ChampNombre::change, this, [this](const QString& t) {
    (_parRouleaux() ? texteRouleaux_ : texteQuantite_) = t;
    _actualiser();
  });
  zoneArticle_->addWidget(nombre_);
  zoneArticle_->addWidget(entree_);
  if (voirCouts_) {
    prix_ = new ChampNombre(parRouleaux ? QStringLiteral("Prix d’achat HT d’un rouleau")
                                        : QStringLiteral("Prix d’achat HT par ") + uniteDePrix(article_),
                            {.suffixe = QStringLiteral("DT"), .aide = QStringLiteral(" ")}, this);
    prix_->setObjectName(QStringLiteral("prix"));
    prix_->definirTexte(textePrix_);
    connect(prix_, &ChampNombre::change, this, [this](const QString& t) {
      textePrix_ = t;
      _actualiser();
    });
    zoneArticle_->addWidget(prix_);
  }
  // The supplier chooser belongs to the article: a new one for another article.
  if (choixFournisseur_) {
    // Deleted later rather than at once, since its own loading coroutine may still be waiting;
    // that one checks its guard and stops.
    choixFournisseur_->hide();
    choixFournisseur_->deleteLater();
  }
  // The new chooser starts from fournisseur_, which the old one kept up to date, so a supplier
  // already chosen survives a change of mode.
  choixFournisseur_ = new _ChoixFournisseur(fournisseur_, [this](std::optional<qint64> id) { fournisseur_ = id; }, this);
  choixFournisseur_->setProperty("article", article_.id);
  zoneFournisseur_->addWidget(choixFournisseur_);
  _actualiser();
}

// rouleaux_ is the user's preference and stays set while another kind of article is shown. This
// test, not the flag alone, says whether the typed number counts rolls; it also guarantees that
// metrage_m has a value where _entree dereferences it.
bool _FormulaireReception::_parRouleaux() const
{
  return article_.forme == QLatin1String("rouleau") && article_.metrage_m && rouleaux_;
}

// The quantity that will enter stock, in the article's unit: 3 rolls of 50 m give 150. Missing,
// unreadable, zero or negative input gives none, which _enregistrer refuses.
std::optional<double> _FormulaireReception::_entree() const
{
  if (_parRouleaux()) {
    const std::optional<qint64> n = entier(texteRouleaux_);
    if (n && *n > 0)
      return static_cast<double>(*n) * *article_.metrage_m;
    return std::nullopt;
  }
  const std::optional<double> q = Format::lire(texteQuantite_);
  if (q && *q > 0)
    return q;
  return std::nullopt;
}

// Total price of the reception, from the price of a roll or of a unit: 3 rolls at 450 give 1350,
// 20 m at 9,5 give 190. A price of zero is accepted. None when either the price or the quantity is
// missing.
std::optional<double> _FormulaireReception::_montant() const
{
  const std::optional<double> prix = Format::lire(textePrix_);
  if (!prix || *prix < 0)
    return std::nullopt;
  if (_parRouleaux()) {
    const std::optional<qint64> n = entier(texteRouleaux_);
    if (n && *n > 0)
      return *prix * static_cast<double>(*n);
    return std::nullopt;
  }
  if (const std::optional<double> e = _entree())
    return *prix * *e;
  return std::nullopt;
}

// Refreshes the two computed texts after a keystroke or a rebuild. The help of the price brings
// the total back to one unit: 1350 DT for 150 m shows 9 DT per metre. The test that the quantity
// is above zero guards that division.
void _FormulaireReception::_actualiser()
{
  const std::optional<double> e = _entree();
  entree_->setText(QStringLiteral("Entrée en stock : ") + (e ? Format::quantite(*e, article_.unite) : QStringLiteral("—")));
  if (prix_ && prix_->aide()) {
    const std::optional<double> m = _montant();
    if (m && e && *e > 0)
      prix_->aide()->setText(QStringLiteral("Montant ") + Format::montant(*m) + QStringLiteral(" · ") +
                             Format::nombre(*m / *e) + QStringLiteral(" DT/") + uniteDePrix(article_));
    else
      prix_->aide()->setText(QStringLiteral("Met à jour le coût moyen de l’article (coût des travaux)."));
  }
}

// Checks the quantity first, then the price, and sends the reception with the total amount rather
// than the price typed.
QCoro::Task<> _FormulaireReception::_enregistrer()
{
  if (occupe())
    co_return;
  const bool parRouleaux = _parRouleaux();
  const std::optional<double> e = _entree();
  if (!e) {
    afficherMessage(this, parRouleaux ? QStringLiteral("Indiquez le nombre de rouleaux reçus.")
                                      : QStringLiteral("Indiquez la quantité reçue."),
                    true);
    co_return;
  }
  const std::optional<double> montant = voirCouts_ ? _montant() : std::nullopt;
  // The quantity is known to be valid at this point, so a missing amount can only come from the
  // price. An empty price is allowed and sends no amount; a filled one that can't be read stops
  // the form instead of being dropped in silence.
  if (voirCouts_ && !textePrix_.trimmed().isEmpty() && !montant) {
    afficherMessage(this, QStringLiteral("Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5."), true);
    co_return;
  }
  QPointer<_FormulaireReception> garde(this);
  // A copy, so that the request and the message name the article that was submitted even if
  // another is chosen during the wait.
  const ArticleStock article = article_;
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    // Either the number of rolls or the quantity is sent, never both: in roll mode the quantity is
    // empty, and in the other mode the rolls are.
    co_await services().tenzal->receptionner(article.id, document_->texte(), fournisseur_, montant,
                                             parRouleaux ? entier(texteRouleaux_) : std::nullopt,
                                             note_->texte(), parRouleaux ? std::nullopt : e);
  };
  if (!co_await stock::executer(this, requete))
    co_return;
  afficherMessage(garde, QStringLiteral("Réception enregistrée : ") + Format::quantite(*e, article.unite) +
                             QStringLiteral(" de ") + article.designation + QStringLiteral("."));
  fermerFormulaire(garde, true);
}

// --- journal row ---

namespace {

// One colour per type of movement, used for the bar and the quantity of a row. A type not listed,
// such as an inventory adjustment, takes the alert colour.
QRgb couleurMouvement(const QString& type)
{
  if (type == QLatin1String("entree"))
    return couleurs::succes;
  if (type == QLatin1String("sortie"))
    return couleurs::primaire;
  if (type == QLatin1String("gache"))
    return couleurs::erreur;
  return couleurs::alerte;
}

} // namespace

// Builds a row from the parts that the movement really has, so its height varies. The whole row is
// a button that opens the related job or, failing that, the supplier document.
_LigneMouvement::_LigneMouvement(const MouvementStock& m, bool avecArticle, QWidget* parent)
    : QAbstractButton(parent), mouvement_(m)
{
  setObjectName(QStringLiteral("mouvement"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // Must be set before actif() is called just below, which reads it. The link needs both a
  // document and the right to manage stock.
  lienPiece_ = droitCourant(QStringLiteral("gerer_stock")) && m.piece.has_value();
  if (actif())
    setCursor(Qt::PointingHandCursor);
  const QRgb couleur = couleurMouvement(m.type);
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(12, 10, 16, 10);
  rangee->setSpacing(12);
  auto* barre = new QWidget(this);
  barre->setFixedSize(4, 40);
  barre->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(couleur)));
  rangee->addWidget(barre, 0, Qt::AlignTop);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  // The article is named only in a journal that mixes several; the main line is then set smaller,
  // as a detail under that name.
  if (avecArticle) {
    auto* a = texte(m.article.designation, this, QStringLiteral("font-weight: 500;"));
    a->setObjectName(QStringLiteral("articleMouvement"));
    textes->addWidget(a);
  }
  QStringList parties{m.type_libelle};
  if (m.date)
    parties << Format::horodatage(*m.date);
  if (m.utilisateur)
    parties << m.utilisateur->nom;
  if (m.fournisseur)
    parties << *m.fournisseur;
  if (!m.document.isEmpty())
    parties << m.document;
  if (m.cout_unitaire) {
    // The cost is that of one unit, so the plural "plaques" is put in the singular: "12
    // DT/plaque". Other units are used as they are.
    const QString unite =
        m.article.unite == QLatin1String("plaques") ? QStringLiteral("plaque") : m.article.unite;
    parties << Format::nombre(m.cout_unitaire) + QStringLiteral(" DT/") + unite;
  }
  ligne_ = parties.join(QStringLiteral(" · "));
  auto* l = texte(ligne_, this, avecArticle ? styleSecondaire(12) : QStringLiteral("color: %1;").arg(theme::hex(couleurs::texte)));
  l->setObjectName(QStringLiteral("ligneMouvement"));
  textes->addWidget(l);
  if (m.travail) {
    auto* t = texte(m.travail->reference + QStringLiteral(" · ") + m.travail->titre, this,
                    QStringLiteral("color: %1; font-size: 12px;").arg(theme::hex(couleurs::primaire)));
    t->setObjectName(QStringLiteral("travailMouvement"));
    textes->addWidget(t);
  }
  if (!m.note.isEmpty())
    textes->addWidget(texte(m.note, this, styleSecondaire(12)));
  if (lienPiece_) {
    auto* p = texte(QStringLiteral("voir la facture ou le BL"), this,
                    QStringLiteral("color: %1; font-size: 12px;").arg(theme::hex(couleurs::primaire)));
    p->setObjectName(QStringLiteral("lienPiece"));
    textes->addWidget(p);
  }
  rangee->addLayout(textes, 1);
  auto* droite = new QVBoxLayout;
  droite->setSpacing(2);
  // The sign is written apart from the absolute value, as in the inventory form, and a movement of
  // zero takes a plus.
  quantite_ = (m.quantite >= 0 ? QStringLiteral("+") : QStringLiteral("−")) +
              Format::quantite(std::abs(m.quantite), m.article.unite);
  auto* q = texte(quantite_, this, QStringLiteral("color: %1; font-weight: 600;").arg(theme::hex(couleur)));
  q->setObjectName(QStringLiteral("quantiteMouvement"));
  q->setWordWrap(false);
  q->setAlignment(Qt::AlignRight);
  droite->addWidget(q);
  auto* apres = texte(QStringLiteral("stock ") + Format::nombre(m.stock_apres), this, styleSecondaire(12));
  apres->setWordWrap(false);
  apres->setAlignment(Qt::AlignRight);
  droite->addWidget(apres);
  rangee->addLayout(droite);
  // The labels cover most of the row; without this they would be the ones under the pointer,
  // instead of the button that handles the click and the hover.
  for (QLabel* x : findChildren<QLabel*>())
    x->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The job comes first: a movement that has both a job and a document opens the job. With
  // neither, the click does nothing.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (mouvement_.travail)
      static_cast<void>(ouvrirTravail(this, mouvement_.travail->id));
    else if (lienPiece_)
      static_cast<void>(ouvrirPieceParId(this, *mouvement_.piece));
  });
}

bool _LigneMouvement::actif() const
{
  return mouvement_.travail.has_value() || lienPiece_;
}

// An abstract button does not take its size from its layout by itself, so the hint is passed on
// for the row to get the height of its texts.
QSize _LigneMouvement::sizeHint() const
{
  return layout()->sizeHint();
}

// QAbstractButton leaves painting to its subclasses. Only the background is drawn here, since the
// child labels paint the content; the hover tint is kept for rows that open something.
void _LigneMouvement::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), actif() && underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
}

} // namespace stock

// --- inventory page ---

EcranInventaire::EcranInventaire(QList<ArticleStock> articles, QWidget* parent)
    : QWidget(parent), articles_(std::move(articles))
{
  setObjectName(QStringLiteral("EcranInventaire"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(QStringLiteral("inventaire"), {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  colonne->addWidget(barre);

  auto* zone = new QScrollArea(this);
  zone->setFrameShape(QFrame::NoFrame);
  zone->setWidgetResizable(true);
  zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  auto* corps = new QVBoxLayout(contenu);
  corps->setContentsMargins(0, 16, 0, 24);
  corps->setSpacing(8);
  auto* intro = texte(QStringLiteral("Saisissez le stock réellement compté. Les articles laissés vides ne changent pas ; "
                                     "pour les autres, l’écart avec le stock calculé est noté dans les mouvements."),
                      contenu, styleSecondaire(14));
  intro->setContentsMargins(16, 0, 16, 0);
  corps->addWidget(intro);
  const std::pair<const char16_t*, const char16_t*> groupes[] = {{u"rouleau", u"rouleaux"},
                                                                 {u"metre", u"au mètre"},
                                                                 {u"plaque", u"plaques"},
                                                                 {u"encre", u"encres et pièces des machines"},
                                                                 {u"unite", u"consommables"}};
  for (const auto& [forme, libelle] : groupes) {
    Section* section = nullptr;
    for (const ArticleStock& a : articles_) {
      if (a.forme != QStringView(forme))
        continue;
      // The section is made at the first article of its form, so a form without articles leaves no
      // empty heading.
      if (!section) {
        section = new Section(QString::fromUtf16(libelle), contenu);
        corps->addWidget(section);
      }
      auto* rangee = new QWidget(section);
      auto* r = new QHBoxLayout(rangee);
      r->setContentsMargins(0, 0, 0, 0);
      r->setSpacing(12);
      auto* textes = new QVBoxLayout;
      textes->setSpacing(2);
      textes->addWidget(texte(a.designation, rangee, QStringLiteral("font-weight: 500;")));
      textes->addWidget(texte(QStringLiteral("calculé : ") + Format::nombre(a.stock) + QLatin1Char(' ') +
                                  Format::unitePour(a.unite, a.stock),
                              rangee, styleSecondaire(12)));
      r->addLayout(textes, 1);
      auto* champ = new ChampNombre(QStringLiteral("compté"), {.suffixe = a.unite}, rangee);
      champ->setObjectName(QStringLiteral("compte_%1").arg(a.id));
      champ->setFixedWidth(130);
      connect(champ, &ChampNombre::change, this, [this] { _actualiser(); });
      r->addWidget(champ);
      comptes_.insert(a.id, champ);
      section->ajouter(rangee);
    }
  }
  note_ = new ChampTexte(decorationChamp(QStringLiteral("Note (facultatif, ex. inventaire de fin de mois)")), contenu);
  note_->setObjectName(QStringLiteral("note"));
  note_->setContentsMargins(16, 8, 16, 0);
  corps->addWidget(note_);
  corps->addStretch(1);
  zone->setWidget(contenu);
  colonne->addWidget(zone, 1);

  auto* bas = new QFrame(this);
  bas->setObjectName(QStringLiteral("barreBas"));
  bas->setStyleSheet(QStringLiteral("QFrame#barreBas { background: white; border-top: 1px solid %1; }")
                         .arg(theme::hex(couleurs::bordure)));
  auto* dansBas = new QVBoxLayout(bas);
  dansBas->setContentsMargins(16, 12, 16, 12);
  bouton_ = ::bouton(QString(), QStringLiteral("enregistrerInventaire"), Role::plein, bas);
  connect(bouton_, &QPushButton::clicked, this, [this] { static_cast<void>(_enregistrer()); });
  dansBas->addWidget(bouton_);
  colonne->addWidget(bas);
  // Called last because it needs the button and the fields; it gives the button its first label
  // and disables it until something is counted.
  _actualiser();
}

// Pairs each article with its count, in the order of articles_. Empty, unreadable and negative
// entries are left out without a message, while zero is a real count and is kept.
QList<std::pair<ArticleStock, double>> EcranInventaire::_saisis() const
{
  QList<std::pair<ArticleStock, double>> r;
  for (const ArticleStock& a : articles_) {
    ChampNombre* c = comptes_.value(a.id);
    if (!c)
      continue;
    const std::optional<double> v = Format::lire(c->texte());
    if (v && *v >= 0)
      r.append({a, *v});
  }
  return r;
}

// Keeps the button in step with the fields: its label gives the number of readable counts, and it
// is enabled only with at least one count and no save under way.
void EcranInventaire::_actualiser()
{
  const auto n = _saisis().size();
  bouton_->setText(n >= 1 ? QStringLiteral("Enregistrer l’inventaire (") +
                                Format::pluriel(n, QStringLiteral("article")) + QStringLiteral(")")
                          : QStringLiteral("Enregistrer l’inventaire"));
  bouton_->setEnabled(n >= 1 && !occupe_);
}

// Sends the counts one after the other, one request per article, so the save is not a single
// whole: if the second of three fails, the first stays recorded and the third is not sent.
QCoro::Task<> EcranInventaire::_enregistrer()
{
  if (occupe_)
    co_return;
  // Taken once before the loop, so emptying the fields on the way does not change what is being
  // sent.
  const QList<std::pair<ArticleStock, double>> saisis = _saisis();
  if (saisis.isEmpty()) {
    afficherMessage(this, QStringLiteral("Saisissez au moins un stock compté."), true);
    co_return;
  }
  QPointer<EcranInventaire> garde(this);
  occupe_ = true;
  _actualiser();
  // A blank note is replaced by a default one, so each movement carries some text.
  const QString note = note_->texte().trimmed().isEmpty() ? QStringLiteral("Inventaire") : note_->texte();
  for (const auto& [article, compte] : saisis) {
    try {
      co_await services().tenzal->inventorier(article.id, compte, note);
    } catch (...) {
      // Frees the page for another try and shows the error, unless the page has been destroyed
      // meanwhile.
      if (garde) {
        garde->occupe_ = false;
        garde->_actualiser();
        afficherErreur(garde, std::current_exception());
      }
      co_return;
    }
    if (!garde)
      co_return;
    // A recorded count is emptied at once. After a failure only the unsent ones are still filled,
    // so saving again does not repeat those already done.
    if (ChampNombre* c = garde->comptes_.value(article.id))
      c->definirTexte(QString());
  }
  afficherMessage(garde, QStringLiteral("Inventaire enregistré : ") +
                             Format::pluriel(saisis.size(), QStringLiteral("article")) + QStringLiteral("."));
  // Closes the page with true to report the change; without a route around it the page simply
  // stays.
  if (Route* r = routeDe(garde))
    r->fermer(true);
}

// --- journal ---

JournalStock::JournalStock(std::optional<qint64> article, QWidget* parent) : QWidget(parent), article_(article)
{
  setObjectName(QStringLiteral("JournalStock"));
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  pile_ = this;
  const stock::ColonneCentree centree = stock::colonneCentree(this, 12);
  zone_ = centree.zone;
  zone_->setObjectName(QStringLiteral("zoneJournal"));
  QWidget* contenu = centree.contenu;
  QVBoxLayout* colonne = centree.colonne;
  std::vector<std::pair<QString, QString>> options{{QString(), QStringLiteral("tous")},
                                                   {QStringLiteral("entree"), QStringLiteral("réceptions")},
                                                   {QStringLiteral("sortie"), QStringLiteral("consommations")},
                                                   {QStringLiteral("gache"), QStringLiteral("gâche et pertes")},
                                                   {QStringLiteral("ajustement"), QStringLiteral("inventaires")}};
  // The empty key stands for no filter; _filtrer turns it into an absent value. The other keys are
  // movement types, as tested in couleurMouvement.
  puces_ = new BoutonsChoix<QString>(options, {QString()}, [this](const QString& t) { _filtrer(t); }, true, contenu);
  puces_->setObjectName(QStringLiteral("filtreJournal"));
  colonne->addWidget(puces_);
  vide_ = new Vide(QStringLiteral("Aucun mouvement."), Icone::Horloge, contenu);
  vide_->setObjectName(QStringLiteral("videJournal"));
  colonne->addWidget(vide_);
  boite_ = stock::boiteLignes(QStringLiteral("boiteJournal"), contenu, &dansBoite_);
  colonne->addWidget(boite_);
  indicateur_ = new Indicateur(contenu);
  colonne->addWidget(indicateur_, 0, Qt::AlignHCenter);
  plus_ = bouton(QStringLiteral("Voir les mouvements plus anciens"), QStringLiteral("plusAnciens"), {}, contenu);
  // Asks for the page after the last one received, without clearing what is shown.
  connect(plus_, &QPushButton::clicked, this, [this] { static_cast<void>(_charger()); });
  colonne->addWidget(plus_);
  colonne->addStretch(1);
  zone_->setWidget(centree.cadre);
  pile->addWidget(zone_);
  // The desktop's form of pulling the list down.
  definirRechargement(this, [this] { static_cast<void>(_charger(true)); });
  static_cast<void>(_charger());
}

void JournalStock::_filtrer(const QString& type)
{
  filtre_ = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
  // Sets the chips as well, so that they match the filter when this is called from elsewhere than
  // a click on them.
  puces_->definirChoisis({type});
  static_cast<void>(_charger(true));
}

// Loads the next page, or starts again from the first. The display is refreshed twice, before the
// request to show the wait and after it to show the result. With two pages loaded, a plain call
// asks for page 3, while a call from the start asks for page 1.
QCoro::Task<> JournalStock::_charger(bool depuisDebut)
{
  if (depuisDebut) {
    mouvements_.clear();
    pages_ = 0;
    suite_ = true;
  }
  // A load from the start sets aside every answer asked before it.
  if (depuisDebut || !chargement_)
    ++generation_;
  // The number this load carries. If the filter changes during the wait, generation_ goes from 4
  // to 5, say, and the answer that carries 4 is ignored.
  const std::uint64_t generation = generation_;
  chargement_ = true;
  erreur_ = nullptr;
  _afficher();
  QPointer<JournalStock> garde(this);
  std::optional<PageMouvements> page;
  std::exception_ptr echec;
  try {
    page = co_await services().tenzal->mouvements(article_, pages_ + 1, filtre_);
  } catch (...) {
    echec = std::current_exception();
  }
  // A late answer leaves everything untouched, chargement_ included, since that flag now belongs
  // to the newer load.
  if (!garde || generation != garde->generation_)
    co_return;
  if (page) {
    mouvements_ += page->mouvements;
    // Counted only on success, so after a failure the next try asks for the same page again.
    ++pages_;
    suite_ = page->suivante;
  } else {
    erreur_ = echec;
  }
  chargement_ = false;
  _afficher();
}

// The rows are direct children of the box, so their number tells _afficher how many movements are
// already on screen.
QList<stock::_LigneMouvement*> JournalStock::lignes() const
{
  return boite_->findChildren<stock::_LigneMouvement*>(Qt::FindDirectChildrenOnly);
}

// Brings the widgets in line with the state: movements, error and load under way. It keeps no
// state of its own about the rows and can be called at any time.
void JournalStock::_afficher()
{
  // The error panel replaces the list only when there is nothing to show. If a later page fails,
  // the rows stay, and so does the button to ask again.
  const bool panneau = mouvements_.isEmpty() && erreur_ && !chargement_;
  // A panel from an earlier failure is dropped each time, so a retry does not leave it above the
  // new result.
  if (erreurPanneau_) {
    erreurPanneau_->hide();
    erreurPanneau_->deleteLater();
    erreurPanneau_ = nullptr;
  }
  if (panneau) {
    QPointer<JournalStock> garde(this);
    erreurPanneau_ = new ErreurChargement(erreur_, [garde] {
      if (garde)
        static_cast<void>(garde->_charger(true));
    }, this);
    erreurPanneau_->setObjectName(QStringLiteral("erreurJournal"));
    layout()->addWidget(erreurPanneau_);
  }
  zone_->setVisible(!panneau);
  // Rows: dropped after a reload from the start, appended page after page.
  QList<stock::_LigneMouvement*> montrees = lignes();
  // More rows than movements means that the list was restarted. With 30 rows on screen and an
  // emptied list, the 30 are removed; when a second page then brings 60 movements to 30 rows, only
  // numbers 30 to 59 are added. The rows present are taken to match the start of the list.
  if (montrees.size() > mouvements_.size()) {
    for (auto* l : montrees) {
      dansBoite_->removeWidget(l);
      l->hide();
      l->deleteLater();
    }
    montrees.clear();
  }
  // The row names its article only when the journal is not limited to one.
  for (qsizetype i = montrees.size(); i < mouvements_.size(); ++i)
    dansBoite_->addWidget(new stock::_LigneMouvement(mouvements_[i], !article_, boite_));
  boite_->setVisible(!mouvements_.isEmpty());
  vide_->setVisible(mouvements_.isEmpty() && !chargement_);
  indicateur_->setVisible(chargement_);
  // Hidden during a load, so a click can't ask for the same page twice, and hidden once the server
  // says that no page follows.
  plus_->setVisible(!chargement_ && suite_ && !mouvements_.isEmpty());
}

// --- movement page ---

EcranMouvements::EcranMouvements(ArticleStock article, QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("EcranMouvements"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(QStringLiteral("mouvements"), {}, this);
  barre->definirDebut(boutonRetour(this, barre));
  auto* actualiser = boutonActualiser(barre, false);
  connect(actualiser, &QToolButton::clicked, this, [this] { rechargerEcran(this); });
  barre->ajouterAction(actualiser);
  colonne->addWidget(barre);
  auto* bloc = new QFrame(this);
  bloc->setObjectName(QStringLiteral("blocArticle"));
  bloc->setStyleSheet(QStringLiteral("QFrame#blocArticle { background: white; border-bottom: 1px solid %1; }")
                          .arg(theme::hex(couleurs::bordure)));
  auto* dansBloc = new QVBoxLayout(bloc);
  dansBloc->setContentsMargins(16, 12, 16, 12);
  dansBloc->addWidget(texte(article.designation, bloc, QStringLiteral("font-size: 18px; font-weight: 500;")));
  auto* s = texte(QStringLiteral("stock ") + Format::quantite(article.stock, article.unite), bloc, styleSecondaire(14));
  s->setObjectName(QStringLiteral("stockArticle"));
  dansBloc->addWidget(s);
  colonne->addWidget(bloc);
  journal_ = new JournalStock(article.id, this);
  colonne->addWidget(journal_, 1);
}
