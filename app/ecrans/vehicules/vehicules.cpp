/*
 * Shows the vehicle bank: it loads the list once from the server side, then searches and filters
 * it in memory. The loader builds an empty list widget; when a load ends, the screen counts the
 * category chips and pushes the matching vehicles into that widget, which builds its rows by id. A
 * keystroke or a chip only runs the filter again, over texts folded once per load. The same
 * folding must serve the search words and the vehicle texts, or matches are lost. Opening or
 * creating a vehicle leads to its page, whose follow-up reloads the list.
 */
#include "ecrans/vehicules/vehicules.h"

#include "api/tenzal.h"
#include "ecrans/vehicules/formulaires_vehicule.h"
#include "ecrans/vehicules/vehicule.h"
#include "outils/format.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/champ_recherche.h"
#include "widgets/chargeur.h"
#include "widgets/rangee_puces.h"
#include "widgets/texte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

// --- code tables ---

const std::vector<CategorieVehicule>& categoriesVehicule()
{
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. The code is what `VehiculeResume::categorie` is compared with, so changing one here
  // detaches the vehicles that carry it.
  static const std::vector<CategorieVehicule> table{
      {QStringLiteral("fourgonnette"), QStringLiteral("Fourgonnette"), QStringLiteral("fourgonnettes")},
      {QStringLiteral("fourgon"), QStringLiteral("Fourgon"), QStringLiteral("fourgons")},
      {QStringLiteral("pick_up"), QStringLiteral("Pick-up"), QStringLiteral("pick-up")},
      {QStringLiteral("plateau"), QStringLiteral("Camion plateau"), QStringLiteral("plateaux")},
      {QStringLiteral("chassis_cabine"), QStringLiteral("Châssis-cabine (caisse fabriquée)"),
       QStringLiteral("châssis-cabines")},
      {QStringLiteral("cabine"), QStringLiteral("Cabine de camion (tête)"), QStringLiteral("cabines")},
      {QStringLiteral("autre"), QStringLiteral("Autre"), QStringLiteral("autres")},
  };
  return table;
}

const TableCodes& fiabilitesVehicule()
{
  static const TableCodes table{
      {QStringLiteral("officiel"), QStringLiteral("Officiel constructeur")},
      {QStringLiteral("concordant"), QStringLiteral("Concordant")},
      {QStringLiteral("une_source"), QStringLiteral("Une source")},
      {QStringLiteral("ecart"), QStringLiteral("Écart entre sources")},
      {QStringLiteral("a_mesurer"), QStringLiteral("À mesurer")},
      {QStringLiteral("verifie"), QStringLiteral("Vérifié sur le véhicule")},
  };
  return table;
}

const TableCodes& piecesVehicule()
{
  static const TableCodes table{
      {QStringLiteral("cote"), QStringLiteral("Côté total")},
      {QStringLiteral("aile"), QStringLiteral("Aile")},
      {QStringLiteral("porte"), QStringLiteral("Porte cabine")},
      {QStringLiteral("cote_cabine"), QStringLiteral("Côté cabine")},
      {QStringLiteral("porte_laterale"), QStringLiteral("Porte latérale")},
      {QStringLiteral("arriere"), QStringLiteral("Arrière total")},
      {QStringLiteral("portes_arriere"), QStringLiteral("Portes arrière")},
      {QStringLiteral("capot"), QStringLiteral("Capot")},
      {QStringLiteral("autre"), QStringLiteral("Autre pièce")},
  };
  return table;
}

QString libelleDe(const TableCodes& table, const QString& code)
{
  for (const auto& [c, libelle] : table)
    if (c == code)
      return libelle;
  return code;
}

QString libelleCategorie(const QString& code)
{
  for (const CategorieVehicule& c : categoriesVehicule())
    if (c.code == code)
      return c.libelle;
  return code;
}

