/*
 * Shows the store bank as a page, narrows it by client network and by search words, and closes
 * with the store that was tapped. A finished load passes through _donneesChargees, which rebuilds
 * the two lists of entries and the header texts, then _actualiser filters one of them into the
 * view. A chip or a typed word re-enters at _actualiser, so it costs no new request.
 * choisirMagasin is the way in for callers: it pushes the page and waits for its result.
 */
#include "ecrans/magasins/choix_magasin.h"

#include "api/tenzal.h"
#include "socle/mise_en_page.h"
#include "ecrans/magasins/magasins.h"
#include "socle/navigation.h"
#include "outils/format.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/boutons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

EcranChoixMagasin::EcranChoixMagasin(std::optional<qint64> client, QWidget* parent)
    : QWidget(parent), client_(client)
{
  setObjectName(QStringLiteral("EcranChoixMagasin"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  auto* entete = new EnTeteBleu(QStringLiteral("choisir un magasin"), this);
  auto* fermer = boutonEnTete(Icone::Fermer, QStringLiteral("Fermer"), QStringLiteral("fermer"), entete);
  connect(fermer, &QToolButton::clicked, this, &EcranChoixMagasin::_fermer);
  auto* actualiser = boutonActualiser(entete);
  connect(actualiser, &QToolButton::clicked, this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  entete->ajouterAction(actualiser);
  entete->ajouterAction(fermer);

  compte_ = new QLabel(entete);
  compte_->setObjectName(QStringLiteral("compteMagasins"));
  compte_->setWordWrap(true);
  compte_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(theme::hex(couleurs::bordure)));
  compte_->hide();
  entete->ajouterLigne(compte_);

  recherche_ = new ChampRechercheMagasins(entete);
  connect(recherche_, &ChampRechercheMagasins::change, this, &EcranChoixMagasin::_actualiser);
  entete->ajouterLigne(recherche_);

  puces_ = new QScrollArea(entete);
  puces_->setObjectName(QStringLiteral("pucesReseau"));
  puces_->setFrameShape(QFrame::NoFrame);
  puces_->setWidgetResizable(true);
  puces_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  puces_->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* rangee = new QWidget;
  auto* dansRangee = new QHBoxLayout(rangee);
  dansRangee->setContentsMargins(0, 0, 0, 0);
  dansRangee->setSpacing(8);
  puceReseau_ = new OngletEnTete(QString(), true, rangee);
  puceReseau_->setObjectName(QStringLiteral("puceReseau"));
  connect(puceReseau_, &OngletEnTete::touche, this, [this] { _definirReseau(true); });
  dansRangee->addWidget(puceReseau_);
  puceTous_ = new OngletEnTete(QString(), false, rangee);
  puceTous_->setObjectName(QStringLiteral("puceTous"));
  connect(puceTous_, &OngletEnTete::touche, this, [this] { _definirReseau(false); });
  dansRangee->addWidget(puceTous_);
  dansRangee->addStretch(1);
  puces_->setWidget(rangee);
  puces_->setFixedHeight(rangee->sizeHint().height() + 2);
  puces_->hide();
  entete->ajouterLigne(puces_);
  colonne->addWidget(entete);

  chargeur_ = new Chargeur<QList<MagasinResume>>(
      [] { return services().tenzal->magasins(); },
      [this](QWidget* parent, const QList<MagasinResume>&, std::function<void()>) -> QWidget* {
        // The loaded stores are not used here: the view starts empty and _actualiser fills it. The
        // empty second argument means there is no add action, hence no add button.
        return new ListeMagasins([this](qint64 id) { _choisir(id); }, {}, parent);
      },
      this, [](QWidget*, const QList<MagasinResume>&) { return true; });
  // A reload that starts keeps the stores shown; the list changes once its answer is in.
  connect(chargeur_, &ChargeurBase::etatChange, this, [this] {
    if (!chargeur_->etat().chargement)
      _donneesChargees();
  });
  colonne->addWidget(chargeur_, 1);

  // The desktop's form of pulling the list down (Escape is the window's way back).
  definirRechargement(this, [this] { static_cast<void>(chargeur_->recharger()); });

  // The search takes the keyboard at once in desktop mode only.
  QTimer::singleShot(0, recherche_, [this] {
    // Runs from the event loop after the constructor has returned, when the page can already sit
    // in its window. The field is the timer's context, so nothing runs if it is destroyed first.
    if (ModeBureau::de(this))
      recherche_->setFocus(Qt::OtherFocusReason);
  });
}

ListeMagasins* EcranChoixMagasin::liste() const
{
  // Null while the loader shows something other than the list, so callers test the result.
  return qobject_cast<ListeMagasins*>(chargeur_->vue());
}

QList<MagasinResume> EcranChoixMagasin::nommes(const QList<MagasinResume>& magasins)
{
  QList<MagasinResume> r;
  for (const MagasinResume& m : magasins)
    if (!m.nom.isEmpty())
      r << m;
  return r;
}

QList<MagasinResume> EcranChoixMagasin::reseauDe(const QList<MagasinResume>& magasins,
                                                 std::optional<qint64> client)
{
  QList<MagasinResume> r;
  // Two empty optionals compare equal, so without this return an absent client would match the
  // stores that have no owner.
  if (!client)
    return r;
  for (const MagasinResume& m : magasins)
    if (!m.nom.isEmpty() && m.client == client)
      r << m;
  return r;
}

// Works in two passes: the named store with this id, then the first unnamed entry of the same
// brand whose measured counts add up to more than zero. With two unnamed entries of that brand
// summing to 0 and 4, the second one is attached. When there is none, the store is still returned,
// without a brand entry.
std::optional<MagasinChoisi> EcranChoixMagasin::choix(const QList<MagasinResume>& magasins, qint64 id)
{
  const MagasinResume* choisi = nullptr;
  for (const MagasinResume& m : magasins)
    if (!m.nom.isEmpty() && m.id == id) {
      choisi = &m;
      break;
    }
  if (!choisi)
    return std::nullopt;
  // The store is copied because the pointer leads into the list received, while the result travels
  // on after the page has closed.
  MagasinChoisi r{*choisi, std::nullopt};
  for (const MagasinResume& m : magasins)
    if (m.nom.isEmpty() && m.enseigne == choisi->enseigne && mobilierMesure(m) > 0) {
      r.enseigne = m;
      break;
    }
  return r;
}

void EcranChoixMagasin::_choisir(qint64 id)
{
  const auto& donnees = chargeur_->etat().donnees;
  if (!donnees)
    return;
  // The id is looked up in the data held now, not in the rows shown: if it is no longer a named
  // store there, the page stays open.
  const std::optional<MagasinChoisi> r = choix(*donnees, id);
  if (!r)
    return;
  if (Route* route = routeDe(this))
    route->fermer(QVariant::fromValue(*r));
}

void EcranChoixMagasin::_definirReseau(bool reseau)
{
  reseau_ = reseau;
  _actualiser();
}

void EcranChoixMagasin::_fermer()
{
  if (Route* route = routeDe(this))
    route->retour();
}

void EcranChoixMagasin::_donneesChargees()
{
  // Both lists are emptied before the data is tested, so entries of an earlier load do not remain
  // when there is no data now.
  tous_.clear();
  duReseau_.clear();
  const auto& donnees = chargeur_->etat().donnees;
  if (!donnees) {
    compte_->hide();
    puces_->hide();
    return;
  }
  for (const MagasinResume& m : nommes(*donnees))
    tous_.push_back({m, texteRecherche(m)});
  for (const MagasinResume& m : reseauDe(*donnees, client_))
    duReseau_.push_back({m, texteRecherche(m)});
  // The count covers the named stores of the whole bank, whichever chip is active. With 12 named
  // stores of which 3 are the client's, it says 12 and the network chip says 3.
  compte_->setText(
      Format::pluriel(static_cast<qint64>(tous_.size()), QStringLiteral("magasin")) +
      QStringLiteral(" dans la banque : le point de vente reprend ses mesures et sa position pour "
                     "l’itinéraire des poseurs."));
  compte_->show();
  puces_->setVisible(!duReseau_.empty());
  if (!duReseau_.empty()) {
    // The network takes its name from its first store, so this must stay behind the test that the
    // list is not empty.
    puceReseau_->setText(QStringLiteral("réseau ") + duReseau_.front().magasin.client_nom +
                         QStringLiteral(" · ") + QString::number(duReseau_.size()));
    puceTous_->setText(QStringLiteral("tous les magasins · ") + QString::number(tous_.size()));
    // The chips had no text when the constructor fixed this height, so it is measured again now
    // that they do.
    puces_->setFixedHeight(puces_->widget()->sizeHint().height() + 2);
  }
  if (ListeMagasins* l = liste())
    l->oublierLignes();
  _actualiser();
}

void EcranChoixMagasin::_actualiser()
{
  if (!chargeur_->etat().donnees)
    return;
  puceReseau_->definirActif(reseau_);
  puceTous_->definirActif(!reseau_);
  // The network is used only when it is chosen and holds stores. A client without any therefore
  // sees the whole bank, although reseau_ starts as true. Both choices are members of one type, so
  // the reference binds without copying the list.
  const std::vector<Entree>& base = !duReseau_.empty() && reseau_ ? duReseau_ : tous_;
  const QString texte = recherche_->text();
  const QStringList mots = motsRecherche(texte);
  QList<MagasinResume> montres;
  for (const Entree& e : base)
    if (correspond(e.texte, mots))
      montres << e.magasin;
  if (ListeMagasins* l = liste())
    l->definir(montres, texte);
}

QCoro::Task<std::optional<MagasinChoisi>> choisirMagasin(QWidget* contexte, std::optional<qint64> client)
{
  Navigateur* navigateur = Navigateur::pour(contexte);
  // Without a navigator the page cannot be shown, which callers receive as no choice.
  if (!navigateur)
    co_return std::nullopt;
  // The client is captured by value, so the builder does not depend on when it is called.
  auto* page = new PageTenzal([client](QWidget* parent) { return new EcranChoixMagasin(client, parent); });
  const QVariant resultat = co_await navigateur->pousserEtAttendre(page);
  // The type is tested first because value() on a variant of another type would give a default
  // store, which would pass for a real choice when the page is left without one.
  if (resultat.metaType() == QMetaType::fromType<MagasinChoisi>())
    co_return resultat.value<MagasinChoisi>();
  co_return std::nullopt;
}
