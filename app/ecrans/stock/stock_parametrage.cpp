/*
 * Shows the material type settings and the supplier list of the stock screen and saves what is
 * edited there. ParametrageStock loads the types and lays them out: list and editor side by side
 * when wide, the list alone when narrow, with the editor pushed as a page. An editor keeps what
 * stands under the form choice in fields, not in widgets, since _construire makes that part anew
 * whenever the form or the lines change. After a save or a removal it awaits its callback, which
 * reloads the list and lays it out again. Suppliers take a shorter path: a form answers true and
 * the list reloads.
 */
#include "ecrans/stock/stock_parametrage.h"

#include "api/tenzal.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_communs.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using stock::texte;
using stock::titreSection;

// A number as the starting text of an input field: the formatted form with its blanks taken out.
// No value gives an empty field, not a zero.
QString nombreSaisi(std::optional<double> v)
{
  if (!v)
    return {};
  return Format::sansBlancs(Format::nombre(v));
}

// A text in which Format::lire finds no number gives a default-built json::Ecrit, so the key stays
// in the object without a figure rather than with a zero.
json::Ecrit decimal(const QString& t)
{
  const std::optional<double> v = Format::lire(t);
  return v ? json::Ecrit(json::texteDecimal(*v)) : json::Ecrit();
}

// One way to count a type: the code kept in the data and compared all through the editor, the
// label of its choice, the title of the lines' section and the explanation under it. The texts are
// plain char16_t literals, turned into QString when the widgets are built.
struct Forme {
  const char16_t* code;
  const char16_t* choix;
  const char16_t* section;
  const char16_t* explication;
};

// The order here is the order of the choices on screen. The first row is also what formeDe falls
// back on, so it should stay the same form as the constructor's default, "rouleau".
const Forme formes[] = {
    {u"rouleau", u"Rouleaux (laize × métrage)", u"laizes et métrages",
     u"Chaque laize devient un article de stock. Le métrage sert à la réception : 2 rouleaux = 2 × le "
     u"métrage."},
    {u"metre", u"Au mètre linéaire (laize)", u"laizes",
     u"Chaque laize devient un article de stock, compté en mètres linéaires. Pas de rouleau : on achète les "
     u"mètres "
     u"nécessaires, reçus en mètres."},
    {u"plaque", u"Plaques (dimensions)", u"dimensions et épaisseurs",
     u"Chaque format devient un article de stock, compté en plaques."},
    {u"encre", u"Encres et pièces des machines", u"seuil d’alerte",
     u"Article compté à l’unité. La production le retire du stock à chaque mise en machine (cartouche ou "
     u"tête "
     u"changée, bouteille ou bidon versé), depuis la carte de la machine ou la fiche de l’article."},
    {u"unite", u"Unités", u"seuil d’alerte", u"Article compté à l’unité."}};

// Shares its name with the formeDe of stock.h, which takes a view; the argument's type tells them
// apart. A code that is not in the table gets the first row.
const Forme& formeDe(const QString& code)
{
  for (const Forme& f : formes)
    if (code == QStringView(f.code))
      return f;
  return formes[0];
}

} // namespace

// --- format lines ---

_LigneFormat _LigneFormat::vide(const QString& forme)
{
  // Starting figures of a new line. A roll gets a length of 50 m but no width, so its preview
  // shows the type's name alone until a width is typed; a plate gets 122 × 244 cm and has a full
  // preview at once. The other forms start blank.
  _LigneFormat l;
  if (forme == QLatin1String("rouleau"))
    l.b = QStringLiteral("50");
  else if (forme == QLatin1String("plaque")) {
    l.a = QStringLiteral("122");
    l.b = QStringLiteral("244");
  }
  return l;
}

// The meaning of a, b and c depends on the form: width, height and thickness for a plate,
// otherwise laize and métrage with c unused. json, apercu and the fields made in _construire
// follow the same rule, so a change here has to be made in all four places.
_LigneFormat _LigneFormat::depuis(const FormatArticle& f, const QString& forme)
{
  _LigneFormat l;
  l.id = f.id;
  if (forme == QLatin1String("plaque")) {
    l.a = nombreSaisi(f.largeur_cm);
    l.b = nombreSaisi(f.hauteur_cm);
    l.c = nombreSaisi(f.epaisseur_mm);
  } else {
    l.a = nombreSaisi(f.laize_cm);
    l.b = nombreSaisi(f.metrage_m);
  }
  l.seuil = nombreSaisi(f.seuil_alerte);
  return l;
}

// Writes only the keys that belong to the form: a line of the "metre" form leaves out the métrage
// even when b holds a text. The id is written only for a line that came from a loaded type, so a
// line added in the editor goes without one.
json::Ecrit _LigneFormat::json(const QString& forme) const
{
  json::Ecrit o = json::Ecrit::objet();
  if (id)
    o.inserer(QStringLiteral("id"), static_cast<long long>(*id));
  const std::optional<double> s = Format::lire(seuil);
  // Unlike the sizes, the threshold always has a figure: a text that cannot be read is sent as
  // "0".
  o.inserer(QStringLiteral("seuil_alerte"), s ? json::texteDecimal(*s) : QStringLiteral("0"));
  if (forme == QLatin1String("rouleau")) {
    o.inserer(QStringLiteral("laize_cm"), decimal(a));
    o.inserer(QStringLiteral("metrage_m"), decimal(b));
  } else if (forme == QLatin1String("metre")) {
    o.inserer(QStringLiteral("laize_cm"), decimal(a));
  } else if (forme == QLatin1String("plaque")) {
    o.inserer(QStringLiteral("largeur_cm"), decimal(a));
    o.inserer(QStringLiteral("hauteur_cm"), decimal(b));
    o.inserer(QStringLiteral("epaisseur_mm"), decimal(c));
  }
  return o;
}