TonEtiquette tonFiabilite(const QString& code)
{
  // Three codes count as settled, one as missing.
  if (code == u"officiel" || code == u"concordant" || code == u"verifie")
    return TonEtiquette::succes;
  if (code == u"a_mesurer")
    return TonEtiquette::danger;
  // Takes "une_source", "ecart" and also any code absent from the table, so an unknown reliability
  // shows as a warning and not as a success.
  return TonEtiquette::alerte;
}

// --- search ---

QString texteRechercheVehicule(const VehiculeResume& v, bool avecJumeaux)
{
  // The spaces keep neighbouring fields apart: make "Fiat" and model "Ducato" are folded from
  // "Fiat Ducato", so the end of one never runs into the start of the next.
  const QString sans = vehicules::normaliser(
      QStringList{v.marque, v.modele, v.generation, v.annees, v.carrosserie, v.version}.join(
          QLatin1Char(' ')));
  // The twins come last, after one space. `_entrees` builds its full text in the same shape
  // without folding the first part twice, so a change here must be made there too.
  return avecJumeaux ? sans + QLatin1Char(' ') + vehicules::normaliser(v.jumeaux) : sans;
}

QStringList motsRechercheVehicule(const QString& recherche)
{
  // An empty result means that there is no search; `_filtrer` relies on it to show the whole list.
  return banques::motsRecherche(recherche);
}

bool vehiculeCorrespond(const VehiculeResume& vehicule, const QString& recherche, bool avecJumeaux)
{
  // Folds the vehicle again at each call, which suits a single test; the screen's filter uses the
  // texts kept in `textes_` instead.
  return banques::correspond(texteRechercheVehicule(vehicule, avecJumeaux), motsRechercheVehicule(recherche));
}

// --- row ---

QString _LigneVehicule::detailDe(const VehiculeResume& v)
{
  QStringList parties;
  if (!v.annees.isEmpty())
    parties << v.annees;
  // The free-text body wins over the category label. With years "2014-2020", no body, category
  // "fourgon", 3 measures and 0 files, the line holds the years, "Fourgon" and the measures, and
  // says nothing of files.
  parties << (!v.carrosserie.isEmpty() ? v.carrosserie : libelleCategorie(v.categorie));
  if (v.nb_mesures > 0)
    parties << Format::pluriel(v.nb_mesures, QStringLiteral("mesure"));
  if (v.nb_fichiers > 0)
    parties << Format::pluriel(v.nb_fichiers, QStringLiteral("fichier"));
  return parties.join(QStringLiteral(" · "));
}

// The row keeps its own copy of the vehicle, so it stays valid after the list has replaced its
// vehicles, but it does not follow their changes: a reload needs new rows.
_LigneVehicule::_LigneVehicule(const VehiculeResume& vehicule, QWidget* parent)
    : LigneBanque(QStringLiteral("vehicule_%1").arg(vehicule.id), vehicule.nom(), detailDe(vehicule), parent),
      vehicule_(vehicule)
{
  auto* premiere = new QHBoxLayout;
  premiere->setSpacing(8);
  auto* titre = new QLabel(vehicule.nom(), this);
  titre->setObjectName(QStringLiteral("titreVehicule"));
  // Without this, QLabel guesses the format and could render a name that looks like markup.
  titre->setTextFormat(Qt::PlainText);
  titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
  premiere->addWidget(titre);
  if (!vehicule.version.isEmpty()) {
    auto* version = new Pastille(vehicule.version, this);
    version->setObjectName(QStringLiteral("versionVehicule"));
    premiere->addWidget(version);
  }
  premiere->addStretch(1);
  textes()->addLayout(premiere);
  auto* detail = new TexteMultiligne(detailDe(vehicule), this);
  detail->setObjectName(QStringLiteral("detailVehicule"));
  detail->setTextFormat(Qt::PlainText);
  detail->setStyleSheet(
      QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::texteSecondaire)));
  textes()->addWidget(detail);
  // Without twins no label is made and `jumeaux_` stays null, which the two methods below allow
  // for.
  if (!vehicule.jumeaux.isEmpty()) {
    // At most two lines, the rest cut with "…".
    auto* jumeaux = new TexteLimite(2, this);
    jumeaux->setObjectName(QStringLiteral("jumeauxVehicule"));
    jumeaux->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::primaire)));
    jumeaux->definirTexte(QStringLiteral("même carrosserie : ") + vehicule.jumeaux);
    jumeaux_ = jumeaux;
    // Hidden explicitly, so that showing the row does not reveal the line; `isHidden` reads this
    // very flag.
    jumeaux_->hide();
    textes()->addWidget(jumeaux_);
  }
  if (vehicule.nb_mesures > 0) {
    auto* mesure = new Etiquette(QStringLiteral("mesuré"), TonEtiquette::succes, this);
    mesure->setObjectName(QStringLiteral("mesure"));
    rangee()->addWidget(mesure, 0, Qt::AlignVCenter);
  }
  terminer();
}

