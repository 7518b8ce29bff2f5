/*
 * Holds the vocabulary of the store bank, the texts made from it, and the screen that lists the
 * stores. The screen loads the summaries once and filters them locally by format and search words,
 * without asking the server again. Each finished load passes through _donneesChargees, which
 * renews the suggestions and the chips before filtering; a change of search or format goes
 * straight to _filtrer. The filter gives the remaining stores to the list, which groups them by
 * chain and builds a row when one is to be shown. Coming back from a store reloads everything.
 */
#include "ecrans/magasins/magasins.h"

#include "api/tenzal.h"
#include "ecrans/magasins/formulaires_magasin.h"
#include "ecrans/magasins/magasin.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "socle/mise_en_page.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/rangee_puces.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

// --- vocabulary ---

const std::vector<FormatMagasin>& formatsMagasin()
{
  // The first text is the code compared with a store's format, the second the label libelleFormat
  // returns. Changing a code here would cut it off from the stores that carry it.
  static const std::vector<FormatMagasin> table{
      {QStringLiteral("hypermarche"), QStringLiteral("Hypermarché"), QStringLiteral("hypermarchés")},
      {QStringLiteral("supermarche"), QStringLiteral("Supermarché"), QStringLiteral("supermarchés")},
      {QStringLiteral("proximite"), QStringLiteral("Magasin de proximité"), QStringLiteral("proximité")},
      {QStringLiteral("agence"), QStringLiteral("Agence d’un client"), QStringLiteral("agences")},
      {QStringLiteral("autre"), QStringLiteral("Autre"), QStringLiteral("autres")},
  };
  return table;
}

const std::vector<TypeMobilier>& typesMobilier()
{
  // The order of this table is the order of the sections on a store's sheet. The last value is
  // true for types meant for agencies and false for the others. The table is static, so the
  // pointers _type returns into it stay valid.
  static const std::vector<TypeMobilier> table{
      {QStringLiteral("tg"), QStringLiteral("Tête de gondole (TG)"), QStringLiteral("TG"),
       QStringLiteral("têtes de gondole"), false},
      {QStringLiteral("cp"), QStringLiteral("Cache-palette (CP)"), QStringLiteral("CP"),
       QStringLiteral("cache-palettes"), false},
      {QStringLiteral("ac"), QStringLiteral("Allée centrale (AC)"), QStringLiteral("AC"),
       QStringLiteral("allée centrale"), false},
      {QStringLiteral("vitrine"), QStringLiteral("Vitrine"), QStringLiteral("Vitrine"),
       QStringLiteral("vitrines"), true},
      {QStringLiteral("mur"), QStringLiteral("Mur"), QStringLiteral("Mur"), QStringLiteral("murs"), true},
  };
  return table;
}

namespace {

// Null for an unknown code. The text functions below then fall back to the code itself, so a type
// missing from the table still shows something.
const TypeMobilier* _type(const QString& code)
{
  for (const TypeMobilier& t : typesMobilier())
    if (t.code == code)
      return &t;
  return nullptr;
}

} // namespace

// An unknown type is offered to nobody. "vitrine" is offered to an agency and "tg" is not; for the
// other stores it is the reverse.
bool typeOffert(const QString& type, bool agence)
{
  const TypeMobilier* t = _type(type);
  return t && t->agence == agence;
}

QString titreSectionMobilier(const QString& type)
{
  const TypeMobilier* t = _type(type);
  if (!t)
    return type;
  // Agency types have a short form that only repeats their name, so it is left out: "vitrines",
  // but "têtes de gondole (TG)".
  return t->agence ? t->pluriel : t->pluriel + QStringLiteral(" (") + t->sigle + QLatin1Char(')');
}

const QStringList& enseignesFixes()
{
  static const QStringList noms{QStringLiteral("Azur Marché"), QStringLiteral("Maxi Souk"),
                                QStringLiteral("Palmeraie"), QStringLiteral("Étoile du Jour"),
                                QStringLiteral("Marché Corail")};
  return noms;
}

