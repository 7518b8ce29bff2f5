// Links of the public web map service: directions to a place, place searches, and opening them
// in the browser.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>

namespace cartes {

// The host of the map service (a setting of the build) and its domain (without "www.").
QString hote();
QString domaine();

// The directions link to a destination (an address, a place name, or "latitude,longitude"),
// trimmed.
QString itineraireVers(const QString& destination);
// The place-search link of a text.
QString rechercheMaps(const QString& texte);
// A place-search link of the map service: http(s), its domain or a true subdomain of it, a path
// under "/maps/search".
bool estRechercheMaps(const QString& lien);
// Directions to the searched text of a place-search link that has a "query"; else the link itself.
QString itineraireDepuisLien(const QString& lien);

// Opens the link in the browser or a maps application, outside the client. Only http and https
// links with a host are opened; answers whether it was.
QCoro::Task<bool> ouvrirMaps(QString lien);

// What the directions to a point of sale are made of.
struct ElementsItineraire {
  bool aMagasin = false;                             // the point refers to a store
  std::optional<std::pair<double, double>> position; // the store's latitude and longitude
  QString lienMaps;                                  // the store's own link text ("lien_maps")
  QString lienMagasin;                               // the store's link: its own, else a place search
  QString adresse;                                   // the point's address
};

// The directions link of a point of sale; absent when there is neither a position, nor a usable
// link, nor an address, nor a store.
std::optional<QString> itinerairePoint(const ElementsItineraire& point);

} // namespace cartes