void _LigneVehicule::definirParJumeaux(bool parJumeaux)
{
  // `isHidden() == parJumeaux` means that the state is the opposite of the wish: hidden and
  // wanted, or shown and unwanted. Otherwise nothing is touched, which spares a new layout.
  if (jumeaux_ && jumeaux_->isHidden() == parJumeaux)
    jumeaux_->setVisible(parJumeaux);
}

bool _LigneVehicule::parJumeaux() const
{
  // `isHidden` and not `isVisible`, as the latter is also false while a parent is not shown. A row
  // without twins answers false whatever was asked of it.
  return jumeaux_ && !jumeaux_->isHidden();
}

// --- list ---

_ListeVehicules::_ListeVehicules(Ouvrir ouvrir, Ajouter ajouter, QWidget* parent)
    : ListeGroupee(
          {.nom = QStringLiteral("listeVehicules"),
           .nomEntete = QStringLiteral("enteteMarque"),
           .nomVide = QStringLiteral("videVehicules"),
           .iconeVide = Icone::Camion,
           .libelleAjouter = QStringLiteral("Ajouter un véhicule"),
           .nomAjouter = QStringLiteral("ajouterVehicule")},
          // Rows are built later, from the vehicles of the call that shows them.
          [this](qint64 id, QWidget* parent) -> QWidget* {
            // The base class knows only ids; the vehicle is looked up here and copied by the row,
            // so the reference need not outlive this call.
            auto* ligne = new _LigneVehicule(_vehicule(id), parent);
            // Only the id is captured, so a click does not depend on the vehicles the list holds
            // at that moment.
            connect(ligne, &_LigneVehicule::clicked, this, [this, id] {
              // Calling an empty `std::function` would throw.
              if (ouvrir_)
                ouvrir_(id);
            });
            return ligne;
          },
          std::move(ajouter), parent),
      ouvrir_(std::move(ouvrir))
{
}

const VehiculeResume& _ListeVehicules::_vehicule(qint64 id)
{
  // With an empty list the loop does not run, so the modulo by `n` below never divides by zero.
  const qsizetype n = vehicules_.size();
  for (qsizetype k = 0; k < n; ++k) {
    // Goes round the whole list from the last hit: with 5 vehicles and `suivant_` at 3, it tries
    // 3, 4, 0, 1, 2. Rows asked for in order cost one comparison each, a distant one up to `n`.
    const qsizetype i = (suivant_ + k) % n;
    if (vehicules_.at(i).id == id) {
      // May reach `n` after the last vehicle; the modulo brings the next search back to 0.
      suivant_ = i + 1;
      return vehicules_.at(i);
    }
  }
  // An unknown id gets a shared blank vehicle, so the returned reference always has an object
  // behind it.
  static const VehiculeResume aucun;
  return aucun;
}