// The name the stock article will show, made from the texts as they are being typed. With the
// prefix "Bâche", the form "metre" and a = "137", the result is "Bâche · 1,37 m (au mètre)". While
// the needed sizes cannot be read, the prefix is returned alone.
QString _LigneFormat::apercu(const QString& prefixe, const QString& forme) const
{
  const std::optional<double> va = Format::lire(a);
  const std::optional<double> vb = Format::lire(b);
  const std::optional<double> vc = Format::lire(c);
  if (forme == QLatin1String("rouleau") || forme == QLatin1String("metre")) {
    if (!va)
      return prefixe;
    // Centimetres become metres with two decimals and a comma, whatever the locale: 137 gives
    // "1,37 m" and 50 gives "0,50 m".
    const QString largeur = QString::number(*va / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
                            QStringLiteral(" m");
    if (forme == QLatin1String("metre"))
      return prefixe + QStringLiteral(" · ") + largeur + QStringLiteral(" (au mètre)");
    QString t = prefixe + QStringLiteral(" · ") + largeur;
    if (vb)
      t += QStringLiteral(" × ") + Format::nombre(vb) + QStringLiteral(" m");
    return t;
  }
  if (forme == QLatin1String("plaque")) {
    // A plate needs both sides before anything is added to the prefix. The thickness is optional
    // and goes before the dot, next to the name, as in "Forex 5 mm · 122 × 244 cm".
    if (!va || !vb)
      return prefixe;
    QString t = prefixe;
    if (vc)
      t += QLatin1Char(' ') + Format::nombre(vc) + QStringLiteral(" mm");
    return t + QStringLiteral(" · ") + Format::nombre(va) + QStringLiteral(" × ") + Format::nombre(vb) +
           QStringLiteral(" cm");
  }
  return prefixe;
}

// The line under a type's name in the list. Only rolls and metres can be marked as not printable,
// the two forms whose editor has that switch; inks and units name their unit in place of a count
// of formats.
QString _resumeType(const TypeMatiere& t)
{
  const qint64 n = t.formats.size();
  if (t.forme == QLatin1String("rouleau") || t.forme == QLatin1String("metre")) {
    QString r =
        Format::pluriel(n, QStringLiteral("laize")) +
        (t.forme == QLatin1String("rouleau") ? QStringLiteral(" · rouleaux") : QStringLiteral(" · au mètre"));
    if (!t.imprimable)
      r += QStringLiteral(" · non imprimable");
    return r;
  }
  if (t.forme == QLatin1String("plaque"))
    return Format::pluriel(n, QStringLiteral("format")) + QStringLiteral(" · plaques");
  if (t.forme == QLatin1String("encre"))
    return t.machine_nom.value_or(QStringLiteral("sans machine")) +
           QStringLiteral(" · encre ou pièce, par ") + t.unite;
  return QStringLiteral("à l’unité (") + t.unite + QStringLiteral(")");
}

// --- editor ---

EditeurType::EditeurType(std::optional<TypeMatiere> type, Rappel apres, bool pagePropre, QWidget* parent)
    : QWidget(parent), type_(std::move(type)), apres_(std::move(apres)), pagePropre_(pagePropre)
{
  setObjectName(QStringLiteral("EditeurType"));
  // Without a type the editor makes a new one: a printable roll type with the unit "u" and one
  // starting line. A loaded type whose form is empty is edited as rolls too, because the rest of
  // the class compares forme_ with the known codes.
  forme_ = type_ ? type_->forme : QStringLiteral("rouleau");
  if (forme_.isEmpty())
    forme_ = QStringLiteral("rouleau");
  imprimable_ = type_ ? type_->imprimable : true;
  machine_ = type_ ? type_->machine : std::nullopt;
  texteUnite_ = type_ ? type_->unite : QStringLiteral("u");
  // The lines are held by pointer because the input fields keep the raw address of their line,
  // which must not move when the vector grows. A loaded type without formats starts with no line
  // at all.
  if (type_)
    for (const FormatArticle& f : type_->formats)
      formats_.push_back(std::make_unique<_LigneFormat>(_LigneFormat::depuis(f, forme_)));
  else
    formats_.push_back(std::make_unique<_LigneFormat>(_LigneFormat::vide(forme_)));

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  auto* defile = new QScrollArea(this);
  defile->setFrameShape(QFrame::NoFrame);
  defile->setWidgetResizable(true);
  defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contenu = new QWidget;
  zone_ = new QVBoxLayout(contenu);
  zone_->setContentsMargins(20, 16, 20, 32);
  zone_->setSpacing(10);
  zone_->addWidget(new LegendeObligatoire(contenu));
  nom_ = new ChampTexte(
      decorationChamp(QStringLiteral("Nom du type"),
                      {.exemple = QStringLiteral("Ex. : Bâche laminée 440 g"), .obligatoire = true}),
      contenu);
  nom_->setObjectName(QStringLiteral("nomType"));
  mettreMajuscules(nom_, Majuscules::phrases);
  if (type_)
    nom_->definirTexte(type_->nom);
  // The name field stands outside dynamique_, so it outlives the rebuilds and keeps its focus; a
  // keystroke only rewrites the preview texts.
  connect(nom_, &ChampTexte::texteModifie, this, [this] { _majApercus(); });
  zone_->addWidget(nom_);
  zone_->addWidget(titreSection(QStringLiteral("se gère en"), contenu));
  std::vector<std::pair<QString, QString>> options;
  for (const Forme& f : formes)
    options.emplace_back(QString::fromUtf16(f.code), QString::fromUtf16(f.choix));
  formes_ = new BoutonsChoix<QString>(
      options, {forme_}, [this](const QString& f) { _changerForme(f); }, true, contenu);
  formes_->setObjectName(QStringLiteral("formeType"));
  zone_->addWidget(formes_);
  dynamique_ = new QWidget(contenu);
  zone_->addWidget(dynamique_);
  zone_->addStretch(1);
  defile->setWidget(contenu);
  racine->addWidget(defile);
  _construire();
}

// The forms counted in pieces: no dimensions, a unit of their own and a threshold line that may be
// absent. The answer decides which buttons are built and whether _enregistrer accepts a type
// without lines.
bool EditeurType::_aLUnite() const
{
  return forme_ == QLatin1String("unite") || forme_ == QLatin1String("encre");
}

// "Nouveau type" is for the previews only; _enregistrer reads the name field itself and refuses an
// empty name.
QString EditeurType::_prefixe() const
{
  const QString n = nom_->texte().trimmed();
  return n.isEmpty() ? QStringLiteral("Nouveau type") : n;
}

// A blank unit counts as "u" both beside the threshold field and in the saved type, so clearing
// the field never sends an empty unit.
QString EditeurType::_suffixeUnite() const
{
  const QString u = texteUnite_.trimmed();
  return u.isEmpty() ? QStringLiteral("u") : u;
}

QStringList EditeurType::apercus() const
{
  QStringList r;
  for (QLabel* l : apercus_)
    r << l->text();
  return r;
}

// Everything under the form choice, made again when the form or the lines change.
void EditeurType::_construire()
{
  // The new widget takes the place of the old one in zone_. The old one is hidden at once, so the
  // two are not seen together, and goes through deleteLater, which leaves its children alive until
  // control is back in the event loop.
  auto* ancien = dynamique_;
  dynamique_ = new QWidget(ancien->parentWidget());
  delete zone_->replaceWidget(ancien, dynamique_); // the old item is ours to delete
  ancien->hide();
  ancien->deleteLater();
  // All of these point into the widget being dropped. They are emptied before anything new is
  // made, and a null machine_champ_ later tells _remplirMachines that the form has no machine
  // field.
  apercus_.clear();
  seuils_.clear();
  unite_ = nullptr;
  machine_champ_ = nullptr;
  auto* c = new QVBoxLayout(dynamique_);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(10);
  if (forme_ == QLatin1String("rouleau") || forme_ == QLatin1String("metre")) {
    auto* imprimable = new LigneInterrupteur(
        QStringLiteral(
            "Matière d’impression (sinon proposée au brief comme matière non imprimée, sans machine)"),
        {}, dynamique_);
    imprimable->setObjectName(QStringLiteral("imprimable"));
    imprimable->definirEtat(imprimable_);
    // The choice is kept in imprimable_, so it survives a rebuild, even by way of a form without
    // the switch: turned off for rolls, then plates, then metres, it is still off.
    connect(imprimable, &LigneInterrupteur::bascule, this, [this, imprimable](bool actif) {
      imprimable_ = actif;
      imprimable->definirEtat(actif);
    });
    c->addWidget(imprimable);
  }
  if (_aLUnite()) {
    unite_ = new ChampTexte(decorationChamp(forme_ == QLatin1String("encre")
                                                ? QStringLiteral("Unité (bouteille, bidon, cartouche, tête…)")
                                                : QStringLiteral("Unité (u, boîte, litre…)")),
                            dynamique_);
    unite_->setObjectName(QStringLiteral("uniteType"));
    unite_->definirTexte(texteUnite_);
    // Typing a unit changes the suffix beside the threshold in place; a rebuild here would destroy
    // the field being typed in.
    connect(unite_, &ChampTexte::texteModifie, this, [this](const QString& t) {
      texteUnite_ = t;
      for (ChampNombre* s : seuils_)
        if (s->suffixe())
          s->suffixe()->setText(_suffixeUnite());
    });
    c->addWidget(unite_);
  }
  if (forme_ == QLatin1String("encre")) {
    machine_champ_ = new ChampChoix(QStringLiteral("Machine"), false, dynamique_);
    machine_champ_->setObjectName(QStringLiteral("machineType"));
    connect(machine_champ_, &ChampChoix::choisi, this, [this](const QVariant& v) { machine_ = idDe(v); });
    // Before the machines have arrived this gives the "Aucune machine" entry alone;
    // _chargerMachines fills the field again when they are there.
    _remplirMachines();
    c->addWidget(machine_champ_);
    // The machines are asked for at the first showing of the ink form and not again by this
    // editor; later rebuilds use the list kept in machines_.
    if (!machinesDemandees_) {
      machinesDemandees_ = true;
      static_cast<void>(_chargerMachines());
    }
  }
  c->addSpacing(10);
  const Forme& f = formeDe(forme_);
  c->addWidget(titreSection(QString::fromUtf16(f.section), dynamique_));
  c->addWidget(texte(QString::fromUtf16(f.explication), dynamique_, styleSecondaire(14)));
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    // The lambdas below keep this address. It stays valid after the line is removed, because
    // removed lines are moved to retirees_ and not freed.
    _LigneFormat* l = formats_[i].get();
    auto* boite = new QFrame(dynamique_);
    boite->setObjectName(QStringLiteral("format_%1").arg(i + 1));
    boite->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                             .arg(boite->objectName(), theme::hex(couleurs::bordure)));
    auto* dans = new QVBoxLayout(boite);
    dans->setContentsMargins(12, 12, 12, 12);
    dans->setSpacing(8);
    auto* champs = new QWidget(boite);
    auto* flux = new DispositionFlux(champs, 8, 8);
    auto* apercu = texte(QString(), boite, styleSecondaire(14));
    apercu->setObjectName(QStringLiteral("apercu"));
    // Makes one number field tied to one text of the line. The pointer to member lets the same
    // lambda serve a, b, c and seuil: each change is written straight back to the line, then the
    // previews follow. The inner connection copies what it needs, as the references taken here end
    // with _construire.
    auto champ = [&](const QString& libelle, const QString& suffixe, QString _LigneFormat::*texteDe,
                     const QString& nom) {
      auto* n = new ChampNombre(libelle, {.suffixe = suffixe}, champs);
      n->setObjectName(nom);
      n->setFixedWidth(128);
      n->definirTexte(l->*texteDe);
      connect(n, &ChampNombre::change, this, [this, l, texteDe](const QString& t) {
        l->*texteDe = t;
        _majApercus();
      });
      flux->addWidget(n);
      return n;
    };
    if (forme_ == QLatin1String("rouleau")) {
      champ(QStringLiteral("laize"), QStringLiteral("cm"), &_LigneFormat::a, QStringLiteral("a"));
      champ(QStringLiteral("métrage"), QStringLiteral("m"), &_LigneFormat::b, QStringLiteral("b"));
      champ(QStringLiteral("seuil"), QStringLiteral("ml"), &_LigneFormat::seuil, QStringLiteral("seuil"));
    } else if (forme_ == QLatin1String("metre")) {
      champ(QStringLiteral("laize"), QStringLiteral("cm"), &_LigneFormat::a, QStringLiteral("a"));
      champ(QStringLiteral("seuil"), QStringLiteral("ml"), &_LigneFormat::seuil, QStringLiteral("seuil"));
    } else if (forme_ == QLatin1String("plaque")) {
      champ(QStringLiteral("largeur"), QStringLiteral("cm"), &_LigneFormat::a, QStringLiteral("a"));
      champ(QStringLiteral("hauteur"), QStringLiteral("cm"), &_LigneFormat::b, QStringLiteral("b"));
      champ(QStringLiteral("épaisseur"), QStringLiteral("mm"), &_LigneFormat::c, QStringLiteral("c"));
      champ(QStringLiteral("seuil"), QStringLiteral("plaques"), &_LigneFormat::seuil,
            QStringLiteral("seuil"));
    } else {
      // Only these fields go into seuils_: their suffix is the unit the user types, while the
      // other forms have fixed ones.
      seuils_ << champ(QStringLiteral("seuil d’alerte"), _suffixeUnite(), &_LigneFormat::seuil,
                       QStringLiteral("seuil"));
    }
    dans->addWidget(champs);
    auto* bas = new QHBoxLayout;
    bas->addWidget(apercu, 1);
    apercus_ << apercu;
    if (!_aLUnite()) {
      auto* retirer = new QPushButton(QStringLiteral("Retirer"), boite);
      retirer->setObjectName(QStringLiteral("retirerFormat"));
      definirRole(retirer, Role::texte);
      // The position stays right for the life of the button, since adding or removing a line
      // rebuilds all the boxes with new positions.
      const int index = static_cast<int>(i);
      // The removal waits for the event loop: _retirer replaces the widget holding this button,
      // whose click is still being handled.
      connect(retirer, &QPushButton::clicked, this,
              [this, index] { QTimer::singleShot(0, this, [this, index] { _retirer(index); }); });
      bas->addWidget(retirer);
    }
    dans->addLayout(bas);
    c->addWidget(boite);
  }
  // A form counted in pieces offers the button only while it has no line, so no second threshold
  // can be added here; its line has no "Retirer" button either.
  if (_aLUnite()) {
    if (formats_.empty()) {
      auto* seuil = new QPushButton(QStringLiteral("Indiquer un seuil"), dynamique_);
      seuil->setObjectName(QStringLiteral("ajouterFormat"));
      connect(seuil, &QPushButton::clicked, this,
              [this] { QTimer::singleShot(0, this, [this] { _ajouter(); }); });
      c->addWidget(seuil);
    }
  } else {
    auto* ajouter =
        new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                        forme_ == QLatin1String("plaque") ? QStringLiteral("Ajouter un format de plaque")
                                                          : QStringLiteral("Ajouter une laize"),
                        dynamique_);
    ajouter->setObjectName(QStringLiteral("ajouterFormat"));
    connect(ajouter, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { _ajouter(); }); });
    c->addWidget(ajouter);
  }
  c->addSpacing(10);
  enregistrer_ = new QPushButton(QStringLiteral("Enregistrer"), dynamique_);
  enregistrer_->setObjectName(QStringLiteral("enregistrerType"));
  definirRole(enregistrer_, Role::plein);
  // The form and the lines can still be changed while a save runs, so newly made buttons take over
  // the busy state.
  enregistrer_->setEnabled(!occupe_);
  connect(enregistrer_, &QPushButton::clicked, this, [this] { static_cast<void>(_enregistrer()); });
  c->addWidget(enregistrer_);
  // Null for a new type, which has nothing to remove yet; the other methods test it before use.
  supprimer_ = nullptr;
  if (type_) {
    supprimer_ = new QPushButton(QStringLiteral("Retirer ce type du stock"), dynamique_);
    supprimer_->setObjectName(QStringLiteral("supprimerType"));
    definirRole(supprimer_, Role::texte);
    supprimer_->setEnabled(!occupe_);
    connect(supprimer_, &QPushButton::clicked, this, [this] { static_cast<void>(_supprimer()); });
    c->addWidget(supprimer_);
  }
  // In the constructor the editor is still hidden, and showing it will show this widget too; a
  // rebuild on screen needs the call.
  if (isVisible())
    dynamique_->show(); // shown with its children, now that they are made
  _majApercus();
}