QStringList enseignesSuggerees(const QList<MagasinResume>& magasins)
{
  // Starts from a copy of the fixed names and adds the chain of each store; the sort comes last,
  // so the order of either source does not matter. Comparing code units puts accented capitals
  // after Z: "Étoile du Jour" comes after "Palmeraie". Names differing only in case stay separate.
  QStringList r = enseignesFixes();
  for (const MagasinResume& m : magasins)
    r << m.enseigne;
  r.removeDuplicates();
  std::sort(r.begin(), r.end()); // code units, case-sensitive
  return r;
}

// Gives one caption and text per part for the types described by parts, and a single pair for
// "cp", "vitrine" and "mur". A type known to neither gives an empty result, and its row then shows
// no dimension.
std::vector<std::pair<QString, std::optional<QString>>> cotesParPartie(const MobilierMagasin& piece)
{
  std::vector<std::pair<QString, std::optional<QString>>> r;
  for (const auto& [type, parties] : modeles::partiesMobilier()) {
    if (type != piece.type)
      continue;
    for (const modeles::CodeLibelle& partie : parties) {
      QStringList cles;
      for (const modeles::CodeLibelle& d : modeles::dimensionsPartie())
        cles << modeles::cleDimension(partie.code, d.code);
      // A part with nothing measured is kept, with no text, so that the sheet can say it is still
      // to be measured.
      r.emplace_back(partie.libelle, cotes(piece, cles));
    }
    return r;
  }
  // The values are joined in the order champsDuType gives the keys, so that order and the caption
  // have to agree.
  if (piece.type == u"cp")
    r.emplace_back(QStringLiteral("L × l × h"), cotes(piece, modeles::champsDuType(piece.type)));
  else if (piece.type == u"vitrine" || piece.type == u"mur")
    r.emplace_back(QStringLiteral("L × h"), cotes(piece, modeles::champsDuType(piece.type)));
  return r;
}

QString libelleFormat(const QString& format)
{
  for (const FormatMagasin& f : formatsMagasin())
    if (f.code == format)
      return f.libelle;
  return format;
}

QString sigleMobilier(const QString& type)
{
  const TypeMobilier* t = _type(type);
  return t ? t->sigle : type;
}

QString libelleMobilier(const QString& type)
{
  const TypeMobilier* t = _type(type);
  return t ? t->libelle : type;
}

// Joins the values in the order of the keys. Measures of 120, nothing and 45 give "120 × ? × 45
// cm", so a gap keeps its place and the others are not misread. When no key has a value the result
// is empty rather than a row of question marks.
std::optional<QString> cotes(const MobilierMagasin& piece, const QStringList& cles)
{
  QStringList valeurs;
  bool mesure = false;
  for (const QString& cle : cles) {
    const std::optional<double> v = piece.cote(cle);
    mesure = mesure || v.has_value();
    valeurs << (v ? Format::nombre(*v) : QStringLiteral("?"));
  }
  if (!mesure)
    return std::nullopt;
  return valeurs.join(QStringLiteral(" × ")) + QStringLiteral(" cm");
}

// The text a search is compared with. It uses the format's label, not its code, so that people
// find stores by the words they read. The spaces keep the end of one field from running into the
// next.
QString texteRecherche(const MagasinResume& magasin)
{
  return banques::normaliser(
      QStringList{magasin.enseigne, magasin.nom, magasin.gouvernorat, libelleFormat(magasin.format)}.join(
          QLatin1Char(' ')));
}

// Prepares the store's text again at each call. The screen's own filter compares texts it keeps in
// textes_ instead, so both have to go on using texteRecherche to agree.
bool magasinCorrespond(const MagasinResume& magasin, const QString& recherche)
{
  return correspond(texteRecherche(magasin), motsRecherche(recherche));
}

// --- search field ---