void _ListeVehicules::definir(const QList<VehiculeResume>& vehicules, const QString& recherche,
                              const QSet<qint64>& parJumeaux)
{
  // The three members are set before the base class is called, because the row builder,
  // `genreLigne` and `preparerLigne` read them.
  vehicules_ = vehicules;
  // For speed only: any start would still find every vehicle, but the first rows are likely to be
  // asked for first.
  suivant_ = 0;
  parJumeaux_ = parJumeaux;
  std::vector<Entree> entrees;
  entrees.reserve(static_cast<std::size_t>(vehicules.size()));
  for (const VehiculeResume& v : vehicules) {
    // The base class gets just the id and the make, which is the group's heading.
    entrees.push_back({v.id, v.marque});
  }
  // A search of spaces alone gets the message of an empty bank, and outer spaces are left out of
  // the quoted text.
  const QString requete = recherche.trimmed();
  ListeGroupee::definir(entrees, requete.isEmpty() ? QStringLiteral("Aucun véhicule dans la banque.")
                                                   : QStringLiteral("Aucun véhicule ne correspond à « ") +
                                                         requete + QStringLiteral(" »."));
}

// A row found through its twin models shows one more line.
int _ListeVehicules::genreLigne(qint64 id) const
{
  // Must agree with `preparerLigne`: both read the same set, so a row's kind and its extra line
  // change together.
  return parJumeaux_.contains(id) ? 1 : 0;
}

void _ListeVehicules::preparerLigne(QWidget* ligne, qint64 id)
{
  // The cast holds because the builder given to the base class makes nothing but `_LigneVehicule`.
  // The line is set both ways, so a row found earlier through its twins loses it when its id
  // leaves the set.
  static_cast<_LigneVehicule*>(ligne)->definirParJumeaux(parJumeaux_.contains(id));
}

QList<_LigneVehicule*> _ListeVehicules::lignes()
{
  QList<_LigneVehicule*> r;
  for (QWidget* w : lignesMontrees())
    r << static_cast<_LigneVehicule*>(w);
  return r;
}

// --- screen ---

namespace {

const Moi* _moi()
{
  Session* session = services().session;
  // Null both without a session and with an empty one, so the caller has a single test to make.
  // The pointer is for immediate use, not for keeping.
  return session && session->moi() ? &*session->moi() : nullptr;
}

} // namespace