void EditeurType::_majApercus()
{
  const QString prefixe = _prefixe();
  // Preview i belongs to line i: _construire makes one label for each line, in the same order. The
  // double bound keeps the loop within both lists.
  for (qsizetype i = 0; i < apercus_.size() && i < static_cast<qsizetype>(formats_.size()); ++i)
    apercus_[i]->setText(formats_[static_cast<std::size_t>(i)]->apercu(prefixe, forme_));
}

QCoro::Task<> EditeurType::_chargerMachines()
{
  QPointer<EditeurType> garde(this);
  QList<Machine> machines;
  // A failure is not shown: the list stays empty, the field offers only the entry without a
  // machine, and the rest of the type can still be edited.
  try {
    machines = co_await services().tenzal->machinesActives();
  } catch (...) {
  }
  if (!garde)
    co_return;
  garde->machines_ = machines;
  garde->_remplirMachines();
}

// Runs when the field is built and again when the machines arrive. If the form has changed in
// between there is no field any more, and the answer just stays in machines_ for the next time.
void EditeurType::_remplirMachines()
{
  if (!machine_champ_)
    return;
  ChampChoix::Entrees entrees{{QVariant(), QStringLiteral("Aucune machine en particulier")}};
  bool present = false;
  for (const Machine& m : machines_.value_or(QList<Machine>{})) {
    entrees.emplace_back(valeurId(m.id), m.nom);
    present = present || (machine_ && *machine_ == m.id);
  }
  // A machine of the type that is not among the loaded ones shows as none: with machine_ at 7 and
  // machines 3 and 5, present stays false and the empty value is selected.
  machine_champ_->definirEntrees(entrees, present ? valeurId(machine_) : QVariant());
}

