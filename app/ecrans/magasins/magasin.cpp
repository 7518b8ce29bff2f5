/*
 * Shows the sheet of one store and carries out what the user does on it. The screen owns a loader
 * that fetches the store by its id; the view turns the loaded store into blocks and builds them
 * all again at each call of definir. The view changes nothing itself: its buttons and rows call
 * back into the screen, which opens a form or asks for the deletion. Those actions start from the
 * store held by the loader and do nothing while there is none. File operations hand back a store,
 * which the screen puts in the loader without another fetch.
 */
#include "ecrans/magasins/magasin.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "ecrans/banques.h"
#include "ecrans/magasins/formulaires_magasin.h"
#include "ecrans/magasins/magasins.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "plateforme/dialogues.h"
#include "widgets/boutons.h"
#include "widgets/chargeur.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/fichiers_banque.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "36.800000, 10.180000": the stored form with a space after the comma.
QString _positionLue(const modeles::Position& p)
{
  // For display only: the route button below passes the form without the space to itineraireVers.
  return modeles::textePosition(p).replace(QLatin1Char(','), QStringLiteral(", "));
}

// Builds the row of one piece of furniture: name and quantity, then one line per part, then the
// remark and who measured it. The callback decides whether the row can be touched: an empty one
// builds the row with false and connects nothing, which is how users without the right get a plain
// sheet.
QWidget* _ligneMobilier(const MobilierMagasin& piece, const QString& nom, std::function<void()> toucher,
                        QWidget* parent)
{
  auto* r = new RangeeFiche(static_cast<bool>(toucher), parent);
  r->setObjectName(QStringLiteral("mobilier_%1").arg(piece.id));
  r->setAccessibleName(nom);
  r->setStyleSheet(QStringLiteral("RangeeFiche { border-top: 1px solid %1; }").arg(theme::hex(couleurs::bordure)));
  auto* premiere = new QHBoxLayout;
  premiere->addWidget(texteFiche(nom, r, QStringLiteral("font-size: 15px; font-weight: 500;"), QStringLiteral("nomMobilier")), 1);
  // The quantity is optional; without one the label is left out and the name takes the whole
  // width.
  if (piece.quantite) {
    auto* quantite = new QLabel(QStringLiteral("× ") + QString::number(*piece.quantite), r);
    quantite->setObjectName(QStringLiteral("quantiteMobilier"));
    premiere->addWidget(quantite);
  }
  r->textes()->addLayout(premiere);
  int i = 0;
  // A part comes without text when none of its dimensions is measured, and reads "à mesurer" in
  // the secondary style. A part measured in places still has a text, with "?" for each gap, and
  // gets the strong style. The counter names the values cote_0, cote_1 and so on, in the order of
  // the parts.
  for (const auto& [libelle, texte] : cotesParPartie(piece)) {
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(0);
    auto* l = new QLabel(libelle, r);
    l->setFixedWidth(82);
    l->setStyleSheet(styleSecondaire());
    ligne->addWidget(l);
    auto* valeur = new QLabel(texte.value_or(QStringLiteral("à mesurer")), r);
    valeur->setObjectName(QStringLiteral("cote_%1").arg(i++));
    valeur->setStyleSheet(texte ? QStringLiteral("font-size: 15px; font-weight: 500;") : styleSecondaire(15));
    ligne->addWidget(valeur, 1);
    r->textes()->addLayout(ligne);
  }
  if (!piece.remarque.isEmpty())
    r->textes()->addWidget(texteFiche(piece.remarque, r, styleSecondaire(), QStringLiteral("remarqueMobilier")));
  // The author and the date are each optional, so they are gathered first; the line is left out
  // when both are missing.
  QStringList par;
  if (piece.mesure_par)
    par << piece.mesure_par->nom;
  if (piece.mesure_le)
    par << Format::dateCourte(*piece.mesure_le);
  if (!par.isEmpty())
    r->textes()->addWidget(texteFiche(QStringLiteral("mesuré par ") + par.join(QStringLiteral(", ")), r,
                                      styleSecondaire(), QStringLiteral("auteurMobilier")));
  r->terminer(Icone::ChevronDroite);
  // The callback is moved away here, so this has to stay its last use. The row is also the context
  // of the connection, which therefore ends with the row.
  if (toucher)
    QObject::connect(r, &QAbstractButton::clicked, r, std::move(toucher));
  return r;
}