EcranVehicules::EcranVehicules(bool integre, QWidget* parent) : QWidget(parent), integre_(integre)
{
  setObjectName(QStringLiteral("EcranVehicules"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  entete_ = new EnTeteBleu(QStringLiteral("véhicules"), this);
  auto* actualiser = boutonActualiser(entete_);
  connect(actualiser, &QToolButton::clicked, this, &EcranVehicules::_actualiser);
  entete_->ajouterAction(actualiser);
  // Read once, when the screen is built, whereas the list's own add action reads the right again
  // each time the loader builds its view.
  if (_peutModifier()) {
    auto* nouveau = boutonEnTete(Icone::Plus, QStringLiteral("Nouveau véhicule"),
                                 QStringLiteral("nouveauVehicule"), entete_);
    connect(nouveau, &QToolButton::clicked, this, &EcranVehicules::_nouveau);
    entete_->ajouterAction(nouveau);
  }
  if (const Moi* moi = _moi()) {
    const std::vector<Onglet> onglets = ongletsDe(*moi, false);
    // The button is made only for a user whose tabs lack the shops; for others `magasins_` stays
    // null and `_actualiserMode` skips it.
    if (std::find(onglets.begin(), onglets.end(), Onglet::magasins) == onglets.end()) {
      magasins_ = boutonEnTete(Icone::Magasin, QStringLiteral("Banque des magasins"),
                               QStringLiteral("banqueMagasins"), entete_);
      connect(magasins_, &QToolButton::clicked, this, [this] { ouvrirOnglet(this, Onglet::magasins); });
      entete_->ajouterAction(magasins_);
    }
  }
  if (!integre_) {
    auto* fermer = boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), entete_);
    connect(fermer, &QToolButton::clicked, this, [this] { banques::fermerPage(this); });
    entete_->ajouterAction(fermer);
  }

  explication_ = new QLabel(
      QStringLiteral("Mesures des pièces de carrosserie habillées, gabarits et photos des véhicules."),
      entete_);
  explication_->setObjectName(QStringLiteral("explicationVehicules"));
  explication_->setWordWrap(true);
  explication_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::bordure)));
  entete_->ajouterLigne(explication_);

  recherche_ = new ChampRecherche(QStringLiteral("Marque, modèle, version…"),
                                  QStringLiteral("rechercheVehicules"), entete_);
  connect(recherche_, &ChampRecherche::change, this, &EcranVehicules::_filtrer);
  entete_->ajouterLigne(recherche_);

  puces_ = new RangeePuces(QStringLiteral("pucesCategories"), entete_);
  connect(puces_, &RangeePuces::touchee, this, &EcranVehicules::_choisirCategorie);
  // Nothing to count yet: `_donneesChargees` shows the chips once a load has given data.
  puces_->hide();
  entete_->ajouterLigne(puces_);
  colonne->addWidget(entete_);

  chargeur_ = new Chargeur<QList<VehiculeResume>>(
      [] { return services().tenzal->vehicules(); },
      [this](QWidget* parent, const QList<VehiculeResume>&, std::function<void()>) -> QWidget* {
        // Stays empty without the right to edit. The loaded vehicles are ignored in this builder,
        // since `_filtrer` fills the list afterwards through `liste()`.
        ListeGroupee::Ajouter ajouter;
        if (_peutModifier())
          ajouter = [this] { _nouveau(); };
        return new _ListeVehicules([this](qint64 id) { _ouvrir(id); }, ajouter, parent);
      },
      this, [](QWidget*, const QList<VehiculeResume>&) { return true; });
  connect(chargeur_, &ChargeurBase::etatChange, this, [this] {
    // The signal also comes when a load starts; only a finished one, with data or without, is
    // handled.
    if (!chargeur_->etat().chargement)
      _donneesChargees();
  });
  colonne->addWidget(chargeur_, 1);

  // Pulling the list down, on the desktop.
  banques::relierActualisation(this, [this] { _actualiser(); });
  _actualiserMode();
}

bool EcranVehicules::_peutModifier() const
{
  return banques::peut(QStringLiteral("gerer_vehicules"));
}

_ListeVehicules* EcranVehicules::liste() const
{
  // Null while the loader shows something other than the list, or nothing, hence the test at each
  // use.
  return qobject_cast<_ListeVehicules*>(chargeur_->vue());
}

void EcranVehicules::_actualiser()
{
  // The refresh button is connected before the loader is created.
  if (chargeur_)
    static_cast<void>(chargeur_->recharger());
}

void EcranVehicules::_ouvrir(qint64 id)
{
  // The last function is the page's follow-up: it reloads the list, so that changes made there
  // appear here.
  static_cast<void>(banques::pousserPuis(
      this, [id](QWidget* parent) { return new EcranVehicule(id, parent); }, [this] { _actualiser(); }));
}

void EcranVehicules::_nouveau()
{
  // The task is dropped on purpose: a QCoro coroutine starts at once and goes on without its task
  // object.
  static_cast<void>(_creer());
}

QCoro::Task<> EcranVehicules::_creer()
{
  // The screen may be destroyed while the form is open; after the wait, `this` may be used only if
  // this pointer is still set.
  QPointer<EcranVehicules> garde(this);
  std::function<QWidget*(QWidget*)> construire = [](QWidget* parent) -> QWidget* {
    return new FormulaireVehicule(std::nullopt, parent);
  };
  const std::optional<Vehicule> vehicule = co_await banques::pousserPage<Vehicule>(this, construire);
  // No vehicle means that the form gave none: no message, no page, no reload.
  if (!garde || !vehicule)
    co_return;
  afficherMessage(this, vehicule->nom() + QStringLiteral(" ajouté à la banque."));
  // No refresh is asked for here, because the follow-up set by `_ouvrir` does it.
  _ouvrir(vehicule->id);
}