void EditeurType::_changerForme(const QString& forme)
{
  // Choosing the current form again must not go on, or the lines already typed would be lost.
  if (forme == forme_)
    return;
  forme_ = forme;
  formes_->definirChoisis({forme});
  // The old fields live until deleteLater takes effect and still hold the addresses of these
  // lines, so the lines are put aside rather than freed.
  for (auto& l : formats_)
    retirees_.push_back(std::move(l));
  formats_.clear();
  // Nothing is carried over, since a, b and c would change meaning: the new form starts with one
  // new line without an id.
  formats_.push_back(std::make_unique<_LigneFormat>(_LigneFormat::vide(forme)));
  _construire();
}

void EditeurType::_ajouter()
{
  formats_.push_back(std::make_unique<_LigneFormat>(_LigneFormat::vide(forme_)));
  _construire();
}

void EditeurType::_retirer(int index)
{
  // The call comes through a timer, so the list may have changed since the click: two quick clicks
  // on a single line queue index 0 twice, and the second finds an empty list.
  if (index < 0 || index >= static_cast<int>(formats_.size()))
    return;
  retirees_.push_back(std::move(formats_[static_cast<std::size_t>(index)]));
  formats_.erase(formats_.begin() + index);
  _construire();
}

// Sends the type and all its lines in one request, then passes the saved type to the callback. A
// name is required, and at least one line for the forms that have dimensions; a type counted in
// pieces may have none.
QCoro::Task<> EditeurType::_enregistrer()
{
  if (occupe_)
    co_return;
  const QString nom = nom_->texte().trimmed();
  if (nom.isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez le nom du type."), true);
    co_return;
  }
  if (!_aLUnite() && formats_.empty()) {
    afficherMessage(this, QStringLiteral("Ajoutez au moins un format."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet();
  corps.inserer(QStringLiteral("nom"), nom);
  corps.inserer(QStringLiteral("forme"), forme_);
  // Only the piece forms send the typed unit; the others send "u" even if texteUnite_ still holds
  // a text from an earlier choice.
  corps.inserer(QStringLiteral("unite"), _aLUnite() ? _suffixeUnite() : QStringLiteral("u"));
  if (forme_ == QLatin1String("encre"))
    corps.inserer(QStringLiteral("machine"),
                  machine_ ? json::Ecrit(static_cast<long long>(*machine_)) : json::Ecrit());
  // The same rule for the switch: a form that does not show it sends false, whatever imprimable_
  // remembers.
  corps.inserer(QStringLiteral("imprimable"),
                forme_ == QLatin1String("rouleau") || forme_ == QLatin1String("metre") ? imprimable_ : false);
  json::Ecrit lignes = json::Ecrit::liste();
  for (const auto& l : formats_)
    lignes.ajouter(l->json(forme_));
  corps.inserer(QStringLiteral("formats"), std::move(lignes));
  // The page can be closed during the request, so from the co_await on the editor is reached
  // through this pointer.
  QPointer<EditeurType> garde(this);
  occupe_ = true;
  enregistrer_->setEnabled(false);
  if (supprimer_)
    supprimer_->setEnabled(false);
  std::optional<TypeMatiere> enregistre;
  try {
    enregistre = co_await services().tenzal->enregistrerType(
        type_ ? std::optional<qint64>(type_->id) : std::nullopt, std::move(corps));
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
  }
  if (garde && enregistre) {
    afficherMessage(
        garde, QStringLiteral("Paramétrage enregistré : les articles de stock sont créés ou mis à jour."));
    // Copied out first: closing the page or reloading the list can destroy the editor, and apres_
    // with it, before the callback has finished.
    Rappel apres = garde->apres_;
    // An editor on a page of its own closes that page before the callback reloads the list beneath
    // it.
    if (garde->pagePropre_)
      if (Route* r = routeDe(garde))
        r->fermer();
    if (apres)
      co_await apres(enregistre);
  }
  // Reached after a failure as well, so that the user can correct the type and try again. The
  // members are read afresh, because a rebuild during the wait has made other buttons.
  if (garde) {
    garde->occupe_ = false;
    if (garde->enregistrer_)
      garde->enregistrer_->setEnabled(true);
    if (garde->supprimer_)
      garde->supprimer_->setEnabled(true);
  }
}

QCoro::Task<> EditeurType::_supprimer()
{
  if (!type_)
    co_return;
  QPointer<EditeurType> garde(this);
  // A copy, so the id and the name used after the waits do not depend on the editor's own type_.
  const TypeMatiere type = *type_;
  QuestionConfirmation q{
      QStringLiteral("Retirer « ") + type.nom + QStringLiteral(" » ?"),
      QStringLiteral("S’il a déjà servi (stock, travaux), il est seulement désactivé et reste dans "
                     "l’historique."),
      QStringLiteral("Retirer"), QStringLiteral("Annuler"), true};
  const bool oui = co_await Dialogues::courant().confirmer(this, q);
  if (!oui || !garde)
    co_return;
  try {
    // Only the id is sent: whether the type is erased or just deactivated is not decided here.
    co_await services().tenzal->supprimerType(type.id);
  } catch (...) {
    if (garde)
      afficherErreur(garde, std::current_exception());
    co_return;
  }
  if (!garde)
    co_return;
  afficherMessage(garde, QStringLiteral("« ") + type.nom + QStringLiteral(" » retiré du stock."));
  Rappel apres = garde->apres_;
  if (garde->pagePropre_)
    if (Route* r = routeDe(garde))
      r->fermer();
  // No type is passed on, so ParametrageStock drops its selection and a wide layout opens the
  // first type that is left.
  if (apres)
    co_await apres(std::nullopt);
}

// --- type list ---

namespace {

// One type in the list, as a button with labels laid out inside it. QAbstractButton draws nothing
// by itself, so paintEvent fills the background and the labels only choose colours that can be
// read on it.
class _RangeeType : public QAbstractButton {
public:
  _RangeeType(const TypeMatiere& t, bool choisi, QWidget* parent) : QAbstractButton(parent), choisi_(choisi)
  {
    setObjectName(QStringLiteral("type_%1").arg(t.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMinimumHeight(56);
    setProperty("choisi", choisi);
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(16, 8, 12, 8);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* nom = texte(t.nom, this,
                      QStringLiteral("font-size: 16px; font-weight: 500; color: %1;")
                          .arg(choisi ? QStringLiteral("white") : theme::hex(couleurs::texte)));
    textes->addWidget(nom);
    auto* resume = texte(_resumeType(t), this,
                         QStringLiteral("font-size: 13px; color: %1;")
                             .arg(theme::hex(choisi ? couleurs::teinte : couleurs::texteSecondaire)));
    resume->setObjectName(QStringLiteral("resumeType"));
    textes->addWidget(resume);
    r->addLayout(textes, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(pixmapIcone(
        Icone::ChevronDroite, choisi ? QColor(Qt::white) : QColor::fromRgba(couleurs::texteSecondaire), 20));
    r->addWidget(chevron);
    // A label under the pointer would otherwise be the target of the click; this way the whole row
    // answers as one button.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The height follows the texts but not below 56 px: a layout asking for 44 gives 56, one asking
  // for 70 stays at 70.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo({0, 56}); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    // The selected colour wins over the hover tint. The last pixel row is painted over afterwards,
    // as the divider from the next row.
    p.fillRect(rect(), choisi_ ? QColor::fromRgba(couleurs::primaire)
                               : (underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white)));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
  }

private:
  bool choisi_;
};

} // namespace

// The selection only marks a row. A narrow layout passes none, because there the editor is not
// beside the list.
_ListeTypes::_ListeTypes(const QList<TypeMatiere>& types, std::optional<qint64> selection,
                         std::function<void(qint64)> choisir, QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("listeTypes"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 16, 0, 16);
  c->setSpacing(0);
  auto* titre = titreSection(QStringLiteral("types de matière"), this);
  titre->setContentsMargins(16, 0, 16, 8);
  c->addWidget(titre);
  for (const TypeMatiere& t : types) {
    auto* r = new _RangeeType(t, selection && *selection == t.id, this);
    const qint64 id = t.id;
    connect(r, &QAbstractButton::clicked, this, [choisir, id] { choisir(id); });
    c->addWidget(r);
  }
  auto* nouveau = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                                  QStringLiteral("Nouveau type"), this);
  nouveau->setObjectName(QStringLiteral("nouveauType"));
  // -1 stands for a type that does not exist yet: no loaded type is expected to match it, so
  // _disposer and _choisir both end up with an empty editor.
  connect(nouveau, &QPushButton::clicked, this, [choisir] { choisir(-1); });
  auto* marge = new QHBoxLayout;
  marge->setContentsMargins(16, 12, 16, 0);
  marge->addWidget(nouveau);
  c->addLayout(marge);
  c->addStretch(1);
}

// --- settings view ---

ParametrageStock::ParametrageStock(Rappel apres, QWidget* parent) : QWidget(parent), apres_(std::move(apres))
{
  setObjectName(QStringLiteral("ParametrageStock"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  chargeur_ = new Chargeur<QList<TypeMatiere>>(
      [] { return services().tenzal->typesMatiere(); },
      [this](QWidget* parent, const QList<TypeMatiere>&, std::function<void()>) -> QWidget* {
        // The loader gets an empty row at first. _disposer fills it on the next turn of the event
        // loop, when this function has returned and the data can be read from the loader's state.
        vue_ = new QWidget(parent);
        auto* l = new QHBoxLayout(vue_);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        contenu_ = nullptr;
        QTimer::singleShot(0, this, [this] { _disposer(); });
        return vue_;
      },
      this,
      [this](QWidget*, const QList<TypeMatiere>&) {
        // For new data on a view already built: vue_ is kept and only its content is made again.
        contenu_ = nullptr;
        _disposer();
        return true;
      });
  c->addWidget(chargeur_);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}

// Searched for on each call, as _disposer replaces the editor. There is none before the first
// load, and in a narrow layout the editor is on a pushed page, outside vue_.
EditeurType* ParametrageStock::editeur() const
{
  return vue_ ? vue_->findChild<EditeurType*>() : nullptr;
}

void ParametrageStock::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  // large_ holds the layout built last, so only crossing the limit of 860 rebuilds: from 900 to
  // 870 nothing happens, from 870 to 850 the editor goes. Rebuilding at each resize would throw
  // away what is being typed.
  if ((width() >= stock::largeurTableau) != large_)
    _disposer();
}

void ParametrageStock::_disposer()
{
  // A resize can come before the first answer; there is nothing to lay out then, and the timer or
  // the update will call again.
  if (!vue_ || !chargeur_->etat().donnees)
    return;
  const QList<TypeMatiere>& types = *chargeur_->etat().donnees;
  large_ = width() >= stock::largeurTableau;
  auto* ligne = static_cast<QHBoxLayout*>(vue_->layout());
  // takeAt hands the layout item over, hence the delete. The widgets go later instead, because
  // this can run inside the callback of the very editor being replaced.
  while (QLayoutItem* item = ligne->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QPointer<ParametrageStock> garde(this);
  // The choice waits one turn of the event loop, since _choisir may remove the row whose click is
  // still being handled. The pointer is tested at the click and again when the timer fires.
  auto choisir = [garde](qint64 id) {
    if (garde)
      QTimer::singleShot(0, garde, [garde, id] {
        if (garde)
          garde->_choisir(id);
      });
  };
  if (large_) {
    // With no choice made, the first type is opened; with no types at all, -1 is used. An id found
    // in no type, -1 included, leaves type empty, and the editor then starts a new one.
    std::optional<qint64> choisi = selection_;
    if (!choisi)
      choisi = types.isEmpty() ? -1 : types.front().id;
    std::optional<TypeMatiere> type;
    for (const TypeMatiere& t : types)
      if (t.id == *choisi)
        type = t;
    auto* defile = new QScrollArea(vue_);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setFixedWidth(320);
    defile->setWidget(new _ListeTypes(types, choisi, choisir));
    ligne->addWidget(defile);
    auto* trait = new QFrame(vue_);
    trait->setFixedWidth(1);
    trait->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(couleurs::bordure)));
    ligne->addWidget(trait);
    auto* editeur = new EditeurType(
        type,
        [garde](std::optional<TypeMatiere> t) -> QCoro::Task<> {
          if (garde)
            co_await garde->_enregistre(t);
        },
        false, vue_);
    // Records which type the editor was built for, -1 for a new one.
    editeur->setProperty("cle", static_cast<qlonglong>(*choisi));
    ligne->addWidget(editeur, 1);
  } else {
    auto* defile = new QScrollArea(vue_);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setWidget(new _ListeTypes(types, std::nullopt, choisir));
    ligne->addWidget(defile, 1);
  }
}

// In the wide layout the choice is remembered and the row rebuilt, which marks the type and opens
// it alongside. In the narrow one the editor goes on a page of its own and selection_ is not
// touched.
void ParametrageStock::_choisir(qint64 id)
{
  if (large_) {
    selection_ = id;
    _disposer();
    return;
  }
  std::optional<TypeMatiere> type;
  if (chargeur_->etat().donnees)
    for (const TypeMatiere& t : *chargeur_->etat().donnees)
      if (t.id == id)
        type = t;
  Navigateur* n = Navigateur::pour(this);
  if (!n)
    return;
  QPointer<ParametrageStock> garde(this);
  // The page's builder takes its own copy of the type and a guarded pointer, so it does not rely
  // on this method's locals or on the list still being there.
  auto* page = new PageTenzal([type, garde](QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    auto* barre =
        new BarreDetail(type ? QStringLiteral("type de matière") : QStringLiteral("nouveau type"), {}, w);
    barre->definirDebut(boutonRetour(w, barre));
    c->addWidget(barre);
    c->addWidget(new EditeurType(
                     type,
                     [garde](std::optional<TypeMatiere>) -> QCoro::Task<> {
                       // The saved type is not passed on: nothing is selected in a narrow list,
                       // and a later widening starts from the first type.
                       if (garde)
                         co_await garde->_enregistre(std::nullopt);
                     },
                     true, w),
                 1);
    return w;
  });
  n->pousser(page);
}

QCoro::Task<> ParametrageStock::_enregistre(std::optional<TypeMatiere> type)
{
  QPointer<ParametrageStock> garde(this);
  // The order matters: the types are reloaded first, so that the final _disposer finds the saved
  // one among them.
  co_await chargeur_->recharger();
  if (garde && garde->apres_)
    co_await garde->apres_();
  if (!garde)
    co_return;
  // Set after the reload, then laid out again. After saving a new type that got id 12, the
  // selection goes from -1 to 12 and the editor opens on that type instead of on an empty one.
  garde->selection_ = type ? std::optional<qint64>(type->id) : std::nullopt;
  garde->_disposer();
}

// --- suppliers ---

_FormulaireFournisseur::_FormulaireFournisseur(std::optional<Fournisseur> f, QWidget* parent)
    : Formulaire(
          f ? QStringLiteral("fournisseur") : QStringLiteral("nouveau fournisseur"),
          {.legende = true,
           .libelleSoumission = f ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter le fournisseur")},
          parent),
      fournisseur_(std::move(f))
{
  setObjectName(QStringLiteral("formulaireFournisseur"));
  // Creates, names and fills a field and adds it to the form, so the order of the calls below is
  // the order on screen.
  auto champ = [this](const QString& libelle, const QString& nom, const QString& valeur, bool obligatoire,
                      bool lignes = false) {
    auto* c = new ChampTexte(decorationChamp(libelle, {.obligatoire = obligatoire}), this, lignes);
    c->setObjectName(nom);
    c->definirTexte(valeur);
    ajouterChamp(c);
    return c;
  };
  // A new supplier starts from a default Fournisseur, which lets one path fill the fields in both
  // cases.
  const Fournisseur v = fournisseur_.value_or(Fournisseur{});
  nom_ = champ(QStringLiteral("Nom"), QStringLiteral("nom"), v.nom, true);
  mettreMajuscules(nom_, Majuscules::mots);
  contact_ = champ(QStringLiteral("Contact"), QStringLiteral("contact"), v.contact, false);
  mettreMajuscules(contact_, Majuscules::mots);
  telephone_ = champ(QStringLiteral("Téléphone"), QStringLiteral("telephone"), v.telephone, false);
  email_ = champ(QStringLiteral("E-mail"), QStringLiteral("email"), v.email, false);
  notes_ = champ(QStringLiteral("Notes"), QStringLiteral("notes"), v.notes, false, true);
  if (QPlainTextEdit* zone = notes_->zone()) {
    // One line to three as the text grows, then it scrolls.
    auto ajuster = [zone] {
      // The layout of a QPlainTextEdit document gives its height in lines, not in pixels. With a
      // line spacing of 18, two lines give 18 × 2 + 20 = 56 px; five lines are held to three, 74
      // px.
      const int n = std::clamp(static_cast<int>(std::ceil(zone->document()->size().height())), 1, 3);
      zone->setFixedHeight(zone->fontMetrics().lineSpacing() * n + 20);
      zone->setVerticalScrollBarPolicy(n < 3 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    };
    ajuster();
    // The field is the context of the connection, so the lambda cannot be called once the field is
    // gone.
    connect(zone->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, zone,
            ajuster);
  }
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_enregistrer()); });
}

QCoro::Task<> _FormulaireFournisseur::_enregistrer()
{
  if (occupe())
    co_return;
  if (nom_->texte().trimmed().isEmpty()) {
    afficherMessage(this, QStringLiteral("Indiquez le nom du fournisseur."), true);
    co_return;
  }
  json::Ecrit corps = json::Ecrit::objet({{"nom", nom_->texte().trimmed()},
                                          {"contact", contact_->texte().trimmed()},
                                          {"telephone", telephone_->texte().trimmed()},
                                          {"email", email_->texte().trimmed()},
                                          {"notes", notes_->texte().trimmed()}});
  // The references stay good because this coroutine awaits the request before its locals end.
  // corps is moved out, so requete serves for one run; another attempt builds a new body.
  const std::function<QCoro::Task<>()> requete = [&]() -> QCoro::Task<> {
    co_await services().tenzal->enregistrerFournisseur(
        fournisseur_ ? std::optional<qint64>(fournisseur_->id) : std::nullopt, std::move(corps));
  };
  // False means either a failure, already shown and leaving the form open with its texts, or a
  // form that is gone. The true passed on is what makes ListeFournisseurs reload.
  if (co_await stock::executer(this, requete))
    fermerFormulaire(this, true);
}

// Empty parts are left out, so no separator is left dangling: without a contact, the phone and the
// e-mail alone are joined by one dot. With nothing filled in, the result is empty.
QString ListeFournisseurs::sousTitre(const Fournisseur& f)
{
  QStringList parties;
  for (const QString& t : {f.contact, f.telephone, f.email})
    if (!t.isEmpty())
      parties << t;
  return parties.join(QStringLiteral(" · "));
}

namespace {

// One supplier in the list. The whole row is the button; the pencil is only a picture in it.
class _RangeeFournisseur : public QAbstractButton {
public:
  _RangeeFournisseur(const Fournisseur& f, QWidget* parent) : QAbstractButton(parent)
  {
    setObjectName(QStringLiteral("fournisseur_%1").arg(f.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(16, 10, 12, 10);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texte(f.nom, this, QStringLiteral("font-weight: 500;")));
    auto* sous = texte(ListeFournisseurs::sousTitre(f), this, styleSecondaire(13));
    sous->setObjectName(QStringLiteral("sousTitre"));
    textes->addWidget(sous);
    r->addLayout(textes, 1);
    auto* crayon = new QLabel(this);
    crayon->setObjectName(QStringLiteral("modifierFournisseur"));
    crayon->setProperty("icone", static_cast<int>(Icone::Modifier));
    crayon->setPixmap(pixmapIcone(Icone::Modifier, QColor::fromRgba(couleurs::texteSecondaire), 20));
    r->addWidget(crayon);
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  }
};

} // namespace

ListeFournisseurs::ListeFournisseurs(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ListeFournisseurs"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  chargeur_ = new Chargeur<QList<Fournisseur>>(
      [] { return services().tenzal->fournisseurs(); },
      [this](QWidget* parent, const QList<Fournisseur>& fournisseurs, std::function<void()>) -> QWidget* {
        // The column is only filled here; poser, at the end, puts it into the scroll area that the
        // loader receives.
        const stock::ColonneCentree colonne = stock::colonneCentree(parent, 12);
        QWidget* contenu = colonne.contenu;
        QVBoxLayout* col = colonne.colonne;
        // The count and the button at both ends, the button on a line of its own when narrow.
        auto* tete = new QWidget(contenu);
        tete->setObjectName(QStringLiteral("teteFournisseurs"));
        auto* flux = new DispositionFlux(tete, 12, 8);
        flux->definirEtalement(true);
        auto* compte =
            titreSection(Format::pluriel(fournisseurs.size(), QStringLiteral("fournisseur")), tete);
        compte->setObjectName(QStringLiteral("compteFournisseurs"));
        flux->addWidget(compte);
        auto* ajouter = new QPushButton(qicone(Icone::Plus, Qt::white, 20),
                                        QStringLiteral("Ajouter un fournisseur"), tete);
        ajouter->setObjectName(QStringLiteral("ajouterFournisseur"));
        definirRole(ajouter, Role::plein);
        ajouter->setMinimumHeight(42);
        connect(ajouter, &QPushButton::clicked, this, [this] { static_cast<void>(_ouvrir(std::nullopt)); });
        flux->addWidget(ajouter);
        col->addWidget(tete);
        if (fournisseurs.isEmpty()) {
          auto* v = new Vide(QStringLiteral("Aucun fournisseur enregistré."), Icone::Camion, contenu);
          v->setObjectName(QStringLiteral("videFournisseurs"));
          col->addWidget(v);
        } else {
          QVBoxLayout* dans = nullptr;
          QFrame* boite = stock::boiteLignes(QStringLiteral("boiteFournisseurs"), contenu, &dans);
          for (const Fournisseur& f : fournisseurs) {
            auto* r = new _RangeeFournisseur(f, boite);
            // The supplier is copied into the lambda, since the list is a reference that need not
            // outlive this function.
            connect(r, &QAbstractButton::clicked, this, [this, f] { static_cast<void>(_ouvrir(f)); });
            dans->addWidget(r);
          }
          col->addWidget(boite);
        }
        col->addStretch(1);
        return colonne.poser(true);
      },
      this);
  c->addWidget(chargeur_);
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });
}

QCoro::Task<> ListeFournisseurs::_ouvrir(std::optional<Fournisseur> fournisseur)
{
  QPointer<ListeFournisseurs> garde(this);
  std::function<QWidget*(QWidget*)> c = [fournisseur](QWidget* p) {
    return new _FormulaireFournisseur(fournisseur, p);
  };
  // A form closed without saving gives no value, which counts as false: the list is then left as
  // it is.
  const std::optional<bool> r = co_await afficherFormulaire<bool>(this, std::move(c));
  if (garde && r.value_or(false))
    co_await garde->chargeur_->recharger();
}