ChampRechercheMagasins::ChampRechercheMagasins(QWidget* parent)
    : ChampRecherche(QStringLiteral("Enseigne, magasin, ville, gouvernorat…"),
                     QStringLiteral("rechercheMagasins"), parent)
{
}

// --- row ---

QString LigneMagasin::titreDe(const MagasinResume& m)
{
  // An entry without a name holds the furniture common to the whole chain.
  return m.nom.isEmpty() ? QStringLiteral("Toute l’enseigne") : m.nom;
}

QString LigneMagasin::detailDe(const MagasinResume& m)
{
  QStringList parties;
  // Same priority as on the store's sheet: client, then the label given with the store, then the
  // local table.
  if (!m.client_nom.isEmpty())
    parties << m.client_nom;
  else if (!m.format_libelle.isEmpty())
    parties << m.format_libelle;
  else
    parties << libelleFormat(m.format);
  if (!m.gouvernorat.isEmpty())
    parties << m.gouvernorat;
  // Counts of zero are left out, and "à mesurer" replaces them when all are zero. A supermarket in
  // Tunis with 2 "tg", 1 "ac" and nothing else reads "Supermarché · Tunis · 2 TG · 1 AC".
  QStringList comptes;
  if (m.nb_tg > 0)
    comptes << QString::number(m.nb_tg) + QStringLiteral(" TG");
  if (m.nb_cp > 0)
    comptes << QString::number(m.nb_cp) + QStringLiteral(" CP");
  if (m.nb_ac > 0)
    comptes << QString::number(m.nb_ac) + QStringLiteral(" AC");
  if (m.nb_vitrines > 0)
    comptes << Format::pluriel(m.nb_vitrines, QStringLiteral("vitrine"));
  if (m.nb_murs > 0)
    comptes << Format::pluriel(m.nb_murs, QStringLiteral("mur"));
  parties << (comptes.isEmpty() ? QStringLiteral("à mesurer") : comptes.join(QStringLiteral(" · ")));
  if (m.nb_fichiers > 0)
    parties << Format::pluriel(m.nb_fichiers, QStringLiteral("fichier"));
  return parties.join(QStringLiteral(" · "));
}

// The row keeps its own copy of the store: the reference given comes from the list's data, which
// the next filter replaces, while the map button reads the store at the click.
LigneMagasin::LigneMagasin(const MagasinResume& magasin, QWidget* parent)
    : LigneBanque(QStringLiteral("magasin_%1").arg(magasin.id), titreDe(magasin), detailDe(magasin), parent),
      magasin_(magasin)
{
  auto* titre = new QLabel(titreDe(magasin), this);
  titre->setObjectName(QStringLiteral("titreMagasin"));
  titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
  textes()->addWidget(titre);
  auto* detail = new TexteMultiligne(detailDe(magasin), this);
  detail->setObjectName(QStringLiteral("detailMagasin"));
  detail->setStyleSheet(
      QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::texteSecondaire)));
  textes()->addWidget(detail);
  if (mobilierMesure(magasin) > 0) {
    auto* mesure = new Etiquette(QStringLiteral("mesuré"), TonEtiquette::succes, this);
    mesure->setObjectName(QStringLiteral("mesure"));
    rangee()->addWidget(mesure, 0, Qt::AlignVCenter);
  }
  // A whole chain has no single place on the map, so its row has no such button.
  if (!magasin.nom.isEmpty()) {
    auto* carte = new QToolButton(this);
    carte->setObjectName(QStringLiteral("ouvrirCarte"));
    definirRole(carte, Role::icone);
    carte->setIcon(qicone(Icone::Carte, QColor::fromRgba(couleurs::primaire), 22));
    carte->setIconSize(QSize(22, 22));
    carte->setFixedSize(40, 40);
    carte->setToolTip(QStringLiteral("Ouvrir dans Google Maps"));
    carte->setAccessibleName(QStringLiteral("Ouvrir dans Google Maps"));
    carte->setCursor(Qt::PointingHandCursor);
    connect(carte, &QToolButton::clicked, this, [this] {
      if (const std::optional<QUrl> lien = magasin_.lien())
        static_cast<void>(cartes::ouvrirMaps(lien->toString(QUrl::FullyEncoded)));
    });
    rangee()->addWidget(carte, 0, Qt::AlignVCenter);
  }
  terminer();
}

