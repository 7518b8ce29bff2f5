/*
 * Lets the user pick a named shop from the loaded bank and closes its page with that shop, joined
 * when possible by a measured entry of the same `enseigne`. The loader keeps the whole bank,
 * unnamed entries included, since `choix` needs them although the list never shows them. A change
 * of load state, an edit of the search and a tap on a chip all lead to `_actualiser`, which works
 * out the header and the list afresh from the loaded data, the search text and `reseau_`.
 * `choisirMagasin` pushes the page and turns its closing value into an optional.
 */
#include "ecrans/choix_magasin.h"

#include "api/tenzal.h"
#include "bureau.h"
#include "ecrans/magasins.h"
#include "navigation.h"
#include "outils/format.h"
#include "services.h"
#include "theme.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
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

  entete_ = new EnTeteBleu(QStringLiteral("choisir un magasin"), this);
  auto* fermer = new QToolButton(entete_);
  fermer->setObjectName(QStringLiteral("fermer"));
  fermer->setProperty("role", QStringLiteral("icone"));
  fermer->setIcon(qicone(Icone::Fermer, Qt::white, 24));
  fermer->setIconSize(QSize(24, 24));
  fermer->setFixedSize(40, 40);
  fermer->setToolTip(QStringLiteral("Fermer"));
  fermer->setAccessibleName(QStringLiteral("Fermer"));
  fermer->setCursor(Qt::PointingHandCursor);
  connect(fermer, &QToolButton::clicked, this, &EcranChoixMagasin::_fermer);
  entete_->ajouterAction(fermer);

  compte_ = new QLabel(entete_);
  compte_->setObjectName(QStringLiteral("compteMagasins"));
  compte_->setWordWrap(true);
  compte_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;")
                             .arg(QColor::fromRgba(couleurs::bordure).name(QColor::HexRgb)));
  compte_->hide();
  entete_->ajouterLigne(compte_);

  recherche_ = new ChampRechercheMagasins(false, entete_);
  // `_actualiser` reads `chargeur_`, which is made further down: nothing may trigger it from the
  // constructor before that.
  connect(recherche_, &ChampRechercheMagasins::change, this, &EcranChoixMagasin::_actualiser);
  entete_->ajouterLigne(recherche_);

  puces_ = new QScrollArea(entete_);
  puces_->setObjectName(QStringLiteral("pucesReseau"));
  puces_->setFrameShape(QFrame::NoFrame);
  puces_->setWidgetResizable(true);
  puces_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches the row inside the viewport; both must be transparent for the
  // header to show behind the chips.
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
  // The vertical bar is off, so a lower area would cut the chips. Their texts are still empty
  // here; `_actualiser` measures again once they are set.
  puces_->setFixedHeight(rangee->sizeHint().height() + 2);
  puces_->hide();
  entete_->ajouterLigne(puces_);
  colonne->addWidget(entete_);

  // The view is made empty and kept at each reload, the last function answering true. The entries
  // come from `_actualiser`, the one place that filters them.
  chargeur_ = new Chargeur<QList<MagasinResume>>(
      [] { return services().tenzal->magasins(); },
      [this](QWidget* parent, const QList<MagasinResume>&, std::function<void()>) -> QWidget* {
        return new ListeMagasins([this](qint64 id) { _choisir(id); }, {}, parent);
      },
      this, [](QWidget*, const QList<MagasinResume>&) { return true; });
  connect(chargeur_, &ChargeurBase::etatChange, this, &EcranChoixMagasin::_actualiser);
  colonne->addWidget(chargeur_, 1);

  // The desktop's forms of the back action and of pulling the list down.
  auto* retour = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape acts only while the focus is on this screen or inside it.
  retour->setContext(Qt::WidgetWithChildrenShortcut);
  connect(retour, &QShortcut::activated, this, &EcranChoixMagasin::_fermer);
  auto* recharger = new QShortcut(QKeySequence(QKeySequence::Refresh), this);
  recharger->setContext(Qt::WidgetWithChildrenShortcut);
  connect(recharger, &QShortcut::activated, this, [this] { static_cast<void>(chargeur_->recharger()); });

  // The search takes the keyboard at once in desktop mode only.
  QTimer::singleShot(0, recherche_, [this] {
    // Runs from the event loop, once the constructor has returned. With the field as context, the
    // call is dropped if the screen is destroyed first.
    if (ModeBureau::de(this))
      recherche_->setFocus(Qt::OtherFocusReason);
  });
}

