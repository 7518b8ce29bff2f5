#include "ecrans/magasins/magasins.h"

#include "ecrans/vehicules/vehicules.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "coquille/theme.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct _Type {
  const char16_t* code;
  const char16_t* libelle;
  const char16_t* sigle;
};

const _Type _types[] = {
    {u"tg", u"Tête de gondole (TG)", u"TG"},
    {u"cp", u"Cache-palette (CP)", u"CP"},
    {u"ac", u"Allée centrale (AC)", u"AC"},
    {u"vitrine", u"Vitrine", u"Vitrine"},
    {u"mur", u"Mur", u"Mur"},
};

} // namespace

// --- vocabulary ---

QString libelleFormat(const QString& format)
{
  static const std::pair<const char16_t*, const char16_t*> formats[] = {
      {u"hypermarche", u"Hypermarché"},
      {u"supermarche", u"Supermarché"},
      {u"proximite", u"Magasin de proximité"},
      {u"agence", u"Agence d’un client"},
      {u"autre", u"Autre"}};
  for (const auto& [code, libelle] : formats)
    if (format == QStringView(code))
      return QString::fromUtf16(libelle);
  return format;
}

QString sigleMobilier(const QString& type)
{
  for (const _Type& t : _types)
    if (type == QStringView(t.code))
      return QString::fromUtf16(t.sigle);
  return type;
}

QString libelleMobilier(const QString& type)
{
  for (const _Type& t : _types)
    if (type == QStringView(t.code))
      return QString::fromUtf16(t.libelle);
  return type;
}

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

QString texteRecherche(const MagasinResume& magasin)
{
  return vehicules::normaliser(
      QStringList{magasin.enseigne, magasin.nom, magasin.gouvernorat, libelleFormat(magasin.format)}.join(
          QLatin1Char(' ')));
}

QStringList motsRecherche(const QString& recherche)
{
  static const QRegularExpression blancs(QStringLiteral("\\s+"));
  return vehicules::normaliser(recherche).split(blancs, Qt::SkipEmptyParts);
}

bool correspond(const QString& texteRecherche, const QStringList& mots)
{
  for (const QString& mot : mots)
    if (!texteRecherche.contains(mot))
      return false;
  return true;
}

bool magasinCorrespond(const MagasinResume& magasin, const QString& recherche)
{
  return correspond(texteRecherche(magasin), motsRecherche(recherche));
}

qint64 mobilierMesure(const MagasinResume& m)
{
  return m.nb_tg + m.nb_cp + m.nb_ac + m.nb_vitrines + m.nb_murs;
}

// --- search field ---

ChampRechercheMagasins::ChampRechercheMagasins(QWidget* parent)
    : ChampRecherche(QStringLiteral("Enseigne, magasin, ville, gouvernorat…"), QStringLiteral("rechercheMagasins"),
                     parent)
{
}

// --- row ---

QString LigneMagasin::titreDe(const MagasinResume& m)
{
  return m.nom.isEmpty() ? QStringLiteral("Toute l’enseigne") : m.nom;
}

QString LigneMagasin::detailDe(const MagasinResume& m)
{
  QStringList parties;
  if (!m.client_nom.isEmpty())
    parties << m.client_nom;
  else if (!m.format_libelle.isEmpty())
    parties << m.format_libelle;
  else
    parties << libelleFormat(m.format);
  if (!m.gouvernorat.isEmpty())
    parties << m.gouvernorat;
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

LigneMagasin::LigneMagasin(const MagasinResume& magasin, QWidget* parent)
    : QAbstractButton(parent), magasin_(magasin)
{
  setObjectName(QStringLiteral("magasin_%1").arg(magasin.id));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setMinimumHeight(60);
  setAccessibleName(titreDe(magasin));
  setAccessibleDescription(detailDe(magasin));
  auto* rangee = new QHBoxLayout(this);
  rangee->setContentsMargins(16, 10, 10, 11);
  rangee->setSpacing(10);
  auto* textes = new QVBoxLayout;
  textes->setSpacing(2);
  auto* titre = new QLabel(titreDe(magasin), this);
  titre->setObjectName(QStringLiteral("titreMagasin"));
  titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
  textes->addWidget(titre);
  auto* detail = new QLabel(detailDe(magasin), this);
  detail->setObjectName(QStringLiteral("detailMagasin"));
  detail->setWordWrap(true);
  detail->setStyleSheet(
      QStringLiteral("color: %1; font-size: 13px;").arg(theme::hex(couleurs::texteSecondaire)));
  textes->addWidget(detail);
  rangee->addLayout(textes, 1);
  if (mobilierMesure(magasin) > 0) {
    auto* mesure = new Etiquette(QStringLiteral("mesuré"), TonEtiquette::succes, this);
    mesure->setObjectName(QStringLiteral("mesure"));
    rangee->addWidget(mesure, 0, Qt::AlignVCenter);
  }
  if (!magasin.nom.isEmpty()) {
    auto* carte = new QToolButton(this);
    carte->setObjectName(QStringLiteral("ouvrirCarte"));
    carte->setProperty("role", QStringLiteral("icone"));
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
    rangee->addWidget(carte, 0, Qt::AlignVCenter);
  }
  auto* chevron = new QLabel(this);
  chevron->setPixmap(pixmapIcone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 20));
  rangee->addWidget(chevron, 0, Qt::AlignVCenter);
  for (QLabel* l : findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LigneMagasin::sizeHint() const
{
  QSize s = layout()->sizeHint();
  return {s.width(), std::max(60, s.height())};
}

void LigneMagasin::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
  if (hasFocus())
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
}

// --- list ---

ListeMagasins::ListeMagasins(Ouvrir ouvrir, Ajouter ajouter, QWidget* parent)
    : ListeGroupee({.nom = QStringLiteral("listeMagasins"),
                    .nomEntete = QStringLiteral("enteteEnseigne"),
                    .nomVide = QStringLiteral("videMagasins"),
                    .iconeVide = Icone::Magasin,
                    .libelleAjouter = QStringLiteral("Ajouter un magasin"),
                    .nomAjouter = QStringLiteral("ajouterMagasin")},
                   // Rows are built later, from the stores of the call that shows them.
                   [this](qint64 id, QWidget* parent) -> QWidget* {
                     auto* ligne = new LigneMagasin(magasins_.value(id), parent);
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

void ListeMagasins::definir(const QList<MagasinResume>& magasins, const QString& recherche)
{
  magasins_.clear();
  std::vector<Entree> entrees;
  entrees.reserve(static_cast<std::size_t>(magasins.size()));
  for (const MagasinResume& m : magasins) {
    magasins_.insert(m.id, m);
    entrees.push_back({m.id, m.enseigne});
  }
  const QString requete = recherche.trimmed();
  ListeGroupee::definir(entrees, requete.isEmpty() ? QStringLiteral("Aucun magasin dans la banque.")
                                                   : QStringLiteral("Aucun magasin ne correspond à « ") +
                                                         requete + QStringLiteral(" »."));
}

QList<LigneMagasin*> ListeMagasins::lignes() const
{
  QList<LigneMagasin*> r;
  for (QWidget* w : lignesMontrees())
    r << static_cast<LigneMagasin*>(w);
  return r;
}