// --- list ---

ListeMagasins::ListeMagasins(Ouvrir ouvrir, Ajouter ajouter, QWidget* parent)
    : ListeGroupee(
          {.nom = QStringLiteral("listeMagasins"),
           .nomEntete = QStringLiteral("enteteEnseigne"),
           .nomVide = QStringLiteral("videMagasins"),
           .iconeVide = Icone::Magasin,
           .libelleAjouter = QStringLiteral("Ajouter un magasin"),
           .nomAjouter = QStringLiteral("ajouterMagasin")},
          // Rows are built later, from the stores of the call that shows them.
          [this](qint64 id, QWidget* parent) -> QWidget* {
            // The base class is constructed before the members this builder uses, so it must not
            // run during construction. It reads ouvrir_ at the click, not when the row is made.
            auto* ligne = new LigneMagasin(_magasin(id), parent);
            connect(ligne, &LigneMagasin::clicked, this, [this, id] {
              if (ouvrir_)
                ouvrir_(id);
            });
            return ligne;
          },
          std::move(ajouter), parent),
      ouvrir_(std::move(ouvrir))
{
}

// Finds a store by id, starting just after the last one found. When rows are asked for in list
// order, each search ends at its first step instead of going through the list again. With three
// stores and suivant_ at 2, it looks at 2, 0, then 1. The reference is good until definir replaces
// the list.
const MagasinResume& ListeMagasins::_magasin(qint64 id)
{
  const qsizetype n = magasins_.size();
  for (qsizetype k = 0; k < n; ++k) {
    const qsizetype i = (suivant_ + k) % n;
    if (magasins_.at(i).id == id) {
      // May reach the size of the list; the modulo above brings it back to 0. An empty list never
      // enters the loop, so there is no division by zero.
      suivant_ = i + 1;
      return magasins_.at(i);
    }
  }
  // An unknown id gets an empty store, static so that the returned reference stays valid.
  static const MagasinResume aucun;
  return aucun;
}

void ListeMagasins::definir(const QList<MagasinResume>& magasins, const QString& recherche)
{
  // Stored before the base class receives the entries, because building a row looks up its store
  // here by id. The search restarts from the first store, as the old place means nothing in the
  // new list.
  magasins_ = magasins;
  suivant_ = 0;
  std::vector<Entree> entrees;
  entrees.reserve(static_cast<std::size_t>(magasins.size()));
  for (const MagasinResume& m : magasins) {
    // Only the id and the chain go to the base class: the chain to group by, the id to ask for the
    // row later.
    entrees.push_back({m.id, m.enseigne});
  }
  const QString requete = recherche.trimmed();
  ListeGroupee::definir(entrees, requete.isEmpty() ? QStringLiteral("Aucun magasin dans la banque.")
                                                   : QStringLiteral("Aucun magasin ne correspond à « ") +
                                                         requete + QStringLiteral(" »."));
}

QList<LigneMagasin*> ListeMagasins::lignes()
{
  QList<LigneMagasin*> r;
  for (QWidget* w : lignesMontrees())
    r << static_cast<LigneMagasin*>(w);
  // The cast relies on the builder given in the constructor, which makes no other kind of row.
  return r;
}

// --- the bank screen ---