void EcranVehicules::_donneesChargees()
{
  const auto& donnees = chargeur_->etat().donnees;
  // Only a search or a category needs the folded texts: the whole list is shown without them.
  textes_.charger(this, donnees, [this] {
    if (!motsRechercheVehicule(recherche_->text()).isEmpty() || !categorie_.isEmpty())
      _filtrer();
  });
  // Tested after `textes_.charger`, which is thus also told of a load without data.
  if (!donnees) {
    puces_->hide();
    return;
  }

  // The chips count the whole list: the search and the chosen category aside.
  puces_->definir(banques::pucesComptees(categoriesVehicule(), *donnees,
                                         [](const VehiculeResume& v) { return v.categorie; }));
  // The chosen category outlives a reload, so it is marked again on the new chips.
  puces_->definirActive(categorie_);
  puces_->show();
  // Rows hold copies of their vehicles: kept across a load, they would show the old values under
  // the same id. They must go before `_filtrer` fills the list.
  if (_ListeVehicules* l = liste())
    l->oublierLignes();
  _filtrer();
}

std::vector<EcranVehicules::Entree> EcranVehicules::_entrees(const QList<VehiculeResume>& vehicules)
{
  std::vector<Entree> r;
  r.reserve(static_cast<std::size_t>(vehicules.size()));
  for (const VehiculeResume& v : vehicules) {
    const QString sans = texteRechercheVehicule(v, false);
    r.push_back({v, sans + QLatin1Char(' ') + banques::normaliser(v.jumeaux), sans});
  }
  return r;
}

void EcranVehicules::_choisirCategorie(const QString& code)
{
  categorie_ = code;
  puces_->definirActive(code);
  _filtrer();
}

void EcranVehicules::_filtrer()
{
  // A search typed or a chip touched before the data arrives is not lost: `_donneesChargees`
  // filters again with the current text and category.
  if (!chargeur_->etat().donnees)
    return;
  const QString texte = recherche_->text();
  const QStringList mots = motsRechercheVehicule(texte);
  // The usual case needs no folded text, so the whole list appears without waiting for them.
  if (mots.isEmpty() && categorie_.isEmpty()) {
    if (_ListeVehicules* l = liste())
      l->definir(*chargeur_->etat().donnees, texte, {});
    return;
  }
  QList<VehiculeResume> montres;
  QSet<qint64> parJumeaux;
  for (const Entree& e : textes_.entrees(*chargeur_->etat().donnees)) {
    if (!categorie_.isEmpty() && e.vehicule.categorie != categorie_)
      continue;
    if (!banques::correspond(e.texte, mots))
      continue;
    montres << e.vehicule;
    // Marks a vehicle that matches only thanks to its twins. With model "Ducato" and twins
    // "Boxer", searching "boxer" marks it and "ducato" does not; "ducato boxer" does, as one word
    // is missing without the twins.
    if (!mots.isEmpty() && !e.vehicule.jumeaux.isEmpty() && !banques::correspond(e.sansJumeaux, mots))
      parJumeaux.insert(e.vehicule.id);
  }
  if (_ListeVehicules* l = liste())
    l->definir(montres, texte, parJumeaux);
}

void EcranVehicules::_actualiserMode()
{
  // Asked again at each resize and show, since the constructor runs before the screen has its
  // final size. The explanation and the shops button are never visible together.
  const bool bureau = estEnModeBureau(this);
  explication_->setVisible(bureau);
  if (magasins_)
    magasins_->setVisible(!bureau);
}

void EcranVehicules::resizeEvent(QResizeEvent* evenement)
{
  QWidget::resizeEvent(evenement);
  _actualiserMode();
}

void EcranVehicules::showEvent(QShowEvent* evenement)
{
  QWidget::showEvent(evenement);
  _actualiserMode();
}
