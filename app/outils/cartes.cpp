/*
 * Builds the map service's links and picks the one that leads to a point of sale. Parsing and
 * percent-encoding go through QUrl, while the links themselves are joined as text around the
 * configured host. A search link can be turned into directions by reading its query back out, and
 * itinerairePoint combines these steps in a fixed order of preference. No state is kept, and
 * opening a link is left to Lanceur.
 */
#include "outils/cartes.h"

#include "plateforme/lanceur.h"

#include <QUrl>

#ifndef TZ_HOTE_CARTES
#define TZ_HOTE_CARTES "www.google.com"
#endif

namespace cartes {

namespace {

QString _encoder(const QString& texte)
{
  return QString::fromLatin1(QUrl::toPercentEncoding(texte));
}

// A query value as browsers write it: "+" for a space, percent-encoding for the rest.
QString _decoder(QString texte)
{
  // The plus signs go first, so that an encoded plus survives: "a%2Bb+c" gives "a+b c".
  texte.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(texte.toUtf8());
}

std::optional<QString> _parametre(const QUrl& lien, const QString& cle)
{
  // The query stays encoded until it is split, otherwise an escaped "&" or "=" inside a value
  // would be taken for a separator.
  const QString requete = lien.query(QUrl::FullyEncoded);
  for (const QString& paire : requete.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype egal = paire.indexOf(QLatin1Char('='));
    const QString nom = _decoder(egal < 0 ? paire : paire.left(egal));
    // The first matching key wins. A key without "=" answers an empty string, distinct from the
    // nullopt of an absent key.
    if (nom == cle)
      return egal < 0 ? QString() : _decoder(paire.mid(egal + 1));
  }
  return std::nullopt;
}

} // namespace

QString hote()
{
  return QStringLiteral(TZ_HOTE_CARTES).toLower();
}

QString domaine()
{
  const QString h = hote();
  return h.startsWith(QLatin1String("www.")) ? h.mid(4) : h;
}

QString itineraireVers(const QString& destination)
{
  return QStringLiteral("https://") + hote() + QStringLiteral("/maps/dir/?api=1&destination=") +
         _encoder(destination.trimmed());
}

QString rechercheMaps(const QString& texte)
{
  return QStringLiteral("https://") + hote() + QStringLiteral("/maps/search/?api=1&query=") + _encoder(texte);
}

bool estRechercheMaps(const QString& lien)
{
  const QUrl url(lien.trimmed());
  if (!Lanceur::estLienWeb(url))
    return false;
  const QString h = url.host().toLower();
  const QString d = domaine();
  // The added dot keeps out look-alike hosts: with the domain "google.com", "maps.google.com"
  // passes and "notgoogle.com" does not.
  const bool hoteDuService = h == d || h.endsWith(QLatin1Char('.') + d);
  return hoteDuService && url.path().startsWith(QLatin1String("/maps/search"));
}

QString itineraireDepuisLien(const QString& lien)
{
  if (!estRechercheMaps(lien))
    return lien;
  const std::optional<QString> recherche = _parametre(QUrl(lien.trimmed()), QStringLiteral("query"));
  // An empty query would give directions without a destination, so the search link is kept.
  if (!recherche || recherche->isEmpty())
    return lien;
  return itineraireVers(*recherche);
}

QCoro::Task<bool> ouvrirMaps(QString lien)
{
  const QUrl url(lien.trimmed());
  if (!Lanceur::estLienWeb(url))
    co_return false;
  co_return Lanceur::courant().ouvrir(url);
}

std::optional<QString> itinerairePoint(const ElementsItineraire& point)
{
  // The position comes first, being the most exact. QString::number writes a decimal point
  // whatever the locale, so the comma only separates latitude from longitude.
  if (point.aMagasin && point.position)
    return itineraireVers(QString::number(point.position->first, 'f', 6) + QLatin1Char(',') +
                          QString::number(point.position->second, 'f', 6));
  // A store's own link is used as it stands unless it is a mere place search; in that case the
  // address is preferred.
  if (point.aMagasin && !point.lienMaps.isEmpty() && !estRechercheMaps(point.lienMagasin))
    return point.lienMagasin;
  if (!point.adresse.trimmed().isEmpty())
    return itineraireVers(point.adresse);
  if (!point.aMagasin)
    return std::nullopt;
  return itineraireDepuisLien(point.lienMagasin);
}

} // namespace cartes