EcranMagasins::EcranMagasins(bool integre, QWidget* parent) : QWidget(parent), integre_(integre)
{
  setObjectName(QStringLiteral("EcranMagasins"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  auto* entete = new EnTeteBleu(QStringLiteral("magasins"), this);
  auto* actualiser = boutonActualiser(entete);
  connect(actualiser, &QToolButton::clicked, this, &EcranMagasins::_actualiser);
  entete->ajouterAction(actualiser);
  if (_peutModifier()) {
    auto* nouveau = boutonEnTete(Icone::Plus, QStringLiteral("Nouveau magasin"),
                                 QStringLiteral("nouveauMagasin"), entete);
    connect(nouveau, &QToolButton::clicked, this, &EcranMagasins::_nouveau);
    entete->ajouterAction(nouveau);
  }
  // When the screen is embedded in another one there is no page to close, so it has no such
  // button.
  if (!integre_) {
    auto* fermer = boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), entete);
    connect(fermer, &QToolButton::clicked, this, [this] { banques::fermerPage(this); });
    entete->ajouterAction(fermer);
  }
  explication_ = new QLabel(
      QStringLiteral("Mobilier des magasins habillés : têtes de gondole, cache-palettes, allée centrale."),
      entete);
  explication_->setObjectName(QStringLiteral("explicationMagasins"));
  explication_->setWordWrap(true);
  explication_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::bordure)));
  entete->ajouterLigne(explication_);
  recherche_ = new ChampRechercheMagasins(entete);
  connect(recherche_, &ChampRecherche::change, this, &EcranMagasins::_filtrer);
  entete->ajouterLigne(recherche_);
  puces_ = new RangeePuces(QStringLiteral("pucesFormats"), entete);
  connect(puces_, &RangeePuces::touchee, this, &EcranMagasins::_choisirFormat);
  // Hidden until a load succeeds, since the counts on the chips come from the stores.
  puces_->hide();
  entete->ajouterLigne(puces_);
  colonne->addWidget(entete);

  // The list is built without the loaded stores, which the builder ignores; _donneesChargees fills
  // it through _filtrer. Both first filling and later filtering thus take the same path.
  chargeur_ = new Chargeur<QList<MagasinResume>>(
      [] { return services().tenzal->magasins(); },
      [this](QWidget* parent, const QList<MagasinResume>&, std::function<void()>) -> QWidget* {
        ListeGroupee::Ajouter ajouter;
        if (_peutModifier())
          ajouter = [this] { _nouveau(); };
        return new ListeMagasins([this](qint64 id) { _ouvrir(id); }, ajouter, parent);
      },
      this, [](QWidget*, const QList<MagasinResume>&) { return true; });
  // States announced during a load are ignored. The end of a load goes through, failed or not, so
  // _donneesChargees has to cope with missing data.
  connect(chargeur_, &ChargeurBase::etatChange, this, [this] {
    if (!chargeur_->etat().chargement)
      _donneesChargees();
  });
  colonne->addWidget(chargeur_, 1);
  banques::relierActualisation(this, [this] { _actualiser(); });
  // The note shows in desktop mode only, after every crossing of its width.
  const auto disposer = [this] { explication_->setVisible(ModeBureau::de(this)); };
  // Called once now for the present width; the next line repeats it when the layout changes.
  disposer();
  suivreMiseEnPage(this, disposer);
}

bool EcranMagasins::_peutModifier() const
{
  return banques::peut(QStringLiteral("gerer_magasins"));
}

// Null while the loader shows no list, before the first load for instance, so callers test it.
ListeMagasins* EcranMagasins::liste() const
{
  return qobject_cast<ListeMagasins*>(chargeur_->vue());
}

void EcranMagasins::_actualiser()
{
  if (chargeur_)
    static_cast<void>(chargeur_->recharger());
}

// The store may have been changed or deleted on its page, so the whole list is loaded again on
// return.
void EcranMagasins::_ouvrir(qint64 id)
{
  static_cast<void>(banques::pousserPuis(
      this, [id](QWidget* parent) { return new EcranMagasin(id, parent); }, [this] { _actualiser(); }));
}

void EcranMagasins::_nouveau()
{
  static_cast<void>(_creer());
}