// Tells in which order the dimensions are written for a type. The last text serves the types
// described part by part, and also a code this function does not know.
QString _indication(const QString& type)
{
  if (type == u"cp")
    return QStringLiteral("Longueur × largeur × hauteur, en cm.");
  if (type == u"vitrine")
    return QStringLiteral("Largeur × hauteur de chaque vitre, en cm.");
  if (type == u"mur")
    return QStringLiteral("Largeur × hauteur, en cm.");
  return QStringLiteral("Largeur × hauteur × profondeur de chaque partie, en cm.");
}

// The last case builds its sentence from the type's label in lower case: "tg" gives "Aucun élément
// mesuré : tête de gondole (tg)." An unknown code stands in for its own label.
QString _aucun(const QString& type)
{
  if (type == u"vitrine")
    return QStringLiteral("Aucune vitrine mesurée.");
  if (type == u"mur")
    return QStringLiteral("Aucun mur mesuré.");
  return QStringLiteral("Aucun élément mesuré : ") + libelleMobilier(type).toLower() + QLatin1Char('.');
}

} // namespace

// --- the loaded view ---

_VueMagasin::_VueMagasin(EcranMagasin* ecran, QWidget* parent) : QWidget(parent), ecran_(ecran)
{
  setObjectName(QStringLiteral("vueMagasin"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  // Created once and kept for the life of the view; definir only changes what it contains.
  corps_ = new CorpsFiche(QStringLiteral("defilementMagasin"), this);
  colonne->addWidget(corps_);
}

void _VueMagasin::definir(const Magasin& m)
{
  // The new content is filled completely before poser hands it to the body on the last line.
  // Nothing is carried over from the previous content, so a value that must survive a refresh
  // cannot live in these widgets.
  auto* contenu = corps_->nouveauContenu();
  contenu->setObjectName(QStringLiteral("contenuMagasin"));
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 32);
  colonne->setSpacing(12);
  colonne->addWidget(_enTete(m, contenu));
  // Sections follow the order of the type table, not the order of the store's pieces.
  for (const TypeMobilier& type : typesMobilier()) {
    bool present = false;
    for (const MobilierMagasin& piece : m.mobilier)
      present = present || piece.type == type.code;
    // A type gets a section when it suits the kind of store, even with nothing measured, or when
    // the store already has a piece of it. An agency with no furniture shows "vitrine" and "mur";
    // if it also holds a "tg", that section appears too. Without the first test such a piece would
    // be on no section of the sheet.
    if (present || type.agence == m.estAgence())
      colonne->addWidget(_sectionMobilier(m, type.code, contenu));
  }
  // A named store shows this block even when empty, because its text explains how to link a job. A
  // sheet without a name stands for a whole chain and shows it only when jobs are linked.
  if (!m.texte(u"nom").isEmpty() || !m.habillages.isEmpty())
    colonne->addWidget(_habillages(m, contenu));
  // The file operations keep the callback below, so it holds a guarded pointer: a store handed
  // back after the screen is destroyed is dropped.
  QPointer<EcranMagasin> ecran(ecran_);
  auto* fichiers = new SectionFichiersBanque(
      m.fichiers, ecran_->peutModifier(), banques::normaliser(m.titre()),
      QStringLiteral("Photo, gabarit ou document du magasin"),
      operationsMagasin(*services().tenzal, m.id,
                        [ecran](const Magasin& n) {
                          if (ecran)
                            ecran->_remplacer(n);
                        }),
      contenu);
  fichiers->setObjectName(QStringLiteral("fichiersMagasin"));
  colonne->addWidget(fichiers);
  banques::poserPiedFiche(colonne, contenu,
                          {.remarques = m.remarques(),
                           .styleRemarques = QStringLiteral("font-size: 15px;"),
                           .titreSources = QStringLiteral("sources du relevé"),
                           .sources = m.sources(),
                           .tracabilite = EcranMagasin::_tracabilite(m),
                           .hautTracabilite = 4,
                           .texteSupprimer = QStringLiteral("Supprimer ce magasin"),
                           .nomSupprimer = QStringLiteral("supprimerMagasin")},
                          ecran_->peutModifier(), ecran_, [e = ecran_] { e->_supprimer(); });
  corps_->poser(contenu);
}

QWidget* _VueMagasin::_enTete(const Magasin& m, QWidget* parent)
{
  auto* s = new Section({}, parent, 10);
  s->setObjectName(QStringLiteral("enTeteMagasin"));
  s->ajouter(texteFiche(m.titre(), s, QStringLiteral("font-size: 24px; font-weight: 600;"), QStringLiteral("titreMagasin")));
  QStringList ligne;
  // The client's name comes before the format, then the label given with the store, and last the
  // local table, which returns the bare code when it does not know it.
  if (!m.client_nom.isEmpty())
    ligne << QStringLiteral("agence de ") + m.client_nom + QStringLiteral(" (client)");
  else if (!m.format_libelle.isEmpty())
    ligne << m.format_libelle;
  else
    ligne << libelleFormat(m.format);
  // Without a name the sheet describes the furniture common to the whole chain. There is then no
  // single place to find, so the map buttons are left out as well.
  const bool nomme = !m.texte(u"nom").isEmpty();
  if (!nomme)
    ligne << QStringLiteral("mobilier commun à toute l’enseigne");
  s->ajouter(texteFiche(ligne.join(QStringLiteral(" · ")), s, styleSecondaire(15), QStringLiteral("formatMagasin")));
  if (!m.gouvernorat().isEmpty()) {
    QString g = m.gouvernorat();
    if (!m.zone.isEmpty())
      g += QStringLiteral(" · zone ") + m.zone;
    auto* l = new LigneValeur(QStringLiteral("Gouvernorat"), g, false, s);
    l->setObjectName(QStringLiteral("gouvernorat"));
    s->ajouter(l);
  }
  if (m.position) {
    auto* l = new LigneValeur(QStringLiteral("Position GPS"), _positionLue(*m.position), false, s);
    l->setObjectName(QStringLiteral("position"));
    s->ajouter(l);
  }
  if (!m.contact().isEmpty()) {
    auto* l = new LigneValeur(QStringLiteral("Contact sur place"), m.contact(), false, s);
    l->setObjectName(QStringLiteral("contact"));
    s->ajouter(l);
  }
  if (nomme) {
    auto* boutons = new QWidget(s);
    boutons->setObjectName(QStringLiteral("boutonsCarte"));
    auto* flux = new DispositionFlux(boutons, 8, 8);
    flux->setContentsMargins(0, 0, 0, 0);
    // The caption promises to open the place only when the store has a Maps link or a position;
    // otherwise it announces a search.
    auto* carte = new QPushButton(!m.lienMaps().isEmpty() || m.position ? QStringLiteral("Ouvrir dans Google Maps")
                                                                         : QStringLiteral("Chercher dans Google Maps"),
                                  boutons);
    carte->setObjectName(QStringLiteral("ouvrirCarte"));
    carte->setCursor(Qt::PointingHandCursor);
    // Worked out now and copied into the click handler, since m is a reference that may not
    // outlive this call. Without a link the click does nothing.
    const std::optional<QUrl> lien = m.lien();
    connect(carte, &QPushButton::clicked, carte, [lien] {
      if (lien)
        static_cast<void>(cartes::ouvrirMaps(lien->toString(QUrl::FullyEncoded)));
    });
    flux->addWidget(carte);
    // A route needs exact coordinates as its destination, so a Maps link alone does not bring this
    // button.
    if (m.position) {
      auto* itineraire = new QPushButton(QStringLiteral("Itinéraire"), boutons);
      itineraire->setObjectName(QStringLiteral("itineraire"));
      itineraire->setCursor(Qt::PointingHandCursor);
      const QString destination = modeles::textePosition(*m.position);
      connect(itineraire, &QPushButton::clicked, itineraire,
              [destination] { static_cast<void>(cartes::ouvrirMaps(cartes::itineraireVers(destination))); });
      flux->addWidget(itineraire);
    }
    s->ajouter(boutons);
  }
  if (ecran_->peutModifier())
    s->ajouter(banques::boutonModifierFiche(s, 0, ecran_, [e = ecran_] { e->_modifier(); }));
  return s;
}

// Builds the section of one type from the pieces of that type. The add button passes a type and no
// piece, a row passes its piece and no type; the furniture form tells creation from change by
// that.
QWidget* _VueMagasin::_sectionMobilier(const Magasin& m, const QString& type, QWidget* parent)
{
  const bool modifiable = ecran_->peutModifier();
  QPointer<EcranMagasin> ecran(ecran_);
  QPushButton* ajouter = nullptr;
  if (modifiable) {
    // Made without a parent because its section does not exist yet; the Section constructor
    // receives it just below. It stays null for users who may not change the store.
    ajouter = boutonTexte(sigleMobilier(type), Icone::Plus, QStringLiteral("ajouter_") + type, nullptr);
    connect(ajouter, &QPushButton::clicked, ecran_, [ecran, type] {
      if (ecran)
        ecran->_mobilier(std::nullopt, type);
    });
  }
  auto* s = new Section(titreSectionMobilier(type), parent, 0, ajouter);
  s->setObjectName(QStringLiteral("sectionMobilier_") + type);
  s->ajouter(texteFiche(_indication(type), s, styleSecondaire(), QStringLiteral("indication")));
  // Counts the pieces of this type only, named ones included, to number those without a name.
  // Three "tg" pieces named "", "Caisse" and "" read "TG 1", "Caisse" and "TG 3". At the end, zero
  // also means that the section is empty.
  int rang = 0;
  for (const MobilierMagasin& piece : m.mobilier) {
    if (piece.type != type)
      continue;
    ++rang;
    const QString nom = !piece.nom.isEmpty() ? piece.nom : sigleMobilier(type) + QLatin1Char(' ') + QString::number(rang);
    std::function<void()> toucher;
    // The piece is copied into the callback: the loop variable refers to the store being shown,
    // which a refresh may replace before the click.
    if (modifiable)
      toucher = [ecran, piece] {
        if (ecran)
          ecran->_mobilier(piece, std::nullopt);
      };
    s->ajouter(_ligneMobilier(piece, nom, toucher, s));
  }
  if (rang == 0)
    s->ajouter(texteFiche(_aucun(type), s, styleSecondaire(14), QStringLiteral("aucunMobilier")));
  return s;
}

QWidget* _VueMagasin::_habillages(const Magasin& m, QWidget* parent)
{
  auto* s = new Section(QStringLiteral("habillages · ") + QString::number(m.habillages.size()), parent, 0);
  s->setObjectName(QStringLiteral("sectionHabillages"));
  if (m.habillages.isEmpty()) {
    s->ajouter(texteFiche(QStringLiteral("Aucun habillage relié : choisissez ce magasin pour un point de vente "
                                         "d’habillage PDV."),
                          s, styleSecondaire(14), QStringLiteral("aucunHabillage")));
    return s;
  }
  // These rows can be touched whatever the user's rights on stores, because they open a job and
  // change nothing here.
  for (const HabillageMagasin& h : m.habillages) {
    auto* r = new RangeeFiche(true, s);
    r->setObjectName(QStringLiteral("habillage_%1").arg(h.id));
    r->setAccessibleName(h.titre);
    r->setStyleSheet(QStringLiteral("RangeeFiche { border-top: 1px solid %1; }").arg(theme::hex(couleurs::bordure)));
    r->textes()->addWidget(texteFiche(h.titre, r, QStringLiteral("font-weight: 500;"), QStringLiteral("titreHabillage")));
    QStringList detail{h.client, h.reference};
    if (!h.statut.isEmpty())
      detail << h.statut.toLower();
    // The French locale and a fixed pattern keep the date independent of the machine's settings.
    if (h.date)
      detail << QLocale(QLocale::French).toString(h.date->date(), QStringLiteral("dd/MM/yyyy"));
    r->textes()->addWidget(texteFiche(detail.join(QStringLiteral(" · ")), r, styleSecondaire(), QStringLiteral("detailHabillage")));
    r->terminer(Icone::ChevronDroite);
    // The id is copied out so that the handler does not refer to h after this call.
    const qint64 id = h.id;
    connect(r, &QAbstractButton::clicked, r, [r, id] { static_cast<void>(ouvrirTravail(r, id)); });
    s->ajouter(r);
  }
  return s;
}

// --- screen ---

EcranMagasin::EcranMagasin(qint64 id, QWidget* parent) : QWidget(parent), id_(id)
{
  setObjectName(QStringLiteral("EcranMagasin"));
  // Set before the loader is installed, because the view reads it through peutModifier while
  // building its blocks. The right is read once, for the life of the screen.
  modifiable_ = banques::peut(QStringLiteral("gerer_magasins"));
  chargeur_ = banques::poserFiche<_VueMagasin, Magasin>(this, QStringLiteral("magasin"),
                                                      [id] { return services().tenzal->magasin(id); });
}

// The pointer leads into the loader's own state and is null until a store is loaded. It must not
// be kept across a wait, since a reload or _remplacer may change what it points to.
const Magasin* EcranMagasin::_magasin() const
{
  const auto& donnees = chargeur_->etat().donnees;
  return donnees ? &*donnees : nullptr;
}

void EcranMagasin::_remplacer(const Magasin& magasin)
{
  if (chargeur_)
    chargeur_->remplacer(magasin);
}

QString EcranMagasin::_tracabilite(const Magasin& m)
{
  return texteTracabilite(m.cree_le, m.cree_par, m.modifie_le, m.modifie_par);
}

// The store is passed by value, so the coroutine keeps its own copy while the form is open,
// whatever happens to the loaded one. The returned task is dropped on purpose: it goes on by
// itself.
void EcranMagasin::_modifier()
{
  if (const Magasin* m = _magasin())
    static_cast<void>(_modifierTache(*m));
}

QCoro::Task<> EcranMagasin::_modifierTache(Magasin magasin)
{
  std::function<QWidget*(QWidget*)> construire = [magasin](QWidget* parent) -> QWidget* {
    return new FormulaireMagasin(magasin, enseignesFixes(), parent);
  };
  co_await banques::modifierFiche<Magasin>(this, construire);
}

void EcranMagasin::_mobilier(std::optional<MobilierMagasin> mobilier, std::optional<QString> type)
{
  if (const Magasin* m = _magasin())
    static_cast<void>(_mobilierTache(*m, std::move(mobilier), std::move(type)));
}

QCoro::Task<> EcranMagasin::_mobilierTache(Magasin magasin, std::optional<MobilierMagasin> mobilier,
                                           std::optional<QString> type)
{
  // The builder holds copies of all three values, so it depends on nothing that could change
  // before the form is made.
  std::function<QWidget*(QWidget*)> construire = [magasin, mobilier, type](QWidget* parent) -> QWidget* {
    return new FormulaireMobilier(magasin, mobilier, type, parent);
  };
  co_await banques::formulaireFiche<Magasin>(this, construire);
}

void EcranMagasin::_supprimer()
{
  const Magasin* m = _magasin();
  if (!m)
    return;
  QuestionConfirmation question{QStringLiteral("Supprimer « ") + m->titre() + QStringLiteral(" » ?"),
                                QStringLiteral("Son mobilier mesuré, ses photos et ses gabarits sont supprimés avec lui."),
                                QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true};
  // The pointer m is used only before the question is asked. The request keeps the service and the
  // id, and the final message is composed now, while the title is still at hand.
  Tenzal* tenzal = services().tenzal;
  static_cast<void>(banques::supprimerFiche(
      this, std::move(question), [tenzal, id = m->id] { return tenzal->supprimerMagasin(id); },
      m->titre() + QStringLiteral(" retiré de la banque.")));
}