// Null as long as the loader holds no list, so callers must test it.
ListeMagasins* EcranChoixMagasin::liste() const
{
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

// Without a client the answer is empty, which makes `_actualiser` hide the chips and show every
// named shop.
QList<MagasinResume> EcranChoixMagasin::reseauDe(const QList<MagasinResume>& magasins,
                                                 std::optional<qint64> client)
{
  QList<MagasinResume> r;
  if (!client)
    return r;
  for (const MagasinResume& m : magasins)
    if (!m.nom.isEmpty() && m.client == client)
      r << m;
  return r;
}

std::optional<MagasinChoisi> EcranChoixMagasin::choix(const QList<MagasinResume>& magasins, qint64 id)
{
  const MagasinResume* choisi = nullptr;
  for (const MagasinResume& m : magasins)
    if (!m.nom.isEmpty() && m.id == id) {
      // Points into `magasins`, which stays untouched until the entry is copied into the result
      // below.
      choisi = &m;
      break;
    }
  if (!choisi)
    return std::nullopt;
  MagasinChoisi r{*choisi, std::nullopt};
  // The first unnamed entry with the same `enseigne` and some measured furniture is joined. For a
  // chosen shop of `enseigne` X, an unnamed X entry measuring 0 is passed over and a later one
  // measuring 3 is taken; with none, the shop goes alone.
  for (const MagasinResume& m : magasins)
    if (m.nom.isEmpty() && m.enseigne == choisi->enseigne && mobilierMesure(m) > 0) {
      r.enseigne = m;
      break;
    }
  return r;
}

// The id is looked up in the data as loaded now: if a reload has removed that shop, the tap does
// nothing and the page stays open.
void EcranChoixMagasin::_choisir(qint64 id)
{
  const auto& donnees = chargeur_->etat().donnees;
  if (!donnees)
    return;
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

// The navigator's only page stays, since closing it would leave nothing to show. Closing without a
// value makes `choisirMagasin` answer nothing.
void EcranChoixMagasin::_fermer()
{
  Route* route = routeDe(this);
  Navigateur* navigateur = Navigateur::de(this);
  if (route && navigateur && navigateur->profondeur() > 1)
    route->fermer();
}

void EcranChoixMagasin::_actualiser()
{
  const auto& donnees = chargeur_->etat().donnees;
  if (!donnees) {
    compte_->hide();
    puces_->hide();
    return;
  }
  const QList<MagasinResume> tous = nommes(*donnees);
  const QList<MagasinResume> reseau = reseauDe(*donnees, client_);
  // Counts the named shops before the search is applied, so the figure does not move while the
  // user types.
  compte_->setText(
      Format::pluriel(tous.size(), QStringLiteral("magasin")) +
      QStringLiteral(" dans la banque : le point de vente reprend ses mesures et sa position pour "
                     "l’itinéraire des poseurs."));
  compte_->show();
  puces_->setVisible(!reseau.isEmpty());
  if (!reseau.isEmpty()) {
    // `first()` needs the non-empty list tested just above. With 120 named shops of which 15 are
    // the client's, the chips show 15 and 120.
    puceReseau_->setText(QStringLiteral("réseau ") + reseau.first().client_nom + QStringLiteral(" · ") +
                         QString::number(reseau.size()));
    puceReseau_->definirActif(reseau_);
    puceTous_->setText(QStringLiteral("tous les magasins · ") + QString::number(tous.size()));
    puceTous_->definirActif(!reseau_);
    puces_->setFixedHeight(puces_->widget()->sizeHint().height() + 2);
  }
  // Falls back to all the shops when the client has none, even if `reseau_` is set: the list would
  // otherwise be empty with the chips that widen it hidden.
  const QList<MagasinResume>& base = !reseau.isEmpty() && reseau_ ? reseau : tous;
  const QString texte = recherche_->text();
  QList<MagasinResume> montres;
  for (const MagasinResume& m : base)
    if (magasinCorrespond(m, texte))
      montres << m;
  if (ListeMagasins* l = liste())
    l->definir(montres, texte);
}

QCoro::Task<std::optional<MagasinChoisi>> choisirMagasin(QWidget* contexte, std::optional<qint64> client)
{
  Navigateur* navigateur = Navigateur::pour(contexte);
  if (!navigateur)
    co_return std::nullopt;
  // `client` is captured by value, so the function that builds the screen does not depend on this
  // coroutine's own variables.
  auto* page = new PageTenzal([client](QWidget* parent) { return new EcranChoixMagasin(client, parent); });
  const QVariant resultat = co_await navigateur->pousserEtAttendre(page);
  // A page closed without a choice gives an invalid variant, whose type does not match.
  if (resultat.metaType() == QMetaType::fromType<MagasinChoisi>())
    co_return resultat.value<MagasinChoisi>();
  co_return std::nullopt;
}