QCoro::Task<> EcranMagasins::_creer()
{
  // The user may close this screen while the form is open. The guard lives in the coroutine and is
  // tested before any member is used after the wait.
  QPointer<EcranMagasins> garde(this);
  // Copied so that the form gets the names known at this moment, even if a reload changes them.
  const QStringList enseignes = enseignes_;
  std::function<QWidget*(QWidget*)> construire = [enseignes](QWidget* parent) -> QWidget* {
    return new FormulaireMagasin(std::nullopt, enseignes, parent);
  };
  const std::optional<Magasin> magasin = co_await banques::pousserPage<Magasin>(this, construire);
  // No store comes back when the form is closed without saving; there is then nothing to announce
  // or open.
  if (!garde || !magasin)
    co_return;
  afficherMessage(this, magasin->titre() + QStringLiteral(" ajouté à la banque."));
  // Opening the new store also brings it into the list, because _ouvrir reloads when its page
  // closes.
  _ouvrir(magasin->id);
}

void EcranMagasins::_donneesChargees()
{
  const auto& donnees = chargeur_->etat().donnees;
  // Only a search or a format needs the folded texts: the whole list is shown without them.
  textes_.charger(this, donnees, [this] {
    // Reads the field and the format as they are when this runs, not as they were when the load
    // ended.
    if (!motsRecherche(recherche_->text()).isEmpty() || !format_.isEmpty())
      _filtrer();
  });
  // Without data there is nothing to count, so the chips go away. The suggested names of the last
  // good load are kept for the creation form.
  if (!donnees) {
    puces_->hide();
    return;
  }
  enseignes_ = enseignesSuggerees(*donnees);
  puces_->definir(
      banques::pucesComptees(formatsMagasin(), *donnees, [](const MagasinResume& m) { return m.format; }));
  // The chosen format outlives a reload, so it is marked again on the chips just defined.
  puces_->definirActive(format_);
  puces_->show();
  // Rows hold copies of their stores. Those made before this load have to go before the filter
  // runs, or a store changed on its page would keep its old title and counts.
  if (ListeMagasins* l = liste())
    l->oublierLignes();
  _filtrer();
}

// Pairs each store with its prepared search text, in the same order, so that typing does not
// prepare every text again at each letter.
std::vector<EcranMagasins::Entree> EcranMagasins::_entrees(const QList<MagasinResume>& magasins)
{
  std::vector<Entree> r;
  r.reserve(static_cast<std::size_t>(magasins.size()));
  for (const MagasinResume& m : magasins)
    r.push_back({m, texteRecherche(m)});
  return r;
}

// An empty code means all formats; _filtrer tests for it that way.
void EcranMagasins::_choisirFormat(const QString& format)
{
  format_ = format;
  puces_->definirActive(format);
  _filtrer();
}

void EcranMagasins::_filtrer()
{
  // A search typed before the stores arrive is not lost: _donneesChargees filters again at the end
  // of the load and reads the field then.
  if (!chargeur_->etat().donnees)
    return;
  const QString texte = recherche_->text();
  const QStringList mots = motsRecherche(texte);
  // With no word and no format the whole list is shown directly, without touching the prepared
  // texts. Words are tested rather than the raw text, so a search of spaces alone counts as none.
  if (mots.isEmpty() && format_.isEmpty()) {
    if (ListeMagasins* l = liste())
      l->definir(*chargeur_->etat().donnees, texte);
    return;
  }
  QList<MagasinResume> montres;
  // A store has to pass both tests: the chosen format, if there is one, and the words of the
  // search. The order of the loaded list is kept.
  for (const Entree& e : textes_.entrees(*chargeur_->etat().donnees))
    if ((format_.isEmpty() || e.magasin.format == format_) && correspond(e.texte, mots))
      montres << e.magasin;
  // The text as typed goes along with the result because the list quotes it when no store matches.
  if (ListeMagasins* l = liste())
    l->definir(montres, texte);
}
